# Writing results.csv and maps.nc (maps.nc only in a build that writes it).
tavo_add_benchmark(results_formats_benchmark SOURCES results_formats_benchmark.cpp
                   LIBRARIES tavo_driver tavo_map_netcdf)
