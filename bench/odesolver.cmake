zq_benchmark(odesolver_bench odesolver_bench.cpp LIBS zq::sim)
