# Opening the mesh sub-form on imported meshes of growing size.
zq_benchmark(ascform_bench ascform_bench.cpp LIBS zq::forms)
