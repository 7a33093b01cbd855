zq_fuzz_target(adams_fuzz AdamsDatasetFuzz.cpp LIBS zq::adams)
zq_fuzz_target(adams_command_fuzz AdamsCommandFuzz.cpp LIBS zq::adams)
