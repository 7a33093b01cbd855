#pragma once
// The editor of the finish conditions: a panel of three rows (variable,
// comparison, constant), the joins and brackets between the rows, switches
// of the second and third condition, and buttons that load and save ".fin"
// files. A host window takes the panel in (TFinishConditions::Show).

#include <array>
#include <memory>

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "results/FinishConditions.h"

namespace zq::results {

// The dialogs of the finish-condition files, made once and kept for the
// program's life.
class TdmOptimization : public ui::TComponent {
  ZQ_CLASS(TdmOptimization, ui::TComponent)
 public:
  explicit TdmOptimization(ui::TComponent* Owner);
  ui::TOpenDialog* OpenDialogFin;
  ui::TSaveDialog* SaveDialogFin;
};
TdmOptimization& dmOptimization();

class TFormFinishCondition : public ui::TForm {
  ZQ_CLASS(TFormFinishCondition, ui::TForm)
 public:
  explicit TFormFinishCondition(ui::TComponent* Owner);
  ~TFormFinishCondition() override;

  TFinishConditions* FinishConditions() const { return fConditions; }
  // Binds the set and shows it.
  void SetFinishConditions(TFinishConditions* Value);
  // Every row shows its condition; the switches follow.
  void Initialise();
  void SetReadOnly(bool Value);
  bool ReadOnly() const { return fReadOnly; }

  // Handlers shared by the rows (the row is the sender's tag).
  void CheckBox1Click(TObject* Sender);
  void ComboEditVar0ButtonClick(TObject* Sender);
  void ComboEditVar0DragOver(TObject* Sender, TObject* Source, bool& Accept);
  void ComboEditVar0DragDrop(TObject* Sender, TObject* Source);
  void ComboBoxOpr0Change(TObject* Sender);
  void cbLogicalOperator0Change(TObject* Sender);
  void CalcEdit0Change(TObject* Sender);
  void btnChain1Click(TObject* Sender);
  void btnOpenClick();
  void btnSaveClick();

  ui::TPanel* PanelMain;
  ui::TToolBar* ToolBar;
  ui::TToolButton* tbtnOpen;
  ui::TToolButton* tbtnSave;
  std::array<ui::TComboEdit*, 3> ComboEditVar{};
  std::array<ui::TComboBox*, 3> ComboBoxOpr{};
  std::array<ui::TRxCalcEdit*, 3> CalcEdit{};
  // Between rows 0 and 1, and rows 1 and 2.
  std::array<ui::TComboBox*, 2> cbLogicalOperator{};
  std::array<ui::TSpeedButton*, 2> btnChain{};
  ui::TCheckBox* CheckBox1;
  ui::TCheckBox* CheckBox2;
  // 0: the bracket closed, 1: open.
  ui::TImageList* ImageList;

 private:
  TFinishCondition* Condition(TObject* Sender) const;
  void ShowChain(int Index);
  TFinishConditions* fConditions = nullptr;
  bool fReadOnly = false;
  // Set while the rows are filled by the code: the change handlers wait.
  bool fFilling = false;
};

// Puts the form behind the conditions' editor factory; Remove takes it
// away again.
void InstallFinishConditionForm();
void RemoveFinishConditionForm();

}  // namespace zq::results
