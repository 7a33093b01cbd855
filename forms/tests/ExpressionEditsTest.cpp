// Expression edits of the editor forms: checked on leaving, refused texts
// never reach the element, keys, value hints, names, the dialog and the
// identifier menu.

#include "expr/ExpressionVerify.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/ui/ComCtrls.h"

namespace zq::testing {
namespace {

// The forms under test follow one path: entering an edit keeps its text, leaving it runs the
// check, and the verdict stays in the global IdentifierCheckResult. The form stores the text in
// the joint only when that code is 0 and the text differs from the entry text, and then reports
// the change, which becomes an undo step in Editor. Some tests call the handlers directly, others
// go through real focus and keys.
class ExpressionEditsTest : public FormsTest {
 protected:
  // Kind decides how the three edits are checked. Editor owns the form and deletes it in TearDown,
  // so tests do not free it.
  TJointPointForm* MakeForm(base::TExpressionType Kind = base::etConstant) {
    auto* form = new TJointPointForm(Editor, Kind);
    form->ReplaceCurrentData(Joint);
    form->SetUnDoCopy(Joint);
    return form;
  }
};

TEST_F(ExpressionEditsTest, LeavingAnUnchangedEditMarksNothing) {
  TJointPointForm* form = MakeForm();
  base::TZqEdit* x = form->Edits[0];
  // Set before the enter handler, so "1" is the entry text itself and the exit sees no change,
  // whatever the joint holds.
  x->SetText("1");
  form->edExprEnter(x);
  form->edConstExprExit(x);
  EXPECT_EQ(expr::IdentifierCheckResult.Code, 0);
  EXPECT_EQ(form->ModifiedControl(), nullptr);
  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_EQ(MessagesShown(), 0);
}

// Enter stores the text as the entry text, so the exit that follows finds
// it unchanged: one step for one change, through real keys and focus.
TEST_F(ExpressionEditsTest, EnterThenTabInAChangedValidEditRecordsOneStep) {
  TJointPointForm* form = MakeForm();
  // Without a parent the form is a window of its own and can be activated, which real focus and
  // keys need.
  form->SetParent(nullptr);
  ui::testing::ShowAndActivate(*form);
  base::TZqEdit* x = form->Edits[0];
  ui::testing::FocusControl(*x);
  x->SelectAll();
  ui::testing::TypeText(*x, "0.75");
  ui::testing::PressKey(*x, ui::VK_RETURN);
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), "0.75");
  // Return has already stored the text. The Tab below runs the exit handler again, and without the
  // renewed entry text it would record a second step.
  EXPECT_EQ(Editor->Steps.size(), 1u);
  ui::testing::PressKey(*x, ui::VK_TAB);
  // Lets the queued focus events run before the focus is looked at.
  ui::testing::Settle();
  EXPECT_FALSE(x->Focused());
  EXPECT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(MessagesShown(), 0);
}

TEST_F(ExpressionEditsTest, ARefusedTextNeverReachesTheElement) {
  TJointPointForm* form = MakeForm();
  form->SetParent(nullptr);
  ui::testing::ShowAndActivate(*form);
  base::TZqEdit* x = form->Edits[0];
  // Kept to show that the refusal code stops the form before it writes to the joint.
  const std::string before = Joint->GetAttachmentPoint(1, 1);
  ui::testing::FocusControl(*x);
  x->SelectAll();
  // A constant is a polynomial in identifiers: no division.
  ui::testing::TypeText(*x, "k/2");
  ui::testing::PressKey(*x, ui::VK_TAB);
  ui::testing::Settle();
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), before);
  EXPECT_TRUE(Editor->Steps.empty());
  EXPECT_EQ(MessagesShown(), 1);
  // The focus came back to the refused edit, its text kept for correction.
  EXPECT_TRUE(x->Focused());
  EXPECT_EQ(x->Text(), "k/2");
}

TEST_F(ExpressionEditsTest, ARefusedTextOnAHiddenPageOrAClosingFormIsCleared) {
  // The editor is shown so that the edit's page is hidden only because another page is active.
  ui::testing::ShowAndActivate(*Editor);
  TJointPointForm* form = MakeForm(base::etTimeFunction);
  auto* pages = new ui::TPageControl(form);
  pages->SetParent(form->PanelData);
  auto* shown = new ui::TTabSheet(form);
  shown->SetPageControl(pages);
  auto* hidden = new ui::TTabSheet(form);
  hidden->SetPageControl(pages);
  form->PanelData->SetParent(Editor);
  base::TZqEdit* y = form->Edits[1];
  y->SetParent(hidden);
  pages->SetActivePage(shown);
  ui::testing::Settle();

  form->edExprEnter(y);
  y->SetText("sin(");
  form->edTFuncExit(y);
  // An edit on a hidden page cannot take the focus back for correction, so its text is emptied
  // instead of being kept as "k/2" is in the test above.
  EXPECT_EQ(y->Text(), "");
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_TRUE(Editor->Steps.empty());

  // A constant edit of a closing form is cleared as well.
  TJointPointForm* closing = MakeForm();
  closing->PanelData->SetParent(Editor);
  ui::testing::Settle();
  // Marks the form as closing without destroying it, so the edit can still be read after the exit.
  closing->SetDestroying(true);
  base::TZqEdit* z = closing->Edits[2];
  closing->edExprEnter(z);
  // Two names without an operator between them are not an expression.
  z->SetText("a b");
  closing->edConstExprExit(z);
  EXPECT_EQ(z->Text(), "");
  EXPECT_EQ(MessagesShown(), 2);
  // The panels go back to their own forms before TearDown, so none is still a child of the editor
  // when that is deleted.
  form->PanelData->SetParent(form);
  closing->PanelData->SetParent(closing);
}

TEST_F(ExpressionEditsTest, NumericEditsTakeOnlyNumbers) {
  TJointPointForm* form = MakeForm(base::etNumeric);
  base::TZqEdit* x = form->Edits[0];
  form->edExprEnter(x);
  x->SetText("k");
  form->edNumericExprExit(x);
  // Code 1 stands for a refusal and 0 for a pass; the form stores nothing while it is 1.
  EXPECT_EQ(expr::IdentifierCheckResult.Code, 1);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "k is not a number.");
  EXPECT_TRUE(Editor->Steps.empty());

  // The number is stored as typed, exponent included, and is not rewritten as 0.0015. The edit is
  // not entered again, so the change is still measured against the first entry text.
  x->SetText("1.5e-3");
  form->edNumericExprExit(x);
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), "1.5e-3");
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

// After a refusal in one edit, emptying another is a change that passes.
TEST_F(ExpressionEditsTest, AnEmptiedEditIsStoredAfterAnEarlierRefusal) {
  // Set before the form is made, so the second edit is loaded with "4" and emptying it is a real
  // change.
  Joint->SetAttachmentPoint(1, 2, "4");
  TJointPointForm* form = MakeForm(base::etNumeric);
  base::TZqEdit* x = form->Edits[0];
  form->edExprEnter(x);
  x->SetText("k");
  form->edNumericExprExit(x);
  // The test has a point only if a refusal is still on record when the second edit is left.
  ASSERT_EQ(expr::IdentifierCheckResult.Code, 1);

  base::TZqEdit* y = form->Edits[1];
  form->edExprEnter(y);
  y->SetText("");
  form->edNumericExprExit(y);
  // An empty text has to reset the code too. With the 1 of the first edit left in place, the form
  // would return early and the joint would keep "4".
  EXPECT_EQ(expr::IdentifierCheckResult.Code, 0);
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 2), "");
}

// A name the model does not know is added during the exit check. The model's listener and the
// form's own are told once each, and the expression is stored in the same exit.
TEST_F(ExpressionEditsTest, NewNamesBecomeIdentifiersAndAreAnnounced) {
  int announced = 0, formAnnounced = 0;
  Model.OnAddNewIdentifiers = [&](TObject*) { ++announced; };
  TJointPointForm* form = MakeForm();
  form->onAddIdentifiers = [&] { ++formAnnounced; };
  base::TZqEdit* x = form->Edits[0];
  form->edExprEnter(x);
  x->SetText("2*lever");
  form->edConstExprExit(x);
  EXPECT_NE(Model.IdentifierList->FindByName("lever"), nullptr);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(formAnnounced, 1);
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), "2*lever");
}

TEST_F(ExpressionEditsTest, CopiedExpressionsTakeTheValuesOfTheirSourceModel) {
  model::TZQMBSObject source;
  source.IdentifierList->AddIdentifier("span", 2.5, true, model::posLast, "");
  // "span" exists only in the source model. The check creates it in Model with the source's value,
  // 2.5.
  ASSERT_TRUE(forms::CheckDataFormExpression("span*3", base::etConstant, &Model, &source, false));
  model::TIdentifier* made = Model.IdentifierList->FindByName("span");
  ASSERT_NE(made, nullptr);
  EXPECT_DOUBLE_EQ(made->Value(), 2.5);
}

struct TNameCase {
  const char* Text;
  bool Accepted;
};

// Refused are names that start with a digit or an underscore, names with a space, and names that
// expressions already use, such as the time t and the function if. "x" passes although some
// expression kinds know it as a variable.
TEST_F(ExpressionEditsTest, NameEditsAcceptIdentifierNamesOnly) {
  TJointPointForm* form = MakeForm();
  auto* name = new ui::TEdit(form);
  name->SetParent(form->PanelData);
  form->WireFunctionNameEdit(name);
  const TNameCase cases[] = {{"t", false},    {"1abc", false}, {"_abc", false}, {"Begin", false},
                             {"if", false},   {"a b", false},  {"Lever_2", true}, {"x", true}};
  for (const TNameCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const int before = MessagesShown();
    // 7 is neither of the expected codes, so the handler has to write its verdict for each row and
    // cannot pass on the one before.
    expr::IdentifierCheckResult.Code = 7;
    name->SetText(c.Text);
    form->edFunctionNameExit(name);
    EXPECT_EQ(expr::IdentifierCheckResult.Code, c.Accepted ? 0 : 1);
    EXPECT_EQ(MessagesShown() - before, c.Accepted ? 0 : 1);
    if (!c.Accepted) EXPECT_NE(Messages.Requests.back().Text.find(c.Text), std::string::npos);
  }
}

TEST_F(ExpressionEditsTest, TheHintShowsTheValueAndKeepsItsOwnText) {
  Model.IdentifierList->AddIdentifier("a", 1.0, true, model::posLast, "");
  // This kind takes a division, which a plain constant refuses.
  TJointPointForm* form = MakeForm(base::etAdvancedConst);
  base::TZqEdit* x = form->Edits[0];
  x->SetHint("X of the first point");
  form->edExprEnter(x);
  x->SetText("a/2");
  form->edConstExprExit(x);
  EXPECT_TRUE(x->ShowHint);
  EXPECT_EQ(x->Hint(), "X of the first point\n\rValues = 0.5");

  // A second value replaces the first line of value in the hint; it is not added below it. The
  // third is shown with six digits.
  x->SetText("a/3");
  form->edConstExprExit(x);
  EXPECT_EQ(x->Hint(), "X of the first point\n\rValues = 0.333333");

  // An edit without a hint of its own shows the value line alone.
  base::TZqEdit* y = form->Edits[1];
  y->SetText("4*a");
  form->SetCExprHint(y);
  EXPECT_EQ(y->Hint(), "Values = 4");
  // The hint now holds only "Values = 4". That line must not be taken for the edit's own text, or
  // the next hint would carry both values.
  y->SetText("5");
  form->SetCExprHint(y);
  EXPECT_EQ(y->Hint(), "Values = 5");
}

TEST_F(ExpressionEditsTest, KeysUndoTheEdit) {
  TJointPointForm* form = MakeForm();
  form->SetParent(nullptr);
  ui::testing::ShowAndActivate(*form);
  base::TZqEdit* x = form->Edits[0];
  x->SetText("a");
  ui::testing::FocusControl(*x);
  // Puts the caret behind the "a", so the typed digit makes "a1" and one undo brings back "a".
  x->SetSelStart(1);
  ui::testing::TypeText(*x, "1");
  uint16_t key = 'Z';
  form->EdCExprKeyDown(x, key, ui::TShiftState{ui::ssCtrl});
  EXPECT_EQ(x->Text(), "a");
  ui::testing::TypeText(*x, "2");
  // The key is passed by reference and a handler may change it, so it is set anew before each
  // call.
  key = ui::VK_BACK;
  form->EdTExprKeyDown(x, key, ui::TShiftState{ui::ssAlt});
  EXPECT_EQ(x->Text(), "a");
  // Ctrl+Z is the constant edits' only.
  ui::testing::TypeText(*x, "3");
  key = 'Z';
  form->EdTExprKeyDown(x, key, ui::TShiftState{ui::ssCtrl});
  EXPECT_EQ(x->Text(), "a3");
}

TEST_F(ExpressionEditsTest, TheDialogEditsTheTextAndRunsTheExitCheck) {
  std::string shownText;
  model::TZQCustomObject* shownModel = nullptr;
  // Stands in for the dialog: Text comes in as the edit's text and goes out as the new one, and
  // true means accepted.
  forms::TDataForm::ExpressionDialog = [&](forms::TDataForm*, base::TZqEdit* Edit, model::TZQCustomObject* M,
                                           std::string& Text) {
    shownText = Text;
    shownModel = M;
    EXPECT_FALSE(Edit->ReadOnly());
    Text = "0.125";
    return true;
  };
  TJointPointForm* form = MakeForm();
  base::TZqEdit* x = form->Edits[0];
  x->SetText("0");
  x->OnEnter(x);
  x->OnButtonClick(x);
  EXPECT_EQ(shownText, "0");
  EXPECT_EQ(shownModel, &Model);
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 1), "0.125");
  EXPECT_EQ(Editor->Steps.size(), 1u);

  // A read-only edit opens nothing.
  shownText.clear();
  // shownText was emptied just before, so it stays empty only if the double click does not reach
  // the hook.
  x->SetReadOnly(true);
  x->OnDblClick(x);
  EXPECT_EQ(shownText, "");
  // This fixture does not reset the hook itself, and the lambda refers to locals of this test, so
  // it has to go before they do.
  forms::TDataForm::ExpressionDialog = nullptr;
}

// The hook sees the menu before it is shown and writes down each group as caption and tag,
// followed by its names. Variables such as x and t and functions such as sin are left out, so
// "stiffness*x+sin(t)" lists one name.
TEST_F(ExpressionEditsTest, TheMenuListsTheIdentifiersOfTheText) {
  TJointPointForm* form = MakeForm();
  std::vector<std::string> listed;
  form->OnPopupIdentifierMenu = [&](ui::TPopupMenu* Menu) {
    listed.clear();
    for (int i = 0; i < Menu->Items()->Count(); ++i) {
      ui::TMenuItem* group = Menu->Items()->Items(i);
      listed.push_back(group->Caption() + ":" + std::to_string(group->Tag));
      for (int k = 0; k < group->Count(); ++k) listed.push_back(group->Items(k)->Caption());
    }
  };
  form->ShowIdentifierMenu("stiffness*x+sin(t)");
  EXPECT_EQ(listed, (std::vector<std::string>{"Identifiers:1001", "stiffness"}));
  // Clicking a name passes it to the editor's FindIdentifier.
  form->PopUpMenu->Items()->Items(0)->Items(0)->Click();
  EXPECT_EQ(Editor->Found, std::vector<std::string>{"stiffness"});

  // A descendant's own item stays; the names are replaced.
  auto* own = new ui::TMenuItem(form->PopUpMenu);
  own->SetCaption("Own");
  own->Tag = 5;
  form->PopUpMenu->Items()->Insert(0, own);
  // A quoted name is listed without its quotes and may hold a space.
  form->ShowIdentifierMenu("\"Body 1\"+m*P1");
  EXPECT_EQ(listed, (std::vector<std::string>{"Own:5", "Identifiers:1001", "Body 1", "m"}));

  // Only standard variables and functions, and nothing of the form's own:
  // the menu goes.
  form->PopUpMenu->Items()->Remove(own);
  delete own;
  listed.clear();
  form->ShowIdentifierMenu("t*v+cos(p)");
  // With nothing to list, the form drops the menu object itself, so code that uses PopUpMenu has
  // to expect null.
  EXPECT_EQ(form->PopUpMenu, nullptr);
  EXPECT_TRUE(listed.empty());

  // A right click on the edit asks for the menu.
  base::TZqEdit* x = form->Edits[0];
  x->SetText("gap+x");
  x->OnMouseDown(x, ui::mbRight, ui::TShiftState{ui::ssRight}, 2, 2);
  // The menu dropped above is built again on the next request.
  EXPECT_EQ(listed, (std::vector<std::string>{"Identifiers:1001", "gap"}));
}

// The focus stays in the edit, so no exit would run by itself. DoTabChanging has to check and
// store the pending text before the page changes.
TEST_F(ExpressionEditsTest, ATabChangeChecksThePendingEdit) {
  TJointPointForm* form = MakeForm();
  form->SetParent(nullptr);
  ui::testing::ShowAndActivate(*form);
  base::TZqEdit* z = form->Edits[2];
  ui::testing::FocusControl(*z);
  z->SelectAll();
  ui::testing::TypeText(*z, "3");
  form->DoTabChanging();
  EXPECT_EQ(Joint->GetAttachmentPoint(1, 3), "3");
  EXPECT_EQ(Editor->Steps.size(), 1u);
}

}  // namespace
}  // namespace zq::testing
