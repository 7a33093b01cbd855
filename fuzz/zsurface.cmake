zq_fuzz_target(zsurface_fuzz ZSurfaceFuzz.cpp LIBS zq::graphics)
