# Height queries over the cell tree of a polyhedral Z-surface beside the
# plain loop over all faces.
zq_benchmark(nrzsurface_bench nrzsurface_bench.cpp LIBS zq::graphics)
