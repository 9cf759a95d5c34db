"""tec_map against the tables of the program's map runs ("TEC map.txt",
"s4 map.txt", "phase_scint map.txt")."""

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


# (shipped project, its date and UT, its tables and the module's names for them)
MAPS = [
    ("tec_map", "2001-03-19", 4.0, {"TEC map.txt": "tec_tecu"}),
    ("world_map", "2001-03-19", 3.0,
     {"TEC map.txt": "tec_tecu", "s4 map.txt": "s4", "phase_scint map.txt": "sigma_phi_rad"}),
]


@pytest.mark.parametrize("project, date, ut, tables", MAPS)
def test_map_as_the_programs_tables(projects, project, date, ut, tables):
    folder = projects.copy(project)
    completed = projects.run_program(project, "--quiet")
    assert completed.returncode == 0, completed.stderr
    (latitude, longitude), _ = read_table(folder / "TEC map.txt")
    latitudes, longitudes = axis(*map(float, latitude)), axis(*map(float, longitude))
    result = tavo.tec_map(latitudes, longitudes, date, ut, flux=180.0, frequency_hz=float(F(1575.420) * F(1e6)),
                          scintillation="s4" in tables.values(), as_xarray=False)
    for table, name in tables.items():
        _, rows = read_table(folder / table)
        assert np.shape(rows) == result[name].shape == (len(latitudes), len(longitudes))
        for j, row in enumerate(rows):
            for i, text in enumerate(row):
                assert matches_printed(result[name][j, i], text), (table, j, i, result[name][j, i], text)
    if "s4" in tables.values():
        assert result.layer_active.any() and not result.layer_active.all()


def test_map_as_an_xarray_dataset():
    xarray = pytest.importorskip("xarray")
    latitudes, longitudes = np.array([-20.0, 0.0, 20.0]), np.array([0.0, 90.0])
    dataset = tavo.tec_map(latitudes, longitudes, "2001-03-19", 4.0, 180.0, 1.57542e9)
    assert isinstance(dataset, xarray.Dataset)
    assert dataset.tec_tecu.dims == ("lat", "lon") and dataset.tec_tecu.attrs["units"] == "TECU"
    plain = tavo.tec_map(latitudes, longitudes, "2001-03-19", 4.0, 180.0, 1.57542e9, as_xarray=False)
    np.testing.assert_array_equal(dataset.tec_tecu.values, plain.tec_tecu)
    # One point of the grid is the vertical link over it, whatever the grid around it.
    alone = tavo.tec_map([20.0], [90.0], "2001-03-19", 4.0, 180.0, 1.57542e9, as_xarray=False)
    assert alone.tec_tecu[0, 0] == plain.tec_tecu[2, 1]
    one_thread = tavo.tec_map(latitudes, longitudes, "2001-03-19", 4.0, 180.0, 1.57542e9, as_xarray=False, threads=1)
    np.testing.assert_array_equal(one_thread.tec_tecu, plain.tec_tecu)


def test_map_realisations_as_the_programs_tables(projects):
    """A map run with #screen_realisations and tec_map with as many: the same
    means over each point's own screens."""
    folder = projects.copy("world_map")
    with open(folder / "data.txt", "a", encoding="latin-1") as data:
        data.write("\n#screen_realisations\n3\n")
    completed = projects.run_program("world_map", "--quiet")
    assert completed.returncode == 0, completed.stderr
    (latitude, longitude), rows = read_table(folder / "s4 map.txt")
    latitudes, longitudes = axis(*map(float, latitude)), axis(*map(float, longitude))
    common = dict(flux=180.0, frequency_hz=float(F(1575.420) * F(1e6)), scintillation=True, as_xarray=False)
    averaged = tavo.tec_map(latitudes, longitudes, "2001-03-19", 3.0, screen_realisations=3, **common)
    for j, row in enumerate(rows):
        for i, text in enumerate(row):
            assert matches_printed(averaged.s4[j, i], text), (j, i, averaged.s4[j, i], text)
    single = tavo.tec_map(latitudes, longitudes, "2001-03-19", 3.0, **common)
    active = single.layer_active
    assert np.array_equal(averaged.layer_active, active)
    assert np.all(averaged.s4[active] != single.s4[active])
    np.testing.assert_array_equal(averaged.tec_tecu, single.tec_tecu)
