zq_benchmark(strings_bench strings_bench.cpp LIBS zq::base)
zq_test_paths(strings_bench)
