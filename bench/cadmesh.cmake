# Merging the face meshes of a part and de-duplicating its edge curves.
zq_benchmark(cadmesh_bench cadmesh_bench.cpp LIBS zq::cad)
