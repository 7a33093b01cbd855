# A force pass over sphere-plane contacts, with its allocations counted.
zq_benchmark(contacts_bench contacts_bench.cpp LIBS zq::sim)
