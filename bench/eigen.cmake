# The QR eigen solver against LAPACK dsyev and Eigen's self-adjoint solver.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
zq_benchmark(eigen_bench eigen_bench.cpp LIBS zq::numerics lapack Eigen3::Eigen)
