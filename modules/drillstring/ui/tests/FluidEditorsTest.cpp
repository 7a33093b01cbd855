// The fluid editors: the PVT window and the rheology window on working
// copies, their grids, bounds and table settings in SI and imperial units,
// the plots read back from their graph variables, and the fluid taking the
// copy back after OK with a change.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTableWidget>

#include <cmath>
#include <numbers>

#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "modules/drillstring/ui/RheologyDataEditorForm.h"
#include "modules/drillstring/units/Units.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::modules::drillstring {
namespace {

namespace t = ui::testing;
using testing::TMessageLog;

// Drives the PVT and rheology editor windows in process: each test hands a fluid's data to a form
// through Init, then sets cell text, calls handlers or clicks buttons. Edits land in the form's
// working copy, lcPVTData or lcRheoData, which is read back directly together with grid text, plot
// curves and the count of plot refreshes. The unit system and display flags sit in one options
// object shared by the windows, so the fixture resets them before a test and a test that needs
// other units sets them before Init. Stored values keep their base units while fields and grids
// show converted ones, so many expectations pair the two.
const char* const kInvalid = "Invalid entry. Only numerical entries are allowed in this field.";

class FluidEditors : public ::testing::Test {
 protected:
  // The display flags start out false so that a flag found true after Init must have been switched
  // on by the window. The string file is loaded first because captions and messages are compared
  // as text.
  void SetUp() override {
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    TDSAOptions& o = fluidui::Options();
    o.UnitSystem = usSI;
    o.PVT_DisplayListPlot = o.PVT_DisplayQuadraticPlot = o.PVT_DisplayBoundsPanel = false;
    o.Rheo_DisplayListPlot = o.Rheo_DisplayCoeffsPlot = false;
  }
  // Only the unit system is put back here; display flags may stay as a test left them, because
  // SetUp clears them again.
  void TearDown() override { fluidui::Options().UnitSystem = usSI; }
};

// What a person does in a grid cell: select it, type, press Enter.
void EnterCell(ui::TStringGrid& Grid, int ACol, int ARow, const std::string& Text) {
  // A failed ASSERT returns from this helper only; the calling test is marked failed but runs on.
  ASSERT_TRUE(Grid.FocusCell(ACol, ARow));
  Grid.SetCells(ACol, ARow, Text);
  uint16_t key = ui::VK_RETURN;
  // Enter goes straight to the grid's handler, so the entry is taken before the helper returns and
  // no event has to be processed first.
  Grid.OnKeyDown(&Grid, key, {});
}

// X and Y are filled by the curve at Index. With too few curves the guard returns early and leaves
// both vectors as they were, hence the size assertions after most calls.
void CurveValues(graphs::TZQVarGraphs* Window, int Index, std::vector<float>& X, std::vector<float>& Y) {
  ASSERT_GT(Window->Count(), Index);
  Window->Vars(Index)->GetValues(X, Y);
}

// The PVT window at its own size, as a person sees it: the two plot toggles
// side by side, each with its picture; the list grid's headers whole (by the
// bold font's metrics) without scrolling sideways; the plot's scale numbers
// drawn in its margins left of and below the plot.
TEST_F(FluidEditors, PVTShowsWholeButtonsHeadersAndScaleNumbers) {
  // Declared before the form and so destroyed after it: the form's working copy holds a pointer to
  // this fluid.
  TFluid fluid;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  t::ShowAndActivate(form);
  for (ui::TSpeedButton* b : {form.btnDisplayQuadratic, form.btnDisplayList, form.btnBounds}) {
    SCOPED_TRACE(b->Name());
    EXPECT_FALSE(b->Button()->icon().isNull());
    EXPECT_EQ(b->Width(), 26);
  }
  // Touching edges pass, since the left button's right edge may equal the right button's left
  // edge; an overlap of one pixel fails.
  EXPECT_LE(form.btnDisplayQuadratic->Left() + form.btnDisplayQuadratic->Width(), form.btnDisplayList->Left());

  QTableWidget* grid = form.sgList->Table();
  // A copy of the font is made bold for measuring, so the grid's own font is not altered by the
  // test.
  QFont bold = grid->font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  for (int c = 0; c < form.sgList->ColCount(); ++c) {
    const std::string header = form.sgList->Cells(c, 0);
    EXPECT_GE(form.sgList->ColWidths(c), fm.horizontalAdvance(QString::fromStdString(header))) << header;
  }
  // A scroll bar whose maximum is 0 has no travel, which means that the columns together fit the
  // visible width.
  EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << "the grid's columns scroll sideways";

  // The temperature page is brought to the front and pending work settled before the grab, so that
  // the picture shows a plot laid out at its real size.
  form.pcPlots->SetActivePage(form.tsVsTemperature);
  t::Settle();
  graphs::TZQVarGraphs* plot = form.VsTemperaturePlot;
  const QImage picture = plot->PaintBox->Widget()->grab().toImage();
  ASSERT_FALSE(picture.isNull());
  // The colour is reduced to a plain QRgb, and the comparison below masks off alpha, so only red,
  // green and blue have to agree. Smoothed glyph edges don't match exactly, which is why one
  // matching pixel is enough.
  const QRgb font = QColor::fromRgba(ui::ColorToArgb(plot->FontColor())).rgb();
  // Pixels of the numbers' colour in the strip left of the plot and below it.
  auto count = [&](QRect Strip) {
    int n = 0;
    // Clipping keeps pixel() inside the picture. A strip wholly outside becomes empty and counts
    // 0, because its bottom then lies above its top.
    Strip = Strip.intersected(picture.rect());
    // QRect's bottom() and right() are the last row and column inside the rectangle, so both loops
    // run up to and including them.
    for (int y = Strip.top(); y <= Strip.bottom(); ++y)
      for (int x = Strip.left(); x <= Strip.right(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (font & 0xFFFFFF);
    return n;
  };
  const int w = picture.width(), h = picture.height();
  // The strip ends one pixel short of the plot's left edge, so the axis line can't be counted as a
  // number. With a height of 300, a top margin of 10 and a bottom margin of 30 it covers 260 rows.
  EXPECT_GT(count(QRect(0, plot->OfsTop(), plot->OfsLeft() - 1, h - plot->OfsTop() - plot->OfsBottom())), 0)
      << "no numbers at the ordinate";
  // Starting one row below the plot's lower edge leaves the axis out; the strip then reaches one
  // row past the picture, and the clipping drops that row.
  EXPECT_GT(count(QRect(plot->OfsLeft(), h - plot->OfsBottom() + 1, w - plot->OfsLeft(), plot->OfsBottom())), 0)
      << "no numbers at the abscissa";
  t::RenderToPng(form, "PVTDataEditorForm_default_size");
}

TEST_F(FluidEditors, PVTOpensWithBothCurvesAndTheBoundsInKiloPascals) {
  TFluid fluid;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  EXPECT_EQ(form.Caption(), "PVT Settings");
  // SetUp cleared both flags, so these values show that Init itself turns on both plots and stores
  // that in the options.
  EXPECT_TRUE(form.DisplayQuadraticPlot());
  EXPECT_TRUE(form.DisplayListPlot());
  EXPECT_TRUE(fluidui::Options().PVT_DisplayQuadraticPlot);
  EXPECT_TRUE(fluidui::Options().PVT_DisplayListPlot);
  EXPECT_TRUE(form.btnDisplayQuadratic->Down());
  EXPECT_TRUE(form.rbQuadraticInput->Checked());
  EXPECT_TRUE(form.pQuadraticInput->Enabled());
  // Only the grid of the chosen input type takes entries: with quadratic input the list grid is
  // disabled, and with list input it is the other way round.
  EXPECT_FALSE(form.sgList->Enabled());
  // The working copy points back to the fluid that owns the original data, not to a fluid of its
  // own.
  EXPECT_EQ(form.lcPVTData->Fluid, &fluid);
  EXPECT_EQ(form.sgQuadratic->Cells(0, 0), "A1, kg/m3");
  EXPECT_EQ(form.sgQuadratic->Cells(1, 0), "B1, kg/m3/Pa");
  EXPECT_EQ(form.sgQuadratic->Cells(5, 0), "C2, kg/m3/(K*Pa2)");
  // The grid shows six significant digits: the stored 1617.65676877811 appears as 1617.66.
  EXPECT_EQ(form.sgQuadratic->Cells(0, 1), "1617.66");
  EXPECT_EQ(form.sgQuadratic->Cells(3, 1), "-0.373459");
  // 207000000 Pa shows as 207000 kPa.
  EXPECT_DOUBLE_EQ(form.edPMax->Value(), 207000);
  EXPECT_EQ(form.edTMax->Value(), 260);
  // One row is the header alone; this fluid starts without list points.
  EXPECT_EQ(form.sgList->RowCount(), 1);
  EXPECT_EQ(form.sgList->Cells(3, 0), "Density, kg/m3");
  // Typing 100000 kPa stores 1e8 Pa.
  form.edPMax->SetText("100000");
  // The exit handler is called directly in place of a focus change; it is the step that moves the
  // typed text into the working copy.
  form.edBoundsExit(form.edPMax);
  EXPECT_EQ(form.lcPVTData->PMax, 1e8);
  EXPECT_TRUE(form.Modified());
}

TEST_F(FluidEditors, PVTWithListDataSelectsTheList) {
  TFluid fluid;
  fluid.DensityPVTData->InputType = ditList;
  // The arguments are temperature, pressure in Pa and density, as the cells read back below show.
  fluid.DensityPVTData->Points.NewPoint(20, 1e6, 1200);
  fluidui::Options().PVT_DisplayListPlot = false;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  EXPECT_TRUE(form.rbListInput->Checked());
  EXPECT_TRUE(form.sgList->Enabled());
  EXPECT_TRUE(form.tbAddPoint->Enabled());
  EXPECT_FALSE(form.sgQuadratic->Enabled());
  EXPECT_TRUE(fluidui::Options().PVT_DisplayListPlot);
  EXPECT_EQ(form.sgList->Cells(1, 1), "20");
  EXPECT_EQ(form.sgList->Cells(2, 1), "1000");  // kPa
  EXPECT_EQ(form.sgList->Cells(3, 1), "1200");
  std::vector<float> x, y;
  // Curve 0 is the law and curve 1 the list points; the latter has one sample per point, with
  // pressure converted to the shown unit.
  CurveValues(form.VsPressurePlot, 1, x, y);
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(x[0], 1000.0f);
  EXPECT_EQ(y[0], 1200.0f);
}

// The law curves: 1000 samples from the lower to the upper bound of the
// law at 0 °C against pressure and at 0 Pa against temperature.
TEST_F(FluidEditors, PVTLawCurvesFollowTheDensityLaw) {
  TFluid fluid;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  const TDensityPVTData& d = *fluid.DensityPVTData;
  std::vector<float> x, y;
  CurveValues(form.VsPressurePlot, 0, x, y);
  ASSERT_EQ(x.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    // A thousand samples have 999 gaps, so i = 999 lands on the upper bound. The pressure is
    // rounded to float before it enters the law, and the expectation does the same: i = 1 gives
    // about 207207 Pa, plotted as 207.207 kPa.
    const float P = float(0 + (207e6 - 0) / 999 * i);
    EXPECT_FLOAT_EQ(x[i], float(double(P) / 1000)) << i;
    // At 0 °C the temperature terms vanish, leaving A1 + B1·P + C1·P². The tolerance is relative,
    // about 0.16 kg/m3 at 1600.
    const double rho = (d.D_A1) + (d.D_B1)*P + (d.D_C1)*double(P) * P;
    EXPECT_NEAR(y[i], float(rho), 1e-4 * rho) << i;
  }
  EXPECT_FLOAT_EQ(x.front(), 0);
  EXPECT_FLOAT_EQ(x.back(), 207000);
  CurveValues(form.VsTemperaturePlot, 0, x, y);
  ASSERT_EQ(x.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    // The sweep begins at the lower temperature bound of 3, not at 0, with a step of 257/999,
    // about 0.257. At 0 Pa only A1 + A2·T remains of the law.
    const float T = float(3 + (260.0 - 3) / 999 * i);
    EXPECT_FLOAT_EQ(x[i], T) << i;
    EXPECT_NEAR(y[i], float(d.D_A1 + d.D_A2 * T), 1e-3) << i;
  }
  // Imperial: the density in ppg (12 ppg = 1437.9171 kg/m³).
  fluidui::Options().UnitSystem = usImperial;
  // The curves hold values already converted, so after a change of units they have to be rebuilt
  // before they are read again.
  form.RefreshPlots(true);
  CurveValues(form.VsTemperaturePlot, 0, x, y);
  // Kilograms per pound over cubic metres per US gallon, about 119.826 kg/m3 for 1 ppg. On the
  // other axis 3 °C becomes 37.4 °F.
  const double ppg = 0.45359237 / 3.785411784e-3;
  EXPECT_NEAR(y[0], (d.D_A1 + d.D_A2 * 3) / ppg, 1e-4);
  EXPECT_NEAR(x[0], 3 * 9.0 / 5 + 32, 1e-4);
}

TEST_F(FluidEditors, PVTCellEntriesCommaInvalidAndSameValue) {
  TFluid fluid;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  TMessageLog log;
  // Taken after Init, so that the drawing done while opening doesn't count; later expectations are
  // offsets from this number.
  const int drawn = form.PlotRefreshCount();
  // Selecting a cell and leaving it as shown keeps the full value.
  for (int c = 0; c < 6; ++c) ASSERT_TRUE(form.sgQuadratic->FocusCell(c, 1));
  // The cell shows only 1617.66. Reading that text back on leaving the cell would cut the stored
  // value to six digits and mark the form as changed.
  EXPECT_EQ(form.lcPVTData->D_A1, 1617.65676877811);
  EXPECT_TRUE(form.lcPVTData->EqualTo(*fluid.DensityPVTData));
  EXPECT_FALSE(form.Modified());
  // A comma is taken as the decimal separator, and the cell is rewritten with a point once the
  // value is stored.
  EnterCell(*form.sgQuadratic, 0, 1, "1,5");
  EXPECT_EQ(form.lcPVTData->D_A1, 1.5);
  EXPECT_TRUE(form.Modified());
  EXPECT_EQ(form.PlotRefreshCount(), drawn + 1);
  EXPECT_EQ(form.sgQuadratic->Cells(0, 1), "1.5");
  // The same value again changes nothing and draws nothing.
  form.SetModified(false);
  EnterCell(*form.sgQuadratic, 0, 1, "1.5");
  EXPECT_FALSE(form.Modified());
  EXPECT_EQ(form.PlotRefreshCount(), drawn + 1);
  // "abc": the message, the value and the selection kept.
  const double b1 = form.lcPVTData->D_B1;
  EnterCell(*form.sgQuadratic, 1, 1, "abc");
  // Comparing the whole log also shows that the earlier entries raised no message.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kInvalid});
  EXPECT_EQ(form.lcPVTData->D_B1, b1);
  EXPECT_EQ(form.sgQuadratic->Col(), 1);
  EXPECT_FALSE(form.Modified());
}

TEST_F(FluidEditors, PVTBoundsInImperialUnitsAndOutOfOrder) {
  fluidui::Options().UnitSystem = usImperial;
  TFluid fluid;
  fluid.DensityPVTData->TMin = 30;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  EXPECT_DOUBLE_EQ(form.edTMin->Value(), 86);
  // Only the 13 characters up to the unit are compared; the unit's own text is left out.
  EXPECT_EQ(form.lb_Temperature->Caption().substr(0, 13), "Temperature, ");
  form.edTMax->SetText("212");
  form.edBoundsExit(form.edTMax);
  // (212 − 32) · 5/9 = 100, within a tolerance because the conversion runs in floating point.
  EXPECT_NEAR(form.lcPVTData->TMax, 100, 1e-12);

  // The units change while the window is open, so the next entry is read as kPa: 300000 becomes
  // 3e8 Pa, above the upper bound of 207e6.
  fluidui::Options().UnitSystem = usSI;
  TMessageLog log;
  const int drawn = form.PlotRefreshCount();
  form.edPMin->SetText("300000");  // kPa, above PMax
  uint16_t key = ui::VK_RETURN;
  form.edBoundsKeyDown(form.edPMin, key, {});
  // A bound out of order is still stored, so the user can go on to correct either end, but the
  // message appears and the plots are not redrawn until the order holds again.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{TDensityPVTData::PressureBoundsMessage()});
  EXPECT_EQ(form.lcPVTData->PMin, 3e8);
  EXPECT_EQ(form.PlotRefreshCount(), drawn);
  form.edPMin->SetText("0");
  form.edBoundsExit(form.edPMin);
  EXPECT_EQ(form.lcPVTData->PMin, 0);
  EXPECT_EQ(form.PlotRefreshCount(), drawn + 1);
  EXPECT_EQ(log.Texts().size(), 1u);
}

TEST_F(FluidEditors, PVTPointToolBarAndReadOnlyMode) {
  TFluid fluid;
  fluid.DensityPVTData->InputType = ditList;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  form.tbAddPointClick(nullptr);
  form.tbAddPointClick(nullptr);
  EXPECT_EQ(form.sgList->RowCount(), 3);
  EnterCell(*form.sgList, 3, 1, "1,5");
  // Grid row r shows Points[r − 1], because row 0 is the header.
  EXPECT_EQ(form.lcPVTData->Points[0]->Density, 1.5);
  ASSERT_TRUE(form.sgList->FocusCell(1, 1));
  // The point of the selected row is copied to the end of the list and the selection follows it:
  // from row 1 of 2 points to row 3.
  form.tbDuplicatePointClick(nullptr);
  EXPECT_EQ(form.lcPVTData->Points.Count(), 3);
  EXPECT_EQ(form.lcPVTData->Points[2]->Density, 1.5);
  EXPECT_EQ(form.sgList->Row(), 3);
  while (form.lcPVTData->Points.Count() > 0) form.tbDeletePointClick(nullptr);
  EXPECT_EQ(form.sgList->RowCount(), 1);
  EXPECT_FALSE(form.tbDeletePoint->Enabled());
  EXPECT_FALSE(form.tbDuplicatePoint->Enabled());

  // The same window is initialised again. The fluid's own data was never touched by the edits
  // above, so the list is empty once more.
  form.Init(*fluid.DensityPVTData);
  form.SetReadOnlyMode(true);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) {
      // The rows asked for include the header and rows past the end of the empty list; the answer
      // must be no for those too.
      EXPECT_FALSE(form.ListCellEditable(c, r));
      EXPECT_FALSE(form.QuadraticCellEditable(c, r));
    }
  form.edTMin->SetText("10");
  form.edBoundsExit(form.edTMin);
  // Read-only mode locks the grids, while the bounds fields still write to the working copy.
  EXPECT_EQ(form.lcPVTData->TMin, 10);
}

TEST_F(FluidEditors, PVTToggleButtonsStoreTheirFlags) {
  TFluid fluid;
  TPVTDataEditorForm form(nullptr);
  form.Init(*fluid.DensityPVTData);
  EXPECT_FALSE(form.gbBoundaries->Visible());
  form.btnBoundsClick(nullptr);
  EXPECT_TRUE(form.gbBoundaries->Visible());
  EXPECT_TRUE(fluidui::Options().PVT_DisplayBoundsPanel);
  form.btnDisplayQuadraticClick(nullptr);
  EXPECT_FALSE(fluidui::Options().PVT_DisplayQuadraticPlot);
  // The toggle hides the law curve but leaves it in the plot, so the curve indices stay valid.
  EXPECT_FALSE(form.VsPressurePlot->Vars(0)->Visible());
  EXPECT_FALSE(form.btnDisplayQuadratic->Down());
}

// The fluid opens the window on a working copy; OK with a change copies it
// back, Cancel or OK without a change leave the fluid.
TEST_F(FluidEditors, FluidTakesTheCopyOnlyAfterOkWithAChange) {
  // The fluid reaches its editor windows through hooks; these calls set them, and the end of the
  // test clears them.
  InstallPVTDataEditor();
  InstallRheologyDataEditor();
  struct Case {
    bool Change, Ok, Result;
  } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
  for (auto c : cases) {
    TFluid fluid;
    ui::TScriptedResponder r;
    // The script is registered before the editor opens, because the modal call returns only after
    // a button has closed the window.
    r.OnModalForm([&](ui::TCustomForm& f) {
      // A cast to a reference throws if another kind of window opens, so the test fails instead of
      // editing the wrong form.
      auto& form = dynamic_cast<TPVTDataEditorForm&>(f);
      if (c.Change) EnterCell(*form.sgQuadratic, 0, 1, "1500");
      t::MouseClick(c.Ok ? *form.btnOK : *form.btnCancel);
    });
    EXPECT_EQ(fluid.ShowPVTDataEditor(nullptr, false), c.Result);
    // Each case has a fresh fluid, so a refused change is measured against the original A1 and not
    // against the previous case's result.
    EXPECT_EQ(fluid.DensityPVTData->D_A1, c.Result ? 1500 : 1617.65676877811);
    EXPECT_EQ(fluid.DensityPVTData->Fluid, &fluid);
  }
  // One window, reused.
  TPVTDataEditorForm* first = PVTDataEditorForm();
  // The window outlives its modal run; the pointer is kept to show that opening the other editor
  // doesn't replace it.
  ASSERT_NE(first, nullptr);
  {
    TFluid fluid;
    ui::TScriptedResponder r;
    r.OnModalForm([&](ui::TCustomForm& f) {
      auto& form = dynamic_cast<TRheologyDataEditorForm&>(f);
      ASSERT_TRUE(form.sgCoeffs->FocusCell(3, 1));
      // Clicking the model type cell brings up the combo box over it; without this step there is
      // no visible box to select from.
      form.sgCoeffsClick(form.sgCoeffs);
      ASSERT_TRUE(form.cbModelType->Visible());
      form.cbModelType->SelectByUser(0);
      t::MouseClick(*form.btnOK);
    });
    EXPECT_TRUE(fluid.ShowRheologyDataEditor(nullptr, false));
    EXPECT_EQ(fluid.RheologyModelData->RheologyModelType(), rmtNewtonian);
    EXPECT_EQ(fluid.RheologyModelData->Rh_k, 0.07);
  }
  EXPECT_EQ(PVTDataEditorForm(), first);
  // The shared windows are deleted by hand, and deleting the PVT window also resets the pointer
  // its accessor returns, so a later test starts without leftovers.
  delete RheologyDataEditorForm();
  delete PVTDataEditorForm();
  EXPECT_EQ(PVTDataEditorForm(), nullptr);
  SetPVTDataEditorHook(nullptr);
  SetRheologyDataEditorHook(nullptr);
}

TEST_F(FluidEditors, PicturesOfBothEditorsInSIAndImperialUnits) {
  for (int system : {usSI, usImperial}) {
    fluidui::Options().UnitSystem = system;
    for (bool bounds : {true, false}) {
      // Set before Init, since the window takes the panel's visibility from this flag when it
      // opens.
      fluidui::Options().PVT_DisplayBoundsPanel = bounds;
      TFluid fluid;
      TPVTDataEditorForm pvt(nullptr);
      pvt.Init(*fluid.DensityPVTData);
      EXPECT_EQ(pvt.gbBoundaries->Visible(), bounds);
      const std::string name = std::string("pvt_editor_") + (system == usSI ? "si" : "imperial") +
                               (bounds ? "_bounds" : "_nobounds");
      // Each combination gets its own name, so the four PVT pictures and two rheology pictures
      // don't overwrite one another.
      const std::string shot = t::RenderToPng(pvt, name);
      ASSERT_FALSE(shot.empty());
      EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
    }
    TFluid fluid;
    TRheologyDataEditorForm rheo(nullptr);
    rheo.Init(*fluid.RheologyModelData);
    const std::string shot =
        t::RenderToPng(rheo, std::string("rheology_editor_") + (system == usSI ? "si" : "imperial"));
    ASSERT_FALSE(shot.empty());
    EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull());
  }
}

// --- Rheology ------------------------------------------------------------------

TEST_F(FluidEditors, RheologyNewtonianThenPowerLawByTheCombo) {
  TFluid fluid;
  fluid.RheologyModelData->SetRheologyModelType(rmtNewtonian);
  TRheologyDataEditorForm form(nullptr);
  form.Init(*fluid.RheologyModelData);
  EXPECT_EQ(form.Caption(), "Rheology Settings");
  // Columns 0 to 2 hold yield stress, k and n. A Newtonian fluid fixes all three, so only the
  // model type in column 3 can be changed.
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(form.CoeffsCellEditable(c, 1)) << c;
  EXPECT_TRUE(form.CoeffsCellEditable(3, 1));
  EXPECT_EQ(form.sgCoeffs->Cells(3, 1), "Newtonian");
  EXPECT_EQ(form.sgCoeffs->Cells(1, 1), "0.07");
  ASSERT_TRUE(form.sgCoeffs->FocusCell(3, 1));
  form.sgCoeffsClick(form.sgCoeffs);
  EXPECT_TRUE(form.cbModelType->Visible());
  EXPECT_EQ(form.cbModelType->ItemIndex(), 0);
  form.lcRheoData->Rh_ty = 4;  // forced away by the power law
  form.cbModelType->SelectByUser(1);
  EXPECT_EQ(form.lcRheoData->RheologyModelType(), rmtPowerLaw);
  EXPECT_EQ(form.lcRheoData->Rh_ty, 0);
  EXPECT_TRUE(form.Modified());
  // The power law has no yield stress, so that cell stays locked while k and n open up.
  EXPECT_FALSE(form.CoeffsCellEditable(0, 1));
  EXPECT_TRUE(form.CoeffsCellEditable(1, 1));
  EXPECT_TRUE(form.CoeffsCellEditable(2, 1));
  EXPECT_EQ(form.sgCoeffs->Cells(3, 1), "PowerLaw");
  // Back to Newtonian: n = 1, ty = 0, k = the fluid's viscosity, shown at once.
  form.lcRheoData->Rh_n = 0.5;
  form.cbModelType->SelectByUser(0);
  EXPECT_EQ(form.lcRheoData->Rh_n, 1);
  EXPECT_EQ(form.lcRheoData->Rh_k, 0.07);
  EXPECT_EQ(form.sgCoeffs->Cells(2, 1), "1");
  EXPECT_EQ(form.sgCoeffs->Cells(1, 1), "0.07");
  // Read only: no cell, not even the model type.
  form.SetReadOnlyMode(true);
  EXPECT_FALSE(form.CoeffsCellEditable(3, 1));
}

TEST_F(FluidEditors, RheologyReadingsInBothSystems) {
  TFluid fluid;
  struct Case {
    int System;
    const char* Rpm[5];
    const char* First;
    const char* Last;
  } cases[] = {{usSI, {"3", "6", "100", "200", "300"}, "0.01", "0.03"},
               {usImperial, {"3", "6", "100", "200", "300"}, "10", "30"}};
  for (auto& c : cases) {
    // The units are set before the form is built, and each case gets its own form, so no text
    // formatted for the other system remains.
    fluidui::Options().UnitSystem = c.System;
    TRheologyDataEditorForm form(nullptr);
    form.Init(*fluid.RheologyModelData);
    ASSERT_EQ(form.sgList->RowCount(), 6);
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(form.sgList->Cells(1, r), c.Rpm[r - 1]) << r;
    // The same stored reading shows a thousand times larger in imperial units, 0.01 against 10,
    // while the speeds in column 1 read the same in both.
    EXPECT_EQ(form.sgList->Cells(2, 1), c.First);
    EXPECT_EQ(form.sgList->Cells(2, 5), c.Last);
    EXPECT_TRUE(form.btnDisplayCoeffs->Down());
    EXPECT_TRUE(form.btnDisplayList->Down());
    EXPECT_TRUE(fluidui::Options().Rheo_DisplayCoeffsPlot);
    EXPECT_TRUE(fluidui::Options().Rheo_DisplayListPlot);
  }
}

// μ = τy/γ̇ + k for a Bingham fluid, γ̇ = 1.703 1/s per rpm, the speeds
// 20/999·i rad/s for i = 1 .. 999.
TEST_F(FluidEditors, RheologyModelCurveOfABinghamFluid) {
  TFluid fluid;
  TRheologyModelData& d = *fluid.RheologyModelData;
  d.SetRheologyModelType(rmtBinghamPlastic);
  d.Rh_ty = 10;
  d.Rh_k = 0.02;
  TRheologyDataEditorForm form(nullptr);
  form.Init(d);
  std::vector<float> x, y;
  CurveValues(form.Plot, 0, x, y);
  // The sample at i = 0 is left out because a yield stress divided by a zero shear rate has no
  // finite value; hence 999 points and the index i − 1 below.
  ASSERT_EQ(x.size(), 999u);
  for (int i = 1; i < 1000; ++i) {
    const float omega = float(20.0 / 999 * i);
    // From rad/s to rpm by 30/π. The last sample, 20 rad/s, is about 190.99 rpm, a shear rate of
    // 325.25 1/s and a viscosity of 10/325.25 + 0.02, about 0.0507.
    const double rpm = double(omega) * 30 / std::numbers::pi;
    const double mu = 10 / (1.703 * rpm) + 0.02;
    EXPECT_NEAR(x[i - 1], rpm, 1e-4 * rpm) << i;
    EXPECT_NEAR(y[i - 1], mu, 1e-6 * mu) << i;
  }
  EXPECT_NEAR(x.back(), 20 * 30 / std::numbers::pi, 1e-3);
  // The readings curve hides and shows again; the button stays pressed.
  form.btnDisplayListClick(nullptr);
  EXPECT_FALSE(form.Plot->Vars(1)->Visible());
  EXPECT_TRUE(form.btnDisplayList->Down());
  form.btnDisplayListClick(nullptr);
  EXPECT_TRUE(form.Plot->Vars(1)->Visible());
  // A power law: μ = k·γ̇^(n−1).
  EXPECT_NEAR(ModelViscosity(
                  [] {
                    // The model data is built on its own, without a fluid. 10 rad/s gives a shear
                    // rate of about 162.6 1/s, and 0.5 · 162.6^−0.4 is about 0.065.
                    TRheologyModelData p;
                    p.SetRheologyModelType(rmtPowerLaw);
                    p.Rh_k = 0.5;
                    p.Rh_n = 0.6;
                    return p;
                  }(),
                  10.0),
              0.5 * std::pow(1.703 * 10.0 * 30 / std::numbers::pi, -0.4), 1e-12);
}

TEST_F(FluidEditors, RheologyTableSettingsAndCoefficientEntries) {
  TFluid fluid;
  TRheologyDataEditorForm form(nullptr);
  form.Init(*fluid.RheologyModelData);
  EXPECT_EQ(form.lPRef->Caption(), "P reference, kPa");
  EXPECT_DOUBLE_EQ(form.edPRef->Value(), 120);
  const int drawn = form.PlotRefreshCount();
  form.edPRef->SetText("150");
  // Unlike the PVT bounds, this field stores its value as the text changes, with no exit handler
  // called: 150 kPa becomes 150000 Pa.
  EXPECT_EQ(form.lcRheoData->Pref, 150000);
  EXPECT_TRUE(form.Modified());
  form.edDerivativeStep->SetText("0.05");
  EXPECT_EQ(form.lcRheoData->DerivativeStep, 0.05);
  // The reference pressure and the derivative step don't enter the plotted curves, so neither
  // change costs a redraw.
  EXPECT_EQ(form.PlotRefreshCount(), drawn);
  // Coefficients: "1,5" Pa yield stress; "abc" refused with the message.
  TMessageLog log;
  EnterCell(*form.sgCoeffs, 0, 1, "1,5");
  EXPECT_EQ(form.lcRheoData->Rh_ty, 1.5);
  // Remembered before the bad entry, to show that a refused text leaves the old coefficient in
  // place.
  const double k = form.lcRheoData->Rh_k;
  EnterCell(*form.sgCoeffs, 1, 1, "abc");
  EXPECT_EQ(log.Texts(), std::vector<std::string>{kInvalid});
  EXPECT_EQ(form.lcRheoData->Rh_k, k);
  EXPECT_EQ(form.sgCoeffs->Col(), 1);
}

// The dialog buttons read as every other dialog of the program does, in
// the interface's language.
TEST_F(FluidEditors, BothEditorsNameTheirButtonsFromTheStringFile) {
  // Neither form gets an Init: the captions must already be right after construction, which relies
  // on the string file loaded in SetUp.
  TPVTDataEditorForm pvt(nullptr);
  TRheologyDataEditorForm rheology(nullptr);
  for (ui::TButton* b : {pvt.btnOK, rheology.btnOK}) EXPECT_EQ(b->Caption(), "OK");
  for (ui::TButton* b : {pvt.btnCancel, rheology.btnCancel}) EXPECT_EQ(b->Caption(), "Cancel");
}

}  // namespace
}  // namespace zq::modules::drillstring
