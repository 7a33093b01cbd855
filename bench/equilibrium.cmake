# One Jacobian of the static equilibrium against the residual evaluations
# it is made of, over spring chains of growing length.
zq_benchmark(equilibrium_bench equilibrium_bench.cpp LIBS zq::linan)
