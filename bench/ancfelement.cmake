# An element's block of a flexible body's iteration matrix, built from the
# frame map's factors, beside the former build (a solve per unit right-hand
# side and the whole dense product).
zq_benchmark(ancfelement_bench ancfelement_bench.cpp LIBS zq::ancf)
