zq_fuzz_target(modelsidefiles_fuzz ModelSideFilesFuzz.cpp LIBS zq::model zq::graphics)
