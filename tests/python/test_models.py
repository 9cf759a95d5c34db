"""The models through the module against tavo-query on a table of points,
vectorised calls against loops, threads against one thread, and the
failures as exceptions."""

import datetime as _datetime

import numpy as np
import pytest

import tavo
from conftest import STAGE_BIN, SOURCE_DIR, query

# Points across latitudes, longitude conventions, seasons, flux levels (one
# at the limit of the maps) and times of day, including the poles, the date
# line and the end of the day (tavo-query refuses a flux beyond 193 or a UT
# beyond 24 h).
POINTS = [
    # lat,   lon,    month, flux,  ut
    (0.0, 0.0, 1, 70.0, 0.0),
    (-2.5, -44.3, 3, 180.0, 23.75),
    (43.6, 1.44, 6, 120.0, 12.0),
    (89.9, 179.9, 9, 193.0, 5.5),
    (-90.0, -180.0, 12, 65.0, 18.25),
    (12.0, 359.0, 7, 150.0, 24.0),
]
HEIGHTS_KM = [80.0, 250.0, 1200.0]


def g7(value):
    """A value as tavo-query prints it."""
    return "%.7g" % value


@pytest.mark.parametrize("lat, lon, month, flux, ut", POINTS)
def test_density_profile_and_vertical_tec_as_tavo_query(lat, lon, month, flux, ut):
    for height in HEIGHTS_KM:
        _, [[expected]] = query("density", height, lat, lon, month, flux, ut)
        assert g7(tavo.electron_density(height, lat, lon, month, flux, ut)) == expected
    names, [values] = query("profile", lat, lon, month, flux, ut)
    profile = tavo.profile(lat, lon, month, flux, ut)
    assert [g7(profile[name]) for name in names] == values
    _, [[expected]] = query("vtec", lat, lon, month, flux, ut)
    assert g7(tavo.vertical_tec(lat, lon, month, flux, ut)) == expected


@pytest.mark.parametrize("year", [2002.5, 2001.2109589, 1950.0, 2027.0])
@pytest.mark.parametrize("lat, lon, month, flux, ut", POINTS[:3] + [(-15.0, -30.0, 7, 190.0, 0.0)])
def test_density_profile_and_vertical_tec_of_a_date_as_tavo_query(lat, lon, month, flux, ut, year):
    _, [[expected]] = query("density", 300.0, lat, lon, month, flux, ut, year)
    assert g7(tavo.electron_density(300.0, lat, lon, month, flux, ut, year)) == expected
    names, [values] = query("profile", lat, lon, month, flux, ut, year)
    profile = tavo.profile(lat, lon, month, flux, ut, year)
    assert [g7(profile[name]) for name in names] == values
    _, [[expected]] = query("vtec", lat, lon, month, flux, ut, year)
    assert g7(tavo.vertical_tec(lat, lon, month, flux, ut, year)) == expected


def test_tables_follow_the_date_without_jumping_at_an_epoch_switch():
    # Over the South Atlantic the dip equator moved most: the epochs 2000 and
    # 2005 alone differ by 15 % in TEC there, two days around their switch
    # (1 and 3 July 2002) by well under a per cent.
    point = (-15.0, -30.0, 7, 190.0, 0.0)
    before = tavo.vertical_tec(*point, "2002-07-01")
    after = tavo.vertical_tec(*point, _datetime.datetime(2002, 7, 3, 18, 30))
    assert abs(after - before) / before < 0.01, (before, after)
    assert before != after
    epochs = tavo.vertical_tec(*point, 2000.0), tavo.vertical_tec(*point, 2005.0)
    assert abs(epochs[1] - epochs[0]) / epochs[0] > 0.10, epochs
    # A date is its day's decimal year (1 July 2002: 181 days of 365 before it).
    assert before == tavo.vertical_tec(*point, 2002 + 181 / 365)
    # Half-way, the dip latitude at a grid node is the mean of the two grids'.
    half = tavo.dip_latitude(-15.0, 330.0, 2002.5).dip_latitude
    mean = (tavo.dip_latitude(-15.0, 330.0, 2000.0).dip_latitude + tavo.dip_latitude(-15.0, 330.0, 2005.0).dip_latitude) / 2
    assert abs(half - mean) < 5e-4, (half, mean)
    # Without a date: the latest epoch.
    assert tavo.vertical_tec(*point) == tavo.vertical_tec(*point, 2025.0)


@pytest.mark.parametrize("alt, lat, lon, year", [
    (0.0, 43.6, 1.44, 2020.0), (350.0, -2.5, -44.3, 2020.5), (20000.0, 80.0, 100.0, 2015.3),
    (0.0, -60.0, 200.0, 2024.9)])
def test_field_as_tavo_query(alt, lat, lon, year):
    names, [values] = query("field", alt, lat, lon, year)
    field = tavo.field(alt, lat, lon, year)
    assert [g7(field[name]) for name in names] == values


@pytest.mark.parametrize("year", [None, 1967.0, 2001.2, 2020.0])
@pytest.mark.parametrize("lat, lon", [(0.0, 0.0), (43.6, 1.44), (-2.5, -44.3), (-88.0, 355.0), (75.0, -100.0)])
def test_corrected_geomagnetic_and_dip_latitude_as_tavo_query(lat, lon, year):
    epoch = () if year is None else (year,)
    _, [values] = query("cgm", lat, lon, *epoch)
    cgm = tavo.corrected_geomagnetic(lat, lon, year)
    assert [g7(cgm.latitude), g7(cgm.longitude)] == values
    _, [values] = query("dip", lat, lon, *epoch)
    dip = tavo.dip_latitude(lat, lon, year)
    assert [g7(dip.dip_latitude), g7(dip.modip)] == values


@pytest.mark.parametrize("almanac", ["galileo", str(SOURCE_DIR / "scenarios/demo/almanac_week0038_2020.txt")])
def test_satellite_positions_as_tavo_query(almanac):
    times = [334800.0, 344700.0]
    positions = tavo.satellite_positions(almanac, times)
    for t, when in enumerate(times):
        names, lines = query("orbit", almanac, when)
        assert positions.prn.shape == (len(times), len(lines))
        for s, line in enumerate(lines):
            expected = dict(zip(names, line))
            assert int(expected["slot"]) == positions.slot[t, s] and int(expected["prn"]) == positions.prn[t, s]
            for name in ["x_m", "y_m", "z_m", "latitude", "longitude", "altitude_km"]:
                assert "%.9g" % np.float32(positions[name][t, s]) == expected[name], name


def grid_arguments():
    """A 3-D broadcast of heights, latitudes and longitudes."""
    heights = np.array([100.0, 300.0, 900.0]).reshape(3, 1, 1)
    latitudes = np.linspace(-80, 80, 5).reshape(1, 5, 1)
    longitudes = np.linspace(-170, 190, 7)
    return heights, latitudes, longitudes


def test_vectorised_calls_equal_loops():
    heights, latitudes, longitudes = grid_arguments()
    densities = tavo.electron_density(heights, latitudes, longitudes, 4, 140.0, 9.5)
    assert densities.shape == (3, 5, 7)
    profiles = tavo.profile(latitudes[0], longitudes, 4, 140.0, 9.5)
    for i, h in enumerate(heights.ravel()):
        for j, lat in enumerate(latitudes.ravel()):
            for k, lon in enumerate(longitudes):
                assert densities[i, j, k] == tavo.electron_density(h, lat, lon, 4, 140.0, 9.5)
                if i == 0:
                    assert profiles.hmF2[j, k] == tavo.profile(lat, lon, 4, 140.0, 9.5).hmF2
    # The conditions vary along an axis too: each element is its own query.
    months = np.arange(1, 13)
    tec = tavo.vertical_tec(10.0, 20.0, months, 150.0, 12.0)
    assert list(tec) == [tavo.vertical_tec(10.0, 20.0, m, 150.0, 12.0) for m in months]
    years = np.array([2000.5, 2010.5, 2020.5])
    field = tavo.field(0.0, latitudes.ravel()[:, None], 30.0, years)
    assert field.F.shape == (5, 3)
    assert field.F[2, 1] == tavo.field(0.0, latitudes.ravel()[2], 30.0, 2010.5).F


def test_threads_give_the_same_arrays():
    rng = np.random.default_rng(7)
    n = 50000
    heights, latitudes = rng.uniform(60, 2000, n), rng.uniform(-90, 90, n)
    longitudes, hours = rng.uniform(-180, 360, n), rng.uniform(0, 24, n)
    one = tavo.electron_density(heights, latitudes, longitudes, 3, 150.0, hours, threads=1)
    many = tavo.electron_density(heights, latitudes, longitudes, 3, 150.0, hours, threads=4)
    np.testing.assert_array_equal(one, many)
    np.testing.assert_array_equal(tavo.field(heights, latitudes, longitudes, 2020.0, threads=1).I,
                                  tavo.field(heights, latitudes, longitudes, 2020.0, threads=4).I)


def test_shapes_that_do_not_broadcast_are_refused():
    with pytest.raises(ValueError, match="broadcast"):
        tavo.electron_density(np.zeros(3), np.zeros(4), 0.0, 1, 100.0, 0.0)


@pytest.mark.parametrize("call, message", [
    (lambda: tavo.electron_density(300, 91.0, 0, 1, 100, 0), "lat: latitude 91 is outside -90 to 90"),
    (lambda: tavo.profile([0, 10], 0, [1, 13], 100, 0), "month: month 13 is outside 1 to 12"),
    (lambda: tavo.vertical_tec(0, 0, 2.5, 100, 0), "month: month 2.5 is not a whole number from 1 to 12"),
    (lambda: tavo.electron_density(300, 0, 0, 1, -1.0, 0), "flux: solar flux F10.7 -1 is outside 1 to 1000"),
    (lambda: tavo.field(0, 0, 0, 1800.0), "covers the year"),
    (lambda: tavo.corrected_geomagnetic(-95.0, 0), "lat: latitude -95 is outside -90 to 90"),
    (lambda: tavo.electron_density(300, 0, 0, 1, 100, 0, threads=0), "threads"),
])
def test_arguments_out_of_range_raise_value_errors(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_missing_data_raise_the_programs_message(tmp_path):
    with pytest.raises(tavo.InputError, match="diplats.asc"):
        tavo.electron_density(300, 0, 0, 1, 100, 0, data_folder=tmp_path)
    with pytest.raises(tavo.InputError, match="igrf"):
        tavo.field(0, 0, 0, 2020.0, data_folder=tmp_path)
    bad_almanac = tmp_path / "almanac.txt"
    bad_almanac.write_text("******** Week 38 almanac for PRN-01 ********\nID:                         01\n"
                           "Health:                     000\nEccentricity:               nonsense\n")
    with pytest.raises(tavo.InputError, match="almanac.txt"):
        tavo.satellite_positions(bad_almanac, 0.0)


def test_default_data_folder_is_the_staged_program_folder():
    assert tavo.default_data_folder() == str(STAGE_BIN.resolve())


# (model object, its method's call, the module function's call it must equal)
OBJECT_CALLS = [
    ("Ionosphere.electron_density",
     lambda: tavo.Ionosphere("2002-07-01T18:30", 190.0).electron_density(350.0, -15.0, -30.0),
     lambda: tavo.electron_density(350.0, -15.0, -30.0, 7, 190.0, 18.5, "2002-07-01")),
    ("Ionosphere.electron_density, ut and arrays",
     lambda: tavo.Ionosphere("2002-07-01", 190.0).electron_density([200.0, 350.0], -15.0, -30.0, ut=[[3.0], [9.0]]),
     lambda: tavo.electron_density([200.0, 350.0], -15.0, -30.0, 7, 190.0, [[3.0], [9.0]], "2002-07-01")),
    ("Ionosphere.profile",
     lambda: tavo.Ionosphere("2020-03-01T12:00", 120.0).profile(43.6, 1.44).hmF2,
     lambda: tavo.profile(43.6, 1.44, 3, 120.0, 12.0, "2020-03-01").hmF2),
    ("Ionosphere.vertical_tec",
     lambda: tavo.Ionosphere("2001-03-19T03:00", 180.0).vertical_tec(-5.0, -40.0),
     lambda: tavo.vertical_tec(-5.0, -40.0, 3, 180.0, 3.0, "2001-03-19")),
    ("Ionosphere.dip_latitude",
     lambda: tavo.Ionosphere("2001-03-19", 180.0).dip_latitude(-15.0, 330.0).modip,
     lambda: tavo.dip_latitude(-15.0, 330.0, "2001-03-19").modip),
    ("MagneticField.field",
     lambda: tavo.MagneticField(2015.3).field(20000.0, 80.0, 100.0).I,
     lambda: tavo.field(20000.0, 80.0, 100.0, 2015.3).I),
    ("MagneticField of a date",
     lambda: tavo.MagneticField("2020-07-02").field(0.0, [-60.0, 43.6], 200.0).F,
     lambda: tavo.field(0.0, [-60.0, 43.6], 200.0, 2020 + 183 / 366).F),
    ("CorrectedGeomagnetic.coordinates",
     lambda: tavo.CorrectedGeomagnetic(2001.2).coordinates([75.0, -88.0], [-100.0, 355.0]).latitude,
     lambda: tavo.corrected_geomagnetic([75.0, -88.0], [-100.0, 355.0], 2001.2).latitude),
    ("CorrectedGeomagnetic, latest epoch",
     lambda: tavo.CorrectedGeomagnetic().coordinates(43.6, 1.44).longitude,
     lambda: tavo.corrected_geomagnetic(43.6, 1.44).longitude),
]


@pytest.mark.parametrize("name, method, function", OBJECT_CALLS, ids=[case[0] for case in OBJECT_CALLS])
def test_model_objects_give_the_module_functions_values(name, method, function):
    np.testing.assert_array_equal(method(), function(), err_msg=name)


def test_model_objects_are_checked_when_built():
    with pytest.raises(ValueError, match="covers the year"):
        tavo.MagneticField(1800.0)
    with pytest.raises(TypeError, match="one instant"):
        tavo.Ionosphere(["2020-01-01", "2020-01-02"], 150.0)


def test_calls_from_many_threads_give_the_values_of_one():
    # The threads share the cached models of one date: each must get what a lone call gets.
    import concurrent.futures
    rng = np.random.default_rng(3)
    points = [(rng.uniform(80, 1500), rng.uniform(-89, 89), rng.uniform(-180, 180), rng.uniform(0, 24))
              for _ in range(200)]
    alone = [tavo.electron_density(h, lat, lon, 5, 140.0, ut, 2011.0) for h, lat, lon, ut in points]
    fields = [tavo.field(h, lat, lon, 2000.0 + ut).F for h, lat, lon, ut in points]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        shared = list(pool.map(lambda p: tavo.electron_density(p[0], p[1], p[2], 5, 140.0, p[3], 2011.0), points))
        shared_fields = list(pool.map(lambda p: tavo.field(p[0], p[1], p[2], 2000.0 + p[3]).F, points))
    assert shared == alone
    assert shared_fields == fields


def test_the_cache_of_models_stays_small():
    # One model per date of tables would grow without end over a long series of dates.
    tavo._MODELS.clear()
    for day in range(1, 29):
        tavo.vertical_tec(0.0, 0.0, 2, 100.0, 12.0, f"2010-02-{day:02d}")
    assert len(tavo._MODELS._models) <= 8
    assert tavo.vertical_tec(0.0, 0.0, 2, 100.0, 12.0, "2010-02-01") == \
        tavo.Ionosphere("2010-02-01T12:00", 100.0).vertical_tec(0.0, 0.0)


def test_the_version_is_the_programs():
    import subprocess
    printed = subprocess.run([str(STAGE_BIN / "tavo"), "--version"], capture_output=True, text=True, check=True).stdout
    assert printed == f"tavo {tavo.__version__}\n"
    # Both are the project's version in CMake.
    import re
    declared = re.search(r"project\(tavo VERSION ([0-9.]+)", (SOURCE_DIR / "CMakeLists.txt").read_text()).group(1)
    assert tavo.__version__ == declared
