#pragma once
// The process window and the wait window as long computations drive them.
// Computations talk to these interfaces only; the windowing layer installs
// factories that make real windows. Without them the indicators keep their
// values and show nothing, so computations run the same with or without
// windows. All calls belong to the window thread; a worker thread hands its
// progress to the window thread instead of calling these.

#include <functional>
#include <memory>
#include <string>

namespace zq::base {

// The process window of the solvers ("Процесс").
class TProcessIndicator {
 public:
  virtual ~TProcessIndicator() = default;
  virtual void Show() {}
  virtual void Close() {}
  virtual void SetProcessText(const std::string& Text) { fProcessText = Text; }
  const std::string& ProcessText() const { return fProcessText; }
  virtual void SetSubProcess(const std::string& Text) { fSubProcess = Text; }
  const std::string& SubProcess() const { return fSubProcess; }
  virtual void SetTimeInterval(int Seconds) {}
  virtual void SetMax(int Max) { fMax = Max; }
  int Max() const { return fMax; }
  int Position() const { return fPosition; }
  // Moves the bar; nothing when the value is the current position.
  virtual void SetPBPosition(int Value) { fPosition = Value; }
  // Moves the bar only when it would advance by more than one percent of its
  // range.
  void SetPBPerCentPosition(int Value) {
    if (fMax > 0 && double(Value - fPosition) / fMax * 100 > 1) SetPBPosition(Value);
  }

 protected:
  std::string fProcessText, fSubProcess;
  int fMax = 100;
  int fPosition = 0;
};

// The wait window ("Пожалуйста, подождите...").
enum TFormMode : int { fmProgress, fmIncrement, fmAuto, fmIncrementMini };

class TWaitIndicator {
 public:
  virtual ~TWaitIndicator() = default;
  virtual void SetVisible(bool Visible) { fVisible = Visible; }
  bool Visible() const { return fVisible; }
  virtual void SetFormCaption(const std::string& Text) { fCaption = Text; }
  const std::string& FormCaption() const { return fCaption; }
  virtual void SetFormNote(const std::string& Text) { fNote = Text; }
  const std::string& FormNote() const { return fNote; }
  virtual void SetFormMode(TFormMode Mode) { fMode = Mode; }
  TFormMode FormMode() const { return fMode; }
  virtual void SetIncrementInfo(const std::string& Text) {}
  virtual void SetMax(int Max) { fMax = Max; }
  int Max() const { return fMax; }
  virtual void SetProgressPosition(int Value) { fPosition = Value; }
  int ProgressPosition() const { return fPosition; }
  virtual void SetMarquee(bool On) {}
  void DoShowCurrentPercent(int PercentDone, const std::string& MessageCaption);
  void DoShowCurrentPosition(int Position, const std::string& MessageCaption);

 protected:
  bool fVisible = false;
  std::string fCaption, fNote;
  TFormMode fMode = fmProgress;
  int fMax = 100;
  int fPosition = 0;
};

struct TIndicatorFactories {
  std::function<std::unique_ptr<TProcessIndicator>()> CreateProcess;
  std::function<std::unique_ptr<TWaitIndicator>()> CreateWait;
};
void SetIndicatorFactories(TIndicatorFactories Factories);

std::unique_ptr<TProcessIndicator> CreateProcessIndicator();

// The process window while it is open (null otherwise).
extern TProcessIndicator* ProcessForm;
// The wait window that the callers currently show (null when none).
extern TWaitIndicator* ProgressWaitForm;
// The progress procedure of long reads and writes: moves the bar of Form,
// or of ProgressWaitForm when Form is null; nothing without a window.
void ShowWaitFormPosition(int Position, TWaitIndicator* Form = nullptr);
// A wait window with its caption, note, bar maximum and visibility.
std::unique_ptr<TWaitIndicator> CreateProgressWaitForm(const std::string& Caption, const std::string& Note, int Max,
                                                       bool Visible);

}  // namespace zq::base
