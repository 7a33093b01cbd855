zq_benchmark(modeledit_bench modeledit_bench.cpp LIBS zq::model)
