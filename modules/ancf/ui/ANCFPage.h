#pragma once
// The content of the simulation inspector's page "Подсистемы ANCF": the
// list of the model's flexible subsystems, the worker-thread switch and
// count, and below them the chosen body's data form (TANCFDataForm).

#include <functional>

#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::ancf {

class TANCFDataForm;
class TSimANCFBody;

class TANCFPageForm : public ui::TForm {
  ZQ_CLASS(TANCFPageForm, ui::TForm)
 public:
  explicit TANCFPageForm(ui::TComponent* Owner);

  ui::TPanel* PanelPage;
  ui::TPanel* PanelList;
  ui::TComboBox* cbANCFList;
  ui::TCheckBox* chkANCFUseThreads;
  ui::TLabel* lbThreadCount;
  ui::TRxSpinEdit* seANCFThreadCount;
  TANCFDataForm* ANCFPForm;

  int ANCFIndex() const { return fANCFIndex; }
  // Subsystem Index of the list goes to the data form.
  void SetANCFIndex(int Index);
  TSimANCFBody* SimANCFBody = nullptr;
  // The list of subsystems and the thread settings read again, the data
  // form's body re-read.
  void RefreshPage();

  void cbANCFListChange();
  void chkANCFUseThreadsClick();
  void seANCFThreadCountChange();

 private:
  int fANCFIndex = -1;
  bool fFilling = false;
};

// Fills the inspector's hooks of the page (module start-up of the windowed
// programs).
void InstallANCFInspectorPage();

}  // namespace zq::modules::ancf
