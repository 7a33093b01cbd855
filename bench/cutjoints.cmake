# The constraint pass of a generalized cut joint against the clearing of its
# rows, on subsystems of growing size.
zq_benchmark(cutjoints_bench cutjoints_bench.cpp LIBS zq::sim)
