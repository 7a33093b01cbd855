zq_benchmark(forces_bench forces_bench.cpp LIBS zq::model)
