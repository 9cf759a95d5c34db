tavo_add_test(mean_effects_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/mean_effects_test.cpp LIBRARIES tavo_driver)
