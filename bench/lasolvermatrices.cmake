# Every linearised matrix of the solver object at once against the
# right-hand-side evaluations and the mass projection it is made of, over
# spring chains of growing length.
zq_benchmark(lasolvermatrices_bench lasolvermatrices_bench.cpp LIBS zq::linan)
