tavo_add_test(geometry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/geometry_records_test.cpp
  LIBRARIES tavo_geometry)

# The orbit subcommand of tavo-query: one line per satellite of the built-in
# Galileo constellation after the header.
if(TARGET tavo-query)
  add_test(NAME query_orbit_galileo COMMAND tavo-query orbit galileo 43200)
  set_tests_properties(query_orbit_galileo PROPERTIES PASS_REGULAR_EXPRESSION
    "^# slot prn x_m y_m z_m latitude longitude altitude_km\n1 1 [^\n]*\n.*\n30 30 [-0-9. e+]*\n$")
  add_test(NAME query_orbit_missing_almanac COMMAND tavo-query orbit missing_almanac.txt 0)
  set_tests_properties(query_orbit_missing_almanac PROPERTIES WILL_FAIL TRUE)
endif()
