#pragma once
// The model variables of a model object as a table: kind label, name and
// expression per variable, with commands to add, insert and delete
// variables. Names are checked and renamed through the whole model;
// expressions are checked like the other constant tables.

#include "forms/DataForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/Grids.h"

namespace zq::model {
class TZQVariable;
}

namespace zq::shell {

// The standard message dialog of the editor's pages (no help topic, default
// position); the answer's modal result.
int StandardMessageDialog(const std::string& Text, platform::TMsgDlgType Type, platform::TMsgDlgButtons Buttons);

class TVarForm : public forms::TDataForm {
  ZQ_CLASS(TVarForm, forms::TDataForm)
 public:
  explicit TVarForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void SetDataModification(bool Value) override;
  void ApplyConstStringGridData() override;
  void ConstStringGridMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X,
                                int Y) override;
  void PanelDataResize(TObject* Sender) override;

  // The number of variables of the model object (0 without one).
  int VarCount() const;
  // The variable at Index, null outside the list.
  model::TZQVariable* GetVariable(int Index) const;
  model::TZQCustomObject* Model() const { return ZQObject; }

  // Fills the table from the model's variables.
  void SetVariables();
  // Column 0 as wide as its widest text plus 10 pixels.
  void FitKindColumn();

  void btnAddVariableClick(TObject* Sender);
  void btnInsertClick(TObject* Sender);
  void btnDeleteVariableClick(TObject* Sender);
  void puToolsPopup(TObject* Sender);
  void miElemListClick(TObject* Sender);
  // The cell the popup menu was opened on (the mouse's cell).
  void SetPopupCell(int Col, int Row) {
    ACol = Col;
    ARow = Row;
  }

  ui::TStringGrid* sgVariables;
  ui::TToolBar* ToolBar;
  ui::TSpeedButton* tbtnAdd;
  ui::TSpeedButton* tbtnInsert;
  ui::TSpeedButton* tbtnDelete;
  ui::TPopupMenu* puTools;
  ui::TMenuItem* miAddVariable;
  ui::TMenuItem* miDeleteVar;
  ui::TMenuItem* miElemList;
  // Shows puTools in place of its popup at the mouse. The program leaves it
  // empty: a seam for tests.
  std::function<void(ui::TPopupMenu* Menu)> OnPopupTools;

 private:
  // The name in the cell against the variable's: refused names go back.
  bool ApplyName(int Row, model::TZQVariable* V);
  model::TZQCustomObject* ZQObject = nullptr;
  int ACol = -1;
  int ARow = -1;
};

}  // namespace zq::shell
