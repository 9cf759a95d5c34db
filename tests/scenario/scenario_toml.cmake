tavo_add_test(scenario_toml_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenario_toml_test.cpp LIBRARIES tavo_scenario)
