zq_benchmark(readutil_bench readutil_bench.cpp LIBS zq::base)
