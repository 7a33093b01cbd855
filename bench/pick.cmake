# Picking in the 3D view beside a frame of the same scene (needs a display
# with OpenGL: run under xvfb-run).
zq_benchmark(pick_bench pick_bench.cpp LIBS zq::views zq::platform_ui_testing)
