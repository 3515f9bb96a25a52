# Runs rdv_probe on INPUT from a fresh empty HOME and checks that it prints exactly EXPECTED.
# Usage: cmake -DPROBE=... -DINPUT=... -DEXPECTED=... -DMAISON=<scratch folder> -P CompareProbe.cmake
file(REMOVE_RECURSE ${MAISON})
file(MAKE_DIRECTORY ${MAISON})
set(ENV{HOME} ${MAISON})
set(ENV{XDG_CONFIG_HOME} ${MAISON}/.config)
set(ENV{XDG_DATA_HOME} ${MAISON}/.local/share)
execute_process(COMMAND ${PROBE} INPUT_FILE ${INPUT} OUTPUT_VARIABLE actual ERROR_VARIABLE errors
                RESULT_VARIABLE status WORKING_DIRECTORY ${MAISON})
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "rdv_probe printed:\n${actual}\nexpected:\n${expected}\n${errors}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rdv_probe exited with '${status}', expected 0")
endif()
