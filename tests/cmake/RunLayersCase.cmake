# Configures the layering fixture with one fault (CASE) and checks that the configuration fails
# naming it, or, for the sound tree, that it succeeds.
#   cmake -DCASE=... -DORVEX_ROOT=... -DWORK=... -DGENERATOR=... -P RunLayersCase.cmake
set(_expected_sound "")
set(_expected_include_up "platform/low/Low.cpp (orvex_low) includes #include \"platform/high/High.h\" (orvex_high)")
set(_expected_include_part "platform/low/Low.cpp (orvex_low) includes #include \"platform/low/part/Part.h\" (orvex_low_part)")
set(_expected_include_src "platform/high/High.h (orvex_high) includes #include \"src/top/Top.h\", which is above platform/")
set(_expected_include_apps "platform/high/High.h (orvex_high) includes #include \"apps/app/App.h\", which is above platform/")
set(_expected_link_up "orvex_low links orvex_high")
set(_expected_link_src "orvex_high links orvex_top")
set(_expected_link_app "orvex_top links orvex_app")
set(_expected_list_up "platform: the list of low names high, which is not below it")
if(NOT DEFINED _expected_${CASE})
  message(FATAL_ERROR "no such case: ${CASE}")
endif()
set(_expected "${_expected_${CASE}}")

file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${ORVEX_ROOT}/tests/cmake/layers -B ${WORK} -G ${GENERATOR}
    -DCASE=${CASE} -DORVEX_ROOT=${ORVEX_ROOT}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(_expected STREQUAL "")
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "the sound tree failed to configure:\n${_out}${_err}")
  endif()
  return()
endif()
if(_rc EQUAL 0)
  message(FATAL_ERROR "the tree configured although ${CASE} breaks the layering:\n${_out}")
endif()
string(FIND "${_err}" "${_expected}" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "the failure does not say \"${_expected}\":\n${_err}")
endif()
# Only the fault put in is reported: the sound parts of the tree pass.
string(REGEX MATCHALL "\n  [^\n]*(links|includes|names) [^\n]*" _lines "${_err}")
list(LENGTH _lines _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "expected one fault reported, got ${_count}:\n${_err}")
endif()
