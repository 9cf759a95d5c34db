"""tavo.run against the program: the same files and console from the same
project, and the program's messages as exceptions."""

import filecmp

import pytest

import tavo
from conftest import Projects, WORK_DIR, without_cpu_times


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
