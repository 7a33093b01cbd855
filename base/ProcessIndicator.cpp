/*
 * Hands out indicators from the installed factories, or plain ones that only hold their values
 * where a factory is empty. Progress ends in DoShowCurrentPosition, which processes waiting
 * messages before and after the update, so other handlers may run inside the call.
 * ProgressWaitForm is only read here; whoever shows a window sets it.
 */
#include "base/ProcessIndicator.h"

#include <cmath>

#include "platform/Application.h"

namespace zq::base {

namespace {
TIndicatorFactories& Factories() {
  static TIndicatorFactories f;
  return f;
}
}  // namespace

TProcessIndicator* ProcessForm = nullptr;
TWaitIndicator* ProgressWaitForm = nullptr;

void ShowWaitFormPosition(int Position, TWaitIndicator* Form) {
  TWaitIndicator* w = Form ? Form : ProgressWaitForm;
  if (!w) return;
  w->DoShowCurrentPosition(Position, {});
  platform::ProcessMessages();
}

void SetIndicatorFactories(TIndicatorFactories NewFactories) { Factories() = std::move(NewFactories); }

std::unique_ptr<TProcessIndicator> CreateProcessIndicator() {
  if (Factories().CreateProcess) return Factories().CreateProcess();
  return std::make_unique<TProcessIndicator>();
}

std::unique_ptr<TWaitIndicator> CreateProgressWaitForm(const std::string& Caption, const std::string& Note, int Max,
                                                       bool Visible) {
  std::unique_ptr<TWaitIndicator> w =
      Factories().CreateWait ? Factories().CreateWait() : std::make_unique<TWaitIndicator>();
  w->SetFormCaption(Caption);
  w->SetFormNote(Note);
  w->SetMax(Max);
  w->SetProgressPosition(0);
  // Visibility comes last, when the texts and the bar are already set.
  w->SetVisible(Visible);
  return w;
}

void TWaitIndicator::DoShowCurrentPosition(int Position, const std::string& MessageCaption) {
  // The first report shows a hidden indicator, even one created with Visible false.
  if (!fVisible) SetVisible(true);
  platform::ProcessMessages();
  SetProgressPosition(Position);
  if (!MessageCaption.empty() && MessageCaption != fNote) SetFormNote(MessageCaption);
  platform::ProcessMessages();
}

// With fMax 50 and PercentDone 25 the position is 12.5, which becomes 12.
void TWaitIndicator::DoShowCurrentPercent(int PercentDone, const std::string& MessageCaption) {
  // Rounded to the nearest integer, ties to even.
  DoShowCurrentPosition(int(std::nearbyint(double(fMax) / 100 * PercentDone)), MessageCaption);
}

}  // namespace zq::base
