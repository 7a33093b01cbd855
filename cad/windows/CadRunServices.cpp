#include "cad/windows/CadRunServices.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "cad/windows/CadAnimationWindow.h"
#include "graphics/GraphicObject.h"
#include "graphs/variables/GraphWindowLists.h"
#include "graphs/variables/VarGraphs.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"

namespace zq::cad {

namespace {

// The recording windows of the CAD wizard: its view and the animation
// windows it opened.
template <class F>
void ForEachCadAnimationWindow(F&& f) {
  const std::vector<TCadAnimationWindow*> windows = CadAnimationWindows();
  for (TCadAnimationWindow* w : windows) f(*w);
}

std::unique_ptr<TZQCadService> Service;

}  // namespace

TBodyPointProc GlobalBodyPointProc = InputGlobalBodyPoint;

numerics::TVector3 InputGlobalBodyPoint(const model::TBody* Body, const numerics::TVector3& Local) {
  return Body ? Body->PointToSC0(Local) : Local;
}

numerics::TVector3 SimGlobalBodyPoint(const model::TBody* Body, const numerics::TVector3& Local) {
  for (sim::TSimSubsystem* ss : sim::SimSubsystemList)
    for (int i = 1; i <= ss->BodyCount() && i < ss->ArrayOfBody.Count(); ++i)
      if (auto* b = dynamic_cast<sim::TSimRigidBody*>(ss->ArrayOfBody.Get(i)); b && b->ParentBody == Body)
        return b->GetRi0Body().add(b->GetAi0Body().T_mul(Local));
  return InputGlobalBodyPoint(Body, Local);
}

bool DllOpenObject(model::TZQMBSObject* Model, const std::string& Text) {
  sim::ExternalTask = true;
  graphics::InstallModelGraphicObjects();
  sim::InstallModelRunPasses();
  std::unique_ptr<model::TZQMBSObject> own;
  model::TZQMBSObject* input = Model;
  if (!input) {
    own = std::make_unique<model::TZQMBSObject>();
    if (!own->ReadFromString(Text)) {
      base::ShowProgramMessage(base::LocalisedStrings(845), base::mtError, {base::mbOK}, 0, false);
      return false;
    }
    own->CalcTree(false);
    own->CalcSystemPosition(false, nullptr);
    input = own.get();
  }
  // The simulation model takes its folder and name from the model; the
  // program's data folder stays as it was.
  const std::string dir = (std::filesystem::path(input->Path()) / input->Name()).string();
  const std::string dataDirectory = base::DataDirectory;
  std::string error;
  const bool opened = sim::OpenModelForRun(dir, input, error);
  base::DataDirectory = dataDirectory;
  if (!opened) return false;
  sim::ModelFolder = dir;
  if (sim::MainObject) sim::MainObject->ModelPath = dir;
  // A model read from the text belongs to the simulation model.
  if (own) {
    sim::OwnsInputObject = true;
    own.release();
  }
  return true;
}

void DllFreeObject() {
  if (sim::InputObject && sim::MainObject) sim::MainObject->FreeObject();
  sim::InputObject = nullptr;
  // The editor's model is gone: a model opened next (a model folder the
  // host runs) is read from its folder, not from the editor's text.
  sim::ExternalTask = false;
}

// The result windows' run curves are cleared when a run begins, not when
// it ends: a stopped or finished run leaves its curves to be looked at
// until the next run starts.
int DllIntegrationBegin() {
  graphs::ClearResultWindows(false);
  return sim::IntegrationBegin(0);
}

int DllIntegrate(double EndTime) {
  double tick = 0;
  return sim::IntegrationStepLoop(0, EndTime, tick);
}

void DllStepEnd(bool Live) {
  simshell::RepaintAnimationWindows();
  if (!Live) return;
  graphs::AddPointsToResultWindows(false);
  ForEachCadAnimationWindow([](TCadAnimationWindow& w) { w.CopyAFile(); });
}

int DllIntegrationEnd() {
  const int result = sim::IntegrationEnd(0, true);
  ForEachCadAnimationWindow([](TCadAnimationWindow& w) { w.SaveAnimation(); });
  GlobalBodyPointProc = InputGlobalBodyPoint;
  return result;
}

void TZQCadService::onDestroyAWindow(TObject* Sender) {
  auto& list = views::AnimationWindowList();
  const auto it = std::find_if(list.begin(), list.end(), [Sender](views::TAnimationWindow* w) {
    return static_cast<TObject*>(w) == Sender;
  });
  if (it != list.end()) list.erase(it);
}

void TZQCadService::onDestroyGWindow(TObject* Sender) {
  auto& list = graphs::GraphWindowList();
  const auto it = std::find_if(list.begin(), list.end(), [Sender](graphs::TZQVarGraphs* w) {
    return static_cast<TObject*>(w) == Sender;
  });
  if (it != list.end()) list.erase(it);
}

TZQCadService* ZQCadService() { return Service.get(); }
void CreateZQCadService() {
  if (!Service) Service = std::make_unique<TZQCadService>();
}
void FreeZQCadService() { Service.reset(); }

}  // namespace zq::cad
