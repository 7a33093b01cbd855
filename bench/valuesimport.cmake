# Reading CSV tables of values beside reading their bytes and numbers.
zq_benchmark(valuesimport_bench valuesimport_bench.cpp LIBS zq::results)
