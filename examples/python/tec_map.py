"""A world TEC map at 3 h UT on 19 March 2001 (F10.7 = 180), drawn with
matplotlib.

    PYTHONPATH=build/python python3 examples/python/tec_map.py [OUTPUT.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import tavo

latitudes = np.arange(-80.0, 80.1, 5.0)
longitudes = np.arange(-180.0, 180.0, 5.0)
# An xarray Dataset, its grids named as in the maps.nc of a map run.
maps = tavo.tec_map(latitudes, longitudes, "2001-03-19", 3.0, flux=180.0, frequency_hz=1575.42e6)
tec = maps.tec

figure, axes = plt.subplots(figsize=(10, 5))
image = axes.pcolormesh(maps.lon, maps.lat, tec, shading="nearest", cmap="viridis")
figure.colorbar(image, ax=axes, label="vertical TEC (TECU)")
axes.set_xlabel("longitude (degrees east)")
axes.set_ylabel("latitude (degrees north)")
axes.set_title("TEC, 19 March 2001, 3 h UT, F10.7 = 180")
output = sys.argv[1] if len(sys.argv) > 1 else "tec_map.png"
figure.savefig(output, dpi=100)
print(f"TEC from {float(tec.min()):.1f} to {float(tec.max()):.1f} TECU; written {output}")
