"""Slant TEC and S4 of the satellites seen from the demo station (Sao Luis)
through the night of 1 January 2020, each satellite a curve.

    PYTHONPATH=build/python python3 examples/python/night_links.py [OUTPUT.png]
"""

import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import tavo

almanac = Path(tavo.default_data_folder()).parent / "scenarios" / "demo" / "almanac_week0038_2020.txt"
station = tavo.Station(latitude_deg=-2.5167, longitude_deg=-44.3, altitude_km=0.05, mask_angle_deg=10.0)

# Every 10 minutes from 21 h UT (18 h local time) to 7 h UT on Wednesday 1 January 2020.
instants = np.datetime64("2020-01-01T21:00") + np.arange(0, 10 * 60, 10) * np.timedelta64(1, "m")
week_seconds = 3 * 86400 + (instants - np.datetime64("2020-01-01")) / np.timedelta64(1, "s")
satellites = tavo.satellite_positions(almanac, week_seconds)

links = tavo.trace_link(
    station=station,
    transmitter=tavo.Transmitter(latitude_deg=satellites.latitude, longitude_deg=satellites.longitude,
                                 altitude_km=satellites.altitude_km),
    time=instants[:, None], frequency_hz=1575.42e6, flux=180.0, scintillation=True)

figure, (tec_axes, s4_axes) = plt.subplots(2, 1, sharex=True, figsize=(9, 6))
hours = (instants - np.datetime64("2020-01-01")) / np.timedelta64(1, "h")
for s, prn in enumerate(satellites.prn[0]):
    seen = links.visible[:, s]
    if seen.any():
        tec_axes.plot(hours[seen], links.tec_tecu[seen, s], ".-", label=f"PRN {prn}")
        s4_axes.plot(hours[seen], links.s4[seen, s], ".-")
tec_axes.set_ylabel("slant TEC (TECU)")
s4_axes.set_ylabel("S4")
s4_axes.set_xlabel("UT (hours from 1 January 2020, 0 h)")
tec_axes.legend(ncol=4, fontsize="small")
figure.suptitle("GPS L1 seen from Sao Luis, F10.7 = 180")
output = sys.argv[1] if len(sys.argv) > 1 else "night_links.png"
figure.savefig(output, dpi=100)
strongest = np.nanmax(np.where(links.visible, links.s4, np.nan))
print(f"{int(links.visible.sum())} links; highest S4 {strongest:.2f}; written {output}")
