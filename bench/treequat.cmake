zq_benchmark(treequat_bench treequat_bench.cpp LIBS zq::sim)
