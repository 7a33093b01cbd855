# The forced-vibration analysis of a long spring chain at many frequencies
# against the complex profile factorisations and solves it is made of.
zq_benchmark(vibration_bench vibration_bench.cpp LIBS zq::linan)
