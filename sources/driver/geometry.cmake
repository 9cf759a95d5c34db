# Time steps, satellite orbits, link geometry and the records of the station,
# time and satellite loops: a library of their own, built and tested apart
# from the rest of the driver.
add_library(tavo_geometry STATIC ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp ${CMAKE_CURRENT_LIST_DIR}/geometry_records.cpp)
target_link_libraries(tavo_geometry PUBLIC tavo_scenario tavo_platform tavo_utilities)
