tavo_add_test(input_limits_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_limits_test.cpp LIBRARIES tavo_scenario)
