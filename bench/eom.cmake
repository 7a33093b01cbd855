zq_benchmark(eom_bench eom_bench.cpp LIBS zq::sim lapack blas)
