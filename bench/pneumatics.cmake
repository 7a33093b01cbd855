# The pneumatic computation of one force evaluation on chains of chambers
# joined by orifices, beside the dense solve of the same size.
zq_benchmark(pneumatics_bench pneumatics_bench.cpp LIBS zq::pneumatics)
