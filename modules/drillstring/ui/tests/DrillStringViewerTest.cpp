// The drill-string viewer on the shipped sample string: its list of parts
// and its totals against hand sums of tubes of steel, the buoyancy factor of
// steel in 12 ppg mud, a file that does not load leaving the window as it
// was, Save through the string's writer, and the "Drill string..." item of
// the Drilling menu asking for a file.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "cmake/TestPaths.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "modules/drillstring/ui/DrillStringViewerForm.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "modules/drillstring/ui/PartImageList.h"
#include "modules/drillstring/ui/MergeRequestForm.h"
#include "modules/drillstring/string/Pipe.h"
#include "platform/ui/Responder.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/units/Units.h"
#include "modules/drillstring/ModuleState.h"
#include "platform/FileDialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/main/DrillingMenu.h"

namespace zq::modules::drillstring {
namespace {

namespace t = ui::testing;
using testing::PI;
using testing::Rho;
namespace fs = std::filesystem;

const std::string kSample = std::string(ZQ_SOURCE_DIR) + "/data/drilling/samples/rotary.drs";

// Mass of a steel tube, kg.
double Tube(double OD, double ID, double L) { return Rho * PI / 4 * (OD * OD - ID * ID) * L; }

double Cell(const ui::TStringGrid& g, int c, int r) { return std::stod(g.Cells(c, r)); }

class DrillStringViewer : public testing::TStringTest {
 protected:
  void TearDown() override {
    platform::SetFileDialogHandler(nullptr);
    UninstallDrillStringWindows();
    testing::TStringTest::TearDown();
  }
};

TEST_F(DrillStringViewer, ListsTheSamplesPartsAndTotalsAsTheirHandSums) {
  TDrillStringViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(kSample, error)) << error;
  const ui::TStringGrid& g = *form.sgParts;
  ASSERT_EQ(g.RowCount(), 4);
  struct TRow {
    const char* Name;
    int Quantity;
    double OD, ID, UnitLength;
  };
  const TRow rows[] = {{"Bit", 1, 0.2159, 0.05, 0.3},
                       {"Drill collar", 6, 0.1651, 0.0714, 9.1},
                       {"Drill pipe", 30, 0.127, 0.1086, 9.5}};
  double length = 0, mass = 0;
  const double mud = 1000;  // the window's starting fluid density, kg/m3
  for (int i = 0; i < 3; ++i) {
    const TRow& e = rows[i];
    const int r = i + 1;
    const double m = e.Quantity * Tube(e.OD, e.ID, e.UnitLength);
    EXPECT_EQ(g.Cells(0, r), std::to_string(i + 1));
    EXPECT_EQ(g.Cells(1, r), e.Name);
    EXPECT_EQ(g.Cells(2, r), std::to_string(e.Quantity));
    EXPECT_NEAR(Cell(g, 3, r), e.Quantity * e.UnitLength, 1e-9);
    EXPECT_NEAR(Cell(g, 4, r), e.OD * 1000, 1e-6);
    EXPECT_NEAR(Cell(g, 5, r), e.ID * 1000, 1e-6);
    EXPECT_NEAR(Cell(g, 6, r), m, 1e-5 * m) << e.Name;
    EXPECT_NEAR(Cell(g, 7, r), m * 9.81 * (1 - mud / Rho) / 1000, 1e-5 * m * 9.81 / 1000) << e.Name;
    length += e.Quantity * e.UnitLength;
    mass += m;
  }
  EXPECT_NEAR(form.Drillstring().TotalLength(), 339.9, 1e-9);
  EXPECT_NEAR(form.Drillstring().TotalMass(), mass, 1e-9 * mass);
  const std::string totals = form.lTotals->Caption();
  EXPECT_NE(totals.find("\"Rotary string\": 3 part(s), total length 339.9 m"), std::string::npos) << totals;
  // 12 ppg mud over 65.5 ppg steel: the factor (65.5 - 12) / 65.5.
  form.edFluidDensity->SetCaption(std::to_string(Rho * 12 / 65.5));
  EXPECT_NEAR(form.FluidDensity(), Rho * 12 / 65.5, 1e-6);
  EXPECT_NEAR(form.Drillstring().GetBoyancedWeight(form.FluidDensity()) / (mass * 9.81), 0.8167939, 1e-6 * 0.8167939);
  double sum = 0;
  for (int r = 1; r <= 3; ++r) sum += Cell(g, 7, r);
  EXPECT_NEAR(sum, mass * 9.81 * (65.5 - 12) / 65.5 / 1000, 1e-5 * sum);
  EXPECT_FALSE(t::RenderToPng(form, "DrillStringViewerForm").empty());
}

TEST_F(DrillStringViewer, AFileThatDoesNotLoadLeavesTheWindowAsItWas) {
  testing::TMessageLog log;
  TDrillStringViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(kSample, error)) << error;
  const std::string totals = form.lTotals->Caption();
  const std::string name = form.sgParts->Cells(1, 2);
  testing::WriteAll(Root / "foreign.drs", "<?xml version=\"1.0\"?><Wellpath/>");
  testing::WriteAll(Root / "broken.drs", "<DSCase><Components><Component>");
  testing::WriteAll(Root / "nonumber.drs",
                    "<DSCase><Components><Component><Caption>X</Caption><Quantity>two</Quantity>"
                    "</Component></Components></DSCase>");
  for (const fs::path& p : {Root / "missing.drs", Root / "foreign.drs", Root / "broken.drs", Root / "nonumber.drs"}) {
    error.clear();
    EXPECT_FALSE(form.OpenFile(p.string(), error)) << p;
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    EXPECT_EQ(form.FileName(), kSample);
    EXPECT_EQ(form.lTotals->Caption(), totals);
    EXPECT_EQ(form.sgParts->RowCount(), 4);
    EXPECT_EQ(form.sgParts->Cells(1, 2), name);
  }
  // The reader tells why the unparsable file did not load.
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_NE(log.Texts()[0].find("broken.drs"), std::string::npos);
}

TEST_F(DrillStringViewer, SaveWritesTheStringThatReadsBackTheSame) {
  TDrillStringViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(kSample, error)) << error;
  const std::string out = (Root / "copy.drs").string();
  ASSERT_TRUE(form.SaveFile(out));
  EXPECT_EQ(form.FileName(), out);
  TDrillstring back;
  ASSERT_TRUE(back.LoadFromFile(out));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Caption, "Rotary string");
  EXPECT_NEAR(back.TotalMass(), form.Drillstring().TotalMass(), 1e-9 * back.TotalMass());
  EXPECT_NEAR(back.TotalLength(), 339.9, 1e-9);
}

// In imperial units: lengths in ft (0.3048 m), diameters in in (0.0254 m),
// masses in lbm (0.45359237 kg), weights in klbf (4448.2216 N), the fluid
// density typed in ppg (119.826427 kg/m3).
TEST_F(DrillStringViewer, ImperialUnitsShowFeetInchesPoundsAndPpg) {
  // The shipped scheme pictures, for the window's picture.
  struct TRestore {
    std::string Folder = DSDataFolder;
    TDSPartImageList List;
    IDSPartImages* Old = SetDSPartImages(&List);
    ~TRestore() {
      fluidui::Options().UnitSystem = usSI;
      SetDSPartImages(Old);
      DSDataFolder = Folder;
    }
  } restore;
  DSDataFolder = std::string(ZQ_SOURCE_DIR) + "/data/drilling";
  fluidui::Options().UnitSystem = usImperial;
  TDrillStringViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(kSample, error)) << error;
  const ui::TStringGrid& g = *form.sgParts;
  EXPECT_EQ(g.Cells(3, 0), "Length, ft");
  EXPECT_EQ(g.Cells(4, 0), "OD, in");
  EXPECT_EQ(g.Cells(5, 0), "ID, in");
  EXPECT_EQ(g.Cells(6, 0), "Mass, lbm");
  EXPECT_EQ(g.Cells(7, 0), "Buoyed weight, klbf");
  EXPECT_EQ(form.lFluid->Caption(), "Fluid density, ppg:");
  const double ft = 0.3048, in = 0.0254, lbm = 0.45359237, klbf = 4448.2216152605, ppg = 119.826427;
  form.edFluidDensity->SetCaption("12");
  EXPECT_NEAR(form.FluidDensity(), 12 * ppg, 1e-5);
  struct TRow {
    int Quantity;
    double OD, ID, UnitLength;
  };
  const TRow rows[] = {{1, 0.2159, 0.05, 0.3}, {6, 0.1651, 0.0714, 9.1}, {30, 0.127, 0.1086, 9.5}};
  for (int i = 0; i < 3; ++i) {
    const TRow& e = rows[i];
    const int r = i + 1;
    const double m = e.Quantity * Tube(e.OD, e.ID, e.UnitLength);
    EXPECT_NEAR(Cell(g, 3, r), e.Quantity * e.UnitLength / ft, 1e-5 * e.Quantity * e.UnitLength / ft) << r;
    EXPECT_NEAR(Cell(g, 4, r), e.OD / in, 1e-5 * e.OD / in) << r;
    EXPECT_NEAR(Cell(g, 5, r), e.ID / in, 1e-5 * e.ID / in) << r;
    EXPECT_NEAR(Cell(g, 6, r), m / lbm, 1e-5 * m / lbm) << r;
    const double w = m * 9.81 * (1 - 12 * ppg / Rho) / klbf;
    EXPECT_NEAR(Cell(g, 7, r), w, 1e-5 * w) << r;
  }
  EXPECT_EQ(g.Cells(4, 1), "8.5");  // the 8 1/2 in bit
  const std::string totals = form.lTotals->Caption();
  EXPECT_NE(totals.find("total length 1115.16 ft"), std::string::npos) << totals;  // 339.9 m
  EXPECT_NE(totals.find(" lbm, weight in air "), std::string::npos) << totals;
  EXPECT_NE(totals.find(" klbf, max OD 8.5 in."), std::string::npos) << totals;
  EXPECT_FALSE(t::RenderToPng(form, "drillstring_viewer_imperial").empty());
}

// The schematic beside the list: the shipped horizontal pictures (96 × 24)
// from the bit in rows of 80 pixels on a picture 272 wide: bit and collar
// in row 0 (20 + 2 · 96 = 212; the pipe would reach 308), the pipe in row 1.
TEST_F(DrillStringViewer, TheSchematicShowsThePartsPicturesInRows) {
  const std::string savedFolder = DSDataFolder;
  DSDataFolder = std::string(ZQ_SOURCE_DIR) + "/data/drilling";
  TDSPartImageList list;
  IDSPartImages* old = SetDSPartImages(&list);
  TDrillStringViewerForm form(nullptr);
  std::string error;
  ASSERT_TRUE(form.OpenFile(kSample, error)) << error;
  ui::TBitmap& b = form.imgSchematic->Picture();
  ASSERT_EQ(b.Width(), 272);
  ASSERT_EQ(b.Height(), 300);
  auto count = [&](ui::TRect r, auto pred) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += pred(b.Canvas().Pixel(x, y));
    return n;
  };
  auto notWhite = [](ui::TColor c) { return c != ui::clWhite; };
  auto blue = [](ui::TColor c) { return c == ui::clBlue; };
  // The pictures: 24 high on the row's centre line (50, then 130).
  for (ui::TRect r : {ui::Rect(20, 38, 116, 62), ui::Rect(116, 38, 212, 62), ui::Rect(20, 118, 116, 142)})
    EXPECT_GT(count(r, notWhite), 96 * 24 / 4) << r.Left << "," << r.Top;
  EXPECT_EQ(count(ui::Rect(213, 30, 250, 70), [](ui::TColor c) { return c != ui::clWhite && c != 0x808080; }), 0);
  // The numbers 1, 2 and 3 centred over their pictures on the rows' top lines.
  EXPECT_GT(count(ui::Rect(58, 0, 78, 21), blue), 0);
  EXPECT_GT(count(ui::Rect(154, 0, 174, 21), blue), 0);
  EXPECT_GT(count(ui::Rect(58, 80, 78, 101), blue), 0);
  EXPECT_EQ(count(ui::Rect(0, 0, 272, 300), blue),
            count(ui::Rect(58, 0, 78, 21), blue) + count(ui::Rect(154, 0, 174, 21), blue) +
                count(ui::Rect(58, 80, 78, 101), blue));
  // Below the two rows used, nothing.
  EXPECT_EQ(count(ui::Rect(0, 170, 272, 300), notWhite), 0);
  // The window as a person sees it.
  EXPECT_FALSE(t::RenderToPng(form, "drillstring_viewer_sample").empty());
  SetDSPartImages(old);
  DSDataFolder = savedFolder;
}

// A string file that carries its own Steel, different from the database's
// (7800 against 7850 kg/m3): opening it asks through the merge request.
// Keep leaves the database and the string as they are; Refine takes the
// file's density into the database; Add puts the file's steel into the
// database as "Steel_<file>", renames the string's references to it and
// keeps that one rename.
TEST_F(DrillStringViewer, AFileWhoseSteelDiffersAsksThroughTheMergeRequest) {
  const double fileRho = 7800;
  {
    Steel()->Density = fileRho;
    TDrillStringViewerForm writer(nullptr);
    std::string error;
    ASSERT_TRUE(writer.OpenFile(kSample, error)) << error;
    ASSERT_TRUE(writer.SaveFile((Root / "own.drs").string()));
    Steel()->Density = Rho;
  }
  InstallDrillStringWindows();
  enum TAnswer { aKeep, aRefine, aAdd };
  struct TCase {
    TAnswer Answer;
    size_t Renames;
    const char* Material;  // of the bit's section afterwards
    double Density;        // that the bit's mass follows
    int Materials;         // in the database afterwards
  };
  const TCase cases[] = {{aKeep, 0, "Steel", Rho, 1},
                         {aRefine, 0, "Steel", fileRho, 1},
                         {aAdd, 1, "Steel_own.drs", fileRho, 2}};
  for (const TCase& c : cases) {
    Steel()->Density = Rho;
    ui::TScriptedResponder r;
    std::string header;
    r.OnModalForm([&](ui::TCustomForm& f) {
      auto& m = dynamic_cast<TDBItemDataMergeRequestForm&>(f);
      header = m.lHeader->Caption();
      ui::TButton* b = c.Answer == aKeep     ? m.btnUseDataFromCurrentDatabase
                       : c.Answer == aRefine ? m.btnRefineDatabaseWithProjectData
                                             : m.btnAddNewItemFromProjectData;
      t::MouseClick(*b);
    });
    TDrillStringViewerForm form(nullptr);
    std::string error;
    ASSERT_TRUE(form.OpenFile((Root / "own.drs").string(), error)) << error;
    EXPECT_EQ(r.ModalCaptions.size(), 1u) << c.Answer;
    EXPECT_NE(header.find("Steel"), std::string::npos) << header;
    EXPECT_NE(header.find("own.drs"), std::string::npos) << header;
    ASSERT_EQ(form.Renames().size(), c.Renames) << c.Answer;
    if (c.Renames) {
      EXPECT_EQ(form.Renames()[0].OldCaption, "Steel");
      EXPECT_EQ(form.Renames()[0].NewCaption, "Steel_own.drs");
    }
    EXPECT_EQ(MaterialDB()->Count(), c.Materials) << c.Answer;
    const TDSPart& bit = *form.Drillstring().Parts(0);
    EXPECT_EQ(bit.Pipes().GetPipe(0)->GetSection(0)->MaterialCaption(), c.Material) << c.Answer;
    const double m = c.Density * PI / 4 * (0.2159 * 0.2159 - 0.05 * 0.05) * 0.3;
    EXPECT_NEAR(bit.TotalMass(), m, 1e-9 * m) << c.Answer;
  }
}

// The menu's road: the item asks for a file; cancelled, nothing shows; a file
// that does not load is told; a good one opens the viewer.
// A project holding a wellpath and the sample string shows the string as
// its own file does; Save proposes a string file beside the project and
// leaves the project as it was. A project without strings is refused.
TEST_F(DrillStringViewer, AProjectShowsItsDrillString) {
  std::string sample = testing::ReadAll(kSample);
  sample.erase(0, sample.find("?>") + 2);  // the string's element without the XML declaration
  const fs::path project = Root / "Field A.dsaproj";
  testing::WriteAll(project, "<DSAProject><Wellpaths><Wellpath><Caption>W</Caption></Wellpath></Wellpaths><DSCases>" +
                                 sample + "</DSCases></DSAProject>");
  TDrillStringViewerForm own(nullptr), form(nullptr);
  std::string error;
  ASSERT_TRUE(own.OpenFile(kSample, error)) << error;
  ASSERT_TRUE(form.OpenFile(project.string(), error)) << error;
  EXPECT_EQ(form.FileName(), project.string());
  EXPECT_EQ(form.lTotals->Caption(), own.lTotals->Caption());
  ASSERT_EQ(form.sgParts->RowCount(), own.sgParts->RowCount());
  for (int r = 0; r < own.sgParts->RowCount(); ++r)
    for (int c = 0; c < own.sgParts->ColCount(); ++c) EXPECT_EQ(form.sgParts->Cells(c, r), own.sgParts->Cells(c, r));

  const std::string before = testing::ReadAll(project);
  std::string proposed;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& r) {
    proposed = r.FileName;
    return platform::TFileDialogAnswer{};
  });
  form.btnSaveClick(nullptr);
  EXPECT_EQ(fs::path(proposed).filename(), "Field A.drs");
  EXPECT_EQ(testing::ReadAll(project), before);

  const fs::path empty = Root / "empty.dsaproj";
  testing::WriteAll(empty, "<DSAProject><Wellpaths/></DSAProject>");
  EXPECT_FALSE(form.OpenFile(empty.string(), error));
  EXPECT_NE(error.find("empty.dsaproj"), std::string::npos) << error;
  EXPECT_EQ(form.FileName(), project.string());
  const fs::path other = Root / "other.dsaproj";
  testing::WriteAll(other, "<Wellpath/>");
  EXPECT_FALSE(form.OpenFile(other.string(), error));
  EXPECT_EQ(form.lTotals->Caption(), own.lTotals->Caption());
}

TEST_F(DrillStringViewer, TheDrillStringItemAsksForAFileAndShowsIt) {
  InstallDrillStringWindows();
  ASSERT_TRUE(bool(shell::DrillingMenuHooks.DrillString));
  testing::TMessageLog log;
  std::string answer;
  int asked = 0;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest&) {
    ++asked;
    platform::TFileDialogAnswer a;
    a.Accepted = !answer.empty();
    a.FileName = answer;
    return a;
  });
  EXPECT_FALSE(ShowDrillStringViewer());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(log.Texts().empty());
  answer = (Root / "missing.drs").string();
  EXPECT_FALSE(ShowDrillStringViewer());
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_NE(log.Texts()[0].find("missing.drs"), std::string::npos);
  answer = kSample;
  std::string title, pipe;
  ui::TModalFormHandler old = ui::SetModalFormHandler([&](ui::TCustomForm& f) {
    title = f.Caption();
    if (auto* v = dynamic_cast<TDrillStringViewerForm*>(&f)) pipe = v->sgParts->Cells(1, 3);
    f.SetModalResult(ui::mrOk);
  });
  shell::DrillingMenuHooks.DrillString();
  ui::SetModalFormHandler(old);
  EXPECT_EQ(title, "Drill string - " + kSample);
  EXPECT_EQ(pipe, "Drill pipe");
  EXPECT_EQ(log.Texts().size(), 1u);
}

}  // namespace
}  // namespace zq::modules::drillstring
