tavo_add_test(scenario_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenario_file_test.cpp LIBRARIES tavo_scenario)
