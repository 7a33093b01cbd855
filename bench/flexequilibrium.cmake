# The static equilibrium of a flexible annulus through the program's own
# start-up, its Jacobian column by column against the coloured columns
# solved in their profile, over growing meshes.
zq_benchmark(flexequilibrium_bench flexequilibrium_bench.cpp LIBS zq::program_units)
zq_test_paths(flexequilibrium_bench)
