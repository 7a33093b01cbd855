# Typed index lists (the parser has no dependencies of its own).
zq_fuzz_target(indexlist_fuzz IndexListFuzz.cpp "${PROJECT_SOURCE_DIR}/results/IndexList.cpp")
target_include_directories(indexlist_fuzz PRIVATE "${PROJECT_SOURCE_DIR}")
