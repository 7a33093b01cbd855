zq_benchmark(texteditor_bench texteditor_bench.cpp LIBS zq::shell)
