# The articulated-body solve of revolute chains against a dense solve of the
# mass-matrix equations of the same chains.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
zq_benchmark(articulated_bench articulated_bench.cpp LIBS zq::sim Eigen3::Eigen)
