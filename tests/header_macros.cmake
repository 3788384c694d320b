# Fails when a macro that a public header defines is still defined after every
# public header has been included. Only the export macro OXICU_API, the include
# guards and the names in ALLOWED may stay.
#   cmake -DCXX=<compiler> -DINCLUDE_DIR=<include> -DSOURCE=<unit including every header>
#         [-DALLOWED=<names>] -P header_macros.cmake

cmake_minimum_required(VERSION 3.20)

file(GLOB_RECURSE headers "${INCLUDE_DIR}/OxInstallCommonUtils/*")
set(defined)
foreach(header IN LISTS headers)
  file(STRINGS "${header}" lines REGEX "^[ \t]*#[ \t]*define[ \t]+[A-Za-z_]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*).*" "\\1" name "${line}")
    if(name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      list(APPEND defined ${name})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES defined)
if(NOT defined)
  message(FATAL_ERROR "no #define found under ${INCLUDE_DIR}: wrong directory?")
endif()

execute_process(COMMAND "${CXX}" -std=c++17 -dM -E "-I${INCLUDE_DIR}" "${SOURCE}"
                OUTPUT_VARIABLE macros ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "preprocessing ${SOURCE} failed:\n${errors}")
endif()

set(leaked)
foreach(name IN LISTS defined)
  if(name STREQUAL "OXICU_API" OR name MATCHES "^OXINSTALLCOMMONUTILS_.*_H$" OR name IN_LIST ALLOWED)
    continue()
  endif()
  if(macros MATCHES "#define ${name}[ (\n]")
    list(APPEND leaked ${name})
  endif()
endforeach()
if(leaked)
  list(JOIN leaked ", " names)
  message(FATAL_ERROR "public headers leave these macros defined: ${names}. "
                      "#undef each after its last use in the header.")
endif()
list(LENGTH defined count)
message(STATUS "${count} macro names checked")
