# The configuration text of a run, read into the crank-slider with a spring
# of the simulation shell's tests.
zq_fuzz_target(icf_fuzz IcfFuzz.cpp LIBS zq::simshell)
target_compile_definitions(icf_fuzz PRIVATE ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
