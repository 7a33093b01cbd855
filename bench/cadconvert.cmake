# Converting a CAD assembly into a model: bodies, joints, pictures, inertia.
zq_benchmark(cadconvert_bench cadconvert_bench.cpp LIBS zq::cad)
