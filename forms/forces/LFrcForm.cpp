// The linear force element form and its matrix dialog.

#include "forms/forces/LFrcForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/TwoBodyControls.h"
#include "forms/bodies/BodyControls.h"
#include "forms/forces/KindFormControls.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/forces/LinearForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

using numerics::TVector3;

// ---------------------------------------------------------------- matrix dialog

TMatrixForm::TMatrixForm(ui::TComponent* Owner) : TDataForm(Owner) {
  // No element is bound until SetlFrcElement; Cell must not be called before that.
  fData = nullptr;
  SetName("MatrixForm");
  SetCaption("Матрица линейного силового элемента");
  SetClientWidth(553);
  SetClientHeight(230);
  Bilinear = false;
  GroupBox1 = controls::Make<ui::TGroupBox>(this, PanelData, "GroupBox1");
  GroupBox1->SetCaption("Элементы матрицы");
  GroupBox1->SetAlign(ui::alTop);
  GroupBox1->SetHeight(190);
  Panel1 = controls::Make<ui::TPanel>(this, GroupBox1, "Panel1");
  Panel2 = controls::Make<ui::TPanel>(this, GroupBox1, "Panel2");
  for (ui::TPanel* p : {Panel1, Panel2}) {
    p->SetCaption("");
    p->SetBevelOuter(ui::bvNone);
  }
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(84);
  Panel2->SetAlign(ui::alClient);
  // Describes one 3 by 3 block of the 6 by 6 matrix: its box, its parent panel and the matrix row
  // and column, counted from 1, of its first entry.
  struct TBlock {
    ui::TGroupBox** Box;
    const char* Name;
    const char* Caption;
    ui::TPanel* Parent;
    int Row0, Col0;
  };
  const TBlock blocks[4] = {{&gb11, "gb11", "координата-координата", Panel1, 1, 1},
                            {&gb12, "gb12", "координата-угол", Panel1, 1, 4},
                            {&gb21, "gb21", "угол-координата", Panel2, 4, 1},
                            {&gb22, "gb22", "угол-угол", Panel2, 4, 4}};
  for (const TBlock& b : blocks) {
    auto* box = controls::Make<ui::TGroupBox>(this, b.Parent, b.Name);
    box->SetCaption(b.Caption);
    // The left boxes get their width from FormResize, and the right ones fill what remains.
    box->SetAlign(b.Col0 == 1 ? ui::alLeft : ui::alClient);
    box->SetWidth(276);
    *b.Box = box;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        // Numbers the entries row by row from 1 to 36. Row 4, column 5 gives 6 * 3 + 5 = 23, and
        // the handlers turn it back with 22 / 6 + 1 = 4 and 22 % 6 + 1 = 5.
        const int row = b.Row0 + r, col = b.Col0 + c, tag = 6 * (row - 1) + col;
        auto* e = controls::Make<base::TZqEdit>(this, box, "Edit" + std::to_string(tag));
        e->Tag = tag;
        e->HelpContext = 163;
        e->SetBounds(6 + 88 * c, 16 + 22 * r, 84, 21);
        WireExprEdit(e, base::etAdvancedConst);
        fEntries[size_t(tag - 1)] = e;
      }
  }
  btnOK = controls::MakeCaptioned<ui::TButton>(this, PanelData, "btnOK", "Применить", "", 180, 196, 90, 25);
  btnCancel = controls::MakeCaptioned<ui::TButton>(this, PanelData, "btnCancel", "Отменить", "", 284, 196, 90, 25);
  for (ui::TButton* b : {btnOK, btnCancel}) b->HelpContext = 163;
  btnCancel->Cancel = true;
  btnOK->OnClick = [this](TObject* s) { Guarded([&] { btnOKClick(s); }); };
  btnCancel->OnClick = [this](TObject* s) { Guarded([&] { btnCancelClick(s); }); };
  OnResize = [this](TObject* s) { FormResize(s); };
  // The form frees itself once closed, so FormClose is where an unaccepted edit has to be undone.
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    Action = ui::caFree;
    FormClose();
  };
}

// Chooses the matrix being edited; Diss is tested first and so wins over Bilinear. It returns a
// reference into the element, which means that an assignment to the result changes the model at
// once. Row and Col run from 1 to 6.
std::string& TMatrixForm::Cell(int Row, int Col) {
  if (Diss) return flFrcElement->DissMatrix[Row][Col];
  if (Bilinear) return flFrcElement->ElementMatrix2[Row][Col];
  return flFrcElement->ElementMatrix[Row][Col];
}

// Binds the element, shows its 36 texts and keeps a copy for cancelling. Diss and Bilinear must be
// set before this call, because Cell uses them to choose the matrix that is read and backed up.
void TMatrixForm::SetlFrcElement(model::TLFrc* Value) {
  flFrcElement = Value;
  fData = Value;
  AcceptData = false;
  if (!Value) return;
  for (base::TZqEdit* e : fEntries) {
    const int row = int(e->Tag - 1) / 6 + 1, col = int(e->Tag - 1) % 6 + 1;
    e->SetText(Cell(row, col));
    SetCExprHint(e);
    // The backup counts from 0 while Cell counts from 1, hence the shift.
    OldMatrix[size_t(row - 1)][size_t(col - 1)] = e->Text();
  }
}

// Stores an accepted entry in the element right away instead of waiting for the OK button.
// Cancelling therefore relies on the copy in OldMatrix.
void TMatrixForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  if (!e || !flFrcElement || e->Tag < 1 || e->Tag > 36) return;
  if (expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  Cell(int(e->Tag - 1) / 6 + 1, int(e->Tag - 1) % 6 + 1) = e->Text();
  SetModifiedControl(e);
  SetDataModification(true);
}

void TMatrixForm::btnOKClick(TObject*) {
  // Nothing is left to store here: the flag just tells FormClose to keep what the exits have
  // already written.
  AcceptData = true;
  SetModalResult(ui::mrOk);
}

void TMatrixForm::btnCancelClick(TObject*) { SetModalResult(ui::mrCancel); }

// Closing the window by other means than the OK button leaves AcceptData false and so counts as
// cancelling: the 36 saved texts go back into the matrix that Cell selects. Diss and Bilinear must
// not change while the dialog is open.
void TMatrixForm::FormClose() {
  SetDestroying(true);
  if (AcceptData) {
    SetModalResult(ui::mrOk);
    return;
  }
  SetModalResult(ui::mrCancel);
  if (!flFrcElement) return;
  for (int r = 1; r <= 6; ++r)
    for (int c = 1; c <= 6; ++c) Cell(r, c) = OldMatrix[size_t(r - 1)][size_t(c - 1)];
}

// Gives the left boxes half of their panel; the right ones are aligned to the client area and take
// the rest.
void TMatrixForm::FormResize(TObject*) {
  gb11->SetWidth(Panel1->Width() / 2);
  gb21->SetWidth(Panel2->Width() / 2);
}

// ---------------------------------------------------------------- linear force form

namespace {

using kind::MakePlainPanel;

// Makes a toggle button whose Tag is a picking mode: 0 for frame A, 1 for frame B2, 2 for the
// point B1. SelectPoint branches on the same numbers.
ui::TSpeedButton* PickButton(TLFrcForm* Form, ui::TWinControl* Parent, const char* Name, const char* Hint, int Tag,
                             int Top) {
  auto* b = controls::MakeCaptioned<ui::TSpeedButton>(Form, Parent, Name, "", Hint, 2, Top, 22, 22);
  b->Tag = Tag;
  b->GroupIndex = 12;
  // Lets a pressed button be released by a second click, leaving no button of the group down.
  b->AllowAllUp = true;
  b->OnClick = [Form](TObject* s) { Form->btnFromImageClick(s); };
  return b;
}

// Creates three edits with consecutive tags from Tag0 and returns them through Edits, which must
// have room for three. The row starts at 28 to clear the pick button, which ends at 24.
void CoordinateRow(TLFrcForm* Form, ui::TWinControl* Parent, const char* const Names[3], base::TZqEdit** Edits,
                   int Tag0, int Top, int Hint) {
  for (int i = 0; i < 3; ++i) {
    auto* e = controls::Make<base::TZqEdit>(Form, Parent, Names[i]);
    e->Tag = Tag0 + i;
    e->SetBounds(28 + 108 * i, Top, 104, 21);
    e->SetHint(base::LocalisedStrings(Hint));
    e->ShowHint = true;
    Form->WireExprEdit(e, base::etAdvancedConst);
    Edits[i] = e;
  }
}

// Gives a short state text in place of the matrix itself. Matrix uses the numbering of the matrix
// edits' tags: 1 for the main matrix, 2 for the second, 3 for dissipation.
std::string MatrixText(const model::TLFrc* e, int Matrix) {
  return base::LocalisedStrings(e->IsEmpty(Matrix) ? 722 : 725);
}

}  // namespace

TLFrcForm::TLFrcForm(ui::TComponent* Owner) : TbiBdbiPtForm(Owner, numerics::etLFrc) {
  SetName("LFrcForm");
  StdName = "LFrc";
  DataClass = model::TLFrc::StaticClass();
  CanRefBody = false;
  cbElementTypeEx->HelpContext = 4065;
  cbElementGO->SetHint("Графический образ элемента");
  lbElementType->SetVisible(true);
  cbElementTypeEx->SetVisible(true);
  MakeTypeRow(this);
  // The point and detection panels of the base form give way to the pages built below.
  PanelForAutodetection->SetVisible(false);
  PanelForPoints->SetVisible(false);
  PanelForPoints->SetAlign(ui::alNone);

  PageControl1 = controls::Make<ui::TPageControl>(this, PanelForData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  // Both page controls report a page change to the same handler, which ends a running pick.
  PageControl1->OnChange = [this](TObject* s) { Guarded([&] { PageChange(s); }); };
  TabSheet3 = kind::MakeSheet(this, PageControl1, "TabSheet3", "Положение");
  TabSheet3->HelpContext = 163;
  TabSheet2 = kind::MakeSheet(this, PageControl1, "TabSheet2", "Параметры");
  TabSheet2->HelpContext = 161;
  PageControl2 = controls::Make<ui::TPageControl>(this, TabSheet3, "PageControl2");
  PageControl2->SetAlign(ui::alClient);
  PageControl2->OnChange = [this](TObject* s) { Guarded([&] { PageChange(s); }); };
  TabSheet4 = kind::MakeSheet(this, PageControl2, "TabSheet4", "Body1");
  TabSheet5 = kind::MakeSheet(this, PageControl2, "TabSheet5", "Body2");

  // ---- frame A and the free end B1
  Label6 = controls::MakeLabel(this, TabSheet4, "Label6", "Система координат в т. A (СКА)", 28, 2, 300);
  btnSCA = PickButton(this, TabSheet4, "btnSCA", "Визуальный выбор точки А и СКА", 0, 20);
  const char* namesA[3] = {"edX11", "edY11", "edZ11"};
  base::TZqEdit* a[3];
  CoordinateRow(this, TabSheet4, namesA, a, 1, 20, 626);
  edX11 = a[0];
  edY11 = a[1];
  edZ11 = a[2];
  // Creates the six pairs of rotation axis and angle, three for each frame. For i = 4 the pair
  // goes to TabSheet5 at 22 + 27 = 49, with the suffix "22": second body, second rotation.
  for (int i = 0; i < 6; ++i) {
    ui::TWinControl* parent = i < 3 ? static_cast<ui::TWinControl*>(TabSheet4) : TabSheet5;
    const int top = (i < 3 ? 48 : 22) + 27 * (i % 3);
    const std::string suffix = std::to_string(i / 3 + 1) + std::to_string(i % 3 + 1);
    auto* c = controls::Make<ui::TComboBox>(this, parent, "cbRot" + suffix);
    c->SetStyle(ui::csDropDownList);
    for (const char* axis : {"X", "Y", "Z"}) c->Items().Add(axis);
    // This tag counts from 0, while the angle of the same pair gets i + 1; cbRot21Change and
    // SpinEditChanged decode them accordingly.
    c->Tag = i;
    c->SetBounds(28, top, 50, 21);
    c->OnChange = [this](TObject* s) { Guarded([&] { cbRot21Change(s); }); };
    WireComboBox(c);
    cbRot[i] = c;
    seAngle[i] = controls::MakeAngleSpin(this, parent, "seAngle" + suffix, i + 1, 84, top);
  }
  PanelForPoint21 = MakePlainPanel(this, TabSheet4, "PanelForPoint21");
  PanelForPoint21->SetBounds(0, 132, 360, 46);
  lbB1 = controls::MakeLabel(this, PanelForPoint21, "lbB1", "Точка В1 - конец элемента:", 28, 0, 300);
  btnB1 = PickButton(this, PanelForPoint21, "btnB1", "Визуальный выбор точки B1", 2, 18);
  const char* namesB1[3] = {"edX21", "edY21", "edZ21"};
  base::TZqEdit* b1[3];
  // The tags 20 to 22 mark the coordinates of B1 for edConstExprExit.
  CoordinateRow(this, PanelForPoint21, namesB1, b1, 20, 18, 628);
  edX21 = b1[0];
  edY21 = b1[1];
  edZ21 = b1[2];

  // ---- frame B2
  Label7 = controls::MakeLabel(this, TabSheet5, "Label7", "Система координат в т. B2 (СКB2)", 28, 2, 300);
  PanelPoint21 = MakePlainPanel(this, TabSheet5, "PanelPoint21");
  PanelPoint21->SetBounds(0, 104, 360, 28);
  btnSCB2 = PickButton(this, PanelPoint21, "btnSCB2", "Визуальный выбор точки B2 и СКB2", 1, 2);
  const char* namesB2[3] = {"edX_2", "edY_2", "edZ_2"};
  base::TZqEdit* b2[3];
  // Tags 4 to 6 continue 1 to 3 of point A. This form's edConstExprExit leaves that whole range to
  // the base handler.
  CoordinateRow(this, PanelPoint21, namesB2, b2, 4, 2, 627);
  edX_2 = b2[0];
  edY_2 = b2[1];
  edZ_2 = b2[2];
  PanelForOrientation = MakePlainPanel(this, TabSheet5, "PanelForOrientation");
  PanelForOrientation->SetBounds(0, 136, 360, 56);
  btnCompute2Body = controls::MakeCaptioned<ui::TButton>(
      this, PanelForOrientation, "btnCompute2Body", "Рассчитать для второго тела",
      "Рассчитать численные значения координат точки \r\nприкрепления ко второму телу и углы ориентации.", 28, 2, 200,
      25);
  btnCompute2Body->OnClick = [this](TObject* s) { Guarded([&] { btnCompute2BodyClick(s); }); };
  chkAutoDetection2 = controls::MakeCaptioned<ui::TCheckBox>(
      this, PanelForOrientation, "chkAutoDetection2", "Авторасчет для второго тела",
      "Расчет точки прикрепления ко второму \r\nтелу при нулевых значениях координат", 28, 32, 250, 20);
  chkAutoDetection2->OnClick = [this](TObject* s) { Guarded([&] { chkAutoDetection2Click(s); }); };

  // ---- parameters
  gbStatFrc = controls::Make<ui::TGroupBox>(this, TabSheet2, "gbStatFrc");
  gbStatFrc->SetCaption("Стационарная сила");
  gbStatFrc->SetBounds(4, 2, 350, 48);
  const char* forceNames[6] = {"edFX", "edFY", "edFZ", "edMX", "edMY", "edMZ"};
  for (int i = 0; i < 6; ++i) {
    auto* e = controls::Make<base::TZqEdit>(this, gbStatFrc, forceNames[i]);
    // Tags 7 to 12: the three forces, then the three moments.
    e->Tag = 7 + i;
    // With i % 3 the moment edits lie exactly over the force edits; they are hidden below but are
    // loaded and laid out with them.
    e->SetBounds(8 + 112 * (i % 3), 18, 108, 21);
    WireExprEdit(e, base::etAdvancedConst);
    if (i < 3) {
      e->SetHint(base::LocalisedStrings(630));
      e->ShowHint = true;
    } else {
      e->SetVisible(false);
    }
    edF[i] = e;
  }
  gbBilinear = controls::Make<ui::TRadioGroup>(this, TabSheet2, "gbBilinear");
  gbBilinear->SetCaption("Тип");
  for (const char* s : {"Линейный", "Билинейный"}) gbBilinear->Items().Add(s);
  gbBilinear->SetBounds(4, 52, 350, 40);
  gbBilinear->SetVisible(false);
  gbBilinear->OnClick = [this](TObject* s) { Guarded([&] { gbBilinearClick(s); }); };
  // Makes a read-only field that shows the state of a matrix; its button opens the dialog. The
  // tag, 1 to 3, tells ceMatrixButtonClick which matrix to edit.
  auto matrixEdit = [this](ui::TWinControl* Parent, const char* Name, const char* Hint, int Tag, int Top) {
    auto* c = controls::Make<ui::TComboEdit>(this, Parent, Name);
    c->SetReadOnly(true);
    c->SetHint(Hint);
    c->ShowHint = true;
    c->Tag = Tag;
    c->SetButtonWidth(16);
    c->SetBounds(120, Top, 230, 21);
    c->OnButtonClick = [this](TObject* s) { Guarded([&] { ceMatrixButtonClick(s); }); };
    return c;
  };
  lbMatrix = controls::MakeLabel(this, TabSheet2, "lbMatrix", "M:", 8, 99, 110);
  ceMatrix = matrixEdit(TabSheet2, "ceMatrix", "Матрица жесткости пружины", 1, 96);
  PanelForBilinear = MakePlainPanel(this, TabSheet2, "PanelForBilinear");
  PanelForBilinear->SetBounds(0, 120, 360, 52);
  PanelForBilinear->SetVisible(false);
  controls::MakeLabel(this, PanelForBilinear, "lbMatrix2", "Матрица 2:", 8, 3, 110);
  ceMatrix2 = matrixEdit(PanelForBilinear, "ceMatrix2", "Матрица жесткости низкой пружины", 2, 0);
  controls::MakeLabel(this, PanelForBilinear, "lbHeightDifference", "Разность высот:", 8, 29, 110);
  edHeightDifference = controls::Make<base::TZqEdit>(this, PanelForBilinear, "edHeightDifference");
  // A value outside the coordinate and force ranges, tested on its own in edConstExprExit.
  edHeightDifference->Tag = 100;
  edHeightDifference->SetHint("Разница высот высокой  низкой \r\nпружин в свободном состоянии");
  edHeightDifference->SetBounds(120, 26, 230, 21);
  WireExprEdit(edHeightDifference, base::etAdvancedConst);
  PanelForDissMatrix = MakePlainPanel(this, TabSheet2, "PanelForDissMatrix");
  PanelForDissMatrix->SetBounds(0, 176, 360, 26);
  lbDissMatrix = controls::MakeLabel(this, PanelForDissMatrix, "lbDissMatrix", "M:", 8, 3, 110);
  ceDissMatrix = matrixEdit(PanelForDissMatrix, "ceDissMatrix", "Матрица диссипации элемента", 3, 0);
  for (ui::TComponent* c : {static_cast<ui::TComponent*>(gbStatFrc), static_cast<ui::TComponent*>(ceMatrix),
                            static_cast<ui::TComponent*>(ceDissMatrix)})
    if (auto* control = dynamic_cast<ui::TControl*>(c)) control->HelpContext = 4065;

  // The frame A is the one of the point on body 1 (text 629); the frame B2
  // of the point on body 2 (text 978).
  for (int i = 0; i < 6; ++i) {
    const std::string hint = base::LocalisedStrings(i < 3 ? 629 : 978) + ": " + base::LocalisedStrings(650);
    for (ui::TControl* c : {static_cast<ui::TControl*>(cbRot[i]), static_cast<ui::TControl*>(seAngle[i])}) {
      c->SetHint(hint);
      c->ShowHint = true;
    }
  }
  // The pages follow their width: the panels span it, each coordinate row
  // takes thirds of what the pick buttons leave, the angles reach the right
  // edge of the row above, the matrices and fields the page's right edge.
  for (ui::TPanel* p : {PanelForPoint21, PanelPoint21, PanelForOrientation, PanelForBilinear, PanelForDissMatrix})
    kind::KeepRightGap(p, 0);
  // Splits the width after the button into three columns. A client width of 350 gives (350 - 32) /
  // 3 = 106, so the edits start at 28, 134 and 240 and are 102 wide, the last ending at 342. A
  // parent too narrow for this is left as it is.
  const auto thirds = [](ui::TWinControl* Parent, base::TZqEdit* const* Row) {
    const int col = (Parent->ClientWidth() - 32) / 3;
    if (col <= 0) return;
    for (int i = 0; i < 3; ++i) Row[i]->SetBounds(28 + col * i, Row[i]->Top(), col - 4, Row[i]->Height());
  };
  // Extends the present handler instead of replacing it: KeepRightGap has already hung the width
  // of PanelForPoint21 on it.
  TabSheet4->OnResize = [this, thirds, before = TabSheet4->OnResize](TObject* Sender) {
    if (before) before(Sender);
    base::TZqEdit* const a[3] = {edX11, edY11, edZ11};
    thirds(TabSheet4, a);
    // Needs the new place of edZ11, so it has to follow the call of thirds.
    for (int i = 0; i < 3; ++i) seAngle[i]->SetWidth(std::max(40, edZ11->Left() + edZ11->Width() - seAngle[i]->Left()));
  };
  PanelForPoint21->OnResize = [this, thirds, before = PanelForPoint21->OnResize](TObject* Sender) {
    if (before) before(Sender);
    base::TZqEdit* const b1[3] = {edX21, edY21, edZ21};
    thirds(PanelForPoint21, b1);
  };
  PanelPoint21->OnResize = [this, thirds, before = PanelPoint21->OnResize](TObject* Sender) {
    if (before) before(Sender);
    base::TZqEdit* const b2[3] = {edX_2, edY_2, edZ_2};
    thirds(PanelPoint21, b2);
  };
  // The coordinate row of this page sits in a panel of its own, so the angles take their right
  // edge from the page, less 4 pixels.
  TabSheet5->OnResize = [this, before = TabSheet5->OnResize](TObject* Sender) {
    if (before) before(Sender);
    for (int i = 3; i < 6; ++i)
      seAngle[i]->SetWidth(std::max(40, TabSheet5->ClientWidth() - 4 - seAngle[i]->Left()));
  };
  kind::KeepRightGap(chkAutoDetection2, 4);
  kind::KeepRightGap(gbStatFrc, 4);
  kind::KeepRightGap(gbBilinear, 4);
  // The outer width of the group comes from its page; this places the edits inside it, the moments
  // in the same columns as the forces.
  gbStatFrc->OnResize = [this, before = gbStatFrc->OnResize](TObject* Sender) {
    if (before) before(Sender);
    const int cw = gbStatFrc->ClientWidth();
    if (cw <= 0) return;
    AlignHorz3(cw, edF[0], edF[1], edF[2]);
    AlignHorz3(cw, edF[3], edF[4], edF[5]);
  };
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{ceMatrix, ceMatrix2, edHeightDifference, ceDissMatrix})
    kind::KeepRightGap(c, 4);
  PageControl1->SetActivePage(TabSheet2);
  PageControl2->SetActivePage(TabSheet4);
  // Stays hidden until SetCurrentData receives a linear force.
  PageControl1->SetVisible(false);
}

TLFrcForm::~TLFrcForm() {
  // Both marks are set before the controls and the base form are taken down.
  MarkDestroying();
  fDestroying = true;
}

// Casts anew on each call, so the result follows fData; null without data or for another kind of
// element.
model::TLFrc* TLFrcForm::LFrc() const { return dynamic_cast<model::TLFrc*>(fData); }

void TLFrcForm::ShowMatrixState() {
  model::TLFrc* e = LFrc();
  if (!e) return;
  ceMatrix->SetText(MatrixText(e, 1));
  ceMatrix2->SetText(MatrixText(e, 2));
  ceDissMatrix->SetText(MatrixText(e, 3));
}

// Shows or hides what belongs to element type 0 alone: the point B1, the stationary force and the
// separate dissipation matrix.
void TLFrcForm::ShowElastic(bool Elastic) {
  for (ui::TControl* c : {static_cast<ui::TControl*>(edX21), static_cast<ui::TControl*>(edY21),
                          static_cast<ui::TControl*>(edZ21), static_cast<ui::TControl*>(gbStatFrc),
                          static_cast<ui::TControl*>(PanelForDissMatrix), static_cast<ui::TControl*>(PanelForPoint21),
                          static_cast<ui::TControl*>(lbB1)})
    c->SetVisible(Elastic);
}

// Loads the element into the pages with the change handlers silenced, then runs the type handler
// once so that the visible panels fit the type. Without a linear force the pages and the graphic
// panel are hidden.
void TLFrcForm::SetCurrentData(model::TBasicElement* Value) {
  TbiBdbiPtForm::SetCurrentData(Value);
  // Hidden again after the base call, since this form shows the points on its own pages.
  PanelForPoints->SetVisible(false);
  model::TLFrc* e = LFrc();
  PageControl1->SetVisible(e != nullptr);
  if (!e) {
    SetElementType(-1);
    PanelForGO->SetVisible(false);
    return;
  }
  const bool was = NewDataInit;
  // The handlers of the lists, angles and boxes return while this is set; otherwise filling the
  // controls could be taken for edits by the user.
  NewDataInit = true;
  base::TZqEdit* points[6] = {edX11, edY11, edZ11, edX_2, edY_2, edZ_2};
  for (int i = 0; i < 6; ++i) {
    // The first three edits are point 1 and the rest point 2: i = 4 reads coordinate 2 of point 2.
    points[i]->SetText(e->GetAttachmentPoint(i / 3 + 1, i % 3 + 1));
    points[i]->SetHint(base::LocalisedStrings(i < 3 ? 626 : 627));
    SetCExprHint(points[i]);
  }
  e->SetElementType(e->ElementType());
  ShowMatrixState();
  for (int i = 0; i < 6; ++i) {
    // The same split gives row 1 for the forces and row 2 for the moments.
    edF[i]->SetText(e->Force0[i / 3 + 1][i % 3 + 1]);
    SetCExprHint(edF[i]);
  }
  base::TZqEdit* b1[3] = {edX21, edY21, edZ21};
  for (int i = 0; i < 3; ++i) {
    b1[i]->SetText(e->GetAttachmentPoints21(i + 1));
    SetCExprHint(b1[i]);
  }
  edHeightDifference->SetText(e->dHeight);
  SetCExprHint(edHeightDifference);
  for (int i = 0; i < 6; ++i) {
    // The element counts axes from 1 and the list from 0; cbRot21Change adds the 1 back.
    cbRot[i]->SetItemIndex(e->GetAxis(i / 3 + 1, i % 3 + 1) - 1);
    seAngle[i]->SetValue(e->GetAngle(i / 3 + 1, i % 3 + 1));
  }
  const bool elastic = e->ElementType() == 0;
  ShowElastic(elastic);
  gbBilinear->SetItemIndex(e->Bilinear ? 1 : 0);
  lbDissMatrix->SetCaption(base::LocalisedStrings(666) + ":");
  lbMatrix->SetCaption(base::LocalisedStrings(elastic ? 665 : 666) + ":");
  chkAutoDetection2->SetChecked(e->AutoDetection2());
  // Restored before the call below, so the type handler runs under the flag the caller had.
  NewDataInit = was;
  // Called by hand because the orientation panel and the controls limited to one type are set
  // there.
  cbElementTypeChange(cbElementTypeEx);
  PanelForGO->SetVisible(true);
  PanelHeader->SetHeight(PanelHeader->Height() + 1);
}

// Type 0 shows the stationary force and type 1 hides it and empties its edits; the caption of the
// main matrix changes with them. A negative value, used when there is no element, goes to the base
// alone and reaches neither branch.
void TLFrcForm::SetElementType(int Value) {
  TbiBdbiPtForm::SetElementType(Value);
  model::TLFrc* e = LFrc();
  if (e && Value >= 0) e->SetElementType(Value);
  if (Value == 0) {
    gbStatFrc->SetVisible(true);
    lbMatrix->SetCaption(base::LocalisedStrings(665) + ":");
  } else if (Value == 1) {
    gbStatFrc->SetVisible(false);
    lbMatrix->SetCaption(base::LocalisedStrings(666) + ":");
    for (base::TZqEdit* f : edF) f->SetText("");
  }
}

void TLFrcForm::SetElementTypeByIndex(int Value) {
  TbiBdbiPtForm::SetElementTypeByIndex(Value);
  // Follows the base call so that the dependent panels are brought in line with the new type.
  cbElementTypeChange(cbElementTypeEx);
}

// Fits both the form and the element to the current type. This is more than a display update:
// leaving type 0 also switches off the bilinear mode and automatic detection in the element
// itself.
void TLFrcForm::cbElementTypeChange(TObject* Sender) {
  TbiBdbiPtForm::cbElementTypeChange(Sender);
  model::TLFrc* e = LFrc();
  if (!e) return;
  const bool elastic = e->ElementType() == 0;
  ShowElastic(elastic);
  if (!elastic) {
    const bool was = NewDataInit;
    // Keeps gbBilinearClick and chkAutoDetection2Click from answering the changes made here, which
    // would report them as the user's own edits.
    NewDataInit = true;
    gbBilinear->SetItemIndex(0);
    e->Bilinear = false;
    PanelForBilinear->SetVisible(false);
    e->SetAutoDetection2(false);
    chkAutoDetection2->SetChecked(false);
    NewDataInit = was;
  }
  // The compute button and the detection box are offered for the first type entry alone.
  PanelForOrientation->SetVisible(cbElementTypeEx->ItemIndex() == 0);
  // The form can run without an editor or a data list, and the tree icon is then left alone.
  if (IEditorHost* editor = OwnerEditor(); editor && DataList())
    editor->TreeModifyIcon(DataList()->IndexOf(e), -1);
  // Comes after the flags above are settled, so the refresh works from their final values.
  e->Refresh();
  SetDataModification(true);
}

void TLFrcForm::edConstExprExit(TObject* Sender) {
  TbiBdbiPtForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  model::TLFrc* e = LFrc();
  // The points A and B2, tags 1 to 6, are left to the base handler called above.
  if (!edit || !e || (edit->Tag >= 1 && edit->Tag <= 6)) return;
  if (expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  const int tag = int(edit->Tag);
  // Decodes the force tags: 11 gives (11 - 7) / 3 + 1 = 2 and (11 - 7) % 3 + 1 = 2, the second
  // moment. For B1 a tag of 21 gives coordinate 21 - 19 = 2.
  if (tag >= 7 && tag <= 12)
    e->Force0[(tag - 7) / 3 + 1][(tag - 7) % 3 + 1] = edit->Text();
  else if (tag >= 20 && tag <= 22)
    e->SetAttachmentPoint21(tag - 19, edit->Text());
  else if (tag == 100)
    e->dHeight = edit->Text();
  else
    return;
  // Reached only after a store: an unknown tag has returned, so it does not mark the data as
  // modified.
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TLFrcForm::cbRot21Change(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboBox*>(Sender);
  model::TLFrc* e = LFrc();
  if (!c || !e || NewDataInit) return;
  // The tag counts from 0: 5 gives body 5 / 3 + 1 = 2 and rotation 5 % 3 + 1 = 3.
  const int body = int(c->Tag) / 3 + 1, rotation = int(c->Tag) % 3 + 1, axis = c->ItemIndex() + 1;
  if (axis == e->GetAxis(body, rotation)) return;
  e->SetAxis(body, rotation, axis);
  SetModifiedControl(c);
  SetDataModification(true);
}

void TLFrcForm::SpinEditChanged(TObject* Sender) {
  auto* s = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  model::TLFrc* e = LFrc();
  // Besides loading, this ignores changes that do not come from the spin buttons.
  if (!s || !e || NewDataInit || !s->ButtonUsed) return;
  // Angle tags start at 1, unlike those of the axis lists: 4 becomes k = 3, which is body 2,
  // rotation 1.
  const int k = int(s->Tag) - 1, body = k / 3 + 1, rotation = k % 3 + 1;
  if (s->Value() == e->GetAngle(body, rotation)) return;
  e->SetAngle(body, rotation, s->Value());
  SetModifiedControl(s);
  SetDataModification(true);
}

// The shared helper is given two buttons, for the frames A and B2. The third one, for B1, is
// therefore set here and must follow each mode change. A value of -1 ends picking.
void TLFrcForm::SetFromImageMode(int Value) {
  SwitchPickingMode(this, fWizardForm, fFromImageMode, Value, btnSCA, btnSCB2,
                    [this](TObject* Picked) { Guarded([&] { SelectPoint(Picked); }); }, false);
  btnB1->SetDown(Value == 2);
}

// Takes a picked object according to the mode. Modes 0 and 1 set an attachment point, and mode 2
// sets the free end B1 from a point's coordinate texts.
void TLFrcForm::SelectPoint(TObject* Picked) {
  model::TLFrc* e = LFrc();
  if (!e) return;
  if (fFromImageMode == 0 || fFromImageMode == 1) {
    // A picked frame also gives its orientation, to body fFromImageMode + 1; a plain point leaves
    // the angles alone.
    if (auto* frame = dynamic_cast<model::TZQ3dOrientedPoint*>(Picked))
      e->SetOrientationEx(fFromImageMode + 1, frame->Orientation);
    // The base takes the point as attachment point 1 or 2.
    TbiBdbiPtForm::SelectPoint(Picked);
    return;
  }
  if (fFromImageMode != 2) return;
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  // Another kind of object is ignored and the mode stays on, so the user can pick again.
  if (!point) return;
  SelectedPoint = point;
  // The element's own owner comes first; the form's data owner stands in when the element has
  // none.
  model::TZQCustomObject* own = e->ElOwner() ? e->ElOwner() : fDataOwner;
  for (int i = 1; i <= 3; ++i) {
    // Copies the coordinate as text, not as a number. A point of a different object has its text
    // passed through the expression check with both owners; a point of the same object, or one
    // without an owner, skips it.
    const std::string text = point->GetPoint(i);
    if (point->ElOwner() && point->ElOwner() != own)
      CheckDataFormExpression(text, base::etAdvancedConst, own, point->ElOwner(), true);
    e->SetAttachmentPoint21(i, text);
  }
  // Reloads the form so that the B1 edits show the texts just stored.
  ReplaceCurrentData(e);
  SetDataModification(true);
  // One accepted pick ends the mode and releases the button.
  SetFromImageMode(-1);
}

void TLFrcForm::PageChange(TObject*) {
  // The pick buttons belong to their pages, so a pick does not go on after its page is left.
  if (fFromImageMode != -1) SetFromImageMode(-1);
}

// Opens the matrix dialog for the field whose button was pressed. The dialog edits the element
// directly and undoes its own changes on cancel, so its result needs no handling here.
void TLFrcForm::ceMatrixButtonClick(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboEdit*>(Sender);
  model::TLFrc* e = LFrc();
  if (!c || !e) return;
  auto* form = new TMatrixForm(this);
  MatrixForm = form;
  // Both flags have to be set before SetlFrcElement, which loads and backs up the matrix they
  // select. Tag 1 leaves both false and gives the main matrix.
  form->Bilinear = c->Tag == 2;
  form->Diss = c->Tag == 3;
  form->SetWizardForm(WizardForm());
  form->SetlFrcElement(e);
  form->SetDataOwner(DataOwner());
  form->SetCaption(base::LocalisedStrings(1600));
  form->ShowModal();
  // The dialog frees itself on closing, so the pointer must not outlive ShowModal.
  MatrixForm = nullptr;
  c->SetText(MatrixText(e, int(c->Tag)));
}

// Converts B1 from the first body to the second and stores the result as B2. This needs both
// bodies, and it replaces expressions typed for B2 with plain numbers.
void TLFrcForm::btnCompute2BodyClick(TObject*) {
  model::TLFrc* e = LFrc();
  if (!e || !e->Body1() || !e->Body2()) return;
  const TVector3 p = PointInSecondBody(e->Body1(), e->Body2(), e->nAttachmentPoints21);
  base::TZqEdit* edits[3] = {edX_2, edY_2, edZ_2};
  for (int i = 0; i < 3; ++i) {
    const std::string text = FloatToStrGeneral(p[i + 1], 12);
    edits[i]->SetText(text);
    // Edit and element get the same 12-digit text. The vector counts from 1, hence i + 1.
    e->SetAttachmentPoint(2, i + 1, text);
  }
  SetModifiedControl(btnCompute2Body);
  SetDataModification(true);
}

void TLFrcForm::chkAutoDetection2Click(TObject*) {
  model::TLFrc* e = LFrc();
  // Skips loading and a click that leaves the stored setting as it is.
  if (!e || NewDataInit || chkAutoDetection2->Checked() == e->AutoDetection2()) return;
  e->SetAutoDetection2(chkAutoDetection2->Checked());
  e->Refresh();
  SetModifiedControl(chkAutoDetection2);
  SetDataModification(true);
}

void TLFrcForm::gbBilinearClick(TObject*) {
  model::TLFrc* e = LFrc();
  // Entry 1 means bilinear. Comparing with the stored flag first makes a click on the current
  // entry harmless.
  if (!e || NewDataInit || (gbBilinear->ItemIndex() == 1) == e->Bilinear) return;
  e->Bilinear = gbBilinear->ItemIndex() == 1;
  // The second matrix and the height difference have a use in bilinear mode alone.
  PanelForBilinear->SetVisible(e->Bilinear);
  SetModifiedControl(gbBilinear);
  SetDataModification(true);
}

// After the base has taken the chosen body, the element is refreshed. With automatic detection on,
// the view is repainted too, provided that the wizard form exists and has one.
void TLFrcForm::SelectBody(ui::TTreeView* Sender, bool& ShouldClose) {
  TbiBdbiPtForm::SelectBody(Sender, ShouldClose);
  model::TLFrc* e = LFrc();
  if (!e) return;
  e->Refresh();
  if (e->AutoDetection2() && fWizardForm && fWizardForm->HasView()) fWizardForm->RepaintView();
}

}  // namespace zq::forms
