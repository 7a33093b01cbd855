find_package(Eigen3 3.3 REQUIRED NO_MODULE)
zq_benchmark(dense_bench dense_bench.cpp LIBS zq::numerics lapack Eigen3::Eigen)
