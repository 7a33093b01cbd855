// The spectral densities of track and road irregularities, their band
// integrals, the tabulated and formula spectrum curves and the maglev curves.

#include <gtest/gtest.h>
#include <gsl/gsl_integration.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "base/tests/BaseTestSupport.h"
#include "expr/Interpreter.h"
#include "modules/irregularities/IrregularitySpectra.h"

using namespace zq;
using namespace zq::modules::irregularities;

namespace {

constexpr double Pi = 3.14159265358979323846;
// Relative rounding of a curve node's coordinates (8 significant digits).
constexpr double NodeDigits = 5e-8;

class IrregularitySpectraTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
  }
};

// Adaptive quadrature of f over [a, b].
double Quad(const std::function<double(double)>& f, double a, double b) {
  gsl_integration_workspace* ws = gsl_integration_workspace_alloc(1000);
  gsl_function F;
  F.function = [](double x, void* p) { return (*static_cast<const std::function<double(double)>*>(p))(x); };
  F.params = const_cast<std::function<double(double)>*>(&f);
  double result = 0, error = 0;
  gsl_integration_qags(&F, a, b, 0, 1e-13, 1000, ws, &result, &error);
  gsl_integration_workspace_free(ws);
  return result;
}

TDensityContext Context(int Spectrum, int Class, int Type, TVehicleTypeIrr Kind = vtiLoco) {
  TDensityContext c;
  c.VehicleType = Kind;
  c.SpectrumType = Spectrum;
  c.ClassIndex = Class;
  c.TypeIndex = Type;
  return c;
}

}  // namespace

// The published parameters, typed here from the sources: the FRA track
// classes as tabulated by Garg and Dukkipati, "Dynamics of Railway Vehicle
// Systems" (1984), table 6.1 (A in cm²·rad/m, Ωs, Ωc in rad/m), and the ERRI
// B176 (ORE B176/DT 290, 1993) low and high irregularity levels.
TEST_F(IrregularitySpectraTest, ClassAndERRITablesAreThePublishedValues) {
  const double Av[6] = {1.2107, 1.0181, 0.6816, 0.5376, 0.2095, 0.0339};
  const double Aa[6] = {3.3634, 1.2107, 0.4128, 0.3027, 0.0762, 0.0339};
  const double Ws[6] = {0.6046, 0.9308, 0.8520, 1.1312, 0.8209, 0.4380};
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE(c + 1);
    EXPECT_EQ(FRA_Av[c], Av[c]);
    EXPECT_EQ(FRA_Aa[c], Aa[c]);
    EXPECT_EQ(FRA_Ws[c], Ws[c]);
    EXPECT_EQ(FRA_Wc[c], 0.8245);
  }
  EXPECT_EQ(ERRI_Wc, 0.8246);
  EXPECT_EQ(ERRI_Wr, 0.0206);
  EXPECT_EQ(ERRI_Ws, 0.4380);
  EXPECT_EQ(ERRI_b, 0.75);
  EXPECT_EQ(ERRI_Av[0], 1.080e-6);  // high level: bad track
  EXPECT_EQ(ERRI_Av[1], 4.032e-7);  // low level: good track
  EXPECT_EQ(ERRI_Aa[0], 6.125e-7);
  EXPECT_EQ(ERRI_Aa[1], 2.119e-7);
  EXPECT_DOUBLE_EQ(DefaultWMin, 0.020943951023931952);
  EXPECT_DOUBLE_EQ(DefaultWMax, 2 * Pi);
}

TEST_F(IrregularitySpectraTest, DensitiesAtGivenWavenumbers) {
  // Closed forms written out with the published numbers.
  const auto sum = [](double A, double Wc, double w) { return A * 1e-4 * Wc * Wc / (w * w * (w * w + Wc * Wc)); };
  const auto diff = [](double A, double Wc, double Ws, double w) {
    return 4 * A * 1e-4 * Wc * Wc / ((w * w + Wc * Wc) * (w * w + Ws * Ws));
  };
  const auto erri = [](double A, double w) {
    return A * 0.8246 * 0.8246 / ((w * w + 0.0206 * 0.0206) * (w * w + 0.8246 * 0.8246));
  };
  const auto erriDiff = [](double A, double w) {
    return A * 0.8246 * 0.8246 * w * w /
           ((w * w + 0.0206 * 0.0206) * (w * w + 0.8246 * 0.8246) * (w * w + 0.438 * 0.438) * 0.75 * 0.75);
  };
  const struct {
    TDensityContext Ctx;
    double W, Expected;
  } cases[] = {
      {Context(scFRA, 0, 0), 0.1, sum(1.2107, 0.8245, 0.1)},
      {Context(scFRA, 2, 0), 0.5, sum(0.6816, 0.8245, 0.5)},
      {Context(scFRA, 2, 1), 0.5, diff(0.6816, 0.8245, 0.852, 0.5)},
      {Context(scFRA, 3, 2), 2.0, sum(0.3027, 0.8245, 2.0)},
      {Context(scFRA, 4, 3), 1.0, diff(0.2095, 0.8245, 0.8209, 1.0)},  // "Y-" takes the vertical A
      {Context(scFRA, 5, 1), 6.0, diff(0.0339, 0.8245, 0.438, 6.0)},
      {Context(scERRI, 0, 0), 0.05, erri(1.08e-6, 0.05)},
      {Context(scERRI, 1, 1), 0.7, erriDiff(4.032e-7, 0.7)},
      {Context(scERRI, 1, 2), 3.0, erri(2.119e-7, 3.0)},
      {Context(scERRI, 0, 0, vtiMonorail), 0.3, 1.5e-6 / (0.3 * 0.3)},  // "A/w^m" with its defaults
      {Context(scERRI, 0, 0, vtiMonorail), 5.0, 1.5e-6 / 25},
      {Context(scFRA, 2, 0, vtiTrackedVehicle), 0.5, sum(0.6816, 0.8245, 0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Ctx.SpectrumType) + " " + std::to_string(c.Ctx.ClassIndex) + " " +
                 std::to_string(c.Ctx.TypeIndex) + " w=" + std::to_string(c.W));
    EXPECT_NEAR(StandardSpectralDensity(c.Ctx, c.W), c.Expected, 1e-14 * c.Expected);
  }
  // The maglev law takes A and m from the settings.
  TDensityContext m = Context(scERRI, 0, 0, vtiMonorail);
  m.MagLevA = 2e-7;
  m.MaglevM = 3;
  EXPECT_NEAR(StandardSpectralDensity(m, 0.5), 2e-7 / 0.125, 1e-20);
}

TEST_F(IrregularitySpectraTest, EqualDensitiesAndTheFRAFactor) {
  for (double w : {0.03, 0.4, 1.7, 6.0}) {
    // Class 6 has one A for level and alignment.
    EXPECT_EQ(StandardSpectralDensity(Context(scFRA, 5, 0), w), StandardSpectralDensity(Context(scFRA, 5, 2), w));
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(StandardSpectralDensity(Context(scFRA, c, 3), w), StandardSpectralDensity(Context(scFRA, c, 1), w));
    for (int t = 0; t < 4; ++t) {
      TDensityContext quarter = Context(scFRA, 2, t);
      quarter.FRAFactor = 0.25;
      const TDensityContext one = Context(scFRA, 2, t);
      EXPECT_NEAR(StandardSpectralDensity(quarter, w), 0.25 * StandardSpectralDensity(one, w),
                  1e-15 * StandardSpectralDensity(one, w));
      EXPECT_NEAR(FRABandPower(quarter, w, 0.01), 0.25 * FRABandPower(one, w, 0.01), 1e-15 * FRABandPower(one, w, 0.01));
    }
    for (TDensityContext other : {Context(scERRI, 1, 0), Context(scERRI, 0, 0, vtiMonorail)}) {
      const double before = StandardSpectralDensity(other, w);
      other.FRAFactor = 0.25;
      EXPECT_EQ(StandardSpectralDensity(other, w), before);
    }
  }
}

// The antiderivatives against adaptive quadrature of the densities over ten
// intervals, for every class and type.
TEST_F(IrregularitySpectraTest, BandIntegralsEqualQuadrature) {
  const double edges[11] = {0.02, 0.035, 0.06, 0.11, 0.2, 0.4, 0.8, 1.3, 2.2, 4.0, 6.3};
  for (int c = 0; c < 6; ++c)
    for (int t = 0; t < 4; ++t) {
      const TDensityContext ctx = Context(scFRA, c, t);
      const double A = (t == 2 ? FRA_Aa[c] : FRA_Av[c]) * 1e-4;
      for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("class " + std::to_string(c + 1) + " type " + std::to_string(t) + " interval " +
                     std::to_string(i));
        const double a = edges[i], b = edges[i + 1];
        const double q = Quad([&](double w) { return StandardSpectralDensity(ctx, w); }, a, b);
        const double closed = (t == 0 || t == 2)
                                  ? FRASumIntegral(A, FRA_Wc[c], b) - FRASumIntegral(A, FRA_Wc[c], a)
                                  : FRADiffIntegral(A, FRA_Wc[c], FRA_Ws[c], b) - FRADiffIntegral(A, FRA_Wc[c], FRA_Ws[c], a);
        EXPECT_NEAR(closed, q, 1e-10 * q);
        // The band power of the band [a, b] inside the limits is the same.
        TDensityContext wide = ctx;
        wide.WMin = 0.001;
        wide.WMax = 100;
        EXPECT_NEAR(FRABandPower(wide, (a + b) / 2, b - a), q, 1e-10 * q);
      }
    }
  EXPECT_EQ(FRASumIntegral(1, 1, 0), 1e21);
  EXPECT_EQ(FRASumIntegral(1, 1, -2), 1e21);
}

TEST_F(IrregularitySpectraTest, BandPowerIsCutToTheLimits) {
  TDensityContext ctx = Context(scFRA, 2, 0);
  ctx.WMin = 0.5;
  ctx.WMax = 1.0;
  const auto S = [&](double w) { return StandardSpectralDensity(ctx, w); };
  EXPECT_NEAR(FRABandPower(ctx, 0.5, 0.2), Quad(S, 0.5, 0.6), 1e-12);
  EXPECT_NEAR(FRABandPower(ctx, 1.0, 0.2), Quad(S, 0.9, 1.0), 1e-12);
  ctx.TypeIndex = 1;
  EXPECT_NEAR(FRABandPower(ctx, 1.0, 0.2), Quad(S, 0.9, 1.0), 1e-12);
}

TEST_F(IrregularitySpectraTest, TabulationOnTheLogarithmicGrid) {
  curves::TCustomContinuum curve;
  TDensityContext ctx = Context(scFRA, 2, 0);
  ASSERT_TRUE(TabulateStandardDensity(ctx, 1, 300, curve));
  ASSERT_EQ(curve.Count(), 1001);
  // Nodes keep 8 significant digits.
  EXPECT_NEAR(curve.GetItem(0)->X(), 0.020943951023931952, NodeDigits * 0.021);
  EXPECT_NEAR(curve.GetItem(1000)->X(), 2 * Pi, NodeDigits * 2 * Pi);
  EXPECT_DOUBLE_EQ(ctx.WMin, 2 * Pi / 300);
  EXPECT_DOUBLE_EQ(ctx.WMax, 2 * Pi);
  for (int i : {0, 1, 500, 999}) {
    const double w = curve.GetItem(i)->X();
    EXPECT_NEAR(w, 2 * Pi / 300 * std::pow(300.0, i / 1000.0), NodeDigits * w);
    EXPECT_NEAR(curve.GetItem(i)->Y(), StandardSpectralDensity(ctx, w), 5 * NodeDigits * curve.GetItem(i)->Y());
  }
  // Negative limits count by their size.
  ASSERT_TRUE(TabulateStandardDensity(ctx, -2, -20, curve));
  EXPECT_NEAR(curve.GetItem(0)->X(), 2 * Pi / 20, NodeDigits);
  // Lmin = Lmax: 1001 nodes at one frequency.
  ASSERT_TRUE(TabulateStandardDensity(ctx, 5, 5, curve));
  ASSERT_EQ(curve.Count(), 1001);
  EXPECT_DOUBLE_EQ(curve.GetItem(1000)->X(), curve.GetItem(0)->X());

  // Refused limits change nothing and say nothing.
  const struct {
    double Lmin, Lmax;
    bool Accepted;
  } limits[] = {{0.01, 300, true}, {0.0099, 300, false}, {10, 5, false}, {-0.005, 1, false}, {0.01, 0.01, true}};
  for (const auto& l : limits) {
    SCOPED_TRACE(l.Lmin);
    ASSERT_TRUE(TabulateStandardDensity(ctx, 1, 300, curve));
    const bool accepted = TabulateStandardDensity(ctx, l.Lmin, l.Lmax, curve);
    EXPECT_EQ(accepted, l.Accepted);
    if (!accepted) {
      EXPECT_NEAR(curve.GetItem(0)->X(), 2 * Pi / 300, NodeDigits * 0.021);
    }
  }
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(IrregularitySpectraTest, FormulaDensity) {
  curves::TCustomContinuum curve;
  ASSERT_EQ(ComputeSpectrumFromExpression("1e-6/w^2", "1", "300", true, curve), serDone);
  ASSERT_EQ(curve.Count(), 1001);
  EXPECT_NEAR(curve.GetItem(0)->X(), 2 * Pi / 300, NodeDigits * 0.021);
  EXPECT_NEAR(curve.GetItem(1000)->X(), 2 * Pi, NodeDigits * 2 * Pi);
  for (int i : {0, 400, 1000}) {
    const double w = curve.GetItem(i)->X();
    EXPECT_NEAR(curve.GetItem(i)->Y(), 1e-6 / (w * w), NodeDigits * 1e-6 / (w * w));
  }
  // Spatial frequency 1/L when the box is clear.
  ASSERT_EQ(ComputeSpectrumFromExpression("W", " 2 ", "-50", false, curve), serDone);
  EXPECT_NEAR(curve.GetItem(0)->X(), 1.0 / 50, NodeDigits);
  EXPECT_EQ(curve.GetItem(1000)->Y(), curve.GetItem(1000)->X());  // "W" is the variable w
  EXPECT_NEAR(curve.GetItem(1000)->X(), 0.5, NodeDigits);
  EXPECT_TRUE(Messages.Requests.empty());

  // Refused limits: silent, the curve unchanged.
  EXPECT_EQ(ComputeSpectrumFromExpression("1", "0.0099", "300", true, curve), serLimitsRejected);
  EXPECT_EQ(curve.Count(), 1001);
  EXPECT_TRUE(Messages.Requests.empty());

  // A limit that is no number: message 286.
  EXPECT_EQ(ComputeSpectrumFromExpression("1", "1", "3o0", true, curve), serBadLimits);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "3o0 is not a number.");
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_EQ(curve.Count(), 1001);

  // A formula that goes negative anywhere, and one that does not evaluate:
  // the curve is left empty.
  Messages.Requests.clear();
  EXPECT_EQ(ComputeSpectrumFromExpression("1-w", "1", "300", true, curve), serNegativeDensity);
  EXPECT_EQ(curve.Count(), 0);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(115100));

  const struct {
    const char* Text;
    int Code;
  } bad[] = {{"1/w+q", expr::ieUnknownName}, {"(w+1", expr::ieMissingBracket}, {"sqrt(0-w)", expr::ieSqrtNegative}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.Text);
    ASSERT_EQ(ComputeSpectrumFromExpression("1", "1", "300", true, curve), serDone);
    Messages.Requests.clear();
    EXPECT_EQ(ComputeSpectrumFromExpression(b.Text, "1", "300", true, curve), serFormulaError);
    EXPECT_EQ(curve.Count(), 0);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, expr::ExpressionErrorText(b.Code, ""));
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  }
}

// The example formulas are the carried densities written out (class 3, and
// the good ERRI track).
TEST_F(IrregularitySpectraTest, ExampleFormulasAreTheStandardDensities) {
  const TDensityContext same[7] = {Context(scFRA, 2, 0),  Context(scFRA, 2, 1),  Context(scFRA, 2, 2),
                                   Context(scFRA, 2, 3),  Context(scERRI, 1, 0), Context(scERRI, 1, 1),
                                   Context(scERRI, 1, 2)};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(StandardSpectraFormulas[i].Caption);
    curves::TCustomContinuum curve;
    ASSERT_EQ(ComputeSpectrumFromExpression(StandardSpectraFormulas[i].Formula, "1", "300", true, curve), serDone);
    ASSERT_EQ(curve.Count(), 1001);
    for (int k : {0, 333, 1000}) {
      const double S = StandardSpectralDensity(same[i], curve.GetItem(k)->X());
      // The lateral semi-difference formula takes the alignment A, the table
      // the vertical one.
      const double scale = i == 3 ? 0.4128 / 0.6816 : 1.0;
      EXPECT_NEAR(curve.GetItem(k)->Y(), S * scale, 5 * NodeDigits * S);
    }
  }
  EXPECT_NE(std::string(StandardSpectraFormulas[0].Caption).find("*1e-6"), std::string::npos);
}

TEST_F(IrregularitySpectraTest, LimitLabels) {
  std::string lo, hi;
  SpectrumExprLimits("1", "300", true, lo, hi);
  EXPECT_EQ(lo, "0.020944 " + base::LocalisedStrings(115102));
  EXPECT_EQ(hi, "6.2832 " + base::LocalisedStrings(115102));
  SpectrumExprLimits("x", "4", false, lo, hi);
  EXPECT_EQ(lo, "0.25 " + base::LocalisedStrings(115101));
  EXPECT_EQ(hi, "1000 " + base::LocalisedStrings(115101));
}

TEST_F(IrregularitySpectraTest, MaglevCurvesOfTheLibrary) {
  for (int level : {0, 1}) {
    const std::string name = MaglevCurveFileName(ZQ_LIBRARY_DIR, level);
    EXPECT_NE(name.find(level ? "Shanghai guide.crv" : "Shanghai susp.crv"), std::string::npos);
    EXPECT_NE(name.find("/monorail/irregularities/"), std::string::npos);
    curves::TCustomContinuum curve;
    ASSERT_TRUE(ReadMaglevCurve(name, curve)) << name;
    ASSERT_GE(curve.Count(), 2);
    // The stand-ins tabulate 1.5e-6/w² from 2π/300 to 2π rad/m.
    EXPECT_NEAR(curve.GetItem(0)->X(), 2 * Pi / 300, 1e-7);
    EXPECT_NEAR(curve.GetItem(curve.Count() - 1)->X(), 2 * Pi, 1e-7);
    for (int i = 0; i < curve.Count(); i += 37) {
      const double w = curve.GetItem(i)->X();
      EXPECT_NEAR(curve.GetItem(i)->Y(), 1.5e-6 / (w * w), 1e-7 * 1.5e-6 / (w * w));
    }
  }
  // A file that cannot be read: message 39 with its name, the curve kept.
  curves::TCustomContinuum curve;
  curve.Add(new curves::TLine(1.0, 2.0));
  curve.Add(new curves::TLine(3.0, 4.0));
  const std::string missing = "/nonexistent/monorail/irregularities/Shanghai susp.crv";
  EXPECT_FALSE(ReadMaglevCurve(missing, curve));
  ASSERT_EQ(curve.Count(), 2);
  EXPECT_EQ(curve.GetItem(1)->Y(), 4.0);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find(missing), std::string::npos);
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
}
