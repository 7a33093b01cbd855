zq_benchmark(trajectory_bench ${CMAKE_CURRENT_SOURCE_DIR}/trajectory_bench.cpp LIBS zq::drillstring_trajectory)
