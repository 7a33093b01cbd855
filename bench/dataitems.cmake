# Parameter data items: a table's value beside an independent bilinear
# evaluation, and the fast write of an identifier item over its dependents.
zq_benchmark(dataitems_bench dataitems_bench.cpp LIBS zq::model)
