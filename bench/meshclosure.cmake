# Whether a closed mesh is closed, on unit spheres of 2k, 20k and 200k
# triangles, beside sorting the mesh's vertices.
zq_benchmark(meshclosure_bench meshclosure_bench.cpp LIBS zq::graphics)
