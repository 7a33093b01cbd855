// The CAD view's status readouts of a picked point of the pendulum while the
// run is paused, against the pendulum's closed form; the popup of a picked
// body and the parameter dialog with the observed body.
#include "cad/windows/tests/gl/CadViewFixture.h"

#include <cstdio>
#include <vector>

#include "cad/windows/CadVectorForm.h"
#include "forms/ElemListFrm.h"
#include "model/bodies/Body.h"
#include "platform/ui/Responder.h"
#include "results/ui/ListForm.h"
#include "simshell/ui/IntAminWindParForm.h"

using namespace zq;
using namespace zq::cad;
using namespace zq::cad::cadtest;

namespace {

using CadViewReadout = CadViewTest;

// The numbers of "... <Key>(x : y : z); m=n" (false without them).
bool Numbers(const std::string& Text, const std::string& Key, TVector3& V, double& M) {
  const size_t at = Text.find(Key + "(");
  if (at == std::string::npos) return false;
  double x, y, z;
  if (std::sscanf(Text.c_str() + at + Key.size(), "(%lf : %lf : %lf); m=%lf", &x, &y, &z, &M) != 4) return false;
  V = TVector3(x, y, z);
  return true;
}

// Equal to three significant digits: within half a unit of the third digit
// of the larger of the two magnitudes.
void ExpectThreeDigits(const TVector3& Shown, double M, const TVector3& Expected, const std::string& What) {
  const double scale = std::max(1e-12, Expected.abs());
  const double unit = std::pow(10.0, std::floor(std::log10(scale)) - 2);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(Shown[k], Expected[k], 0.5 * unit + 2e-3 * scale) << What << " " << k;
  EXPECT_NEAR(M, Expected.abs(), 0.5 * unit + 2e-3 * scale) << What;
}

// The rotation by Angle about y.
TMatrix3 Ry(double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle);
  TMatrix3 R = TMatrix3::_1();
  R[1][1] = c, R[1][3] = s, R[3][1] = -s, R[3][3] = c;
  return R;
}

TEST_F(CadViewReadout, ThePickedPointsPositionVelocityAndAccelerationWhilePaused) {
  bool read = false;
  Run(
      [&](double t) {
        if (std::fabs(t - 0.5) < 0.01) Wizard->btnPauseClick(nullptr);
      },
      [&] {
        if (read) return;
        read = true;
        ASSERT_TRUE(sim::PauseRequested);
        // The model is saved with picking by the mouse off.
        View->SetMousePickMode(true);
        View->FormPaint();
        // The state of the pause: the joint angle and its rate.
        sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
        const double q = ss->xss[1][1], w = ss->xss[2][1];
        // About the pivot: I = 0.2 + 2 * 0.5², the weight 2 * 9.81 at 0.5.
        const double e = -2 * 9.81 * 0.5 * std::sin(q) / 0.7;
        double ex, ey;
        Pixel(Bob(), ex, ey);
        const int X = int(std::lround(ex)), Y = int(std::lround(ey));
        auto move = [&](ui::TShiftState Shift) {
          // Off and back on, so that the pick is new (the paint box's move
          // handler, as a person's move runs it).
          View->PaintBoxMouseMove(View->PaintBox, {}, 2, 2);
          View->PaintBoxMouseMove(View->PaintBox, Shift, X, Y);
          return View->StatusBar->PanelText(0);
        };
        const std::string global = move({});
        ASSERT_EQ(View->LastPicked(), Model->BodyList[0]) << global;
        const TVector3 P = View->PickedPoint();
        // The link turns about the global y axis through the pivot, its
        // own x axis laid onto y (the shortest turn, a quarter about z);
        // the pivot is the link's point (0, 0, 1).
        TMatrix3 C = TMatrix3::_1();
        C[1][1] = 0, C[1][2] = -1, C[2][1] = 1, C[2][2] = 0;
        const TVector3 r = Ry(q).mul(C).mul_v(P.sub(TVector3(0, 0, 1)));
        const TVector3 omega(0, w, 0), alpha(0, e, 0);
        const TVector3 v = omega.x(r);
        const TVector3 a = alpha.x(r).add(omega.x(omega.x(r)));
        EXPECT_EQ(View->PaintBox->Cursor(), ui::TCursor(1000));
        EXPECT_EQ(View->StatusBar->PanelText(1), "BobModel.Link");
        TVector3 shown;
        double m;
        ASSERT_TRUE(Numbers(global, " r=", shown, m)) << global;
        EXPECT_EQ(global.rfind("Global point r=(", 0), 0u) << global;
        ExpectThreeDigits(shown, m, r, "r");
        const std::string local = move({ui::ssShift});
        ASSERT_TRUE(Numbers(local, " r=", shown, m)) << local;
        EXPECT_EQ(local.rfind("Local point r=(", 0), 0u) << local;
        ExpectThreeDigits(shown, m, P, "local r");
        const std::string velocity = move({ui::ssCtrl});
        ASSERT_TRUE(Numbers(velocity, " v= ", shown, m)) << velocity;
        ExpectThreeDigits(shown, m, v, "v");
        const std::string acceleration = move({ui::ssCtrl, ui::ssAlt});
        ASSERT_TRUE(Numbers(acceleration, " a= ", shown, m)) << acceleration;
        ExpectThreeDigits(shown, m, a, "a");
        // Ctrl and Shift: nothing is picked, the texts go, cursor 1010.
        move({ui::ssCtrl, ui::ssShift});
        EXPECT_EQ(View->LastPicked(), nullptr);
        EXPECT_EQ(View->StatusBar->PanelText(0), "");
        EXPECT_EQ(View->PaintBox->Cursor(), ui::TCursor(1010));
        // Nothing under the cursor, by the keys held.
        const std::vector<std::pair<ui::TShiftState, int>> idle = {
            {{}, 1010}, {{ui::ssCtrl}, 1009}, {{ui::ssShift}, 1011}, {{ui::ssShift, ui::ssAlt}, 1012}};
        for (const auto& [shift, cursor] : idle) {
          View->PaintBoxMouseMove(View->PaintBox, shift, 3, 3);
          EXPECT_EQ(View->PaintBox->Cursor(), ui::TCursor(cursor)) << cursor;
        }
      });
  EXPECT_TRUE(read);
}

TEST_F(CadViewReadout, ThePopupOfAPickedBodyAddsItsVectorsAndSetsItsDrawing) {
  bool done = false;
  ui::TScriptedResponder responder;
  Run([&](double t) {
        if (std::fabs(t - 0.3) < 0.01) Wizard->btnPauseClick(nullptr);
      },
      [&] {
        if (done) return;
        done = true;
        model::TBody* link = Model->BodyList[0];
        View->SetLastPicked(link);
        View->SetPickedPoint(TVector3(0, 0, 0.5));
        View->PreparePopupMenu();
        EXPECT_TRUE(View->miAddVector->Enabled());
        EXPECT_NE(View->miAddVector->Caption().find("Link"), std::string::npos);
        EXPECT_EQ(View->SelectedObject(), link);
        View->PopupMenuPopup(View->PopupMenu);
        EXPECT_EQ(View->miForces->Count(), 1 + int(View->ForceList.size()));
        // "Вектор скорости" (tag 2) and "Все линейные" (tag 6: trajectory,
        // velocity, acceleration).
        for (int i = 0; i < View->miAddVector->Count(); ++i)
          if (View->miAddVector->Items(i)->Tag == 2 || View->miAddVector->Items(i)->Tag == 6)
            View->miAddClick(View->miAddVector->Items(i));
        EXPECT_EQ(View->CadVectorForm->AVectorCount(), 4);
        // Visibility: the link unticked is hidden and keyed 0.
        responder.OnModalForm([](ui::TCustomForm& F) {
          auto& list = dynamic_cast<results::TListForm&>(F);
          ASSERT_EQ(list.CheckListBox1->Items().Count(), 1);
          EXPECT_TRUE(list.CheckListBox1->Checked(0));
          list.CheckListBox1->SetChecked(0, false);
          list.SetModalResult(ui::mrOk);
        });
        View->itBodySetClick(View->miVisible);
        ASSERT_EQ(View->BodyVisibleKey.size(), 1u);
        EXPECT_EQ(View->BodyVisibleKey[0], 0);
        EXPECT_FALSE(link->BodyVisible);
        link->BodyVisible = true;
        // Wire frames: the link unticked is wired.
        responder.OnModalForm([](ui::TCustomForm& F) {
          auto& list = dynamic_cast<results::TListForm&>(F);
          EXPECT_TRUE(list.CheckListBox1->Checked(0));
          list.CheckListBox1->SetChecked(0, false);
          list.SetModalResult(ui::mrOk);
        });
        View->itBodySetClick(View->miWire);
        EXPECT_TRUE(link->Wired);
        link->Wired = false;
        // From-image mode: a left click on the bob adds its velocity.
        View->SetMousePickMode(true);
        View->FormPaint();
        double ex, ey;
        Pixel(Bob(), ex, ey);
        TCadVectorForm& form = *View->CadVectorForm;
        form.N3Click(form.N2);
        ASSERT_TRUE(form.FromImageMode());
        View->PaintBoxMouseDown(View->PaintBox, ui::mbLeft, {}, int(std::lround(ex)), int(std::lround(ey)));
        EXPECT_FALSE(form.FromImageMode());
        ASSERT_EQ(form.AVectorCount(), 5);
        EXPECT_EQ(form.GetVector(4)->Color(), 0x008000u);
        // "Hide the body": its key goes to 0 as well.
        View->BodyVisibleKey.assign(1, 1);
        View->miBodyvisibleClick(View->miBodyvisible);
        EXPECT_EQ(View->BodyVisibleKey[0], 0);
        link->BodyVisible = true;
      });
  EXPECT_TRUE(done);
}

TEST_F(CadViewReadout, TheParameterDialogChoosesTheObservedBody) {
  bool done = false;
  ui::TScriptedResponder responder;
  Run([&](double t) {
        if (std::fabs(t - 0.2) < 0.01) Wizard->btnPauseClick(nullptr);
      },
      [&] {
        if (done) return;
        done = true;
        // A negative body is reset to none; the link chosen in the dialog
        // becomes the camera body.
        View->CameraBodyIndex = -3;
        View->CameraSubsIndex = 1;
        responder.OnModalForm([this](ui::TCustomForm& F) {
          auto& d = dynamic_cast<simshell::TIntAminWindParForm&>(F);
          EXPECT_EQ(d.ElemIndex, -2);
          EXPECT_TRUE(d.seObservedBody->Visible());
          // The element drop-down of the run's bodies: the link chosen.
          InstallObservedBodyPicker();
          int shown = 0;
          ObservedBodyListShown = [&](forms::TElemListFrm& List) {
            ++shown;
            ui::TTreeNode* link = nullptr;
            std::function<void(ui::TTreeNode*)> find = [&](ui::TTreeNode* N) {
              if (static_cast<TObject*>(N->Data) == Model->BodyList[0]) link = N;
              for (int i = 0; i < N->Count(); ++i) find(N->Item(i));
            };
            for (int i = 0; i < List.TreeView1->Count(); ++i) find(List.TreeView1->Roots(i));
            ASSERT_NE(link, nullptr);
            List.TreeView1->SetSelected(link);
            bool close = false;
            List.OnSelectElement(List.TreeView1, close);
            EXPECT_TRUE(close);
            List.Close();
          };
          d.seObservedBodyButtonClick(nullptr);
          ObservedBodyListShown = nullptr;
          RemoveObservedBodyPicker();
          EXPECT_EQ(shown, 1);
          EXPECT_TRUE(d.CanDestroy);
          EXPECT_EQ(d.seObservedBody->Text(), Model->GetObjectFullName(false) + "Link");
          ui::testing::RenderToPng(d, "cad_parameter_dialog");
          d.SetModalResult(ui::mrOk);
        });
        View->SetAWndParams(nullptr);
        EXPECT_EQ(View->CameraBodyIndex, 1);
        EXPECT_EQ(View->CameraSubsIndex, 1);
        // Reopened: the dialog shows the followed body.
        responder.OnModalForm([](ui::TCustomForm& F) {
          auto& d = dynamic_cast<simshell::TIntAminWindParForm&>(F);
          EXPECT_EQ(d.ElemIndex, 1);
          EXPECT_EQ(d.seObservedBody->Text(), "Link");
          d.SetModalResult(ui::mrCancel);
        });
        View->SetAWndParams(nullptr);
        EXPECT_EQ(View->CameraBodyIndex, 1);
      });
  EXPECT_TRUE(done);
}

}  // namespace
