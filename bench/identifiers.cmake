zq_benchmark(identifiers_bench identifiers_bench.cpp LIBS zq::model)
