# The curve editor's graph window: a snapshot of the history and a full
# redraw at curves of 10^3, 10^4 and 10^5 nodes.
zq_benchmark(curveeditor_bench curveeditor_bench.cpp LIBS zq::graphs)
