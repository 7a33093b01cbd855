# The kinematic tree of a model object on chains and graphs with loops.
zq_benchmark(kinematictree_bench kinematictree_bench.cpp LIBS zq::model)
