# The rows that close a tire's ring in its iteration matrix given every
# panel's columns, a few rows at a time in runs of one first column, beside
# the former way (one inner product an entry).
zq_benchmark(ancftailrows_bench ancftailrows_bench.cpp LIBS zq::numerics)
