zq_benchmark(tirepressure_bench ${CMAKE_CURRENT_SOURCE_DIR}/tirepressure_bench.cpp LIBS zq::ancf)
