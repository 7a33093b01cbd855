# Opening and freeing a model of many bodies in many sub-models, beside the
# bare creation of its subsystems and tree.
zq_benchmark(mainobject_bench mainobject_bench.cpp LIBS zq::sim)
