# Build helpers shared by every subsystem folder.
#
#   velnora_library(NAME [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
#       static library velnora_NAME; without SOURCES it takes the *.cpp files of
#       the calling folder. Headers are included as "subsystem/file.h".
#   velnora_test(NAME [SOURCES ...] [DEPS ...])
#       GoogleTest program test_NAME, registered with CTest case by case.
#   velnora_benchmark(NAME [SOURCES ...] [DEPS ...])
#       Google Benchmark program bench_NAME (never run by CTest).
#   velnora_fuzzer(NAME [SOURCES ...] [DEPS ...] [CORPUS dir])
#       with VELNORA_FUZZ a libFuzzer program fuzz_NAME; otherwise the same entry
#       point is linked with a small driver and CTest replays the seed corpus.
#   velnora_tool(NAME [SOURCES ...] [DEPS ...])
#       command-line program NAME.

set(VELNORA_ROOT ${CMAKE_SOURCE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
set(VELNORA_SRC_DIR ${CMAKE_SOURCE_DIR}/src)

add_library(velnora_warnings INTERFACE)
target_compile_options(velnora_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  $<$<BOOL:${VELNORA_WERROR}>:-Werror>
  # GCC 12 and 13 at -O3 (Release) take "literal" + std::string&& for an
  # overlapping memcpy inside libstdc++ (GCC bug 105329): a false report
  $<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:GNU>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,12>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,14>>:-Wno-restrict>)

if(VELNORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELNORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELNORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

macro(velnora_add_children root)
  file(GLOB _children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${root}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt.
macro(velnora_add_subfolders)
  file(GLOB _subs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _subs)
  foreach(_sub ${_subs})
    if(IS_DIRECTORY ${_sub} AND EXISTS ${_sub}/CMakeLists.txt)
      add_subdirectory(${_sub})
    endif()
  endforeach()
endmacro()

function(_velnora_sources out)
  if(ARGN)
    set(${out} ${ARGN} PARENT_SCOPE)
  else()
    file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(${out} ${_found} PARENT_SCOPE)
  endif()
endfunction()

# Records a library's folder, sources, declared velnora_* dependencies and layer for
# the include check (scripts/check-includes.py), written by
# velnora_write_library_map() at the end of the top-level CMakeLists.txt.
function(_velnora_record target sources deps private_deps)
  set(_own)
  foreach(_s ${sources})
    get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH _rel ${VELNORA_ROOT} ${_abs})
    list(APPEND _own ${_rel})
  endforeach()
  list(FILTER deps INCLUDE REGEX "^velnora_")
  list(FILTER private_deps INCLUDE REGEX "^velnora_")
  file(RELATIVE_PATH _dir ${VELNORA_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  velnora_layer_of(${_dir} _layer)
  list(JOIN _own " " _own_text)
  list(JOIN deps " " _deps_text)
  list(JOIN private_deps " " _private_text)
  set_property(GLOBAL APPEND PROPERTY VELNORA_LIBRARY_MAP "${target}|${_dir}|${_own_text}|${_deps_text}|${_private_text}|${_layer}")
endfunction()

function(velnora_write_library_map)
  get_property(_map GLOBAL PROPERTY VELNORA_LIBRARY_MAP)
  list(JOIN _map "\n" _text)
  file(WRITE ${CMAKE_BINARY_DIR}/velnora_libraries.txt "${_text}\n")
endfunction()

function(velnora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  _velnora_sources(sources ${ARG_SOURCES})
  _velnora_record(velnora_${name} "${sources}" "${ARG_DEPS}" "${ARG_PRIVATE_DEPS}")
  if(sources)
    add_library(velnora_${name} STATIC ${sources})
    target_include_directories(velnora_${name} PUBLIC ${VELNORA_SRC_DIR})
    target_link_libraries(velnora_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} velnora_warnings)
  else()
    add_library(velnora_${name} INTERFACE)
    target_include_directories(velnora_${name} INTERFACE ${VELNORA_SRC_DIR})
    target_link_libraries(velnora_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(velnora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _velnora_sources(sources ${ARG_SOURCES})
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} velnora_testsupport GTest::gtest_main GTest::gmock velnora_warnings)
  target_compile_definitions(test_${name} PRIVATE
    VELNORA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    VELNORA_SOURCE_ROOT="${VELNORA_ROOT}"
    VELNORA_BINARY_ROOT="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${name})
endfunction()

function(velnora_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _velnora_sources(sources ${ARG_SOURCES})
  add_executable(bench_${name} ${sources})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main velnora_warnings)
  target_compile_definitions(bench_${name} PRIVATE VELNORA_SOURCE_ROOT="${VELNORA_ROOT}")
endfunction()

function(velnora_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  _velnora_sources(sources ${ARG_SOURCES})
  if(VELNORA_FUZZ)
    add_executable(fuzz_${name} ${sources})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${sources} ${VELNORA_ROOT}/fuzz/replay_main.cpp)
    if(ARG_CORPUS)
      add_test(NAME fuzz_${name}.corpus COMMAND fuzz_${name} ${ARG_CORPUS})
      set_tests_properties(fuzz_${name}.corpus PROPERTIES LABELS fuzz)
    endif()
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} velnora_warnings)
endfunction()

function(velnora_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _velnora_sources(sources ${ARG_SOURCES})
  _velnora_record(${name} "${sources}" "" "${ARG_DEPS}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} velnora_warnings)
endfunction()
