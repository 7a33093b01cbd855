zq_benchmark(editoropen_bench editoropen_bench.cpp LIBS zq::shell)
