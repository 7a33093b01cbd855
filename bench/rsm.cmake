zq_benchmark(rsm_bench rsm_bench.cpp LIBS zq::sim)
