# The open-model dialog's scan and tree against the search alone.
zq_benchmark(openform_bench openform_bench.cpp LIBS zq::shell)
