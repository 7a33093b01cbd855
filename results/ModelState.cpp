/*
 * Saves and restores the state of a simulation model that lives outside a run, and hands these
 * routines to the simulation as hooks. Initial-condition and fixation files hold bare values
 * without labels, so writer and reader must walk subsystems and indices in the same order and
 * leave out the same entries. Parameter files are matched by name instead, with TTargetFinder
 * leading dotted names to their sub-models. The binary readers check that all the data is there
 * before they change the model, while parameter lines take effect one by one. The hooks lead here
 * only after InstallModelStateInRuns has run.
 */
#include "results/ModelState.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "results/FinishConditions.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/model/XvaRun.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::results {

namespace fs = std::filesystem;

namespace {

// The fallback keeps a message readable when the text table gives an empty string for the number.
std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

int SubsystemCount() { return sim::SimSubsystemCount(); }
sim::TSimSubsystem* Subsystem(int i) { return sim::GetSimSubsystem(i); }
int Skip(const sim::TSimSubsystem& ss) { return ss.SkipVarsToSaveCount(); }

// The 1-based indices of a subsystem's saved values, in file order.
std::vector<int> SavedIndices(const sim::TSimSubsystem& ss) {
  // With SizeCount 5, a skip of 2 and VarCount 8 the result is 1, 2, 3, 6, 7, 8. Both SaveXvFile
  // and ReadXvFile follow this list, so a change here changes the file layout.
  std::vector<int> idx;
  for (int j = 1; j <= ss.SizeCount() - Skip(ss); ++j) idx.push_back(j);
  for (int j = ss.SizeCount() + 1; j <= ss.VarCount(); ++j) idx.push_back(j);
  return idx;
}

// The number of doubles behind the signature; the factor 2 stands for the coordinate and the
// velocity pass. It must count exactly what the loops of ReadXvFile consume, since those index the
// value buffer without a check of their own.
size_t SavedValueCount() {
  size_t n = 0;
  for (int i = 1; i <= SubsystemCount(); ++i)
    if (const sim::TSimSubsystem* ss = Subsystem(i)) n += 2 * SavedIndices(*ss).size();
  return n;
}

// Null when there is no simulation model or it is of another class. SaveParFile then writes only
// the heading, and ReadPar resolves no name and sets nothing.
model::TZQMBSObject* CurrentModel() { return dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject); }

std::string Shortest(double v) { return FloatToStrGeneral(v, 15); }

// A statement "name = value" of a parameter file: the name before the first
// "=", the value the trimmed text after it; false for a line without "="
// at position 2 or later. Text from a double quote on is cut off.
bool SplitParLine(std::string Line, std::string& Name, std::string& Value) {
  // The cut comes before the search for "=", so an "=" inside quoted text does not make a
  // statement: a = 5 "x=1" gives a and 5, while a line whose first "=" follows a quote is refused.
  if (const size_t q = Line.find('"'); q != std::string::npos) Line.erase(q);
  const size_t eq = Line.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  Name = Trim(Line.substr(0, eq));
  // The whole value after "=": a hand-written "a=15" is 15, and the files
  // the program writes (one blank after "=") read as before.
  Value = Trim(Line.substr(eq + 1));
  return !Name.empty();
}

// The model whose identifier a dotted name names: the sub-model of the
// included subsystem the part before the last "." names, else Model.
struct TTarget {
  model::TZQCustomObject* Model = nullptr;
  std::string Prefix;  // the subsystem part, "" for Model itself
};

// Remembers the last subsystem part and its outcome, a failed lookup included, so a run of lines
// with the same part costs one search. The pointers are borrowed, so a finder should live only for
// one pass over a file while the model stays as it is.
class TTargetFinder {
 public:
  explicit TTargetFinder(model::TZQCustomObject* Model) : fModel(Model) {}
  bool Find(const std::string& Name, TTarget& Target, std::string& Plain) {
    // The last dot divides the name: "a.b.c" looks for the subsystem "a.b" and the identifier "c".
    const size_t dot = Name.rfind('.');
    if (dot == std::string::npos) {
      Plain = Name;
      Target = {fModel, {}};
      return fModel != nullptr;
    }
    const std::string part = Name.substr(0, dot);
    Plain = Name.substr(dot + 1);
    if (part != fLastPart) {
      fLastPart = part;
      // Cleared before the lookup, so that a part that cannot be resolved does not inherit the
      // sub-model of the part before it.
      fLast = nullptr;
      auto* element =
          fModel ? dynamic_cast<model::TSubsystem*>(fModel->GetElementByFullName(numerics::etSubsystem, part)) : nullptr;
      if (element && (element->SubsType() == model::ssMBSIncluded || element->SubsType() == model::ssMBSExternal ||
                      element->SubsType() == model::ssBallast))
        fLast = element->SubSystem();
    }
    Target = {fLast, part};
    return fLast != nullptr;
  }

 private:
  model::TZQCustomObject* fModel;
  // Must differ from the first part asked for. An empty string would equal the part of a name such
  // as ".x", which would then count as already looked up.
  std::string fLastPart = "\x01";
  model::TZQCustomObject* fLast = nullptr;
};

std::vector<std::string> ReadLines(const std::string& FileName, bool& Opened) {
  std::ifstream in(FileName, std::ios::binary);
  // A folder opens as a stream but is no file to read.
  std::error_code ec;
  // Tells a file that cannot be read from an empty one: both give no lines, but only the first
  // makes the callers return 40.
  Opened = bool(in) && !fs::is_directory(FileName, ec);
  std::vector<std::string> lines;
  std::string line;
  while (in && std::getline(in, line)) {
    // Binary mode keeps the CR of a CR LF line end, so it is taken off here and both kinds of line
    // end read alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The identifiers of a model and its included sub-models in the model's
// order, with the name each is written under relative to Model.
template <class F>
void ForEachIdentifier(model::TZQCustomObject* Model, F Fn) {
  const int n = Model->ElementCount(numerics::etIdentifier, true, true);
  for (int i = 0; i < n; ++i) {
    auto* id = dynamic_cast<model::TIdentifier*>(Model->GetElement(i, numerics::etIdentifier, true));
    if (!id) continue;
    std::string name = id->Name();
    model::TZQCustomObject* owner = id->ElOwner();
    // An identifier of a sub-model is written as "path.name", the form that TTargetFinder splits
    // again on reading. Without a path the bare name is used.
    if (owner && owner != Model) {
      const std::string path = Model->GetElementFullName(owner, false);
      if (!path.empty()) name = path + "." + name;
    }
    Fn(*id, name);
  }
}

}  // namespace

// ------------------------------------------------------------------- .xv

std::string XvSignature() {
  // Variable counts of 10 and 6 with a skip of 2 in subsystem 1 give "xv14". The number only
  // identifies the model; how many values follow comes from SavedValueCount.
  long k = 0;
  for (int i = 1; i <= SubsystemCount(); ++i)
    if (const sim::TSimSubsystem* ss = Subsystem(i)) k += ss->VarCount();
  if (const sim::TSimSubsystem* first = Subsystem(1)) k -= Skip(*first);
  return "xv" + std::to_string(k);
}

int ReadXvFile(const std::string& FileName, const std::string& Signature) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return 40;
  std::string head(Signature.size(), '\0');
  // A file shorter than the signature counts as another model's file (168), not as a reading
  // error.
  if (!in.read(head.data(), std::streamsize(head.size())) || !SameText(head, Signature)) return 168;
  // The whole file is read before any value is taken: a short file changes
  // nothing.
  const size_t count = SavedValueCount();
  std::vector<double> values(count);
  // A model without saved values needs nothing beyond the signature, so the read is left out then.
  if (count > 0 && !in.read(reinterpret_cast<char*>(values.data()), std::streamsize(count * 8))) return 39;
  size_t at = 0;
  for (int i = 1; i <= SubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = Subsystem(i);
    if (!ss) continue;
    const std::vector<int> idx = SavedIndices(*ss);
    for (int v = 1; v <= 2; ++v)
      for (int j : idx) {
        // The value is taken even when the subsystem has no array for it, which keeps the later
        // ones aligned. SaveXvFile writes 0.0 in that place for the same reason.
        const double x = values[at++];
        if (ss->xss[v]) ss->xss[v][j] = x;
      }
  }
  return 0;
}

int LoadXvFile(const std::string& Folder, const std::string& Name, bool Dialog, bool Report) {
  try {
    const std::string signature = XvSignature();
    std::string dir = Folder, file = Name;
    if (Dialog) {
      if (!base::SelectFileToOpen(dir, file, "*.xv", signature, true, 0)) return 0;
      const std::string path = (fs::path(dir) / file).string();
      const int code = ReadXvFile(path, signature);
      if (code != 0 && Report) base::ShowSimulationError(code, path, 1);
      return code;
    }
    const std::string path = (fs::path(Folder) / Name).string();
    const int code = ReadXvFile(path, signature);
    if (code != 0 && Report) {
      if (code == 168) {
        // Only a yes to the question deletes the file. A failed deletion is ignored, and the
        // caller gets 168 either way, because nothing was loaded.
        if (base::ShowSimulationError(168, path, 3)) {
          std::error_code ec;
          fs::remove(path, ec);
        }
      } else {
        base::ShowSimulationError(code, path, 1);
      }
    }
    return code;
  } catch (const EFatalError&) {
    // Handled ahead of the general case so that a fatal error reaches the caller instead of
    // turning into code 39.
    throw;
  } catch (const std::exception&) {
    // This message appears even when Report is false; Report governs only the error codes returned
    // by ReadXvFile.
    base::ShowProgramMessage(Text(460, "The initial conditions cannot be read."), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return 39;
  }
}

bool LoadXvFileByPath(const std::string& FileName, bool Report) {
  const fs::path p(FileName);
  return LoadXvFile(p.parent_path().string(), p.filename().string(), false, Report) == 0;
}

int SaveXvFile(const std::string& Folder, const std::string& Name, bool Dialog) {
  std::string dir = Folder, file = Name;
  if (Dialog && !base::SelectFileToSave(dir, file, "*.xv", 0)) return 0;
  // The whole content is built in memory first, so an exception while collecting values leaves an
  // existing file as it was. Opening the stream below truncates that file.
  std::string bytes = XvSignature();
  for (int i = 1; i <= SubsystemCount(); ++i) {
    const sim::TSimSubsystem* ss = Subsystem(i);
    if (!ss) continue;
    const std::vector<int> idx = SavedIndices(*ss);
    for (int v = 1; v <= 2; ++v)
      for (int j : idx) {
        const double x = ss->xss[v] ? ss->xss[v][j] : 0.0;
        char b[8];
        std::memcpy(b, &x, 8);
        bytes.append(b, 8);
      }
  }
  const std::string path = (fs::path(dir) / file).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return 48;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  // Closing flushes the buffer, so only the stream state after it shows whether the data could be
  // written; hence 47 is decided here and 48 at the opening.
  out.close();
  return out ? 0 : 47;
}

// ------------------------------------------------------------------- .par

int SaveParFile(const std::string& FileName, bool Report, model::TZQCustomObject* Model) {
  if (!Model) Model = CurrentModel();
  TStringList lines;
  lines.Add("par");
  if (Model)
    ForEachIdentifier(Model, [&](model::TIdentifier& id, const std::string& name) {
      // Identifiers that are not numerical are left out, as ReadPar would not set them either.
      if (id.Numerical()) lines.Add(name + " = " + Shortest(id.Value()));
    });
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (Report) base::ShowSimulationError(48, FileName, 1);
    return 1;
  }
  out << lines.Text();
  return out ? 0 : 1;
}

namespace {

// The reading of ReadParFile and ReadParFileSelected.
int ReadPar(model::TZQCustomObject* Model, const std::string& FileName, TStringList* Found, TStringList* NotFound,
            const TStringList* Filter, bool Selected) {
  try {
    bool opened = false;
    const std::vector<std::string> lines = ReadLines(FileName, opened);
    if (!opened) return 40;
    TTargetFinder finder(Model);
    for (const std::string& line : lines) {
      if (Trim(line) == "par") continue;
      std::string name, value;
      if (!SplitParLine(line, name, value)) continue;
      TTarget target;
      std::string plain;
      // A name whose subsystem cannot be resolved is passed over without an entry in NotFound;
      // that list gets only names whose model was found.
      if (!finder.Find(name, target, plain)) continue;
      model::TIdentifier* id = target.Model->IdentifierList ? target.Model->IdentifierList->FindByName(plain) : nullptr;
      const std::string full = target.Prefix.empty() ? plain : target.Prefix + "." + plain;
      if (Filter) {
        const int at = Filter->IndexOf(full);
        // The two readings treat a name missing from the list in opposite ways. With Selected it
        // is skipped, since only names held with an object pass; otherwise it is read, since only
        // names held without an object are blocked.
        if (Selected ? (at < 0 || !Filter->Objects(at)) : (at >= 0 && !Filter->Objects(at))) continue;
      }
      // An identifier that exists under such a name takes precedence. Otherwise the name without
      // its first two letters goes to SetGOtoBody, so "goBase" asks for "Base", and a refusal
      // lands in NotFound. The selective reading does not take this path.
      if (!Selected && StartsText("go", full) && !id) {
        auto* mbs = dynamic_cast<model::TZQMBSObject*>(target.Model);
        const std::string body = plain.substr(2);
        if (!(mbs && mbs->SetGOtoBody(body, value)) && NotFound) NotFound->Add(full);
        continue;
      }
      if (!id) {
        if (NotFound) NotFound->Add(full);
        continue;
      }
      if (Found) Found->Add(full + " = " + value);
      double x = 0;
      // A text that is no number, or an identifier that is not numerical, leaves the model
      // unchanged and the reading goes on with the next line.
      if (id->Numerical() && TryTextToFloat(value, x)) id->SetValue(x);
    }
    return 0;
  } catch (const EFatalError&) {
    throw;
  } catch (const std::exception&) {
    base::ShowProgramMessage(Format(Text(1817, "The parameter file %s cannot be read."), {FileName}), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return 40;
  }
}

}  // namespace

int ReadParFile(const std::string& FileName, TStringList* Found, TStringList* NotFound, const TStringList* Filter) {
  return ReadPar(CurrentModel(), FileName, Found, NotFound, Filter, false);
}

int ReadParFileSelected(model::TZQCustomObject* Model, const std::string& FileName, const TStringList* Selection) {
  // A null Selection means no filter at all, so every identifier found in the file is read, not
  // none.
  return ReadPar(Model, FileName, nullptr, nullptr, Selection, true);
}

int CompareParFile(const std::string& FileName, TStringList* Differences, TStringList* NotFound,
                   model::TZQCustomObject* Model) {
  try {
    bool opened = false;
    const std::vector<std::string> lines = ReadLines(FileName, opened);
    if (!opened) return 40;
    TTargetFinder finder(Model);
    // The first line is taken for the heading and skipped whatever it holds, whereas ReadPar
    // recognises the heading by its text.
    for (size_t k = 1; k < lines.size(); ++k) {
      std::string name, value;
      if (!SplitParLine(lines[k], name, value)) continue;
      TTarget target;
      std::string plain;
      if (!finder.Find(name, target, plain)) continue;
      model::TIdentifier* id = target.Model->IdentifierList ? target.Model->IdentifierList->FindByName(plain) : nullptr;
      const std::string full = target.Prefix.empty() ? plain : target.Prefix + "." + plain;
      if (!id) {
        if (NotFound) NotFound->Add(full);
        continue;
      }
      double x = 0;
      if (!id->Numerical() || !Differences || !TryTextToFloat(value, x)) continue;
      const double v = id->Value();
      // The first test also keeps two zeros from giving 0/0. The difference is taken relative to
      // the sum of the magnitudes: 1 against 1.000001 gives about 5e-7 and is listed, and zero
      // against any other finite number gives 1.
      if (v != x && std::fabs(v - x) / (std::fabs(v) + std::fabs(x)) > 1e-12)
        Differences->Add(full + " = " + value + " (" + Shortest(v) + ")");
    }
    return 0;
  } catch (const EFatalError&) {
    throw;
  } catch (const std::exception&) {
    return 39;
  }
}

int SaveIdentifiersAsText(const std::string& FileName) {
  model::TZQCustomObject* m = CurrentModel();
  TStringList lines;
  if (m)
    ForEachIdentifier(m, [&](model::TIdentifier& id, const std::string& name) {
      // An identifier that is not numerical shows its expression with the present value in
      // brackets, such as "b = 2*a (6)" when a is 3, followed by its comment.
      if (id.Numerical())
        lines.Add(name + " = " + Shortest(id.Value()) + "  " + id.comment);
      else
        lines.Add(name + " = " + id.Expression() + " (" + Shortest(id.Value()) + ") " + id.comment);
    });
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) return 48;
  out << lines.Text();
  return 0;
}

// -------------------------------------------------------------- fixation

int SaveFixationFile(const std::string& FileName) {
  std::string bytes;
  for (int i = 1; i <= SubsystemCount(); ++i) {
    const sim::TSimSubsystem* ss = Subsystem(i);
    if (!ss) continue;
    // A dependent coordinate (2) is written as 0, just like a free one. Reading the file back does
    // not free it, because ApplyFixation passes over every 2.
    for (int j = 1; j <= ss->SizeCount() - Skip(*ss); ++j) bytes += char(ss->IndxG && ss->IndxG[j] == 1 ? 1 : 0);
  }
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) return 48;
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  return out ? 0 : 47;
}

namespace {

bool ApplyFixation(const std::string& FileName, int First, int Last, long Expected) {
  std::error_code ec;
  if (!fs::is_regular_file(FileName, ec)) return false;
  const uintmax_t size = fs::file_size(FileName, ec);
  // The file carries no signature, so its size is the only sign that it fits the model. The size
  // is tested again after reading, because the loop below relies on having one byte per
  // coordinate.
  if (ec || long(size) != Expected) return false;
  std::ifstream in(FileName, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (long(bytes.size()) != Expected) return false;
  size_t at = 0;
  for (int i = First; i <= Last; ++i) {
    sim::TSimSubsystem* ss = Subsystem(i);
    if (!ss) continue;
    for (int j = 1; j <= ss->SizeCount() - Skip(*ss); ++j) {
      // The byte is consumed before the test below, so a coordinate that is passed over still uses
      // up its place in the file.
      const char b = bytes[at++];
      // A dependent coordinate (2) stays what it is whatever the file holds.
      if (!ss->IndxG || ss->IndxG[j] == 2) continue;
      ss->IndxG[j] = b == 1 ? 1 : 0;
    }
  }
  return true;
}

}  // namespace

bool ReadFixationFile(const std::string& FileName) {
  long sum = 0;
  for (int i = 1; i <= SubsystemCount(); ++i)
    if (const sim::TSimSubsystem* ss = Subsystem(i)) sum += ss->SizeCount();
  // Every subsystem's Simulink coordinates are left out of the file, as
  // the writer leaves them out.
  long skipped = 0;
  for (int i = 1; i <= SubsystemCount(); ++i)
    if (const sim::TSimSubsystem* ss = Subsystem(i)) skipped += Skip(*ss);
  // First-part sizes of 6 and 4 with skips of 1 and 0 call for a file of exactly 9 bytes.
  return ApplyFixation(FileName, 1, SubsystemCount(), sum - skipped);
}

bool ReadSubsystemFixationFile(const std::string& FileName, int Index) {
  // Index counts from 1, and the range is checked before the subsystem is fetched. The file must
  // hold the bytes of this subsystem alone; a file of the whole model fits only if the other
  // subsystems add no bytes.
  const sim::TSimSubsystem* ss = Index >= 1 && Index <= SubsystemCount() ? Subsystem(Index) : nullptr;
  if (!ss) return false;
  return ApplyFixation(FileName, Index, Index, ss->SizeCount() - Skip(*ss));
}

// ------------------------------------------------------ result-file blocks

void WriteXvaValues(const double* Values, int Count) { sim::WriteXvaValues(Values, Count); }

bool ReadXvaValues(double* Values, int Count) {
  if (sim::ReadXvaValues(Values, Count)) return true;
  std::string path;
  if (sim::XvaFile) {
    // The name is fetched before closing because the report below needs it; without a result file
    // it stays empty.
    path = sim::XvaFile->FileName();
    sim::XvaFile->Close();
  }
  base::ShowSimulationError(39, path, 1);
  return false;
}

void InstallModelStateInRuns() {
  // A model opened in the simulation window writes its initial state as
  // "input.xv" into its folder; a file that cannot be written is told (the
  // model stays open).
  sim::MainObjectHooks.SaveXvFile = [](const std::string& FileName) {
    // The hook receives a full path, while SaveXvFile wants folder and name apart.
    const fs::path p(FileName);
    if (const int code = SaveXvFile(p.parent_path().string(), p.filename().string(), false); code != 0)
      base::ShowSimulationError(code, FileName, 2);
  };
  sim::RunModelPasses.ReadFixationFile = [](const std::string& FileName) { return ReadFixationFile(FileName); };
  // Report is off in the parameter hooks, so a failure shows no message here. SaveParFileHook
  // hands the code to its caller; this hook and the one for the full configuration drop it.
  sim::RunModelPasses.SaveParFile = [](const std::string& FileName) { SaveParFile(FileName, false); };
  sim::SaveParFileHook = [](const std::string& FileName) { return SaveParFile(FileName, false); };
  // A full configuration set of the model (TMainObject::PureSaveFullCfg):
  // its parameter file, its initial conditions and, into a ".fin" that is
  // there already, the current finish conditions.
  sim::FullCfgWriters.Parameters = [](const std::string& FileName) { SaveParFile(FileName, false); };
  sim::FullCfgWriters.Initials = [](const std::string& FileName) {
    SaveXvFile(fs::path(FileName).parent_path().string(), fs::path(FileName).filename().string(), false);
  };
  // The finish conditions are looked up when the hook is called, not when it is installed, so the
  // file gets those current at that moment.
  sim::FullCfgWriters.FinishConditions = [](const std::string& FileName) {
    CurrentFinishConditions().SaveToFile(FileName);
  };
}

}  // namespace zq::results
