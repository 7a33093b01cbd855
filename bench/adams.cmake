zq_benchmark(adams_bench ${CMAKE_CURRENT_SOURCE_DIR}/adams_bench.cpp LIBS zq::adams)
