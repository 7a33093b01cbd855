# Curve windows: a full pass over one long curve (reduced per pixel column
# against every segment), the last segment of a run at short and long
# curves, and feeding graph variables early and late in a run.
zq_benchmark(graphcurves_bench graphcurves_bench.cpp LIBS zq::graphs)
