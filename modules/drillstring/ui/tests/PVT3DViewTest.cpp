// The PVT editor's "3D View" page: the density law drawn as a shaded
// surface over the pressure and temperature range with the measured points
// as red dots, its values those of the law at the grid's corners, and a
// sentence in place of the picture when there is nothing to draw.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "modules/drillstring/units/Units.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::modules::drillstring {
namespace {

namespace t = ui::testing;

class PVT3DView : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    TDSAOptions& o = fluidui::Options();
    o.UnitSystem = usSI;
    o.PVT_DisplayListPlot = o.PVT_DisplayQuadraticPlot = o.PVT_DisplayBoundsPanel = false;
  }
  void TearDown() override { fluidui::Options().UnitSystem = usSI; }

  // The page's picture as the screen shows it, and its share of surface
  // pixels (bluish shades of the law), of red dot pixels and of ink.
  struct TShares {
    double Surface = 0, Red = 0, Ink = 0;
  };
  static TShares Look(TPVTDataEditorForm& Form, const std::string& Name) {
    Form.pcPlots->SetActivePage(Form.ts3DView);
    t::ShowAndActivate(Form);
    t::Settle();
    const std::string png = t::RenderToPng(*Form.chtDiagram, Name);
    QImage img(QString::fromStdString(png));
    EXPECT_FALSE(img.isNull()) << png;
    TShares s;
    if (img.isNull()) return s;
    int surface = 0, red = 0, ink = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.red() < 250 || c.green() < 250 || c.blue() < 250) ++ink;
        const bool dot = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        if (dot) ++red;
        else if (c.hsvSaturation() > 80) ++surface;
      }
    const double n = double(img.width()) * img.height();
    s.Surface = surface / n, s.Red = red / n, s.Ink = ink / n;
    return s;
  }
};

TEST_F(PVT3DView, TheLawIsASurfaceOverTheRangeWithThePointsOnIt) {
  TFluid fluid;
  TDensityPVTData& d = *fluid.DensityPVTData;
  // Two measured points inside the law's range, on the law.
  d.Points.Clear();
  for (const auto& [P, T] : {std::pair{5e7, 60.0}, {1.5e8, 200.0}}) d.Points.NewPoint(T, P, d.Density(P, T));
  TPVTDataEditorForm form(nullptr);
  form.SetBounds(0, 0, 900, 640);
  form.Init(d);
  ASSERT_TRUE(form.DisplayQuadraticPlot());
  ASSERT_TRUE(form.DisplayListPlot());
  const TPVTDataEditorForm::TSurface s = form.Surface();
  EXPECT_EQ(s.Reason, "");
  // The fluid's law over its bounds (0 .. 207000 kPa, 0 .. 260 degC): at
  // each corner (A1 + A2 T) + (B1 + B2 T) P + (C1 + C2 T) P^2 in SI.
  ASSERT_GT(d.PMax, d.PMin);
  ASSERT_GT(d.TMax, d.TMin);
  EXPECT_DOUBLE_EQ(s.PMax, d.PMax / 1000);
  EXPECT_DOUBLE_EQ(s.TMax, d.TMax);
  const int n = TPVTDataEditorForm::SurfaceSteps;
  ASSERT_EQ(int(s.Density.size()), n + 1);
  for (const auto& [i, j] : {std::pair{0, 0}, {n, 0}, {0, n}, {n, n}}) {
    const double P = i ? d.PMax : d.PMin, T = j ? d.TMax : d.TMin;
    const double law = (d.D_A1 + d.D_A2 * T) + (d.D_B1 + d.D_B2 * T) * P + (d.D_C1 + d.D_C2 * T) * P * P;
    EXPECT_NEAR(s.Density[size_t(i)][size_t(j)], law, 1e-9 * std::abs(law)) << i << " " << j;
  }
  EXPECT_EQ(s.Points.size(), size_t(d.Points.Count()));
  const TShares look = Look(form, "pvt_3d_view");
  EXPECT_GT(look.Surface, 0.05) << "the surface is not drawn";
  EXPECT_GT(look.Red, 0.0002) << "the points are not drawn";
}

TEST_F(PVT3DView, NothingToDrawIsSaid) {
  struct TCase {
    const char* Name;
    bool Law, Points, Bounds;
    const char* Reason;
  };
  const TCase cases[] = {
      {"neither shown", false, false, true, "Neither the law nor the points are switched on."},
      {"law without a range", true, false, false, "No range to draw: set the bounds of the law, or two points apart."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFluid fluid;
    TDensityPVTData& d = *fluid.DensityPVTData;
    if (!c.Bounds) d.PMin = d.PMax = d.TMin = d.TMax = 0;
    TPVTDataEditorForm form(nullptr);
    form.SetBounds(0, 0, 900, 640);
    form.Init(d);
    form.SetDisplayQuadraticPlot(c.Law);
    form.SetDisplayListPlot(c.Points);
    EXPECT_EQ(form.Surface().Reason, c.Reason);
    const TShares look = Look(form, "pvt_3d_view_empty");
    EXPECT_LT(look.Surface, 0.001);
    EXPECT_GT(look.Ink, 0.0005) << "the reason is not written";
  }
}

}  // namespace
}  // namespace zq::modules::drillstring
