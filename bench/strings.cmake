zq_benchmark(strings_bench strings_bench.cpp LIBS zq::base)
target_compile_definitions(strings_bench PRIVATE ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
