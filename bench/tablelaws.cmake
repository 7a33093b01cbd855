zq_benchmark(tablelaws_bench tablelaws_bench.cpp LIBS zq::sim)
