// The histogram window: its controls, lifecycle, variables, update bracket,
// setters, full view, list commands, pointer, selection, drag and drop and
// the sliding tool panel.

#include "graphs/histogram/HistogramForm.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QToolTip>
#include <QTreeWidget>

#include "base/FileDialogs.h"
#include "base/ui/DragUtil.h"
#include "base/ui/IconsUnit.h"
#include "graphs/animation/AnimationWriter.h"
#include "graphs/base/GraphImages.h"
#include "graphs/base/GraphUtils.h"
#include "graphs/base/ToolPanel.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/histogram/HistParamForms.h"
#include "graphs/variables/VariableDrag.h"
#include "graphs/office/OfficeExport.h"
#include "platform/Application.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/EventConnections.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::graphs {

using namespace ui;

// Returns a reference to the static function object, so assigning to the result replaces the
// export for later calls. The default copies each series into a chart record, and a null Options
// becomes a default set.
THistogramExcelExport& HistogramExcelExport() {
  // The office export's histogram template chart.
  static THistogramExcelExport hook = [](const std::vector<THistogramChartSeries>& Series, const std::string& Caption,
                                         const std::string& Text1, const std::string& Text2,
                                         sim::TXLSOptions* Options) {
    TZQChartArray charts;
    for (const THistogramChartSeries& s : Series) {
      TZQChartData d;
      d.TitleX = s.TitleX;
      d.TitleY = s.TitleY;
      d.SeriesName = s.SeriesName;
      d.x = s.x;
      d.y = s.y;
      charts.push_back(std::move(d));
    }
    ExportHistogramToExcel(charts, Caption, Text1, Text2, Options ? *Options : sim::TXLSOptions{});
  };
  return hook;
}

// ---- creation and destruction -------------------------------------------------------

namespace {
// Play (a triangle), pause (two bars) and stop (a square), 24 x 24.
TImageList* PlayerImages(TComponent* Owner) {
  // The order of the images must match the image numbers 0, 1 and 2 given to the play, pause and
  // stop buttons in BuildControls.
  auto* list = new TImageList(Owner, 24, 24);
  for (int i = 0; i < 3; ++i) {
    TBitmap b(24, 24);
    TCanvas& c = b.Canvas();
    // Fuchsia fills the background and is then named as the mask colour in AddMasked, so none of
    // the symbols may use it.
    c.Brush = TBrush{clFuchsia, bsSolid};
    c.FillRect({0, 0, 24, 24});
    c.Pen = TPen{clBlack, 1, psSolid, pmCopy};
    c.Brush.Color = clBlack;
    if (i == 0) c.Polygon({{7, 5}, {18, 12}, {7, 19}});
    if (i == 1) c.Rectangle(6, 5, 10, 19), c.Rectangle(14, 5, 18, 19);
    if (i == 2) c.Rectangle(6, 6, 18, 18);
    c.Flush();
    list->AddMasked(b, clFuchsia);
  }
  return list;
}
}  // namespace

// Controls and menus are built first, since the settings that follow reach into the paint box, the
// timers, the lock button and the menu items. The axis and the buffer are created before the first
// setter that redraws.
THistogramForm::THistogramForm(TComponent* Owner) : TForm(Owner) {
  KeyPreview = true;
  SetCaption("Гистограммы");
  BuildControls();
  BuildMenus();

  // The form's create event, in its order.
  fCurrentPos = 0;
  fPlayerState = psStop;
  fPauseVal = 0;
  DisablePlayer();
  HistRectArray.clear();
  YAxis = std::make_unique<THistogramAxis>(this);
  fUpdateCount = 0;
  // Starting with the changed flag set makes the first draw build the picture.
  fSomethingChanged = AdditionalGrid = NetVisible = true;
  y_inside = 5;
  fGraphCaption.clear();
  SetCaption(GraphResString(30022));
  ScaleFactors = AutoStepY = true;
  ManualStepY = 0.1;
  AutoScaleY = true;
  ManualScaleY = 0;
  // At least one pixel each way, as in DrawGraphField, because the paint box may still have no
  // size.
  fBitMap = std::make_unique<TBitmap>(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  fAxesWidth = 1;
  fGridStyleSolid = false;
  fFontSize = 7;
  // The left margin is the widest because the ordinate's labels are drawn in it.
  fOfsTop = 15, fOfsBottom = 15, fOfsLeft = 30, fOfsRight = 15;
  BackBrush = TBrush{clWhite, bsSolid};
  AxePen = TPen{clBlack, 1, psSolid, pmCopy};
  NetPen = TPen{clBlack, 1, psDot, pmCopy};
  RectPen = TPen{clWhite, 1, psDot, pmXor};
  SymbFont.SetSize(7);
  // The setters carry the colour on to the brush, the pens and the font. SetFontColor thereby
  // replaces the black given to the axis and grid pens above with blue.
  SetBackColor(clWhite);
  SetFontColor(clBlue);
  onCaptionChanged = nullptr;
  SetPanelLocked(true);
  // This closes an update bracket and so draws the window, which needs the axis, the buffer and
  // the pens to be ready.
  SetExtremeChecked(true);
  fOldHistIndex = -1;
  ExportFormat = ffGeneral;
  ffPrecision = 16;
  ffDigits = 9;
  CommentPrefix.clear();
  // The picture and the variable list take drops through the same two handlers.
  for (TControl* c : std::initializer_list<TControl*>{PaintBox, lvVariables}) {
    c->OnDragOver = [this](TObject* s, TObject* src, int x, int y, bool& a) { ObjectDragOver(s, src, x, y, a); };
    c->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { ObjectDragDrop(s, src, x, y); };
    c->AcceptDrops(true);
  }
  OnCloseEx = nullptr;
  OnDestroyWindow = nullptr;
  TmpBitmap = std::make_unique<TBitmap>();
  AnimationWriter = std::make_unique<TAnimationWriter>(this);
  AnimationWriter->SetDirectoryForSaving(base::GetModelDirectory());
  AnimationWriter->SetFileMask("zq_histogram_animation");
  // Without the icon module, or without this image in it, the window keeps the icon it has.
  if (base::IconsDataModule) {
    TBitmap icon;
    if (base::IconsDataModule->IconsList->GetBitmap(21, icon)) SetIcon(icon);
  }
}

// The destroying flag and a bracket that is never closed suppress redraws while the parts go.
// Handlers are detached before the objects they use are released. The variables are deleted from
// the front until fVars is empty, so deleting one has to take it out of the list, as RemoveVar
// does. The axis outlives them, and the owner is notified last.
THistogramForm::~THistogramForm() {
  MarkDestroying();
  fDestroying = true;
  BeginUpdate();
  TimerPlay->SetEnabled(false);
  TimerPlay->OnTimer = nullptr;
  TimerPullUp->SetEnabled(false);
  TimerPullUp->OnTimer = nullptr;
  PaintBox->OnPaint = nullptr;
  PaintBox->OnMouseMove = nullptr;
  PaintBox->OnMouseDown = nullptr;
  PanelDraw->OnResize = nullptr;
  PanelParent->OnResize = nullptr;
  tbPlayer->OnChange = nullptr;
  sePause->OnChange = nullptr;
  // Cuts the list's check and selection signals, so changes to its rows during the teardown don't
  // call back into the window.
  lvVariables->Tree()->disconnect();
  AnimationWriter.reset();
  fBitMap.reset();
  TmpBitmap.reset();
  while (!fVars.empty()) delete fVars.front();
  YAxis.reset();
  if (OnDestroyWindow) OnDestroyWindow(this);
}

// Creates the controls in code and connects their events. The handlers can fire before the
// constructor has finished, which is why the paint and resize handlers test for the buffer.
void THistogramForm::BuildControls() {
  SetClientSize(600, 360);
  StatusBar = NewGraphStatusBar(this);

  PanelTools = new TPanel(this);
  PanelTools->SetParent(this);
  PanelTools->SetBevelOuter(bvNone);
  PanelTools->SetVisible(false);
  cbHist = new TControlBar(this);
  cbHist->SetParent(PanelTools);
  cbHist->SetAlign(alClient);

  tbStandard = new TToolBar(this);
  tbStandard->SetImages(dmGraph().ilIconsGraphWindowColorless);
  tbStandard->SetButtonSize(31, 30);
  tbLocked = tbStandard->AddToolButton("tbLocked", "Всплывающая/закрепленная панель", tbsButton, 0);
  tbLocked->OnClick = [this](TObject*) { SetPanelLocked(!fPanelLocked); };
  tbStandard->AddToolButton("ToolButton1", "", tbsSeparator)->SetWidth(8);
  tbCopyToClipboard = tbStandard->AddToolButton("tbCopyToClipboard", "Копировать изображение в буфер", tbsDropDown, 2);
  tbFullView = tbStandard->AddToolButton("tbFullView", "Полный вид", tbsButton, 6);
  tbStandard->AddToolButton("ToolButton3", "", tbsSeparator)->SetWidth(8);
  tbParameters = tbStandard->AddToolButton("tbParameters", "Параметры окна", tbsButton, 9);
  cbHist->AddBar(tbStandard);

  tbPlayerButtons = new TToolBar(this);
  tbPlayerButtons->SetImages(PlayerImages(this));
  tbPlayerButtons->SetButtonSize(31, 30);
  tbPlay = tbPlayerButtons->AddToolButton("tbPlay", "Воспрозвести", tbsButton, 0);
  tbPause = tbPlayerButtons->AddToolButton("tbPause", "Приостановить", tbsButton, 1);
  tbStop = tbPlayerButtons->AddToolButton("tbStop", "Остановить", tbsButton, 2);
  lTime = new TLabel(this);
  lTime->SetCaption("    t = 0.0000 s");
  lTime->SetHint("Текущее время, мс");
  lTime->SetWidth(130);
  tbPlayerButtons->AddControl(lTime);
  cbHist->AddBar(tbPlayerButtons);

  ToolBar2 = new TToolBar(this);
  tbPlayer = new TTrackBar(this);
  tbPlayer->SetWidth(150);
  tbPlayer->SetMax(0);
  auto* l1 = new TLabel(this);
  l1->SetCaption("  Задержка:");
  sePause = new TRxSpinEdit(this);
  sePause->SetMinValue(0);
  sePause->SetMaxValue(100);
  sePause->SetWidth(50);
  sePause->SetHint("Задержка, мс");
  auto* l2 = new TLabel(this);
  l2->SetCaption("   мс");
  ToolBar2->AddControl(tbPlayer);
  ToolBar2->AddControl(l1);
  ToolBar2->AddControl(sePause);
  ToolBar2->AddControl(l2);
  cbHist->AddBar(ToolBar2);
  // The picture and player bars side by side, the track bar's bar below.
  tbStandard->SetBounds(0, 0, tbStandard->Width(), tbStandard->Height());
  tbPlayerButtons->SetBounds(tbStandard->Width() + 4, 0, tbPlayerButtons->Width(), tbPlayerButtons->Height());
  // The lower bar is placed under the taller of the two above it, and the panel's height is then
  // taken from its lower edge.
  ToolBar2->SetBounds(0, std::max(tbStandard->Height(), tbPlayerButtons->Height()) + 2, ToolBar2->Width(),
                      ToolBar2->Height());
  cbHist->AdjustHeight();
  PanelTools->SetHeight(ToolBar2->Top() + ToolBar2->Height() + 2);

  PanelParent = new TPanel(this);
  PanelParent->SetParent(this);
  PanelParent->SetAlign(alClient);
  PanelParent->SetBevelOuter(bvNone);
  // The tool panel isn't aligned by the layout, so its width is adjusted here whenever the area
  // below it is resized.
  PanelParent->OnResize = [this](TObject*) { PanelTools->SetWidth(PanelParent->ClientWidth() - 2); };

  PanelSencetive = new TPanel(this);
  PanelSencetive->SetParent(PanelParent);
  PanelSencetive->SetAlign(alTop);
  // A strip three pixels high along the top edge; moving the pointer over it slides out the tool
  // panel when that isn't locked.
  PanelSencetive->SetHeight(3);
  PanelSencetive->SetBevelOuter(bvNone);
  PanelSencetive->OnMouseMove = [this](TObject*, TShiftState, int, int) { PanelSencetiveMouseMove(); };
  // Tracking delivers moves without a pressed button, which the strip depends on.
  PanelSencetive->Widget()->setMouseTracking(true);

  ImageListColors = dmGraph().ilGraphWindowColorsList;
  lvVariables = new base::TZQListView(this);
  lvVariables->SetParent(PanelParent);
  lvVariables->SetAlign(alLeft);
  lvVariables->SetWidth(185);
  lvVariables->SetViewStyle(vsReport);
  lvVariables->AddColumn("Переменные", 180);
  lvVariables->Checkboxes = true;
  lvVariables->SetMultiSelect(true);
  lvVariables->ReadOnly = true;
  lvVariables->SmallImages = ImageListColors;
  lvVariables->SetDragAutomatic(true);
  QTreeWidget* tree = lvVariables->Tree();
  // Qt reports its own tree item, so the list is searched for the row that wraps it before
  // ListItemChanged is called.
  ui::ConnectEvent(lvVariables, tree, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* qi, int) {
    if (fDestroying) return;
    for (int i = 0; i < lvVariables->ItemCount(); ++i)
      if (lvVariables->Items(i)->QtItem() == qi) ListItemChanged(lvVariables->Items(i));
  });
  // Copies the selection of all rows to their variables whenever it changes. The bracket merges
  // the redraws into one, and the handler keeps out while fSyncingList is set.
  ui::ConnectEvent(lvVariables, tree, &QTreeWidget::itemSelectionChanged, [this] {
    if (fDestroying || fSyncingList) return;
    BeginUpdate();
    for (int i = 0; i < lvVariables->ItemCount(); ++i) {
      TListItem* it = lvVariables->Items(i);
      if (auto* v = static_cast<THistogramVar*>(it->Data)) v->SetSelected(it->Selected());
    }
    EndUpDate();
  });
  lvVariables->OnClick = [this](TObject*) { RefreshGraphField(); };
  lvVariables->OnDblClick = [this](TObject*) { EditSelectedVariables(); };
  lvVariables->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
    if (Key == VK_RETURN) {
      EditSelectedVariables();
    } else if (Key == VK_DELETE && !Shift.Contains(ssCtrl)) {
      DeleteSelected();
      // A zero key marks the press as used.
      Key = 0;
    }
  };

  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(PanelParent);
  Splitter1->SetAlign(alLeft);
  Splitter1->SetLeft(185);

  PanelDraw = new TPanel(this);
  PanelDraw->SetParent(PanelParent);
  PanelDraw->SetAlign(alClient);
  PanelDraw->SetBevelOuter(bvNone);
  PanelDraw->OnResize = [this](TObject*) { PanelDrawResize(); };

  PaintBox = new TPaintBox(this);
  PaintBox->SetParent(PanelDraw);
  PaintBox->SetAlign(alClient);
  PaintBox->ShowHint = true;
  PaintBox->Widget()->setMouseTracking(true);
  PaintBox->OnPaint = [this](TObject*) {
    if (fDestroying || !fBitMap) return;
    // Outside a bracket, a stale or wrongly sized buffer is rebuilt before it is shown. Inside
    // one, the old picture is painted, so the window isn't blank during a long update.
    if (fUpdateCount == 0 && (fSomethingChanged || fBitMap->Width() != std::max(1, PaintBox->Width()) ||
                              fBitMap->Height() != std::max(1, PaintBox->Height()))) {
      fSomethingChanged = true;
      DrawGraphField(nullptr, PaintBox->Height(), PaintBox->Width(), -1);
    }
    PaintBox->Canvas().Draw(0, 0, *fBitMap);
  };
  PaintBox->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { PaintBoxMouseMove(X, Y); };
  PaintBox->OnMouseDown = [this](TObject*, TMouseButton, TShiftState Shift, int X, int Y) {
    PaintBoxMouseDown(Shift, X, Y);
  };
  PaintBox->OnDblClick = [this](TObject*) {
    // The event brings no position, so it is taken from the cursor and converted to the paint
    // box's coordinates. A double click beside the bars does nothing.
    const QPoint p = PaintBox->Widget()->mapFromGlobal(QCursor::pos());
    int i = 0;
    if (FindBarAt(p.x(), p.y(), i)) EditSelectedVariables();
  };
  // The panel overlaps the area below it and has to lie on top.
  PanelTools->Widget()->raise();

  TimerPullUp = new TTimer(this);
  TimerPullUp->SetInterval(200);
  // Stays off until PanelSencetiveMouseMove has slid the panel out.
  TimerPullUp->SetEnabled(false);
  TimerPullUp->OnTimer = [this](TObject*) { TimerPullUpTimer(); };
  TimerPlay = new TTimer(this);
  TimerPlay->SetEnabled(false);
  TimerPlay->SetInterval(1);
  TimerPlay->OnTimer = [this](TObject*) { PlayStep(); };

  tbPlay->OnClick = [this](TObject*) { Play(); };
  tbPause->OnClick = [this](TObject*) { SetPlayerState(psPause); };
  tbStop->OnClick = [this](TObject*) { SetPlayerState(psStop); };
  tbPlayer->OnChange = [this](TObject*) { TrackBarChange(); };
  sePause->OnChange = [this](TObject*) { SetPauseVal(int(std::nearbyint(sePause->Value()))); };
  tbFullView->OnClick = [this](TObject*) { SetFullView(); };
  tbParameters->OnClick = [this](TObject*) { ShowParamDialog(); };
}

// Builds three menus: one for the variable list, one for the picture and one that drops down from
// the copy button. Several commands appear in more than one of them and call the same methods.
void THistogramForm::BuildMenus() {
  pmVarList = new TPopupMenu(this);
  TMenuItem* r = pmVarList->Items();
  miParameters = AddMenuItem(r, "miParameters", "Параметры окна ...", "", [this](TObject*) { ShowParamDialog(); });
  miEdit = AddMenuItem(r, "miEdit", "Редактировать...", "", [this](TObject*) { EditSelectedVariables(); });
  miDeleteSelected = AddMenuItem(r, "miDeleteSelected", "Удалить", "Del", [this](TObject*) { DeleteSelected(); });
  miCopyAsText = AddMenuItem(r, "miCopyAsText", "Копировать в буфер", "Ctrl+C", [this](TObject*) { CopyValuesAsText(); });
  miCopyAsExcelDiagram = AddMenuItem(r, "miCopyAsExcelDiagram", "Копировать в активную книгу MS Excel", "",
                                     [this](TObject*) { CopyAsExcelDiagram(); });
  miShowExtreme = AddMenuItem(r, "miShowExtreme", "Отображать предельные значения", "Ctrl+E",
                              [this](TObject*) { SetExtremeChecked(!fExtremeChecked); });
  miDeleteAll = AddMenuItem(r, "miDeleteAll", "Удалить все", "Ctrl+Del", [this](TObject*) { DeleteAll(); });
  miSelectAll = AddMenuItem(r, "miSelectAll", "Выделить все", "Ctrl+A", [this](TObject*) { SelectAll(true); });
  N1 = AddMenuItem(r, "N1", "Скрыть/Показать", "");
  // The first argument limits the command to selected rows, the second is the tick to set; the
  // four items cover the four combinations.
  miHideSelected = AddMenuItem(N1, "miHideSelected", "Скрыть выделенные", "", [this](TObject*) { CheckItems(true, false); });
  miHideAll = AddMenuItem(N1, "miHideAll", "Скрыть все", "", [this](TObject*) { CheckItems(false, false); });
  miShowSelected = AddMenuItem(N1, "miShowSelected", "Показать выделенные", "", [this](TObject*) { CheckItems(true, true); });
  miShowAll = AddMenuItem(N1, "miShowAll", "Показать все", "", [this](TObject*) { CheckItems(false, true); });
  // Ticks and enabled states are worked out each time the menu opens, so nothing has to update
  // them when the selection changes.
  pmVarList->OnPopup = [this](TObject*) {
    miShowExtreme->SetChecked(fExtremeChecked);
    const bool sel = lvVariables->SelCount() > 0;
    miEdit->SetEnabled(sel);
    miDeleteSelected->SetEnabled(sel);
    miDeleteAll->SetEnabled(lvVariables->ItemCount() > 0);
  };
  lvVariables->SetPopupMenu(pmVarList);

  PopupMenu = new TPopupMenu(this);
  r = PopupMenu->Items();
  miGraphParameters = AddMenuItem(r, "miGraphParameters", "Параметры окна...", "", [this](TObject*) { ShowParamDialog(); });
  miCopyToClipBoard = AddMenuItem(r, "miCopyToClipBoard", "Копировать изображение в буфер", "",
                                  [this](TObject*) { CopyToClipboardAsPicture(); });
  miLockPanelTools = AddMenuItem(r, "miLockPanelTools", "Закрепить панель инструментов", "",
                                 [this](TObject*) { SetPanelLocked(!fPanelLocked); });
  miGraphSeparator = AddMenuItem(r, "N2", "-", "");
  miGraphEdit = AddMenuItem(r, "miGraphEdit", "Редактировать...", "", [this](TObject*) { EditSelectedVariables(); });
  miGraphDeleteSelected =
      AddMenuItem(r, "miGraphDeleteSelected", "Удалить", "Del", [this](TObject*) { DeleteSelectedFromGraph(); });
  PopupMenu->OnPopup = [this](TObject*) {
    const bool sel = lvVariables->SelCount() > 0;
    miGraphSeparator->SetEnabled(sel);
    miGraphEdit->SetEnabled(sel);
    miGraphDeleteSelected->SetEnabled(sel);
  };
  PaintBox->SetPopupMenu(PopupMenu);

  PopupCopy = new TPopupMenu(this);
  miClipboard = AddMenuItem(PopupCopy->Items(), "miClipboard", "Копировать в буфер", "",
                            [this](TObject*) { CopyToClipboardAsPicture(); });
  miFile = AddMenuItem(PopupCopy->Items(), "miFile", "Сохранить в файл", "", [this](TObject*) { SaveSnapshot(); });
  miAnimation = AddMenuItem(PopupCopy->Items(), "miAnimation", "Записать анимацию...", "", [this](TObject*) {
    // The writer is tested because the destructor releases it before the menus.
    if (AnimationWriter) AnimationWriter->ShowSettingsWindow();
  });
  tbCopyToClipboard->DropdownMenu = PopupCopy;
  // A click on the button itself copies the picture at once; the other choices are in its
  // drop-down.
  tbCopyToClipboard->OnClick = [this](TObject*) { CopyToClipboardAsPicture(); };
}

void THistogramForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the base class has run, so the window is freed on closing whatever action was chosen
  // there.
  Action = caFree;
  OnActivate = nullptr;
  // Playback stops here already, so no timer step runs between closing and destruction.
  TimerPlay->SetEnabled(false);
  if (OnCloseEx) OnCloseEx(this);
}

// ---- variables ----------------------------------------------------------------------

int THistogramForm::IndexOf(const THistogramVar* GraphVar) const {
  const auto it = std::find(fVars.begin(), fVars.end(), GraphVar);
  return it == fVars.end() ? -1 : int(it - fVars.begin());
}

// Registers the variable with the window and gives it a row in the list; from then on the window's
// destructor deletes it. A null variable is ignored.
int THistogramForm::AddHistogramVar(THistogramVar* HistogramVar, bool UseDefaultColorAssignment) {
  if (!HistogramVar) return -1;
  fVars.push_back(HistogramVar);
  HistogramVar->SetWindow(this);
  BeginUpdate();
  TListItem* item = lvVariables->AddItem(HistogramVar->Caption());
  item->SetImageIndex(StdColorToImageIndex(HistogramVar->Color()));
  // ListItemChanged ignores a row without Data, so the link is made before the tick is set.
  item->Data = HistogramVar;
  item->SetChecked(HistogramVar->Visible());
  // The new variable is already the last entry, so size() - 2 is the one added before it, and the
  // new colour follows that one's. The first variable keeps its own colour.
  if (UseDefaultColorAssignment && fVars.size() > 1)
    HistogramVar->SetColor(NextStdColor(fVars[fVars.size() - 2]->Color()));
  TSingleArray x, y;
  // The values are collected in local arrays and then moved in, replacing what the variable held.
  HistogramVar->GetValues(x, y);
  HistogramVar->XValues = std::move(x);
  HistogramVar->YValues = std::move(y);
  EndUpDate();
  RefreshGraphField();
  return -1;
}

// The window gets a variable of its own, assigned from the dropped one, so removing it later
// doesn't delete the source. A null variable or one in file mode is ignored.
void THistogramForm::AddVariableFromDrop(results::TCustomVariable* CustomVariable) {
  if (!CustomVariable || CustomVariable->GetFileMode()) return;
  auto* v = new THistogramVar();
  v->Assign(*CustomVariable, -1);
  AddHistogramVar(v, true);
}

// Takes the variable out of the list without deleting it; one that isn't listed changes nothing.
// The remembered hint index is dropped if it now points past the end.
void THistogramForm::RemoveVar(THistogramVar* Var) {
  const auto it = std::find(fVars.begin(), fVars.end(), Var);
  if (it != fVars.end()) fVars.erase(it);
  if (fOldHistIndex >= int(fVars.size())) fOldHistIndex = -1;
}

void THistogramForm::RaiseAddPoints() {
  BeginUpdate();
  // Runs over a copy of the list, so a variable that leaves or joins the window during its update
  // doesn't disturb the loop.
  for (THistogramVar* v : std::vector<THistogramVar*>(fVars)) v->RaiseAddPoint();
  EndUpDate();
  RefreshGraphField();
  // The frame is added after the redraw, so that the picture already contains the new points.
  AddAnimationFrame();
}

// Empties the data but keeps the variables and their rows. The bar rectangles go too, so the
// pointer finds nothing until bars are drawn again.
void THistogramForm::ClearVars() {
  BeginUpdate();
  for (THistogramVar* v : fVars) {
    v->ClearArrays();
    v->SetMaxValue(0);
    v->SetMinValue(0);
  }
  HistRectArray.clear();
  EndUpDate();
  RefreshGraphField();
}

// ---- update bracket --------------------------------------------------------------

void THistogramForm::BeginUpdate() { ++fUpdateCount; }

// Brackets nest: after two BeginUpdate calls the first EndUpDate brings the count to 1 and draws
// nothing, the second reaches 0 and redraws. A surplus call is held at 0 instead of leaving a
// negative count.
void THistogramForm::EndUpDate() {
  if (--fUpdateCount <= 0) {
    fUpdateCount = 0;
    Refresh();
  }
}

// A request inside a bracket is dropped without setting the flag. Nothing is lost, because the
// closing EndUpDate comes through here again and rebuilds the picture.
void THistogramForm::Refresh() {
  if (fUpdateCount != 0 || fDestroying) return;
  fSomethingChanged = true;
  DrawGraphField(nullptr, PaintBox->Height(), PaintBox->Width(), -1);
}

void THistogramForm::RefreshGraphField() { Refresh(); }

// ---- setters -------------------------------------------------------------------------

void THistogramForm::SetAxesWidth(int V) {
  fAxesWidth = V;
  AxePen.Width = V;
}

// Changes the brush but doesn't redraw, so a caller that wants to see the result has to refresh or
// use a bracket.
void THistogramForm::SetBackColor(TColor V) {
  fBackColor = V;
  BackBrush.Color = V;
}

// The one colour serves the text, the axis and frame, and the grid lines. As with the background,
// there is no redraw here.
void THistogramForm::SetFontColor(TColor V) {
  fFontColor = V;
  AxePen.Color = V;
  NetPen.Color = V;
  SymbFont.SetColor(V);
}

void THistogramForm::SetGridStyleSolid(bool V) {
  fGridStyleSolid = V;
  NetPen.Style = V ? psSolid : psDot;
}

void THistogramForm::SetFontSize(int V) {
  fFontSize = V;
  SymbFont.SetSize(V);
  Refresh();
}

// Shared by the four margin setters, which pass the field to change. The value isn't limited here;
// the settings dialog and PanelDrawResize keep it to a quarter of the paint box.
void THistogramForm::SetOfs(int& Field, int V) {
  Field = V;
  fSomethingChanged = true;
  Refresh();
}

void THistogramForm::SetOfsTop(int V) { SetOfs(fOfsTop, V); }
void THistogramForm::SetOfsBottom(int V) { SetOfs(fOfsBottom, V); }
void THistogramForm::SetOfsLeft(int V) { SetOfs(fOfsLeft, V); }
void THistogramForm::SetOfsRight(int V) { SetOfs(fOfsRight, V); }

void THistogramForm::SetDimMarkOrdinate(const std::string& V) {
  if (V == fDimMarkOrdinate) return;
  fDimMarkOrdinate = V;
  Refresh();
}

void THistogramForm::SetExtremeChecked(bool V) {
  BeginUpdate();
  fExtremeChecked = V;
  EndUpDate();
}

// An unchanged title returns early, so pressing OK in the settings dialog doesn't announce a
// rename that didn't happen. An empty title leaves just the window's general name without the
// dash.
void THistogramForm::SetGraphCaption(const std::string& V) {
  if (V == fGraphCaption) return;
  fGraphCaption = V;
  SetCaption(GraphResString(30022) + (V.empty() ? std::string() : " - " + V));
  if (onCaptionChanged) onCaptionChanged(this);
}

// Locks or releases the panel and keeps the menu item's tick in agreement, whether the call comes
// from the button or the menu.
void THistogramForm::SetPanelLocked(bool V) {
  fPanelLocked = V;
  SetToolPanelLocked(*PanelTools, *TimerPullUp, *tbLocked, V);
  if (miLockPanelTools) miLockPanelTools->SetChecked(V);
}

// ---- full view and resizing -------------------------------------------------------

void THistogramForm::GetFullView(double& nMinY, double& nMaxY, bool& SetY) const {
  // The minimum starts at 0, so values of 3 and 8 give a range from 0 to 8. The maximum starts far
  // below ordinary values and is meaningless while SetY is false, so callers must test SetY first.
  SetY = false;
  nMinY = 0;
  nMaxY = -1e300;
  for (const THistogramVar* v : fVars) {
    if (!v->Visible() || v->PointCount() == 0) continue;
    // With extremes shown the whole span between a variable's minimum and maximum must fit,
    // otherwise just its newest value, which is the height of its bar.
    const double lo = fExtremeChecked ? v->MinValue() : v->YValues.back();
    const double hi = fExtremeChecked ? v->MaxValue() : v->YValues.back();
    if (hi > nMaxY) nMaxY = hi;
    if (lo < nMinY) nMinY = lo;
    SetY = true;
  }
}

void THistogramForm::SetFullView() {
  if (fVars.empty()) return;
  BeginUpdate();
  double lo = 0, hi = 0;
  bool set = false;
  GetFullView(lo, hi, set);
  if (set) {
    const double d = std::fabs(hi - lo);
    // Adds 5 % of the span on both sides: 0 to 8 becomes -0.4 to 8.4. If no visible variable has
    // points, the axis keeps its range.
    YAxis->SetRanges(lo - 0.05 * d, hi + 0.05 * d);
  }
  EndUpDate();
}

void THistogramForm::PanelDrawResize() {
  // Resizing can happen while the constructor is still building the controls, before the buffer
  // exists.
  if (!fBitMap) return;
  fBitMap->SetSize(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  // Margins are cut to a quarter of the new size, so the plot keeps about half of each dimension.
  // At a width of 100 a left margin of 30 becomes 25, and it isn't restored when the window grows
  // again.
  const int w4 = PaintBox->Width() / 4, h4 = PaintBox->Height() / 4;
  if (fOfsLeft > w4) SetOfsLeft(w4);
  if (fOfsRight > w4) SetOfsRight(w4);
  if (fOfsTop > h4) SetOfsTop(h4);
  if (fOfsBottom > h4) SetOfsBottom(h4);
  fSomethingChanged = true;
}

// ---- list commands -------------------------------------------------------------------

void THistogramForm::ListItemChanged(TListItem* Item) {
  auto* v = static_cast<THistogramVar*>(Item->Data);
  if (!v) return;
  // The redraw may come before SetVisible, since DrawBars goes by the tick of the row and not by
  // the variable's flag.
  RefreshGraphField();
  // The comparison skips the call when the tick merely reflects a visibility the variable already
  // has.
  if (v->Visible() != Item->Checked()) v->SetVisible(Item->Checked());
}

void THistogramForm::DeleteSelected() {
  BeginUpdate();
  lvVariables->BeginUpdate();
  // Runs from the end because deleting a variable can remove its row, and the rows still to be
  // visited then keep their indices.
  for (int i = lvVariables->ItemCount() - 1; i >= 0; --i) {
    TListItem* it = lvVariables->Items(i);
    if (it->Selected()) delete static_cast<THistogramVar*>(it->Data);
  }
  lvVariables->EndUpdate();
  EndUpDate();
}

// Does the same as DeleteSelected for the picture's menu, but without suspending the list's own
// updates.
void THistogramForm::DeleteSelectedFromGraph() {
  BeginUpdate();
  for (int i = lvVariables->ItemCount() - 1; i >= 0; --i) {
    TListItem* it = lvVariables->Items(i);
    if (it->Selected()) delete static_cast<THistogramVar*>(it->Data);
  }
  EndUpDate();
}

void THistogramForm::DeleteAll() {
  lvVariables->BeginUpdate();
  // Also runs backwards so that removed rows don't shift those still to come. A row without a
  // variable is harmless, as deleting null does nothing.
  for (int i = lvVariables->ItemCount() - 1; i >= 0; --i) delete static_cast<THistogramVar*>(lvVariables->Items(i)->Data);
  lvVariables->EndUpdate();
}

// The bracket holds back the redraws that the selection handler would otherwise cause as the rows
// change.
void THistogramForm::SelectAll(bool Value) {
  BeginUpdate();
  for (int i = 0; i < lvVariables->ItemCount(); ++i) lvVariables->Items(i)->SetSelected(Value);
  EndUpDate();
}

void THistogramForm::CheckItems(bool OnlySelected, bool Value) {
  BeginUpdate();
  for (int i = 0; i < lvVariables->ItemCount(); ++i) {
    TListItem* it = lvVariables->Items(i);
    // Setting the tick is enough: the list's change signal leads to ListItemChanged, which passes
    // it on to the variable's visibility.
    if (!OnlySelected || it->Selected()) it->SetChecked(Value);
  }
  EndUpDate();
}

// ---- pointer, selection ------------------------------------------------------------

void THistogramForm::PaintBoxMouseMove(int X, int Y) {
  // Over the margins the value panel is cleared and the bar hints are left as they are.
  if (X < fOfsLeft || X > PaintBox->Width() - fOfsRight || Y < fOfsTop || Y > PaintBox->Height() - fOfsBottom) {
    StatusBar->SetPanelText(1, "");
    return;
  }
  double yr = 0;
  CoordFromClientToReal(Y, yr);
  StatusBar->SetPanelText(1, FloatToStrF(yr, ffGeneral, 15, 0));
  int i = -1;
  if (!FindBarAt(X, Y, i)) {
    PaintBox->SetHint("");
    // Forgetting the bar lets the hint appear again when the pointer returns to the same one.
    fOldHistIndex = -1;
    QToolTip::hideText();
    return;
  }
  // While the pointer stays on one bar the hint is neither rebuilt nor shown again.
  if (i == fOldHistIndex) return;
  QToolTip::hideText();
  auto* v = static_cast<THistogramVar*>(lvVariables->Items(i)->Data);
  if (!v) return;
  // A variable without points shows an empty newest value, since back() must not be called on an
  // empty array.
  const std::string newest = v->PointCount() > 0 ? FloatToStrF(v->YValues.back(), ffGeneral, 4, 0) : std::string();
  const std::string hint = v->Caption() + "\n" + GraphResString(30023) + ": " + newest + "\n" +
                           GraphResString(30024) + ": " + FloatToStrF(v->MaxValue(), ffGeneral, 4, 0) + "\n" +
                           GraphResString(30025) + ": " + FloatToStrF(v->MinValue(), ffGeneral, 4, 0);
  PaintBox->SetHint(hint);
  fOldHistIndex = i;
  QToolTip::showText(QCursor::pos(), QString::fromStdString(hint), PaintBox->Widget());
}

// A plain click on a bar selects it alone, and one beside the bars clears the selection. With Ctrl
// a bar is toggled, and a click beside the bars keeps the selection. The rows are changed here;
// the list's selection handler passes it on to the variables.
void THistogramForm::PaintBoxMouseDown(TShiftState Shift, int X, int Y) {
  int i = -1;
  const bool ctrl = Shift.Contains(ssCtrl);
  if (FindBarAt(X, Y, i)) {
    TListItem* it = lvVariables->Items(i);
    if (ctrl) {
      it->SetSelected(!it->Selected());
    } else {
      SelectAll(false);
      it->SetSelected(true);
    }
  } else if (!ctrl) {
    SelectAll(false);
  }
}

// ---- drag and drop -----------------------------------------------------------------

namespace {
// Graph variables of the run only: neither file mode nor static ones.
bool Droppable(const results::TCustomVariable* V) {
  return AllowedInGraphWindows(V) && !V->GetFileMode() && !V->Static();
}
}  // namespace

base::TZQCustomDragObject* THistogramForm::Carrier(TObject* Sender, TObject* Source) const {
  return VariableCarrier(Sender, Source);
}

void THistogramForm::ObjectDragOver(TObject* Sender, TObject* Source, int, int, bool& Accept) {
  Accept = false;
  base::TZQCustomDragObject* carrier = Carrier(Sender, Source);
  if (!carrier) return;
  for (void* item : carrier->Items) {
    results::TCustomVariable* v = CarriedVariable(item);
    // One suitable item is enough to accept the whole drag. A variable already in this window
    // doesn't count; one of another type casts to null, which IndexOf doesn't find, and so passes.
    if (Droppable(v) && IndexOf(dynamic_cast<THistogramVar*>(v)) < 0) {
      Accept = true;
      return;
    }
  }
}

void THistogramForm::ObjectDragDrop(TObject* Sender, TObject* Source, int, int) {
  base::TZQCustomDragObject* carrier = Carrier(Sender, Source);
  if (!carrier) return;
  platform::SetScreenCursor(platform::crHourGlass);
  Application().ProcessMessages();
  // The bracket makes a drop of many variables end in a single redraw.
  BeginUpdate();
  // Works on a copy of the items, because the carrier's own callback runs inside the loop and
  // receives the carrier. Unsuitable items are passed over one by one.
  for (void* item : std::vector<void*>(carrier->Items)) {
    results::TCustomVariable* v = CarriedVariable(item);
    if (!Droppable(v)) continue;
    if (carrier->OnDragDrop) carrier->OnDragDrop(carrier, this);
    AddVariableFromDrop(v);
    // The player becomes available as soon as one dropped variable holds data.
    if (!v->Empty()) EnablePlayer();
  }
  EndUpDate();
  platform::SetScreenCursor(platform::crDefault);
}

// ---- tool panel --------------------------------------------------------------------

void THistogramForm::PanelSencetiveMouseMove() {
  // Does nothing when the panel is locked in place or already out.
  if (fPanelLocked || PanelTools->Visible()) return;
  const int h = PanelTools->Height();
  PanelTools->SetLeft(1);
  PanelTools->SetTop(-h);
  PanelTools->SetVisible(true);
  PanelTools->Widget()->raise();
  // Slides the panel down 5 pixels at a time, repainting at each step because the loop doesn't
  // return to the event loop. At a height of 72 it takes 14 steps from -72 to -2; the integer
  // division can leave up to 4 pixels above the edge.
  for (int i = 1; i <= h / 5; ++i) {
    PanelTools->SetTop(5 * i - h);
    PanelTools->Repaint();
  }
  // Started after the slide is complete; from now on TimerPullUpTimer decides when the panel goes
  // back.
  TimerPullUp->SetEnabled(true);
}

void THistogramForm::TimerPullUpTimer() {
  // The picture is painted again when the call reports true.
  if (PullUpToolPanel(*PanelTools, *TimerPullUp, fPanelLocked)) PaintBox->Repaint();
}

// ---- the factory -------------------------------------------------------------------

THistogramForm* CreateHistogramWindow(TComponent* Owner) { return CreateHistogramWindow(Owner, GraphWindowShell()); }

// Builds a window and connects it to the surrounding program. The handlers are assigned after
// construction, because the constructor resets them to null.
THistogramForm* CreateHistogramWindow(TComponent* Owner, const TGraphWindowShell& Handlers) {
  auto* w = new THistogramForm(Owner);
  w->OnCloseEx = Handlers.HistogramWindowClose;
  w->onCaptionChanged = Handlers.RenameWindow;
  // The handler is captured by value, since Handlers is a reference that needn't live as long as
  // the window. The window is taken off the list before the outer handler hears of it, so that
  // handler no longer finds it there.
  w->OnDestroyWindow = [destroyed = Handlers.OnDestroyWindow](TObject* Sender) {
    auto& list = HistogramWindowList();
    // The window calls this from the body of its own destructor, where it still has its full type,
    // so the cast succeeds.
    auto* h = dynamic_cast<THistogramForm*>(Sender);
    list.erase(std::remove(list.begin(), list.end(), static_cast<IHistogramRunWindow*>(h)), list.end());
    if (destroyed) destroyed(Sender);
  };
  w->xlsOptions = sim::XLSOptions;
  HistogramWindowList().push_back(w);
  // Announced last, when the window is fully set up and already on the list.
  if (Handlers.OnAddWindow) Handlers.OnAddWindow(w);
  return w;
}

}  // namespace zq::graphs
