# The non-symmetric QR eigen solver beside LAPACK dgeev, and its inverse
# iteration beside one complex profile LU.
if(TARGET zq::linan)
  zq_benchmark(qreigen_bench qreigen_bench.cpp LIBS zq::linan lapack blas)
endif()
