#include "simshell/config/ConfigurationSets.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/FinishConditions.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquations.h"
#include "simshell/ConfigText.h"
#include "simshell/IdentChanges.h"

namespace zq::simshell {

namespace fs = std::filesystem;

namespace {

TConfigurationSteps DefaultSteps;
TConfigurationSteps* InstalledSteps = nullptr;

bool Exists(const std::string& Path) {
  std::error_code ec;
  return fs::is_regular_file(Path, ec);
}

std::string Join(const std::string& Directory, const std::string& Name) {
  return (fs::path(Directory) / Name).string();
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// A name given relative to the model folder, or absolute.
std::string InFolder(const std::string& Directory, const std::string& Name) {
  return fs::path(Name).is_absolute() ? Name : Join(Directory, Name);
}

}  // namespace

TConfigurationSteps& ConfigurationSteps() { return InstalledSteps ? *InstalledSteps : DefaultSteps; }
void SetConfigurationSteps(TConfigurationSteps* Steps) { InstalledSteps = Steps; }

// ------------------------------------------------------------- the defaults

std::string TConfigurationSteps::ModelDirectory() {
  return sim::ModelFolder.empty() ? base::GetModelDirectory() : sim::ModelFolder;
}
std::string TConfigurationSteps::ModelName() {
  return sim::ModelName.empty() ? fs::path(ModelDirectory()).filename().string() : sim::ModelName;
}
void TConfigurationSteps::SetModel(const std::string& Directory, const std::string& Name) {
  sim::ModelFolder = Directory;
  sim::ModelName = Name;
}
bool TConfigurationSteps::BatchMode() { return base::BatchMode; }
bool TConfigurationSteps::ModelLoaded() { return sim::MainObject && sim::SimSubsystemCount() > 0; }

int TConfigurationSteps::ReadPar(const std::string& FileName) {
  // A missing file answers 40 and nothing else happens; a damaged one is
  // reported.
  const int code = results::ReadParFile(FileName, nullptr, nullptr, nullptr);
  if (code != 0 && code != 40) base::ShowSimulationError(code, FileName, 1);
  return code;
}
bool TConfigurationSteps::HasExternalLibraries() { return bool(sim::FullCfgReaders.ExternalLibraries); }
void TConfigurationSteps::ReadSim(const std::string& FileName) {
  if (sim::FullCfgReaders.ExternalLibraries) sim::FullCfgReaders.ExternalLibraries(FileName);
}
bool TConfigurationSteps::HasBallast() { return sim::MainObject && sim::MainObject->BallastPresent; }
void TConfigurationSteps::ReadBlt(const std::string& FileName) {
  if (sim::FullCfgReaders.Ballast) sim::FullCfgReaders.Ballast(FileName);
}
void TConfigurationSteps::LoadFin(const std::string& FileName) {
  results::CurrentFinishConditions().LoadFromFile(FileName);
}
void TConfigurationSteps::DefaultFin() { results::CurrentFinishConditions().SetDefaultCondition(); }
bool TConfigurationSteps::LoadXv(const std::string& FileName) { return results::LoadXvFileByPath(FileName, true); }
void TConfigurationSteps::ReadIcf(const std::string& FileName) { ReadIcfFile(FileName, false, false, icfAll); }
void TConfigurationSteps::ReadCheckedCFrc(const std::string& FileName) {
  if (sim::MainObject) sim::MainObject->ReadCheckedCFrc(FileName);
}

void TConfigurationSteps::SaveIcf(const std::string& FileName) { WriteIcfFile(FileName, icfAll); }
void TConfigurationSteps::SavePar(const std::string& FileName) {
  if (results::SaveParFile(FileName, true) != 0) throw Exception(Format(base::LocalisedStrings(398), {FileName}));
}
void TConfigurationSteps::SaveXv(const std::string& Directory) {
  const int code = results::SaveXvFile(Directory, "last.xv", false);
  if (code != 0) throw Exception(Format(base::LocalisedStrings(398), {Join(Directory, "last.xv")}));
}
void TConfigurationSteps::SaveSim(const std::string& FileName) {
  if (sim::FullCfgWriters.ExternalLibraries) sim::FullCfgWriters.ExternalLibraries(FileName);
}
void TConfigurationSteps::SaveBlt(const std::string& FileName) {
  if (sim::FullCfgWriters.Ballast) sim::FullCfgWriters.Ballast(FileName);
}
void TConfigurationSteps::SaveFin(const std::string& FileName) {
  if (!results::CurrentFinishConditions().SaveToFile(FileName))
    throw Exception(Format(base::LocalisedStrings(398), {FileName}));
}

void TConfigurationSteps::ComputeIdentControl() {
  if (sim::MainObject) sim::MainObject->ComputeIdentControl(false);
}
void TConfigurationSteps::IdentifiersChanged() { simshell::IdentifiersChanged(); }
void TConfigurationSteps::RefreshPosition() {
  if (sim::MainObject) sim::MainObject->RefreshPosition(false);
}
void TConfigurationSteps::RequestParameters() {
  if (sim::MainObject)
    if (sim::CommonDataRec* d = sim::MainObject->MODataSource()) d->KinemCalculation = 1;
}
int TConfigurationSteps::TreeCount() { return sim::TreeList ? sim::TreeList->Count() : 0; }
void TConfigurationSteps::ComputeTreeEquations(int Tree) {
  if (sim::MainObjectHooks.ComputeTreeEquations)
    sim::MainObjectHooks.ComputeTreeEquations(false, Tree);
  else
    sim::ComputeTreeEquations(false, Tree);
}
bool TConfigurationSteps::IsMaglev() { return sim::MainObject && sim::MainObject->IsMaglev; }
// The run's flexible bodies are those the configuration text keeps a
// record of (one per flexible subsystem).
bool TConfigurationSteps::HasANCF() { return sim::MainObject && IcfFlexibleBodies && !IcfFlexibleBodies().empty(); }
void TConfigurationSteps::RefreshExpressions() {
  if (sim::MainObject) sim::MainObject->RefreshExpressions(false);
}
void TConfigurationSteps::OnReadInitials() {
  if (sim::MainObject) sim::MainObject->OnReadInitials();
}
void TConfigurationSteps::UpdatePPStiffness() {
  if (sim::MainObject) sim::MainObject->UpdatePPStiffness();
}

std::vector<TParDifference> TConfigurationSteps::CompareWithLastPar(const std::string& FileName) {
  std::vector<TParDifference> out;
  auto* model = sim::MainObject ? dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject) : nullptr;
  if (!model) return out;
  TStringList raw;
  model->CompareParWithOldInput(fs::path(FileName).filename().string(), &raw);
  std::vector<TRawParEntry> entries;
  for (int i = 0; i < raw.Count(); ++i) {
    auto* id = dynamic_cast<model::TIdentifier*>(raw.Objects(i));
    TRawParEntry e;
    e.FileValue = raw[i];
    e.Numerical = id && id->Numerical();
    e.Current = id && e.Numerical ? id->Value() : 0;
    entries.push_back(e);
  }
  const std::vector<bool> keep = KeepParEntries(entries);
  for (int i = 0; i < raw.Count(); ++i) {
    if (!keep[size_t(i)]) continue;
    auto* id = static_cast<model::TIdentifier*>(raw.Objects(i));
    model::TZQCustomObject* owner = id->ElOwner();
    const std::string name = owner ? owner->GetElementFullName(static_cast<const TObject*>(id), false) : id->Name();
    out.push_back({name + "=" + raw[i] + " (input.dat=" + id->Expression() + ")", raw[i], id});
  }
  return out;
}

void TConfigurationSteps::ApplyDifference(const TParDifference& Entry) {
  if (auto* id = static_cast<model::TIdentifier*>(Entry.Identifier)) id->SetExpression(Entry.FileValue);
}

void TConfigurationSteps::ShowNoDifferences() {
  base::ShowProgramMessage(base::LocalisedStrings(2071), base::mtInformation, {base::mbOK}, 0, false);
}

void TConfigurationSteps::ShowSaveFailure(const std::string& FileName, const std::string& Reason) {
  std::string text = Format(base::LocalisedStrings(2358), {FileName});
  if (!Reason.empty()) text += "\n" + Reason;
  base::ShowProgramMessage(text, base::mtWarning, {base::mbOK}, 0, false);
}

// ------------------------------------------------------------------ the menu

std::vector<std::string> ConfigurationSetNames(const std::string& Directory) {
  std::vector<std::string> names;
  std::error_code ec;
  std::map<std::string, std::string> icf;  // sorted by name
  std::vector<std::string> par;
  for (fs::directory_iterator it(Directory, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path p = it->path();
    const std::string ext = Lower(p.extension().string());
    if (ext == ".icf") icf.emplace(p.filename().string(), p.stem().string());
    if (ext == ".par") par.push_back(Lower(p.stem().string()));
  }
  for (const auto& [file, stem] : icf)
    if (std::find(par.begin(), par.end(), Lower(stem)) != par.end()) names.push_back(stem);
  return names;
}

std::string FileInDirectory(const std::string& Directory, const std::string& Name) {
  const std::string exact = Join(Directory, Name);
  if (Exists(exact)) return exact;
  std::error_code ec;
  const std::string lower = Lower(Name);
  for (fs::directory_iterator it(Directory, ec), end; !ec && it != end; it.increment(ec))
    if (Lower(it->path().filename().string()) == lower && it->is_regular_file(ec)) return it->path().string();
  return exact;
}

// ------------------------------------------------------------------ loading

void LoadConfigurationSet(TConfigurationRequests& Requests, const std::string& Name, bool PreferLastDesktop,
                          TConfigurationSteps& Steps) {
  const std::string dir = Steps.ModelDirectory();
  const auto file = [&](const std::string& Ext) { return FileInDirectory(dir, Name + Ext); };
  Steps.BeginFullRefresh();
  // The inspector's bracket closes also when a step throws.
  struct TEnd {
    TConfigurationSteps& s;
    bool Open = true;
    void Close() {
      if (Open) Open = false, s.EndFullRefresh();
    }
    ~TEnd() { Close(); }
  } end{Steps};
  if (const std::string p = file(".par"); Exists(p)) Steps.ReadPar(p);
  if (const std::string p = file(".sim"); Steps.HasExternalLibraries() && Exists(p)) Steps.ReadSim(p);
  if (const std::string p = file(".fin"); Exists(p)) Steps.LoadFin(p);
  if (const std::string p = file(".xv"); Exists(p))
    Requests.InitialConditionsLoaded = Steps.LoadXv(p);
  else
    Requests.InitialConditionsLoaded = false;
  const std::string lastIcf = FileInDirectory(dir, "last.icf");
  if (PreferLastDesktop && Exists(lastIcf))
    Steps.ReadIcf(lastIcf);
  else if (const std::string p = file(".icf"); Exists(p))
    Steps.ReadIcf(p);
  Steps.ComputeIdentControl();
  Steps.IdentifiersChanged();
  Steps.RefreshPosition();
  Steps.RequestParameters();
  for (int t = 1, n = Steps.TreeCount(); t <= n; ++t) Steps.ComputeTreeEquations(t);
  if (Steps.IsMaglev()) {
    if (sim::ErrorCGM > 0.01) sim::ErrorCGM = 0.001;
    if (sim::IntegrationMethod == 9 && sim::SolverSettings.itermult > 0.1) sim::SolverSettings.itermult = 0.01;
  }
  end.Close();
  for (const std::string& r : Requests.ResultFiles) {
    if (Exists(r))
      Steps.OpenResultFile(r);
    else if (const std::string p = Join(dir, r); Exists(p))
      Steps.OpenResultFile(p);
  }
}

std::vector<bool> KeepParEntries(const std::vector<TRawParEntry>& Entries) {
  std::vector<bool> keep(Entries.size(), false);
  for (size_t i = 0; i < Entries.size(); ++i) {
    const TRawParEntry& e = Entries[i];
    if (!e.Numerical) continue;
    double v = 0;
    if (!TryTextToFloat(Trim(e.FileValue), v)) continue;
    // Equal values (0 and 0 too) are no difference.
    if (v == e.Current || std::fabs(v - e.Current) < 1e-10 * std::fabs(v)) continue;
    keep[i] = true;
  }
  return keep;
}

void CheckLastIdentifiers(TConfigurationSteps& Steps) {
  const std::string lastPar = FileInDirectory(Steps.ModelDirectory(), "last.par");
  switch (Steps.AskIdentifierSource()) {
    case 0: return;
    case 1: Steps.ReadPar(lastPar); return;
    default: break;
  }
  const std::vector<TParDifference> list = Steps.CompareWithLastPar(lastPar);
  if (list.empty()) {
    Steps.ShowNoDifferences();
    return;
  }
  std::vector<bool> checked;
  if (!Steps.ConfirmDifferences(list, checked)) return;
  for (size_t i = 0; i < list.size(); ++i)
    if (i < checked.size() && checked[i]) Steps.ApplyDifference(list[i]);
}

void RestoreLastConfiguration(TConfigurationRequests& Requests, TConfigurationSteps& Steps) {
  Steps.ProcessMessages();
  const std::string dir = Steps.ModelDirectory();
  const std::string chc = Join(dir, Steps.ModelName() + ".chc");
  if (!Requests.ConfigurationSetName.empty()) {
    Steps.FreeAnimationWindows();
    LoadConfigurationSet(Requests, Requests.ConfigurationSetName, false, Steps);
    Steps.ReadCheckedCFrc(chc);
    Requests.DesktopRestored = true;
    return;
  }
  const auto last = [&](const char* Name) { return FileInDirectory(dir, Name); };
  // Identifiers.
  if (!Requests.ParFileName.empty()) {
    Steps.ReadPar(InFolder(dir, Requests.ParFileName));
  } else if (Steps.BatchMode()) {
    Steps.ReadPar(last("last.par"));
  } else {
    std::error_code e1, e2;
    const std::string lastPar = last("last.par");
    const std::string input = FileInDirectory(dir, "input.dat");
    const bool check = Exists(lastPar) && Exists(input) &&
                       fs::last_write_time(input, e1) > fs::last_write_time(lastPar, e2) && !e1 && !e2;
    if (check)
      CheckLastIdentifiers(Steps);
    else
      Steps.ReadPar(lastPar);
  }
  if (Steps.HasBallast()) {
    if (!Requests.BltFileName.empty())
      Steps.ReadBlt(InFolder(dir, Requests.BltFileName));
    else if (Exists(last("last.blt")))
      Steps.ReadBlt(last("last.blt"));
  }
  std::string sim;
  if (!Requests.SimFileName.empty() && Exists(InFolder(dir, Requests.SimFileName)))
    sim = InFolder(dir, Requests.SimFileName);
  else if (Exists(last("last.sim")))
    sim = last("last.sim");
  if (!sim.empty() && Steps.HasExternalLibraries()) Steps.ReadSim(sim);
  if (Steps.HasANCF()) Steps.RefreshExpressions();
  if (!Requests.XvFileName.empty())
    Requests.InitialConditionsLoaded = Steps.LoadXv(InFolder(dir, Requests.XvFileName));
  else if (Exists(last("last.xv")))
    Steps.LoadXv(last("last.xv"));
  Steps.ReadCheckedCFrc(chc);
  Steps.OnReadInitials();
  Steps.RefreshPosition();
  Steps.ComputeIdentControl();
  Steps.IdentifiersChanged();
  Steps.RequestParameters();
  for (int t = 1, n = Steps.TreeCount(); t <= n; ++t) Steps.ComputeTreeEquations(t);
  if (!Requests.IcfFileName.empty()) {
    Steps.ReadIcf(InFolder(dir, Requests.IcfFileName));
  } else {
    Requests.DesktopRestored = Exists(last("last.icf"));
    if (Requests.DesktopRestored) Steps.ReadIcf(last("last.icf"));
  }
  if (!Requests.FinFileName.empty())
    Steps.LoadFin(InFolder(dir, Requests.FinFileName));
  else if (Exists(last("last.fin")))
    Steps.LoadFin(last("last.fin"));
  else
    Steps.DefaultFin();
  Steps.UpdatePPStiffness();
}

// ------------------------------------------------------------------ saving

TAutoSave AutoSaveOptions() {
  TAutoSave a;
  if (sim::SimulatorOptions) {
    a.Desktop = sim::SimulatorOptions->AutoSaveDesktop;
    a.Identifiers = sim::SimulatorOptions->AutoSaveIdentifiers;
    a.Initial = sim::SimulatorOptions->AutoSaveInitial;
  }
  return a;
}

bool SaveLastConfiguration(const std::string& Directory, const std::string& Name, TConfigurationSteps& Steps) {
  if (!Steps.ModelLoaded() || Steps.BatchMode()) return true;
  const std::string oldDir = Steps.ModelDirectory(), oldName = Steps.ModelName();
  Steps.SetModel(Directory, Name);
  // The folder and name go back however the writers end.
  struct TRestore {
    TConfigurationSteps& s;
    std::string d, n;
    ~TRestore() { s.SetModel(d, n); }
  } restore{Steps, oldDir, oldName};
  const std::string dir = Directory;
  std::string failedFile, reason;
  const auto write = [&](const std::string& File, const auto& Writer) {
    try {
      Writer();
    } catch (const Exception& e) {
      if (failedFile.empty()) failedFile = File, reason = e.Message();
    } catch (const std::exception& e) {
      if (failedFile.empty()) failedFile = File, reason = e.what();
    } catch (...) {
      if (failedFile.empty()) failedFile = File;
    }
  };
  const TAutoSave a = AutoSaveOptions();
  if (a.Desktop) write(Join(dir, "last.icf"), [&] { Steps.SaveIcf(Join(dir, "last.icf")); });
  if (a.Identifiers) write(Join(dir, "last.par"), [&] { Steps.SavePar(Join(dir, "last.par")); });
  if (a.Initial) write(Join(dir, "last.xv"), [&] { Steps.SaveXv(dir); });
  if (Steps.HasExternalLibraries()) write(Join(dir, "last.sim"), [&] { Steps.SaveSim(Join(dir, "last.sim")); });
  if (Steps.HasBallast()) write(Join(dir, "last.blt"), [&] { Steps.SaveBlt(Join(dir, "last.blt")); });
  if (const std::string fin = FileInDirectory(dir, "last.fin"); Exists(fin))
    write(fin, [&] { Steps.SaveFin(fin); });
  if (failedFile.empty()) return true;
  try {
    Steps.ShowSaveFailure(failedFile, reason);
  } catch (...) {
  }
  return false;
}

}  // namespace zq::simshell
