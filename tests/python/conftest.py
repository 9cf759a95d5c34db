"""Fixtures of the module's tests: the staged program folder, a work folder
for projects, tavo-query and the program itself run as a user runs them."""

import os
import shutil
import subprocess
from pathlib import Path

import pytest

STAGE_BIN = Path(os.environ["TAVO_STAGE_BIN"])
SOURCE_DIR = Path(os.environ["TAVO_SOURCE_DIR"])
WORK_DIR = Path(os.environ["TAVO_TEST_WORK_DIR"])


def query(*arguments):
    """tavo-query's header names and value texts (one list per line after the header)."""
    output = subprocess.run([str(STAGE_BIN / "tavo-query"), *map(str, arguments)], capture_output=True, text=True,
                            check=True).stdout.splitlines()
    return output[0].lstrip("# ").split(), [line.split() for line in output[1:]]


class Projects:
    """Projects laid out as the staged tree lays them out, under a work
    folder: ROOT/bin is the working folder (with the coastlines the map run
    reads from it) and ROOT/scenarios/NAME the projects, so the names of
    data.txt ("../scenarios/NAME/file") resolve as in build/."""

    def __init__(self, root: Path):
        self.root = root
        self.bin = root / "bin"
        self.bin.mkdir(parents=True, exist_ok=True)
        data = self.bin / "geophysical data"
        if not data.exists():
            data.symlink_to(STAGE_BIN / "geophysical data")

    def copy(self, shipped: str, name: str | None = None) -> Path:
        """A fresh copy of the shipped project `shipped` as ROOT/scenarios/NAME."""
        folder = self.root / "scenarios" / (name or shipped)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(SOURCE_DIR / "scenarios" / shipped, folder)
        return folder

    def run_program(self, name: str, *options):
        """The staged program on ROOT/scenarios/NAME, named by its path from the working folder."""
        return subprocess.run([str(STAGE_BIN / "tavo"), "-d", f"../scenarios/{name}", *options], cwd=self.bin,
                              capture_output=True,
                              text=True, encoding="latin-1")


@pytest.fixture(scope="session")
def projects():
    root = WORK_DIR / "projects"
    shutil.rmtree(root, ignore_errors=True)
    return Projects(root)


@pytest.fixture(scope="session")
def demo_run(projects):
    """The shipped demo, run once by the program."""
    folder = projects.copy("demo")
    completed = projects.run_program("demo")
    assert completed.returncode == 0, completed.stderr
    return folder


def printed_resolution(text: str) -> float:
    """Half a unit of the last digit of a number as a record prints it."""
    mantissa, _, exponent = text.upper().partition("E")
    decimals = len(mantissa.partition(".")[2])
    return 0.5 * 10.0 ** (int(exponent or 0) - decimals)


def matches_printed(value: float, text: str) -> bool:
    """Whether `value` prints as `text` (within the rounding of its last digit)."""
    return abs(value - float(text)) <= printed_resolution(text) * (1 + 1e-6) + 1e-12


def without_cpu_times(text: str) -> list[str]:
    """The lines of a run's console or history text less the timing statistics (CPU seconds differ from run to run)."""
    return [line for line in text.splitlines() if not line.rstrip().endswith("%)")]
