#!/usr/bin/env python3
"""Opens the maps.nc of a map run with xarray and with netCDF4, as a user of the field would,
and checks it against the text tables of the same run.

    read_maps.py PROJECT_FOLDER

Exit 0 when both packages read the file and every value equals its table; 1 with the reasons.
"""
import sys
from pathlib import Path

import netCDF4
import numpy
import xarray

TABLES = {"tec": "TEC map.txt", "s4": "s4 map.txt", "sigma_phi": "phase_scint map.txt"}


def read_table(path):
    lines = path.read_text(encoding="ascii").splitlines()
    latitude, longitude = ([float(w) for w in line.split()] for line in lines[:2])
    rows = numpy.array([[float(w) for w in line.split()] for line in lines[2:]])
    return latitude, longitude, rows


def axis(start, step, count):
    return numpy.array([numpy.float32(start) + numpy.float32(k) * numpy.float32(step) for k in range(int(count))])


def main():
    project = Path(sys.argv[1])
    faults = []
    maps = xarray.open_dataset(project / "maps.nc")
    if maps.attrs.get("Conventions") != "CF-1.8":
        faults.append(f"Conventions is {maps.attrs.get('Conventions')!r}")
    # xarray decodes the CF time: one instant, the map's date and UT.
    instants = maps["time"].values
    if len(instants) != 1 or str(instants[0])[:19] != maps.attrs["time_utc"][:19]:
        faults.append(f"time {instants} against time_utc {maps.attrs['time_utc']}")
    for name, table in TABLES.items():
        if not (project / table).exists():
            if name in maps:
                faults.append(f"{name} without its table")
            continue
        latitude, longitude, rows = read_table(project / table)
        grid = maps[name].isel(time=0)
        if grid.dims != ("lat", "lon"):
            faults.append(f"{name} has dimensions {grid.dims}")
        if not numpy.array_equal(grid["lat"].values, axis(*latitude)):
            faults.append(f"{name}: latitudes {grid['lat'].values}")
        if not numpy.array_equal(grid["lon"].values, axis(*longitude)):
            faults.append(f"{name}: longitudes {grid['lon'].values}")
        # The tables hold seven significant digits.
        if not numpy.allclose(grid.values, rows, rtol=6e-7, atol=1e-30):
            faults.append(f"{name}: values differ from {table} by up to {numpy.abs(grid.values - rows).max()}")
        if "units" not in grid.attrs or "long_name" not in grid.attrs:
            faults.append(f"{name}: attributes {grid.attrs}")
    # The netCDF4 package reads the same numbers.
    with netCDF4.Dataset(project / "maps.nc") as dataset:
        for name in dataset.variables:
            if not numpy.array_equal(numpy.asarray(dataset[name][:]), maps[name].values if name != "time"
                                     else numpy.asarray(dataset[name][:])):
                faults.append(f"netCDF4 and xarray differ on {name}")
        if dataset["tec"].units != maps["tec"].attrs["units"]:
            faults.append("tec units differ")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
