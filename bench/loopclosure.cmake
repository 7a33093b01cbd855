# Closing kinematic loops at input time: a drag pass on a 200-link closed
# chain and the closure of a ladder of 50 four-bars beside one four-bar,
# against a 16 ms frame.
zq_benchmark(loopclosure_bench loopclosure_bench.cpp LIBS zq::model)
