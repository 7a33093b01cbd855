// The parts page of the body form: which parts of a model built from a CAD
// assembly make up the edited body. Ticks wait in the list; Accept regroups
// the parts among the bodies as one undo step, Cancel puts the ticks back.

#include <QGuiApplication>
#include <QListWidget>
#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "cad/data/CadAssembly.h"
#include "cad/data/CadPart.h"
#include "cad/object/CadObject.h"
#include "forms/bodies/BodyForm.h"
#include "forms/bodies/RigidBodyForm.h"
#include "forms/joints/FormControls.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "platform/Application.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"

namespace zq::forms {

using controls::Make;
using controls::MakeCaptioned;
using model::TBody;

namespace {

// Tree group numbers passed to TreeRebuildGroup and TreeSelectNode; they have to agree with the
// groups BodyFormGroupOfType returns.
constexpr int GraphicObjectsGroup = 2;
constexpr int BodiesGroup = 3;
constexpr int JointsGroup = 4;
// What the 3D view draws: a body, or the part set of the parts page.
constexpr int DrawBody = 2;
// Paired with SetPartSet in PageControl1Change: the draw type and the part set are switched
// together when the parts page is entered or left.
constexpr int DrawPartSet = 14;

// Membership is by pointer, not by name. A null body holds nothing, so with no body an unticked
// row counts as unchanged.
bool Holds(const TBody* Body, const TObject* Part) {
  return Body && std::find(Body->Parts.begin(), Body->Parts.end(), Part) != Body->Parts.end();
}

// Reads the keyboard when the view reports the pick, because the pick callback itself carries only
// the picked object.
bool AltHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

// Every part of an assembly and of its sub-assemblies.
std::vector<TObject*> AssemblyParts(const cad::TAssembly& A) {
  std::vector<TObject*> parts;
  // Positions where GetPart yields null are skipped, so callers get a list without null entries.
  for (int i = 0; i < A.Count(); ++i)
    if (TObject* p = A.GetPart(i)) parts.push_back(p);
  return parts;
}

}  // namespace

// Builds the controls of the page and wires them. The button and menu handlers are the same
// methods, so both routes behave alike. The two closing calls need the buttons to exist already:
// the page starts with nothing to accept and with group checking on.
void TBodyForm::CreatePartsPage() {
  PanelPartButtons = Make<ui::TPanel>(this, tsParts, "PanelPartButtons");
  PanelPartButtons->SetCaption("");
  PanelPartButtons->SetBevelOuter(ui::bvNone);
  PanelPartButtons->SetAlign(ui::alTop);
  PanelPartButtons->SetHeight(30);
  btnAcceptParts = MakeCaptioned<ui::TButton>(this, PanelPartButtons, "btnAcceptParts", "Принять",
                                              "Принять изменение списка деталей", 4, 3, 80, 24);
  btnAcceptParts->OnClick = [this](TObject* s) { Guarded([&] { btnAcceptPartsClick(s); }); };
  btnSkipParts = MakeCaptioned<ui::TButton>(this, PanelPartButtons, "btnSkipParts", "Отменить", "", 88, 3, 80, 24);
  btnSkipParts->OnClick = [this](TObject* s) { Guarded([&] { btnSkipPartsClick(s); }); };
  btnGroupChecking = MakeCaptioned<ui::TSpeedButton>(this, PanelPartButtons, "btnGroupChecking", "G",
                                                     "Групповое включение деталей", 176, 3, 26, 24);
  // A speed button stays down only as part of a non-zero group, and a group of one can be released
  // again only with AllowAllUp. Together they make this a toggle.
  btnGroupChecking->AllowAllUp = true;
  btnGroupChecking->GroupIndex = 1;
  // The click flips the flag, and SetGroupChecking then sets the button from it, so the flag
  // decides the state and not the button.
  btnGroupChecking->OnClick = [this](TObject*) { Guarded([&] { SetGroupChecking(!fGroupChecking); }); };
  clbPartList = Make<base::TZQCheckListBox>(this, tsParts, "clbPartList");
  clbPartList->SetAlign(ui::alClient);
  clbPartList->SetMultiSelect(true);
  clbPartList->OnClickCheck = [this](TObject* s) { Guarded([&] { clbPartListClickCheck(s); }); };
  clbPartList->OnKeyDown = [this](TObject* s, uint16_t& Key, ui::TShiftState Shift) {
    Guarded([&] { clbPartListKeyDown(s, Key, Shift); });
  };
  // Selecting rows changes only how ticked parts are marked, so the view is redrawn only if a Tag
  // really changed and it is not drawing the full model.
  clbPartList->OnClick = [this](TObject*) {
    Guarded([&] {
      if (SyncPartSelection() && fWizardForm && !fWizardForm->GetDrawFull()) fWizardForm->RepaintView();
    });
  };

  puAddParts = new ui::TPopupMenu(this);
  puAddParts->SetName("puAddParts");
  ui::TMenuItem* root = puAddParts->Items();
  auto add = [&](const char* Name, const char* Caption, void (TBodyForm::*Handler)(TObject*)) {
    // Handler is captured by value because the item's callback outlives this call; the local add
    // itself is captured by nobody.
    ui::TMenuItem* mi = root->AddItem(Caption, [this, Handler](TObject* s) { Guarded([&] { (this->*Handler)(s); }); });
    mi->SetName(Name);
    return mi;
  };
  miShowFirstChecked = add("miShowFirstChecked", "Показать первую выделенную деталь", &TBodyForm::miShowFirstCheckedClick);
  miCheckAll = add("miCheckAll", "Выделить все", &TBodyForm::miCheckAllClick);
  miUncheckAll = add("miUncheckAll", "Сбросить выделение", &TBodyForm::miCheckAllClick);
  // Both check items share miCheckAllClick, which tells them apart by this Tag: 1 clears, the
  // default 0 ticks.
  miUncheckAll->Tag = 1;
  miAcceptParts = add("miAcceptParts", "Принять", &TBodyForm::btnAcceptPartsClick);
  miSkipParts = add("miSkipParts", "Отменить", &TBodyForm::btnSkipPartsClick);
  // Has no handler of its own; puAddPartsPopup refills its children each time the menu opens.
  miSubAssembly = root->AddItem("Все детали из подсборки");
  miSubAssembly->SetName("miSubAssembly");
  miGotoPartGO = add("miGotoPartGO", "Перейти к ГО детали", &TBodyForm::miGotoPartGOClick);
  miSortByName = add("miSortByName", "Сортировать по имени", &TBodyForm::miSortByNameClick);
  miCopyColor = add("miCopyColor", "Назначить всем цвет выделенной детали", &TBodyForm::miCopyColorClick);
  miLostParts = add("miLostParts", "Детали, не влюченные в тела", &TBodyForm::miLostPartsClick);
  miGotoPartBody = add("miGotoPartBody", "Перейти к телу, содержащему деталь", &TBodyForm::miGotoPartBodyClick);
  clbPartList->SetPopupMenu(puAddParts);
  puAddParts->OnPopup = [this](TObject*) {
    Guarded([&] {
      // The cursor position is global, while the row lookup works in the coordinates of the list's
      // viewport, so it is mapped first. The row is fixed here because the cursor has moved by the
      // time an item is clicked.
      const QPoint at = clbPartList->List()->viewport()->mapFromGlobal(QCursor::pos());
      puAddPartsPopup(clbPartList->ItemAtPos(ui::TPoint{at.x(), at.y()}));
    });
  };
  PageControl1->OnChange = [this](TObject* s) { Guarded([&] { PageControl1Change(s); }); };
  SetPartButtons(false);
  SetGroupChecking(true);
}

// Null both without a body and when the body's owner is not a CAD model. The other methods of the
// page use this to do nothing for ordinary models.
cad::TZQCADObject* TBodyForm::CadObject() const {
  return Body() ? dynamic_cast<cad::TZQCADObject*>(Body()->ElOwner()) : nullptr;
}

// A row is not a part index: it goes through PartIndices, which holds the display order. With
// PartIndices {2, 0, 1}, row 0 is m->Parts[2]. Code that reorders the rows must reorder
// PartIndices with them.
cad::TPart* TBodyForm::GetPart(int Row) const {
  cad::TZQCADObject* m = CadObject();
  if (!m || Row < 0 || Row >= int(PartIndices.size())) return nullptr;
  const int i = PartIndices[size_t(Row)];
  // Checked again against the model, since a stored index may lie beyond the parts the model has
  // now.
  return i >= 0 && i < m->Parts.Count() ? m->Parts[i] : nullptr;
}

int TBodyForm::LostPartsCount() const {
  cad::TZQCADObject* m = CadObject();
  int n = 0;
  if (m)
    for (int i = 0; i < m->Parts.Count(); ++i)
      if (!m->GetBodyForPart(m->Parts[i])) ++n;
  return n;
}

// Compares each tick with the body's actual parts, so ticking a row and clearing it again counts
// as no change. Rows without a part are ignored.
bool TBodyForm::PartListUnchanged() const {
  // While the form is being destroyed the list is not touched and no change is reported.
  if (fDestroying) return true;
  for (int row = 0; row < clbPartList->Items().Count(); ++row)
    if (cad::TPart* p = GetPart(row); p && clbPartList->Checked(row) != Holds(Body(), p)) return false;
  return true;
}

void TBodyForm::SetGroupChecking(bool Value) {
  fGroupChecking = Value;
  btnGroupChecking->SetDown(Value);
}

void TBodyForm::SetPartButtons(bool Enabled) {
  btnAcceptParts->SetEnabled(Enabled);
  btnSkipParts->SetEnabled(Enabled);
}

// Brings the page in line with the current body: the tab is hidden without a CAD model, missing
// rows are added and every tick is set from the body's parts. Ticks not yet accepted are lost,
// which is what btnSkipPartsClick relies on.
void TBodyForm::ShowParts() {
  cad::TZQCADObject* m = CadObject();
  tsParts->SetTabVisible(m != nullptr);
  if (!m) return;
  SetPartButtons(false);
  // ListOperation makes clbPartListClickCheck ignore ticks set by code. The former value is
  // restored instead of false, so a caller that had already set it keeps its protection.
  const bool was = ListOperation;
  ListOperation = true;
  // The model order is laid down only for a list that is still empty; later calls keep the order
  // miSortByNameClick left.
  if (PartIndices.empty() && clbPartList->Items().Count() == 0)
    for (int i = 0; i < m->Parts.Count(); ++i) PartIndices.push_back(i);
  // Parts the list does not show yet (the model read more) join at its end.
  for (int i = 0; i < m->Parts.Count(); ++i) {
    cad::TPart* p = m->Parts[i];
    if (clbPartList->Items().IndexOfObject(p) >= 0) continue;
    // On the first fill PartIndices is already complete, so nothing is pushed. If a fourth part
    // appears in a list of three, the count 3 is not below the size 3, so index 3 is appended and
    // row 3 maps to it.
    if (clbPartList->Items().Count() >= int(PartIndices.size())) PartIndices.push_back(i);
    clbPartList->Items().AddObject(p->Name(), p);
  }
  for (int row = 0; row < clbPartList->Items().Count(); ++row) clbPartList->SetChecked(row, Holds(Body(), GetPart(row)));
  ListOperation = was;
}

// Rows are found by part, so the sort order does not matter, and parts not in the list are passed
// over. The buttons and the view are not updated here: the caller follows with PartChecksChanged
// or accepts at once.
void TBodyForm::CheckParts(const std::vector<TObject*>& Parts, bool Value) {
  const bool was = ListOperation;
  ListOperation = true;
  for (TObject* p : Parts)
    if (int row = clbPartList->Items().IndexOfObject(p); row >= 0) clbPartList->SetChecked(row, Value);
  ListOperation = was;
}

void TBodyForm::PartChecksChanged() {
  SetPartButtons(!PartListUnchanged());
  // Must come before the repaint, because the view draws from SelectedPartList.
  RefreshSelectedParts();
  if (fWizardForm && !fWizardForm->GetDrawFull()) fWizardForm->RepaintView();
}

void TBodyForm::clbPartListClickCheck(TObject*) {
  if (ListOperation) return;
  PartChecksChanged();
}

// Enter inverts each selected row on its own, so a mixed selection stays mixed: ticked, clear
// becomes clear, ticked. The flag holds back the per-row reaction, and one PartChecksChanged
// follows for the whole batch.
void TBodyForm::clbPartListKeyDown(TObject*, uint16_t& Key, ui::TShiftState) {
  if (Key != ui::VK_RETURN) return;
  const bool was = ListOperation;
  ListOperation = true;
  for (int row = 0; row < clbPartList->Items().Count(); ++row)
    if (clbPartList->Selected(row)) clbPartList->SetChecked(row, !clbPartList->Checked(row));
  ListOperation = was;
  PartChecksChanged();
}

void TBodyForm::RefreshSelectedParts() {
  SelectedPartList.clear();
  for (int row = 0; row < clbPartList->Items().Count(); ++row) {
    cad::TPart* p = GetPart(row);
    if (!p) continue;
    if (clbPartList->Checked(row)) SelectedPartList.push_back(p);
    // The Tag is written for unticked parts too, so a part ticked later does not carry an outdated
    // mark.
    p->Tag = clbPartList->Selected(row) ? 1 : 0;
  }
}

bool TBodyForm::SyncPartSelection() {
  bool changed = false;
  for (int row = 0; row < clbPartList->Items().Count(); ++row) {
    cad::TPart* p = GetPart(row);
    // Only ticked parts are compared, since only they are in the drawn set; a selection change on
    // an unticked row asks for no repaint.
    if (!p || !clbPartList->Checked(row)) continue;
    const int tag = clbPartList->Selected(row) ? 1 : 0;
    if (p->Tag != tag) {
      p->Tag = tag;
      changed = true;
    }
  }
  return changed;
}

// Three outcomes. Alt with group checking off ticks all parts of the picked body and accepts at
// once. Without Alt and with group checking off, the list selection of its rows is toggled. With
// group checking on, its parts are ticked if the view draws the full model and unticked otherwise,
// and wait for Accept or Cancel.
void TBodyForm::OnSelectBodyParts(TObject* Picked, bool Alt) {
  auto* picked = dynamic_cast<TBody*>(Picked);
  TBody* body = Body();
  if (!picked || !body || picked->Parts.empty()) return;
  if (Alt && !fGroupChecking) {
    // The parts are copied into the pointer type CheckParts takes, which also keeps the list
    // independent of the regrouping that follows.
    std::vector<TObject*> parts(picked->Parts.begin(), picked->Parts.end());
    CheckParts(parts, true);
    btnAcceptPartsClick(btnAcceptParts);
    return;
  }
  if (picked == body) return;
  const bool full = fWizardForm && fWizardForm->GetDrawFull();
  const bool was = ListOperation;
  ListOperation = true;
  for (model::TBasicElement* p : picked->Parts) {
    const int row = clbPartList->Items().IndexOfObject(p);
    if (row < 0) continue;
    if (!fGroupChecking)
      clbPartList->SetSelected(row, !clbPartList->Selected(row));
    else
      clbPartList->SetChecked(row, full);
  }
  ListOperation = was;
  if (fGroupChecking) {
    // In full drawing the body is hidden as its parts are ticked, and it is remembered once in
    // GroupCheckList so that Cancel can show it again. Outside full drawing it is made visible.
    picked->BodyVisible = !full;
    const auto at = std::find(GroupCheckList.begin(), GroupCheckList.end(), picked);
    if (full && at == GroupCheckList.end()) GroupCheckList.push_back(picked);
    PartChecksChanged();
    // PartChecksChanged does not repaint in full drawing, yet the body's visibility has just
    // changed, so the repaint is asked for here.
    if (fWizardForm) fWizardForm->RepaintView();
  } else if (SyncPartSelection() && fWizardForm && !full) {
    fWizardForm->RepaintView();
  }
}

// Applies the ticks: opens an undo step, collects the differences, lets the model regroup its
// bodies, then refreshes the tree, the form's data and the view. A body left without parts is
// deleted within the same step.
void TBodyForm::btnAcceptPartsClick(TObject*) {
  TBody* body = Body();
  cad::TZQCADObject* m = CadObject();
  if (!body || !m) return;
  // Emptied first, so the accepted change no longer counts as pending in ConfirmPendingGroupCheck.
  GroupCheckList.clear();
  // The destructor puts the old cursor back on every way out, including an exception.
  struct THourglass {
    platform::TCursor Old = platform::ScreenCursor();
    THourglass() { platform::SetScreenCursor(platform::crHourGlass); }
    ~THourglass() { platform::SetScreenCursor(Old); }
  } hourglass;
  model::TModifyItem* step = nullptr;
  if (fWizardForm && m->UndoList) {
    const int before = m->UndoList->Count();
    fWizardForm->AddModifyEvent(model::meList, body, nullptr);
    // The step is taken only if the list grew; otherwise the last item would belong to an earlier
    // action, and step stays null.
    if (m->UndoList->Count() > before) step = m->UndoList->GetItem(m->UndoList->Count() - 1);
  }
  // Raised only after the step has been recorded, and set back to its former value on both the
  // normal and the exception path.
  const bool replaying = m->UnDoProcess;
  m->UnDoProcess = true;
  try {
    std::vector<cad::TPart*> adding, dropping;
    for (int row = 0; row < clbPartList->Items().Count(); ++row) {
      cad::TPart* p = GetPart(row);
      // Only rows that differ are collected. If the body holds A and B, and B and C are ticked,
      // then C is added, A is dropped and B is left alone.
      if (!p || clbPartList->Checked(row) == Holds(body, p)) continue;
      (clbPartList->Checked(row) ? adding : dropping).push_back(p);
    }
    m->RebuildBodies(body, adding, dropping, step);
    if (fWizardForm)
      for (int group : {JointsGroup, GraphicObjectsGroup, BodiesGroup}) fWizardForm->TreeRebuildGroup(group);
    SetPartButtons(false);
    ReplaceData(DataList());
    // The body is looked up again because regrouping may have changed its place in the list.
    SetActiveData(DataList() ? DataList()->IndexOf(body) : -1);
    SetDataModification(true);
    if (!body->Parts.empty()) {
      if (TRigidBodyForm* rb = BodyDataForm()) rb->ReplaceCurrentData(body->BodyData());
      if (fWizardForm) fWizardForm->RepaintView();
    } else {
      // The body keeps no part: it goes, kept by the same step.
      DeleteIntoStep = step;
      try {
        btnDeleteClick(this);
      } catch (...) {
        // Cleared on failure as well as on success, so that a later ordinary delete is not written
        // into this step.
        DeleteIntoStep = nullptr;
        throw;
      }
      DeleteIntoStep = nullptr;
    }
  } catch (...) {
    m->UnDoProcess = replaying;
    throw;
  }
  m->UnDoProcess = replaying;
  // Called after the flag is back to its former value, and not reached if the regrouping threw.
  m->OnBodyListChanged();
}

void TBodyForm::btnSkipPartsClick(TObject*) {
  // Shows the bodies that group checking hid; this has to run before the list that remembers them
  // is cleared.
  for (TBody* b : GroupCheckList) b->BodyVisible = true;
  GroupCheckList.clear();
  ShowParts();
  RefreshSelectedParts();
  // Sets the view up again for the page shown, with its part set, draw type and pick handler.
  PageControl1Change(PageControl1);
  SetPartButtons(false);
  if (fWizardForm) fWizardForm->RepaintView();
}

// Does nothing unless a body was group checked. Anything but Yes counts as Cancel.
void TBodyForm::ConfirmPendingGroupCheck() {
  if (GroupCheckList.empty()) return;
  const int answer = base::ShowProgramMessage(base::LocalisedStrings(1408), base::mtConfirmation,
                                              {base::mbYes, base::mbNo}, 0, false);
  if (answer == ui::mrYes)
    btnAcceptPartsClick(btnAcceptParts);
  else
    btnSkipPartsClick(btnSkipParts);
  if (fWizardForm) fWizardForm->RepaintView();
}

// Switches the view between the part set and the body, along with the meaning of a pick. Without a
// view there is nothing to switch.
void TBodyForm::PageControl1Change(TObject*) {
  IEditorHost* view = fWizardForm;
  if (!view || !view->HasView()) return;
  if (PageControl1->ActivePage() == tsParts && tsParts->TabVisible()) {
    // The view gets a function, not a fixed list, so each call returns the SelectedPartList of
    // that moment.
    view->SetPartSet([this] { return GetSelectedPartList(); }, this);
    view->SetDrawObjectType(DrawPartSet);
    view->SetOnSelectPoint([this](TObject* p) { Guarded([&] { OnSelectBodyParts(p, AltHeld()); }); }, this);
    view->RepaintView();
    return;
  }
  // Only a view that still has a part set needs resetting; moving between the other pages causes
  // no repaint.
  if (view->HasPartSet()) {
    view->SetPartSet({}, this);
    view->SetDrawObjectType(DrawBody);
    if (!view->GetDrawFull()) view->RepaintView();
  }
  // Set on every other page, so that picks go to points again and no longer to the parts list.
  view->SetOnSelectPoint([this](TObject* p) { Guarded([&] { OnSelectPoint(p); }); }, this);
}

// ---------------------------------------------------------------- the list's menu

void TBodyForm::puAddPartsPopup(int Row) {
  // Kept for the item handlers, which run after the menu was opened. A row outside the list
  // becomes -1, for which GetPart gives null.
  iMousePart = Row >= 0 && Row < clbPartList->Items().Count() ? Row : -1;
  // The list and the submenu are cleared together because the Tag of each item is an index into
  // AssemblyList.
  AssemblyList.clear();
  miSubAssembly->Clear();
  cad::TZQCADObject* m = CadObject();
  cad::TPart* part = GetPart(iMousePart);
  if (m && part) m->GetAssemblyListForPart(AssemblyList, part);
  // The last is the whole assembly.
  for (size_t i = 0; i + 1 < AssemblyList.size(); ++i) {
    ui::TMenuItem* mi = miSubAssembly->AddItem(AssemblyList[i]->Name, [this](TObject* s) {
      Guarded([&] { miSubAssemblyClick(s); });
    });
    mi->Tag = int(i);
  }
  // With the whole assembly left out, three entries give two items, while one entry or none gives
  // no item and hides the submenu.
  miSubAssembly->SetVisible(AssemblyList.size() > 1);
  miAcceptParts->SetEnabled(btnAcceptParts->Enabled());
  miSkipParts->SetEnabled(btnSkipParts->Enabled());
  miGotoPartGO->SetEnabled(part != nullptr);
  miLostParts->SetEnabled(LostPartsCount() > 0);
  TBody* owner = m && part ? m->GetBodyForPart(part) : nullptr;
  // Going to the body makes sense only if the part has one and it is not the body already being
  // edited.
  miGotoPartBody->SetEnabled(owner && owner != Body());
}

void TBodyForm::miSubAssemblyClick(TObject* Sender) {
  auto* mi = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!mi || mi->Tag < 0 || mi->Tag >= int(AssemblyList.size())) return;
  // Adds ticks without clearing any, so several sub-assemblies can be gathered one after another.
  CheckParts(AssemblyParts(*AssemblyList[size_t(mi->Tag)]), true);
  PartChecksChanged();
}

void TBodyForm::miCheckAllClick(TObject* Sender) {
  auto* mi = dynamic_cast<ui::TMenuItem*>(Sender);
  // A sender that is not a menu item ticks every row, like Tag 0.
  const bool value = !mi || mi->Tag != 1;
  const bool was = ListOperation;
  ListOperation = true;
  for (int row = 0; row < clbPartList->Items().Count(); ++row) clbPartList->SetChecked(row, value);
  ListOperation = was;
  PartChecksChanged();
}

void TBodyForm::miShowFirstCheckedClick(TObject*) {
  for (int row = 0; row < clbPartList->Items().Count(); ++row)
    if (clbPartList->Checked(row)) {
      clbPartList->SetTopIndex(row);
      return;
    }
}

void TBodyForm::miSortByNameClick(TObject*) {
  cad::TZQCADObject* m = CadObject();
  if (!m) return;
  // The item works as a switch: the second click turns sorting off and brings back the model
  // order.
  miSortByName->SetChecked(!miSortByName->Checked());
  std::vector<std::string> checked;
  for (int row = 0; row < clbPartList->Items().Count(); ++row)
    if (clbPartList->Checked(row)) checked.push_back(clbPartList->Items()[row]);
  std::vector<int> order(size_t(m->Parts.Count()));
  // Starts as the model order 0, 1, 2 and so on. Names b, A, c then sort to {1, 0, 2}: case is
  // ignored, and the stable sort keeps equal names in model order.
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  if (miSortByName->Checked())
    std::stable_sort(order.begin(), order.end(),
                     [m](int a, int b) { return AnsiLowerCase(m->Parts[a]->Name()) < AnsiLowerCase(m->Parts[b]->Name()); });
  const bool was = ListOperation;
  ListOperation = true;
  clbPartList->Items().Clear();
  // Replaced together with the rows; otherwise GetPart would return the wrong part for a row.
  PartIndices = order;
  for (int i : order) clbPartList->Items().AddObject(m->Parts[i]->Name(), m->Parts[i]);
  for (int row = 0; row < clbPartList->Items().Count(); ++row)
    clbPartList->SetChecked(row, std::find(checked.begin(), checked.end(), clbPartList->Items()[row]) != checked.end());
  ListOperation = was;
  RefreshSelectedParts();
}

void TBodyForm::miCopyColorClick(TObject*) {
  cad::TZQCADObject* m = CadObject();
  cad::TPart* source = GetPart(iMousePart);
  if (!m || !source) return;
  auto pictureOf = [m](const cad::TPart* p) -> graphics::TGraphicObject* {
    const int i = m->PartPictureIndex(p);
    auto* go = i >= 0 ? dynamic_cast<graphics::TGraphicObject*>(m->GOList[i]) : nullptr;
    // A picture without elements counts as none, so the accesses to GEList[0] below always have an
    // element.
    return go && go->GEList.Count() > 0 ? go : nullptr;
  };
  graphics::TGraphicObject* from = pictureOf(source);
  if (!from) return;
  // Held as a copy, so the loop does not depend on the source element while it writes to others.
  const graphics::TMaterial material = from->GEList[0]->Material;
  for (int row = 0; row < clbPartList->Items().Count(); ++row) {
    cad::TPart* p = GetPart(row);
    if (!p || p == source || !clbPartList->Checked(row)) continue;
    // Parts without a usable picture are skipped, as are parts that share the source's picture.
    if (graphics::TGraphicObject* to = pictureOf(p); to && to != from) to->GEList[0]->Material = material;
  }
  if (fWizardForm) fWizardForm->RepaintView();
}

void TBodyForm::miLostPartsClick(TObject*) {
  cad::TZQCADObject* m = CadObject();
  if (!m) return;
  for (int row = 0; row < clbPartList->Items().Count(); ++row) {
    cad::TPart* p = GetPart(row);
    // Sets the selection of every row, replacing the previous one; ticks stay as they are, so
    // Enter can then tick the parts found.
    clbPartList->SetSelected(row, p && !m->GetBodyForPart(p));
  }
}

void TBodyForm::miGotoPartBodyClick(TObject*) {
  cad::TZQCADObject* m = CadObject();
  cad::TPart* part = GetPart(iMousePart);
  TBody* owner = m && part ? m->GetBodyForPart(part) : nullptr;
  if (!owner || owner == Body() || !fWizardForm) return;
  // The tree wants the position within its group, so the body's present index in BodyList is
  // looked up.
  fWizardForm->TreeSelectNode(BodiesGroup, m->BodyList.IndexOf(owner));
}

void TBodyForm::miGotoPartGOClick(TObject*) {
  cad::TZQCADObject* m = CadObject();
  cad::TPart* part = GetPart(iMousePart);
  if (!m || !part || !fWizardForm) return;
  const int i = m->PartPictureIndex(part);
  // A negative index means the part has no picture, and the tree selection stays where it is.
  if (i >= 0) fWizardForm->TreeSelectNode(GraphicObjectsGroup, i);
}

}  // namespace zq::forms
