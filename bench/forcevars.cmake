# Force variables: one output step of 10 000 of them beside reading the same
# forces directly, and the cost per variable over 10 and 10 000 elements.
zq_benchmark(forcevars_bench forcevars_bench.cpp LIBS zq::results)
