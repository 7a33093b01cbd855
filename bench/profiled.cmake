# Profiled bodies: a lidded tube built at 10k, 100k and 1M vertices beside
# the parametric grid of as many vertices.
zq_benchmark(profiled_bench profiled_bench.cpp LIBS zq::graphics)
