# A circle in a bent pipe whose axis has 100 to 100 000 segments beside the
# plain evaluation of the axis curve.
zq_benchmark(circlepipe_bench circlepipe_bench.cpp LIBS zq::sim)
