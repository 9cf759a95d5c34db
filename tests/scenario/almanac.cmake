tavo_add_test(almanac_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/almanac_test.cpp LIBRARIES tavo_scenario)
