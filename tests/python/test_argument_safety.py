"""Random, extreme and non-finite arguments thrown at every public function
of the module (Hypothesis): no call may end the process, hang, return NaN
where a value was computed, or raise anything but a ValueError or TypeError
that names one of its arguments.

The calls run in a child interpreter (this file run as a script), which
writes each call to a log before making it: an abort of the child (a C++
library ending the process) or a hang is reported with the call that did it.
"""

import math
import os
import subprocess
import sys
from pathlib import Path


# Examples per function: enough to reach every argument's edges, few enough
# for the whole test to take well under a minute (a traced link costs up to
# a tenth of a second).
EXAMPLES = int(os.environ.get("TAVO_SAFETY_EXAMPLES", "250"))
CHILD_TIMEOUT_S = 240


def test_no_argument_ends_the_interpreter_hangs_or_gives_nan(tmp_path):
    log = tmp_path / "calls.log"
    try:
        child = subprocess.run([sys.executable, __file__, str(log), str(EXAMPLES)], capture_output=True, text=True,
                               timeout=CHILD_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"no end after {CHILD_TIMEOUT_S} s; the last call was:\n{last_call(log)}") from None
    assert child.returncode == 0, (f"exit status {child.returncode}; the last call was:\n{last_call(log)}\n"
                                   f"standard error:\n{child.stderr[-4000:]}")
    assert "functions checked:" in child.stdout, child.stdout


def last_call(log: Path) -> str:
    calls = [line.strip() for line in (log.read_text().splitlines() if log.exists() else []) if line.startswith("  ")]
    return calls[-1] if calls else "(none)"


# ---------------------------------------------------------------------------
# The child


def child(log_path, examples):
    import traceback
    import warnings

    import numpy as np
    from hypothesis import HealthCheck, given, settings
    from hypothesis import strategies as st

    import tavo

    warnings.simplefilter("ignore")  # a flux used at the bound of the maps warns; not a failure
    log_file = open(log_path, "w", buffering=1)
    last = [""]

    class Log:
        """The log of the calls; the last one names a failing call."""

        @staticmethod
        def write(text):
            if text.startswith("  "):
                last[0] = text.strip()
            log_file.write(text)

    log = Log()
    nan, inf = math.nan, math.inf
    wild = [nan, inf, -inf, 0.0, -0.0, 1e-300, -1e-300, 1e300, -1e300, 5e-324, 2.0 ** 31, -(2.0 ** 31)]
    wrong = st.sampled_from(["x", None, 1j, [1.0, "a"], b"1", object()])

    limits = {row["key"]: row for row in tavo.input_limits()}

    def reals(key, scale=1.0):
        """Mostly values within the range of the row `key` of the table of
        input limits (in the argument's unit: the row's divided by `scale`),
        so that the engines run; its edges, values just outside, the
        extremes of a real and NaN."""
        low, high = limits[key]["low"] / scale, limits[key]["high"] / scale
        if limits[key]["whole"]:
            inside = st.integers(math.ceil(low), math.floor(high)).map(float)
        else:
            inside = st.floats(low, high)
        span = high - low
        edges = [low, high, low - 1e-9 * max(1.0, abs(low)), high + 1e-9 * max(1.0, abs(high)),
                 low - span, high + span, low + 0.5]
        return st.one_of(*[inside] * 12, st.sampled_from(edges + wild), st.floats(allow_nan=True, allow_infinity=True))

    def argument(key, scale=1.0, arrays=True):
        """A number, sometimes a short array of them, sometimes no number at all."""
        number = reals(key, scale)
        options = [number] * 12 + [wrong]
        if arrays:
            options.append(st.lists(number, min_size=1, max_size=3).map(np.array))
        return st.one_of(*options)

    whole_months = st.one_of(st.integers(1, 12), st.integers(1, 12), argument("month"))
    years = st.one_of(st.none(), argument("year", arrays=False))
    threads = st.one_of(st.none(), st.none(), st.sampled_from([0, -1, 1, 2, 10 ** 6, 2.5, nan, "2"]))
    times = st.one_of(st.datetimes(min_value=__import__("datetime").datetime(1900, 1, 1),
                                   max_value=__import__("datetime").datetime(2100, 1, 1)),
                      st.sampled_from(["2020-01-01T22:00", "not a time", "NaT", 2020.5, None,
                                       np.datetime64("NaT"), "1500-01-01"]))

    outcomes = {}

    def settle(name, call, names, allowed_nan=lambda result: {}):
        """Makes `call`, logged first; checks what it gives."""
        log.write(f"{name}: {names}\n")
        counts = outcomes.setdefault(name, [0, 0])
        try:
            result = call()
            counts[0] += 1
        except (ValueError, TypeError) as error:
            counts[1] += 1
            if os.environ.get("TAVO_SAFETY_DEBUG"): print(name, error, file=sys.stderr)
            # "flux: ...", "frequency_hz 1000: ...", "station.latitude_deg: ...", "lat, lon: ...".
            named = [item.split()[0].split(".")[0] for item in str(error).split(":")[0].split(", ") if item]
            assert named and all(argument in names for argument in named), \
                f"{name}: {type(error).__name__} names no argument of {sorted(names)}: {error}, by {last[0]}"
            return
        except tavo.InputError as error:
            # A path that names no project or orbit file, or a time outside the
            # file's records: the program's own failure.
            assert "project_folder" in names or "source" in names, f"{name}: InputError {error}, by {last[0]}"
            return
        if hasattr(result, "data_vars"):  # an xarray Dataset
            values = [(key, result[key].values) for key in result.data_vars]
        else:
            values = result.items() if isinstance(result, dict) else [("result", result)]
        excused = allowed_nan(result)
        for key, value in values:
            if key == "path" or isinstance(value, str):
                continue
            array = np.asarray(value, dtype=float)
            mask = np.isnan(array)
            if key in excused:
                mask &= ~np.broadcast_to(excused[key], mask.shape)
            assert not mask.any(), f"{name}: NaN in {key} = {value} of a computed value, by {last[0]}"

    relaxed = settings(max_examples=examples, deadline=None, database=None,
                       suppress_health_check=list(HealthCheck))
    checked = []

    def prop(function):
        checked.append(function.__name__)
        return relaxed(function)

    @prop
    @given(argument("height_km"), argument("latitude"), argument("longitude"), whole_months, argument("flux"),
           argument("ut_hours"), years, threads)
    def electron_density(h, lat, lon, month, flux, ut, year, thread_count):
        names = {"height_km", "lat", "lon", "month", "flux", "ut", "year", "threads"}
        log.write(f"  electron_density({h!r}, {lat!r}, {lon!r}, {month!r}, {flux!r}, {ut!r}, {year!r}, "
                  f"threads={thread_count!r})\n")
        settle("electron_density", lambda: tavo.electron_density(h, lat, lon, month, flux, ut, year,
                                                                  threads=thread_count), names)

    @prop
    @given(argument("latitude"), argument("longitude"), whole_months, argument("flux"), argument("ut_hours"), years,
           st.sampled_from(["profile", "vertical_tec"]))
    def profile_and_vertical_tec(lat, lon, month, flux, ut, year, which):
        names = {"lat", "lon", "month", "flux", "ut", "year", "threads"}
        log.write(f"  {which}({lat!r}, {lon!r}, {month!r}, {flux!r}, {ut!r}, {year!r})\n")
        settle(which, lambda: getattr(tavo, which)(lat, lon, month, flux, ut, year), names)

    @prop
    @given(argument("altitude_km"), argument("latitude"), argument("longitude"),
           st.one_of(st.floats(1900, 2030), argument("year")))
    def field(alt, lat, lon, year):
        log.write(f"  field({alt!r}, {lat!r}, {lon!r}, {year!r})\n")
        settle("field", lambda: tavo.field(alt, lat, lon, year), {"alt_km", "lat", "lon", "year"})

    @prop
    @given(argument("latitude"), argument("longitude"), years, st.sampled_from(["corrected_geomagnetic", "dip_latitude"]))
    def geomagnetic_coordinates(lat, lon, year, which):
        log.write(f"  {which}({lat!r}, {lon!r}, {year!r})\n")
        settle(which, lambda: getattr(tavo, which)(lat, lon, year), {"lat", "lon", "year"})

    @prop
    @given(argument("week_seconds"), st.sampled_from(["galileo", 5, None, "no_such_almanac.txt"]))
    def satellite_positions(week_seconds, almanac):
        log.write(f"  satellite_positions({almanac!r}, {week_seconds!r})\n")
        settle("satellite_positions", lambda: tavo.satellite_positions(almanac, week_seconds),
               {"times", "source"})

    @prop
    @given(st.one_of(times, st.lists(times, min_size=1, max_size=3)),
           st.sampled_from(["galileo", 5, None, "no_such_orbits.sp3",
                            str(Path(os.environ["TAVO_SOURCE_DIR"]) / "tests/orbits/data/brdc1820.10n")]))
    def satellite_positions_at_instants(instants, source):
        log.write(f"  satellite_positions({source!r}, {instants!r})\n")
        settle("satellite_positions_at_instants", lambda: tavo.satellite_positions(source, instants),
               {"times", "source"})

    receivers = st.builds(
        tavo.Receiver, **{name: reals(name) for name in tavo.Receiver.__dataclass_fields__})
    stations = st.builds(tavo.Station, reals("latitude"), reals("longitude"), reals("station_altitude_m", 1000.0),
                         reals("mask_angle_deg"))
    transmitters = st.one_of(
        st.builds(lambda lat, lon, alt: tavo.Transmitter(latitude_deg=lat, longitude_deg=lon, altitude_km=alt),
                  argument("latitude"), argument("longitude"), argument("transmitter_altitude_km")),
        st.builds(lambda el, az, alt, v: tavo.Transmitter(elevation_deg=el, azimuth_deg=az, altitude_km=alt,
                                                          velocity_m_s=v),
                  argument("elevation_deg"), argument("azimuth_deg"), argument("transmitter_altitude_km"),
                  st.one_of(st.none(), st.lists(reals("velocity_m_s"), min_size=3, max_size=3),
                            argument("velocity_m_s"))))

    def not_visible(result):
        """The effects of a link below the mask are NaN; the Doppler shift
        without a transmitter velocity too."""
        hidden = ~np.asarray(result["visible"], dtype=bool)
        return {name: hidden for name in result if name not in ("visible", "elevation_deg", "azimuth_deg",
                                                                "distance_m", "local_time_h")}

    @prop
    @given(stations, transmitters, times, argument("frequency_mhz", 1e-6), argument("flux"), st.booleans(), receivers,
           argument("transmitted_power_w", arrays=False), argument("atmospheric_losses_db", arrays=False), threads)
    def trace_link(station, transmitter, time, frequency_hz, flux, scintillation, receiver, power, losses,
                   thread_count):
        names = {"station", "transmitter", "time", "frequency_hz", "flux", "receiver", "transmitted_power_w",
                 "atmospheric_losses_db", "threads"}
        log.write(f"  trace_link({station!r}, {transmitter!r}, {time!r}, {frequency_hz!r}, {flux!r}, "
                  f"{scintillation!r}, {receiver!r}, {power!r}, {losses!r}, {thread_count!r})\n")

        def allowed(result):
            excused = not_visible(result)
            if transmitter.velocity_m_s is None:
                excused["doppler_hz"] = True
            # A line that does not rise through the 350 km shell (a transmitter
            # below it, a station above it) has no pierce point. The sphere of
            # the shell and the ellipsoid of the altitudes differ by up to 22 km.
            no_crossing = ((np.asarray(transmitter.altitude_km, dtype=float) <= 350.0 + 22.0)
                           | (float(station.altitude_km) >= 350.0 - 22.0))
            for name in ("pierce_latitude_deg", "pierce_longitude_deg", "pierce_vertical_tec_tecu", "mapping_factor"):
                excused[name] = excused.get(name, False) | no_crossing
            return excused
        settle("trace_link", lambda: tavo.trace_link(
            station=station, transmitter=transmitter, time=time, frequency_hz=frequency_hz, flux=flux,
            scintillation=scintillation, receiver=receiver, transmitted_power_w=power, atmospheric_losses_db=losses,
            threads=thread_count), names, allowed)

    # Random links rarely cross an active scintillation layer: this one does
    # (the demo's station near the magnetic equator, an hour after sunset),
    # so that the carrier and the receiver reach the phase library.
    @prop
    @given(argument("frequency_mhz", 1e-6), argument("flux"), receivers, argument("elevation_deg"))
    def scintillating_link(frequency_hz, flux, receiver, elevation):
        log.write(f"  trace_link(scintillation=True, frequency_hz={frequency_hz!r}, flux={flux!r}, {receiver!r}, "
                  f"elevation_deg={elevation!r})\n")
        settle("trace_link", lambda: tavo.trace_link(
            station=tavo.Station(-2.52, -44.3), transmitter=tavo.Transmitter(elevation_deg=elevation, azimuth_deg=120.0),
            time="2020-01-01T23:00", frequency_hz=frequency_hz, flux=flux, scintillation=True, receiver=receiver),
            {"frequency_hz", "flux", "receiver", "transmitter"},
            lambda result: {**not_visible(result), "doppler_hz": True})

    # Short series only: each screen of the drift is one more screen propagated.
    @prop
    @given(st.sampled_from([0.0, -1.0, nan, inf, 0.01, 0.5, 1e9, "2", None]),
           st.sampled_from([0.0, -5.0, nan, inf, 100.0, 250.5, 1e6, "2", None]), argument("elevation_deg"))
    def scintillation_series(duration, rate, elevation):
        log.write(f"  scintillation_series(duration_s={duration!r}, sample_rate_hz={rate!r}, "
                  f"elevation_deg={elevation!r})\n")
        settle("scintillation_series", lambda: tavo.scintillation_series(
            station=tavo.Station(-2.52, -44.3), transmitter=tavo.Transmitter(elevation_deg=elevation, azimuth_deg=120.0),
            time="2020-01-01T23:00", frequency_hz=1575.42e6, flux=180.0, duration_s=duration, sample_rate_hz=rate),
            {"duration_s", "sample_rate_hz", "transmitter"})

    @prop
    @given(st.one_of(st.text(max_size=8), wrong), st.sampled_from(["gps", "glonass", "trajectory", "GPS", "", 5]),
           st.one_of(st.integers(-5, 40), st.sampled_from([2 ** 31, 2.5, nan]), wrong),
           argument("frequency_mhz", 1e-6), times, st.one_of(st.none(), st.integers(-3, 2 ** 33), wrong),
           # within the range only a few: each realisation is one more screen propagated
           st.one_of(st.integers(-1, 3), st.sampled_from([1000.5, 1001, 2.5, nan, inf, "2", None])))
    def screen_identities(station, kind, number, frequency_hz, time, identity, realisations):
        log.write(f"  link_screen_identity({station!r}, {kind!r}, {number!r}, {frequency_hz!r}, {time!r}); "
                  f"trace_link(screen_identity={identity!r}, screen_realisations={realisations!r})\n")
        settle("link_screen_identity", lambda: {"identity": np.asarray(tavo.link_screen_identity(
            station, kind, number, frequency_hz, time), dtype=float)},
            {"station_name", "transmitter", "number", "frequency_hz", "time"})
        settle("trace_link", lambda: tavo.trace_link(
            station=tavo.Station(-2.52, -44.3), transmitter=tavo.Transmitter(elevation_deg=60.0, azimuth_deg=120.0),
            time="2020-01-01T23:00", frequency_hz=1575.42e6, flux=180.0, scintillation=True,
            screen_identity=identity, screen_realisations=realisations),
            {"screen_identity", "screen_realisations"}, lambda result: {"doppler_hz": True})

    @prop
    @given(st.lists(reals("latitude"), min_size=1, max_size=2), st.lists(reals("longitude"), min_size=1, max_size=2),
           times, argument("ut_hours", arrays=False), argument("flux", arrays=False),
           argument("frequency_mhz", 1e-6, arrays=False), st.booleans())
    def tec_map(lat, lon, date, ut, flux, frequency_hz, scintillation):
        log.write(f"  tec_map({lat!r}, {lon!r}, {date!r}, {ut!r}, {flux!r}, {frequency_hz!r}, {scintillation!r})\n")
        settle("tec_map", lambda: tavo.tec_map(lat, lon, date, ut, flux, frequency_hz, scintillation),
               {"lat", "lon", "date", "ut", "flux", "frequency_hz", "threads"})

    @prop
    @given(times, argument("flux", arrays=False), argument("height_km"), argument("latitude"), argument("longitude"),
           st.one_of(st.none(), argument("ut_hours")), argument("altitude_km"),
           st.one_of(st.floats(1900, 2030), argument("year", arrays=False)), threads)
    def model_objects(time, flux, h, lat, lon, ut, alt, year, thread_count):
        log.write(f"  Ionosphere({time!r}, {flux!r}) at {h!r}, {lat!r}, {lon!r}, ut={ut!r}; MagneticField({year!r}) at "
                  f"{alt!r}; CorrectedGeomagnetic({year!r}); threads={thread_count!r}\n")
        names = {"time", "flux", "height_km", "lat", "lon", "ut", "threads"}
        settle("Ionosphere.electron_density",
               lambda: tavo.Ionosphere(time, flux).electron_density(h, lat, lon, ut, threads=thread_count), names)
        settle("Ionosphere.profile", lambda: tavo.Ionosphere(time, flux).profile(lat, lon, ut), names)
        settle("Ionosphere.vertical_tec", lambda: tavo.Ionosphere(time, flux).vertical_tec(lat, lon, ut), names)
        settle("Ionosphere.dip_latitude", lambda: tavo.Ionosphere(time, flux).dip_latitude(lat, lon), names)
        settle("MagneticField.field", lambda: tavo.MagneticField(year).field(alt, lat, lon),
               {"date", "alt_km", "lat", "lon"})
        settle("CorrectedGeomagnetic.coordinates", lambda: tavo.CorrectedGeomagnetic(year).coordinates(lat, lon),
               {"date", "year", "lat", "lon"})

    @prop
    @given(st.sampled_from([None, 5, b"x", "no_such_project", "a\0b"]), threads)
    def run_and_read_results(folder, thread_count):
        log.write(f"  run({folder!r}, threads={thread_count!r})\n")
        settle("run", lambda: tavo.run(folder, threads=thread_count), {"scenario", "project_folder", "threads"})
        settle("read_results", lambda: tavo.read_results(folder), {"project_folder"})

    failures = []
    for test in (electron_density, profile_and_vertical_tec, field, geomagnetic_coordinates, satellite_positions,
                 trace_link, scintillating_link, screen_identities, tec_map, model_objects, run_and_read_results):
        try:
            test()
        except Exception as error:  # the falsifying example is in the message
            failures.append("".join(traceback.format_exception(error))[-6000:])
    if failures:
        print("\n\n".join(failures), file=sys.stderr)
        sys.exit(1)
    public = {name for name in tavo.__all__ if callable(getattr(tavo, name)) and name[0].islower()}
    covered = {"electron_density", "profile", "vertical_tec", "field", "corrected_geomagnetic", "dip_latitude",
               "satellite_positions", "trace_link", "link_screen_identity", "tec_map", "run", "read_results",
               "scintillation_series"}
    missing = public - covered - {"default_data_folder", "input_limits"}  # no arguments
    if missing:
        print(f"public functions no property covers: {sorted(missing)}", file=sys.stderr)
        sys.exit(1)
    print("functions checked:", ", ".join(checked))
    print("calls computed / refused:", ", ".join(f"{name} {done}/{refused}" for name, (done, refused) in outcomes.items()))


if __name__ == "__main__":
    child(sys.argv[1], int(sys.argv[2]))
