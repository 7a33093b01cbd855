// The time function form inside the editor of a time-driven ET: kinds, the
// expression, the external name, the schedule with its rows and its plot,
// the data file with its copy into the model folder and its plot, the curve
// and its options.

#include <cmath>

#include "forms/joints/ETForms.h"
#include "forms/joints/TimeForm.h"
#include "forms/tests/JointFormsTestSupport.h"
#include "forms/tests/StaticPlotShots.h"
#include "model/elements/TimeFunctions.h"
#include "platform/FileDialogs.h"

namespace zq::testing {
namespace {

using forms::TTimeForm;
using model::TTimeFunction;

// The fixture adds a translational ET along x to the joint, opens the general joint form and keeps
// the time form nested in its ET editor. The tests then drive the controls as a user would and
// compare three things: the fields of Function, what the form shows, and the counts of undo steps
// and messages. Those counts run on through a test, so many tests read Steps() just before the
// action and expect a difference.
class TimeFormTest : public JointFormsTest {
 protected:
  // The ET is added before the joint form is made, because the cast below relies on the form
  // opening with an editor for that ET. Function is a plain pointer into the ET, which keeps the
  // ownership. A failed assertion here ends the set-up, and googletest then skips the test body,
  // so no test runs with a null Form.
  void SetUp() override {
    JointFormsTest::SetUp();
    Et = AddET(model::etTT, numerics::TVector3(1, 0, 0));
    Function = Et->TtRt()->TimeFunction.get();
    JointForm = MakeJointForm();
    auto* editor = dynamic_cast<forms::TETTtRtForm*>(JointForm->ETForm());
    ASSERT_NE(editor, nullptr);
    Form = editor->TimeForm;
    // The sender of this event is expected to be null, so a handler cannot tell from it which form
    // raised the event.
    Form->OnExpressionChanged = [this](TObject* Sender) {
      EXPECT_EQ(Sender, nullptr);
      ++ExpressionChanges;
    };
  }
  // The kind chosen as a person does, by its radio button.
  void Choose(int Kind) { Form->rgTFunctionType->Buttons(Kind)->Click(); }
  // Cells takes the column first and then the row. Column 0 is the end time and column 1 the
  // expression; row 0 is the header, so table row R shows item R - 1 of SheduleT and
  // SheduleFunction.
  std::vector<std::string> Row(int R) { return {Form->StringGrid->Cells(0, R), Form->StringGrid->Cells(1, R)}; }
  // A row chosen in the table and a button clicked.
  void RowButton(int R, ui::TSpeedButton* Button) {
    // The row goes first, because inserting and deleting work on the row selected at the moment of
    // the click.
    Form->StringGrid->SetRow(R);
    Button->Click();
  }
  // The model's own folder, where its data files lie beside its text.
  std::string ModelFolder() {
    // The path set here is the parent of the model's folder; GetFullPath gives the folder itself.
    // It is created on disk because the tests write data files into it, and they add the slash
    // before a file name themselves.
    const std::string dir = Home.Dir + "/models";
    Model.SetPath(dir);
    std::filesystem::create_directories(Model.GetFullPath());
    return Model.GetFullPath();
  }

  model::TET* Et = nullptr;
  // Owned by the ET. Tests also write to it directly when they need a state that must not pass
  // through the form or add an undo step.
  TTimeFunction* Function = nullptr;
  forms::TGeneralJointForm* JointForm = nullptr;
  TTimeForm* Form = nullptr;
  // Counts the calls of OnExpressionChanged, so a test can tell an accepted expression from a
  // refused or unchanged one.
  int ExpressionChanges = 0;
};

// The kind, the radio button and the notebook page share one numbering: the expression is 0 and
// the external function 1. The tests below lean on this when they compare the page index with the
// kind. Binding only shows a function, so it must leave the step count at 0.
TEST_F(TimeFormTest, TheBoundFunctionIsShownByItsKind) {
  EXPECT_EQ(Form->lTimeFunction(), Function);
  EXPECT_EQ(Form->cData(), Et->Data()) << "the form edits the element that owns the function";
  EXPECT_EQ(Form->FunctionType(), model::tfExpression);
  EXPECT_EQ(Form->rgTFunctionType->ItemIndex(), 0);
  EXPECT_EQ(Form->nbFunctionType->ActivePageIndex(), 0);
  EXPECT_EQ(Steps(), 0u);
  // Binding a function of another kind shows its page and changes nothing.
  TTimeFunction other(Et->Data());
  other.SetTimeFunctionType(model::tfExternal);
  other.sExternal = "lift";
  Form->BindTimeFunction(&other);
  EXPECT_EQ(Form->FunctionType(), model::tfExternal);
  EXPECT_EQ(Form->nbFunctionType->ActivePageIndex(), 1);
  EXPECT_EQ(Form->edFunctionName->Text(), "lift");
  EXPECT_EQ(Steps(), 0u);
  // The form keeps a pointer to the bound function, and other is a local variable. Binding the
  // ET's own function again keeps the form from holding a pointer to a destroyed object once the
  // test returns.
  Form->BindTimeFunction(Function);
}

// Each case starts from the file kind with the factor "k*2" and chooses one kind. Choosing the
// file again is no change, so the factor stays and no step is added; the other four kinds put the
// factor back to "1" with one step.
TEST_F(TimeFormTest, ChoosingAKindOtherThanTheFileResetsTheFactor) {
  struct Case {
    int kind;
    const char* factor;
  } cases[] = {{model::tfExternal, "1"}, {model::tfSchedule, "1"}, {model::tfFile, "k*2"}, {model::tfCurve, "1"},
               {model::tfExpression, "1"}};
  for (const Case& c : cases) {
    Form->BindTimeFunction(Function);
    Choose(model::tfFile);
    // Set directly in the function, so that no undo step is added, and after the file kind is
    // chosen, so that the switch to it cannot affect the value. The step count is read after both.
    Function->FileFactor = "k*2";
    const size_t before = Steps();
    Choose(c.kind);
    EXPECT_EQ(Function->TimeFunctionType(), c.kind);
    EXPECT_EQ(Function->FileFactor, c.factor) << c.kind;
    EXPECT_EQ(Form->nbFunctionType->ActivePageIndex(), c.kind);
    // For example, going from file to schedule gives before + 1, while going from file to file
    // gives before + 0.
    EXPECT_EQ(Steps(), before + (c.kind == model::tfFile ? 0u : 1u)) << "the same kind is no change";
  }
}

// Three texts go through the same edit: a new one, the same one again and one with an unclosed
// parenthesis. Just the first may change the function, so the counts of steps and announcements
// stay at 1 to the end, and the one message belongs to the refused text.
TEST_F(TimeFormTest, AnAcceptedExpressionIsStoredAndAnnounced) {
  Type(Form, Form->edTimeFunction, "0.5*t*t");
  EXPECT_EQ(Function->sExpression, "0.5*t*t");
  EXPECT_EQ(ExpressionChanges, 1);
  ASSERT_EQ(Steps(), 1u);
  EXPECT_EQ(Editor->Steps[0].Kind, model::meElement);
  // The same text again: nothing.
  Type(Form, Form->edTimeFunction, "0.5*t*t");
  EXPECT_EQ(ExpressionChanges, 1);
  EXPECT_EQ(Steps(), 1u);
  // A refused text stores nothing and is reported.
  Type(Form, Form->edTimeFunction, "2*(t");
  EXPECT_EQ(Function->sExpression, "0.5*t*t");
  EXPECT_EQ(ExpressionChanges, 1);
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(MessagesShown(), 1);
}

// A name that differs only in case counts as the same name, so "ALPHA" after "Alpha" keeps the old
// spelling and adds no step. A change of the comparison to an exact one would show up here as a
// second step.
TEST_F(TimeFormTest, TheExternalNameIsCheckedAndComparedWithoutCase) {
  Choose(model::tfExternal);
  const size_t before = Steps();
  Type(Form, Form->edFunctionName, "Alpha");
  EXPECT_EQ(Function->sExternal, "Alpha");
  EXPECT_EQ(Steps(), before + 1);
  Type(Form, Form->edFunctionName, "ALPHA");
  EXPECT_EQ(Function->sExternal, "Alpha");
  EXPECT_EQ(Steps(), before + 1);
  // One name begins with a digit, one is the time variable of the expressions, and one has a space
  // inside. Each of the four must leave the stored name alone.
  for (const char* bad : {"2lift", "t", " a b", "if"}) {
    Type(Form, Form->edFunctionName, bad);
    EXPECT_EQ(Function->sExternal, "Alpha") << bad;
  }
  EXPECT_EQ(Steps(), before + 1);
  // One message for each refused name; the unchanged "ALPHA" above must not have raised one.
  EXPECT_EQ(MessagesShown(), 4);
}

// A schedule chosen in the form starts with two rows, which is also the least that deleting may
// leave. The test grows it to four rows and shrinks it back, checking that the times and the
// expressions keep the same count, since both lists describe the same intervals.
TEST_F(TimeFormTest, ScheduleRowsAreAddedInsertedAndDeletedDownToTwo) {
  Choose(model::tfSchedule);
  ASSERT_EQ(Form->StringGrid->RowCount(), 3);
  EXPECT_EQ(Form->StringGrid->Cells(0, 0), "T");
  EXPECT_EQ(Row(1), (std::vector<std::string>{"1", "t"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"2", "1"}));
  EXPECT_FALSE(Form->btnDelete->Enabled());
  // The popup handler is called directly because the menu items are enabled or disabled when the
  // menu opens, not when the rows change.
  Form->PopupMenuPopup(Form->PopupMenu);
  EXPECT_FALSE(Form->miDeleteLine->Enabled());

  RowButton(1, Form->btnAdd);
  EXPECT_EQ(Function->SheduleT.Count(), 3);
  // The new row goes to the end although row 1 is selected. Its time is the text of the last time
  // with "+1" appended, not a computed 3, so a time given by an identifier stays an expression.
  EXPECT_EQ(Row(3), (std::vector<std::string>{"2+1", ""}));
  EXPECT_TRUE(Form->btnDelete->Enabled());
  Form->PopupMenuPopup(Form->PopupMenu);
  EXPECT_TRUE(Form->miDeleteLine->Enabled());

  RowButton(2, Form->btnInsert);
  // Inserting puts a blank row at the selected place and moves the old one down: the times now
  // read 1, blank, 2, 2+1.
  EXPECT_EQ(Row(2), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Row(3), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(Function->SheduleFunction.Count(), 4);

  // Deleting stops at two rows, by button and by menu alike.
  RowButton(1, Form->btnDelete);
  Form->StringGrid->SetRow(1);
  Form->miDeleteLine->Click();
  EXPECT_EQ(Function->SheduleT.Count(), 2);
  Form->StringGrid->SetRow(1);
  // With two rows left the button is disabled, so the handler is called directly to show that it
  // refuses by itself and does not rely on the button's state.
  Form->AddDeleteLine(Form->btnDelete);
  EXPECT_EQ(Function->SheduleT.Count(), 2);
  EXPECT_EQ(Function->SheduleFunction.Count(), 2);
  EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"2+1", ""}));
  EXPECT_FALSE(Form->btnDelete->Enabled());
}

// Deleting in the form stops at two rows, but a model text can give a schedule with none. The grid
// then has its header alone, and the form must still be able to add a row and plot it.
TEST_F(TimeFormTest, AnEmptyScheduleReadFromAModelGrowsFromTimeZero) {
  Function->SetTimeFunctionType(model::tfSchedule);
  ASSERT_TRUE(Function->ReadFromString("functiontype=schedule; function={};"));
  ASSERT_EQ(Function->SheduleT.Count(), 0);
  Form->BindTimeFunction(Function);
  EXPECT_EQ(Form->StringGrid->RowCount(), 1);
  Form->btnAdd->Click();
  EXPECT_EQ(Form->StringGrid->RowCount(), 2);
  // There is no last time to build on, so the text starts from "0", just as "2" became "2+1" in a
  // filled schedule.
  EXPECT_EQ(Row(1), (std::vector<std::string>{"0+1", ""}));
  Form->btnVisualize->Click();
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
  ASSERT_EQ(forms::RecordedStaticPlots()[0].Curves.size(), 1u);
  // The single interval runs from 0 to 1, which gives 100 steps and so 101 points, even though its
  // expression is blank.
  EXPECT_EQ(forms::RecordedStaticPlots()[0].Curves[0].X.size(), 101u);
}

// Edits in the grid stay there until ApplyConstStringGridData compares the cells with the function
// and stores the differences. Two changed cells make one undo step, and a second call finds
// nothing to store.
TEST_F(TimeFormTest, EditedCellsGoToTheScheduleWhenApplied) {
  Choose(model::tfSchedule);
  const size_t before = Steps();
  Form->StringGrid->SetCells(0, 2, " 3 ");
  Form->StringGrid->SetCells(1, 1, "sin(t)");
  Form->ApplyConstStringGridData();
  // Grid row 2 is item 1 of the list, and the blanks around the 3 are cut off.
  EXPECT_EQ(Function->SheduleT[1], "3");
  EXPECT_EQ(Function->SheduleFunction[0], "sin(t)");
  EXPECT_EQ(Steps(), before + 1);
  // Nothing changed: no step.
  Form->ApplyConstStringGridData();
  EXPECT_EQ(Steps(), before + 1);
}

// An interval gets 100 steps for each unit of its end time, not of its length, and at least 100.
// The point count is one more than the steps. The cases here are the ends 1, 2, 0.5 and 3, which
// give 101, 201, 101 and 301 points.
TEST_F(TimeFormTest, TheSchedulePlotTakesItsPointCountFromTheEndTime) {
  Choose(model::tfSchedule);
  Form->btnVisualize->Click();
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
  const forms::TStaticPlot& plot = forms::RecordedStaticPlots().back();
  EXPECT_EQ(plot.Caption, "Schedule");
  ASSERT_EQ(plot.Curves.size(), 2u);
  const forms::TPlotCurve& first = plot.Curves[0];
  const forms::TPlotCurve& second = plot.Curves[1];
  EXPECT_EQ(first.Caption, "t");
  ASSERT_EQ(first.X.size(), 101u);
  ASSERT_EQ(second.X.size(), 201u) << "an interval of length 1 ending at 2 gets 200 steps";
  for (size_t k = 0; k < first.X.size(); ++k) {
    EXPECT_DOUBLE_EQ(first.X[k], k / 100.0);
    EXPECT_DOUBLE_EQ(first.Y[k], first.X[k]);
  }
  for (size_t k = 0; k < second.X.size(); ++k) {
    // The second interval starts where the first ends, at 1, so its spacing is 1/200: k = 100 lies
    // at 1.5.
    EXPECT_DOUBLE_EQ(second.X[k], 1 + k / 200.0);
    EXPECT_DOUBLE_EQ(second.Y[k], 1);
  }

  // An end time of 0.5 still gives 101 points; an identifier's value is the
  // end time of the next row.
  Model.IdentifierList->AddIdentifier("tEnd", 3, true, model::posLast, "");
  // These texts are written straight into the function, past the grid, and the plot is expected to
  // follow them. The first interval becomes 0 to 0.5 and the second 0.5 to tEnd, which is 3.
  Function->SheduleT[0] = "0.5";
  Function->SheduleFunction[0] = "2*t";
  Function->SheduleT[1] = "tEnd";
  Function->SheduleFunction[1] = "t*t";
  Form->miShowPlot->Click();
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 2u);
  const forms::TStaticPlot& next = forms::RecordedStaticPlots().back();
  ASSERT_EQ(next.Curves.size(), 2u);
  ASSERT_EQ(next.Curves[0].X.size(), 101u);
  EXPECT_DOUBLE_EQ(next.Curves[0].X.back(), 0.5);
  // 2*t at the end time 0.5 gives 1.
  EXPECT_DOUBLE_EQ(next.Curves[0].Y.back(), 1.0);
  ASSERT_EQ(next.Curves[1].X.size(), 301u);
  EXPECT_DOUBLE_EQ(next.Curves[1].X.front(), 0.5);
  // t*t at the end time 3 gives 9. The expression takes the absolute time, not the time since the
  // interval began, which would give 6.25.
  EXPECT_NEAR(next.Curves[1].Y.back(), 9.0, 1e-12);

  // An expression that does not compile (from a model text): reported, no plot.
  Function->SheduleFunction[1] = "sin(";
  Form->miShowPlot->Click();
  // The first interval still compiles, yet no plot with that curve alone is made: one bad
  // expression drops the whole plot.
  EXPECT_EQ(forms::RecordedStaticPlots().size(), 2u);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_NE(Messages.Requests[0].Text.find("sin("), std::string::npos) << Messages.Requests[0].Text;
}

TEST_F(TimeFormTest, AFileChosenOutsideTheModelFolderIsCopiedIn) {
  const std::string folder = ModelFolder();
  Choose(model::tfFile);
  const std::string outside = Home.Dir + "/lift.txt";
  // Mixed line endings and bytes that are not plain text show that the copy is made byte for byte;
  // a copy in text mode or line by line could change them.
  const std::string bytes = "0 0\r\n1 2.5\n2 10\r\n\xff\x01 odd line\r\n";
  WriteFile(outside, bytes);
  const size_t before = Steps();
  EXPECT_TRUE(Form->FilenameEditAfterDialog(outside));
  // The function stores the bare name, since its data file is looked up in the model's folder,
  // while PathName keeps the full name that was chosen.
  EXPECT_EQ(Function->sFileName, "lift.txt");
  EXPECT_EQ(Form->PathName, outside);
  EXPECT_EQ(ReadFile(folder + "/lift.txt"), bytes);
  EXPECT_EQ(Steps(), before + 1);

  // A file inside the folder is taken as it is.
  const std::string inside = folder + "/drop.txt";
  WriteFile(inside, "0 1\n1 1\n");
  EXPECT_TRUE(Form->FilenameEditAfterDialog(inside));
  EXPECT_EQ(Function->sFileName, "drop.txt");
  // A file that does not exist is ignored.
  EXPECT_FALSE(Form->FilenameEditAfterDialog(Home.Dir + "/none.txt"));
  EXPECT_EQ(Function->sFileName, "drop.txt");
  EXPECT_EQ(MessagesShown(), 0);

  // Through the edit's button and the file dialog, which opens in the folder.
  const std::string other = Home.Dir + "/other.txt";
  WriteFile(other, "0 0\n1 1\n");
  std::vector<platform::TFileDialogRequest> asked;
  // The handler stands in for the dialog and answers at once with other.txt. It captures local
  // variables by reference, so the former handler is put back right after the click, before an
  // assertion could leave the test early.
  auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& R) {
    asked.push_back(R);
    return platform::TFileDialogAnswer{true, other, {other}, 1};
  });
  Form->FilenameEdit->ButtonClick();
  platform::SetFileDialogHandler(old);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].InitialDir, folder + "/");
  EXPECT_EQ(Function->sFileName, "other.txt");
  EXPECT_EQ(Form->FilenameEdit->Text(), "other.txt");
  EXPECT_TRUE(std::filesystem::exists(folder + "/other.txt"));
}

TEST_F(TimeFormTest, AFailedCopyIsReportedAndKeepsTheName) {
  const std::string folder = ModelFolder();
  Choose(model::tfFile);
  Function->sFileName = "old.txt";
  const size_t before = Steps();
  const std::string outside = Home.Dir + "/lift.txt";
  WriteFile(outside, "0 0\n1 1\n");
  // The copy cannot be written: a folder holds its name.
  std::filesystem::create_directories(folder + "/lift.txt");
  // The copy comes before the change of the name. When it fails, the function keeps "old.txt", no
  // undo step is added, and the message names both the source and the target.
  EXPECT_FALSE(Form->FilenameEditAfterDialog(outside));
  EXPECT_EQ(Function->sFileName, "old.txt");
  EXPECT_EQ(Steps(), before);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_NE(Messages.Requests[0].Text.find(outside), std::string::npos);
  EXPECT_NE(Messages.Requests[0].Text.find(folder + "/lift.txt"), std::string::npos);
}

TEST_F(TimeFormTest, TheFileIsTypedByNameAndPlottedWithItsFactor) {
  const std::string folder = ModelFolder();
  Choose(model::tfFile);
  // A typed name is trimmed and accepted although no such file exists yet; a missing file is
  // noticed when the plot is drawn.
  Type(Form, Form->FilenameEdit, " cam.txt ");
  EXPECT_EQ(Function->sFileName, "cam.txt");
  Type(Form, Form->edFactor, "2");
  EXPECT_EQ(Function->FileFactor, "2");
  // The factor is kept twice, as the text the user typed and as its value, which the plot uses.
  EXPECT_EQ(Function->nFileFactor, 2);

  // Missing, and one pair only: message 389 with the full name.
  Form->btnDrawFile->Click();
  // After the header just one pair is left, too few for a curve, so the result is the same message
  // as for the missing file.
  WriteFile(folder + "/cam.txt", "header\n1 3\n");
  Form->btnDrawFile->Click();
  ASSERT_EQ(MessagesShown(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Messages.Requests[i].Text, "Cannot create the file " + folder + "/cam.txt.");
  EXPECT_TRUE(forms::RecordedStaticPlots().empty());

  WriteFile(folder + "/cam.txt", "header\n0 1\n1 3\n2 -1\n");
  Form->btnDrawFile->Click();
  ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
  const forms::TStaticPlot& plot = forms::RecordedStaticPlots().back();
  EXPECT_EQ(plot.Caption, "Data file");
  ASSERT_EQ(plot.Curves.size(), 1u);
  EXPECT_EQ(plot.Curves[0].Caption, folder + "/cam.txt");
  EXPECT_EQ(plot.Curves[0].X, (std::vector<double>{0, 1, 2}));
  // The factor 2 applies to the values and not to the times: 1, 3 and -1 become 2, 6 and -2. The
  // header line is passed over.
  EXPECT_EQ(plot.Curves[0].Y, (std::vector<double>{2, 6, -2}));
}

// The program's graph window: the schedule's plot opens modally, owned by
// the form, with one curve per interval through the expression's values;
// the file's plot likewise, and a file with nothing to plot opens none.
TEST_F(TimeFormTest, ThePlotsOpenInTheGraphWindowWithTheirPoints) {
  const std::string folder = ModelFolder();
  TStaticPlotShots shots;
  Choose(model::tfSchedule);
  Function->SheduleFunction[0] = "0.2*t*t*t";
  // The name is set before the click, because the window opens and is captured during the click.
  shots.ShotName = "forms_time_schedule_plot";
  Form->btnVisualize->Click();
  ASSERT_EQ(shots.Shown.size(), 1u);
  const TShownPlot& plot = shots.Shown[0];
  EXPECT_EQ(plot.Caption, "Schedule");
  EXPECT_EQ(plot.Owner, Form);
  EXPECT_TRUE(plot.Static);
  EXPECT_EQ(plot.GraphsWidth, 2);
  EXPECT_FALSE(plot.Shot.empty());
  ASSERT_EQ(plot.Curves.size(), 2u);
  EXPECT_EQ(plot.Curves[0].Caption, "0.2*t*t*t");
  // 0.2 t^3 over [0, 1], then the constant 1 over [1, 2].
  EXPECT_NEAR(plot.Curves[0].At(1), 0.2, 1e-6);
  EXPECT_NEAR(plot.Curves[0].At(0.5), 0.025, 1e-6);
  EXPECT_NEAR(plot.Curves[0].At(0), 0, 1e-6);
  EXPECT_NEAR(plot.Curves[1].At(1.5), 1, 1e-6);
  EXPECT_NE(plot.Curves[0].Color, plot.Curves[1].Color) << "the default colours in turn";
  // With the window in use, the plots go there and not to the recorded list that the tests above
  // read.
  EXPECT_TRUE(forms::RecordedStaticPlots().empty());

  Choose(model::tfFile);
  Type(Form, Form->FilenameEdit, "cam.txt");
  Type(Form, Form->edFactor, "2");
  const int before = MessagesShown();
  Form->btnDrawFile->Click();
  EXPECT_EQ(MessagesShown(), before + 1) << "message 389 for the missing file";
  EXPECT_EQ(shots.Shown.size(), 1u) << "no window without points";
  WriteFile(folder + "/cam.txt", "header\n0 1\n1 3\n2 -1\n");
  shots.ShotName = "forms_time_file_plot";
  Form->btnDrawFile->Click();
  ASSERT_EQ(shots.Shown.size(), 2u);
  const TShownPlot& file = shots.Shown[1];
  EXPECT_EQ(file.Caption, "Data file");
  EXPECT_EQ(file.Owner, Form);
  ASSERT_EQ(file.Curves.size(), 1u);
  EXPECT_EQ(file.Curves[0].Caption, folder + "/cam.txt");
  // Small whole numbers are exact in float, so the points can be compared without a tolerance.
  EXPECT_EQ(file.Curves[0].X, (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(file.Curves[0].Y, (std::vector<float>{2, 6, -2}));
}

// The options follow their check boxes: the initial value can be edited once the curve is taken as
// a velocity, and the cycle delay once the curve is periodic.
TEST_F(TimeFormTest, TheCurveAndItsOptions) {
  Choose(model::tfCurve);
  EXPECT_EQ(Form->ceCurve->Text(), "Not defined");
  EXPECT_FALSE(Form->edInitialValue->Enabled());
  EXPECT_FALSE(Form->edCycleDelay->Enabled());
  // Without a curve editor the curve stays as it is.
  const size_t before = Steps();
  Form->ceCurve->ButtonClick();
  EXPECT_EQ(Steps(), before);
  // The curve editor is a replaceable function. This one fills the curve with the points (0, 0),
  // (1, 1) and (2, 4) and returns true, which makes the form take the curve over with one undo
  // step.
  forms::EditTimeFunctionCurve = [](forms::TDataForm*, const std::string&, curves::TCustomContinuum& Curve) {
    Curve.Clear();
    for (double x : {0.0, 1.0, 2.0}) Curve.Add(new curves::TCurve(x, x * x));
    return true;
  };
  Form->ceCurve->ButtonClick();
  EXPECT_EQ(Function->Curve.Count(), 3);
  EXPECT_EQ(Form->ceCurve->Text(), "Curve of 3 points");
  EXPECT_EQ(Steps(), before + 1);

  Form->chkAsVelocity->Click();
  EXPECT_TRUE(Function->AsVelocity);
  EXPECT_TRUE(Form->edInitialValue->Enabled());
  Type(Form, Form->edInitialValue, "2*3");
  EXPECT_EQ(Function->InitialValueStr, "2*3");
  EXPECT_EQ(Function->InitialValue, 6);
  Form->chkPeriodic->Click();
  EXPECT_TRUE(Function->Periodic);
  EXPECT_TRUE(Form->edCycleDelay->Enabled());
  Type(Form, Form->edCycleDelay, "(");
  EXPECT_EQ(Function->CycleDelayStr, "0");
  // The four steps are the curve, the velocity option, the initial value and the periodic option.
  // The refused "(" leaves the delay at "0" and adds none.
  EXPECT_EQ(Steps(), before + 4);
}

TEST_F(TimeFormTest, PicturesOfTheFivePages) {
  // The panel is moved onto the time form itself, so that rendering this form alone shows its
  // pages.
  Form->PanelData->SetParent(Form);
  Form->SetBounds(0, 0, 380, 330);
  Form->SetCaption("Time function");
  // The order must follow the numbers of the kinds, since the same index picks the radio button
  // and the name of the picture.
  const char* names[5] = {"expression", "external", "schedule", "file", "curve"};
  for (int kind = 0; kind < 5; ++kind) {
    Choose(kind);
    const std::string path = ui::testing::RenderToPng(*Form, std::string("forms_time_") + names[kind]);
    ASSERT_FALSE(path.empty());
    // A lower limit on the size is the whole check: it catches an empty or broken file, not a
    // wrong picture.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
}

}  // namespace
}  // namespace zq::testing
