// The run's user libraries as the ".sim" file of a configuration set: the
// records of each library, its output, parameter and input items, and the
// loading of each library's shared object when the file is read.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/SimulLibrary.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/VariableInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::modules::extlibs {

namespace fs = std::filesystem;

namespace {

// Lower case matters: the reader compares the "usevalue" of a parameter with exactly "true".
std::string Bool(bool Value) { return Value ? "true" : "false"; }

// False when there is no model, in which case SetOutputParameters drops each name it is given.
bool IdentifierExists(const std::string& FullName) {
  model::TZQCustomObject* m =
      model::SimulationDataServices.ModelObject ? model::SimulationDataServices.ModelObject() : nullptr;
  return m && m->GetElementByFullName(numerics::etIdentifier, FullName) != nullptr;
}

// The overload with an error code does not throw for a path that cannot be examined; such a path
// counts as no file, and so does a folder.
bool IsFile(const fs::path& Path) {
  std::error_code ec;
  return fs::is_regular_file(Path, ec);
}

// On an error the library returns the smallest possible time, so the file then counts as older
// than whatever it is compared with.
fs::file_time_type ModificationTime(const fs::path& Path) {
  std::error_code ec;
  return fs::last_write_time(Path, ec);
}

// The lines of each "with simulink;" record of the file, as they stand.
std::vector<std::vector<std::string>> LibraryRecordLines(const std::string& FileName) {
  std::vector<std::vector<std::string>> records;
  // Opened as binary, line ends are not translated on any platform, so the '\r' of a CRLF file is
  // removed by hand below.
  std::ifstream in(FileName, std::ios::binary);
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Blanks and case are dropped for the comparison only. "With  Simulink ;" is recognised as the
    // start of a record, while the line itself is stored unchanged.
    const std::string tag = LowerCase(base::RemoveBlanks(Trim(l)));
    if (tag == "withsimulink;") {
      records.emplace_back();
      inside = true;
    } else if (tag == "withend;" || tag == "withmain;") {
      inside = false;
    }
    // Placed after the tests, so the opening "with simulink;" is part of the record and the line
    // that closes it is not. Save can then write a record back as a complete block.
    if (inside) records.back().push_back(l);
  }
  return records;
}

}  // namespace

// Tries the stored place first, then the bare file name in the configuration's folder. For
// "libs/a.so" with model folder /m and configuration folder /c these are /m/libs/a.so and /c/a.so.
// When neither is a file the result is /m/libs/a.so, which the load then reports. Only an empty
// name gives an empty result.
std::string ResolveStoredFileName(const std::string& Value, const std::string& ConfigFolder) {
  const std::string name = base::UnquoteValue(Trim(Value));
  if (name.empty()) return {};
  const fs::path p(name);
  if (p.is_absolute()) {
    if (IsFile(p)) return name;
  } else {
    // A relative name belongs to the model's folder, never to whatever
    // folder the program was started from.
    const fs::path modelFolder = sim::ModelFolder.empty() ? fs::path(ConfigFolder) : fs::path(sim::ModelFolder);
    if (!modelFolder.empty() && IsFile(modelFolder / p)) return (modelFolder / p).lexically_normal().string();
  }
  // Only the last part of the name is used here, so a configuration moved together with its
  // libraries still finds them, even when the stored name was absolute.
  if (!ConfigFolder.empty() && IsFile(fs::path(ConfigFolder) / p.filename()))
    return (fs::path(ConfigFolder) / p.filename()).lexically_normal().string();
  // Not found: the name as stored, so that loading reports it.
  if (p.is_absolute()) return name;
  const fs::path modelFolder = sim::ModelFolder.empty() ? fs::path(ConfigFolder) : fs::path(sim::ModelFolder);
  return modelFolder.empty() ? name : (modelFolder / p).lexically_normal().string();
}

// An empty text gives an empty list, not one empty name. "a, b" gives "a" and "b", while "a,"
// gives "a" and an empty name, since what follows the last comma is added as well.
void SplitParameters(const std::string& AString, std::vector<std::string>& AStrings) {
  AStrings.clear();
  if (AString.empty()) return;
  std::string rest = AString;
  for (size_t comma; (comma = rest.find(',')) != std::string::npos;) {
    AStrings.push_back(Trim(rest.substr(0, comma)));
    rest = Trim(rest.substr(comma + 1));
  }
  AStrings.push_back(rest);
}

// The inverse of SplitParameters: "a" and "b" become "a, b", which is the form Save writes and the
// reader splits again.
std::string TSimulExternalLibrary::GetOutputParametersText(int Index) const {
  if (Index < 0 || Index >= int(OutputParameters.size())) return {};
  std::string s;
  for (const std::string& n : OutputParameters[size_t(Index)]) s += (s.empty() ? "" : ", ") + n;
  return s;
}

void TSimulExternalLibrary::SetOutputParameters(int Index, const std::string& AString) {
  if (Index < 0) return;
  // An output that was never given names may have no entry yet, so the vector grows up to it. The
  // caller has to check the index against the number of outputs.
  if (Index >= int(OutputParameters.size())) OutputParameters.resize(size_t(Index) + 1);
  std::vector<std::string>& names = OutputParameters[size_t(Index)];
  SplitParameters(AString, names);
  // Runs from the last name to the first, so that erasing one does not move the names still to be
  // checked.
  for (int i = int(names.size()) - 1; i >= 0; --i) {
    if (IdentifierExists(names[size_t(i)])) continue;
    base::ShowProgramMessage(Format(base::LocalisedStrings(1488), {Caption(), names[size_t(i)], GetOutputNames(Index)}),
                             base::mtError, {base::mbOK}, 0, false);
    names.erase(names.begin() + i);
  }
}

// The order of the lines matters to TSimReader: "filename" loads the library, and the item blocks
// apply only to a loaded one, so they must follow it. Within an item, "index" comes first because
// the other keys go to the item it selected.
void TSimulExternalLibrary::Save(TStringList& Lines) {
  if (!fKeptRecord.empty()) {
    // A library whose file did not load keeps its records as they were read.
    for (const std::string& l : fKeptRecord) Lines.Add(l);
    return;
  }
  Lines.Add("with simulink;");
  Lines.Add("  filename=" + fFileName + ";");
  Lines.Add("  caption=\"" + Caption() + "\";");
  Lines.Add("  modelname=\"" + fModelName + "\";");
  Lines.Add("  inputcount=" + std::to_string(fInputCount) + ";");
  Lines.Add("  outputcount=" + std::to_string(fOutputCount) + ";");
  Lines.Add("  statevarcount=" + std::to_string(fStateVarCount) + ";");
  Lines.Add("  statevarcountdisc=" + std::to_string(fStateVarCountDisc) + ";");
  Lines.Add("  active=" + Bool(Active()) + ";");
  for (int i = 0; i < fOutputCount && i < int(OutputParameters.size()); ++i) {
    const size_t k = size_t(i);
    // An output without identifiers gets no block, so its switch, sign and turned-off value are
    // not stored.
    if (OutputParameters[k].empty()) continue;
    Lines.Add("  with outputitem;");
    Lines.Add("    index=" + std::to_string(i) + ";");
    Lines.Add("    active=" + Bool(k < fOutputActive.size() && fOutputActive[k]) + ";");
    Lines.Add("    parameters=\"" + GetOutputParametersText(i) + "\";");
    Lines.Add("    turnoffvalue=" + FloatToStr(k < OutputArrayWhenTurnedOff.size() ? OutputArrayWhenTurnedOff[k] : 0.0) +
              ";");
    Lines.Add("    negative=" + Bool(k < OutputMultipliers.size() && OutputMultipliers[k] < 0) + ";");
  }
  for (size_t i = 0; i < ParameterUseValues.size() && i < ParametersAssignedWith.size(); ++i) {
    // A parameter with neither a number in use nor an identifier is left out and keeps what the
    // load gives it when the file is read. Otherwise only the one in use is written, the number or
    // the name.
    if (!ParameterUseValues[i] && ParametersAssignedWith[i].empty()) continue;
    Lines.Add("  with simparam;");
    Lines.Add("    index=" + std::to_string(i) + ";");
    Lines.Add("    usevalue=" + Bool(ParameterUseValues[i]) + ";");
    if (ParameterUseValues[i])
      Lines.Add("    value=" + FloatToStr(i < ParameterValues.size() ? ParameterValues[i] : 0.0) + ";");
    else
      Lines.Add("    parameter=\"" + ParametersAssignedWith[i] + "\";");
  }
  for (int i = 0; i < fInputCount; ++i) {
    results::TVariableInfo* v = GetVariable(i);
    if (!v) continue;
    Lines.Add("  with inputitem;");
    Lines.Add("    index=" + std::to_string(i) + ";");
    Lines.Add("    negative=" + Bool(size_t(i) < InputMultipliers.size() && InputMultipliers[size_t(i)] < 0) + ";");
    // The variable adds its own record inside the input's block; the reader hands it to
    // ReadVariable when it meets "with grvar".
    v->Save(Lines);
  }
}

void SaveToLines(sim::TSimulExternalLibraryList& List, TStringList& Lines) {
  Lines.Add("with main;");
  for (int i = 0; i < List.Count(); ++i)
    if (auto* lib = dynamic_cast<TSimulExternalLibrary*>(List.GetLibrary(i))) lib->Save(Lines);
  // The reader stops at this statement, so whatever stands after it is not read.
  Lines.Add("with end;");
}

void SaveSimFile(sim::TSimulExternalLibraryList& List, const std::string& aFileName) {
  // An empty list is stored as no file at all. The error code is ignored, so a file that was not
  // there to begin with is no failure.
  if (List.Count() == 0) {
    std::error_code ec;
    fs::remove(aFileName, ec);
    return;
  }
  TStringList lines;
  SaveToLines(List, lines);
  lines.SaveToFile(aFileName);
}

namespace {

// The block the reader is in, which decides how a key is understood. In wSkippedItem the keys are
// read and dropped, so items that fit nothing do not stop the reading; in wTop a key is an error.
enum TWhere { wTop, wMain, wLibrary, wInput, wOutput, wParam, wSkippedItem };

// Reads the file statement by statement: a "with" statement switches Where and Lib, and other
// statements are split into key and value and passed to the method for the current block. Errors
// travel through R.Err_Code; a value other than 0 ends Run, and ReadSimFile then shows Statement
// and StatementLine. The first five members are filled by position in ReadSimFile, so their order
// must not change.
struct TSimReader {
  sim::TSimulExternalLibraryList& List;
  base::TReadUtil& R;
  std::string FileName;
  fs::file_time_type FileTime;
  std::vector<std::vector<std::string>> Records;
  // Counts the "with simulink" statements from 0 and picks the matching entry of Records; -1 means
  // none has been met.
  int RecordIndex = -1;
  TSimulExternalLibrary* Lib = nullptr;
  TWhere Where = wTop;
  // The index of the current item, or -1 until its "index" key has been read.
  int Item = -1;
  std::string Statement;
  int StatementLine = 0;  // the file's line of Statement, from 1

  bool Loaded() const { return Lib && Lib->DllLoaded(); }

  void LoadFile(const std::string& Value) {
    const std::string file = ResolveStoredFileName(Value, fs::path(FileName).parent_path().string());
    if (file.empty()) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(918), {Value}), base::mtError, {base::mbOK}, 0, false);
      // Without a usable name there is nothing to load, so the reading ends here. A file that
      // fails to load is treated more mildly below: it is reported and the reading goes on.
      R.Err_Code = 100;
      return;
    }
    bool loaded = false;
    try {
      loaded = Lib->LoadZQLibrary(file);
    } catch (const Exception&) {
      // An unattended run raises the load's error after logging it.
      loaded = false;
    }
    if (!loaded) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(906), {file}), base::mtError, {base::mbOK}, 0, false);
      // The library stays with its records as read: it takes no part in a
      // run, and the file is written back with them.
      if (RecordIndex >= 0 && RecordIndex < int(Records.size())) Lib->KeepRecord(Records[size_t(RecordIndex)]);
    }
    // Only a warning: the library was changed after the configuration was saved, so its inputs,
    // outputs or parameters may no longer match the stored items.
    if (IsFile(file) && ModificationTime(file) > FileTime)
      base::ShowProgramMessage(Format(base::LocalisedStrings(1768), {file, FileName}), base::mtWarning, {base::mbOK});
  }

  void LibraryKey(const std::string& Key, const std::string& Value) {
    int32_t& err = R.Err_Code;
    if (Key == "filename") {
      LoadFile(Value);
    } else if (Key == "caption") {
      Lib->StoreCaptionFromFile(base::UnquoteValue(Value));
    } else if (Key == "modelname" || Key == "inputcount" || Key == "outputcount" || Key == "statevarcount" ||
               Key == "statevarcountdisc") {
      // The counts must be readable as integers, but their values are dropped; later index checks
      // ask the library itself.
      if (Key != "modelname") base::ReadIntegerValue(Value, err);
    } else if (Key == "active") {
      const bool b = base::ReadBooleanValue(Value, err);
      if (err == 0) Lib->StoreActiveFromFile(b);
    } else {
      err = 7;
    }
  }

  // With a Count of 3 the indices 0 to 2 are accepted. For 3 or -1 a warning is shown and the rest
  // of the item is skipped, while an unreadable number is an error that ends the reading.
  void ItemIndex(const std::string& Value, int Count, int Message) {
    Item = base::ReadIntegerValue(Value, R.Err_Code);
    if (R.Err_Code != 0) return;
    if (Item < 0 || Item >= Count) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(Message), {Lib->Caption(), FileName, Lib->Filename()}),
                               base::mtWarning, {base::mbOK});
      Where = wSkippedItem;
    }
  }

  void InputKey(const std::string& Key, const std::string& Value) {
    if (Key == "index") {
      ItemIndex(Value, Lib->InputCount(), 1769);
    } else if (Key == "negative") {
      const bool b = base::ReadBooleanValue(Value, R.Err_Code);
      if (R.Err_Code == 0 && Loaded() && Item >= 0 && Item < Lib->InputCount())
        Lib->InputMultipliers[size_t(Item)] = b ? -1.0 : 1.0;
    } else {
      R.Err_Code = 7;
    }
  }

  void OutputKey(const std::string& Key, const std::string& Value) {
    int32_t& err = R.Err_Code;
    // Values are parsed even when this is false, so a malformed number is still reported, but
    // nothing is stored.
    const bool valid = Loaded() && Item >= 0 && Item < Lib->OutputCount();
    // Keeps the -1 of a missing index from turning into a huge number; k is used only when valid
    // is true.
    const size_t k = size_t(std::max(Item, 0));
    if (Key == "index") {
      ItemIndex(Value, Lib->OutputCount(), 1767);
    } else if (Key == "active") {
      const bool b = base::ReadBooleanValue(Value, err);
      if (err == 0 && valid) Lib->fOutputActive[k] = b;
    } else if (Key == "parameters") {
      if (valid) Lib->SetOutputParameters(Item, base::UnquoteValue(Value));
    } else if (Key == "turnoffvalue") {
      const double v = base::ReadRealValue(Value, err);
      if (err == 0 && valid) Lib->OutputArrayWhenTurnedOff[k] = v;
    } else if (Key == "negative") {
      const bool b = base::ReadBooleanValue(Value, err);
      if (err == 0 && valid) Lib->OutputMultipliers[k] = b ? -1.0 : 1.0;
    } else {
      err = 7;
    }
  }

  // Unlike inputs and outputs, a parameter index outside the library is passed over without a
  // message.
  void ParamKey(const std::string& Key, const std::string& Value) {
    int32_t& err = R.Err_Code;
    if (Key == "index") {
      Item = base::ReadIntegerValue(Value, err);
      return;
    }
    // Indices outside the parameters, below 0 as well, are skipped.
    const bool valid = Loaded() && Item >= 0 && Item < int(Lib->ParameterUseValues.size()) &&
                       Item < int(Lib->ParameterValues.size()) && Item < int(Lib->ParametersAssignedWith.size());
    const size_t k = size_t(std::max(Item, 0));
    if (Key == "usevalue") {
      if (valid) Lib->ParameterUseValues[k] = base::UnquoteValue(Value) == "true";
    } else if (Key == "value") {
      const double v = base::ReadRealValue(Value, err);
      if (err == 0 && valid) Lib->ParameterValues[k] = v;
    } else if (Key == "parameter") {
      if (valid) Lib->ParametersAssignedWith[k] = base::UnquoteValue(Value);
    } else {
      err = 7;
    }
  }

  void ReadVariable() {
    auto* raw = new results::TVariableInfo(nullptr);
    results::TVariableInfo* v = raw;
    std::string next;
    results::TVariableInfo::Read(v, raw, next, R, 1);
    // A statement the variable refused is the one the message names.
    if (R.Err_Code != 0) {
      Statement = Trim(next);
      StatementLine = R.index + 1;
    }
    // Read can put another object into v; the first one is then deleted here, and owned takes
    // charge of the one that counts.
    if (v != raw) delete raw;
    std::unique_ptr<results::TVariableInfo> owned(v);
    // The library takes the variable over only for a valid input. In a skipped item it was read
    // just to get past its statements, and owned frees it.
    if (Where == wInput && Loaded() && Item >= 0 && Item < Lib->InputCount()) Lib->SetVariable(Item, owned.release());
  }

  void Run() {
    while (!R.FlagEnd && R.Err_Code == 0) {
      Statement = Trim(R.ReadNextStatement());
      StatementLine = R.index + 1;
      // The second test also accepts the word without a blank after it, as in "withend".
      if (StartsStr("with ", LowerCase(Statement)) || LowerCase(base::RemoveBlanks(Statement)).rfind("with", 0) == 0) {
        const std::string tag = LowerCase(base::RemoveBlanks(std::string_view(Statement).substr(4)));
        if (tag == "end") {
          R.FlagEnd = true;
        } else if (tag == "main") {
          Where = wMain;
          Lib = nullptr;
        } else if (tag == "simulink") {
          ++RecordIndex;
          Lib = dynamic_cast<TSimulExternalLibrary*>(List.NewLibrary(""));
          Where = Lib ? wLibrary : wTop;
        } else if (tag == "inputitem" || tag == "outputitem" || tag == "simparam") {
          // Keys that come before the new item's "index" must not reach the item read before it.
          Item = -1;
          // Items before the first library, and those of a library that did
          // not load, apply to nothing.
          Where = !Lib || !Lib->DllLoaded() ? wSkippedItem
                  : tag == "inputitem"     ? wInput
                  : tag == "outputitem"    ? wOutput
                                           : wParam;
        } else if (tag == "grvar" && (Where == wInput || Where == wSkippedItem)) {
          ReadVariable();
        } else {
          R.Err_Code = 8;
        }
        continue;
      }
      std::string key, value;
      base::SplitParameter(Statement, key, value, R);
      if (R.Err_Code != 0 || R.FlagEnd) break;
      switch (Where) {
        case wTop: R.Err_Code = 8; break;
        case wMain:
          // The integrator settings are accepted and ignored, so a file that contains them can
          // still be read.
          if (key != "useintegrator" && key != "method" && key != "integratorstepsize") R.Err_Code = 7;
          break;
        case wLibrary: LibraryKey(key, value); break;
        case wInput: InputKey(key, value); break;
        case wOutput: OutputKey(key, value); break;
        case wParam: ParamKey(key, value); break;
        case wSkippedItem: break;
      }
    }
  }
};

}  // namespace

// A missing file leaves the list as it was. Otherwise the list is emptied first, and after an
// error part way the libraries read so far remain in it.
void ReadSimFile(sim::TSimulExternalLibraryList& List, const std::string& aFileName) {
  if (!IsFile(aFileName)) return;
  const fs::file_time_type time = ModificationTime(aFileName);
  List.Clear();
  // The inputs' variable records name their kinds: without the kinds
  // registered every record would be cut at its "type" and the inputs
  // after it lost.
  results::InitVariableInfoUnit();
  {
    base::TReadUtil reader(aFileName);
    // The file is read a second time for the raw records, because the reader delivers statements
    // and not the lines as they stand.
    TSimReader r{List, reader, aFileName, time, LibraryRecordLines(aFileName)};
    if (reader.Lines && !reader.Lines->Empty()) r.Run();
    if (reader.Err_Code != 0)
      base::ShowProgramMessage(
          base::LocalisedStrings(347) + r.Statement + "\n" + aFileName + ", line " + std::to_string(r.StatementLine),
          base::mtError, {base::mbOK}, 0, false);
  }
  // Done once, after the last library is in the list, and also when the reading ended with an
  // error.
  List.UpdateEquationSet();
}

}  // namespace zq::modules::extlibs
