tavo_add_test(geometry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/geometry_records_test.cpp
  LIBRARIES tavo_geometry)
