zq_fuzz_target(oldgraphictext_fuzz OldGraphicTextFuzz.cpp LIBS zq::graphics zq::model)
