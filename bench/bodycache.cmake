# The cached kinematic getters of bodies whose equations come from a library.
zq_benchmark(bodycache_bench bodycache_bench.cpp LIBS zq::sim)
