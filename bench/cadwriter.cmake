# The CAD text writer: unique part names and part look-ups by host object.
zq_benchmark(cadwriter_bench cadwriter_bench.cpp LIBS zq::cad)
