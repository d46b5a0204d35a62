#!/usr/bin/env bash
# Installs the binding with pip into a fresh virtual environment, taking the
# engine from a built tree, and uses it from outside the source tree with no
# path to the library given: the package must carry the engine itself.
#   pip_install.sh PYTHON BINDING_DIR BUILD_DIR ARCHIVE
set -euo pipefail
python=$1 binding=$2 build=$3 archive=$4

work=$(mktemp -d /tmp/arjengine-pip-XXXXXXXX)
trap 'rm -rf "$work"' EXIT
# Offline: the build runs on the interpreter's own setuptools (the package
# has no pyproject.toml, so pip needs no isolated build environment).
"$python" -m venv --system-site-packages "$work/venv"
cp -r "$binding" "$work/source"        # pip builds in place; keep the tree clean
rm -rf "$work/source/build" "$work/source"/*.egg-info
ARJENGINE_BUILD_DIR="$build" PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
  "$work/venv/bin/python" -m pip install --quiet "$work/source"

cd "$work"
env -u ARJENGINE_LIBRARY -u PYTHONPATH "$work/venv/bin/python" - "$archive" <<'PY'
import os, sys
import arjengine
package = os.path.dirname(arjengine.__file__)
assert package.startswith(sys.prefix), package          # the installed copy
assert os.path.exists(os.path.join(package, "_lib", "libVkRov40.so.1"))
assert os.path.exists(os.path.join(package, "_lib", "VkVod40.vkl"))
with arjengine.open(sys.argv[1]) as archive:
    names = [entry.name for entry in archive]
    archive.test()
assert len(names) == 10, names
print("installed binding:", package, len(names), "entries")
PY
