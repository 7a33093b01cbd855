// The window of a whole drill-string project: its tree of the seven lists
// with their counts and items, each item's description against closed
// forms (a wellpath's build arc, a steel tube's mass), files that do not
// load leaving the window as it was, Save through the project's writer, and
// the "Project..." item of the Drilling menu asking for a file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/drillstring/fluid/DrillingFluid.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "modules/drillstring/ui/DSAProjectForm.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Numbers.h"
#include "shell/main/DrillingMenu.h"

namespace zq::modules::drillstring {
namespace {

using testing::PI;
using testing::Rho;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> r;
  std::istringstream in(Text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    r.push_back(l);
  }
  return r;
}

class DSAProjectWindow : public testing::TStringTest {
 protected:
  void SetUp() override {
    testing::TStringTest::SetUp();
    // A wellpath: vertical to 100 m, then a build from 0 to 90 degrees
    // towards north over 100 m (radius R = 200 / pi).
    TDSAProject p;
    auto* w = static_cast<TDSAWellpathItem*>(p.List(ditWellpath).NewItem());
    w->Caption = "North arc";
    w->Wellpath.SurveyPoints.New_WITSML_Point(0, 0, 0);
    w->Wellpath.SurveyPoints.New_WITSML_Point(100, 0, 0);
    w->Wellpath.SurveyPoints.New_WITSML_Point(200, 90, 0);
    // A string of one part: 3 joints of a 9 m steel tube.
    auto* ds = static_cast<TDrillstring*>(p.List(ditDS).NewItem());
    ds->Caption = "Rotary";
    TDSPart* part = ds->NewPart(false);
    part->fCaption = "Drill pipe";
    part->SetQuantity(3);
    TDSPipeSection* s = part->Shaft()->NewSection();
    s->OD = 0.127;
    s->ID = 0.1086104;
    s->Length = 9;
    auto* mud = static_cast<TDrillingFluid*>(p.List(ditFluidCase).NewItem());
    mud->Fluid->SetCaption("Mud");
    mud->Fluid->Density = 1437.9;
    File = Root / "Field.dsaproj";
    ASSERT_TRUE(p.SaveToFile(File.string()));
  }
  void TearDown() override {
    platform::SetFileDialogHandler(nullptr);
    UninstallDrillStringWindows();
    testing::TStringTest::TearDown();
  }
  fs::path File;
};

TEST_F(DSAProjectWindow, TheTreeHoldsTheSevenListsAndEachItemDescribesItself) {
  TDSAProjectForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(File.string(), error)) << error;
  std::vector<std::string> roots;
  for (int i = 0; i < form.tvProject->Count(); ++i) roots.push_back(form.tvProject->Roots(i)->Text());
  EXPECT_EQ(roots, (std::vector<std::string>{"Well Trajectory (1)", "Wellbore Intervals/Formations (0)",
                                              "BHA Cases (0)", "Drillstrings (1)", "Fluids (1)",
                                              "Temperature Maps (0)", "Pressure Distributions (0)"}));
  EXPECT_EQ(form.tvProject->Roots(ditDS)->Item(0)->Text(), "Rotary");
  EXPECT_EQ(form.tvProject->Roots(ditFluidCase)->Item(0)->Text(), "Mud");  // its fluid's caption
  EXPECT_EQ(form.Caption(), "Drill-string project - Field.dsaproj");

  // The first item is selected: the wellpath, ending at TVD 100 + R and
  // R north of the top, horizontal.
  ASSERT_NE(form.SelectedItem(), nullptr);
  EXPECT_EQ(form.SelectedItem()->DSAInfoType(), ditWellpath);
  const double R = 200 / PI;
  const std::vector<std::string> path = Lines(form.mItem->Caption());
  ASSERT_EQ(path.size(), 5u) << form.mItem->Caption();
  EXPECT_EQ(path[1], "Stations: 3");
  EXPECT_EQ(path[2], "Last station: MD 200 m, TVD " + FloatToStrGeneral(100 + R, 6) + " m");
  EXPECT_EQ(path[2], "Last station: MD 200 m, TVD 163.662 m");
  EXPECT_EQ(path[3], "N+/S- 63.662 m, E+/W- 0 m");

  // The drill string: three 9 m joints of a steel tube.
  form.tvProject->SetSelected(form.tvProject->Roots(ditDS)->Item(0));
  const double mass = 3 * Rho * PI / 4 * (0.127 * 0.127 - 0.1086104 * 0.1086104) * 9;
  const std::vector<std::string> ds = Lines(form.mItem->Caption());
  ASSERT_EQ(ds.size(), 4u) << form.mItem->Caption();
  EXPECT_EQ(ds[1], "Parts: 1");
  EXPECT_EQ(ds[2], "Length: 27 m");
  EXPECT_EQ(ds[3], "Mass: " + FloatToStrGeneral(mass, 6) + " kg");

  form.tvProject->SetSelected(form.tvProject->Roots(ditFluidCase)->Item(0));
  EXPECT_NE(form.mItem->Caption().find("Density: 1437.9 kg/m3"), std::string::npos) << form.mItem->Caption();
  // A list's own node shows its caption, no item.
  form.tvProject->SetSelected(form.tvProject->Roots(ditBHA));
  EXPECT_EQ(form.SelectedItem(), nullptr);
  EXPECT_EQ(Lines(form.mItem->Caption()), std::vector<std::string>{"BHA Cases (0)"});
}

TEST_F(DSAProjectWindow, AFileThatDoesNotLoadLeavesTheWindowAsItWas) {
  TDSAProjectForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(File.string(), error)) << error;
  const fs::path other = Root / "other.dsaproj", broken = Root / "broken.dsaproj";
  {
    std::ofstream(other, std::ios::binary) << "<Wellpath><Caption>Y</Caption></Wellpath>";
    std::ofstream(broken, std::ios::binary) << "<DSAProject><Wellpaths>";
  }
  testing::TMessageLog log;
  for (const fs::path& f : {Root / "none.dsaproj", other, broken}) {
    error.clear();
    EXPECT_FALSE(form.OpenFile(f.string(), error)) << f;
    EXPECT_NE(error.find(f.string()), std::string::npos) << error;
    EXPECT_EQ(form.Project().FileName, File.string()) << f;
    EXPECT_EQ(form.Project().List(ditDS).Count(), 1) << f;
    EXPECT_EQ(form.tvProject->Roots(ditDS)->Text(), "Drillstrings (1)") << f;
  }
  // The unparsable file is the one told with the reader's box.
  ASSERT_EQ(log.Requests.size(), 1u);
  EXPECT_NE(log.Requests[0].Text.find("Cannot load " + broken.string()), std::string::npos) << log.Requests[0].Text;
}

TEST_F(DSAProjectWindow, SaveWritesTheProjectAsItsOwnWriterDoes) {
  TDSAProjectForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(File.string(), error)) << error;
  const fs::path copy = Root / "copy.dsaproj";
  ASSERT_TRUE(form.SaveFile(copy.string()));
  EXPECT_EQ(ReadAll(copy), ReadAll(File));
  EXPECT_EQ(form.Caption(), "Drill-string project - copy.dsaproj");
}

TEST_F(DSAProjectWindow, TheMenuItemAsksForAProjectFile) {
  InstallDrillStringWindows();
  ASSERT_TRUE(bool(shell::DrillingMenuHooks.Project));
  int asked = 0;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest&) {
    ++asked;
    return platform::TFileDialogAnswer{};  // cancelled
  });
  EXPECT_FALSE(ShowDSAProjectWindow());
  EXPECT_EQ(asked, 1);
  UninstallDrillStringWindows();
  EXPECT_FALSE(bool(shell::DrillingMenuHooks.Project));
}

}  // namespace
}  // namespace zq::modules::drillstring
