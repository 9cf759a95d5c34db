"""tavo.satellite_positions over every kind of orbit source, at instants of
UTC: the same satellites and positions as tavo-query orbit SOURCE TIME (the
program's own command), vectorised over times as an xarray Dataset, and its
refusals."""

import datetime as _datetime

import numpy as np
import pytest

import tavo
from conftest import SOURCE_DIR, query

pytest.importorskip("xarray")

DATA = SOURCE_DIR / "tests/orbits/data"

SOURCES = [
    (DATA / "brdc1820.10n", ["2010-07-01T02:00:00Z", "2010-07-01T12:30:15.5Z"]),
    (DATA / "brdc0910.09g", ["2009-04-01T06:10:00Z", "2009-04-01T06:40:00Z"]),
    (DATA / "VILL00ESP_R_20181700000_01D_MN.rnx.gz", ["2018-06-19T09:15:00Z", "2018-06-19T10:05:00Z"]),
    (DATA / "igs15904.sp3", ["2010-07-01T03:07:30Z", "2010-07-01T23:44:45Z"]),  # the last epoch, 23:45 GPS time
    (DATA / "three_satellites.tle", ["2006-06-26T00:00:00Z", "2006-06-26T06:00:00Z"]),
    ("galileo", ["2010-07-01T12:00:00Z", "2024-03-03T23:59:30Z"]),
    (SOURCE_DIR / "scenarios/gps/almanac.txt", ["2020-01-05T12:00:00Z", "2020-01-06T00:00:00Z"]),
]


@pytest.mark.parametrize("source, times", SOURCES, ids=[str(s).rsplit("/", 1)[-1] for s, _ in SOURCES])
def test_every_time_as_tavo_query_gives_it(source, times):
    positions = tavo.satellite_positions(source, times)
    satellites = list(positions.satellite.values)
    assert positions.x.dims == ("time", "satellite")
    assert positions.x.shape == (len(times), len(satellites))
    assert satellites == sorted(satellites, key=lambda n: (n[0], n)), "in the order of names"
    # The Dataset's variables and the command's columns.
    columns = {"x": "x_m", "y": "y_m", "z": "z_m", "vx": "vx_m_s", "vy": "vy_m_s", "vz": "vz_m_s"}
    for t, when in enumerate(times):
        names, lines = query("orbit", source, when)
        given = {line[0]: dict(zip(names, line)) for line in lines}
        for s, satellite in enumerate(satellites):
            if satellite not in given:
                assert np.isnan(positions.x.values[t, s]), f"{when} {satellite}: a value where the command gives none"
                continue
            for name in ["x", "y", "z"]:
                assert abs(positions[name].values[t, s] - float(given[satellite][columns[name]])) <= 0.00051, \
                    (when, satellite, name)
            for name in ["vx", "vy", "vz"]:
                assert abs(positions[name].values[t, s] - float(given[satellite][columns[name]])) <= 5.1e-7, \
                    (when, satellite, name)
            assert "%.9g" % np.float32(positions.altitude.values[t, s]) == given[satellite]["altitude_km"]
        assert len(given) == np.count_nonzero(~np.isnan(positions.x.values[t])), f"{when}: satellites the command gives"


def test_a_dataset_of_times_and_satellites_with_units():
    times = ["2010-07-01T02:00:00Z", "2010-07-01T12:30:15Z"]
    positions = tavo.satellite_positions(DATA / "brdc1820.10n", times)
    assert set(positions.data_vars) == {"x", "y", "z", "vx", "vy", "vz", "latitude", "longitude", "altitude"}
    assert dict(positions.sizes) == {"time": 2, "satellite": len(positions.satellite)}
    for name, units in [("x", "m"), ("y", "m"), ("z", "m"), ("vx", "m/s"), ("vy", "m/s"), ("vz", "m/s"),
                        ("altitude", "km")]:
        assert positions[name].attrs["units"] == units, name
    np.testing.assert_array_equal(positions.time.values, np.array(["2010-07-01T02:00:00", "2010-07-01T12:30:15"],
                                                                  dtype="datetime64[ns]"))
    # Selected by name and time: a GPS satellite at its orbit's radius, moving at its speed.
    g05 = positions.sel(satellite="G05", time="2010-07-01T12:30:15")
    radius = float(np.sqrt(g05.x ** 2 + g05.y ** 2 + g05.z ** 2))
    assert 26.4e6 < radius < 26.7e6, radius
    assert positions.attrs["skipped"] == ["G01 (records marked unhealthy)", "G25 (records marked unhealthy)",
                                          "G01 record of 2010-07-01 06:00:00.000 GPST (" + str(DATA / "brdc1820.10n")
                                          + " line 937: off the orbit of its neighbouring records)"]
    assert positions.attrs["source"].endswith("RINEX 2.00 navigation, 32 GPS satellites"), positions.attrs["source"]


def test_times_in_every_form_give_the_same_instants():
    source = DATA / "brdc1820.10n"
    forms = [
        "2010-07-01T12:00:00Z",
        "2010-07-01T12:00:00",
        np.datetime64("2010-07-01T12:00:00"),
        _datetime.datetime(2010, 7, 1, 12, 0, 0),
        _datetime.datetime(2010, 7, 1, 14, 0, 0, tzinfo=_datetime.timezone(_datetime.timedelta(hours=2))),
    ]
    expected = tavo.satellite_positions(source, forms[0])
    for form in forms[1:]:
        result = tavo.satellite_positions(source, form)
        np.testing.assert_array_equal(result.satellite, expected.satellite, err_msg=repr(form))
        np.testing.assert_array_equal(result.x, expected.x, err_msg=repr(form))
    # An array of times is the times one by one.
    times = np.array(["2010-07-01T01:00", "2010-07-01T12:00", "2010-07-01T23:00"], dtype="datetime64[ns]")
    together = tavo.satellite_positions(source, times)
    for t, time in enumerate(times):
        alone = tavo.satellite_positions(source, time)
        columns = [list(together.satellite.values).index(name) for name in alone.satellite.values]
        np.testing.assert_array_equal(together.z.values[t, columns], alone.z.values[0], err_msg=str(time))
        np.testing.assert_array_equal(together.time.values[t], time)


def test_glonass_channels_and_tle_names():
    glonass = tavo.satellite_positions(DATA / "brdc0910.09g", "2009-04-01T06:10:00Z")
    assert all(name.startswith("R") for name in glonass.satellite.values)
    assert glonass.glonass_channel.dims == ("satellite",)
    assert len(set(glonass.glonass_channel.values)) > 5 and glonass.glonass_channel.values.min() >= -7
    tle = tavo.satellite_positions(DATA / "three_satellites.tle", "2006-06-26T00:00:00Z")
    assert list(tle.satellite.values) == ["06251", "24208", "28129"]
    assert list(tle.label.values) == ["DELTA 1 DEB", "ITALSAT 2", "NAVSTAR 53 (USA 175)"]


def test_week_seconds_form_kept():
    by_week = tavo.satellite_positions("galileo", [334800.0, 344700.0])
    assert by_week.prn.shape == (2, 30) and by_week.slot[0, 0] == 1


@pytest.mark.parametrize("source, times, error, match", [
    (DATA / "brdc1820.10n", "2010-07-03T12:00:00Z", tavo.InputError, "brdc1820.10n: no broadcast record is valid"),
    (DATA / "igs15904.sp3", ["2010-07-01T12:00", "2010-07-02T00:00:01"], tavo.InputError, "igs15904.sp3"),
    ("galileo", "1979-12-31T00:00:00Z", ValueError, "^times: "),
    ("galileo", "not a time", TypeError, "^times: "),
    ("galileo", None, TypeError, "^times: "),
    (DATA / "PROVENANCE.md", "2010-07-01T12:00", tavo.InputError, "not an orbit file"),
    (5, "2010-07-01T12:00", TypeError, "^source: "),
])
def test_refusals_name_the_argument_or_the_file(source, times, error, match):
    with pytest.raises(error, match=match):
        tavo.satellite_positions(source, times)


def test_pandas_numbers_are_week_seconds_and_pandas_times_instants():
    pd = pytest.importorskip("pandas")
    by_week = tavo.satellite_positions("galileo", pd.Series([334800.0, 344700.0]))
    np.testing.assert_array_equal(by_week.x_m, tavo.satellite_positions("galileo", [334800.0, 344700.0]).x_m)
    at = tavo.satellite_positions("galileo", pd.DatetimeIndex(["2010-07-01T12:00", "2010-07-01T13:00"]))
    np.testing.assert_array_equal(at.x, tavo.satellite_positions("galileo", ["2010-07-01T12:00Z",
                                                                              "2010-07-01T13:00Z"]).x)
