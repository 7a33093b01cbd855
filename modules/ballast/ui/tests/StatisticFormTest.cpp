// The particle statistics window: a working copy of the ballast's
// statistics shown in the variant grid, the class sizes and the weight
// table; OK writes the copy back, Cancel leaves the ballast's statistics
// alone; the copy goes to and comes from a ".bst" file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/FileDialogs.h"
#include "modules/ballast/ui/StatisticForm.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/ui/testing/OffscreenTestEnvironment.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::modules::ballast {
namespace {

namespace fs = std::filesystem;

// Two variants: 4 vertices (share 0.25, density 2600) with two x and one
// y class, and 6 vertices (share 0.75, density 2700).
void TwoVariants(TBallastStatistic& S) {
  S.SetNumOfNumOfVerticies(2);
  S.SetNumOfVerticies(0, 4);
  S.SetNumOfVerticiesFrecuencies(0, 0.25);
  S.Densities.SetValues(0, 2600);
  S.SetNumOfVerticies(1, 6);
  S.SetNumOfVerticiesFrecuencies(1, 0.75);
  S.Densities.SetValues(1, 2700);
  T2DHistogram& h = S.GetOverallDimensions(0);
  h.SetCountX(2);
  h.SetCountY(1);
  h.SetX(0, 0.05);
  h.SetX(1, 0.08);
  h.SetY(0, 0.04);
  h.SetFrequencies(0, 0, 1);
  h.SetFrequencies(1, 0, 3);
  h.Irregularity = 0.2;
}

class StatisticFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TwoVariants(Ballast);
    F = new TStatisticForm(nullptr);
    F->SetBallastStatistic(&Ballast);
  }
  void TearDown() override { delete F; }
  TBallastStatistic Ballast{1};
  TStatisticForm* F = nullptr;
};

TEST_F(StatisticFormTest, ShowsEveryVariantAndSelectsTheFirst) {
  EXPECT_EQ(F->Caption(), "Геометрия частиц");
  EXPECT_EQ(F->sgN->ColCount(), 3);
  EXPECT_EQ(F->fCurrentNumOfVertex, 0);
  EXPECT_EQ(F->rxsenNum->AsInteger(), 2);
  const char* expected[3][3] = {{"Vertex count", "Ratio", "Density"}, {"4", "0.25", "2600"}, {"6", "0.75", "2700"}};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(F->sgN->Cells(c, r), expected[c][r]) << c << " " << r;
  EXPECT_EQ(F->lbNumOfVertices->Caption(), " 4 ");
  // The x classes of variant 0 in the one-row grid and the weight table.
  EXPECT_EQ(F->sgOverallDimensionR->ColCount(), 2);
  EXPECT_EQ(F->sgOverallDimensionR->Cells(1, 0), "0.08");
  EXPECT_EQ(F->sgOverallDimension->ColCount(), 3);
  EXPECT_EQ(F->sgOverallDimension->RowCount(), 2);
  EXPECT_EQ(F->sgOverallDimension->Cells(1, 0), "0.05");
  EXPECT_EQ(F->sgOverallDimension->Cells(0, 1), "0.04");
  EXPECT_EQ(F->sgOverallDimension->Cells(2, 1), "3");
  EXPECT_EQ(F->ebIrregularity->Text(), "0.2");
  EXPECT_EQ(F->rxseRNum->AsInteger(), 2);
}

TEST_F(StatisticFormTest, SpinEditsAddVariantsAndClassesAndStayAtLeastOne) {
  F->rxsenNum->SetValue(4);
  F->rxsenNum->Change();
  EXPECT_EQ(F->sgN->ColCount(), 5);
  for (int c = 3; c <= 4; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(F->sgN->Cells(c, r), "0") << c << " " << r;
  F->rxsenNum->SetValue(0);
  F->rxsenNum->Change();
  EXPECT_EQ(F->rxsenNum->AsInteger(), 1);
  EXPECT_EQ(F->sBallastStatistic->NumOfNumOfVerticies(), 1);
  // "вертикальный": the y classes; three of them add two rows of weight 0.
  F->cbR->SelectByUser(1);
  EXPECT_EQ(F->rxseRNum->AsInteger(), 1);
  EXPECT_EQ(F->sgOverallDimensionR->Cells(0, 0), "0.04");
  F->rxseRNum->SetValue(3);
  F->rxseRNum->Change();
  EXPECT_EQ(F->sgOverallDimension->RowCount(), 4);
  for (int r = 2; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(F->sgOverallDimension->Cells(c, r), "0") << c << " " << r;
  EXPECT_EQ(F->sgOverallDimension->Cells(2, 1), "3");
  F->rxseRNum->SetValue(-2);
  F->rxseRNum->Change();
  EXPECT_EQ(F->rxseRNum->AsInteger(), 1);
  EXPECT_EQ(F->sBallastStatistic->GetOverallDimensions(0).CountY(), 1);
  // Nothing reached the ballast's statistics.
  EXPECT_EQ(Ballast.NumOfNumOfVerticies(), 2);
  EXPECT_EQ(Ballast.GetOverallDimensions(0).CountY(), 1);
}

TEST_F(StatisticFormTest, AWeightTypedWithTabIsKeptAndOkOrCancelDecide) {
  ui::testing::ShowAndActivate(*F);
  F->sgOverallDimension->FocusCell(1, 1);
  F->sgOverallDimension->SetCells(1, 1, "2.5x");
  ui::testing::PressKey(*F->sgOverallDimension, ui::VK_TAB);
  // Its leading number; the marginal of the x class follows.
  EXPECT_EQ(F->sBallastStatistic->GetOverallDimensions(0).GetFrequencies(0, 0), 2.5);
  EXPECT_EQ(F->sBallastStatistic->GetOverallDimensions(0).X.GetFrequencies(0), 2.5);
  EXPECT_EQ(Ballast.GetOverallDimensions(0).GetFrequencies(0, 0), 1);
  F->bCancel->Click();
  EXPECT_EQ(F->ModalResult(), platform::mrCancel);
  EXPECT_EQ(Ballast.GetOverallDimensions(0).GetFrequencies(0, 0), 1);
  // Shown again: a fresh copy; then the variant grid read back and OK.
  F->SetBallastStatistic(&Ballast);
  EXPECT_EQ(F->sgOverallDimension->Cells(1, 1), "1");
  F->sgN->SetCells(2, 0, "8");
  F->sgN->SetCells(2, 2, "abc");
  F->sgN->SetCol(2);
  F->SelectNumOfVertices();
  EXPECT_EQ(F->fCurrentNumOfVertex, 1);
  EXPECT_EQ(F->lbNumOfVertices->Caption(), " 8 ");
  F->ebIrregularity->SetText("0.4");
  F->ebIrregularityExit();
  F->bOK->Click();
  EXPECT_EQ(F->ModalResult(), platform::mrOk);
  EXPECT_EQ(Ballast.GetNumOfVerticies(1), 8);
  EXPECT_EQ(Ballast.Densities.GetValues(1), 0);
  EXPECT_EQ(Ballast.GetOverallDimensions(1).Irregularity, 0.4);
  EXPECT_EQ(Ballast.GetOverallDimensions(0).Irregularity, 0.2);
}

TEST_F(StatisticFormTest, SavedAndOpenedAgainGivesTheSameGrids) {
  const fs::path dir = fs::temp_directory_path() / ("zq-bst-form-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<std::string> answers = {(dir / "shapes.bst").string(), (dir / "shapes.bst").string()};
  std::vector<platform::TFileDialogRequest> requests;
  auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& R) {
    requests.push_back(R);
    platform::TFileDialogAnswer a;
    if (answers.empty()) return a;
    a.Accepted = true;
    a.FileName = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  auto grids = [&] {
    std::vector<std::string> cells;
    for (ui::TStringGrid* g : {F->sgN, F->sgOverallDimensionR, F->sgOverallDimension})
      for (int c = 0; c < g->ColCount(); ++c)
        for (int r = 0; r < g->RowCount(); ++r) cells.push_back(g->Cells(c, r));
    return cells;
  };
  const std::vector<std::string> before = grids();
  EXPECT_TRUE(F->sbSaveClick());
  EXPECT_TRUE(fs::exists(dir / "shapes.bst"));
  // Another copy in the window, then the file read back.
  F->rxsenNum->SetValue(1);
  F->rxsenNum->Change();
  EXPECT_NE(grids(), before);
  EXPECT_TRUE(F->sbOpenClick());
  EXPECT_EQ(grids(), before);
  // A file that does not begin with "bst" is refused and read not at all.
  {
    std::ofstream((dir / "other.bst").string()) << "with bstat;\r\n  numofvertices={ 9, 1, };\r\n";
  }
  answers = {(dir / "other.bst").string()};
  std::vector<std::string> messages;
  auto oldMessages = platform::SetMessageHandler([&](const platform::TMessageRequest& R) {
    messages.push_back(R.Text);
    return platform::TMessageAnswer{platform::mrOk};
  });
  EXPECT_FALSE(F->sbOpenClick());
  platform::SetMessageHandler(oldMessages);
  EXPECT_FALSE(messages.empty());
  EXPECT_EQ(grids(), before);
  // Cancelled dialogs read and write nothing.
  EXPECT_FALSE(F->sbOpenClick());
  EXPECT_FALSE(F->sbSaveClick());
  EXPECT_EQ(grids(), before);
  platform::SetFileDialogHandler(old);
  base::LastDialogDirectory.clear();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zq::modules::ballast
