zq_benchmark(identifiergrid_bench identifiergrid_bench.cpp LIBS zq::model_ui)
