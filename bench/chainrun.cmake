# Runs of N-link pendulum chains opened from written model texts: the cost
# of one evaluation beside the peer library (when it is installed), and the
# evaluations, steps and wall time of each integration method.
zq_benchmark(chainrun_bench chainrun_bench.cpp LIBS zq::sim)
zq_test_paths(chainrun_bench)
find_path(ZQ_PEER_INCLUDE mujoco/mujoco.h)
find_library(ZQ_PEER_LIBRARY mujoco)
if(ZQ_PEER_INCLUDE AND ZQ_PEER_LIBRARY)
  target_include_directories(chainrun_bench PRIVATE ${ZQ_PEER_INCLUDE})
  target_link_libraries(chainrun_bench PRIVATE ${ZQ_PEER_LIBRARY})
  target_compile_definitions(chainrun_bench PRIVATE ZQ_HAVE_PEER)
else()
  message(STATUS "chainrun_bench: the peer library was not found; its side is left out")
endif()
