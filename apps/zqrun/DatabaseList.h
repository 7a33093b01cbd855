#pragma once
// zqrun --list-db=FILE: opens a material or formation database (told by its
// root element) and writes each item's caption and parameter values in SI
// units, one "name = value" line each.

#include <string>

namespace zq::apps {

// 0 when listed; 1 when the file is missing, unreadable, of another kind or
// holds a value that does not convert (the reason on standard error).
int ListDatabaseCommand(const std::string& FileName);

}  // namespace zq::apps
