# The element factory of a simulation subsystem against creating the same
# elements directly.
zq_benchmark(factory_bench factory_bench.cpp LIBS zq::sim)
