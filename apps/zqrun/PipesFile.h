#pragma once
// zqrun --pipes=FILE [--pipes-out=OUT] [--pipes-fluid=DENSITY]: opens a file
// of drill-string pipes (root "Pipes", or one "Pipe") with the drill-string
// module started on the library folder (its options and material
// database), writes each pipe's length, mass, equivalent stiffnesses (EA,
// EI, GJ) and, with a fluid density in kg/m3, its buoyed weight, and each
// section's kind, diameters, length and mass, then checks the pipes. With
// --pipes-out the pipes are written to OUT as read.

#include <string>

namespace zq::apps {

// 0 when read and every pipe is correct; 1 when the file is missing, no XML
// document, of another kind, holds a value that does not convert, a pipe
// fails its checks (the messages on standard error) or OUT cannot be
// written; 2 for a bad fluid density.
int PipesCommand(const std::string& FileName, int argc, char** argv);

// zqrun --drillstring=FILE [--ds-fluid=DENSITY] [--ds-out=OUT]: opens a
// ".drs" or ".bha" file (its materials merged into the module's database as
// on any load), writes each part from the bit (quantity, unit and total
// length, mass) and the string's totals (length, mass, axial moment of
// inertia, largest outer diameter and, with a fluid density in kg/m3, the
// buoyed weight), then checks the string. With --ds-out the string is
// saved to OUT. 0 when read and correct; 1 when the file is missing, does
// not load, holds a value that does not convert, fails its checks or OUT
// cannot be written; 2 for a bad fluid density.
int DrillstringCommand(const std::string& FileName, int argc, char** argv);

// zqrun --partdb=PATH [--partdb-out=OUT]: lists a part database (".pdb")
// or a folder of them (its subfolders too): each database, its categories
// indented by depth and each part with its quantity, unit length and mass.
// With a file and --partdb-out the database is saved to OUT. 0 when read;
// 1 when the path is missing, a database does not load or holds a value
// that does not convert, or OUT cannot be written.
int PartDatabaseCommand(const std::string& Path, int argc, char** argv);

}  // namespace zq::apps
