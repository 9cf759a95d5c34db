"""The module built with one result quantity more, added by one registry
entry alone (the TEC in electrons/m^2, 1e16 times the TEC in TEC units): it
appears in the module's link tables, its maps, and the results of its runs
(results.csv and maps.nc), under its registry names."""

import os
import pathlib
import shutil

import numpy as np
import pytest

import tavo

STAGE_BIN = pathlib.Path(os.environ["TAVO_STAGE_BIN"])
SOURCE_DIR = pathlib.Path(os.environ["TAVO_SOURCE_DIR"])
WORK_DIR = pathlib.Path(os.environ["TAVO_TEST_WORK_DIR"])


def test_the_module_is_the_one_with_the_test_quantity():
    here = pathlib.Path(tavo._tavo.__file__).resolve().parent
    assert here == pathlib.Path(os.environ["TAVO_TEST_QUANTITY_PACKAGE"]).resolve()


def test_a_links_table_holds_it_after_the_mean_effects():
    links = tavo.trace_link(station=tavo.Station(latitude_deg=43.6, longitude_deg=1.43, altitude_km=0.15),
                            transmitter=tavo.Transmitter(latitude_deg=0.0, longitude_deg=15.5, altitude_km=35786.0),
                            time=np.array(["2004-03-15T10:00", "2004-03-15T22:00"], dtype="datetime64[m]"),
                            frequency_hz=1575.42e6, flux=150.0, data_folder=STAGE_BIN)
    names = list(links)
    assert names.index("tec_electrons_m2") == names.index("angular_deviation_mrad") + 1
    assert (links.tec_tecu > 0).all()
    np.testing.assert_allclose(links.tec_electrons_m2, links.tec_tecu * 1e16, rtol=1e-6)


def test_a_map_holds_it_with_the_units_of_its_entry():
    grids = tavo.tec_map([-10.0, 0.0, 10.0], [0.0, 20.0], "2001-03-19", 4.0, 180.0, 1.57542e9,
                         data_folder=STAGE_BIN)
    assert grids.tec_electrons.attrs["units"] == "m-2"
    assert (grids.tec.values > 0).all()
    np.testing.assert_allclose(grids.tec_electrons.values, grids.tec.values * 1e16, rtol=1e-6)


@pytest.fixture(scope="module")
def layout():
    """A working folder and projects beside it, as the staged tree lays them out."""
    root = WORK_DIR / "layout"
    shutil.rmtree(root, ignore_errors=True)
    (root / "bin").mkdir(parents=True)
    (root / "bin" / "geophysical data").symlink_to(STAGE_BIN / "geophysical data")
    return root


def copied(layout, project):
    folder = layout / "scenarios" / project
    shutil.copytree(SOURCE_DIR / "scenarios" / project, folder)
    return folder


def test_a_links_run_writes_it_into_results_csv(layout, monkeypatch):
    folder = copied(layout, "fixed_point")
    monkeypatch.chdir(layout / "bin")
    table = tavo.run(folder, data_folder=STAGE_BIN)
    header = (folder / "results.csv").read_text().splitlines()[0].split(",")
    assert "tec_electrons_m2" in header
    assert (table.tec_tecu > 0).all()
    np.testing.assert_allclose(table.tec_electrons_m2, table.tec_tecu * 1e16, rtol=1e-6)


def test_a_map_run_writes_it_into_maps_nc(layout, monkeypatch):
    folder = copied(layout, "tec_map")
    monkeypatch.chdir(layout / "bin")
    dataset = tavo.run(folder, data_folder=STAGE_BIN)
    assert (folder / "maps.nc").exists()
    assert dataset.tec_electrons.attrs["units"] == "m-2"
    np.testing.assert_allclose(dataset.tec_electrons.values, dataset.tec.values * 1e16, rtol=1e-6)
