zq_fuzz_target(continuum_fuzz ContinuumFuzz.cpp LIBS zq::curves)
