# Continuum queries on the paths of profile and contact models, and the
# regular height grid of a mesh.
zq_benchmark(continuum_bench continuum_bench.cpp LIBS zq::graphics zq::curves)
