zq_benchmark(tirereduce_bench ${CMAKE_CURRENT_SOURCE_DIR}/tirereduce_bench.cpp LIBS zq::ancf)
