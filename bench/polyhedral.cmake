# Contact polyhedra built from display meshes (the hashed build beside the
# face-by-face searches) and the clipping of a sphere mesh's edges by a box.
zq_benchmark(polyhedral_bench polyhedral_bench.cpp LIBS zq::sim)
