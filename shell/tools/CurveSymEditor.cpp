/*
 * Extends the base curve editor with coordinates typed as identifier expressions. An edited
 * coordinate is checked against the model's identifiers, evaluated, and stored as text with its
 * value, after which the expression nodes are recomputed. While the identifier window is open, the
 * model's identifier list calls back into this editor, so renames and deletions reach the curves.
 * DestroyIdentifierWindow has to run before the editor goes, or the list would keep callbacks into
 * a dead object.
 */
#include "shell/tools/CurveSymEditor.h"

#include "base/ExpressionType.h"
#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "forms/DataForm.h"
#include "forms/EditorHost.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "model/ui/IdentifierForm.h"

namespace zq::shell {

using namespace ui;
using curves::TCurve;
using curves::TCustomContinuum;

TCurveSymEditorFrm::TCurveSymEditorFrm(TComponent* Owner) : graphs::TCurveEditorFrm(Owner) {
  SetName("CurveSymEditorFrm");
  N3 = pmDeriv->Items()->AddItem("-");
  N3->SetName("N3");
  miParameterWindow = pmDeriv->Items()->AddItem("Окно параметров", [this](TObject* s) { tbIdentFormClick(s); });
  miParameterWindow->SetName("miParameterWindow");
  // In place of the base editor's handler, which is not called.
  vsTree->OnNewText = [this](TTreeGridNode* n, int col, const std::string& t) { vsTreeNewText(n, col, t); };
}

TCurveSymEditorFrm::~TCurveSymEditorFrm() {
  // The window dies with the editor: the list must not keep calling it.
  if (IdentifierForm) DestroyIdentifierWindow(nullptr);
}

// Null without a DataOwner, so code that uses the list itself has to test it first.
model::TIdentifierList* TCurveSymEditorFrm::Identifiers() const {
  return DataOwner ? DataOwner->IdentifierList.get() : nullptr;
}

void TCurveSymEditorFrm::RefreshSymbolic() {
  curves::TContinuumList* list = ContinuumList();
  // There may be no list yet, as RefreshSymbolic is also called before a curve is loaded; purely
  // numeric curves need no computing.
  if (!list || !list->Symbolic()) return;
  for (TCustomContinuum* c : *list) model::ComputeSymbolicContinuum(Identifiers(), *c);
}

void TCurveSymEditorFrm::RefreshTree() {
  // The values are computed before the inherited rebuild, so that the tree is filled from current
  // coordinates.
  RefreshSymbolic();
  graphs::TCurveEditorFrm::RefreshTree();
}

void TCurveSymEditorFrm::FitKeepingModified() {
  // Read before SetFullView and written back at the end, whatever the calls between do to the
  // flag. If it was already set, the curves' own flags are left alone, since they may record real
  // edits.
  const bool was = fGrWin->Modified();
  fGrWin->SetFullView();
  // The computed values restate the expressions: nothing the user changed.
  if (!was)
    for (TCustomContinuum* c : *ContinuumList()) c->SetModified(false);
  fGrWin->SetModified(was);
}

// The order matters: the base method loads the curve, then its expressions can be computed, and
// the view is fitted last, to the computed coordinates.
void TCurveSymEditorFrm::EditContinuum(const TCustomContinuum& aContinuum) {
  graphs::TCurveEditorFrm::EditContinuum(aContinuum);
  RefreshSymbolic();
  FitKeepingModified();
}

void TCurveSymEditorFrm::EditContinuumList(const curves::TContinuumList& aContinuumList) {
  graphs::TCurveEditorFrm::EditContinuumList(aContinuumList);
  RefreshSymbolic();
  FitKeepingModified();
}

// Each early return skips the common tail that marks the graph modified and repaints, so a
// rejected text triggers neither.
void TCurveSymEditorFrm::vsTreeNewText(TTreeGridNode* Node, int Column, const std::string& NewText) {
  if (!Node) return;
  auto* node = static_cast<TCurve*>(Node->Data2);
  if (!node) return;
  if (Column == curvedata::pcX || Column == curvedata::pcY) {
    model::TIdentifierList* list = Identifiers();
    const int before = list ? list->Count() : 0;
    const bool valid = forms::CheckDataFormExpression(NewText, base::etAdvancedConst, DataOwner, nullptr, true);
    // New identifiers were announced by the check; the open window shows
    // them.
    if (IdentifierForm && list && list->Count() != before) IdentifierForm->RefreshValues();
    // Tested only after the window's refresh, because a rejected text may still have added
    // identifiers.
    if (!valid) return;
    const double value = model::GetExpressionValue(list, NewText);
    if (Column == curvedata::pcX)
      node->SetXEx(NewText, value);
    else
      node->SetYEx(NewText, value);
    RefreshSymbolic();
    // Also a plain number stays the node's text: the coordinate is marked
    // symbolic after the text has been stored.
    if (Column == curvedata::pcX)
      node->SymbolicXValue = true;
    else
      node->SymbolicYValue = true;
  } else if (Column == curvedata::pcKind) {
    // The five kind names are consecutive localised strings, in the order of TCurveType: a text
    // equal to string 531 gives k = 2, since 529 + 2 = 531. An unknown name leaves -1 and changes
    // nothing.
    int kind = -1;
    for (int k = 0; k < 5; ++k)
      if (NewText == base::LocalisedStrings(529 + k)) kind = k;
    if (kind < 0) return;
    TCurve* changed = node->ChangeType2(curves::CurveClassOf(curves::TCurveType(kind)));
    if (!changed) return;
    // The type change may hand back a different object. The graph window's remembered pointers are
    // then dropped and the tree node is pointed at the new one, or both would still refer to the
    // old curve.
    if (changed != node) {
      fGrWin->LastPoint = fGrWin->LastCurve = fGrWin->DraggedPoint = nullptr;
      Node->Data2 = changed;
    }
  } else if (Column == curvedata::pcSmooth) {
    if (NewText == base::LocalisedStrings(109))
      node->SetSmooth(true);
    else if (NewText == base::LocalisedStrings(110))
      node->SetSmooth(false);
    else
      return;
  } else {
    return;
  }
  fGrWin->SetModified(true);
  RepaintTree();
  fGrWin->Refresh();
}

void TCurveSymEditorFrm::tbIdentFormClick(TObject*) {
  if (IdentifierForm) {
    // The pointer is kept locally because DestroyIdentifierWindow clears the field. That call also
    // removes the window's handlers, so the delete does not call back here.
    model::TIdentifierForm* w = IdentifierForm;
    DestroyIdentifierWindow(nullptr);
    delete w;
    return;
  }
  model::TIdentifierList* list = Identifiers();
  if (!list) return;
  IdentifierForm = new model::TIdentifierForm(this);
  // Saved before the window is given the list, so that closing can restore the earlier owner.
  OldOwnerForm = list->OwnerForm;
  IdentifierForm->SetIdentifierList(list);
  fHookedList = list;
  list->OnChangeName = [this](const std::string& o, const std::string& n) { ChangeIdentName(o, n); };
  // A deletion also arrives as a pair of texts and goes through the same replacement as a rename.
  list->OnDeleteIdentifier = [this](const std::string& o, const std::string& n) { ChangeIdentName(o, n); };
  IdentifierForm->SetFormStyle(fsStayOnTop);
  IdentifierForm->onChange = [this](TObject* s) { IdentifiersChanged(s); };
  IdentifierForm->OnDestroyWindow = [this](TObject* s) { DestroyIdentifierWindow(s); };
  IdentifierForm->CanDestroy = true;
  IdentifierForm->Show();
}

void TCurveSymEditorFrm::ChangeIdentName(const std::string& OldName, const std::string& NewName) {
  for (TCustomContinuum* c : *ContinuumList()) model::ReplaceIdentifierInContinuum(*c, OldName, NewName);
  RepaintTree();
  fGrWin->Refresh();
}

void TCurveSymEditorFrm::IdentifiersChanged(TObject*) {
  curves::TContinuumList* list = ContinuumList();
  if (list->Symbolic()) {
    // While the window is open its own list is used, so the curves follow the values being edited
    // there.
    model::TIdentifierList* idents = IdentifierForm ? IdentifierForm->IdentifierList() : Identifiers();
    for (TCustomContinuum* c : *list) model::ComputeSymbolicContinuum(idents, *c);
    RepaintTree();
    fGrWin->Refresh();
    fGrWin->SetModified(true);
    if (DataOwner) DataOwner->SetModified(true);
  }
  // Done even when no curve holds expressions, since the model's wizard form may show the
  // identifiers too.
  if (DataOwner)
    if (auto* host = dynamic_cast<forms::IEditorHost*>(DataOwner->GetWizardForm())) host->DoRefreshIdentForm();
}

// Reached from the menu toggle, the window's own destruction and the editor's destructor. It only
// unhooks and frees nothing; a repeated call finds both pointers null and does nothing.
void TCurveSymEditorFrm::DestroyIdentifierWindow(TObject*) {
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
}

}  // namespace zq::shell
