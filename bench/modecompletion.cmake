# The completion of QR mode vectors shared by two linear-analysis workers
# beside the same completion on the calling thread alone.
if(TARGET zq::linan_ui)
  zq_benchmark(modecompletion_bench modecompletion_bench.cpp LIBS zq::linan_ui)
endif()
