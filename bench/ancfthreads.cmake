# The flexible bodies' worker threads: one evaluation of a 64 x 64 plate on
# 1, 2 and 4 threads beside the body's own loops, on two processors.
zq_benchmark(ancfthreads_bench ancfthreads_bench.cpp LIBS zq::ancf_threads)
