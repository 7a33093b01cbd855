# The natural frequencies and modes from the linear matrices of a spring
# chain (the equilibrium skipped) against the symmetric QR solve alone.
zq_benchmark(linearmatrices_bench linearmatrices_bench.cpp LIBS zq::linan)
