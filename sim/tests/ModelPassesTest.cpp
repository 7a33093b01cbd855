// The run passes, queries and parallel check of the simulation model on
// subsystems built in code.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/Interpolation.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "model/joints/Joint.h"
#include "sim/core/model/SimElements.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimQuaternion.h"
#include "sim/core/joints/SimConstraint.h"
#include "numerics/RowMatrices.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"

using namespace zq;
using namespace zq::sim;
using Eigen::Matrix3d;
using Eigen::Vector3d;

namespace {

struct TMessageLog {
  TMessageLog() {
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
  }
  ~TMessageLog() { platform::SetMessageHandler(fOld); }
  std::vector<std::string> Texts;
  platform::TMessageHandler fOld;
};

// Subsystems with the given body counts (one coordinate per body, bodies on
// a chain), each numeric, registered as SimSubsystems 1..n, and one tree
// holding them all.
struct Model {
  explicit Model(std::vector<int> bodies, bool withTree = true) {
    InitMainObjectUnit();
    SimSubsystems = {nullptr};
    for (size_t k = 0; k < bodies.size(); ++k) {
      const int n = bodies[k];
      auto ss = std::make_unique<TSimSubsystem>();
      ss->SetTreeCounts(n, n, n, n);
      ss->ssIndex = int(k + 1);
      ss->InputModel();
      ss->SetNumericEquations(true);
      numerics::FreeIntVec(ss->Body_hinge);  // the one InputModel made
      numerics::AllocIntVec(ss->Body_hinge, n + 1);
      for (int i = 1; i <= n; ++i) {
        TSimJoint* j = ss->SimJointList.Get(i - 1);
        j->fsNDOF = 1;
        j->sCoorIndex = i - 1;
        j->jBody1 = i - 1;
        j->jBody2 = i;
        j->jSubs = int(k + 1);
        ss->Body_hinge[i] = i;
      }
      ss->CreateBodies(rbtRigidBody);
      ss->SubsInitialAllocMem();
      SimSubsystems.push_back(ss.get());
      Subs.push_back(std::move(ss));
    }
    SizeBodyForceTables();
    if (withTree) {
      tree = MainObject->AddTree(new TTreeInfo());
      tree->NSubsTree = int(bodies.size());
      for (size_t k = 0; k < bodies.size(); ++k) tree->ISubsTree.push_back(int32_t(k + 1));
    }
  }
  ~Model() {
    FreeMainObjectUnit();
    Subs.clear();
    SolverMode = 0;
    CalculationKind = 0;
    RunPaused = false;
    ParallelForces = false;
    TreePassHooks = {};
  }
  TSimRigidBody& Body(int s, int b) { return *static_cast<TSimRigidBody*>(Subs[size_t(s - 1)]->ArrayOfBody.Get(b)); }

  std::vector<std::unique_ptr<TSimSubsystem>> Subs;
  TTreeInfo* tree = nullptr;
};

// Element look-ups count across the subsystems from 0; an index outside
// the total, and a subsystem number outside 1..count, give null.
TEST(ModelQueries, IndexLookupsAcrossSubsystems) {
  Model m({3, 2});
  struct Case {
    int index, subs, item;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 2, 1}, {4, 2, 2}, {5, 0, 0}, {-1, 0, 0}, {1000, 0, 0}};
  EXPECT_EQ(MainObject->BodyCount(), 5);
  EXPECT_EQ(MainObject->JointCount(), 5);
  EXPECT_EQ(MainObject->VarCount(), 5);
  for (const Case& c : cases) {
    TSimCustomBody* b = MainObject->GetSimBody(c.index);
    TSimJoint* j = MainObject->GetSimJoint(c.index);
    if (c.subs == 0) {
      EXPECT_EQ(b, nullptr) << c.index;
      EXPECT_EQ(j, nullptr) << c.index;
    } else {
      EXPECT_EQ(b, m.Subs[size_t(c.subs - 1)]->ArrayOfBody.Get(c.item)) << c.index;
      EXPECT_EQ(j, m.Subs[size_t(c.subs - 1)]->SimJointList.Get(c.item - 1)) << c.index;
    }
  }
  EXPECT_EQ(MainObject->GetCJoint(0), nullptr);
  EXPECT_EQ(MainObject->GetSimForce(0), nullptr);
  for (int s : {-5, 0, 3, 1 << 30}) EXPECT_EQ(MainObject->GetSimSubsystem(s), nullptr) << s;
  EXPECT_EQ(MainObject->GetSimSubsystem(2), m.Subs[1].get());
}

// Centre of mass and the moments of inertia about it against the
// parallel-axis theorem on the full tensors (Eigen).
TEST(ModelQueries, CenterOfMassAndMomentsOfInertia) {
  Model m({3, 2});
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(-1, 1);
  double M = 0;
  Vector3d mc = Vector3d::Zero();
  struct B {
    double m;
    Vector3d c;
    Matrix3d I;
  };
  std::vector<B> ref;
  for (int s = 1; s <= 2; ++s)
    for (int b = 1; b <= m.Subs[size_t(s - 1)]->BodyCount(); ++b) {
      TSimRigidBody& body = m.Body(s, b);
      const double mass = 0.5 + std::abs(U(rng));
      const Vector3d rc(U(rng), U(rng), U(rng)), R(3 * U(rng), 3 * U(rng), 3 * U(rng));
      const Matrix3d Q = Eigen::AngleAxisd(3 * U(rng), Vector3d(U(rng), U(rng), U(rng)).normalized()).toRotationMatrix();
      const Matrix3d Rj = Eigen::AngleAxisd(U(rng), Vector3d(0, 1, 0)).toRotationMatrix();
      const Matrix3d J = Rj * Vector3d(0.1 + std::abs(U(rng)), 0.2, 0.3 + std::abs(U(rng))).asDiagonal() * Rj.transpose();
      numerics::TMatrix3 Jn, A;
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) {
          Jn._[a + 1][c + 1] = J(a, c);
          A._[a + 1][c + 1] = Q(c, a);  // global -> body
        }
      body.SetInertia(mass, Jn, numerics::TVector3(rc(0), rc(1), rc(2)), true);
      body.Ri0 = numerics::TVector3(R(0), R(1), R(2));
      body.Ai0 = A;
      ref.push_back({mass, R + Q * rc, Q * J * Q.transpose()});
      M += mass;
      mc += mass * ref.back().c;
    }
  const Vector3d C = mc / M;
  Matrix3d I = Matrix3d::Zero();
  for (const B& b : ref) {
    const Vector3d d = b.c - C;
    I += b.I + b.m * (d.squaredNorm() * Matrix3d::Identity() - d * d.transpose());
  }
  EXPECT_NEAR(MainObject->TotalMass(), M, 1e-12);
  const numerics::TVector3 c = MainObject->CenterOFMass(), mi = MainObject->MomentsOFInerta();
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(c[k + 1], C(k), 1e-12);
    EXPECT_NEAR(mi[k + 1], I(k, k), 1e-10);
  }
}

TEST(ModelQueries, ZeroMassGivesZeroVectors) {
  Model m({2});
  m.Body(1, 1).Ri0 = numerics::TVector3(1, 2, 3);
  EXPECT_EQ(MainObject->CenterOFMass()[1], 0);
  EXPECT_EQ(MainObject->MomentsOFInerta()[3], 0);
}

// Properties read the first tree (or a sum) and write every tree; without a
// tree they read 0 and the model time is still stored.
TEST(ModelQueries, PropertiesFanOutToTheTrees) {
  {
    Model m({1}, false);
    EXPECT_EQ(MainObject->GetMOTime(), 0);
    MainObject->SetMOTime(2.5);
    EXPECT_EQ(ModelTime, 2.5);
    EXPECT_EQ(MainObject->GetMOTPrevious(), 0);
    EXPECT_FALSE(MainObject->GetMOPredictorMode());
  }
  Model m({1});
  TTreeInfo* second = MainObject->AddTree(new TTreeInfo());
  m.tree->NumberFunctionEvaluation = 3;
  second->NumberFunctionEvaluation = 4;
  EXPECT_EQ(MainObject->GetMONumberFunctionEvaluation(), 7);
  MainObject->SetMONumberFunctionEvaluation(5);
  EXPECT_EQ(m.tree->NumberFunctionEvaluation, 5);
  EXPECT_EQ(second->NumberFunctionEvaluation, 5);
  MainObject->SetMOPredictorMode(true);
  EXPECT_TRUE(second->PredictorMode);
  MainObject->SetMOConstraintNorm(2, 0.25);
  EXPECT_EQ(second->GetConstraintNorm(2), 0.25);
  EXPECT_EQ(MainObject->GetMOConstraintNorm(2), 0.25);
}

// The flat copy of the coordinates takes the buffer with its length and
// refuses a short one without touching it.
// Refreshing the positions refreshes every subsystem: the bodies' loads and
// coupling blocks of the last evaluation are gone, in both subsystems.
TEST(RunPasses, RefreshPositionsRefreshesEverySubsystem) {
  Model m({2, 1});
  for (auto [s, b] : {std::pair{1, 2}, std::pair{2, 1}}) {
    m.Body(s, b).afrcPresented = true;
    m.Body(s, b).applForce = numerics::TVector3(1, 2, 3);
    m.Body(s, b).JArrayCount = 1;
  }
  MainObject->RefreshPositions();
  for (auto [s, b] : {std::pair{1, 2}, std::pair{2, 1}}) {
    EXPECT_FALSE(m.Body(s, b).afrcPresented) << s;
    EXPECT_EQ(m.Body(s, b).applForce.abs(), 0) << s;
    EXPECT_EQ(m.Body(s, b).JArrayCount, 0) << s;
  }
}

// The predictor handed to an equations library packs each free joint that
// is not cut without its dependent Euler parameter: joint at coordinates
// 3..9 whose set marks coordinate 7 (its fifth entry) as dependent gives
// 3, 4, 5, 6, 8, 9 at positions 3..8 and position 9 keeps its value; a cut
// free joint, one whose set was never compacted and the other joints are
// left alone.
TEST(RunPasses, ThePredictorPacksFreeJointsWithoutTheirDependentParameter) {
  Model m({14});
  TSimSubsystem& ss = *m.Subs[0];
  ASSERT_TRUE(ss.IntegrSet.accVec);
  TSimQuaternion free, cut, loose;
  auto freeJoint = [&](int i, int first, TSimQuaternion* q, bool isCut) {
    TSimJoint* j = ss.SimJointList.Get(i - 1);
    j->sJointType = model::jtFictitious;
    j->sCoorIndex = first;
    j->fsNDOF = 7;
    j->sJointCut = isCut;
    j->Quaternion = q;
  };
  free.iqdepend = 7;
  cut.iqdepend = 2;
  freeJoint(2, 2, &free, false);
  freeJoint(3, 0, &cut, true);
  freeJoint(4, 7, &loose, false);  // iqdepend 0: never compacted
  for (int i = 1; i <= 14; ++i) ss.IntegrSet.accVec[i] = 10 * i;
  PackSubsystemPredictor(ss);
  const std::vector<double> expected{10, 20, 30, 40, 50, 60, 80, 90, 90, 100, 110, 120, 130, 140};
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(ss.IntegrSet.accVec[i], expected[size_t(i - 1)]) << i;
  for (int i : {2, 3, 4}) ss.SimJointList.Get(i - 1)->Quaternion = nullptr;
}

TEST(RunPasses, PositionsArrayRoundTripAndShortBuffer) {
  Model m({3, 2});
  for (int s = 1; s <= 2; ++s)
    for (int j = 1; j <= m.Subs[size_t(s - 1)]->VarCount(); ++j) m.Subs[size_t(s - 1)]->xss[1][j] = 10 * s + j;
  std::vector<double> buf(5, -1);
  EXPECT_FALSE(MainObject->StorePostionsInArray(buf.data(), 4));
  EXPECT_EQ(buf, std::vector<double>(5, -1));
  ASSERT_TRUE(MainObject->StorePostionsInArray(buf.data(), 5));
  EXPECT_EQ(buf, (std::vector<double>{11, 12, 13, 21, 22}));
  const std::vector<double> in{1, 2, 3, 4, 5};
  EXPECT_FALSE(MainObject->GetPostionsFromArray(in.data(), 3));
  EXPECT_EQ(m.Subs[0]->xss[1][1], 11);
  ASSERT_TRUE(MainObject->GetPostionsFromArray(in.data(), 5));
  EXPECT_EQ(m.Subs[1]->xss[1][2], 5);
  EXPECT_FALSE(MainObject->StorePostionsInArray(nullptr, 5));
}

TEST(RunPasses, MakeInitialsFine) {
  Model m({3});
  double* x = &m.Subs[0]->xss[1][1];
  x[0] = 5e-15;
  x[1] = 2e-14;
  x[2] = -5e-15;
  MainObject->MakeInitialsFine();
  EXPECT_EQ(x[0], 0);
  EXPECT_EQ(x[1], 2e-14);
  EXPECT_EQ(x[2], 0);
}

TEST(RunPasses, StepSizeAndCorrectStep) {
  {
    Model m({1}, false);
    SolverMode = 0;  // the unit starts with Park; the trees' own steps here
    EXPECT_EQ(MainObject->StepSize(), 1000000.0);
  }
  Model m({1});
  SolverMode = 0;
  m.tree->SetMethod(1);
  m.tree->h_[2] = 0.001;
  m.tree->ParkStep = 0.5;
  EXPECT_EQ(MainObject->StepSize(), 0.001);
  SolverMode = 5;
  EXPECT_EQ(MainObject->StepSize(), 0.5);
  SolverMode = 0;
  AnimationStep = 0.02;
  struct Case {
    double h, after;
    bool restarted;
  };
  for (const Case& c : {Case{0.01, 0.01, false}, Case{0.05, 0.02, true}, Case{0.02, 0.02, false}}) {
    m.tree->h_[2] = c.h;
    m.tree->ParkStep = 0.7;
    m.tree->SetIntegrBegin(false);
    MainObject->CorrectStep();
    EXPECT_EQ(m.tree->h_[2], c.after) << c.h;
    EXPECT_EQ(m.tree->ParkStep, c.restarted ? 0.02 : 0.7) << c.h;
    EXPECT_EQ(m.tree->IntegrBegin(), c.restarted) << c.h;
  }
  AnimationStep = 0.01;
}

// After an accepted step the bodies of library-bound subsystems forget their
// accelerations (base body included); numeric subsystems keep them, and
// nothing is released while subsystem 1 runs on articulated equations, even
// in the other subsystems.
TEST(RunPasses, ReleaseAccelerationsClearsOnlyLibraryBoundBodies) {
  struct Case {
    bool numeric1, numeric2;
    int method1;
  };
  for (const Case& c : {Case{false, true, 0}, Case{true, false, 2}, Case{false, false, 0}, Case{false, false, 1},
                        Case{true, false, 1}}) {
    Model m({2, 3});
    m.Subs[0]->SetNumericEquations(c.numeric1);
    m.Subs[1]->SetNumericEquations(c.numeric2);
    m.Subs[0]->lGenerationMethod = c.method1;
    for (auto& ss : m.Subs)
      for (TSimCustomBody* b : ss->ArrayOfBody) b->Wi0Presented = b->Ei0Presented = true;
    MainObject->ReleaseAccelerations();
    const bool numeric[2] = {c.numeric1, c.numeric2};
    for (int s = 1; s <= 2; ++s) {
      const bool kept = numeric[s - 1] || c.method1 == 1;
      ASSERT_EQ(m.Subs[size_t(s - 1)]->ArrayOfBody.Count(), s + 2);
      for (TSimCustomBody* b : m.Subs[size_t(s - 1)]->ArrayOfBody) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Wi0Presented, kept) << s << ' ' << c.numeric1 << c.numeric2 << c.method1;
        EXPECT_EQ(b->Ei0Presented, kept) << s << ' ' << c.numeric1 << c.numeric2 << c.method1;
      }
    }
  }
}

// The run control's accepted-step pass reaches the model's release.
TEST(RunPasses, TheRunControlsReleasePassClearsTheAccelerationFlags) {
  Model m({2});
  m.Subs[0]->SetNumericEquations(false);
  const auto saved = RunModelPasses;
  InstallModelRunPasses();
  ASSERT_TRUE(RunModelPasses.ReleaseAccelerations);
  m.Body(1, 2).Wi0Presented = m.Body(1, 2).Ei0Presented = true;
  RunModelPasses.ReleaseAccelerations();
  EXPECT_FALSE(m.Body(1, 2).Wi0Presented);
  EXPECT_FALSE(m.Body(1, 2).Ei0Presented);
  RunModelPasses = saved;
}

// A run start makes the bodies of library-bound subsystems ask their
// kinematics anew: a position cached before the start is replaced by the
// library's (the element-parallel start clears the flags itself, and the
// start's close-contact pass refreshes every subsystem in any mode);
// numeric subsystems keep their values.
void NoEvaluation(numerics::VectRPtr, numerics::VectRPtr, int32_t*, double, double) {}
void LibraryPosition(numerics::Coordin* r, numerics::VectRPtr, numerics::VectRPtr, int32_t, int32_t) {
  (*r)[1] = (*r)[2] = (*r)[3] = 7;
}

TEST(RunPasses, ARunStartMakesLibraryBodiesAskAgain) {
  struct Case {
    int solverMode, kind;
  };
  for (const Case& c : {Case{ElementParallelSolverMode, 0}, Case{ElementParallelSolverMode, 3},
                        Case{ElementParallelSolverMode, 1}, Case{0, 0}}) {
    Model m({2, 1});
    m.Subs[0]->SetNumericEquations(false);
    m.Subs[0]->ssAllProc.DoSimb = NoEvaluation;
    m.Subs[0]->ssAllProc.DoCoor = LibraryPosition;
    for (int s = 1; s <= 2; ++s)
      for (int b = 1; b <= m.Subs[size_t(s - 1)]->BodyCount(); ++b) {
        TSimRigidBody& body = m.Body(s, b);
        body.subsIndex = s;
        body.Ri0 = numerics::TVector3(1, 1, 1);
        body.SetAllPresented();
      }
    SolverMode = c.solverMode;
    CalculationKind = c.kind;
    MainObject->SimulationStarts(true);
    for (int s = 1; s <= 2; ++s)
      for (int b = 1; b <= m.Subs[size_t(s - 1)]->BodyCount(); ++b)
        EXPECT_EQ(m.Body(s, b).GetRi0Body()[1], s == 1 ? 7 : 1)
            << c.solverMode << ' ' << c.kind << ' ' << s << ' ' << b;
  }
}

TEST(RunPasses, ReStoreForceResultsOutsideTheCoordinatesDoesNothing) {
  Model m({2});
  for (int index : {-1, 0, 3, 1000}) MainObject->ReStoreForceResults(index);
  SUCCEED();
}

TEST(RunPasses, FixedVectorList) {
  TFixedVectorList list;
  TFixedVector* v = list.NewVector();
  EXPECT_EQ(v->Owner, &list);
  EXPECT_EQ(v->VectorType, vtNoType);
  EXPECT_EQ(list.Count(), 0);
  list.Add(v);
  EXPECT_EQ(list.GetFixedVector(0), v);
  EXPECT_EQ(list.GetFixedVector(-1), nullptr);
  EXPECT_EQ(list.GetFixedVector(1), nullptr);
  auto* w = new TFixedVector();
  list.SetFixedVector(0, w);
  EXPECT_EQ(list.GetFixedVector(0), w);
}

TEST(RunPasses, WindowMoveTimeAndPause) {
  Model m({1});
  uint32_t tick = 0xFFFFF000u;  // the count wraps during the move
  SizeMoveTickCount = [&] { return tick; };
  MainObject->FormEnterSizeMove();
  tick += 2500;
  MainObject->FormExitSizeMove();
  EXPECT_NEAR(MainObject->FormMoveTime, 2.5, 1e-12);
  RunPaused = true;
  MainObject->FormEnterSizeMove();
  tick += 4000;
  MainObject->FormExitSizeMove();
  EXPECT_NEAR(MainObject->FormMoveTime, 2.5, 1e-12);
  SizeMoveTickCount = [] { return 0u; };
}

// The tables walked are each subsystem's time functions read from files:
// a table the model time has passed is named once per subsystem; a curve of
// a time function, a table still running and other entries are not.
TEST(RunPasses, FileTimeFunctionsRunOut) {
  Model m({1, 1});
  TMessageLog log;
  curves::TInterpolationFunction a, b, c;
  a.XArray = {0, 1};
  b.XArray = {0, 0.5};
  c.XArray = {0, 10};
  curves::TCustomContinuum curve;
  TObject other;
  MainObject->SetMOTime(2);
  m.Subs[0]->tFileFuncList = {&curve, &c, &other};
  EXPECT_FALSE(MainObject->TFileEnd());
  EXPECT_TRUE(log.Texts.empty());
  m.Subs[0]->tFileFuncList = {&a, &b};
  m.Subs[1]->tFileFuncList = {&curve, &c, &b};
  EXPECT_TRUE(MainObject->TFileEnd());
  EXPECT_EQ(log.Texts.size(), 2u);  // once per subsystem
  m.Subs[0]->tFileFuncList.clear();
  m.Subs[1]->tFileFuncList.clear();
}

TEST(RunPasses, FullConfigurationSetWritesNoFinFileOfItsOwn) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kinemorph_fullcfg-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string base = (dir / "set").string();
  std::vector<std::string> written;
  auto writer = [&](const std::string& p) {
    written.push_back(p.substr(base.size()));
    std::ofstream(p) << "x";
  };
  FullCfgWriters = {writer, writer, writer, nullptr, nullptr, writer};
  TMainObject::PureSaveFullCfg(base);
  EXPECT_EQ(written, (std::vector<std::string>{".icf", ".par", ".xv"}));
  EXPECT_FALSE(std::filesystem::exists(base + ".fin"));
  std::ofstream(base + ".fin") << "";
  written.clear();
  TMainObject::PureSaveFullCfg(base);
  EXPECT_EQ(written, (std::vector<std::string>{".icf", ".par", ".xv", ".fin"}));
  FullCfgWriters = {};
  std::filesystem::remove_all(dir);
}

class CountingControl : public TIdentifierControl {
 public:
  using TIdentifierControl::TIdentifierControl;
  void Compute() override { ++Computed; }
  int Computed = 0;
};

// A run's end without its start touches nothing absent; starts and ends
// repeat; identifier controls get their identifiers' values back.
TEST(RunPasses, SimulationStartsAndEnds) {
  Model m({2});
  MainObject->SimulationStarts(false);
  EXPECT_EQ(MainObject->ParallelModel(), nullptr);
  EXPECT_EQ(m.tree->ODESolver, nullptr);

  model::TIdentifierList ids;
  auto* id = new model::TIdentifier(&ids);
  id->SetValue(5);
  auto* before = new CountingControl();
  auto* after = new CountingControl();
  before->SetIdentifier(id);
  after->SetIdentifier(id);
  after->ComputeAfterKinematics = true;
  MainObject->IdentControlList.Add(before);
  MainObject->IdentControlList.Add(after);
  for (int run = 0; run < 3; ++run) {
    MainObject->SimulationStarts(true);
    id->SetValue(9 + run);
    MainObject->StartNewStep();
    MainObject->ComputeIdentControl(true);
    MainObject->ComputeResults();
    MainObject->SimulationStarts(false);
    EXPECT_EQ(id->Value(), 5) << run;
    EXPECT_TRUE(MainObject->TimeArray.empty());
  }
  EXPECT_EQ(before->Computed, 3);
  EXPECT_EQ(after->Computed, 3);
  MainObject->IdentControlList.Clear();
  delete id;

  // The element-parallel solver: its model is made (and refreshed) at the
  // start, refreshed again by its start, and ended with the run.
  SolverMode = ElementParallelSolverMode;
  MainObject->SimulationStarts(true);
  ASSERT_NE(MainObject->ParallelModel(), nullptr);
  MainObject->StepEnd();
  MainObject->SimulationStarts(false);
  EXPECT_EQ(MainObject->ParallelModel()->Calls,
            (std::vector<std::string>{"Create 3D", "Refresh", "SimulationStarts", "Refresh", "StepEnd", "SimulationEnd"}));
}

TEST(RunPasses, ResultsRecordTheAnalysisAbscissaInAnAnalysis) {
  Model m({1});
  MainObject->SetMOTime(0.25);
  MainObject->ComputeResults();
  CalculationKind = 3;
  AnalysisAbscissa = 7.5;
  MainObject->ComputeResults();
  EXPECT_EQ(MainObject->TimeArray, (std::vector<float>{0.25f, 7.5f}));
}

class FailingElement : public TSimBasicElement {
 public:
  void RefreshExpressions(bool) override { throw std::runtime_error("bad parameter"); }
};

// An exception while refreshing is reported once (460); the parallel model
// refresh and the time reset still run.
TEST(RunPasses, RefreshExpressionsReportsAFailureOnce) {
  model::TZQMBSObject owner;  // a subsystem refreshes only with its input model
  Model m({1});
  m.Subs[0]->Owner = &owner;
  m.Subs[0]->ConverterList.Add(new FailingElement());
  m.Subs[0]->ConverterList.Add(new FailingElement());
  int timeResets = 0;
  TreePassHooks.TimeFunctions = [&](TTreeInfo&, double) { ++timeResets; };
  SolverMode = ElementParallelSolverMode;
  MainObject->CreateParallelModel();
  TMessageLog log;
  MainObject->RefreshExpressions(false);
  ASSERT_EQ(log.Texts.size(), 1u);
  EXPECT_EQ(log.Texts[0], base::LocalisedStrings(460));
  EXPECT_EQ(timeResets, 1);
  EXPECT_EQ(MainObject->ParallelModel()->Calls.back(), "Refresh");
}

// ---- the parallel check

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ParallelModel : Model {
  ParallelModel() : Model({2, 1}) {
    dir = std::filesystem::temp_directory_path() / ("kinemorph_ppark-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    MainObject->ModelPath = dir.string();
    for (int s = 1; s <= 2; ++s)
      for (int b = 1; b <= Subs[size_t(s - 1)]->BodyCount(); ++b)
        Body(s, b).SetInertia(1, numerics::TMatrix3(1.0), numerics::TVector3(0.0), false);
  }
  ~ParallelModel() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST(ParallelCheck, CleanModelDeletesTheReasonsFile) {
  ParallelModel m;
  const auto file = m.dir / "PPark.txt";
  std::ofstream(file) << "1. old\r\n";
  EXPECT_TRUE(MainObject->CanParallel(false));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(MainObject->CanParallel(true));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ParallelCheck, ReasonsAreNumberedLines) {
  ParallelModel m;
  model::TBody b1, b2, rail;
  b1.SetName("Arm");
  b2.SetName("Lever");
  rail.SetBodyType(model::bdRWSimple);
  m.Body(1, 1).ParentBody = &b1;
  m.Body(1, 2).ParentBody = &rail;
  m.Body(2, 1).ParentBody = &b2;
  m.Body(1, 1).FMass = 0;                       // no mass
  m.Body(1, 2).FMass = 0;                       // a rail-wheel body may have none
  m.Body(2, 1).FInertiaTensor._[2][2] = -1e-3;  // a principal moment not positive
  const auto file = m.dir / "PPark.txt";
  std::ofstream(file) << "kept";
  EXPECT_FALSE(MainObject->CanParallel(false));
  EXPECT_EQ(ReadFile(file), "kept");  // the quick check touches no file
  EXPECT_FALSE(MainObject->CanParallel(true));
  const std::string reason = base::LocalisedStrings(1867) + " " + base::LocalisedStrings(262) + " ";
  EXPECT_EQ(ReadFile(file), "1. " + reason + b1.FullName() + "\r\n2. " + reason + b2.FullName() + "\r\n");
}

// Bodies carried rigidly by another body, and the model's ground, may have
// no mass; a body that moves on its joint may not.
TEST(ParallelCheck, BodiesFixedToAnotherOrTheGroundMayHaveNoMass) {
  model::TZQMBSObject input;  // outlives the simulation bodies
  ParallelModel m;
  model::TBody* ground = input.AddGround("Ground");
  model::TBody* carrier = input.AddBody("Carrier");
  model::TBody* bracket = input.AddBody("Bracket");
  model::TJoint* weld = input.AddJoint("Weld");
  weld->SetBody1(carrier);
  weld->SetBody2(bracket);
  weld->SetJointTypeSimple(0);
  ASSERT_TRUE(weld->IsFixedJoint());
  bracket->AdjustedJoint = weld;
  ASSERT_EQ(input.GroundBody(), ground);
  m.Body(1, 1).ParentBody = ground;
  m.Body(1, 2).ParentBody = bracket;
  m.Body(2, 1).ParentBody = carrier;
  m.Body(1, 1).FMass = 0;
  m.Body(1, 2).FMass = 0;
  EXPECT_TRUE(MainObject->CanParallel(true)) << ReadFile(m.dir / "PPark.txt");
  // The same joint with a freedom carries the bracket no longer.
  weld->SetJointTypeSimple(1);
  ASSERT_FALSE(weld->IsFixedJoint());
  EXPECT_FALSE(MainObject->CanParallel(true));
  const std::string reason = base::LocalisedStrings(1867) + " " + base::LocalisedStrings(262) + " ";
  EXPECT_EQ(ReadFile(m.dir / "PPark.txt"), "1. " + reason + bracket->FullName() + "\r\n");
  // A massless carrier is a problem of its own.
  m.Body(2, 1).FMass = 0;
  weld->SetJointTypeSimple(0);
  EXPECT_FALSE(MainObject->CanParallel(true));
  EXPECT_EQ(ReadFile(m.dir / "PPark.txt"), "1. " + reason + carrier->FullName() + "\r\n");
  for (int s = 1; s <= 2; ++s)
    for (int b = 1; b <= m.Subs[size_t(s - 1)]->BodyCount(); ++b) m.Body(s, b).ParentBody = nullptr;
}

TEST(ParallelCheck, FileErrorsChangeNothing) {
  ParallelModel m;
  m.Body(1, 1).FMass = 0;
  MainObject->ModelPath = (m.dir / "missing" / "deeper").string();
  EXPECT_FALSE(MainObject->CanParallel(true));
  EXPECT_FALSE(std::filesystem::exists(m.dir / "missing"));
  m.Body(1, 1).FMass = 1;
  EXPECT_TRUE(MainObject->CanParallel(true));
}

TEST(ParallelCheck, ParallelForceSwitches) {
  Model m({1});
  struct Case {
    int mode;
    bool forces, doParallel, only;
  };
  const Case cases[] = {{9, false, true, false}, {5, true, true, true}, {8, true, true, true},
                        {5, false, false, false}, {0, true, false, false}, {1, true, false, false}};
  for (const Case& c : cases) {
    SolverMode = c.mode;
    ParallelForces = c.forces;
    EXPECT_EQ(MainObject->DoParallelForce(), c.doParallel) << c.mode << c.forces;
    EXPECT_EQ(MainObject->ParallelForcesOnly(), c.only) << c.mode << c.forces;
    EXPECT_EQ(MainObject->CanWriteGlobal(), !c.doParallel);
  }
}

TEST(ParallelCheck, RailTrackBodiesByComment) {
  Model m({1});
  model::TBody body;
  m.Body(1, 1).ParentBody = &body;
  struct Case {
    const char* comment;
    bool track;
  };
  const Case cases[] = {{"LeftRail2", true},   {"  rightrail", true}, {"RWTrackBody", true}, {"rwtrackbody ", true},
                        {"myleftrail", false}, {"", false},           {"rwtrackbody2", false}};
  for (const Case& c : cases) {
    body.Comments = c.comment;
    EXPECT_EQ(MainObject->BodyIsRWTrackBody(&m.Body(1, 1)), c.track) << c.comment;
  }
  body.Comments = "";
  body.SetName("leftrail");
  EXPECT_FALSE(MainObject->BodyIsRWTrackBody(&m.Body(1, 1)));
  EXPECT_FALSE(MainObject->BodyIsRWTrackBody(nullptr));
}

TEST(ParallelCheck, ParallelModelMadeOnceForBallastToo) {
  Model m({1});
  MainObject->BallastPresent = true;
  MainObject->CreateParallelModel();
  TPZQObject* p = MainObject->ParallelModel();
  MainObject->CreateParallelModel();
  EXPECT_EQ(MainObject->ParallelModel(), p);
  EXPECT_FALSE(p->Model3D);
}

}  // namespace

namespace {

// Force elements named after their input elements, in two subsystems.
struct ForceModel : Model {
  ForceModel() : Model({1, 1}) {
    const char* names[] = {"Spring A", "Damper", "Spring A"};
    for (int k = 0; k < 3; ++k) {
      inputs.push_back(std::make_unique<model::TJoint>(nullptr));
      inputs.back()->SetName(names[k]);
      auto* f = new TSimForce(inputs.back().get());
      f->SimBody2 = &Body(k < 2 ? 1 : 2, 1);
      f->SetEnabled(true);
      Subs[size_t(k < 2 ? 0 : 1)]->BipolarFrcList.Add(f);
      forces.push_back(f);
    }
  }
  ~ForceModel() {
    for (auto& s : Subs) s->BipolarFrcList.Clear();
  }
  std::vector<std::unique_ptr<model::TJoint>> inputs;
  std::vector<TSimForce*> forces;
};

TEST(ModelSwitches, EveryForceCarryingTheNameIsSwitched) {
  ForceModel m;
  EXPECT_EQ(MainObject->DisabledForceList(), nullptr);  // none disabled: no list at all
  MainObject->SetUnEnabledFrc("  spring a ", 0, nullptr);
  EXPECT_FALSE(m.forces[0]->Enabled());
  EXPECT_TRUE(m.forces[1]->Enabled());
  EXPECT_FALSE(m.forces[2]->Enabled());
  auto disabled = MainObject->DisabledForceList();
  ASSERT_NE(disabled, nullptr);
  EXPECT_EQ(disabled->size(), 2u);
  MainObject->SetUnEnabledFrc("DAMPER", 1, nullptr);
  EXPECT_FALSE(m.forces[1]->Stiff());
  EXPECT_TRUE(m.forces[0]->Stiff());
  // The main input model object stands for every model object.
  model::TBody mainObject;
  SimulationModelObject = &mainObject;
  MainObject->SetAllEnabled(0, &mainObject);
  MainObject->SetAllEnabled(1, &mainObject);
  for (TSimForce* f : m.forces) {
    EXPECT_TRUE(f->Enabled());
    EXPECT_TRUE(f->Stiff());
  }
  SimulationModelObject = nullptr;
  EXPECT_EQ(MainObject->FindForceByParentFullName(" damper"), m.forces[1]);
  EXPECT_EQ(MainObject->FindForceByParentFullName("dampers"), nullptr);
  std::vector<std::pair<std::string, TSimForce*>> all;
  MainObject->GetForceList(all, false);
  EXPECT_EQ(all.size(), 3u);
  all.clear();
  MainObject->GetForceList(all, true);
  EXPECT_TRUE(all.empty());
}

}  // namespace

namespace {

// A joint of six freedoms stays out of the point-point list unless it has
// joint force elements; a joint of one freedom is always in.
TEST(ParallelCheck, PointPointJointList) {
  Model m({2});
  model::TJoint free(nullptr), hinge(nullptr);
  free.SetElementType(2);
  hinge.SetElementType(0);
  ASSERT_EQ(free.NDOF(), 6);
  ASSERT_EQ(hinge.NDOF(), 1);
  m.Subs[0]->SimJointList.Get(0)->jdata = &free;
  m.Subs[0]->SimJointList.Get(1)->jdata = &hinge;
  MainObject->CreatePPJointList();
  EXPECT_EQ(MainObject->PPJointList, (std::vector<TSimJoint*>{m.Subs[0]->SimJointList.Get(1)}));
  free.SingleJointForceList = std::make_unique<numerics::TOOListOf<model::TSingleJointForce>>();
  MainObject->CreatePPJointList();
  EXPECT_EQ(MainObject->PPJointList.size(), 2u);
  // A run on the element-parallel solver asks again when a ballast is there.
  MainObject->BallastPresent = true;
  MainObject->PPJointList.clear();
  MainObject->UpdatePPStiffness();
  EXPECT_EQ(MainObject->PPJointList.size(), 2u);
  for (TSimJoint* j : m.Subs[0]->SimJointList) j->jdata = nullptr;
}

}  // namespace

namespace {

// The identifiers of an included sub-model follow those of its parent in
// one sequence; each identifier is pointed at its entry; a separate
// sub-model keeps its own.
TEST(ModelQueries, IdentifierValuesNumberIncludedSubModelsAfterTheirParent) {
  Model m({1});
  model::TZQMBSObject top;
  top.SetName("top");
  top.IdentifierList->AddIdentifier("a", 1, true, model::posLast, "");
  top.IdentifierList->AddIdentifier("b", 2, true, model::posLast, "");
  auto* inc = new model::TSubsystem(&top);
  inc->SetName("inc");
  top.SubsList.Add(inc);
  inc->SetSubsType(model::ssMBSIncluded);
  inc->SubSystem()->IdentifierList->AddIdentifier("c", 3, true, model::posLast, "");
  auto* ext = new model::TSubsystem(&top);
  ext->SetName("ext");
  top.SubsList.Add(ext);
  ext->SetSubsType(model::ssMBSExternal);
  if (ext->SubSystem()) ext->SubSystem()->IdentifierList->AddIdentifier("x", 9, true, model::posLast, "");
  m.Subs[0]->Owner = &top;
  // Opening sizes each subsystem's array for all its identifiers.
  SubsIdentifierValues.assign(2, {});
  SubsIdentifierValues[1].resize(size_t(top.FullIdentifiersCount()));
  MainObject->GetIdentifierValues();
  ASSERT_GE(SubsIdentifierValues.size(), 2u);
  EXPECT_EQ(SubsIdentifierValues[1], (std::vector<double>{1, 2, 3}));
  model::TIdentifier* c = inc->SubSystem()->IdentifierList->GetIdentifier(0);
  EXPECT_EQ(c->SimulArrayValue, &SubsIdentifierValues[1][2]);
  // A new identifier of the main model object joins the sequence once.
  SimulationModelObject = &top;
  model::TIdentifier* d = MainObject->AddIdentifier("d", "added", model::posLast);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(MainObject->AddIdentifier(" D ", "again", model::posLast), d);
  EXPECT_EQ(SubsIdentifierValues[1], (std::vector<double>{1, 2, 0, 3}));
  EXPECT_EQ(c->SimulArrayValue, &SubsIdentifierValues[1][3]);
  SimulationModelObject = nullptr;
  m.Subs[0]->Owner = nullptr;
  SubsIdentifierValues.clear();
}

}  // namespace

namespace {

// Bushings are found by running index and by name (trimmed, any case);
// outside the total, or for an unknown name, nil.
TEST(ModelQueries, BushingsByIndexAndName) {
  Model m({1, 1});
  model::TJoint a(nullptr), b(nullptr);
  a.SetName("Mount Left");
  b.SetName("Mount Right");
  auto* ba = new TSimBasicElement(&a);
  auto* bb = new TSimBasicElement(&b);
  m.Subs[0]->BushingList.Add(ba);
  m.Subs[1]->BushingList.Add(bb);
  EXPECT_EQ(MainObject->BushingCount(), 2);
  EXPECT_EQ(MainObject->GetBushing(1), bb);
  EXPECT_EQ(MainObject->GetBushing(2), nullptr);
  EXPECT_EQ(MainObject->GetBushing(-1), nullptr);
  EXPECT_EQ(MainObject->GetBushingName(1), b.GetFullName());
  EXPECT_EQ(MainObject->GetBushingName(7), "");
  EXPECT_EQ(MainObject->GetBushingByName("  mount RIGHT "), bb);
  EXPECT_EQ(MainObject->GetBushingByName("mount"), nullptr);
  EXPECT_EQ(MainObject->GetPointCurveContact(0), nullptr);
  EXPECT_EQ(MainObject->GetCJointName(0), "");
  m.Subs[0]->BushingList.Clear();
  m.Subs[1]->BushingList.Clear();
}

}  // namespace
