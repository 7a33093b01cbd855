#pragma once
// The overview page of a model's editor: a read-only tree of the model's
// elements grouped by kind and of its generalized coordinates with their
// running numbers, so that one can see which joint coordinate has which
// number. External sub-models appear as nested groups numbered from 2.

#include "forms/DataForm.h"

namespace zq::ui {
class TTreeNode;
class TTreeView;
}  // namespace zq::ui

namespace zq::model {
class TZQCustomObject;
}

namespace zq::forms {

class TCoordForm : public TDataForm {
  ZQ_CLASS(TCoordForm, TDataForm)
 public:
  explicit TCoordForm(ui::TComponent* Owner);
  ~TCoordForm() override;

  // Rebuilds the whole tree inside one update of its nodes.
  void SetList();
  void FormCreate(TObject* Sender);
  void FormClose(TObject* Sender, ui::TCloseAction& Action);

  ui::TTreeView* TreeView1;
  ui::TPanel* Panel1;
  ui::TComboBox* cbInfo;
  // The model shown (the editor's model unless set otherwise).
  model::TZQCustomObject* ZQObject = nullptr;

 private:
  // The elements of kind Kind of O under a new group: a top-level node
  // captioned Caption without a parent, else a child of Parent named after
  // O and its number k + 1; then the external sub-models of O nested.
  void AddElementGroup(model::TZQCustomObject* O, numerics::TElementType Kind, int Caption, ui::TTreeNode* Parent,
                       int k);
  // The coordinates of O's joints in the order of its joint sequence, cut
  // joints last; then the external sub-models of O nested.
  void AddCoordinates(model::TZQCustomObject* O, ui::TTreeNode* Parent, int k);
  ui::TTreeNode* GroupNode(model::TZQCustomObject* O, int Caption, ui::TTreeNode* Parent, int k);
};

}  // namespace zq::forms
