# Filling the variable list window with a page of many variables.
zq_benchmark(varlistform_bench varlistform_bench.cpp LIBS zq::results_ui)
