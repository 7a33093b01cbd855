# RPC III time histories: the header and the samples of arbitrary files.
zq_fuzz_target(rpc_fuzz RPCFuzz.cpp LIBS zq::irregularities)
