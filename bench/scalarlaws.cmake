zq_benchmark(scalarlaws_bench scalarlaws_bench.cpp LIBS zq::sim)
