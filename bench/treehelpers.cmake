zq_benchmark(treehelpers_bench treehelpers_bench.cpp LIBS zq::sim)
