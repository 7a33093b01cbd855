// The tire condensation tab of the static and linear analysis window, over
// its hooks: shown when the model holds a tire (a reduction parameter set
// is offered), the command's mode list and summary, the removal of the
// results, and the animation of a static mode given over the tree's
// coordinates, which must move the coordinate at each tree position by the
// mode's value there.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "linan/TreeCoordinates.h"
#include "linan/ui/TireReductionPage.h"
#include "linan/ui/tests/FreqRootWindowFixture.h"
#include "model/data/DataItems.h"
#include "model/data/DataSets.h"
#include "sim/core/MainObject.h"
#include "sim/core/TireReductionHooks.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::FreqRootWindowFixture;
using zq::linan::testing::SampleText;
using zq::linan::testing::WithConstant;

namespace {

// Two reals, as a tire's reduction parameters stand in the form.
class TTwoReals : public model::TCustomDataSet {
 public:
  TTwoReals() : model::TCustomDataSet(nullptr) { SetNReal(2); }
  void InitData(int Index, model::TCustomData* Item) override {
    Item->DisplayName = Index == 0 ? "Alpha start (degrees)" : "Alpha end (degrees)";
    Item->SaveName = Index == 0 ? "rt_alpha_start" : "rt_alpha_end";
    Item->SetValue(30.0);
  }
};

// Every coordinate of every subsystem of tree 1 by tree position (1-based:
// the subsystem's shift plus the local index).
std::vector<double> ByTreePosition() {
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  std::vector<double> x(size_t(t->GSize), 0.0);
  ForEachTreeSubsystem(*t, [&](int, sim::TSimSubsystem& ss) {
    for (int k = 1; k <= NVel(ss); ++k)
      if (ss.SizeShift + k <= t->GSize) x[size_t(ss.SizeShift + k - 1)] = ss.xss[1][k];
  });
  return x;
}

class TireReductionTab : public FreqRootWindowFixture {
 protected:
  void SetUp() override {
    FreqRootWindowFixture::SetUp();
    Saved = sim::TireReductionHooks();
    OldPause = TFreqRootForm::AnimationPause;
    TFreqRootForm::AnimationPause = [](int) {};
    simshell::AnimationWindowsRepaintHook = [this](void*) {
      Frames.push_back(ByTreePosition());
      if (OnFrame) OnFrame(int(Frames.size()));
    };
  }
  void TearDown() override {
    simshell::AnimationWindowsRepaintHook = nullptr;
    TFreqRootForm::AnimationPause = OldPause;
    delete Window;
    Window = nullptr;
    FreqRootWindowFixture::TearDown();
    sim::TireReductionHooks() = Saved;
  }
  // Hooks of a tire whose condensation gives two static modes; mode i over
  // the tree's coordinates is Modes[i - 1].
  void InstallTire() {
    sim::TTireReductionHooks& h = sim::TireReductionHooks();
    h.ReducerSet = [this]() -> model::TCustomDataSet* { return &Set; };
    h.Condense = [this](const std::function<bool()>& Equilibrium,
                        const std::function<std::function<double(int, int)>()>&, int GSize,
                        const std::function<void(double)>&, std::vector<std::vector<std::string>>& Rows,
                        std::vector<std::string>& Summary) -> std::string {
      ++Condensed;
      TreeSize = GSize;
      if (!Equilibrium()) return "no equilibrium";
      Ready = true;
      Rows = {{"1", "5", "x"}, {"2", "5", "y"}};
      Summary = {"Static modes: 2", "Reduced mass: 4.5 kg"};
      return {};
    };
    h.FullMode = [this](int Mode) { return Mode >= 1 && Mode <= int(Modes.size()) ? Modes[size_t(Mode - 1)] : std::vector<double>(); };
    h.IsReady = [this] { return Ready; };
    h.RemoveResults = [this] { Ready = false; };
  }

  TTwoReals Set;
  bool Ready = false;
  int Condensed = 0, TreeSize = -1;
  std::vector<std::vector<double>> Modes;
  sim::TTireReductionHooks Saved;
  views::TAnimationWindow* Window = nullptr;
  std::vector<std::vector<double>> Frames;
  std::function<void(int)> OnFrame;
  std::function<void(int)> OldPause;
};

}  // namespace

// Without a tire the tab stays hidden; with one it shows the reduction
// parameters, and its command fills the list and the summary; removing the
// results empties both and disables the removal and the animation.
TEST_F(TireReductionTab, TheCommandListsTheModesAndTheRemovalClearsThem) {
  ASSERT_TRUE(Open("SpringChainModel", SampleText("SpringChainModel")));
  {
    TFreqRootForm& f = Make();
    EXPECT_FALSE(f.tsTireReduction->TabVisible());
    EXPECT_EQ(f.TireReductionPage, nullptr);
    delete Form;
    Form = nullptr;
  }
  InstallTire();
  TFreqRootForm& f = Make();
  ASSERT_TRUE(f.tsTireReduction->TabVisible());
  EXPECT_EQ(f.tsTireReduction->Caption(), "Шина: конденсация");
  ASSERT_NE(f.TireReductionPage, nullptr);
  TTireReductionPage& p = *f.TireReductionPage;
  EXPECT_FALSE(p.btnRemove->Enabled());
  EXPECT_FALSE(p.btnAnimate->Enabled());
  ASSERT_TRUE(p.Compute());
  EXPECT_EQ(Condensed, 1);
  EXPECT_EQ(TreeSize, sim::GetTreeInfo(1)->GSize);
  EXPECT_EQ(p.sgTireModes->RowCount(), 3);
  EXPECT_EQ(p.sgTireModes->Cells(0, 2), "2");
  EXPECT_EQ(p.sgTireModes->Cells(2, 2), "y");
  EXPECT_EQ(p.lbSummary->Caption(), "Static modes: 2; Reduced mass: 4.5 kg");
  EXPECT_TRUE(p.btnRemove->Enabled());
  EXPECT_TRUE(p.btnAnimate->Enabled());
  p.btnRemove->Click();
  EXPECT_FALSE(Ready);
  EXPECT_EQ(p.sgTireModes->Cells(0, 1), "");
  EXPECT_EQ(p.lbSummary->Caption(), "");
  EXPECT_FALSE(p.btnRemove->Enabled());
  EXPECT_FALSE(p.btnAnimate->Enabled());
}

// A static mode animates: frame k moves every coordinate from the
// equilibrium by a0*sin((k - 1)*0.1*pi) times the mode's value at its tree
// position (a0 = 0.1 of the model's size at the tracks' defaults, or the
// factor the tire gives to make the mode a visible displacement), the
// first and the second mode each their own coordinate; the model is back at
// its equilibrium at the end.
TEST_F(TireReductionTab, AStaticModeMovesTheCoordinatesAtItsTreePositions) {
  ASSERT_TRUE(Open("SpringChainModel", SampleText("SpringChainModel")));
  InstallTire();
  TFreqRootForm& f = Make();
  ASSERT_NE(f.TireReductionPage, nullptr);
  TTireReductionPage& p = *f.TireReductionPage;
  ASSERT_TRUE(p.Compute());
  Window = new views::TAnimationWindow(nullptr);
  const std::vector<double> equilibrium = ByTreePosition();
  const int n = int(equilibrium.size());
  ASSERT_GE(n, 2);
  // Mode 1 moves the last tree coordinate, mode 2 the first one and half of
  // the last.
  Modes.assign(2, std::vector<double>(size_t(n), 0.0));
  Modes[0][size_t(n - 1)] = 1;
  Modes[1][0] = 1;
  Modes[1][size_t(n - 1)] = -0.5;
  const double a0 = 0.1 * Model->ObjectSize();
  // Then with the tire's own scale: mode i in metres and radians is 0.003 i
  // times its values, shown as it stands whatever the model's size.
  for (const bool physical : {false, true})
  for (int row = 1; row <= 2; ++row) {
    SCOPED_TRACE(row);
    SCOPED_TRACE(physical ? "the tire's scale" : "the window's scale");
    if (physical) sim::TireReductionHooks().ModeScale = [](int Mode) { return 0.003 * Mode; };
    const double amplitude = physical ? 0.003 * row : a0;
    Frames.clear();
    OnFrame = [&f](int Frame) {
      if (Frame == 4) f.SetAnimationPhase(false);
    };
    p.sgTireModes->SetRow(row);
    p.btnAnimate->Click();
    ASSERT_GE(Frames.size(), 4u);
    for (int k = 1; k <= 4; ++k)
      for (int g = 0; g < n; ++g) {
        const double expected = amplitude * std::sin((k - 1) * 0.1 * M_PI) * Modes[size_t(row - 1)][size_t(g)];
        EXPECT_NEAR(Frames[size_t(k - 1)][size_t(g)] - equilibrium[size_t(g)], expected, 1e-12 * std::max(a0, 1.0))
            << "frame " << k << ", tree position " << g + 1;
      }
    EXPECT_EQ(ByTreePosition(), equilibrium);
    EXPECT_FALSE(f.AnimationPhase());
  }
}

// The amplitude and speed panel stands on the tire tab exactly while there
// are static modes to animate, as on the frequencies tab while there are
// natural modes: hidden before the command and after the removal, and with
// the tab left for one without results. The tool-bar button then animates
// the selected static mode, and the amplitude track scales it: at its right
// end the factor is (1 + 1)^8 = 256.
TEST_F(TireReductionTab, TheAnimationPanelStandsBesideTheStaticModes) {
  ASSERT_TRUE(Open("SpringChainModel", SampleText("SpringChainModel")));
  InstallTire();
  TFreqRootForm& f = Make();
  ASSERT_NE(f.TireReductionPage, nullptr);
  TTireReductionPage& p = *f.TireReductionPage;
  ASSERT_NE(f.TopPanel, nullptr);
  auto select = [&f](ui::TTabSheet* Sheet) {
    f.pcMain->SelectByUser(Sheet->PageIndex());
    ASSERT_EQ(f.pcMain->ActivePage(), Sheet);
  };
  struct TCase {
    const char* Step;
    std::function<void()> Do;
    bool Panel, Modes;
  };
  const std::vector<TCase> cases = {
      {"tire tab before the command", [&] { select(f.tsTireReduction); }, false, false},
      {"after the command", [&] { ASSERT_TRUE(p.Compute()); }, true, true},
      {"frequencies tab without results", [&] { select(f.tsFrequencies); }, false, true},
      {"back on the tire tab", [&] { select(f.tsTireReduction); }, true, true},
      {"after the removal", [&] { p.btnRemove->Click(); }, false, false},
      {"after a new command", [&] { ASSERT_TRUE(p.Compute()); }, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Step);
    c.Do();
    EXPECT_EQ(f.TopPanel->Visible(), c.Panel);
    EXPECT_EQ(f.tbtnAnimate->Enabled(), c.Panel);
    EXPECT_EQ(p.btnAnimate->Enabled(), c.Modes);
    if (c.Panel) {
      EXPECT_TRUE(f.AmplitudeTrack->Visible());
      EXPECT_TRUE(f.SpeedTrack->Visible());
    }
  }

  Window = new views::TAnimationWindow(nullptr);
  const std::vector<double> equilibrium = ByTreePosition();
  const int n = int(equilibrium.size());
  Modes.assign(1, std::vector<double>(size_t(n), 0.0));
  Modes[0][size_t(n - 1)] = 1;
  p.sgTireModes->SetRow(1);
  f.AmplitudeTrack->SetPosition(100);
  OnFrame = [&f](int Frame) {
    if (Frame == 2) f.SetAnimationPhase(false);
  };
  f.tbtnAnimate->Click();
  ASSERT_GE(Frames.size(), 2u);
  const double a = 0.1 * Model->ObjectSize() * 256;
  EXPECT_NEAR(Frames[1][size_t(n - 1)] - equilibrium[size_t(n - 1)], a * std::sin(0.1 * M_PI), 1e-12 * a);
  EXPECT_EQ(ByTreePosition(), equilibrium);
  EXPECT_FALSE(f.AnimationPhase());
}

// A frame the elements cannot follow raises the run's error code; the next
// frame starts without it (with it set the elements would stop following
// their nodes and the picture would stay as it was), and the equilibrium
// comes back with the code the animation found.
TEST_F(TireReductionTab, AFailedFrameDoesNotHoldTheNextOnes) {
  ASSERT_TRUE(Open("SpringChainModel", SampleText("SpringChainModel")));
  InstallTire();
  TFreqRootForm& f = Make();
  TTireReductionPage& p = *f.TireReductionPage;
  ASSERT_TRUE(p.Compute());
  Window = new views::TAnimationWindow(nullptr);
  const int n = int(ByTreePosition().size());
  Modes.assign(1, std::vector<double>(size_t(n), 0.0));
  Modes[0][size_t(n - 1)] = 1;
  ASSERT_EQ(sim::SimulationErrorCode, 0);
  std::vector<int> codes;
  OnFrame = [&](int Frame) {
    codes.push_back(sim::SimulationErrorCode);
    if (Frame <= 2) sim::SimulationErrorCode = 1000;
    if (Frame == 3) f.SetAnimationPhase(false);
  };
  p.sgTireModes->SetRow(1);
  p.btnAnimate->Click();
  // Three frames and the equilibrium's picture at the end.
  ASSERT_GE(codes.size(), 3u);
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << "picture " << i + 1;
  EXPECT_EQ(sim::SimulationErrorCode, 0);
}
