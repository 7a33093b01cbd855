zq_fuzz_target(forcelaw_fuzz ForceLawFuzz.cpp LIBS zq::model)
