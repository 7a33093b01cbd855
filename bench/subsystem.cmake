# The body sequence of a simulation subsystem against the incidence table.
zq_benchmark(subsystem_bench subsystem_bench.cpp LIBS zq::sim)
