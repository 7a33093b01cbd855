# zq_library(<folder> [DEPS <targets>...] [PUBLIC_LIBS <libs>...]
#            [TEST_LIBS <libs>...] [EXCLUDE <subfolders>...] [BATCH_TESTS]
#            [SINGLE_TESTS <test sources>...])
#
# Builds the static library zq_<folder> from every .cpp below the folder
# (the tests/ folder excepted) and, when tests are enabled, one GoogleTest
# executable <folder>_tests from <folder>/tests/*.cpp.
function(zq_library folder)
  cmake_parse_arguments(ZQ "BATCH_TESTS" "" "DEPS;PUBLIC_LIBS;TEST_LIBS;EXCLUDE;SINGLE_TESTS" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/tests/")
  foreach(sub IN LISTS ZQ_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  set(target zq_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ZQ_DEPS} ${ZQ_PUBLIC_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ZQ_DEPS} ${ZQ_PUBLIC_LIBS})
  endif()
  add_library(zq::${folder} ALIAS ${target})

  if(ZQ_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
    if(test_sources)
      if(ZQ_BATCH_TESTS)
        # SINGLE_TESTS names test files (below tests/) compiled on their own:
        # their file-local helpers clash with a neighbour's in a batch.
        set(single "")
        foreach(name IN LISTS ZQ_SINGLE_TESTS)
          list(APPEND single "${dir}/tests/${name}")
        endforeach()
        set(batched ${test_sources})
        if(single)
          list(REMOVE_ITEM batched ${single})
        endif()
        zq_test_batches(batched ${folder}_tests ${batched})
        set(test_sources ${batched} ${single})
      endif()
      add_executable(${folder}_tests ${test_sources} "${PROJECT_SOURCE_DIR}/cmake/IsolateTestProgram.cpp")
      target_link_libraries(${folder}_tests PRIVATE ${target} ${ZQ_TEST_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
      zq_test_paths(${folder}_tests DATA "${dir}/tests/data")
      gtest_discover_tests(${folder}_tests
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        PROPERTIES LABELS ${folder}
        DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# zq_test_paths(<target> [DATA <folder>])
#
# Gives a test or benchmark program ZQ_SOURCE_DIR, ZQ_TEST_DATA_DIR,
# ZQ_LIBRARY_DIR, ZQ_EQLIB_DIR and ZQ_EXT_FORCE_LIB_DIR (expressions of type
# const char*). The absolute folders live in one generated source file of the
# program, filled from the target's properties ZQ_TEST_<NAME> when the build
# is generated (a CMakeLists may set ZQ_TEST_EQLIB_DIR or
# ZQ_TEST_EXT_FORCE_LIB_DIR later); every other source sees only the
# declarations, so its compiled form does not depend on where the checkout
# lies and the compiler cache serves it in a fresh clone elsewhere.
function(zq_test_paths target)
  cmake_parse_arguments(ZQ "" "DATA" "" ${ARGN})
  set_target_properties(${target} PROPERTIES
    ZQ_TEST_SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    ZQ_TEST_DATA_DIR "${ZQ_DATA}"
    ZQ_TEST_LIBRARY_DIR "${PROJECT_BINARY_DIR}/libs/zq")
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp")
  file(GENERATE OUTPUT "${generated}" INPUT "${PROJECT_SOURCE_DIR}/cmake/TestPaths.cpp.in" TARGET ${target})
  target_sources(${target} PRIVATE "${generated}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/TestPaths.h")
endfunction()

# zq_benchmark(<name> <sources>... LIBS <targets>...)
#
# A Google Benchmark program in bench/. Benchmarks are built with the tree but
# never run by the tests.
function(zq_benchmark name)
  cmake_parse_arguments(ZQ "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ZQ_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ZQ_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
endfunction()

# zq_test_batches(<out-var> <target> <sources>...)
#
# For the test programs whose folder asks for it (BATCH_TESTS) and with the
# option ZQ_BATCH_TESTS on, a test program's sources are compiled in batches of
# ZQ_TEST_BATCH_SIZE: one generated source per batch includes its members by
# their path below the checkout, so the headers, the test framework and the
# templates they share are compiled once per batch rather than once per
# file. The batch files name no absolute folder, so the compiler cache serves
# them in a fresh clone anywhere. Members of a batch share one translation
# unit: helpers in their unnamed namespaces need distinct names.
function(zq_test_batches out target)
  set(sources ${ARGN})
  if(NOT ZQ_BATCH_TESTS_OPTION)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  endif()
  list(SORT sources)
  set(result "")
  set(batch "")
  set(count 0)
  set(index 0)
  list(LENGTH sources total)
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${src}")
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL ZQ_TEST_BATCH_SIZE OR total EQUAL 0)
      set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp")
      set(text "// Generated: one batch of ${target}'s sources.\n${batch}")
      # Rewritten only when its members change, so nothing rebuilds for nothing.
      if(EXISTS "${file}")
        file(READ "${file}" old)
      else()
        set(old "")
      endif()
      if(NOT old STREQUAL text)
        file(WRITE "${file}" "${text}")
      endif()
      list(APPEND result "${file}")
      set(batch "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  # Members stay listed (not compiled) so that adding or editing one reruns
  # the generation and IDEs still show them.
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${result} ${sources} PARENT_SCOPE)
endfunction()

# zq_discovered_test_labels(<target> <label>...)
# Gives every test that gtest_discover_tests found in <target> the labels.
# The discovery's own PROPERTIES take a flat list of names and values, so a
# list of labels there spills into the next property's place (an
# ENVIRONMENT after it is lost); this sets them once the tests are known,
# from a file ctest reads after the discovered tests.
function(zq_discovered_test_labels target)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
  file(WRITE "${file}"
    "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARGN}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
