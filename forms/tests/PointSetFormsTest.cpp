// The oriented points and vectors forms of a body: frames picked in the
// 3D view become oriented points (X, Y, X turns near the Cardan lock),
// vectors take a frame's third axis, the direction is made a unit vector by
// Enter only, coinciding points ask 30021, spin edits take their value from
// Enter, and a cancelled pick changes nothing.

#include <cmath>

#include "forms/bodies/BodyForm.h"
#include "forms/bodies/PointSetForms.h"
#include "forms/tests/GraphicFormsTestSupport.h"

namespace zq::testing {
namespace {

using model::TZQ3dOrientedPoint;
using model::TZQ3dVector;
using numerics::TMatrix3;
using numerics::TVector3;

class PointSetFormsTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    Form = new forms::TBodyForm(Editor);
    Form->SetBounds(0, 0, 400, 680);
    Form->ReplaceData(&Model.BodyList);
    Form->SetActiveData(Model.BodyList.IndexOf(A));
    // A new body carries its local frame "LSC" as oriented point.
    Frames = A->OrientedPoints.Count();
  }
  void TearDown() override {
    delete Form;
    GraphicFormsTest::TearDown();
  }
  // R = Rx(a) Ry(b) Rz(c), written out from the elementary turns.
  static TMatrix3 Cardan(double a, double b, double c) {
    return Rot(1, a).mul(Rot(2, b)).mul(Rot(3, c));
  }
  static void ExpectSame(const TMatrix3& A, const TMatrix3& B, double Tol) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(A._[i][j], B._[i][j], Tol) << i << "," << j;
  }
  forms::TBodyForm* Form = nullptr;
  int Frames = 0;
};

TEST_F(PointSetFormsTest, PickedFramesBecomeOrientedPointsWithTheirTurns) {
  forms::TOrientedPointsForm* f = Form->OrientedPointsForm;
  struct TCase {
    double a, b, c;
    std::array<int, 3> axes;
  } cases[] = {{20, 30, -40, {1, 2, 3}},
               // |M13| = sin(b) >= 0.866: the X, Y, X turns.
               {10, 62, 25, {1, 2, 1}},
               {-35, -75, 140, {1, 2, 1}},
               {0, 90, 30, {1, 2, 1}}};
  int n = Frames;
  for (const TCase& c : cases) {
    const TMatrix3 M = Cardan(c.a, c.b, c.c);
    const TVector3 origin(0.1 * n, -0.2, 0.3);
    f->OnGetPickedSC(&origin, &M);
    ASSERT_EQ(A->OrientedPoints.Count(), ++n);
    TZQ3dOrientedPoint* p = A->OrientedPoints[n - 1];
    EXPECT_EQ(f->Point(), p);
    EXPECT_EQ(p->Parent(), A);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(p->GetAxis(k), c.axes[size_t(k - 1)]) << c.b;
      EXPECT_NEAR(p->Value()[k], origin[k], 1e-12);
    }
    p->CalcOrientation();
    ExpectSame(p->Orientation, M, 1e-12);
    // The form shows the turns.
    EXPECT_EQ(f->cbRot3->ItemIndex(), c.axes[2] - 1);
    EXPECT_NEAR(f->seAngle2->Value(), p->GetAngle(2), 1e-8);
  }
  EXPECT_EQ(MessagesShown(), 0);
  // A cancelled pick changes nothing.
  const size_t steps = Steps();
  f->OnGetPickedSC(nullptr, nullptr);
  EXPECT_EQ(A->OrientedPoints.Count(), n);
  EXPECT_EQ(Steps(), steps);
  Form->PageControl1->SetActivePage(Form->TabSheet3);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_body_oriented_points").empty());
}

TEST_F(PointSetFormsTest, AnAngleIsTakenFromEnterNotFromTyping) {
  forms::TOrientedPointsForm* f = Form->OrientedPointsForm;
  const TMatrix3 M = Cardan(0, 0, 0);
  const TVector3 origin(1, 2, 3);
  f->OnGetPickedSC(&origin, &M);
  TZQ3dOrientedPoint* p = f->Point();
  ASSERT_NE(p, nullptr);
  f->seAngle2->SetValue(45);
  EXPECT_EQ(p->GetAngle(2), 0);
  uint16_t key = ui::VK_RETURN;
  f->SpinEditKeyDown(f->seAngle2, key, {});
  EXPECT_EQ(p->GetAngle(2), 45);
  // The axis combo stores the axis of its turn.
  f->cbRot2->SelectByUser(2);
  EXPECT_EQ(p->GetAxis(2), 3);
}

TEST_F(PointSetFormsTest, CoincidingPointsAsk30021) {
  forms::TVectorsForm* v = Form->VectorsForm;
  const TVector3 place(0.5, 0, 0);
  auto* point = new model::TZQ3DPoint(&Model);
  point->SetName("P");
  for (int k = 1; k <= 3; ++k) point->SetPoint(k, k == 1 ? "0.5" : "0");
  A->Points.Add(point);
  point->SetParent(A);
  // Cancel: nothing added, nothing removed.
  Messages.Answers.push_back({platform::mrCancel, false});
  v->OnGetPickedNormal(TVector3(0, 0, 1), place, true);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(30021));
  EXPECT_EQ(A->Vectors.Count(), 0);
  EXPECT_EQ(A->Points.Count(), 1);
  // No: the new vector joins the point.
  Messages.Answers.push_back({platform::mrNo, false});
  v->OnGetPickedNormal(TVector3(0, 0, 1), place, true);
  EXPECT_EQ(A->Vectors.Count(), 1);
  EXPECT_EQ(A->Points.Count(), 1);
  // Yes: the point and the vector there go, the new vector stays alone.
  Messages.Answers.push_back({platform::mrYes, false});
  v->OnGetPickedNormal(TVector3(0, 1, 0), place, true);
  EXPECT_EQ(MessagesShown(), 3);
  EXPECT_EQ(A->Points.Count(), 0);
  ASSERT_EQ(A->Vectors.Count(), 1);
  EXPECT_EQ(A->Vectors[0]->Vector[2], 1);
  EXPECT_EQ(v->tcDataList->Tabs().Count(), 1);
  EXPECT_TRUE(Form->PanelNoPoints->Visible());
}

TEST_F(PointSetFormsTest, VectorsTakeTheThirdAxisOfAFrameAndBecomeUnitOnEnterOnly) {
  forms::TVectorsForm* v = Form->VectorsForm;
  const TMatrix3 M = Cardan(30, -20, 50);
  const TVector3 origin(0.2, 0.4, -0.6);
  v->OnGetPickedSC(&origin, &M);
  ASSERT_EQ(A->Vectors.Count(), 1);
  TZQ3dVector* e = A->Vectors[0];
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(e->Vector[k], M._[k][3], 1e-15);
    EXPECT_NEAR(e->Value()[k], origin[k], 1e-12);
  }
  // Components typed as 1, 1, 0 stay so until Enter.
  Type(v, v->edEX1, "1");
  Type(v, v->edEY1, "1");
  Type(v, v->edEZ1, "0");
  EXPECT_EQ(e->Vector[1], 1);
  EXPECT_EQ(e->Vector[2], 1);
  EXPECT_EQ(e->Vector[3], 0);
  EXPECT_EQ(v->cbVector1->ItemIndex(), 0);
  uint16_t key = ui::VK_RETURN;
  v->edEZ1->OnKeyDown(v->edEZ1, key, {});
  EXPECT_NEAR(e->Vector[1], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(e->Vector[2], std::sqrt(0.5), 1e-15);
  EXPECT_EQ(e->Vector[3], 0);
  EXPECT_EQ(v->edEX1->Text().substr(0, 10), "0.70710678");
  // An axis row sets the direction.
  v->cbVector1->SelectByUser(3);
  EXPECT_EQ(e->Vector[1], 0);
  EXPECT_EQ(e->Vector[3], 1);
  EXPECT_EQ(v->cbVector1->ItemIndex(), 3);
  // A cancelled pick changes nothing.
  v->OnGetPickedNormal(TVector3(1, 0, 0), TVector3(9, 9, 9), false);
  EXPECT_EQ(A->Vectors.Count(), 1);
  Form->PageControl1->SetActivePage(Form->tsVectors);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_body_vectors").empty());
}

TEST(FrameTurns, TheCardanLockBoundaryIsAtPointEightSixSix) {
  // Rows of Ry(b): M13 = sin(b).
  for (double b : {59.9, 60.1, -60.1, 89.0}) {
    const double rad = b * M_PI / 180;
    const TMatrix3 M = AxisRotation(2, b);
    const forms::TFrameTurns t = forms::FrameTurns(M);
    const bool lock = std::fabs(std::sin(rad)) >= 0.866;
    EXPECT_EQ(t.Axes[2], lock ? 1 : 3) << b;
  }
}

}  // namespace
}  // namespace zq::testing

namespace zq::testing {
namespace {

// An editor whose view draws the shown body alone.
class TBodyViewEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  bool GetDrawFull() const override { return false; }
};

class BodyPointPickTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    delete Editor;
    Editor = new TBodyViewEditor(&Model);
    Form = new forms::TBodyForm(Editor);
    Form->ReplaceData(&Model.BodyList);
    Form->SetActiveData(Model.BodyList.IndexOf(A));
  }
  void TearDown() override {
    delete Form;
    GraphicFormsTest::TearDown();
  }
  forms::TBodyForm* Form = nullptr;
};

TEST_F(BodyPointPickTest, APickedPointBecomesAPointOfTheBodyAndAPickShowsIt) {
  EXPECT_EQ(Editor->OnSelectPointInstaller(), nullptr) << "the recording editor keeps no handler";
  const TVector3 at(0.25, -0.5, 1);
  Form->OnGetPickedPoint(nullptr);
  EXPECT_EQ(A->Points.Count(), 0) << "a cancelled pick changes nothing";
  Form->OnGetPickedPoint(&at);
  ASSERT_EQ(A->Points.Count(), 1);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(A->Points[0]->Value()[k], at[k], 1e-15);
  EXPECT_EQ(Form->PageControl1->ActivePage(), Form->tsPoints);
  EXPECT_EQ(Form->StringGrid->Row(), 1);
  // The same place again: 30021; No keeps both.
  Messages.Answers.push_back({platform::mrNo, false});
  Form->OnGetPickedPoint(&at);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(A->Points.Count(), 2);
  // A visual point of another body is not taken.
  Form->GetPointFromImage(new model::TVisualPoint(at, B));
  EXPECT_EQ(A->Points.Count(), 2);
  // A pick of the body's oriented point shows it on its page.
  Form->PageControl1->SetActivePage(Form->TabSheet1);
  Form->OnSelectPoint(A->OrientedPoints[0]);
  EXPECT_EQ(Form->PageControl1->ActivePage(), Form->TabSheet3);
  Form->OnSelectPoint(A->Points[1]);
  EXPECT_EQ(Form->PageControl1->ActivePage(), Form->tsPoints);
  EXPECT_EQ(Form->StringGrid->Row(), 2);
}

}  // namespace
}  // namespace zq::testing
