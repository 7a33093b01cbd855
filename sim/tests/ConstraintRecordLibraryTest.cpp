// The constraint records between a compiled constraint routine and the cut
// joints: a C library (sim/tests/eqlibs/ConstraintRecordLibrary.c, its
// records declared in a C header of its own with the offsets pinned) writes
// whole records, the points and the 3x6 blocks included. Bound in place of
// a subsystem's numeric routine, it is reached through SubsConstrCalc; the
// rod cut joint reads the length fields and the generalized cut joint the
// relative transform where the library wrote them, and both end with what
// the numeric routine gives them for the same state. The records handed to
// the library directly are heap blocks of exactly their size, so that a
// sanitizer build sees any write past them.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <string>

#include "sim/core/joints/SimCutGeneralized.h"
#include "sim/core/joints/SimCutRod.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/RodBobModel.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

class ConstraintRecordLibrary : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    Dir = fs::temp_directory_path() / ("zq-records-" + std::to_string(::getpid()));
    InstallModelRunPasses();
    Handle = ::dlopen((std::string(ZQ_EQLIB_DIR) + "/records/ZqTask64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(Handle, nullptr) << ::dlerror();
    Entry = reinterpret_cast<TDoConstr>(::dlsym(Handle, "ConstrCalc"));
    ASSERT_NE(Entry, nullptr);
  }
  void TearDown() override {
    ModelRunFixture::TearDown();
    if (Handle) ::dlclose(Handle);
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  bool Open(const fs::path& Folder, const std::string& Name) {
    base::DataDirectory = Folder.string();
    SimulationModelName = Name;
    return MainObject->OpenObject(nullptr, "", false);
  }
  // The subsystem's constraint routine becomes the library's and back.
  void BindLibrary(TSimSubsystem& ss, bool Bound) {
    ss.SetNumericEquations(!Bound);
    ss.ssAllProc.DoConstr = Bound ? Entry : nullptr;
  }
  fs::path Dir;
  void* Handle = nullptr;
  TDoConstr Entry = nullptr;
};

// The bob on its rod of length 1 at time 0: the library's BeamRec reaches
// the rod whole, and the rod's residual is the numeric route's.
TEST_F(ConstraintRecordLibrary, TheRodReadsTheLengthFieldsTheLibraryWrote) {
  const fs::path folder = Dir / "Bob";
  fs::create_directories(folder);
  std::ofstream(folder / "input.dat", std::ios::binary) << fixtures::BobText("1");
  ASSERT_TRUE(Open(Dir, "Bob")) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(ss->CutJointList.Count(), 1);
  auto* rod = dynamic_cast<TSimCutRod*>(ss->CutJointList.Get(0));
  ASSERT_NE(rod, nullptr);
  const int J = rod->JointIndex + rod->OfsetIndex;
  ASSERT_EQ(J, 2) << "the library knows the rod as joint 2";
  GetTreeInfo(1)->SetTime(0);

  // The numeric route.
  rod->CalcConstraints(false);
  const BeamRec numeric = rod->BeamJoint;
  const double residual = rod->LocalConstraints[1][1];
  ASSERT_EQ(numeric.leng, 1);

  BindLibrary(*ss, true);
  auto rec = std::make_unique<BeamRec>();
  SubsConstrCalc(rec.get(), numerics::VectRPtr(), numerics::VectRPtr(), J, 1);
  rod->BeamJoint = BeamRec{};
  rod->CalcConstraints(false);
  BindLibrary(*ss, false);

  for (const BeamRec* r : {rec.get(), &rod->BeamJoint}) {
    for (int p = 0; p < 2; ++p)
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(r->ro[p][k], 100 + 3 * p + k) << "point " << p << " component " << k;
    EXPECT_EQ(r->leng, numeric.leng);
    EXPECT_EQ(r->dleng, numeric.dleng);
    EXPECT_EQ(r->ddleng, numeric.ddleng);
  }
  EXPECT_EQ(rod->LocalConstraints[1][1], residual);
  EXPECT_EQ(SimulationErrorCode, 0);
}

// The crank-slider's wrist pin, a revolute cut joint about y, at its
// initial angle and a rate: the library's NormRec reaches the generalized
// cut joint whole, its transform equals the numeric route's, and so do the
// joint's constraint residuals.
TEST_F(ConstraintRecordLibrary, TheGeneralizedJointReadsTheTransformTheLibraryWrote) {
  ASSERT_TRUE(Open(fs::path(ZQ_SOURCE_DIR) / "data" / "samples", "CrankSliderModel")) << Shown();
  TSimSubsystem* ss = GetSimSubsystem(1);
  ASSERT_NE(ss, nullptr);
  ASSERT_EQ(ss->CutJointList.Count(), 1);
  auto* cut = dynamic_cast<TSimCutGeneralized*>(ss->CutJointList.Get(0));
  ASSERT_NE(cut, nullptr);
  const int J = cut->JointIndex + cut->OfsetIndex;
  ASSERT_EQ(J, 4) << "the library knows the wrist pin as joint 4";
  ASSERT_EQ(ss->VarCount(), 4);
  const double rates[4] = {0.5, -0.3, 0.1, 0.4};
  for (int i = 1; i <= 4; ++i) {
    ss->IntegrSet.pred_[1][i] = ss->xss[1][i];
    ss->xss[2][i] = ss->IntegrSet.pred_[2][i] = rates[i - 1];
  }
  TTreeInfo* tree = GetTreeInfo(1);
  ASSERT_NE(tree, nullptr);
  if (tree->DataSource) tree->DataSource->KinemCalculation = 1;
  ComputeTreeEquations(false, 1);

  // The numeric route: the routine's record, and the joint's residuals.
  NormRec numeric{};
  SubsConstrCalc(&numeric, ss->xss[1], ss->xss[2], J, 1);
  cut->CalcConstraints(false);
  const NormRec numericJoint = cut->GenerJoint;
  double residuals[7] = {};
  for (int k = 1; k <= 6; ++k) residuals[k] = cut->LocalConstraints[1][k];

  BindLibrary(*ss, true);
  auto rec = std::make_unique<NormRec>();
  SubsConstrCalc(rec.get(), ss->xss[1], ss->xss[2], J, 1);
  cut->GenerJoint = NormRec{};
  cut->CalcConstraints(false);
  BindLibrary(*ss, false);

  // The joint keeps the transform it read, its relative position turned
  // into body-1 axes.
  const std::pair<const NormRec*, const NormRec*> routes[2] = {{rec.get(), &numeric}, {&cut->GenerJoint, &numericJoint}};
  for (const auto& [r, n] : routes) {
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(r->aij[i][k], n->aij[i][k], 1e-14) << "aij " << i << k;
    const numerics::Coordin NormRec::*fields[5] = {&NormRec::rij, &NormRec::vij, &NormRec::omij, &NormRec::accij,
                                                   &NormRec::accaij};
    for (int f = 0; f < 5; ++f)
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR((r->*fields[f])[k], (n->*fields[f])[k], 1e-14) << f << " " << k;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 6; ++j) {
        EXPECT_EQ(r->bij[i][j], 1000 + 10 * i + j);
        EXPECT_EQ(r->dij[i][j], 2000 + 10 * i + j);
      }
  }
  EXPECT_NEAR(numeric.omij[2], rates[3], 1e-14);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(cut->LocalConstraints[1][k], residuals[k], 1e-14) << k;
}

}  // namespace
