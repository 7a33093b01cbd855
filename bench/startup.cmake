# The start of zqrun (its usage text; a 1 ms batch run of the pendulum
# sample) against /bin/true and the smallest C++ program on the same C++
# runtime, process by process, side by side in one run.
add_executable(startup_reference startup_reference.cpp)
set_target_properties(startup_reference PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
zq_benchmark(startup_bench startup_bench.cpp LIBS)
zq_test_paths(startup_bench)
add_dependencies(startup_bench zqrun startup_reference)
target_compile_definitions(startup_bench PRIVATE ZQ_ZQRUN_PATH="$<TARGET_FILE:zqrun>"
                                                 ZQ_STARTUP_REFERENCE_PATH="$<TARGET_FILE:startup_reference>")
