#pragma once
// "Редактор многослойного композита": a stack of plies, each of an
// isotropic, orthotropic or fibre-reinforced material, built and edited on
// the editor's own composite, and the stack's equivalent properties
// (classical lamination theory) in a result table. The editor hands nothing
// back to its caller: "ОК" and "Отменить" both only close it.
//
// A ply is added or edited in a dialog holding its material's editor: a
// new ply joins the stack only with OK; an edited ply gets its earlier
// values back (formula set included) unless the dialog ends with OK.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/TreeGrid.h"

namespace zq::simshell {
class TCustomDataForm;
}

namespace zq::modules::ancf {

class TContainerForm;
class TInfoTableForm;
class TLaminaComposite;
class TLaminaPly;

class TLaminaEditorForm : public ui::TForm {
  ZQ_CLASS(TLaminaEditorForm, ui::TForm)
 public:
  explicit TLaminaEditorForm(ui::TComponent* Owner);
  ~TLaminaEditorForm() override;

  ui::TToolBar* ToolBarLamina;
  ui::TSpeedButton *btnAddPly, *btnDuplicatePly, *btnMovePlyUp, *btnMovePlyDown, *btnDeletePly, *btnClear,
      *btnCompute;
  ui::TTreeGrid* vstPlySet;
  ui::TPanel* PanelButton;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
  ui::TPopupMenu* pmMaterialType;
  ui::TMenuItem *miIsotrMat, *miOrthMat, *miFiberMat;

  // The composite given (not owned, never written): the editor works on a
  // copy of it.
  TLaminaComposite* oData = nullptr;
  void SetData(TLaminaComposite* Data);
  // The editor's own composite.
  TLaminaComposite& lData() { return *fData; }

  // The ply of a row (null when none).
  TLaminaPly* PlyOf(const ui::TTreeGridNode* Node) const;
  // The rows, in order.
  int RowCount() const { return vstPlySet->Count(); }
  ui::TTreeGridNode* Row(int Index) const { return vstPlySet->Root(Index); }

  // The tool bar's commands.
  void btnAddPlyClick();
  // A material of the menu chosen (Tag 1 isotropic, 2 orthotropic,
  // 3 fibre-reinforced): a new ply of that material through the dialog.
  void miIsotrMatClick(ui::TMenuItem* Item);
  void btnDuplicatePlyClick();
  void btnMovePlyUpClick();
  void btnMovePlyDownClick();
  void btnDeletePlyClick();
  void btnClearClick();
  // The result table, shown modally (owned by this form, kept until the
  // next); null on an empty stack (nothing happens) and, after the
  // message, when the stack has no equivalent properties.
  TInfoTableForm* btnComputeClick();
  // The row's ply in the dialog.
  void EditPly(ui::TTreeGridNode* Node);
  // The selection changed: the commands on a ply follow it.
  void vstPlySetChange();

  // The dialog frame of the last material dialog (null before the first).
  TContainerForm* Container() const { return fContainer; }
  // The material editor while its dialog is shown (null otherwise).
  simshell::TCustomDataForm* MaterialEditor() const { return fEditor; }

 private:
  // The ply's material in the dialog; true when it closed with OK.
  bool RunMaterialDialog(TLaminaPly& Ply);
  ui::TTreeGridNode* AddRow(TLaminaPly* Ply);
  void RefreshTexts();
  void MoveFocused(int Step);
  std::unique_ptr<TLaminaComposite> fData;
  TInfoTableForm* fInfoTable = nullptr;
  TContainerForm* fContainer = nullptr;
  simshell::TCustomDataForm* fEditor = nullptr;
};

}  // namespace zq::modules::ancf
