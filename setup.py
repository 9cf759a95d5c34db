"""The build of the Python package tavo for pip: CMake builds the extension
module and the library phase; they go into the package with the geophysical
data, which the package finds beside itself (tavo/data)."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version() -> str:
    text = (SOURCE / "CMakeLists.txt").read_text()
    found = re.search(r"project\(tavo\s+VERSION\s+([0-9.]+)", text)
    if not found:
        raise RuntimeError("CMakeLists.txt: expected project(tavo VERSION X.Y)")
    return found.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("JOBS", str(min(os.cpu_count() or 1, 4)))
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DBUILD_TESTING=OFF", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_tavo", "-j", jobs], check=True)
        modules = list((build / "python" / "tavo").glob("_tavo*.so"))
        if not modules:
            raise RuntimeError(f"no module _tavo built in {build}: see CMake's messages above (the module is off "
                               "without pybind11, the interpreter's headers or NumPy)")
        target = Path(self.get_ext_fullpath(extension.name))
        package = target.parent
        package.mkdir(parents=True, exist_ok=True)
        shutil.copy2(modules[0], target)
        # The library the module binds, by its SONAME (libphase.so.MAJOR), found beside the module ($ORIGIN).
        for library in (build / "bin").glob("libphase.so.*"):
            if library.name.count(".") == 2:
                shutil.copy2(library, package / library.name, follow_symlinks=True)
        data = package / "data"
        shutil.rmtree(data, ignore_errors=True)
        for folder in ("CCIR", "geophysical data"):
            shutil.copytree(SOURCE / "data" / folder, data / folder)
        (package / "_installed.py").write_text(
            "# Written at installation: where the installed data are, from this package's folder.\n"
            'DATA_FOLDER_FROM_PACKAGE = "data"\n')


(SOURCE / "build-python").mkdir(exist_ok=True)
setup(
    version=project_version(),
    packages=["tavo"],
    package_dir={"tavo": "sources/bindings/tavo"},
    ext_modules=[Extension("tavo._tavo", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # The folder build/ is CMake's.
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
    zip_safe=False,
)
