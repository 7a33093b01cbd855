# zq_library(<folder> [DEPS <targets>...] [PUBLIC_LIBS <libs>...]
#            [TEST_LIBS <libs>...] [EXCLUDE <subfolders>...])
#
# Builds the static library zq_<folder> from every .cpp below the folder
# (the tests/ folder excepted) and, when tests are enabled, one GoogleTest
# executable <folder>_tests from <folder>/tests/*.cpp.
function(zq_library folder)
  cmake_parse_arguments(ZQ "" "" "DEPS;PUBLIC_LIBS;TEST_LIBS;EXCLUDE" ${ARGN})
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
