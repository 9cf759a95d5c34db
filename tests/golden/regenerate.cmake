# Writes what the shipped projects give now over the golden files, for review:
#
#     cmake -DBUILD=build -P tests/golden/regenerate.cmake
#
# It runs the golden tests of the build folder BUILD (built beforehand), which leave every
# project's results, in the form kept here, under BUILD/test-work/golden/PROJECT, and copies
# them over tests/golden/PROJECT. Then `git diff tests/golden` shows what moved.
#
# The rule: a change that moves a golden file updates it in the same commit, and the commit
# message says why and quotes one moved line before and after. Look at every moved line and
# check it against the physics (NOTES.md says how each file was checked) before committing;
# never regenerate to make the test pass.
if(NOT BUILD)
  message(FATAL_ERROR "say which build folder: cmake -DBUILD=build -P tests/golden/regenerate.cmake")
endif()
get_filename_component(build "${BUILD}" ABSOLUTE)
get_filename_component(golden "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -R "GoldenOutputs" OUTPUT_QUIET ERROR_QUIET)
file(GLOB projects LIST_DIRECTORIES true "${build}/test-work/golden/*")
if(NOT projects)
  message(FATAL_ERROR "no results under ${build}/test-work/golden: is ${build} built with its tests?")
endif()
foreach(written ${projects})
  get_filename_component(project "${written}" NAME)
  file(GLOB old "${golden}/${project}/*")
  if(old)
    file(REMOVE ${old})
  endif()
  file(GLOB files "${written}/*")
  file(COPY ${files} DESTINATION "${golden}/${project}")
  message(STATUS "tests/golden/${project}: rewritten from the run")
endforeach()
message(STATUS "review with git diff tests/golden before committing")
