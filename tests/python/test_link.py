"""trace_link against the records of the demo run: every visible link of
every time step, its mean effects and scintillation effects as the
synthesis files print them."""

import numpy as np
import pytest

import tavo
from conftest import matches_printed

# The demo's scenario (scenarios/demo/data.txt), as its reader builds it in 32 bits.
F = np.float32
STATION = tavo.Station(latitude_deg=float(F(-2) + F(-31) / F(60)),
                       longitude_deg=float(F(-44) + F(-18) / F(60) + F(360)),
                       altitude_km=float(F(50.0 / 1000.0)), mask_angle_deg=10.0)
RECEIVER = tavo.Receiver(temperature_c=20.0, oscillator_noise=0.122, loop_natural_frequency_hz=1.91,
                         insertion_loss_db=2.5, chip_length_m=293.0523, bandwidth_dll_hz=10.0, correlator_spacing=0.1,
                         integration_time_s=0.01, bandwidth_pll_hz=10.0, loop_order=3.0)
STEPS = 12                        # 21:00 to 23:45 UT every 15 minutes
START_WEEK_SECONDS = 3 * 86400 + 21 * 3600  # Wednesday 1 January 2020, 21 h
STEP_SECONDS = 900
MEAN_COLUMNS = ["ut", "lt", "azimuth_deg", "elevation_deg", "latitude", "longitude", "tec_tecu",
                "received_power_dbw", "faraday_rotation_deg", "pseudo_range_m", "doppler_hz", "range_delay_m",
                "angular_deviation_mrad"]
SCINTILLATION_COLUMNS = ["ut", "lt", "azimuth_deg", "elevation_deg", "latitude", "longitude", "s4", "sigma_phi_rad",
                         "angular_spread_mrad", "coherence_length_km", "pll_jitter_deg", "dll_jitter_m",
                         "carrier_to_noise_db", "loss_of_lock_probability"]


def link_records(path, columns):
    """The constellation records of a synthesis file: (prn, {column: text})."""
    records = []
    for line in path.read_text(encoding="latin-1").splitlines():
        words = line.split()
        if len(words) == len(columns) + 1 and words[0].isdigit():
            records.append((int(words[0]), dict(zip(columns, words[1:]))))
    return records


@pytest.fixture(scope="module")
def traced(demo_run):
    """Every satellite of every step traced by the module at once, with the
    velocities a run gives its satellites (those of the orbit at the step)."""
    times = START_WEEK_SECONDS + STEP_SECONDS * np.arange(STEPS, dtype=float)
    satellites = tavo.satellite_positions(demo_run / "almanac_week0038_2020.txt", times)
    velocity_m_s = np.stack([satellites.vx_m_s, satellites.vy_m_s, satellites.vz_m_s], axis=-1).astype(F)
    instants = np.datetime64("2020-01-01T21:00") + np.timedelta64(STEP_SECONDS, "s") * np.arange(STEPS)
    # The screens of the run's links: every link-step has its own.
    identities = tavo.link_screen_identity("Sao_Luis", "gps", satellites.prn, float(F(1575.42e6)), instants[:, None])
    links = tavo.trace_link(
        station=STATION,
        transmitter=tavo.Transmitter(latitude_deg=satellites.latitude, longitude_deg=satellites.longitude,
                                     altitude_km=satellites.altitude_km,
                                     velocity_m_s=velocity_m_s),
        time=instants[:, None], frequency_hz=float(F(1575.42e6)), flux=180.0, scintillation=True,
        receiver=RECEIVER, transmitted_power_w=50.0, atmospheric_losses_db=0.5, screen_identity=identities)
    return satellites, links


def visible_links(satellites, links):
    """(prn, step, satellite) of the visible links in the order of the records."""
    steps, columns = np.nonzero(links.visible)
    return [(satellites.prn[t, s], t, s) for t, s in zip(steps, columns)]


def test_the_visible_links_are_those_of_the_records(demo_run, traced):
    satellites, links = traced
    records = link_records(demo_run / "mean_effects_link_budget_synthesis.txt", MEAN_COLUMNS)
    assert [prn for prn, _, _ in visible_links(satellites, links)] == [prn for prn, _ in records]
    assert len(records) > 50


def test_mean_effects_as_the_demo_records(demo_run, traced):
    satellites, links = traced
    records = link_records(demo_run / "mean_effects_link_budget_synthesis.txt", MEAN_COLUMNS)
    overflowed = 0
    for (prn, t, s), (_, record) in zip(visible_links(satellites, links), records):
        assert matches_printed(links.local_time_h[t, s], record["lt"]), (prn, t)
        assert matches_printed(satellites.latitude[t, s], record["latitude"])
        for name in MEAN_COLUMNS[2:4] + MEAN_COLUMNS[6:]:
            if "*" in record[name]:  # a number too wide for its column
                overflowed += 1
                continue
            assert matches_printed(links[name][t, s], record[name]), (prn, t, name, links[name][t, s], record[name])
    assert overflowed < len(records)


def test_scintillation_effects_as_the_demo_records(demo_run, traced):
    satellites, links = traced
    records = link_records(demo_run / "scintillations_synthesis.txt", SCINTILLATION_COLUMNS)
    links = tavo.Record(links, coherence_length_km=links.coherence_length_m / 1000)
    scintillating = 0
    for (prn, t, s), (_, record) in zip(visible_links(satellites, links), records, strict=True):
        scintillating += bool(links["layer_active"][t, s])
        for name in SCINTILLATION_COLUMNS[6:]:
            assert matches_printed(links[name][t, s], record[name]), (prn, t, name, links[name][t, s], record[name])
    assert scintillating > 0  # the evening of the demo crosses the equatorial irregularities


def test_values_without_a_finite_value_are_zero(traced):
    """A coherence bandwidth of the carrier or more (sigma-phi up to sqrt 2),
    and a coherence time of a field that never decorrelates, are 0."""
    _, links = traced
    active = links.visible & (links.layer_active == 1)
    sigma_phi = links.sigma_phi_rad[active]
    bandwidth = links.coherence_bandwidth[active]
    assert np.all(bandwidth[sigma_phi <= np.sqrt(2)] == 0)
    finite = sigma_phi > np.sqrt(2) * (1 + 1e-6)
    assert np.allclose(bandwidth[finite], np.sqrt(2) / sigma_phi[finite], rtol=1e-5)
    assert np.all(links.coherence_time_s[active][links.coherence_length_m[active] == 0] == 0)
    assert np.all(links.arrival_angle_mrad[active] <= links.angular_spread_mrad[active])
    assert np.all(links.angular_spread_mrad[active] > 0)


def test_one_link_gives_numbers_and_its_ray(traced):
    satellites, links = traced
    t, s = np.argwhere(links.visible)[-1]
    one = tavo.trace_link(station=STATION,
                          transmitter=tavo.Transmitter(latitude_deg=satellites.latitude[t, s],
                                                       longitude_deg=satellites.longitude[t, s],
                                                       altitude_km=satellites.altitude_km[t, s]),
                          time=np.datetime64("2020-01-01T21:00") + np.timedelta64(STEP_SECONDS * int(t), "s"),
                          frequency_hz=float(F(1575.42e6)), flux=180.0, transmitted_power_w=50.0, path=True)
    assert isinstance(one.tec_tecu, float) and one.tec_tecu == links.tec_tecu[t, s]
    assert np.isnan(one.doppler_hz)  # no velocity given
    assert "s4" not in one
    # The ray starts at the station and ends near the transmitter.
    assert one.path.ndim == 2 and one.path.shape[1] == 3 and len(one.path) > 10
    # The station on the WGS-84 ellipsoid, as the almanac's satellites are.
    start = wgs84_position(STATION.latitude_deg, STATION.longitude_deg, STATION.altitude_km)
    assert np.linalg.norm(one.path[0] - start) < 1.0
    end = wgs84_position(satellites.latitude[t, s], satellites.longitude[t, s], satellites.altitude_km[t, s])
    assert np.linalg.norm(one.path[-1]) / 1000 == pytest.approx(np.linalg.norm(end) / 1000, rel=1e-3)


def test_a_links_realisations_are_its_own_whatever_else_is_traced(traced):
    """One scintillating link of the demo traced alone: with the run's
    identity it has the run's screen; more realisations give their mean and
    spread; without an identity it has a screen of its own coordinates."""
    satellites, links = traced
    t, s = np.argwhere(links.layer_active)[0]
    instant = np.datetime64("2020-01-01T21:00") + np.timedelta64(STEP_SECONDS * int(t), "s")
    frequency = float(F(1575.42e6))

    def alone(**more):
        return tavo.trace_link(station=STATION,
                               transmitter=tavo.Transmitter(latitude_deg=satellites.latitude[t, s],
                                                            longitude_deg=satellites.longitude[t, s],
                                                            altitude_km=satellites.altitude_km[t, s]),
                               time=instant, frequency_hz=frequency, flux=180.0, scintillation=True,
                               receiver=RECEIVER, transmitted_power_w=50.0, **more)

    identity = tavo.link_screen_identity("Sao_Luis", "gps", int(satellites.prn[t, s]), frequency, instant)
    one = alone(screen_identity=identity)
    assert one.s4 == links.s4[t, s] and one.s4_spread == 0 and one.sigma_phi_spread_rad == 0
    several = alone(screen_identity=identity, screen_realisations=4)
    assert several.s4_spread > 0 and several.sigma_phi_spread_rad > 0
    assert several.s4 != one.s4
    # One of four values lies within sqrt(3) standard deviations of their mean.
    assert abs(several.s4 - one.s4) <= np.sqrt(3) * several.s4_spread * (1 + 1e-5)
    assert alone().s4 != one.s4  # another identity, another screen
    with pytest.raises(ValueError):
        alone(screen_realisations=0)


def wgs84_position(latitude_deg, longitude_deg, height_km):
    """Earth-fixed x, y, z (m) of a geodetic latitude, longitude and height above WGS-84."""
    a, f = 6378137.0, 1 / 298.257223563
    e2 = f * (2 - f)
    lat, lon, h = np.radians(float(latitude_deg)), np.radians(float(longitude_deg)), float(height_km) * 1000
    n = a / np.sqrt(1 - e2 * np.sin(lat) ** 2)
    return np.array([(n + h) * np.cos(lat) * np.cos(lon), (n + h) * np.cos(lat) * np.sin(lon),
                     (n * (1 - e2) + h) * np.sin(lat)])


def test_times_of_any_kind_give_the_same_link():
    common = dict(station=STATION, transmitter=tavo.Transmitter(elevation_deg=45.0, azimuth_deg=90.0),
                  frequency_hz=1.57542e9, flux=150.0)
    import datetime
    tecs = {tavo.trace_link(time=time, **common).tec_tecu
            for time in ["2020-06-01T10:30", np.datetime64("2020-06-01T10:30"),
                         datetime.datetime(2020, 6, 1, 10, 30),
                         datetime.datetime(2020, 6, 1, 12, 30, tzinfo=datetime.timezone(datetime.timedelta(hours=2)))]}
    assert len(tecs) == 1
    below_mask = tavo.trace_link(station=STATION, transmitter=tavo.Transmitter(latitude_deg=60.0, longitude_deg=100.0),
                                 time="2020-06-01", frequency_hz=1.57542e9, flux=150.0)
    assert not below_mask.visible and np.isnan(below_mask.tec_tecu)


def test_a_transmitter_is_given_one_way():
    with pytest.raises(ValueError, match="either"):
        tavo.trace_link(station=STATION, transmitter=tavo.Transmitter(latitude_deg=1.0, elevation_deg=2.0),
                        time="2020-01-01", frequency_hz=1.5e9, flux=100.0)


def test_a_link_names_its_values_as_the_columns_of_results_csv(demo_run, traced):
    _, links = traced
    header = (demo_run / "results.csv").read_text(encoding="utf-8").splitlines()[0].split(",")
    # What a row says of the run or the transmitter rather than of the link's effects.
    row_only = {"time_utc", "ut_h", "station", "transmitter", "prn", "frequency_hz", "transmitter_latitude_deg",
                "transmitter_longitude_deg", "transmitter_altitude_km"}
    link_only = {"visible", "distance_m", "total_group_delay_m"}  # the last: what the carriers' combinations take
    assert set(header) - row_only == set(links) - link_only, (set(header) ^ set(links))


def test_a_list_of_carriers_traces_each_and_gives_the_pairs_combinations():
    # Low over the equatorial anomaly at high flux, and a transmitter near the zenith: arrays of links.
    common = dict(station=STATION, transmitter=tavo.Transmitter(elevation_deg=np.array([15.0, 85.0]),
                                                                azimuth_deg=np.array([300.0, 10.0])),
                  time="2020-01-01T23:00", flux=180.0)
    link = tavo.trace_link(carriers=["L1", "L2", 1600e6], **common)
    assert link.carriers == ["L1", "L2", "1600"]
    alone = tavo.trace_link(frequency_hz=1575.42e6, **common)
    # Each carrier's Record is the trace at that carrier alone.
    np.testing.assert_array_equal(link.L1.range_delay_m, alone.range_delay_m)
    np.testing.assert_array_equal(link.L1.tec_tecu, alone.tec_tecu)
    for pair, f1, f2 in (("L1_L2", 1575.42e6, 1227.6e6), ("L1_1600", 1575.42e6, 1600e6), ("L2_1600", 1227.6e6, 1600e6)):
        first, second = pair.split("_")
        # The group delays go as 1/f^2, and the geometry-free TEC is the slant TEC within 0.1 %.
        np.testing.assert_allclose(link[second].range_delay_m / link[first].range_delay_m, (f1 / f2) ** 2, rtol=2e-3,
                                   err_msg=pair)
        np.testing.assert_allclose(link[f"geometry_free_tec_tecu_{pair}"], link[first].tec_tecu, rtol=1e-3, err_msg=pair)
        assert np.all(np.abs(link[f"ionosphere_free_residual_m_{pair}"]) < 0.05), pair
    # One carrier in a list is a list of one; a band the reader does not know is refused by name.
    assert tavo.trace_link(carriers="L5", **common).carriers == ["L5"]
    with pytest.raises(ValueError, match="carriers"):
        tavo.trace_link(carriers=["L9"], **common)
    with pytest.raises(ValueError, match="frequency_hz or carriers"):
        tavo.trace_link(carriers=["L1"], frequency_hz=1575.42e6, **common)


NEW_COLUMNS = ["station_latitude_deg", "station_longitude_deg", "station_altitude_km", "second_order_delay_m",
               "third_order_delay_m", "bending_excess_m", "bending_delay_change_m", "pierce_latitude_deg",
               "pierce_longitude_deg", "shell_height_km", "pierce_vertical_tec_tecu", "mapping_factor"]


def test_higher_order_terms_and_pierce_points_as_the_demo_rows(demo_run, traced):
    import csv
    satellites, links = traced
    with open(demo_run / "results.csv", encoding="utf-8", newline="") as file:
        rows = list(csv.DictReader(file))
    order = visible_links(satellites, links)
    assert len(rows) == len(order)
    for row, (prn, t, s) in zip(rows, order):
        assert int(row["prn"]) == prn
        for name in NEW_COLUMNS:
            assert float(row[name]) == pytest.approx(float(links[name][t, s]), rel=1e-6, abs=1e-9), (prn, t, name)


def test_the_pierce_point_follows_the_shell_height():
    link = dict(station=STATION, transmitter=tavo.Transmitter(elevation_deg=20.0, azimuth_deg=0.0, altitude_km=20200.0),
                time="2020-01-01T21:00", frequency_hz=1.57542e9, flux=180.0)
    low, high = tavo.trace_link(**link, shell_height_km=250.0), tavo.trace_link(**link)
    assert (low.shell_height_km, high.shell_height_km) == (250.0, 350.0)
    # Northward and lower in the sky: a higher shell is crossed farther north, less obliquely.
    assert high.pierce_latitude_deg > low.pierce_latitude_deg > STATION.latitude_deg
    assert 1.0 < high.mapping_factor < low.mapping_factor
    assert high.second_order_delay_m == low.second_order_delay_m
    with pytest.raises(ValueError, match="shell_height_km"):
        tavo.trace_link(**link, shell_height_km=10.0)
