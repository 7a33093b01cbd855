zq_fuzz_target(interp_fuzz InterpreterFuzz.cpp LIBS zq::expr)
