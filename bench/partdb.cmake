zq_benchmark(partdb_bench ${CMAKE_CURRENT_SOURCE_DIR}/partdb_bench.cpp LIBS zq::drillstring_partdb)
