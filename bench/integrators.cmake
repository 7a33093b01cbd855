zq_benchmark(integrators_bench integrators_bench.cpp LIBS zq::sim)
