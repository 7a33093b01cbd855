add_executable(typed_data_fuzz typed_data_fuzz.cpp)
target_link_libraries(typed_data_fuzz PRIVATE zq::numerics)
target_link_options(typed_data_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
set_target_properties(typed_data_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
