# Orientation of the faces of a terrain mesh for height queries: the
# preparation beside its earlier pair-scanning form.
zq_benchmark(faceorientation_bench faceorientation_bench.cpp LIBS zq::graphics)
