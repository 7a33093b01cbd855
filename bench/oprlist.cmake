# Computed variables: a program of 50 rows evaluated beside the same
# arithmetic written directly.
zq_benchmark(oprlist_bench oprlist_bench.cpp LIBS zq::results)
