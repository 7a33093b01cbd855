// The player window: its states, the calling window's timer and the
// messages the calling window hears, the shown numbers and the progress.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/FormMessages.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/ListForm.h"
#include "results/ui/PlayVarForm.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;

namespace {

using TLog = std::vector<std::pair<int, intptr_t>>;

class PlayVarFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Caller = std::make_unique<TForm>(nullptr);
    Timer = new TTimer(Caller.get());
    Timer->SetInterval(250);
    SetFormMessageHandler(*Caller, [this](int Code, intptr_t Param) { Log.push_back({Code, Param}); });
    Player = new TPlayVarForm(nullptr);
    Player->CallingForm = Caller.get();
    Player->Timer1 = Timer;
  }
  void TearDown() override {
    delete PlayVarForm;
    Caller.reset();
  }
  TLog Heard() {
    Application().ProcessMessages();
    TLog l = std::move(Log);
    Log.clear();
    return l;
  }
  std::unique_ptr<TForm> Caller;
  TTimer* Timer = nullptr;
  TPlayVarForm* Player = nullptr;
  TLog Log;
};

TEST_F(PlayVarFormTest, StatesTimerAndMessages) {
  EXPECT_EQ(PlayVarForm, Player);
  EXPECT_EQ(Player->Caption(), "Воспроизведение");
  EXPECT_EQ(Player->State, -1);
  EXPECT_FALSE(Player->SkipByHandTrack->Enabled());
  // A new player ignores the pause button.
  Player->btnPauseContinue->Click();
  EXPECT_EQ(Player->State, -1);

  Player->SetNRecords(40);
  EXPECT_EQ(Player->SkipByHandTrack->Max(), 40);
  Player->SetSpeedTrack();
  EXPECT_EQ(Player->SpeedTrack->Position(), 750);
  Heard();

  // Stopped at the start: the timer stops, the calling window hears
  // record 0.
  Player->SetStart();
  EXPECT_EQ(Player->State, 1);
  EXPECT_EQ(Player->btnPauseContinue->Caption(), "Старт");
  EXPECT_EQ(Timer->Interval(), 0);
  EXPECT_EQ(Player->KeepInterval, 250);
  EXPECT_TRUE(Player->SkipByHandTrack->Enabled());
  EXPECT_EQ(Heard(), (TLog{{PlayerRecordChosen, 0}}));

  // A speed chosen while stopped waits for the start.
  Player->SpeedTrack->SetPosition(1000);
  EXPECT_EQ(Player->KeepInterval, 1);
  Player->SpeedTrack->SetPosition(600);
  EXPECT_EQ(Player->KeepInterval, 400);
  EXPECT_EQ(Timer->Interval(), 0);

  // Playing: the timer runs at the kept interval; speed goes to the timer.
  Player->btnPauseContinue->Click();
  EXPECT_EQ(Player->State, 0);
  EXPECT_EQ(Player->btnPauseContinue->Caption(), "Пауза");
  EXPECT_EQ(Timer->Interval(), 400);
  EXPECT_FALSE(Player->SkipByHandTrack->Enabled());
  Player->SpeedTrack->SetPosition(900);
  EXPECT_EQ(Timer->Interval(), 100);

  // Paused at record 9: the skip track stands at 10; moving it by hand
  // tells the record.
  Player->SetCurrentRecord(9);
  Heard();
  Player->btnPauseContinue->Click();
  EXPECT_EQ(Player->State, 1);
  EXPECT_EQ(Player->btnPauseContinue->Caption(), "Продолжить");
  EXPECT_EQ(Timer->Interval(), 0);
  EXPECT_EQ(Player->SkipByHandTrack->Position(), 10);
  Player->SkipByHandTrack->SetPosition(25);
  EXPECT_EQ(Heard(), (TLog{{PlayerRecordChosen, 9}, {PlayerRecordChosen, 24}}));

  // Closing tells the calling window and frees the player.
  Player->btnClose->Click();
  Application().ProcessMessages();
  EXPECT_EQ(Heard(), (TLog{{PlayerClosed, 0}}));
  EXPECT_EQ(PlayVarForm, nullptr);
}

TEST_F(PlayVarFormTest, NumbersAndProgress) {
  Player->SetNRecords(8);
  Player->SetCurrentRecord(2);
  EXPECT_EQ(Player->zqgProgressCalculation->Progress(), 25);
  Player->SetCurrentRecord(20);
  EXPECT_EQ(Player->zqgProgressCalculation->Progress(), 100);
  Player->SetNRecords(0);
  EXPECT_EQ(Player->zqgProgressCalculation->Progress(), 0);
  Player->ProgressByTime = true;
  Player->SetAllTime(3);
  Player->SetCurrentTime(1);
  EXPECT_EQ(Player->zqgProgressCalculation->Progress(), 33);
  Player->SetAllTime(0);
  EXPECT_EQ(Player->zqgProgressCalculation->Progress(), 0);
  Player->SetAllTime(12.5);
  EXPECT_EQ(Player->lbTimeEnd->Caption(), "12.5");
  Player->SetCurrentTime(12345.678);
  EXPECT_EQ(Player->lbCurrentTime->Caption(), "12 345.6780");
  Player->SetCurrentRecord(7);
  EXPECT_EQ(Player->lbIndexCurrentRecord->Caption(), "7");
}

TEST_F(PlayVarFormTest, Pictures) {
  Player->SetNRecords(120);
  Player->SetAllTime(2.5);
  Player->SetCurrentRecord(30);
  Player->SetCurrentTime(0.625);
  Player->SetStart();
  EXPECT_NE(ui::testing::RenderToPng(*Player, "results_player"), "");
  TListForm list(nullptr);
  auto items = std::make_unique<TStringList>();
  for (const char* s : {"Body1.Force", "Body2.Torque", "Joint1.Reaction", "Spring3.Length"}) items->Add(s);
  list.SetList(std::move(items));
  list.CheckListBox1->SetChecked(1, true);
  EXPECT_NE(ui::testing::RenderToPng(list, "results_check_list"), "");
}

}  // namespace
