# What `cmake --install` (make install) puts where, by the GNU directories:
#   bin/tavo, bin/tavo-query
#   lib/libphase.so.MAJOR (SONAME) with its development link, include/tavo/phase.h
#   lib/cmake/tavo (find_package(tavo) gives tavo::phase), lib/pkgconfig/tavo-phase.pc
#   share/tavo: CCIR/, geophysical data/ and the shipped projects under scenarios/
#   share/man/man1: tavo.1, tavo-query.1
#   the Python package tavo under TAVO_INSTALL_PYTHONDIR
# and the Debian package of all of it (make package).
include(CMakePackageConfigHelpers)

install(TARGETS tavo tavo-query RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(TARGETS phase EXPORT tavoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT programs NAMELINK_COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavo COMPONENT development)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/CCIR "${CMAKE_SOURCE_DIR}/data/geophysical data"
  DESTINATION ${TAVO_INSTALL_DATADIR} COMPONENT programs)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/scenarios DESTINATION ${TAVO_INSTALL_DATADIR} COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/tavo.1 ${CMAKE_SOURCE_DIR}/docs/man/tavo-query.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

set(TAVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavo)
install(EXPORT tavoTargets NAMESPACE tavo:: DESTINATION ${TAVO_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/tavoConfig.cmake.in ${CMAKE_BINARY_DIR}/tavoConfig.cmake
  INSTALL_DESTINATION ${TAVO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/tavoConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/tavoConfig.cmake ${CMAKE_BINARY_DIR}/tavoConfigVersion.cmake
  DESTINATION ${TAVO_INSTALL_CMAKEDIR} COMPONENT development)
# The pkg-config file finds the prefix from its own folder: the same file serves any
# prefix (cmake --install --prefix, the Debian package's /usr).
file(RELATIVE_PATH prefix_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" prefix_from_pkgconfig "${prefix_from_pkgconfig}")
set(tavo_prefix "\${pcfiledir}/${prefix_from_pkgconfig}")
set(tavo_libdir ${CMAKE_INSTALL_LIBDIR})
set(tavo_includedir ${CMAKE_INSTALL_INCLUDEDIR})
set(tavo_version ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/cmake/tavo-phase.pc.in ${CMAKE_BINARY_DIR}/tavo-phase.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/tavo-phase.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The Python package: its sources, the extension module, and where the data are from it.
if(TAVO_PYTHON_MODULE)
  if(NOT DEFINED TAVO_INSTALL_PYTHONDIR)
    # Debian's interpreter reads /usr/lib/python3/dist-packages (its packages'
    # place) and PREFIX/lib/python3.X/dist-packages elsewhere; others site-packages.
    execute_process(COMMAND ${TAVO_PYTHON_EXECUTABLE} -c
      "import sys; d='dist-packages' if any(p.endswith('dist-packages') for p in sys.path) else 'site-packages'; print('%d.%d %s' % (sys.version_info[0], sys.version_info[1], d))"
      OUTPUT_VARIABLE python_layout OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(python_layout)
    list(GET python_layout 0 python_version)
    list(GET python_layout 1 python_packages)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND python_packages STREQUAL "dist-packages")
      set(default_pythondir lib/python3/dist-packages)
    else()
      set(default_pythondir lib/python${python_version}/${python_packages})
    endif()
    set(TAVO_INSTALL_PYTHONDIR ${default_pythondir} CACHE STRING
        "Where the Python package tavo is installed, relative to the installation prefix")
  endif()
  message(STATUS "The Python package installs into PREFIX/${TAVO_INSTALL_PYTHONDIR}")
  file(RELATIVE_PATH data_from_package ${CMAKE_INSTALL_PREFIX}/${TAVO_INSTALL_PYTHONDIR}/tavo
       ${CMAKE_INSTALL_PREFIX}/${TAVO_INSTALL_DATADIR})
  file(RELATIVE_PATH libs_from_package ${CMAKE_INSTALL_PREFIX}/${TAVO_INSTALL_PYTHONDIR}/tavo
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  file(WRITE ${CMAKE_BINARY_DIR}/python-install/_installed.py
       "# Written at installation: where the installed data are, from this package's folder.\n"
       "DATA_FOLDER_FROM_PACKAGE = \"${data_from_package}\"\n")
  get_target_property(module_rpath _tavo INSTALL_RPATH)
  # Beside the module (the package pip builds), the installed library folder, the staged build/bin.
  set_target_properties(_tavo PROPERTIES INSTALL_RPATH "$ORIGIN;${module_rpath};$ORIGIN/${libs_from_package}")
  install(TARGETS _tavo LIBRARY DESTINATION ${TAVO_INSTALL_PYTHONDIR}/tavo COMPONENT python)
  file(GLOB package_sources ${CMAKE_SOURCE_DIR}/sources/bindings/tavo/*.py)
  install(FILES ${package_sources} ${CMAKE_BINARY_DIR}/python-install/_installed.py
    DESTINATION ${TAVO_INSTALL_PYTHONDIR}/tavo COMPONENT python)
endif()

# make package: a Debian package of everything above, its dependencies those
# of the files it holds (dpkg-shlibdeps) and the Python packages the module imports.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tavo developers <tavo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ionospheric effects on satellite-navigation radio links")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs and the module find libphase in the package's own folders.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
if(TAVO_PYTHON_MODULE)
  # The extension module loads into the interpreter version it was built for.
  execute_process(COMMAND ${TAVO_PYTHON_EXECUTABLE} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE python_minor OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^3\\." "" minor "${python_minor}")
  math(EXPR next_minor "${minor} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= ${python_minor}), python3 (<< 3.${next_minor}), python3-numpy, "
                                   "python3-pandas, python3-xarray, python3-netcdf4")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
set(CPACK_DEB_COMPONENT_INSTALL OFF)
include(CPack)
