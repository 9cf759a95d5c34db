if(TARGET phase)
  tavo_add_benchmark(phase_benchmark SOURCES phase_benchmark.cpp LIBRARIES phase)
endif()
