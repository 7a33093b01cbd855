zq_benchmark(expr_bench expr_bench.cpp LIBS zq::expr)
