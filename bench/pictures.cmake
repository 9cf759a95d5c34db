# Drawing and writing the pictures (only in a build that draws them).
if(TARGET PkgConfig::CAIRO)
  tavo_add_benchmark(pictures_benchmark SOURCES pictures_benchmark.cpp
                     LIBRARIES tavo_pictures tavo_maps tavo_utilities)
endif()
