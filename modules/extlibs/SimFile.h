#pragma once
// The run's user libraries as the ".sim" file of a configuration set (and
// "last.sim"): "with main;", one "with simulink;" record per library with its
// "with outputitem;", "with simparam;" and "with inputitem;" items (an input
// item holds its variable's "with grvar;" record), and "with end;".

#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "sim/core/model/ExternalLibraries.h"

namespace zq::modules::extlibs {

// Writes the list's records to aFileName; an empty list deletes the file.
void SaveSimFile(sim::TSimulExternalLibraryList& List, const std::string& aFileName);
void SaveToLines(sim::TSimulExternalLibraryList& List, TStringList& Lines);
// Replaces the list by the libraries of aFileName, loading each library's
// file; nothing when the file does not exist. A library whose file does not
// load stays in the list, unloaded, with its records as read, and is written
// back with them. A read error (7 unknown key, 8 unknown record, 1 bad value)
// ends the reading with text 347; the libraries read before stay.
void ReadSimFile(sim::TSimulExternalLibraryList& List, const std::string& aFileName);

// A library file named in a ".sim" file: an absolute name that exists; a
// relative one in the model's folder; else a file of the same name beside
// the configuration files (ConfigFolder). Neither the working folder nor any
// search path is looked at. A name not found comes back as it stands (in the
// model's folder when relative), so that loading reports it; empty for an
// empty value.
std::string ResolveStoredFileName(const std::string& Value, const std::string& ConfigFolder);

// The names of a text separated by commas, each trimmed; a text ending in a
// comma gives an empty last name.
void SplitParameters(const std::string& AString, std::vector<std::string>& AStrings);

// Installs the library kind, the ".sim" readers and writers of the
// configuration sets: the program's list reads and writes its file.
void InstallExternalLibraries();

}  // namespace zq::modules::extlibs
