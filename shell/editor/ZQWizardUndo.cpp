// The multibody editor's side of the model's undo history (recording and
// replaying steps with the tree and the pages following), pasting model
// fragments and the drops into the 3D view.

#include <algorithm>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/IdentifierWindowLogic.h"
#include "model/elements/Identifiers.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "forms/ConnectionForm.h"
#include "model/object/Connections.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/NewSymbols.h"
#include "graphics/GraphicObject.h"
#include "platform/Application.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "shell/editor/EditorCursor.h"
#include "shell/editor/CurveForm.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ZQWizardForm.h"

namespace zq::shell {

using model::TModifyItem;

// PasteElement sets this for the time its dialog is open and clears it after deleting the window.
model::TNewSymbolsFrm* NewSymbolsWindow = nullptr;

namespace {

// Null for a null pointer as well as for a model of another class, so one test covers both.
model::TZQMBSObject* Mbs(model::TZQCustomObject* M) { return dynamic_cast<model::TZQMBSObject*>(M); }

// Every graphic object knows its place in the list again.
void RenumberGraphicObjects(model::TZQCustomObject& M) {
  // Needed after an insertion, removal or move, which shifts the places of the objects behind it.
  for (int i = 0; i < M.GOList.Count(); ++i) M.GOList[i]->IndexInList = i;
}

// A nested record that stands for an identifier a paste added: no element,
// the identifier's name in ControlName, its expression in cHint, its comment
// in ControlParentName.
bool IsAddedIdentifier(const TModifyItem& R) {
  // Replay must ask this before it looks at ModifyEvent: such a record is also a meAdd, but has no
  // element to insert or remove.
  return R.ModifyEvent == model::meAdd && !R.OldElement && !R.ControlName.empty();
}

// Shows the page's element again (the page skips its own element), which
// also renews the copy the page keeps for its next undo step.
void ShowAgain(forms::TDataListForm& Page, model::TBasicElement* Element) {
  Page.ReplaceCurrentData(nullptr);
  Page.ReplaceCurrentData(Element);
}

}  // namespace

// Gives a page kind and not a tab number; callers turn it into a tab with getIndexToTab. They test
// for TJoint themselves first. Types without a page of their own, curves among them, fall to the
// object page.
int TZQWizardForm::TabByType(numerics::TElementType Type) {
  switch (Type) {
    case numerics::etBody: return zkBodies;
    case numerics::etJoint: return zkJoints;
    case numerics::etSubsystem: return zkSubsystems;
    case numerics::etBFrc: return zkBipolarForces;
    case numerics::etLFrc: return zkLinearForces;
    case numerics::etCFrc: return zkContactForces;
    case numerics::etAFrc: return zkAppliedForces;
    case numerics::etSFrc: return zkSpecialForces;
    case numerics::etGO: return zkGraphicObjects;
    case numerics::etConnection: return zkConnections;
    case numerics::etSTrq: return zkScalarTorques;
    default: return zkObject;
  }
}

// ---------------------------------------------------------------- recording and replaying

bool TZQWizardForm::MakeUnDo(bool UnDo, int StepCount) {
  // Replays up to StepCount records, undo towards lower indices and redo towards higher ones. Each
  // record is replayed by UndoRecord or RedoRecord, which mark changed tree groups; the tree and
  // the open page are brought up to date at the end. The result is false on both paths.
  model::TZQCustomObject* m = fWizardProject;
  if (!m || !m->UndoList) return false;
  THourglassCursor hourglass;
  // Marks the model as replaying. It has to be reset on the normal way out and on an exception, or
  // the model would stay in that state.
  m->UnDoProcess = true;
  model::TUNDOList& list = *m->UndoList;
  // The position of the last step is remembered: stepping through a long
  // history does not search it at every step.
  int32_t i = -1;
  // The remembered index is trusted only if the record there is still fUnDoPtr; after a change to
  // the list it may hold another record, and then the list is searched.
  if (m->fUnDoPtr)
    i = fLastStepIndex >= 0 && fLastStepIndex < list.Count() && list.GetItem(fLastStepIndex) == m->fUnDoPtr
            ? fLastStepIndex
            : list.IndexOf(m->fUnDoPtr);
  // Without a current record the start is the newest one. An empty list leaves i at -1, and the
  // loop ends at its first test.
  if (i < 0) {
    m->fUnDoPtr = list.Count() > 0 ? list.GetItem(list.Count() - 1) : nullptr;
    i = list.Count() - 1;
  }
  m->CurrentUnDoIndex(UnDo, i);
  try {
    for (int step = 0; step < StepCount; ++step) {
      // Asking for more steps than there are is harmless: an undo standing at index 2 replays 2, 1
      // and 0, then meets -1, clears the pointer and stops.
      if (i < 0 || i >= list.Count()) {
        m->SetUnDoPtr(nullptr);
        break;
      }
      TModifyItem* r = list.GetItem(i);
      m->fUnDoPtr = r;
      fLastStepIndex = i;
      if (UnDo) {
        UndoRecord(*r);
        m->PreviousUnDoOperation = -1;
        --i;
      } else {
        RedoRecord(*r);
        // Once the newest record is redone there is nothing ahead, so the pointer is cleared and
        // the next undo starts from the end of the list.
        if (i == list.Count() - 1)
          m->SetUnDoPtr(nullptr);
        else
          m->PreviousUnDoOperation = 1;
        ++i;
      }
    }
  } catch (...) {
    m->UnDoProcess = false;
    // Records replayed before the failure have changed the model already, so the tree has to
    // follow even then.
    FlushTreeGroups();
    throw;
  }
  m->UnDoProcess = false;
  FlushTreeGroups();
  // The active page shows what its element is now and keeps that for its
  // next step.
  if (forms::TDataListForm* page = ActiveListForm()) {
    // The step may have removed the element the page was showing. It is shown again only while it
    // is still in the page's list; otherwise the page is refreshed as a whole.
    numerics::TOOList* list = page->DataList();
    if (page->cData() && list && list->IndexOf(page->cData()) >= 0)
      ShowAgain(*page, page->cData());
    else
      RefreshListPage(fWActiveTab);
  }
  // The connection page shows the connections as they are now.
  if (auto* connections = dynamic_cast<forms::TConnectionForm*>(GroupForm(fWActiveTab)))
    connections->RefreshConnections();
  m->SetModified(true);
  return false;
}

void TZQWizardForm::UndoRecord(TModifyItem& R) {
  // Adding and deleting mirror each other, so undo of one is the operation of the other. A deleted
  // element is put back at its old index, as Append is false here.
  switch (R.ModifyEvent) {
    case model::meAdd: RemoveElement(R.OldElement); break;
    case model::meDelete: InsertElement(R, true, false); break;
    case model::meElement: RestoreElement(R, true, true); break;
    // The record holds the new name in ControlName and the old one in cHint. After a rename from a
    // to b, undo goes from b to a, and RedoRecord passes the two the other way round.
    case model::meIdentRename:
      RenameIdentifierStep(R.ControlName, R.cHint);
      break;
    case model::meIdentDelete: {
      // The identifier comes back (never twice), the texts that used it too.
      model::UndoModifyItem(R, *fWizardProject);
      ShowModelIdentifiers(*this, fWizardProject);
      if (fWActiveTab > 0) ShowListPageAgain();
      break;
    }
    case model::meSubsystem: {
      // The kept model and the one now in the subsystem are different objects with the same
      // handle, so the handle finds the right subsystem.
      auto* kept = dynamic_cast<model::TZQCustomObject*>(R.OldElement);
      auto* mbs = Mbs(fWizardProject);
      if (!kept || !mbs) break;
      for (model::TSubsystem* s : mbs->SubsList)
        if (auto* current = s->SubSystem(); current && current != kept && current->Handle() == kept->Handle()) {
          RestoreSubsystem(mbs, current, kept, s);
          // The record now keeps the model just taken out. The next replay swaps back, which is
          // why redo can simply call UndoRecord.
          R.OldElement = current;
          break;
        }
      RepaintView();
      break;
    }
    case model::meList: {
      if (IsMoveStep(R)) {
        MoveStep(R, true);
        break;
      }
      int32_t goIndex = -1;
      // The owner is restored before its nested records. Display is false, since FinishListStep
      // updates positions and view once at the end.
      model::TBody* body = R.OldElement ? RestoreListOwner(R, false, goIndex) : nullptr;
      UndoNested(R, true);
      FinishListStep(body, goIndex);
      break;
    }
  }
}

void TZQWizardForm::UndoNested(TModifyItem& R, bool SwapElements) {
  if (!R.MList) return;
  // Runs from the last nested record to the first, the reverse of redo, so that what was added
  // later goes before what it may refer to.
  for (int k = R.MList->Count() - 1; k >= 0; --k) {
    TModifyItem& n = *R.MList->GetItem(k);
    if (IsAddedIdentifier(n)) {
      if (model::TIdentifierList* idents = fWizardProject->IdentifierList.get())
        if (model::TIdentifier* id = idents->FindByName(n.ControlName)) fWizardProject->DeleteIdentifier(id);
      continue;
    }
    switch (n.ModifyEvent) {
      case model::meAdd: RemoveElement(n.OldElement); break;
      case model::meDelete: InsertElement(n, false, false); break;
      // Display is false for all nested records: the tree groups are just marked, and MakeUnDo
      // flushes them after the step.
      case model::meElement: RestoreElement(n, false, SwapElements); break;
      default: break;
    }
  }
}

void TZQWizardForm::RedoRecord(TModifyItem& R) {
  switch (R.ModifyEvent) {
    // Append is true, so the element gets index -1 and not an old place; a recorded add has no
    // earlier position to return to.
    case model::meAdd: InsertElement(R, true, true); break;
    case model::meDelete: RemoveElement(R.OldElement); break;
    case model::meElement: RestoreElement(R, true, true); break;
    case model::meIdentRename: RenameIdentifierStep(R.cHint, R.ControlName); break;
    case model::meIdentDelete: {
      // Deleted again as the identifier window deletes: its uses become its
      // value as it is now.
      model::TIdentifierList* idents = fWizardProject->IdentifierList.get();
      // An identifier that is already gone leaves nothing to replace, and the step is skipped.
      model::TIdentifier* id = idents ? idents->FindByName(R.ControlName) : nullptr;
      if (!id) break;
      std::string protocol;
      // The texts are changed while the identifier still exists, because its value is what they
      // receive. Removing it first would leave nothing to read.
      fWizardProject->ReplaceIdentifiers(R.ControlName, model::DeletedIdentifierValueText(id->Value()), protocol);
      model::RemoveIdentifierEverywhere(*idents, id);
      ShowModelIdentifiers(*this, fWizardProject);
      ShowListPageAgain();
      break;
    }
    case model::meSubsystem: UndoRecord(R); break;
    case model::meList: {
      if (IsMoveStep(R)) {
        MoveStep(R, false);
        break;
      }
      int32_t goIndex = -1;
      model::TBody* body = R.OldElement && !dynamic_cast<model::TSubsystem*>(R.OldElement)
                               ? RestoreListOwner(R, true, goIndex)
                               : nullptr;
      if (R.MList)
        for (int k = 0; k < R.MList->Count(); ++k) {
          // Forward order, so an identifier placed ahead of the elements exists before they are
          // inserted.
          TModifyItem& n = *R.MList->GetItem(k);
          if (IsAddedIdentifier(n)) {
            model::TIdentifierList* idents = fWizardProject->IdentifierList.get();
            // A name that is already taken is left alone, so redo does not create a second
            // identifier or overwrite an expression.
            if (idents && !idents->FindByName(n.ControlName)) {
              model::TIdentifier* id = idents->AddIdentifier(n.ControlName, 0, true, model::posLast, n.ControlParentName);
              if (id) id->SetExpression(n.cHint);
            }
            continue;
          }
          switch (n.ModifyEvent) {
            case model::meAdd: InsertElement(n, false, true); break;
            case model::meDelete: RemoveElement(n.OldElement); break;
            case model::meElement: RestoreElement(n, false, true); break;
            default: break;
          }
        }
      // Redo renumbers the graphic objects as undo does: the included-object
      // references that later changes update go by these numbers.
      FinishListStep(body, goIndex);
      break;
    }
  }
}

void TZQWizardForm::MoveStep(TModifyItem& R, bool Undo) {
  // Reads OldElement and two DataArray entries unchecked; both callers ask IsMoveStep first.
  const int kind = dynamic_cast<model::TJoint*>(R.OldElement) ? int(zkJoints) : TabByType(R.OldElement->BasicElementType);
  const int tab = getIndexToTab(kind);
  // With the entries 2 and 5, redo moves the element from 2 to 5 and undo from 5 to 2.
  const int from = int(R.DataArray[0]), to = int(R.DataArray[1]);
  if (Undo)
    MoveElement(tab, to, from);
  else
    MoveElement(tab, from, to);
  if (tab == fWActiveTab) RefreshListPage(tab);
  RepaintView();
}

// Restores the element a list step belongs to and returns the live body, or null when the owner is
// not a body. GOIndex has to be read before RestoreElement, which swaps the kept copy for one of
// the present state.
model::TBody* TZQWizardForm::RestoreListOwner(TModifyItem& R, bool Display, int32_t& GOIndex) {
  // A body's graphic-object index as the kept copy has it.
  if (auto* b = dynamic_cast<model::TBody*>(R.OldElement)) GOIndex = b->GOIndex();
  RestoreElement(R, Display, true);
  if (!R.OldElement || !dynamic_cast<model::TBody*>(R.OldElement)) return nullptr;
  // OldElement is by now the fresh copy, so the body in the model is looked up by handle.
  return dynamic_cast<model::TBody*>(fWizardProject->UndoElementByHandle(R.OldElement->Handle()));
}

void TZQWizardForm::FinishListStep(model::TBody* RestoredBody, int32_t GOIndex) {
  // Set after the nested records have run, when the graphic objects it counts in are back in the
  // list.
  if (RestoredBody) RestoredBody->SetGOIndex(GOIndex);
  RenumberGraphicObjects(*fWizardProject);
  if (auto* mbs = Mbs(fWizardProject)) {
    // The body list is rebuilt before the positions, which are computed from the model as it now
    // stands.
    mbs->OnBodyListChanged();
    mbs->CalcSSPosition();
    mbs->CalcSystemPosition(false, nullptr);
  }
  ShowModelIdentifiers(*this, fWizardProject);
  // Ends on the object page, since a list step can touch elements of several pages.
  SetWActiveTab(0);
  RepaintView();
}

void TZQWizardForm::ShowListPageAgain() {
  // A list page shows its current element again, the object page reloads its data, and other pages
  // are left as they are.
  if (forms::TDataListForm* page = ActiveListForm()) {
    if (page->cData()) ShowAgain(*page, page->cData());
  } else if (fWActiveTab == 0 && DataFormSet[0]) {
    DataFormSet[0]->RefreshData();
  }
}

void TZQWizardForm::RenameIdentifierStep(const std::string& From, const std::string& To) {
  model::TIdentifierList* idents = fWizardProject->IdentifierList.get();
  // An empty old name or one the model no longer has makes the step do nothing.
  model::TIdentifier* id = idents && !From.empty() ? idents->FindByName(From) : nullptr;
  if (!id) return;
  // The new name reaches every expression of the model.
  id->ChangeName(To);
  ShowModelIdentifiers(*this, fWizardProject);
  ShowListPageAgain();
}

void TZQWizardForm::FlushTreeGroups() {
  if (fDirtyGroups.empty()) return;
  // The set is taken out before the loop, so a group marked while the groups are replaced waits
  // for the next flush and does not disturb the iteration. Clearing is still needed, since a
  // moved-from set has no promised content. Ten nested bodies mark one group and cost one rebuild.
  const std::set<int> groups = std::move(fDirtyGroups);
  fDirtyGroups.clear();
  for (int g : groups) {
    ReplaceGroupData(g);
    if (g == fWActiveTab) RefreshListPage(g);
  }
}

// ---------------------------------------------------------------- element operations of the steps

void TZQWizardForm::InsertElement(TModifyItem& R, bool Display, bool Append) {
  // Puts the record's element itself back into the model, not a copy. An element that is already
  // there is left alone, so a repeated replay cannot insert it twice.
  model::TBasicElement* e = R.OldElement;
  auto* mbs = Mbs(fWizardProject);
  if (!e || !mbs || mbs->UndoElementInModel(e)) return;
  // The links to bodies are put right before the element joins the list, where the model begins to
  // use it.
  if (auto* link = dynamic_cast<model::TBiLinkElement*>(e)) mbs->CorrectBiLinkElement(mbs, link);
  // Just the undo of a deletion uses the old place: OldIndex 3 puts the element back at 3. Redo of
  // an add, or Append, passes -1.
  int32_t index = Append || R.ModifyEvent != model::meDelete ? -1 : R.OldIndex;
  mbs->InsertUndoElement(e, index);
  // The references to it come back by the codes the record kept.
  if (R.ModifyEvent == model::meDelete) mbs->RestoreUndoConnections(e, R.DataArray);
  // An insertion shifts the objects behind it, so a step that is shown renumbers all of them. A
  // nested one numbers just this object, and FinishListStep does the rest.
  if (auto* go = dynamic_cast<model::TModelGraphicObject*>(e)) {
    if (Display) RenumberGraphicObjects(*mbs);
    else go->IndexInList = mbs->GOList.IndexOf(go);
  }
  if (auto* s = dynamic_cast<model::TSubsystem*>(e))
    if (auto* sub = Mbs(s->SubSystem())) {
      // The connections are corrected for the returned subsystem before it is refreshed.
      mbs->CorrectConnection(sub);
      sub->Refresh(true);
    }
  const bool tree = dynamic_cast<model::TBody*>(e) || dynamic_cast<model::TJoint*>(e) ||
                    dynamic_cast<model::TSubsystem*>(e);
  if (tree) {
    // The body list must follow at once, as later nested records may need it. The costlier
    // positions are computed here for a single step only; a list step does them once at its end.
    mbs->OnBodyListChanged();
    if (Display) {
      mbs->CalcSSPosition();
      mbs->CalcSystemPosition(false, nullptr);
    }
  }
  if (dynamic_cast<model::TZQCurve*>(e)) {
    mbs->RefreshGO();
    ShowCurvesAgain();
  }
  const int kind = TabByType(e->BasicElementType);
  const int group = getIndexToTab(dynamic_cast<model::TJoint*>(e) ? int(zkJoints) : kind);
  fDirtyGroups.insert(group);
  if (Display) {
    // The group is rebuilt first, so RefreshElement selects in a tree that already has the new
    // node.
    FlushTreeGroups();
    RefreshElement(e);
  }
}

// Takes the element out of the model without deleting it; the record holds it for the opposite
// step. An element that is not in the model is ignored.
void TZQWizardForm::RemoveElement(model::TBasicElement* Element) {
  auto* mbs = Mbs(fWizardProject);
  if (!Element || !mbs || !mbs->UndoElementInModel(Element)) return;
  const int kind = dynamic_cast<model::TJoint*>(Element) ? int(zkJoints) : TabByType(Element->BasicElementType);
  fDirtyGroups.insert(getIndexToTab(kind));
  forms::TDataListForm* page = ActiveListForm();
  // The page must let go before the element leaves, or it would go on showing and editing one
  // outside the model.
  if (page && page->cData() == Element) page->ReplaceCurrentData(nullptr);
  // A curve leaves as the curves page deletes one: contacts, pictures and
  // tubes let go of it, and the pictures are built again without it.
  auto* curve = dynamic_cast<model::TZQCurve*>(Element);
  // Has to precede the extraction, while the curve can still be found by what uses it; the
  // pictures are rebuilt after it is out.
  if (curve) mbs->OnDeleteCurve(curve);
  // What refers to it lets go first; the record keeps it.
  mbs->ExtractUndoElement(Element);
  if (dynamic_cast<model::TBody*>(Element) || dynamic_cast<model::TJoint*>(Element)) mbs->OnBodyListChanged();
  if (curve) {
    mbs->RefreshGO();
    ShowCurvesAgain();
  }
}

void TZQWizardForm::ShowCurvesAgain() {
  auto* page = dynamic_cast<TObjParamForm*>(GroupForm(getIndexToTab(zkObject)));
  // The list of curves sits inside the object page. If that page or its curve form has not been
  // made, there is nothing to update.
  if (page && page->CurveForm) page->CurveForm->ShowListAgain();
}

void TZQWizardForm::RestoreElement(TModifyItem& R, bool Display, bool Swap) {
  // Gives the live element the state kept in the record. With Swap the record receives the state
  // being replaced: if the element holds B and the record A, they end as A and B, and the same
  // record then serves the opposite step.
  model::TBasicElement* kept = R.OldElement;
  model::TZQCustomObject* m = fWizardProject;
  if (!kept || !m) return;
  // The model's own descriptive texts and size.
  if (auto* top = dynamic_cast<model::TZQCustomObject*>(kept); top && !top->ElOwner()) {
    if (Swap) {
      auto* now = dynamic_cast<model::TZQCustomObject*>(m->ElementClass()->Create(nullptr));
      if (now) {
        // The present data is saved into the new copy before it is overwritten; the other order
        // would save the restored data twice.
        now->AssignBasic(m);
        m->AssignBasic(top);
        delete R.OldElement;
        R.OldElement = now;
      }
    } else {
      m->AssignBasic(top);
    }
    if (fWActiveTab == 0 && DataFormSet[0]) DataFormSet[0]->RefreshData();
    return;
  }
  model::TBasicElement* e = m->UndoElementByHandle(kept->Handle());
  if (!e) return;  // gone from the model: the step is skipped
  auto* subsystem = dynamic_cast<model::TSubsystem*>(e);
  // For a subsystem the exchange is made even when Swap is false.
  if (Swap || subsystem) {
    auto* now = dynamic_cast<model::TBasicElement*>(e->ElementClass()->Create(e->ElOwner()));
    if (!now) return;
    if (auto* s = dynamic_cast<model::TSubsystem*>(now); s && subsystem)
      s->ElAssignBase(subsystem, true);
    else
      now->ElAssign(e, true);
    // The live object is overwritten, not replaced, so pointers to it held elsewhere in the model
    // remain valid.
    e->ElAssign(kept, true);
    // From here on kept points to a deleted object; later code has to use R.OldElement or e.
    delete R.OldElement;
    R.OldElement = now;
    m->CorrectUNDOCopy(now);
  } else {
    e->ElAssign(kept, true);
  }
  // The assigned state brings the body links of the copy, which are corrected for this model.
  // Subsystems are left out.
  if (auto* link = dynamic_cast<model::TBiLinkElement*>(e); link && !subsystem)
    if (auto* mbs = Mbs(m)) mbs->CorrectBiLinkElement(mbs, link);
  // The node shows the name the element has now.
  fDirtyGroups.insert(getIndexToTab(dynamic_cast<model::TJoint*>(e) ? int(zkJoints) : TabByType(e->BasicElementType)));
  // Nested records stop here. Their group stays marked, and MakeUnDo flushes it later.
  if (!Display) return;
  FlushTreeGroups();
  if (dynamic_cast<model::TModelGraphicObject*>(e)) RenumberGraphicObjects(*m);
  RefreshElement(e);
  // The control the change was made in takes the focus again.
  forms::TDataForm* page = fWActiveTab >= 0 && fWActiveTab < TabCount() ? DataFormSet[size_t(fWActiveTab)] : nullptr;
  if (page && !R.ControlName.empty()) {
    auto* control = dynamic_cast<ui::TControl*>(page->FindComponent(R.ControlName));
    // Controls on different panels can share a name, so the parent's name is compared as well. A
    // record without a parent name accepts the control as found.
    if (control && (R.ControlParentName.empty() || !control->Parent() ||
                    control->Parent()->Name() == R.ControlParentName)) {
      if (auto* grid = dynamic_cast<ui::TStringGrid*>(control); grid && R.DataArray.size() == 2) {
        // For a grid the two entries are row and column. They are checked against the present
        // size, as the restored element may have fewer rows.
        if (R.DataArray[0] >= 0 && R.DataArray[0] < grid->RowCount() && R.DataArray[1] >= 0 &&
            R.DataArray[1] < grid->ColCount()) {
          grid->SetRow(int(R.DataArray[0]));
          grid->SetCol(int(R.DataArray[1]));
        }
      }
      // For a control two levels below a tab control the first entry is the tab. The element is
      // shown once more after the switch, to fill the controls for that tab.
      if (ui::TWinControl* p = control->Parent(); p && p->Parent() && !R.DataArray.empty())
        if (auto* tabs = dynamic_cast<ui::TTabControl*>(p->Parent());
            tabs && R.DataArray[0] >= 0 && R.DataArray[0] < tabs->Tabs().Count()) {
          tabs->SetTabIndex(int(R.DataArray[0]));
          RefreshElement(e);
        }
      if (auto* w = dynamic_cast<ui::TWinControl*>(control); w && w->CanFocus()) w->SetFocus();
    }
  }
  // One joint's change can alter the icons of others, so the whole group is checked.
  if (dynamic_cast<model::TJoint*>(e)) ModifyIcon(-1, getIndexToTab(zkJoints));
}

void TZQWizardForm::RefreshElement(model::TBasicElement* Element) {
  // Opens the element's page and shows the element there. With nothing to show, the object page
  // opens.
  if (!Element || !fWizardProject) {
    SetWActiveTab(0);
    return;
  }
  const int kind = dynamic_cast<model::TJoint*>(Element) ? int(zkJoints) : TabByType(Element->BasicElementType);
  const int tab = getIndexToTab(kind);
  numerics::TOOList* list = tab < TabCount() ? ElementLists[size_t(tab)] : nullptr;
  // Tabs without an element list ask the model for the index. A negative index means the element
  // is not there, and the page stays as it is.
  const int index = list ? list->IndexOf(Element) : fWizardProject->GetElementLocalIndexEx(Element);
  if (index < 0) return;
  const bool samePage = tab == fWActiveTab;
  if (!samePage) SetWActiveTab(tab);
  // A curve is shown on the curves page of the object page.
  if (auto* curve = dynamic_cast<model::TZQCurve*>(Element))
    if (auto* page = dynamic_cast<TObjParamForm*>(GroupForm(tab))) page->SetActiveCurve(curve);
  if (forms::TDataListForm* page = ActiveListForm()) {
    // If the page already stands on this index, selecting it again would not show the changed
    // data, so the element is shown afresh.
    if (page->DataList() && page->ActiveData() != index)
      page->SetActiveData(index);
    else
      ShowAgain(*page, Element);
  }
  RepaintView();
}

void TZQWizardForm::RestoreSubsystem(model::TZQCustomObject* AParent, model::TZQCustomObject* AAncestor,
                                     model::TZQCustomObject* AProject, model::TSubsystem* ASubsystem) {
  // Puts AProject in the place of AAncestor inside ASubsystem. CloseSubsystemEditor uses it to
  // write an edited model back, UndoRecord to swap the two again.
  auto* parent = Mbs(AParent);
  if (!parent || !AAncestor || !AProject || !ASubsystem) return;
  // The placement comes from the old model, so the subsystem keeps its position and orientation in
  // the parent whatever the edited copy had.
  AProject->ssPosition = AAncestor->ssPosition;
  AProject->AxisIndicies = AAncestor->AxisIndicies;
  AProject->Angles = AAncestor->Angles;
  AProject->LocalOrientation = AAncestor->LocalOrientation;
  // The subsystem is emptied and the body list rebuilt before the old bodies are reported as
  // deleted, so the parent no longer counts them among its own.
  ASubsystem->SetSubSystem(nullptr);
  parent->OnBodyListChanged();
  if (auto* ancestor = Mbs(AAncestor))
    for (TObject* o : ancestor->FullBodyList()) parent->BodyDeleteKeepHandle(static_cast<model::TBody*>(o));
  // Recorded only when this form edits the parent. That is why the closing editor of a subsystem
  // calls the method on the parent's editor where there is one.
  if (AParent == fWizardProject) AddModifyEvent(model::meSubsystem, AAncestor, nullptr);
  parent->OnBodyListChanged();
  // The owner is set before the subsystem takes the model, so the model is already placed in its
  // parent when it is attached.
  AProject->SetElOwner(AParent);
  ASubsystem->SetSubSystem(AProject);
  if (auto* project = Mbs(AProject)) {
    project->fOwnerSubsystem = ASubsystem;
    // Rebuilt once more, since fOwnerSubsystem is known just now; the connections are then
    // corrected against the new bodies.
    parent->OnBodyListChanged();
    parent->CorrectConnection(project);
  }
  parent->SetModified(true);
  parent->CalcSSPosition();
  parent->CalcSystemPosition(false, nullptr);
  parent->Refresh(true);
  // Computed again because the refresh comes after the first computation and may have changed what
  // the positions depend on.
  parent->CalcSystemPosition(false, nullptr);
  parent->SetObjectSize(parent->ObjectSize());
  if (fWActiveTab == getIndexToTab(zkSubsystems) && DataFormSet[size_t(fWActiveTab)])
    DataFormSet[size_t(fWActiveTab)]->RefreshData();
}

// ---------------------------------------------------------------- paste

void TZQWizardForm::PasteElement(base::TReadUtil* Reader, const std::string& Comment) {
  // Merges a model fragment into the edited model as one undo step. With a Reader it is read from
  // text; without one the dragged object is used. The order is fixed: read, settle new
  // identifiers, open the step, append, note the added identifiers, refresh.
  auto* mbs = Mbs(fWizardProject);
  if (!mbs) return;
  SetWActiveTab(0);
  std::unique_ptr<model::TZQCustomObject> source;
  if (Reader) {
    auto read = std::make_unique<model::TZQMBSObject>(nullptr);
    std::string s;
    read->ReadClassParameters(*Reader, s);
    for (model::TBody* b : read->BodyList) b->Parts.clear();
    source = std::move(read);
  } else if (Models && Models->ZQDragObject) {
    // Moves the dragged object out of Models, so it is freed here and cannot be pasted a second
    // time.
    source = std::move(Models->ZQDragObject);
  }
  if (!source) return;
  auto* src = Mbs(source.get());
  source->IdentsFromDrop(mbs->ObjectSize());
  if (src) {
    // The counter goes to the source and comes back, so numbering continues from this model: with
    // 3 here, the source starts from 3 and any advance it makes is kept.
    src->GearsCompCount = mbs->GearsCompCount;
    src->CorrectIdentsBeforeDrop();
    mbs->GearsCompCount = src->GearsCompCount;
  }
  // Identifiers this model does not know yet.
  std::vector<model::TIdentifier*> fresh;
  if (source->IdentifierList && mbs->IdentifierList)
    for (model::TIdentifier* id : source->IdentifierList->Identifiers)
      if (!mbs->IdentifierList->FindByName(id->Name())) fresh.push_back(id);
  if (!fresh.empty()) {
    auto* window = new model::TNewSymbolsFrm(nullptr);
    NewSymbolsWindow = window;
    window->SetCaption("Инициализация численных значений");
    window->SetWizardProject(mbs);
    window->SetCanRenameSymbols(true);
    // The callback holds a bare pointer. It stays valid because the modal window is deleted before
    // source is released.
    model::TZQCustomObject* from = source.get();
    window->OnRenameIdentifier = [from](const std::string& Old, const std::string& New, std::string& Protocol,
                                        std::vector<TObject*>&) {
      // Renames in the pasted texts are not steps of the source.
      const bool replaying = from->UnDoProcess;
      from->UnDoProcess = true;
      const int n = from->ReplaceIdentifiers(Old, New, Protocol);
      from->UnDoProcess = replaying;
      return n;
    };
    window->AssignIdentifiers(fresh);
    if (src && source->ObjectDragType >= model::odtGears2 && source->ObjectDragType <= model::odtGearSingle)
      window->cbSheets->SetText(src->CurrentGearName());
    window->ShowModal();
    mbs->SetModified(true);
    delete window;
    NewSymbolsWindow = nullptr;
  }
  // Comes after the dialog, so it works with the names and values entered there.
  if (src) src->RefreshFromDropWithNewIdents();
  // The whole paste is one step.
  const int before = mbs->UndoList ? mbs->UndoList->Count() : 0;
  AddModifyEvent(model::meList, mbs, nullptr);
  TModifyItem* step = mbs->UndoList && mbs->UndoList->Count() > before
                          ? mbs->UndoList->GetItem(mbs->UndoList->Count() - 1)
                          : nullptr;
  if (step) {
    step->OperationName = base::LocalisedStrings(1161);
    step->cHint = Comment;
  }
  // A snapshot of the names before the append; whatever is in the list afterwards and not in here
  // came with the paste.
  std::vector<std::string> known;
  for (model::TIdentifier* id : mbs->IdentifierList->Identifiers) known.push_back(id->Name());
  const bool replaying = mbs->UnDoProcess;
  // Keeps the single additions from becoming steps of their own; Append gets the one step for
  // them. The former value is restored on both ways out, since the paste could itself run inside a
  // replay.
  mbs->UnDoProcess = true;
  model::TBasicDragElement* first = nullptr;
  try {
    first = mbs->Append(source.get(), step);
  } catch (...) {
    mbs->UnDoProcess = replaying;
    throw;
  }
  mbs->UnDoProcess = replaying;
  // The identifiers the paste added go with its undo.
  if (step && step->MList) {
    // The records go to the front in their own order: a and b before element E give a, b, E. Redo
    // runs forward and so has the identifiers before E, while undo runs backward and removes them
    // after it.
    int at = 0;
    for (model::TIdentifier* id : mbs->IdentifierList->Identifiers) {
      if (std::find(known.begin(), known.end(), id->Name()) != known.end()) continue;
      auto* added = new TModifyItem(model::meAdd, nullptr, nullptr);
      added->ControlName = id->Name();
      added->cHint = id->Expression();
      added->ControlParentName = id->comment;
      step->MList->Insert(at++, added);
    }
  }
  // The fragment is released before the drag element, and the refresh below works on the merged
  // model alone.
  source.reset();
  if (!Reader && Models) Models->DragElement.reset();
  RenumberGraphicObjects(*mbs);
  ShowModelIdentifiers(*this, mbs);
  if (!Reader && first) first->RefreshFromDrop();
  mbs->OnBodyListChanged();
  RefreshElementTree();
  mbs->Refresh(true);
  mbs->SetModified(true);
  ObjectDataModified(true);
  // Selected after the tree has been rebuilt, so the node for the new element exists.
  if (first) mbs->SetActiveElement(first);
  RepaintView();
  SetIdentFromSubsystems();
}

// ---------------------------------------------------------------- drops and the drag state

void TZQWizardForm::AddFromDrop(const numerics::TVector3& Point) {
  // The coordinates are read at 1 to 3, as the vector counts from 1. The view is told first, then
  // the dragged object is pasted and the drag state ends.
  AllAnimationWindow->Call("AddFromDrop " + std::to_string(Point._[1]) + " " + std::to_string(Point._[2]) + " " +
                           std::to_string(Point._[3]));
  PasteElement(nullptr, Models ? Models->ComponentHint : std::string());
  SetDragEvent(deDrop);
}

void TZQWizardForm::SetBilinkFromDrop(model::TBiLinkElement* Value) {
  auto* mbs = Mbs(fWizardProject);
  if (!Value || !mbs || !HasView()) return;
  // Opens an update of the view that each way out must close: the early returns call EndUpdate
  // themselves, the full run leaves it to the extra EndUpdate in SetDragEvent.
  AllAnimationWindow->Call("BeginUpdate");
  Value->SetElOwner(mbs);
  auto bodyName = [](model::TBody* b) { return b ? b->Name() : std::string(); };
  int kind = -1;
  numerics::TElementType type = numerics::etNoType;
  std::string name;
  if (dynamic_cast<model::TJoint*>(Value)) {
    kind = zkJoints;
    type = numerics::etJoint;
    // Joints between b1 and b2 start from the name jb1_b2, contact forces from cb1_b2. A missing
    // body adds nothing, as in j_b2.
    name = "j" + bodyName(Value->Body1()) + "_" + bodyName(Value->Body2());
  } else if (dynamic_cast<model::TSTrq*>(Value)) {
    kind = zkScalarTorques;
    type = numerics::etSTrq;
    name = Value->Name();
  } else if (dynamic_cast<model::TBFrc*>(Value)) {
    kind = zkBipolarForces;
    type = numerics::etBFrc;
    name = Value->Name();
  } else if (dynamic_cast<model::TContFrc*>(Value)) {
    kind = zkContactForces;
    type = numerics::etCFrc;
    name = "c" + bodyName(Value->Body1()) + "_" + bodyName(Value->Body2());
  }
  // An element of another class leaves kind at -1, so no list is found and the drop is ignored.
  const int tab = kind < 0 ? -1 : getIndexToTab(kind);
  numerics::TOOList* list = tab >= 0 && tab < TabCount() ? ElementLists[size_t(tab)] : nullptr;
  if (!list) {
    AllAnimationWindow->Call("EndUpdate");
    return;
  }
  SetWActiveTab(tab);
  forms::TDataListForm* page = ActiveListForm();
  model::TBiLinkElement* added = nullptr;
  // The page's own add button does the work when the page shows this list; the new element is then
  // the last one in it.
  if (page && page->DataList() == list) {
    page->btnAddClick(this);
    added = list->Count() > 0 ? dynamic_cast<model::TBiLinkElement*>(list->Get(list->Count() - 1)) : nullptr;
  } else {
    // Without its page the element still joins its list as one undo step.
    added = dynamic_cast<model::TBiLinkElement*>(Value->ElementClass()->Create(mbs));
    if (added) {
      list->Add(added);
      AddZQNode(tab, added->Name());
      AddModifyEvent(model::meAdd, added, nullptr);
    }
  }
  if (!added) {
    AllAnimationWindow->Call("EndUpdate");
    return;
  }
  // The dropped element serves as a pattern: its data goes into the one the list already holds,
  // and Value itself is not inserted.
  added->ElAssign(Value, false);
  // The standard name looks at the other elements only.
  added->SetName("");
  added->SetName(mbs->GetStdName(type, name, -1));
  added->RefreshFromDrop();
  if (dynamic_cast<model::TJoint*>(added)) {
    mbs->OnBodyListChanged();
    mbs->CalcSystemPosition(false, nullptr);
  }
  // If the dragged element brings a picture, the model gets its own copy under the new element's
  // name, and the element refers to it by its place in the list. With four objects before, the
  // copy and GOIndex are both 4.
  model::TBasicDragElement* drag = Models && Models->DragElement ? Models->DragElement->Element() : nullptr;
  auto* visual = dynamic_cast<model::TVisualElement*>(drag);
  if (auto* picture = dynamic_cast<model::TModelGraphicObject*>(visual ? visual->GetElementGO() : nullptr)) {
    auto* go = dynamic_cast<model::TModelGraphicObject*>(picture->ElementClass()->Create(mbs));
    if (go) {
      mbs->GOList.Add(go);
      go->ElAssign(picture, false);
      go->SetName(added->Name());
      go->IndexInList = mbs->GOList.Count() - 1;
      added->SetGOIndex(mbs->GOList.Count() - 1);
      AddZQNode(getIndexToTab(zkGraphicObjects), go->Name());
    }
  }
  ReplaceGroupData(tab);
  if (page) {
    // The page shows the element as dropped: leaving the name edit keeps
    // the name.
    page->ReplaceCurrentData(added);
    page->edName->SetText(added->Name());
    page->edNameExit(page->edName);
  }
  // The index -1 has an effect for joints, where the whole group is checked; for other kinds it
  // changes nothing.
  ModifyIcon(-1, tab);
  SetDragEvent(deDrop);
}

void TZQWizardForm::SetGEFromDrop(model::TModelGraphicObject* Value) {
  auto* mbs = Mbs(fWizardProject);
  if (!Value || !mbs) return;
  SetWActiveTab(getIndexToTab(zkGraphicObjects));
  // Tag is the current object's place and may be out of date: 7 with three objects becomes 2. The
  // inner max keeps the upper bound at 0 for an empty list, where target is then null.
  const int current = std::clamp(mbs->GOList.Tag, 0, std::max(0, mbs->GOList.Count() - 1));
  model::TModelGraphicObject* target = mbs->GOList.Count() > 0 ? mbs->GOList[current] : nullptr;
  auto* into = dynamic_cast<graphics::TGraphicObject*>(target);
  auto* from = dynamic_cast<graphics::TGraphicObject*>(Value);
  if (into && from) {
    // Recorded before the elements are added, so that undo finds the object as it was before the
    // drop.
    AddModifyEvent(model::meElement, into, nullptr);
    // Each dropped element becomes a new last element of the current object.
    for (int i = 0; i < from->GEList.Count(); ++i) {
      graphics::TGraphicElement* ge = from->GEList[i];
      auto* added = dynamic_cast<graphics::TGraphicElement*>(ge->ElementClass()->Create(into));
      if (!added) continue;
      into->GEList.Add(added);
      added->ElAssign(ge, false);
      added->SetElOwner(mbs);
    }
  }
  if (forms::TDataListForm* page = ActiveListForm(); page && target) page->ReplaceCurrentData(target);
  mbs->SetModified(true);
  SetDragEvent(deDrop);
}

void TZQWizardForm::SetDragEvent(TDragEvent Value) {
  // Switches the view in and out of drag mode. Without a view nothing is done, not even the state
  // change.
  if (!HasView()) return;
  AllAnimationWindow->Call("BeginUpdate");
  fDragEvent = Value;
  AllAnimationWindow->Call(Value == deDrag ? "ComponentDragOn" : "ComponentDragOff");
  auto* mbs = Mbs(fWizardProject);
  if (Value == deDrag) {
    // While something is dragged, whole objects and not single elements are selectable; the end of
    // the drag switches back.
    if (ViewSelectionMode == smElement) {
      AllAnimationWindow->Call("FullSingle");
      ViewSelectionMode = smObject;
    }
    model::TBasicDragElement* drag = Models && Models->DragElement ? Models->DragElement->Element() : nullptr;
    auto* gearing = dynamic_cast<model::TSpecialFrc*>(drag);
    // Dragging a gearing brings out the CAD gears, provided the model has some. The end of the
    // drag clears the flag in each case.
    if (mbs && gearing && gearing->GetElementType() == model::sfrcGearing && mbs->CadGearList.Count() > 0)
      mbs->fDrawCadGear = true;
    AllAnimationWindow->Call("EndUpdate");
    RepaintView();
    if (mbs && mbs->fDrawCadGear) AllAnimationWindow->Call("NearCadGearsOnly");
  } else {
    if (mbs) mbs->fDrawCadGear = false;
    if (ViewSelectionMode == smObject) {
      AllAnimationWindow->Call("FullSingle");
      ViewSelectionMode = smElement;
      RepaintView();
    }
    AllAnimationWindow->Call("EndUpdate");
    RepaintView();
  }
  // One end more than this call began: it closes the update that the drop
  // operations opened (the count never goes below zero).
  AllAnimationWindow->Call("EndUpdate");
}

void TZQWizardForm::OnBodyMove() {
  forms::TDataListForm* page = ActiveListForm();
  if (fWActiveTab != getIndexToTab(zkBodies) || !page) return;
  // Assigning the page's own element again refreshes its fields while the body moves.
  page->SetCurrentData(page->cData());
  // Handles waiting events, so the fields repaint during the move. Other handlers can run inside
  // this call, so nothing read before it should be relied on after.
  platform::ProcessMessages();
}

void TZQWizardForm::OnGEMove(model::TBasicElement* Element) {
  forms::TDataListForm* page = ActiveListForm();
  // Graphic elements are edited in a list nested in the page; without one just the waiting events
  // are handled.
  forms::TDataListForm* elements = page ? page->LocalListForm() : nullptr;
  if (elements) elements->SetCurrentData(Element);
  platform::ProcessMessages();
}

}  // namespace zq::shell
