# A row of line nodes joined by dynamic pneumatic lines: one Newton
# iteration of the lines' ODE system, and its factorisation in the
# program's order beside the former order (every node after all lines).
zq_benchmark(pslinerow_bench pslinerow_bench.cpp LIBS zq::pneumatics zq::sim)
