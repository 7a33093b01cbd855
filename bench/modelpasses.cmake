zq_benchmark(modelpasses_bench modelpasses_bench.cpp LIBS zq::sim)
