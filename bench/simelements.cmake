# The registration of a subsystem's forces under the coordinates they depend on.
zq_benchmark(simelements_bench simelements_bench.cpp LIBS zq::sim)
