#pragma once
// The small windows of the simulation's variable-list window:
//
// TGroupParamForm     the group-parameter panel of the current page
//                     (frequency filter, unit multiplier, functional and,
//                     for "_ValueAtPosition", a position); the list window
//                     takes its panel PanelForGroupParams;
// TFunctionsGridForm  the table of the functional names, one chosen by a
//                     double click (at most one exists: FunctionsGridForm).
//
// The interval dialog of a list is results::TFormVarListFilter.

#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "results/ui/VarListForm.h"

namespace zq::simshell {

class TFunctionsGridForm : public ui::TForm {
  ZQ_CLASS(TFunctionsGridForm, ui::TForm)
 public:
  // The names of the loaded functionals, four to a row; the window sized
  // to its columns and rows.
  explicit TFunctionsGridForm(ui::TComponent* Owner);
  ~TFunctionsGridForm() override;

  // The functional of the selected cell is chosen (onSelectFunctional with
  // its index in FunctionalNames).
  void sgNamesDblClick();

  static constexpr int GridLineWidth = 2;
  ui::TLabel* Label1;
  ui::TStringGrid* sgNames;
  std::unique_ptr<TStringList> FunctionalNames;
  std::function<void(int Index)> onSelectFunctional;
  ui::TNotifyEvent OnFormDestroy;  // the unit's reference is cleared by the form: left empty on purpose

 protected:
  // Closing frees the window.
  void DoClose(ui::TCloseAction& Action) override;
};

// The open table of functionals; null when none.
extern TFunctionsGridForm* FunctionsGridForm;

class TGroupParamForm : public ui::TForm, public results::IGroupParamPanel {
  ZQ_CLASS(TGroupParamForm, ui::TForm)
 public:
  explicit TGroupParamForm(ui::TComponent* Owner);

  results::TVarPageInfo* Page() const { return fPage; }
  // Shows the page's settings (nil: nothing but the initialisation stage).
  void SetPage(results::TVarPageInfo* Value) override;
  // Chooses functional Index (the table's choice).
  void SelectFunctional(int Index);
  void InitEnabled(bool AEnabled);

  void cbFunctionalChange(TObject* Sender);
  void rgUnitClick(TObject* Sender);
  void chkFilterClick(TObject* Sender);
  void btnFilterOptionsClick(TObject* Sender);
  void miAssignAllClick(TObject* Sender);
  // The three items "assign to all pages": onAssign with the item.
  void N3Click(TObject* Sender);
  void edPositionExit();
  void edPositionKeyDown(uint16_t& Key);
  // Opens the table of functionals unless one is open.
  void Button1Click();

  ui::TPanel* PanelForGroupParams;
  ui::TGroupBox* gbFilter;
  ui::TCheckBox* chkFilter;
  ui::TButton* btnFilterOptions;
  ui::TRadioGroup* rgUnit;
  ui::TGroupBox* gbFunctional;
  ui::TComboBox* cbFunctional;
  ui::TButton* Button1;
  ui::TPanel* PanelForPosition;
  ui::TLabel* lbPosition;
  ui::TEdit* edPosition;
  ui::TPopupMenu* PopupMenu1;
  ui::TMenuItem* miAssignAll;
  ui::TMenuItem* N1;
  ui::TMenuItem* N2;
  ui::TMenuItem* N3;

  ui::TNotifyEvent OnParamChanged;
  ui::TNotifyEvent onAssign;
  bool InitializationStage = false;
  double rPosition = 100;

 private:
  results::TVarPageInfo* fPage = nullptr;
};

// Gives the variable-list windows made from now on this group-parameter
// panel (the controls' popup menu switched on, "assign to all" handed to
// the window, a change marking its list changed).
void InstallVarListToolWindows();

}  // namespace zq::simshell
