# The vector records against Eigen's fixed-size types.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
zq_benchmark(vectors_bench vectors_bench.cpp LIBS zq::numerics Eigen3::Eigen)
