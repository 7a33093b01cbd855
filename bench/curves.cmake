zq_benchmark(curves_bench curves_bench.cpp LIBS zq::curves)
