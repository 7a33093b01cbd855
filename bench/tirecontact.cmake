zq_benchmark(tirecontact_bench ${CMAKE_CURRENT_SOURCE_DIR}/tirecontact_bench.cpp LIBS zq::ancf)
