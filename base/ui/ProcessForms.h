#pragma once
// The wait window ("Пожалуйста, подождите...") and the process window
// ("Процесс") that long computations show while they run on the window
// thread. Both process pending window messages whenever they change what
// they show, at most every ProcessMessagesInterval milliseconds, so that a
// computation that reports often is not slowed down by the window.

#include <chrono>
#include <memory>
#include <string>

#include "base/ProcessIndicator.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::base {

// Processes pending window messages unless that was done less than
// ProcessMessagesInterval milliseconds ago.
void ThrottledProcessMessages();
extern int ProcessMessagesInterval;

class TProgressWaitForm : public ui::TForm {
  ZQ_CLASS(TProgressWaitForm, ui::TForm)
 public:
  explicit TProgressWaitForm(ui::TComponent* Owner);
  ~TProgressWaitForm() override;

  ui::TLabel* lProcess;
  ui::TLabel* lbIncrementInfo;
  ui::TProgressBar* pbProgress;
  ui::TTimer* Timer;
  ui::TTimer* TimerMessages;

  std::string FormCaption() const { return Caption(); }
  void SetFormCaption(const std::string& Value);
  std::string FormNote() const { return lProcess->Caption(); }
  void SetFormNote(const std::string& Value);
  TFormMode FormMode() const { return fFormMode; }
  void SetFormMode(TFormMode Value);
  void SetIncrementInfo(const std::string& Value);
  int ProgressPosition() const { return pbProgress->Position(); }
  void SetProgressPosition(int Value);
  void SetMarquee(bool Value);
  void DoShowCurrentPercent(int aPercentDone, const std::string& AMessageCaption);
  void DoShowCurrentPosition(int aCurrentPosition, const std::string& AMessageCaption);

  void TimerTimer(TObject* Sender);
  void TimerMessagesTimer(TObject* Sender);
  void FormClose(TObject* Sender, ui::TCloseAction& Action);

 private:
  TFormMode fFormMode = fmProgress;
};

class TProcessForm : public ui::TForm {
  ZQ_CLASS(TProcessForm, ui::TForm)
 public:
  explicit TProcessForm(ui::TComponent* Owner);
  ~TProcessForm() override;

  ui::TPanel* PanelForComponents;
  ui::TLabel* ProcessText;
  ui::TLabel* lbSubProcess;
  ui::TLabel* lbTime;
  ui::TProgressBar* ProgressBar;
  ui::TTimer* Timer;
  int cTime = 0;

  const std::string& SubProcess() const { return fSubProcess; }
  void SetSubProcess(const std::string& Value);
  void SetTimeInterval(int Value);
  // The position of the bar (the bar itself is redrawn only when the
  // position moves it by a pixel or reaches an end).
  int Position() const { return fPosition; }
  void SetPBPosition(int Value);
  void SetPBPerCentPosition(int Value);

  void TimerTimer(TObject* Sender);
  void FormClose(TObject* Sender, ui::TCloseAction& Action);

 private:
  std::string fSubProcess;
  int fPosition = 0;
};

// The indicators of the logic layers, shown by these windows.
std::unique_ptr<TWaitIndicator> CreateWaitWindowIndicator();
std::unique_ptr<TProcessIndicator> CreateProcessWindowIndicator();
// The window behind an indicator made here (null for other indicators).
TProgressWaitForm* WaitWindowOf(TWaitIndicator* Indicator);
TProcessForm* ProcessWindowOf(TProcessIndicator* Indicator);

}  // namespace zq::base
