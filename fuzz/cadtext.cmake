zq_fuzz_target(cadtext_fuzz CadTextFuzz.cpp LIBS zq::cad)
