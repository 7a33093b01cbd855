zq_benchmark(itemdb_bench itemdb_bench.cpp LIBS zq::drillstring)
