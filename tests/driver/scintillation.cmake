tavo_add_test(scintillation_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/scintillation_test.cpp LIBRARIES tavo_driver)
