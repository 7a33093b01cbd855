// A force element between a rigid body and a rigid part of a flexible body
// (the tire's rim): its coupling lies before the flexible body's rows' own
// profile; the iteration matrix keeps it, equal to the closed form of the
// force and to the finite-difference Jacobian of the forces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "linan/StaticEquilibrium.h"
#include "model/bodies/Body.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tests/ANCFTestSupport.h"
#include "simshell/ConfigText.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "sim/integration/eom/TreeEquationServices.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

namespace fs = std::filesystem;

// The sample tire on the road, copied to a folder of another name without
// its configuration text, so that it runs under the program's own settings:
// Park with its iteration matrix held by rows over their profile.
struct TTireRun {
  modules::ancf::testing::TMessages Messages;
  model::TBody Base0;
  model::TBody* OldBase = model::Base0Body;
  sim::TBatchRunHooks OldBatch = sim::BatchRunHooks;
  sim::TTreeEquationServices OldServices = sim::TreeEquationServices;
  fs::path Dir;
  // Text: the model's own text in place of the sample's.
  explicit TTireRun(const std::string& Text = {}) {
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    Dir = fs::temp_directory_path() / ("zq-ancfcoupling-" + std::to_string(::getpid())) / "TireUnderAnotherName";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    if (Text.empty())
      fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AncfTireModel" / "input.dat", Dir / "input.dat");
    else
      std::ofstream(Dir / "input.dat", std::ios::binary) << Text;
    sim::InstallModelRunPasses();
    InitANCFBodyUnit();
    simshell::InstallConfigText();
    simshell::InstallConfigTextInRuns("");
  }
  ~TTireRun() {
    sim::TreeEquationServices = OldServices;
    sim::BatchRunHooks = OldBatch;
    model::Base0Body = OldBase;
    fs::remove_all(Dir.parent_path());
  }
  int Run(const std::string& End, std::string& Summary) {
    sim::TBatchOptions o;
    std::string error;
    EXPECT_TRUE(sim::ParseBatchArguments(
        {"/b", "--noxva", "--method=park", "--end=" + End, "--step=" + End, Dir.string()}, o, error))
        << error;
    std::ostringstream out, err;
    const int code = sim::RunModelDirectories(o, out, err);
    Summary = out.str() + err.str();
    for (const auto& m : Messages.Shown) Summary += m.Text + "\n";
    return code;
  }
};

}  // namespace

// The hub (its slider along z, coordinate 1) holds the tire's rim (the
// last six coordinates of the tire, after the slider) by a linear bushing
// of stiffness kz = 1e6 N/m and damping dz = 2e3 N s/m along z, at the
// rim's centre. The force on the rim along z is -kz (z_rim - z_hub) - dz
// (v_rim - v_hub), and it acts at the rim's centre (no moment about it):
// the iteration matrix, M - a2 dQ/dq - a dQ/dv, holds in the hub's column
// of the rim's rows (0, 0, -(a2 kz + a dz), 0, 0, 0). That column lies
// before the rim rows' own profile (the tire's nodes); the rows now reach
// it, and it equals the central differences of the generalized forces
// of a force pass (the tree's residual) under the hub's coordinate and
// velocity.
TEST(ANCFRigidCoupling, TheIterationMatrixKeepsTheRimsCouplingWithTheHub) {
  TTireRun run;
  struct TSeen {
    bool Taken = false;
    int Row = 0, OwnStart = 0, HeldStart = 0;
    double Alpha = 0, Alpha2 = 0;
    double Entry[7] = {}, ByPosition[7] = {}, ByVelocity[7] = {};
  } seen;
  const auto assemble = sim::TreeEquationServices.AssembleTreeMassMatrix;
  ASSERT_TRUE(assemble);
  sim::TreeEquationServices.AssembleTreeMassMatrix = [&](int itree) {
    assemble(itree);
    sim::TTreeInfo* t = sim::GetTreeInfo(itree);
    if (seen.Taken || !sim::UseJacobians || !sim::MainObject || !t || !t->GMassMatrix || t->_GAlpha2() <= 0)
      return;
    auto* tire = dynamic_cast<TSimANCFBody*>(sim::GetSimSubsystem(2));
    if (!tire || !tire->SimANCFBody || tire->SizeShift != 1) return;
    seen.Taken = true;
    seen.Row = tire->SizeShift + tire->SizeCount() - 6;
    seen.OwnStart = tire->MassIndxHor[tire->SizeCount() - 5] + tire->SizeShift;
    seen.HeldStart = t->MassRowStart(seen.Row + 1);
    seen.Alpha = t->_GAlpha();
    seen.Alpha2 = t->_GAlpha2();
    for (int a = 1; a <= 6; ++a) seen.Entry[a] = t->GMassMatrix[seen.Row + a][1];
    // Central differences of the generalized forces (the residual of the
    // tree's force pass at zero accelerations) under the hub's coordinate
    // and velocity, the tree's right-hand sides kept and put back.
    std::vector<std::vector<double>> kept;
    for (int k = 1; k <= t->NSubsTree; ++k)
      for (int r = 1; r <= 3; ++r) {
        const int n = t->Subsystem(k)->SizeCount();
        kept.emplace_back(t->SBVect[size_t(k - 1)][r] ? std::vector<double>(&t->SBVect[size_t(k - 1)][r][1],
                                                                              &t->SBVect[size_t(k - 1)][r][1] + n)
                                                      : std::vector<double>());
      }
    sim::TSimSubsystem* hub = sim::GetSimSubsystem(1);
    const int first = tire->SizeCount() - 6;
    auto derivative = [&](int Which, double h, double* Out) {
      double* x = &hub->xss[Which][1];
      double* p = &hub->IntegrSet.pred_[Which][1];
      const double x0 = *x, p0 = *p;
      linan::TSubsystemVectors plus, minus;
      *x = x0 + h, *p = p0 + h;
      linan::ComputeStaticResidual(1, plus, true, -1, {});
      *x = x0 - h, *p = p0 - h;
      linan::ComputeStaticResidual(1, minus, true, -1, {});
      *x = x0, *p = p0;
      for (int a = 1; a <= 6; ++a) Out[a] = (plus[1][size_t(first + a - 1)] - minus[1][size_t(first + a - 1)]) / (2 * h);
    };
    derivative(1, 1e-6, seen.ByPosition);
    derivative(2, 1e-6, seen.ByVelocity);
    size_t at = 0;
    for (int k = 1; k <= t->NSubsTree; ++k)
      for (int r = 1; r <= 3; ++r, ++at)
        if (!kept[at].empty()) std::copy(kept[at].begin(), kept[at].end(), &t->SBVect[size_t(k - 1)][r][1]);
  };
  std::string summary;
  EXPECT_EQ(run.Run("0.0002", summary), 0) << summary;
  ASSERT_TRUE(seen.Taken) << summary;
  // The coupling lies before the rim rows' own profile, and the rows hold it.
  EXPECT_GT(seen.OwnStart, 1);
  EXPECT_EQ(seen.HeldStart, 1);
  const double kz = 1e6, dz = 2e3;
  const double z = -(seen.Alpha2 * kz + seen.Alpha * dz);
  const double closed[7] = {0, 0, 0, z, 0, 0, 0};
  for (int a = 1; a <= 6; ++a) {
    EXPECT_NEAR(seen.Entry[a], closed[a], 1e-9 * std::fabs(z)) << "rim row " << a;
    // The residual is the negative of the generalized forces.
    EXPECT_NEAR(seen.Entry[a], seen.Alpha2 * seen.ByPosition[a] + seen.Alpha * seen.ByVelocity[a], 1e-5 * std::fabs(z))
        << "rim row " << a << ": " << seen.ByPosition[a] << " " << seen.ByVelocity[a];
  }
}

namespace {

// A small tire (a band of radius 0.3 m, four sections across, eight
// around) on its rim, held by the hub bushing (kz = 1e6 N/m along z) to a
// hub that slides along z; nothing touches the road.
const char* const SmallTireOnHub = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=-1;
with body1; name="Hub"; ppjoint=0; 
  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; 
with joint1; name="Slider"; type=transl; bd1="Base0"; bd2="Hub"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=1; 
  with subs1; name="Tire"; type=ancfbody; ident=tire; ro1z=1;
    ancftype=tire;
  profile={
    -0.05 0.3
    L 0.05 0.3
  };
    atireph=0.004;
    atirepnp=4;
    atirepnalpha=8;
    atirepm=10;
    atirepix=0.25;
    atirepiy=0.45;
    with localend;
with sfrc1; name="Hub"; type=bushing; bd1="Hub"; bd2="Tire.ANCFBody"; 
  position=1;
  bushing_type=linear;
  parameters=1.0e6#1.0e6#1.0e6#1.0e5#1.0e5#1.0e5#2.0e3#2.0e3#2.0e3#2.0e2#2.0e2#2.0e2############;
with end;
)";

}  // namespace

// The model's exact force Jacobians (the --exactjm road) take the forces
// of one force pass per subsystem. The bushing's load on the rim belongs
// to each of those passes once: the rim's row under the hub's coordinate
// and the hub's row under the rim's z are both -kz (the generalized forces
// are taken with the residual's sign), as the central differences of the
// residual of a single force pass give them. The rim kept the loads of the
// earlier passes and took -2 kz.
TEST(ANCFRigidCoupling, TheExactJacobianCountsTheRimsLoadsOncePerForcePass) {
  TTireRun run(SmallTireOnHub);
  struct TSeen {
    bool Taken = false;
    int RimZ = 0;
    double HubByRim = 0, RimByHub = 0;            // JMq entries
    double HubByRimRef = 0, RimByHubRef = 0;      // residual differences
  } seen;
  const auto assemble = sim::TreeEquationServices.AssembleTreeMassMatrix;
  ASSERT_TRUE(assemble);
  sim::TreeEquationServices.AssembleTreeMassMatrix = [&](int itree) {
    assemble(itree);
    sim::TTreeInfo* t = sim::GetTreeInfo(itree);
    if (seen.Taken || !sim::UseJacobians || !sim::MainObject || !t || t->_GAlpha2() <= 0) return;
    auto* tire = dynamic_cast<TSimANCFBody*>(sim::GetSimSubsystem(2));
    sim::TSimSubsystem* hub = sim::GetSimSubsystem(1);
    if (!tire || !tire->SimANCFBody || !hub || hub->SizeCount() != 1) return;
    seen.Taken = true;
    // The rim's z: the third of the tire's last six coordinates.
    const int rimZ = tire->SizeCount() - 3;
    seen.RimZ = 1 + rimZ;
    std::vector<std::vector<double>> kept;
    for (int k = 1; k <= t->NSubsTree; ++k)
      for (int r = 1; r <= 3; ++r) {
        const int n = t->Subsystem(k)->SizeCount();
        kept.emplace_back(t->SBVect[size_t(k - 1)][r] ? std::vector<double>(&t->SBVect[size_t(k - 1)][r][1],
                                                                              &t->SBVect[size_t(k - 1)][r][1] + n)
                                                      : std::vector<double>());
      }
    // Central differences of the residual of one force pass.
    auto derivative = [&](sim::TSimSubsystem& Moved, int Coordinate, int OutSubs, int OutIndex) {
      double* x = &Moved.xss[1][Coordinate];
      double* p = &Moved.IntegrSet.pred_[1][Coordinate];
      const double x0 = *x, p0 = *p, h = 1e-6;
      linan::TSubsystemVectors plus, minus;
      *x = x0 + h, *p = p0 + h;
      linan::ComputeStaticResidual(1, plus, true, -1, {});
      *x = x0 - h, *p = p0 - h;
      linan::ComputeStaticResidual(1, minus, true, -1, {});
      *x = x0, *p = p0;
      return (plus[size_t(OutSubs - 1)][size_t(OutIndex - 1)] - minus[size_t(OutSubs - 1)][size_t(OutIndex - 1)]) /
             (2 * h);
    };
    seen.RimByHubRef = derivative(*hub, 1, 2, rimZ);
    seen.HubByRimRef = derivative(*tire, rimZ, 1, 1);
    sim::MainObject->ComputeGlobalJacobians(false);
    // JMq row: the moved coordinate; column: the force.
    seen.RimByHub = sim::MainObject->JMq[1][seen.RimZ];
    seen.HubByRim = sim::MainObject->JMq[seen.RimZ][1];
    size_t at = 0;
    for (int k = 1; k <= t->NSubsTree; ++k)
      for (int r = 1; r <= 3; ++r, ++at)
        if (!kept[at].empty()) std::copy(kept[at].begin(), kept[at].end(), &t->SBVect[size_t(k - 1)][r][1]);
  };
  std::string summary;
  EXPECT_EQ(run.Run("0.0002", summary), 0) << summary;
  ASSERT_TRUE(seen.Taken) << summary;
  const double kz = 1e6;
  EXPECT_NEAR(seen.RimByHubRef, -kz, 1e-5 * kz);
  EXPECT_NEAR(seen.HubByRimRef, -kz, 1e-5 * kz);
  EXPECT_NEAR(seen.RimByHub, seen.RimByHubRef, 1e-4 * kz);
  EXPECT_NEAR(seen.HubByRim, seen.HubByRimRef, 1e-4 * kz);
  EXPECT_NEAR(seen.RimByHub, seen.HubByRim, 1e-4 * kz);
}

// The model's kinetic energy, as the linear analysis's settling run reads
// it, counts the tire's shell and rim once: the small tire on its hub
// falls freely (nothing is stretched, nothing touches), so the kinetic
// energy the model reports equals the weight's energy given up since the
// start. Counting the tire's frame body as a rigid body of its own in
// place of the shell missed it by the shell's share.
TEST(ANCFRigidCoupling, TheModelsKineticEnergyIsTheWeightsEnergyGivenUpInAFreeFall) {
  TTireRun run(SmallTireOnHub);
  struct TSeen {
    bool Started = false;
    double Gravity0 = 0, Gravity = 0, Kinetic = 0, RunKinetic = 0;
  } seen;
  const auto assemble = sim::TreeEquationServices.AssembleTreeMassMatrix;
  ASSERT_TRUE(assemble);
  sim::TreeEquationServices.AssembleTreeMassMatrix = [&](int itree) {
    assemble(itree);
    if (!sim::MainObject) return;
    const sim::TModelEnergy e = sim::ModelEnergy();
    if (!seen.Started) seen.Started = true, seen.Gravity0 = e.Gravity;
    seen.Gravity = e.Gravity;
    seen.Kinetic = sim::MainObject->KineticEnergy();
    seen.RunKinetic = e.Kinetic;
  };
  std::string summary;
  EXPECT_EQ(run.Run("0.005", summary), 0) << summary;
  ASSERT_TRUE(seen.Started) << summary;
  const double givenUp = seen.Gravity0 - seen.Gravity;
  ASSERT_GT(givenUp, 0) << summary;
  EXPECT_NEAR(seen.Kinetic, givenUp, 1e-3 * givenUp) << summary;
  EXPECT_NEAR(seen.Kinetic, seen.RunKinetic, 1e-12 * givenUp);
}

// With automatic gravity switched off nothing weighs: the rigid hub does
// not, and neither do the tire's shell and rim, so the tire on its hub
// stays at rest (and the run's energy, which then counts no weight, has
// nothing to miss). The shell and rim weighed and fell, dragging the hub.
TEST(ANCFRigidCoupling, WithoutAutomaticGravityTheTireDoesNotWeigh) {
  std::string text = SmallTireOnHub;
  const std::string on = "autogravity=true;";
  ASSERT_NE(text.find(on), std::string::npos);
  text.replace(text.find(on), on.size(), "autogravity=false;");
  TTireRun run(text);
  double kinetic = -1;
  const auto assemble = sim::TreeEquationServices.AssembleTreeMassMatrix;
  ASSERT_TRUE(assemble);
  sim::TreeEquationServices.AssembleTreeMassMatrix = [&](int itree) {
    assemble(itree);
    if (sim::MainObject) kinetic = sim::MainObject->KineticEnergy();
  };
  std::string summary;
  EXPECT_EQ(run.Run("0.005", summary), 0) << summary;
  ASSERT_GE(kinetic, 0) << summary;
  // 0.005 s of free fall would give the bodies (m g t)^2 / (2 m) each:
  // 1.2e-3 J per kilogram.
  EXPECT_LT(kinetic, 1e-12) << summary;
}

namespace {

// A free steel strip (1 x 0.1 x 0.01 m, 16 x 1 elements) and a hub that
// slides along z beside it; a linear spring (k = 1e4 N/m, no damping) runs
// along z from the hub's point (0.5, 0.05, -1) to the strip's corner node
// (0.5, 0.05, 0). Nothing else loads the node from outside.
const char* const StripOnASpringFromAHub = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityz=0;
with body1; name="Hub"; ppjoint=0; 
  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; 
with joint1; name="Slider"; type=transl; bd1="Base0"; bd2="Hub"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  with subs1; name="Strip"; type=ancfbody; ident=strip;
    ancftype=plate;
    appa=1;
    appb=0.1;
    apph=0.01;
    appnx=16;
    appny=1;
    with localend;
with bfrc; name="Spring"; bd1="Hub"; bd2="Strip.ANCFBody"; 
    ro1x=0.5; ro1y=0.05; ro1z=-1; ro2x=0.5; ro2y=0.05; ro2z=0; 
with scalarforce; name="Spring"; type=linear;
  f0=0; k=1e4; l0=0.9; d=0; q=0; w=0; a=0; 
with end;
)";

}  // namespace

// The spring's load on the strip's node belongs to each force pass of the
// model's exact Jacobians (one pass per subsystem) once: the node's z row
// under the hub's coordinate and the hub's row under the node's z are both
// -k (the generalized forces taken with the residual's sign), as the
// central differences of the residual of a single force pass give them.
TEST(ANCFRigidCoupling, TheExactJacobianCountsANodesLoadsOncePerForcePass) {
  TTireRun run(StripOnASpringFromAHub);
  struct TSeen {
    bool Taken = false;
    int NodeZ = 0;
    double HubByNode = 0, NodeByHub = 0;        // JMq entries
    double HubByNodeRef = 0, NodeByHubRef = 0;  // residual differences
  } seen;
  const auto assemble = sim::TreeEquationServices.AssembleTreeMassMatrix;
  ASSERT_TRUE(assemble);
  sim::TreeEquationServices.AssembleTreeMassMatrix = [&](int itree) {
    assemble(itree);
    sim::TTreeInfo* t = sim::GetTreeInfo(itree);
    if (seen.Taken || !sim::UseJacobians || !sim::MainObject || !t || t->_GAlpha2() <= 0) return;
    auto* strip = dynamic_cast<TSimANCFBody*>(sim::GetSimSubsystem(2));
    sim::TSimSubsystem* hub = sim::GetSimSubsystem(1);
    if (!strip || !strip->SimANCFBody || !hub || hub->SizeCount() != 1) return;
    const int node = strip->SimANCFBody->NodeIndexByPoint(TVector3(0.5, 0.05, 0));
    if (node < 0) return;
    const TANCFNode& nd = strip->SimANCFBody->Nodes[size_t(node)];
    if (nd.CoordIndex < 0 || nd.RigidBody) return;
    seen.Taken = true;
    const int nodeZ = nd.CoordIndex + 3;
    seen.NodeZ = hub->SizeCount() + nodeZ;
    std::vector<std::vector<double>> kept;
    for (int k = 1; k <= t->NSubsTree; ++k)
      for (int r = 1; r <= 3; ++r) {
        const int n = t->Subsystem(k)->SizeCount();
        kept.emplace_back(t->SBVect[size_t(k - 1)][r] ? std::vector<double>(&t->SBVect[size_t(k - 1)][r][1],
                                                                              &t->SBVect[size_t(k - 1)][r][1] + n)
                                                      : std::vector<double>());
      }
    auto derivative = [&](sim::TSimSubsystem& Moved, int Coordinate, int OutSubs, int OutIndex) {
      double* x = &Moved.xss[1][Coordinate];
      double* p = &Moved.IntegrSet.pred_[1][Coordinate];
      const double x0 = *x, p0 = *p, h = 1e-6;
      linan::TSubsystemVectors plus, minus;
      *x = x0 + h, *p = p0 + h;
      linan::ComputeStaticResidual(1, plus, true, -1, {});
      *x = x0 - h, *p = p0 - h;
      linan::ComputeStaticResidual(1, minus, true, -1, {});
      *x = x0, *p = p0;
      return (plus[size_t(OutSubs - 1)][size_t(OutIndex - 1)] - minus[size_t(OutSubs - 1)][size_t(OutIndex - 1)]) /
             (2 * h);
    };
    seen.NodeByHubRef = derivative(*hub, 1, 2, nodeZ);
    seen.HubByNodeRef = derivative(*strip, nodeZ, 1, 1);
    sim::MainObject->ComputeGlobalJacobians(false);
    seen.NodeByHub = sim::MainObject->JMq[1][seen.NodeZ];
    seen.HubByNode = sim::MainObject->JMq[seen.NodeZ][1];
    size_t at = 0;
    for (int k = 1; k <= t->NSubsTree; ++k)
      for (int r = 1; r <= 3; ++r, ++at)
        if (!kept[at].empty()) std::copy(kept[at].begin(), kept[at].end(), &t->SBVect[size_t(k - 1)][r][1]);
  };
  std::string summary;
  EXPECT_EQ(run.Run("0.0002", summary), 0) << summary;
  ASSERT_TRUE(seen.Taken) << summary;
  const double k = 1e4;
  EXPECT_NEAR(seen.NodeByHubRef, -k, 1e-5 * k);
  EXPECT_NEAR(seen.HubByNodeRef, -k, 1e-5 * k);
  EXPECT_NEAR(seen.NodeByHub, seen.NodeByHubRef, 1e-4 * k);
  EXPECT_NEAR(seen.HubByNode, seen.HubByNodeRef, 1e-4 * k);
}
