"""Installs the ArjEngine Python binding.

From a built tree the engine library and its support library are copied into
the package, so that the binding needs nothing else:
    pip install bindings/python
takes them from build/linux/bin, or from the bin folder of the build named by
ARJENGINE_BUILD_DIR.  Without a build the package is installed alone and loads
libVkRov40.so.1 from the loader's path (an installed engine) or from the path
in ARJENGINE_LIBRARY.
"""
import os
import re
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
BUNDLED = ("libVkRov40.so.1", "VkVod40.vkl")


def engine_version():
    """The package's version: that of the engine it is made for, which the
    binding's tests check against the host header."""
    with open(os.path.join(HERE, "arjengine", "__init__.py"), encoding="utf-8") as module:
        return re.search(r'^VERSION = "([^"]+)"', module.read(), re.M).group(1)


class BuildWithEngine(build_py):
    """Copies the built engine beside the package's modules."""

    def run(self):
        super().run()
        build_dir = os.environ.get("ARJENGINE_BUILD_DIR", os.path.join(ROOT, "build", "linux"))
        sources = [os.path.join(build_dir, "bin", name) for name in BUNDLED]
        if not all(os.path.exists(source) for source in sources):
            print("arjengine: no built engine in %s/bin; the package will load an installed one"
                  % build_dir)
            return
        target = os.path.join(self.build_lib, "arjengine", "_lib")
        os.makedirs(target, exist_ok=True)
        for source in sources:
            shutil.copy2(source, os.path.join(target, os.path.basename(source)))


setup(
    name="arjengine",
    version=engine_version(),
    description="ARJ archives through the ArjEngine library (ctypes)",
    packages=["arjengine"],
    python_requires=">=3.7",
    cmdclass={"build_py": BuildWithEngine},
    zip_safe=False,
)
