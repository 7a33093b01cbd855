zq_benchmark(elementops_bench elementops_bench.cpp LIBS zq::shell)
