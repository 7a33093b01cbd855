# The variable graph window on the main road of a run: a step of 20
# variables late in a run against one early in it.
zq_benchmark(vargraphs_bench vargraphs_bench.cpp LIBS zq::graphs)
