zq_benchmark(drivencoords_bench drivencoords_bench.cpp LIBS zq::model)
