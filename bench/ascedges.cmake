# Feature edges and smoothed normals of an imported triangle mesh.
zq_benchmark(ascedges_bench ascedges_bench.cpp LIBS zq::graphics)
