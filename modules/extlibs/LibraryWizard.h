#pragma once
// What the external-library wizard does, apart from its windows: it edits a
// working copy of the program's library list (SimulExternalLibraries); OK
// and Apply put the copy back, Cancel drops it. Inputs take copies of model
// variables, outputs take the full names of model identifiers, parameters a
// number or an identifier. Bad input is reported and changes nothing.

#include <memory>
#include <string>
#include <vector>

#include "modules/extlibs/SimulLibrary.h"
#include "sim/core/model/ExternalLibraries.h"

namespace zq::results {
class TVariableInfo;
}

namespace zq::modules::extlibs {

// Texts of the wizard.
constexpr int NotANumberText = 281141;        // a value that is not a number
constexpr int NoParameterIdentifierText = 281142;  // library, identifier, parameter

// Target becomes a copy of Source: caption, switch, the same file loaded
// again, the inputs' variables (copies), the signs, the outputs' identifiers,
// switches and turned-off values, the parameters. A library whose file did
// not load is copied with its kept records.
void AssignLibrary(TSimulExternalLibrary& Target, const TSimulExternalLibrary& Source);
// Target's libraries become copies of Source's, in order; Target is marked
// changed and its equation set updated.
void AssignLibraryList(sim::TSimulExternalLibraryList& Target, const sim::TSimulExternalLibraryList& Source);

// The text of parameter Index of aLibrary in the wizard's parameter list:
// empty without a library; text 722 when the library has no parameters;
// else the name, " = " and the value (a number) or the identifier's full
// name (text 722 when none), " [", its value and "]". Values as the ".sim"
// writer writes them. The values are those the library holds now (see
// LoadParameterValues).
std::string ParameterItemText(const TSimulExternalLibrary* aLibrary, int Index);

// A number as the wizard reads it ('.' decimal separator, blanks around
// allowed); false for anything else, infinite and NaN included.
bool ReadWizardNumber(const std::string& Text, double& Value);

class TLibraryWizard {
 public:
  // A working copy of Original (may be null: an empty copy).
  explicit TLibraryWizard(sim::TSimulExternalLibraryList* Original);
  ~TLibraryWizard();

  sim::TSimulExternalLibraryList& Libraries() { return *fCopy; }
  int Count() const { return fCopy->Count(); }
  TSimulExternalLibrary* Library(int Index) const;
  int IndexOf(const TSimulExternalLibrary* Library) const;
  // The working copy differs from what was read or last applied.
  bool Modified() const { return fModified; }

  // ---- the list
  // A new library without a file (text 905 and its number), appended; the
  // list's check runs after it.
  TSimulExternalLibrary* AddLibrary();
  // A copy of library Index appended under a new caption; null outside.
  TSimulExternalLibrary* DuplicateLibrary(int Index);
  // An empty or unchanged name changes nothing (false).
  bool RenameLibrary(int Index, const std::string& Caption);
  void DeleteLibrary(int Index);
  void DeleteAllLibraries();
  void SetAllActive(bool Value);
  void SetLibraryActive(int Index, bool Value);
  // Binds library Index to FileName. The file is tried first on a library
  // of its own: when it is not a usable library its messages are shown and
  // library Index stays as it was (false). Index -1 (or outside) appends a
  // library for the file, only when it loads.
  TSimulExternalLibrary* LoadLibraryFile(int Index, const std::string& FileName);
  // The libraries of a ".sim" file replace the copy; a copy written to one.
  void ReadConfiguration(const std::string& FileName);
  void SaveConfiguration(const std::string& FileName);

  // ---- inputs, outputs, parameters of library Index
  // Input Input is fed by a copy of Variable.
  bool ConnectInput(int Index, int Input, const results::TVariableInfo& Variable);
  void DisconnectInput(int Index, int Input);
  void SetInputNegative(int Index, int Input, bool Value);
  bool InputNegative(int Index, int Input) const;
  // The names (comma separated) become the output's identifiers; names of
  // no identifier are reported (1488) and dropped.
  void SetOutputIdentifiers(int Index, int Output, const std::string& Names);
  void ClearOutputIdentifiers(int Index, int Output);
  // A value that is not a number is refused (reported), the old one kept.
  bool SetOutputTurnOffValue(int Index, int Output, const std::string& Text);
  void SetOutputActive(int Index, int Output, bool Value);
  void SetOutputNegative(int Index, int Output, bool Value);
  bool OutputNegative(int Index, int Output) const;
  bool SetParameterNumber(int Index, int Parameter, const std::string& Text);
  // The parameter follows the identifier FullName; a name of no numeric
  // identifier is reported and the parameter stays as it was.
  bool SetParameterIdentifier(int Index, int Parameter, const std::string& FullName);

  // The copy goes back to Original (OK and Apply).
  void Apply();

 private:
  TSimulExternalLibrary* Lib(int Index) const;
  void Changed() { fModified = true; }
  sim::TSimulExternalLibraryList* fOriginal;
  std::unique_ptr<sim::TSimulExternalLibraryList> fCopy;
  bool fModified = false;
};

}  // namespace zq::modules::extlibs
