// The oriented points and vectors forms of a body: frames picked in the
// 3D view become oriented points (X, Y, X turns near the Cardan lock),
// vectors take a frame's third axis, the direction is made a unit vector by
// Enter only, coinciding points ask 30021, spin edits take their value from
// Enter, and a cancelled pick changes nothing.

#include <cmath>
#include <utility>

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

// The body form on body A in an editor of class TEditor.
template <class TEditor>
class BodyFormInEditorTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    delete Editor;
    View = new TEditor(&Model);
    Editor = View;
    Form = new forms::TBodyForm(Editor);
    Form->ReplaceData(&Model.BodyList);
    Form->SetActiveData(Model.BodyList.IndexOf(A));
  }
  void TearDown() override {
    delete Form;
    GraphicFormsTest::TearDown();
  }
  TEditor* View = nullptr;
  forms::TBodyForm* Form = nullptr;
};

using BodyPointPickTest = BodyFormInEditorTest<TBodyViewEditor>;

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

namespace zq::testing {
namespace {

// An editor whose view builds frames and normals as the test tells it: the
// operation it runs, the answers it keeps, whether it refuses.
class TPickingEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  bool GetDrawFull() const override { return DrawFull; }
  void DoDrawFullClick() override { DrawFull = !DrawFull; }
  int ViewMouseOperation() const override { return Operation; }
  bool CanPickInView() const override { return !Refuses; }
  void StartViewPick(int Op, bool Reverse, TFrameAnswer OnFrame, TNormalAnswer OnNormal) override {
    Operation = Op;
    Reversed = Reverse;
    Frame = std::move(OnFrame);
    Normal = std::move(OnNormal);
  }
  void EndViewPick() override {
    Operation = 0;
    // A waiting answer hears that nothing comes.
    if (auto f = std::exchange(Frame, {})) f(nullptr, nullptr);
    if (auto n = std::exchange(Normal, {})) n(TVector3(0.0), TVector3(0.0), false);
  }
  // The view's answer to the running operation.
  void AnswerFrame(const TVector3& Origin, const TMatrix3& M) {
    Operation = 0;
    if (auto f = std::exchange(Frame, {})) f(&Origin, &M);
  }
  void AnswerNormal(const TVector3& N, const TVector3& P) {
    Operation = 0;
    if (auto n = std::exchange(Normal, {})) n(N, P, true);
  }
  bool DrawFull = true;
  bool Refuses = false;
  int Operation = 0;
  bool Reversed = false;
  TFrameAnswer Frame;
  TNormalAnswer Normal;
};

class ViewPickTest : public BodyFormInEditorTest<TPickingEditor> {
 protected:
  static std::vector<bool> Downs(const std::vector<ui::TSpeedButton*>& Buttons) {
    std::vector<bool> d;
    for (ui::TSpeedButton* b : Buttons) d.push_back(b->Down());
    return d;
  }
};

// The oriented points' buttons: each starts its operation (the second
// turns the normal round), the whole model is no longer drawn, another
// button takes over the group, a second click of the running one ends it,
// and the frame built becomes an oriented point.
TEST_F(ViewPickTest, TheOrientedPointButtonsBuildAFrameInTheView) {
  forms::TOrientedPointsForm* f = Form->OrientedPointsForm;
  const std::vector<ui::TSpeedButton*>& b = f->moButtons;
  ASSERT_EQ(b.size(), 4u);
  const int ops[4] = {4, 4, 5, 6};
  for (int i = 0; i < 4; ++i) {
    View->Operation = 0;
    b[size_t(i)]->Click();
    EXPECT_EQ(View->Operation, ops[i]) << i;
    EXPECT_EQ(View->Reversed, i == 1) << i;
    EXPECT_TRUE(b[size_t(i)]->Down()) << i;
    EXPECT_TRUE(bool(View->Frame)) << "a frame answers " << i;
    EXPECT_FALSE(bool(View->Normal)) << i;
  }
  EXPECT_FALSE(View->DrawFull);
  EXPECT_EQ(Downs(b), (std::vector<bool>{false, false, false, true}));
  // The running button again: the operation ends, nothing is made.
  const int points = A->OrientedPoints.Count();
  b[3]->Click();
  EXPECT_EQ(View->Operation, 0);
  EXPECT_FALSE(b[3]->Down());
  EXPECT_EQ(A->OrientedPoints.Count(), points);
  // Three points: the frame the view builds is the new oriented point.
  b[2]->Click();
  const TVector3 origin(0.5, 0.25, -1);
  const TMatrix3 M = Rot(3, 30);
  View->AnswerFrame(origin, M);
  ASSERT_EQ(A->OrientedPoints.Count(), points + 1);
  auto* p = A->OrientedPoints[points];
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(p->Value()[k], origin[k], 1e-15);
  EXPECT_NEAR(f->seAngle3->Value(), 30, 1e-9);
  EXPECT_EQ(Downs(b), (std::vector<bool>{false, false, false, false}));
}

// A refused operation lifts the button and starts nothing; the vectors'
// normal buttons take a normal at a point, their frame buttons a frame.
TEST_F(ViewPickTest, TheVectorButtonsTakeNormalsOrFramesAndARefusalLiftsTheButton) {
  forms::TVectorsForm* v = Form->VectorsForm;
  const std::vector<ui::TSpeedButton*>& b = v->moButtons;
  ASSERT_EQ(b.size(), 5u);
  View->Refuses = true;
  b[0]->Click();
  EXPECT_FALSE(b[0]->Down());
  EXPECT_EQ(View->Operation, 0);
  EXPECT_FALSE(bool(View->Normal));
  View->Refuses = false;
  const int ops[5] = {11, 12, 5, 6, 16};
  const bool normal[5] = {true, true, false, false, true};
  for (int i = 0; i < 5; ++i) {
    View->Operation = 0;
    b[size_t(i)]->Click();
    EXPECT_EQ(View->Operation, ops[i]) << i;
    EXPECT_EQ(bool(View->Normal), normal[i]) << i;
    EXPECT_EQ(bool(View->Frame), !normal[i]) << i;
  }
  b[0]->Click();
  const int vectors = A->Vectors.Count();
  View->AnswerNormal(TVector3(0, 0, 1), TVector3(1, 2, 3));
  ASSERT_EQ(A->Vectors.Count(), vectors + 1);
  const TVector3 d = A->Vectors[vectors]->Vector;
  EXPECT_EQ(d[3], 1);
  EXPECT_FALSE(b[0]->Down());
  // A pick cancelled in the view (Esc) changes nothing.
  b[1]->Click();
  View->EndViewPick();
  EXPECT_EQ(A->Vectors.Count(), vectors + 1);
}

// The body's own point buttons: a point, a segment's middle and a circle's
// centre; one button releases another; the point picked becomes a point of
// the body.
TEST_F(ViewPickTest, TheBodyPointButtonsTakeAPointFromTheView) {
  const std::vector<ui::TSpeedButton*> b = {Form->tbtn1Point, Form->tbtn2Point, Form->tbtnCircleCenter};
  b[2]->Click();
  EXPECT_EQ(View->Operation, 15);
  b[0]->Click();
  EXPECT_EQ(View->Operation, 14);
  EXPECT_EQ(Downs(b), (std::vector<bool>{true, false, false})) << "the circle's button comes up";
  EXPECT_FALSE(View->DrawFull);
  View->AnswerNormal(TVector3(0.0), TVector3(0.5, 0, 0.25));
  ASSERT_EQ(A->Points.Count(), 1);
  EXPECT_NEAR(A->Points[0]->Value()[1], 0.5, 1e-15);
  EXPECT_NEAR(A->Points[0]->Value()[3], 0.25, 1e-15);
  EXPECT_EQ(Downs(b), (std::vector<bool>{false, false, false}));
  // The form gone, a late answer reaches nothing.
  b[1]->Click();
  EXPECT_EQ(View->Operation, 13);
  delete Form;
  Form = nullptr;
  View->AnswerNormal(TVector3(0.0), TVector3(9, 9, 9));
  EXPECT_EQ(A->Points.Count(), 1);
}

}  // namespace
}  // namespace zq::testing
