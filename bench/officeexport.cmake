# The spreadsheet export of curves against libxlsxwriter writing the same
# cells in a bare loop.
zq_benchmark(officeexport_bench officeexport_bench.cpp LIBS zq::graphs)
