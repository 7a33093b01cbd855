// The shipped drill-string data in their windows: the part database
// (Standard.pdb) as a tree of its categories and parts, each part described
// by its sections against the figures of the database's own notes (a
// 5 in drill pipe of body 5.000 x 4.276 in and NC50 tool joints of
// 6.625 x 3.25 in); a file that does not load leaving the window as it
// was; and the sample project (Sample.dsaproj), which opens with one item
// in each of its five lists and the shipped drill string rotary.drs as its
// string.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "modules/drillstring/ui/DSAProjectForm.h"
#include "modules/drillstring/ui/DrillStringViewerForm.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "modules/drillstring/ui/PartDatabaseForm.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Numbers.h"
#include "shell/main/DrillingMenu.h"

namespace zq::modules::drillstring {
namespace {

using testing::PI;
using testing::Rho;
namespace fs = std::filesystem;

const std::string kData = std::string(ZQ_SOURCE_DIR) + "/data/drilling";

class ShippedDrillingData : public testing::TStringTest {
 protected:
  void SetUp() override {
    testing::TStringTest::SetUp();
    fSavedFolder = ModuleFolder;
    ModuleFolder = kData;
  }
  void TearDown() override {
    platform::SetFileDialogHandler(nullptr);
    UninstallDrillStringWindows();
    ModuleFolder = fSavedFolder;
    testing::TStringTest::TearDown();
  }

 private:
  std::string fSavedFolder;
};

// The memo's lines, without line-end characters.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> r;
  std::istringstream in(Text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

double Tube(double OD, double ID, double L) { return Rho * PI / 4 * (OD * OD - ID * ID) * L; }

TEST_F(ShippedDrillingData, ThePartDatabaseShowsItsCategoriesAndDescribesEachPart) {
  EXPECT_EQ(DrillingPartDatabaseFile(), kData + "/parts/Standard.pdb");
  TDSPartDatabaseForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(DrillingPartDatabaseFile(), error)) << error;
  EXPECT_EQ(form.Caption(), "Part database - Standard.pdb");
  std::vector<std::string> roots;
  for (int i = 0; i < form.tvDatabase->Count(); ++i) roots.push_back(form.tvDatabase->Roots(i)->Text());
  EXPECT_EQ(roots, (std::vector<std::string>{"Drill pipe", "Heavy-weight drill pipe", "Drill collars", "Stabilisers",
                                              "Mud motors", "Bits"}));
  // The first part is selected: the 5 in drill pipe, 0.254 + 8.866 + 0.33 m
  // of steel (inches: 6.625 = 0.168275 m, 3.25 = 0.08255 m, 5 = 0.127 m,
  // 4.276 = 0.1086104 m).
  ASSERT_NE(form.SelectedPart(), nullptr);
  const double mass = Tube(0.168275, 0.08255, 0.254) + Tube(0.127, 0.1086104, 8.866) + Tube(0.168275, 0.08255, 0.33);
  const std::vector<std::string> expected{
      "Part: DP 5in 19.50 lb/ft NC50",
      "Body 5.000 x 4.276 in; NC50 tool joint 6.625 x 3.25 in",
      "Quantity: 1",
      "Length: 9.45 m",
      "Mass: " + FloatToStrGeneral(mass, 6) + " kg",
      "  Pin tool joint: OD 0.168275 m, ID 0.08255 m, length 0.254 m, Steel",
      "  Body: OD 0.127 m, ID 0.10861 m, length 8.866 m, Steel",
      "  Box tool joint: OD 0.168275 m, ID 0.08255 m, length 0.33 m, Steel"};
  EXPECT_EQ(Lines(form.mItem->Caption()), expected);
  // A category's node shows its summary.
  form.tvDatabase->SetSelected(form.tvDatabase->Roots(2));
  EXPECT_EQ(form.SelectedPart(), nullptr);
  EXPECT_EQ(Lines(form.mItem->Caption()),
            (std::vector<std::string>{"Category: Drill collars", "", "Part count: 3", "", "Category count: 0"}));

  // Files that do not load leave the window as it was.
  const fs::path broken = Root / "broken.pdb";
  std::ofstream(broken, std::ios::binary) << "<DrillStringPartDatabase><DPDBCategoryList>";
  testing::TMessageLog log;
  for (const fs::path& f : {Root / "none.pdb", broken}) {
    error.clear();
    EXPECT_FALSE(form.OpenFile(f.string(), error)) << f;
    EXPECT_NE(error.find(f.string()), std::string::npos) << error;
    EXPECT_EQ(form.tvDatabase->Count(), 6) << f;
    EXPECT_EQ(form.Database().Filename, DrillingPartDatabaseFile()) << f;
  }
}

TEST_F(ShippedDrillingData, TheSampleProjectOpensWithTheShippedDrillString) {
  EXPECT_EQ(DrillingSampleProjectFile(), kData + "/samples/Sample.dsaproj");
  testing::TMessageLog log;  // no material is missing: nothing is told
  TDSAProjectForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(DrillingSampleProjectFile(), error)) << error;
  std::vector<std::string> roots;
  for (int i = 0; i < form.tvProject->Count(); ++i) roots.push_back(form.tvProject->Roots(i)->Text());
  EXPECT_EQ(roots, (std::vector<std::string>{"Well Trajectory (1)", "Wellbore Intervals/Formations (1)",
                                              "BHA Cases (1)", "Drillstrings (1)", "Fluids (1)",
                                              "Temperature Maps (0)", "Pressure Distributions (0)"}));
  // The string is rotary.drs; the BHA is its parts below the drill pipe.
  TDrillstring rotary;
  ASSERT_TRUE(rotary.LoadFromFile(kData + "/samples/rotary.drs"));
  const auto& ds = static_cast<const TDrillstring&>(*form.Project().List(ditDS).Items(0));
  EXPECT_EQ(ds.Count(), rotary.Count());
  EXPECT_DOUBLE_EQ(ds.TotalLength(), rotary.TotalLength());
  EXPECT_DOUBLE_EQ(ds.TotalMass(), rotary.TotalMass());
  const auto& bha = static_cast<const TDrillstring&>(*form.Project().List(ditBHA).Items(0));
  EXPECT_EQ(bha.Count(), rotary.Count() - 1);
  // The wellpath: vertical to 500 m, built at 10 degrees per 100 m to 30
  // degrees at 800 m, held to 1500 m; minimum curvature gives the hold's
  // TVD gain 700 cos 30 and the build's 300 / (30 deg) (sin 30 - sin 0).
  form.tvProject->SetSelected(form.tvProject->Roots(ditWellpath)->Item(0));
  const double build = 300 / (PI / 6) * 0.5, hold = 700 * std::cos(PI / 6);
  EXPECT_NE(form.mItem->Caption().find("Last station: MD 1500 m, TVD " + FloatToStrGeneral(500 + build + hold, 6)),
            std::string::npos)
      << form.mItem->Caption();
  EXPECT_TRUE(log.Requests.empty()) << log.Requests.front().Text;
}

TEST_F(ShippedDrillingData, TheMenuItemsProposeTheShippedFiles) {
  InstallDrillStringWindows();
  ASSERT_TRUE(bool(shell::DrillingMenuHooks.PartDatabase));
  std::vector<std::string> proposed;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& q) {
    proposed.push_back(q.FileName);
    return platform::TFileDialogAnswer{};  // cancelled
  });
  EXPECT_FALSE(ShowPartDatabaseWindow());
  EXPECT_FALSE(ShowDSAProjectWindow());
  EXPECT_FALSE(ShowDrillStringViewer());
  EXPECT_EQ(proposed, (std::vector<std::string>{kData + "/parts/Standard.pdb", kData + "/samples/Sample.dsaproj",
                                                 kData + "/samples/rotary.drs"}));
  UninstallDrillStringWindows();
  EXPECT_FALSE(bool(shell::DrillingMenuHooks.PartDatabase));
}

}  // namespace
}  // namespace zq::modules::drillstring
