/*
 * Keeps the wizard's edits apart from the program's list until they are applied. The constructor
 * copies the original list into fCopy through AssignLibraryList, and Apply runs the same copying
 * in the other direction. Between the two, the edit methods find a library of the copy by its
 * index, check the index of the input, output or parameter, change the library and set the
 * modified mark. Copying a library loads its file again, and its settings are laid over what that
 * load set up.
 */
#include "modules/extlibs/LibraryWizard.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "modules/extlibs/SimFile.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/VariableInfo.h"

namespace zq::modules::extlibs {

namespace {

void ShowError(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// Null without a model, for an empty name, for a name the model does not know as an identifier,
// and for an identifier that is not numerical. SetParameterIdentifier reports all of these with
// the same message.
model::TIdentifier* NumericIdentifier(const std::string& FullName) {
  model::TZQCustomObject* m =
      model::SimulationDataServices.ModelObject ? model::SimulationDataServices.ModelObject() : nullptr;
  if (!m || FullName.empty()) return nullptr;
  auto* id = dynamic_cast<model::TIdentifier*>(m->GetElementByFullName(numerics::etIdentifier, FullName));
  return id && id->Numerical() ? id : nullptr;
}

// The file may have changed between the two loads, so the lengths can differ. With 3 entries in
// the target and 2 in the source, entries 0 and 1 are copied and entry 2 keeps what the load put
// there.
template <class T>
void CopyVector(std::vector<T>& Target, const std::vector<T>& Source) {
  // The target's length is the one its own load gave; the source's entries
  // fill it as far as they go.
  for (size_t i = 0; i < Target.size() && i < Source.size(); ++i) Target[i] = Source[i];
}

}  // namespace

// Takes one of three ways: a source that is not loaded hands over its kept records, a source whose
// file no longer loads is turned into records, and otherwise the file is loaded and the settings
// are copied. The caption is set before the ways part, so each of them has it.
void AssignLibrary(TSimulExternalLibrary& Target, const TSimulExternalLibrary& Source) {
  Target.StoreCaptionFromFile(Source.Caption());
  if (!Source.DllLoaded()) {
    Target.KeepRecord(Source.KeptRecord());
    return;
  }
  // The load has to come before the copying below: CopyVector does not lengthen a target, so the
  // vectors need their final size first.
  if (!Target.LoadZQLibrary(Source.Filename())) {
    // The file went away since: the records as the source would write them.
    TStringList lines;
    // Save is not declared const, though it only reads the library's own fields; hence the cast.
    const_cast<TSimulExternalLibrary&>(Source).Save(lines);
    std::vector<std::string> record;
    for (int i = 0; i < lines.Count(); ++i) record.push_back(lines[i]);
    Target.KeepRecord(std::move(record));
    return;
  }
  Target.StoreActiveFromFile(Source.Active());
  CopyVector(Target.InputMultipliers, Source.InputMultipliers);
  CopyVector(Target.OutputMultipliers, Source.OutputMultipliers);
  CopyVector(Target.fOutputActive, Source.fOutputActive);
  CopyVector(Target.OutputArrayWhenTurnedOff, Source.OutputArrayWhenTurnedOff);
  // Assigned whole, because SetOutputParameters can lengthen this vector by itself and its size is
  // not tied to the load. The names were checked when they were entered, and going round
  // SetOutputParameters avoids a second round of messages.
  Target.OutputParameters = Source.OutputParameters;
  CopyVector(Target.ParametersAssignedWith, Source.ParametersAssignedWith);
  CopyVector(Target.ParameterValues, Source.ParameterValues);
  CopyVector(Target.ParameterUseValues, Source.ParameterUseValues);
  // The target receives a copy of its own of each variable and takes it over through release, so
  // the two libraries share no variable.
  for (int i = 0; i < Source.InputCount(); ++i)
    if (results::TVariableInfo* v = Source.GetVariable(i)) Target.SetVariable(i, v->MakeInfoCopy(-1).release());
}

// Target and Source must be two different lists, since Target is emptied before Source is read.
void AssignLibraryList(sim::TSimulExternalLibraryList& Target, const sim::TSimulExternalLibraryList& Source) {
  Target.Clear();
  for (int i = 0; i < Source.Count(); ++i) {
    auto* from = dynamic_cast<TSimulExternalLibrary*>(Source.GetLibrary(i));
    // A new library is made even when the source entry is of another class, so that index i stands
    // for the same place in both lists.
    auto* to = dynamic_cast<TSimulExternalLibrary*>(Target.NewLibrary(from ? from->Caption() : std::string()));
    if (from && to) AssignLibrary(*to, *from);
  }
  Target.UpdateEquationSet();
  Target.SetChanged(true);
}

std::string ParameterItemText(const TSimulExternalLibrary* aLibrary, int Index) {
  if (!aLibrary) return {};
  const std::vector<std::string>& names = aLibrary->ExtLibParameters();
  if (names.empty()) return base::LocalisedStrings(722);
  if (Index < 0 || Index >= int(names.size())) return {};
  const size_t i = size_t(Index);
  const double value = i < aLibrary->ParameterValues.size() ? aLibrary->ParameterValues[i] : 0.0;
  std::string s = names[i] + " = ";
  if (i < aLibrary->ParameterUseValues.size() && aLibrary->ParameterUseValues[i]) return s + FloatToStr(value);
  const std::string ident = i < aLibrary->ParametersAssignedWith.size() ? aLibrary->ParametersAssignedWith[i] : "";
  return s + (ident.empty() ? base::LocalisedStrings(722) : ident) + " [" + FloatToStr(value) + "]";
}

// Value is written only on success, so a caller can go on using its old number after a refusal.
bool ReadWizardNumber(const std::string& Text, double& Value) {
  const std::string t = Trim(Text);
  if (t.empty()) return false;
  double v = 0;
  // The number must take up the whole text: in "1.5x" the prefix ends after 3 of 4 characters, so
  // the text is refused.
  if (ParseFloatPrefix(t, v) != t.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

TLibraryWizard::TLibraryWizard(sim::TSimulExternalLibraryList* Original)
    : fOriginal(Original), fCopy(std::make_unique<sim::TSimulExternalLibraryList>()) {
  if (fOriginal) AssignLibraryList(*fCopy, *fOriginal);
  // AssignLibraryList marks its target as changed, but a fresh copy holds no edits yet.
  fCopy->SetChanged(false);
}

TLibraryWizard::~TLibraryWizard() = default;

TSimulExternalLibrary* TLibraryWizard::Library(int Index) const {
  return dynamic_cast<TSimulExternalLibrary*>(fCopy->GetLibrary(Index));
}

TSimulExternalLibrary* TLibraryWizard::Lib(int Index) const { return Library(Index); }

// Compares addresses, not captions. The -1 for a library that is not in the copy makes
// LoadLibraryFile append.
int TLibraryWizard::IndexOf(const TSimulExternalLibrary* Library) const {
  for (int i = 0; i < Count(); ++i)
    if (fCopy->GetLibrary(i) == Library) return i;
  return -1;
}

TSimulExternalLibrary* TLibraryWizard::AddLibrary() {
  auto* lib = dynamic_cast<TSimulExternalLibrary*>(fCopy->NewLibrary(""));
  fCopy->OnAddingNewLibraryCheck();
  Changed();
  return lib;
}

TSimulExternalLibrary* TLibraryWizard::DuplicateLibrary(int Index) {
  TSimulExternalLibrary* from = Lib(Index);
  if (!from) return nullptr;
  auto* to = dynamic_cast<TSimulExternalLibrary*>(fCopy->NewLibrary(""));
  if (!to) return nullptr;
  // AssignLibrary overwrites the caption with the source's, so the one the list gave the new
  // library is remembered here and put back afterwards.
  const std::string caption = to->Caption();
  AssignLibrary(*to, *from);
  to->StoreCaptionFromFile(caption);
  fCopy->OnAddingNewLibraryCheck();
  Changed();
  return to;
}

bool TLibraryWizard::RenameLibrary(int Index, const std::string& Caption) {
  TSimulExternalLibrary* lib = Lib(Index);
  const std::string name = Trim(Caption);
  // Compared after trimming, so a name that differs only by blanks around it does not count as a
  // change.
  if (!lib || name.empty() || name == lib->Caption()) return false;
  lib->SetCaption(name);
  Changed();
  return true;
}

void TLibraryWizard::DeleteLibrary(int Index) {
  if (TSimulExternalLibrary* lib = Lib(Index)) {
    fCopy->Remove(lib);
    Changed();
  }
}

void TLibraryWizard::DeleteAllLibraries() {
  if (Count() == 0) return;
  fCopy->Clear();
  Changed();
}

void TLibraryWizard::SetAllActive(bool Value) {
  for (int i = 0; i < Count(); ++i) SetLibraryActive(i, Value);
}

void TLibraryWizard::SetLibraryActive(int Index, bool Value) {
  TSimulExternalLibrary* lib = Lib(Index);
  // Skipping unloaded libraries and those already in the wanted state keeps SetAllActive from
  // setting the modified mark when nothing switches.
  if (!lib || !lib->DllLoaded() || lib->Active() == Value) return;
  lib->SetActive(Value);
  Changed();
}

TSimulExternalLibrary* TLibraryWizard::LoadLibraryFile(int Index, const std::string& FileName) {
  // The file on a library of its own first: a file that does not load
  // leaves the list as it was.
  {
    TSimulExternalLibrary trial;
    if (Trim(FileName).empty() || !trial.LoadZQLibrary(FileName)) return nullptr;
  }
  TSimulExternalLibrary* lib = Lib(Index);
  const bool appended = lib == nullptr;
  if (appended) lib = dynamic_cast<TSimulExternalLibrary*>(fCopy->NewLibrary(""));
  if (!lib) return nullptr;
  // Save writes a kept record in place of the library's real fields. Without this line a library
  // that had failed to load earlier would still be saved with its old lines after a good load.
  lib->KeepRecord({});
  if (!lib->LoadZQLibrary(FileName)) {
    // A library appended for the file goes again.
    if (appended) fCopy->Remove(lib);
    return nullptr;
  }
  fCopy->OnAddingNewLibraryCheck();
  fCopy->UpdateEquationSet();
  Changed();
  return lib;
}

void TLibraryWizard::ReadConfiguration(const std::string& FileName) {
  ReadSimFile(*fCopy, FileName);
  Changed();
}

// The modified mark stays, because it speaks of the original list and not of the file. With an
// empty copy SaveSimFile deletes the file.
void TLibraryWizard::SaveConfiguration(const std::string& FileName) { SaveSimFile(*fCopy, FileName); }

bool TLibraryWizard::ConnectInput(int Index, int Input, const results::TVariableInfo& Variable) {
  TSimulExternalLibrary* lib = Lib(Index);
  if (!lib || Input < 0 || Input >= lib->InputCount()) return false;
  lib->SetVariable(Input, Variable.MakeInfoCopy(-1).release());
  Changed();
  return true;
}

void TLibraryWizard::DisconnectInput(int Index, int Input) {
  TSimulExternalLibrary* lib = Lib(Index);
  if (!lib || !lib->GetVariable(Input)) return;
  lib->SetVariable(Input, nullptr);
  Changed();
}

void TLibraryWizard::SetInputNegative(int Index, int Input, bool Value) {
  TSimulExternalLibrary* lib = Lib(Index);
  if (!lib || Input < 0 || Input >= int(lib->InputMultipliers.size())) return;
  // The sign is stored as the whole multiplier, -1.0 or 1.0, and InputNegative reads it back by
  // testing for a value below 0.
  lib->InputMultipliers[size_t(Input)] = Value ? -1.0 : 1.0;
  Changed();
}

bool TLibraryWizard::InputNegative(int Index, int Input) const {
  TSimulExternalLibrary* lib = Lib(Index);
  return lib && Input >= 0 && Input < int(lib->InputMultipliers.size()) && lib->InputMultipliers[size_t(Input)] < 0;
}

void TLibraryWizard::SetOutputIdentifiers(int Index, int Output, const std::string& Names) {
  TSimulExternalLibrary* lib = Lib(Index);
  // The upper limit is checked here because SetOutputParameters would lengthen its vector for an
  // index past the end.
  if (!lib || Output < 0 || Output >= lib->OutputCount()) return;
  lib->SetOutputParameters(Output, Names);
  Changed();
}

void TLibraryWizard::ClearOutputIdentifiers(int Index, int Output) {
  TSimulExternalLibrary* lib = Lib(Index);
  if (!lib || Output < 0 || Output >= int(lib->OutputParameters.size())) return;
  lib->OutputParameters[size_t(Output)].clear();
  Changed();
}

bool TLibraryWizard::SetOutputTurnOffValue(int Index, int Output, const std::string& Text) {
  TSimulExternalLibrary* lib = Lib(Index);
  if (!lib || Output < 0 || Output >= int(lib->OutputArrayWhenTurnedOff.size())) return false;
  double& target = lib->OutputArrayWhenTurnedOff[size_t(Output)];
  double v = 0;
  if (!ReadWizardNumber(Text, v)) {
    ShowError(Format(base::LocalisedStrings(NotANumberText), {Text, lib->GetOutputNames(Output), FloatToStr(target)}));
    return false;
  }
  // Both assignments belong to the condition: entering the value already held succeeds without
  // marking the copy as modified.
  if (v != target) target = v, Changed();
  return true;
}

void TLibraryWizard::SetOutputActive(int Index, int Output, bool Value) {
  TSimulExternalLibrary* lib = Lib(Index);
  if (!lib || Output < 0 || Output >= int(lib->fOutputActive.size())) return;
  lib->fOutputActive[size_t(Output)] = Value;
  Changed();
}

void TLibraryWizard::SetOutputNegative(int Index, int Output, bool Value) {
  TSimulExternalLibrary* lib = Lib(Index);
  if (!lib || Output < 0 || Output >= int(lib->OutputMultipliers.size())) return;
  lib->OutputMultipliers[size_t(Output)] = Value ? -1.0 : 1.0;
  Changed();
}

bool TLibraryWizard::OutputNegative(int Index, int Output) const {
  TSimulExternalLibrary* lib = Lib(Index);
  return lib && Output >= 0 && Output < int(lib->OutputMultipliers.size()) &&
         lib->OutputMultipliers[size_t(Output)] < 0;
}

bool TLibraryWizard::SetParameterNumber(int Index, int Parameter, const std::string& Text) {
  TSimulExternalLibrary* lib = Lib(Index);
  // A negative Parameter becomes a huge number here, so the test for Parameter below 0 must come
  // before p is used as an index.
  const size_t p = size_t(Parameter);
  if (!lib || Parameter < 0 || p >= lib->ParameterValues.size() || p >= lib->ParameterUseValues.size() ||
      p >= lib->ExtLibParameters().size())
    return false;
  double v = 0;
  if (!ReadWizardNumber(Text, v)) {
    ShowError(Format(base::LocalisedStrings(NotANumberText),
                     {Text, lib->ExtLibParameters()[p], FloatToStr(lib->ParameterValues[p])}));
    return false;
  }
  lib->ParameterValues[p] = v;
  lib->ParameterUseValues[p] = true;
  // A number and an identifier exclude each other, so the name is cleared when the number takes
  // over.
  if (p < lib->ParametersAssignedWith.size()) lib->ParametersAssignedWith[p].clear();
  Changed();
  return true;
}

bool TLibraryWizard::SetParameterIdentifier(int Index, int Parameter, const std::string& FullName) {
  TSimulExternalLibrary* lib = Lib(Index);
  const size_t p = size_t(Parameter);
  if (!lib || Parameter < 0 || p >= lib->ParameterValues.size() || p >= lib->ParameterUseValues.size() ||
      p >= lib->ParametersAssignedWith.size() || p >= lib->ExtLibParameters().size())
    return false;
  const std::string name = Trim(FullName);
  model::TIdentifier* id = NumericIdentifier(name);
  if (!id) {
    ShowError(Format(base::LocalisedStrings(NoParameterIdentifierText),
                     {lib->Caption(), name, lib->ExtLibParameters()[p]}));
    return false;
  }
  lib->ParametersAssignedWith[p] = name;
  lib->ParameterUseValues[p] = false;
  // The identifier's value at this moment; ParameterItemText shows it in brackets after the name.
  lib->ParameterValues[p] = id->Value();
  Changed();
  return true;
}

void TLibraryWizard::Apply() {
  if (fOriginal) AssignLibraryList(*fOriginal, *fCopy);
  // The copy lives on after being applied, so further edits set the mark again and Apply can be
  // called once more.
  fModified = false;
}

}  // namespace zq::modules::extlibs
