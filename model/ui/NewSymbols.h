#pragma once
// Two dialogs of the identifier work: TNewSymbolsFrm lists identifiers that
// an expression check created, so that the user gives them values and
// comments, may rename them and may put them on a page; TIdentNotFoundForm
// shows the values read from a parameter file as a check list beside the
// names the model does not have. Both only present and collect; the caller
// creates, shows and frees them (closing hides them).

#include <functional>
#include <string>
#include <vector>

#include "model/elements/Identifiers.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {

class TZQCustomObject;

using TOnReplaceIdentProc = std::function<int(const std::string& OldIdent, const std::string& NewIdent)>;
using TOnReplaceIdentEx = std::function<int(const std::string& OldIdent, const std::string& NewIdent,
                                            std::string& Protocol, std::vector<TObject*>& EList)>;

class TNewSymbolsFrm : public ui::TForm {
  ZQ_CLASS(TNewSymbolsFrm, ui::TForm)
 public:
  explicit TNewSymbolsFrm(ui::TComponent* Owner);

  void SetWizardProject(TZQCustomObject* Value) { fWizardProject = Value; }
  bool CanRenameSymbols() const { return FCanRenameSymbols; }
  void SetCanRenameSymbols(bool Value);
  // Shows the identifiers (not owned), one row each.
  void AssignIdentifiers(const std::vector<TIdentifier*>& List);

  // The check of the cell the selection leaves (also run when closing):
  // false after a refusal, which keeps the selection in the cell.
  bool CheckCell(int ACol, int ARow);
  // Accept: puts the new identifiers on the chosen page, then closes with
  // OK.
  void Button1Click();

  TOnReplaceIdentProc OnReplaceSymbol;
  TOnReplaceIdentEx OnRenameIdentifier;

  ui::TStringGrid* StringGrid;
  ui::TPanel* Panel1;
  ui::TButton* Button1;
  ui::TLabel* Label1;
  ui::TComboBox* cbSheets;

  std::vector<TIdentifier*> nList;
  std::vector<std::string> OldNewSymbols;

 private:
  void FormClose(ui::TCloseAction& Action);
  void FormResize();
  TZQCustomObject* fWizardProject = nullptr;
  bool FCanRenameSymbols = false;
};

class TIdentNotFoundForm : public ui::TForm {
  ZQ_CLASS(TIdentNotFoundForm, ui::TForm)
 public:
  explicit TIdentNotFoundForm(ui::TComponent* Owner);
  // The lines of the left check list, all ticked.
  void SetFoundList(const std::vector<std::string>& List);
  // The lines of the second check list, all ticked.
  void SetValueList(const std::vector<std::string>& List);
  bool InputStyle() const { return fInputStyle; }
  void SetInputStyle(bool Value);
  // The popup items: Tag 0 ticks every line of the left list, 1 clears it.
  void SelectionClick(ui::TMenuItem* Item);

  ui::TLabel* Label1;
  ui::TCheckListBox* chkbNewValues;
  ui::TSplitter* Splitter1;
  ui::TPanel* RightPanel;
  ui::TLabel* Label2;
  ui::TMemo* Memo2;
  ui::TCheckListBox* chkbNewValues2;
  ui::TButton* Button1;
  ui::TButton* Button2;
  ui::TPopupMenu* PopupMenu1;
  ui::TMenuItem* N1;
  ui::TMenuItem* N2;

 private:
  bool fInputStyle = false;
};

}  // namespace zq::model
