zq_fuzz_target(ascdata_fuzz AscDataFuzz.cpp LIBS zq::graphics)
