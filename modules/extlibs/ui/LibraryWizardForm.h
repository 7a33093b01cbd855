#pragma once
// The external-library wizard's windows: the wizard itself (the list of the
// run's user libraries; for the selected one its file, model name, state
// count and its inputs, outputs and parameters), the output dialog that
// gives an output to model identifiers, and the parameter dialog. What they
// change lives in a working copy (TLibraryWizard) until OK or Apply.

#include <memory>
#include <string>

#include "base/ui/DragUtil.h"
#include "modules/extlibs/LibraryWizard.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::modules::extlibs {

class TSimulinkInterfaceForm : public ui::TForm {
  ZQ_CLASS(TSimulinkInterfaceForm, ui::TForm)
 public:
  explicit TSimulinkInterfaceForm(ui::TComponent* Owner);
  ~TSimulinkInterfaceForm() override;

  TLibraryWizard& Wizard() { return *fWizard; }
  // The library being edited (the one selected in the list), or null.
  TSimulExternalLibrary* Library() const;
  int LibraryIndex() const { return fIndex; }
  void SelectLibrary(int Index);

  // The parameter list of aLibrary; its line for an item; the list again
  // for the library being edited.
  void FillParameterList(TSimulExternalLibrary* aLibrary);
  std::string ParameterItemCaption(ui::TListItem* aItem) const;
  void RefreshParameterList();

  // The lists from the working copy.
  void FillInterfaceList();
  void ShowLibrary();
  void FillInputList();
  void FillOutputList();

  // ---- handlers
  void FormActivate();
  void FormCreate();
  void btnOKClick();
  void btnCancelClick();
  void btnApplyClick();
  void btnLoadFromFileClick();
  void btnSaveToFileClick();
  void btnAddInterfaceClick();
  void btnCopyInterfaceClick();
  void btnDeleteInterfaceClick();
  void miEditInterfaceClick();
  void miClearInterfacesClick();
  void miTurnOnAllClick();
  void miTurnOffAllClick();
  void feSimulinkDllButtonClick();
  // The file chosen in the file edit's dialog.
  void feSimulinkDllAfterDialog(const std::string& FileName);
  void lvInterfacesChange();
  void lvInterfacesClickCheck(ui::TListItem* Item);
  void lvInputDragOver(TObject* Source, int X, int Y, bool& Accept);
  void lvInputDragDrop(TObject* Source, int X, int Y);
  // Input Input is fed by a copy of the variable.
  void DropVariableOnInput(int Input, const results::TVariableInfo& Variable);
  void miStartWizardOfVariablesClick();
  void miEditVariableClick();
  void miInputNegativeClick();
  void pmInputPopup();
  void miSetIdentifierClick();
  void miDeleteIdentifierClick();
  void miOutputNegativeClick();
  void pmOutputPopup();
  void lvOutputClickCheck(ui::TListItem* Item);
  void lvParametersDblClick();
  void lvOutputKeyDown(uint16_t& Key);
  void lvParametersKeyDown(uint16_t& Key);
  void lvInterfacesKeyDown(uint16_t& Key);

  ui::TPanel* PanelBottom;
  ui::TButton *btnOK, *btnCancel, *btnApply;
  ui::TPanel* PanelRootParent;
  ui::TPanel* PanelLeft;
  ui::TSplitter* Splitter1;
  ui::TToolBar* ToolBar;
  ui::TToolButton *tbtnLoadFromFile, *tbtnSaveToFile, *ToolButton3, *tbtnAddInterface, *tbtnCopyInterface,
      *tbtnDeleteInterface;
  ui::TListView* lvInterfaces;
  ui::TPanel* PanelMain;
  ui::TLabel* lWarningNoOneInterface;
  ui::TPanel* PanelData;
  ui::TPanel* PanelDetailedTop;
  ui::TLabel* lSimulinkDllFilename;
  ui::TComboEdit* feSimulinkDll;
  ui::TSpeedButton* btnOpenInBlockEditor;
  ui::TLabel *lModelNamePromt, *lModelName, *lStateVarCountPromt, *lStateVarCount;
  ui::TPanel* PanelDataDetailed;
  ui::TSplitter *Splitter2, *Splitter3;
  base::TZQListView* lvInput;
  ui::TListView* lvOutput;
  ui::TListView* lvParameters;
  ui::TPopupMenu *pmInterfaces, *pmOutput, *pmInput;
  ui::TMenuItem *miAddInterface, *miCopyInterface, *miEditInterface, *miDeleteInterface, *N1, *miClearInterfaces, *N2,
      *miTurnOnAll, *miTurnOffAll;
  ui::TMenuItem *miSetIdentifier, *miDeleteIdentifier, *N3, *miOutputNegative;
  ui::TMenuItem *miStartWizardOfVariables, *miEditVariable, *N4, *miInputNegative;
  ui::TImageList* ilImages;

 private:
  void ShowOutputDialog(int Output);
  void ShowParameterDialog(int Parameter);
  int SelectedIndex(ui::TListView* View) const;
  std::unique_ptr<TLibraryWizard> fWizard;
  int fIndex = -1;
  bool fFilling = false;
};

// Connects one output to model identifiers.
class TSimulinkIdentifierForm : public ui::TForm {
  ZQ_CLASS(TSimulinkIdentifierForm, ui::TForm)
 public:
  explicit TSimulinkIdentifierForm(ui::TComponent* Owner);
  // The identifiers of the current model and its sub-models as a menu under
  // the edit's button; a choice fills the edit and the same-named list.
  void ceIdentifierButtonClick();
  // The same-named identifiers of the sub-models for the name in the edit.
  void FillTheSameNames();
  // The names to connect: the edit's and the ticked same-named ones.
  std::string IdentifierNames() const;
  void btnOKClick();

  ui::TPanel* PanelMain;
  ui::TLabel* lbIdentifier;
  ui::TComboEdit* ceIdentifier;
  ui::TLabel* lbValueTurnOff;
  ui::TRxCalcEdit* ceTurnOffValue;
  ui::TGroupBox* gbTheSameNames;
  ui::TCheckListBox* chkIdents;
  ui::TPanel* PanelBottom;
  ui::TButton *btnOK, *btnCancel;
  ui::TPopupMenu* pmIdentifiers;
};

// Sets one parameter to a number or an identifier.
class TSimulinkParIdentifierForm : public ui::TForm {
  ZQ_CLASS(TSimulinkParIdentifierForm, ui::TForm)
 public:
  explicit TSimulinkParIdentifierForm(ui::TComponent* Owner);
  void rgKindClick();
  void ceIdentifierButtonClick();
  void btnOKClick();
  // The value the edit held before a refused one.
  std::string LastGoodValue = "0";

  ui::TRadioGroup* rgKind;
  ui::TPanel* Notebook;
  ui::TPanel *PageNumber, *PageParameter;
  ui::TLabel *lbNumber, *lbParameter;
  ui::TEdit* edValue;
  ui::TComboEdit* ceIdentifier;
  ui::TPanel* PanelBottom;
  ui::TButton *btnOK, *btnCancel;
  ui::TPopupMenu* pmIdentifiers;
};

// The wizard while it exists, or null.
extern TSimulinkInterfaceForm* SimulinkInterfaceForm;
// Creates the wizard (on the program's list) when none exists and shows it.
TSimulinkInterfaceForm* ShowExternalLibraryWizard(ui::TComponent* Owner);
// Frees the wizard when it exists.
void FreeExternalLibraryWizard();
// The full names of the numeric identifiers of the current model and its
// sub-models.
std::vector<std::string> ModelIdentifierNames();

// The road to the wizard: the simulation window's "Окна" menu gets the item
// "Внешние библиотеки..."; the identifier changes refresh its parameters; a
// freed model frees it.
void InstallExternalLibraryWizard();

}  // namespace zq::modules::extlibs
