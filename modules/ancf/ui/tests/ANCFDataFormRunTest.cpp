// The flexible body's data form in a paused run reaches the body from the
// next step on: a clamped steel strip whose Young's modulus is doubled in
// the material grid bends at sqrt(2) times its first frequency, the strip
// whose clamped edge is set free has six rigid-body frequencies, a band's
// wall doubled in the profile editor doubles its ring frequencies, and the
// rig mode moves the rig's ground at the next force pass.
// The frequencies come from the body's own forces and mass (its stiffness
// by central differences, LAPACK's generalised eigenproblem).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/ZQComps.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFBodyParam.h"
#include "modules/ancf/ANCFEigenSolver.h"
#include "modules/ancf/ANCFPlate.h"
#include "modules/ancf/ANCFShellOfRevolution.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/params/ShellProfile.h"
#include "modules/ancf/params/TireTestRig.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/ui/ANCFDataForm.h"
#include "modules/ancf/ui/TireTestRigParameterForm.h"
#include "modules/ancf/ui/OrthoPlateParamForm.h"
#include "modules/ancf/ui/ShellPrfEditorForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/RunSettings.h"
#include "sim/core/tree/SimBody.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/CustomDataForm.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

template <class TSet>
void SetIdent(TSet* Set, const std::string& Key, double Value) {
  for (int i = 0; i < Set->NIdents(); ++i)
    if (Set->GetIdentifierData(i)->SaveName == Key) {
      Set->GetIdentifierData(i)->SetValue(Value);
      return;
    }
  ADD_FAILURE() << "no identifier " << Key;
}

// A steel strip 1 x 0.1 x 0.01 of 8 x 1 elements, clamped along "Edge Y-";
// with Band, a free cylindrical band of radius 0.3, width 0.02 and wall
// 0.003 (24 elements round).
struct TStrip {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  std::unique_ptr<TSimANCFBody> Ss;
  explicit TStrip(bool Band = false) {
    sim::SimulationErrorCode = 0;
    Inp = new TANCFBody(&Model);
    Inp->SetName(Band ? "Band" : "Strip");
    if (Band) {
      Inp->SetANCFBodyType(ancfSR);
      auto* sr = static_cast<TANCFSRParam*>(Inp->ANCFBodyParam());
      EXPECT_TRUE(sr->Profile().ReadFromString("0\t0.3\n0.02\t0.3\n"));
      const char* v[5] = {"0.003", "0", "360", "1", "24"};
      for (int i = 0; i < 5; ++i) sr->ParameterList->SetParameterEx(i, v[i]);
    } else {
      model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
      const char* v[5] = {"1", "0.1", "0.01", "8", "1"};
      for (int i = 0; i < 5; ++i) p.SetParameterEx(i, v[i]);
    }
    Ss = std::make_unique<TSimANCFBody>(Inp);
    TCustomANCFParam* r = Body().SimANCFParameters();
    SetIdent(r->IsotropicMaterial(), "ro", 7850);
    SetIdent(r->IsotropicMaterial(), "em", 2.1e11);
    SetIdent(r->IsotropicMaterial(), "mu", 0);
    SetIdent(r->GeneralOptions(), "dratio", 0);
    SetIdent(r->GeneralOptions(), "i_error", 1e-13);
    if (!Band) r->SetEdgeCondition(3, 1);
    Body().UseGravity = false;
    Body().RefreshExpressions(false);
    Ss->CalcCounts();
    Ss->SubsInitialAllocMem();
  }
  ~TStrip() {
    Ss.reset();
    delete Inp;
    sim::SimulationErrorCode = 0;
  }
  TCustomANCFBody& Body() { return *Ss->SimANCFBody; }
  int N() const { return Ss->SizeCount(); }
  double* X() { return &Ss->xss[1][1]; }

  std::vector<double> Forces() {
    Ss->LoadBodyCoordinates();
    Body().ComputeKinematics(false);
    std::vector<double> b(size_t(N()), 0.0);
    Body().GetGForces(numerics::VectRPtr(b.data()));
    return b;
  }
  // The eigenvalues (omega^2) and modes of -dB/dq against the mass, at the
  // undeformed state.
  bool Eigen(std::vector<double>& Lambda, std::vector<double>& Modes) {
    const int n = N();
    std::vector<double> K(size_t(n) * size_t(n));
    for (int j = 0; j < n; ++j) {
      const double x0 = X()[j], h = 1e-7;
      X()[j] = x0 + h;
      const std::vector<double> bp = Forces();
      X()[j] = x0 - h;
      const std::vector<double> bm = Forces();
      X()[j] = x0;
      for (int i = 0; i < n; ++i) K[size_t(i) * size_t(n) + size_t(j)] = (bp[size_t(i)] - bm[size_t(i)]) / (2 * h);
    }
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const double m = 0.5 * (K[size_t(i * n + j)] + K[size_t(j * n + i)]);
        K[size_t(i * n + j)] = K[size_t(j * n + i)] = m;
      }
    std::vector<double> M(size_t(n) * size_t(n), 0.0);
    std::vector<numerics::VectRPtr> rows;
    for (int i = 0; i < n; ++i) rows.emplace_back(M.data() + size_t(i) * size_t(n));
    const bool saved = sim::SimulationStarting;
    sim::SimulationStarting = true;
    Forces();
    Body().GetMassMatrix(numerics::MatrRPtr(rows.data()));
    sim::SimulationStarting = saved;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) M[size_t(i) * size_t(n) + size_t(j)] = M[size_t(j) * size_t(n) + size_t(i)];
    return SolveDenseGeneralizedEigen(n, K, M, Lambda, Modes);
  }
  // The first frequency (rad/s) whose mode moves mostly out of the plane.
  double FirstBending() {
    std::vector<double> lambda, modes;
    if (!Eigen(lambda, modes)) return -1;
    const int n = N();
    for (int k = 0; k < n; ++k) {
      double out = 0, all = 0;
      for (int node = 0; node < n / 6; ++node) {
        out += std::fabs(modes[size_t(k * n + 6 * node + 2)]);
        for (int c = 0; c < 3; ++c) all += std::fabs(modes[size_t(k * n + 6 * node + c)]);
      }
      if (lambda[size_t(k)] > 1 && out > 0.5 * all) return std::sqrt(lambda[size_t(k)]);
    }
    return -1;
  }
};

// A run in progress, paused, for the scope.
struct TPausedRun {
  TPausedRun() { sim::IntegrationRunning = true; }
  ~TPausedRun() { sim::IntegrationRunning = false; }
};

// Types Text into the value cell of the grid row whose name starts with
// Name, and leaves the cell as a person would.
bool TypeValue(simshell::TCustomDataForm& F, const std::string& Name, const std::string& Text) {
  base::TZQStringGrid* g = F.sgIdentData;
  for (int r = 1; r < g->RowCount(); ++r)
    if (g->Cells(0, r).rfind(Name, 0) == 0) {
      if (!g->FocusCell(2, r)) return false;
      g->TypeIntoEditor(Text);
      g->SetEditorMode(false);
      return g->ValidateModifiedCell();
    }
  return false;
}

}  // namespace

TEST(ANCFDataFormRun, DoublingYoungsModulusRaisesTheFirstBendingFrequencyBySqrt2) {
  ui::TScriptedResponder responder;
  TStrip strip;
  const double f1 = strip.FirstBending();
  // The clamped strip's first bending frequency: 1.8751^2 sqrt(E I/(rho A L^4)).
  const double I = 0.1 * 1e-6 / 12;
  ASSERT_NEAR(f1 / (1.8751 * 1.8751 * std::sqrt(2.1e11 * I / (7850 * 0.1 * 0.01))), 1.0, 0.02);
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(&strip.Body());
  {
    TPausedRun run;
    form.Refresh();
    ASSERT_TRUE(TypeValue(*form.MaterialDataFrm, base::LocalisedStrings(190019), "4.2e11"));
    form.Refresh();
  }
  EXPECT_TRUE(responder.Messages.empty());
  const double f2 = strip.FirstBending();
  EXPECT_NEAR(f2 / f1, std::sqrt(2.0), 1e-4) << f1 << " -> " << f2;
}

TEST(ANCFDataFormRun, FreeingTheClampedEdgeGivesSixRigidFrequencies) {
  ui::TScriptedResponder responder;
  TStrip strip;
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(&strip.Body());
  auto rigid = [&strip](double& firstElastic) {
    std::vector<double> lambda, modes;
    EXPECT_TRUE(strip.Eigen(lambda, modes));
    std::sort(lambda.begin(), lambda.end());
    // The elastic frequencies lie far above the rigid ones (zero but for
    // the differences' noise).
    firstElastic = 0;
    int count = 0;
    for (double l : lambda) {
      if (std::sqrt(std::fabs(l)) < 1) {
        ++count;
      } else {
        firstElastic = std::sqrt(l);
        break;
      }
    }
    return count;
  };
  double elastic = 0;
  EXPECT_EQ(rigid(elastic), 0);
  ASSERT_EQ(form.rgEdgeYMin->Caption(), "Edge Y-");
  {
    TPausedRun run;
    form.Refresh();
    ui::testing::MouseClick(*form.rgEdgeYMin->Buttons(0));
  }
  EXPECT_EQ(strip.Body().GetEdgeCondition(3), 0);
  EXPECT_EQ(rigid(elastic), 6);
  // The free-free strip's first bending frequency, 4.7300^2 sqrt(E I/(rho A L^4)),
  // is the first elastic one (or the in-plane one above it).
  const double I = 0.1 * 1e-6 / 12;
  EXPECT_GT(elastic, 0.9 * 4.73 * 4.73 * std::sqrt(2.1e11 * I / (7850 * 0.1 * 0.01)));
}

// A free band with its wall given along the profile: every thickness
// doubled by "Назначить всем" in the profile editor doubles its ring
// frequencies n = 2 and 3 (in-plane bending, E h^2 / (12 rho R^4) under the
// root) once applied; "Отменить" leaves them as they were.
TEST(ANCFDataFormRun, DoubledThicknessDoublesTheRingFrequencies) {
  ui::TScriptedResponder responder;
  TStrip band(true);
  ASSERT_TRUE(band.Body().InitError.empty()) << band.Body().InitError;
  TCustomANCFParam* r = band.Body().SimANCFParameters();
  r->SetIsVarPropertiesAlongPrf(true);
  auto* srBody = dynamic_cast<TANCFSR*>(&band.Body());
  ASSERT_NE(srBody, nullptr);
  TShellProfile* sp = srBody->ShellProfile();
  ASSERT_NE(sp, nullptr);
  ASSERT_EQ(sp->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TShellPoint* q = sp->Items(i);
    q->h = 0.003;
    q->E1 = q->E2 = 2.1e11, q->mu1 = 0, q->G12 = q->G1z = 1.05e11, q->Density = 7850;
  }
  band.Body().RefreshExpressions(false);
  // The ring's frequencies n (n^2 - 1)/sqrt(n^2 + 1) sqrt(E h^2/(12 rho R^4)):
  // the nearest of the body's to each.
  auto ring = [&band](double h) {
    std::vector<double> lambda, modes;
    EXPECT_TRUE(band.Eigen(lambda, modes));
    const double base = std::sqrt(2.1e11 * h * h / (12 * 7850) / std::pow(0.3, 4));
    std::vector<double> nearest;
    for (int n : {2, 3}) {
      const double want = n * (n * n - 1) / std::sqrt(n * n + 1.0) * base;
      double best = 0;
      for (double l : lambda)
        if (l > 0 && std::fabs(std::sqrt(l) - want) < std::fabs(best - want)) best = std::sqrt(l);
      EXPECT_NEAR(best / want, 1.0, 0.02) << "n = " << n;
      nearest.push_back(best);
    }
    return nearest;
  };
  const std::vector<double> before = ring(0.003);
  TANCFDataForm form(nullptr);
  form.Show();
  form.SetANCFBody(&band.Body());
  ASSERT_TRUE(form.btnShellProfileEditor->Enabled());
  auto assignThickness = [&](bool Accept) {
    responder.OnModalForm([&responder, Accept](ui::TCustomForm& Form) {
      auto& editor = dynamic_cast<TShellPrfEditorForm&>(Form);
      responder.OnModalForm([](ui::TCustomForm& Dialog) {
        auto& d = dynamic_cast<TOrthoPlateParamForm&>(Dialog);
        ui::testing::MouseClick(*d.chkThickness);
        d.edThickness->SetCaption("0.006");
        ui::testing::MouseClick(*d.btnAccept);
      });
      editor.miAssignToAllClick();
      ui::testing::MouseClick(Accept ? *static_cast<ui::TControl*>(editor.btnAccept) : *editor.btnCancel);
    });
    form.btnShellProfileEditorClick();
  };
  assignThickness(false);
  EXPECT_EQ(sp->Items(0)->h, 0.003);
  const std::vector<double> cancelled = ring(0.003);
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(cancelled[size_t(k)] / before[size_t(k)], 1.0, 1e-9);
  assignThickness(true);
  EXPECT_EQ(srBody->ShellProfile()->Items(1)->h, 0.006);
  const std::vector<double> after = ring(0.006);
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(after[size_t(k)] / before[size_t(k)], 2.0, 1e-3) << "n = " << k + 2;
}

// "Режим тестового стенда" ticked in a paused run: from the next step (its
// force pass) the rig's ground moves under the wheel at (-V0, 0, 0);
// unticked, the ground keeps the velocity the run gives it.
TEST(ANCFDataFormRun, TheRigModeMovesTheGroundFromTheNextStep) {
  ui::TScriptedResponder responder;
  sim::SimulationErrorCode = 0;
  InitANCFSimulationUnit();
  sim::TSimRigidBody ground;
  const auto savedGround = TTireTestRigParameters::GroundBodyOfModel;
  TTireTestRigParameters::GroundBodyOfModel = [&ground]() -> sim::TSimRigidBody* { return &ground; };
  {
    model::TZQMBSObject model(nullptr);
    auto* inp = new TANCFBody(&model);
    inp->SetName("Tire1");
    inp->SetANCFBodyType(ancfTire);
    const char* v[6] = {"0.004", "2", "8", "10", "0.25", "0.45"};
    for (int k = 0; k < 6; ++k) inp->ANCFBodyParam()->ParameterList->SetParameterEx(k, v[k]);
    auto ss = std::make_unique<TSimANCFBody>(inp);
    auto& tire = dynamic_cast<TANCFTire&>(*ss->SimANCFBody);
    tire.FirstInit();
    ASSERT_NE(tire.TireTestRigParameters, nullptr);
    tire.TireTestRigParameters->GetIdentifierData(0)->SetValue(12.5);
    ASSERT_EQ(tire.TireTestRigParameters->V0(), 12.5);
    ASSERT_FALSE(tire.TestRigMode);
    TTireTestRigParameterForm form(nullptr);
    form.SetData(tire.TireTestRigParameters.get());
    form.Show();
    EXPECT_FALSE(form.chkTestRigMode->Checked());
    ASSERT_TRUE(sim::TreePassHooks.StartComputeForces);
    const struct {
      bool Tick;
      TVector3 Ground;
    } steps[] = {{true, TVector3(-12.5, 0, 0)}, {false, TVector3(1, 2, 3)}};
    for (const auto& k : steps) {
      SCOPED_TRACE(k.Tick);
      ground.Vi0 = TVector3(1, 2, 3);
      {
        TPausedRun run;
        ui::testing::MouseClick(*form.chkTestRigMode);
        // No question asked.
        EXPECT_TRUE(responder.Messages.empty());
        EXPECT_TRUE(responder.ModalCaptions.empty());
      }
      EXPECT_EQ(tire.TestRigMode, k.Tick);
      sim::TreePassHooks.StartComputeForces();
      EXPECT_EQ(ground.Vi0, k.Ground);
    }
    ss.reset();
    delete inp;
  }
  TTireTestRigParameters::GroundBodyOfModel = savedGround;
  sim::SimulationErrorCode = 0;
  (void)sim::TakeRunErrorText();
}
