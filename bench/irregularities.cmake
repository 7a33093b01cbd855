# One default irregularity realization (3000 harmonics, 5001 samples) by the
# rotation recurrence beside cos and sin evaluated per term.
zq_benchmark(irregularities_bench irregularities_bench.cpp LIBS zq::irregularities)
