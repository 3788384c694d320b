# Runs a work program for one component and dimension at each of SIZES (each
# twice the one before) and fails when a doubling more than LIMIT_PERCENT/100
# times the instructions (counted by callgrind, when valgrind is there) or the
# peak of the memory held at once: work linear in the size, or n log n, stays
# far below 250 percent; work quadratic in it quadruples. A program that also
# prints "units N" (the size of its whole input, such as the entries of a cache
# and the elements of its layout) is judged per unit instead: work in
# proportion to the input keeps the measures per unit level however the
# dimension grows, and work that grows with a product of two dimensions does
# not, even while only one of them doubles.
#   cmake -DVALGRIND=... -DPROGRAM=... -DWORK_DIR=... -DCOMPONENT=matcher
#         -DDIMENSION=siblings -DSIZES=500,1000,2000 -DLIMIT_PERCENT=250
#         [-DMEASURES=instructions] -P check_growth.cmake
# MEASURES (default: instructions,peak) names what is compared.
string(REPLACE "," ";" sizes "${SIZES}")
if(NOT MEASURES)
  set(MEASURES instructions,peak)
endif()
string(REPLACE "," ";" measures "${MEASURES}")
file(MAKE_DIRECTORY ${WORK_DIR})
if(NOT VALGRIND)
  message("valgrind is not installed (scripts/setup installs it) or cannot run this build: "
          "only the memory is compared")
endif()
get_filename_component(program_name ${PROGRAM} NAME)
set(previous "")
foreach(size IN LISTS sizes)
  set(out ${WORK_DIR}/callgrind.${COMPONENT}.${DIMENSION}.${size})
  if(VALGRIND)
    set(command ${VALGRIND} --tool=callgrind --collect-atstart=no --callgrind-out-file=${out}
                ${PROGRAM} ${COMPONENT} ${DIMENSION} ${size})
  else()
    set(command ${PROGRAM} ${COMPONENT} ${DIMENSION} ${size})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program_name} ${COMPONENT} ${DIMENSION} ${size} failed (${status}):\n${errors}")
  endif()
  string(REGEX MATCH "peak ([0-9]+)" found "${output}")
  set(peak_${size} ${CMAKE_MATCH_1})
  set(units_${size} "")
  if(output MATCHES "units ([0-9]+)")
    set(units_${size} ${CMAKE_MATCH_1})
  endif()
  set(instructions_${size} "")
  if(VALGRIND)
    file(STRINGS ${out} totals REGEX "^(summary|totals): [0-9]+")
    list(GET totals 0 total)
    string(REGEX REPLACE "^[a-z]+: ([0-9]+).*" "\\1" instructions_${size} "${total}")
  endif()
  set(counted "")
  if(VALGRIND)
    set(counted "${instructions_${size}} instructions, ")
  endif()
  if(NOT "${units_${size}}" STREQUAL "")
    message("${COMPONENT} over ${DIMENSION} ${size}: ${counted}peak ${peak_${size}} bytes, ${units_${size}} units")
  else()
    message("${COMPONENT} over ${DIMENSION} ${size}: ${counted}peak ${peak_${size}} bytes")
  endif()
  if(previous)
    foreach(measure IN LISTS measures)
      set(before ${${measure}_${previous}})
      set(now ${${measure}_${size}})
      if("${before}" STREQUAL "" OR "${now}" STREQUAL "")
        continue()
      endif()
      set(per "")
      if(NOT "${units_${size}}" STREQUAL "")
        math(EXPR before "${before} * 1000 / ${units_${previous}}")
        math(EXPR now "${now} * 1000 / ${units_${size}}")
        set(per " per 1000 units")
      endif()
      math(EXPR allowed "${before} * ${LIMIT_PERCENT} / 100")
      if(now GREATER allowed)
        message(FATAL_ERROR "${COMPONENT} does not scale with ${DIMENSION}: ${measure}${per} ${before} at "
                            "${previous}, ${now} at ${size} (at most ${allowed})")
      endif()
    endforeach()
  endif()
  set(previous ${size})
endforeach()
