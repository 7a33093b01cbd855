#pragma once
// The pause window of a replay: the display step (records per displayed
// record) and the answer, continue or interrupt. Closing it by its frame
// continues the replay, as "Продолжить" does.

#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::simshell {

class TXVAPauseForm : public ui::TForm {
  ZQ_CLASS(TXVAPauseForm, ui::TForm)
 public:
  explicit TXVAPauseForm(ui::TComponent* Owner);

  ui::TLabel* Label1;
  ui::TRxSpinEdit* seXVAStep;
  ui::TButton* btnContinue;
  ui::TButton* btnInterrupt;
  // -1 while waiting, 0 interrupt, 1 continue.
  int PauseResult = -1;

  void seXVAStepChange(TObject* Sender);
  void btnContinueClick(TObject* Sender);
  void btnInterruptClick(TObject* Sender);

 protected:
  void DoClose(ui::TCloseAction& Action) override;
};

// The open pause window (nil when none).
extern TXVAPauseForm* XVAPauseForm;

// Makes the pause window the replay's pause (simshell::XVAPauseRequest):
// shown without being modal, the messages processed until it is answered.
void InstallXVAPauseWindow();

}  // namespace zq::simshell
