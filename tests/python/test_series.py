"""tavo.scintillation_series: one link's complex field along the drift of its
phase screen, as an xarray Dataset carrying the link's own statistics."""

import numpy as np
import pytest

import tavo

xarray = pytest.importorskip("xarray")

# Sao Luis at 23 h local time, a GPS satellite 60 degrees up to the north:
# the night-time equatorial layer scintillates strongly.
STATION = tavo.Station(latitude_deg=-2.5167, longitude_deg=-44.3, altitude_km=0.05, mask_angle_deg=10.0)
SATELLITE = tavo.Transmitter(elevation_deg=60.0, azimuth_deg=0.0, altitude_km=20200.0)
LINK = dict(station=STATION, transmitter=SATELLITE, time="2020-03-21T02:00:00", frequency_hz=1575.42e6, flux=180.0)


@pytest.fixture(scope="module")
def series():
    return tavo.scintillation_series(**LINK, duration_s=60.0, sample_rate_hz=100.0, screen_identity=12345,
                                     screen_realisations=4)


def test_the_dataset_holds_the_samples_and_the_links_statistics(series):
    assert series.sizes["time"] == 6001, "0 to 60 s at 100 Hz, both ends"
    np.testing.assert_allclose(series["time"].values[[0, 1, -1]], [0.0, 0.01, 60.0])
    amplitude = series["real"].values + 1j * series["imag"].values.astype(float)
    assert series["real"].dtype == np.float32 and series["imag"].dtype == np.float32
    np.testing.assert_allclose(series["intensity_db"].values, 10 * np.log10(np.abs(amplitude) ** 2), atol=1e-3)
    # The unwrapped phase steps by the principal value of each sample's turn.
    steps = np.angle(amplitude[1:].astype(complex) * np.conj(amplitude[:-1].astype(complex)))
    np.testing.assert_allclose(np.diff(series["phase_rad"].values.astype(float)), steps, atol=1e-3)
    link = tavo.trace_link(**LINK, scintillation=True, screen_identity=12345, screen_realisations=4)
    for name in ("s4", "sigma_phi_rad", "coherence_time_s"):
        assert series.attrs[name] == pytest.approx(float(link[name])), name
    assert series.attrs["screens"] == int(np.floor(60.0 * series.attrs["drift_speed_m_s"] / 2343.75)) + 1


def test_the_series_s4_is_the_links_within_its_sampling_error(series):
    # The series covers a few of the very screens the link averages; one
    # screen's S4 spreads by s4_spread, so the series' S4 is the link's within
    # three standard errors of the screens it covers.
    link = tavo.trace_link(**LINK, scintillation=True, screen_identity=12345, screen_realisations=4)
    intensity = series["real"].values.astype(float) ** 2 + series["imag"].values.astype(float) ** 2
    screens = series.attrs["screens"]
    tolerance = 3 * float(link["s4_spread"]) * np.sqrt(1 / screens + 1 / 4)
    assert np.std(intensity) == pytest.approx(float(link["s4"]), abs=tolerance)


def test_same_link_and_seed_give_the_same_bytes():
    first = tavo.scintillation_series(**LINK, duration_s=5.0, sample_rate_hz=200.0, screen_identity=7)
    again = tavo.scintillation_series(**LINK, duration_s=5.0, sample_rate_hz=200.0, screen_identity=7)
    other = tavo.scintillation_series(**LINK, duration_s=5.0, sample_rate_hz=200.0, screen_identity=8)
    for part in ("real", "imag"):
        assert first[part].values.tobytes() == again[part].values.tobytes(), part
    assert first["real"].values.tobytes() != other["real"].values.tobytes()


@pytest.mark.parametrize("arguments, says", [
    (dict(duration_s=0.0, sample_rate_hz=100.0), "duration"),
    (dict(duration_s=10.0, sample_rate_hz=0.0), "sample_rate_hz"),
    (dict(duration_s=3600.0, sample_rate_hz=100000.0), "duration_s \\* sample_rate_hz"),
])
def test_arguments_outside_their_limits_are_refused(arguments, says):
    with pytest.raises(ValueError, match=says):
        tavo.scintillation_series(**LINK, **arguments)


def test_a_link_below_the_mask_has_no_series():
    below = tavo.Transmitter(latitude_deg=2.5, longitude_deg=135.7, altitude_km=20200.0)  # over the antipode
    with pytest.raises(ValueError, match="mask angle"):
        tavo.scintillation_series(**dict(LINK, transmitter=below), duration_s=1.0, sample_rate_hz=100.0)


def test_a_scenario_takes_the_series_table_and_writes_it_as_data_txt(tmp_path):
    scenario = tavo.Scenario(
        ionosphere=dict(flux=180.0, scintillations=True),
        satellites=[dict(kind="fixed_point", latitude_deg=0.0, longitude_deg=-44.0, altitude_km=20200.0)],
        carriers=[dict(band="L1")],
        station=dict(name="Sao_Luis", latitude_deg=-2.5, longitude_deg=-44.3, altitude_m=50.0),
        time=dict(start="2020-01-01T21:00:00Z", end="2020-01-01T23:45:00Z", step="PT15M", reference="UT"),
        scintillation_series=dict(duration_s=10.0, sample_rate_hz=100.0, ut_hours=[23.5, 21.25]))
    assert scenario.to_dict()["scintillation_series"]["ut_hours"] == [23.5, 21.25]
    scenario.write(tmp_path / "data.txt")
    assert "#scintillation_series\n10 100 2\n23.5 21.25\n" in (tmp_path / "data.txt").read_text()
    with pytest.raises(ValueError, match="scintillation_series.sample_rate_hz"):
        scenario.replace(scintillation_series=dict(duration_s=10.0, sample_rate_hz=0.0, ut_hours=[23.5]))
