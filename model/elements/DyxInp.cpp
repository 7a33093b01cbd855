/*
 * Fills and empties the library-wide globals the header declares. The global pointers to lists,
 * bodies and markers own nothing: InitDyxInp creates each object in gUnit and then publishes its
 * address, and DoneDyxInp nulls the pointers and frees the objects. Tell names a step just before
 * the step runs. Code that follows these pointers has to run between the two calls.
 */
#include "model/elements/DyxInp.h"

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "expr/Parser.h"
#include "model/elements/InputOptions.h"
#include "model/forces/ForceElements.h"
#include "model/object/CompilerDetection.h"

namespace zq::model {

std::function<void(const std::string& Step)> OnDyxInpStep;
std::string AcrobatReaderPath;
std::string FoxitReaderPath;
std::string PathPdfReaderPath;
TBody* ExternalBody = nullptr;
TBody* AllBodiesBody = nullptr;
std::array<TObject*, 3> PickMarkers{};
TList* ObjectWizardObjects = nullptr;
TList* ObjectWizardWindows = nullptr;
std::array<int32_t, 4> ModelReaderCounters{};
TStringList TrackTemplateFiles;
TStringList TrackTypeNames;
std::array<std::string, 6> FlexibleBodyTexts;
std::array<TStringList*, 3> ComponentLibraryLists{};
std::array<int32_t, 3> CompilerCounts{};

namespace {

// The unit's own objects behind the globals above.
struct TUnitObjects {
  std::unique_ptr<TList> Objects, Windows;
  std::unique_ptr<TBody> Base0, External, AllBodies;
  std::array<std::unique_ptr<TObject>, 3> Markers;
  std::array<std::unique_ptr<TStringList>, 3> Libraries;
};
// InitDyxInp assigns new objects here, so a repeated call frees the earlier ones and addresses
// taken before it no longer hold.
TUnitObjects gUnit;

// Calling an empty std::function throws, so the steps stay silent until someone installs a
// listener.
void Tell(const char* Step) {
  if (OnDyxInpStep) OnDyxInpStep(Step);
}

std::unique_ptr<TBody> NamedBody(const std::string& Name) {
  auto b = std::make_unique<TBody>();
  b->SetName(Name);
  return b;
}

}  // namespace

TStringList* FirstComponentLibraryList() { return ComponentLibraryLists[0]; }

void InitDyxInp(base::TReadErrorProc Handler) {
  Tell("cell tags");
  NRZSCellTagCounter = 0;
  Tell("global parser");
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  Tell("reader counters");
  ModelReaderCounters = {0, 0, 0, 0};
  Tell("global bodies");
  gUnit.Objects = std::make_unique<TList>();
  gUnit.Windows = std::make_unique<TList>();
  ObjectWizardObjects = gUnit.Objects.get();
  ObjectWizardWindows = gUnit.Windows.get();
  gUnit.Base0 = NamedBody("Base0");
  gUnit.External = NamedBody("External");
  gUnit.AllBodies = NamedBody(base::LocalisedStrings(1642));
  Base0Body = gUnit.Base0.get();
  ExternalBody = gUnit.External.get();
  AllBodiesBody = gUnit.AllBodies.get();
  for (size_t i = 0; i < PickMarkers.size(); ++i) {
    gUnit.Markers[i] = std::make_unique<TObject>();
    PickMarkers[i] = gUnit.Markers[i].get();
  }
  Tell("compiler counts");
  CompilerCounts = {DelphiVersionCount(), CppBuilderVersionCount(), VisualCVersionCount()};
  CppBuilderInstallCount = CountCppBuilderInstallations();
  Tell("read errors");
  // Handler is a by-value parameter and is moved from here, so it must not be used further down.
  base::ReadErrorHook = std::move(Handler);
  Tell("component libraries");
  for (size_t i = 0; i < ComponentLibraryLists.size(); ++i) {
    gUnit.Libraries[i] = std::make_unique<TStringList>();
    ComponentLibraryLists[i] = gUnit.Libraries[i].get();
  }
  Tell("manual readers");
  AcrobatReaderPath = base::FindAcrobatReader();
  FoxitReaderPath = base::FindFoxitReader();
  // Without a registered reader the desktop's viewer on the search path
  // opens the manuals.
  PathPdfReaderPath.clear();
  if (AcrobatReaderPath.empty() && FoxitReaderPath.empty()) PathPdfReaderPath = base::FindPdfReaderOnPath();
  Tell("track templates");
  TrackTemplateFiles.Clear();
  // The empty first entry makes the list index equal to the template number: 0 is none, 1 is
  // "Simple rigid rails.mtt".
  for (const char* f : {"", "Simple rigid rails.mtt", "Rails with sleeper.mtt", "Switch panel.mtt"})
    TrackTemplateFiles.Add(f);
  TrackTypeNames.Clear();
  TrackTypeNames.Add("Massless");
  // Starts at 1 because index 0 already holds "Massless", which keeps both lists aligned index by
  // index. The name is the file name up to its last dot: "Switch panel.mtt" gives "Switch panel".
  for (int i = 1; i < TrackTemplateFiles.Count(); ++i) {
    const std::string& f = TrackTemplateFiles[i];
    TrackTypeNames.Add(f.substr(0, f.rfind('.')));
  }
  // Takes six consecutive strings, numbers 4029 to 4034, so their order in the string table is the
  // order of the texts.
  for (size_t i = 0; i < FlexibleBodyTexts.size(); ++i) FlexibleBodyTexts[i] = base::LocalisedStrings(4029 + int(i));
}

void DoneDyxInp() {
  Tell("global bodies");
  // The globals are nulled before the lists behind them are freed, so no published pointer
  // outlives its list.
  ObjectWizardObjects = ObjectWizardWindows = nullptr;
  gUnit.Objects.reset();
  gUnit.Windows.reset();
  // Base0Body may have been pointed at another body since start-up and is cleared only while it
  // still names this unit's own. The comparison has to come before the reset, after which get()
  // returns null.
  if (Base0Body == gUnit.Base0.get()) Base0Body = nullptr;
  ExternalBody = AllBodiesBody = nullptr;
  gUnit.Base0.reset();
  gUnit.External.reset();
  gUnit.AllBodies.reset();
  for (size_t i = 0; i < PickMarkers.size(); ++i) {
    PickMarkers[i] = nullptr;
    gUnit.Markers[i].reset();
  }
  Tell("input options");
  if (base::ProgramMode == 1 && InputOptions) {
    if (!base::BatchMode) {
      Tell("save input options");
      InputOptions->SaveToRegistry();
    }
    // Comes after the save, which still needs the options. In other program modes this branch
    // leaves both objects alone.
    InputOptions.reset();
    ZQInputModelPaths.reset();
  }
  Tell("component libraries");
  for (size_t i = 0; i < ComponentLibraryLists.size(); ++i) {
    ComponentLibraryLists[i] = nullptr;
    gUnit.Libraries[i].reset();
  }
  base::ReadErrorHook = nullptr;
  AcrobatReaderPath.clear();
  FoxitReaderPath.clear();
  PathPdfReaderPath.clear();
  TrackTemplateFiles.Clear();
  TrackTypeNames.Clear();
  for (auto& t : FlexibleBodyTexts) t.clear();
}

}  // namespace zq::model
