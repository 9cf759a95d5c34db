# Run by the test install.tree (tests/install/CMakeLists.txt); every failure names its step.
function(step what)
  cmake_parse_arguments(STEP "" "FOLDER;EXPECT_OUTPUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${STEP_COMMAND} WORKING_DIRECTORY ${STEP_FOLDER} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: exit ${status}\n${output}\n${errors}")
  endif()
  if(DEFINED STEP_EXPECT_OUTPUT AND NOT output MATCHES "${STEP_EXPECT_OUTPUT}")
    message(FATAL_ERROR "${what}: expected output matching \"${STEP_EXPECT_OUTPUT}\", found:\n${output}\n${errors}")
  endif()
  set(step_output "${output}" PARENT_SCOPE)
  set(step_errors "${errors}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
file(MAKE_DIRECTORY ${WORK}/home)
step("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} FOLDER ${WORK})
foreach(installed bin/tavo bin/tavo-query include/tavo/phase.h share/man/man1/tavo.1 share/man/man1/tavo-query.1
        "share/tavo/geophysical data/igrf" share/tavo/CCIR/ccir11.asc share/tavo/scenarios/demo/data.txt)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "cmake --install: no ${installed} under the prefix")
  endif()
endforeach()

# The installed tavo through PATH from a folder of its own, on a copy of the
# demo whose almanac lies beside its data.txt, no data named: share/tavo is found.
file(COPY ${SOURCE}/scenarios/demo DESTINATION ${WORK}/home)
file(RENAME ${WORK}/home/demo ${WORK}/home/myproject)
set(user_environment ${CMAKE_COMMAND} -E env --unset=TAVO_DATA --unset=PYTHONPATH "PATH=${prefix}/bin:$ENV{PATH}")
step("tavo -d ./myproject from another folder" COMMAND ${user_environment} tavo -d ./myproject --threads 2 --quiet
     FOLDER ${WORK}/home EXPECT_OUTPUT "end of job")
if(NOT step_errors STREQUAL "")
  message(FATAL_ERROR "tavo -d ./myproject: expected nothing on standard error, found:\n${step_errors}")
endif()
# The same results as the checked golden files of the demo.
foreach(result results.csv mean_effects_link_budget_synthesis.txt scintillations_synthesis.txt)
  file(READ ${WORK}/home/myproject/${result} written)
  file(READ ${SOURCE}/tests/golden/demo/${result} golden)
  if(NOT written STREQUAL golden)
    message(FATAL_ERROR "tavo -d ./myproject: ${result} differs from tests/golden/demo/${result}")
  endif()
endforeach()

step("tavo-query through PATH" COMMAND ${user_environment} tavo-query vtec 0 0 3 150 12 FOLDER ${WORK}/home
     EXPECT_OUTPUT "# vertical_tec\n68\\.72897\n")
string(REGEX MATCH "\n([0-9.]+)\n" query_tec "${step_output}")
set(query_tec ${CMAKE_MATCH_1})

# The installed package from its prefix, with the data of share/tavo and the same TEC.
if(PYTHON)
  step("import tavo from the prefix"
       COMMAND ${user_environment} PYTHONPATH=${prefix}/${PYTHONDIR} PYTHONDONTWRITEBYTECODE=1 ${PYTHON}
         ${SOURCE}/tests/install/import_installed.py ${prefix}
       FOLDER ${WORK}/home)
  file(REAL_PATH ${prefix}/share/tavo installed_data)
  if(NOT step_output STREQUAL "${installed_data}\n${query_tec}\n")
    message(FATAL_ERROR "import tavo from the prefix: expected the data of ${installed_data} and the TEC ${query_tec} "
                        "of tavo-query, found:\n${step_output}")
  endif()
endif()

# Outside projects against the installed library: find_package(tavo) and pkg-config.
# Against a sanitized library they are built sanitized too: its runtime must come first.
set(consumer_flags)
if(SANITIZE_FLAGS)
  set(consumer_flags -DCMAKE_C_FLAGS=${SANITIZE_FLAGS} -DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS})
endif()
foreach(consumer consumer_cmake consumer_pkgconfig)
  set(consumer_build ${WORK}/${consumer})
  step("${consumer}: configure"
       COMMAND ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig"
         ${CMAKE_COMMAND} -S ${SOURCE}/tests/install/${consumer} -B ${consumer_build} -G ${GENERATOR}
         -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_BUILD_RPATH=${prefix}/${LIBDIR}
         ${consumer_flags}
       FOLDER ${WORK})
  step("${consumer}: build" COMMAND ${CMAKE_COMMAND} --build ${consumer_build} FOLDER ${WORK})
  step("${consumer}: run" COMMAND ${consumer_build}/phase_consumer FOLDER ${WORK} EXPECT_OUTPUT "phase operations bound")
endforeach()
