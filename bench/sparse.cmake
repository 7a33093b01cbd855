zq_benchmark(sparse_bench sparse_bench.cpp LIBS zq::numerics lapack blas)
