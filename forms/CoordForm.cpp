// The overview page of a model's editor.

#include "forms/CoordForm.h"

#include "base/LocalisedStrings.h"
#include "forms/joints/FormControls.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/ComCtrls.h"

namespace zq::forms {

using controls::Make;

namespace {

// The top-level groups in their order: caption text and element kind
// (etCoordinate: the coordinates).
struct TGroup {
  int Caption;
  numerics::TElementType Kind;
};
// The order here is the order of the top-level nodes and also that of the items put into cbInfo,
// so a kind added or moved here has to be added or moved there as well.
constexpr TGroup Groups[11] = {
    {699, numerics::etSubsystem}, {700, numerics::etGO},   {660, numerics::etCoordinate}, {701, numerics::etBody},
    {702, numerics::etJoint},     {703, numerics::etBFrc}, {706, numerics::etAFrc},       {704, numerics::etLFrc},
    {705, numerics::etCFrc},      {707, numerics::etSFrc}, {697, numerics::etIdentifier},
};

// The sub-models of O's external subsystem elements, in list order.
std::vector<model::TZQCustomObject*> ExternalSubModels(model::TZQCustomObject* O) {
  std::vector<model::TZQCustomObject*> list;
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(O);
  if (!mbs) return list;
  for (int i = 0; i < mbs->SubsList.Count(); ++i) {
    model::TSubsystem* s = mbs->SubsList[i];
    // Null entries, other kinds of subsystem and external ones without a model are passed over, so
    // callers get no null pointers and the numbers of the nested groups have no gaps.
    if (s && s->SubsType() == model::ssMBSExternal && s->SubSystem()) list.push_back(s->SubSystem());
  }
  return list;
}

std::string Numbered(int Number, const std::string& Text) { return IntToStr(Number) + ": " + Text; }

}  // namespace

TCoordForm::TCoordForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("CoordForm");
  SetCaption("CoordForm");
  SetBounds(0, 0, 360, 480);
  Panel1 = Make<ui::TPanel>(this, PanelData, "Panel1");
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(30);
  Panel1->SetVisible(false);
  cbInfo = Make<ui::TComboBox>(this, Panel1, "cbInfo");
  cbInfo->SetStyle(ui::csDropDownList);
  cbInfo->SetBounds(4, 4, 200, 21);
  for (const char* item : {"Подсистемы", "Граф.объекты", "Координаты", "Тела", "Шарниры", "Биполярные силы",
                           "Общие силы", "Линейные силы", "Контактные силы", "Специальные силы", "Идентификаторы"})
    cbInfo->Items().Add(item);
  Panel1->OnResize = [this](TObject*) { cbInfo->SetWidth(Panel1->Width() - 8); };
  TreeView1 = Make<ui::TTreeView>(this, PanelData, "TreeView1");
  TreeView1->SetAlign(ui::alClient);
  TreeView1->SetReadOnly(true);
  TreeView1->HelpContext = 311;
  FormCreate(this);
}

TCoordForm::~TCoordForm() = default;

// A null result is allowed here: SetList asks again before it builds the tree.
void TCoordForm::FormCreate(TObject*) { ZQObject = WizardProject(); }

void TCoordForm::FormClose(TObject*, ui::TCloseAction& Action) {
  TreeView1->Clear();
  Action = ui::caFree;
}

ui::TTreeNode* TCoordForm::GroupNode(model::TZQCustomObject* O, int Caption, ui::TTreeNode* Parent, int k) {
  if (!Parent) return TreeView1->AddRoot(base::LocalisedStrings(Caption));
  std::string name;
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(O)) name = mbs->GetObjectFullName(false);
  if (name.empty()) name = O->Name();
  // The full name ends with the separator of the next level.
  if (!name.empty() && name.back() == '.') name.pop_back();
  // k counts from zero, the caption from one: a sub-model with the full name "car.axle." and k = 1
  // becomes "car.axle(2)". For a top-level node k is not used.
  return Parent->AddChild(name + "(" + IntToStr(k + 1) + ")");
}

void TCoordForm::AddElementGroup(model::TZQCustomObject* O, numerics::TElementType Kind, int Caption,
                                 ui::TTreeNode* Parent, int k) {
  if (!O || !ZQObject) return;
  ui::TTreeNode* node = GroupNode(O, Caption, Parent, k);
  int count = 0;
  for (TObject* item : O->ElementsOf(Kind, false)) {
    std::string text = ZQObject->GetElementFullName(item, false);
    if (Kind == numerics::etSubsystem) {
      auto* s = dynamic_cast<model::TSubsystem*>(item);
      // An external subsystem is not listed as an element, because its model gets a nested group
      // of its own below.
      if (s && s->SubsType() == model::ssMBSExternal) continue;
    }
    if (Kind == numerics::etJoint) {
      if (auto* j = dynamic_cast<model::TJoint*>(item)) {
        if (j->direction < 0) text += "[-1]";
        // A joint that can be removed is shown without a number and does not use one up: with b
        // removable, the joints a, b, c give "1: a", "b : ..." and "2: c".
        if (j->CanRemoveJoint()) {
          node->AddChild(text + " : " + base::LocalisedStrings(712));
          continue;
        }
        if (j->ExternalEl() && !j->Connected())
          text += " " + base::LocalisedStrings(713);
        else if (j->CutJoint())
          text += " " + base::LocalisedStrings(711);
      }
    }
    node->AddChild(Numbered(++count, text));
  }
  int m = 0;
  // The first sub-model of the top model gets k = 1 and the caption number 2, the second one 3. A
  // sub-model inside the first gets k = 2 and thus also shows 3, so the numbers are unique among
  // siblings only.
  for (model::TZQCustomObject* sub : ExternalSubModels(O)) AddElementGroup(sub, Kind, Caption, node, k + ++m);
}

void TCoordForm::AddCoordinates(model::TZQCustomObject* O, ui::TTreeNode* Parent, int k) {
  if (!O || !ZQObject) return;
  ui::TTreeNode* node = GroupNode(O, 660, Parent, k);
  const std::vector<TObject*> joints = O->ElementsOf(numerics::etJoint, false);
  const auto* mbs = dynamic_cast<model::TZQMBSObject*>(O);
  const std::vector<int32_t> none;
  const std::vector<int32_t>& sequence = mbs ? mbs->JointSequence : none;
  int count = 0;
  for (size_t i = 0; i < joints.size(); ++i) {
    // The sequence holds one-based positions, and joints past its end keep their place in the
    // list: {2, 1} with three joints visits the indices 1, 0, 2. The 64-bit type keeps the
    // subtraction from overflowing.
    const int64_t index = i < sequence.size() ? int64_t(sequence[i]) - 1 : int64_t(i);
    // An entry that points outside the list is skipped rather than used as an index.
    if (index < 0 || index >= int64_t(joints.size())) continue;
    auto* j = dynamic_cast<model::TJoint*>(joints[size_t(index)]);
    if (!j || j->CutJoint()) continue;
    // The coordinates of a joint of another model that is not connected
    // are not the model's.
    if (j->ExternalEl() && !j->Connected()) continue;
    const std::string name = ZQObject->GetElementFullName(j, false);
    // The count runs on from joint to joint: A with two coordinates and B with one give "1: A(1)",
    // "2: A(2)", "3: B(1)". A joint without coordinates adds nothing.
    for (int c = 1; c <= j->GetCoordNumber(false); ++c)
      node->AddChild(Numbered(++count, name + "(" + IntToStr(c) + ")"));
  }
  // The cut joints follow in list order, not in sequence order, and go on with the same count.
  for (TObject* item : joints) {
    auto* j = dynamic_cast<model::TJoint*>(item);
    if (!j || !j->CutJoint() || j->CanRemoveJoint()) continue;
    const std::string name = ZQObject->GetElementFullName(j, false);
    for (int c = 1; c <= j->GetCoordNumber(true); ++c)
      node->AddChild(Numbered(++count, name + "(" + IntToStr(c) + "), " + base::LocalisedStrings(711)));
  }
  int m = 0;
  // Each call has its own count, so the coordinates of every sub-model are numbered from 1 again.
  for (model::TZQCustomObject* sub : ExternalSubModels(O)) AddCoordinates(sub, node, k + ++m);
}

void TCoordForm::SetList() {
  if (!ZQObject) ZQObject = WizardProject();
  // Clearing comes before the null check, so a form without a model shows an empty tree and not
  // the old one.
  TreeView1->Clear();
  if (!ZQObject) return;
  TreeView1->BeginUpdate();
  for (const TGroup& g : Groups) {
    // The coordinates are worked out from the joints and are not asked for as elements; the
    // caption in this entry of Groups is not read, as AddCoordinates names it itself.
    if (g.Kind == numerics::etCoordinate)
      AddCoordinates(ZQObject, nullptr, 0);
    else
      AddElementGroup(ZQObject, g.Kind, g.Caption, nullptr, 0);
  }
  TreeView1->EndUpdate();
}

}  // namespace zq::forms
