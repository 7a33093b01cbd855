zq_fuzz_target(expr_fuzz expr_fuzz.cpp LIBS zq::expr)
