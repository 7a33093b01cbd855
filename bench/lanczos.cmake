# The Lanczos eigenvalue driver (ARPACK over MUMPS) beside ARPACK driven
# directly over LAPACK's banded Cholesky, and beside LAPACK dsygv.
if(TARGET zq::linan)
  zq_benchmark(lanczos_bench lanczos_bench.cpp LIBS zq::linan arpack lapack blas)
endif()
