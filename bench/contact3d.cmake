# The far phase of the polyhedral 3D contact (grid broad phase beside the
# all-pairs scan) and its near phase, for boxes resting apart on a floor.
zq_benchmark(contact3d_bench contact3d_bench.cpp LIBS zq::sim)
