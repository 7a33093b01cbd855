/*
 * Builds the trajectory window's controls and menus, keeps its vectors and trajectories, and saves
 * and reads its settings. The list on screen and VectorList run in parallel: row i shows vector i
 * and its Data points to it, so both are extended and shortened together. A row's check mark
 * drives the vector's visibility through the list's change signal, which fUpdatingItems silences
 * while code edits rows. Dropped variables, menu commands and elements passed to AddClassVariable
 * all end in AddVector. In a saved record the list's side comes before its size, because the size
 * is read for that side.
 */
#include "simshell/ui/TrajectoryWindow.h"

#include <QString>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "graphs/base/GraphImages.h"
#include "graphs/base/GraphUtils.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CommonDialogs.h"
#include "results/PointVectorVariables.h"
#include "sim/core/model/SimulatorOptions.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/VectorScaleForm.h"
#include "views/ScopeExit.h"

namespace zq::simshell {

namespace {

enum : int {
  txtTrajectory = 113,
  txtStopFollowing = 115,
  txtVector = 144,
  txtNothingToSave = 543,
  txtNothingToCopy = 544,
  txtTrajectoryHeader = 862,
  txtColumn = 863,
  txtCoordinate = 864,
  txtX = 865,
  txtY = 866,
  txtZ = 867,
};

// Variable kinds that are never drawn in a 3D view.
bool RefusedKind(int Kind) { return Kind == 36 || Kind == 54 || Kind == 55 || Kind == 56; }

std::string T(int N) { return base::LocalisedStrings(N); }

}  // namespace

// Forces and vector sets share ScaleF. For a type without a scale it returns false and leaves
// Scale untouched, so callers must test the result before they use the value.
bool ScaleOfVectorType(const views::TVectorScales& S, results::TVectorType Type, double& Scale) {
  switch (Type) {
    case results::vtVelocity: Scale = S.ScaleV; return true;
    case results::vtAcceleration: Scale = S.ScaleA; return true;
    case results::vtRotation: Scale = S.ScaleAng; return true;
    case results::vtAngularVelocity: Scale = S.ScaleOM; return true;
    case results::vtAngularAcceleration: Scale = S.ScaleE; return true;
    case results::vtForce:
    case results::vtVectorSet: Scale = S.ScaleF; return true;
    case results::vtMoment: Scale = S.ScaleM; return true;
    default: return false;
  }
}

// Creates the list and its splitter first, then fills both menus, and sets the list's starting
// state near the end: hidden, on the left. SetListAlign and SetVectorsVisible touch lvVectors and
// Splitter, so both must exist by then. Items carry a Tag that shared click handlers read back; a
// changed number needs a matching change in its handler.
TIntTrajectoryWindow::TIntTrajectoryWindow(ui::TComponent* Owner) : TIntAnimationWindow(Owner) {
  SetName("IntTrajectoryWindow");
  auto item = [](ui::TMenuItem* Parent, const char* Name, const std::string& Caption, int Tag, ui::TNotifyEvent Click) {
    ui::TMenuItem* m = Parent->AddItem(Caption, std::move(Click));
    m->SetName(Name);
    m->Tag = Tag;
    return m;
  };

  // ---- the list and its splitter
  lvVectors = new base::TZQListView(this);
  lvVectors->SetName("lvVectors");
  lvVectors->SetParent(this);
  lvVectors->SetAlign(ui::alLeft);
  lvVectors->SetWidth(180);
  lvVectors->SetViewStyle(ui::vsReport);
  lvVectors->Checkboxes = true;
  lvVectors->ReadOnly = true;
  lvVectors->AddColumn("Векторы / Траектории", 170);
  lvVectors->SmallImages = graphs::dmGraph().ilGraphWindowColorsList;
  lvVectors->ShowHint = true;
  Splitter = new ui::TSplitter(this);
  Splitter->SetName("Splitter");
  Splitter->SetParent(this);
  Splitter->SetAlign(ui::alLeft);
  Splitter->SetWidth(4);
  Splitter->OnMoved = [this](TObject*) { FormResize(); };
  // Qt sends itemChanged for changes made by the user and by code alike, hence the flag test
  // first. The signal brings only the Qt item, so the loop looks for the row that wraps it.
  QObject::connect(lvVectors->Tree(), &QTreeWidget::itemChanged, [this](QTreeWidgetItem* Q, int) {
    if (fUpdatingItems) return;
    for (int i = 0; i < lvVectors->ItemCount(); ++i)
      if (lvVectors->Items(i)->QtItem() == Q) lvVectorsChange(lvVectors->Items(i));
  });
  lvVectors->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { lvVectorsKeyDown(Key, Shift); };
  lvVectors->OnDblClick = [this](TObject*) { lvVectorsDblClick(); };

  SaveDialogText = new ui::TSaveDialog(this);
  SaveDialogText->Title = "Сохранение значений переменных";
  SaveDialogText->Filter = "Текстовые файлы - (*.txt)|*.txt|Все файлы|*.*";
  SaveDialogText->DefaultExt = "txt";
  SaveDialogText->Options.Include(ui::ofOverwritePrompt);

  // ---- the window's menu
  ui::TMenuItem* root = PopupMenu->Items();
  PopupMenu->OnPopup = [this](TObject*) { PopupMenuTrajectoryPopup(); };
  HelpContext = 5038;
  miCK = item(root, "miCK", "Следить камерой за", 1, [this](TObject*) { miCKClick(); });
  miScale = item(root, "miScale", "Масштаб векторов", 0, [this](TObject*) { miScaleClick(); });
  miDelete = item(root, "miDelete", "Удалить вектор(ы)", 0, [this](TObject*) { miDeleteClick(); });
  miDelete->SetShortCut(ui::TextToShortCut("Del"));
  N12 = item(root, "N12", "Положение списка векторов", 0, {});
  auto place = [this](TObject* s) { miLeftClick(s); };
  miLeft = item(N12, "miLeft", "Слева", 1, place);
  miRight = item(N12, "miRight", "Справа", 2, place);
  miTop = item(N12, "miTop", "Сверху", 3, place);
  miBottom = item(N12, "miBottom", "Снизу", 4, place);
  miHide = item(N12, "miHide", "Спрятать", 5, place);
  // Items of one radio group exclude each other, so checking one clears the rest; miLeftClick and
  // PopupMenuTrajectoryPopup therefore never uncheck anything.
  for (ui::TMenuItem* m : {miLeft, miRight, miTop, miBottom, miHide}) m->RadioItem = true, m->GroupIndex = 2;
  miClear = item(root, "miClear", "Очистить список векторов", 0, [this](TObject*) { miClearClick(); });
  miClear->SetShortCut(ui::TextToShortCut("Ctrl+Del"));
  miSetGO = item(root, "miSetGO", "Назначить ГО", 0, {});
  miInfo = item(root, "miInfo", "Информация о", 0, [this](TObject*) { miInfoClick(); });
  miAdd = item(root, "miAdd", "Добавить", 0, {});
  // Adds what the item's Tag asks for at SelectedPoint, the body point stored when the body was
  // picked. One command may bring several variables, and each becomes a vector of its own.
  auto add = [this](TObject* s) {
    auto* body = dynamic_cast<model::TBody*>(SelectedElement);
    auto* m = dynamic_cast<ui::TMenuItem*>(s);
    if (!body || !m) return;
    const results::Coordin p{SelectedPoint[1], SelectedPoint[2], SelectedPoint[3]};
    for (auto& v : results::CreatePointVectorVariables(body, p, m->Tag)) AddVariable(*v);
    SetVectorScales();
    Repaint();
  };
  miAddTrajectory = item(miAdd, "miAddTrajectory", "Траекторию", 1, add);
  miAddVelocity = item(miAdd, "miAddVelocity", "Вектор скорости", 2, add);
  miAddAcceleration = item(miAdd, "miAddAcceleration", "Вектор ускорения", 3, add);
  miAngleVelocity1 = item(miAdd, "miAngleVelocity1", "Угловую скорость", 4, add);
  miAngleAcceleration = item(miAdd, "miAngleAcceleration", "Угловое ускорение", 5, add);
  miAddAll = item(miAdd, "miAddAll", "Все линейные", 6, add);
  N13 = item(miAdd, "N13", "Все угловые", 7, add);
  miAllFrcForBody = item(root, "miAllFrcForBody", "Все силы для", 0, [this](TObject*) { miAllFrcForBodyClick(); });
  itMakeUnvisible->OnClick = [this](TObject*) { itMakeUnvisibleClick(); };
  itMakeWire->OnClick = [this](TObject*) { itMakeWireClick(); };
  PaintBox->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { TrajectoryMouseMove(s, sh, x, y); };
  PaintBox->OnDblClick = [this](TObject*) { PaintBoxDblClick(); };
  // Panel 0 the readout of the point under the mouse, panel 1 what it is.
  if (StatusBar->PanelCount() < 2) StatusBar->SetPanelCount(2, 320);
  auto contact = [this](TObject* s) { mi3DContactClick(s); };
  mi3DContact = item(root, "mi3DContact", "3D контакт", 0, {});
  mi3DContactShowSpheresBody = item(mi3DContact, "mi3DContactShowSpheresBody", "Показывать сферы для тел", 1, contact);
  mi3DContactShowSpheresGE = item(mi3DContact, "mi3DContactShowSpheresGE", "Показывать сферы для ГЭ", 2, contact);
  mi3DContactShowOBBGE = item(mi3DContact, "mi3DContactShowOBBGE", "Показывать OBB для ГЭ", 3, contact);
  auto zs = [this](TObject* s) { miZSurfaceClick(s); };
  miZSurface = item(root, "miZSurface", "Z-поверхность", 0, {});
  miShowZSurfaceE = item(miZSurface, "miShowZSurfaceE", "Показывать внешние нормали", 1, zs);
  miShowCellsOnLine = item(miZSurface, "miShowCellsOnLine", "Показать ячейки на отрезке", 2, zs);
  miShowFaces = item(miZSurface, "miShowFaces", "Показать грани на отрезке", 3, zs);
  miShowNonModifiedPolyline = item(miZSurface, "miShowNonModifiedPolyline", "Показать исходную ломаную", 4, zs);
  miShowModifiedPolyline = item(miZSurface, "miShowModifiedPolyline", "Показать модифицированную ломаную", 5, zs);
  miShowCaterpillarContourByRollers =
      item(miZSurface, "miShowCaterpillarContourByRollers", "Показать гусеничный обвод по каткам", 6, zs);
  miShowCaterpillarContourByGround =
      item(miZSurface, "miShowCaterpillarContourByGround", "Показать гусеничный обвод по земле", 7, zs);
  miShowCaterpillarTracks = item(miZSurface, "miShowCaterpillarTracks", "Показать расположение траков", 8, zs);
  miShowRollerSpecificPolylines =
      item(miZSurface, "miShowRollerSpecificPolylines", "Показать неровности для катков", 9, zs);
  // AutoCheck lets an item flip its own mark on a click; mi3DContactClick and miZSurfaceClick then
  // copy the mark into the flags.
  for (ui::TMenuItem* m : {mi3DContactShowSpheresBody, mi3DContactShowSpheresGE, mi3DContactShowOBBGE,
                           miShowZSurfaceE, miShowCellsOnLine, miShowFaces, miShowNonModifiedPolyline,
                           miShowModifiedPolyline, miShowCaterpillarContourByRollers,
                           miShowCaterpillarContourByGround, miShowCaterpillarTracks, miShowRollerSpecificPolylines})
    m->AutoCheck = true;
  // These marks have to agree with the starting values of the matching fShow flags, since
  // miZSurfaceClick updates a flag only on a click.
  for (ui::TMenuItem* m : {miShowNonModifiedPolyline, miShowModifiedPolyline, miShowCaterpillarTracks})
    m->SetChecked(true);
  root->AddItem("-");
  miSelectFENodes = item(root, "miSelectFENodes", "Выделить конечно-элементные узлы...", 0, {});

  // ---- the list's menu
  PopupMenuVectors = new ui::TPopupMenu(this);
  PopupMenuVectors->SetName("PopupMenuVectors");
  PopupMenuVectors->OnPopup = [this](TObject*) { PopupMenuVectorsPopup(); };
  ui::TMenuItem* lr = PopupMenuVectors->Items();
  miCopyToClipboard =
      item(lr, "miCopyToClipboard", "Копировать траектории в буфер", 0, [this](TObject*) { miCopyToClipboardClick(); });
  miSaveToTextFile = item(lr, "miSaveToTextFile", "Сохранить траектории в текстовый файл...", 0,
                          [this](TObject*) { miSaveToTextFileClick(); });
  miEdit = item(lr, "miEdit", "Редактировать...", 0, [this](TObject*) { miEditClick(); });
  miHideShow = item(lr, "miHideShow", "Скрыть / Показать", 0, {});
  // Tags 101 and 102 hide, 103 and 104 show; one handler serves the pair for selected rows,
  // another the pair for all rows.
  miHideSelected = item(miHideShow, "miHideSelected", "Скрыть выделенные", 101, [this](TObject* s) { miHideSelectedClick(s); });
  miHideAll = item(miHideShow, "miHideAll", "Скрыть все", 102, [this](TObject* s) { miHideAllClick(s); });
  miShowSelected = item(miHideShow, "miShowSelected", "Показать выделенные", 103, [this](TObject* s) { miHideSelectedClick(s); });
  miShowAll = item(miHideShow, "miShowAll", "Показать все", 104, [this](TObject* s) { miHideAllClick(s); });
  miDelAll = item(lr, "miDelAll", "Удалить все", 0, [this](TObject*) { miDelAllClick(); });
  miSelAll = item(lr, "miSelAll", "Выделить все", 0, [this](TObject*) { miSelAllClick(); });
  lvVectors->SetPopupMenu(PopupMenuVectors);

  // ---- FormCreate
  auto over = [this](TObject* s, TObject* Source, int, int, bool& Accept) { VectorsDragOver(s, Source, Accept); };
  auto drop = [this](TObject* s, TObject* Source, int, int) { VectorsDragDrop(s, Source); };
  lvVectors->OnDragOver = over;
  lvVectors->OnDragDrop = drop;
  lvVectors->AcceptDrops(true);
  PaintBox->OnDragOver = over;
  PaintBox->OnDragDrop = drop;
  PaintBox->AcceptDrops(true);
  lvVectors->SetMultiSelect(true);
  SetVectorsVisible(false);
  SetListAlign(ui::alLeft);
  SelectedElement = nullptr;
  SelectedPoint = TVector3(0.0);
  mi3DContact->SetVisible(true);
  miZSurface->SetVisible(true);
  miGOs.clear();
  // Ties the record name grwindowvar to TAnimationVector for the reader; AddClassVariable accepts
  // elements of that class. Skipped when there is no reader or class list.
  if (ReadDriver && ReadDriver->ClassList) ReadDriver->ClassList->Add("grwindowvar", TAnimationVector::StaticClass());
}

TIntTrajectoryWindow::~TIntTrajectoryWindow() {
  // The flag goes up first so that emptying the rows does not call lvVectorsChange. Rows go before
  // vectors because each row's Data points to its vector.
  fUpdatingItems = true;
  lvVectors->ClearItems();
  VectorList.Clear();
}

// ---- placement of the list ---------------------------------------------------

void TIntTrajectoryWindow::SetListAlign(ui::TAlign Value) {
  // Any value is stored, and SaveParameters writes it as it is, but only the four sides move the
  // list.
  fAlign = Value;
  if (Value != ui::alTop && Value != ui::alBottom && Value != ui::alLeft && Value != ui::alRight) return;
  lvVectors->SetAlign(Value);
  Splitter->SetAlign(Value);
  // Controls aligned to the same side are laid out by position, so the splitter is put just past
  // the list: left 0 and width 180 give 181. Otherwise it could end up on the outer side of the
  // list.
  if (Value == ui::alTop) Splitter->SetTop(lvVectors->Top() + lvVectors->Height() + 1);
  if (Value == ui::alLeft) Splitter->SetLeft(lvVectors->Left() + lvVectors->Width() + 1);
  if (Value == ui::alTop || Value == ui::alBottom)
    Splitter->SetHeight(4);
  else
    Splitter->SetWidth(4);
}

void TIntTrajectoryWindow::SetVectorsVisible(bool Value) {
  fVectorsVisible = Value;
  lvVectors->SetVisible(Value);
  Splitter->SetVisible(Value);
}

// The size across the docked side, the one the splitter changes: height at top or bottom, width at
// left or right. Any other alignment gives 0.
int TIntTrajectoryWindow::GetContainerSize() const {
  switch (fAlign) {
    case ui::alTop:
    case ui::alBottom: return lvVectors->Height();
    case ui::alLeft:
    case ui::alRight: return lvVectors->Width();
    default: return 0;
  }
}

// fAlign must be set beforehand, because it decides whether the number becomes a height or a
// width; without one of the four sides the value is dropped.
void TIntTrajectoryWindow::SetContainerSize(int Value) {
  switch (fAlign) {
    case ui::alTop:
    case ui::alBottom: lvVectors->SetHeight(Value); break;
    case ui::alLeft:
    case ui::alRight: lvVectors->SetWidth(Value); break;
    default: break;
  }
}

void TIntTrajectoryWindow::miLeftClick(TObject* Sender) {
  auto* m = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!m) return;
  const int tag = m->Tag;
  // Tag 5 only hides the list. fAlign keeps its side, so the size can still be saved for it.
  SetVectorsVisible(tag >= 1 && tag <= 4);
  if (tag == 1) SetListAlign(ui::alLeft);
  if (tag == 2) SetListAlign(ui::alRight);
  if (tag == 3) SetListAlign(ui::alTop);
  if (tag == 4) SetListAlign(ui::alBottom);
  m->SetChecked(true);
  FormResize();
}

// ---- the vectors ---------------------------------------------------------------

void TIntTrajectoryWindow::AddVector(TAnimationVector* V, bool UseDefaultColor) {
  if (!V) return;
  // Row and vector are appended together, which keeps indexes equal in lvVectors and VectorList;
  // DeleteVector and lvVectorsChange count on it.
  VectorList.Add(V);
  {
    // Filling the row can raise itemChanged at several steps below; the guard silences them and
    // puts the old flag value back at the end of the block.
    const views::TTemporaryValue<bool> quiet(fUpdatingItems, true);
    ui::TListItem* it = lvVectors->AddItem(V->Caption());
    it->SetImageIndex(graphs::StdColorToImageIndex(ui::TColor(V->Color())));
    it->Data = V;
    V->ListView = lvVectors;
    if (UseDefaultColor) V->SetColor(DefaultVectorColor);
    V->SetVisible(true);
    it->SetChecked(V->Visible());
    V->SetColor(V->Color());
    it->QtItem()->setToolTip(0, QString::fromStdString(lvVectorsInfoTip(it)));
  }
  // Pick names: one below every name in use, so none repeats after deletions.
  int h = 0;
  for (int i = 0; i < lvVectors->ItemCount(); ++i)
    if (auto* a = static_cast<TAnimationVector*>(lvVectors->Items(i)->Data); a && a->Vector)
      h = std::max(h, std::abs(a->Vector->GLHandle));
  // With handles -1 and -3 left after a deletion, h is 3 and the new vector gets -4; counting the
  // three rows instead would give -3 a second time. The new row is already in the list, so the
  // handle its vector came with counts too.
  V->Vector->GLHandle = -1 - h;
  lvVectors->AutoSizeColumns();
  // Lets pending events run, and those may reach handlers of this window, so it stays last, after
  // row, vector and handle agree.
  ui::Application().ProcessMessages();
}

// Turns a variable into a vector of this window. The scale is set only where the vector type has
// one, and the default colour is not forced on it. The new vector is kept in VectorList; the
// returned pointer is for further use, not for deletion by the caller.
TAnimationVector* TIntTrajectoryWindow::AddVariable(const results::TCustomVariable& Variable) {
  auto* v = new TAnimationVector(nullptr);
  v->Assign(Variable, -1);
  if (results::TVariableInfo* info = v->Info()) {
    double scale = 0;
    if (ScaleOfVectorType(VectorScales, info->GetVectorType(), scale)) v->Vector->SetcScale(scale);
  }
  AddVector(v, false);
  return v;
}

// Needed after VectorScales changes. Vectors without an info, or of a type without a scale, keep
// the scale they have.
void TIntTrajectoryWindow::SetVectorScales() {
  for (TAnimationVector* v : VectorList)
    if (results::TVariableInfo* info = v->Info()) {
      double scale = 0;
      if (ScaleOfVectorType(VectorScales, info->GetVectorType(), scale)) v->Vector->SetcScale(scale);
    }
}

// An element of another class is refused by setting the caller's pointer to null. For a vector the
// event handlers are attached before it joins the list.
void TIntTrajectoryWindow::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* v = dynamic_cast<TAnimationVector*>(Element);
  if (!v) {
    Element = nullptr;
    return;
  }
  SetStandardVarEvents(*v);
  AddVector(v, false);
}

// Clears the collected points of trajectories; the vectors, their rows and check marks stay.
void TIntTrajectoryWindow::ClearVars() {
  if (!lvVectors) return;
  for (TAnimationVector* v : VectorList)
    if (v->vType() == vtTrajectory) v->ClearTrajectory();
}

void TIntTrajectoryWindow::DeleteVector(int Index) {
  if (Index < 0 || Index >= VectorCount()) return;
  // The row goes before the vector its Data points to, with change events silenced meanwhile.
  const views::TTemporaryValue<bool> quiet(fUpdatingItems, true);
  if (Index < lvVectors->ItemCount()) lvVectors->DeleteItem(Index);
  VectorList.Delete(Index);
}

void TIntTrajectoryWindow::DeleteSelected() {
  // Runs from the end, because a deletion moves later rows up: going forward with rows 1 and 2
  // selected, removing 1 would turn 2 into 1 and skip it.
  for (int i = lvVectors->ItemCount() - 1; i >= 0; --i)
    if (lvVectors->Items(i)->Selected()) DeleteVector(i);
  Repaint();
}

TObject* TIntTrajectoryWindow::GetWindowObjectByGLHandle(int64_t Handle) {
  return AnimationVectorByGLHandle(*lvVectors, Handle);
}

void TIntTrajectoryWindow::SetOwnerForm(ui::TCustomForm* Value) {
  TIntAnimationWindow::SetOwnerForm(Value);
  if (!Value || !GLView) return;
  Value->SetColor(ui::TColor(GLView->BackgroundColor()));
  SetColor(ui::TColor(GLView->BackgroundColor()));
  // Under another form the paint box moves over to that form, and toolbar and status bar lose
  // their alignment. This is reached only with a GLView, which supplies the background colour.
  if (Value != this) {
    PaintBox->SetParent(Value);
    ToolBarButtons->SetAlign(ui::alNone);
    StatusBar->SetAlign(ui::alNone);
  }
}

// ---- the list's events -----------------------------------------------------------

void TIntTrajectoryWindow::lvVectorsChange(ui::TListItem* Item) {
  if (!Item) return;
  const int i = Item->Index();
  if (i < 0 || i >= VectorCount()) return;
  TAnimationVector* v = Vectors(i);
  // The signal may also come for a change of text or picture; only a check mark that differs from
  // the vector's state causes work and a repaint.
  if (Item->Checked() != v->Visible()) {
    {
      const views::TTemporaryValue<bool> quiet(fUpdatingItems, true);
      v->SetVisible(Item->Checked());
    }
    Repaint();
  }
}

void TIntTrajectoryWindow::lvVectorsKeyDown(uint16_t& Key, ui::TShiftState) {
  if (Key == ui::VK_DELETE) DeleteSelected();
}

void TIntTrajectoryWindow::miDeleteClick() { DeleteSelected(); }

void TIntTrajectoryWindow::miClearClick() {
  for (int i = VectorCount() - 1; i >= 0; --i) DeleteVector(i);
  Repaint();
}

void TIntTrajectoryWindow::miSelAllClick() {
  for (int i = 0; i < lvVectors->ItemCount(); ++i) lvVectors->Items(i)->SetSelected(true);
}

void TIntTrajectoryWindow::miDelAllClick() {
  miSelAllClick();
  DeleteSelected();
}

void TIntTrajectoryWindow::miHideAllClick(TObject* Sender) {
  auto* m = dynamic_cast<ui::TMenuItem*>(Sender);
  // Tag 102 hides; any other sender shows. Only check marks are set here, and lvVectorsChange
  // passes them on to the vectors.
  const bool show = !m || m->Tag != 102;
  BeginUpDate();
  for (int i = 0; i < lvVectors->ItemCount(); ++i) lvVectors->Items(i)->SetChecked(show);
  EndUpDate();
  Repaint();
}

void TIntTrajectoryWindow::miHideSelectedClick(TObject* Sender) {
  auto* m = dynamic_cast<ui::TMenuItem*>(Sender);
  const bool show = !m || m->Tag != 101;
  BeginUpDate();
  for (int i = 0; i < lvVectors->ItemCount(); ++i)
    if (lvVectors->Items(i)->Selected()) lvVectors->Items(i)->SetChecked(show);
  EndUpDate();
  Repaint();
}

void TIntTrajectoryWindow::lvVectorsDblClick() {
  ui::TListItem* focused = lvVectors->ItemFocused();
  if (!focused || !focused->Selected()) focused = lvVectors->Selected();
  if (!focused) return;
  auto* edited = static_cast<TAnimationVector*>(focused->Data);
  if (!edited) return;
  edited->Modify(nullptr, false, false, false);
  Repaint();
  // With several rows selected the edited vector serves as the pattern: the others take its
  // colour, and trajectories among them also its point limit. Nothing else is passed on.
  if (lvVectors->SelCount() > 1)
    for (int i = 0; i < lvVectors->ItemCount(); ++i) {
      ui::TListItem* it = lvVectors->Items(i);
      auto* v = static_cast<TAnimationVector*>(it->Data);
      if (!it->Selected() || !v || v == edited) continue;
      v->SetColor(edited->Color());
      if (v->vType() == vtTrajectory) v->SetMaxTrgPointCount(edited->MaxTrgPointCount());
    }
  Repaint();
}

std::string TIntTrajectoryWindow::lvVectorsInfoTip(ui::TListItem* Item) const {
  if (!Item) return {};
  auto* v = static_cast<TAnimationVector*>(Item->Data);
  std::string tip = Item->Caption();
  if (!v) return tip;
  if (v->vType() == vtVector) tip += " - " + T(txtVector);
  if (v->vType() == vtTrajectory) tip += " - " + T(txtTrajectory);
  return tip;
}

// Copy and save need at least one selected trajectory, the same test that TrajectoriesText
// applies; selected vectors alone leave both disabled.
void TIntTrajectoryWindow::PopupMenuVectorsPopup() {
  bool trajectory = false;
  for (int i = 0; i < lvVectors->ItemCount(); ++i) {
    ui::TListItem* it = lvVectors->Items(i);
    auto* v = static_cast<TAnimationVector*>(it->Data);
    if (it->Selected() && v && v->vType() == vtTrajectory) trajectory = true;
  }
  miCopyToClipboard->SetEnabled(trajectory);
  miSaveToTextFile->SetEnabled(trajectory);
  miEdit->SetEnabled(lvVectors->SelCount() > 0);
  miDelAll->SetEnabled(lvVectors->ItemCount() > 0);
  miSelAll->SetEnabled(lvVectors->ItemCount() > 0);
}

void TIntTrajectoryWindow::PopupMenuTrajectoryPopup() {
  // The base handler runs first, so the settings below have the last word.
  PopupMenuPopup(this);
  auto* body = dynamic_cast<model::TBody*>(SelectedElement);
  // The item also appears without a body while the camera follows one, as the way to stop: Tag 0
  // tells miCKClick to let go. For a picked body PaintBoxMouseDown has already set the caption.
  miCK->SetVisible(body || CameraBodyIndex() > 0);
  miCK->Tag = 1;
  if (!body && miCK->Visible()) {
    miCK->SetCaption(Format(T(txtStopFollowing), {std::string("Base0")}));
    miCK->Tag = 0;
  }
  auto* owner = body ? dynamic_cast<model::TZQCustomObject*>(body->ElOwner()) : nullptr;
  // Up to 199 graphic objects are offered for assignment; from 200 on the submenu is hidden and
  // not rebuilt.
  const bool fewObjects = owner && owner->GOList.Count() < 200;
  miSetGO->SetVisible(fewObjects);
  miClear->SetVisible(VectorCount() > 0);
  miDelete->SetVisible(lvVectors->SelCount() > 0);
  if (!fVectorsVisible)
    miHide->SetChecked(true);
  else if (fAlign == ui::alLeft)
    miLeft->SetChecked(true);
  else if (fAlign == ui::alRight)
    miRight->SetChecked(true);
  else if (fAlign == ui::alTop)
    miTop->SetChecked(true);
  else if (fAlign == ui::alBottom)
    miBottom->SetChecked(true);
  if (fewObjects) {
    // Rebuilt at each opening, because the objects belong to the owner of the body just picked.
    // miGOs points to the items, so it is emptied together with them. Each entry gets an item,
    // without text if it is no TBasicElement, and the Tag is the index that
    // AssignBodyGraphicObject passes to SetGOIndex.
    miSetGO->Clear();
    miGOs.clear();
    for (int i = 0; i < owner->GOList.Count(); ++i) {
      auto* go = dynamic_cast<model::TBasicElement*>(owner->GOList.GetItem(i));
      ui::TMenuItem* m = miSetGO->AddItem(go ? go->Name() : std::string());
      m->Tag = i;
      m->OnClick = [this](TObject* Sender) { AssignBodyGraphicObject(Sender); };
      miGOs.push_back(m);
    }
  }
}

// ---- drag and drop -----------------------------------------------------------

void TIntTrajectoryWindow::VectorsDragOver(TObject* Sender, TObject* Source, bool& Accept) {
  // Accepts when at least one dragged item is a variable that may go to an animation window. A
  // drag that began on the same control is refused. Items holds untyped pointers, which must be
  // TObjects for the casts to work.
  Accept = false;
  auto* d = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!d || d->Sender == Sender) return;
  for (void* p : d->Items)
    if (auto* v = dynamic_cast<results::TCustomVariable*>(static_cast<TObject*>(p));
        v && (v->GetAvailDropTargets() & results::DropSet({results::dtANIMATION_WINDOW})))
      Accept = true;
}

void TIntTrajectoryWindow::VectorsDragDrop(TObject* Sender, TObject* Source) {
  auto* d = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!d || d->Sender == Sender) return;
  for (void* p : d->Items) {
    auto* v = dynamic_cast<results::TCustomVariable*>(static_cast<TObject*>(p));
    if (!v || !(v->GetAvailDropTargets() & results::DropSet({results::dtANIMATION_WINDOW}))) continue;
    results::TVariableInfo* info = v->Info();
    // Refused kinds are skipped one by one, so the other items of a mixed drop still arrive.
    if (info && RefusedKind(info->v_type)) continue;
    AddVariable(*v);
  }
  SetVectorScales();
}

// ---- scales and switches -------------------------------------------------------

void TIntTrajectoryWindow::miScaleClick() {
  std::unique_ptr<TVectorScaleFrm> dialog(new TVectorScaleFrm(this));
  // The dialog gets the address of the window's own VectorScales; existing vectors take the values
  // over only after OK.
  dialog->SetpVectorScales(&VectorScales);
  if (dialog->ShowModal() == ui::mrOk) {
    SetVectorScales();
    Repaint();
  }
}

void TIntTrajectoryWindow::mi3DContactClick(TObject* Sender) {
  if (Sender == mi3DContactShowSpheresBody) f3DContactShowSpheresBody = mi3DContactShowSpheresBody->Checked();
  if (Sender == mi3DContactShowSpheresGE) f3DContactShowSpheresGE = mi3DContactShowSpheresGE->Checked();
  if (Sender == mi3DContactShowOBBGE) f3DContactShowOBBGE = mi3DContactShowOBBGE->Checked();
}

void TIntTrajectoryWindow::miZSurfaceClick(TObject* Sender) {
  auto* m = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!m) return;
  const bool c = m->Checked();
  // The switch for normals also sets a global in graphics, which is shared by all windows; the
  // other switches write only members of this window.
  if (m == miShowZSurfaceE) {
    fNRZSShowExternalNormal = c;
    graphics::ExternalNormalDisplay = c;
  }
  if (m == miShowCellsOnLine) fShowCellsOnLine = c;
  if (m == miShowFaces) fShowFaces = c;
  if (m == miShowNonModifiedPolyline) fShowNonModifiedPolyline = c;
  if (m == miShowModifiedPolyline) fShowModifiedPolyline = c;
  if (m == miShowCaterpillarContourByRollers) fShowCaterpillarContourByRollers = c;
  if (m == miShowCaterpillarContourByGround) fShowCaterpillarContourByGround = c;
  if (m == miShowCaterpillarTracks) fShowCaterpillarTracks = c;
  if (m == miShowRollerSpecificPolylines) fShowRollerSpecificPolylines = c;
}

// ---- text export ---------------------------------------------------------------

std::unique_ptr<TStringList> TIntTrajectoryWindow::TrajectoriesText() const {
  // Stays null until the first selected trajectory turns up, so callers can tell that there is
  // nothing to export.
  std::unique_ptr<TStringList> text;
  TFloatFormat format = ffGeneral;
  int precision = 8, digits = 4;
  if (sim::SimulatorOptions) {
    format = sim::SimulatorOptions->ExportFloatFormat;
    precision = sim::SimulatorOptions->effPrecision;
    digits = sim::SimulatorOptions->effDigits;
  }
  // Rounding to float first limits the output to about seven significant digits, whatever
  // precision is set: 16777217 comes out as 16777216.
  auto number = [&](double X) { return FloatToStrF(double(float(X)), format, precision, digits); };
  for (int i = 0; i < lvVectors->ItemCount(); ++i) {
    ui::TListItem* it = lvVectors->Items(i);
    auto* v = static_cast<TAnimationVector*>(it->Data);
    if (!it->Selected() || !v || v->vType() != vtTrajectory) continue;
    if (!text) text = std::make_unique<TStringList>();
    text->Add(T(txtTrajectoryHeader));
    text->Add(v->GetName() + " [" + v->GetComment() + "]");
    text->Add(T(txtColumn) + " 1 - " + T(txtCoordinate) + T(txtX));
    text->Add(T(txtColumn) + " 2 - " + T(txtCoordinate) + T(txtY));
    text->Add(T(txtColumn) + " 3 - " + T(txtCoordinate) + T(txtZ));
    text->Add("");
    const TVector3* p = v->TrajectoryPoints();
    // One line per point with its three components in the order of the column lines above;
    // components count from 1. A null point array leaves the header without numbers.
    for (int k = 0; p && k < v->TrajectoryPointCount(); ++k)
      text->Add(number(p[k][1]) + " " + number(p[k][2]) + " " + number(p[k][3]));
    text->Add("");
  }
  return text;
}

void TIntTrajectoryWindow::miCopyToClipboardClick() {
  std::unique_ptr<TStringList> text = TrajectoriesText();
  if (!text || text->Empty()) {
    base::ShowProgramMessage(T(txtNothingToCopy), base::mtInformation, {base::mbOK}, 0, false);
    return;
  }
  ui::Clipboard().SetAsText(text->Text());
}

void TIntTrajectoryWindow::miSaveToTextFileClick() {
  // The text is gathered before the dialog opens, so no file name is asked for when there is
  // nothing to save.
  std::unique_ptr<TStringList> text = TrajectoriesText();
  if (!text || text->Empty()) {
    base::ShowProgramMessage(T(txtNothingToSave), base::mtInformation, {base::mbOK}, 0, false);
    return;
  }
  if (!SaveDialogText->Execute()) return;
  // A failed write is shown as a message instead of leaving the click handler as an exception.
  try {
    text->SaveToFile(SaveDialogText->FileName);
  } catch (const std::exception& e) {
    base::ShowProgramMessage(e.what(), base::mtError, {base::mbOK}, 0, false);
  }
}

// ---- the record ------------------------------------------------------------------

void TIntTrajectoryWindow::SaveParameters(TStringList& Lines) {
  // The base class writes its settings first. A new key has to be added to ReadParameter as well,
  // in lower case: Contact3DSphereBody written here is compared there as contact3dspherebody.
  TIntAnimationWindow::SaveParameters(Lines);
  Lines.Add("  camerabody=" + std::to_string(CameraBodyIndex()) + ";");
  Lines.Add("  camerasubs=" + std::to_string(CameraSubsIndex()) + ";");
  std::string hidden;
  // Collects the places of hidden bodies, counted from 0: keys 1, 0, 1, 0 give "1 3 ". With no
  // hidden body the line is left out.
  for (size_t i = 0; i < BodyVisibleKey.size(); ++i)
    if (BodyVisibleKey[i] == 0) hidden += std::to_string(i) + " ";
  if (!hidden.empty()) Lines.Add("  unvisbodies=" + hidden + ";");
  // Must precede dpsize, since ReadParameter picks the screen factor and the dimension by the
  // alignment read before.
  Lines.Add("  align=" + std::to_string(int(fAlign)) + "; ");
  if (fAlign == ui::alTop || fAlign == ui::alBottom || fAlign == ui::alLeft || fAlign == ui::alRight) {
    const bool rows = fAlign == ui::alTop || fAlign == ui::alBottom;
    double scale = rows ? base::ScreenScaleY : base::ScreenScaleX;
    if (!(scale > 0)) scale = 1;
    // The size is saved without the screen factor: a width of 270 at a factor of 1.5 is stored as
    // 180, which a screen with 1.25 reads back as 225.
    Lines.Add("dpsize=" + std::to_string(std::lround(GetContainerSize() / scale)) + "; ");
  }
  // Switches are written only when on; a missing line leaves the reading window's current value in
  // place.
  if (f3DContactShowSpheresBody) Lines.Add("  Contact3DSphereBody=true;");
  if (f3DContactShowSpheresGE) Lines.Add("  Contact3DSphereGE=true;");
  if (f3DContactShowOBBGE) Lines.Add("  Contact3DOBBGE=true;");
  if (fVectorsVisible) Lines.Add("  vectorsvisible=true;");
  for (TAnimationVector* v : VectorList) v->Save(Lines, 4);
}

// The base class gets the key first. The result tells whether the key is known, not whether its
// value was good: for the keys below a bad value sets Err and still returns true.
bool TIntTrajectoryWindow::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TIntAnimationWindow::ReadParameter(Key, Value, Err)) return true;
  // Err is written only on failure, so a good value does not wipe out an earlier error. Apply runs
  // only for a number that could be read.
  auto integer = [&](auto Apply) {
    int32_t e = 0;
    const int32_t v = base::ReadIntegerValue(Value, e);
    if (e != 0)
      Err = e;
    else
      Apply(v);
  };
  // Flag and menu mark are set together here, because reading a record is no click and the menu
  // handlers do not run.
  auto boolean = [&](bool& Flag, ui::TMenuItem* Item) {
    int32_t e = 0;
    const bool v = base::ReadBooleanValue(Value, e);
    if (e != 0) {
      Err = e;
      return;
    }
    Flag = v;
    Item->SetChecked(v);
  };
  if (Key == "scale" || Key == "xc" || Key == "yc") {
    // accepted and ignored
  } else if (Key == "align") {
    integer([&](int32_t v) { SetListAlign(ui::TAlign(v)); });
  } else if (Key == "dpsize") {
    // Read with the factor it was written with: the list keeps its size
    // across saves on screens of any shape.
    const bool rows = fAlign == ui::alTop || fAlign == ui::alBottom;
    double scale = rows ? base::ScreenScaleY : base::ScreenScaleX;
    if (!(scale > 0)) scale = 1;
    integer([&](int32_t v) { SetContainerSize(int(std::lround(v * scale))); });
  } else if (Key == "vectorsvisible") {
    int32_t e = 0;
    const bool v = base::ReadBooleanValue(Value, e);
    if (e != 0)
      Err = e;
    else
      SetVectorsVisible(v);
  } else if (Key == "camerabody") {
    integer([&](int32_t v) { SetCameraBodyIndex(v); });
  } else if (Key == "camerasubs") {
    integer([&](int32_t v) { SetCameraSubsIndex(v); });
  } else if (Key == "contact3dspherebody") {
    boolean(f3DContactShowSpheresBody, mi3DContactShowSpheresBody);
  } else if (Key == "contact3dspherege") {
    boolean(f3DContactShowSpheresGE, mi3DContactShowSpheresGE);
  } else if (Key == "contact3dobbge") {
    boolean(f3DContactShowOBBGE, mi3DContactShowOBBGE);
  } else if (Key == "unvisbodies") {
    numerics::TIntArray indices;
    base::ParseIntegerList(Value, indices, ' ');
    // This only hides: bodies not listed keep their state, and places beyond BodyVisibleKey are
    // dropped, so the key needs its full size before this value is read.
    for (int32_t i : indices)
      if (i >= 0 && size_t(i) < BodyVisibleKey.size()) BodyVisibleKey[size_t(i)] = 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace zq::simshell
