// The expression dialog: inserting from buttons and names, the name lists
// by kind, checking with the caret at the error, accepting and cancelling.

#include <QPlainTextEdit>
#include <filesystem>

#include "expr/ExpressionVerify.h"
#include "expr/ZQFunctions.h"
#include "forms/ExpressionDialog.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/ui/Responder.h"

namespace zq::testing {
namespace {

using forms::TSimpleEditForm;
using forms::TTextEditState;

// Texts are given as {text, caret, selection length}. Shift moves the caret from the end of what
// was inserted: "sin()" put into "a+" at 2 would end at 7, and -1 brings the caret back to 6,
// between the brackets.
struct TInsertCase {
  const char* What;
  TTextEditState Before;
  const char* Insert;
  forms::TInsertMode Mode;
  int Shift;
  TTextEditState After;
};

// Each row runs InsertIntoText on a copy of its Before state. With a selection the mode decides
// what becomes of it: a function takes it between its brackets, an operator goes before it and
// brackets it, and a replacement drops it. A wrapped selection leaves the caret behind the closing
// bracket, so "1+k" with k selected ends at 8 in spite of the shift of -1.
TEST(ExpressionInsertTest, InsertsByMode) {
  const TInsertCase cases[] = {
      {"at the caret, between the brackets", {"a+", 2, 0}, "sin()", forms::imFunction, -1, {"a+sin()", 6, 0}},
      {"an operator at the caret", {"ab", 1, 0}, "*", forms::imOperator, 0, {"a*b", 2, 0}},
      {"a function around the selection", {"1+k", 2, 1}, "sin()", forms::imFunction, -1, {"1+sin(k)", 8, 0}},
      {"an operator before the selection", {"2k", 1, 1}, "+", forms::imOperator, 0, {"2+(k)", 5, 0}},
      {"a replacing button", {"2*k", 2, 1}, "sqr()", forms::imReplace, 0, {"2*sqr()", 7, 0}},
      {"a name over the selection", {"x+y", 0, 1}, "lever", forms::imReplace, 0, {"lever+y", 5, 0}},
  };
  for (const TInsertCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTextEditState s = c.Before;
    forms::InsertIntoText(s, c.Insert, c.Mode, c.Shift);
    EXPECT_EQ(s.Text, c.After.Text);
    EXPECT_EQ(s.SelStart, c.After.SelStart);
    // An insertion has to leave a bare caret, otherwise the next button would act on a leftover
    // selection.
    EXPECT_EQ(s.SelLength, 0);
  }
  // Error carets count two characters per line break before the line.
  EXPECT_EQ(forms::ErrorCaretPosition({"a=1;", "b=2*"}, 6), 8);
  // Position 4 is still the end of the four-character first line, so nothing is added, while 6
  // falls into the second line and becomes 8.
  EXPECT_EQ(forms::ErrorCaretPosition({"a=1;", "b=2*"}, 4), 4);
  // A position past the text is held at its end: 4 characters, 2 for the break and 4 more make 10.
  EXPECT_EQ(forms::ErrorCaretPosition({"a=1;", "b=2*"}, 40), 10);
  EXPECT_EQ(forms::ErrorCaretPosition({"k/2"}, 1), 1);
}

class ExpressionDialogTest : public FormsTest {
 protected:
  // The function registry has to be filled before a dialog lists functions or checks an
  // expression. The two identifiers are appended in this order, which the expected name lists rely
  // on; one carries a comment and one does not, so both forms of label appear.
  void SetUp() override {
    FormsTest::SetUp();
    expr::InitZQFunctions();
    Model.IdentifierList->AddIdentifier("mass", 2.0, true, model::posLast, "of the arm");
    Model.IdentifierList->AddIdentifier("k", 10.0, true, model::posLast, "");
  }
  void TearDown() override {
    expr::FreeZQFunctions();
    // The hook is static and would outlive the test that installs it, so it is emptied here for
    // whatever runs next.
    forms::TDataForm::ExpressionDialog = nullptr;
    FormsTest::TearDown();
  }
  // Collects the captions of the top-level nodes in display order; child nodes are left out.
  std::vector<std::string> Roots(TSimpleEditForm& D) {
    std::vector<std::string> r;
    for (int i = 0; i < D.TreeView->Count(); ++i) r.push_back(D.TreeView->Roots(i)->Text());
    return r;
  }
  // Changes only the selection and writes the text back as it was read. Start counts from 0, and a
  // Length of 0 sets a bare caret.
  void Select(TSimpleEditForm& D, int Start, int Length) {
    TTextEditState s = D.EditorState();
    s.SelStart = Start;
    s.SelLength = Length;
    D.SetEditorState(s);
  }
};

// The list for a kind starts with the variables that kind allows, and the model's identifiers
// follow in their own order. Here three variables fill places 0 to 2, so "mass" comes at 3.
TEST_F(ExpressionDialogTest, TheNameListsFollowTheKind) {
  TSimpleEditForm d(Editor);
  d.SetExpressionType(base::etBFrcExpression);
  d.SetZqSimpleObject(&Model);
  ASSERT_EQ(d.cbDataType->Items().Count(), 3);
  std::vector<std::string> roots = Roots(d);
  // This must stop the test, since the lines below index the vector directly.
  ASSERT_GE(roots.size(), 5u);
  EXPECT_EQ(roots[0], "t (time)");
  EXPECT_EQ(roots[1], "x (coordinate/length)");
  EXPECT_EQ(roots[2], "v (velocity)");
  EXPECT_EQ(roots[3], "mass(of the arm)");
  EXPECT_EQ(roots[4], "k");

  // The functions end with the registry's model functions, last first.
  d.cbDataType->SetItemIndex(1);
  // The handler is called by hand so that the tree is refilled for the new index before it is
  // read.
  d.cbDataTypeChange(d.cbDataType);
  EXPECT_EQ(d.DataType(), forms::eltSTFunction);
  roots = Roots(d);
  // "sin()" to "arccos()" take places 0 to 12, so the registry's functions start at 13.
  ASSERT_GE(roots.size(), 13u);
  EXPECT_EQ(roots[0], "sin()");
  EXPECT_EQ(roots[12], "arccos()");
  EXPECT_EQ(std::vector<std::string>(roots.begin() + 13, roots.end()),
            (std::vector<std::string>{"bodyinertia", "arctan2", "max", "min", "if", "step"}));

  // A time function also offers the model's variables.
  TSimpleEditForm timeDialog(Editor);
  // No model is set here: the number of lists depends on the kind alone.
  timeDialog.SetExpressionType(base::etTimeFunction);
  EXPECT_EQ(timeDialog.cbDataType->Items().Count(), 4);
}

TEST_F(ExpressionDialogTest, ButtonsAndNamesGoIntoTheText) {
  TSimpleEditForm d(Editor);
  d.SetExpressionType(base::etConstant);
  d.SetZqSimpleObject(&Model);
  d.SetExpression("2*k");
  Select(d, 2, 1);
  d.BtnClick(d.Buttons[5]);  // sin
  EXPECT_EQ(d.Expression(), "2*sin(k)");
  // In "2*sin(k)" the k stands at index 6. The plus button treats it as an operator's selection
  // and makes "+(k)" of it.
  Select(d, 6, 1);
  d.BtnClick(d.Buttons[0]);  // plus
  EXPECT_EQ(d.Expression(), "2*sin(+(k))");
  Select(d, 0, 1);
  d.BtnClick(d.Buttons[14]);  // sqr replaces
  EXPECT_EQ(d.Expression(), "sqr()*sin(+(k))");

  // The calculator's value goes in at the caret.
  d.SetExpression("2*");
  Select(d, 2, 0);
  // The value is written with eight decimals, so a third becomes 0.33333333.
  d.RxCalcEdit->SetValue(1.0 / 3.0);
  d.RxCalcEditExit(d.RxCalcEdit);
  EXPECT_EQ(d.Expression(), "2*0.33333333");
  EXPECT_EQ(d.RxCalcEdit->Width(), d.RxCalcEdit->ButtonWidth() + 4);

  // A double click on an identifier inserts its name without the comment.
  d.SetExpression("");
  // For a constant no variables come before the identifiers, so the first root is "mass(of the
  // arm)".
  d.TreeView->SetSelected(d.TreeView->Roots(0));
  d.TreeViewDblClick(d.TreeView);
  EXPECT_EQ(d.Expression(), "mass");
  // A model function inserts its call template.
  d.cbDataType->SetItemIndex(1);
  d.cbDataTypeChange(d.cbDataType);
  d.SetExpression("");
  // The last root is "step", as the registry's functions are listed last first. The expected text
  // is read from the registry, so a changed template does not break the test.
  d.TreeView->SetSelected(d.TreeView->Roots(d.TreeView->Count() - 1));
  d.TreeViewDblClick(d.TreeView);
  EXPECT_EQ(d.Expression(), expr::FindBuiltinFunction("step")->FunctionTemplate());
}

// SetExpression breaks the text after each semicolon. Expression() keeps those breaks, while
// JoinedLines() takes them out and gives back the text that was set.
TEST_F(ExpressionDialogTest, AListOfAssignmentsShowsOneLineEach) {
  TSimpleEditForm d(Editor);
  d.SetExpression("a=1;b=2");
  EXPECT_EQ(d.RichEdit->Editor()->blockCount(), 2);
  EXPECT_EQ(d.Expression(), "a=1;\nb=2");
  EXPECT_EQ(d.JoinedLines(), "a=1;b=2");
}

TEST_F(ExpressionDialogTest, AFailedCheckPutsTheCaretAtTheError) {
  TSimpleEditForm d(Editor);
  d.SetExpressionType(base::etParGoExpression);
  d.SetZqSimpleObject(&Model);
  // The bracket left open is in the second assignment, so one line break lies before the error.
  const std::string text = "_a=p1;_b=2*(p2";
  d.SetExpression(text);
  EXPECT_FALSE(d.btnVerifyClick(d.btnVerify));
  // Closing is refused as well, and without a second message: the count below is still one.
  EXPECT_FALSE(d.CanClose());
  EXPECT_EQ(MessagesShown(), 1);
  // Where the checker places the error in the joined text.
  int p = -1;
  // A model of its own takes the comparison checks, so they do not touch the one the dialog uses.
  model::TZQMBSObject other;
  expr::VerifyExpression(text, base::etParGoExpression, &other, p, false);
  Messages.Requests.clear();
  int reported = -1;
  expr::VerifyExpression(text, base::etParGoExpression, &other, reported, true);
  ASSERT_GE(reported, 5);
  // The dialog's own count takes the line break as two characters. An error reported at 12 would
  // give 14 here and 13 in the editor.
  EXPECT_EQ(d.LastErrorCaret(), reported + 2);
  // In the editor the line break is one character.
  EXPECT_EQ(d.EditorState().SelStart, reported + 1);

  // A check that passes is confirmed by a message.
  Messages.Requests.clear();
  d.SetExpression("_a=p1;_b=2*p2");
  EXPECT_TRUE(d.btnVerifyClick(d.btnVerify));
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "No errors found.");
}

// Checking "2*span" makes an identifier of the unknown name, tells the model's listener once and
// refills the tree, where the appended name comes last.
TEST_F(ExpressionDialogTest, NewNamesAreAnnouncedAndListed) {
  int announced = 0;
  Model.OnAddNewIdentifiers = [&](TObject*) { ++announced; };
  TSimpleEditForm d(Editor);
  d.SetExpressionType(base::etConstant);
  d.SetZqSimpleObject(&Model);
  d.SetExpression("2*span");
  EXPECT_TRUE(d.btnVerifyClick(nullptr));
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(Roots(d).back(), "span");
  // The list of new names is emptied once they are announced, so a later check does not announce
  // them again.
  EXPECT_EQ(Model.IdentifierList->NewIdentifiers.Count(), 0);
}

// Only the accept button after a passing check answers OK: a cancelled
// dialog leaves the edit's text alone.
TEST_F(ExpressionDialogTest, AcceptAnswersOkAndCancelAnswersCancel) {
  forms::InstallExpressionDialog();
  ui::TScriptedResponder responder;
  auto* form = new TJointPointForm(Editor);
  form->ReplaceCurrentData(Joint);
  form->SetUnDoCopy(Joint);
  base::TZqEdit* x = form->Edits[0];
  x->SetText("1");
  // Entering keeps "1" as the text that a later exit compares with.
  x->OnEnter(x);

  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& d = dynamic_cast<TSimpleEditForm&>(F);
    d.SetExpression("2*k");
    d.btnVerify->Click();  // passes, confirmed
    d.SetExpression("2*(k");
    d.Button2->Click();
  });
  // Answers the message that confirms the passing check inside the scripted dialog.
  responder.AnswerMessage(ui::mrOk);
  x->OnButtonClick(x);
  EXPECT_EQ(x->Text(), "1");
  EXPECT_TRUE(Editor->Steps.empty());

  responder.OnModalForm([](ui::TCustomForm& F) {
    auto& d = dynamic_cast<TSimpleEditForm&>(F);
    // The dialog opens with the edit's text, still the one from before the cancelled run.
    EXPECT_EQ(d.Expression(), "1");
    d.SetExpression("k/4");  // a constant takes no division
    d.Button1->Click();       // refused: the dialog stays
    // A modal result of 0 means the dialog has not been closed, so the same script can correct the
    // text and click again.
    EXPECT_EQ(F.ModalResult(), 0);
    d.SetExpression("0.5*k");
    d.Button1->Click();
  });
  x->OnButtonClick(x);
  EXPECT_EQ(x->Text(), "0.5*k");
  // The accepted text goes through the edit's exit check and from there into the joint, as one
  // undo step.
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), "0.5*k");
  EXPECT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(responder.UnansweredForms, 0);
}

// Draws the dialog once for each entry of the kind selector, so an added list is covered without a
// change here. The size limit only tells a drawn picture from an empty file.
TEST_F(ExpressionDialogTest, PicturesOfEachNameList) {
  TSimpleEditForm d(Editor);
  d.SetExpressionType(base::etTimeFunction);
  d.SetZqSimpleObject(&Model);
  d.SetExpression("mass*sin(t)");
  for (int i = 0; i < d.cbDataType->Items().Count(); ++i) {
    d.cbDataType->SetItemIndex(i);
    d.cbDataTypeChange(d.cbDataType);
    const std::string path = ui::testing::RenderToPng(d, "forms_expression_dialog_" + std::to_string(i));
    ASSERT_FALSE(path.empty());
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
}

}  // namespace
}  // namespace zq::testing
