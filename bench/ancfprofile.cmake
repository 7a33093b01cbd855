# A flexible tire's iteration matrix per evaluation held by rows over its
# profile beside the dense rows it had, at 12 to 96 sections.
zq_benchmark(ancfprofile_bench ancfprofile_bench.cpp LIBS zq::numerics)
