/*
 * Builds the window around a coordinate editor and turns its clicks, keys and timer ticks into
 * calls on that editor, which holds the data and does the computing. Results come back the other
 * way: the editor raises its events, and the grid, captions and button states are rewritten from
 * its current state. Text typed in the grid is copied to the editor as it changes and applied when
 * the user presses Enter or leaves the cell. The code also supplies the hooks through which the
 * editor and the static equilibrium redraw the simulation windows and reach the orientation
 * calculator.
 */
#include "linan/ui/AutoCoordForm.h"

#include "linan/StaticEquilibrium.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QTableWidget>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/OrientationCalculator.h"
#include "forms/ElemListFrm.h"
#include "forms/joints/FormControls.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Icons.h"
#include "sim/core/MainObject.h"
#include "simshell/ShellRedraw.h"

namespace zq::linan {

namespace {

// The shell's orientation calculator (base/OrientationCalculator.h), one for
// the coordinate editor: it takes the four Euler parameters and gives them
// back with the editor's rates.
const void* const CalculatorOwner = &OrientationCalculator;

// Only the first four numbers go into the calculator. On acceptance they are overwritten in a copy
// of Q, so elements 4 to 7 return exactly as they were passed in.
void ShowShellCalculator(const std::array<double, 8>& Q, std::function<void(const std::array<double, 8>&)> Accept) {
  base::IOrientationCalculator* c = base::OpenOrientationCalculator(CalculatorOwner);
  if (!c) return;
  c->SetQuaternion(Q[0], Q[1], Q[2], Q[3]);
  // The lambda looks the calculator up again by its owner instead of keeping c, because the button
  // may be pressed long after this function has returned. If the lookup finds none, nothing is
  // accepted.
  c->ShowAcceptButton([Q, Accept] {
    base::IOrientationCalculator* shown = base::OrientationCalculatorOf(CalculatorOwner);
    if (!shown || !Accept) return;
    std::array<double, 8> q = Q;
    shown->GetQuaternion(q[0], q[1], q[2], q[3]);
    Accept(q);
  });
  c->BringToFront();
}

// Looks up an existing calculator rather than opening one, so closing the editor does not bring up
// a calculator just to close it.
void CloseShellCalculator() {
  if (base::IOrientationCalculator* c = base::OrientationCalculatorOf(CalculatorOwner)) c->Close();
}

}  // namespace

// Both entries are set from the start, but callers still test them, since a null entry means there
// is no calculator. The address of this object is also the key under which the calculator is
// opened and found.
TOrientationCalculatorHook OrientationCalculator{&ShowShellCalculator, &CloseShellCalculator};
std::function<void(bool On)> AnimationWindowsModeHook;

// Kept as a replaceable function because the default call does not return until the menu closes.
std::function<void(ui::TPopupMenu* Menu, int X, int Y)> TAutoCoordForm::PopupAt = [](ui::TPopupMenu* Menu, int X,
                                                                                      int Y) { Menu->Popup(X, Y); };

// s is a reference to the shared services object, so these assignments take effect for every user
// of the editor's services. Installing again simply replaces the functions.
void InstallCoordinateEditorServices() {
  auto& s = CoordinateEditorServices();
  s.RecomputeAndRedraw = [] { simshell::RecomputeAndRedraw(); };
  s.RepaintAnimationWindows = [] { simshell::RepaintAnimationWindows(); };
  // The static equilibrium redraws the same way: the animation windows
  // follow its iterations, and a failed search puts the state back on the
  // screen.
  EquilibriumServices().RecomputeAndRedraw = [] { simshell::RecomputeAndRedraw(); };
  EquilibriumServices().RepaintAnimationWindows = [] { simshell::RepaintAnimationWindows(); };
  s.ShowOrientationCalculator = [](const std::array<double, 8>& Q,
                                   std::function<void(const std::array<double, 8>&)> Accept) {
    // The hook is read at each call, not captured at installation, so a later change of
    // OrientationCalculator takes effect without installing the services again.
    if (OrientationCalculator.Show) OrientationCalculator.Show(Q, std::move(Accept));
  };
}

namespace {

// Numbers of texts in base::LocalisedStrings. They are looked up when the window or table is
// shown, so captions follow the strings in force at that moment.
enum : int { txtCoordinate = 406, txtVelocity = 407, txtComment = 408, txtSubsystem = 428, txtCaption = 1547 };
// Hints of the columns 0 to 4; column 5 shows the row's comment.
constexpr int ColumnHints[] = {126, 127, 128, 97, 98};
// The marks of the columns 1 and 2: stepping, fixed, dependent (and beyond
// the markable coordinates).
const char* const MarkStep = "\u2195";
const char* const MarkFixed = "\u25A0";
const char* const MarkDependent = "\u25CB";

using forms::controls::Make;

// The grid's cells take the mouse in the table's viewport: its presses and
// moves reach the window's handlers in the grid's coordinates.
class TGridMouse : public QObject {
 public:
  // The table is the parent, so Qt deletes the filter together with it. The form is only referred
  // to and must outlive the table's mouse events.
  explicit TGridMouse(TAutoCoordForm* Form) : QObject(Form->StringGrid1->Table()), fForm(Form) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::MouseButtonPress && Event->type() != QEvent::MouseMove) return false;
    QTableWidget* table = fForm->StringGrid1->Table();
    auto* me = static_cast<QMouseEvent*>(Event);
    // Event positions are relative to the viewport, while MouseToCell is given positions in the
    // table. With a viewport that starts 1 pixel inside the table, a press at (5, 5) is handed on
    // as (6, 6).
    const QPoint p = static_cast<QWidget*>(Watched)->mapTo(table, me->position().toPoint());
    if (Event->type() == QEvent::MouseMove) {
      fForm->StringGrid1MouseMove(p.x(), p.y());
    } else if (me->button() == Qt::LeftButton || me->button() == Qt::RightButton) {
      fForm->StringGrid1MouseDown(me->button() == Qt::RightButton ? ui::mbRight : ui::mbLeft, p.x(), p.y());
    }
    // The event is never consumed, so the table still does its own selecting and editing after the
    // window's handler has run.
    return false;
  }

 private:
  TAutoCoordForm* fForm;
};

}  // namespace

TAutoCoordForm::TAutoCoordForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("AutoCoordForm");
  SetCaption("Object coordinates");
  SetClientSize(760, 420);

  ButtonImages = new ui::TImageList(this, 20, 20);
  // The order matters: the tool buttons below refer to these pictures by position, from 0 for
  // reading a file to 7 for the equilibrium. A picture inserted in the middle would shift the
  // icons of the buttons after it.
  ui::AddIconPictures(*ButtonImages, {"document-open", "document-save", "kinemorph/configuration", "arrow-up",
                                      "arrow-down", "kinemorph/zero-coordinates", "kinemorph/zero-velocities",
                                      "kinemorph/equilibrium"});

  PanelParent = Make<ui::TPanel>(this, this, "PanelParent");
  PanelParent->SetAlign(ui::alClient);
  PanelParent->SetBevelOuter(ui::bvNone);

  Panel1 = Make<ui::TPanel>(this, PanelParent, "Panel1");
  Panel1->SetAlign(ui::alTop);
  Panel1->SetBevelOuter(ui::bvNone);
  PanelForCoordBtns = Make<ui::TPanel>(this, Panel1, "PanelForCoordBtns");
  PanelForCoordBtns->SetAlign(ui::alTop);
  PanelForCoordBtns->SetBevelOuter(ui::bvNone);
  PanelCESubs = Make<ui::TPanel>(this, Panel1, "PanelCESubs");
  PanelCESubs->SetAlign(ui::alTop);
  PanelCESubs->SetBevelOuter(ui::bvNone);
  PanelCESubs->SetHeight(26);
  Panel5 = Make<ui::TPanel>(this, Panel1, "Panel5");
  Panel5->SetAlign(ui::alTop);
  Panel5->SetBevelOuter(ui::bvNone);
  Panel5->SetHeight(2);

  ceSubsystem = Make<ui::TComboEdit>(this, PanelCESubs, "ceSubsystem");
  ceSubsystem->SetBounds(2, 2, 400, 22);
  ceSubsystem->SetReadOnly(true);
  ceSubsystem->SetHint("Выбор подсистемы");
  ceSubsystem->ShowHint = true;
  ceSubsystem->OnButtonClick = [this](TObject*) { ceSubsystemButtonClick(); };
  // Enter opens the picker and every key is then cleared, so the edit's text can change only
  // through the choice of a subsystem.
  ceSubsystem->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) ceSubsystemButtonClick();
    Key = 0;
  };
  // The edit fills its panel but keeps at least 20 pixels: a panel 300 wide gives 300 - 2 - 1 =
  // 297.
  PanelCESubs->OnResize = [this](TObject*) {
    ceSubsystem->SetWidth(std::max(20, PanelCESubs->Width() - ceSubsystem->Left() - 1));
  };

  ToolBar = Make<ui::TToolBar>(this, PanelForCoordBtns, "ToolBar");
  ToolBar->SetAlign(ui::alClient);
  ToolBar->SetImages(ButtonImages);
  ToolBar->SetButtonSize(31, 30);
  tbtnRead = ToolBar->AddToolButton("tbtnRead", "Загрузить значения координат и скоростей из файла", ui::tbsButton, 0);
  tbtnSave = ToolBar->AddToolButton("tbtnSave", "Сохранить значения координат и скоростей в файл", ui::tbsButton, 1);
  tbtnPoint = ToolBar->AddToolButton("tbtnPoint", "Расчет конфигурации при заданных значения координат",
                                     ui::tbsButton, 2, 2);
  tbtnPlus = ToolBar->AddToolButton("tbtnPlus", "Пошаговое увеличение выделенных координат", ui::tbsButton, 3, 1);
  tbtnMinus = ToolBar->AddToolButton("tbtnMinus", "Пошаговое уменьшение выделенных координат", ui::tbsButton, 4, 3);
  tbtnCoor0 = ToolBar->AddToolButton("tbtnCoor0", "Установить нулевые значения всем координатам", ui::tbsButton, 5, 1);
  tbtnVeloc0 = ToolBar->AddToolButton("tbtnVeloc0", "Установить нулевые значения всем скоростям", ui::tbsButton, 6, 2);
  tbtnSteady = ToolBar->AddToolButton("tbtnSteady", "Расчет положения равновесия", ui::tbsButton, 7);
  tbtnRead->OnClick = [this](TObject*) { btnReadXVClick(); };
  tbtnSave->OnClick = [this](TObject*) { btnSaveXvClick(); };
  tbtnPoint->OnClick = [this](TObject*) { btnPointClick(); };
  // These two work on press and release instead of click, so that stepping goes on for as long as
  // the button is held.
  for (ui::TToolButton* b : {tbtnPlus, tbtnMinus}) {
    b->OnMouseDown = [this, b](TObject*, ui::TMouseButton, ui::TShiftState, int, int) { btnPlusMouseDown(b); };
    b->OnMouseUp = [this](TObject*, ui::TMouseButton, ui::TShiftState, int, int) { btnPlusMouseUp(); };
  }
  tbtnCoor0->OnClick = [this](TObject*) { btnCoor0Click(1); };
  tbtnVeloc0->OnClick = [this](TObject*) { btnCoor0Click(2); };
  tbtnSteady->OnClick = [this](TObject*) { btnSteadyClick(); };
  PanelForCoordBtns->SetHeight(30 + 2);

  Panel2 = Make<ui::TPanel>(this, PanelParent, "Panel2");
  Panel2->SetAlign(ui::alBottom);
  Panel2->SetHeight(28);
  Panel2->SetBevelOuter(ui::bvNone);
  btnMessage = Make<ui::TButton>(this, Panel2, "btnMessage");
  btnMessage->SetCaption("Сообщение");
  btnMessage->SetHint("Сообщение INITIAL_MESSAGE");
  btnMessage->SetBounds(2, 2, 90, 24);
  btnMessage->OnClick = [this](TObject*) { btnMessageClick(); };
  Label1 = Make<ui::TLabel>(this, Panel2, "Label1");
  Label1->SetCaption("dx=");
  ceDX = Make<ui::TRxCalcEdit>(this, Panel2, "ceDX");
  // The tag tells ceDXExit which step an edit holds: 1 for dx, 2 for da.
  ceDX->Tag = 1;
  ceDX->DecimalPlaces = 6;
  ceDX->SetHint("Шаг изменения поступательной координаты");
  ceDX->ShowHint = true;
  Label2 = Make<ui::TLabel>(this, Panel2, "Label2");
  Label2->SetCaption("da=");
  ceDA = Make<ui::TRxCalcEdit>(this, Panel2, "ceDA");
  ceDA->Tag = 2;
  ceDA->DecimalPlaces = 6;
  ceDA->SetHint("Шаг изменения угловой координаты (рад)");
  ceDA->ShowHint = true;
  for (ui::TRxCalcEdit* e : {ceDX, ceDA}) {
    // Enter commits the step just as leaving the edit does, so a new value can be used without
    // moving the focus.
    e->OnExit = [this, e](TObject*) { ceDXExit(e); };
    e->OnKeyDown = [this, e](TObject*, uint16_t& Key, ui::TShiftState) {
      if (Key == ui::VK_RETURN) ceDXExit(e);
    };
  }
  // The message button is hidden: the steps move left by its width.
  btnMessage->SetVisible(false);
  // Must follow the hiding of the message button, because the layout starts from that button's
  // visibility.
  LayoutBottom();

  StatusBar = Make<ui::TStatusBar>(this, PanelParent, "StatusBar");
  StatusBar->SetAlign(ui::alBottom);
  StatusBar->SetSimpleText("");

  StringGrid1 = Make<ui::TStringGrid>(this, PanelParent, "StringGrid1");
  StringGrid1->SetAlign(ui::alClient);
  StringGrid1->SetColCount(CoordColumnCount);
  StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetDefaultRowHeight(20);
  StringGrid1->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                           ui::goRangeSelect, ui::goColSizing, ui::goTabs, ui::goThumbTracking});
  // One width per column. The loop below reads CoordColumnCount entries, so a new column needs a
  // width here as well.
  const int widths[] = {50, 21, 19, 120, 132, 310};
  for (int c = 0; c < CoordColumnCount; ++c) StringGrid1->SetColWidths(c, widths[c]);
  StringGrid1->ShowHint = true;
  StringGrid1->Table()->viewport()->installEventFilter(new TGridMouse(this));
  StringGrid1->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { StringGrid1KeyDown(Key); };
  StringGrid1->OnSelectCell = [this](TObject*, int ACol, int ARow, bool& CanSelect) {
    CanSelect = StringGrid1SelectCell(ACol, ARow);
  };
  // ShowTable fills the cells with fShowing set. Without this test its own writing could come back
  // to the editor as if the user had typed it.
  StringGrid1->OnSetEditText = [this](TObject*, int ACol, int ARow, const std::string& Value) {
    if (!fShowing) Editor.SetCell(ACol, ARow, Value);
  };

  Timer1 = new ui::TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetEnabled(false);
  // The interval only bounds the stepping rate. A computation longer than this makes the steps
  // slower, as Timer1Timer skips ticks while one is running.
  Timer1->SetInterval(30);
  Timer1->OnTimer = [this](TObject*) { Timer1Timer(); };

  puCoordinates = new ui::TPopupMenu(this);
  puCoordinates->SetName("puCoordinates");
  puCoordinates->OnPopup = [this](TObject*) { puCoordinatesPopup(); };
  // Appends an item to the popup menu, so the order of the calls below is the order in the menu.
  // An item without an action, such as N1, passes nullptr and its click does nothing.
  auto item = [this](const char* Name, const char* Caption, std::function<void()> Click) {
    ui::TMenuItem* m = puCoordinates->Items()->AddItem(Caption, [Click](TObject*) {
      if (Click) Click();
    });
    m->SetName(Name);
    return m;
  };
  miCloseChains = item("miCloseChains", "Замыкание разрезанных цепей", [this] { btnCloseChainsClick(); });
  itSaveFix = item("itSaveFix", "Сохранить фиксацию...", [this] { itSaveFixClick(); });
  itReadFix = item("itReadFix", "Загрузить фиксацию...", [this] { itReadFixClick(); });
  miReadFixationFromSubsystem = item("miReadFixationFromSubsystem", "Загрузить фиксацию из подсистемы...",
                                     [this] { miReadFixationFromSubsystemClick(); });
  N1 = item("N1", "-", nullptr);
  itCoordinates = item("itCoordinates", "Расчет кватерниона...", [this] { itCoordinatesClick(); });
  itCoordZero = item("itCoordZero", "Обнулить координаты", [this] { btnCoor0Click(1); });
  itCoordZero->Tag = 1;
  itVelocZero = item("itVelocZero", "Обнулить скорости", [this] { btnCoor0Click(2); });
  itVelocZero->Tag = 2;
  miBackToInputCoord = item("miBackToInputCoord", "Коорд. из файла данных", [this] { miBackToInputCoordClick(); });
  INITIALMESSAGE1 = item("INITIALMESSAGE1", "Сообщение INITIAL_MESSAGE", [this] { btnMessageClick(); });
  miSetLocalCoordinateForBeamSubsystem =
      item("miSetLocalCoordinateForBeamSubsystem", "Локальные координаты", [] {});
  miSetLocalCoordinateForBeamSubsystem->SetChecked(true);
  miCloseChains->SetChecked(true);
  for (ui::TMenuItem* m : {itCoordinates, itSaveFix, itReadFix, N1, miBackToInputCoord, INITIALMESSAGE1})
    m->SetVisible(false);
  miReadFixationFromSubsystem->SetVisible(false);

  // The editor's work reaches the window through its events.
  Editor.OnTableChanged = [this] { ShowTable(); };
  Editor.OnStopTimer = [this] { Timer1->SetEnabled(false); };
  // The window's own event is tested when the editor raises it, not here, so a host may set or
  // clear it at any time after construction.
  Editor.OnCoordinateChanged = [this] {
    if (OnCoordinateChanged) OnCoordinateChanged(this);
  };
  Editor.OnStartEquilibrium = [this] {
    if (OnStartEquilibrium) OnStartEquilibrium(this);
  };
  Editor.OnEndEquilibrium = [this] {
    if (OnEndEquilibrium) OnEndEquilibrium(this);
  };

  // Creation as the simulation model stands; the model's choice of closing
  // the loops is read before the default would overwrite it.
  auto* current = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  const bool closeChains = current ? current->ComputeConstraintsByDrag : true;
  SetZQProblem(current);
  ActiveCol = ActiveRow = 0;
  // A default for the case without a model. When there is one, its choice saved in closeChains is
  // put back further down, so a model with false ends with false.
  SetConstraintsMode(true);
  InitialChoice = 0;
  Editor.CalculationProcess = false;
  SetdaValue(0.1);
  SetReadOnly(false);
  tbtnSteady->SetVisible(Editor.SteadyVisible);
  // Arranged after the equilibrium button's visibility is known, so that the tool bar is laid out
  // for the buttons it really shows.
  ToolBar->Arrange();
  if (current) SetConstraintsMode(closeChains);
  Panel1->SetHeight(PanelForCoordBtns->Height() + (PanelCESubs->Visible() ? PanelCESubs->Height() : 0) +
                    Panel5->Height());
  if (sim::MainObject) sim::MainObject->SetFixation();
  Editor.RefreshNumberChanged();
  // The caption set at the start of the constructor is a placeholder until the localised one
  // replaces it at each showing.
  OnShow = [this](TObject*) { SetCaption(base::LocalisedStrings(txtCaption)); };
}

// The editor is a member and is destroyed only after this body, when the controls may no longer be
// usable. Its table event is therefore cut first, and the timer stopped so that no further step
// begins.
TAutoCoordForm::~TAutoCoordForm() {
  Timer1->SetEnabled(false);
  Editor.OnTableChanged = nullptr;
  forms::FreeElementTreeList(SubsNameList);
  if (OnCoordFormDestroy) OnCoordFormDestroy(this);
}

// ------------------------------------------------------------ properties

void TAutoCoordForm::SetZQProblem(model::TZQMBSObject* Value) {
  // The window owns this list: release() below hands it over as a plain pointer, and it is freed
  // here before a new one is taken and again in the destructor.
  forms::FreeElementTreeList(SubsNameList);
  if (Value) SubsNameList = Value->GetSubsNameList(false).release();
  Editor.SetZQProblem(Value);
  // Read back after the editor has taken the model, so that the edit shows the step the editor
  // will actually use.
  SetdxValue(Editor.dxValue);
  // The picker row is hidden only for a model without subsystems; with no model at all it stays
  // visible.
  const bool subs = Value && Editor.HasSubsystems;
  PanelCESubs->SetVisible(subs || !Value);
  // The height is summed by hand from the visible rows. With the heights set in the constructor
  // this is 32 + 26 + 2 = 60 with the picker and 34 without it.
  Panel1->SetHeight(PanelForCoordBtns->Height() + (PanelCESubs->Visible() ? PanelCESubs->Height() : 0) +
                    Panel5->Height());
}

void TAutoCoordForm::SetZQObject(model::TZQMBSObject* Value) { Editor.SetZQObject(Value); }

void TAutoCoordForm::SetReadOnly(bool Value) {
  // Stored before SetEditing, which consults it and would otherwise decide by the old value. The
  // equilibrium button is not in the list below; ShowTable sets its state from the same flag.
  Editor.ReadOnly = Value;
  SetEditing(!Value);
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{tbtnPoint, tbtnCoor0, tbtnVeloc0, tbtnRead, tbtnSave,
                                                               btnMessage, tbtnPlus, tbtnMinus})
    c->SetEnabled(!Value);
  miCloseChains->SetEnabled(!Value);
}

void TAutoCoordForm::SetdxValue(double Value) {
  Editor.dxValue = Value;
  ceDX->SetValue(Value);
}

void TAutoCoordForm::SetdaValue(double Value) {
  Editor.daValue = Value;
  ceDA->SetValue(Value);
}

// Changes the mode through the editor and the menu's check mark together; setting the editor's
// mode directly would leave the mark behind.
void TAutoCoordForm::SetConstraintsMode(bool Value) {
  Editor.SetConstraintsMode(Value);
  miCloseChains->SetChecked(Value);
}

void TAutoCoordForm::RefreshCoordinates() {
  Editor.RefreshCoordinates();
  ShowTable();
}

void TAutoCoordForm::RefreshNumberChanged() { Editor.RefreshNumberChanged(); }

void TAutoCoordForm::ReturnPanel() {
  if (PanelParent->Parent() != this) PanelParent->SetParent(this);
}

// ------------------------------------------------------------------ table

void TAutoCoordForm::ShowTable() {
  // Set for the whole refill, so that OnSetEditText ignores the cells written here.
  fShowing = true;
  const int rows = Editor.RowCount();
  // The grid keeps one row below the fixed header even when the editor has no data. With a row
  // count of 1 the grid gets 2 rows and is disabled below; with 5 it shows data rows 1 to 4.
  StringGrid1->SetRowCount(std::max(2, rows));
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetCells(colValue, 0, base::LocalisedStrings(txtCoordinate));
  StringGrid1->SetCells(colVelocity, 0, base::LocalisedStrings(txtVelocity));
  StringGrid1->SetCells(colComment, 0, base::LocalisedStrings(txtComment));
  StringGrid1->SetCells(colFix, 0, MarkFixed);
  StringGrid1->SetCells(colStep, 0, MarkStep);
  // The two mark columns show symbols worked out from the editor's state, and the other columns
  // show the editor's text as it is.
  for (int r = 1; r < std::max(2, rows); ++r)
    for (int c = 0; c < CoordColumnCount; ++c)
      StringGrid1->SetCells(c, r, c == colFix || c == colStep ? MarkText(c, r) : Editor.Cell(c, r));
  StringGrid1->SetEnabled(rows > 1);
  ceSubsystem->SetCaption(Editor.SubsystemCaption);
  ceSubsystem->SetHint(base::LocalisedStrings(txtSubsystem) + ": " + Editor.SubsystemCaption);
  tbtnSteady->SetEnabled(Editor.SteadyEnabled && !Editor.ReadOnly);
  StatusBar->SetSimpleText(Editor.StatusText);
  StringGrid1->Invalidate();
  fShowing = false;
}

// Switches typing in the grid on or off. A read-only editor wins over On, and the options are
// written back only if they differ, so repeated calls from mouse and selection handlers leave the
// grid alone.
void TAutoCoordForm::SetEditing(bool On) {
  ui::TGridOptions o = StringGrid1->Options();
  if (On && !Editor.ReadOnly) {
    o.Include(ui::goEditing);
    o.Include(ui::goAlwaysShowEditor);
  } else {
    o.Exclude(ui::goEditing);
    o.Exclude(ui::goAlwaysShowEditor);
  }
  if (!(o == StringGrid1->Options())) StringGrid1->SetOptions(o);
}

// Brings the grid's present text into the editor. It has to run before ApplyCellValue, which
// receives only the cell's position and not its text.
void TAutoCoordForm::StoreCell(int Col, int Row) { Editor.SetCell(Col, Row, StringGrid1->Cells(Col, Row)); }

// Places the two steps after the message button if it is visible. Hidden, x starts at 4, which
// puts the dx edit at 32 and the da edit at 4 + 150 + 28 = 182; visible, x starts at 2 + 90 + 6 =
// 98.
void TAutoCoordForm::LayoutBottom() {
  int x = btnMessage->Visible() ? btnMessage->Left() + btnMessage->Width() + 6 : 4;
  Label1->SetBounds(x, 6, 26, 16);
  ceDX->SetBounds(x + 28, 3, 110, 22);
  x += 150;
  Label2->SetBounds(x, 6, 26, 16);
  ceDA->SetBounds(x + 28, 3, 110, 22);
}

std::string TAutoCoordForm::MarkText(int ACol, int ARow) const {
  // Rows without data, and a missing simulation model, get no mark. For the others a marker of 1
  // gives the fixed mark, 2 or a negative one the dependent mark, and 0 a blank; the step column
  // shows its arrow for any non-empty text.
  if (!sim::SimulationModelObject || !Editor.IsDataRow(ARow)) return {};
  if (ACol == colFix) {
    // A row beyond the markable coordinates shows the dependent mark too.
    const int m = Editor.Marker(ARow);
    return m == 1 ? MarkFixed : m == 2 || m < 0 ? MarkDependent : "";
  }
  return ACol == colStep && !Editor.Cell(colStep, ARow).empty() ? MarkStep : "";
}

// ------------------------------------------------------------- the mouse

void TAutoCoordForm::StringGrid1MouseDown(ui::TMouseButton Button, int X, int Y) {
  if (Editor.ReadOnly) return;
  int col = -1, row = -1;
  StringGrid1->MouseToCell(X, Y, col, row);
  // Cleared at each press before a right click may pick a quaternion, so the menu's calculator
  // item does not stay enabled because of an earlier row.
  Editor.QuaternionPopUp = false;
  const bool data = Editor.IsDataRow(row);
  if (Button == ui::mbRight && data) Editor.PickQuaternion(row);
  if (Button == ui::mbLeft && data && (col == colFix || col == colStep)) {
    // Typing is switched off before the toggle, so a click on a mark does not leave a text editor
    // open in that cell.
    SetEditing(false);
    Editor.ToggleCell(col, row, false);
  } else if (!(data && (col == colFix || col == colStep || col == colComment))) {
    // Reached for presses outside the mark and comment cells of data rows, the header included. A
    // right click on a mark, or any click on a comment, leaves the editing state as it was.
    SetEditing(true);
  }
  // The menu comes last because its OnPopup handler reads the quaternion state that this press has
  // just set.
  if (Button == ui::mbRight) {
    const ui::TPoint p = StringGrid1->ClientToScreen({X, Y});
    if (PopupAt) PopupAt(puCoordinates, p.X, p.Y);
  }
}

void TAutoCoordForm::StringGrid1MouseMove(int X, int Y) {
  int col = -1, row = -1;
  StringGrid1->MouseToCell(X, Y, col, row);
  // The hint is worked out again only when the pointer enters another cell, not at every pixel of
  // movement. Outside the columns col is negative and the hint becomes empty.
  if (col == GridCoordOld && row == GridRowOld) return;
  GridCoordOld = col;
  GridRowOld = row;
  std::string hint;
  if (col >= 0 && col < colComment)
    hint = base::LocalisedStrings(ColumnHints[col]);
  else if (col == colComment)
    hint = row == 0 ? base::LocalisedStrings(99) : Editor.Cell(colComment, row);
  StringGrid1->SetHint(hint);
}

void TAutoCoordForm::StringGrid1KeyDown(uint16_t& Key) {
  if (Editor.ReadOnly || Key != ui::VK_RETURN) return;
  const int col = StringGrid1->Col(), row = StringGrid1->Row();
  if (!Editor.IsDataRow(row)) return;
  if (col == colFix || col == colStep) {
    Editor.ToggleCell(col, row, true);
  } else if (col == colValue || col == colVelocity) {
    SetEditing(true);
    // Store first, then apply: the cell may still hold text that the editor has not received. The
    // selection stays where it is whatever the result.
    StoreCell(col, row);
    Editor.ApplyCellValue(col, row);
  }
}

bool TAutoCoordForm::StringGrid1SelectCell(int ACol, int ARow) {
  if (Editor.ReadOnly) return true;
  // The table may have shrunk since the last selection. With ActiveRow 7 and only 5 rows left, the
  // row falls back to the header, which holds no value to commit.
  if (ActiveRow >= Editor.RowCount()) ActiveRow = 0;
  if ((ActiveCol == colValue || ActiveCol == colVelocity) && Editor.IsDataRow(ActiveRow) &&
      (ACol != ActiveCol || ARow != ActiveRow)) {
    StoreCell(ActiveCol, ActiveRow);
    // A value the editor does not accept refuses the move. ActiveCol and ActiveRow then still name
    // the rejected cell, so the next attempt to leave applies it again.
    if (!Editor.ApplyCellValue(ActiveCol, ActiveRow)) return false;
  }
  SetEditing((ACol == colValue || ACol == colVelocity) && Editor.IsDataRow(ARow));
  ActiveCol = ACol;
  ActiveRow = ARow;
  return true;
}

// --------------------------------------------------------------- commands

void TAutoCoordForm::btnPlusMouseDown(ui::TToolButton* Sender) {
  // The button's tag is kept as the direction, and each timer tick passes it to the editor. The
  // first step comes with the first tick, not with the press itself.
  MouseEvent = Sender->Tag;
  Timer1->SetEnabled(true);
}

void TAutoCoordForm::btnPlusMouseUp() { Timer1->SetEnabled(false); }

void TAutoCoordForm::Timer1Timer() {
  // A tick that arrives while a computation is still running is dropped, so computations do not
  // nest or pile up.
  if (!Editor.CalculationProcess) Editor.ComputePosition(MouseEvent);
}

void TAutoCoordForm::btnPointClick() {
  // Computes the configuration once from the present values, without a stepping direction, and
  // makes sure that no stepping continues afterwards.
  Editor.ComputePosition(meNone);
  Timer1->SetEnabled(false);
}

// Tag 1 zeroes the coordinates and 2 the velocities; the tool buttons and the menu items share
// this handler.
void TAutoCoordForm::btnCoor0Click(int Tag) { Editor.ZeroCoordinates(Tag); }

void TAutoCoordForm::btnSteadyClick() {
  ui::Screen().SetCursor(ui::crHourGlass);
  Editor.SteadyPosition();
  ui::Screen().SetCursor(ui::crDefault);
}

// Goes through the window's setter, so the check mark turns over with the mode.
void TAutoCoordForm::btnCloseChainsClick() { SetConstraintsMode(!Editor.ConstraintsMode()); }

void TAutoCoordForm::btnMessageClick() { Editor.UserMessage(); }

void TAutoCoordForm::itSaveFixClick() {
  std::string dir = Editor.ModelFolder();
  // The dialog starts in the model's folder with the problem's name, for example "crane.fix" for a
  // problem named crane, or with an empty name if there is no problem. Cancelling writes nothing.
  std::string name = ZQProblem() ? ZQProblem()->Name() + ".fix" : std::string();
  if (!base::SelectFileToSave(dir, name, "*.fix", 0)) return;
  Editor.SaveFixation(dir + "/" + name);
}

void TAutoCoordForm::itReadFixClick() {
  std::string dir = Editor.ModelFolder();
  std::string name = ZQProblem() ? ZQProblem()->Name() + ".fix" : std::string();
  if (!base::SelectFileToOpen(dir, name, "*.fix", "", true, 0)) return;
  Editor.ReadFixation(dir + "/" + name);
  StringGrid1->Invalidate();
}

void TAutoCoordForm::miReadFixationFromSubsystemClick() {
  Editor.ReadFixationFromSubsystem();
  StringGrid1->Invalidate();
}

void TAutoCoordForm::btnReadXVClick() { Editor.LoadXv(true); }

void TAutoCoordForm::btnSaveXvClick() { Editor.SaveXv(true); }

void TAutoCoordForm::miBackToInputCoordClick() { Editor.BackToInputCoordinates(); }

void TAutoCoordForm::itCoordinatesClick() { Editor.ShowCalculator(); }

void TAutoCoordForm::puCoordinatesPopup() {
  // Item states are worked out at each opening, since the fixed coordinates and the picked row can
  // change between two openings.
  itSaveFix->SetEnabled(Editor.HasFixedCoordinate());
  itCoordinates->SetEnabled(Editor.QuaternionPopUp);
  miReadFixationFromSubsystem->SetVisible(Editor.CanReadFixationFromSubsystem());
  miSetLocalCoordinateForBeamSubsystem->SetVisible(false);
}

void TAutoCoordForm::ceSubsystemButtonClick() {
  if (!SubsNameList) return;
  ElemListForm = new forms::TElemListFrm(this);
  ElemListForm->SetElemList(SubsNameList, false);
  ElemListForm->SetSelected(ZQObject());
  ElemListForm->SetComboOwner(ceSubsystem);
  // The chosen node's data is checked to be a model object before use. Any other node, or the
  // object already shown, changes nothing, but the list closes in every case.
  ElemListForm->OnSelectElement = [this](TObject* Sender, bool& ShouldClose) {
    auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
    ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
    auto* object = node ? dynamic_cast<model::TZQMBSObject*>(static_cast<TObject*>(node->Data)) : nullptr;
    if (object && object != ZQObject()) SetZQObject(object);
    ShouldClose = true;
  };
  // Clears the pointer when the list window goes, so that ElemListForm is not left pointing at a
  // destroyed window.
  ElemListForm->OnListFormDestroy = [this](TObject*) { ElemListForm = nullptr; };
  ElemListForm->Show();
}

// Takes a step from its edit, limited to 1e-10 to 1e20 so that it is always positive. An entry of
// 0 or -5 becomes 1e-10, and the edit is rewritten only when the limit changed its value.
void TAutoCoordForm::ceDXExit(ui::TRxCalcEdit* Sender) {
  // The steps keep to their edits' range.
  const double v = std::clamp(Sender->Value(), 1e-10, 1e20);
  if (v != Sender->Value()) Sender->SetValue(v);
  if (Sender->Tag == 1)
    Editor.dxValue = v;
  else
    Editor.daValue = v;
}

void TAutoCoordForm::DoClose(ui::TCloseAction& Action) {
  ui::TForm::DoClose(Action);
  // Set after the inherited handling so that it overrides whatever was chosen there: closing
  // destroys the window instead of hiding it.
  Action = ui::caFree;
  Timer1->SetEnabled(false);
  if (AnimationWindowsModeHook) AnimationWindowsModeHook(false);
  // The calculator's accept callback belongs to an editor that is about to be destroyed, so it
  // must be dropped now. The shell's function does this by closing the calculator.
  if (OrientationCalculator.HideAccept) OrientationCalculator.HideAccept();
}

}  // namespace zq::linan
