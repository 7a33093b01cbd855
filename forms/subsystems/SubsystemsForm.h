#pragma once
// The subsystem list form: the editor of a model's subsystem elements. It
// lists the elements, shows the kind of the current one and embeds the
// form of that kind (TSingleSSForm and its siblings) bound to the element's
// sub-model. Deleting a subsystem detaches everything attached to the
// bodies of its sub-model; copying one recomputes the whole model's
// placement once, inside one update of the 3D view.

#include <functional>
#include <vector>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"

namespace zq::model {
class TSubsystem;
}

namespace zq::forms {

class TSingleSSForm;

// The form of each subsystem kind, indexed by TSubsystemType (an empty
// entry: the kind has no form).
using TSubsFormFactory = std::function<TSingleSSForm*(ui::TComponent* Owner)>;
const std::vector<TSubsFormFactory>& SubsystemFormTable();

class TSubsystemsForm : public TDataListForm {
  ZQ_CLASS(TSubsystemsForm, TDataListForm)
 public:
  explicit TSubsystemsForm(ui::TComponent* Owner);
  ~TSubsystemsForm() override;

  // Shows the element: its kind in the combo box and the kind's form bound
  // to its sub-model (re-created only when the kind changes).
  void SetCurrentData(model::TBasicElement* Value) override;
  void btnDeleteClick(TObject* Sender) override;
  void btnCopyClick(TObject* Sender) override;
  void btnAddClick(TObject*) override {}
  void edNameExit(TObject*) override {}
  void SetElementTypeByIndex(int Index) override;
  // Choosing the rail wheelset or the bearing adds a new element of that
  // kind, built from its library template, and shows it; the other kinds
  // are not changed here (the combo box keeps showing the element's kind).
  void cbSSTypeChange(TObject* Sender);

  // The embedded form binds the current element's sub-model again.
  void RefreshSubs();
  // A double click in the explorer: the sub-model opens in its own editor.
  void OVDblClick();

  model::TSubsystem* CurrentSubsystem() const;
  TSingleSSForm* SubsForm() const;
  // The kind shown (255: none).
  int ElementType() const { return fElementType; }

  ui::TLabel* Label1 = nullptr;
  base::TZQComboBoxEx* cbSSType = nullptr;

 private:
  void StartDeleting(model::TBasicElement* Element);
  void CloseSubsForm();
  int fElementType = 255;
  bool boolElementTypeSetting = false;
};

}  // namespace zq::forms
