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
  TTireRun() {
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    Dir = fs::temp_directory_path() / ("zq-ancfcoupling-" + std::to_string(::getpid())) / "TireUnderAnotherName";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AncfTireModel" / "input.dat", Dir / "input.dat");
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
