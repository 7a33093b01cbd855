/*
 * Keeps the vectors and trajectories that a CAD animation window draws over its model, one list
 * row per vector. A row's Data holds the vector, and the form owns it: it is deleted together with
 * its row. Vectors come in through AddVectorFromDrop, called directly or at the end of the pick
 * path, where a menu command sets TypeIndex, the window goes into single-point mode and the picked
 * element comes back to FromImagePointPicked. The window's VectorScales are shared with the scale
 * dialog, and fUpdating mutes the list's change events while the code itself alters rows.
 */
#include "cad/windows/CadVectorForm.h"

#include <QTreeWidget>

#include <memory>

#include "base/LocalisedStrings.h"
#include "cad/windows/CadAnimationWindow.h"
#include "graphs/base/GraphImages.h"
#include "graphs/base/GraphUtils.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/ui/EventConnections.h"
#include "platform/ui/Graphics.h"
#include "results/PointVectorVariables.h"
#include "shell/main/MainForm.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/XVAReplay.h"
#include "simshell/ui/TrajectoryWindow.h"

namespace zq::cad {

using simshell::TAnimationVector;

// Both conditions are replaceable functions evaluated at each draw; an emptied VectorsActive stops
// drawing, an emptied RunPaused counts as not paused.
std::function<bool()> TCadVectorForm::VectorsActive = [] { return sim::IntegrationRunning || sim::ResultReplay; };
std::function<bool()> TCadVectorForm::RunPaused = [] { return sim::PauseRequested; };

uint32_t VectorTypeColour(results::TVectorType Type) {
  switch (Type) {
    case results::vtVelocity:
    case results::vtAngularVelocity: return uint32_t(ui::clGreen);
    case results::vtAcceleration:
    case results::vtAngularAcceleration: return uint32_t(ui::clBlue);
    case results::vtRotation: return uint32_t(ui::clRed);
    case results::vtForce:
    case results::vtVectorSet:
    case results::vtMoment: return uint32_t(ui::clFuchsia);
    default: return 0;
  }
}

// Returns false and leaves scale and colour untouched when the type has no scale, so callers can
// tell whether the type's colour applies.
bool ApplyScaleByType(const views::TVectorScales& Scales, results::TVectorType Type, graphics::TAVector& Vector,
                      bool SetColour) {
  double scale = 0;
  if (!simshell::ScaleOfVectorType(Scales, Type, scale)) return false;
  Vector.SetcScale(scale);
  if (SetColour) Vector.SetColor(VectorTypeColour(Type));
  return true;
}

TCadVectorForm::TCadVectorForm(TCadAnimationWindow* Owner) : ui::TForm(Owner), fWindow(Owner) {
  SetName("CadVectorForm");
  SetCaption("Анимация векторов и траекторий");
  SetClientSize(400, 420);
  PageControl = new ui::TPageControl(this);
  PageControl->SetName("PageControl");
  PageControl->SetParent(this);
  PageControl->SetAlign(ui::alClient);
  tsVectors = PageControl->AddPage("Векторы");
  tsVectors->SetName("tsVectors");
  tsScale = PageControl->AddPage("Настройки");
  tsScale->SetName("tsScale");

  auto* bar = new ui::TPanel(this);
  bar->SetParent(tsVectors);
  bar->SetAlign(ui::alTop);
  bar->SetHeight(30);
  bar->SetCaption("");
  btnFromImage = new ui::TSpeedButton(this);
  btnFromImage->SetName("btnFromImage");
  btnFromImage->SetParent(bar);
  btnFromImage->SetBounds(4, 3, 24, 24);
  btnFromImage->SetHint("Определить по графическому образу");
  btnFromImage->ShowHint = true;
  btnFromImage->GroupIndex = 1;
  btnFromImage->AllowAllUp = true;
  btnFromImage->SetIconName("edit-select");
  btnFromImage->OnClick = [this](TObject* s) { btnFromImageClick(s); };

  lvVectors = new ui::TListView(this);
  lvVectors->SetName("lvVectors");
  lvVectors->SetParent(tsVectors);
  lvVectors->SetAlign(ui::alClient);
  lvVectors->SetViewStyle(ui::vsReport);
  lvVectors->Checkboxes = true;
  lvVectors->ReadOnly = true;
  lvVectors->SetMultiSelect(true);
  lvVectors->AddColumn("Векторы / Траектории", 360);
  lvVectors->SmallImages = graphs::dmGraph().ilGraphWindowColorsList;
  // Qt reports the changed tree item, not the list item, so the row is found by comparing QtItem.
  // The signal comes for other changes than the check mark too; lvVectorsChange sorts those out.
  ui::ConnectEvent(lvVectors, lvVectors->Tree(), &QTreeWidget::itemChanged, [this](QTreeWidgetItem* Q, int) {
    for (int i = 0; i < lvVectors->ItemCount(); ++i)
      if (lvVectors->Items(i)->QtItem() == Q) lvVectorsChange(lvVectors->Items(i));
  });
  lvVectors->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { lvVectorsKeyDown(Key); };
  lvVectors->OnDblClick = [this](TObject*) { lvVectorsDblClick(); };

  PopupMenu1 = new ui::TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  // The tag is the kind less one: N3Click adds 1, so tags 0 to 3 become TypeIndex 1 to 4.
  auto item = [this](const char* Name, const char* Caption, int Tag) {
    auto* m = new ui::TMenuItem(this);
    m->SetName(Name);
    m->SetCaption(Caption);
    m->Tag = Tag;
    m->OnClick = [this](TObject* s) { N3Click(s); };
    PopupMenu1->Items()->Add(m);
    return m;
  };
  miAddTrj = item("miAddTrj", "Траектория", 0);
  N2 = item("N2", "Скорость", 1);
  N3 = item("N3", "Ускорение", 2);
  N1 = item("N1", "Все линейные", 3);

  // The window's scale dialog lives on the settings page.
  VectorScaleFrm = new simshell::TVectorScaleFrm(this);
  // Only the dialog's page control moves into the tab; the dialog object stays alive to serve it
  // and works on the window's own scale record.
  VectorScaleFrm->PageControl1->SetParent(tsScale);
  VectorScaleFrm->PageControl1->SetAlign(ui::alClient);
  VectorScaleFrm->SetpVectorScales(&fWindow->VectorScales);
  VectorScaleFrm->fonSetScales = [this](TObject* s) { SetScalesForVectors(s); };
  fWindow->SetonGetNormal(nullptr);
}

// The vectors are freed here, while the list view still exists. DeleteItem restores the flag to
// the value it found, so it stays set through the whole clearing.
TCadVectorForm::~TCadVectorForm() {
  if (shell::MainForm) shell::MainForm->dmInputForm->OnDestroyWindow(this);
  fUpdating = true;
  Clear();
}

// Gives null for an index outside the list. The cast is unchecked, so a row's Data must hold
// nothing but a TAnimationVector.
TAnimationVector* TCadVectorForm::GetVector(int Index) const {
  return Index >= 0 && Index < lvVectors->ItemCount() ? static_cast<TAnimationVector*>(lvVectors->Items(Index)->Data)
                                                      : nullptr;
}

// Takes ownership of V; a null V is ignored.
void TCadVectorForm::AddVector(TAnimationVector* V, bool UseDefaultColour) {
  if (!V) return;
  {
    // The old value is put back rather than false, so a caller that has already muted the events
    // keeps them muted.
    const bool updating = fUpdating;
    fUpdating = true;
    ui::TListItem* it = lvVectors->AddItem(V->Caption());
    it->SetImageIndex(graphs::StdColorToImageIndex(ui::TColor(V->Color())));
    it->Data = V;
    V->ListView = lvVectors;
    // A pick name of its own for the drawn vector.
    int h = 0;
    // The new row is last and is left out of the search. The handle is one below the negated
    // largest magnitude in use: with -1 and -2 present the new vector gets -3, in an empty list
    // -1.
    for (int i = 0; i < lvVectors->ItemCount() - 1; ++i)
      if (TAnimationVector* a = GetVector(i); a && a->Vector) h = std::max(h, std::abs(a->Vector->GLHandle));
    V->Vector->GLHandle = -1 - h;
    if (UseDefaultColour) V->SetColor(simshell::DefaultVectorColor);
    V->SetVisible(true);
    it->SetChecked(true);
    V->SetColor(V->Color());
    fUpdating = updating;
  }
  // Pending events run only after the flag is restored, so a click handled here is treated as the
  // user's.
  platform::ProcessMessages();
}

// A trajectory starts red, but a vector type with a known scale overrides that with its own
// colour. Colours are settled before AddVector, which picks the row's icon from them.
TAnimationVector* TCadVectorForm::AddVectorFromDrop(const results::TCustomVariable& Variable, bool SetColour) {
  auto* v = new TAnimationVector(nullptr);
  v->Assign(Variable, -1);
  if (v->vType() == simshell::vtTrajectory && SetColour) v->SetColor(uint32_t(ui::clRed));
  if (results::TVariableInfo* info = v->Info())
    if (ApplyScaleByType(fWindow->VectorScales, info->GetVectorType(), *v->Vector, SetColour) && SetColour)
      v->SetColor(VectorTypeColour(info->GetVectorType()));
  AddVector(v, false);
  return v;
}

void TCadVectorForm::DrawVectors() {
  if (!VectorsActive || !VectorsActive()) return;
  // A minimised window draws nothing, but every trajectory keeps its path
  // growing.
  const bool draw = !fWindow->Minimised();
  const bool pause = RunPaused && RunPaused();
  model::TZQMBSObject* input = SimInputModel();
  // Without an input model the size falls back to 1.
  const double objectSize = input ? input->ObjectSize() : 1.0;
  for (int i = 0; i < AVectorCount(); ++i)
    if (TAnimationVector* v = GetVector(i)) simshell::DrawAnimationVector(*fWindow, *v, objectSize, pause, draw);
}

// Passes false for the colour, so rescaling keeps the colours the vectors have; a vector without
// variable info or with a type that has no scale keeps its old scale.
void TCadVectorForm::SetScalesForVectors(TObject*) {
  for (int i = 0; i < AVectorCount(); ++i)
    if (TAnimationVector* v = GetVector(i))
      if (results::TVariableInfo* info = v->Info())
        ApplyScaleByType(fWindow->VectorScales, info->GetVectorType(), *v->Vector, false);
  fWindow->FormPaint();
}

// Empties the recorded paths but keeps the rows, and leaves repainting to the caller.
void TCadVectorForm::ClearVars() {
  for (int i = 0; i < AVectorCount(); ++i)
    if (TAnimationVector* v = GetVector(i); v && v->vType() == simshell::vtTrajectory) v->ClearTrajectory();
}

void TCadVectorForm::Refresh() {
  VectorScaleFrm->SetpVectorScales(&fWindow->VectorScales);
  SetScalesForVectors(this);
}

void TCadVectorForm::Save(TStringList& Lines) {
  for (int i = 0; i < AVectorCount(); ++i)
    if (TAnimationVector* v = GetVector(i)) v->Save(Lines, 4);
}

// The vector is fetched before its row goes, since the row holds the only pointer used to find it,
// and is deleted after, so no row ever points to a freed vector. Callers repaint.
void TCadVectorForm::DeleteItem(int Index) {
  TAnimationVector* v = GetVector(Index);
  if (Index < 0 || Index >= lvVectors->ItemCount()) return;
  const bool updating = fUpdating;
  fUpdating = true;
  lvVectors->DeleteItem(Index);
  fUpdating = updating;
  delete v;
}

void TCadVectorForm::Clear() {
  while (lvVectors->ItemCount() > 0) DeleteItem(lvVectors->ItemCount() - 1);
}

// Acts only when the check mark and the vector's visibility differ, which drops changes of text or
// icon and saves a repaint.
void TCadVectorForm::lvVectorsChange(ui::TListItem* Item) {
  if (fUpdating || !Item) return;
  auto* v = static_cast<TAnimationVector*>(Item->Data);
  if (!v || Item->Checked() == v->Visible()) return;
  v->SetVisible(Item->Checked());
  fWindow->FormPaint();
}

void TCadVectorForm::lvVectorsKeyDown(uint16_t& Key) {
  if (Key != ui::VK_DELETE) return;
  // Runs from the end so that a deletion does not shift rows still to be visited: with rows 1 and
  // 3 selected, 3 goes first and 1 keeps its index.
  for (int i = lvVectors->ItemCount() - 1; i >= 0; --i)
    if (lvVectors->Items(i)->Selected()) DeleteItem(i);
  fWindow->FormPaint();
}

void TCadVectorForm::lvVectorsDblClick() {
  ui::TListItem* item = lvVectors->Selected();
  auto* v = item ? static_cast<TAnimationVector*>(item->Data) : nullptr;
  if (!v) return;
  v->Modify(this, false, false, false);
  fWindow->FormPaint();
}

// Keeps the flag, the button and the window's mouse operation in step; change the mode only
// through here.
void TCadVectorForm::SetFromImageMode(bool Value) {
  fFromImageMode = Value;
  btnFromImage->SetDown(Value);
  if (Value) {
    fWindow->SetMouseOperation(views::moSinglePoint);
  } else if (fWindow->MouseOperation() != views::moNone) {
    fWindow->SetMouseOperation(views::moNone);
  }
}

// A click during picking cancels it. Otherwise the button is released again, since picking begins
// only once a menu command is chosen.
void TCadVectorForm::btnFromImageClick(TObject*) {
  if (fFromImageMode) {
    SetFromImageMode(false);
    return;
  }
  btnFromImage->SetDown(false);
  const ui::TPoint p = btnFromImage->ClientToScreen({0, btnFromImage->Height()});
  PopupMenu1->Popup(p.X, p.Y);
}

void TCadVectorForm::N3Click(TObject* Sender) {
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  TypeIndex = (item ? item->Tag : 0) + 1;
  SetFromImageMode(true);
}

// A picked point supplies its parent body and its stored value instead of the clicked position; a
// body uses the clicked position. Picking nothing ends the mode, while any other element leaves it
// on.
void TCadVectorForm::FromImagePointPicked(const TVector3& Point, TObject* Element) {
  model::TBody* body = nullptr;
  TVector3 at = Point;
  if (auto* point = dynamic_cast<model::TZQ3DPoint*>(Element)) {
    body = dynamic_cast<model::TBody*>(point->Parent());
    at = point->Value();
  } else if (auto* b = dynamic_cast<model::TBody*>(Element)) {
    body = b;
  } else if (!Element) {
    SetFromImageMode(false);
    return;
  } else {
    // Neither a point nor a body: the mode stays for the next pick.
    return;
  }
  SetFromImageMode(false);
  BringToFront();
  if (!body) return;
  // TypeIndex 4 expands to kinds 1, 2 and 3, so a single pick can add several rows; an index
  // outside 1 to 4 adds none.
  std::vector<int> kinds;
  if (TypeIndex >= 1 && TypeIndex <= 3)
    kinds = {TypeIndex};
  else if (TypeIndex == 4)
    kinds = {1, 2, 3};
  const results::Coordin p{at[1], at[2], at[3]};
  for (int kind : kinds)
    for (auto& variable : results::CreatePointVectorVariables(body, p, kind)) AddVectorFromDrop(*variable, true);
  fWindow->FormPaint();
}

// Closing only hides the form, so its vectors remain and DrawVectors goes on drawing them. Pick
// mode is ended so that the window is not left waiting for a point.
void TCadVectorForm::DoClose(ui::TCloseAction& Action) {
  Action = ui::caHide;
  if (shell::MainForm) shell::MainForm->dmInputForm->OnDestroyWindow(this);
  fWindow->SetonGetNormal(nullptr);
  if (fFromImageMode) SetFromImageMode(false);
}

}  // namespace zq::cad
