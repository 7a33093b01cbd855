# The body sequence of a simulation subsystem against the incidence table,
# and the bodies' ways to the base against a bodies × joints table.
zq_benchmark(subsystem_bench subsystem_bench.cpp LIBS zq::sim)
