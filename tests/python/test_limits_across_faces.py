"""One value, one answer: data.txt, tavo-query and the module refuse, or
warn about and use at a bound, the same values with the same words, those of
the table of input limits."""

import re
import subprocess
import warnings

import pytest

import tavo

from conftest import STAGE_BIN

# A short links run: one geostationary transmitter seen from the demo's
# station, one time step, no scintillations; each case changes one line.
SCENARIO = """#fixed_point
0 -40 35786
#frequency
L1
#receiver
1
1
Sao_Luis
static
-2 -31 0 -44 -18 0 50.0
Standard Isotropic Pattern assumed
10.0
20.0 0.122 0.0 1.91 2.5
293.0523 10.0 0.1
0.01 10.0 3.0
#flux_number
180.0
#time
wednesday 1 1 2020 21 0 0
wednesday 1 1 2020 21 0 0
0 15 0
#UT
"""

STATION = tavo.Station(-2.5, -44.3, 0.05, 10.0)
GEOSTATIONARY = tavo.Transmitter(latitude_deg=0.0, longitude_deg=-40.0, altitude_km=35786.0)


def link(**changes):
    arguments = dict(station=STATION, transmitter=GEOSTATIONARY, time="2020-01-01T21:00", frequency_hz=1575.42e6,
                     flux=180.0)
    arguments.update(changes)
    return lambda: tavo.trace_link(**arguments)


# name, the line of data.txt changed (old, new) or None, tavo-query's
# arguments or None, the module's call and the argument it names or None,
# refused (True) or warned about, the words.
CASES = [
    ("flux_0", ("#flux_number\n180.0", "#flux_number\n0"), "vtec 10 0 3 0 12",
     (lambda: tavo.vertical_tec(10, 0, 3, 0, 12), "flux"), True,
     "solar flux F10.7 0 is outside 1 to 1000 (solar flux units)"),
    ("flux_50", ("#flux_number\n180.0", "#flux_number\n50"), "vtec 10 0 3 50 12",
     (lambda: tavo.vertical_tec(10, 0, 3, 50, 12), "flux"), False,
     "solar flux F10.7 50 is outside 65 to 193 (solar flux units), the span the models take: used as 65"),
    ("flux_250", ("#flux_number\n180.0", "#flux_number\n250"), "density 300 10 0 3 250 12",
     (lambda: tavo.electron_density(300, 10, 0, 3, 250, 12), "flux"), False,
     "solar flux F10.7 250 is outside 65 to 193 (solar flux units), the span the models take: used as 193"),
    ("latitude_95", ("0 -40 35786", "95 -40 35786"), "cgm 95 10",
     (lambda: tavo.corrected_geomagnetic(95, 10), "lat"), True, "latitude 95 is outside -90 to 90 (degrees)"),
    ("longitude_400", ("0 -40 35786", "0 400 35786"), "dip 10 400",
     (lambda: tavo.dip_latitude(10, 400), "lon"), True, "longitude 400 is outside -360 to 360 (degrees)"),
    ("transmitter_underground", ("0 -40 35786", "0 -40 -20"), None,
     (link(transmitter=tavo.Transmitter(latitude_deg=0.0, longitude_deg=-40.0, altitude_km=-20.0)),
      "transmitter.altitude_km"), True, "transmitter altitude -20 is outside 0 to 100000 (km)"),
    ("carrier_50_mhz", ("#frequency\nL1", "#frequency\nOther\n50"), "screen 0.1 1000 5e7",
     (link(frequency_hz=5e7), "frequency_hz"), True, "carrier frequency 50 is outside 100 to 100000 (MHz)"),
    ("loop_order_1", ("0.01 10.0 3.0", "0.01 10.0 1.0"), None,
     (link(scintillation=True, receiver=tavo.Receiver(loop_order=1.0)), "receiver.loop_order"), True,
     "PLL order 1 is outside 2 to 9 (whole number)"),
    ("pll_bandwidth_0", ("0.01 10.0 3.0", "0.01 0 3.0"), None,
     (link(scintillation=True, receiver=tavo.Receiver(bandwidth_pll_hz=0.0)), "receiver.bandwidth_pll_hz"), True,
     "PLL bandwidth 0 is outside 0.01 to 1000 (Hz)"),
    ("station_altitude", ("-2 -31 0 -44 -18 0 50.0", "-2 -31 0 -44 -18 0 60000"), None,
     (link(station=tavo.Station(-2.5, -44.3, 60.0)), "station.altitude_km"), True,
     "station altitude 60000 is outside -1000 to 50000 (m)"),
    ("ut_30", None, "vtec 10 0 3 150 30", (lambda: tavo.vertical_tec(10, 0, 3, 150, 30), "ut"), True,
     "universal time 30 is outside 0 to 24 (hours)"),
    ("height_30000_km", None, "density 30000 10 0 3 150 12",
     (lambda: tavo.electron_density(30000, 10, 0, 3, 150, 12), "height_km"), True,
     "height 30000 is outside 0 to 20000 (km)"),
    ("month_13", None, "profile 10 0 13 150 12", (lambda: tavo.profile(10, 0, 13, 150, 12), "month"), True,
     "month 13 is outside 1 to 12 (whole number)"),
]


@pytest.mark.parametrize("name, line, query_arguments, module, refused, words", CASES, ids=[c[0] for c in CASES])
def test_the_same_value_gets_the_same_answer_everywhere(projects, name, line, query_arguments, module, refused,
                                                        words):
    assert line or query_arguments, "a case for more than one face"
    if line:
        old, new = line
        assert old in SCENARIO, name
        folder = projects.root / "scenarios" / f"limits_{name}"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "data.txt").write_text(SCENARIO.replace(old, new, 1))
        completed = projects.run_program(f"limits_{name}", "--quiet")
        prefix = "tavo: " if refused else "tavo: warning: "
        pattern = re.escape(prefix) + r"\S*data\.txt, line \d+: " + re.escape(words) + "\n"
        assert re.search(pattern, completed.stderr), f"{name}: data.txt: {completed.stderr}"
        assert (completed.returncode != 0) == refused, f"{name}: exit status {completed.returncode}"
    if query_arguments:
        completed = subprocess.run([str(STAGE_BIN / "tavo-query"), *query_arguments.split()], capture_output=True,
                                   text=True)
        prefix = r"tavo-query: [A-Z_0-9]+( \S+)?: " if refused else r"tavo-query: warning: [A-Z_0-9]+: "
        assert re.match(prefix + re.escape(words) + "\n", completed.stderr), f"{name}: tavo-query: {completed.stderr}"
        assert completed.returncode == (2 if refused else 0), f"{name}: tavo-query exit {completed.returncode}"
    call, argument = module
    pattern = re.escape(argument) + r"( \S+)?: " + re.escape(words)
    if refused:
        with pytest.raises(ValueError) as error:
            call()
        assert re.fullmatch(pattern, str(error.value)), f"{name}: module: {error.value}"
    else:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            call()
        assert [w for w in caught if re.fullmatch(pattern, str(w.message))], \
            f"{name}: module: {[str(w.message) for w in caught]}"
