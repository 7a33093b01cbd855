zq_benchmark(ballast_bench ${CMAKE_CURRENT_SOURCE_DIR}/ballast_bench.cpp LIBS zq::ballast)
