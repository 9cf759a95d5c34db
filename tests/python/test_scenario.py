"""tavo.Scenario and tavo.run(scenario): a scenario built with scenario.toml's
names, checked by the program's reader, read and written as the program's
files; runs that write only where told, change no working folder, leave the
signals to Python and give each of several threads its own records."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import pandas
import pytest
import xarray

import tavo
from conftest import SOURCE_DIR, Projects, WORK_DIR
from test_run import assert_same_files

ALMANAC = SOURCE_DIR / "scenarios" / "demo" / "almanac_week0038_2020.txt"

# The shipped demo (scenarios/demo/data.txt) in scenario.toml's names.
DEMO = dict(
    project=dict(name="demo"),
    ionosphere=dict(flux=180.0, scintillations=True),
    satellites=[dict(kind="gps", almanac=str(ALMANAC))],
    carriers=[dict(band="L1")],
    link_budget=dict(transmitted_power_w=50.0, atmospheric_losses_db=0.5),
    station=dict(name="Sao_Luis", latitude_deg=-2.5166667, longitude_deg=-44.3, altitude_m=50.0),
    receiver=dict(mask_angle_deg=10.0, temperature_c=20.0, oscillator_noise=0.122, loop_natural_frequency_hz=1.91,
                  insertion_loss_db=2.5, chip_length_m=293.0523, bandwidth_dll_hz=10.0, correlator_spacing=0.1,
                  integration_time_s=0.01, bandwidth_pll_hz=10.0, loop_order=3.0),
    time=dict(start=datetime.datetime(2020, 1, 1, 21, 0, tzinfo=datetime.timezone.utc),
              end=datetime.datetime(2020, 1, 1, 23, 45, tzinfo=datetime.timezone.utc),
              step="PT15M", reference="UT"))


def demo(**tables):
    return tavo.Scenario(**{**DEMO, **tables})


def short_links(name, latitude_deg, longitude_deg, start, scintillations=False):
    """The demo's satellites seen from another station for an hour."""
    begin = datetime.datetime.fromisoformat(start)
    return demo(ionosphere=dict(flux=150.0, scintillations=scintillations),
                station=dict(name=name, latitude_deg=latitude_deg, longitude_deg=longitude_deg, altitude_m=100.0),
                time=dict(start=begin, end=begin + datetime.timedelta(hours=1), step=datetime.timedelta(minutes=20),
                          reference="UT"))


def small_map(hour):
    return tavo.Scenario(ionosphere=dict(flux=160.0),
                         map=dict(kind="tec_and_scintillation", latitude_start_deg=-30.0, latitude_step_deg=15.0,
                                  latitude_count=5, longitude_start_deg=-60.0, longitude_step_deg=20.0,
                                  longitude_count=4, frequency_mhz=1575.42,
                                  time=f"2001-03-19T{hour:02d}:00:00Z"))


@pytest.fixture(scope="module")
def layout():
    """Projects laid out as the staged tree, its bin the working folder of the program's runs."""
    return Projects(WORK_DIR / "scenario-projects")


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def test_a_scenario_built_with_the_names_is_the_shipped_demo(layout, monkeypatch):
    layout.copy("demo")
    monkeypatch.chdir(layout.bin)  # where the demo's data.txt names its almanac from
    shipped = tavo.Scenario.read(layout.root / "scenarios" / "demo" / "data.txt")
    built = demo(satellites=[dict(kind="gps", almanac=str(layout.root / "scenarios" / "demo" / ALMANAC.name))])
    assert built == shipped, (built.to_toml(), shipped.to_toml())
    assert shipped.kind == "links" and small_map(3).kind == "maps"
    # The folder reads as the run chooses its file; a Scenario's own keywords build it again.
    assert tavo.Scenario.read(layout.root / "scenarios" / "demo") == shipped
    assert tavo.Scenario(**shipped.to_dict()) == shipped
    # Equal as a run reads them: a time at zero offset is that time without one; another station is not.
    naive = dict(DEMO["time"], start=datetime.datetime(2020, 1, 1, 21), end="2020-01-01T20:45:00-03:00")
    assert demo(time=naive) == demo() and demo(time=naive).to_toml() != demo().to_toml()
    assert demo(station=dict(DEMO["station"], altitude_m=51.0)) != demo()


# (tables replaced in the demo, the exception, the start of its message)
REFUSALS = [
    (dict(station=dict(name="X", latitude_deg=95.0, longitude_deg=0.0, altitude_m=0.0)), ValueError,
     "station.latitude_deg: latitude 95 is outside -90 to 90 (degrees)"),
    (dict(station=dict(name="X", latitude_deg=5.0, longitude_deg=0.0, altitude_m=0.0, height_m=3.0)), ValueError,
     "station.height_m: unknown key"),
    (dict(station=None), ValueError, "station: missing"),
    (dict(ionosphere=dict(flux=180.0, screen_realisations=0)), ValueError, "ionosphere.screen_realisations"),
    (dict(time=dict(start="2020-01-01T21:00:00Z", end="2020-01-01T22:00:00Z", step="a quarter", reference="UT")),
     ValueError, "time.step"),
    (dict(time=dict(start="yesterday", end="2020-01-01T22:00:00Z", step="PT15M", reference="UT")), ValueError,
     "time.start: an ISO 8601 date-time"),
    (dict(time=dict(start="2020-01-01T21:00:00.5Z", end="2020-01-01T22:00:00Z", step="PT15M", reference="UT")),
     ValueError, "time.start"),
    (dict(satellites=[dict(kind="gps", almanac="no such almanac.txt")]), ValueError, "satellites.almanac"),
    (dict(carriers=[dict(band="L1"), dict(band="L1")]), ValueError, "carriers"),
    (dict(station=dict(name="X", latitude_deg=object(), longitude_deg=0.0, altitude_m=0.0)), TypeError,
     "station.latitude_deg: a number"),
    (dict(receiver=[1, 2]), TypeError, "receiver: a dict"),
]


@pytest.mark.parametrize("tables, error, message", REFUSALS, ids=[message for _, _, message in REFUSALS])
def test_a_scenario_is_refused_by_the_programs_reader_naming_the_key(tables, error, message):
    with pytest.raises(error) as raised:
        demo(**tables)
    assert str(raised.value).startswith(message), (message, str(raised.value))
    assert "line" not in str(raised.value), "a line of a file the user never wrote"


def test_what_a_run_takes_otherwise_than_given_is_a_warning_naming_the_key():
    with pytest.warns(UserWarning, match=r"^ionosphere.flux: solar flux F10.7 40 is outside 65 to 193"):
        assert demo(ionosphere=dict(flux=40.0)).to_dict()["ionosphere"] == dict(flux=40.0)


def test_file_names_are_made_absolute_from_the_working_folder_when_built(tmp_path, monkeypatch):
    shutil.copy(ALMANAC, tmp_path / "almanac.txt")
    monkeypatch.chdir(tmp_path)
    scenario = short_links("Here", 10.0, 20.0, "2020-01-01T21:00:00").replace(
        satellites=dict(kind="gps", almanac="almanac.txt"))
    assert scenario.to_dict()["satellites"] == [dict(kind="gps", almanac=str(tmp_path / "almanac.txt"))]
    elsewhere = fresh(tmp_path / "elsewhere")
    monkeypatch.chdir(elsewhere)
    assert len(tavo.run(scenario, threads=1)) > 0
    assert list(elsewhere.iterdir()) == []


def test_a_scenario_is_written_and_read_back_as_both_files(tmp_path):
    scenario = demo()
    (tmp_path / "toml").mkdir()
    (tmp_path / "data").mkdir()
    scenario.write(tmp_path / "toml" / "scenario.toml")
    scenario.write(tmp_path / "data" / "data.txt")
    assert (tmp_path / "toml" / "scenario.toml").read_text() == scenario.to_toml()
    for path in (tmp_path / "toml" / "scenario.toml", tmp_path / "data" / "data.txt", tmp_path / "data"):
        assert tavo.Scenario.read(path) == scenario, path
    with pytest.raises(FileExistsError, match="data.txt: exists already"):
        scenario.write(tmp_path / "data" / "data.txt")
    scenario.write(tmp_path / "data" / "data.txt", overwrite=True)
    # data.txt holds the station in whole arc-seconds: an angle between them cannot be written there.
    off_grid = demo(station=dict(DEMO["station"], latitude_deg=-2.51667))
    off_grid.write(tmp_path / "off_grid.toml")
    with pytest.raises(ValueError, match="station.latitude_deg: -2.51667 degrees is not a whole number of arc-sec"):
        off_grid.write(tmp_path / "off_grid.txt")
    with pytest.raises(ValueError, match="a scenario.toml .* or a data.txt"):
        scenario.write(tmp_path / "scenario.json")


@pytest.mark.parametrize("name, scenario", [("links", short_links("Natal", -5.8, -35.2, "2020-01-01T22:00:00", True)),
                                            ("map", small_map(3))])
def test_a_run_into_a_folder_writes_what_the_program_writes_from_that_scenario(layout, name, scenario):
    program = fresh(layout.root / "scenarios" / f"program_{name}")
    scenario.write(program / "scenario.toml")
    completed = layout.run_program(f"program_{name}", "--quiet")
    assert completed.returncode == 0, completed.stderr
    module = layout.root / "module" / name
    shutil.rmtree(module, ignore_errors=True)
    records = tavo.run(scenario, module, threads=2)
    assert_same_files(program, module)
    # The same records with no folder, made in memory: nothing is written, not even a temporary file.
    private = fresh(layout.root / "temporary" / name)
    tempfile.tempdir, before = str(private), tempfile.tempdir
    try:
        in_memory = tavo.run(scenario, threads=2)
    finally:
        tempfile.tempdir = before
    assert list(private.iterdir()) == []
    if name == "links":
        pandas.testing.assert_frame_equal(in_memory, records, check_exact=True)
        assert records["time_utc"].dt.tz is not None
    else:
        xarray.testing.assert_identical(in_memory, records)
        assert in_memory.tec.shape == (5, 4)


def test_an_earlier_scenario_of_the_folder_is_kept(tmp_path, monkeypatch):
    first, second = small_map(3), small_map(4)
    # A working folder without "geophysical data": the scenes draw the data folder's coastlines.
    monkeypatch.chdir(fresh(tmp_path / "empty"))
    project = tmp_path / "project"
    tavo.run(first, project, threads=1)
    maps = tavo.run(second, project, threads=1)
    assert maps.attrs["universal_time_h"] == 4.0
    assert (project / "scenario.toml.bak").read_text() == first.to_toml()
    assert (project / "scenario.toml").read_text() == second.to_toml()
    assert (project / "TEC_map.wrl").exists() and list((tmp_path / "empty").iterdir()) == []


def test_a_folder_whose_data_txt_holds_the_scenario_runs_as_it_is_and_another_is_refused(tmp_path):
    scenario = short_links("Natal", -5.8, -35.2, "2020-01-01T21:00:00")
    scenario.write(tmp_path / "data.txt")
    records = tavo.run(scenario, tmp_path, threads=2)
    assert not (tmp_path / "scenario.toml").exists() and (tmp_path / "results.csv").exists()
    pandas.testing.assert_frame_equal(records, tavo.run(scenario, threads=2))
    other = short_links("Tromso", 69.65, 18.95, "2020-01-01T21:00:00")
    before = sorted(path.name for path in tmp_path.iterdir())
    with pytest.raises(tavo.InputError, match="data.txt: holds another scenario .* nothing was written"):
        tavo.run(other, tmp_path, threads=2)
    assert sorted(path.name for path in tmp_path.iterdir()) == before


def test_four_threads_at_once_give_each_the_records_of_its_own_run(tmp_path, monkeypatch):
    scenarios = [short_links("Natal", -5.8, -35.2, "2020-01-01T21:00:00"),
                 short_links("Tromso", 69.65, 18.95, "2020-01-01T22:00:00"),
                 short_links("Hanoi", 21.0, 105.85, "2020-01-01T23:00:00"),
                 short_links("Sao_Luis", -2.5166667, -44.3, "2020-01-01T22:30:00", scintillations=True)]
    alone = [tavo.run(scenario, threads=2) for scenario in scenarios]
    for scenario, records in zip(scenarios, alone):
        assert len(records) > 0 and set(records["station"]) == {scenario.to_dict()["station"]["name"]}
    monkeypatch.chdir(tmp_path)
    together, failures, folders_seen = [None] * 4, [], set()
    done = threading.Event()

    def watch():  # a run that changed the working folder would be seen here
        while not done.is_set():
            folders_seen.add(os.getcwd())

    def run(k):
        try:
            together[k] = tavo.run(scenarios[k], threads=2)
        except Exception as error:  # reported below, with its scenario
            failures.append((k, error))

    watcher = threading.Thread(target=watch)
    watcher.start()
    threads = [threading.Thread(target=run, args=(k,)) for k in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    done.set()
    watcher.join()
    assert failures == []
    for k in range(4):
        pandas.testing.assert_frame_equal(together[k], alone[k], obj=f"records of {scenarios[k].to_dict()['station']}")
    assert folders_seen == {str(tmp_path)}
    assert list(tmp_path.iterdir()) == []


def test_maps_and_links_from_threads_at_once(tmp_path):
    scenarios = [small_map(3), small_map(15), short_links("Natal", -5.8, -35.2, "2020-01-01T21:00:00"),
                 short_links("Tromso", 69.65, 18.95, "2020-01-01T22:00:00")]
    alone = [tavo.run(scenario, tmp_path / f"alone{k}", threads=1) for k, scenario in enumerate(scenarios)]
    together = [None] * len(scenarios)

    def run(k):
        together[k] = tavo.run(scenarios[k], tmp_path / f"together{k}", threads=1)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(scenarios))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k, scenario in enumerate(scenarios):
        assert together[k] is not None, k
        if scenario.kind == "maps":
            xarray.testing.assert_identical(together[k], alone[k])
        else:
            pandas.testing.assert_frame_equal(together[k], alone[k])
        assert_same_files(tmp_path / f"alone{k}", tmp_path / f"together{k}")


SIGNAL_CHECK = """
import os, pathlib, signal, sys, threading, time, tavo
scenario, folder = tavo.Scenario.read(sys.argv[1]), pathlib.Path(sys.argv[2])


def python_has_its_handler():
    try:
        os.kill(os.getpid(), signal.SIGINT)
        for _ in range(10**6): pass
    except KeyboardInterrupt:
        return True
    return False


# A run on another thread takes no signal; Python's handler is there after it.
worker = threading.Thread(target=lambda: tavo.run(scenario.replace(ionosphere=dict(flux=150.0)), threads=1))
worker.start(); worker.join()
print("after a run on a thread:", python_has_its_handler())
# Ctrl-C during a run on the main thread stops it, its files whole, as it stops the program.
def interrupt():
    while not (folder / "history.txt").exists(): time.sleep(0.01)
    time.sleep(0.5)
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt, daemon=True).start()
try:
    tavo.run(scenario, folder, threads=1)
    print("not interrupted")
except KeyboardInterrupt as error:
    print("interrupted:", error)
print("after an interrupted run:", python_has_its_handler())
"""


def test_ctrl_c_stops_a_run_of_the_main_thread_and_python_keeps_its_handler(tmp_path):
    scenario = tmp_path / "scenario.toml"
    demo().write(scenario)  # two hours and a half of scintillating links on one thread: seconds
    folder = tmp_path / "run"
    completed = subprocess.run([sys.executable, "-c", SIGNAL_CHECK, str(scenario), str(folder)], capture_output=True,
                               text=True, timeout=300)
    # A run that gave SIGINT back as the default would end the interpreter at the next signal.
    assert completed.returncode == 0, (completed.returncode, completed.stderr[-2000:])
    assert completed.stdout.splitlines() == [
        "after a run on a thread: True",
        f"interrupted: the run was interrupted by SIGINT: the files of {folder}/ hold what was done",
        "after an interrupted run: True"], completed.stdout
    assert "run interrupted by SIGINT after" in (folder / "Summary.txt").read_text(encoding="latin-1")
