/*
 * Fills a read-only tree from a component library it does not own, keeping raw component pointers
 * in the child nodes so that a selection leads back to its component.
 */
#include "shell/files/CompListForm.h"

namespace zq::shell {

TCompListForm::TCompListForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CompListForm");
  SetCaption("Список компонент");
  SetFormStyle(ui::fsStayOnTop);
  SetBounds(0, 0, 260, 360);
  TreeView = new ui::TTreeView(this);
  TreeView->SetName("TreeView");
  TreeView->SetParent(this);
  TreeView->SetAlign(ui::alClient);
  TreeView->SetReadOnly(true);
  OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
}

TCompListForm::~TCompListForm() {
  if (OnFreed) OnFreed();
}

void TCompListForm::SetComponents(TComponents* Value) {
  fComponents = Value;
  TreeView->Clear();
  if (!Value) return;
  TreeView->BeginUpdate();
  for (TZQComponentList* l : Value->Lists) {
    ui::TTreeNode* top = TreeView->AddRoot(l->Name());
    top->SetImageIndex(-1);
    for (TZQComponent* c : l->ComponentList) {
      ui::TTreeNode* n = top->AddChild(c->ButtonHint.empty() ? c->Name() : c->ButtonHint);
      // The node only borrows the component; call SetComponents again before the library is freed,
      // or this pointer dangles.
      n->Data = c;
    }
  }
  TreeView->EndUpdate();
}

TZQComponent* TCompListForm::SelectedComponent() const {
  ui::TTreeNode* n = TreeView->Selected();
  // A node without a parent stands for a list, so it gives null.
  return n && n->Parent() ? static_cast<TZQComponent*>(n->Data) : nullptr;
}

}  // namespace zq::shell
