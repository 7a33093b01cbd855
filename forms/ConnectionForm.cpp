// The connection page: external elements of included sub-models, the
// points of the including model they hang from, their assignment and
// removal.

#include "forms/ConnectionForm.h"

#include <QCursor>
#include <array>

#include "base/Messages.h"
#include "expr/Interpreter.h"
#include "forms/ElemListFrm.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/Identifiers.h"
#include "model/forces/AppliedForce.h"
#include "model/joints/Joint.h"
#include "model/object/Connections.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

// The identifiers are gathered by the point's owner, because the point's expressions refer to
// names of that model. A missing point, owner, target or target list gives false, and so does a
// point that already belongs to Target. Callers use true as the signal to refresh the editor's
// identifier list.
bool CopyPointIdentifiers(model::TZQ3DPoint* Point, model::TZQCustomObject* Target) {
  model::TZQCustomObject* source = Point ? Point->ElOwner() : nullptr;
  if (!source || !Target || source == Target || !Target->IdentifierList) return false;
  model::TIdentifierList used;
  source->GetIdentifiersFromElement(used, Point);
  bool added = false;
  for (int i = 0; i < used.Count(); ++i) {
    model::TIdentifier* id = used.GetIdentifier(i);
    // A name that Target already has keeps Target's own expression and value, even when they
    // differ from those of the point's model.
    if (!id || Target->IdentifierList->FindByName(id->Name())) continue;
    // A copy: the point's own model keeps its identifier.
    Target->IdentifierList->AddIdentifierExpression(id->Name(), id->Expression(), id->comment, false);
    // The identifier is looked up again after the insertion, since its value is set separately
    // from its expression, and only for numerical ones.
    if (model::TIdentifier* made = Target->IdentifierList->FindByName(id->Name()); made && id->Numerical())
      made->SetValue(id->Value());
    added = true;
  }
  return added;
}

namespace {

// Whether an element takes only connection points whose coordinates are
// constants of their own model.
bool NeedsConstantPoint(const model::TBiLinkElement* Element) {
  // The answer decides whether AssignPoint checks the coordinates and may ask for numbers in their
  // place. Other link elements take expressions as they are.
  return dynamic_cast<const model::TJoint*>(Element) || dynamic_cast<const model::TAFrc*>(Element);
}

}  // namespace

TConnectionForm::TConnectionForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("ConnectionForm");
  SetBounds(0, 0, 420, 360);
  ExtElementList = controls::Make<ui::TCheckListBox>(this, PanelData, "ExtElementList");
  ExtElementList->SetAlign(ui::alClient);
  ExtElementList->HelpContext = 4016;
  ExtElementList->ShowHint = true;
  ExtElementList->OnClickCheck = [this](TObject* s) { Guarded([&] { ExtElementListClickCheck(s); }); };
  ExtElementList->OnClick = [this](TObject* s) { Guarded([&] { ExtElementListClick(s); }); };
  // A double click passes the list as Sender, not miAssignToAll, so it assigns to the current
  // entry alone, as Enter does.
  ExtElementList->OnDblClick = [this](TObject* s) { Guarded([&] { itAssignPointClick(s); }); };
  ExtElementList->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { ExtElementListKeyDown(s, k, sh); });
  };
  ExtElementList->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Guarded([&] { ExtElementListMouseDown(s, b, sh, x, y); });
  };
  ExtElementList->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) {
    Guarded([&] { ExtElementListMouseMove(s, sh, x, y); });
  };
  puConnection = new ui::TPopupMenu(this);
  puConnection->SetName("puConnection");
  itAssignPoint = puConnection->Items()->AddItem("Назначить точку", [this](TObject* s) { Guarded([&] { itAssignPointClick(s); }); });
  itAssignPoint->SetName("itAssignPoint");
  miAssignToAll = puConnection->Items()->AddItem("Назначить всем", [this](TObject* s) { Guarded([&] { itAssignPointClick(s); }); });
  miAssignToAll->SetName("miAssignToAll");
  miAssignToAll->Tag = 1;
  DrawObjectType = awtObject;
  // FormClose runs while the form is still whole, so that the elements and the view let go of it
  // before the form is marked as being destroyed.
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    Action = ui::caFree;
    FormClose();
    SetDestroying(true);
  };
}

// The point choice is deleted before ConnectionPointList because its tree was filled from that
// list. Its destroy handler writes to members of this form, which still exist here.
TConnectionForm::~TConnectionForm() {
  MarkDestroying();
  fDestroying = true;
  delete ElemListForm;
  ElemListForm = nullptr;
  ReleaseView();
  ConnectionPointList.reset();
}

model::TZQMBSObject* TConnectionForm::Model() const { return dynamic_cast<model::TZQMBSObject*>(fData); }

// Connections are matched by element identity and the first match wins. AssignPoint asks here
// before it creates a connection, which keeps an element from getting a second one.
model::TConnection* TConnectionForm::ConnectionOf(model::TBiLinkElement* Element) const {
  model::TZQMBSObject* m = Model();
  if (!m || !Element) return nullptr;
  for (int i = 0; i < m->ConnList.Count(); ++i)
    if (auto* c = dynamic_cast<model::TConnection*>(m->ConnList[i]); c && c->Element() == Element) return c;
  return nullptr;
}

std::vector<model::TBiLinkElement*> TConnectionForm::ListedElements() const {
  std::vector<model::TBiLinkElement*> list;
  model::TZQMBSObject* m = Model();
  if (!m) return list;
  const int n = m->ElementCount(numerics::etExternal, true, true);
  for (int i = 0; i < n; ++i) {
    auto* e = dynamic_cast<model::TBiLinkElement*>(m->GetElement(i, numerics::etExternal, true));
    // Elements owned directly by the model are skipped, so the page is left with those of its
    // sub-models.
    if (!e || e->ElOwner() == m) continue;
    if (!e->Connected() || ConnectionOf(e)) list.push_back(e);
  }
  return list;
}

// An unconnected element shows its name alone. With name "j1", body "B" and comment "pin" the text
// starts "j1-->B pin", followed directly by the point's own text. A point whose parent is not a
// body leaves the place after the arrow empty.
std::string TConnectionForm::EntryText(model::TBiLinkElement* Element, const std::string& Comment) const {
  model::TZQMBSObject* m = Model();
  std::string text = m ? m->GetElementFullName(Element, false) : Element->Name();
  model::TZQ3DPoint* p = Element->ExtConnectionPoint();
  if (!p) return text;
  auto* body = dynamic_cast<model::TBody*>(p->Parent());
  text += "-->" + (body && m ? m->GetBodyFullName(body) : std::string());
  if (!Comment.empty()) text += " " + Comment;
  return text + p->StringPoint();
}

void TConnectionForm::ShowEntry(int Index, const std::string& Comment) {
  if (Index < 0 || Index >= int(ExtList.size())) return;
  model::TBiLinkElement* e = ExtList[size_t(Index)];
  // fChecking makes ExtElementListClickCheck ignore changes made by the form itself. Otherwise a
  // half-updated row could be taken for the user clearing a check box and its connection removed.
  fChecking = true;
  ExtElementList->Items().Put(Index, EntryText(e, Comment));
  ExtElementList->SetChecked(Index, e->ExtConnectionPoint() != nullptr);
  fChecking = false;
}

// Binding starts from nothing: rows, comments, selection and point list are dropped before the new
// model is read, so data that is not a TZQMBSObject leaves an empty page. ExtList, fComments and
// the rows of the check list are then filled in step, and the same index must mean the same
// element in all three.
void TConnectionForm::SetCurrentData(model::TBasicElement* Value) {
  // The page of an editor shows the editor's model.
  if (!Value && fWizardForm) Value = fWizardForm->EditedModel();
  TDataForm::SetCurrentData(Value);
  fChecking = true;
  ExtElementList->Items().Clear();
  fChecking = false;
  ExtList.clear();
  fComments.clear();
  SelectedItem = -1;
  OldItemIndex = -1;
  AssignToAllMode = false;
  ConnectionPointList.reset();
  model::TZQMBSObject* m = Model();
  if (!m) return;
  if (fWizardForm) {
    IEditorHost* host = fWizardForm;
    // The form passes itself as the installer, which lets ReleaseView tell later whether the
    // view's handler is still its own.
    host->SetOnSelectPoint([this](TObject* Picked) { Guarded([&] { PointPicked(Picked); }); }, this);
    host->SetConnectionMode(!host->GetDrawFull());
    // The lambda captures the host and not the form, and repeats the rule of the line above
    // whenever the draw mode changes. ReleaseView removes it.
    host->SetOnDrawModeChanged([host] { host->SetConnectionMode(!host->GetDrawFull()); });
    host->SetDrawnObject(m);
  }
  for (model::TBiLinkElement* e : ListedElements()) {
    ExtList.push_back(e);
    fComments.emplace_back();
    fChecking = true;
    ExtElementList->Items().Add(EntryText(e, ""));
    ExtElementList->SetChecked(int(ExtList.size()) - 1, e->ExtConnectionPoint() != nullptr);
    fChecking = false;
    // The handler captures this form, so FormClose has to clear it on the same elements before the
    // form goes away.
    e->OnSelect = [this](model::TBasicElement* Sender) { SelectByMouse(Sender); };
  }
  ConnectionPointList = m->GetElementNameList(numerics::etBodyPoints, false, true, true);
}

void TConnectionForm::RefreshConnections() {
  const std::vector<model::TBiLinkElement*> listed = ListedElements();
  // The number of rows does not change here. Rows are paired with the fresh list by position, up
  // to the shorter of the two lengths, and each keeps its stored comment.
  for (size_t k = 0; k < listed.size() && k < ExtList.size(); ++k) {
    ExtList[k] = listed[k];
    ShowEntry(int(k), fComments[k]);
  }
}

void TConnectionForm::SelectByMouse(model::TBasicElement* Element) {
  for (size_t i = 0; i < ExtList.size(); ++i)
    if (ExtList[i] == Element) {
      // An entry that is already selected is left alone, which also ends the round trip when
      // selecting an entry marks its element and the element reports back.
      if (SelectedItem == int(i)) return;
      ExtElementList->SetItemIndex(int(i));
      // The click handler is called directly to move the highlight in the scene. If setting the
      // index has already raised a click, this call finds SelectedItem equal to the row and does
      // nothing.
      ExtElementListClick(ExtElementList);
      return;
    }
}

// ---------------------------------------------------------------- assigning

bool TConnectionForm::AssignPoint(model::TBiLinkElement* Element, model::TZQ3DPoint* Point, bool Repaint) {
  // The steps are: get constant coordinates if the element needs them, find or create the
  // connection, set its point, refresh the entry and the element, then restore the coordinates.
  // Nothing is changed before the user's answer, so false means that model and point are as they
  // were.
  model::TZQMBSObject* m = Model();
  if (!m || !Element || !Point) return false;
  std::array<std::string, 3> kept{};
  bool replaced = false;
  if (NeedsConstantPoint(Element)) {
    std::string failed;
    // All three coordinates are tested before asking, so that one message names every failing one:
    // if x is "a" and z is "b+1", the text gets "a, b+1".
    for (int i = 1; i <= 3; ++i)
      if (!CheckDataFormExpression(Point->GetPoint(i), base::etAdvancedConst, Point->ElOwner(), nullptr, false))
        failed += (failed.empty() ? "" : ", ") + Point->GetPoint(i);
    if (!failed.empty()) {
      const int answer = base::ShowProgramMessage(expr::LocalisedText(870, failed), base::mtConfirmation,
                                                  {base::mbYes, base::mbNo}, 0, false);
      if (answer != platform::mrYes) return false;
      // The numeric position is read once before the first overwrite, so the three numbers come
      // from the same state of the point.
      const numerics::TVector3 v = Point->Value();
      for (int i = 1; i <= 3; ++i) {
        kept[size_t(i - 1)] = Point->GetPoint(i);
        Point->SetPoint(i, FloatToStrGeneral(v[i], 6));
      }
      replaced = true;
    }
  }
  // An element that is already connected keeps its connection object and merely gets another
  // point. The add event is recorded for a new connection only.
  model::TConnection* c = ConnectionOf(Element);
  if (!c) {
    c = new model::TConnection(m);
    m->ConnList.Add(c);
    c->SetElement(Element);
    if (fWizardForm) fWizardForm->AddModifyEvent(model::meAdd, c, nullptr);
    m->SetModified(true);
  }
  c->SetPoint(Point);
  for (size_t i = 0; i < ExtList.size(); ++i)
    if (ExtList[i] == Element) {
      fComments[i] = Point->comment;
      ShowEntry(int(i), Point->comment);
    }
  m->TreeModified = true;
  Element->Refresh();
  m->SetModified(true);
  if (fWizardForm) fWizardForm->ObjectDataModified(true);
  // The numbers stood in the point only while the connection took it and the element was
  // refreshed. The point belongs to its own model, so its expressions are put back before the view
  // is repainted.
  if (replaced)
    for (int i = 1; i <= 3; ++i) Point->SetPoint(i, kept[size_t(i - 1)]);
  if (Repaint && fWizardForm) fWizardForm->RepaintView();
  return true;
}

void TConnectionForm::PointPicked(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  const int item = ExtElementList->ItemIndex();
  // A pick that is not a point, or one made with no current row, is ignored.
  if (!point || item < 0 || item >= int(ExtList.size())) return;
  // Identifiers are copied before the assignment, so that names used in the point's coordinates
  // exist in this model when the connection is made.
  if (CopyPointIdentifiers(point, Model()) && fWizardForm) fWizardForm->RefreshIdentifierList();
  AssignPoint(ExtList[size_t(item)], point, true);
}

void TConnectionForm::itAssignPointClick(TObject* Sender) {
  AssignToAllMode = Sender == miAssignToAll;
  // An earlier point choice is removed first. Its destroy handler resets ElemListForm and
  // PointChoiceMode, so both are set after this line; the other order could lose the new values.
  delete ElemListForm;
  ElemListForm = new TElemListFrm(this);
  ElemListForm->SetElemList(ConnectionPointList.get(), false);
  ElemListForm->SetWidth(ExtElementList->Width() - 2);
  ElemListForm->SetHeight(ExtElementList->Height());
  const ui::TPoint at = ExtElementList->ClientToScreen({0, 0});
  ElemListForm->SetPosition(at.X, at.Y);
  ElemListForm->OnSelectElement = [this](TObject* s, bool& close) { Guarded([&] { PointChosen(s, close); }); };
  ElemListForm->OnListFormDestroy = [this](TObject*) {
    ElemListForm = nullptr;
    PointChoiceMode = false;
  };
  PointChoiceMode = true;
  ElemListForm->Show();
}

// A node without a point, such as a branch, returns with ShouldClose untouched, and the user can
// go on looking through the tree.
void TConnectionForm::PointChosen(TObject* Sender, bool& ShouldClose) {
  auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
  ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
  auto* point = node ? dynamic_cast<model::TZQ3DPoint*>(static_cast<TObject*>(node->Data)) : nullptr;
  if (!point) return;
  ShouldClose = true;
  if (AssignToAllMode) {
    // One copy serves all entries, as they share the point. The loop assigns without repainting,
    // and the model refresh and repaint follow once at the end.
    if (CopyPointIdentifiers(point, Model()) && fWizardForm) fWizardForm->RefreshIdentifierList();
    for (size_t i = 0; i < ExtList.size(); ++i)
      if (!ExtElementList->Checked(int(i))) AssignPoint(ExtList[i], point, false);
    if (model::TZQMBSObject* m = Model()) m->Refresh(true);
    if (fWizardForm) fWizardForm->RepaintView();
  } else {
    PointPicked(point);
  }
}

// ---------------------------------------------------------------- removing

void TConnectionForm::ExtElementListClickCheck(TObject*) {
  if (fChecking) return;
  model::TZQMBSObject* m = Model();
  if (!m) return;
  // The handler is not told which row was clicked, so it compares each check mark with the
  // element's real state and acts on the differences.
  for (size_t i = 0; i < ExtList.size(); ++i) {
    model::TBiLinkElement* e = ExtList[i];
    const bool checked = ExtElementList->Checked(int(i));
    const bool connected = e->ExtConnectionPoint() != nullptr;
    if (checked == connected) continue;
    if (!connected) {
      // Points are assigned through the point choice only.
      ShowEntry(int(i), fComments[i]);
      continue;
    }
    if (model::TConnection* c = ConnectionOf(e)) {
      // The removed connection lives on in its undo step, which takes its
      // place in the list first.
      if (fWizardForm) fWizardForm->AddModifyEvent(model::meDelete, c, nullptr);
      m->ConnList.Extract(c);
      m->SetModified(true);
    }
    // The element is detached after its connection has left ConnList, and the entry is redrawn
    // after that, because its text and check mark are read from the element's point.
    e->SetExtConnectionPoint(nullptr);
    fComments[i].clear();
    ShowEntry(int(i), "");
    m->TreeModified = true;
    e->Refresh();
    m->SetModified(true);
    if (fWizardForm) {
      fWizardForm->ObjectDataModified(true);
      fWizardForm->RepaintView();
    }
  }
}

// ---------------------------------------------------------------- selection and hints

void TConnectionForm::ExtElementListClick(TObject*) {
  // While the point choice is open the highlighted element stays as it is.
  if (PointChoiceMode) return;
  const int item = ExtElementList->ItemIndex();
  if (item < 0 || item == SelectedItem || item >= int(ExtList.size())) return;
  // The old element is deselected before SelectedItem moves on, since the index is the sole record
  // of which one is highlighted. The range check covers an index that no longer fits ExtList.
  if (SelectedItem >= 0 && SelectedItem < int(ExtList.size())) ExtList[size_t(SelectedItem)]->SetSelected(false);
  SelectedItem = item;
  ExtList[size_t(item)]->SetSelected(true);
  if (fWizardForm) fWizardForm->RepaintView();
}

void TConnectionForm::ExtElementListKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  if (Key != ui::VK_RETURN || ExtElementList->ItemIndex() < 0) return;
  // Zeroing the key marks Enter as handled, so it is not processed further.
  Key = 0;
  itAssignPointClick(Sender);
}

void TConnectionForm::ExtElementListMouseDown(TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
  if (Button != ui::mbRight || ExtElementList->ItemIndex() < 0) return;
  if (OnPopupMenu)
    OnPopupMenu(puConnection);
  else
    puConnection->Popup(QCursor::pos().x(), QCursor::pos().y());
}

void TConnectionForm::ExtElementListMouseMove(TObject*, ui::TShiftState, int X, int Y) {
  const int item = ExtElementList->ItemAtPos({X, Y});
  if (item >= 0) {
    // The hint is set again only when the pointer reaches another row. Leaving the rows clears
    // both hint and index, so coming back to the same row shows it again.
    if (item != OldItemIndex) {
      OldItemIndex = item;
      ExtElementList->SetHint(ExtElementList->Items()[item]);
    }
  } else if (!ExtElementList->Hint().empty()) {
    ExtElementList->SetHint("");
    OldItemIndex = -1;
  }
}

// ---------------------------------------------------------------- closing

void TConnectionForm::ReleaseView() {
  if (!fWizardForm) return;
  // If an owner up the chain is being destroyed, the editor may be going down with it, so its view
  // is not touched.
  for (ui::TComponent* o = Owner(); o; o = o->Owner())
    if (o->ComponentState().Contains(ui::csDestroying)) return;
  // Another page may have installed its own point handler since; that one must stay.
  if (fWizardForm->OnSelectPointInstaller() == static_cast<const void*>(this)) fWizardForm->SetOnSelectPoint({}, nullptr);
  fWizardForm->SetConnectionMode(false);
  fWizardForm->SetOnDrawModeChanged(nullptr);
}

void TConnectionForm::FormClose() {
  // Highlights and handlers are removed while ExtList still names the elements. Once the list is
  // cleared they could not be reached from here.
  for (model::TBiLinkElement* e : ExtList) {
    e->SetSelected(false);
    e->OnSelect = nullptr;
  }
  ReleaseView();
  ConnectionPointList.reset();
  fChecking = true;
  ExtElementList->Items().Clear();
  fChecking = false;
  ExtList.clear();
}

}  // namespace zq::forms
