# Shared compile settings and helpers for every target of the project.

add_library(rieles_options INTERFACE)
target_compile_options(rieles_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wno-unused-parameter)
if(RIELES_WERROR)
  target_compile_options(rieles_options INTERFACE -Werror)
endif()
if(RIELES_SANITIZE)
  target_compile_options(rieles_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(rieles_options INTERFACE -fsanitize=address,undefined)
endif()
if(RIELES_FUZZ)
  target_compile_options(rieles_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(rieles_options INTERFACE -fsanitize=address,undefined)
endif()

# rieles_add_library(NAME SOURCES... [DEPS ...]): a static library of the project under src/.
function(rieles_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC rieles_options ${ARG_DEPS})
endfunction()

# rieles_soname(VAR NAME [HINTS dirs...]): finds the shared library NAME and sets VAR to its soname, for a library
# the program does not link but opens by that name when it first needs it.
function(rieles_soname var name)
  cmake_parse_arguments(ARG "" "" "HINTS" ${ARGN})
  find_library(RIELES_${var}_LIBRARY NAMES ${name} HINTS ${ARG_HINTS} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${RIELES_${var}_LIBRARY} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE status ERROR_QUIET)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${headers}")
  if(NOT status EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "the soname of ${RIELES_${var}_LIBRARY} cannot be read (objdump: ${CMAKE_OBJDUMP})")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# rieles_add_test(NAME SOURCES... DEPS ...): a GoogleTest executable registered with ctest.
# Tests run with their own temporary data and config folders (see tests/support).
function(rieles_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE rieles_options rieles_test_support ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    RIELES_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    RIELES_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# rieles_add_bench(NAME SOURCES... DEPS ...): a Google Benchmark executable under bench/.
function(rieles_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE rieles_options ${ARG_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE RIELES_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# rieles_add_fuzzer(NAME SOURCES... DEPS ...): a libFuzzer target under fuzz/.
function(rieles_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE rieles_options ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(TARGET fuzz_all)
    add_dependencies(fuzz_all ${name})
  endif()
endfunction()

# Adds every listed subfolder that has a CMakeLists.txt, so that folders can appear one by one.
macro(rieles_add_existing_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()
