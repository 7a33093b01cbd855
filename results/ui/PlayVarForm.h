#pragma once
// The player of a kept history: record count, end time, current record and
// value, playback speed and a track to skip by hand; pause, stop and close.
// The window that drives playback (CallingForm, with its timer) hears from
// the player through posted form messages:
//   PlayerClosed (101, 0)           the player closes;
//   PlayerRecordChosen (102, index) the user moved the skip track (index
//                                   from 0), or playback went back to the
//                                   start.
// One player exists at a time (PlayVarForm).

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"

namespace zq::results {

constexpr int PlayerClosed = 101;
constexpr int PlayerRecordChosen = 102;

class TPlayVarForm : public ui::TForm {
  ZQ_CLASS(TPlayVarForm, ui::TForm)
 public:
  explicit TPlayVarForm(ui::TComponent* Owner);
  ~TPlayVarForm() override;

  void btnPauseContinueClick();
  void btnStopClick() { SetStart(); }
  void btnCloseClick();
  void SpeedTrackChange();
  void SkipByHandTrackChange();
  // The timer's interval shown on the speed track (at most 1000 ms).
  void SetSpeedTrack();
  // Stopped at the first record: "Старт", the timer stopped, skipping by
  // hand on, the calling window told the record.
  void SetStart();

  double AllTime() const { return fAllTime; }
  void SetAllTime(double Value);
  int NRecords() const { return fNRecords; }
  void SetNRecords(int Value);
  int CurrentRecord() const { return fCurrentRecord; }
  void SetCurrentRecord(int Value);
  double CurrentTime() const { return fCurrentTime; }
  void SetCurrentTime(double Value);

  // -1 new, 0 playing, 1 paused or stopped.
  int State = -1;
  int KeepInterval = -1;
  ui::TCustomForm* CallingForm = nullptr;
  ui::TTimer* Timer1 = nullptr;
  bool ProgressByTime = false;

  ui::TGauge* zqgProgressCalculation;
  ui::TLabel* lbNimberRecordTitle;
  ui::TLabel* lbNumberRecords;
  ui::TLabel* lbTimeEndTitle;
  ui::TLabel* lbTimeEnd;
  ui::TLabel* lbIndexCurrentRecordTitle;
  ui::TLabel* lbIndexCurrentRecord;
  ui::TLabel* lbCurrentTimeTitle;
  ui::TLabel* lbCurrentTime;
  ui::TLabel* lbAnimationSpeed;
  ui::TTrackBar* SpeedTrack;
  ui::TLabel* lbSkipByHand;
  ui::TTrackBar* SkipByHandTrack;
  ui::TButton* btnPauseContinue;
  ui::TButton* btnStop;
  ui::TButton* btnClose;

 private:
  void Send(int Code, intptr_t Param);
  void ShowProgress();
  double fAllTime = 0;
  int fNRecords = 0;
  int fCurrentRecord = 0;
  double fCurrentTime = 0;
};

// The player window while one exists.
extern TPlayVarForm* PlayVarForm;

}  // namespace zq::results
