zq_benchmark(undohistory_bench undohistory_bench.cpp LIBS zq::shell)
