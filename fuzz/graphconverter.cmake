zq_fuzz_target(graph3ds_fuzz Graph3dsFuzz.cpp LIBS zq::cad)
zq_fuzz_target(graphasc_fuzz GraphAscFuzz.cpp LIBS zq::cad)
