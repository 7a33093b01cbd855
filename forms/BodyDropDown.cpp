#include "forms/BodyDropDown.h"

namespace zq::forms {

TBodyDropDown::TBodyDropDown(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("BodyDropDown");
  SetBorderStyle(ui::bsNone);
  SetClientSize(200, 240);
  Tree = new ui::TTreeView(this);
  Tree->SetName("Tree");
  Tree->SetParent(this);
  Tree->SetAlign(ui::alClient);
  Tree->OnDblClick = [this](TObject*) { ChooseNode(Tree->Selected()); };
  Tree->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) {
      Key = 0;
      ChooseNode(Tree->Selected());
    } else if (Key == ui::VK_ESCAPE) {
      Key = 0;
      Close();
    }
  };
  OnDeactivate = [this](TObject*) { Hide(); };
}

void TBodyDropDown::AddLines(const TStringList* List, ui::TTreeNode* Parent, TObject* Current) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    const std::string& line = (*List)[i];
    if (line.empty()) continue;
    const char kind = line.back();
    if (kind != '#' && kind != '$') continue;  // the list's own caption
    const std::string caption = line.substr(0, line.size() - 1);
    ui::TTreeNode* node = Parent ? Parent->AddChild(caption) : Tree->AddRoot(caption);
    if (kind == '#') {
      node->Data = List->Objects(i);
      if (Current && List->Objects(i) == Current) Tree->SetSelected(node);
    } else {
      AddLines(dynamic_cast<const TStringList*>(List->Objects(i)), node, Current);
      node->SetExpanded(true);
    }
  }
}

void TBodyDropDown::ShowList(const TStringList* List, TObject* Current) {
  Tree->BeginUpdate();
  Tree->Clear();
  AddLines(List, nullptr, Current);
  Tree->EndUpdate();
}

void TBodyDropDown::ChooseNode(ui::TTreeNode* Node) {
  if (!Node) return;
  if (Tree->Selected() != Node) Tree->SetSelected(Node);
  bool close = false;
  if (OnSelect) OnSelect(Tree, close);
  if (close) Hide();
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
