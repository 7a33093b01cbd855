# Variable lists: turning a record file into its column file beside copying
# the file.
zq_benchmark(varlist_bench varlist_bench.cpp LIBS zq::results)
