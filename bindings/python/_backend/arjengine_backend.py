"""The build backend of the ArjEngine Python binding (PEP 517), written with
the standard library alone, so that

    pip install bindings/python

works offline in any virtual environment.  The wheel holds the package's
modules from arjengine/ and, in arjengine/_lib, the engine library and its
support library taken from a built tree: the bin folder of the build named by
ARJENGINE_BUILD_DIR, else of build/linux, else of build/demo (the quick
start's).  Nothing is taken from an earlier build of the package, so a stale
library can never come along.  With no engine built the build fails and says
how to make one.  The wheel is tagged for the platform the library is built
for (py3-none-linux_x86_64 on a 64-bit PC); with ARJENGINE_BUNDLE=0 it holds
the modules alone (py3-none-any) and loads an installed engine.
"""
import base64
import hashlib
import io
import os
import platform
import re
import sysconfig
import tarfile
import zipfile

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))   # bindings/python
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
NAME = "arjengine"
SUMMARY = "ARJ archives through the ArjEngine library (ctypes)"
REQUIRES_PYTHON = ">=3.7"
BUNDLED = ("libVkRov40.so.1", "VkVod40.vkl")
DEFAULT_BUILDS = ("build/linux", "build/demo")
# ELF machine numbers and the names platform.machine() gives for them.
ELF_MACHINES = {3: ("i386", "i486", "i586", "i686"), 62: ("x86_64", "amd64"), 40: ("armv7l", "armv6l"),
                183: ("aarch64", "arm64")}
STAMP = (1980, 1, 1, 0, 0, 0)   # every member's time: the same sources give the same wheel


class EngineNotBuilt(SystemExit):
    """No built engine to put into the wheel: the build ends with the
    message alone, without a traceback to read through."""


def _version():
    with open(os.path.join(HERE, NAME, "__init__.py"), encoding="utf-8") as module:
        return re.search(r'^VERSION = "([^"]+)"', module.read(), re.M).group(1)


def _bundle_wanted():
    return os.environ.get("ARJENGINE_BUNDLE", "1") != "0"


def _engine_folder():
    """The bin folder holding both libraries; EngineNotBuilt when none does."""
    named = os.environ.get("ARJENGINE_BUILD_DIR")
    builds = [named] if named else [os.path.join(ROOT, build) for build in DEFAULT_BUILDS]
    for build in builds:
        folder = os.path.join(build, "bin")
        if all(os.path.isfile(os.path.join(folder, name)) for name in BUNDLED):
            return folder
    raise EngineNotBuilt(
        "arjengine: no built engine (%s and %s) in %s. Build it first, e.g. "
        "'cmake -S . -B build/linux -G Ninja && ninja -C build/linux' or './scripts/demo' "
        "in the source tree, or name a build with ARJENGINE_BUILD_DIR; "
        "ARJENGINE_BUNDLE=0 makes a package without it that loads an installed engine."
        % (BUNDLED[0], BUNDLED[1], " or ".join(os.path.join(build, "bin") for build in builds)))


def _platform_tag(library):
    """The wheel's platform tag, checked against the library's machine."""
    tag = re.sub(r"[^A-Za-z0-9_]", "_", sysconfig.get_platform())
    with open(library, "rb") as elf:
        header = elf.read(20)
    if header[:4] != b"\x7fELF":
        raise EngineNotBuilt("arjengine: %s is not a Linux shared library" % library)
    machine = int.from_bytes(header[18:20], "little" if header[5] == 1 else "big")
    here = platform.machine().lower()
    if machine in ELF_MACHINES and here not in ELF_MACHINES[machine]:
        raise EngineNotBuilt("arjengine: %s is built for %s, but this Python runs on %s"
                             % (library, ELF_MACHINES[machine][0], here))
    return tag


def _dist_info():
    return "%s-%s.dist-info" % (NAME, _version())


def _metadata():
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
            % (NAME, _version(), SUMMARY, REQUIRES_PYTHON)).encode()


def _package_files():
    """(path in the wheel, path on disk) of the package's modules."""
    folder = os.path.join(HERE, NAME)
    return [("%s/%s" % (NAME, name), os.path.join(folder, name))
            for name in sorted(os.listdir(folder)) if name.endswith(".py")]


def _record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (path, digest, len(data))


# ---- The hooks -------------------------------------------------------------------

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = os.path.join(metadata_directory, _dist_info())
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "METADATA"), "wb") as metadata:
        metadata.write(_metadata())
    return _dist_info()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    members = [(path, open(source, "rb").read(), 0o644) for path, source in _package_files()]
    tag = "py3-none-any"
    if _bundle_wanted():
        folder = _engine_folder()
        tag = "py3-none-" + _platform_tag(os.path.join(folder, BUNDLED[0]))
        for name in BUNDLED:
            with open(os.path.join(folder, name), "rb") as library:
                members.append(("%s/_lib/%s" % (NAME, name), library.read(), 0o755))
    info = _dist_info()
    wheel = ("Wheel-Version: 1.0\nGenerator: arjengine_backend\nRoot-Is-Purelib: %s\nTag: %s\n"
             % ("true" if tag.endswith("-any") else "false", tag)).encode()
    members += [(info + "/METADATA", _metadata(), 0o644), (info + "/WHEEL", wheel, 0o644)]
    record = [_record_line(path, data) for path, data, _mode in members] + [info + "/RECORD,,"]
    members.append((info + "/RECORD", ("\n".join(record) + "\n").encode(), 0o644))

    filename = "%s-%s-%s.whl" % (NAME, _version(), tag)
    os.makedirs(wheel_directory, exist_ok=True)
    with zipfile.ZipFile(os.path.join(wheel_directory, filename), "w", zipfile.ZIP_DEFLATED) as archive:
        for path, data, mode in members:
            member = zipfile.ZipInfo(path, STAMP)
            member.external_attr = (0o100000 | mode) << 16
            member.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(member, data)
    return filename


def build_sdist(sdist_directory, config_settings=None):
    """The binding's sources (no engine: a wheel built from it takes one
    from ARJENGINE_BUILD_DIR)."""
    base = "%s-%s" % (NAME, _version())
    files = [("pyproject.toml", os.path.join(HERE, "pyproject.toml")),
             ("_backend/arjengine_backend.py", os.path.abspath(__file__))] + _package_files()
    filename = base + ".tar.gz"
    os.makedirs(sdist_directory, exist_ok=True)
    with tarfile.open(os.path.join(sdist_directory, filename), "w:gz", format=tarfile.PAX_FORMAT) as archive:
        for path, source in files + [("PKG-INFO", None)]:
            data = _metadata() if source is None else open(source, "rb").read()
            member = tarfile.TarInfo("%s/%s" % (base, path))
            member.size, member.mode, member.mtime = len(data), 0o644, 315532800
            archive.addfile(member, io.BytesIO(data))
    return filename
