# The element-wise solver on 1 to 8 workers: chains of 1 000 and 10 000
# bodies per Park step under both solution methods, and an empty stage's
# round trip in both wait modes.
zq_benchmark(parallel_bench parallel_bench.cpp LIBS zq::sim)
zq_test_paths(parallel_bench)
