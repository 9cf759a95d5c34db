tavo_add_test(sem_almanac_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/sem_almanac_test.cpp LIBRARIES tavo_scenario tavo_orbits)
