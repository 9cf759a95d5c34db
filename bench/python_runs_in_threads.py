"""Four small links runs through tavo.run, one after another and then from
four Python threads at once (two compute threads each), and whether each
thread got the records of its own run.

    PYTHONPATH=build/python python3 bench/python_runs_in_threads.py

Run from the repository's folder (the demo's almanac is read from
scenarios/demo). Each figure is the best of three rounds of elapsed time (the
machine is shared: the best round is the one least disturbed); the first run,
which reads the data files, is left out.
"""

import datetime
import threading
import time

import tavo


def links(name, latitude_deg, longitude_deg, start, scintillations=False):
    """The demo's satellites seen from a station for an hour, every 20 minutes."""
    begin = datetime.datetime.fromisoformat(start)
    return tavo.Scenario(
        ionosphere=dict(flux=150.0, scintillations=scintillations),
        satellites=[dict(kind="gps", almanac="scenarios/demo/almanac_week0038_2020.txt")],
        carriers=[dict(band="L1")],
        station=dict(name=name, latitude_deg=latitude_deg, longitude_deg=longitude_deg, altitude_m=100.0),
        time=dict(start=begin, end=begin + datetime.timedelta(hours=1), step="PT20M", reference="UT"))


SCENARIOS = [links("Natal", -5.8, -35.2, "2020-01-01T21:00:00"), links("Tromso", 69.65, 18.95, "2020-01-01T22:00:00"),
             links("Hanoi", 21.0, 105.85, "2020-01-01T23:00:00"),
             links("Sao_Luis", -2.5166667, -44.3, "2020-01-01T22:30:00", scintillations=True)]


def one_after_another():
    return [tavo.run(scenario, threads=2) for scenario in SCENARIOS]


def at_once():
    records = [None] * len(SCENARIOS)

    def run(k):
        records[k] = tavo.run(SCENARIOS[k], threads=2)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(SCENARIOS))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return records


def best(call):
    rounds, result = [], None
    for _ in range(3):
        start = time.perf_counter()
        result = call()
        rounds.append(time.perf_counter() - start)
    return min(rounds), result


tavo.run(SCENARIOS[0], threads=2)
sequential, alone = best(one_after_another)
concurrent, together = best(at_once)
same = all(a.equals(b) for a, b in zip(alone, together))
print(f"four runs ({', '.join(str(len(r)) for r in alone)} links): one after another {sequential:.2f} s, "
      f"from four threads at once {concurrent:.2f} s; each thread's records its own run's: {same}")
