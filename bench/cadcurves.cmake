zq_benchmark(cadcurves_bench cadcurves_bench.cpp LIBS zq::curves)
