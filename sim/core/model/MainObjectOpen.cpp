// Opening a model into the simulation model and freeing it again: reading
// or taking the input model, the simulation subsystems with their
// equations bindings, the one tree, the connection record and the solver
// memory; the checks before a run; the unit globals of the simulation
// model.

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/Identifiers.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "base/BadValuePlace.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/MainObject.h"
#include "sim/core/PneumaticHooks.h"
#include "sim/core/model/FilterParam.h"
#include "sim/core/model/ModelFreeing.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimWindows.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/FrictionModels.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquations.h"

namespace zq::sim {

using namespace numerics;

// ------------------------------------------------------------ unit globals

model::TZQMBSObject* InputObject = nullptr;

std::string RunFixationFileName() { return InputObject ? InputObject->FixationFileName() : std::string(); }

std::function<void()> FreeLinearMatricesWithModel;
bool OwnsInputObject = true;
numerics::TOOListOf<TSimSubsystem> SimSubsystemList;
int TreeCount = 0;
bool ConstraintsPresent = false;
std::vector<int32_t> SubsSizeCounts, SubsVarCounts, SubsAuxVarCounts, SubsIdenticalNumbers;
DllConnRec DllConnection;
double ErrorCGM = 0.1;
double ConstStep = 0.001;
bool AllowAdditionalVariables = false;
int ProcessorCount = 1;
int WorkerCount = 1;
bool SolverUseThreads = false;
std::unique_ptr<TCustomANCFThreadManager> ANCFThreadManager;
TInspectorPlacement InspectorPlacement;
std::function<void(int& Width, int& Height)> DesktopSize;
uintptr_t ClusterClientWindow = 0;
TMainObjectHooks MainObjectHooks;

bool TMainObject::CanTireTestRig() const { return MainObjectHooks.CanTireTestRig && MainObjectHooks.CanTireTestRig(); }
TSimWindows SimWindows;

TSimSubsystem* NewModelSubsystem(model::TZQMBSObject* Model) {
  auto ss = std::make_unique<TSimSubsystem>(Model);
  ss->CalcCounts();
  ss->InputModel();
  return ss.release();
}

TSimSubsystemClass SimSubsystemClasses[5] = {
    nullptr, NewModelSubsystem, NewModelSubsystem, NewModelSubsystem, NewModelSubsystem,
};

namespace {

// Without a simulation window, closing the model frees it and forgets its
// name, as the window's own close does after its save.
class TNullSimulationWindow : public ISimulationWindow {
 public:
  void CloseModel() override {
    if (MainObject) MainObject->FreeObject();
    ModelName.clear();
  }
};
TNullSimulationWindow NullSimulationWindow;
IResultWindows NullResultWindows;
IWaitWindow NullWaitWindow;
IBallastWindow NullBallastWindow;
IVariableListWindow NullVariableListWindow;

int WindowUpdateCounter = 0;

// The per-subsystem addresses the connection record refers to.
std::vector<VectRPtr> IdentifierArrays;
std::vector<VectRPtr> ForceArrays, MomentArrays, BQuaternionArrays, EQuaternionArrays, MassArrays, RCenterArrays,
    InertiaArrays;

// The address of element 1 of a per-subsystem table in the record's
// layout: First is the table's first element that the record counts (body 1
// of a body table, whose entry 0 is the base; entry 0 of a joint table);
// null for a table without it.
template <class T>
VectRPtr RecordArray(const std::vector<std::vector<T>>& Table, int Subsystem, size_t First) {
  static_assert(sizeof(T) % sizeof(double) == 0);
  if (Subsystem < 0 || size_t(Subsystem) >= Table.size() || Table[size_t(Subsystem)].size() <= First) return VectRPtr();
  return VectRPtr(const_cast<double*>(reinterpret_cast<const double*>(Table[size_t(Subsystem)].data() + First)));
}

void ClearRecordArrays() {
  for (auto* a : {&IdentifierArrays, &ForceArrays, &MomentArrays, &BQuaternionArrays, &EQuaternionArrays, &MassArrays,
                  &RCenterArrays, &InertiaArrays})
    a->clear();
}

std::string Text(int N) { return base::LocalisedStrings(N); }

// Messages of opening and checking are shown, or logged in unattended
// runs, and never raise: the caller cleans up and answers false.
int Show(const std::string& Message, base::TMsgDlgType Kind, base::TMsgDlgButtons Buttons) {
  return base::ShowProgramMessage(Message, Kind, Buttons, 0, false);
}

std::string ModelDirectory() {
  return IncludeTrailingPathDelimiter(base::DataDirectory) + SimulationModelName;
}

}  // namespace

TResultWindowWalks ResultWindowWalks;

ISimulationWindow& SimulationWindow() { return SimWindows.Simulation ? *SimWindows.Simulation : NullSimulationWindow; }
IResultWindows& ResultWindows() { return SimWindows.Results ? *SimWindows.Results : NullResultWindows; }
IWaitWindow& WaitWindow() { return SimWindows.Wait ? *SimWindows.Wait : NullWaitWindow; }
IBallastWindow& BallastWindow() { return SimWindows.Ballast ? *SimWindows.Ballast : NullBallastWindow; }
IVariableListWindow& VariableListWindow() {
  return SimWindows.VariableList ? *SimWindows.VariableList : NullVariableListWindow;
}

void SetProcessorCount(int Count) {
  ProcessorCount = std::max(Count, 1);
  WorkerCount = std::min(ProcessorCount, MaxWorkerCount);
  SolverUseThreads = ProcessorCount > 1;
}

TInspectorPlacement CentredInspectorPlacement(int DesktopWidth, int DesktopHeight) {
  TInspectorPlacement p;
  p.Left = DesktopWidth / 2 - p.Width / 2;
  p.Top = DesktopHeight / 2 - p.Height / 2;
  return p;
}

uintptr_t FindClusterClientWindow() { return 0; }

void BeginWindowUpdate() { --WindowUpdateCounter; }

void EndWindowUpdate() {
  ++WindowUpdateCounter;
  if (WindowUpdateCounter >= 0) ResultWindows().ShowAgain();
}

int WindowUpdateCount() { return WindowUpdateCounter; }

// ------------------------------------------------------------ identifiers

// ------------------------------------------------------------ building

namespace {

// Depth first over the sub-models of Model: every subsystem element of a
// separate kind gets the next local index of its parent and a simulation
// subsystem of its kind's class.
void CreateSubsystems(model::TZQMBSObject* Model) {
  int local = 1;
  for (model::TSubsystem* s : Model->SubsList) {
    auto* m = dynamic_cast<model::TZQMBSObject*>(s->fSubSystem);
    if (!m || m == Model) continue;
    if (model::IsSeparateSubsystemType(s->fSubsType)) {
      m->SetSimLocalIndex(++local);
      const TSimSubsystemClass& make = SimSubsystemClasses[int(s->fSubsType)];
      SimSubsystemList.Add(make ? make(m) : new TSimSubsystem(m));
    }
    CreateSubsystems(m);
  }
}

}  // namespace

bool TMainObject::ReadObject(model::TZQMBSObject* InputModel) {
  // A model read starts outside the rail-vehicle evaluation of the filters.
  RailVehicleMode = false;
  AutoRefresh = true;
  NeedRefresh = false;
  if (InputModel) {
    // A model handed over while another is open replaces it; the hand-over
    // decides whether the new one is owned.
    if (InputObject && InputObject != InputModel) {
      const bool owns = OwnsInputObject;
      WriteXVA = false;
      FreeObject();
      OwnsInputObject = owns;
    }
    InputObject = InputModel;
  } else {
    if (InputObject) {
      WriteXVA = false;
      XVAFileName = SimulationModelName;
      FreeObject();
    }
    auto model = std::make_unique<model::TZQMBSObject>();
    // The new object is the model of that directory: nothing to replace.
    model->SetPath(base::DataDirectory);
    model->SetName(SimulationModelName);
    // The reader takes a missing directory for an empty model.
    if (!DirectoryExists(ModelDirectory())) {
      Show(Format(Text(19), {ModelDirectory()}), base::mtError, {base::mbOK});
      return false;
    }
    base::FirstBadValue = {};
    if (!model->ReadFromFile(ModelDirectory())) {
      // A value that cannot be taken is named by its file, line and key.
      const base::TBadValuePlace bad = base::FirstBadValue;
      base::FirstBadValue = {};
      if (bad.Line > 0 && !bad.Why.empty()) {
        Show(bad.File + ", line " + IntToStr(bad.Line) + ", key " + bad.Key + ": " + bad.Why, base::mtError,
             {base::mbOK});
      } else if (bad.Line > 0) {
        std::string text = Text(90543);
        if (text.empty()) text = "%s, line %s, key %s: the value %s cannot be read, names no identifier or is not a finite number.";
        Show(Format(text, {bad.File, IntToStr(bad.Line), bad.Key, bad.Value}), base::mtError, {base::mbOK});
      }
      return false;
    }
    IsMaglev = model->IsMagLev();
    model->OnBodyListChanged();
    model->Refresh(true);
    // Without a window for the check protocol its errors go with the
    // message, so that an unattended run names what is wrong.
    std::string errors;
    if (MainObjectHooks.VerifyModel) {
      MainObjectHooks.VerifyModel(*model);
    } else {
      TStringList findings;
      model->Verify(findings, "", nullptr);
      const std::string error = base::LocalisedLabel(272);
      for (int i = 0; i < findings.Count(); ++i)
        if (findings[i].rfind(error, 0) == 0) errors += "\n  " + findings[i];
    }
    if (!model->DataOK) {
      Show(Text(1398) + errors, base::mtError, {base::mbOK});
      return false;
    }
    model->RemoveExternal();
    InputObject = model.release();
    OwnsInputObject = true;
  }
  if (InputObject->ObjectType() == model::otRailVehicle) {
    Show(Text(10140), base::mtInformation, {base::mbOK});
    SimulationWindow().CloseModel();
    return false;
  }
  // A model read here must not join separate sub-models of linearized
  // equations to its own.
  if (!InputModel && !InputObject->GetConsistentEquations()) {
    base::ShowSimulationError(165, {}, 1);
    SimulationWindow().CloseModel();
    return false;
  }
  InputObject->CalcTree(true);
  InputObject->ClearFictitious();
  SimulationModelName = InputObject->Name();
  SimulationModelObject = InputObject;

  // The subsystems: the input model itself, then its separate sub-models.
  SimSubsystemList.Clear();
  SimSubsystemList.Add(SimSubsystemClasses[1] ? SimSubsystemClasses[1](InputObject) : new TSimSubsystem(InputObject));
  InputObject->SetSimLocalIndex(1);
  CreateSubsystems(InputObject);
  SimSubsystems.assign(1, nullptr);
  MBSSubsList.clear();
  for (TSimSubsystem* ss : SimSubsystemList) {
    ss->ssIndex = int(SimSubsystems.size());
    SimSubsystems.push_back(ss);
    if (ss->ClassType() == TSimSubsystem::StaticClass()) MBSSubsList.push_back(ss);
  }
  if (MainObjectHooks.CheckSubsystems) {
    const std::string refusal = MainObjectHooks.CheckSubsystems();
    if (!refusal.empty()) {
      Show(refusal, base::mtError, {base::mbOK});
      SimulationWindow().CloseModel();
      return false;
    }
  }
  if (MainObjectHooks.GetGlobalMatrices) MainObjectHooks.GetGlobalMatrices();

  // Equations: one library per group of identical sub-models.
  SubsIdenticalNumbers = BindSubsystemEquations(InputModel != nullptr);
  for (TSimSubsystem* ss : SimSubsystemList)
    if (ss->Owner) ss->Owner->SetSimGlobalIndex(ss->ssIndex);
  const size_t n = size_t(SimSubsystemCount());
  SubsSizeCounts.assign(n, 0);
  SubsVarCounts.assign(n, 0);
  for (TSimSubsystem* ss : SimSubsystemList) {
    ss->CreateBodies(rbtRigidBody);
    for (int b = 1; b <= ss->BodyCount() && b < ss->ArrayOfBody.Count(); ++b)
      if (auto* body = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.Get(b))) {
        // The inertia texts evaluated in the model's identifiers, then taken.
        if (model::TRigidBodyData* d = body->ParentBody ? body->ParentBody->BodyData() : nullptr) d->RefreshNumeric();
        body->RefreshInertia(ss->NumericEquations());
      }
    if (TreePassHooks.RefreshSubsystem) TreePassHooks.RefreshSubsystem(*ss);
    ss->ComputeBodyCoordinates();
  }
  // Every model read starts with the default options of linear analysis.
  if (MainObjectHooks.ResetLAOptions) MainObjectHooks.ResetLAOptions();
  return true;
}

void TMainObject::TreesCount() {
  TreeList->Clear();
  TreeCount = 0;
  const int n = SimSubsystemCount();
  if (n < 1) return;
  TreeCount = 1;
  auto tree = std::make_unique<TTreeInfo>();
  TSubsTree* root = tree->SSTreeI.get();
  int constrained = 0;
  auto place = [&](TSimSubsystem* ss) {
    ss->TreeFlag = true;
    if (ss->ConstraintCount + ss->NUserConstr() > 0) ++constrained;
  };
  // The first subsystem is the root; every other one is marked from it and
  // hangs below it, in index order.
  TSimSubsystem* first = GetSimSubsystem(1);
  root->CurrSS = first;
  place(first);
  for (int k = 2; k <= n; ++k) {
    TSimSubsystem* ss = GetSimSubsystem(k);
    if (!ss || ss->TreeFlag || ss->Marked) continue;
    ss->Marked = first->ssIndex;
    root->SSConn.Add(new TSubsTree());
  }
  int child = 0;
  for (int k = 2; k <= n; ++k) {
    TSimSubsystem* ss = GetSimSubsystem(k);
    if (!ss || ss->TreeFlag || ss->Marked != first->ssIndex) continue;
    place(ss);
    static_cast<TSubsTree*>(root->SSConn.Get(child++))->CurrSS = ss;
  }
  std::vector<int> members;
  int extern_ = 0;
  for (int k = 1; k <= n; ++k)
    if (TSimSubsystem* ss = GetSimSubsystem(k)) {
      ss->TreeFlag = false;
      ss->Marked = 0;
      members.push_back(k);
      extern_ += int(ss->ExternalCutIndex.size());
    }
  TTreeInfo* t = AddTree(tree.release());
  SetMOTime(0);
  t->ISubsTree.assign(members.begin(), members.end());
  t->NSubsTree = int(members.size());
  t->ANIntern = constrained;
  t->ANExtern = extern_;
  t->GSize = 0;
  for (int s = 1; s <= t->NSubsTree; ++s)
    if (TSimSubsystem* ss = t->Subsystem(s)) {
      ss->SizeShift = t->GSize;
      t->GSize += ss->SizeCount();
    }
  ConstraintsPresent = t->ANExtern + t->ANIntern > 0;
  SubsAuxVarCounts.assign(size_t(n), 0);
}

void TMainObject::SetDllConnection() {
  const int n = SimSubsystemCount();
  IdentifierArrays.assign(size_t(n), VectRPtr());
  for (int s = 1; s <= n && s < int(SubsIdentifierValues.size()); ++s)
    if (!SubsIdentifierValues[size_t(s)].empty()) IdentifierArrays[size_t(s - 1)] = VectRPtr(SubsIdentifierValues[size_t(s)].data());
  DllConnection = DllConnRec{};
  DllConnection.SIndx = SubsIdenticalNumbers.empty() ? nullptr : SubsIdenticalNumbers.data();
  DllConnection.NSubsys = n;
  DllConnection.PArr = IdentifierArrays.empty() ? nullptr : IdentifierArrays.data();
  DllConnection.CommonDataSource = MODataSource();
  DllConnection.NAV = SubsAuxVarCounts.empty() ? nullptr : SubsAuxVarCounts.data();
  DllConnection.RwDllPar = nullptr;
  DllConnection.GetVarsProcPtr = CallbackTableAddress;
  DllConnection.UVarsPtr = &UserVariables;
  // The body tables, entry s - 1 for subsystem s: 3 Doubles per body for
  // the loads and centres, 1 for the masses, 9 for the inertia tensors; 9
  // and 3 per fictitious joint for the quaternion blocks.
  const auto fill = [n](std::vector<VectRPtr>& Arrays, auto&& Of) {
    Arrays.assign(size_t(n), VectRPtr());
    for (int s = 1; s <= n; ++s) Arrays[size_t(s - 1)] = Of(s);
  };
  fill(ForceArrays, [](int s) { return RecordArray(bForce, s, 1); });
  fill(MomentArrays, [](int s) { return RecordArray(bMoment, s, 1); });
  fill(MassArrays, [this](int s) { return RecordArray(GlobalMass, s, 1); });
  fill(RCenterArrays, [this](int s) { return RecordArray(GlobalRCenter, s, 1); });
  fill(InertiaArrays, [this](int s) { return RecordArray(GlobalInertia, s, 1); });
  fill(BQuaternionArrays, [this](int s) { return RecordArray(GlobalBQuaternion, s, 0); });
  fill(EQuaternionArrays, [this](int s) { return RecordArray(GlobalEQuaternion, s, 0); });
  const auto address = [n](std::vector<VectRPtr>& Arrays) { return n > 0 ? Arrays.data() : nullptr; };
  DllConnection.bForce = address(ForceArrays);
  DllConnection.bMoment = address(MomentArrays);
  DllConnection.bQuaternion = address(BQuaternionArrays);
  DllConnection.eQuaternion = address(EQuaternionArrays);
  DllConnection.mass = address(MassArrays);
  DllConnection.rcenter = address(RCenterArrays);
  DllConnection.tinertia = address(InertiaArrays);
  // A new run reports each refused call of user code again.
  ResetRefusedCalls();
  if (CommonDataRec* d = MODataSource()) {
    d->ForcesCalculation = 0;
    d->MassMatrixCalculation = 0;
    d->MMatrixPtr = MatrRPtr();
    d->APredVector = VectRPtr();
    d->ListOfVectors = nullptr;
  }
  for (TTreeInfo* tree : *TreeList) tree->DataSource = MODataSource();
  for (int k = 1; k <= n; ++k)
    if (TSimSubsystem* ss = GetSimSubsystem(k); ss && !ss->NumericEquations() && ss->ssAllProc.DoInitVars)
      ss->ssAllProc.DoInitVars(&DllConnection);
}

void TMainObject::GetMemForSolver() {
  for (TSimSubsystem* ss : SimSubsystemList) ss->SubsInitialAllocMem();
  for (TTreeInfo* tree : *TreeList) tree->NewSizes();
  for (TSimSubsystem* ss : SimSubsystemList)
    if (ss->ssIndex >= 1 && ss->ssIndex <= int(SubsAuxVarCounts.size()))
      SubsAuxVarCounts[size_t(ss->ssIndex - 1)] = ss->NAuxVar();
}

void TMainObject::InitForceElements() {
  for (TSimSubsystem* ss : SimSubsystemList) {
    for (TOOList* list : ss->SimForceList)
      for (int k = 0; list && k < list->Count(); ++k)
        if (auto* e = dynamic_cast<TSimBasicElement*>(list->Get(k))) e->Init();
    for (int k = 0; k < ss->BearingList.Count(); ++k)
      if (auto* e = dynamic_cast<TSimBasicElement*>(ss->BearingList.Get(k))) e->Init();
    // The cut joints size their constraint arrays here too.
    for (int k = 0; k < ss->CutJointList.Count(); ++k)
      if (auto* e = dynamic_cast<TSimBasicElement*>(ss->CutJointList.Get(k))) e->Init();
  }
}

void TMainObject::SetDefaultSolver() {
  SolverMode = 5;
  UseJacobians = true;
  SolverSettings.parkmaxstep = 0.002;
  ErrorCGM = 0.1;
  OutputStep = 0.02;
}

bool TMainObject::OpenObject(model::TZQMBSObject* InputModel, const std::string& TaskText, bool NeedReadLastCfg) {
  PParkOnly = false;
  MBSSubsList.clear();
  ISimulationWindow& window = SimulationWindow();
  if (window.Exists()) window.Enable(false);
  struct TEnableAgain {
    ISimulationWindow& w;
    ~TEnableAgain() {
      if (w.Exists() && !base::IsUnattendedRun()) w.Enable(true);
    }
  } enableAgain{window};

  if (model::Base0Body) model::Base0Body->SetElOwner(nullptr);
  // Any failure frees the simulation model before its input model and
  // returns to the loaded state.
  auto fail = [this] {
    FreeObject();
    return false;
  };
  try {
    model::TZQMBSObject* input = InputModel;
    if (ExternalTask && !InputModel) {
      auto m = std::make_unique<model::TZQMBSObject>();
      if (!m->ReadFromString(TaskText)) {
        Show(Text(845), base::mtError, {base::mbOK});
        return fail();
      }
      input = m.release();
      InputObject = input;
      OwnsInputObject = true;
    }
    if (!ReadObject(input)) return fail();
    IsTrain3D = InputObject->IsTrain3D();

    // Identifier values: one array per subsystem of its model's full count.
    SubsIdentifierValues.assign(size_t(SimSubsystemCount()) + 1, {});
    for (int s = 1; s <= SimSubsystemCount(); ++s)
      if (TSimSubsystem* ss = GetSimSubsystem(s); ss && ss->Owner)
        SubsIdentifierValues[size_t(s)].assign(size_t(std::max(ss->Owner->FullIdentifiersCount(), 0)), 0.0);
    GetIdentifierValues();

    for (TSimSubsystem* ss : SimSubsystemList) ss->Init();
    // The curves' arc-length tables are built here, on this thread, before
    // contact computations may ask for them from several threads.
    model::BuildCurveLengthTables(*InputObject);
    for (TSimSubsystem* ss : SimSubsystemList)
      if (ss->Owner && ss->Owner != InputObject) model::BuildCurveLengthTables(*ss->Owner);
    // Subsystem 1 carries the user libraries' states among its auxiliary
    // variables: a list read before the open counts from the start (the
    // writer adds the count to the auxiliary variables once; a list read
    // later changes it through the same writer).
    if (TSimSubsystem* first = GetSimSubsystem(1); first && SimulExternalLibraries)
      first->SetNSimulinkVariables(SimulExternalLibraries->TotalStateVarCount());
    TreesCount();
    SetDllConnection();
    if (model::Base0Body)
      if (TSimSubsystem* first = GetSimSubsystem(1)) model::Base0Body->SetElOwner(first->Owner);

    AllowAdditionalVariables = true;
    for (TSimSubsystem* ss : SimSubsystemList) {
      int whatDo = 0;
      SubsUserCalc(ss->xss[1], ss->xss[2], VectRPtr(), ss->ssIndex, -10, whatDo);
    }
    AllowAdditionalVariables = false;

    GetMemForSolver();
    if (MainObjectHooks.ComputeCloseContact) MainObjectHooks.ComputeCloseContact(0, true);
    InitForceElements();
    if (InputObject->IsMonorailTrain()) Show(Text(1799), base::mtError, {base::mbOK});
    for (int s = 1; s <= SimSubsystemCount(); ++s) SubsParCalc(GetMOTime(), s, SubsIdentifiers(s));
    XVAFileName = SimulationModelName;
    if (TSimSubsystem* first = GetSimSubsystem(1);
        first && first->lGenerationMethod == 1 && MainObjectHooks.ArticulatedBodiesInit)
      MainObjectHooks.ArticulatedBodiesInit();
    auto userCalc = MainObjectHooks.UserCalcAllSubsystems ? MainObjectHooks.UserCalcAllSubsystems
                                                          : std::function<void(bool, int)>(UserCalcAllSubsystems);
    userCalc(false, 1);
    SolverMode = 5;
    ErrorTolerance = 1e-6;
    ErrorCGM = 0.1;
    if (!base::IsUnattendedRun() && !ExternalTask && MainObjectHooks.SaveXvFile)
      MainObjectHooks.SaveXvFile(IncludeTrailingPathDelimiter(ModelDirectory()) + "input.xv");

    // Initial coordinates of the main subsystem when their count fits.
    if (TSimSubsystem* first = GetSimSubsystem(1)) {
      const int nv = first->VarCount();
      if (nv > 0 && int(InputObject->XInitial.size()) == nv && first->xss[1]) {
        std::copy_n(InputObject->XInitial.data(), nv, first->xss[1].data());
        if (int(InputObject->VInitial.size()) == nv && first->xss[2])
          std::copy_n(InputObject->VInitial.data(), nv, first->xss[2].data());
      }
    }
    if (MainObjectHooks.RefreshExpressions) MainObjectHooks.RefreshExpressions(false);
    if (MainObjectHooks.SetRapidRefresh) MainObjectHooks.SetRapidRefresh();
    InputObject->InitZQObjectGOIdentList();

    if (CommonDataRec* d = MODataSource()) d->KinemCalculation = 1;
    SetMOTime(0);
    if (MainObjectHooks.ParCalcAllSubsystems)
      MainObjectHooks.ParCalcAllSubsystems();
    else
      ParCalcAllSubsystems();
    for (int t = 1; t <= TreeList->Count(); ++t)
      if (MainObjectHooks.ComputeTreeEquations)
        MainObjectHooks.ComputeTreeEquations(false, t);
      else
        ComputeTreeEquations(false, t);
    if (MainObjectHooks.Init3DContacts) MainObjectHooks.Init3DContacts();
    SetDefaultSolver();
    if (!InputObject->IsTireGen() && MainObjectHooks.PreparePointPointJoints) MainObjectHooks.PreparePointPointJoints();
    if (!InputModel && window.Exists()) {
      if (NeedReadLastCfg) window.LoadLastConfiguration();
      window.RebuildConfigurationMenu();
    }
    ReadyForComputations = true;
    if (!InputModel && window.Exists()) {
      window.RefreshMenus(true);
      window.RefreshPanel();
    }
    XVADouble = false;
    return true;
  } catch (const std::exception& e) {
    if (WaitWindow().Shown()) WaitWindow().Close();
    const auto* ex = dynamic_cast<const Exception*>(&e);
    std::string text = Text(845);
    const std::string detail = ex ? ex->Message() : std::string(e.what());
    if (!detail.empty()) text += (text.empty() ? "" : "\n") + detail;
    Show(text, base::mtError, {base::mbOK});
    return fail();
  }
}

// ------------------------------------------------------------ checks

bool TMainObject::VerifyPS() {
  std::vector<std::string> problems;
  const bool ok = MainObjectHooks.VerifyPneumatics ? MainObjectHooks.VerifyPneumatics(problems) : true;
  if (!problems.empty()) {
    std::string text = Text(2284);
    for (const std::string& p : problems) text += "\n" + p;
    Show(text, base::mtError, {base::mbOK});
    return false;
  }
  return ok;
}

int TMainObject::VerifyObject(TObject* Sender) {
  int result = -1;
  if (!VerifyPS()) return result;
  if (Sender) SimulationWindow().ClearBusy();
  if (SolverMode == ElementParallelSolverMode && MainObjectHooks.CanParallel && !MainObjectHooks.CanParallel(true)) {
    // The run may go on with another method; the answer is not used.
    Show(Text(1532), base::mtError, {base::mbYes, base::mbNo});
  }
  if (NeedRefresh && MainObjectHooks.RefreshExpressions) MainObjectHooks.RefreshExpressions(false);
  if (Sender) ResultWindows().LeaveAnimationMode();
  if (BallastWindow().IsOpen()) BallastWindow().DisableModelTools();
  if (WriteXVA) {
    const std::string path = IncludeTrailingPathDelimiter(ModelDirectory()) + XVAFileName + ".xva";
    if (FileExists(path)) {
      const int answer =
          Show(Format(Text(432), {path}), base::mtConfirmation, {base::mbYes, base::mbNo, base::mbCancel});
      if (answer == platform::mrCancel) return result;
      if (answer == platform::mrNo) WriteXVA = false;
    }
  }
  IVariableListWindow& vars = VariableListWindow();
  if (UseAutoVars && vars.Exists()) {
    const std::string listName = vars.ListFileName();
    const std::string windowName = vars.WindowName();
    if (windowName.empty()) {
      vars.SetWindowName(ChangeFileExt(ExtractFileName(listName), ""));
      vars.SetCaption(listName);
    } else {
      const std::string folder = ExtractFilePath(listName);
      vars.SetListFileName(folder.empty() ? IncludeTrailingPathDelimiter(ModelDirectory()) + windowName + ".var"
                                          : IncludeTrailingPathDelimiter(folder) + windowName + ".var");
    }
  }
  return 0;
}

bool TMainObject::ReadParameter(const std::string& Key, const std::string& Value) {
  if (LowerCase(Key) != "coordcount") return true;
  int expected = 0;
  std::string path;
  if (IExtSubs != 0) {
    if (IExtSubs >= 1 && IExtSubs <= int(SubsVarCounts.size())) expected = SubsVarCounts[size_t(IExtSubs - 1)];
    if (TSimSubsystem* ss = GetSimSubsystem(IExtSubs); ss && ss->Owner) path = ss->Owner->GetFullPath();
  } else {
    for (TSimSubsystem* ss : SimSubsystemList) expected += ss->VarCount();
    if (InputObject) path = InputObject->GetFullPath();
  }
  int32_t given = 0;
  if (!TryStrToInt(Trim(Value), given) || given != expected)
    Show(Format(Text(1814), {path}), base::mtWarning, {base::mbOK});
  return true;
}

// ------------------------------------------------------------ freeing

void TMainObject::FreeObject() {
  const bool modelOpen = InputObject != nullptr;
  InspectorState.Model = nullptr;
  // The element-parallel object is built from the model.
  fParallelModel.reset();
  // The flexible bodies' worker threads go with the model.
  ANCFThreadManager.reset();
  // The lists of the model's elements, points and identifier controls.
  IdentControlList.Clear();
  PointList.clear();
  OPointList.clear();
  ElementRefreshList.clear();
  ReadyForComputations = false;
  if (modelOpen)
    for (TSimSubsystem* ss : SimSubsystemList) {
      int whatDo = 0;
      SubsUserCalc(ss->xss[1], ss->xss[2], VectRPtr(), ss->ssIndex, 150, whatDo);
    }
  ResultWindows().CloseAll();
  // The model's user libraries go with it.
  if (SimulExternalLibraries && SimulExternalLibraries->Count() > 0) {
    SimulExternalLibraries->Clear();
    if (FreeExternalLibraryWizard) FreeExternalLibraryWizard();
  }
  if (MainObjectHooks.ClearRunControlLists) MainObjectHooks.ClearRunControlLists();
  if (MainObjectHooks.Close3DContacts) MainObjectHooks.Close3DContacts();
  if (PneumaticHooks.Free) PneumaticHooks.Free();
  if (FreeLinearMatricesWithModel) FreeLinearMatricesWithModel();
  // The trees first: they refer to the subsystems' vectors.
  if (TreeList) TreeList->Clear();
  TreeCount = 0;
  if (SimSubsystemCount() > 0 || SimSubsystemList.Count() > 0) {
    SubsIdentifierValues.clear();
    ClearRecordArrays();
    UserVectors.Clear();
    if (ReleaseUserCodeBuffers) ReleaseUserCodeBuffers();
    if (MainObjectHooks.FreeGlobalMatrices) MainObjectHooks.FreeGlobalMatrices();
    // The per-coordinate force lists point at the elements about to go.
    FreeForcesForIndex();
    SubsIdenticalNumbers.clear();
    SubsSizeCounts.clear();
    SubsVarCounts.clear();
    DllConnection = DllConnRec{};
    MOCutForcesCalculation = false;
    WriteXVA = false;
    ConstraintsPresent = false;
    if (MainObjectHooks.ArticulatedBodiesFree) MainObjectHooks.ArticulatedBodiesFree();
    for (TSimSubsystem* ss : SimSubsystemList) ss->StartDeleting();
  }
  // The simulation subsystems go before the input model they point at.
  MBSSubsList.clear();
  SimSubsystems.clear();
  SimSubsystemList.Clear();
  SimSubsystems.clear();
  FrictionForceList.Clear();
  ScalarForceList.Clear();
  // The global base body stops referring to the model before it goes.
  if (model::Base0Body) model::Base0Body->SetElOwner(nullptr);
  if (modelOpen) {
    InputObject->SetNilRapidIdent();
    if (OwnsInputObject) delete InputObject;
  }
  InputObject = nullptr;
  SimulationModelObject = nullptr;
  OwnsInputObject = true;
  UseJacobians = true;
  SubsAuxVarCounts.clear();
  InitialConstraints.Clear();
  PointsCylinderList.clear();
  // These point at the joints of the subsystems gone.
  PPJointList.clear();
  if (SimulationWindow().Exists()) {
    SimulationWindow().RefreshMenus(false);
    SimulationWindow().RefreshPanel();
  }
}

// ------------------------------------------------------------ unit

void StartMainObjectGlobals() {
  UseJacobians = true;
  SolverMode = 5;
  SetProcessorCount(int(std::max(1u, std::thread::hardware_concurrency())));
  UseAutoVars = true;
  ConstStep = 0.001;
  ErrorCGM = 0.1;
  SolverSettings = TSolverSettings{};
  int width = 1024, height = 768;
  if (DesktopSize) DesktopSize(width, height);
  InspectorPlacement = CentredInspectorPlacement(width, height);
  ClusterClientWindow = FindClusterClientWindow();
  OwnsInputObject = true;
  InputObject = nullptr;
}

void StopMainObjectGlobals() {
  if (MainObject) MainObject->FreeObject();
  SimSubsystemList.Clear();
  SimSubsystems.clear();
  SubsIdentifierValues.clear();
  ClearRecordArrays();
  WindowUpdateCounter = 0;
}

}  // namespace zq::sim
