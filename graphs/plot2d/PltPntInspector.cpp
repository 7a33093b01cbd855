/*
 * Edits the nodes of one continuum through a table and a few controls, and builds two small
 * property dialogs. The continuum is read into the cells by sgRefresh, where row r stands for node
 * r - 1 and row 0 holds the titles. A typed value travels back by way of the modified-cell record:
 * StringGridSetEditText notes the cell, VerifyAndApply checks it and ApplyConstSTringGridData
 * writes the node. Since filling or moving the table can raise the same events as the user does,
 * fFilling, fRefocusing and fSinglePointSelection mark such programmatic changes, and the handlers
 * test them first. A change is reported through OnChanged when it is set, otherwise mostly through
 * the owning plot window.
 */
#include "graphs/plot2d/PltPntInspector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Curve.h"
#include "curves/CurveKinds.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PlotControls.h"
#include "graphs/plot2d/PlotWindow.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Format.h"

namespace zq::graphs {

using namespace ui;
using curves::TCurve;

namespace {

// The names of the five registered segment kinds, in their order.
constexpr int KindNameTexts[5] = {448, 417, 418, 419, 420};

// The range test has to come before the cast: column 257 would otherwise wrap to 1 as a uint8_t
// and pass for the X column.
bool NumericColumn(const base::AModifiedCell& M, int Col) {
  return Col >= 0 && Col <= 255 && M.NumericCols.Contains(uint8_t(Col));
}

}  // namespace

// Builds the controls in code, then sets the starting state. PanelInspector holds everything, so a
// plot window can take that one panel over; FitColumns tests for this by comparing its parent.
// Panel2 and StringGrid share the same client area, and the visibility of the grid decides which
// of them is seen.
TPltPntInspector::TPltPntInspector(TComponent* Owner) : TForm(Owner) {
  SetName("PltPntInspector");
  SetCaption("Поточечная кривая");
  SetClientSize(220, 320);
  PanelInspector = new TPanel(this);
  PanelInspector->SetName("PanelInspector");
  PanelInspector->SetParent(this);
  PanelInspector->SetAlign(alClient);
  PanelInspector->SetBevelOuter(bvNone);
  PanelTop = new TPanel(this);
  PanelTop->SetName("PanelTop");
  PanelTop->SetParent(PanelInspector);
  PanelTop->SetAlign(alTop);
  PanelTop->SetHeight(76);
  PanelTop->SetBevelOuter(bvNone);
  gbParameters = new TGroupBox(this);
  gbParameters->SetName("gbParameters");
  gbParameters->SetParent(PanelTop);
  gbParameters->SetAlign(alTop);
  gbParameters->SetHeight(48);
  gbParameters->SetCaption("Параметры");
  cbClosed = new TCheckBox(this);
  cbClosed->SetName("cbClosed");
  cbClosed->SetParent(gbParameters);
  cbClosed->SetBounds(6, 18, 94, 20);
  cbClosed->SetCaption("Замкнутый");
  cbClosed->SetHint("Соединить первую и последнюю точки");
  cbClosed->ShowHint = true;
  cbClosed->OnClick = [this](TObject* s) { cbClosedClick(s); };
  seParameter = RealSpinEdit(this, gbParameters, "seParameter", Bounds(102, 16, 84, 22));
  seParameter->SetDecimal(3);
  seParameter->SetIncrement(0.1);
  seParameter->SetHint(
      "Дополнительный параметр кривой\r\n(используется для расстановки сечений\r\nпрофиля на неравных "
      "расстояниях)");
  seParameter->ShowHint = true;
  seParameter->OnChange = [this](TObject* s) { seParameterChange(s); };
  PanelTools = new TPanel(this);
  PanelTools->SetName("PanelTools");
  PanelTools->SetParent(PanelTop);
  PanelTools->SetAlign(alClient);
  PanelTools->SetBevelOuter(bvNone);
  btnAddPoint = ToolSpeedButton(this, PanelTools, "btnAddPoint", "Добавить новую точку", 2);
  btnAddPoint->SetIconName("list-add");
  btnAddPoint->OnClick = [this](TObject* s) { btnAddPointClick(s); };
  btnDeletePoint = ToolSpeedButton(this, PanelTools, "btnDeletePoint", "Удалить выделенную точку", 28);
  btnDeletePoint->SetIconName("list-remove");
  btnDeletePoint->OnClick = [this](TObject* s) { btnDeletePointClick(s); };
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(PanelInspector);
  Panel2->SetAlign(alClient);
  Panel2->SetCaption("Нет точек");
  StringGrid = new TStringGrid(this);
  StringGrid->SetName("StringGrid");
  StringGrid->SetParent(PanelInspector);
  StringGrid->SetAlign(alClient);
  StringGrid->SetColCount(5);
  StringGrid->SetRowCount(2);
  StringGrid->SetFixedCols(1);
  // Row 0 is the title row, so the grid keeps at least one row below it: wherever the row count is
  // set in this class it is 2 or more, even for an empty continuum.
  StringGrid->SetFixedRows(1);
  StringGrid->SetDefaultColWidth(25);
  StringGrid->SetOptions(StringGrid->Options() + TGridOptions{goEditing});
  StringGrid->OnSelectCell = [this](TObject* s, int ACol, int ARow, bool& CanSelect) {
    StringGridSelectCell(s, ACol, ARow, CanSelect);
  };
  StringGrid->OnSetEditText = [this](TObject* s, int ACol, int ARow, const std::string& Value) {
    StringGridSetEditText(s, ACol, ARow, Value);
  };
  StringGrid->OnExit = [this](TObject* s) { StringGridExit(s); };
  StringGrid->OnKeyDown = [this](TObject* s, uint16_t& Key, TShiftState Shift) { StringGridKeyDown(s, Key, Shift); };
  StringGrid->OnDrawCell = [this](TObject* s, int ACol, int ARow, TRect Rect, TGridDrawState State) {
    StringGridDrawCell(s, ACol, ARow, Rect, State);
  };
  StringGrid->OnDblClick = [this](TObject* s) { StringGridDblClick(s); };
  OnClose = [this](TObject* s, TCloseAction& Action) { FormClose(s, Action); };

  // FormCreate: no curve, nothing recorded, the titles.
  hModifiedCell = {};
  hModifiedCell.cModified = false;
  hModifiedCell.GridCoordOld = {-1, -1};
  // Columns 1 and 2 are X and Y, the ones VerifyAndApply insists on being numbers.
  hModifiedCell.NumericCols = base::TByteSet{1, 2};
  hModifiedCell.Value = 0;
  UseEdge = true;
  TagName = base::LocalisedStrings(749);
  StringGrid->SetCells(0, 0, "N");
  StringGrid->SetCells(1, 0, "X");
  StringGrid->SetCells(2, 0, "Y");
  StringGrid->SetCells(3, 0, base::LocalisedStrings(748));
  StringGrid->SetCells(4, 0, TagName);
  fShowLength = false;
  // Only the plain inspector starts with its table hidden here; the
  // descendants hide theirs in their own creation.
  StringGrid->SetVisible(false);
}

TPltPntInspector::~TPltPntInspector() {
  MarkDestroying();
  // The back pointer is cleared only while it still names this form; by now the continuum may have
  // been given to another inspector, whose link must stay.
  if (FContinuum && FContinuum->Inspector() == this) FContinuum->SetInspector(nullptr);
  FContinuum = nullptr;
}

// The cast gives null for a missing owner as well as for one of another type, so callers test the
// result before use.
TPlotWindow* TPltPntInspector::PlotWindow() const { return dynamic_cast<TPlotWindow*>(Owner()); }

// A set OnChanged takes over completely: the window is then neither marked as modified nor
// repainted from here.
void TPltPntInspector::ChangedInWindow() {
  if (OnChanged) {
    OnChanged();
    return;
  }
  if (TPlotWindow* w = PlotWindow()) {
    w->SetModified(true);
    w->FormPaint(w);
  }
}

void TPltPntInspector::SetContinuum(TContinuum* Value) {
  // The same continuum again is skipped unless it has nodes while the table is hidden. In that
  // case the call goes on and brings the table back.
  if (Value == FContinuum && (!Value || Value->Count() == 0 || StringGrid->Visible())) return;
  if (FContinuum && FContinuum->Inspector() == this) FContinuum->SetInspector(nullptr);
  FContinuum = Value;
  if (FContinuum) {
    const int n = FContinuum->Count();
    // One row per node plus the titles: 3 nodes give 4 rows, and 0 nodes give 2 with the table
    // hidden.
    StringGrid->SetRowCount(n > 0 ? n + 1 : 2);
    StringGrid->SetVisible(n > 0);
    FContinuum->SetInspector(this);
  } else {
    StringGrid->SetRowCount(2);
    StringGrid->SetVisible(false);
  }
  sgRefresh();
  if (FContinuum) {
    // sgRefresh has just lowered the flag, so it is raised again here. Without it, setting the two
    // controls could run cbClosedClick and seParameterChange and write the values straight back
    // into the continuum.
    fFilling = true;
    cbClosed->SetChecked(FContinuum->Closed());
    seParameter->SetValue(FContinuum->Parameter());
    fFilling = false;
  }
}

void TPltPntInspector::SetShowLength(bool Value) {
  fShowLength = Value;
  if (!Value) return;
  // The sixth column must exist before its title and values are written, and sgRefresh then fills
  // it.
  StringGrid->SetColCount(6);
  StringGrid->SetCells(5, 0, "L");
  sgRefresh();
}

// Rewrites every row from the nodes. fFilling is held up meanwhile so that StringGridSetEditText
// does not take the written cells for typing and StringGridSelectCell does not change the selected
// node.
void TPltPntInspector::sgRefresh() {
  if (!FContinuum) return;
  fFilling = true;
  const int n = FContinuum->Count();
  StringGrid->SetVisible(n > 0);
  StringGrid->SetRowCount(n > 0 ? n + 1 : 2);
  // The title is written again on each refill, so a TagName changed after construction shows up
  // here.
  StringGrid->SetCells(4, 0, TagName);
  // The arc coordinates are valid after the continuum's refresh.
  if (fShowLength && n > 0) FContinuum->Refresh();
  for (int i = 0; i < n; ++i) {
    const int r = i + 1;
    TCurve* p = FContinuum->GetItem(i);
    StringGrid->SetCells(0, r, std::to_string(r));
    StringGrid->SetCells(1, r, p->SymbolicX());
    StringGrid->SetCells(2, r, p->SymbolicY());
    const int kind = curves::CurveTypeOf(p->CurveClass());
    // The bounds test keeps the index inside KindNameTexts; kind 2, for example, is shown with
    // string 418.
    if (kind >= 0 && kind < 5) StringGrid->SetCells(3, r, base::LocalisedStrings(KindNameTexts[kind]));
    if (UseEdge)
      StringGrid->SetCells(4, r, p->Smooth() ? "" : "X");
    else
      StringGrid->SetCells(4, r, std::to_string(p->Tag));
    if (fShowLength) StringGrid->SetCells(5, r, FloatToStrF(p->SEnd, ffFixed, 7, 2));
  }
  fFilling = false;
  FitColumns();
}

// Measures every cell, titles included, and gives each column its widest text plus margins: a text
// 30 wide makes a column of 42, one 5 wide is raised to the minimum of 20. The sum of the widths
// then decides whether the tool panel has to grow.
void TPltPntInspector::FitColumns() {
  // The text's width plus the cell's margins on both sides and its line.
  constexpr int CellMargins = 12, Narrowest = 20;
  TCanvas& c = StringGrid->Canvas();
  int total = 0;
  for (int col = 0; col < StringGrid->ColCount(); ++col) {
    int widest = 0;
    for (int row = 0; row < StringGrid->RowCount(); ++row)
      widest = std::max(widest, c.TextWidth(StringGrid->Cells(col, row)));
    const int width = std::max(Narrowest, widest + CellMargins);
    if (StringGrid->ColWidths(col) != width) StringGrid->SetColWidths(col, width);
    total += width;
  }
  TPlotWindow* w = PlotWindow();
  // The tool panel is touched only when PanelInspector sits in the window's own inspector panel;
  // an inspector shown as a separate form stops here.
  if (!w || !w->PanelForTools || PanelInspector->Parent() != w->PanelForInspector) return;
  const int lacking = total - StringGrid->CellAreaWidth();
  if (lacking <= 0) return;
  // The limit is half the client width or the present width if that is larger, so a panel is never
  // narrowed. With a client width of 800, a panel of 200 and 260 lacking, the limit is 400 and the
  // panel becomes 400, not 460.
  const int widest = std::max(w->PanelForTools->Width(), w->ClientWidth() / 2);
  const int width = std::min(widest, w->PanelForTools->Width() + lacking);
  if (width > w->PanelForTools->Width()) w->PanelForTools->SetWidth(width);
}

// Returns null on the title row and on the blank row of an empty continuum, because row 1 is
// already above a count of 0.
TCurve* TPltPntInspector::SelectedPoint() const {
  const int r = StringGrid->Row();
  if (!FContinuum || r < 1 || r > FContinuum->Count()) return nullptr;
  return FContinuum->GetItem(r - 1);
}

void TPltPntInspector::SetSelectedPoint(TCurve* Value) {
  if (!FContinuum || !Value) return;
  const int i = FContinuum->IndexOf(Value);
  if (i < 0) return;
  // The flag keeps StringGridSelectCell from reselecting nodes while the row moves. In the plain
  // inspector a recorded edit is still checked first, as that test stands before the one for this
  // flag.
  fSinglePointSelection = true;
  // The row count is brought up to date first, so that the row of a newly added node exists before
  // it is selected.
  StringGrid->SetRowCount(std::max(2, FContinuum->Count() + 1));
  StringGrid->SetRow(i + 1);
  fSinglePointSelection = false;
}

// Not-a-number stands for unreadable text, and ApplyConstSTringGridData tests for it with isnan. A
// descendant that overrides this has to keep that convention.
double TPltPntInspector::CellValue(const std::string& Text) {
  double v = 0;
  if (!TryTextToFloat(Trim(Text), v)) return std::numeric_limits<double>::quiet_NaN();
  return v;
}

void TPltPntInspector::ApplyConstSTringGridData() {
  base::AModifiedCell& m = *GetModifiedCell();
  if (!FContinuum) return;
  ShouldRefresh = false;
  // Edits in columns other than X and Y reach no node; the record is simply cleared at the end.
  // The row test protects GetItem from a record that no longer fits the continuum.
  if (m.cModified && (m.cCol == 1 || m.cCol == 2) && m.cRow >= 1 && m.cRow <= FContinuum->Count()) {
    TCurve* p = FContinuum->GetItem(m.cRow - 1);
    // The text is copied out before the node changes, because the refill that follows overwrites
    // the cell.
    const std::string text = StringGrid->Cells(m.cCol, m.cRow);
    const std::string old = m.cCol == 1 ? p->SymbolicX() : p->SymbolicY();
    // The comparison is on text, not value: " 1.5 " equals "1.5" and changes nothing, while "1.50"
    // differs and is applied.
    if (LowerCase(Trim(text)) != LowerCase(Trim(old))) {
      const double v = CellValue(text);
      // The edit is dropped without a message here; reporting a bad number is the task of
      // VerifyAndApply, which runs before this.
      if (std::isnan(v)) {
        m.cModified = false;
        return;
      }
      // The node's notification refills the table: the flag goes first.
      m.cModified = false;
      if (m.cCol == 1)
        p->SetXEx(text, v);
      else
        p->SetYEx(text, v);
      ShouldRefresh = true;
      ChangedInWindow();
    }
  }
  m.cModified = false;
}

// A refused text leaves cModified set, so the next attempt to leave the cell is checked again.
// Success, or nothing recorded, gives true.
bool TPltPntInspector::VerifyAndApply() {
  base::AModifiedCell& m = *GetModifiedCell();
  if (!m.cModified) return true;
  if (m.cRow >= 1 && NumericColumn(m, m.cCol)) {
    const std::string text = StringGrid->Cells(m.cCol, m.cRow);
    double v = 0;
    if (!TryTextToFloat(Trim(text), v)) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(215), {text}), base::mtError, {base::mbOK}, 0, false);
      // Focusing the cell may come back through StringGridSelectCell, which would verify the same
      // bad text and show the message a second time; the flag makes that call return at once.
      fRefocusing = true;
      StringGrid->FocusCell(m.cCol, m.cRow);
      fRefocusing = false;
      if (StringGrid->CanFocus()) StringGrid->SetFocus();
      return false;
    }
  }
  ApplyConstSTringGridData();
  // Clears the record also where ApplyConstSTringGridData returned early, as it does without a
  // continuum.
  m.cModified = false;
  return true;
}

// Notes just the position; the text itself is read from the grid when the edit is applied, so each
// further keystroke needs no handling of its own.
void TPltPntInspector::StringGridSetEditText(TObject*, int ACol, int ARow, const std::string&) {
  if (fFilling) return;
  base::AModifiedCell& m = *GetModifiedCell();
  m.cModified = true;
  m.cCol = ACol;
  m.cRow = ARow;
}

void TPltPntInspector::StringGridSelectCell(TObject*, int ACol, int ARow, bool& CanSelect) {
  if (fFilling || fRefocusing) return;
  base::AModifiedCell& m = *GetModifiedCell();
  // Only the plain inspector checks here; descendants let their own check
  // decide before they call this.
  if (ClassType() == TPltPntInspector::StaticClass() && m.cModified && (ACol != m.cCol || ARow != m.cRow) &&
      !VerifyAndApply()) {
    CanSelect = false;
    return;
  }
  if (!CanSelect || !PntCanSelect || ACol <= 0 || ARow <= 0 || !FContinuum || ARow > FContinuum->Count() ||
      fSinglePointSelection)
    return;
  // All nodes are deselected before the one for this row is selected, which leaves exactly one
  // selected: row 3 selects node 2.
  for (int j = 0; j < FContinuum->Count(); ++j) FContinuum->GetItem(j)->SetSelected(false);
  TCurve* node = FContinuum->GetItem(ARow - 1);
  node->SetSelected(true);
  if (OnSelectPoint)
    OnSelectPoint(node);
  else if (TPlotWindow* w = PlotWindow())
    w->FormPaint(w);
}

void TPltPntInspector::StringGridExit(TObject*) { VerifyAndApply(); }

void TPltPntInspector::StringGridKeyDown(TObject*, uint16_t& Key, TShiftState) {
  // A refused number keeps the editor: the key goes no further.
  if (Key == VK_RETURN && !VerifyAndApply()) Key = 0;
}

// Column 0 is widened while it is drawn, to the row number plus three blanks. It only grows, so
// once it is wide enough a repaint does not set the width again.
void TPltPntInspector::StringGridDrawCell(TObject*, int ACol, int ARow, TRect, TGridDrawState) {
  if (ACol != 0) return;
  TCanvas& c = StringGrid->DrawCanvas() ? *StringGrid->DrawCanvas() : StringGrid->Canvas();
  const int w = c.TextWidth("   " + StringGrid->Cells(0, ARow));
  if (w > StringGrid->ColWidths(0)) StringGrid->SetColWidths(0, w);
}

void TPltPntInspector::FormClose(TObject*, TCloseAction&) {
  // Closing discards a recorded edit instead of applying it.
  GetModifiedCell()->cModified = false;
  if (FContinuum && FContinuum->Inspector() == this) FContinuum->SetInspector(nullptr);
}

void TPltPntInspector::cbClosedClick(TObject*) {
  if (fFilling || !FContinuum) return;
  FContinuum->SetClosed(cbClosed->Checked());
  if (OnChanged)
    OnChanged();
  else if (TPlotWindow* w = PlotWindow())
    w->FormPaint(w);
}

void TPltPntInspector::seParameterChange(TObject*) {
  if (fFilling || !FContinuum) return;
  FContinuum->SetParameter(seParameter->Value());
  if (OnChanged) OnChanged();
}

void TPltPntInspector::btnAddPointClick(TObject*) {
  StringGrid->SetVisible(true);
  TPlotWindow* w = PlotWindow();
  if (!w) return;
  if (!FContinuum) {
    // The list's addition attaches the new curve to the inspector.
    auto* c = dynamic_cast<TContinuum*>(w->Continuums->AddNew());
    if (FContinuum != c) SetContinuum(c);
  }
  if (!FContinuum) return;
  TCurve* node;
  // A further node copies the class of the last one and lies 0.1 away on both axes, so that after
  // (1, 2) comes (1.1, 2.1) and the two do not coincide. The first node of a continuum is a line
  // node at the origin.
  if (FContinuum->Count() > 0) {
    TCurve* last = FContinuum->GetItem(FContinuum->Count() - 1);
    node = last->CurveClass()->CreateXY(last->X() + 0.1, last->Y() + 0.1);
  } else {
    node = curves::CurveClassOf(curves::ctLine)->CreateXY(0, 0);
  }
  FContinuum->Add(node);
  w->SetModified(true);
  w->FormPaint(w);
  if (FContinuum->Inspector() == this) {
    StringGrid->SetVisible(true);
    sgRefresh();
  }
}

void TPltPntInspector::btnDeletePointClick(TObject*) {
  if (!FContinuum) return;
  const int r = StringGrid->Row();
  if (r < 1 || r > FContinuum->Count()) return;
  // When the bottom row goes, the selection first moves one row up, with 3 nodes from row 3 to row
  // 2, because the table is about to shrink. With a single node there is only the title row above,
  // so the selection stays.
  if (r == StringGrid->RowCount() - 1 && StringGrid->RowCount() > 2) {
    fSinglePointSelection = true;
    StringGrid->SetRow(r - 1);
    fSinglePointSelection = false;
    // The edit record follows the move; otherwise it would keep pointing at the row being deleted.
    GetModifiedCell()->cRow = StringGrid->Row();
    GetModifiedCell()->cCol = StringGrid->Col();
  }
  // Kept in a local because SetContinuum(nullptr) below clears FContinuum while the continuum is
  // still needed for its removal from the list.
  TContinuum* c = FContinuum;
  TPlotWindow* w = PlotWindow();
  // The window's references are compared and cleared before the deletion, since afterwards they
  // would point at a node that is gone. A match in one of them resets all three.
  if (w && (w->LastPoint == c->GetItem(r - 1) || w->DraggedPoint == c->GetItem(r - 1) ||
            w->LastCurve == c->GetItem(r - 1)))
    w->LastPoint = w->DraggedPoint = w->LastCurve = nullptr;
  c->Delete(r - 1);
  if (w) {
    w->SetModified(true);
    w->FormPaint(w);
  }
  if (c->Count() == 0) {
    StringGrid->SetVisible(false);
    // A continuum without nodes is not kept. The inspector lets go of it first and the list
    // removes it afterwards; the final sgRefresh then returns at once, having no continuum.
    SetContinuum(nullptr);
    if (w) w->Continuums->Remove(c);
  }
  sgRefresh();
}

// Lays out the controls and nothing more: the caller fills the fields before showing the dialog
// and reads them back when it ends with mrOk.
TPointProp::TPointProp(TComponent* Owner) : TForm(Owner) {
  SetName("PointProp");
  SetCaption("Точка");
  SetBorderStyle(bsDialog);
  Position = poOwnerFormCenter;
  SetClientSize(220, 150);
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(4, 4, 212, 74);
  GroupBox1->SetCaption("Координаты");
  auto label = [this](const char* Text, int T) {
    auto* l = new TLabel(this);
    l->SetParent(GroupBox1);
    // A label is set 3 pixels below the top passed for its row, to line up with the text in the
    // field: row 18 puts the label at 21.
    l->SetBounds(8, T + 3, 30, 18);
    l->SetCaption(Text);
    return l;
  };
  auto spin = [this](const char* Name, int T) {
    TRxSpinEdit* e = RealSpinEdit(this, GroupBox1, Name, Bounds(36, T, 168, 22));
    e->SetDecimal(4);
    return e;
  };
  Label1 = label("X", 18);
  seCoordX = spin("seCoordX", 18);
  Label2 = label("Y", 44);
  seCoordY = spin("seCoordY", 44);
  cbSmooth = new TCheckBox(this);
  cbSmooth->SetName("cbSmooth");
  cbSmooth->SetParent(this);
  cbSmooth->SetBounds(40, 84, 150, 20);
  cbSmooth->SetCaption("Гладкость");
  Button1 = DialogButton(this, this, "Button1", "Принять", Bounds(20, 114, 90, 26), mrOk);
  Button2 = DialogButton(this, this, "Button2", "Отменить", Bounds(118, 114, 90, 26), mrCancel);
}

// Like the point dialog, it holds no link to a continuum; the value passes through ParamSpinEdit,
// and the buttons end the dialog with mrOk or mrCancel.
TCurveProperties::TCurveProperties(TComponent* Owner) : TForm(Owner) {
  SetName("CurveProperties");
  SetCaption("Свойства кривой");
  SetBorderStyle(bsDialog);
  Position = poOwnerFormCenter;
  SetClientSize(220, 80);
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(8, 11, 70, 18);
  Label1->SetCaption("Параметр");
  ParamSpinEdit = RealSpinEdit(this, this, "ParamSpinEdit", Bounds(80, 8, 130, 22));
  ParamSpinEdit->SetIncrement(0.1);
  Button1 = DialogButton(this, this, "Button1", "OK", Bounds(20, 44, 90, 26), mrOk);
  Button2 = DialogButton(this, this, "Button2", "Отменить", Bounds(118, 44, 90, 26), mrCancel);
}

}  // namespace zq::graphs
