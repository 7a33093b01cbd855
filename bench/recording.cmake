# Recording a frame of the 3D view (read-back and bitmap file) beside
# drawing it (needs a display with OpenGL: run under xvfb-run).
zq_benchmark(recording_bench recording_bench.cpp LIBS zq::views zq::platform_ui_testing)
