zq_benchmark(expr_bench expr_bench.cpp LIBS zq::expr)
# muparser, the calculator's peer in the benchmark only (tools/deps.sh
# installs it); without it the benchmark runs without that peer.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MUPARSER QUIET IMPORTED_TARGET muparser)
endif()
if(MUPARSER_FOUND)
  target_link_libraries(expr_bench PRIVATE PkgConfig::MUPARSER)
  target_compile_definitions(expr_bench PRIVATE ZQ_HAVE_MUPARSER)
else()
  message(STATUS "muparser not found: expr_bench runs without it")
endif()
