// What the model editor window does to the model's elements on the user's
// behalf: undo steps, deleting, copying, reordering and adding elements from
// the tree, and the tree operations the editor forms call.

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <QTimer>
#include <QWidget>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "graphics/GraphicObject.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/Connections.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/ui/CommonDialogs.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "model/ui/NewSymbols.h"
#include "platform/Application.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/StdCtrls.h"
#include "results/ui/ListForm.h"
#include "shell/editor/EditorCursor.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/WizardForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/ModelFiles.h"
#include "forms/ElemListFrm.h"

namespace zq::shell {

namespace {

std::string Quoted(const std::string& S) { return " \"" + S + "\""; }

// The first data form among the control's owners.
forms::TDataForm* OwnerDataForm(ui::TComponent* C) {
  // The walk starts at the control's owner, so a data form passed in as C is not its own answer. A
  // null control, or a chain of owners without a data form, gives null and the caller has to
  // handle that.
  for (ui::TComponent* o = C ? C->Owner() : nullptr; o; o = o->Owner())
    if (auto* f = dynamic_cast<forms::TDataForm*>(o)) return f;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- undo steps

void TWizardForm::AddModifyEvent(model::TModifyEvent Kind, model::TBasicElement* Element, ui::TControl* Control) {
  // Appends one undo step to the model's list and describes it from the control that caused the
  // change. The control's state is read here, so the hint shows what it holds at the moment of the
  // call. Without a control the step gets no hint and no DataArray; a caller such as
  // ExplorerChangeElementPosition fills those in itself.
  model::TZQCustomObject* m = fWizardProject;
  // While the model replays its steps (UnDoProcess) nothing may be recorded, otherwise undoing a
  // change would itself become a new step. The call then returns without a word to the caller.
  if (!m || !Element || m->UnDoProcess) return;
  if (!m->UndoList) m->UndoList = std::make_unique<model::TUNDOList>();
  model::TUNDOList& list = *m->UndoList;
  // A new step forgets the steps that could be redone.
  if (const int from = m->fUnDoPtr ? list.IndexOf(m->fUnDoPtr) : -1; from >= 0)
    while (list.Count() > from) list.Delete(list.Count() - 1);
  // The control is remembered by its name and its parent's name, not by pointer, so the step does
  // not depend on the control object staying alive.
  model::TUndoControl control;
  if (Control) {
    control.Name = Control->Name();
    control.ParentName = Control->Parent() ? Control->Parent()->Name() : std::string();
  }
  auto* item = new model::TModifyItem(Kind, Element, Control ? &control : nullptr);
  list.Add(item);
  // The redo position may name a step that the loop above has just taken off the list, so it is
  // cleared. Example: with five steps and the position at index 3, steps 4 and 3 go, three remain,
  // and the new one gets index 3.
  m->SetUnDoPtr(nullptr);
  m->PreviousUnDoOperation = 0;
  if (!Control) return;

  // Line breaks of a multi-line hint become blanks, so that the step's description stays on one
  // line.
  std::string hint = StringReplaceAll(Control->Hint(), "\r\n", " ");
  // For a control whose grandparent is a tab control, the tab index goes into DataArray first. A
  // grid's row and column are pushed after it, so the array of a grid step reads {tab, row, col}
  // on such a page and {row, col} elsewhere.
  if (ui::TWinControl* p = Control->Parent(); p && p->Parent())
    if (auto* tabs = dynamic_cast<ui::TTabControl*>(p->Parent())) item->DataArray.push_back(tabs->TabIndex());
  if (auto* combo = dynamic_cast<ui::TComboBox*>(Control)) {
    hint += Quoted(combo->Text());
  } else if (auto* edit = dynamic_cast<ui::TEdit*>(Control)) {
    hint += Quoted(edit->Text());
  } else if (auto* check = dynamic_cast<ui::TCheckBox*>(Control)) {
    hint += Quoted(check->Checked() ? "+" : "-");
  } else if (auto* grid = dynamic_cast<ui::TStringGrid*>(Control)) {
    if (forms::TDataForm* form = OwnerDataForm(grid)) {
      // Inside a data form the cell comes from the form's ModifiedCell record rather than from the
      // grid's current cell. Its row and column are stored in either case; the hint names the cell
      // and its text only when the record is marked as modified.
      const base::AModifiedCell& cell = form->ModifiedCell;
      item->DataArray.push_back(cell.cRow);
      item->DataArray.push_back(cell.cCol);
      if (cell.cModified)
        hint += "[" + IntToStr(cell.cRow) + "," + IntToStr(cell.cCol) + "] =" + Quoted(grid->Cells(cell.cCol, cell.cRow));
    } else {
      item->DataArray.push_back(grid->Row());
      item->DataArray.push_back(grid->Col());
    }
  } else if (auto* radio = dynamic_cast<ui::TRadioGroup*>(Control)) {
    const int i = radio->ItemIndex();
    // ItemIndex may lie outside the items, for instance when no button is chosen; the hint then
    // shows an empty pair of quotes.
    hint += radio->Caption() + " =" + Quoted(i >= 0 && i < radio->Items().Count() ? radio->Items()[i] : "");
  }
  item->cHint = hint;
}

void TWizardForm::RepaintView() { AllAnimationWindow->Call("Repaint"); }

void TWizardForm::ShowSubsystem(model::TZQMBSObject* SubModel) {
  if (Models && SubModel) Models->ShowSubsystem(SubModel);
}

// ---------------------------------------------------------------- tree operations of the forms

void TWizardForm::TreeAddNode(int Group, const std::string& Name) {
  // AddZQNode may return null, and then there is nothing to expand or select. The group is
  // expanded before the selection moves to the new node, and a node that is already selected is
  // not selected again.
  if (ui::TTreeNode* n = AddZQNode(Group, Name)) {
    n->Parent()->SetExpanded(true);
    if (ObjectView->Selected() != n) ObjectView->SetSelected(n);
  }
}

void TWizardForm::TreeRemoveNode(int Group, int Index) {
  ui::TTreeNode* group = GroupNode(Group);
  if (!group || Index < 0 || Index >= group->Count()) return;
  ui::TTreeNode* n = group->Item(Index);
  // fSelList holds plain node pointers that DeleteSelectedElements later dereferences. The node
  // has to leave that list before it is deleted, or a freed pointer would stay in the multiple
  // selection.
  std::erase(fSelList, n);
  n->Delete();
}

void TWizardForm::TreeSetNodeName(int Group, int Index, const std::string& Name) {
  ui::TTreeNode* group = GroupNode(Group);
  if (group && Index >= 0 && Index < group->Count()) group->Item(Index)->SetText(Name);
}

void TWizardForm::TreeSelectNode(int Group, int Index) {
  ui::TTreeNode* group = GroupNode(Group);
  if (!group) return;
  // An index outside the group selects the group's own node. Passing -1 is therefore a way to ask
  // for the group itself.
  ui::TTreeNode* n = Index >= 0 && Index < group->Count() ? group->Item(Index) : group;
  // Choosing the node again would toggle it in a multiple selection.
  if (ObjectView->Selected() == n) return;
  // The flag marks a selection made by the program for as long as the selection handlers run. The
  // earlier value is put back rather than false, so that a nested call does not end the navigation
  // of the outer one; the catch block does the same when a handler throws.
  const bool was = fPageNavigation;
  fPageNavigation = true;
  try {
    ObjectView->SetSelected(n);
  } catch (...) {
    fPageNavigation = was;
    throw;
  }
  fPageNavigation = was;
  // The page that asked is freed after its handler, back in the event loop;
  // not in one that a new page runs while it is set up on a later request.
  if (!was && !fLeftPages.empty())
    QTimer::singleShot(0, Widget(), [this] {
      if (!fPageNavigation) FreeLeftPages();
    });
}

void TWizardForm::TreeSetChildren(int Group, int Index,
                                  const std::vector<std::pair<std::string, int>>* Children) {
  // Makes the children of an element's node match the given captions and icons. A null list
  // removes all the children, as does an empty one. Nodes that are still needed are kept and
  // rewritten in place: with five children and three wanted, the last two are deleted and the
  // first three stay the same node objects.
  ui::TTreeNode* group = GroupNode(Group);
  if (!group || Index < 0 || Index >= group->Count()) return;
  ui::TTreeNode* n = group->Item(Index);
  ObjectView->BeginUpdate();
  if (!Children) {
    n->DeleteChildren();
  } else {
    const int want = int(Children->size());
    while (n->Count() < want) n->AddChild("");
    while (n->Count() > want) n->Item(n->Count() - 1)->Delete();
    for (int i = 0; i < want; ++i) {
      ui::TTreeNode* c = n->Item(i);
      const auto& [caption, image] = (*Children)[size_t(i)];
      // Caption and icon are set only where they differ, which spares the tree needless change
      // notifications and repaints.
      if (c->Text() != caption) c->SetText(caption);
      if (c->ImageIndex() != image) c->SetImageIndex(image);
    }
  }
  ObjectView->EndUpdate();
}

void TWizardForm::TreeSelectChild(int Index) {
  if (Index < 0) return;
  // Level 2 is an element's node and level 3 one of its children. From a child the index picks a
  // sibling; from an element it picks a child, but only if the node is expanded, so a collapsed
  // node is not opened by this call.
  ui::TTreeNode* sel = ObjectView->Selected();
  if (!sel) return;
  ui::TTreeNode* target = nullptr;
  if (sel->Level() == 3) {
    if (Index < sel->Parent()->Count()) target = sel->Parent()->Item(Index);
  } else if (sel->Level() == 2 && sel->Expanded() && sel->Count() > Index) {
    target = sel->Item(Index);
  }
  if (!target || target == sel) return;
  // The flag tells code reached from the selection change that a child is being chosen by the
  // program. As in TreeSelectNode, the earlier value comes back on both the normal and the
  // exceptional way out.
  const bool was = fSelectingChild;
  fSelectingChild = true;
  try {
    ObjectView->SetSelected(target);
  } catch (...) {
    fSelectingChild = was;
    throw;
  }
  fSelectingChild = was;
}

bool TWizardForm::TreeModifyIcon(int Index, int Child) {
  // Works on the group of the active tab. A negative Child addresses the element's own node,
  // otherwise its child of that index. The icon is asked for by the element's index in both cases.
  // False means that there is no such node.
  ui::TTreeNode* group = GroupNode(fWActiveTab);
  if (!group || Index < 0 || Index >= group->Count()) return false;
  ui::TTreeNode* n = group->Item(Index);
  if (Child >= 0) {
    if (Child >= n->Count()) return false;
    n = n->Item(Child);
  }
  n->SetImageIndex(GetIconIndex(fWActiveTab, Index));
  return true;
}

// ---------------------------------------------------------------- deleting, copying

forms::TDataListForm* TWizardForm::ActiveListForm() const {
  // Null has two meanings for the callers: no valid tab is active, or the active tab's form is not
  // a list page. ObjectViewKeyDown relies on the second for the object page at tab 0.
  if (fWActiveTab < 0 || fWActiveTab >= TabCount()) return nullptr;
  return dynamic_cast<forms::TDataListForm*>(DataFormSet[size_t(fWActiveTab)]);
}

model::TBasicElement* TWizardForm::ElementToCopy() const {
  forms::TDataListForm* page = ActiveListForm();
  return page ? page->cData() : nullptr;
}

void TWizardForm::StartDeleting(model::TBasicElement* Element) {
  // Lets the model drop what refers to an element before the element leaves its list. Bodies,
  // subsystems and graphic objects have routines of their own; for other kinds this does nothing.
  // The element itself is neither taken out of the list nor freed here.
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!mbs || !Element) return;
  if (auto* body = dynamic_cast<model::TBody*>(Element))
    mbs->StartBodyDeleting(body, true);
  else if (auto* subsystem = dynamic_cast<model::TSubsystem*>(Element))
    mbs->StartSubsystemDeleting(subsystem, false);
  else if (Element->BasicElementType == numerics::etGO)
    mbs->StartGODeleting(Element);
}

void TWizardForm::ObjectViewKeyDown(uint16_t& Key, ui::TShiftState) {
  // While a node's caption is being edited the Delete key belongs to the text editor, so it must
  // not delete the element.
  if (Key != ui::VK_DELETE || !HasView() || ObjectView->IsEditing()) return;
  forms::TDataListForm* page = ActiveListForm();
  // ElementDeleting is set further down while the page's own delete handler runs. A second key
  // press that arrives during that time, for example from a message loop inside the handler, is
  // dropped here.
  if (page && page->ElementDeleting) return;
  // A multiple selection goes before the single selected node, and has its own confirmation
  // question.
  if (!fSelList.empty()) {
    DeleteSelectedElements();
    return;
  }
  ui::TTreeNode* n = ObjectView->Selected();
  // A child of the model's own nodes (a curve): the object page deletes it.
  if (!page && n && n->Level() == 3 && fWActiveTab == 0) {
    if (auto* objectPage = dynamic_cast<TObjParamForm*>(DataFormSet[0])) objectPage->ElementDeleteClick(this);
    if (ObjectView->CanFocus()) ObjectView->SetFocus();
    return;
  }
  if (!n || !page || !page->cData() || !page->cData()->CanDelete) return;
  page->ElementDeleting = true;
  // The level decides what goes: at level 2 the page deletes its current element, at level 3 only
  // the child with the node's index. CanDelete of the page's element was tested above for both.
  if (n->Level() == 2)
    page->btnDeleteClick(this);
  else if (n->Level() == 3)
    page->ChildDelete(n->Index());
  if (ObjectView->CanFocus()) ObjectView->SetFocus();
  page->ElementDeleting = false;
}

void TWizardForm::ExplorerDeleteNode() {
  // Goes through the key handler, so that the menu command obeys the same guards and takes the
  // same choices as the Delete key.
  uint16_t key = ui::VK_DELETE;
  ObjectViewKeyDown(key, ui::TShiftState());
}

void TWizardForm::DeleteSelectedElements() {
  // Expects a non-empty fSelList, which ObjectViewKeyDown has checked: the front node determines
  // the group. Any answer but Yes leaves the model and the selection as they are.
  if (base::ShowProgramMessage(base::LocalisedStrings(1137), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                               false) != platform::mrYes)
    return;
  THourglassCursor hourglass;
  // Drawing stops before elements leave the lists, so that the view does not draw a half-changed
  // model. StartDrawing below lets it go on once the tree and the page have been refreshed.
  AllAnimationWindow->Call("StopDrawing");
  ui::TTreeNode* group = fSelList.front()->Parent();
  // The group's index among its siblings is also the tab number and the index into ElementLists. A
  // group outside that range gives a null list, and then no element qualifies for deletion.
  const int g = group ? group->Index() : -1;
  numerics::TOOList* list = g >= 0 && g < TabCount() ? ElementLists[size_t(g)] : nullptr;
  // The group's selected elements, the largest index first. The places of
  // the nodes come from one walk over the group.
  std::unordered_set<const ui::TTreeNode*> chosen;
  for (ui::TTreeNode* n : fSelList)
    if (n->Parent() == group) chosen.insert(n);
  // Only nodes of this group leave the selection. Nodes chosen in other groups stay in fSelList
  // and are not deleted by this call.
  std::erase_if(fSelList, [group](ui::TTreeNode* n) { return n->Parent() == group; });
  // Descending order keeps the remaining indices valid while elements are removed one by one. With
  // 2, 5 and 7 chosen the vector is {7, 5, 2}: once 7 has gone, 5 and 2 still mean the same
  // elements.
  std::vector<int> indices;
  if (group)
    for (int i = group->Count() - 1; i >= 0; --i)
      if (chosen.count(group->Item(i))) indices.push_back(i);
  // The deletable ones, with the undo step that keeps them.
  std::vector<std::pair<int, model::TBasicElement*>> gone;
  for (int i : indices) {
    // Tree nodes and list entries correspond by index. An index past the end of the list, or an
    // element that may not be deleted, is passed over, and that element stays in the model.
    auto* e = list && i < list->Count() ? dynamic_cast<model::TBasicElement*>(list->Get(i)) : nullptr;
    if (e && e->CanDelete) gone.emplace_back(i, e);
  }
  model::TModifyItem* step = nullptr;
  if (!gone.empty() && fWizardProject && fWizardProject->UndoList) {
    const int before = fWizardProject->UndoList->Count();
    AddModifyEvent(model::meList, gone.front().second, nullptr);
    if (fWizardProject->UndoList->Count() > before) {
      step = fWizardProject->UndoList->GetItem(fWizardProject->UndoList->Count() - 1);
      step->cHint = base::LocalisedStrings(1138);
    }
  }
  // Takes ownership of the elements that no undo step keeps. They must outlive the refresh of
  // tree, page and view below, since those may still hold pointers to them; the clear at the end
  // of the function frees them.
  std::vector<std::unique_ptr<model::TBasicElement>> orphans;
  if (ExtractElements(list, gone, step))
    for (auto& [i, e] : gone) orphans.emplace_back(e);
  ReplaceGroupData(g);
  if (g == fWActiveTab) RefreshListPage(g);
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject)) mbs->OnBodyListChanged();
  if (fWizardProject) fWizardProject->SetModified(true);
  ObjectDataModified(true);
  AllAnimationWindow->Call("StartDrawing");
  RepaintView();
  orphans.clear();
}

bool TWizardForm::ExtractElements(numerics::TOOList* List,
                                  const std::vector<std::pair<int, model::TBasicElement*>>& Gone,
                                  model::TModifyItem* Step) {
  // Takes the elements of Gone out of List without freeing them. The result tells the caller who
  // owns them afterwards: true means the caller, false means that Step keeps them for undo. Gone
  // has to be in descending index order and of one kind, as the first entry decides which way is
  // taken.
  if (!List || Gone.empty()) return !Step;
  // A graphic object's references move down with each one that goes: they
  // go one after the other.
  if (Gone.front().second->BasicElementType == numerics::etGO) {
    for (const auto& [i, e] : Gone) {
      // The record is made before StartDeleting, while the object is still in its list and its
      // references are still in place. OnDestroyGO gets the index after the extraction; descending
      // order makes i the object's true place at that moment.
      if (Step) Step->AddToList(model::meDelete, e, nullptr);
      StartDeleting(e);
      List->Extract(e);
      if (fWizardProject) fWizardProject->OnDestroyGO(i);
    }
    return !Step;
  }
  // Bodies let go of what is attached to them all at once; each record
  // keeps its body's connections as they were before any body went. The
  // list is compacted once.
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  // The bodies are collected first, so that the connections of all of them can be read in one go
  // before any of them is detached.
  std::unordered_set<const model::TBody*> bodies;
  for (const auto& [i, e] : Gone)
    if (auto* b = dynamic_cast<model::TBody*>(e)) bodies.insert(b);
  std::unordered_map<const model::TBody*, std::vector<int64_t>> codes;
  if (Step && fWizardProject && !bodies.empty()) codes = fWizardProject->BodyConnectionHandles(bodies);
  std::unordered_set<const TObject*> taken(Gone.size());
  for (const auto& [i, e] : Gone) {
    // The set serves the single pass of ExtractIf below, which asks for each list entry whether it
    // goes. Removing the elements singly would shift the rest of the list once per element.
    taken.insert(e);
    auto* body = dynamic_cast<model::TBody*>(e);
    if (Step)
      Step->AddDeleteToList(e, i, body ? std::move(codes[body])
                                       : fWizardProject ? fWizardProject->UndoConnectionHandles(e)
                                                        : std::vector<int64_t>{});
    // Bodies are skipped here because DetachBodiesOf handles them together after the loop.
    // Detaching one earlier would change the connections that belong in the records of the others.
    if (!body) StartDeleting(e);
  }
  if (mbs) mbs->DetachBodiesOf(bodies, true);
  List->ExtractIf([&taken](TObject* o) { return taken.count(o) > 0; });
  // Without a step to keep them (the model replays its steps) nothing
  // would; they go once the page has let go of them.
  return !Step;
}

void TWizardForm::RefreshListPage(int Group) {
  numerics::TOOList* list = Group >= 0 && Group < TabCount() ? ElementLists[size_t(Group)] : nullptr;
  forms::TDataListForm* page = ActiveListForm();
  if (!list || !page || Group != fWActiveTab) return;
  // Tag holds the index of the list's current element. If the page's element is still in the list,
  // Tag just follows it to its new place; if it has gone, a replacement must be chosen before the
  // page gets the list again.
  const int current = list->IndexOf(page->cData());
  if (current < 0) {
    if (list->Count() == 0) {
      page->ReplaceCurrentData(nullptr);
    } else {
      // The old position is kept as far as possible: with Tag 7 and five elements left, Tag
      // becomes 4 and the last one is shown. The list is not empty here, so the upper bound is at
      // least 0.
      list->Tag = std::clamp(list->Tag, 0, list->Count() - 1);
      page->ReplaceCurrentData(dynamic_cast<model::TBasicElement*>(list->Get(list->Tag)));
    }
  } else {
    list->Tag = current;
  }
  page->ReplaceData(list);
}

void TWizardForm::ExplorerCopyNode() {
  ui::TTreeNode* n = ObjectView->Selected();
  forms::TDataListForm* page = ActiveListForm();
  if (!n || !page || !page->cData()) return;
  // Level 2 copies the page's element, level 3 only the child that the selected node stands for.
  if (n->Level() == 2)
    page->btnCopyClick(this);
  else if (n->Level() == 3)
    page->ChildCopy(n->Index());
  if (ObjectView->CanFocus()) ObjectView->SetFocus();
}

// ---------------------------------------------------------------- reordering, adding

bool TWizardForm::ExplorerAcceptDrop(int From, int To) {
  // Tab 0, the model's own page, takes no drops. For the other tabs the indices are checked here,
  // and the model then decides whether these two elements may change places.
  if (fWActiveTab <= 0 || fWActiveTab >= TabCount() || !fWizardProject) return false;
  numerics::TOOList* list = ElementLists[size_t(fWActiveTab)];
  if (!list || From < 0 || To < 0 || From >= list->Count() || To >= list->Count()) return false;
  return fWizardProject->AcceptExchange(dynamic_cast<model::TBasicElement*>(list->Get(From)),
                                        dynamic_cast<model::TBasicElement*>(list->Get(To)), From, To);
}

bool TWizardForm::ExplorerChangeElementPosition(int From, int To) {
  forms::TDataListForm* page = ActiveListForm();
  numerics::TOOList* list = page ? page->DataList() : nullptr;
  if (!list || From < 0 || To < 0 || From >= list->Count() || To >= list->Count()) return false;
  // The move is one step: undo moves the element back.
  if (fWizardProject && fWizardProject->UndoList && From != To) {
    const int before = fWizardProject->UndoList->Count();
    AddModifyEvent(model::meList, dynamic_cast<model::TBasicElement*>(list->Get(From)), nullptr);
    if (fWizardProject->UndoList->Count() > before) {
      model::TModifyItem* step = fWizardProject->UndoList->GetItem(fWizardProject->UndoList->Count() - 1);
      step->OperationName = base::LocalisedStrings(1408);
      step->DataArray = {From, To};
    }
  }
  // The list is reordered before the page and the tree are brought up to date, because both take
  // the new order from it.
  MoveElement(fWActiveTab, From, To);
  if (fWizardProject) fWizardProject->SetModified(true);
  ObjectDataModified(true);
  // The page's tabs follow the list; the moved element stays chosen.
  list->Tag = To;
  page->ReplaceData(list);
  page->SetActiveData(To);
  list->Tag = list->IndexOf(page->cData());
  TreeSelectNode(fWActiveTab, list->Tag);
  return true;
}

bool TWizardForm::IsMoveStep(const model::TModifyItem& R) {
  // A move step carries {From, To} in DataArray and an empty MList. A step that deletes elements
  // is of the same event kind but has its records in MList, so the count tells the two apart.
  return R.ModifyEvent == model::meList && R.DataArray.size() == 2 && R.OldElement && R.MList &&
         R.MList->Count() == 0;
}

void TWizardForm::MoveElement(int Tab, int From, int To) {
  numerics::TOOList* list = Tab >= 0 && Tab < TabCount() ? ElementLists[size_t(Tab)] : nullptr;
  if (!list || From < 0 || To < 0 || From >= list->Count() || To >= list->Count()) return;
  // The element travels by exchanges of neighbours, so the others keep their order. From 4 to 1 in
  // A B C D E gives A E B C D. Calling it again with From and To swapped restores the old order.
  if (From >= To)
    for (int i = From; i > To; --i) list->Exchange(i - 1, i);
  else
    for (int i = From; i < To; ++i) list->Exchange(i, i + 1);
  if (fWizardProject) {
    // The exchanges are done by now: place To holds the moved element and place From the one that
    // took its old place. The model is told with the elements in their new positions.
    fWizardProject->DoExchange(dynamic_cast<model::TBasicElement*>(list->Get(From)),
                               dynamic_cast<model::TBasicElement*>(list->Get(To)), From, To);
    // IndexInList must equal each graphic object's place in GOList. The numbers are renewed
    // whichever tab's list was reordered.
    for (int i = 0; i < fWizardProject->GOList.Count(); ++i) fWizardProject->GOList[i]->IndexInList = i;
  }
  ReplaceGroupData(Tab);
}

void TWizardForm::AddElementFromMenu(int Index) {
  if (Index < 0) return;
  // Below 1000 the index is the tab alone. From 1000 on it is tab * 1000 + type: 7003 opens tab 7
  // and asks for type 3.
  SetWActiveTab(Index < 1000 ? Index : Index / 1000);
  forms::TDataListForm* page = ActiveListForm();
  if (!page) return;
  page->btnAddClick(nullptr);
  // The type is set after btnAddClick, because it applies to the element that the click has just
  // added and made current.
  if (Index >= 1000) page->SetElementTypeByIndex(Index % 1000);
}

// ---------------------------------------------------------------- appending components

int TWizardForm::DirectComponentAppend(bool FromFile, const std::string& FileName, const std::string& Comment,
                                       bool Paste) {
  // Classifies the first statement of a file or of the clipboard text and, if Paste is set,
  // appends the contents to the model. The result is the code from GetCurrentCommand, or 0 if
  // there is nothing to append. With Paste false, text read by the reader is only classified.
  model::TZQMBSObject* active = ActiveModel();
  if (!active) return 0;
  // A fresh reader over the text to append.
  std::string text;
  auto makeReader = [&]() -> std::unique_ptr<base::TReadUtil> {
    if (!FromFile) return base::TReadUtil::CreateFromString(text);
    return std::make_unique<base::TReadUtil>(FileName);
  };
  if (!FromFile) {
    if (!ui::Clipboard().HasText()) return 0;
    text = ui::Clipboard().AsText();
  } else {
    const std::string ext = AnsiLowerCase(Trim(ExtractFileExt(FileName)));
    if (ext == ".zuv") {
      base::ShowProgramMessage(base::LocalisedStrings(1707), base::mtError, {base::mbOK}, 0, false);
      return 0;
    }
    if (ext == ".zqi") {
      // A file of this kind is read as one whole graphic object and skips both the classification
      // and PasteElement. This branch does its own refresh and returns 0.
      auto* go = new graphics::TGraphicObject(active);
      active->GOList.Add(go);
      // The object has just been added at the end, so its index is the count less one: the fifth
      // object gets 4.
      go->IndexInList = active->GOList.Count() - 1;
      go->ReadFromFile(FileName);
      active->SetModified(true);
      RefreshElementTree();
      ObjectDataModified(true);
      RepaintView();
      active->SetActiveElement(go);
      return 0;
    }
  }
  std::unique_ptr<base::TReadUtil> reader = makeReader();
  if (!reader || !reader->Lines) return 0;
  // The first statement, classified by the active model's keywords.
  std::unique_ptr<TObject> probe(active->ElementClass()->Create(nullptr));
  auto* element = dynamic_cast<base::TReadWriteElement*>(probe.get());
  if (!element) return 0;
  std::string statement;
  const int result = reader->FlagEnd ? 0 : element->GetCurrentCommand(*reader, statement);
  if (result == 0) return 0;
  if (Paste) {
    // The first reader has already consumed the opening statement. Pasting needs a new one that
    // starts at the beginning of the same text or file.
    reader = makeReader();
    PasteElement(reader.get(), Comment);
    if (FromFile) DoFeaturesForAppend(FileName);
    if (onAppendAction) onAppendAction(this);
    active->Refresh(true);
  }
  return result;
}

void TWizardForm::DoFeaturesForAppend(const std::string& FileName) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!mbs) return;
  // The comparison ignores folder, extension and case, so "Buffer_EXTR.zqm" matches "buffer_extr".
  // Any other name leaves the model unchanged.
  const std::string name = AnsiLowerCase(ChangeFileExt(ExtractFileName(FileName), ""));
  static const char* const couplers[] = {"acstd", "acstd_extr", "acstd_extf", "buffer", "buffer_extr", "buffer_extf"};
  if (std::find(std::begin(couplers), std::end(couplers), name) == std::end(couplers)) return;
  auto* carbody = dynamic_cast<model::TBody*>(mbs->GetElementByComment(numerics::etBody, "carbody", false, true));
  if (!carbody) return;
  // Joints that already have a second body are left alone. The loop covers the model's whole joint
  // list, so a joint without a second body is tied to the car body even if it was there before the
  // append.
  for (int i = 0; i < mbs->JointList.Count(); ++i)
    if (model::TJoint* j = mbs->JointList[i]; j && !j->Body2()) j->SetBody2(carbody);
}

// ---------------------------------------------------------------- identifiers

std::vector<model::TIdentifier*> TWizardForm::UnusedIdentifiers() const {
  std::vector<model::TIdentifier*> unused;
  model::TZQCustomObject* m = fWizardProject;
  model::TIdentifierList* list = m ? m->IdentifierList.get() : nullptr;
  if (!list) return unused;
  for (int i = 0; i < list->Count(); ++i) {
    model::TIdentifier* id = list->GetIdentifier(i);
    // An identifier named v0 is left out of the result, whatever its case or surrounding blanks.
    // For the others two tests follow: no other identifier may depend on it, and no element may
    // use it.
    if (!id || AnsiLowerCase(Trim(id->Name())) == "v0") continue;
    std::unique_ptr<TStringList> dependent;
    list->DependenceTest(id, dependent);
    // The dependence test may leave the list null, which counts as no dependents.
    if (dependent && dependent->Count() > 0) continue;
    // Renaming to the same name changes nothing and lists the users.
    std::string protocol;
    model::TElementList users;
    m->ReplaceIdentifiers(id->Name(), id->Name(), protocol, &users);
    if (users.Count() == 0) unused.push_back(id);
  }
  return unused;
}

void TWizardForm::ShowUnusedIdentifiers() {
  if (!fWizardProject) return;
  const std::vector<model::TIdentifier*> unused = UnusedIdentifiers();
  if (unused.empty()) {
    base::ShowProgramMessage(base::LocalisedStrings(1386), base::mtInformation, {base::mbOK}, 0, false);
    return;
  }
  // A check list of their names, each row's object the identifier, opened
  // below the mouse cursor.
  std::unique_ptr<results::TListForm> list = std::make_unique<results::TListForm>(this);
  list->mode = results::_lmNone;
  list->SetCaption(base::LocalisedStrings(1384));
  list->btnAccept->SetCaption(base::LocalisedStrings(1385));
  auto names = std::make_unique<TStringList>();
  for (model::TIdentifier* id : unused) names->AddObject(id->Name(), id);
  list->SetList(std::move(names));
  list->Position = ui::poDesigned;
  const ui::TPoint cursor = ui::Screen().CursorPos();
  int top = cursor.Y + 100;
  // Moves the window up if it would pass the lower edge. With the cursor at 900, a height of 400
  // and a screen of 1080, top goes from 1000 to 680.
  if (top + list->Height() > ui::Screen().Height()) top = ui::Screen().Height() - list->Height();
  list->SetLeft(cursor.X);
  list->SetTop(top);
  if (list->ShowModal() == ui::mrOk) {
    std::vector<int> checked;
    list->GetCheckedArray(checked);
    for (int row : checked) {
      // GetCheckedArray counts rows from 1 and the string list from 0, hence the subtraction.
      auto* id = dynamic_cast<model::TIdentifier*>(list->List()->Objects(row - 1));
      if (!id) continue;
      // If a handler is set it does the whole removal; otherwise the model deletes the identifier
      // itself.
      if (IdentRemove)
        IdentRemove(id);
      else
        fWizardProject->DeleteIdentifier(id);
      fWizardProject->SetModified(true);
      ObjectDataModified(true);
    }
  }
  // The rows still refer to identifiers that may just have been deleted, so the form goes before
  // the identifier window is refreshed.
  list.reset();
  DoRefreshIdentForm();
}

void TWizardForm::AddNewIdentifiers(bool ListClear, bool CanRename,
                                    const std::function<int(const std::string&, const std::string&)>& OnReplace) {
  model::TZQCustomObject* m = fWizardProject;
  model::TIdentifierList* list = m ? m->IdentifierList.get() : nullptr;
  if (!list) return;
  // With nothing new to initialise, the call just shows the model's identifiers and does not mark
  // the model as modified.
  if (list->NewIdentifiers.Count() == 0) {
    ShowModelIdentifiers(*this, m);
    return;
  }
  std::vector<model::TIdentifier*> fresh;
  // The window gets a copy of the pointers, separate from NewIdentifiers itself.
  for (int i = 0; i < list->NewIdentifiers.Count(); ++i) fresh.push_back(list->NewIdentifiers[i]);
  {
    auto window = std::make_unique<model::TNewSymbolsFrm>(this);
    // The pointer gives other code access to the window while it is open. It is cleared on the
    // normal way and on an exception, before the block destroys the window, so it does not dangle.
    NewSymbolsWindow = window.get();
    window->SetCaption("Инициализация численных значений");
    window->SetWizardProject(m);
    window->SetCanRenameSymbols(CanRename);
    window->OnReplaceSymbol = OnReplace;
    window->AssignIdentifiers(fresh);
    try {
      window->ShowModal();
    } catch (...) {
      NewSymbolsWindow = nullptr;
      throw;
    }
    NewSymbolsWindow = nullptr;
  }
  // Without ListClear the identifiers stay in NewIdentifiers, and a later call offers them again.
  if (ListClear) list->NewIdentifiers.Clear();
  m->SetModified(true);
  ShowModelIdentifiers(*this, m);
  if (model::TIdentifierForm* window = EditorIdentifierWindow(*this)) {
    // The window needs one tab more than the list has pages: three pages require four tabs. With
    // fewer it is built anew before a tab is selected.
    if (window->tcIdentifiers->Tabs().Count() < list->Pages.Count() + 1) window->Init();
    window->SelectTab(0);
    if (window->StringGrid->RowCount() > 1) window->StringGrid->SetRow(window->StringGrid->RowCount() - 1);
  }
}

std::string TWizardForm::IdentUserKindText(const model::TBasicElement* E) {
  // The first matching class wins. A class derived from another one in this chain has to be tested
  // before its base, or it would get the base's name. Zero stands for no match, as with a null
  // element.
  int text = 0;
  if (dynamic_cast<const model::TSubsystem*>(E)) text = 699;
  else if (dynamic_cast<const model::TModelGraphicObject*>(E)) text = 700;
  else if (dynamic_cast<const model::TBody*>(E)) text = 701;
  else if (dynamic_cast<const model::TJoint*>(E)) text = 263;
  else if (dynamic_cast<const model::TSTrq*>(E)) text = 1518;
  else if (dynamic_cast<const model::TBFrc*>(E)) text = 703;
  else if (dynamic_cast<const model::TLFrc*>(E)) text = 704;
  else if (dynamic_cast<const model::TContFrc*>(E)) text = 705;
  else if (dynamic_cast<const model::TAFrc*>(E)) text = 706;
  else if (dynamic_cast<const model::TSpecialFrc*>(E)) text = 707;
  else if (dynamic_cast<const model::TZQVariable*>(E)) text = 131;
  else if (dynamic_cast<const model::TZQCurve*>(E)) text = 10021;
  else if (dynamic_cast<const model::TConnection*>(E)) text = 708;
  return text ? base::LocalisedStrings(text) : std::string("Unknown type");
}

void TWizardForm::ShowIdentInfo(TObject* Sender) {
  model::TZQCustomObject* m = fWizardProject;
  auto* ident = dynamic_cast<model::TIdentifier*>(Sender);
  auto* variable = dynamic_cast<model::TZQVariable*>(Sender);
  if (!m || (!ident && !variable)) return;
  const std::string name = ident ? ident->Name() : variable->Name();
  std::string protocol;
  model::TElementList users;
  // As in UnusedIdentifiers, replacing a name by itself only collects the elements that use it.
  m->ReplaceIdentifiers(name, name, protocol, &users);
  if (users.Count() == 0) {
    std::string text = base::LocalisedStrings(1386);
    std::unique_ptr<TStringList> dependent;
    // No element uses the name, but other identifiers or variables may still be defined through
    // it. The two kinds of sender have separate tests; names found are listed in the message.
    if (ident && m->IdentifierList)
      m->IdentifierList->DependenceTest(ident, dependent);
    else if (variable)
      m->DependenceVarTest(variable, dependent);
    if (dependent && dependent->Count() > 0) {
      std::string names;
      for (int i = 0; i < dependent->Count(); ++i) names += (i ? ", " : "") + (*dependent)[i];
      text += ".\n\r\n\r" + StringReplaceAll(base::LocalisedStrings(1387), "%s", names);
    }
    base::ShowProgramMessage(text, base::mtInformation, {base::mbOK}, 0, false);
    return;
  }
  // The first entry is the name itself with a null element, a heading for the users below it. The
  // drop-down's selection handler ignores entries without an element.
  std::vector<std::pair<std::string, model::TBasicElement*>> entries{{name, nullptr}};
  for (int i = 0; i < users.Count(); ++i)
    if (model::TBasicElement* e = users[i]) entries.emplace_back(IdentUserKindText(e) + "-->" + e->Name() + "#", e);
  if (OnShowIdentUses)
    OnShowIdentUses(entries);
  else
    ShowIdentUsesDropDown(entries);
}

void TWizardForm::ShowIdentUsesDropDown(const std::vector<std::pair<std::string, model::TBasicElement*>>& Entries) {
  // At most one drop-down exists at a time. Deleting the old one runs its destroy handler, which
  // clears the member; deleting null does nothing.
  delete ElemListForm;
  auto* list = new TStringList;
  for (const auto& [text, element] : Entries) list->AddObject(text, element);
  ElemListForm = new forms::TElemListFrm(this);
  ElemListForm->OnSelectElement = [this](TObject* Sender, bool& ShouldClose) {
    auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
    ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
    // Data is an untyped pointer, so it is first read back as TObject and then checked for an
    // element. The heading has null here and leaves the window open.
    auto* element = node ? dynamic_cast<model::TBasicElement*>(static_cast<TObject*>(node->Data)) : nullptr;
    auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
    if (!element || !mbs) return;
    platform::ProcessMessages();
    mbs->SetActiveElement(element);
    platform::ProcessMessages();
    ShouldClose = true;
  };
  // The form may also be destroyed by its own closing. Clearing the member then keeps the next
  // call from deleting it a second time.
  ElemListForm->OnListFormDestroy = [this](TObject*) { ElemListForm = nullptr; };
  // The drop-down frees the list once the tree is built.
  ElemListForm->SetElemList(list, true);
  const ui::TPoint at = ui::Screen().CursorPos();
  ElemListForm->SetClientWidth(350);
  ElemListForm->SetPosition(at.X, at.Y);
  ElemListForm->SetTop(at.Y);
  // Near the lower edge the height shrinks to what is left below the cursor, but not below 40: at
  // 900 on a screen of 1080 it is 180, at 1060 it is 40.
  if (at.Y + ElemListForm->Height() > ui::Screen().Height())
    ElemListForm->SetClientHeight(std::max(40, ui::Screen().Height() - std::max(0, at.Y)));
  // The position is set again because the size may have changed since the first time.
  ElemListForm->SetPosition(at.X, at.Y);
  ElemListForm->Show();
}

}  // namespace zq::shell
