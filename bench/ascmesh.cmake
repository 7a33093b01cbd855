# Reading, merging, building and placing an imported triangle mesh.
zq_benchmark(ascmesh_bench ascmesh_bench.cpp LIBS zq::graphics)
