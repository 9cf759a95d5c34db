# Rebuilds the program folder's data from the raw public data of data/sources:
#   cmake -DTOOLS=<folder of the generators> -DSOURCES=<data/sources> -DOUTPUT=<data folder> -P rebuild_data.cmake
# The target geophysical_data runs it with OUTPUT = data/ (in place); the reproducibility
# test runs it into a scratch folder and compares every file with data/.
foreach(variable TOOLS SOURCES OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "rebuild_data.cmake needs -D${variable}=...")
  endif()
endforeach()
set(geophysical "${OUTPUT}/geophysical data")
file(MAKE_DIRECTORY "${OUTPUT}/CCIR" "${geophysical}")

function(run_tool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

# Epochs of the generated tables: the dip latitudes for 2010.0, within the years the program
# is used for; the corrected geomagnetic table for 1935.0, the block epoch whose traced poles
# come closest to the pole constants of CGLAL1.
run_tool("${TOOLS}/tavo-ccir-convert" "${SOURCES}/ccir" "${OUTPUT}/CCIR")
run_tool("${TOOLS}/make_igrf" "${SOURCES}/igrf/igrf14coeffs.txt" "${geophysical}/igrf")
run_tool("${TOOLS}/make_diplats" "${geophysical}/igrf" 2010.0 "${geophysical}/diplats.asc")
run_tool("${TOOLS}/make_cglalo" "${geophysical}/igrf" 1935.0 "${geophysical}/cglalo.dat")
run_tool("${TOOLS}/make_world" "${SOURCES}/coastlines/gshhg_crude.txt" "${geophysical}/world.dat")
