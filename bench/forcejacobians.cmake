# The element Jacobians of a tree and the global force Jacobians.
zq_benchmark(forcejacobians_bench forcejacobians_bench.cpp LIBS zq::sim)
