# A wheel's persistent contact points on polyhedral terrains of growing size
# beside plain height queries of its key points on the same terrain.
zq_benchmark(zcircle_bench zcircle_bench.cpp LIBS zq::sim)
