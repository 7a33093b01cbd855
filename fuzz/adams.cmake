zq_fuzz_target(adams_fuzz AdamsDatasetFuzz.cpp LIBS zq::adams)
