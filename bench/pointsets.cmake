# Point-set contacts: a force pass over a plane point set of N points beside
# the plain spring-damper and Coulomb loop (allocations counted), and Z
# points on polyhedral terrains of growing size.
zq_benchmark(pointsets_bench pointsets_bench.cpp LIBS zq::sim)
