# Counts the instructions of reader construction over SMALL and LARGE default
# values with callgrind (construction_work switches counting on around it) and
# fails when the count grows faster than LARGE/SMALL times LIMIT: a pass that
# is linear or n log n stays far below it, one that is quadratic grows with the
# square of the size ratio.
#   cmake -DVALGRIND=... -DPROGRAM=... -DWORK_DIR=... -DSMALL=10000 -DLARGE=80000
#         -DLIMIT=2 -P check_work.cmake
if(NOT VALGRIND)
  # Matched by the test's SKIP_REGULAR_EXPRESSION: shown as skipped, never as passed.
  message("valgrind is not installed (scripts/setup installs it): the work is not counted")
  return()
endif()
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(size ${SMALL} ${LARGE})
  set(out ${WORK_DIR}/callgrind.${size})
  execute_process(
    COMMAND ${VALGRIND} --tool=callgrind --collect-atstart=no --callgrind-out-file=${out}
            ${PROGRAM} ${size}
    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "construction_work ${size} failed (${status}):\n${errors}")
  endif()
  file(STRINGS ${out} totals REGEX "^(summary|totals): [0-9]+")
  list(GET totals 0 total)
  string(REGEX REPLACE "^[a-z]+: ([0-9]+).*" "\\1" instructions_${size} "${total}")
  message("${size} default values: ${instructions_${size}} instructions")
endforeach()
# Instructions per default value at each size; the large one may cost at most
# LIMIT times the small one per value.
math(EXPR per_small "${instructions_${SMALL}} / ${SMALL}")
math(EXPR per_large "${instructions_${LARGE}} / ${LARGE}")
math(EXPR allowed "${per_small} * ${LIMIT}")
message("per default value: ${per_small} at ${SMALL}, ${per_large} at ${LARGE} (at most ${allowed})")
if(per_large GREATER allowed)
  message(FATAL_ERROR "reader construction does not scale: ${per_large} instructions per default "
                      "value at ${LARGE} against ${per_small} at ${SMALL}")
endif()
