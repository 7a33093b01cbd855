# Accepted edits through the base editor form in models of growing size.
zq_benchmark(editorforms_bench editorforms_bench.cpp LIBS zq::forms)
