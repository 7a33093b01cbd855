#include "forms/BodyDropDown.h"

namespace zq::forms {

TBodyDropDown::TBodyDropDown(ui::TComponent* Owner) : TElemListFrm(Owner) {
  SetName("BodyDropDown");
  Tree = TreeView1;
  // The form keeps the drop-down and frees it itself.
  FreeOnClose = false;
  OnSelectElement = [this](TObject*, bool& ShouldClose) {
    if (OnSelect) OnSelect(Tree, ShouldClose);
  };
}

void TBodyDropDown::ShowList(const TStringList* List, TObject* Current) {
  // The tree is built from the list, which the drop-down never changes.
  SetElemList(const_cast<TStringList*>(List), false);
  SetSelected(Current);
}

void TBodyDropDown::ChooseNode(ui::TTreeNode* Node) {
  if (!Node) return;
  ExtSelection = true;
  if (Tree->Selected() != Node) Tree->SetSelected(Node);
  ExtSelection = false;
  StartProcess = false;
  ExpansionProcess = false;
  TreeView1Change(Node);
}

namespace {
ui::TTreeNode* Find(ui::TTreeNode* Node, const std::string& Text) {
  if (Node->Text() == Text) return Node;
  for (int i = 0; i < Node->Count(); ++i)
    if (ui::TTreeNode* n = Find(Node->Item(i), Text)) return n;
  return nullptr;
}
}  // namespace

ui::TTreeNode* TBodyDropDown::FindNode(const std::string& Text) const {
  for (int i = 0; i < Tree->Count(); ++i)
    if (ui::TTreeNode* n = Find(Tree->Roots(i), Text)) return n;
  return nullptr;
}

}  // namespace zq::forms
