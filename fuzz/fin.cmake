# The finish conditions of a run (".fin"), read, written and read again.
zq_fuzz_target(fin_fuzz FinFuzz.cpp LIBS zq::results)
target_compile_definitions(fin_fuzz PRIVATE ZQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
