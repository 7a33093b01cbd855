/*
 * Puts a coordinate table with step buttons in front of Editor, which holds the rows and does the
 * computing. Mouse, keys and cell texts are passed to Editor, and its events bring changes back:
 * OnTableChanged refills the grid through ShowTable, OnStopTimer ends stepping and OnRefreshView
 * repaints the views. Two pieces of state keep this in order: fShowing blocks texts written by the
 * form itself, and ActiveCol and ActiveRow remember the cell whose value must be committed before
 * the selection moves. An adapter at the end lends the form's panel to a page of the CAD wizard.
 */
#include "cad/windows/InpAutoCoordForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadPages.h"
#include "forms/joints/FormControls.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Icons.h"
#include "shell/editor/WizardForm.h"
#include "sim/core/MainObject.h"

namespace zq::cad {

// Takes screen coordinates. It is a replaceable function, and StringGrid1MouseDown skips the menu
// when it is empty.
std::function<void(ui::TPopupMenu* Menu, int X, int Y)> TInpAutoCoordForm::PopupAt = [](ui::TPopupMenu* Menu, int X,
                                                                                         int Y) { Menu->Popup(X, Y); };

namespace {

// Hints of the columns 0 to 3; column 4 shows the row's label.
constexpr int ColumnHints[] = {126, 127, 128, 97};

using forms::controls::Make;

// The marks, 16 x 16 on white (drawn transparent): 0 a double arrow (the
// row is stepped), 1 a padlock block (fixed), 2 a crossed box (not
// stepped).
void DrawMarks(ui::TImageList& List) {
  // The order of the pictures is a contract: StringGrid1DrawCell uses the number of a mark as the
  // index into this list.
  for (int k = 0; k < 3; ++k) {
    ui::TBitmap b(16, 16);
    ui::TCanvas& c = b.Canvas();
    c.Brush.Color = ui::clWhite;
    c.FillRect({0, 0, 16, 16});
    c.Pen.Color = k == 0 ? ui::clNavy : k == 1 ? ui::clMaroon : ui::clGray;
    c.Brush.Color = c.Pen.Color;
    if (k == 0) {
      c.MoveTo(8, 2);
      c.LineTo(8, 14);
      // Draws both arrow heads, widening away from the tips. LineTo leaves out its end pixel,
      // hence the + 1: for d = 3 the line covers x = 5 to 11, even on both sides of the shaft at
      // 8. The heads fill rows 3 to 5 and 12 back to 10.
      for (int d = 1; d <= 3; ++d) {
        c.MoveTo(8 - d, 2 + d);
        c.LineTo(8 + d + 1, 2 + d);
        c.MoveTo(8 - d, 13 - d);
        c.LineTo(8 + d + 1, 13 - d);
      }
    } else if (k == 1) {
      // The body covers rows 7 to 13. The hollow frame is drawn after it and overlaps it in rows 7
      // and 8, which joins the two.
      c.FillRect({4, 7, 12, 14});
      c.Brush.Color = ui::clWhite;
      c.Rectangle(5, 2, 11, 9);
    } else {
      c.Brush.Color = ui::clWhite;
      c.Rectangle(3, 3, 13, 13);
      c.MoveTo(3, 3);
      c.LineTo(13, 13);
      // Starts at 12 and aims at 2 because the end pixel is not drawn; the line then ends at (3,
      // 12), inside the box.
      c.MoveTo(12, 3);
      c.LineTo(2, 13);
    }
    b.TransparentColor = ui::clWhite;
    List.Add(b);
  }
}

}  // namespace

TInpAutoCoordForm::TInpAutoCoordForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("InpAutoCoordForm");
  SetCaption(base::LocalisedStrings(1547));
  SetClientSize(360, 420);

  // The buttons below refer to these pictures by position, so a new one belongs at the end of the
  // list.
  ButtonImages = new ui::TImageList(this, 20, 20);
  // up, compute, down, loops, zero
  ui::AddIconPictures(*ButtonImages, {"arrow-up", "kinemorph/configuration", "arrow-down", "kinemorph/close-loops",
                                      "kinemorph/zero-coordinates"});
  MarkImages = new ui::TImageList(this, 16, 16);
  DrawMarks(*MarkImages);

  PanelParent = Make<ui::TPanel>(this, this, "PanelParent");
  PanelParent->SetAlign(ui::alClient);
  PanelParent->SetBevelOuter(ui::bvNone);

  ToolBar = Make<ui::TToolBar>(this, PanelParent, "ToolBar");
  ToolBar->SetAlign(ui::alTop);
  ToolBar->SetImages(ButtonImages);
  ToolBar->SetButtonSize(31, 30);
  ToolBar->SetHeight(32);
  ToolButton1 = ToolBar->AddToolButton("ToolButton1", "Пошаговое увеличение выделенных координат", ui::tbsButton, 0, 1);
  ToolButton2 =
      ToolBar->AddToolButton("ToolButton2", "Расчет конфигурации при заданных значения координат", ui::tbsButton, 1, 2);
  ToolButton3 = ToolBar->AddToolButton("ToolButton3", "Пошаговое уменьшение выделенных координат", ui::tbsButton, 2, 3);
  tbtnCloseChains = ToolBar->AddToolButton("tbtnCloseChains", "Режим замыкания разрезанных цепей", ui::tbsCheck, 3, 0);
  ToolButton5 =
      ToolBar->AddToolButton("ToolButton5", "Установить нулевые значения всем координатам", ui::tbsButton, 4, 1);
  // Stepping follows press and release instead of a click, so that it repeats for as long as the
  // button is held.
  for (ui::TToolButton* b : {ToolButton1, ToolButton3}) {
    b->OnMouseDown = [this, b](TObject*, ui::TMouseButton, ui::TShiftState, int, int) { StepButtonMouseDown(b); };
    b->OnMouseUp = [this](TObject*, ui::TMouseButton, ui::TShiftState, int, int) { StepButtonMouseUp(); };
  }
  ToolButton2->OnClick = [this](TObject*) { ToolButton2Click(); };
  tbtnCloseChains->OnClick = [this](TObject*) { tbtnCloseChainsClick(); };
  ToolButton5->OnClick = [this](TObject*) { ZeroClick(); };

  Panel2 = Make<ui::TPanel>(this, PanelParent, "Panel2");
  Panel2->SetAlign(ui::alBottom);
  Panel2->SetHeight(28);
  Panel2->SetBevelOuter(ui::bvNone);
  Label1 = Make<ui::TLabel>(this, Panel2, "Label1");
  Label1->SetCaption("dx=");
  Label1->SetBounds(4, 6, 26, 16);
  ceDX = Make<ui::TRxCalcEdit>(this, Panel2, "ceDX");
  // ceDXExit serves both edits and tells them apart by Tag: 1 is the dx step, 2 the da step.
  ceDX->Tag = 1;
  ceDX->SetBounds(32, 3, 110, 22);
  ceDX->SetHint("Шаг изменения поступательной координаты");
  ceDX->DisplayFormat = ",0.####";
  Label2 = Make<ui::TLabel>(this, Panel2, "Label2");
  Label2->SetCaption("da=");
  Label2->SetBounds(154, 6, 26, 16);
  ceDA = Make<ui::TRxCalcEdit>(this, Panel2, "ceDA");
  ceDA->Tag = 2;
  ceDA->SetBounds(182, 3, 110, 22);
  ceDA->SetHint("Шаг изменения угловой координаты (рад)");
  for (ui::TRxCalcEdit* e : {ceDX, ceDA}) {
    e->DecimalPlaces = 6;
    e->ShowHint = true;
    e->OnExit = [this, e](TObject*) { ceDXExit(e); };
  }
  // dx is taken on Enter, da on every key.
  ceDX->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) ceDXExit(ceDX);
  };
  ceDA->OnKeyUp = [this](TObject*, uint16_t&, ui::TShiftState) { ceDXExit(ceDA); };

  StatusBar = Make<ui::TStatusBar>(this, PanelParent, "StatusBar");
  StatusBar->SetAlign(ui::alBottom);
  StatusBar->SetSimpleText("");

  StringGrid1 = Make<ui::TStringGrid>(this, PanelParent, "StringGrid1");
  StringGrid1->SetAlign(ui::alClient);
  StringGrid1->SetColCount(InpCoordColumnCount);
  StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetDefaultRowHeight(20);
  StringGrid1->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                           ui::goRangeSelect, ui::goColSizing, ui::goTabs, ui::goAlwaysShowEditor,
                           ui::goThumbTracking});
  // The loop reads one width per grid column, so a further column needs an entry here as well.
  const int widths[] = {40, 21, 19, 111, 149};
  for (int c = 0; c < InpCoordColumnCount; ++c) StringGrid1->SetColWidths(c, widths[c]);
  StringGrid1->ShowHint = true;
  StringGrid1->OnMouseDown = [this](TObject*, ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
    if (Button == ui::mbLeft || Button == ui::mbRight) StringGrid1MouseDown(Button, X, Y);
  };
  StringGrid1->OnMouseMove = [this](TObject*, ui::TShiftState, int X, int Y) { StringGrid1MouseMove(X, Y); };
  StringGrid1->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { StringGrid1KeyDown(Key); };
  StringGrid1->OnSelectCell = [this](TObject*, int ACol, int ARow, bool& CanSelect) {
    CanSelect = StringGrid1SelectCell(ACol, ARow);
  };
  StringGrid1->OnSetEditText = [this](TObject*, int ACol, int ARow, const std::string& Value) {
    // ShowTable fills cells too; without this check its texts could return to the editor as if the
    // user had typed them.
    if (!fShowing) Editor.SetCell(ACol, ARow, Value);
  };
  StringGrid1->OnDrawCell = [this](TObject*, int ACol, int ARow, ui::TRect Rect, ui::TGridDrawState) {
    StringGrid1DrawCell(ACol, ARow, Rect);
  };

  Timer1 = new ui::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  // While a step button is held, a step is tried about every 30 milliseconds.
  Timer1->SetInterval(30);
  Timer1->OnTimer = [this](TObject*) { Timer1Timer(); };

  puCoordinates = new ui::TPopupMenu(this);
  puCoordinates->SetName("puCoordinates");
  itSaveFix = puCoordinates->Items()->AddItem("Сохранить фиксацию...", [](TObject*) {});
  itSaveFix->SetName("itSaveFix");
  itSaveFix->SetVisible(false);
  itSaveFix->SetEnabled(false);
  itReadFix = puCoordinates->Items()->AddItem("Прочитать фиксацию...", [](TObject*) {});
  itReadFix->SetName("itReadFix");
  itReadFix->SetVisible(false);
  itCoordZero = puCoordinates->Items()->AddItem("Обнулить координаты", [this](TObject*) { ZeroClick(); });
  itCoordZero->SetName("itCoordZero");

  // The editor's work reaches the window through its events.
  Editor.ModelTime = [] { return sim::MainObject ? sim::MainObject->GetMOTime() : 0.0; };
  Editor.OnTableChanged = [this] { ShowTable(); };
  Editor.OnStopTimer = [this] { Timer1->SetEnabled(false); };
  Editor.OnRefreshView = [this] {
    if (RefreshView) RefreshView(this);
  };
  // The form's own setters are used here because they set the editor and the matching control
  // together.
  SetdaValue(0.1);
  SetConstraintsMode(true);
  ShowTable();
}

// The callbacks lead to the form's controls, so they are cut before the form is taken apart.
TInpAutoCoordForm::~TInpAutoCoordForm() {
  Timer1->SetEnabled(false);
  Editor.OnTableChanged = nullptr;
  Editor.OnStopTimer = nullptr;
}

// ------------------------------------------------------------ properties

void TInpAutoCoordForm::SetZQObject(model::TZQMBSObject* Value) {
  // The editor takes the object first, because the dx step and the constraints mode shown next are
  // read back from it.
  Editor.SetZQObject(Value);
  SetdxValue(Editor.dxValue());
  SetConstraintsMode(Editor.ConstraintsMode());
  if (Value) {
    // While a body is dragged the grid follows, and the window with it.
    auto inner = Value->OnDragCoordinatesCompute;
    // The handler found on the object is kept and runs first. The new one captures that handler
    // and not the form, so it holds no pointer to this window.
    Value->OnDragCoordinatesCompute = [inner](TObject* Sender) {
      if (inner) inner(Sender);
      ui::Application().ProcessMessages();
    };
  }
}

// Mode and button state are set together, so the button shows what the editor uses even when the
// change did not come from a click.
void TInpAutoCoordForm::SetConstraintsMode(bool Value) {
  Editor.SetConstraintsMode(Value);
  tbtnCloseChains->SetDown(Value);
}

void TInpAutoCoordForm::SetdxValue(double Value) {
  Editor.SetdxValue(Value);
  ceDX->SetValue(Value);
}

void TInpAutoCoordForm::SetdaValue(double Value) {
  Editor.SetdaValue(Value);
  ceDA->SetValue(Value);
}

void TInpAutoCoordForm::RefreshCoordinates() { Editor.RefreshCoordinates(); }

// The panel may have been placed on another parent. It goes back to its form; if it is already
// there, nothing happens.
void TInpAutoCoordForm::ReturnPanel() {
  if (PanelParent->Parent() != this) PanelParent->SetParent(this);
}

// ------------------------------------------------------------------ table

void TInpAutoCoordForm::ShowTable() {
  fShowing = true;
  const int rows = Editor.RowCount();
  // The grid needs its fixed heading and at least one row below it. The loop covers that extra row
  // too, so no text of an earlier table is left in it.
  StringGrid1->SetRowCount(std::max(2, rows));
  StringGrid1->SetFixedRows(1);
  for (int r = 0; r < std::max(2, rows); ++r)
    for (int c = 0; c < InpCoordColumnCount; ++c)
      // The marks are pictures: their cells' texts stay out of sight.
      StringGrid1->SetCells(c, r, c == icFix || c == icStep ? std::string() : Editor.Cell(c, r));
  StatusBar->SetSimpleText(Editor.StatusText);
  // A changed mark does not change any cell text, since mark cells are kept empty, so the repaint
  // has to be requested.
  StringGrid1->Invalidate();
  fShowing = false;
}

// Switches typing in the grid on or off. The options are assigned only if they differ, which
// spares the grid needless updates when the state is already right.
void TInpAutoCoordForm::SetEditing(bool On) {
  ui::TGridOptions o = StringGrid1->Options();
  if (On)
    o.Include(ui::goEditing);
  else
    o.Exclude(ui::goEditing);
  o.Include(ui::goAlwaysShowEditor);
  if (!(o == StringGrid1->Options())) StringGrid1->SetOptions(o);
}

// Copies the typed text into the editor's table. It does not commit it: callers follow with
// CommitCoordinateCell.
void TInpAutoCoordForm::StoreCell(int Row) { Editor.SetCell(icValue, Row, StringGrid1->Cells(icValue, Row)); }

void TInpAutoCoordForm::StringGrid1DrawCell(int ACol, int ARow, const ui::TRect& Rect) {
  if (ACol != icFix && ACol != icStep) return;
  const TInpCoordMark m = Editor.DrawnMark(ACol, ARow);
  ui::TCanvas* canvas = StringGrid1->DrawCanvas();
  if (m == imNone || !canvas) return;
  // Centres the 16-pixel mark. A cell 21 wide and 20 high leaves (21 - 16) / 2 = 2 on the left and
  // 2 above; in a row lower than the mark the offset stays 0.
  const int x = Rect.Left + (Rect.Right - Rect.Left - 16) / 2;
  const int y = Rect.Top + std::max(0, (Rect.Bottom - Rect.Top - 16) / 2);
  MarkImages->Draw(*canvas, x, y, int(m));
}

// ------------------------------------------------------------- the mouse

void TInpAutoCoordForm::StringGrid1MouseDown(ui::TMouseButton Button, int X, int Y) {
  int col = -1, row = -1;
  StringGrid1->MouseToCell(X, Y, col, row);
  Editor.QuaternionPopUp = false;
  const bool data = Editor.IsDataRow(row);
  // The editor learns the row before the menu opens further down, so the menu's commands find it
  // set.
  if (Button == ui::mbRight && data) Editor.RightClick(row);
  // Three cases: a left press on a mark of a data row changes the mark with typing off, a right
  // press there leaves typing as it is, and a press anywhere else turns typing on.
  if (Button == ui::mbLeft && data && (col == icFix || col == icStep)) {
    SetEditing(false);
    Editor.ClickMark(col, row);
  } else if (!(data && (col == icFix || col == icStep))) {
    SetEditing(true);
  }
  if (Button == ui::mbRight) {
    const ui::TPoint p = StringGrid1->ClientToScreen({X, Y});
    if (PopupAt) PopupAt(puCoordinates, p.X, p.Y);
  }
}

void TInpAutoCoordForm::StringGrid1MouseMove(int X, int Y) {
  int col = -1, row = -1;
  StringGrid1->MouseToCell(X, Y, col, row);
  // The hint changes with the column, and with the row only in the label column, where every row
  // has its own text. Moving down any other column returns early.
  const bool newColumn = col != GridCoordOld;
  if (!newColumn && !(col == icLabel && row != GridRowOld)) return;
  GridCoordOld = col;
  GridRowOld = row;
  std::string hint;
  // ColumnHints has entries for columns 0 to 3 only, so the label column is handled apart. Outside
  // the cells the column is negative and the hint becomes empty.
  if (col >= 0 && col < icLabel)
    hint = base::LocalisedStrings(ColumnHints[col]);
  else if (col == icLabel)
    hint = row <= 0 ? base::LocalisedStrings(99) : Editor.Cell(icLabel, row);
  StringGrid1->SetHint(hint);
}

// Enter acts by column: on a mark it changes the mark, on a value it stores the text and then
// commits it. CommitCoordinateCell is given just the row, so the text must be in the editor's
// table first.
void TInpAutoCoordForm::StringGrid1KeyDown(uint16_t& Key) {
  if (Key != ui::VK_RETURN) return;
  const int col = StringGrid1->Col(), row = StringGrid1->Row();
  if (!Editor.IsDataRow(row)) return;
  if (col == icFix || col == icStep) {
    SetEditing(false);
    Editor.EnterMark(col, row);
  } else if (col == icValue) {
    SetEditing(true);
    StoreCell(row);
    Editor.CommitCoordinateCell(row);
  }
}

bool TInpAutoCoordForm::StringGrid1SelectCell(int ACol, int ARow) {
  // The table may have become shorter since the last selection, so a remembered row past its end
  // is dropped.
  if (ActiveRow >= Editor.RowCount()) ActiveRow = 0;
  // Leaving a value cell commits it. If the editor refuses the value, false keeps the selection
  // where it is and the remembered cell is unchanged. Selecting the same cell again commits
  // nothing.
  if (ActiveCol == icValue && Editor.IsDataRow(ActiveRow) && (ACol != ActiveCol || ARow != ActiveRow)) {
    StoreCell(ActiveRow);
    if (!Editor.CommitCoordinateCell(ActiveRow)) return false;
  }
  // Typing is possible in the value column of data rows and nowhere else.
  SetEditing(ACol == icValue && Editor.IsDataRow(ARow));
  ActiveCol = ACol;
  ActiveRow = ARow;
  return true;
}

// --------------------------------------------------------------- commands

void TInpAutoCoordForm::StepButtonMouseDown(ui::TToolButton* Sender) {
  // The Tag says which step button is held, and Timer1Timer passes it to ComputePosition. The
  // first step comes with the first tick, not with the press itself.
  MouseEvent = Sender->Tag;
  Timer1->SetEnabled(true);
}

void TInpAutoCoordForm::StepButtonMouseUp() { Timer1->SetEnabled(false); }

void TInpAutoCoordForm::Timer1Timer() {
  // A tick that arrives while a computation is still going on is dropped, so computations do not
  // nest.
  if (!Editor.CalculationProcess) Editor.ComputePosition(MouseEvent);
}

void TInpAutoCoordForm::ToolButton2Click() { Editor.ComputePosition(cpCompute); }

void TInpAutoCoordForm::tbtnCloseChainsClick() {
  SetConstraintsMode(!Editor.ConstraintsMode());
  // SetConstraintsMode has just switched the mode, so this tests the new one: switching it on
  // computes at once from the grid, switching it off computes nothing.
  if (Editor.ConstraintsMode()) Editor.ComputePosition(cpTakeGrid);
}

void TInpAutoCoordForm::ZeroClick() { Editor.ZeroCoordinates(); }

void TInpAutoCoordForm::ceDXExit(ui::TRxCalcEdit* Sender) {
  // The steps keep to their edits' range.
  const double v = std::clamp(Sender->Value(), 1e-10, 1e20);
  if (v != Sender->Value()) Sender->SetValue(v);
  if (Sender->Tag == 1)
    Editor.SetdxValue(v);
  else
    Editor.SetdaValue(v);
}

void TInpAutoCoordForm::DoClose(ui::TCloseAction& Action) {
  ui::TForm::DoClose(Action);
  // Set after the inherited call, so it overrides whatever action that call chose. Stopping the
  // timer ends a step that was still being held.
  Action = ui::caFree;
  Timer1->SetEnabled(false);
}

// ------------------------------------------------------------ the page

namespace {

// The views of the wizard that holds the page and the CAD animation
// windows repaint after each computation.
void RepaintViews(ui::TComponent* Page) {
  // Climbs from the page through its owners, starting with the page itself, and stops at the first
  // wizard. The CAD animation windows below are repainted even if none is found.
  for (ui::TComponent* c = Page; c; c = c->Owner())
    if (auto* wizard = dynamic_cast<shell::TWizardForm*>(c)) {
      if (wizard->AllAnimationWindow) wizard->AllAnimationWindow->Call("Repaint");
      break;
    }
  for (TCadAnimationWindow* w : CadAnimationWindows()) w->Invalidate();
}

// Adapts the form to the interface the page works with. The form is created without an owner, so
// the unique_ptr alone decides how long it lives.
class TInputCoordinateWindow : public ICadCoordinateWindow {
 public:
  explicit TInputCoordinateWindow(ui::TComponent* Page) : fForm(std::make_unique<TInpAutoCoordForm>(nullptr)) {
    // The page is captured as a plain pointer, so it must outlive this object.
    fForm->RefreshView = [Page](TObject*) { RepaintViews(Page); };
  }
  // Runs before fForm is destroyed, so the panel is back on its own form by then and no longer
  // hangs on the page.
  ~TInputCoordinateWindow() override { fForm->ReturnPanel(); }
  ui::TWinControl* PanelParent() override { return fForm->PanelParent; }
  void SetZQObject(model::TZQMBSObject* Model) override { fForm->SetZQObject(Model); }
  void RefreshCoordinates() override { fForm->RefreshCoordinates(); }
  // Disabling the panel blocks the toolbar, the grid and the step edits at once for the length of
  // a run.
  void SetSimulationProcess(bool Running) override { fForm->PanelParent->SetEnabled(!Running); }
  TInpAutoCoordForm* Form() const { return fForm.get(); }

 private:
  std::unique_ptr<TInpAutoCoordForm> fForm;
};

}  // namespace

// Must run before a page asks the factory for its coordinate window. Each call of the factory
// gives a new window with a form of its own, owned by the caller.
void InstallInputCoordinateWindow() {
  InputCoordinateWindowFactory() = [](ui::TComponent* Page) -> std::unique_ptr<ICadCoordinateWindow> {
    return std::make_unique<TInputCoordinateWindow>(Page);
  };
}

}  // namespace zq::cad
