zq_benchmark(xva_bench xva_bench.cpp LIBS zq::sim)
