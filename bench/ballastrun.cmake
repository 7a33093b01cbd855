# Runs of ballast beds of 100, 400 and 1 600 grains opened from written
# model folders: simulated seconds per wall second and the wall time of a
# step, the smallest bed being the reference of the scaling.
zq_benchmark(ballastrun_bench ballastrun_bench.cpp LIBS zq::ballast zq::sim)
zq_test_paths(ballastrun_bench)
