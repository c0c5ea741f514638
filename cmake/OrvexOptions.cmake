# Compiler settings shared by every target of the project. Third-party headers are included as
# SYSTEM so that warnings (and -Werror) apply to our own code only.

add_library(orvex_options INTERFACE)
target_compile_options(orvex_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter
  # GCC 12 reports overlapping copies inside std::string's operator+ at -O3 that cannot
  # happen (its bug 105329); the warning is off for GCC until a fixed compiler is the norm.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  $<$<BOOL:${ORVEX_WERROR}>:-Werror>)

if(ORVEX_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(ORVEX_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(ORVEX_SANITIZE STREQUAL "")
  set(_san "")
else()
  message(FATAL_ERROR "ORVEX_SANITIZE must be address, thread or empty")
endif()
if(_san)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()

find_package(Threads REQUIRED)

# Tests and benchmarks that start programs of the build start them through the cross build's
# emulator (tests/Emulator.h); a native build's command lines stay as they are.
function(orvex_emulator_definition target)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " _emulator)
    target_compile_definitions(${target} PRIVATE ORVEX_TEST_EMULATOR="${_emulator}")
  endif()
endfunction()

# orvex_add_library(name SOURCES... [DEPS ...]) for one directory of sources.
function(orvex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE orvex_options)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# orvex_test(name SOURCES... [LIBS ...]): one GoogleTest executable, every test case its own
# CTest entry. Tests run in their build directory, so that a stray relative path can never write
# into the source tree; they find sources through ORVEX_SOURCE_DIR.
function(orvex_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main orvex_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    ORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ORVEX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  orvex_emulator_definition(${name})
  # A test executable that needs longer (one that starts many client processes, which take
  # ten times as long under ThreadSanitizer) names its own limit in ORVEX_TEST_TIMEOUT_<name>.
  set(_timeout 120)
  if(DEFINED ORVEX_TEST_TIMEOUT_${name})
    set(_timeout ${ORVEX_TEST_TIMEOUT_${name}})
  endif()
  # Emulated code runs several times slower; the limits catch hangs, they do not time the code.
  set(_discovery "")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    math(EXPR _timeout "${_timeout} * 3")
    set(_discovery DISCOVERY_TIMEOUT 60)
  endif()
  set(_props TIMEOUT ${_timeout})
  if(A_LABELS)
    # CTest keeps one label string per test here; -L takes a regular expression, so
    # "threads-lua" is selected by both -L threads and -L lua.
    list(JOIN A_LABELS "-" _label)
    list(APPEND _props LABELS "${_label}")
    foreach(_group threads lua)
      if(_group IN_LIST A_LABELS)
        set_property(GLOBAL APPEND PROPERTY ORVEX_TESTS_${_group} ${name})
      endif()
    endforeach()
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    ${_discovery}
    PROPERTIES ${_props})
endfunction()

# Build targets for the test subsets that a sanitizer or runtime variant runs:
# orvex_tests_threads (ThreadSanitizer) and orvex_tests_lua (LuaJIT). Called once, after every
# test directory was added.
function(orvex_test_groups)
  foreach(_group threads lua)
    get_property(_members GLOBAL PROPERTY ORVEX_TESTS_${_group})
    add_custom_target(orvex_tests_${_group})
    if(_members)
      add_dependencies(orvex_tests_${_group} ${_members})
    endif()
  endforeach()
endfunction()

# orvex_bench(name SOURCES... [LIBS ...]): a Google Benchmark program.
function(orvex_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark orvex_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  orvex_emulator_definition(${name})
  # A short run keeps every benchmark building and running; `make bench` runs them for real.
  add_test(NAME bench.${name}.smoke
    COMMAND ${name} --benchmark_min_time=0.001 --benchmark_filter=.
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(bench.${name}.smoke PROPERTIES LABELS bench TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY ORVEX_BENCH_PROGRAMS ${name})
endfunction()

# Directories (paths from the repository root) matching this regular expression are left out;
# for working on one part of the tree while another is in pieces.
set(ORVEX_SKIP "" CACHE STRING "Regular expression of directories to leave out of the build")

# Adds every immediate subdirectory of the current directory that has a CMakeLists.txt, in
# name order, so that layers can be added without editing their parent.
function(orvex_add_subdirectories)
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${_child})
    if(ORVEX_SKIP AND _rel MATCHES "${ORVEX_SKIP}")
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()

# orvex_tests_each(PREFIX p LIBS ... [LABELS ...]): one test executable per *Test.cpp file of the
# current directory, named p_<File>, so that one unit's tests build and fail on their own.
function(orvex_tests_each)
  cmake_parse_arguments(A "" "PREFIX" "LIBS;LABELS;EXTRA_SOURCES" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(_file IN LISTS _tests)
    get_filename_component(_name ${_file} NAME_WE)
    orvex_test(${A_PREFIX}_${_name} SOURCES ${_file} ${A_EXTRA_SOURCES} LIBS ${A_LIBS} LABELS ${A_LABELS})
  endforeach()
endfunction()

# orvex_fuzz(name SOURCES... [LIBS ...] [CORPUS dir]): a libFuzzer target (preset `fuzz`), plus a
# CTest entry that runs it for ORVEX_FUZZ_SECONDS seconds and fails on any crash, leak or
# sanitizer report.
set(ORVEX_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz target runs under CTest")
if(ORVEX_BUILD_FUZZ AND NOT TARGET orvex_fuzz_all)
  add_custom_target(orvex_fuzz_all)
endif()
function(orvex_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  add_dependencies(orvex_fuzz_all ${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} orvex_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
  set(_seeds "")
  if(A_CORPUS)
    set(_seeds ${A_CORPUS})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      sh -c "mkdir -p '${_corpus}' && exec \"$0\" -max_total_time=${ORVEX_FUZZ_SECONDS} -rss_limit_mb=2048 -print_final_stats=1 '${_corpus}' ${_seeds}" $<TARGET_FILE:${name}>)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
