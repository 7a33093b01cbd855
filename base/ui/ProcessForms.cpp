/*
 * Implements two progress windows and the adapters that let computations drive them through
 * TWaitIndicator and TProcessIndicator. A call on an adapter usually updates the base class first,
 * then the form, which changes its controls and often processes pending messages so the window
 * repaints while the computation holds the thread. Handlers can therefore run in the middle of
 * such a call. The global ProcessForm holds the process indicator last shown; Show sets it, and
 * closing or destroying that indicator clears it.
 */
#include "base/ui/ProcessForms.h"

#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "platform/Application.h"

namespace zq::base {

using namespace ui;

int ProcessMessagesInterval = 15;

// The interval is read on every call, so a changed ProcessMessagesInterval applies from the next
// call on.
void ThrottledProcessMessages() { Application().ProcessMessagesThrottled(ProcessMessagesInterval); }

// ---- TProgressWaitForm -----------------------------------------------------

TProgressWaitForm::TProgressWaitForm(TComponent* Owner) : TForm(Owner) {
  SetName("ProgressWaitForm");
  SetCaption(IsRussianInterface() ? "Пожалуйста, подождите..." : "Please wait...");
  SetBorderStyle(bsDialog);
  SetBorderIcons({});
  SetFormStyle(fsStayOnTop);
  Position = poScreenCenter;
  SetClientSize(394, 70);
  SetCursor(crHourGlass);

  lProcess = new TLabel(this);
  lProcess->SetName("lProcess");
  lProcess->SetParent(this);
  lProcess->SetAutoSize(false);
  lProcess->SetWordWrap(true);
  lProcess->SetBounds(3, 7, 381, 33);
  lProcess->SetCaption(IsRussianInterface()
                           ? "Идет обработка результатов расчета для вычисления значений целевой функции..."
                           : "Processing the computed results to evaluate the objective function...");
  lProcess->SetCursor(crHourGlass);

  lbIncrementInfo = new TLabel(this);
  lbIncrementInfo->SetName("lbIncrementInfo");
  lbIncrementInfo->SetParent(this);
  // This label (top 49) lies within the area of the bar (46 to 66), so only one of the two may be
  // visible at a time; each mode in SetFormMode shows one and hides the other.
  lbIncrementInfo->SetBounds(3, 49, 0, 13);

  pbProgress = new TProgressBar(this);
  pbProgress->SetName("pbProgress");
  pbProgress->SetParent(this);
  pbProgress->SetBounds(3, 46, 381, 20);
  pbProgress->SetCursor(crHourGlass);

  Timer = new TTimer(this);
  Timer->SetName("Timer");
  // Stays off until SetFormMode selects fmAuto, where TimerTimer moves the bar by itself.
  Timer->SetEnabled(false);
  Timer->SetInterval(100);
  Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };

  TimerMessages = new TTimer(this);
  TimerMessages->SetName("TimerMessages");
  TimerMessages->SetEnabled(false);
  TimerMessages->SetInterval(10);
  TimerMessages->OnTimer = [this](TObject* s) { TimerMessagesTimer(s); };

  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  // Has to follow the creation of the controls, because it changes the visibility of the bar and
  // the label.
  SetFormMode(fmProgress);
  // The hourglass applies to the whole screen from construction on, even before the window is
  // shown; FormClose and the destructor set the default cursor again.
  platform::SetScreenCursor(crHourGlass);
}

// The timers stop first so that the message processing at the end cannot run their handlers on a
// form that is being destroyed.
TProgressWaitForm::~TProgressWaitForm() {
  Timer->SetEnabled(false);
  TimerMessages->SetEnabled(false);
  platform::SetScreenCursor(crDefault);
  platform::ProcessMessages();
}

void TProgressWaitForm::SetFormCaption(const std::string& Value) {
  // Messages are processed before the change and again after it, so the new caption can appear
  // although the computation has not returned to the message loop.
  platform::ProcessMessages();
  SetCaption(Value);
  platform::ProcessMessages();
}

void TProgressWaitForm::SetFormNote(const std::string& Value) {
  platform::ProcessMessages();
  lProcess->SetCaption(Value);
  platform::ProcessMessages();
}

void TProgressWaitForm::SetFormMode(TFormMode Value) {
  fFormMode = Value;
  switch (Value) {
    case fmProgress:
      pbProgress->SetVisible(true);
      lbIncrementInfo->SetVisible(false);
      break;
    case fmIncrement:
      pbProgress->SetVisible(false);
      lbIncrementInfo->SetVisible(true);
      break;
    case fmAuto:
      pbProgress->SetVisible(true);
      lbIncrementInfo->SetVisible(false);
      // TimerTimer counts in steps of 10 up to 100, so the range is fixed here before the timer
      // starts.
      pbProgress->SetMin(0);
      pbProgress->SetMax(100);
      pbProgress->SetPosition(0);
      Timer->SetEnabled(true);
      break;
    case fmIncrementMini:
      pbProgress->SetVisible(false);
      lProcess->SetAutoSize(true);
      lbIncrementInfo->SetVisible(true);
      // AutoSize is switched on first because the layout depends on the real text height. With
      // lProcess at top 7 and 13 high, the label goes to 13 + 14 = 27; if it is 13 high too, the
      // client height becomes 27 + 13 + 7 = 47.
      lbIncrementInfo->SetTop(lProcess->Height() + 2 * lProcess->Top());
      SetClientHeight(lbIncrementInfo->Top() + lbIncrementInfo->Height() + lProcess->Top());
      break;
  }
}

void TProgressWaitForm::SetIncrementInfo(const std::string& Value) {
  lbIncrementInfo->SetCaption(Value);
  platform::ProcessMessages();
}

void TProgressWaitForm::SetProgressPosition(int Value) {
  pbProgress->SetPosition(Value);
  pbProgress->Invalidate();
  platform::ProcessMessages();
}

void TProgressWaitForm::SetMarquee(bool Value) { pbProgress->SetStyle(Value ? pbstMarquee : pbstNormal); }

// Shows the window on the first report if it is still hidden. An empty caption keeps the present
// note, and an unchanged one skips SetFormNote together with its two extra rounds of message
// processing.
void TProgressWaitForm::DoShowCurrentPosition(int aCurrentPosition, const std::string& AMessageCaption) {
  if (!Visible()) Show();
  platform::ProcessMessages();
  pbProgress->SetPosition(aCurrentPosition);
  if (!AMessageCaption.empty() && AMessageCaption != FormNote()) SetFormNote(AMessageCaption);
  platform::ProcessMessages();
}

// Scales by Max alone, so the result is a true percentage only when Min is 0. With Max 250, 50
// percent gives position 125; with Max 50, 25 percent gives 12.5, which becomes 12.
void TProgressWaitForm::DoShowCurrentPercent(int aPercentDone, const std::string& AMessageCaption) {
  // Rounded to the nearest integer, ties to even.
  DoShowCurrentPosition(int(std::nearbyint(double(pbProgress->Max()) / 100 * aPercentDone)), AMessageCaption);
}

void TProgressWaitForm::TimerTimer(TObject*) {
  int p = pbProgress->Position();
  // Starting from 0 the bar runs 10, 20 and so on to 100, then starts again at 10. At one step per
  // 100 ms a sweep takes about a second.
  pbProgress->SetPosition(p <= 94 ? p + 10 : 10);
  platform::ProcessMessages();
}

void TProgressWaitForm::TimerMessagesTimer(TObject*) {
  platform::ProcessMessages();
  pbProgress->Repaint();
}

// Gives the normal cursor back as soon as the window closes, since the form object may live on
// until its indicator is destroyed.
void TProgressWaitForm::FormClose(TObject*, TCloseAction&) {
  platform::SetScreenCursor(crDefault);
  platform::ProcessMessages();
}

// ---- TProcessForm ----------------------------------------------------------

TProcessForm::TProcessForm(TComponent* Owner) : TForm(Owner) {
  SetName("ProcessForm");
  SetCaption(IsRussianInterface() ? "Процесс" : "Process");
  SetBorderStyle(bsDialog);
  SetBorderIcons({});
  SetClientSize(298, 63);

  PanelForComponents = new TPanel(this);
  PanelForComponents->SetName("PanelForComponents");
  PanelForComponents->SetParent(this);
  PanelForComponents->SetBevelOuter(bvNone);
  PanelForComponents->SetAlign(alClient);

  ProcessText = new TLabel(this);
  ProcessText->SetName("ProcessText");
  ProcessText->SetParent(PanelForComponents);
  ProcessText->SetBounds(7, 7, 0, 13);
  ProcessText->Font().SetColor(clRed);

  lbSubProcess = new TLabel(this);
  lbSubProcess->SetName("lbSubProcess");
  lbSubProcess->SetParent(PanelForComponents);
  lbSubProcess->SetBounds(7, 23, 0, 13);
  lbSubProcess->SetVisible(false);

  lbTime = new TLabel(this);
  lbTime->SetName("lbTime");
  lbTime->SetParent(PanelForComponents);
  lbTime->SetAlignment(taRightJustify);
  lbTime->SetCaption("0");
  // The width is read after the caption is set, which puts the right edge at 298 - 7 = 291. The
  // right anchor then keeps that margin when the panel changes width.
  lbTime->SetBounds(298 - 7 - lbTime->Width(), 7, lbTime->Width(), 13);
  lbTime->SetAnchors({akTop, akRight});
  lbTime->SetVisible(false);

  ProgressBar = new TProgressBar(this);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetParent(PanelForComponents);
  ProgressBar->SetBounds(7, 41, 286, 17);
  ProgressBar->SetAnchors({akLeft, akTop, akRight});

  Timer = new TTimer(this);
  Timer->SetName("Timer");
  Timer->SetEnabled(false);
  Timer->SetInterval(1000);
  Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };

  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TProcessForm::~TProcessForm() = default;

void TProcessForm::SetSubProcess(const std::string& Value) {
  fSubProcess = Value;
  lbSubProcess->SetCaption(Value);
  lbSubProcess->SetVisible(!Value.empty());
}

// Writes only the label. cTime stays as it is, so a running Timer would replace this value with
// its own count at the next tick.
void TProcessForm::SetTimeInterval(int Value) { lbTime->SetCaption(std::to_string(Value)); }

// An unchanged value returns at once, without processing messages.
void TProcessForm::SetPBPosition(int Value) {
  if (Value == fPosition) return;
  const int max = ProgressBar->Max(), min = ProgressBar->Min();
  // The lower limit of 1 prevents division by zero for an empty range or a bar without width, and
  // 64 bits keep the product below from overflowing.
  const int64_t range = std::max(1, max - min), width = std::max(1, ProgressBar->Width());
  // Compares the pixel columns of the old and new positions. With range 0 to 1000 and width 286,
  // going from 100 to 101 stays in column 28, while 102 reaches column 29 and moves the bar.
  const bool moves = (int64_t(Value - min) * width / range) != (int64_t(fPosition - min) * width / range);
  // Stored even when the bar is not touched, so Position() stays exact and the next comparison
  // starts from here.
  fPosition = Value;
  // The bar is drawn anew only when the new position shows.
  if (moves || Value >= max || Value <= min) ProgressBar->SetPosition(Value);
  platform::ProcessMessages();
}

void TProcessForm::SetPBPerCentPosition(int Value) {
  const int max = ProgressBar->Max();
  // Passes on only advances of more than one percent of Max. With Max 200 and position 100, 102 is
  // ignored and 103 accepted. Steps backwards are ignored as well, and a last small step to the
  // end can be too; SetPBPosition has no such limit.
  if (max > 0 && double(Value - fPosition) / max * 100 > 1) SetPBPosition(Value);
}

void TProcessForm::TimerTimer(TObject*) {
  // Counts ticks of the 1000 ms Timer, so it gives seconds only as long as the ticks are handled
  // on time.
  ++cTime;
  lbTime->SetCaption(std::to_string(cTime));
}

void TProcessForm::FormClose(TObject*, TCloseAction&) {
  // ProcessForm points to an indicator, not to a window, so its window is looked up first. It is
  // cleared only if that window is this one, which leaves another indicator in place.
  if (ProcessForm && ProcessWindowOf(ProcessForm) == this) ProcessForm = nullptr;
}

// ---- indicators ------------------------------------------------------------

namespace {

// Owns its window for its whole life. Creating the indicator already creates the form, and with it
// the hourglass cursor.
class TWaitWindowIndicator : public TWaitIndicator {
 public:
  TWaitWindowIndicator() : Form(std::make_unique<TProgressWaitForm>(nullptr)) {}
  ~TWaitWindowIndicator() override {
    // Runs before the Form member is destroyed, so handlers called by the message processing in
    // the form's destructor no longer find this indicator.
    if (ProgressWaitForm == this) ProgressWaitForm = nullptr;
  }
  void SetVisible(bool V) override {
    TWaitIndicator::SetVisible(V);
    Form->SetVisible(V);
  }
  void SetFormCaption(const std::string& T) override {
    TWaitIndicator::SetFormCaption(T);
    Form->SetFormCaption(T);
  }
  void SetFormNote(const std::string& T) override {
    TWaitIndicator::SetFormNote(T);
    Form->SetFormNote(T);
  }
  void SetFormMode(TFormMode M) override {
    TWaitIndicator::SetFormMode(M);
    Form->SetFormMode(M);
  }
  void SetIncrementInfo(const std::string& T) override { Form->SetIncrementInfo(T); }
  void SetMax(int M) override {
    TWaitIndicator::SetMax(M);
    Form->pbProgress->SetMax(M);
  }
  void SetProgressPosition(int V) override {
    TWaitIndicator::SetProgressPosition(V);
    Form->SetProgressPosition(V);
  }
  void SetMarquee(bool On) override { Form->SetMarquee(On); }
  std::unique_ptr<TProgressWaitForm> Form;
};

class TProcessWindowIndicator : public TProcessIndicator {
 public:
  TProcessWindowIndicator() : Form(std::make_unique<TProcessForm>(nullptr)) {}
  ~TProcessWindowIndicator() override {
    if (ProcessForm == this) ProcessForm = nullptr;
  }
  void Show() override {
    // Published before the messages are processed, so handlers that run during Show already find
    // this indicator.
    ProcessForm = this;
    Form->Show();
    platform::ProcessMessages();
  }
  void Close() override {
    // Closing can run FormClose, which may have cleared ProcessForm already; the test that follows
    // also keeps an indicator that has taken its place.
    Form->Close();
    if (ProcessForm == this) ProcessForm = nullptr;
  }
  void SetProcessText(const std::string& T) override {
    TProcessIndicator::SetProcessText(T);
    Form->ProcessText->SetCaption(T);
  }
  void SetSubProcess(const std::string& T) override {
    TProcessIndicator::SetSubProcess(T);
    Form->SetSubProcess(T);
  }
  void SetTimeInterval(int S) override {
    // The label starts hidden, so the time appears only once a caller reports one.
    Form->lbTime->SetVisible(true);
    Form->SetTimeInterval(S);
  }
  void SetMax(int M) override {
    TProcessIndicator::SetMax(M);
    Form->ProgressBar->SetMax(M);
  }
  void SetPBPosition(int V) override {
    // This is the fPosition inherited from the indicator; the form keeps its own and makes the
    // same test again.
    if (V == fPosition) return;
    TProcessIndicator::SetPBPosition(V);
    Form->SetPBPosition(V);
  }
  std::unique_ptr<TProcessForm> Form;
};

}  // namespace

std::unique_ptr<TWaitIndicator> CreateWaitWindowIndicator() { return std::make_unique<TWaitWindowIndicator>(); }
std::unique_ptr<TProcessIndicator> CreateProcessWindowIndicator() { return std::make_unique<TProcessWindowIndicator>(); }

// A null Indicator gives null too, as dynamic_cast does. The window still belongs to the
// indicator, so the pointer must not be deleted or kept beyond the indicator's life.
TProgressWaitForm* WaitWindowOf(TWaitIndicator* Indicator) {
  auto* w = dynamic_cast<TWaitWindowIndicator*>(Indicator);
  return w ? w->Form.get() : nullptr;
}

TProcessForm* ProcessWindowOf(TProcessIndicator* Indicator) {
  auto* p = dynamic_cast<TProcessWindowIndicator*>(Indicator);
  return p ? p->Form.get() : nullptr;
}

}  // namespace zq::base
