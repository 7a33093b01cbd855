zq_fuzz_target(indmatr_fuzz IndMatrFuzz.cpp LIBS zq::numerics)
