#pragma once
// zqrun --list-db=FILE [--write-db=OUT]: opens a material, formation or
// fluid database (told by its root element) and writes each item's caption
// and parameter values in SI units, one "name = value" line each (a fluid
// also its density law and rheology model); with OUT the database is
// written there as it was read.

#include <string>

namespace zq::apps {

// 0 when listed; 1 when the file is missing, unreadable, of another kind or
// holds a value that does not convert or a fluid's law range that is empty
// (the reason on standard error; nothing is written then).
int ListDatabaseCommand(const std::string& FileName, const std::string& OutFileName = {});

}  // namespace zq::apps
