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

# The geomagnetic tables of every five-year epoch from 1965 to 2025, and of 2030 from the
# predictive secular variation of the 2025 block (the end of its validity): a run interpolates
# between the two around its date. The plain "diplats.asc" and "cglalo.dat" are those of the
# latest epoch of the field model, 2025.
run_tool("${TOOLS}/tavo-ccir-convert" "${SOURCES}/ccir" "${OUTPUT}/CCIR")
run_tool("${TOOLS}/make_igrf" "${SOURCES}/igrf/igrf14coeffs.txt" "${geophysical}/igrf")
set(latest_epoch 2025)
foreach(epoch RANGE 1965 ${latest_epoch} 5)
  run_tool("${TOOLS}/make_diplats" "${geophysical}/igrf" ${epoch}.0 "${geophysical}/diplats_${epoch}.asc")
  run_tool("${TOOLS}/make_cglalo" "${geophysical}/igrf" ${epoch}.0 "${geophysical}/cglalo_${epoch}.dat")
endforeach()
run_tool("${TOOLS}/make_diplats" "${geophysical}/igrf" 2030.0 "${geophysical}/diplats_2030.asc")
run_tool("${TOOLS}/make_cglalo" "${geophysical}/igrf" 2030.0 "${geophysical}/cglalo_2030.dat")
file(COPY_FILE "${geophysical}/diplats_${latest_epoch}.asc" "${geophysical}/diplats.asc")
file(COPY_FILE "${geophysical}/cglalo_${latest_epoch}.dat" "${geophysical}/cglalo.dat")
run_tool("${TOOLS}/make_world" "${SOURCES}/coastlines/gshhg_crude.txt" "${geophysical}/world.dat")
