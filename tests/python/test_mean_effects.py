"""The module's mean effects against first principles: the Faraday rotation of
a link and of a map point integrated here along the whole path, with the
module's density and field models as the only oracles (for N and B), and the
group delay and phase advance from the CODATA constants."""

import math

import numpy as np
import pytest

import tavo

E, M_E, EPS0, C = 1.602176634e-19, 9.1093837015e-31, 8.8541878128e-12, 299792458.0
# e^3 / (8 pi^2 eps0 m_e^2 c) = 4.1129e-57 / (78.957 * 8.8542e-12 * 8.2981e-61 * 2.9979e8) = 2.3648e4 (SI).
FARADAY = E**3 / (8 * math.pi**2 * EPS0 * M_E**2 * C)
# e^2 / (8 pi^2 eps0 m_e) = 2.5670e-38 / (78.957 * 8.0655e-42) = 40.308 m^3 s^-2.
DELAY = E**2 / (8 * math.pi**2 * EPS0 * M_E)
A, FLAT = 6378137.0, 1 / 298.257223563  # WGS-84
E2 = FLAT * (2 - FLAT)
SPHERE_M = 6371.2e3  # the density model's heights are above this sphere
L1 = 1575.42e6


def ecef(latitude_deg, longitude_deg, height_m):
    """Earth-centred position of a geodetic point (WGS-84)."""
    lat, lon = math.radians(latitude_deg), math.radians(longitude_deg)
    n = A / math.sqrt(1 - E2 * math.sin(lat) ** 2)
    return np.array([(n + height_m) * math.cos(lat) * math.cos(lon), (n + height_m) * math.cos(lat) * math.sin(lon),
                     (n * (1 - E2) + height_m) * math.sin(lat)])


def rotation_deg(points, step, day, ut, flux, frequency_hz):
    """K / f^2 times the sum of N B.step over `points` (n, 3) (m), each the
    middle of a step `step` (3,) (m): the whole path's rotation and the part
    below 600 km (degrees). B from the field model in its geodetic frame
    (D, I, F), projected on the step here."""
    r = np.linalg.norm(points, axis=1)
    longitude = np.arctan2(points[:, 1], points[:, 0])
    # The model's plasma lies between its sphere and 20000 km above it; a
    # point below the sphere (a station at high latitude stands under it)
    # or above the top adds nothing.
    height_km = (r - SPHERE_M) / 1e3
    inside = (height_km >= 0) & (height_km <= 20000)
    points, r, longitude = points[inside], r[inside], longitude[inside]
    density = np.asarray(tavo.electron_density(height_km[inside], np.degrees(np.arcsin(points[:, 2] / r)),
                                               np.degrees(longitude), day.month, flux, ut, day))
    # Geodetic latitude and height of each point (Bowring's formula).
    p = np.hypot(points[:, 0], points[:, 1])
    b = A * (1 - FLAT)
    theta = np.arctan2(points[:, 2] * A, p * b)
    latitude = np.arctan2(points[:, 2] + (A * A - b * b) / (b * b) * b * np.sin(theta) ** 3,
                          p - E2 * A * np.cos(theta) ** 3)
    height = p / np.cos(latitude) - A / np.sqrt(1 - E2 * np.sin(latitude) ** 2)
    # Near the sphere the geodetic height may be a few km below the ground,
    # where the density is nil: the field is taken at the ground there.
    field = tavo.field(np.clip(height / 1e3, 0, 20000), np.degrees(latitude), np.degrees(longitude),
                       float(day.year))
    d, i, f = np.radians(np.asarray(field.D)), np.radians(np.asarray(field.I)), np.asarray(field.F) * 1e-9
    north = np.stack([-np.sin(latitude) * np.cos(longitude), -np.sin(latitude) * np.sin(longitude),
                      np.cos(latitude)], axis=1)
    east = np.stack([-np.sin(longitude), np.cos(longitude), 0 * longitude], axis=1)
    up = np.stack([np.cos(latitude) * np.cos(longitude), np.cos(latitude) * np.sin(longitude), np.sin(latitude)],
                  axis=1)
    b_step = f * (np.cos(i) * np.cos(d) * (north @ step) + np.cos(i) * np.sin(d) * (east @ step)
                  - np.sin(i) * (up @ step))
    terms = FARADAY / frequency_hz**2 * density * b_step
    return math.degrees(terms.sum()), math.degrees(terms[r - SPHERE_M < 600e3].sum())


LINKS = [  # station latitude, longitude; satellite latitude, longitude; UTC
    ("Sao Luis, evening, to the north", -2.52, -44.3, 20.0, -50.0, "2020-01-01T23:00"),
    ("Sao Luis, low, to the south", -2.52, -44.3, -45.0, -30.0, "2020-01-01T23:00"),
    ("Toulouse, winter night", 43.6, 1.43, 50.0, 20.0, "2020-01-03T18:00"),
    ("Tromso, summer noon", 69.6, 18.9, 40.0, 10.0, "2016-06-21T11:00"),
    ("Sydney, morning", -33.9, 151.2, -10.0, 140.0, "2014-03-20T22:00"),
]


@pytest.mark.parametrize("what,station_lat,station_lon,lat,lon,time", LINKS, ids=[c[0] for c in LINKS])
def test_link_rotation_is_the_integral_along_the_whole_path(what, station_lat, station_lon, lat, lon, time):
    # The straight line from the station to the satellite in 0.5 km steps:
    # an L-band ray bends by hundredths of a milliradian.
    flux = 150.0
    link = tavo.trace_link(station=tavo.Station(station_lat, station_lon, 0.0),
                           transmitter=tavo.Transmitter(latitude_deg=lat, longitude_deg=lon, altitude_km=20200.0),
                           time=time, frequency_hz=L1, flux=flux)
    assert link.visible and link.elevation_deg > 10, what
    start, end = ecef(station_lat, station_lon, 0.0), ecef(lat, lon, 20200e3)
    count = int(np.linalg.norm(end - start) / 500.0)
    step = (end - start) / count
    points = start + (np.arange(count)[:, None] + 0.5) * step
    instant = np.datetime64(time).astype(object)
    whole, below = rotation_deg(points, step, instant, instant.hour + instant.minute / 60, flux, L1)
    assert link.faraday_rotation_deg == pytest.approx(whole, rel=0.02), (what, below)
    # The plasma above 600 km counts.
    assert abs(whole - below) > 0.05 * abs(whole), (what, whole, below)


def test_map_point_rotation_is_the_integral_to_20000_km():
    # The vertical of a map point on the 6371.2 km sphere, 0.5 km steps up to 20000 km.
    latitudes, longitudes = np.array([-30.0, 0.0, 40.0]), np.array([-70.0, 120.0])
    day = np.datetime64("2001-03-19").astype(object)
    flux, ut = 180.0, 3.0
    grid = tavo.tec_map(latitudes, longitudes, "2001-03-19", ut, flux, L1)
    for j, lat in enumerate(latitudes):
        for k, lon in enumerate(longitudes):
            la, lo = math.radians(lat), math.radians(lon)
            unit = np.array([math.cos(la) * math.cos(lo), math.cos(la) * math.sin(lo), math.sin(la)])
            heights = np.arange(250.0, 20000e3, 500.0)
            whole, below = rotation_deg((SPHERE_M + heights)[:, None] * unit, 500.0 * unit, day, ut, flux, L1)
            assert float(grid["faraday_rotation"][j, k]) == pytest.approx(whole, rel=0.02), (lat, lon, below)
            assert abs(whole - below) > 0.05 * abs(whole), (lat, lon, whole, below)


def test_delay_and_phase_are_one_length_from_the_constants():
    # Group delay e^2 / (8 pi^2 eps0 m_e) TEC / f^2; phase advance 2 pi f / c
    # times it, on carriers of the three bands and a VHF one.
    frequencies = np.array([L1, 1227.6e6, 1176.45e6, 150e6])
    link = tavo.trace_link(station=tavo.Station(-2.52, -44.3, 0.0),
                           transmitter=tavo.Transmitter(latitude_deg=10.0, longitude_deg=-40.0, altitude_km=20200.0),
                           time="2020-01-01T23:00", frequency_hz=frequencies, flux=180.0)
    tec = np.asarray(link.tec_tecu) * 1e16
    delay = np.asarray(link.range_delay_m)
    assert DELAY == pytest.approx(40.308, abs=5e-4)
    np.testing.assert_allclose(delay, DELAY * tec / frequencies**2, rtol=1e-5)
    np.testing.assert_allclose(np.asarray(link.phase_rad) * C / (2 * math.pi * frequencies), delay, rtol=1e-5)
