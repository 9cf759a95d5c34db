"""tec_map against the tables of the program's map runs ("TEC map.txt",
"s4 map.txt", "phase_scint map.txt")."""

import sys

import numpy as np
import pytest

import tavo
from conftest import matches_printed

F = np.float32


def read_table(path):
    """The grid of a map table (start, step, count of latitude and of longitude) and its value texts."""
    lines = path.read_text(encoding="latin-1").splitlines()
    grids = [line.split() for line in lines[:2]]
    rows = [line.split() for line in lines[2:] if line.strip()]
    return grids, rows


def axis(start, step, count):
    """The coordinates of a map axis as the map run computes them (32 bits)."""
    return F(start) + np.arange(int(count), dtype=F) * F(step)


# (shipped project, its date and UT, its tables and the module's names for them, those of maps.nc)
MAPS = [
    ("tec_map", "2001-03-19", 4.0, {"TEC map.txt": "tec"}),
    ("world_map", "2001-03-19", 3.0,
     {"TEC map.txt": "tec", "s4 map.txt": "s4", "phase_scint map.txt": "sigma_phi"}),
]


@pytest.mark.parametrize("project, date, ut, tables", MAPS)
def test_map_as_the_programs_tables(projects, project, date, ut, tables):
    folder = projects.copy(project)
    completed = projects.run_program(project, "--quiet")
    assert completed.returncode == 0, completed.stderr
    (latitude, longitude), _ = read_table(folder / "TEC map.txt")
    latitudes, longitudes = axis(*map(float, latitude)), axis(*map(float, longitude))
    result = tavo.tec_map(latitudes, longitudes, date, ut, flux=180.0, frequency_hz=float(F(1575.420) * F(1e6)),
                          scintillation="s4" in tables.values())
    for table, name in tables.items():
        _, rows = read_table(folder / table)
        grid = result[name].values
        assert np.shape(rows) == grid.shape == (len(latitudes), len(longitudes))
        for j, row in enumerate(rows):
            for i, text in enumerate(row):
                assert matches_printed(grid[j, i], text), (table, j, i, grid[j, i], text)
    if "s4" in tables.values():
        assert result.layer_active.values.any() and not result.layer_active.values.all()


def test_a_map_is_a_dataset_named_as_maps_nc(projects):
    xarray = pytest.importorskip("xarray")
    pytest.importorskip("netCDF4")
    folder = projects.copy("world_map", "world_map_names")
    completed = projects.run_program("world_map_names", "--quiet")
    assert completed.returncode == 0, completed.stderr
    stored = xarray.load_dataset(folder / "maps.nc")
    dataset = tavo.tec_map(stored.lat.values, stored.lon.values, "2001-03-19", 3.0, 180.0,
                           float(F(1575.420) * F(1e6)), scintillation=True)
    assert isinstance(dataset, xarray.Dataset)
    # Every grid of maps.nc under its name, long name and units, and its values to the file's 32 bits.
    for name, grid in stored.data_vars.items():
        assert dataset[name].dims == ("lat", "lon"), name
        assert dataset[name].attrs["units"] == grid.attrs["units"], name
        assert dataset[name].attrs["long_name"] == grid.attrs["long_name"], name
        np.testing.assert_array_equal(dataset[name].values.astype(F), grid.values[0], err_msg=name)
    assert set(dataset.data_vars) - set(stored.data_vars) == {"local_time", "layer_active"}
    for axis in ["lat", "lon"]:
        assert dataset[axis].attrs["units"] == stored[axis].attrs["units"]
    assert dataset.attrs["scenario_date"] == stored.attrs["scenario_date"]
    for name in ["universal_time_h", "f107", "frequency_hz"]:
        assert dataset.attrs[name] == pytest.approx(stored.attrs[name]), name


def test_a_map_without_xarray_is_refused_naming_the_package(monkeypatch):
    monkeypatch.setitem(sys.modules, "xarray", None)
    with pytest.raises(ImportError, match="tec_map needs the Python package xarray.*python3-xarray"):
        tavo.tec_map([0.0], [0.0], "2001-03-19", 4.0, 180.0, 1.57542e9)


def test_a_map_point_is_the_vertical_link_over_it():
    latitudes, longitudes = np.array([-20.0, 0.0, 20.0]), np.array([0.0, 90.0])
    dataset = tavo.tec_map(latitudes, longitudes, "2001-03-19", 4.0, 180.0, 1.57542e9)
    assert dataset.tec.attrs["units"] == "1e16 m-2"
    # One point of the grid is the vertical link over it, whatever the grid around it.
    alone = tavo.tec_map([20.0], [90.0], "2001-03-19", 4.0, 180.0, 1.57542e9)
    assert alone.tec.values[0, 0] == dataset.tec.values[2, 1]
    one_thread = tavo.tec_map(latitudes, longitudes, "2001-03-19", 4.0, 180.0, 1.57542e9, threads=1)
    np.testing.assert_array_equal(one_thread.tec.values, dataset.tec.values)
