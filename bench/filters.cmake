# Frequency filters: each spectral filter of a long record against one
# forward and one inverse transform of the same length.
zq_benchmark(filters_bench filters_bench.cpp LIBS zq::graphs)
