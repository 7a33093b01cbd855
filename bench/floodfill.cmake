# Image canvases: a flood fill of a whole 1920 x 1080 picture beside clearing it.
zq_benchmark(floodfill_bench floodfill_bench.cpp LIBS zq::platform_ui)
