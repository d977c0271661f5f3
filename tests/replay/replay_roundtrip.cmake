# A bot run recorded with --record, then played with --replay: the two summaries must tell the
# same run (points, kills, frames, seconds, state hash). Run by CTest with -DLAPIDA=<game> -DWORK=<dir>
# -DSCENE=<map> -DSECONDS=<s>.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${LAPIDA}" --headless --scene ${SCENE} --bot --seconds ${SECONDS} --seed 5
                        --data-dir "${WORK}" --record "${WORK}/run.replay" --log-level error
                OUTPUT_VARIABLE recorded RESULT_VARIABLE rc1)
if(NOT rc1 EQUAL 0)
  message(FATAL_ERROR "the recorded run failed (${rc1}): ${recorded}")
endif()
execute_process(COMMAND "${LAPIDA}" --headless --replay "${WORK}/run.replay" --data-dir "${WORK}" --log-level error
                OUTPUT_VARIABLE replayed RESULT_VARIABLE rc2)
if(NOT rc2 EQUAL 0)
  message(FATAL_ERROR "the replay failed (${rc2}): ${replayed}")
endif()
foreach(field stateHash points kills deaths revives shots frames seconds tombstonesDug)
  string(JSON a ERROR_VARIABLE e1 GET "${recorded}" ${field})
  string(JSON b ERROR_VARIABLE e2 GET "${replayed}" ${field})
  if(e1 OR e2 OR NOT a STREQUAL b)
    message(FATAL_ERROR "${field}: recorded ${a}, replayed ${b}\nrecorded: ${recorded}\nreplayed: ${replayed}")
  endif()
endforeach()
string(JSON hash GET "${recorded}" stateHash)
message(STATUS "${SCENE}: the replay ends on ${hash}, as recorded")
