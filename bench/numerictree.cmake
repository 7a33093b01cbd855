zq_benchmark(numerictree_bench numerictree_bench.cpp LIBS zq::sim)
