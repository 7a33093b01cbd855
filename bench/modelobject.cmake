zq_benchmark(modelobject_bench modelobject_bench.cpp LIBS zq::model)
