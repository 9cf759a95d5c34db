"""Cost of one model call through the Python module, for a single point and
per point of a vectorised call of 10^5 points (one thread), for each model
function and, where the module has them, the model objects' methods.

    PYTHONPATH=build/python python3 bench/python_model_calls.py

Each figure is the best of five rounds of elapsed time (the machine is
shared: the best round is the one least disturbed). The first call of each
function, which reads the data files, is left out.
"""

import time

import numpy as np

import tavo

VECTOR = 100_000
rng = np.random.default_rng(1)
heights = rng.uniform(80, 2000, VECTOR)
latitudes = rng.uniform(-89, 89, VECTOR)
longitudes = rng.uniform(-180, 360, VECTOR)


def best_seconds(call, repeat):
    """The best of five rounds of `repeat` calls, per call."""
    call()
    rounds = []
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(repeat):
            call()
        rounds.append((time.perf_counter() - start) / repeat)
    return min(rounds)


CALLS = {
    "electron_density": (lambda: tavo.electron_density(300.0, 10.0, 20.0, 3, 150.0, 12.0),
                         lambda: tavo.electron_density(heights, latitudes, longitudes, 3, 150.0, 12.0, threads=1)),
    "profile": (lambda: tavo.profile(10.0, 20.0, 3, 150.0, 12.0),
                lambda: tavo.profile(latitudes, longitudes, 3, 150.0, 12.0, threads=1)),
    "vertical_tec": (lambda: tavo.vertical_tec(10.0, 20.0, 3, 150.0, 12.0),
                     lambda: tavo.vertical_tec(latitudes[:2000], longitudes[:2000], 3, 150.0, 12.0, threads=1)),
    "field": (lambda: tavo.field(300.0, 10.0, 20.0, 2020.5),
              lambda: tavo.field(heights, latitudes, longitudes, 2020.5, threads=1)),
    "corrected_geomagnetic": (lambda: tavo.corrected_geomagnetic(10.0, 20.0, 2020.5),
                              lambda: tavo.corrected_geomagnetic(latitudes, longitudes, 2020.5, threads=1)),
    "dip_latitude": (lambda: tavo.dip_latitude(10.0, 20.0, 2020.5),
                     lambda: tavo.dip_latitude(latitudes, longitudes, 2020.5, threads=1)),
}
if hasattr(tavo, "Ionosphere"):
    ionosphere = tavo.Ionosphere("2020-03-01T12:00", 150.0)
    magnetic_field = tavo.MagneticField(2020.5)
    cgm = tavo.CorrectedGeomagnetic(2020.5)
    CALLS.update({
        "Ionosphere.electron_density": (lambda: ionosphere.electron_density(300.0, 10.0, 20.0),
                                        lambda: ionosphere.electron_density(heights, latitudes, longitudes,
                                                                            threads=1)),
        "Ionosphere.vertical_tec": (lambda: ionosphere.vertical_tec(10.0, 20.0),
                                    lambda: ionosphere.vertical_tec(latitudes[:2000], longitudes[:2000], threads=1)),
        "MagneticField.field": (lambda: magnetic_field.field(300.0, 10.0, 20.0),
                                lambda: magnetic_field.field(heights, latitudes, longitudes, threads=1)),
        "CorrectedGeomagnetic.coordinates": (lambda: cgm.coordinates(10.0, 20.0),
                                             lambda: cgm.coordinates(latitudes, longitudes, threads=1)),
    })

print(f"{'call':34s} {'scalar':>12s} {'vectorised, per point':>24s}")
for name, (scalar, vectorised) in CALLS.items():
    points = 2000 if "vertical_tec" in name else VECTOR
    one = best_seconds(scalar, 20 if best_seconds(scalar, 1) > 1e-3 else 2000)
    many = best_seconds(vectorised, 1) / points
    print(f"{name:34s} {one * 1e6:9.2f} us {many * 1e6:21.3f} us")
