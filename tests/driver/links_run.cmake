# Runs the staged program: the program and its data must be built first.
tavo_add_test(links_run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/links_run_test.cpp LIBRARIES)
add_dependencies(links_run_tests tavo)
