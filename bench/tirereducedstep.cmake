zq_benchmark(tirereducedstep_bench ${CMAKE_CURRENT_SOURCE_DIR}/tirereducedstep_bench.cpp LIBS zq::ancf)
