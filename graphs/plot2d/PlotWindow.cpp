/*
 * Builds the curve editor's controls, menus and dialogs, sets its starting state, and draws the
 * curves with their nodes and selection box. The constructor makes the controls first, then an
 * optional inspector, and runs FormCreate last, because that fills in state through those
 * controls. From then on the handlers here change the shared Continuums or its selection and call
 * FormPaint. FormPaint refits the view, draws into the memory canvas, copies it to the screen,
 * brings the type combo box up to date and raises a pending change notice. The destructor undoes
 * the links between inspector, list view and curves before it deletes the curves.
 */
#include "graphs/plot2d/PlotWindow.h"

#include <QPoint>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "graphs/plot2d/PlotClipping.h"
#include "graphs/plot2d/PlotControls.h"

namespace zq::graphs {

using namespace ui;
using curves::TCurve;
using curves::TCurveSet;
using curves::TCurveType;
using curves::TCustomContinuum;

namespace {
// Goes up by one on each FormCreate and is never lowered when a window closes, so the numbers in
// default plot names are not reused within a process.
int gEditorCounter = 0;

// Adds an item without a shortcut. Click may be left out, as for submenu headings and for the "-"
// separators.
TMenuItem* Item(TMenuItem* Parent, const char* Name, const std::string& Caption, TNotifyEvent Click = {}) {
  return AddMenuItem(Parent, Name, Caption, "", std::move(Click));
}
}  // namespace

int TPlotWindow::EditorCounter() { return gEditorCounter; }

// Passes an empty maker, so FormCreate finds no inspector and makes the plain one.
TPlotWindow::TPlotWindow(TComponent* Owner) : TPlotWindow(Owner, TInspectorMaker{}) {}

TPlotWindow::TPlotWindow(TComponent* Owner, const TInspectorMaker& MakeInspector) : TGraphWindow(Owner) {
  SetName("PlotWindow");
  KeyPreview = true;
  // The inherited buttons with the editor's hints.
  const std::pair<TSpeedButton*, const char*> hints[] = {
      {VScaleSpeedButton, "Масштаб по Y"},
      {HScaleSpeedButton, "Масштаб по X"},
      {LeftMoveSpeedButton, "Сдвиг левой границы"},
      {OptionsSpeedButton, "Параметры окна"},
      {HMoveSpeedButton, "Прокрутка влево / вправо"},
      {VMoveSpeedButton, "Прокрутка вверх / вниз"},
      {HVScaleSpeedButton, "Масштаб по X и Y"},
      {CopySpeedButton, "Копировать"},
      {Mode2SpeedButton, "Точное масштабирование при помощи мыши"},
      {ShowAllSpeedButton, "Оптимизировать видимую область по введенным данных"}};
  for (auto& [b, h] : hints) b->SetHint(h);
  // Every tool button shows what it does: a picture, or a sign where no
  // picture fits (the scale and scroll directions).
  const std::pair<TSpeedButton*, const char*> icons[] = {{OptionsSpeedButton, "kinemorph/configuration"},
                                                         {HVScaleSpeedButton, "zoom-in"},
                                                         {CopySpeedButton, "edit-copy"},
                                                         {Mode2SpeedButton, "zoom-select"},
                                                         {ShowAllSpeedButton, "zoom-fit-best"}};
  for (auto& [b, name] : icons) b->SetIconName(name);
  const std::pair<TSpeedButton*, const char*> signs[] = {{VScaleSpeedButton, "\u2195"},
                                                         {HScaleSpeedButton, "\u2194"},
                                                         {LeftMoveSpeedButton, "\u21E4"},
                                                         {HMoveSpeedButton, "\u21C6"},
                                                         {VMoveSpeedButton, "\u21C5"}};
  for (auto& [b, sign] : signs) b->SetCaption(sign);
  PanelTools->SetVisible(true);
  PanelTools->SetHeight(26);
  ShowAllSpeedButton->OnClick = [this](TObject* s) { ResetScaleSpeedButtonClick(s); };
  btnDelete = ToolSpeedButton(this, PanelTools, "btnDelete", "Удалить выделенные объекты", 244);
  btnDelete->OnClick = [this](TObject* s) { btnDeleteClick(s); };
  btnParRead = ToolSpeedButton(this, PanelTools, "btnParRead", "Прочитать из файла", 268);
  btnParRead->OnClick = [this](TObject* s) { Open1Click(s); };
  btnParSave = ToolSpeedButton(this, PanelTools, "btnParSave", "Записать в файл", 292);
  btnParSave->OnClick = [this](TObject* s) { Save1Click(s); };
  btnDelete->SetIconName("edit-delete");
  btnParRead->SetIconName("document-open");
  btnParSave->SetIconName("document-save");
  sbFunctionOnly = ToolSpeedButton(this, PanelTools, "sbFunctionOnly", "Редактирование графика функции", 320);
  sbFunctionOnly->SetCaption("F");
  // The F and 1:1 buttons share one group, so pressing one releases the other; AllowAllUp lets the
  // pressed one be released too, leaving both up.
  sbFunctionOnly->GroupIndex = 23;
  sbFunctionOnly->AllowAllUp = true;
  sbFunctionOnly->OnClick = [this](TObject* s) { sbFunctionOnlyClick(s); };
  sbEqualScales = ToolSpeedButton(this, PanelTools, "sbEqualScales", "Выровнять масштабы по осям X и Y", 344);
  sbEqualScales->GroupIndex = 23;
  sbEqualScales->AllowAllUp = true;
  sbEqualScales->OnClick = [this](TObject* s) { sbEqualScalesClick(s); };
  sbEqualScales->SetCaption("1:1");
  CurveTypeComboBox = new TComboBox(this);
  CurveTypeComboBox->SetName("CurveTypeComboBox");
  CurveTypeComboBox->SetParent(PanelTools);
  CurveTypeComboBox->SetBounds(372, 1, 120, 24);
  CurveTypeComboBox->SetStyle(csDropDownList);
  CurveTypeComboBox->SetHint("Тип сегментов кривой");
  CurveTypeComboBox->ShowHint = true;
  CurveTypeComboBox->OnChange = [this](TObject* s) { btnCurveTypeClick(s); };
  DerivPanel = new TPanel(this);
  DerivPanel->SetName("DerivPanel");
  DerivPanel->SetParent(PanelTools);
  DerivPanel->SetBounds(496, 0, 100, 26);
  DerivPanel->SetBevelOuter(bvNone);
  btnDeriv1 = ToolSpeedButton(this, DerivPanel, "btnDeriv1", "Первая производная", 0);
  btnDeriv1->SetCaption("y'");
  // The four derivative buttons share btnDeriv1Click and carry Tags 1 to 4 for it. At 24 pixels
  // each they take 96 of the panel's 100.
  btnDeriv1->Tag = 1;
  btnDeriv2 = ToolSpeedButton(this, DerivPanel, "btnDeriv2", "Вторая производная", 24);
  btnDeriv2->SetCaption("y''");
  btnDeriv2->Tag = 2;
  btnCurvature = ToolSpeedButton(this, DerivPanel, "btnCurvature", "Кривизна", 48);
  btnCurvature->SetCaption("k");
  btnCurvature->Tag = 3;
  btnCurvature2 = ToolSpeedButton(this, DerivPanel, "btnCurvature2", "Осредненная кривизна", 72);
  btnCurvature2->SetCaption("k~");
  btnCurvature2->Tag = 4;
  for (TSpeedButton* b : {btnDeriv1, btnDeriv2, btnCurvature, btnCurvature2})
    b->OnClick = [this](TObject* s) { btnDeriv1Click(s); };
  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(PanelTools);
  Image1->SetBounds(600, 4, 16, 16);
  Image1->SetHint("Перетащите в графический редактор\r\nдля создания примитива\r\nс указанным профилем");
  Image1->SetVisible(false);
  btnForControl = new TButton(this);
  btnForControl->SetName("btnForControl");
  btnForControl->SetParent(ZQPanel1);
  // Holds the focus for the plot's keys; it takes no room.
  btnForControl->SetBounds(0, 0, 0, 0);
  // The right-hand panel: inspector, curve list, Accept and Cancel.
  PanelForTools = new TPanel(this);
  PanelForTools->SetName("PanelForTools");
  PanelForTools->SetParent(this);
  PanelForTools->SetAlign(alRight);
  PanelForTools->SetWidth(200);
  PanelForTools->SetBevelOuter(bvNone);
  PanelForControls = new TPanel(this);
  PanelForControls->SetName("PanelForControls");
  PanelForControls->SetParent(PanelForTools);
  PanelForControls->SetAlign(alBottom);
  PanelForControls->SetHeight(36);
  PanelForControls->SetBevelOuter(bvNone);
  btnAccept = new TButton(this);
  btnAccept->SetName("btnAccept");
  btnAccept->SetParent(PanelForControls);
  btnAccept->SetBounds(8, 5, 88, 26);
  btnAccept->SetCaption("Принять");
  btnAccept->SetHint("Выйти с сохранением изменений");
  btnAccept->ShowHint = true;
  // Accept and Cancel run the same handler, btnAcceptClick; Tag 0 marks Accept and Tag 1 marks
  // Cancel.
  btnAccept->Tag = 0;
  btnAccept->OnClick = [this](TObject* s) { btnAcceptClick(s); };
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(PanelForControls);
  btnCancel->SetBounds(104, 5, 88, 26);
  btnCancel->SetCaption("Отмена");
  btnCancel->SetHint("Выход без сохранения изменений");
  btnCancel->ShowHint = true;
  btnCancel->Tag = 1;
  btnCancel->OnClick = [this](TObject* s) { btnAcceptClick(s); };
  PanelForInspector = new TPanel(this);
  PanelForInspector->SetName("PanelForInspector");
  PanelForInspector->SetParent(PanelForTools);
  // Takes whatever height PanelForControls leaves, since that one is aligned to the bottom of the
  // same parent.
  PanelForInspector->SetAlign(alClient);
  PanelForInspector->SetBevelOuter(bvNone);
  ListView1 = new base::TZQListView(this);
  ListView1->SetName("ListView1");
  ListView1->SetParent(PanelForInspector);
  ListView1->SetAlign(alBottom);
  ListView1->SetHeight(60);
  ListView1->SetViewStyle(vsSmallIcon);
  ListView1->Checkboxes = true;
  ListView1->SetDragAutomatic(true);
  ListView1->OnSelectItem = [this](TObject*, TListItem* Item, bool Sel) { ListView1SelectItem(Item, Sel); };
  ListView1->OnClick = [this](TObject*) { FormPaint(this); };
  // Accepts every drag while it hovers; ListView1DragDrop does the filtering when the drop
  // happens.
  ListView1->OnDragOver = [](TObject*, TObject*, int, int, bool& Accept) { Accept = true; };
  ListView1->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
    QTreeWidget* tree = ListView1->Tree();
    // X and Y are relative to the list control, while itemAt expects viewport coordinates, hence
    // the mapping.
    QTreeWidgetItem* qi = tree->itemAt(tree->viewport()->mapFrom(ListView1->Widget(), QPoint(X, Y)));
    TListItem* target = nullptr;
    // Finds the list item that wraps the tree item under the pointer. A drop on empty space leaves
    // target null, and ListView1DragDrop then does nothing.
    for (int i = 0; qi && i < ListView1->ItemCount(); ++i)
      if (ListView1->Items(i)->QtItem() == qi) target = ListView1->Items(i);
    ListView1DragDrop(Source, target);
  };
  ListView1->AcceptDrops(true);
  PanelForAWind = new TPanel(this);
  PanelForAWind->SetName("PanelForAWind");
  PanelForAWind->SetParent(PanelForInspector);
  PanelForAWind->SetAlign(alBottom);
  PanelForAWind->SetVisible(false);
  ListViewKeyPoints = new TListView(this);
  ListViewKeyPoints->SetName("ListViewKeyPoints");
  ListViewKeyPoints->SetParent(PanelForInspector);
  ListViewKeyPoints->SetAlign(alBottom);
  ListViewKeyPoints->SetHeight(60);
  ListViewKeyPoints->SetViewStyle(vsList);
  ListViewKeyPoints->SetHint("Ключевые точки");
  ListViewKeyPoints->SetVisible(false);
  // Menus.
  PlotWinMainMenu = new TMainMenu(this);
  PlotWinMainMenu->SetName("PlotWinMainMenu");
  File1 = Item(PlotWinMainMenu->Items(), "File1", "&Файл");
  Open1 = AddMenuItem(File1, "Open1", "&Открыть", "Ctrl+O", [this](TObject* s) { Open1Click(s); });
  Save1 = AddMenuItem(File1, "Save1", "&Сохранить", "Ctrl+S", [this](TObject* s) { Save1Click(s); });
  Saveas1 = Item(File1, "Saveas1", "Сохранить &как...", [this](TObject* s) { Saveas1Click(s); });
  N1 = Item(PlotWinMainMenu->Items(), "N1", "&Правка");
  N1->SetVisible(false);
  N3 = Item(PlotWinMainMenu->Items(), "N3", "Инструменты");
  N3->SetVisible(false);
  N4 = Item(N3, "N4", "Момент инерции", [this](TObject* s) { N4Click(s); });
  N9 = Item(N3, "N9", "Развёртка фаски", [this](TObject* s) { N9Click(s); });
  SetMenu(PlotWinMainMenu);
  puCurve = new TPopupMenu(this);
  puCurve->SetName("puCurve");
  Convertinto1 = Item(puCurve->Items(), "Convertinto1", "&Преобразовать в");
  Insertpoint1 = Item(puCurve->Items(), "Insertpoint1", "&Вставить точку", [this](TObject* s) { Insertpoint1Click(s); });
  Delete1 = AddMenuItem(puCurve->Items(), "Delete1", "&Удалить", "Del", [this](TObject* s) { btnDeleteClick(s); });
  Properties1 = Item(puCurve->Items(), "Properties1", "&Свойства...", [this](TObject* s) { Properties1Click(s); });
  Item(puCurve->Items(), "N2", "-");
  SelectContinuum =
      Item(puCurve->Items(), "SelectContinuum", "В&ыделить всю кривую", [this](TObject* s) { SelectAllContinuumClick(s); });
  miClosed = Item(puCurve->Items(), "miClosed", "&Замкнутый", [this](TObject* s) { miClosedClick(s); });
  N6 = Item(puCurve->Items(), "N6", "&Обратить порядок точек", [this](TObject* s) { N6Click(s); });
  N901 = Item(puCurve->Items(), "N901", "Повернуть на &90 гр.", [this](TObject* s) { N901Click(s); });
  puPoint = new TPopupMenu(this);
  puPoint->SetName("puPoint");
  puPoint->OnPopup = [this](TObject* s) { puPointPopup(s); };
  Point = Item(puPoint->Items(), "Point", "ТОЧКА");
  Point->SetEnabled(false);
  Pointroperties = Item(puPoint->Items(), "Pointroperties", "&Свойства...", [this](TObject* s) { PointPropertiesClick(s); });
  Item(puPoint->Items(), "N5", "-");
  Delete2 = Item(puPoint->Items(), "Delete2", "&Удалить", [this](TObject* s) { Delete2Click(s); });
  miSmooth = Item(puPoint->Items(), "miSmooth", "Гладкость", [this](TObject* s) { miSmoothClick(s); });
  miKeyPoint = Item(puPoint->Items(), "miKeyPoint", "Ключевая точка", [this](TObject* s) { miKeyPointClick(s); });
  miKeyPoint->SetVisible(false);
  puBackground = new TPopupMenu(this);
  puBackground->SetName("puBackground");
  N7 = Item(puBackground->Items(), "N7", "Начать новую кривую", [this](TObject* s) { N7Click(s); });
  N8 = Item(puBackground->Items(), "N8", "Выделить всё", [this](TObject* s) { N8Click(s); });
  puKeyPoints = new TPopupMenu(this);
  puKeyPoints->SetName("puKeyPoints");
  puKeyPoints->OnPopup = [this](TObject* s) { puKeyPointsPopup(s); };
  miClearKeyPoints = Item(puKeyPoints->Items(), "miClearKeyPoints", "Очистить", [this](TObject* s) { miClearKeyPointsClick(s); });
  // The three key-point commands share miClearKeyPointsClick and carry Tags 0, 1 and 2 for it:
  // clear, delete, refresh.
  miClearKeyPoints->Tag = 0;
  miSelectedKeyPoint =
      Item(puKeyPoints->Items(), "miSelectedKeyPoint", "Удалить", [this](TObject* s) { miClearKeyPointsClick(s); });
  miSelectedKeyPoint->Tag = 1;
  N10 = Item(puKeyPoints->Items(), "N10", "Обновить", [this](TObject* s) { miClearKeyPointsClick(s); });
  N10->Tag = 2;
  puKeyPoints->Items()->SetEnabled(false);
  Timer = new TTimer(this);
  Timer->SetName("Timer");
  // Created stopped; once enabled it ticks every 100 ms.
  Timer->SetEnabled(false);
  Timer->SetInterval(100);
  Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->DefaultExt = "plt";
  SaveDialog1->Filter = "Файлы кривых ZQ (*.crv)|*.crv|Ж/д профили (*.ppt)|*.ppt";
  SaveDialog1->Options = TOpenOptions{ofHideReadOnly, ofOverwritePrompt, ofEnableSizing};
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->DefaultExt = "plt";
  OpenDialog1->Filter = "Кривые (*.crv)|*.crv";
  OnClose = [this](TObject* s, TCloseAction& Action) { FormClose(s, Action); };
  OnKeyDown = [this](TObject* s, uint16_t& Key, TShiftState Shift) { FormKeyDown(s, Key, Shift); };
  ShowPopupMenu = [](TPopupMenu* Menu, int X, int Y) { Menu->Popup(X, Y); };
  // The maker receives a window whose controls exist but whose Continuums is still null, so it
  // must not touch the curves yet.
  if (MakeInspector) PltPntInspector = MakeInspector(this);
  // Must stay last: it uses the list view, menus, combo box, buttons and save dialog made above.
  // The class is named because a virtual call from a constructor would not reach a descendant's
  // override anyway.
  TPlotWindow::FormCreate(this);
}

// Takes the window apart in dependency order: the timer stops first, then the inspector lets go of
// its curve, and only then are the curves deleted.
TPlotWindow::~TPlotWindow() {
  MarkDestroying();
  Timer->SetEnabled(false);
  if (PltPntInspector) {
    // FormCreate moved this panel onto PanelForInspector; it goes back to its inspector before the
    // window's controls are destroyed.
    PltPntInspector->PanelInspector->SetParent(PltPntInspector);
    PltPntInspector->SetContinuum(nullptr);
  }
  // These point at nodes inside the continua, so they would dangle after the delete below.
  LastCurve = LastPoint = DraggedPoint = nullptr;
  if (Continuums) {
    // Cuts the ties to ListView1 and to this window before the curve list is deleted.
    Continuums->SetListView(nullptr);
    Continuums->Owner = nullptr;
  }
  delete Continuums;
  Continuums = nullptr;
}

void TPlotWindow::FormCreate(TObject* Sender) {
  // The inherited setup runs first, so the sizes, range and flags set below are the ones that
  // stand.
  TGraphWindow::FormCreate(Sender);
  FSInterval = 5;
  SetWidth(600);
  SetHeight(400);
  SetRange(-2, 2, -2, 2, true);
  // Counted before the name is built, so the first window gets number 1.
  ++gEditorCounter;
  PlotName = base::LocalisedStrings(750) + std::to_string(gEditorCounter);
  SaveDialog1->FileName = PlotName;
  SetCaptionFromName();
  // Emptied first so that SetCurveSet sees a different value; with an equal set it returns early
  // and would leave the combo box and the conversion menu unfilled.
  FCurveSet = TCurveSet{};
  SetCurveSet(TCurveSet{curves::ctLine, curves::ctSpline, curves::ctBSpline, curves::ctCircle});
  if (!Continuums) {
    Continuums = new TContinuumListView();
    Continuums->Owner = this;
    Continuums->SetListView(ListView1);
  }
  StaticList.Clear();
  LastCurve = DraggedPoint = nullptr;
  SelectingMode = false;
  LastCurveType = 0;
  NewPlot = true;
  // Until the first click, the last mouse-down position is taken as the middle of the window.
  LastXdown = Width() / 2;
  LastYdown = Height() / 2;
  FFunctionOnly = false;
  FModified = false;
  SelBarPen = {clBlack, 1, psSolid, pmCopy};
  SelectionBar = false;
  // Set to a different mode beforehand, so that the call on the next line is a real change of
  // mode.
  FMouseMode = mmDragSelection;
  SetMouseMode(mmObsolete);
  // An inspector supplied by the constructor's maker is kept; the plain one is only the fallback.
  if (!PltPntInspector) PltPntInspector = new TPltPntInspector(this);
  // Docks the inspector's panel in this window and hooks its events. When the panel already sits
  // there, as on a second run, both steps are skipped.
  if (PltPntInspector->PanelInspector->Parent() != PanelForInspector) {
    PltPntInspector->PanelInspector->SetParent(PanelForInspector);
    PltPntInspector->PanelInspector->SetAlign(alClient);
    PltPntInspector->OnSelectPoint = [this](TCurve* Node) {
      // FormPaint draws LastPoint with a larger marker, so the node picked in the inspector stands
      // out in the plot.
      LastPoint = Node;
      FormPaint(this);
    };
    PltPntInspector->OnChanged = [this] {
      SetModified(true);
      FormPaint(this);
    };
  }
  // SetEqualScales ignores an unchanged value. Starting from true makes the call with false take
  // effect, which releases the 1:1 button and enables the two single-axis scale buttons.
  FEqualScales = true;
  SetEqualScales(false);
  DerivWindow = nullptr;
  SDIMode = true;
  // Both hooks are cleared here, so handlers have to be assigned after the window is constructed;
  // any set earlier, for example by the inspector maker, are lost.
  OnDestroyWindow = nullptr;
  OnContinuumsChanged = nullptr;
  File1->SetVisible(false);
  // The setters are used, not the bare fields, so that the visibility of the dependent controls
  // agrees with the flags from the start.
  SetUseKeyPoints(false);
  SetMultiLine(true);
  SetCanDerive(true);
  WasDoubleClick = false;
  SaveDataMode = -1;
  CanAddNewCurve = true;
}

void TPlotWindow::SetCaptionFromName() { SetCaption(base::LocalisedStrings(751) + " - " + PlotName); }

// ---- properties --------------------------------------------------------------------

void TPlotWindow::SetCurveSet(TCurveSet Value) {
  if (Value == FCurveSet) return;
  FCurveSet = Value;
  Convertinto1->Clear();
  CurveTypeComboBox->Items().Clear();
  // CurveTypesBack maps a type index to its combo row, with -1 for a type that is not offered.
  // With only types 0, 2 and 3 in the set it becomes {0, -1, 1, 2, -1}. FormPaint uses it to show
  // the common type.
  for (int i = 0; i < 5; ++i) {
    if (!Value.Contains(TCurveType(i))) {
      CurveTypesBack[size_t(i)] = -1;
      continue;
    }
    const std::string name = curves::CurveTypeName(TCurveType(i));
    CurveTypesBack[size_t(i)] = CurveTypeComboBox->Items().Add(name);
    TMenuItem* m = Convertinto1->AddItem(name, [this](TObject* s) { btnCurveTypeClick(s); });
    // The menu item carries the type index itself, not its row, so gaps in the set do not shift
    // it.
    m->Tag = i;
  }
}

// FEqualScales is set before the repaint because FormPaint calls Equalize only when it is true.
// Turning it off leaves the range as it stands. The single-axis buttons are disabled while it is
// on, since each paint would equalise the axes again.
void TPlotWindow::SetEqualScales(bool Value) {
  if (Value == FEqualScales) return;
  FEqualScales = Value;
  if (Value) FormPaint(this);
  sbEqualScales->SetDown(Value);
  VScaleSpeedButton->SetEnabled(!Value);
  HScaleSpeedButton->SetEnabled(!Value);
}

// Also sets MultiLine to the opposite value, so it overrides an earlier SetMultiLine:
// SetFunctionOnly(false) brings the curve list back even if it had been hidden.
void TPlotWindow::SetFunctionOnly(bool Value) {
  FFunctionOnly = Value;
  sbFunctionOnly->SetDown(Value);
  SetMultiLine(!Value);
}

// Without multiple lines both the curve list and the "new curve" command of the background menu
// are hidden.
void TPlotWindow::SetMultiLine(bool Value) {
  fMultiLine = Value;
  ListView1->SetVisible(Value);
  N7->SetVisible(Value);
}

void TPlotWindow::SetUseKeyPoints(bool Value) {
  fUseKeyPoints = Value;
  ListViewKeyPoints->SetVisible(Value);
  miKeyPoint->SetVisible(Value);
}

// The flag reaches the inspector that exists at the time of the call; without one only the field
// is set.
void TPlotWindow::SetUseEdge(bool Value) {
  fUseEdge = Value;
  if (PltPntInspector) PltPntInspector->UseEdge = Value;
}

void TPlotWindow::SetCanDerive(bool Value) {
  fCanDerive = Value;
  for (TSpeedButton* b : {btnDeriv1, btnDeriv2, btnCurvature, btnCurvature2}) b->SetVisible(Value);
}

// Marks the curves as changed and also arms the notice that FormPaint raises. Passing false
// cancels a notice still pending. Raising the notice clears only ContinuumsChanged_, so Modified
// stays true afterwards.
void TPlotWindow::SetModified(bool Value) {
  FModified = Value;
  ContinuumsChanged_ = Value;
}

// ---- the view ------------------------------------------------------------------------

void TPlotWindow::Equalize() {
  // The drawable size in pixels is the drawing surface less the margins kept free around the plot.
  npix_x = DrawWidth() - OfsLeft - OfsRight;
  npix_y = DrawHeight() - OfsTop - OfsBottom;
  // With no drawable pixels the range stays as it is, which also avoids dividing by zero below.
  if (npix_x <= 0 || npix_y <= 0) return;
  // The coarser axis decides, so the old range stays fully in view. For a 4 by 4 range on 400 by
  // 200 pixels, u is max(0.01, 0.02) = 0.02: x widens to 8 units around its centre and y keeps its
  // 4.
  double u = std::max((fmaxx - fminx) / npix_x, (fmaxy - fminy) / npix_y);
  // Both ranges are empty; one unit per pixel opens them around their centres.
  if (u == 0) u = 1;
  UnitsPerPixel = u;
  const double cx = (fminx + fmaxx) / 2, cy = (fminy + fmaxy) / 2;
  SetRange(cx - npix_x / 2.0 * u, cx + npix_x / 2.0 * u, cy - npix_y / 2.0 * u, cy + npix_y / 2.0 * u, true);
}

void TPlotWindow::FormResize(TObject* Sender) {
  // Equalize reads the drawing size and margins at the moment of the call, so it runs again after
  // the inherited handler to fit whatever size that leaves.
  if (FEqualScales) Equalize();
  TGraphWindow::FormResize(Sender);
  if (FEqualScales) Equalize();
  FormPaint(this);
}

int TPlotWindow::CommonType() const {
  // -2 means "none seen yet"; -1 cannot serve for that because it is the answer for mixed types.
  int common = -2;
  for (int i = 0; Continuums && i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    // Starts at 1 because node 0 has no segment and so no segment type.
    for (int j = 1; j < c->Count(); ++j) {
      TCurve* p = c->GetItem(j);
      // LastCurve counts even when it is not selected. Segments of types 0, 0 and 1 end the search
      // with -1 at the third.
      if (!p->Selected() && p != LastCurve) continue;
      const int t = curves::CurveTypeOf(p->CurveClass());
      if (common == -2)
        common = t;
      else if (common != t)
        return -1;
    }
  }
  return common == -2 ? LastCurveType : common;
}

// Goes from the shown text back to the type index by name, because rows and types differ when the
// set has gaps: row 1 is type 2 if type 1 is not offered.
int TPlotWindow::ComboType() const {
  const std::string text = CurveTypeComboBox->ItemIndex() >= 0
                               ? CurveTypeComboBox->Items()[CurveTypeComboBox->ItemIndex()]
                               : std::string();
  if (text.empty()) return -1;
  for (int i = 0; i < 5; ++i)
    if (curves::CurveTypeName(TCurveType(i)) == text) return i;
  return -1;
}

// ---- painting ------------------------------------------------------------------------

void TPlotWindow::FormPaint(TObject*) {
  // A paint requested before FormCreate has made Continuums, or once the window is marked as
  // deleted, does nothing.
  if (Deleted || !Continuums) return;
  // Has to come before DrawAxes, as the axes are drawn from the range it may change. If DrawAxes
  // returns false, the paint ends and the selection box and combo box keep their last state.
  if (FEqualScales) Equalize();
  if (!DrawAxes()) return;
  TCanvas& c = MemCanvas();
  c.Pen = {clBlack, 1, psSolid, pmCopy};
  double u = std::max((fmaxx - fminx) / npix_x, (fmaxy - fminy) / npix_y);
  // Keeps 1 / UnitsPerPixel finite below when the range is empty or there are no pixels to divide
  // by.
  if (u == 0 || !std::isfinite(u)) u = 1;
  UnitsPerPixel = u;
  // Segments.
  bool anySelected = false;
  int selMinX = 0, selMaxX = 0, selMinY = 0, selMaxY = 0;
  double rxMin = 0, rxMax = 0, ryMin = 0, ryMax = 0;
  for (int i = 0; i < Continuums->Count(); ++i) {
    // A hidden continuum is not drawn, does not extend the selection box and does not pass on its
    // Modified flag in this paint.
    if (!Continuums->ContinuumVisible(i)) continue;
    TCustomContinuum* cont = Continuums->GetItem(i);
    // Edits that only marked the continuum itself are taken over by the window here, which arms
    // the notice at the end of this method.
    if (cont->Modified()) SetModified(true);
    for (int j = 1; j < cont->Count(); ++j) {
      TCurve* p = cont->GetItem(j);
      int n = 0;
      // Fills StaticList with n points along the segment, given the scale in pixels per unit: 0.01
      // units per pixel becomes 100. The list is shared by all segments, so its points must be
      // used before the next Draw.
      p->Draw(StaticList, n, 1 / UnitsPerPixel);
      int width = 1;
      // LastCurve is drawn wide but adds nothing to the selection box, whether or not it is
      // selected.
      if (p == LastCurve) {
        width = 2;
      } else if (p->Selected()) {
        width = 2;
        TCurve* a = p->P1();
        // Both end nodes extend the box, the first one met giving its starting values. Only the
        // nodes count, so a curve that bulges between them can reach outside the box.
        for (TCurve* e : {a, p}) {
          if (!anySelected) {
            rxMin = rxMax = e->X();
            ryMin = ryMax = e->Y();
            anySelected = true;
          }
          rxMin = std::min(rxMin, e->X());
          rxMax = std::max(rxMax, e->X());
          ryMin = std::min(ryMin, e->Y());
          ryMax = std::max(ryMax, e->Y());
        }
      }
      c.Pen.Width = width;
      for (int k = 1; k < n; ++k) {
        int x1, y1, x2, y2;
        CoordFromRealToClient(StaticList[k - 1]->X(), StaticList[k - 1]->Y(), x1, y1);
        CoordFromRealToClient(StaticList[k]->X(), StaticList[k]->Y(), x2, y2);
        // Takes both x values first and then both y values, unlike the conversion calls above. A
        // false result means there is nothing to draw for this piece.
        if (!ClippingLine(x1, x2, y1, y2)) continue;
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
        // The last pixel of a thin line is left out; the next segment draws it.
      }
    }
  }
  // Node markers.
  c.Pen = {clBlack, 1, psSolid, pmCopy};
  // A second pass, so that markers lie on top of every segment. It starts at node 0, which has a
  // point though no segment.
  for (int i = 0; i < Continuums->Count(); ++i) {
    if (!Continuums->ContinuumVisible(i)) continue;
    TCustomContinuum* cont = Continuums->GetItem(i);
    for (int j = 0; j < cont->Count(); ++j) {
      TCurve* p = cont->GetItem(j);
      int x, y;
      CoordFromRealToClient(p->X(), p->Y(), x, y);
      if (!ClippingPoint(x, y)) continue;
      c.Brush = {p->Smooth() ? clGreen : clWhite, bsSolid};
      const int r = p == LastPoint ? 3 : 2;
      // The right and bottom bounds are exclusive, hence the extra 1: with x = 10 and r = 2 the
      // marker spans 8 to 12, centred on the node.
      c.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
      // Marked 0 adds a hollow ring around the marker; Marked 1 adds a filled disc in the node's
      // colour that covers it. Other values add nothing.
      if (p->Marked == 0) {
        c.Brush.Style = bsClear;
        c.Ellipse(x - 5, y - 5, x + 6, y + 6);
      } else if (p->Marked == 1) {
        c.Ellipse(x - 5, y - 5, x + 6, y + 6);
      }
      c.Brush.Style = bsSolid;
    }
  }
  // Selection bar.
  SelectionBar = anySelected;
  // SelectionRect is refreshed only when something is selected, so it is meaningful only while
  // SelectionBar is true.
  if (anySelected) {
    // Client y grows downwards, so the largest real y gives the top edge of the box.
    CoordFromRealToClient(rxMin, ryMax, selMinX, selMinY);
    CoordFromRealToClient(rxMax, ryMin, selMaxX, selMaxY);
    SelectionRect = Rect(selMinX, selMinY, selMaxX, selMaxY);
    c.Pen = SelBarPen;
    // Changes the canvas's copy of the pen; SelBarPen keeps its own colour.
    c.Pen.Color = clGray;
    c.Brush.Style = bsClear;
    c.Rectangle(SelectionRect);
    const int xs[3] = {selMinX, (selMinX + selMaxX) / 2, selMaxX};
    const int ys[3] = {selMinY, (selMinY + selMaxY) / 2, selMaxY};
    // Eight handles of 7 by 7 pixels at the corners and edge middles; the centre of the 3 by 3
    // grid is left out. A box from x = 100 to 200 has handles at 100, 150 and 200.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        if (a != 1 || b != 1) c.Rectangle(xs[a] - 3, ys[b] - 3, xs[a] + 4, ys[b] + 4);
    c.Brush.Style = bsSolid;
  }
  // The picture is shown only once it is complete, so no half-drawn state appears on screen.
  CopyToScreen();
  // The common segment type.
  const int t = CommonType();
  // The range check comes first because CommonType may return -1 for mixed types. Those, and types
  // outside the offered set, leave the combo box without a selection.
  if (t >= 0 && t < 5 && FCurveSet.Contains(TCurveType(t))) {
    if (CurveTypeComboBox->ItemIndex() != CurveTypesBack[size_t(t)])
      CurveTypeComboBox->SetItemIndex(CurveTypesBack[size_t(t)]);
  } else if (CurveTypeComboBox->ItemIndex() != -1) {
    CurveTypeComboBox->SetItemIndex(-1);
  }
  // The notice waits while a point or the selection is being dragged. The flag stays set, so a
  // paint after the drag raises it once instead of on every mouse move.
  if (ContinuumsChanged_ && !DraggedPoint && FMouseMode != mmDragSelection && OnContinuumsChanged) {
    OnContinuumsChanged(nullptr);
    // Cleared after the handler returns, so a change flagged inside the handler raises no second
    // notice.
    ContinuumsChanged_ = false;
  }
}

// ---- the curve list ------------------------------------------------------------------

void TPlotWindow::DeselectAll() {
  // Covers hidden continua and node 0 as well. It does not repaint, so the caller has to.
  for (int i = 0; Continuums && i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    for (int j = 0; j < c->Count(); ++j) c->GetItem(j)->SetSelected(false);
  }
}

void TPlotWindow::ListView1SelectItem(TListItem* Item, bool Selected) {
  // Not while the editor is filled before it is shown.
  if (!Visible() || !Item || !Item->Data) return;
  auto* cont = static_cast<TContinuum*>(Item->Data);
  // Data is an untyped pointer and is only compared until IndexOf confirms that it belongs to the
  // current list.
  if (Continuums->IndexOf(cont) < 0) return;
  // Choosing a row replaces the whole selection with this continuum and shows it in the inspector;
  // leaving a row clears only its own nodes and empties the inspector.
  if (Selected) {
    DeselectAll();
    for (int j = 0; j < cont->Count(); ++j) cont->GetItem(j)->SetSelected(true);
    FormPaint(this);
    PltPntInspector->SetContinuum(cont);
  } else {
    for (int j = 0; j < cont->Count(); ++j) cont->GetItem(j)->SetSelected(false);
    FormPaint(this);
    PltPntInspector->SetContinuum(nullptr);
  }
}

void TPlotWindow::ListView1DragDrop(TObject* Source, TListItem* Target) {
  auto* carrier = dynamic_cast<base::TZQCustomDragObject*>(Source);
  // Ignores drags that carry no list items and drops outside any row.
  if (!carrier || !Target || carrier->Items.empty()) return;
  TListItem* dragged = nullptr;
  for (int i = 0; i < ListView1->ItemCount(); ++i)
    if (ListView1->Items(i)->Data == carrier->Items.front()) dragged = ListView1->Items(i);
  if (!dragged || dragged == Target) return;
  const int a = dragged->Index(), b = Target->Index();
  // The rows stay in place and swap their contents, so the indices taken above remain valid for
  // Exchange, which keeps the curve list in the same order as the rows. Dropping row 0 on row 2
  // turns A, B, C into C, B, A.
  std::swap(dragged->Data, Target->Data);
  const std::string ca = dragged->Caption();
  dragged->SetCaption(Target->Caption());
  Target->SetCaption(ca);
  Continuums->Exchange(a, b);
  SetModified(true);
  FormPaint(this);
}

}  // namespace zq::graphs
