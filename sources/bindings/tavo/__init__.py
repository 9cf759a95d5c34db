"""tavo from Python: the models, a link, a map and a whole run of the program.

A run's scenario is a Scenario, built with the names of scenario.toml (or
read from a project's scenario.toml or data.txt) and checked by the
program's reader; run(scenario) returns its records, and writes the files of
``tavo -d`` only into a folder it is given.

Every function calls the program's own C++ code. The model functions take
numpy arrays (or numbers) that broadcast against each other, release the GIL
and spread large arrays over the program's threads (``threads=None``: every
core). The geophysical data (the folders CCIR/ and geophysical data/) are
read from ``data_folder=`` when it is given; else, as the programs look them
up, from the folder of the environment's TAVO_DATA, the installed share/tavo,
or the staged program folder beside this package (``build/bin``).

Angles are in degrees. Stations and transmitters stand at geodetic latitudes and
altitudes in km above the WGS-84 ellipsoid; the models' heights are in km above
the sphere of radius 6371.2 km, their latitudes geocentric. Times of day are in
hours of universal time, the solar flux is F10.7,
densities are electrons/m^3 and TEC is in TEC units (1e16 electrons/m^2).

The models can be held as objects built once for a date (Ionosphere,
MagneticField, CorrectedGeomagnetic); the model functions take theirs from a
small cache of the models built last, so only the first call of a date reads
the data files.

Names: tables (trace_link, the results of a links run) take the column names
of results.csv (``tec_tecu``, ``sigma_phi_rad``: quantity_unit); grids
(tec_map, the maps of a map run) the variable names and units of maps.nc
(``tec``, ``sigma_phi``). Tables are pandas DataFrames, grids xarray
Datasets: those functions need pandas, or xarray and netCDF4, and say so
when they are missing.

Failures of the program arrive as ``tavo.InputError`` (a file that cannot be
read: its name, the line and what was expected) or ``tavo.RayPathOverflow``.
Every argument is checked before the models run, against the table of input
limits that data.txt and tavo-query use too (``input_limits()``, listed in
docs/input_limits.md): a value outside its range raises ``ValueError`` naming
the argument, its value and the range, in the words of data.txt's message; an
argument of the wrong type raises ``TypeError``. A solar flux outside the span
of the ionosphere maps (65 to 193) is used at the nearer bound, with a
warning, as a run uses it. NaN in a result means only "not computed": the
effects of a link below the station's mask angle.
"""

from __future__ import annotations

import collections
import contextlib
import copy
import dataclasses
import math
import datetime as _datetime
import importlib
import os
import threading
import warnings as _warnings
from pathlib import Path

import numpy as np

from . import _tavo
from ._tavo import InputError, RayPathOverflow, __version__

InputError.__module__ = RayPathOverflow.__module__ = __name__

__all__ = [
    "InputError", "RayPathOverflow", "Record", "Station", "Transmitter", "Receiver",
    "Ionosphere", "MagneticField", "CorrectedGeomagnetic",
    "electron_density", "profile", "vertical_tec", "field", "corrected_geomagnetic", "dip_latitude",
    "satellite_positions", "trace_link", "scintillation_series", "link_screen_identity", "tec_map", "Scenario", "run", "read_results",
    "default_data_folder", "input_limits",
]


_STAGED_DATA_FOLDER = Path(__file__).resolve().parent.parent.parent / "bin"


def _installed_data_folder():
    # Written by the installation only: a staged package has none.
    try:
        from ._installed import DATA_FOLDER_FROM_PACKAGE
    except ImportError:
        return None
    return (Path(__file__).resolve().parent / DATA_FOLDER_FROM_PACKAGE).resolve()


def _holds_data_set(folder: Path) -> bool:
    return (folder / "CCIR").is_dir() and (folder / "geophysical data").is_dir()


def default_data_folder() -> str:
    """The folder of the geophysical data when no ``data_folder=`` is given:
    the environment's TAVO_DATA when it is set (refused when it lacks the
    folders CCIR/ and geophysical data/), else the first of the installed
    share/tavo and the staged program folder beside this package (build/bin)
    that holds them. ``FileNotFoundError`` names every place looked."""
    wanted = "geophysical data (the folders CCIR/ and geophysical data/)"
    given = os.environ.get("TAVO_DATA", "")
    if given:
        if _holds_data_set(Path(given)):
            return str(Path(given).resolve())
        raise FileNotFoundError(f"{given} (TAVO_DATA): expected the {wanted} in it")
    looked = []
    for folder in (_installed_data_folder(), _STAGED_DATA_FOLDER):
        if folder is None:
            continue
        if _holds_data_set(folder):
            return str(folder)
        looked.append(str(folder))
    raise FileNotFoundError(f"no {wanted} found; looked in {', '.join(looked)} "
                            "(give the folder with data_folder= or the TAVO_DATA environment variable)")


def _path(argument, path) -> str:
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"{argument}: a path (str or os.PathLike), not {type(path).__name__}")
    text = os.fspath(path)
    if not isinstance(text, str):
        raise TypeError(f"{argument}: a path as text, not {type(text).__name__}")
    if "\0" in text:
        raise ValueError(f"{argument}: a path without a NUL character")
    return text


def _folder(data_folder) -> str:
    return _path("data_folder", data_folder) if data_folder is not None else default_data_folder()


# ---------------------------------------------------------------------------
# Arguments


_LIMITS = {row["key"]: row for row in _tavo.input_limits()}
# The same rows as tuples, for the check of a plain number (a scalar call
# costs microseconds: the check must not cost more).
_BOUNDS = {key: (row["low"], row["high"], row["whole"], row["used_low"], row["used_high"])
           for key, row in _LIMITS.items()}


def input_limits() -> list:
    """The table of input limits shared by data.txt, the dialogue, tavo-query
    and this module: one dict per quantity with its key, quantity, unit, the
    range outside which a value is refused (low, high; whole for whole
    numbers) and the span the models take (used_low, used_high: a value
    outside it is used as the nearer bound, with a warning)."""
    return [dict(row) for row in _LIMITS.values()]


def _numbers(argument, value):
    """`value` as an array of 64-bit reals; TypeError for anything else."""
    if isinstance(value, (str, bytes)) or value is None:
        raise TypeError(f"{argument}: a number or an array of numbers, not {type(value).__name__}")
    array = np.asarray(value)
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{argument}: a number or an array of numbers, not {type(value).__name__}"
                        + (f" of {array.dtype}" if isinstance(value, np.ndarray) else ""))
    return array.astype(float)


def _checked(argument, value, key, scale=1.0):
    """The array of `value` within its row `key` of the table of input limits
    (in the row's unit after multiplying by `scale`): ValueError naming the
    argument for the first value outside; for a row with a span the models
    take, a warning and the values brought into the span."""
    if isinstance(value, float) or type(value) is int:
        low, high, whole, used_low, used_high = _BOUNDS[key]
        number = value * scale
        # NaN fails every comparison: it goes on to the refusal below.
        if low <= number <= high and used_low <= number <= used_high and (not whole or number == math.floor(number)):
            return float(value)
    array = _numbers(argument, value)
    limit = _LIMITS[key]
    scaled = array * scale if scale != 1.0 else array
    with np.errstate(invalid="ignore"):
        bad = ~((scaled >= limit["low"]) & (scaled <= limit["high"]))
        if limit["whole"]:
            bad |= scaled != np.floor(scaled)
    if bad.any():
        given = array[bad].flat[0]
        named = argument if scale == 1.0 else f"{argument} {_tavo.limit_number(float(given))}"
        raise ValueError(f"{named}: {_tavo.limit_fault(key, float(scaled[bad].flat[0]))}")
    if limit["used_low"] > limit["low"] or limit["used_high"] < limit["high"]:
        outside = (scaled < limit["used_low"]) | (scaled > limit["used_high"])
        if outside.any():
            _warnings.warn(f"{argument}: {_tavo.limit_warning(key, float(scaled[outside].flat[0]))}"
                           + (f" (and {int(outside.sum()) - 1} more)" if outside.sum() > 1 else ""), stacklevel=3)
            array = np.clip(scaled, limit["used_low"], limit["used_high"]) / scale
    return array


def _checked_scalar(argument, value, key, scale=1.0):
    array = _checked(argument, value, key, scale)
    if isinstance(array, float):
        return array
    if array.ndim != 0:
        raise TypeError(f"{argument}: a number, not an array of shape {array.shape}")
    return float(array)


def _broadcast(names, *arrays):
    """The arrays, refused with their names unless they broadcast together."""
    if all(type(array) is float for array in arrays):
        return arrays
    arrays = [np.asarray(array) for array in arrays]
    try:
        np.broadcast_shapes(*(array.shape for array in arrays))
    except ValueError:
        shapes = ", ".join(str(array.shape) for array in arrays)
        raise ValueError(f"{names}: arrays that broadcast together, not shapes {shapes}") from None
    return arrays


def _threads(threads):
    return None if threads is None else int(_checked_scalar("threads", threads, "threads"))


def _checked_screen_identity(identity, shape):
    """The 32-bit identities of link_screen_identity, one per link of `shape`."""
    values = _numbers("screen_identity", identity)
    with np.errstate(invalid="ignore"):
        if not ((values >= 0) & (values <= 2**32 - 1) & (values == np.floor(values))).all():
            raise ValueError(f"screen_identity: identities of link_screen_identity, whole numbers from 0 to "
                             f"4294967295, not {identity!r}")
    try:
        values = np.broadcast_to(values, shape)
    except ValueError:
        raise ValueError(f"screen_identity: one identity per link, not shape {values.shape} for {shape}") from None
    return np.ascontiguousarray(values.astype(np.uint32)).ravel()


def _checked_realisations(count):
    return int(_checked_scalar("screen_realisations", count, "screen_realisations"))


def _checked_year(year, argument="year"):
    year = _table_year(year, argument)
    return None if year is None else _checked_scalar(argument, year, "year")


def _check_field_years(argument, years, data_folder):
    """The field coefficients must cover the years of the times: without a
    block for a year the field would be zero."""
    for year in np.unique(years):
        try:
            _field_model(data_folder).require_year(float(year))
        except ValueError as error:
            raise ValueError(f"{argument}: {error}") from None


def _scalar_or_array(array):
    """A number for a 0-d result, the array otherwise."""
    return array[()] if isinstance(array, np.ndarray) and array.ndim == 0 else array


def _results(arrays: dict) -> "Record":
    return Record({name: _scalar_or_array(value) for name, value in arrays.items()})


class Record(dict):
    """Named results: ``r.tec_tecu`` and ``r["tec_tecu"]`` are the same value
    (a number, or an array for arrays of arguments). ``pandas.DataFrame(r)``
    makes a table of array results."""

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name) from None

    def __dir__(self):
        return list(self.keys()) + list(super().__dir__())


# ---------------------------------------------------------------------------
# Models


def _table_year(year, argument="year"):
    """The decimal year of the geomagnetic tables: a number as given; a date
    or time (datetime, numpy datetime64, pandas Timestamp) at the start of its
    day, as a run dated that day takes it; None stays None (the latest epoch)."""
    if year is None:
        return None
    if isinstance(year, (int, float, np.integer, np.floating)) and not isinstance(year, bool):
        return float(year)
    day = _instants(argument, year).astype("datetime64[D]")
    first = day.astype("datetime64[Y]")
    days_in_year = ((first + np.timedelta64(1, "Y")).astype("datetime64[D]") - first.astype("datetime64[D]"))
    return float(first.astype(np.int64) + 1970
                 + (day - first.astype("datetime64[D]")) / days_in_year)


class _ModelCache:
    """The models built last, by what each depends on (kind, program folder,
    date of its tables): a call of a module function finds its model here
    instead of reading the data files again. At most `size` models are kept,
    the least recently used leaving first; threads share it safely."""

    def __init__(self, size):
        self._size = size
        self._models = collections.OrderedDict()
        self._lock = threading.Lock()

    def get(self, key, build):
        with self._lock:
            model = self._models.get(key)
            if model is not None:
                self._models.move_to_end(key)
                return model
        model = build()  # outside the lock: reading the files may take a while
        with self._lock:
            model = self._models.setdefault(key, model)
            self._models.move_to_end(key)
            while len(self._models) > self._size:
                self._models.popitem(last=False)
        return model

    def clear(self):
        with self._lock:
            self._models.clear()


_MODELS = _ModelCache(8)


def _ionosphere_model(year, data_folder):
    folder = _folder(data_folder)
    return _MODELS.get(("ionosphere", folder, year), lambda: _tavo.IonosphereModel(folder, year))


def _field_model(data_folder):
    folder = _folder(data_folder)
    return _MODELS.get(("field", folder), lambda: _tavo.FieldModel(folder))


def _corrected_geomagnetic_model(year, data_folder):
    folder = _folder(data_folder)
    return _MODELS.get(("corrected_geomagnetic", folder, year), lambda: _tavo.CorrectedGeomagneticModel(folder, year))


def _instant(time):
    """A single UTC instant as datetime64[ns]."""
    instant = _utc_datetime64(time)
    if instant.ndim != 0:
        raise TypeError(f"time must be one instant, not an array of shape {instant.shape}")
    return instant[()]


class Ionosphere:
    """The model ionosphere (NeQuick) of one instant and solar flux, built once.

    time: a UTC instant (datetime, numpy.datetime64, pandas Timestamp or ISO
    text; a naive one is UTC): its month is the model's, its universal time
    the default of the methods, and its day gives the dip-latitude grids
    (interpolated between the five-year epochs around it, as a run dated that
    day takes them). flux: solar flux F10.7 (1 to 1000; outside 65 to 193,
    the span of the maps, the nearer bound is used, with a warning).

    The methods take numbers or arrays that broadcast against each other;
    ``ut=`` (hours, an array too) replaces the instant's universal time.
    The first call reads the model's maps for the month; later calls reuse
    them (a scalar call costs microseconds).

        >>> night = tavo.Ionosphere("2020-01-01T23:00", 180.0)
        >>> night.electron_density(350.0, -2.5, -44.3)       # m^-3
        >>> night.vertical_tec(lat, lon, ut=np.arange(24))   # TECU over the day
    """

    def __init__(self, time, flux, *, data_folder=None):
        _instants("time", time)
        self.time = _instant(time)
        _, month, ut_hours = _calendar(self.time)
        self.month = int(month)
        self.ut_hours = float(ut_hours)
        self.flux = _checked_scalar("flux", flux, "flux")
        self.year = _table_year(self.time)
        self._model = _ionosphere_model(self.year, data_folder)

    def __repr__(self):
        return f"tavo.Ionosphere({str(self.time)[:19]!r}, {self.flux!r})"

    def _ut(self, ut):
        return self.ut_hours if ut is None else _checked("ut", ut, "ut_hours")

    def electron_density(self, height_km, lat, lon, ut=None, *, threads=None):
        """Electron density (electrons/m^3) at heights above the sphere (km),
        geographic latitudes (degrees, -90 .. 90) and longitudes (degrees east)."""
        height_km, lat, lon, ut = _broadcast(
            "height_km, lat, lon, ut", _checked("height_km", height_km, "height_km"), _checked("lat", lat, "latitude"),
            _checked("lon", lon, "longitude"), np.asarray(self._ut(ut), dtype=float))
        return _scalar_or_array(self._model.electron_density(height_km, lat, lon, self.month, self.flux, ut,
                                                             _threads(threads)))

    def _places(self, lat, lon, ut):
        return _broadcast("lat, lon, ut", _checked("lat", lat, "latitude"), _checked("lon", lon, "longitude"),
                          np.asarray(self._ut(ut), dtype=float))

    def profile(self, lat, lon, ut=None, *, threads=None) -> "Record":
        """Profile parameters above each point, as tavo.profile gives them."""
        lat, lon, ut = self._places(lat, lon, ut)
        return _results(self._model.profile(lat, lon, self.month, self.flux, ut, _threads(threads)))

    def vertical_tec(self, lat, lon, ut=None, *, threads=None):
        """Vertical TEC (TEC units) from the ground to 20000 km above each point."""
        lat, lon, ut = self._places(lat, lon, ut)
        return _scalar_or_array(self._model.vertical_tec(lat, lon, self.month, self.flux, ut, _threads(threads)))

    def dip_latitude(self, lat, lon, *, threads=None) -> "Record":
        """Dip latitude of the model's grids and modip (degrees), as tavo.dip_latitude gives them."""
        lat, lon = _broadcast("lat, lon", _checked("lat", lat, "latitude"), _checked("lon", lon, "longitude"))
        return _results(self._model.dip_latitude(lat, lon, _threads(threads)))


class MagneticField:
    """The geomagnetic field (IGRF coefficients, 32-bit arithmetic) of one
    date, built once: ``MagneticField(2020.5).field(alt_km, lat, lon)``.

    date: a decimal year, or a date or time (its day's decimal year), within
    the coefficient file (ValueError otherwise).
    """

    def __init__(self, date, *, data_folder=None):
        self.year = _checked_year(date, "date")
        if self.year is None:
            raise TypeError("date: a decimal year, or a date or time, not None")
        self._model = _field_model(data_folder)
        _check_field_years("date", [self.year], data_folder)

    def __repr__(self):
        return f"tavo.MagneticField({self.year!r})"

    def field(self, alt_km, lat, lon, *, threads=None) -> "Record":
        """The field at altitudes above the WGS-84 ellipsoid (km) and geodetic
        latitudes and longitudes (degrees): a Record of D, I, F and
        grid_variation, as tavo.field gives them."""
        alt_km, lat, lon = _broadcast("alt_km, lat, lon", _checked("alt_km", alt_km, "altitude_km"),
                                      _checked("lat", lat, "latitude"), _checked("lon", lon, "longitude"))
        return _results(self._model.field(alt_km, lat, lon, self.year, _threads(threads)))


class CorrectedGeomagnetic:
    """The corrected geomagnetic coordinates of one date, their table built
    once: ``CorrectedGeomagnetic("2001-03-19").coordinates(lat, lon)``.

    date: a decimal year, or a date or time; the table is interpolated
    linearly between the five-year epochs 1965 .. 2030 around it, as a run
    dated then takes it. Without a date, the latest epoch ("cglalo.dat").
    """

    def __init__(self, date=None, *, data_folder=None):
        self.year = _checked_year(date, "date")
        self._model = _corrected_geomagnetic_model(self.year, data_folder)

    def __repr__(self):
        return f"tavo.CorrectedGeomagnetic({self.year!r})"

    def coordinates(self, lat, lon, *, threads=None) -> "Record":
        """Corrected geomagnetic latitude and longitude (0 .. 360) of
        geographic points (degrees): a Record of latitude and longitude."""
        lat, lon = _broadcast("lat, lon", _checked("lat", lat, "latitude"), _checked("lon", lon, "longitude"))
        return _results(self._model.coordinates(lat, lon, _threads(threads)))


# The module functions: each call takes its model from the cache of the
# models built last (built on the first call of their tables' date).


def electron_density(height_km, lat, lon, month, flux, ut, year=None, *, data_folder=None, threads=None):
    """Electron density (electrons/m^3) of the NeQuick model.

    height_km: height above the sphere (km); lat: geographic latitude
    (degrees, -90 .. 90); lon: longitude (degrees east); month: 1 .. 12;
    flux: solar flux F10.7 (1 to 1000; outside 65 to 193, the span of the maps,
    the nearer bound is used, with a warning); ut: universal time (hours, 0 to 24).
    Every range is that of ``input_limits()``. Arrays broadcast; the result has their shape.
    year: the date of the dip latitudes (modip), a decimal year or a date or
    time (its day, as a run dated then takes it); the grids of the five-year
    epochs 1965 .. 2025 around it are interpolated linearly (from 2025 towards
    the grid of 2030 of the field's secular variation; before 1965 and after
    2030 the end grid is held). Without it, the latest epoch (2025).
    The model of a date is kept between calls (see Ionosphere).
    """
    arrays = _broadcast("height_km, lat, lon, month, flux, ut", _checked("height_km", height_km, "height_km"),
                        *_model_conditions(lat, lon, month, flux, ut))
    model = _ionosphere_model(_checked_year(year), data_folder)
    return _scalar_or_array(model.electron_density(*arrays, _threads(threads)))


def _model_conditions(lat, lon, month, flux, ut):
    return _broadcast("lat, lon, month, flux, ut", _checked("lat", lat, "latitude"),
                      _checked("lon", lon, "longitude"), _checked("month", month, "month"),
                      _checked("flux", flux, "flux"), _checked("ut", ut, "ut_hours"))


def profile(lat, lon, month, flux, ut, year=None, *, data_folder=None, threads=None) -> Record:
    """Profile parameters of the model above each point.

    Arguments as for electron_density. Returns a Record of arrays: foF2, foE,
    foF1 (MHz), M3000F2, hmF2, hmF1, hmE (km), NmF2 (electrons/m^3), modip and
    dip (degrees), and the layer thicknesses B2bot, B1top, B1bot, BEtop, BEbot (km).
    """
    model = _ionosphere_model(_checked_year(year), data_folder)
    return _results(model.profile(*_model_conditions(lat, lon, month, flux, ut), _threads(threads)))


def vertical_tec(lat, lon, month, flux, ut, year=None, *, data_folder=None, threads=None):
    """Vertical TEC (TEC units) from the ground to 20000 km above each point.

    Arguments as for electron_density (without the height); without a year,
    the dip latitudes of the latest epoch (2025). The column is integrated by
    adaptive Gauss-Kronrod quadrature of each point's profile, as tavo-query
    vtec and a map of #maps_integration quadrature do (good to 1e-6).
    """
    model = _ionosphere_model(_checked_year(year), data_folder)
    return _scalar_or_array(model.vertical_tec(*_model_conditions(lat, lon, month, flux, ut), _threads(threads)))


def field(alt_km, lat, lon, year, *, data_folder=None, threads=None) -> Record:
    """Geomagnetic field of the IGRF coefficients (32-bit arithmetic).

    alt_km: altitude above the WGS-84 ellipsoid (km); lat, lon: geodetic
    latitude and longitude (degrees); year: decimal year, within the
    coefficient file. Returns a Record: D (declination, east positive,
    degrees), I (inclination, downwards positive, degrees), F (intensity, nT),
    grid_variation (degrees; -999 below 55 degrees of latitude).
    """
    arrays = _broadcast("alt_km, lat, lon, year", _checked("alt_km", alt_km, "altitude_km"),
                        _checked("lat", lat, "latitude"), _checked("lon", lon, "longitude"),
                        _checked("year", year, "year"))
    _check_field_years("year", arrays[3], data_folder)
    return _results(_field_model(data_folder).field(*arrays, _threads(threads)))


def corrected_geomagnetic(lat, lon, year=None, *, data_folder=None, threads=None) -> Record:
    """Corrected geomagnetic coordinates of geographic points (degrees): a
    Record of latitude and longitude (0 .. 360). The table is that of
    ``year`` (a decimal year, or a date or time), interpolated linearly
    between the five-year epochs 1965 .. 2030 around it, as a run dated then
    takes it; without a year, the latest epoch ("cglalo.dat")."""
    arrays = _broadcast("lat, lon", _checked("lat", lat, "latitude"), _checked("lon", lon, "longitude"))
    model = _corrected_geomagnetic_model(_checked_year(year), data_folder)
    return _results(model.coordinates(*arrays, _threads(threads)))


def dip_latitude(lat, lon, year=None, *, data_folder=None, threads=None) -> Record:
    """Dip latitude of the model's grid and the modified dip latitude (modip)
    the model derives from it (degrees): a Record of dip_latitude and modip.
    The grid is that of ``year`` (a decimal year, or a date or time),
    interpolated linearly between the five-year epochs around it; without a
    year, the latest epoch ("diplats.asc")."""
    arrays = _broadcast("lat, lon", _checked("lat", lat, "latitude"), _checked("lon", lon, "longitude"))
    return _results(_ionosphere_model(_checked_year(year), data_folder).dip_latitude(*arrays, _threads(threads)))


def satellite_positions(source, times):
    """Positions of every satellite of an orbit source at the given times.

    source: the path of an almanac (YUMA or SEM), a RINEX navigation file
    (2.x, 3.0x, 4.0x, gzip or not), an SP3 file or a file of two-line element
    sets, told by its content; or ``"galileo"`` (the built-in constellation).

    times: instants of UTC (numpy datetime64, datetime, pandas Timestamp or
    ISO texts such as ``"2010-07-01T12:00:00Z"``; one or an array), or, for
    an almanac or ``"galileo"`` only, seconds of the GPS week as numbers (the
    form of a time of the week without a date, kept as it was).

    For instants: an xarray Dataset (xarray is required) of dimensions time
    (the instants, datetime64[ns]) and satellite (names as RINEX writes them,
    "G05", "E11", "C21", "R07"; a TLE satellite by its five-digit catalogue
    number), with the coordinates ``label`` (a TLE's name) and
    ``glonass_channel`` along the satellites, and the variables x, y, z
    (Earth-fixed, WGS-84 axes, m), vx, vy, vz (the velocity seen from the
    rotating Earth, m/s), latitude, longitude (degrees, 0 .. 360) and altitude
    (km, above the WGS-84 ellipsoid), each with its units and long_name, NaN
    where a satellite is not given at a time (unhealthy then, or outside its
    records' validity). The satellites are every one given at one of the
    times at least, in the order of their names. Attributes: ``source`` (what
    the source is) and ``skipped`` (what it left out, a list of texts). A
    time at which the source holds no valid record at all raises InputError:
    nothing is extrapolated.

    For seconds of the week: a Record of arrays of shape (times, satellites):
    slot and prn, x_m, y_m, z_m, vx_m_s, vy_m_s, vz_m_s, latitude, longitude
    and altitude_km, as before.
    """
    name = "galileo" if isinstance(source, str) and source == "galileo" else _path("source", source)
    if _is_week_seconds(times):
        result = _tavo.satellite_positions(name, np.atleast_1d(_checked("times", times, "week_seconds")))
        warnings_text = result.pop("warnings")
        if warnings_text:
            _warnings.warn(warnings_text.strip(), stacklevel=2)
        return Record(result)
    instants = np.atleast_1d(_instants("times", _without_zone_letter(times))).ravel()
    if (instants < np.datetime64("1980-01-06T00:00:00", "ns")).any():
        raise ValueError("times: instants from the GPS epoch, 1980-01-06, on")
    xarray = _require("xarray", "python3-xarray", "satellite_positions")
    result = _tavo.orbit_positions(name, list(np.datetime_as_string(instants, unit="ns")))
    dimensions = ("time", "satellite")
    variables = {variable: (dimensions, np.asarray(result[key], dtype=float), {"units": units, "long_name": long_name})
                 for variable, key, units, long_name in _ORBIT_VARIABLES}
    return xarray.Dataset(
        variables,
        coords={"time": instants, "satellite": np.array(result["satellite"], dtype=str),
                "label": ("satellite", np.array(result["label"], dtype=str)),
                "glonass_channel": ("satellite", np.asarray(result["glonass_channel"]))},
        attrs={"source": result["description"], "skipped": list(result["skipped"])})


# The variables of satellite_positions at instants: (name, the module's
# array, units, long name).
_ORBIT_VARIABLES = [
    ("x", "x_m", "m", "Earth-fixed x (WGS-84 axes)"),
    ("y", "y_m", "m", "Earth-fixed y (WGS-84 axes)"),
    ("z", "z_m", "m", "Earth-fixed z (WGS-84 axes)"),
    ("vx", "vx_m_s", "m/s", "Earth-fixed velocity along x"),
    ("vy", "vy_m_s", "m/s", "Earth-fixed velocity along y"),
    ("vz", "vz_m_s", "m/s", "Earth-fixed velocity along z"),
    ("latitude", "latitude", "degree", "geodetic latitude"),
    ("longitude", "longitude", "degree", "longitude east, 0 to 360"),
    ("altitude", "altitude_km", "km", "height above the WGS-84 ellipsoid"),
]


def _is_week_seconds(times) -> bool:
    """Whether `times` are numbers (seconds of the week), not instants."""
    if isinstance(times, (bool, np.bool_)):
        return True
    if isinstance(times, (int, float, np.number)):
        return True
    dtype = getattr(times, "dtype", None)  # numpy arrays, pandas Series and indexes
    if isinstance(dtype, np.dtype) and dtype != object:
        return dtype.kind in "biuf"
    if isinstance(times, (list, tuple, np.ndarray)):
        array = np.asarray(times, dtype=object).ravel()
        return array.size > 0 and all(isinstance(t, (int, float, np.number)) and not isinstance(t, np.datetime64)
                                      for t in array)
    return False


def _without_zone_letter(times):
    """ISO texts with their "Z" (UTC) removed, as numpy reads them."""
    def strip(t):
        return t[:-1] if isinstance(t, str) and t.endswith("Z") else t
    if isinstance(times, str):
        return strip(times)
    if isinstance(times, (list, tuple)):
        return [strip(t) for t in times]
    if isinstance(times, np.ndarray) and times.dtype.kind in "UO":
        return np.array([strip(t) for t in times.ravel()], dtype=object).reshape(times.shape)
    return times


# ---------------------------------------------------------------------------
# A link


@dataclasses.dataclass
class Station:
    """A ground station: geodetic latitude_deg (degrees north), longitude_deg
    (degrees east), altitude_km (km above the WGS-84 ellipsoid) and the mask elevation angle mask_angle_deg
    (degrees) below which a transmitter is not seen."""

    latitude_deg: float
    longitude_deg: float
    altitude_km: float = 0.0
    mask_angle_deg: float = 5.0


@dataclasses.dataclass
class Transmitter:
    """A transmitter, by position (latitude_deg, longitude_deg, altitude_km)
    or by direction from the station (elevation_deg, azimuth_deg from north
    through east, altitude_km). Each may be an array, for many links at once.
    velocity_m_s: Earth-fixed velocity (m/s), shape (3,) or (..., 3), for the
    Doppler shift (NaN without it)."""

    latitude_deg: object = None
    longitude_deg: object = None
    altitude_km: object = 20200.0
    elevation_deg: object = None
    azimuth_deg: object = None
    velocity_m_s: object = None

    def _placement(self):
        by_position = self.latitude_deg is not None or self.longitude_deg is not None
        by_direction = self.elevation_deg is not None or self.azimuth_deg is not None
        if by_position == by_direction:
            raise ValueError("transmitter: a Transmitter is given either by latitude_deg and longitude_deg "
                             "or by elevation_deg and azimuth_deg")
        if by_position:
            return _tavo.Placement.position, self.latitude_deg, self.longitude_deg, 0.0, 0.0
        return _tavo.Placement.direction, 0.0, 0.0, self.elevation_deg, self.azimuth_deg


_RECEIVER_DEFAULTS = _tavo.receiver_defaults()


@dataclasses.dataclass
class Receiver:
    """The receiver whose tracking the scintillations degrade (defaults as in
    a scenario that does not set them): temperature_c (degrees Celsius),
    bandwidth_pll_hz, bandwidth_dll_hz (Hz), integration_time_s (s),
    loop_order, oscillator_noise (rad), loop_natural_frequency_hz (Hz),
    correlator_spacing (chips), chip_length_m (m), insertion_loss_db (dB)."""

    temperature_c: float = _RECEIVER_DEFAULTS["temperature_c"]
    bandwidth_pll_hz: float = _RECEIVER_DEFAULTS["bandwidth_pll_hz"]
    bandwidth_dll_hz: float = _RECEIVER_DEFAULTS["bandwidth_dll_hz"]
    integration_time_s: float = _RECEIVER_DEFAULTS["integration_time_s"]
    loop_order: float = _RECEIVER_DEFAULTS["loop_order"]
    oscillator_noise: float = _RECEIVER_DEFAULTS["oscillator_noise"]
    loop_natural_frequency_hz: float = _RECEIVER_DEFAULTS["loop_natural_frequency_hz"]
    correlator_spacing: float = _RECEIVER_DEFAULTS["correlator_spacing"]
    chip_length_m: float = _RECEIVER_DEFAULTS["chip_length_m"]
    insertion_loss_db: float = _RECEIVER_DEFAULTS["insertion_loss_db"]


def _utc_datetime64(time):
    """datetime64[ns] of a time or of an array of times (naive ones are UTC)."""
    def naive_utc(t):
        if isinstance(t, _datetime.datetime) and t.tzinfo is not None:
            return t.astimezone(_datetime.timezone.utc).replace(tzinfo=None)
        return t
    if isinstance(time, (list, tuple)) or (isinstance(time, np.ndarray) and time.dtype == object):
        return np.array([np.datetime64(naive_utc(t), "ns") for t in np.ravel(time)]).reshape(np.shape(time))
    if hasattr(time, "tz_convert") and getattr(time, "tz", None) is not None:  # pandas, time-zone aware
        time = time.tz_convert("UTC").tz_localize(None)
    return np.asarray(naive_utc(time), dtype="datetime64[ns]")


def _instants(argument, time):
    """datetime64[ns] of `time` (see _utc_datetime64); TypeError for what is
    no time, ValueError for a time that is not (NaT)."""
    if isinstance(time, (bool, int, float, complex, np.number)) or time is None:
        raise TypeError(f"{argument}: a time (datetime, numpy.datetime64, pandas Timestamp or ISO text), "
                        f"not {type(time).__name__}")
    try:
        instants = _utc_datetime64(time)
    except (TypeError, ValueError, OverflowError) as error:
        raise TypeError(f"{argument}: a time (datetime, numpy.datetime64, pandas Timestamp or ISO text), "
                        f"not {time!r} ({error})") from None
    if instants.size == 0:
        raise ValueError(f"{argument}: at least one time")
    if np.isnat(instants).any():
        raise ValueError(f"{argument}: a time that is not NaT")
    return instants


def _calendar(time):
    """Year, month (1 .. 12) and universal time (hours) of times."""
    t = _utc_datetime64(time)
    year = t.astype("datetime64[Y]").astype(np.int64) + 1970
    month = t.astype("datetime64[M]").astype(np.int64) % 12 + 1
    ut_hours = (t - t.astype("datetime64[D]")) / np.timedelta64(1, "h")
    return year, month, ut_hours


def _day_of_month(time):
    """Day of the month (1 .. 31) of times."""
    t = _utc_datetime64(time)
    return (t.astype("datetime64[D]") - t.astype("datetime64[M]")).astype(np.int64) + 1


def _carrier_of(carrier):
    """A carrier of trace_link's list as (name, frequency in Hz): a band name
    of #frequency ("L1", "E5a"), or a frequency in Hz named by its MHz."""
    if isinstance(carrier, str):
        bands = _tavo.band_frequencies()
        if carrier not in bands:
            raise ValueError(f"carriers: a band {', '.join(bands)} or a frequency (Hz), found {carrier!r}")
        return carrier, float(bands[carrier])
    frequency = float(_checked_scalar("carriers", carrier, "frequency_mhz", 1e-6))
    return f"{frequency / 1e6:.3f}".rstrip("0").rstrip("."), frequency


def _trace_carriers(carriers, arguments):
    """trace_link at each carrier of a list, and the combinations of each pair."""
    named = [_carrier_of(carrier) for carrier in carriers]
    names = [name for name, _ in named]
    if len(set(names)) != len(names):
        raise ValueError(f"carriers: each carrier once, found {names}")
    record = Record(carriers=names)
    for name, frequency in named:
        record[name] = trace_link(frequency_hz=frequency, **arguments)
    for i, (first, first_hz) in enumerate(named):
        for second, second_hz in named[i + 1:]:
            d1 = np.asarray(record[first].total_group_delay_m, dtype=float)
            d2 = np.asarray(record[second].total_group_delay_m, dtype=float)
            shape = np.broadcast(d1, d2).shape
            tec, residual = _tavo.carrier_combinations(np.full(shape, first_hz).ravel(), np.broadcast_to(d1, shape).ravel(),
                                                       np.full(shape, second_hz).ravel(), np.broadcast_to(d2, shape).ravel())
            record[f"geometry_free_tec_tecu_{first}_{second}"] = _scalar_or_array(tec.reshape(shape))
            record[f"ionosphere_free_residual_m_{first}_{second}"] = _scalar_or_array(residual.reshape(shape))
    return record


def _trace_links(station, transmitter, time, frequency_hz, flux, scintillation, receiver, transmitted_power_w,
                 atmospheric_losses_db, transmitter_gain_pattern, galileo, path, data_folder, threads, screen_identity,
                 screen_realisations, shell_height_km=350.0, series=None):
    """The arguments of trace_link checked and the links traced: the
    extension's dictionary, the shape of the links, the velocity array and
    the station's checked coordinates."""
    if not isinstance(station, Station):
        raise TypeError(f"station: a tavo.Station, not {type(station).__name__}")
    if not isinstance(transmitter, Transmitter):
        raise TypeError(f"transmitter: a tavo.Transmitter, not {type(transmitter).__name__}")
    if receiver is not None and not isinstance(receiver, Receiver):
        raise TypeError(f"receiver: a tavo.Receiver, not {type(receiver).__name__}")
    placement, latitude, longitude, elevation, azimuth = transmitter._placement()
    time = _instants("time", time)
    station_values = (
        _checked_scalar("station.latitude_deg", station.latitude_deg, "latitude"),
        _checked_scalar("station.longitude_deg", station.longitude_deg, "longitude"),
        _checked_scalar("station.altitude_km", station.altitude_km, "station_altitude_m", 1000.0),
        _checked_scalar("station.mask_angle_deg", station.mask_angle_deg, "mask_angle_deg"))
    if placement == _tavo.Placement.position:
        latitude = _checked("transmitter.latitude_deg", latitude, "latitude")
        longitude = _checked("transmitter.longitude_deg", longitude, "longitude")
    else:
        elevation = _checked("transmitter.elevation_deg", elevation, "elevation_deg")
        azimuth = _checked("transmitter.azimuth_deg", azimuth, "azimuth_deg")
    altitude = _checked("transmitter.altitude_km", transmitter.altitude_km, "transmitter_altitude_km")
    frequency_hz = _checked("frequency_hz", frequency_hz, "frequency_mhz", 1e-6)
    flux = _checked("flux", flux, "flux")
    transmitted_power_w = _checked_scalar("transmitted_power_w", transmitted_power_w, "transmitted_power_w")
    atmospheric_losses_db = _checked_scalar("atmospheric_losses_db", atmospheric_losses_db, "atmospheric_losses_db")
    receiver_fields = None
    if scintillation:
        receiver_fields = {name: _checked_scalar(f"receiver.{name}", value, name)
                           for name, value in dataclasses.asdict(receiver or Receiver()).items()}
    threads = _threads(threads)
    year, month, ut_hours = _calendar(time)
    _check_field_years("time", year, data_folder)
    velocity = None
    if transmitter.velocity_m_s is not None:
        velocity = np.asarray(_checked("transmitter.velocity_m_s", transmitter.velocity_m_s, "velocity_m_s"))
        if velocity.ndim == 0 or velocity.shape[-1] != 3:
            raise ValueError(f"transmitter.velocity_m_s: 3 components (m/s) per link, got shape {velocity.shape}")
    try:
        arrays = np.broadcast_arrays(year, month, ut_hours, frequency_hz, flux, np.asarray(latitude, dtype=float),
                                     np.asarray(longitude, dtype=float), altitude,
                                     np.asarray(elevation, dtype=float), np.asarray(azimuth, dtype=float),
                                     *([] if velocity is None else [velocity[..., 0]]))
    except ValueError as error:
        raise ValueError(f"time, transmitter, frequency_hz and flux: arrays that broadcast together ({error})") from None
    shape = arrays[0].shape
    flat = [np.ascontiguousarray(a).ravel() for a in arrays[:10]]
    if velocity is not None:
        velocity = np.ascontiguousarray(np.broadcast_to(velocity, shape + (3,))).reshape(-1, 3)
    budget = _tavo.LinkBudget(transmitted_power_w, atmospheric_losses_db, bool(transmitter_gain_pattern), bool(galileo))
    first = np.ravel(time)[0]
    first_year, first_month, _ = _calendar(first)
    table_date = (int(first_year), int(first_month), int(_day_of_month(first)))
    result = _tavo.trace_links(
        *station_values, placement,
        flat[5], flat[6], flat[7], flat[8], flat[9], velocity, flat[0].astype(np.int32), flat[1].astype(np.int32),
        flat[2], flat[3], flat[4], budget, receiver_fields, bool(path), table_date, _folder(data_folder), threads,
        None if screen_identity is None else _checked_screen_identity(screen_identity, shape),
        _checked_realisations(screen_realisations),
        _checked_scalar("shell_height_km", shell_height_km, "shell_height_km"), series)
    return result, shape, velocity, station_values


def trace_link(*, station: Station, transmitter: Transmitter, time, frequency_hz=None, flux, scintillation=False,
               receiver: Receiver | None = None, transmitted_power_w=100.0, atmospheric_losses_db=0.5,
               transmitter_gain_pattern=True, galileo=False, path=False,
               data_folder=None, threads=None, screen_identity=None, screen_realisations=1,
               shell_height_km=350.0, carriers=None) -> Record:
    """The ray of a link traced from a station to a transmitter through the
    model ionosphere, as a run traces it.

    station: a Station; transmitter: a Transmitter; time: a UTC instant
    (datetime, numpy.datetime64, pandas Timestamp or ISO text; a naive one is
    UTC), or an array of them; frequency_hz: the carrier (Hz); flux: solar
    flux F10.7. The year, month and universal time of `time` are those of the
    model and of the geomagnetic field (of the whole year, as in a run); the
    corrected geomagnetic coordinates and dip latitudes are those of the day of
    the first time, interpolated between the five-year epochs around it, as a
    run takes those of its date.
    Arrays of times, transmitter coordinates, frequencies and fluxes
    broadcast together: one link per element, traced on `threads` threads.

    scintillation: also compute the scintillation effects, for `receiver`
    (default Receiver()). The link budget: transmitted_power_w (W),
    atmospheric_losses_db (dB), the antenna gain pattern of the transmitter
    (the Galileo table when galileo, the GPS one otherwise); the station's
    antenna is isotropic (0 dBi). screen_realisations (1 to 1000): the
    realisations of each link's random phase screen averaged, as
    #screen_realisations of a run. Each link's screens follow from its
    screen_identity (integers broadcast with the links; link_screen_identity
    gives those of a run's links), by default from the station's and the
    transmitter's coordinates, the carrier and the time.

    Returns a Record of numbers (arrays for arrays of arguments):
      visible, elevation_deg, azimuth_deg, distance_m (station to transmitter),
      local_time_h (at the station, hours);
      mean effects: tec_tecu (slant TEC), range_delay_m, phase_rad,
      faraday_rotation_deg, angular_deviation_mrad, pseudo_range_m,
      doppler_hz (NaN without a transmitter velocity), received_power_dbw;
      with scintillation: layer_active, s4, sigma_phi_rad,
      angular_spread_mrad, coherence_length_m, pll_jitter_deg, dll_jitter_m,
      carrier_to_noise_db, loss_of_lock_probability, range_fluctuation_m,
      coherence_time_s, coherence_bandwidth (fraction of the carrier),
      arrival_angle_mrad; 0 means no finite value for the coherence length
      and time (the field never decorrelates below 0.5) and for a coherence
      bandwidth of the carrier or more; s4_spread and sigma_phi_spread_rad
      (standard deviation over the realisations; 0 for one);
      beyond the first order (docs/results.md): second_order_delay_m,
      third_order_delay_m (group delays, m), bending_excess_m,
      bending_delay_change_m; the pierce point of the straight line on the
      shell at shell_height_km (50 to 2000, default 350, as #shell_height):
      pierce_latitude_deg (geodetic), pierce_longitude_deg, shell_height_km,
      pierce_vertical_tec_tecu, mapping_factor (NaN where the line does not
      cross the shell upwards); station_latitude_deg,
      station_longitude_deg, station_altitude_km;
      total_group_delay_m: the delay the combinations of several carriers
      take (the first-order term along the ray, the second- and third-order
      terms and the bending's excess of length).
    Effects are NaN for a link below the station's mask angle. With path=True,
    ``path`` is the ray as an (n, 3) array of Earth-fixed positions (m), or a
    list of them.

    carriers: instead of frequency_hz, a list of carriers, each a band name of
    #frequency ("L1", "L2", "E5a") or a frequency (Hz); every link is traced
    at each. The Record then holds ``carriers`` (their names: the band, or an
    Other frequency's MHz, "1600"), under each name the Record of that
    carrier as above, and for each pair of carriers in the list's order
    geometry_free_tec_tecu_<first>_<second> (TECU) and
    ionosphere_free_residual_m_<first>_<second> (m), as results.csv's columns.
    A list of one carrier is one link per carrier as well.
    """
    if carriers is not None:
        if frequency_hz is not None:
            raise ValueError("frequency_hz or carriers, not both")
        if isinstance(carriers, (str, int, float)):
            carriers = [carriers]
        if len(carriers) == 0:
            raise ValueError("carriers: at least one carrier")
        return _trace_carriers(list(carriers), dict(
            station=station, transmitter=transmitter, time=time, flux=flux, scintillation=scintillation,
            receiver=receiver, transmitted_power_w=transmitted_power_w, atmospheric_losses_db=atmospheric_losses_db,
            transmitter_gain_pattern=transmitter_gain_pattern, galileo=galileo, path=path, data_folder=data_folder,
            threads=threads, screen_identity=screen_identity, screen_realisations=screen_realisations,
            shell_height_km=shell_height_km))
    if frequency_hz is None:
        raise ValueError("frequency_hz: the carrier (Hz), or carriers: a list of them")
    result, shape, velocity, station_values = _trace_links(
        station, transmitter, time, frequency_hz, flux, scintillation, receiver, transmitted_power_w,
        atmospheric_losses_db, transmitter_gain_pattern, galileo, path, data_folder, threads, screen_identity,
        screen_realisations, shell_height_km)
    paths = result.pop("path", None)
    record = Record()
    for name, values in result.items():
        values = values.reshape(shape)
        if velocity is None and name == "doppler_hz":
            values = np.full(shape, np.nan)
        if name in ("visible", "layer_active"):
            values = np.where(np.isnan(values), False, values).astype(bool)
        record[name] = _scalar_or_array(values)
    # The station's coordinates, as results.csv's rows carry them.
    for name, value in zip(("station_latitude_deg", "station_longitude_deg", "station_altitude_km"), station_values):
        record[name] = _scalar_or_array(np.full(shape, float(np.float32(value))))
    if path:
        record["path"] = paths[0] if shape == () else paths
    return record


def scintillation_series(*, station: Station, transmitter: Transmitter, time, frequency_hz, flux, duration_s,
                         sample_rate_hz, receiver: Receiver | None = None, transmitted_power_w=100.0,
                         atmospheric_losses_db=0.5, transmitter_gain_pattern=True, galileo=False, data_folder=None,
                         screen_identity=None, screen_realisations=1):
    """The received field of one link as a time series: the field behind the
    link's phase screen read along the screen's drift (frozen flow), joined
    from independent screens when longer than one (docs/scintillation_series.md).

    The link is described as for trace_link (one link: scalar time,
    transmitter, frequency and flux). duration_s: length of the series (s);
    sample_rate_hz: samples per second; samples from 0 to duration_s, both
    ends included. The screens are the link's own: screen r has the seed of
    realisation r of its screen_identity, so the first screen_realisations
    are those whose statistics s4, sigma_phi_rad and coherence_time_s (in the
    attributes) average.

    Returns an xarray Dataset (xarray is required) on the coordinate time
    (s from the first sample) with intensity_db (10 log10 |a|^2), phase_rad
    (unwrapped), real and imag of the complex amplitude a relative to the
    undisturbed carrier (a = real + 1j imag, 32-bit parts); its attributes
    hold the link's scintillation statistics, the screen's drift speed and
    distance, the layer's phase variance, the number of screens joined, the
    screen identity and the sample rate. Without irregularities on the path a
    is 1 throughout. ValueError for a link below the station's mask angle.
    """
    xarray = _require("xarray", "python3-xarray", "scintillation_series")
    duration_s = _checked_scalar("duration_s", duration_s, "series_duration_s")
    sample_rate_hz = _checked_scalar("sample_rate_hz", sample_rate_hz, "series_sample_rate_hz")
    _checked_scalar("duration_s * sample_rate_hz", math.floor(duration_s * sample_rate_hz + 1e-9) + 1.0,
                    "series_samples")
    if np.ndim(time) or np.ndim(frequency_hz) or np.ndim(flux):
        raise ValueError("time, frequency_hz and flux: one link's, not arrays")
    result, shape, _, _ = _trace_links(
        station, transmitter, time, frequency_hz, flux, True, receiver, transmitted_power_w, atmospheric_losses_db,
        transmitter_gain_pattern, galileo, False, data_folder, 1, screen_identity, screen_realisations,
        series=(float(duration_s), float(sample_rate_hz)))
    if shape != ():
        raise ValueError("transmitter: one link's coordinates, not arrays")
    amplitude = result["series"][0]
    if amplitude is None:
        raise ValueError("the transmitter is below the station's mask angle: the link has no series")
    times = np.arange(amplitude.size, dtype=float) / float(sample_rate_hz)
    intensity_db, phase_rad = result["series_intensity_db"][0], result["series_phase_rad"][0]
    attrs = {"sample_rate_hz": float(sample_rate_hz), "frequency_hz": float(frequency_hz),
             "s4": float(result["s4"][0]), "sigma_phi_rad": float(result["sigma_phi_rad"][0]),
             "coherence_time_s": float(result["coherence_time_s"][0]),
             "drift_speed_m_s": float(result["drift_speed_m_s"][0]),
             "screen_distance_m": float(result["screen_distance_m"][0]),
             "phase_variance_rad2": float(result["layer_phase_variance"][0]),
             "screens": int(result["series_screens"][0]), "screen_realisations": int(screen_realisations)}
    if screen_identity is not None:
        attrs["screen_identity"] = int(screen_identity)
    units = {"intensity_db": "dB", "phase_rad": "rad", "real": "1", "imag": "1"}
    values = {"intensity_db": intensity_db, "phase_rad": phase_rad, "real": amplitude.real.astype(np.float32),
              "imag": amplitude.imag.astype(np.float32)}
    return xarray.Dataset(
        {name: ("time", data, {"units": units[name]}) for name, data in values.items()},
        coords={"time": ("time", times, {"units": "s", "long_name": "time from the first sample"})},
        attrs=attrs)


# The constellations and the others, then the systems of a run of orbit files.
_TRANSMITTER_KINDS = ("gps", "glonass", "galileo", "fixed_point", "trajectory", "beidou", "qzss", "tle")


def link_screen_identity(station_name, transmitter, number, frequency_hz, time):
    """The identity of the screens of a run's link (its realisations' seeds
    follow from it): station_name as in data.txt, transmitter as results.csv
    names it ("gps", "glonass", "galileo", "fixed_point", "trajectory"; of
    orbit files also "beidou", "qzss", "tle"), number the PRN or the link's
    number (of orbit files: the satellite's number within its system, a TLE
    satellite's catalogue number), frequency_hz the carrier, time the
    UTC instant of the step (to the second). Arrays of numbers and times
    broadcast together; for trace_link's screen_identity."""
    if not isinstance(station_name, str):
        raise TypeError(f"station_name: a text, not {type(station_name).__name__}")
    if transmitter not in _TRANSMITTER_KINDS:
        raise ValueError(f"transmitter: one of {', '.join(_TRANSMITTER_KINDS)}, not {transmitter!r}")
    seconds = _instants("time", time).astype("datetime64[s]")
    frequency_hz = _checked("frequency_hz", frequency_hz, "frequency_mhz", 1e-6)
    numbers = _numbers("number", number)
    with np.errstate(invalid="ignore"):
        if not ((numbers >= 0) & (numbers <= 2**31 - 1) & (numbers == np.floor(numbers))).all():
            raise ValueError(f"number: a PRN or link number, a whole number from 0 to 2147483647, not {number!r}")
    numbers, frequencies, instants = _broadcast("number, frequency_hz and time", numbers,
                                                np.asarray(frequency_hz, dtype=float), seconds)
    numbers, frequencies, instants = np.broadcast_arrays(numbers, frequencies, instants)
    identities = np.empty(numbers.shape, dtype=np.uint32)
    for index in np.ndindex(numbers.shape):
        instant = np.datetime_as_string(instants[index], unit="s") + "Z"
        identities[index] = _tavo.link_screen_identity(str(station_name), str(transmitter), int(numbers[index]),
                                                       float(frequencies[index]), instant)
    return identities[()] if identities.shape == () else identities


# ---------------------------------------------------------------------------
# A map


def _require(package, debian_package, needed_by):
    """The package `package`, which `needed_by` returns its results in."""
    try:
        return importlib.import_module(package)
    except ImportError as error:
        raise ImportError(f"tavo.{needed_by} needs the Python package {package} (Debian: {debian_package}), "
                          f"which does not import: {error}", name=package) from error


# Grids the module gives besides those of maps.nc: (name, long name, units).
_MORE_GRIDS = {"local_time": ("solar local time of the ground point", "hour"),
               "layer_active": ("the vertical link crosses irregularities (1) or not (0)", "1")}


def _grid_attributes(scintillation):
    """long_name and units of every grid, those of maps.nc by its own names."""
    attributes = {name: {"long_name": long_name, "units": units}
                  for name, long_name, units in _tavo.map_grid_names(bool(scintillation))}
    attributes.update({name: {"long_name": long_name, "units": units}
                       for name, (long_name, units) in _MORE_GRIDS.items()})
    return attributes


def _axis_coordinates(latitudes, longitudes):
    return {"lat": ("lat", latitudes, {"standard_name": "latitude", "units": "degrees_north"}),
            "lon": ("lon", longitudes, {"standard_name": "longitude", "units": "degrees_east"})}


def tec_map(lat, lon, date, ut, flux, frequency_hz, scintillation=False, *, data_folder=None, threads=None,
            screen_realisations=1):
    """A world map as a map run computes it: the vertical link from every
    point of the grid to 20000 km above it, traced through the model.

    lat, lon: the grid's latitudes and longitudes (degrees; 1-D); date: the
    day (date or datetime; its year and month are those of the model and the
    field); ut: universal time (hours); flux: F10.7; frequency_hz: the carrier
    (Hz); scintillation: also S4 and sigma-phi, the means over
    screen_realisations (1 to 1000) realisations of each point's screen. The corrected geomagnetic
    coordinates and dip latitudes are those of the date, interpolated between
    the five-year epochs around it, as in a map run.

    Returns an xarray Dataset (xarray is required) on the coordinates lat
    and lon, its grids named as in maps.nc, each with its long_name and
    units: tec (1e16 m-2, TEC units), faraday_rotation (degree) and with
    scintillation s4 (1) and sigma_phi (rad); besides them local_time (hour)
    and, with scintillation, layer_active (bool). Its attributes, as the
    global ones of maps.nc: scenario_date, universal_time_h, f107,
    frequency_hz.
    """
    xarray = _require("xarray", "python3-xarray", "tec_map")
    date = _instants("date", date)
    if date.ndim != 0:
        raise TypeError(f"date: one date, not an array of shape {date.shape}")
    year, month, _ = _calendar(date)
    _check_field_years("date", year, data_folder)
    day = _day_of_month(date)
    latitudes = np.ascontiguousarray(np.atleast_1d(_checked("lat", lat, "latitude")), dtype=float)
    longitudes = np.ascontiguousarray(np.atleast_1d(_checked("lon", lon, "longitude")), dtype=float)
    if latitudes.ndim != 1 or longitudes.ndim != 1:
        raise ValueError("lat, lon: one-dimensional arrays of the grid's latitudes and longitudes")
    _checked("lat, lon", latitudes.size * longitudes.size, "map_points")
    ut = _checked_scalar("ut", ut, "ut_hours")
    flux = _checked_scalar("flux", flux, "flux")
    frequency_hz = _checked_scalar("frequency_hz", frequency_hz, "frequency_mhz", 1e-6)
    arrays = _tavo.map_points(latitudes, longitudes, int(year), int(month), int(day), ut, flux,
                              frequency_hz, bool(scintillation), _folder(data_folder), _threads(threads),
                              _checked_realisations(screen_realisations))
    attributes = _grid_attributes(scintillation)
    return xarray.Dataset(
        {name: (("lat", "lon"), values, attributes[name]) for name, values in arrays.items()},
        coords=_axis_coordinates(latitudes, longitudes),
        attrs={"scenario_date": str(np.datetime64(date, "D")), "universal_time_h": float(ut), "f107": float(flux),
               "frequency_hz": float(frequency_hz)})


# ---------------------------------------------------------------------------
# Scenarios


# The tables of scenario.toml in the order the program writes them; the
# two arrays of tables hold one entry each in a run.
_SCENARIO_TABLES = ("project", "ionosphere", "satellites", "carriers", "link_budget", "station", "receiver", "time",
                    "scintillation_series", "map")
_TABLE_ARRAYS = ("satellites", "carriers")
# Keys whose value is a date-time, and the satellites' keys that name a file.
_INSTANT_KEYS = {("time", "start"), ("time", "end"), ("map", "time")}
_FILE_KEYS = ("almanac", "file")
# How a Scenario built in Python is named in the program's messages.
_SCENARIO_NAME = "tavo.Scenario"


def _toml_module():
    try:
        return importlib.import_module("tomllib")
    except ImportError:
        return _require("tomli", "python3-tomli", "Scenario.read")


def _toml_string(text):
    escaped = []
    for character in text:
        if character in '"\\':
            escaped.append("\\" + character)
        elif ord(character) < 0x20 or ord(character) == 0x7F:
            escaped.append(f"\\u{ord(character):04X}")
        else:
            escaped.append(character)
    return '"' + "".join(escaped) + '"'


def _duration_text(seconds):
    """An ISO 8601 duration of hours, minutes and seconds ("PT1H30M"). A part
    of a second or a negative span is written as it is, for the program's
    reader to refuse by its key."""
    seconds = float(seconds)
    if seconds < 0 or seconds != math.floor(seconds):
        return f"PT{seconds!r}S"
    whole = int(seconds)
    hours, rest = divmod(whole, 3600)
    minutes, rest = divmod(rest, 60)
    parts = (f"{hours}H" if hours else "") + (f"{minutes}M" if minutes else "") + (f"{rest}S" if rest else "")
    return "PT" + (parts or "0S")


def _toml_instant(value):
    """A TOML date-time: with its offset when it has one ("Z" for UTC),
    without one when naive (the scale of time.reference)."""
    text = value.isoformat()
    return text[:-6] + "Z" if text.endswith("+00:00") else text


def _scenario_value(where, value):
    """A value of scenario.toml as Python gives it: a number, a boolean, a
    text (a path as text), a date-time, a duration (as ISO 8601 text) or a
    list of these. TypeError naming the key for anything else."""
    if isinstance(value, bool) or isinstance(value, str):
        return value
    if isinstance(value, np.bool_):
        return bool(value)
    if isinstance(value, (int, np.integer)):
        return int(value)
    if isinstance(value, (float, np.floating)):
        return float(value)
    if isinstance(value, os.PathLike):
        return _path(where, value)
    if isinstance(value, _datetime.datetime):
        if hasattr(value, "to_pydatetime"):  # pandas Timestamp
            value = value.to_pydatetime()
        return value
    if isinstance(value, np.datetime64):
        return _datetime.datetime.fromisoformat(str(np.datetime_as_string(value, unit="us")))
    if isinstance(value, _datetime.timedelta):
        return _duration_text(value.total_seconds())
    if isinstance(value, np.timedelta64):
        return _duration_text(value / np.timedelta64(1, "s"))
    if isinstance(value, (list, tuple)):
        return [_scenario_value(where, item) for item in value]
    raise TypeError(f"{where}: a number, a boolean, a text, a date-time, a duration or a list of these, "
                    f"not {type(value).__name__}")


def _scenario_table(name, table):
    """A table as a dict of checked values: None leaves a key out; the
    instants may be ISO text; the files named are made absolute."""
    if not isinstance(table, dict):
        raise TypeError(f"{name}: a dict of the keys of [{name.split('[')[0]}], not {type(table).__name__}")
    values = {}
    for key, value in table.items():
        if not isinstance(key, str):
            raise TypeError(f"{name}: keys are texts, not {key!r}")
        if value is None:
            continue
        where = f"{name}.{key}"
        value = _scenario_value(where, value)
        table_name = name.split("[")[0]
        if (table_name, key) in _INSTANT_KEYS and isinstance(value, str):
            try:
                value = _datetime.datetime.fromisoformat(value)
            except ValueError:
                raise ValueError(f"{where}: an ISO 8601 date-time (2020-01-01T21:00:00Z), not {value!r}") from None
        if table_name == "satellites" and key in _FILE_KEYS and isinstance(value, str) and value:
            value = os.path.abspath(value)
        values[key] = value
    return values


def _toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value) if math.isfinite(value) else ("nan" if math.isnan(value) else
                                                          "inf" if value > 0 else "-inf")
    if isinstance(value, _datetime.datetime):
        return _toml_instant(value)
    if isinstance(value, list):
        return "[" + ", ".join(_toml_value(item) for item in value) + "]"
    return _toml_string(value)


def _toml_text(tables):
    lines = []
    for name, table in tables.items():
        for entry in (table if name in _TABLE_ARRAYS else [table]):
            if lines:
                lines.append("")
            lines.append(f"[[{name}]]" if name in _TABLE_ARRAYS else f"[{name}]")
            lines.extend(f"{key} = {_toml_value(value)}" for key, value in entry.items())
    return "\n".join(lines) + "\n"


def _without_line(message, name):
    """The program's message about a scenario built in Python: the key, not a
    line of a file the user never saw."""
    prefix = f"{name}, line "
    if message.startswith(prefix):
        rest = message[len(prefix):].lstrip("0123456789")
        if rest.startswith(", column "):
            rest = rest[len(", column "):].lstrip("0123456789")
        return name + rest
    return message


class Scenario:
    """The scenario of a run, built with the names of scenario.toml: one
    keyword per table, a dict of its keys (the list of dicts of the arrays of
    tables satellites and carriers, or one dict), in the units of the key
    names (README, "The scenario file scenario.toml"):

        >>> scenario = tavo.Scenario(
        ...     project=dict(name="demo"),
        ...     ionosphere=dict(flux=180.0, scintillations=True),
        ...     satellites=[dict(kind="gps", almanac="almanac_week0038_2020.txt")],
        ...     carriers=[dict(band="L1")],
        ...     station=dict(name="Sao_Luis", latitude_deg=-2.5166667, longitude_deg=-44.3, altitude_m=50.0),
        ...     time=dict(start="2020-01-01T21:00:00Z", end=datetime(2020, 1, 1, 23, 45),
        ...               step=timedelta(minutes=15), reference="UT"))

    Values: numbers, booleans and texts as in the file; time.start, time.end
    and map.time a datetime (pandas Timestamp, numpy datetime64) or ISO 8601
    text, naive ones in the scale of time.reference (UT unless said);
    time.step a timedelta or ISO 8601 text ("PT15M"); a key given None is left
    out (its default). The file names of the satellites (almanac, trajectory
    file) are made absolute from the Python working folder when the Scenario
    is built, so that its runs read the same files from any folder.

    The scenario is checked when it is built by the program's own reader,
    with its limits and messages: a value outside its range, an unknown key,
    a missing table or a file that cannot be read raises ValueError naming
    the key ("station.latitude_deg: latitude 95 is outside -90 to 90
    (degrees)"); a value of no kind scenario.toml has raises TypeError.

    ``Scenario.read(path)`` reads a project's scenario.toml or data.txt (or
    the one its folder holds, as a run chooses); ``write(path)`` writes
    scenario.toml or data.txt (by the file's name), ``to_toml()`` gives the
    text of scenario.toml, ``to_dict()`` the tables, ``replace(...)`` a copy
    with some tables replaced and ``kind`` is "links" or "maps". Run it with
    ``tavo.run(scenario)``. Two scenarios are equal (==) when a run reads
    the same scenario from them.
    """

    def __init__(self, *, project=None, ionosphere=None, satellites=None, carriers=None, link_budget=None,
                 station=None, receiver=None, time=None, map=None, scintillation_series=None):
        given = dict(project=project, ionosphere=ionosphere, satellites=satellites, carriers=carriers,
                     link_budget=link_budget, station=station, receiver=receiver, time=time, map=map,
                     scintillation_series=scintillation_series)
        tables = {}
        for name in _SCENARIO_TABLES:
            table = given[name]
            if table is None:
                continue
            if name in _TABLE_ARRAYS:
                entries = [table] if isinstance(table, dict) else table
                if not isinstance(entries, (list, tuple)):
                    raise TypeError(f"{name}: a list of dicts (or one dict), not {type(table).__name__}")
                tables[name] = [_scenario_table(f"{name}[{k}]", entry) for k, entry in enumerate(entries)]
            else:
                tables[name] = _scenario_table(name, table)
        self._tables = tables
        self._toml = _toml_text(tables)
        try:
            self._kind, notes = _tavo.checked_toml_kind(self._toml, _SCENARIO_NAME, os.getcwd())
        except InputError as error:
            raise ValueError(_without_line(str(error), _SCENARIO_NAME).removeprefix(f"{_SCENARIO_NAME}: ")) from None
        # What the run will take otherwise than given (a flux outside the maps' span), as the run says it.
        for note in notes:
            _warnings.warn(_without_line(note, _SCENARIO_NAME).removeprefix(f"{_SCENARIO_NAME}: "), stacklevel=2)
        # The reader takes the almanac's name; the run reads the file.
        for satellite in tables.get("satellites", []):
            almanac = satellite.get("almanac")
            if isinstance(almanac, str) and almanac and not os.path.isfile(almanac):
                raise ValueError(f"satellites.almanac: {almanac}: no such file")

    @property
    def kind(self) -> str:
        """"links" (a links run) or "maps" (a map run)."""
        return self._kind

    def to_dict(self) -> dict:
        """The tables, as the keywords that build this scenario again."""
        return copy.deepcopy(self._tables)

    def replace(self, **tables) -> "Scenario":
        """A copy with the tables given replaced (a table given None is left out)."""
        return Scenario(**{**self.to_dict(), **tables})

    def to_toml(self) -> str:
        """The text of the scenario's scenario.toml."""
        return self._toml

    def write(self, path, *, overwrite=False) -> None:
        """Writes the scenario to `path`: scenario.toml for a name ending in
        .toml, data.txt's records for a name ending in .txt (data.txt, where
        it can express the scenario: an angle that is not a whole number of
        arc-seconds is refused, ValueError naming its key). An existing file
        is kept (FileExistsError) unless overwrite=True."""
        path = Path(_path("path", path))
        if path.suffix == ".toml":
            text = self._toml
        elif path.suffix == ".txt":
            try:
                text = _tavo.data_text_of_toml_text(self._toml, _SCENARIO_NAME)
            except InputError as error:
                raise ValueError(f"{path}: {str(error).removeprefix(f'{_SCENARIO_NAME}: ')}") from None
        else:
            raise ValueError(f"path: a scenario.toml (.toml) or a data.txt (.txt), not {path.name!r}")
        if path.exists() and not overwrite:
            raise FileExistsError(f"{path}: exists already; it is kept (overwrite=True replaces it)")
        path.write_text(text, encoding="utf-8")

    @classmethod
    def read(cls, path) -> "Scenario":
        """The scenario of a project: `path` a scenario.toml (any name ending
        in .toml), a data.txt, or a project folder (its scenario.toml or
        data.txt, as a run chooses: both present must give the same
        scenario). Checked as a run checks it (InputError with the program's
        message: the file, the line, the key). File names in the file are
        looked for as the program looks for them started from the Python
        working folder (there, then in the project folder) and kept absolute."""
        path = Path(_path("path", path))
        if path.is_dir():
            project = os.path.join(path, "")
            _tavo.checked_project_kind(project, False)  # both files, when both are there
            path = Path(_tavo.scenario_file_of(project)[0])
        project = os.path.join(path.parent, "")
        if path.suffix == ".toml":
            try:
                text = path.read_text(encoding="utf-8")
            except OSError as error:
                raise InputError(f"{path}: cannot be read ({error.strerror or error})") from None
            _tavo.checked_toml_kind(text, str(path), project)  # the program's messages, by the file's lines
        elif path.name == "data.txt":
            _tavo.checked_project_kind(project, True)
            text = _tavo.toml_text_of_data(project)
        else:
            raise ValueError(f"path: a scenario.toml (.toml), a data.txt or a project folder, not {str(path)!r}")
        tables = _toml_module().loads(text)
        for satellite in tables.get("satellites", []):
            for key in _FILE_KEYS:
                if isinstance(satellite.get(key), str):
                    satellite[key] = os.path.abspath(_tavo.located_file(satellite[key], project))
        return cls(**tables)

    def __eq__(self, other):
        """The same scenario as a run reads it (a time at zero offset is the
        same time without one, 3 the same as 3.0)."""
        return isinstance(other, Scenario) and (
            self._toml == other._toml or _tavo.same_toml_scenario(self._toml, other._toml, _SCENARIO_NAME))

    def __repr__(self):
        return "tavo.Scenario(" + ", ".join(f"{name}={table!r}" for name, table in self._tables.items()) + ")"


# ---------------------------------------------------------------------------
# A whole run


def run(scenario, folder=None, *, threads=None, quiet=True, data_folder=None):
    """Runs a scenario as the program runs it and returns its records: a
    links run's as a pandas DataFrame with the columns of results.csv
    (time_utc as times), a map run's as an xarray Dataset like maps.nc (as
    read_results reads them).

    scenario: a tavo.Scenario, or a project folder (str or os.PathLike),
    which is run in place as ``tavo -d PROJECT_FOLDER`` runs it from the
    Python working folder (the file names of its data.txt are the project
    folder's).
    folder: with a Scenario, the project folder (made when missing) the run
    writes every file into, as ``tavo -d FOLDER`` writes them, beginning with
    the scenario as FOLDER/scenario.toml (an earlier, different
    scenario.toml there is kept as scenario.toml.bak). A data.txt there is
    kept: the project runs as it is when it holds the same scenario, and
    is refused, nothing written, when not. Without a folder the run is made
    in memory and writes no file: the same records as from the files.
    threads: threads that compute the links or map points (default: every
    core); quiet: print nothing (the console blocks of the links and map
    points are left out, as with --quiet; the files are the same);
    data_folder: the program folder whose CCIR/ and geophysical data/
    (coastlines too) the run reads, by default default_data_folder().

    The run does not change the process's working folder. On the main
    thread, Ctrl-C (SIGINT) stops it where its files are whole, as it stops
    the program, and raises KeyboardInterrupt (SIGTERM: the files whole, the
    signal goes on to Python); Python's handlers are back after the run, and
    a second Ctrl-C reaches them. Runs on other threads take no signal.
    Runs from several threads at once are safe, each into its own folder
    (a second run into a folder in use is refused). The GIL is
    released while it computes. The keyword working_folder of earlier
    versions is gone: every path the run reads is named by the Scenario, the
    project or data_folder. Raises InputError with the program's message when
    an input cannot be read.
    """
    data = os.path.abspath(_folder(data_folder))
    threads = _threads(threads)
    if isinstance(scenario, Scenario):
        if folder is None:
            return _run_in_memory(scenario, data, threads, bool(quiet))
        project = os.path.abspath(_path("folder", folder))
        with _folder_in_use(project):
            _place_scenario(scenario, project)
            kind = _tavo.run(project, data, threads, bool(quiet), _on_main_thread())
        return _read_results(Path(project), kind, check_age=False)
    if not isinstance(scenario, (str, os.PathLike)):
        raise TypeError(f"scenario: a tavo.Scenario or a project folder (str or os.PathLike), "
                        f"not {type(scenario).__name__}")
    if folder is not None:
        raise TypeError("folder: a project folder runs in place; give a tavo.Scenario (Scenario.read) to run it "
                        "into another folder")
    project = os.path.abspath(_path("scenario", scenario))
    with _folder_in_use(project):
        kind = _tavo.run(project, data, threads, bool(quiet), _on_main_thread())
    # This run has just read its scenario and written its results: they are its own whatever the file times say.
    return _read_results(Path(project), kind, check_age=False)


def _on_main_thread():
    """Whether the run may take SIGINT and SIGTERM for its time: the
    handlers are the process's, Python's are on its main thread."""
    return threading.current_thread() is threading.main_thread()


def _run_in_memory(scenario, data_folder, threads, quiet):
    """The records of a run of `scenario` made in memory, no file written:
    the rows results.csv would hold as a DataFrame (as read_results reads the
    file), or the maps.nc the map run would write, read from its bytes as
    read_results reads the file. The console blocks are never printed, so
    `quiet` changes nothing here."""
    kind, *records = _tavo.run_in_memory(scenario.to_toml(), "scenario.toml", data_folder, threads, _on_main_thread())
    if kind == "links":
        pandas = _require("pandas", "python3-pandas", "run")
        columns, = records
        return _typed_results_columns(pandas.DataFrame({name: _as_in_text(values) for name, _, values in columns}))
    xarray = _require("xarray", "python3-xarray", "run")
    if kind == "maps":
        netcdf4 = _require("netCDF4", "python3-netcdf4", "run")
        maps, = records
        _tavo.acquire_netcdf_lock()
        try:
            # Loading closes the dataset of the bytes.
            dataset = netcdf4.Dataset("maps.nc", memory=maps)
            return xarray.load_dataset(xarray.backends.NetCDF4DataStore(dataset)).isel(time=0)
        finally:
            _tavo.release_netcdf_lock()
    grids, latitudes, longitudes = records
    attributes = _grid_attributes(True)
    shape = (latitudes.size, longitudes.size)
    return xarray.Dataset({name: (("lat", "lon"), values.astype(float).reshape(shape), attributes[name])
                           for name, values in grids.items()},
                          coords=_axis_coordinates(latitudes.astype(float), longitudes.astype(float)))


def _as_in_text(values):
    """A column of records as results.csv's reader takes it from the file's
    text: whole numbers (written without a point) as integers, numbers
    written as texts (PRNs, link numbers) as numbers."""
    if isinstance(values, np.ndarray):
        whole = np.isfinite(values).all() and (values == np.round(values)).all() and (np.abs(values) < 1e15).all()
        return values.astype(np.int64) if values.size and whole else values
    if values and all(text.isdigit() for text in values):
        return np.array([int(text) for text in values], dtype=np.int64)
    return np.array(values, dtype=object)


def _place_scenario(scenario, folder):
    """`folder` (made when missing) holding `scenario` as its scenario.toml;
    an earlier, different scenario.toml there is kept as scenario.toml.bak. A
    data.txt there is left as it is: when it holds this scenario the project
    runs as it is, else nothing is written (a run would refuse the two)."""
    os.makedirs(folder, exist_ok=True)
    data = Path(folder) / "data.txt"
    if data.exists():
        try:
            same = Scenario.read(data) == scenario
        except (InputError, ValueError):
            same = False
        if same:
            return
        raise InputError(f"{data}: holds another scenario than the one given, which would stand beside it as "
                         "scenario.toml; nothing was written (remove data.txt, or run into another folder)")
    path = Path(folder) / "scenario.toml"
    text = scenario.to_toml()
    if path.exists():
        if path.read_text(encoding="utf-8") == text:
            return
        os.replace(path, path.with_name("scenario.toml.bak"))
    path.write_text(text, encoding="utf-8")


# The project folders this process runs in now. The program's lock on a
# folder refuses a second process; this refuses a second thread before it
# replaces the scenario.toml of a run going on there.
_FOLDERS_IN_USE = set()
_FOLDERS_LOCK = threading.Lock()


@contextlib.contextmanager
def _folder_in_use(folder):
    key = os.path.realpath(folder)
    with _FOLDERS_LOCK:
        if key in _FOLDERS_IN_USE:
            raise InputError(f"{folder}: another run of this process is going on in it; one run of a project at a time")
        _FOLDERS_IN_USE.add(key)
    try:
        yield
    finally:
        with _FOLDERS_LOCK:
            _FOLDERS_IN_USE.discard(key)


# The map tables of a map run and the names of their grids in maps.nc.
_MAP_TABLES = {"TEC map.txt": "tec", "s4 map.txt": "s4", "phase_scint map.txt": "sigma_phi"}
# The files of each kind of run that read_results reads, the first found.
_RESULT_FILES = {"links": ["results.csv"], "maps": ["maps.nc", *_MAP_TABLES]}


def _read_map_table(path):
    """Latitudes, longitudes and values of a map table: two lines of start,
    step and count (latitude, then longitude), then one row per latitude. A
    table with fewer rows than its axes say is that of a run that did not end."""
    lines = Path(path).read_text(encoding="latin-1").splitlines()
    axes = []
    for line in lines[:2]:
        start, step, count = line.split()
        axes.append(np.float32(start) + np.arange(int(count), dtype=np.float32) * np.float32(step))
    if len(axes) < 2:
        raise InputError(f"{path}: no axis lines (start, step and count of the latitudes, then of the longitudes)")
    rows = [row.split() for row in lines[2:] if row.strip()]
    if len(rows) != len(axes[0]) or any(len(row) != len(axes[1]) for row in rows):
        raise InputError(f"{path}: {len(rows)} rows where its axes say {len(axes[0])} of {len(axes[1])} values: "
                         "the map of a run that did not end")
    values = np.array(rows, dtype=float)
    return axes[0].astype(float), axes[1].astype(float), values


def _read_results_csv(path):
    """results.csv as a pandas DataFrame: time_utc as times, layer_active as booleans."""
    pandas = _require("pandas", "python3-pandas", "read_results")
    return _typed_results_columns(pandas.read_csv(path, float_precision="round_trip"))


def _typed_results_columns(table):
    """results.csv's columns as their kinds: time_utc as times, layer_active as booleans."""
    pandas = _require("pandas", "python3-pandas", "read_results")
    table["time_utc"] = pandas.to_datetime(table["time_utc"])
    if "layer_active" in table:
        table["layer_active"] = table["layer_active"].astype(bool)
    return table


def _read_maps(folder, found):
    """A map run's grids as an xarray Dataset: maps.nc, or the map tables of
    a program built without NetCDF."""
    xarray = _require("xarray", "python3-xarray", "read_results")
    if found.name == "maps.nc":
        _require("netCDF4", "python3-netcdf4", "read_results")
        # The grids of one instant, on the time axis of maps.nc. The netCDF-C
        # library is not safe from several threads: a run of another thread
        # may be writing its maps.nc meanwhile.
        _tavo.acquire_netcdf_lock()
        try:
            return xarray.load_dataset(found, engine="netcdf4").isel(time=0)
        finally:
            _tavo.release_netcdf_lock()
    attributes = _grid_attributes(True)
    grids, latitudes, longitudes = {}, None, None
    for table, name in _MAP_TABLES.items():
        if (folder / table).exists():
            latitudes, longitudes, values = _read_map_table(folder / table)
            grids[name] = (("lat", "lon"), values, attributes[name])
    return xarray.Dataset(grids, coords=_axis_coordinates(latitudes, longitudes))


def read_results(project_folder, kind=None):
    """The results of the last run of `project_folder`, of either kind:

    - a links run: its results.csv (one row per visible link and time step,
      the columns of docs/results.md) as a pandas DataFrame (pandas is
      required);
    - a map run: its grids as an xarray Dataset (xarray and netCDF4 are
      required): maps.nc, with its names and units (tec, faraday_rotation,
      s4, sigma_phi), or without it the map tables (tec, s4, sigma_phi).

    kind: "links" or "maps" reads that kind only; without it, the kind whose
    files the folder holds (both kinds at once are refused: say which).
    Results older than the project's data.txt belong to an earlier scenario
    and are refused (InputError), as are map tables cut short by a run that
    did not end; run the project again.
    """
    return _read_results(Path(_path("project_folder", project_folder)), kind, check_age=True)


def _read_results(folder, kind, check_age):
    if kind is not None and kind not in _RESULT_FILES:
        raise ValueError(f"kind must be 'links' or 'maps' (got {kind!r})")
    found = {}
    for run_kind, names in _RESULT_FILES.items():
        present = [folder / name for name in names if (folder / name).exists()]
        if present and kind in (None, run_kind):
            found[run_kind] = present[0]
    if not found:
        expected = " or ".join(_RESULT_FILES[kind]) if kind else "results.csv, maps.nc or map table (TEC map.txt)"
        raise InputError(f"{folder}: no {expected} in the project folder")
    if len(found) > 1:
        raise InputError(f"{folder}: both {found['links'].name} (a links run) and {found['maps'].name} (a map run): "
                         "read_results(..., kind='links' or 'maps') says which")
    (run_kind, path), = found.items()
    scenario = folder / "data.txt"
    if check_age and scenario.exists() and path.stat().st_mtime_ns < scenario.stat().st_mtime_ns:
        raise InputError(f"{path}: older than {scenario}, the results of an earlier scenario; "
                         "run the project again")
    if run_kind == "links":
        return _read_results_csv(path)
    return _read_maps(folder, path)
