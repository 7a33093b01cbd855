# The tree matrix over its profile against full rows (memory and a step's solve).
zq_benchmark(treemassprofile_bench treemassprofile_bench.cpp LIBS zq::sim)
