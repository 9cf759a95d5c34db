"""tavo.run against the program: the same files and console from the same
project, and the program's messages as exceptions."""

import filecmp
import sys

import numpy as np
import pytest

import tavo
from conftest import Projects, WORK_DIR, matches_printed, without_cpu_times


@pytest.fixture(scope="module")
def module_projects():
    """A second staged layout, for the module's runs."""
    return Projects(WORK_DIR / "module-projects")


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
    tavo.run(module_folder, threads=2, working_folder=module_projects.bin)
    assert_same_files(program_folder, module_folder)


def test_a_run_that_is_not_quiet_prints_the_programs_console(projects, module_projects, capfd):
    projects.copy("fixed_point")
    completed = projects.run_program("fixed_point")
    assert completed.returncode == 0, completed.stderr
    capfd.readouterr()
    module_folder = module_projects.copy("fixed_point")
    tavo.run(module_folder, quiet=False, working_folder=module_projects.bin)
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
        tavo.run(module_folder, working_folder=module_projects.bin)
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
    results = tavo.run(folder, working_folder=module_projects.bin)
    texts = csv_column(folder / "results.csv", "tec_tecu")
    printed = synthesis_tec(folder / "mean_effects_link_budget_synthesis.txt")
    assert len(results["tec_tecu"]) == len(texts) == len(printed)
    assert all(value == float(text) and matches_printed(value, record)
               for value, text, record in zip(results["tec_tecu"], texts, printed))
    # Without pandas the same columns come as numpy arrays.
    monkeypatch.setitem(sys.modules, "pandas", None)
    arrays = tavo.read_results(folder)
    assert isinstance(arrays, tavo.Record)
    np.testing.assert_array_equal(arrays.tec_tecu, np.asarray(results["tec_tecu"]))
    np.testing.assert_array_equal(arrays.prn, np.asarray(results["prn"]))
    assert arrays.time_utc[0] == np.datetime64("2020-01-01T21:00")
    assert arrays.layer_active.dtype == bool and arrays.layer_active.any()


def test_a_map_run_returns_its_maps(module_projects, monkeypatch):
    folder = module_projects.copy("world_map", "world_map_results")
    maps = tavo.run(folder, working_folder=module_projects.bin)
    direct = tavo.tec_map(maps.lat.values, maps.lon.values, "2001-03-19", 3.0, 180.0,
                          float(np.float32(1575.420) * np.float32(1e6)), scintillation=True, as_xarray=False)
    for name in ["tec_tecu", "s4", "sigma_phi_rad"]:
        assert maps[name].shape == (19, 37)
        assert all(matches_printed(v, f"{t:.7g}") for v, t in zip(direct[name].ravel(), maps[name].values.ravel()))
    monkeypatch.setitem(sys.modules, "xarray", None)
    plain = tavo.read_results(folder)
    # Without xarray the maps come from the tables (seven digits), with it from maps.nc (full precision).
    assert all(matches_printed(v, f"{t:.7g}") for v, t in zip(maps.tec_tecu.values.ravel(), plain.tec_tecu.ravel()))
    with pytest.raises(tavo.InputError, match="no results.csv"):
        tavo.read_results(module_projects.bin)
