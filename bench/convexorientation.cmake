# Orienting a closed convex mesh for contacts (with its closedness asked)
# beside the convexity test alone.
zq_benchmark(convexorientation_bench convexorientation_bench.cpp LIBS zq::graphics)
