"""tavo.run against the program: the same files and console from the same
project, and the program's messages as exceptions."""

import csv
import filecmp
import os
import shutil
import signal
import subprocess
import sys
import time

import numpy as np
import pandas
import pytest

import tavo
from conftest import SOURCE_DIR, STAGE_BIN, Projects, WORK_DIR, matches_printed, without_cpu_times


@pytest.fixture(scope="module")
def module_projects():
    """A second staged layout, for the module's runs."""
    return Projects(WORK_DIR / "module-projects")


@pytest.fixture(autouse=True)
def from_the_layouts_working_folder(module_projects, monkeypatch):
    """A project folder runs as the program run from Python's working folder
    runs it: the shipped data.txt name their files from the layout's bin."""
    monkeypatch.chdir(module_projects.bin)


def assert_same_files(program_folder, module_folder):
    names = sorted(path.name for path in program_folder.iterdir())
    assert names == sorted(path.name for path in module_folder.iterdir())
    for name in names:
        if name == "history.txt":  # its timing statistics differ from run to run
            assert without_cpu_times((program_folder / name).read_text(encoding="latin-1")) == \
                without_cpu_times((module_folder / name).read_text(encoding="latin-1"))
        else:
            assert filecmp.cmp(program_folder / name, module_folder / name, shallow=False), name


@pytest.mark.parametrize("project", ["demo", "tec_map", "trajectory"])
def test_a_run_writes_the_programs_files(projects, module_projects, project):
    program_folder = projects.copy(project)
    completed = projects.run_program(project, "--quiet")
    assert completed.returncode == 0, completed.stderr
    module_folder = module_projects.copy(project)
    tavo.run(module_folder, threads=2)
    assert_same_files(program_folder, module_folder)


def test_a_run_that_is_not_quiet_prints_the_programs_console(projects, module_projects, capfd):
    projects.copy("fixed_point")
    completed = projects.run_program("fixed_point")
    assert completed.returncode == 0, completed.stderr
    capfd.readouterr()
    module_folder = module_projects.copy("fixed_point")
    tavo.run(module_folder, quiet=False)
    printed = capfd.readouterr().out
    # The console names the project folder as it was given: a path here, a name to the program.
    assert without_cpu_times(printed.replace(f"{module_folder}/", "../scenarios/fixed_point/")) == \
        without_cpu_times(completed.stdout)
    assert "code  TAVO v5.1" in printed


def test_input_errors_carry_the_programs_message(projects, module_projects):
    folder = projects.copy("demo", "bad_flux")
    data = folder / "data.txt"
    data.write_text(data.read_text().replace("#flux_number\n180.0", "#flux_number\nhigh"))
    completed = projects.run_program("bad_flux")
    assert completed.returncode == 1
    message = completed.stderr.strip().removeprefix("tavo: ")
    assert "data.txt" in message
    module_folder = module_projects.copy("demo", "bad_flux")
    (module_folder / "data.txt").write_text(data.read_text())
    with pytest.raises(tavo.InputError) as error:
        tavo.run(module_folder)
    assert str(error.value) == message.replace("../scenarios/bad_flux/", f"{module_folder}/")
    with pytest.raises(tavo.InputError, match="no such project folder"):
        tavo.run(WORK_DIR / "no such project")


def csv_column(path, name):
    import csv
    with open(path, newline="", encoding="utf-8") as file:
        return [row[name] for row in csv.DictReader(file)]


def synthesis_tec(path):
    """The TEC column of the constellation records of a mean effects synthesis file."""
    return [line.split()[7] for line in path.read_text(encoding="latin-1").splitlines()
            if len(line.split()) == 14 and line.split()[0].isdigit()]


def test_a_links_run_returns_its_results_table(module_projects, monkeypatch):
    folder = module_projects.copy("demo", "demo_results")
    results = tavo.run(folder)
    texts = csv_column(folder / "results.csv", "tec_tecu")
    printed = synthesis_tec(folder / "mean_effects_link_budget_synthesis.txt")
    assert len(results["tec_tecu"]) == len(texts) == len(printed)
    assert all(value == float(text) and matches_printed(value, record)
               for value, text, record in zip(results["tec_tecu"], texts, printed))
    # The columns of the file, read as their kinds.
    with open(folder / "results.csv", newline="", encoding="utf-8") as file:
        assert list(results.columns) == next(csv.reader(file))
    assert results["time_utc"][0] == pandas.Timestamp("2020-01-01T21:00", tz="UTC")
    assert results["layer_active"].dtype == bool and results["layer_active"].any()
    assert results["prn"].dtype.kind == "i"
    # A table is always a DataFrame: without pandas, an error that names it.
    monkeypatch.setitem(sys.modules, "pandas", None)
    with pytest.raises(ImportError, match="read_results needs the Python package pandas.*python3-pandas"):
        tavo.read_results(folder)


def test_a_map_run_returns_its_maps(module_projects, monkeypatch):
    folder = module_projects.copy("world_map", "world_map_results")
    maps = tavo.run(folder)
    direct = tavo.tec_map(maps.lat.values, maps.lon.values, "2001-03-19", 3.0, 180.0,
                          float(np.float32(1575.420) * np.float32(1e6)), scintillation=True)
    for name in ["tec", "faraday_rotation", "s4", "sigma_phi"]:
        assert maps[name].shape == (19, 37)
        assert maps[name].attrs["units"] == direct[name].attrs["units"], name
        np.testing.assert_array_equal(direct[name].values.astype(np.float32), maps[name].values, err_msg=name)
    # Without maps.nc (a program built without NetCDF) the same grids come from the tables, to seven digits.
    (folder / "maps.nc").unlink()
    tables = tavo.read_results(folder)
    assert set(tables.data_vars) == {"tec", "s4", "sigma_phi"}
    for name in tables.data_vars:
        assert tables[name].attrs["units"] == maps[name].attrs["units"]
        assert all(matches_printed(v, f"{t:.7g}") for v, t in zip(maps[name].values.ravel(),
                                                                  tables[name].values.ravel())), name
    monkeypatch.setitem(sys.modules, "xarray", None)
    with pytest.raises(ImportError, match="read_results needs the Python package xarray"):
        tavo.read_results(folder)
    with pytest.raises(tavo.InputError, match="no results.csv"):
        tavo.read_results(module_projects.bin)


def edited_after_the_run(data_file):
    """data.txt as a user leaves it who edits it after the run (a second
    later: file times are coarser than the run's pace)."""
    newest = max(path.stat().st_mtime_ns for path in data_file.parent.iterdir())
    os.utime(data_file, ns=(newest + 10**9, newest + 10**9))


# (first project, the project whose data.txt replaces it, what each run returns)
SWITCHES = [("demo", "world_map", "DataFrame", "Dataset"), ("world_map", "demo", "Dataset", "DataFrame")]


@pytest.mark.parametrize("first, second, first_type, second_type", SWITCHES)
def test_a_run_returns_what_it_wrote_not_an_earlier_runs_results(module_projects, first, second, first_type,
                                                                 second_type):
    folder = module_projects.copy(first, f"switch_{first}")
    for path in (SOURCE_DIR / "scenarios" / second).iterdir():  # the almanac of the demo too
        shutil.copy(path, folder / path.name)
    (folder / "data.txt").write_text((SOURCE_DIR / "scenarios" / first / "data.txt").read_text())
    assert type(tavo.run(folder)).__name__ == first_type, first
    (folder / "data.txt").write_text((SOURCE_DIR / "scenarios" / second / "data.txt").read_text())
    edited_after_the_run(folder / "data.txt")
    # The results there are those of the scenario before: not read as the present ones.
    with pytest.raises(tavo.InputError, match="older than .*data.txt"):
        tavo.read_results(folder)
    result = tavo.run(folder)
    assert type(result).__name__ == second_type, (first, second)
    if second_type == "DataFrame":
        assert len(result) == len(csv_column(folder / "results.csv", "tec_tecu"))
    else:
        assert result.tec.shape == (19, 37)
    # Results of both kinds side by side (copied there by hand) are refused unless the kind is named.
    other = module_projects.copy(first, f"other_{first}")
    tavo.run(other)
    shutil.copy(other / ("results.csv" if first == "demo" else "maps.nc"), folder)
    now = time.time_ns()
    for path in folder.iterdir():
        os.utime(path, ns=(now, now))  # every file as new as data.txt: only the kind is in question
    with pytest.raises(tavo.InputError, match="both results.csv .* and maps.nc"):
        tavo.read_results(folder)
    assert type(tavo.read_results(folder, kind="maps")).__name__ == "Dataset"
    assert type(tavo.read_results(folder, kind="links")).__name__ == "DataFrame"


def test_an_interrupted_map_rerun_leaves_no_map_read_as_its_own(module_projects):
    folder = module_projects.copy("world_map", "world_map_interrupted")
    earlier = tavo.run(folder)
    data = folder / "data.txt"
    data.write_text(data.read_text().replace("2001     3     0     0", "2001     5     0     0"))
    edited_after_the_run(data)
    # The program itself, stopped a moment after its start (703 points on one thread take seconds).
    started = subprocess.Popen([str(STAGE_BIN / "tavo"), "-d", "world_map_interrupted", "--threads", "1", "--quiet"],
                               cwd=module_projects.bin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(0.5)
    started.send_signal(signal.SIGINT)
    _, stderr = started.communicate(timeout=60)
    assert started.returncode != 0, "the run ended before it was interrupted"
    # Whether the signal came before or after the earlier files were set aside,
    # the maps of 3 h UT are not given as those of the scenario of 5 h.
    with pytest.raises(tavo.InputError, match="older than|no results.csv, maps.nc"):
        tavo.read_results(folder)
    assert earlier.attrs["universal_time_h"] == 3.0
    # A rerun refused at its scenario leaves the earlier maps in place, whole; they are not the new scenario's.
    again = module_projects.copy("world_map", "world_map_refused")
    tavo.run(again)
    data = again / "data.txt"
    data.write_text(data.read_text().replace("#maps_flux_number\n180.00", "#maps_flux_number\nhigh"))
    edited_after_the_run(data)
    with pytest.raises(tavo.InputError, match="data.txt"):
        tavo.run(again)
    assert (again / "maps.nc").exists()
    with pytest.raises(tavo.InputError, match="maps.nc: older than .*data.txt"):
        tavo.read_results(again)
