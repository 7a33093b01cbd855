// The linear force element form and its matrix dialog: the two kinds, the
// frames, the free end, the second body's point and the matrix entries
// with their put-back on cancel.

#include <cmath>
#include <filesystem>

#include "forms/forces/LFrcForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/forces/LinearForce.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Responder.h"

namespace zq::testing {
namespace {

using forms::TLFrcForm;
using forms::TMatrixForm;
using numerics::TMatrix3;
using numerics::TVector3;

// Puts one linear force between the bodies A and B into Model.LFrcList. Each test binds a form to
// that list, changes controls and calls their handlers as a user's action would, then reads the
// result back through Force. Undo steps arrive at Editor, which owns the form, so Editor->Steps
// tells whether an action was recorded.
class LFrcFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Force = new model::TLFrc(&Model);
    Force->SetName("LFrc1");
    Force->SetBody1(A);
    Force->SetBody2(B);
    // The element has to be in the list before MakeForm runs, because the form gets its data from
    // the list and not from Force.
    Model.LFrcList.Add(Force);
  }
  TLFrcForm* MakeForm() {
    auto* form = new TLFrcForm(Editor);
    form->SetBounds(0, 0, 420, 700);
    form->OnPopupMenu = [](ui::TPopupMenu*) {};
    form->ReplaceData(&Model.LFrcList);
    return form;
  }
  // SetText alone is not an edit: the tests look for the stored text after OnExit. Both handlers
  // are called without a null test, so the edit passed in must have them assigned.
  static void Type(base::TZqEdit* Edit, const std::string& Text) {
    Edit->OnEnter(Edit);
    Edit->SetText(Text);
    Edit->OnExit(Edit);
  }
  // Every entry of a matrix "r.c" (the matrix as it was filled).
  static void Fill(model::TExpressionMatrix6& M) {
    // Indices run from 1 to 6. Row 2, column 4 becomes "2.4", so a text names its own place and
    // swapped rows and columns show up at once, while it still reads as a number.
    for (int r = 1; r <= 6; ++r)
      for (int c = 1; c <= 6; ++c) M[r][c] = std::to_string(r) + "." + std::to_string(c);
  }
  model::TLFrc* Force = nullptr;
};

TEST_F(LFrcFormTest, ANewElementIsElasticWithIdentityFrames) {
  TLFrcForm* form = MakeForm();
  EXPECT_EQ(form->cbElementTypeEx->ItemIndex(), 0);
  EXPECT_TRUE(form->gbStatFrc->Visible());
  EXPECT_TRUE(form->PanelForDissMatrix->Visible());
  EXPECT_TRUE(form->PanelForPoint21->Visible());
  EXPECT_FALSE(form->gbBilinear->Visible());
  // The six axis and angle pairs cover two frames of three rotations: 0 to 2 belong to frame A, 3
  // to 5 to frame B2. An axis index of -1 means that no axis is chosen, which with angle 0 leaves
  // the frame unturned.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(form->cbRot[i]->ItemIndex(), -1);
    EXPECT_EQ(form->seAngle[i]->Value(), 0);
  }
  EXPECT_EQ(form->ceMatrix->Text(), base::LocalisedStrings(722));
  EXPECT_EQ(form->ceDissMatrix->Text(), base::LocalisedStrings(722));
  EXPECT_EQ(form->lbMatrix->Caption(), base::LocalisedStrings(665) + ":");
  // The rotation hints: frame A the first body's, frame B2 the second's.
  EXPECT_EQ(form->cbRot[0]->Hint(), base::LocalisedStrings(629) + ": " + base::LocalisedStrings(650));
  EXPECT_EQ(form->seAngle[5]->Hint(), base::LocalisedStrings(978) + ": " + base::LocalisedStrings(650));
  EXPECT_TRUE(Editor->Steps.empty()) << "showing an element changes nothing";
  delete form;
}

TEST_F(LFrcFormTest, TheDissipativeKindDropsTheElasticParts) {
  // The text "100" is the marker for both answers: it must survive a No, be emptied by a Yes, and
  // still be found in the undo record.
  Force->Force0[1][1] = "100";
  Force->SetAutoDetection2(true);
  TLFrcForm* form = MakeForm();
  EXPECT_TRUE(form->chkAutoDetection2->Checked());
  // The answer is queued first because the question is asked inside OnChange.
  Messages.Answers.push_back({platform::mrNo, false});
  form->cbElementTypeEx->SetItemIndex(1);
  form->cbElementTypeEx->OnChange(form->cbElementTypeEx);
  EXPECT_EQ(Force->ElementType(), 0);
  EXPECT_EQ(Force->Force0[1][1], "100");

  Messages.Answers.push_back({platform::mrYes, false});
  // The index is set again so that the second attempt starts from the same choice whatever the
  // refusal left in the combo box.
  form->cbElementTypeEx->SetItemIndex(1);
  form->cbElementTypeEx->OnChange(form->cbElementTypeEx);
  EXPECT_EQ(Messages.Requests.back().Text, base::LocalisedStrings(720));
  EXPECT_EQ(Force->ElementType(), 1);
  EXPECT_FALSE(form->edX21->Visible());
  EXPECT_FALSE(form->gbStatFrc->Visible());
  EXPECT_FALSE(form->PanelForDissMatrix->Visible());
  EXPECT_EQ(Force->Force0[1][1], "");
  EXPECT_EQ(form->edF[0]->Text(), "");
  EXPECT_FALSE(Force->AutoDetection2());
  EXPECT_FALSE(form->chkAutoDetection2->Checked());
  EXPECT_EQ(form->lbMatrix->Caption(), base::LocalisedStrings(666) + ":");
  ASSERT_FALSE(Editor->Steps.empty());
  // The first step is the one examined. Its record has to be taken before the texts are cleared,
  // since one taken afterwards would no longer contain the 100 and undo could not bring it back.
  EXPECT_NE(Editor->Steps.front().Record.find("100"), std::string::npos) << "the step keeps the elastic element";
  delete form;
}

TEST_F(LFrcFormTest, AFramePickedForB2SetsPointAndFrame) {
  TLFrcForm* form = MakeForm();
  form->SetWizardForm(Editor);
  auto* frame = new model::TZQ3dOrientedPoint(&Model);
  frame->SetParent(B);
  frame->SetPoint(1, "0.5");
  frame->SetPoint(2, "0");
  frame->SetPoint(3, "-1");
  // A single turn of 90 degrees about axis 3 gives a matrix that is easy to predict: m[2][1] = sin
  // 90 = 1 and m[1][2] = -1. The cosine of 90 degrees does not come out as exactly 0 in floating
  // point, hence the tolerance below.
  frame->SetAxis(1, 3);
  frame->SetAngle(1, 90);
  frame->CalcOrientation();
  // The button must be clicked before SelectPoint, as it decides where the picked object goes. The
  // mode is 1 while the form waits and -1 once the pick is taken, so one click serves one pick.
  form->btnSCB2->Click();
  EXPECT_EQ(form->FromImageMode(), 1);
  EXPECT_TRUE(form->btnSCB2->Down());
  form->SelectPoint(frame);
  EXPECT_EQ(form->FromImageMode(), -1);
  EXPECT_EQ(Force->GetAttachmentPoint(2, 1), "0.5");
  EXPECT_EQ(Force->GetAttachmentPoint(2, 3), "-1");
  // A quarter turn about z: x goes to y.
  const TMatrix3& m = Force->Orientation[2];
  EXPECT_NEAR(m[1][1], 0, 1e-12);
  EXPECT_NEAR(m[2][1], 1, 1e-12);
  EXPECT_NEAR(m[1][2], -1, 1e-12);
  EXPECT_EQ(form->edX_2->Text(), "0.5");
  // Frame A untouched.
  EXPECT_EQ(Force->Orientation[1][1][1], 1);

  // The free end B1 takes a plain point's texts.
  model::TZQ3DPoint point(&Model);
  point.SetParent(A);
  point.SetPoint(1, "0.25");
  point.SetPoint(2, "1");
  point.SetPoint(3, "2");
  form->btnB1->Click();
  EXPECT_TRUE(form->btnB1->Down());
  form->SelectPoint(&point);
  EXPECT_EQ(Force->GetAttachmentPoints21(1), "0.25");
  EXPECT_EQ(Force->GetAttachmentPoints21(3), "2");
  EXPECT_EQ(form->edX21->Text(), "0.25");
  EXPECT_FALSE(form->btnB1->Down());
  delete frame;
  delete form;
}

// The free end is given in the first body's coordinates. The expected point is found by taking it
// out to the common frame with A and then into B's frame, and the button must store the same three
// numbers as texts.
TEST_F(LFrcFormTest, ComputeForTheSecondBodyTakesB1IntoBody2) {
  auto turn = [](double Degrees, int Axis) {
    TMatrix3 m(1.0);
    const double a = Degrees * M_PI / 180;
    // Picks the two axes that the turn mixes. Axis 3 gives i = 1 and j = 2, axis 1 gives 2 and 3,
    // axis 2 gives 3 and 1, so the signs stay right-handed for each of them.
    const int i = Axis % 3 + 1, j = (Axis + 1) % 3 + 1;
    m[i][i] = std::cos(a);
    m[i][j] = -std::sin(a);
    m[j][i] = std::sin(a);
    m[j][j] = std::cos(a);
    return m;
  };
  // Both bodies are shifted and turned about different axes, so a missing shift, a transposed
  // matrix or a wrong order of the two conversions would give other numbers.
  A->Position = TVector3(0.1, 0.3, -0.2);
  A->Orientation = turn(40, 1) * turn(-25, 2);
  B->Position = TVector3(-0.2, 0.6, 0.3);
  B->Orientation = turn(70, 3);
  Force->SetAttachmentPoint21(1, "0.3");
  Force->SetAttachmentPoint21(2, "-0.1");
  Force->SetAttachmentPoint21(3, "0.2");
  const TVector3 q(0.3, -0.1, 0.2);
  const TVector3 expected = B->PointToSC1(A->PointToSC0(q));
  TLFrcForm* form = MakeForm();
  form->btnCompute2Body->Click();
  // The coordinates are stored as text, so the tolerance also requires the conversion to keep
  // about twelve decimals.
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(StrToFloat(Force->GetAttachmentPoint(2, i)), expected[i], 1e-12) << i;
  EXPECT_EQ(form->edX_2->Text(), Force->GetAttachmentPoint(2, 1));

  // With External as the second body the point is expected to keep its coordinates q. The body is
  // changed in the model and not through the form, so ReplaceData is called again before the
  // click.
  Force->SetBody2(&External);
  form->ReplaceData(&Model.LFrcList);
  form->btnCompute2Body->Click();
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(StrToFloat(Force->GetAttachmentPoint(2, i)), q[i], 1e-12) << i;
  delete form;
}

TEST_F(LFrcFormTest, EditsStoreByTagAndRefusedTextsStay) {
  TLFrcForm* form = MakeForm();
  // The edits count from 0 and the model from 1, so edF[1] stores into Force0[1][2]. Each of the
  // four accepted edits below adds one undo step.
  Type(form->edF[1], "12.5");
  EXPECT_EQ(Force->Force0[1][2], "12.5");
  Type(form->edY21, "0.7");
  EXPECT_EQ(Force->GetAttachmentPoints21(2), "0.7");
  Type(form->edX11, "3");
  EXPECT_EQ(Force->GetAttachmentPoint(1, 1), "3");
  Type(form->edZ_2, "4");
  EXPECT_EQ(Force->GetAttachmentPoint(2, 3), "4");
  const size_t steps = Editor->Steps.size();
  EXPECT_EQ(steps, 4u);
  // "1+" is an unfinished expression. It must neither reach the model nor add a step.
  Type(form->edF[2], "1+");
  EXPECT_EQ(Force->Force0[1][3], "");
  EXPECT_EQ(Editor->Steps.size(), steps);
  // A frame's axis and angle.
  form->cbRot[4]->SetItemIndex(1);
  form->cbRot[4]->OnChange(form->cbRot[4]);
  // Index 4 is the second rotation of the second frame (4 / 3 + 1 = 2 and 4 % 3 + 1 = 2). Item 1
  // means axis 2 because the items count from 0.
  EXPECT_EQ(Force->GetAxis(2, 2), 2);
  form->seAngle[4]->SetValue(15);
  // Calling OnChange directly presses no spin button, so the flag is set by hand before the
  // handler runs.
  form->seAngle[4]->ButtonUsed = true;
  form->seAngle[4]->OnChange(form->seAngle[4]);
  EXPECT_EQ(Force->GetAngle(2, 2), 15);
  // The same rotation of the other frame must stay at 0, which shows that the frame number is
  // taken from the control too.
  EXPECT_EQ(Force->GetAngle(1, 2), 0);
  delete form;
}

// ---------------------------------------------------------------- matrix dialog

class MatrixFormTest : public LFrcFormTest {
 protected:
  // Opens the dialog without a modal loop, so a test can inspect it directly and has to delete it.
  // Both flags are set before the element is handed over, because they choose the matrix whose
  // texts fill the entries.
  TMatrixForm* Open(TLFrcForm* Owner, bool Bilinear, bool Diss) {
    auto* m = new TMatrixForm(Owner);
    m->Bilinear = Bilinear;
    m->Diss = Diss;
    m->SetlFrcElement(Force);
    return m;
  }
};

// An entry's number is (row - 1) * 6 + column. Number 10 is row 2, column 4; 36 is row 6, column
// 6; 19 is row 4, column 1 and so lies in the lower left block, while 22 is row 4, column 4 in the
// lower right one.
TEST_F(MatrixFormTest, TagsAddressRowsAndColumnsRowByRow) {
  Fill(Force->ElementMatrix);
  TLFrcForm* form = MakeForm();
  TMatrixForm* m = Open(form, false, false);
  EXPECT_EQ(m->Entry(10)->Text(), "2.4");
  EXPECT_EQ(m->Entry(36)->Text(), "6.6");
  EXPECT_EQ(m->Entry(1)->Text(), "1.1");
  EXPECT_EQ(m->Entry(7)->Text(), "2.1");
  EXPECT_EQ(m->Entry(10)->Parent(), m->gb12) << "rows 1-3, columns 4-6";
  EXPECT_EQ(m->Entry(22)->Parent(), m->gb22);
  EXPECT_EQ(m->Entry(19)->Parent(), m->gb21);
  Type(m->Entry(10), "77");
  EXPECT_EQ(Force->ElementMatrix[2][4], "77");
  EXPECT_EQ(Editor->Steps.size(), 1u) << "the change goes up to the element's form";
  Type(m->Entry(36), "6.6");
  EXPECT_EQ(Editor->Steps.size(), 1u) << "an unchanged entry stores nothing";
  delete m;
  delete form;
}

// With both flags set, the damping matrix wins over ElementMatrix2. The two matrices hold
// different texts in their first entry, "1.1" and "b", so the text shown tells which one was
// opened.
TEST_F(MatrixFormTest, TheDissFlagChoosesTheDampingMatrixFirst) {
  Fill(Force->DissMatrix);
  Force->ElementMatrix2[1][1] = "b";
  TLFrcForm* form = MakeForm();
  TMatrixForm* m = Open(form, true, true);
  EXPECT_EQ(m->Entry(1)->Text(), "1.1");
  delete m;
  m = Open(form, true, false);
  EXPECT_EQ(m->Entry(1)->Text(), "b");
  delete m;
  delete form;
}

TEST_F(MatrixFormTest, CancelPutsAll36TextsBackAndApplyKeepsTheChange) {
  Fill(Force->ElementMatrix);
  Force->ElementMatrix[3][3] = "  k * 2 ";  // kept byte for byte
  // The identifier is declared so that the plain "k" typed into the dialog is an expression the
  // model can resolve.
  Model.IdentifierList->AddIdentifier("k", 3.0, true, model::posLast, "");
  // A copy by value, taken before the dialog can write into the element, to compare all entries
  // with after the cancel.
  const model::TExpressionMatrix6 opening = Force->ElementMatrix;
  TLFrcForm* form = MakeForm();
  ui::TScriptedResponder responder;
  // The handler must be registered before ButtonClick, which shows the dialog modally and comes
  // back when the handler has closed it.
  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& m = dynamic_cast<TMatrixForm&>(F);
    Type(m.Entry(10), "1e5");
    // Entry 15 is row 3, column 3, the text with the extra spaces. Cancel must bring back that
    // exact text and also the other changed entry, not just the last one edited.
    Type(m.Entry(15), "k");
    m.btnCancel->Click();
  });
  form->ceMatrix->ButtonClick();
  for (int r = 1; r <= 6; ++r)
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(Force->ElementMatrix[r][c], opening[r][c]) << r << "," << c;

  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& m = dynamic_cast<TMatrixForm&>(F);
    Type(m.Entry(10), "1e5");
    m.btnOK->Click();
  });
  form->ceMatrix->ButtonClick();
  // After OK the edited entry is new and its neighbours keep their texts, spaces included.
  EXPECT_EQ(Force->ElementMatrix[2][4], "1e5");
  EXPECT_EQ(Force->ElementMatrix[3][3], "  k * 2 ");
  EXPECT_EQ(Force->ElementMatrix[1][1], "1.1");
  EXPECT_EQ(responder.UnansweredForms, 0);
  delete form;
}

TEST_F(MatrixFormTest, OneEntryAppliedMakesTheButtonShow725) {
  TLFrcForm* form = MakeForm();
  ui::TScriptedResponder responder;
  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& m = dynamic_cast<TMatrixForm&>(F);
    EXPECT_EQ(m.Caption(), base::LocalisedStrings(1600));
    Type(m.Entry(1), "2000");
    m.btnOK->Click();
  });
  form->ceMatrix->ButtonClick();
  EXPECT_EQ(Force->ElementMatrix[1][1], "2000");
  EXPECT_EQ(form->ceMatrix->Text(), base::LocalisedStrings(725));
  // The other matrix was not edited, so its button must still show the text for an empty matrix.
  EXPECT_EQ(form->ceDissMatrix->Text(), base::LocalisedStrings(722));
  // Closing by the window's own button puts the entry back.
  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& m = dynamic_cast<TMatrixForm&>(F);
    Type(m.Entry(1), "");
    m.Close();
  });
  form->ceMatrix->ButtonClick();
  // The entry returns to "2000", its text when this dialog opened, and not to the empty text it
  // had before the first dialog.
  EXPECT_EQ(Force->ElementMatrix[1][1], "2000");
  delete form;
}

TEST_F(MatrixFormTest, ResizingKeepsTheLeftBlocksAtHalfWidth) {
  TLFrcForm* form = MakeForm();
  TMatrixForm* m = Open(form, false, false);
  m->SetBounds(0, 0, 700, 260);
  // The handler is called directly because the dialog is never shown here. The halves are integer
  // divisions, so an odd panel width rounds down.
  m->FormResize(m);
  EXPECT_EQ(m->gb11->Width(), m->Panel1->Width() / 2);
  EXPECT_EQ(m->gb21->Width(), m->Panel2->Width() / 2);
  delete m;
  delete form;
}

TEST_F(MatrixFormTest, PicturesOfThePagesAndTheDialog) {
  Fill(Force->ElementMatrix);
  TLFrcForm* form = MakeForm();
  form->Show();
  for (ui::TTabSheet* page : {form->TabSheet2, form->TabSheet3}) {
    form->PageControl1->SetActivePage(page);
    for (ui::TTabSheet* body : {form->TabSheet4, form->TabSheet5}) {
      form->PageControl2->SetActivePage(body);
      const std::string path = ui::testing::RenderToPng(*form, "forms_linear_force_" + page->Name() + "_" + body->Name());
      ASSERT_FALSE(path.empty());
      EXPECT_GT(std::filesystem::file_size(path), 1000u);
      // The first page is drawn once and the second with each of the two body pages, which makes
      // three pictures before the dialog's own.
      if (page == form->TabSheet2) break;
    }
  }
  TMatrixForm* m = Open(form, false, false);
  m->Show();
  const std::string path = ui::testing::RenderToPng(*m, "forms_linear_force_matrix");
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  delete m;
  delete form;
}

}  // namespace
}  // namespace zq::testing
