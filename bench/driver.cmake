# The integration driver's cost per output point of N-link chains under the
# Park step with three solvers, and the driver's own share.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
zq_benchmark(driver_bench driver_bench.cpp LIBS zq::sim Eigen3::Eigen)
