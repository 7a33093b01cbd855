# The equations libraries of the binding tests: one C source built in
# variants, each as <variant>/ZqTask64.so under eqlibs/ of the build folder,
# and the probe library that records what they were asked.
set(eqlib_dir "${CMAKE_CURRENT_BINARY_DIR}/eqlibs")
add_library(zq_eqlib_probe SHARED tests/eqlibs/Probe.c)
set_target_properties(zq_eqlib_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${eqlib_dir}")

set(eqlib_variants
  "full|"
  "nover|NO_ZQVER"
  "v39|ZQ_VERSION=39"
  "v40|ZQ_VERSION=40"
  "noeq|OMIT_EQCALC"
  "nomassm|OMIT_MASSMCALC"
  "nodb|OMIT_DBCALC"
  "noallcalc|OMIT_ALLCALC"
  "underscore|UNDERSCORE_NAMES"
  "notrack|OMIT_TRACKPROFILE")
foreach(entry IN LISTS eqlib_variants)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 variant)
  list(LENGTH parts n)
  add_library(zq_eqlib_${variant} MODULE tests/eqlibs/PendulumLibrary.c)
  if(n GREATER 1)
    list(GET parts 1 definition)
    if(definition)
      target_compile_definitions(zq_eqlib_${variant} PRIVATE ${definition})
    endif()
  endif()
  target_link_libraries(zq_eqlib_${variant} PRIVATE zq_eqlib_probe m)
  set_target_properties(zq_eqlib_${variant} PROPERTIES
    PREFIX "" OUTPUT_NAME ZqTask64 SUFFIX ".so" C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY "${eqlib_dir}/${variant}")
  add_dependencies(sim_tests zq_eqlib_${variant})
endforeach()
target_link_libraries(sim_tests PRIVATE zq_eqlib_probe)
set_target_properties(sim_tests PROPERTIES ZQ_TEST_EQLIB_DIR "${eqlib_dir}")

# The articulated-method library of the pendulum sample, as artpendulum/ZqTask64.so.
add_library(zq_eqlib_artpendulum MODULE tests/eqlibs/ArticulatedPendulumLibrary.c)
target_link_libraries(zq_eqlib_artpendulum PRIVATE m)
set_target_properties(zq_eqlib_artpendulum PROPERTIES
  PREFIX "" OUTPUT_NAME ZqTask64 SUFFIX ".so" C_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY "${eqlib_dir}/artpendulum")
add_dependencies(sim_tests zq_eqlib_artpendulum)

# The articulated-method library of the six-link chain, as artchain/ZqTask64.so.
add_library(zq_eqlib_artchain MODULE tests/eqlibs/ArticulatedChainLibrary.c)
target_link_libraries(zq_eqlib_artchain PRIVATE m)
set_target_properties(zq_eqlib_artchain PROPERTIES
  PREFIX "" OUTPUT_NAME ZqTask64 SUFFIX ".so" C_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY "${eqlib_dir}/artchain")
add_dependencies(sim_tests zq_eqlib_artchain)

# The constraint routine that writes whole constraint records, as
# records/ZqTask64.so.
add_library(zq_eqlib_records MODULE tests/eqlibs/ConstraintRecordLibrary.c)
target_link_libraries(zq_eqlib_records PRIVATE m)
set_target_properties(zq_eqlib_records PROPERTIES
  PREFIX "" OUTPUT_NAME ZqTask64 SUFFIX ".so" C_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY "${eqlib_dir}/records")
add_dependencies(sim_tests zq_eqlib_records)

# The element-wise equations of a subsystem of two branches, as
# twobranch/ZqTask64.so.
add_library(zq_eqlib_twobranch MODULE tests/eqlibs/TwoBranchLibrary.c)
target_link_libraries(zq_eqlib_twobranch PRIVATE Threads::Threads)
set_target_properties(zq_eqlib_twobranch PROPERTIES
  PREFIX "" OUTPUT_NAME ZqTask64 SUFFIX ".so" C_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY "${eqlib_dir}/twobranch")
add_dependencies(sim_tests zq_eqlib_twobranch)
