# The command line: parsed on its own, and the staged program started as a user would.
tavo_add_test(command_line_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp LIBRARIES tavo_driver)
add_dependencies(command_line_tests tavo)
