# One Newton iteration of a dynamic pneumatic line (rows and banded LU).
zq_benchmark(psdynamicline_bench psdynamicline_bench.cpp LIBS zq::pneumatics)
