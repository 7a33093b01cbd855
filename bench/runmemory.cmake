# The heap a run holds against its length: unattended runs of a pendulum
# chain, the heap in use at the last output point above that at the first.
zq_benchmark(runmemory_bench runmemory_bench.cpp LIBS zq::sim)
zq_test_paths(runmemory_bench)
