zq_fuzz_target(edgecurve_fuzz EdgeCurveFuzz.cpp LIBS zq::graphics)
