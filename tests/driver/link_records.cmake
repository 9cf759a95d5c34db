tavo_add_test(link_records_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_records_test.cpp LIBRARIES tavo_driver)
