#pragma once
// The identifier service window of the simulation inspector: a tool bar
// that reads and saves parameter files and runs identifier macros, the
// choice of the model object (the model or one of its sub-models) whose
// identifiers are shown, the name of the parameter file read last, and an
// identifier window in its integrator mode wired to the data module's
// identifier services. Only its back panel is shown: the inspector moves it
// onto its page "Список идентификаторов".
//
// TIdentStyleForm asks, when a model's configuration is loaded, where the
// identifier values are to come from.

#include <functional>
#include <memory>
#include <string>

#include "model/ui/IdentifierForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::model {
class TZQCustomObject;
class TIdentifier;
}  // namespace zq::model
namespace zq::forms {
class TElemListFrm;
}

namespace zq::simshell {

class TIdentServiceForm : public ui::TForm {
  ZQ_CLASS(TIdentServiceForm, ui::TForm)
 public:
  explicit TIdentServiceForm(ui::TComponent* Owner);
  ~TIdentServiceForm() override;

  model::TZQCustomObject* IdentSelectedSub() const { return FIdentSelectedSub; }
  void SetIdentSelectedSub(model::TZQCustomObject* Value);
  int IdentSelectedSubsystemIndex() const { return fIdentSelectedSubsystemIndex; }
  void SetIdentSelectedSubsystemIndex(int Value);
  // The macro button is enabled exactly when the subsystem has macros.
  void SetMacrosEnabled(bool HasMacros) { btnParMacros->SetEnabled(HasMacros); }

  // The identifier window refills the values of its page.
  void RefreshIdents();
  // A parameter file read through the compare window into the whole model,
  // or into the model object of subsystem IdentSubsIndex.
  void ReadParameters();
  void ReadFromSubsystem();
  // Identifiers that are not numeric or that an enabled identifier control
  // drives cannot be edited; those show text 2136.
  bool GetEnabledIdent(model::TIdentifier* Ident);
  std::string GetSpecialNumeric(model::TIdentifier* Ident);

  void ceSubsystemButtonClick();
  void btnParReadClick();
  void btnParSaveClick();
  void btnParMacrosClick();
  // Builds the macro menu: one item per macro, one sub-item per value set
  // with the tag value + 1000 * macro.
  void FillMacroMenu();
  void MacroValueClick(ui::TMenuItem* Item);
  // Stores the shown object, page and cell for the next inspector.
  void SaveState();

  ui::TPanel* PanelBack;
  ui::TPanel* PanelIdenTools;
  ui::TPanel* PanelForIdentifiers;
  ui::TComboEdit* ceSubsystem;
  ui::TLabel* lbLastParInfo;
  ui::TLabel* lbLastPar;
  ui::TToolBar* ToolBar1;
  ui::TSpeedButton* btnParRead;
  ui::TSpeedButton* btnParSave;
  ui::TSpeedButton* btnParMacros;
  ui::TPopupMenu* puReadIdent;
  ui::TMenuItem* miFromSubs;
  ui::TMenuItem* N6;
  ui::TPopupMenu* puParMacros;
  forms::TElemListFrm* ElemListForm = nullptr;
  model::TIdentifierForm* IdentifierForm;
  int IdentSubsIndex = 1;
  TStringList* SubsNameList = nullptr;

  // Pops a menu up at the mouse (tests replace it).
  static std::function<void(ui::TPopupMenu* Menu)> PopupAtMouse;

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  // Reads File into Target (the whole model when null) through the compare
  // window; true when the person accepted.
  bool ReadThroughCompareWindow(const std::string& File, model::TZQCustomObject* Target);
  void ShowLastParFile();
  model::TZQCustomObject* FIdentSelectedSub = nullptr;
  int fIdentSelectedSubsystemIndex = 0;
};

// The inspector's service window; nil while there is none.
extern TIdentServiceForm* IdentServiceForm;

class TIdentStyleForm : public ui::TForm {
  ZQ_CLASS(TIdentStyleForm, ui::TForm)
 public:
  explicit TIdentStyleForm(ui::TComponent* Owner);
  ui::TLabel* Label1;
  ui::TRadioGroup* RadioGroup1;
  ui::TButton* btnClose;
};

// Shows the warning modally and returns the chosen source: 0 the model
// description, 1 the last identifier values, 2 a comparison of both.
int AskIdentifierSource(ui::TComponent* Owner);

}  // namespace zq::simshell
