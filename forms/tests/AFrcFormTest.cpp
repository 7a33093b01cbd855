// The applied force form: the six component expressions, the reference
// body chosen in its edit, the expression preview with its range and step
// (a million points at most per curve), the force file chosen, copied and
// replaced only after a question, and the preview of its columns.

#include <cmath>
#include <filesystem>

#include "forms/forces/AFrcForm.h"
#include "forms/joints/JointFormServices.h"
#include "forms/tests/FormsTestSupport.h"
#include "forms/tests/StaticPlotShots.h"
#include "model/forces/AppliedForce.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "platform/ui/StdCtrls.h"

namespace zq::testing {
namespace {

using forms::TAFrcForm;

// The fixture puts one applied force between bodies A and B into a model with a real folder on
// disk, and opens the form on the model's force list. Its component FX is sin(t) and the other
// components are blank.
class AFrcFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Folder = Home.Dir + "/models";
    std::filesystem::create_directories(Folder + "/" + Model.Name());
    Model.SetPath(Folder);
    // Folder first names the parent given to SetPath, then becomes the model's own folder below
    // it, where the tests put and look for force files.
    Folder += "/" + Model.Name();
    Force = new model::TAFrc(&Model);
    Force->SetName("GFrc1");
    Force->SetBody1(A);
    Force->SetBody2(B);
    Force->Force[0][0] = "sin(t)";
    Model.AFrcList.Add(Force);
    // The recorded plots outlive a single test, so they are cleared here and again in TearDown.
    // Otherwise the checks on their number would depend on the order of the tests.
    forms::RecordedStaticPlots().clear();
    Form = new TAFrcForm(Editor);
    Form->SetBounds(0, 0, 400, 700);
    // An empty handler stands in for the popup menu, so no menu waits for a choice during a test.
    Form->OnPopupMenu = [](ui::TPopupMenu*) {};
    Form->ReplaceData(&Model.AFrcList);
  }
  void TearDown() override {
    // The form goes first because it is bound to the model and the editor, which belong to the
    // base fixture.
    delete Form;
    forms::RecordedStaticPlots().clear();
    FormsTest::TearDown();
  }
  // Imitates a person editing an expression: the edit is entered, changed and left. The form sees
  // the entry before the text changes, and an edit without an exit handler is accepted.
  static void Type(forms::TDataForm* F, ui::TEdit* Edit, const std::string& Text) {
    F->edExprEnter(Edit);
    Edit->SetText(Text);
    if (Edit->OnExit) Edit->OnExit(Edit);
  }
  // Unlike Type, this skips the entry and calls the exit handler without a check, so it is only
  // for edits that have one.
  static void Leave(ui::TEdit* Edit, const std::string& Text) {
    Edit->SetText(Text);
    Edit->OnExit(Edit);
  }
  // Clicks the preview button and expects exactly one new plot. The result refers into the shared
  // record, so read it before the next preview is added.
  const forms::TStaticPlot& Preview() {
    const size_t before = forms::RecordedStaticPlots().size();
    Form->btnVisualize->Click();
    EXPECT_EQ(forms::RecordedStaticPlots().size(), before + 1);
    return forms::RecordedStaticPlots().back();
  }
  std::string Folder;
  model::TAFrc* Force = nullptr;
  TAFrcForm* Form = nullptr;
};

TEST_F(AFrcFormTest, ThePreviewFollowsTheFormulaAtEveryStepAndNeverExceedsAMillionPoints) {
  ASSERT_EQ(Form->cData(), Force);
  {
    const forms::TStaticPlot& plot = Preview();
    ASSERT_EQ(plot.Curves.size(), 1u) << "blank components give no curve";
    const forms::TPlotCurve& fx = plot.Curves[0];
    EXPECT_EQ(fx.Caption, "FX");
    // The default range of 10 with a step of 0.01 gives 1000 steps, and the start point makes 1001
    // points.
    ASSERT_EQ(fx.X.size(), 1001u);
    for (size_t k = 0; k < fx.X.size(); ++k) {
      EXPECT_DOUBLE_EQ(fx.X[k], double(k) * 0.01);
      EXPECT_NEAR(fx.Y[k], std::sin(double(k) * 0.01), 1e-12) << k;
    }
  }
  // A step of at least twice the range gives no step: a hundredth of the
  // range is taken, and kept.
  Leave(Form->edDT, "25");
  EXPECT_EQ(Form->dT, 25);
  EXPECT_EQ(Preview().Curves[0].X.size(), 101u);
  EXPECT_DOUBLE_EQ(Form->dT, 0.1);
  // A tiny step would give ten million points: a hundred steps instead.
  Leave(Form->edDT, "0.000001");
  EXPECT_EQ(Form->dT, 1e-6);
  const forms::TStaticPlot& tiny = Preview();
  ASSERT_EQ(tiny.Curves[0].X.size(), 101u);
  EXPECT_DOUBLE_EQ(tiny.Curves[0].X.back(), 10);
  EXPECT_DOUBLE_EQ(Form->dT, 0.1);
  // A million points are still drawn.
  Leave(Form->edT, "999.999");
  Leave(Form->edDT, "0.001");
  EXPECT_EQ(Preview().Curves[0].X.size(), 1000000u) << "999 999 steps and their start";
  EXPECT_DOUBLE_EQ(Form->dT, 0.001);
}

TEST_F(AFrcFormTest, ARefusedRangeOrStepKeepsTheValueAndShowsIt) {
  // The four texts cover zero, a value just above the limit, text that is no number, and a
  // negative value. After each one the edit must show the kept value again with two decimals.
  for (const char* text : {"0", "1001", "abc", "-5"}) {
    Leave(Form->edT, text);
    EXPECT_EQ(Form->TMax, 10) << text;
    EXPECT_EQ(Form->edT->Text(), "10.00") << text;
  }
  // 1000 is the upper bound and is itself accepted, while 1001 was refused above.
  Leave(Form->edT, "1000");
  EXPECT_EQ(Form->TMax, 1000);
  // A zero step is refused. The default of 0.01 stays and is shown with four decimals.
  Leave(Form->edDT, "0");
  EXPECT_EQ(Form->dT, 0.01);
  EXPECT_EQ(Form->edDT->Text(), "0.0100");
}

TEST_F(AFrcFormTest, ComponentEditsStoreTheirComponentAndTheReferenceBodyCanBeChosen) {
  EXPECT_EQ(Form->edFX->Text(), "sin(t)");
  // The attachment point belongs to the second body, B, so only its coordinates can be edited. The
  // caption checked further down names the same body.
  EXPECT_FALSE(Form->edX1->Enabled());
  EXPECT_TRUE(Form->edX2->Enabled());
  EXPECT_FALSE(Form->PanelForGO->Visible());
  Type(Form, Form->edMZ, "2*t");
  // The first index separates forces (0) from moments (1) and the second is the axis, so MZ is
  // stored at [1][2] and FY at [0][1].
  EXPECT_EQ(Force->Force[1][2], "2*t");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  // An expression with an open bracket is not stored, and the number of editor steps must stay at
  // 1.
  Type(Form, Form->edFY, "2*(");
  EXPECT_EQ(Force->Force[0][1], "");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(Form->gbAttachmentPoints->Caption(), "Attachment point : B");
  // The reference body.
  EXPECT_TRUE(Form->ceBodyRef->Enabled());
  EXPECT_EQ(Form->ceBodyRef->Text(), "Base0") << "the default frame";
  // The body is removed directly in the model, which the form does not notice by itself, so the
  // element is bound again before the edit is read.
  Force->SetBodyRef(nullptr);
  Form->ReplaceCurrentData(Force);
  EXPECT_EQ(Form->ceBodyRef->Text(), "no body");
  // The handler named for the first body also serves the reference body edit, and the sender tells
  // it which one is meant. The checks below make sure that bodies 1 and 2 are unchanged by the
  // choice.
  Form->ceBody1ButtonClick(Form->ceBodyRef);
  ASSERT_NE(Form->BodyList, nullptr);
  Form->BodyList->ChooseNode(Form->BodyList->FindNode("A"));
  EXPECT_EQ(Force->BodyRef(), A);
  EXPECT_EQ(Form->ceBodyRef->Text(), "A");
  // The two steps are the MZ edit and this choice. The refused FY text and the direct SetBodyRef
  // call added none.
  EXPECT_EQ(Editor->Steps.size(), 2u);
  EXPECT_EQ(Editor->Steps[1].ControlName, "ceBodyRef");
  EXPECT_EQ(Force->Body1(), A);
  EXPECT_EQ(Force->Body2(), B);
  // The record keeps it.
  EXPECT_NE(Force->SaveAsString().find("bdref=\"A\""), std::string::npos) << Force->SaveAsString();
  ui::testing::RenderToPng(*Form, "forms_applied_force_expressions");
}

TEST_F(AFrcFormTest, AFileChosenElsewhereIsCopiedAndADifferentFileOfTheSameNameIsReplacedOnlyOnYes) {
  // The second button switches the force from expressions to a file: the data type becomes 1, the
  // file name panel appears and the expression panel is hidden.
  Form->rgFrcType->Buttons(1)->Click();
  EXPECT_EQ(Force->ForceDataType, 1);
  EXPECT_TRUE(Form->PanelForFileName->Visible());
  EXPECT_FALSE(Form->PanelFrc->Visible());
  const std::string outside = Home.Dir + "/push.txt";
  const std::string table = "% time fx mz\n%\n0 0 1\n1 10 2\n2 20 4\n";
  WriteFileBytes(outside, table);
  const size_t steps = Editor->Steps.size();
  EXPECT_TRUE(Form->FilenameEditAfterDialog(outside));
  EXPECT_EQ(Force->ForceFileName(), "push.txt");
  // The count is of columns, here time, fx and mz. The table also has three rows, but typed.txt in
  // a later test gives 3 with a single row.
  EXPECT_EQ(Force->ForceInFileCount, 3);
  EXPECT_EQ(ReadFileBytes(Folder + "/push.txt"), table);
  EXPECT_EQ(Editor->Steps.size(), steps + 1);
  // The file already used: nothing.
  EXPECT_FALSE(Form->FilenameEditAfterDialog(outside));
  EXPECT_EQ(MessagesShown(), 0);

  // Another file whose name the model folder holds with other content.
  Force->SetForceFileName("");
  const std::string other = Home.Dir + "/other";
  std::filesystem::create_directories(other);
  WriteFileBytes(other + "/push.txt", "%\n0 5\n1 6\n");
  // Answers are queued before the call that asks, one for each expected message.
  Messages.Answers.push_back({platform::mrNo, false});
  EXPECT_FALSE(Form->FilenameEditAfterDialog(other + "/push.txt"));
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtConfirmation);
  EXPECT_EQ(ReadFileBytes(Folder + "/push.txt"), table) << "No changes nothing";
  EXPECT_EQ(Force->ForceFileName(), "");
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(Form->FilenameEditAfterDialog(other + "/push.txt"));
  EXPECT_EQ(ReadFileBytes(Folder + "/push.txt"), "%\n0 5\n1 6\n");
  EXPECT_EQ(Force->ForceFileName(), "push.txt");
  EXPECT_EQ(Force->ForceInFileCount, 2);
  // The same content under the same name is taken without a question.
  Force->SetForceFileName("");
  // No answer is queued here, and the message count must stay at the 2 questions asked before.
  EXPECT_TRUE(Form->FilenameEditAfterDialog(other + "/push.txt"));
  EXPECT_EQ(MessagesShown(), 2);

  // Through the edit's button and the dialog, which opens in the model folder.
  WriteFileBytes(Home.Dir + "/pull.txt", "%\n0 1\n");
  std::vector<platform::TFileDialogRequest> asked;
  // The handler answers in place of the real dialog and keeps each request for the checks. It
  // refers to local variables of this test, so the old handler must be put back before they go out
  // of scope.
  auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& R) {
    asked.push_back(R);
    return platform::TFileDialogAnswer{true, Home.Dir + "/pull.txt", {Home.Dir + "/pull.txt"}, 1};
  });
  Form->FilenameEdit->ButtonClick();
  platform::SetFileDialogHandler(old);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].InitialDir, Folder);
  EXPECT_EQ(asked[0].Filter, "Text files (*.txt)|*.txt");
  EXPECT_EQ(Force->ForceFileName(), "pull.txt");
  EXPECT_EQ(Form->FilenameEdit->Text(), "pull.txt");
}

TEST_F(AFrcFormTest, AFailedCopyIsReportedWithBothPathsAndKeepsTheOldName) {
  WriteFileBytes(Folder + "/old.txt", "%\n0 1\n");
  Force->SetForceFileName("old.txt");
  const std::string outside = Home.Dir + "/lift.txt";
  WriteFileBytes(outside, "%\n0 1\n");
  // A folder holds the copy's name.
  std::filesystem::create_directories(Folder + "/lift.txt");
  const size_t steps = Editor->Steps.size();
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_FALSE(Form->FilenameEditAfterDialog(outside));
  EXPECT_EQ(Force->ForceFileName(), "old.txt");
  EXPECT_EQ(Editor->Steps.size(), steps);
  ASSERT_FALSE(Messages.Requests.empty());
  // The last message is the one read, since a question may come before the report. It must name
  // both the source and the target.
  const std::string& text = Messages.Requests.back().Text;
  EXPECT_NE(text.find(outside), std::string::npos) << text;
  EXPECT_NE(text.find(Folder + "/lift.txt"), std::string::npos) << text;
  // A file that does not exist is reported the same way.
  EXPECT_FALSE(Form->FilenameEditAfterDialog(Home.Dir + "/none.txt"));
  EXPECT_EQ(Force->ForceFileName(), "old.txt");
  EXPECT_EQ(Form->FilenameEdit->Text(), "old.txt");
  // A bare name typed into the edit names a file of the model folder.
  WriteFileBytes(Folder + "/typed.txt", "%\n0 1 2\n");
  const size_t messages = Messages.Requests.size();
  // No folder is given, so the name is looked up in the model folder. The file is there already,
  // and no new message may appear.
  Form->FilenameEdit->SetText("typed.txt");
  Form->FilenameEdit->OnExit(Form->FilenameEdit);
  EXPECT_EQ(Force->ForceFileName(), "typed.txt");
  EXPECT_EQ(Force->ForceInFileCount, 3);
  EXPECT_EQ(Messages.Requests.size(), messages);
}

// In the program's graph window: the component's curve through its
// formula, the list 140 high, the abscissa labelled as time.
TEST_F(AFrcFormTest, ThePreviewOpensInTheGraphWindowThroughTheFormula) {
  // While this object exists, plots go to the graph window and are collected in its Shown list.
  // The last check confirms that none reached the usual record.
  TStaticPlotShots shots;
  shots.ShotName = "forms_applied_force_plot";
  Force->Force[0][0] = "3*t";
  Form->ReplaceCurrentData(Force);
  Form->btnVisualize->Click();
  ASSERT_EQ(shots.Shown.size(), 1u);
  const TShownPlot& plot = shots.Shown[0];
  EXPECT_EQ(plot.Caption, base::LocalisedStrings(652));
  EXPECT_EQ(plot.Owner, Form);
  EXPECT_TRUE(plot.Static);
  EXPECT_EQ(plot.AbscissaLabel, base::LocalisedStrings(662) + ", " + base::LocalisedStrings(1895));
  ASSERT_EQ(plot.Curves.size(), 1u);
  EXPECT_EQ(plot.Curves[0].Caption, "FX");
  EXPECT_EQ(plot.Curves[0].Width, 2);
  ASSERT_GE(plot.Curves[0].X.size(), 2u);
  EXPECT_FLOAT_EQ(plot.Curves[0].X.front(), 0);
  // Each point is checked against the changed formula, so a curve still drawn from the fixture's
  // sin(t) would fail.
  for (size_t k = 0; k < plot.Curves[0].X.size(); ++k) EXPECT_NEAR(plot.Curves[0].Y[k], 3 * plot.Curves[0].X[k], 1e-4);
  EXPECT_FALSE(plot.Shot.empty());
  EXPECT_TRUE(forms::RecordedStaticPlots().empty());
}

TEST_F(AFrcFormTest, TheFilePreviewNamesTheTickedComponentsAndNeedsTwoColumns) {
  WriteFileBytes(Folder + "/push.txt", "% t fx mz\n%\n0 0 1\n1 10 2\n2 20 4\n");
  Force->ForceDataType = 1;
  Force->SetForceFileName("push.txt");
  Form->ReplaceCurrentData(Force);
  // Component 0 is FX and component 5 is MZ, in the order FX, FY, FZ, MX, MY, MZ.
  Form->chklbComponents->SetChecked(0, true);
  Form->chklbComponents->SetChecked(5, true);
  // The handler is called by hand after the ticks are set, and the checks below confirm that they
  // reached the force's ForceInFile flags.
  Form->chklbComponents->OnClickCheck(Form->chklbComponents);
  EXPECT_TRUE(Force->ForceInFile[0]);
  EXPECT_TRUE(Force->ForceInFile[5]);
  Form->btnDrawFile->Click();
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
  const forms::TStaticPlot& plot = forms::RecordedStaticPlots()[0];
  ASSERT_EQ(plot.Curves.size(), 2u);
  EXPECT_EQ(plot.Curves[0].Caption, "FX");
  EXPECT_EQ(plot.Curves[1].Caption, "MZ");
  // The first file column is the abscissa. The following columns go to the ticked components in
  // order, so column 2 is FX and column 3 is MZ with the values 1, 2 and 4.
  EXPECT_EQ(plot.Curves[0].X, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(plot.Curves[1].Y, (std::vector<double>{1, 2, 4}));
  // With one component ticked, the second column takes the name at the
  // count of ticked components.
  Form->chklbComponents->SetChecked(5, false);
  Form->chklbComponents->OnClickCheck(Form->chklbComponents);
  Form->btnDrawFile->Click();
  // One ticked component gives a count of 1, and the name at index 1 is FY, although FY itself is
  // not ticked.
  EXPECT_EQ(forms::RecordedStaticPlots().back().Curves[1].Caption, "FY");
  // One column: nothing.
  WriteFileBytes(Folder + "/one.txt", "%\n0\n1\n");
  Force->SetForceFileName("one.txt");
  Form->btnDrawFile->Click();
  EXPECT_EQ(forms::RecordedStaticPlots().size(), 2u);
  ui::testing::RenderToPng(*Form, "forms_applied_force");
}

}  // namespace
}  // namespace zq::testing
