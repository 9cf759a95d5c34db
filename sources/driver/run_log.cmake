# The run log and timing statistics, a library of their own so that they are
# built and tested apart from the rest of the driver.
add_library(tavo_run_log STATIC ${CMAKE_CURRENT_LIST_DIR}/run_log.cpp)
target_link_libraries(tavo_run_log PUBLIC tavo_platform tavo_utilities)
