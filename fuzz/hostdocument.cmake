zq_fuzz_target(hostdocument_fuzz HostDocumentFuzz.cpp LIBS zq::cad)
