# A bot run recorded with --record, then played with --replay: the two summaries must tell the
# same run (points, kills, frames, seconds, pauses, power-ups taken, state hash). The profile owns
# every upgrade, so power-ups drop, and the bot takes a break early in a run: the recording holds
# both, and the run must show them or the round trip would not cover them. Run by CTest with
# -DLAPIDA=<game> -DWORK=<dir> -DSCENE=<map> -DSECONDS=<s> -DPROFILE=<profile fields JSON>
# [-DVERIFY=<lapida-verify>].
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${LAPIDA}" --headless --scene ${SCENE} --bot --seconds ${SECONDS} --seed 5
                        --profile "${PROFILE}" --data-dir "${WORK}" --record "${WORK}/run.replay" --log-level error
                OUTPUT_VARIABLE recorded RESULT_VARIABLE rc1)
if(NOT rc1 EQUAL 0)
  message(FATAL_ERROR "the recorded run failed (${rc1}): ${recorded}")
endif()
execute_process(COMMAND "${LAPIDA}" --headless --replay "${WORK}/run.replay" --data-dir "${WORK}" --log-level error
                OUTPUT_VARIABLE replayed RESULT_VARIABLE rc2)
if(NOT rc2 EQUAL 0)
  message(FATAL_ERROR "the replay failed (${rc2}): ${replayed}")
endif()
foreach(field stateHash points kills deaths revives shots frames seconds tombstonesDug pauses pickups)
  string(JSON a ERROR_VARIABLE e1 GET "${recorded}" ${field})
  string(JSON b ERROR_VARIABLE e2 GET "${replayed}" ${field})
  if(e1 OR e2 OR NOT a STREQUAL b)
    message(FATAL_ERROR "${field}: recorded ${a}, replayed ${b}\nrecorded: ${recorded}\nreplayed: ${replayed}")
  endif()
endforeach()
string(JSON pauses GET "${recorded}" pauses)
if(pauses EQUAL 0)
  message(FATAL_ERROR "the recorded run was never paused: ${recorded}")
endif()
string(JSON kinds LENGTH "${recorded}" pickups)
set(taken 0)
math(EXPR last "${kinds} - 1")
foreach(i RANGE ${last})
  string(JSON kind MEMBER "${recorded}" pickups ${i})
  string(JSON n GET "${recorded}" pickups ${kind})
  math(EXPR taken "${taken} + ${n}")
endforeach()
if(taken EQUAL 0)
  message(FATAL_ERROR "the recorded run took no power-up: ${recorded}")
endif()
# The backend's verifier, fed the replay on its standard input, plays the same run.
if(VERIFY)
  execute_process(COMMAND "${VERIFY}" INPUT_FILE "${WORK}/run.replay"
                  OUTPUT_VARIABLE verified RESULT_VARIABLE rc3)
  string(JSON vhash ERROR_VARIABLE e3 GET "${verified}" stateHash)
  string(JSON rhash GET "${recorded}" stateHash)
  string(JSON vpoints ERROR_VARIABLE e4 GET "${verified}" points)
  string(JSON rpoints GET "${recorded}" points)
  if(NOT rc3 EQUAL 0 OR e3 OR e4 OR NOT vhash STREQUAL rhash OR NOT vpoints EQUAL rpoints)
    message(FATAL_ERROR "the verifier parted from the run (${rc3}): ${verified}\nrecorded: ${recorded}")
  endif()
endif()
string(JSON hash GET "${recorded}" stateHash)
message(STATUS "${SCENE}: the replay ends on ${hash}, as recorded (${pauses} pauses, ${taken} power-ups)")
