tavo_add_test(run_log_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_log_test.cpp LIBRARIES tavo_run_log)
