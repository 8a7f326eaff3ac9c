# Starts the program with an empty figures folder: it must end at once with status 1
# and one plain message on the terminal.
file(MAKE_DIRECTORY ${WORK}/figures ${WORK}/data ${WORK}/state ${WORK}/config)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TERVALY_FIGURES_DIR=${WORK}/figures XDG_DATA_HOME=${WORK}/data
          XDG_STATE_HOME=${WORK}/state XDG_CONFIG_HOME=${WORK}/config QT_QPA_PLATFORM=offscreen ${PROGRAM}
  RESULT_VARIABLE status
  ERROR_VARIABLE errors
  TIMEOUT 60)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "status ${status}, expected 1; stderr: ${errors}")
endif()
string(REGEX MATCHALL "tervaly: [^\n]*" lines "${errors}")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT errors MATCHES "reference human figure was not found in the folder “Figures”")
  message(FATAL_ERROR "expected one message naming the figures folder; stderr: ${errors}")
endif()
