/*
 * Runs the modal editor in which one expression is typed or assembled from buttons and a tree of
 * names, then checked and handed back to the edit it came from. The hook at the end loads the
 * text, then the kind, then the model; the model step reads the kind to choose variables and fills
 * the lists behind the tree. Buttons, calculator and tree meet in InsertText, which copies the
 * editor into a TTextEditState, has it changed and writes it back. Accepting repeats the check,
 * and a refusal leaves the dialog open, with the caret at the error when its position is known.
 */
#include "forms/ExpressionDialog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/ZQComps.h"
#include "expr/ExpressionVerify.h"
#include "expr/ZQFunctions.h"
#include "forms/DataForm.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ArrowOnly.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::forms {

namespace {

// One row per speed button. The position counts too: row i becomes the button with Tag i + 1, and
// BtnClick takes both the row and the caret shift from that Tag, so moving a row changes
// behaviour.
struct TButtonSpec {
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Text;
  TInsertMode Mode;
};

// By Tag 1..16.
const TButtonSpec ButtonSpecs[16] = {
    {"btnPlus", "+", "Операция сложения", "+", imOperator},
    {"btnMinus", "-", "Операция вычитания", "-", imOperator},
    {"btnMult", "*", "Операция умножения", "*", imOperator},
    {"btnDiv", "/", "Операция деления", "/", imOperator},
    {"btnBrackets", "( )", "Скобки", "()", imFunction},
    {"btnSin", "sin", "Функция : синус", "sin()", imFunction},
    {"btnCos", "cos", "Функция : косинус", "cos()", imFunction},
    {"btnAbs", "abs", "Функция : абсолютное значение", "abs()", imFunction},
    {"btnPow", "pow", "Функция : возведение в степень", "^()", imFunction},
    {"btnSign", "sign", "Функция : знак (+1,-1)", "sign()", imFunction},
    {"btnLn", "ln", "Функция : натуральный логарифм", "ln()", imFunction},
    {"btnExp", "exp", "Функция : экспонента", "exp()", imFunction},
    {"BtnHeavi", "H", "Функция Хевисайда", "heavi()", imFunction},
    {"btnSqrt", "sqrt", "Функция : квадратный корень", "sqrt()", imFunction},
    {"SpeedButton1", "sqr", "Функция : возведение в квадрат", "sqr()", imReplace},
    {"btnPi", "pi", "Число 3.1415926536", "pi", imReplace},
};

// Caption numbers indexed by the value of TExprListType, so their order has to follow the enum:
// eltBody is 2 and takes 701.
const int ListTextNumbers[8] = {736, 1462, 701, 1463, 40260, 992, 1464, 702};

// Gives "m(mass)" for the name "m" with the comment "mass", and the bare name when there is no
// comment. TreeViewDblClick relies on this form: it cuts at the first bracket to get the name
// back.
std::string WithComment(const std::string& Name, const std::string& Comment) {
  return Comment.empty() ? Name : Name + "(" + Comment + ")";
}

}  // namespace

// Builds the controls and fills FunctionList, the one list that needs no model. Functions
// registered after this point do not appear in a dialog already built. The other lists wait for
// SetZqSimpleObject.
TSimpleEditForm::TSimpleEditForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("SimpleEditForm");
  SetCaption("Редактирование выражения");
  SetClientSize(561, 377);
  Position = ui::poScreenCenter;
  // The form's OnKeyDown below has to see Escape while a child control holds the focus.
  KeyPreview = true;

  Panel3 = new ui::TPanel(this);
  Panel3->SetParent(this);
  Panel3->SetCaption("");
  Panel3->SetAlign(ui::alTop);
  Panel3->SetHeight(21);
  RxCalcEdit = new ui::TRxCalcEdit(this);
  RxCalcEdit->SetName("RxCalcEdit");
  RxCalcEdit->SetParent(Panel3);
  // Lies outside the buttons' 1 to 16, which is how BtnClick tells the calculator from a button.
  RxCalcEdit->Tag = 100;
  RxCalcEdit->SetHint("Калькулятор");
  RxCalcEdit->ShowHint = true;
  RxCalcEdit->DecimalPlaces = 8;
  RxCalcEdit->DisplayFormat = ",0.########e";
  // Leaving the calculator inserts its value, so merely tabbing through it would change the
  // expression.
  RxCalcEdit->TabStop = false;
  RxCalcEdit->Button()->SetHint(base::LocalisedStrings(552));
  // The collapsed width, computed the same way in RxCalcEditExit; the two have to agree.
  RxCalcEdit->SetBounds(0, 0, RxCalcEdit->ButtonWidth() + 4, 21);
  // Collapsed to its button until entered (then wide enough for a value).
  ui::SetArrowOnly(*RxCalcEdit);
  RxCalcEdit->OnEnter = [this](TObject* s) { RxCalcEditEnter(s); };
  RxCalcEdit->OnExit = [this](TObject* s) { RxCalcEditExit(s); };
  Buttons.resize(16);
  for (int i = 0; i < 16; ++i) {
    auto* b = new ui::TSpeedButton(this);
    b->SetName(ButtonSpecs[i].Name);
    b->SetParent(Panel3);
    b->SetCaption(ButtonSpecs[i].Caption);
    b->SetHint(ButtonSpecs[i].Hint);
    b->ShowHint = true;
    b->SetFlat(true);
    b->Tag = i + 1;
    // A step of 30 with a width of 29 leaves a gap of one pixel. The last button, i = 15, spans
    // 474 to 503 and fits the client width of 561.
    b->SetBounds(24 + 30 * i, 0, 29, 21);
    b->HelpContext = 4021;
    b->OnClick = [this](TObject* s) { BtnClick(s); };
    Buttons[size_t(i)] = b;
  }

  Panel1 = new ui::TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetCaption("");
  Panel1->SetAlign(ui::alBottom);
  Panel1->SetHeight(32);
  Button1 = new ui::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(Panel1);
  Button1->SetCaption("Принять");
  Button1->SetBounds(300, 4, 80, 25);
  // Unlike Button2, this button gets no ModalResult of its own: the handler sets it after a
  // passing check, otherwise the dialog would close on a refused text.
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  btnVerify = new ui::TButton(this);
  btnVerify->SetName("btnVerify");
  btnVerify->SetParent(Panel1);
  btnVerify->SetCaption("Проверить");
  btnVerify->SetBounds(386, 4, 80, 25);
  btnVerify->OnClick = [this](TObject* s) { btnVerifyClick(s); };
  Button2 = new ui::TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(Panel1);
  Button2->SetCaption("Отменить");
  Button2->SetBounds(472, 4, 80, 25);
  Button2->Cancel = true;
  Button2->ModalResult = ui::mrCancel;

  Panel2 = new ui::TPanel(this);
  Panel2->SetParent(this);
  Panel2->SetCaption("");
  Panel2->SetAlign(ui::alClient);
  Panel4 = new ui::TPanel(this);
  Panel4->SetParent(Panel2);
  Panel4->SetCaption("");
  Panel4->SetAlign(ui::alRight);
  Panel4->SetWidth(180);
  cbDataType = new ui::TComboBox(this);
  cbDataType->SetName("cbDataType");
  cbDataType->SetParent(Panel4);
  cbDataType->SetStyle(ui::csDropDownList);
  cbDataType->SetAlign(ui::alTop);
  cbDataType->HelpContext = 4021;
  cbDataType->OnChange = [this](TObject* s) { cbDataTypeChange(s); };
  TreeView = new ui::TTreeView(this);
  TreeView->SetName("TreeView");
  TreeView->SetParent(Panel4);
  TreeView->SetAlign(ui::alClient);
  TreeView->HelpContext = 4021;
  TreeView->OnDblClick = [this](TObject* s) { TreeViewDblClick(s); };
  TreeView->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) TreeViewDblClick(s);
  };
  RichEdit = new ui::TMemo(this);
  RichEdit->SetName("RichEdit");
  RichEdit->SetParent(Panel2);
  RichEdit->SetAlign(ui::alClient);
  RichEdit->HelpContext = 4021;
  RichEdit->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { MemoKeyDown(s, k, sh); };

  PopupMenu1 = new ui::TPopupMenu(this);
  // The menu actions keep this raw pointer, so they are valid only as long as RichEdit keeps the
  // same editor.
  QPlainTextEdit* editor = RichEdit->Editor();
  PopupMenu1->Items()->AddItem("Вырезать", [editor](TObject*) { editor->cut(); });
  PopupMenu1->Items()->AddItem("Копировать", [editor](TObject*) { editor->copy(); });
  PopupMenu1->Items()->AddItem("Вставить", [editor](TObject*) { editor->paste(); });
  PopupMenu1->Items()->AddItem("-");
  PopupMenu1->Items()->AddItem("Проверить синтаксис", [this](TObject*) { btnVerifyClick(nullptr); });
  PopupMenu1->Items()->AddItem("Очистить", [editor](TObject*) { editor->clear(); });
  RichEdit->SetPopupMenu(PopupMenu1);

  OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_ESCAPE && RxCalcEdit->Focused()) {
      // Esc in the calculator only leaves it.
      Key = 0;
      if (RichEdit->CanFocus()) RichEdit->SetFocus();
    } else if (Key == ui::VK_ESCAPE) {
      Key = 0;
      SetModalResult(ui::mrCancel);
    }
  };
  // Fills the tree from the current list even when no model was given and no combo box change has
  // done so.
  OnShow = [this](TObject*) {
    SetCaption(base::LocalisedStrings(1545));
    ShowList(*ListOf(fDataType));
  };

  // The functions: the buttons' functions, then the model functions of the
  // registry from the last registered to the first.
  for (const char* f : {"sin()", "cos()", "abs()", "^()", "sign()", "ln()", "exp()", "heavi()", "sqrt()", "sqr()",
                        "arctan()", "arcsin()", "arccos()"})
    FunctionList.push_back({f, {}, nullptr});
  // The entry keeps the function object next to its name, because a double click inserts the
  // object's template and not the listed name. The object stays owned by others.
  if (expr::BuiltinFunctionList)
    for (int i = expr::BuiltinFunctionList->Count() - 1; i >= 0; --i)
      if (expr::TZQCustomFunction* f = expr::BuiltinFunctionList->Objects(i); f && f->IncludeInStdList())
        FunctionList.push_back({expr::BuiltinFunctionList->Strings(i), {}, f});
}

TSimpleEditForm::~TSimpleEditForm() { MarkDestroying(); }

// Returns the member list itself, not a copy, so ShowList can store addresses of its entries. The
// return after the switch covers a value outside the enum.
TSimpleEditForm::TEntries* TSimpleEditForm::ListOf(TExprListType Kind) {
  switch (Kind) {
    case eltIdentifier: return &IdentList;
    case eltSTFunction: return &FunctionList;
    case eltBody: return &BodyList;
    case eltVarFunction: return &VarFunctionList;
    case eltVariable: return &VariableList;
    case eltPoint: return &PointList;
    case eltOrientedPoint: return &OPointList;
    case eltJoint: return &JointList;
  }
  return &IdentList;
}

// Each root node stores the address of its entry, so List has to be a member that outlives the
// display. Growing or rebuilding a list can move its entries and leave those addresses stale until
// the list is shown again. Child nodes get no address.
void TSimpleEditForm::ShowList(const TEntries& List) {
  TreeView->BeginUpdate();
  TreeView->Clear();
  for (const TEntry& e : List) {
    ui::TTreeNode* node = TreeView->AddRoot(e.Text);
    node->Data = const_cast<void*>(static_cast<const void*>(&e));
    for (const std::string& c : e.Children) node->AddChild(c);
  }
  TreeView->EndUpdate();
}

// ---------------------------------------------------------------- the text

void TSimpleEditForm::SetExpression(const std::string& Value) {
  // "a;b;" is shown as two lines, "a;" and "b;", followed by an empty one. JoinedLines takes the
  // breaks out again, so the round trip returns "a;b;".
  std::string text;
  for (char c : Value) {
    text += c;
    if (c == ';') text += '\n';
  }
  RichEdit->Editor()->setPlainText(QString::fromStdString(text));
}

std::string TSimpleEditForm::Expression() const {
  std::string text = RichEdit->Editor()->toPlainText().toStdString();
  std::erase(text, '\r');
  return text;
}

// Nothing replaces a removed break: "sin" and "(x)" on two lines become "sin(x)", but "a" and "b"
// become "ab". The checker sees this text, so its error positions count no line breaks.
std::string TSimpleEditForm::JoinedLines() const {
  std::string text = Expression();
  std::erase(text, '\n');
  return text;
}

TTextEditState TSimpleEditForm::EditorState() const {
  const QTextCursor c = RichEdit->Editor()->textCursor();
  TTextEditState s;
  s.Text = Expression();
  // selectionStart is the lower end whichever way the user dragged, so SelLength is not negative.
  s.SelStart = c.selectionStart();
  s.SelLength = c.selectionEnd() - c.selectionStart();
  return s;
}

void TSimpleEditForm::SetEditorState(const TTextEditState& State) {
  QPlainTextEdit* e = RichEdit->Editor();
  // setPlainText drops the undo history and resets the caret. It is therefore skipped for an
  // unchanged text, and the caret is placed after it.
  if (Expression() != State.Text) e->setPlainText(QString::fromStdString(State.Text));
  QTextCursor c = e->textCursor();
  c.setPosition(State.SelStart);
  // The first setPosition dropped any old selection and set the anchor; KeepAnchor now stretches
  // the selection from there, leaving the caret at its end.
  if (State.SelLength > 0) c.setPosition(State.SelStart + State.SelLength, QTextCursor::KeepAnchor);
  e->setTextCursor(c);
}

// InsertIntoText works on a copy of the editor's state, and the result is written back in one
// step. The focus then returns to the editor, so that typing can go on after a click on a button
// or in the tree.
void TSimpleEditForm::InsertText(const std::string& Text, TInsertMode Mode, int CaretShift) {
  TTextEditState s = EditorState();
  InsertIntoText(s, Text, Mode, CaretShift);
  SetEditorState(s);
  if (!RichEdit->Focused() && RichEdit->CanFocus()) RichEdit->SetFocus();
}

// ---------------------------------------------------------------- kind and model

void TSimpleEditForm::SetExpressionType(base::TExpressionType Value) {
  fExpressionType = Value;
  cbDataType->Items().Clear();
  TypeIndexArray.clear();
  // Not each kind gets a row, so TypeIndexArray records which kind a row stands for. For a time
  // function the rows are identifiers, functions, bodies and variables: row 3 is eltVariable,
  // whose enum value is 4. No row is selected here; SetZqSimpleObject does that.
  for (int k = eltIdentifier; k <= eltJoint; ++k) {
    const bool offered = k == eltIdentifier || k == eltSTFunction || k == eltBody ||
                         (k == eltVariable && Value == base::etTimeFunction);
    if (!offered) continue;
    cbDataType->Items().Add(base::LocalisedStrings(ListTextNumbers[k]));
    TypeIndexArray.push_back(TExprListType(k));
  }
}

// Call it after SetExpressionType and after setting IdentToEdit, since both are read while the
// lists are built. A null model is stored, but the lists stay as they were.
void TSimpleEditForm::SetZqSimpleObject(model::TZQMBSObject* Value) {
  fZqSimpleObject = Value;
  if (!Value) return;
  IdentList.clear();
  if (Value->IdentifierList)
    for (int i = 0; i < Value->IdentifierList->Count(); ++i) {
      model::TIdentifier* id = Value->IdentifierList->Identifiers[i];
      // Ends the list, not just this step: with a, b, c and b being edited, only a is offered.
      if (id == IdentToEdit) break;
      IdentList.push_back({WithComment(id->Name(), id->comment), {}, id});
    }
  VariableList.clear();
  if (std::unique_ptr<TStringList> vars = Value->GetVariableList(fExpressionType))
    for (int i = 0; i < vars->Count(); ++i) VariableList.push_back({"\"" + (*vars)[i] + "\"", {}, nullptr});

  // The standard variables of the kind go on top.
  auto text = [](int n) { return base::LocalisedStrings(n); };
  // The text from the bracket on is for reading only. On insertion "t (...)" is cut to "t " and
  // then trimmed to "t".
  const TEntry t{"t (" + text(662) + ")", {}, nullptr};
  const TEntry x{"x (" + text(406) + "/" + text(661) + ")", {}, nullptr};
  const TEntry v{"v (" + text(407) + ")", {}, nullptr};
  const TEntry p{"p", {}, nullptr};
  const TEntry p1{"p1 (" + text(664), {}, nullptr};
  const TEntry p2{"p2 (" + text(664), {}, nullptr};
  TEntries top;
  // Kinds without a case, such as etConstant, get no standard variables.
  switch (fExpressionType) {
    case base::etTimeFunction:
    case base::etGeneralExpression: top = {t}; break;
    case base::etBFrcExpression: top = {t, x, v}; break;
    case base::etParGoExpression: top = {p1, p2}; break;
    case base::etCurveExpression: top = {p}; break;
    case base::etAllTypeExpression: top = {t, x, v, p, p1, p2}; break;
    default: break;
  }
  IdentList.insert(IdentList.begin(), top.begin(), top.end());

  BodyList.clear();
  PointList.clear();
  OPointList.clear();
  model::TObjectList& bodies = Value->FullBodyList();
  for (int i = 0; i < bodies.Count(); ++i) {
    auto* body = dynamic_cast<model::TBody*>(bodies.Get(i));
    if (!body) continue;
    const std::string name = Value->GetElementFullName(body, false);
    BodyList.push_back({"\"" + name + "\"", {}, body});
    // The root carries the body's name without quotes because it is a mere heading, which
    // TreeViewDblClick refuses to insert. The quoted point names below it are what goes into the
    // text.
    TEntry points{name, {}, body};
    for (int k = 0; k < body->NPoints(); ++k)
      if (const TObject* pt = body->GetZQPoint(k))
        points.Children.push_back("\"" + Value->GetElementFullName(pt, false) + "\"");
    PointList.push_back(std::move(points));
  }

  // Row 0 is the identifier list, and cbDataTypeChange returns early when the kind does not
  // change. Setting another kind first forces the tree to be refilled, also when this is called
  // again with identifiers showing.
  fDataType = eltSTFunction;
  if (cbDataType->Items().Count() > 0) {
    cbDataType->SetItemIndex(0);
    cbDataTypeChange(cbDataType);
  }
}

void TSimpleEditForm::cbDataTypeChange(TObject*) {
  const int i = cbDataType->ItemIndex();
  // The index is -1 while no row is selected.
  if (i < 0 || i >= int(TypeIndexArray.size())) return;
  const TExprListType kind = TypeIndexArray[size_t(i)];
  if (kind == fDataType) return;
  ShowList(*ListOf(kind));
  fDataType = kind;
}

// ---------------------------------------------------------------- inserting

void TSimpleEditForm::BtnClick(TObject* Sender) {
  auto* b = dynamic_cast<ui::TComponent*>(Sender);
  if (b && b->Tag == 100) {
    // A selection is replaced by the value; otherwise it goes in at the caret.
    InsertText(FloatToStrGeneral(RxCalcEdit->Value(), 8), imReplace, 0);
    return;
  }
  // Keeps the index into the 16 rows of ButtonSpecs within range.
  if (!b || b->Tag < 1 || b->Tag > 16) return;
  const TButtonSpec& spec = ButtonSpecs[b->Tag - 1];
  // Tags 5 to 14 insert texts that end in "()". The shift of -1 asks for the caret one character
  // back from the end, between the brackets of "sin()", ready for the argument.
  InsertText(spec.Text, spec.Mode, b->Tag >= 5 && b->Tag <= 14 ? -1 : 0);
}

void TSimpleEditForm::RxCalcEditEnter(TObject*) { RxCalcEdit->SetWidth(100); }

// Passes the calculator itself as sender, so that its Tag of 100 leads BtnClick to insert the
// value.
void TSimpleEditForm::RxCalcEditExit(TObject*) {
  RxCalcEdit->SetWidth(RxCalcEdit->ButtonWidth() + 4);
  BtnClick(RxCalcEdit);
  if (RichEdit->CanFocus()) RichEdit->SetFocus();
}

// What is inserted depends on the kind shown: an identifier loses its comment, a model function
// gives its template, a body heading in the point lists gives nothing, and other nodes give their
// text as shown.
void TSimpleEditForm::TreeViewDblClick(TObject*) {
  ui::TTreeNode* node = TreeView->Selected();
  if (!node) return;
  std::string text = node->Text();
  if (fDataType == eltIdentifier) {
    const size_t bracket = text.find('(');
    if (bracket != std::string::npos) text.erase(bracket);
  } else if (fDataType == eltSTFunction && node->Data) {
    // The stored address is usable here because FunctionList is not changed after the constructor.
    // The cast of Object also holds for this list alone; others keep bodies or identifiers in the
    // same field.
    const auto* entry = static_cast<const TEntry*>(node->Data);
    if (entry->Object) text = static_cast<const expr::TZQCustomFunction*>(entry->Object)->FunctionTemplate();
  } else if ((fDataType == eltPoint || fDataType == eltOrientedPoint) && node->Level() == 0) {
    return;
  }
  InsertText(Trim(text), imReplace, 0);
}

// ---------------------------------------------------------------- checking and accepting

bool TSimpleEditForm::btnVerifyClick(TObject* Sender) {
  // The checker gets the joined text and may set errPos to a position in it. If errPos stays -1,
  // the message is all the user gets and the caret does not move.
  const std::string text = JoinedLines();
  int errPos = -1;
  const bool ok = expr::VerifyExpression(text, fExpressionType, fZqSimpleObject, errPos, true);
  // Only the latest check counts: a text changed after a pass is checked
  // again before it is accepted.
  fCanClose = ok;
  // Sender serves only as a flag: null, as passed by Button1Click, the menu and Alt+V, suppresses
  // the message for a pass.
  if (ok) {
    if (Sender) base::ShowProgramMessage(base::LocalisedStrings(553), base::mtInformation, {base::mbOK}, 0, false);
  } else if (errPos >= 0) {
    std::vector<std::string> lines;
    QPlainTextEdit* e = RichEdit->Editor();
    for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) lines.push_back(b.text().toStdString());
    fLastErrorCaret = ErrorCaretPosition(lines, errPos);
    // The editor counts one character per line break.
    int total = 0;
    for (const std::string& l : lines) total += int(l.size());
    // fLastErrorCaret counts two characters per break, so half its distance from p is the number
    // of breaks before the error. For the lines "a;" and "b+" with errPos 3, p is 3 and
    // fLastErrorCaret 5; that gives one break, and the caret goes to 4, just before the "+".
    const int p = std::clamp(errPos, 0, total);
    const int line = (fLastErrorCaret - p) / 2;
    TTextEditState s = EditorState();
    s.SelStart = std::min(p + line, int(s.Text.size()));
    s.SelLength = 0;
    SetEditorState(s);
  }
  // Runs after a refused check as well, since the checker may have created identifiers by then.
  if (fZqSimpleObject && fZqSimpleObject->IdentifierList &&
      fZqSimpleObject->IdentifierList->NewIdentifiers.Count() > 0) {
    // The editor's window may rename them and empty the model's list: the
    // identifiers are taken first, their names after it.
    auto& list = fZqSimpleObject->IdentifierList->NewIdentifiers;
    std::vector<model::TIdentifier*> added;
    for (int i = 0; i < list.Count(); ++i) added.push_back(list[i]);
    if (fZqSimpleObject->OnAddNewIdentifiers) fZqSimpleObject->OnAddNewIdentifiers(fZqSimpleObject);
    // The pointers are used after the callback, so it may rename these identifiers or empty the
    // list but must not delete them.
    for (model::TIdentifier* id : added) {
      IdentList.push_back({WithComment(id->Name(), id->comment), {}, id});
      if (fDataType == eltIdentifier) TreeView->AddRoot(IdentList.back().Text);
    }
    TreeView->SetVisible(true);
    // Without this the next check would add the same identifiers to IdentList again.
    fZqSimpleObject->IdentifierList->NewIdentifiers.Clear();
    // The insertions above may have moved the entries of IdentList, so the tree is rebuilt to give
    // its nodes current addresses.
    if (fDataType == eltIdentifier) ShowList(IdentList);
  }
  if (RichEdit->CanFocus()) RichEdit->SetFocus();
  return ok;
}

// Checks afresh and does not look at fCanClose, so a text edited after an earlier pass cannot slip
// through.
void TSimpleEditForm::Button1Click(TObject*) {
  if (btnVerifyClick(nullptr)) SetModalResult(ui::mrOk);
}

// A handled key is set to 0 so that the editor does not act on it a second time; Ctrl+Z would
// otherwise undo two steps. Letters are compared as key codes, hence the capitals.
void TSimpleEditForm::MemoKeyDown(TObject*, uint16_t& Key, ui::TShiftState Shift) {
  QPlainTextEdit* e = RichEdit->Editor();
  if ((Key == ui::VK_BACK && Shift.Contains(ui::ssAlt)) || (Key == 'Z' && Shift.Contains(ui::ssCtrl))) {
    e->undo();
    Key = 0;
  } else if (Key == ui::VK_INSERT && Shift.Contains(ui::ssCtrl)) {
    e->copy();
    Key = 0;
  } else if (Key == ui::VK_INSERT && Shift.Contains(ui::ssShift)) {
    e->paste();
    Key = 0;
  } else if (Key == 'V' && Shift.Contains(ui::ssAlt)) {
    btnVerifyClick(nullptr);
    Key = 0;
  }
}

// ---------------------------------------------------------------- the editor forms' hook

void InstallExpressionDialog() {
  // Text is written only after mrOk, so cancelling leaves the caller's string alone. Edit must not
  // be null. A model that is not a TZQMBSObject becomes null here, and the dialog then opens with
  // the built-in functions as its only filled list.
  TDataForm::ExpressionDialog = [](TDataForm* Form, base::TZqEdit* Edit, model::TZQCustomObject* Model,
                                   std::string& Text) {
    std::unique_ptr<TSimpleEditForm> dialog(new TSimpleEditForm(Form));
    dialog->RichEdit->Editor()->clear();
    dialog->SetExpression(Text);
    dialog->SetExpressionType(Edit->ExpressionType());
    dialog->SetZqSimpleObject(dynamic_cast<model::TZQMBSObject*>(Model));
    if (dialog->ShowModal() != ui::mrOk) return false;
    Text = dialog->JoinedLines();
    return true;
  };
}

}  // namespace zq::forms
