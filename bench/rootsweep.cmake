# A root sweep of the root view over a damped spring chain beside the solver
# work of its points alone.
if(TARGET zq::linan_ui)
  zq_benchmark(rootsweep_bench rootsweep_bench.cpp LIBS zq::linan_ui)
endif()
