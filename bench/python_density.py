"""Density queries per second through the Python module for 10^6 points in
one vectorised call, against the C++ benchmark of the same queries
(ionosphere_benchmark, density_query): the overhead of the module per point.

    PYTHONPATH=build/python python3 bench/python_density.py [build]

The points are those of the C++ benchmark: 4096 positions spread over
heights, latitudes and longitudes, taken in turn, with month 3, F10.7 150
and 12 h UT.
"""

import json
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

import tavo

POINTS = 1_000_000
build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")

k = np.arange(POINTS) % 4096
heights = 60 + np.fmod(k * 97.3, 2000.0)
latitudes = np.fmod(k * 7.77, 180.0) - 90
longitudes = np.fmod(k * 13.1, 360.0) - 180


def module_seconds(threads, clock):
    """Seconds of one call on the given clock (its first call reads the data files)."""
    start = clock()
    tavo.electron_density(heights, latitudes, longitudes, 3, 150.0, 12.0, threads=threads)
    return clock() - start


def cpp_cpu_ns():
    """CPU time of one query of the C++ benchmark (ns)."""
    completed = subprocess.run([str(build / "bench" / "ionosphere_benchmark"), "--benchmark_filter=^density_query$",
                                "--benchmark_format=json"], capture_output=True, text=True, check=True)
    return json.loads(completed.stdout)["benchmarks"][0]["cpu_time"]


# CPU time, not elapsed time, so that other work on the machine does not
# count; the rounds alternate the two and keep the best of each.
tavo.electron_density(heights[:4096], latitudes[:4096], longitudes[:4096], 3, 150.0, 12.0, threads=1)
cpp_ns, module_ns = [], []
for _ in range(5):
    cpp_ns.append(cpp_cpu_ns())
    module_ns.append(module_seconds(1, time.process_time) / POINTS * 1e9)
cpp, module = min(cpp_ns), min(module_ns)
print(f"C++ benchmark (density_query): {cpp:8.1f} ns CPU per query, {1e9 / cpp:10.0f} queries/s")
print(f"module, 1 thread, 10^6 points: {module:8.1f} ns CPU per query, {1e9 / module:10.0f} queries/s")
print(f"overhead of the module per point: {100 * (module / cpp - 1):+.1f} %")
for threads in sorted({2, 4, tavo._tavo.default_thread_count()}):
    seconds = min(module_seconds(threads, time.perf_counter) for _ in range(3))
    print(f"module, {threads:2d} threads, elapsed:    {seconds * 1e9 / POINTS:8.1f} ns per query, "
          f"{POINTS / seconds:10.0f} queries/s")
