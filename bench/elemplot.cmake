# The CAD element page's refresh after an output step, late in a long run
# against early in it.
zq_benchmark(elemplot_bench elemplot_bench.cpp LIBS zq::cad_windows)
