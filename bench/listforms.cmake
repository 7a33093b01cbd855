# Binding element lists to the element list form and switching between them.
zq_benchmark(listforms_bench listforms_bench.cpp LIBS zq::forms)
