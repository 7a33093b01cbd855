zq_benchmark(modeldirectory_bench modeldirectory_bench.cpp LIBS zq::model)
