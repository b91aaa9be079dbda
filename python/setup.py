"""The extension of the package, built by the project's CMake.

The version is the project's (CMakeLists.txt). TANDREL_CMAKE_BUILD_DIR
names a configured build tree to build the module in (make wheel passes
build/default, so CI builds the library once); otherwise the module is
built in build/wheel of the source tree, without tests, tool or benchmarks.
"""

import importlib.machinery
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
TARGET = "tandrelxml_python"
SCRATCH = ROOT / "build" / "setuptools"
SCRATCH.mkdir(parents=True, exist_ok=True)


def project_version():
    cmake = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"^project\(\w+\s+VERSION\s+([0-9.]+)", cmake, re.M)
    if not found:
        sys.exit(f"setup.py: no project VERSION in {ROOT / 'CMakeLists.txt'}")
    return found.group(1)


def configure(build_dir):
    import pybind11

    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", str(build_dir), *generator,
         "-DCMAKE_BUILD_TYPE=Release",
         "-DTANDREL_BUILD_TESTS=OFF",
         "-DTANDREL_BUILD_BENCH=OFF",
         "-DTANDREL_BUILD_PYTHON=ON",
         f"-DPython_EXECUTABLE={sys.executable}",
         f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"],
        check=True,
    )


class CMakeBuild(build_ext):
    """Builds the module's CMake target and puts it where the wheel wants it."""

    def build_extension(self, ext):
        given = os.environ.get("TANDREL_CMAKE_BUILD_DIR")
        build_dir = pathlib.Path(given).resolve() if given else ROOT / "build" / "wheel"
        if not (build_dir / "CMakeCache.txt").exists():
            if given:
                sys.exit(f"setup.py: TANDREL_CMAKE_BUILD_DIR={given} is no configured build tree")
            configure(build_dir)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 8))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", TARGET, "-j", jobs], check=True)

        # A build tree made for another interpreter gives a module this one
        # cannot import: refuse it rather than package it.
        suffix = importlib.machinery.EXTENSION_SUFFIXES[0]
        built = build_dir / "python" / "tandrelxml" / ("_tandrelxml" + suffix)
        if not built.exists():
            sys.exit(f"setup.py: {built} was not built: is {build_dir} configured for {sys.executable}?")
        destination = pathlib.Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, destination)


setup(
    version=project_version(),
    ext_modules=[Extension("tandrelxml._tandrelxml", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # setuptools' own scratch goes to the project's build folder, not into
    # the source tree.
    options={
        "build": {"build_base": str(SCRATCH)},
        "egg_info": {"egg_base": str(SCRATCH)},
    },
)
