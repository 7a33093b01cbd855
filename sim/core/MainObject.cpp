#include "sim/core/MainObject.h"

#include "base/Messages.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/data/DataItems.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/core/subsystem/ModelExternalFunctions.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

std::unique_ptr<TMainObject> MainObject;
std::unique_ptr<TTreeList> TreeList;
// Park until a run's settings say otherwise (a configuration text whose
// run-settings section names no method selects BDF).
int IntegrationMethod = 5;
int SimulationErrorCode = 0;
bool UseJacobians = true;
bool LAComputing = false;
bool LAInitialForcePass = false;
bool BallastModel = false;
bool ModelFlag1 = false, ModelFlag2 = false, ModelFlag3 = false, ModelFlag4 = false, ModelFlag5 = false;
bool DecompositionFailed = false;
TObject* SimulationModelObject = nullptr;
double ModelTime = 0;
double GlobalParameterValue = 0;
int SolverMode = 0;
bool ExternalTask = false;

TMainObject::TMainObject() : fDataSource(std::make_unique<CommonDataRec>()) {}

void TMainObject::SetMODataSource(std::unique_ptr<CommonDataRec> Value) {
  fDataSource = std::move(Value);
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->DataSource = fDataSource.get();
}

TTreeInfo* TMainObject::AddTree(TTreeInfo* Tree) {
  Tree->DataSource = fDataSource.get();
  TreeList->Add(Tree);
  return Tree;
}

double TMainObject::GetMOTime() const {
  if (!TreeList || TreeList->Count() == 0) return 0;
  return TreeList->First()->Time();
}

void TMainObject::SetMOTime(double t) {
  ModelTime = t;
  if (TreeList)
    for (TTreeInfo* tree : *TreeList) tree->SetTime(t);
}

// The globals of opening and freeing (MainObjectOpen.cpp).
void StartMainObjectGlobals();
void StopMainObjectGlobals();

namespace {
double* SavedTimeCell = nullptr;
}

void InitMainObjectUnit() {
  StartMainObjectGlobals();
  MainObject = std::make_unique<TMainObject>();
  TreeList = std::make_unique<TTreeList>();
  base::SimulationTimeHook = [] { return MainObject ? MainObject->GetMOTime() : 0.0; };
  // The model's formulas of "t" (driven coordinates, rod lengths, model
  // variables) read the model time of the run.
  if (model::ModelTimeCell != &ModelTime) {
    SavedTimeCell = model::ModelTimeCell;
    model::ModelTimeCell = &ModelTime;
  }
  // Parameter data items bind identifiers of the simulated model and
  // refresh the simulation elements that read them.
  model::SimulationDataServices.ModelObject = [] {
    return dynamic_cast<model::TZQCustomObject*>(SimulationModelObject);
  };
  model::SimulationDataServices.SubsystemModel = [](int GlobalIndex) -> model::TZQCustomObject* {
    TSimSubsystem* ss = GetSimSubsystem(GlobalIndex);
    return ss ? ss->Owner : nullptr;
  };
  model::SimulationDataServices.GetRefreshElements = [](const std::vector<model::TIdentifier*>& Idents,
                                                        bool AddToGlobalList) {
    std::vector<TObject*> result;
    if (MainObject)
      for (TSimBasicElement* e : MainObject->GetRefreshElements(Idents, AddToGlobalList, true)) result.push_back(e);
    return result;
  };
  model::SimulationDataServices.RefreshExpressions = [](TObject* Element, bool ForcesOnly) {
    if (auto* e = dynamic_cast<TSimBasicElement*>(Element)) e->RefreshExpressions(ForcesOnly);
  };
  // An "external" time function takes its routine where the model's
  // external-function event takes an external force's: from the loaded
  // library of a subsystem with numeric equations.
  model::ExternalTimeFunctionSource = [](model::TZQCustomObject* Top, const std::string& Name) {
    auto* mbs = dynamic_cast<model::TZQMBSObject*>(Top);
    return mbs && mbs->ONExternalFunction
               ? reinterpret_cast<model::TExternalTimeFunction>(ExternalFunctionOfModel(Top, Name))
               : model::TExternalTimeFunction(nullptr);
  };
}

void FreeMainObjectUnit() {
  StopMainObjectGlobals();
  model::SimulationDataServices = {};
  model::ExternalTimeFunctionSource = nullptr;
  base::SimulationTimeHook = nullptr;
  if (model::ModelTimeCell == &ModelTime && SavedTimeCell) {
    model::ModelTimeCell = SavedTimeCell;
    SavedTimeCell = nullptr;
  }
  SimSubsystems.clear();
  SimulationModelObject = nullptr;
  TreeList.reset();
  MainObject.reset();
}

TTreeInfo* GetTreeInfo(int itree) {
  if (!TreeList || itree < 1 || itree > TreeList->Count()) return nullptr;
  return TreeList->Get(itree - 1);
}

}  // namespace zq::sim
