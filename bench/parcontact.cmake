# The rough search of parametric-surface contact: bounding-sphere trees of
# two n x n grids of cells, and the motion gate.
zq_benchmark(parcontact_bench parcontact_bench.cpp LIBS zq::sim)
