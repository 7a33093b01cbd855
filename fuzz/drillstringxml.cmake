zq_fuzz_target(drillstring_xml_fuzz DrillstringXmlFuzz.cpp LIBS zq::drillstring)
