# The coordinate editor's table over models of growing coordinate counts.
zq_benchmark(coordeditor_bench coordeditor_bench.cpp LIBS zq::linan)
