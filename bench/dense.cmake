zq_benchmark(dense_bench dense_bench.cpp LIBS zq::numerics lapack)
