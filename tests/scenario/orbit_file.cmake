tavo_add_test(orbit_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/orbit_file_test.cpp LIBRARIES tavo_scenario tavo_orbits)
