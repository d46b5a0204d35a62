"""Packaging the binding: pip installs it offline into a plain virtual
environment with the engine of a built tree, the wheel is tagged for the
platform of the library it holds, a library left behind by an earlier build
of the package never comes along, and a build with no engine fails saying
so.  Run with ARJ_TEST_BUILD_DIR naming the build whose engine is packaged
(as CTest does); skipped otherwise."""
import base64
import hashlib
import importlib.util
import os
import shutil
import subprocess
import sys
import sysconfig
import zipfile

import pytest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BINDING = os.path.join(ROOT, "bindings", "python")
BUILD = os.environ.get("ARJ_TEST_BUILD_DIR")
BUNDLED = ("libVkRov40.so.1", "VkVod40.vkl")

pytestmark = pytest.mark.skipif(not BUILD, reason="ARJ_TEST_BUILD_DIR names no built engine")


def engine_bytes(name):
    with open(os.path.join(BUILD, "bin", name), "rb") as library:
        return library.read()


@pytest.fixture
def source(tmp_path):
    """A copy of the binding's folder with a stale package build in it, as
    an earlier setuptools build left one."""
    copy = tmp_path / "binding"
    shutil.copytree(BINDING, str(copy), ignore=shutil.ignore_patterns("build", "dist", "__pycache__", "*.egg-info"))
    stale = copy / "build" / "lib" / "arjengine" / "_lib"
    stale.mkdir(parents=True)
    for name in BUNDLED:
        (stale / name).write_bytes(b"a stale library")
    return copy


def backend(source):
    located = importlib.util.spec_from_file_location("arjengine_backend",
                                                  str(source / "_backend" / "arjengine_backend.py"))
    module = importlib.util.module_from_spec(located)
    located.loader.exec_module(module)
    return module


def test_the_wheel_holds_this_builds_engine_and_is_tagged_for_its_platform(source, tmp_path, monkeypatch):
    monkeypatch.setenv("ARJENGINE_BUILD_DIR", BUILD)
    monkeypatch.delenv("ARJENGINE_BUNDLE", raising=False)
    name = backend(source).build_wheel(str(tmp_path / "dist"))
    platform_tag = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    assert name == "arjengine-0.1.0-py3-none-%s.whl" % platform_tag
    if sysconfig.get_platform() == "linux-x86_64":
        assert name.endswith("-linux_x86_64.whl")
    with zipfile.ZipFile(str(tmp_path / "dist" / name)) as wheel:
        members = wheel.namelist()
        assert sorted(m for m in members if "/_lib/" in m) == ["arjengine/_lib/" + n for n in sorted(BUNDLED)]
        for library in BUNDLED:
            assert wheel.read("arjengine/_lib/" + library) == engine_bytes(library)
        info = "arjengine-0.1.0.dist-info/"
        assert "Tag: py3-none-%s" % platform_tag in wheel.read(info + "WHEEL").decode()
        assert "Root-Is-Purelib: false" in wheel.read(info + "WHEEL").decode()
        # Every member but RECORD is recorded with its hash and size.
        record = {}
        for line in wheel.read(info + "RECORD").decode().splitlines():
            path, digest, size = line.rsplit(",", 2)
            record[path] = (digest, size)
        assert set(record) == set(members)
        for member in members:
            if member == info + "RECORD":
                continue
            data = wheel.read(member)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            assert record[member] == ("sha256=" + digest, str(len(data))), member


def test_without_the_engine_bundled_the_wheel_is_for_any_platform(source, tmp_path, monkeypatch):
    monkeypatch.setenv("ARJENGINE_BUNDLE", "0")
    monkeypatch.setenv("ARJENGINE_BUILD_DIR", str(tmp_path / "nothing"))
    name = backend(source).build_wheel(str(tmp_path / "dist"))
    assert name == "arjengine-0.1.0-py3-none-any.whl"
    with zipfile.ZipFile(str(tmp_path / "dist" / name)) as wheel:
        assert not [m for m in wheel.namelist() if "/_lib/" in m]


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    """A plain virtual environment: its own pip, no system packages."""
    folder = tmp_path_factory.mktemp("venv")
    subprocess.run([sys.executable, "-m", "venv", str(folder)], check=True)
    return folder


def pip_install(venv, source, build_dir):
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "ARJENGINE_LIBRARY", "ARJENGINE_BUNDLE")}
    # Offline: no index, so anything the build needed from one would fail it.
    environment.update(ARJENGINE_BUILD_DIR=build_dir, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    return subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install", str(source)],
                          env=environment, capture_output=True, text=True)


def test_pip_installs_offline_and_the_package_carries_the_engine(venv, source, fixture, tmp_path):
    failed = pip_install(venv, source, str(tmp_path / "no-build"))
    assert failed.returncode != 0
    assert "no built engine" in failed.stdout + failed.stderr
    assert "ARJENGINE_BUILD_DIR" in failed.stdout + failed.stderr

    done = pip_install(venv, source, BUILD)
    assert done.returncode == 0, done.stdout + done.stderr
    script = """
import os, sys
import arjengine
package = os.path.dirname(arjengine.__file__)
assert package.startswith(sys.prefix), package
with arjengine.open(sys.argv[1]) as archive:
    names = [entry.name for entry in archive]
    archive.test()
print(package, len(names))
"""
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("PYTHONPATH", "ARJENGINE_LIBRARY")}
    used = subprocess.run([str(venv / "bin" / "python"), "-c", script, fixture("comments.arj")],
                          env=environment, cwd=str(tmp_path), capture_output=True, text=True)
    assert used.returncode == 0, used.stderr
    package, count = used.stdout.split()
    assert count == "10"
    for name in BUNDLED:
        with open(os.path.join(package, "_lib", name), "rb") as installed:
            assert installed.read() == engine_bytes(name)
