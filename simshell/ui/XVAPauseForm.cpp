/*
 * Lets a running replay stop and wait for the user without a modal window. The installed hook
 * builds a pause form, shows it and pumps messages until PauseResult leaves -1, then hands that
 * number back as the answer. The buttons and closing the window only set PauseResult; the loop is
 * what notices it. The step typed here goes straight into the shared XVAReplayStep, whichever
 * answer follows.
 */
#include "simshell/ui/XVAPauseForm.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/LocalisedStrings.h"
#include "platform/ui/Controls.h"
#include "simshell/XVAReplay.h"

namespace zq::simshell {

TXVAPauseForm* XVAPauseForm = nullptr;

namespace {
enum : int { txtFinish = 24 };
}

TXVAPauseForm::TXVAPauseForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("XVAPauseForm");
  SetCaption("Режим паузы XVA - анализа");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons({});
  SetFormStyle(ui::fsStayOnTop);
  Position = ui::poMainFormCenter;
  HelpContext = 2231;
  SetClientSize(300, 80);
  Label1 = new ui::TLabel(this);
  Label1->SetParent(this);
  Label1->SetCaption("Интервал");
  Label1->SetBounds(10, 14, 70, 16);
  seXVAStep = new ui::TRxSpinEdit(this);
  seXVAStep->SetParent(this);
  seXVAStep->SetName("seXVAStep");
  seXVAStep->SetBounds(90, 10, 120, 22);
  seXVAStep->SetMinValue(1);
  seXVAStep->SetMaxValue(1000000);
  seXVAStep->SetHint("Число точек, через которое происходит отображение расчета");
  seXVAStep->ShowHint = true;
  seXVAStep->OnChange = [this](TObject* s) { seXVAStepChange(s); };
  btnContinue = new ui::TButton(this);
  btnContinue->SetParent(this);
  btnContinue->SetName("btnContinue");
  btnContinue->SetCaption("Продолжить");
  btnContinue->Default = true;
  btnContinue->SetBounds(40, 44, 110, 26);
  btnContinue->OnClick = [this](TObject* s) { btnContinueClick(s); };
  btnInterrupt = new ui::TButton(this);
  btnInterrupt->SetParent(this);
  btnInterrupt->SetName("btnInterrupt");
  btnInterrupt->SetCaption("Прервать");
  btnInterrupt->SetBounds(160, 44, 110, 26);
  btnInterrupt->OnClick = [this](TObject* s) { btnInterruptClick(s); };
  PauseResult = -1;
  seXVAStep->SetValue(XVAReplayStep);
}

void TXVAPauseForm::seXVAStepChange(TObject*) {
  // Rounds to a whole step and keeps it at 1 or more: 2.6 becomes 3, 0.2 becomes 1.
  XVAReplayStep = std::max(1, int(std::lround(seXVAStep->Value())));
}

void TXVAPauseForm::btnContinueClick(TObject* Sender) {
  seXVAStepChange(Sender);
  PauseResult = 1;
}

void TXVAPauseForm::btnInterruptClick(TObject*) { PauseResult = 0; }

void TXVAPauseForm::DoClose(ui::TCloseAction& Action) {
  ui::TForm::DoClose(Action);
  // Closed by its frame: the replay goes on.
  if (PauseResult < 0) PauseResult = 1;
  // Hides instead of freeing, because the hook's unique_ptr owns the form and still reads
  // PauseResult after the close.
  Action = ui::caHide;
}

void InstallXVAPauseWindow() {
  XVAPauseRequest = [](bool AtEnd) {
    auto form = std::make_unique<TXVAPauseForm>(nullptr);
    XVAPauseForm = form.get();
    if (AtEnd) {
      form->btnInterrupt->SetEnabled(false);
      form->seXVAStep->SetEnabled(false);
      form->btnContinue->SetCaption(base::LocalisedStrings(txtFinish));
    }
    form->Show();
    while (form->PauseResult < 0) {
      ui::Application().ProcessMessages();
      if (form->PauseResult < 0 && !form->Visible()) form->PauseResult = 1;
      // Sleeps only while still unanswered, so waiting does not occupy a processor and an answer
      // is not delayed.
      if (form->PauseResult < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int answer = form->PauseResult;
    form->Hide();
    // Cleared before the return destroys the form, so the global never points to a dead window.
    XVAPauseForm = nullptr;
    return answer;
  };
}

}  // namespace zq::simshell
