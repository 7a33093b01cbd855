#pragma once
// The linear-analysis window's frequency window.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::linan {

// The frequency window as the host drives it; it has no computation yet.
class TFrequencyFrm : public ui::TForm {
  ZQ_CLASS(TFrequencyFrm, ui::TForm)
 public:
  explicit TFrequencyFrm(ui::TComponent* Owner);
  // False: nothing can be computed here yet.
  virtual bool DoCalculation() { return false; }
  // Starts or stops the mode animation (none runs).
  void StartButtonClick() { AnimPhase = false; }

  ui::TForm* OwnerForm = nullptr;
  bool AnimPhase = false;
  bool NeedClose = false;
  ui::TPanel* PanelForData;
  ui::TButton* btnRelativeHole;
  ui::TButton* StartButton;
  ui::TRadioGroup* rgOption;
  ui::TListView* FreqGrid;
};

}  // namespace zq::linan
