zq_fuzz_target(xva_fuzz XvaFileFuzz.cpp LIBS zq::sim)
