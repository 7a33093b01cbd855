/*
 * Builds the playback window and translates its buttons and tracks into timer intervals and
 * messages for the window that plays the history. That window supplies CallingForm and Timer1 and
 * reports progress through the setters, each of which redraws the gauge. State steers the
 * controls: at 0 the speed track acts on the timer directly, otherwise the new interval is kept
 * for later. Pausing or stopping sets the timer's interval to 0 and opens the skip track, whose
 * moves go out as record numbers.
 */
#include "results/ui/PlayVarForm.h"

#include <algorithm>

#include "platform/rtl/FloatFormat.h"
#include "platform/ui/FormMessages.h"

namespace zq::results {

using namespace ui;

TPlayVarForm* PlayVarForm = nullptr;

namespace {

TLabel* MakeLabel(TForm* Form, const char* Name, const std::string& Text, int Left, int Top, int Width) {
  auto* l = new TLabel(Form);
  l->SetName(Name);
  l->SetParent(Form);
  l->SetCaption(Text);
  l->SetBounds(Left, Top, Width, 16);
  return l;
}

TButton* Button(TForm* Form, const char* Name, const char* Text, int Left) {
  auto* b = new TButton(Form);
  b->SetName(Name);
  b->SetParent(Form);
  b->SetCaption(Text);
  b->SetBounds(Left, 232, 100, 25);
  return b;
}

}  // namespace

TPlayVarForm::TPlayVarForm(TComponent* Owner) : TForm(Owner) {
  SetName("PlayVarForm");
  SetCaption("Воспроизведение");
  SetFormStyle(fsStayOnTop);
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu});
  SetClientSize(330, 266);

  zqgProgressCalculation = new TGauge(this);
  zqgProgressCalculation->SetName("zqgProgressCalculation");
  zqgProgressCalculation->SetParent(this);
  zqgProgressCalculation->SetBounds(8, 6, 314, 18);
  zqgProgressCalculation->ForeColor = clBlue;

  lbNimberRecordTitle = MakeLabel(this, "lbNimberRecordTitle", "Число записей:", 8, 32, 150);
  lbNumberRecords = MakeLabel(this, "lbNumberRecords", "0", 170, 32, 150);
  lbTimeEndTitle = MakeLabel(this, "lbTimeEndTitle", "Время/параметр:", 8, 50, 150);
  lbTimeEnd = MakeLabel(this, "lbTimeEnd", "0.0", 170, 50, 150);
  lbIndexCurrentRecordTitle = MakeLabel(this, "lbIndexCurrentRecordTitle", "Текущая запись:", 8, 68, 150);
  lbIndexCurrentRecord = MakeLabel(this, "lbIndexCurrentRecord", "0", 170, 68, 150);
  lbCurrentTimeTitle = MakeLabel(this, "lbCurrentTimeTitle", "Текущее значение:", 8, 86, 150);
  lbCurrentTime = MakeLabel(this, "lbCurrentTime", "0.0", 170, 86, 150);

  lbAnimationSpeed = MakeLabel(this, "lbAnimationSpeed", "Скорость воспроизведения", 8, 108, 314);
  SpeedTrack = new TTrackBar(this);
  SpeedTrack->SetName("SpeedTrack");
  SpeedTrack->SetParent(this);
  SpeedTrack->SetBounds(8, 124, 314, 30);
  SpeedTrack->SetMax(1000);
  SpeedTrack->SetMin(0);
  SpeedTrack->SetPosition(100);
  // Attached after the starting range and position, so setting those does not run the handler.
  SpeedTrack->OnChange = [this](TObject*) { SpeedTrackChange(); };

  lbSkipByHand = MakeLabel(this, "lbSkipByHand", "\"Промотать\" вручную", 8, 164, 314);
  SkipByHandTrack = new TTrackBar(this);
  SkipByHandTrack->SetName("SkipByHandTrack");
  SkipByHandTrack->SetParent(this);
  SkipByHandTrack->SetBounds(8, 180, 314, 30);
  SkipByHandTrack->SetMax(100);
  SkipByHandTrack->SetMin(1);
  SkipByHandTrack->SetPosition(50);
  SkipByHandTrack->OnChange = [this](TObject*) { SkipByHandTrackChange(); };

  btnPauseContinue = Button(this, "btnPauseContinue", "Пауза", 8);
  btnPauseContinue->OnClick = [this](TObject*) { btnPauseContinueClick(); };
  btnStop = Button(this, "btnStop", "Остановить", 115);
  btnStop->OnClick = [this](TObject*) { btnStopClick(); };
  btnClose = Button(this, "btnClose", "Закрыть", 222);
  btnClose->OnClick = [this](TObject*) { btnCloseClick(); };

  // The window closes for good, and tells its calling window.
  OnClose = [this](TObject*, TCloseAction& Action) {
    // Sent while the form still exists; caFree then has the form destroyed, so the caller must
    // drop its pointer once told.
    Send(PlayerClosed, 0);
    Action = caFree;
  };
  // Needs the labels, the gauge and the skip track, so it comes after they are made. It narrows
  // the track to the single position 1; a change raised by this goes nowhere, as CallingForm is
  // still null.
  SetNRecords(0);
  lbSkipByHand->SetEnabled(false);
  SkipByHandTrack->SetEnabled(false);
  PlayVarForm = this;
}

TPlayVarForm::~TPlayVarForm() {
  // The check matters if a second player was made meanwhile: the pointer then belongs to that one
  // and must stay.
  if (PlayVarForm == this) PlayVarForm = nullptr;
}

// Without a calling window the message is dropped.
void TPlayVarForm::Send(int Code, intptr_t Param) {
  if (CallingForm) PostFormMessage(CallingForm, Code, Param);
}

void TPlayVarForm::SpeedTrackChange() {
  const int position = SpeedTrack->Position();
  // The further right, the shorter the interval: position 100 gives 900 ms, 900 gives 100 ms. The
  // right end gives 1 and not 0, because an interval of 0 stops the timer.
  const int interval = position == 1000 ? 1 : 1000 - position;
  if (State == 0) {
    if (Timer1) Timer1->SetInterval(interval);
  } else {
    // Setting the timer now would start playback during a pause; btnPauseContinueClick applies the
    // kept value on continuing.
    KeepInterval = interval;
  }
}

void TPlayVarForm::SetSpeedTrack() {
  if (!Timer1) return;
  // The track cannot show more than 1000 ms, so a slower timer is itself sped up: 1500 becomes
  // 1000, at position 0. An interval of 250 lands on 750, which SpeedTrackChange turns back into
  // 250.
  if (Timer1->Interval() > 1000) Timer1->SetInterval(1000);
  SpeedTrack->SetPosition(1000 - Timer1->Interval());
}

void TPlayVarForm::SetStart() {
  btnPauseContinue->SetCaption("Старт");
  if (Timer1) {
    KeepInterval = Timer1->Interval();
    Timer1->SetInterval(0);
  }
  // The same state as a pause, so the button, now reading "Старт", takes the continuing branch on
  // its next click.
  State = 1;
  lbSkipByHand->SetEnabled(true);
  SkipByHandTrack->SetEnabled(true);
  const int first = SkipByHandTrack->Min();
  // Must be read before the position is set, since afterwards the two are equal.
  const bool moved = SkipByHandTrack->Position() != first;
  SkipByHandTrack->SetPosition(first);
  SetCurrentRecord(first);
  // A track already at its start sends no change: the message goes anyway.
  if (!moved) SkipByHandTrackChange();
}

// Switches between playing (0) and paused (1). In the new state, -1, a click does nothing.
void TPlayVarForm::btnPauseContinueClick() {
  if (State == 0) {
    if (Timer1) {
      // The interval has to be saved before it is zeroed, as continuing restores it from
      // KeepInterval.
      KeepInterval = Timer1->Interval();
      Timer1->SetInterval(0);
    }
    btnPauseContinue->SetCaption("Продолжить");
    State = 1;
    lbSkipByHand->SetEnabled(true);
    SkipByHandTrack->SetEnabled(true);
    // Brings the track to where playback stands: record 0 is position 1. If this moves the track,
    // its change handler tells the calling window that same record.
    SkipByHandTrack->SetPosition(fCurrentRecord + 1);
  } else if (State == 1) {
    if (Timer1) Timer1->SetInterval(KeepInterval);
    btnPauseContinue->SetCaption("Пауза");
    State = 0;
    // Skipping by hand is closed again while the timer drives the records.
    lbSkipByHand->SetEnabled(false);
    SkipByHandTrack->SetEnabled(false);
  }
}

// Positions start at 1 and records at 0, so position 1 sends index 0.
void TPlayVarForm::SkipByHandTrackChange() { Send(PlayerRecordChosen, SkipByHandTrack->Position() - 1); }

// Goes through the OnClose handler, so the calling window is told here as well.
void TPlayVarForm::btnCloseClick() { Close(); }

void TPlayVarForm::SetAllTime(double Value) {
  fAllTime = Value;
  lbTimeEnd->SetCaption(FloatToStrF(Value, ffGeneral, 7, 4));
  ShowProgress();
}

void TPlayVarForm::SetNRecords(int Value) {
  fNRecords = Value;
  lbNumberRecords->SetCaption(std::to_string(Value));
  // Track positions 1..N stand for records 0..N-1: without records the
  // track stays at 1 (a minimum that followed the count down to 0 would
  // make the start tell record -1).
  SkipByHandTrack->SetMax(std::max(Value, 1));
  SkipByHandTrack->SetMin(1);
  ShowProgress();
}

void TPlayVarForm::SetCurrentRecord(int Value) {
  fCurrentRecord = Value;
  lbIndexCurrentRecord->SetCaption(std::to_string(Value));
  ShowProgress();
}

void TPlayVarForm::SetCurrentTime(double Value) {
  fCurrentTime = Value;
  lbCurrentTime->SetCaption(FloatToStrF(Value, ffNumber, 7, 4));
  ShowProgress();
}

// Progress runs by time or by record number, as ProgressByTime says. A total of zero gives 0
// rather than a division by zero, and a value past the end is held at 100.
void TPlayVarForm::ShowProgress() {
  double percent = 0;
  if (ProgressByTime)
    percent = fAllTime > 0 ? std::min(100.0, fCurrentTime / fAllTime * 100) : 0;
  else
    percent = fNRecords > 0 ? std::min(100.0, double(fCurrentRecord) / fNRecords * 100) : 0;
  // The fraction is cut off, not rounded: record 2 of 3 shows 66.
  zqgProgressCalculation->SetProgress(int(percent));
}

}  // namespace zq::results
