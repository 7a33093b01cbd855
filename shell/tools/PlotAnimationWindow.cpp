/*
 * Lets the nodes of a plot be given as expressions of a model's identifiers and shows a profiled
 * element built from the plot's curves in a 3D view. The inspector takes its identifiers from the
 * data form's owner; when they change, the curves are recomputed, the plot repainted and the
 * element rebuilt. The window lends its curves to the element through pointers that own nothing,
 * so teardown has a fixed order: callbacks first, then the 3D view, then the lent pointers, then
 * the graphic object. SetDataOwner supplies the identifiers and SetGraphicElement the element;
 * without them there is nothing to evaluate or to draw.
 */
#include "shell/tools/PlotAnimationWindow.h"

#include <algorithm>

#include <memory>
#include <variant>

#include "base/Messages.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "forms/DataForm.h"
#include "forms/EditorHost.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphs/plot2d/PlotControls.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "model/ui/IdentifierForm.h"
#include "views/InpAnimationWindow.h"

namespace zq::shell {

using namespace ui;
using curves::TCurve;
using curves::TCustomContinuum;

// ---------------------------------------------------------------- the inspector

TSymbolicPointInspector::TSymbolicPointInspector(TComponent* Owner) : graphs::TPltPntInspector(Owner) {
  SetName("SymbolicPointInspector");
  fDataForm = new forms::TDataForm(this);
  fDataForm->SetName("SymbolicPointData");
  // The data form hands its grid commit back to the inspector, so cells accepted there end in this
  // class's ApplyConstSTringGridData.
  fDataForm->onApplyConstStringGridData = [this] { ApplyConstSTringGridData(); };
  fDataForm->onAddIdentifiers = [this] {
    if (IdentifierForm) IdentifierForm->RefreshValues();
  };
  base::AModifiedCell& m = fDataForm->ModifiedCell;
  m = {};
  // No cell has been left yet: -1, -1 matches no column or row of the grid.
  m.GridCoordOld = {-1, -1};
  // Columns 1 and 2, counted from 0, are also the two that ExprTypes marks as etAdvancedConst; the
  // two settings have to change together.
  m.NumericCols = base::TByteSet{1, 2};
  m.ExprTypes = {base::etExprNoType, base::etAdvancedConst, base::etAdvancedConst, base::etExprNoType,
                 base::etExprNoType};
  OldOwnerForm = nullptr;
  btnIdentList = graphs::ToolSpeedButton(this, PanelTools, "btnIdentList", "Открыть список идентификаторов", 54);
  btnIdentList->SetIconName("edit-select");
  btnIdentList->OnClick = [this](TObject* s) { CheckBox1Click(s); };
  StringGrid->OnMouseMove = [this](TObject* s, TShiftState Shift, int X, int Y) { StringGridMouseMove(s, Shift, X, Y); };
  StringGrid->SetVisible(false);
}

TSymbolicPointInspector::~TSymbolicPointInspector() {
  // The window dies with the inspector: the list must not call it again.
  if (IdentifierForm) IdentifierWindowDestroyed(nullptr);
}

base::AModifiedCell* TSymbolicPointInspector::GetModifiedCell() { return &fDataForm->ModifiedCell; }

// Looked up anew on each call, because the data owner can be replaced at any time; null without a
// data form or without an owner.
model::TIdentifierList* TSymbolicPointInspector::Identifiers() const {
  model::TZQCustomObject* m = fDataForm ? fDataForm->DataOwner() : nullptr;
  return m ? m->IdentifierList.get() : nullptr;
}

// Null when the inspector sits in a plot window of another kind; the callers test for that.
TPlotAnimationWindow* TSymbolicPointInspector::AnimationOwner() const {
  return dynamic_cast<TPlotAnimationWindow*>(Owner());
}

double TSymbolicPointInspector::CellValue(const std::string& Text) {
  return model::GetExpressionValue(Identifiers(), Text);
}

// The grid takes the focus only for a curve that belongs to the inspector's own continuum, and
// only when it can be focused at that moment.
void TSymbolicPointInspector::SetSelectedPoint(TCurve* Value) {
  graphs::TPltPntInspector::SetSelectedPoint(Value);
  if (FContinuum && Value && FContinuum->IndexOf(Value) >= 0 && StringGrid->CanFocus()) StringGrid->SetFocus();
}

// The base class takes over the cells first, so RefreshSymbolic already works on the new nodes.
// ShouldRefresh is cleared afterwards, which makes one request give one recomputation.
void TSymbolicPointInspector::ApplyConstSTringGridData() {
  graphs::TPltPntInspector::ApplyConstSTringGridData();
  if (ShouldRefresh) {
    RefreshSymbolic();
    ShouldRefresh = false;
  }
}

// Recomputes all curves, since any of them may use an identifier, and does nothing when the list
// reports no expressions. Unlike IdentifiersChanged it does not mark the window or the model as
// modified.
void TSymbolicPointInspector::RefreshSymbolic() {
  graphs::TPlotWindow* w = PlotWindow();
  if (!w || !w->Continuums || !w->Continuums->Symbolic()) return;
  for (TCustomContinuum* c : *w->Continuums) model::ComputeSymbolicContinuum(Identifiers(), *c);
  w->FormPaint(w);
}

void TSymbolicPointInspector::StringGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect) {
  if (fFilling || fRefocusing) return;
  if (ARow < StringGrid->FixedRows()) {
    CanSelect = false;
    return;
  }
  // The data form decides first and can refuse the move through CanSelect; the base class hears
  // only of moves that the form let through.
  fDataForm->ConstStringGridSelectCell(StringGrid, ACol, ARow, CanSelect);
  if (CanSelect) graphs::TPltPntInspector::StringGridSelectCell(Sender, ACol, ARow, CanSelect);
}

void TSymbolicPointInspector::StringGridExit(TObject*) { fDataForm->ConstStringGridExit(StringGrid); }

void TSymbolicPointInspector::StringGridKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  fDataForm->ConstStringGridKeyDown(StringGrid, Key, Shift);
}

void TSymbolicPointInspector::StringGridMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  fDataForm->ConstStringGridMouseMove(StringGrid, Shift, X, Y);
}

// The test is on the model's state, not on what this click did: a model that was modified earlier
// marks the plot window as well.
void TSymbolicPointInspector::StringGridDblClick(TObject*) {
  fDataForm->ConstStringGridDblClick(StringGrid);
  model::TZQCustomObject* m = fDataForm->DataOwner();
  if (m && m->Modified())
    if (graphs::TPlotWindow* w = PlotWindow()) w->SetModified(true);
}

void TSymbolicPointInspector::CheckBox1Click(TObject*) {
  if (IdentifierForm) {
    // IdentifierWindowDestroyed sets IdentifierForm to null, so the pointer is kept in w for the
    // delete. It also clears the form's callbacks, and the deletion therefore does not come back
    // into the inspector.
    model::TIdentifierForm* w = IdentifierForm;
    IdentifierWindowDestroyed(nullptr);
    delete w;
    return;
  }
  model::TIdentifierList* list = Identifiers();
  if (!list) return;
  IdentifierForm = new model::TIdentifierForm(this);
  // Read before SetIdentifierList, so that the list's earlier owner form can be put back when the
  // window goes.
  OldOwnerForm = list->OwnerForm;
  IdentifierForm->SetIdentifierList(list);
  fHookedList = list;
  if (TPlotAnimationWindow* w = AnimationOwner()) {
    // The hooks hold the window as a plain pointer inside a list that belongs to the model.
    // IdentifierWindowDestroyed clears them, otherwise the list could call a window that is gone.
    // A deletion is handled like a rename: the old name is replaced by the one the list passes.
    list->OnChangeName = [w](const std::string& o, const std::string& n) { w->ChangeIdentName(o, n); };
    list->OnDeleteIdentifier = [w](const std::string& o, const std::string& n) { w->ChangeIdentName(o, n); };
  }
  IdentifierForm->SetFormStyle(fsStayOnTop);
  IdentifierForm->onChange = [this](TObject* s) { IdentifiersChanged(s); };
  IdentifierForm->OnDestroyWindow = [this](TObject* s) { IdentifierWindowDestroyed(s); };
  IdentifierForm->CanDestroy = true;
  IdentifierForm->Show();
  // The button stays off while the window is open; IdentifierWindowDestroyed switches it on again.
  btnIdentList->SetEnabled(false);
}

// Plot, model and 3D picture are touched only when some curve holds expressions. The model's
// wizard form is told in either case, since it may show identifiers of its own.
void TSymbolicPointInspector::IdentifiersChanged(TObject*) {
  graphs::TPlotWindow* w = PlotWindow();
  model::TZQCustomObject* m = fDataForm->DataOwner();
  if (w && w->Continuums->Symbolic()) {
    model::TIdentifierList* idents = IdentifierForm ? IdentifierForm->IdentifierList() : Identifiers();
    for (TCustomContinuum* c : *w->Continuums) model::ComputeSymbolicContinuum(idents, *c);
    w->FormPaint(w);
    w->SetModified(true);
    if (m) m->SetModified(true);
    if (TPlotAnimationWindow* a = AnimationOwner()) a->RefreshPicture();
  }
  if (m)
    if (auto* host = dynamic_cast<forms::IEditorHost*>(m->GetWizardForm())) host->DoRefreshIdentForm();
}

// Undoes what CheckBox1Click set up, whether the form is closing by itself or the inspector closes
// it. It can run twice without harm, because each pointer is tested and then set to null. The
// button is left alone while the inspector is being destroyed, as it goes with it.
void TSymbolicPointInspector::IdentifierWindowDestroyed(TObject*) {
  if (fHookedList) {
    fHookedList->OnChangeName = nullptr;
    fHookedList->OnDeleteIdentifier = nullptr;
    if (OldOwnerForm) fHookedList->OwnerForm = OldOwnerForm;
  }
  fHookedList = nullptr;
  if (IdentifierForm) {
    IdentifierForm->onChange = nullptr;
    IdentifierForm->OnDestroyWindow = nullptr;
  }
  IdentifierForm = nullptr;
  if (!ComponentState().Contains(csDestroying)) btnIdentList->SetEnabled(true);
}

// ---------------------------------------------------------------- the window

namespace {

// The element's places hold the window's objects without owning them.
template <class T>
std::shared_ptr<T> Borrowed(T* Object) {
  // The empty deleter means that the last shared_ptr to go frees nothing, so the lent object has
  // to outlive every use the element makes of it.
  return std::shared_ptr<T>(Object, [](T*) {});
}

}  // namespace

TPlotAnimationWindow::TPlotAnimationWindow(TComponent* Owner)
    : graphs::TPlotWindow(Owner, [](graphs::TPlotWindow* W) { return new TSymbolicPointInspector(W); }) {
  // The base class creates its inspector through the function passed to it above, which is how
  // this window gets the symbolic one; Inspector() casts back to that type.
  SetName("PlotAnimationWindow");
  // Right of the derivative buttons (the segment kind box ends at 492, their
  // panel at 596); the window is wide enough for the whole tool row.
  btnAnimate = graphs::ToolSpeedButton(this, PanelTools, "btnAnimate", "Показать 3D", 600);
  SetWidth(std::max(Width(), PanelForTools->Width() + 640));
  btnAnimate->SetCaption("3D");
  btnAnimate->OnClick = [this](TObject* s) { btnAnimateClick(s); };
  PanelForAWind->OnResize = [this](TObject* s) { PanelForAWindResize(s); };
  PlotType = 0;
  AnimationWindow = nullptr;
  EmptyContinuum = new TCustomContinuum();
  GraphicObject = new graphics::TGraphicObject(nullptr);
  // Edits in the inspector reach the picture as the mouse's do.
  PltPntInspector->OnChanged = [this] {
    SetModified(true);
    FormPaint(this);
    RaiseContinuumsChanged();
  };
}

TPlotAnimationWindow::~TPlotAnimationWindow() {
  // Cleared first, so that nothing that happens to the curves during teardown calls
  // RefreshPicture.
  OnContinuumsChanged = nullptr;
  if (AnimationWindow) {
    // The view's callback writes to this window, which is already being destroyed, so it is
    // removed before the delete.
    AnimationWindow->FOnDestroyWindow = nullptr;
    delete AnimationWindow;
    AnimationWindow = nullptr;
  }
  // The element still refers to Continuums or EmptyContinuum without owning them. Empty objects of
  // its own take their place, so that its destruction does not depend on the lent ones. PlotType 1
  // or 2 guarantees that inpelem holds an IprfRec, because SetGraphicElement resets the type to 0
  // for other kinds; std::get would throw on a mismatch.
  if ((PlotType == 1 || PlotType == 2) && GraphicObject && GraphicObject->GECount() > 0) {
    auto& r = std::get<graphics::IprfRec>(GraphicObject->GetGE(0)->inpelem);
    if (PlotType == 1)
      r.Plot = std::make_shared<curves::TContinuumList>();
    else
      r.AxisPlot = std::make_shared<TCustomContinuum>();
  }
  delete GraphicObject;
  GraphicObject = nullptr;
  delete EmptyContinuum;
  EmptyContinuum = nullptr;
}

TSymbolicPointInspector* TPlotAnimationWindow::Inspector() const {
  return dynamic_cast<TSymbolicPointInspector*>(PltPntInspector);
}

model::TZQCustomObject* TPlotAnimationWindow::DataOwner() const {
  return Inspector() ? Inspector()->DataForm()->DataOwner() : nullptr;
}

// The order counts: the owner brings the identifiers, the recomputation needs them, and the
// modified flags are cleared last because computing the nodes may set them.
void TPlotAnimationWindow::SetDataOwner(model::TZQCustomObject* Value) {
  TSymbolicPointInspector* insp = Inspector();
  if (!insp) return;
  insp->DataForm()->SetDataOwner(Value);
  insp->RefreshSymbolic();
  for (TCustomContinuum* c : *Continuums) c->SetModified(false);
  SetModified(false);
}

void TPlotAnimationWindow::SetGraphicElement(graphics::TGraphicElement* Element, int aPlotType) {
  if (!Element) return;
  if (GraphicObject->GECount() > 0) {
    base::ShowProgramMessage("!!!!!! Повторное присвоение ГЭ в PlotAWin !!!!!!", base::mtCustom, {base::mbOK}, 0,
                             false);
    // A refused element is not taken over; it stays with the caller.
    return;
  }
  PlotType = aPlotType;
  if (Element->GrElementType() == graphics::TGrElementKind::PROFILED) {
    auto& r = std::get<graphics::IprfRec>(Element->inpelem);
    if (PlotType == 1) r.Plot = Borrowed<curves::TContinuumList>(Continuums);
    if (PlotType == 2) r.AxisPlot = Borrowed(EmptyContinuum);
  } else {
    // An element of another kind is still shown, but its shape does not depend on the curves, so
    // no place in it is lent out.
    PlotType = 0;
  }
  GraphicObject->GEList.Add(Element);
  RefreshPicture();
  // Connected only after the element is in place; from here on each reported change of the curves
  // rebuilds the picture.
  OnContinuumsChanged = [this](TObject*) { RefreshPicture(); };
}

void TPlotAnimationWindow::RefreshPicture() {
  if (GraphicObject->GECount() == 0) return;
  graphics::TGraphicElement* e = GraphicObject->GetGE(0);
  if (PlotType == 2 && e->GrElementType() == graphics::TGrElementKind::PROFILED) {
    auto& r = std::get<graphics::IprfRec>(e->inpelem);
    // The first curve can be deleted or replaced between two calls, so the axis is looked up each
    // time. Plot type 1 needs no such step: the element refers to the list itself and sees its
    // present content.
    r.AxisPlot = Borrowed(Continuums->Count() > 0 ? Continuums->GetItem(0) : EmptyContinuum);
  }
  // The curves change behind the element's pointers, so the object is marked as modified by force
  // before it is refreshed.
  GraphicObject->SetForcedModified();
  GraphicObject->Refresh();
  if (AnimationWindow) AnimationWindow->FormPaint();
}

// Only the expressions change here; nothing is recomputed. The grid is refreshed after all curves
// are done, so that it shows the new name.
void TPlotAnimationWindow::ChangeIdentName(const std::string& OldName, const std::string& NewName) {
  for (TCustomContinuum* c : *Continuums) model::ReplaceIdentifierInContinuum(*c, OldName, NewName);
  if (PltPntInspector) PltPntInspector->sgRefresh();
  FormPaint(this);
}

void TPlotAnimationWindow::btnInsertClick(TObject* Sender) {
  graphs::TPlotWindow::btnInsertClick(Sender);
  // What the base class inserted may hold expressions, which need values from this window's
  // identifiers.
  if (TSymbolicPointInspector* insp = Inspector()) insp->RefreshSymbolic();
}

void TPlotAnimationWindow::PanelForAWindResize(TObject*) { RefreshPicture(); }

void TPlotAnimationWindow::btnAnimateClick(TObject*) {
  if (AnimationWindow) return;
  auto* w = new views::TInpAnimationWindow(this);
  w->SetDrawObjectType(views::awtGO);
  w->NeedObject = false;
  // The view draws the window's own GraphicObject, so it has to be gone before that object is
  // deleted; the destructor keeps to this order.
  w->SetDrawObject(GraphicObject);
  w->SetCaption("Profile graphic object");
  w->SetOwnerForm(w);
  w->SetDrawFull(false);
  w->SetWidth(w->Height());
  // Closing the view resets the pointer, which lets the button open a new one.
  w->FOnDestroyWindow = [this](TObject*) { AnimationWindow = nullptr; };
  AnimationWindow = w;
  w->Show();
}

}  // namespace zq::shell
