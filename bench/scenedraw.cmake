# Frames of the 3D view: plain triangle meshes and display-listed
# tessellated faces (needs a display with OpenGL: run under xvfb-run).
zq_benchmark(scenedraw_bench scenedraw_bench.cpp LIBS zq::views zq::platform_ui_testing)
