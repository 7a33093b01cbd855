/*
 * Provides spectral densities over frequency from three sources: closed formulas, an expression
 * typed by the user, and a curve file. The first two turn wavelength limits into frequency limits,
 * the longest wave giving the lowest frequency, and fill the curve on a shared logarithmic grid.
 * The FRA densities also have exact integrals, from which the power of a frequency band is taken.
 * Those band limits come from the context, where TabulateStandardDensity stores them.
 */
#include "modules/irregularities/IrregularitySpectra.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "curves/CurveKinds.h"
#include "expr/Interpreter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::irregularities {

namespace {

constexpr double TwoPi = 2 * 3.14159265358979323846;

double Sq(double v) { return v * v; }

// Appends (w, S(w)) at the 1001 logarithmic nodes from WMin to WMax; the
// abscissa is accumulated as the grid is walked.
template <class TDensity>
bool AppendLogGrid(double WMin, double WMax, curves::TCustomContinuum& Curve, TDensity Density) {
  // Equal steps in the logarithm give a constant ratio between nodes: for WMax/WMin = 100 over
  // 1000 intervals it is about 1.0046. Both limits must be above 0.
  double u = std::log(WMin);
  const double du = (std::log(WMax) - u) / SpectrumTableIntervals;
  for (int i = 0; i <= SpectrumTableIntervals; ++i) {
    const double w = std::exp(u);
    double S = 0;
    // A density that returns false ends the walk. Nodes already added stay in the curve, so
    // clearing them is up to the caller.
    if (!Density(w, S)) return false;
    Curve.Add(new curves::TLine(w, S));
    u += du;
  }
  return true;
}

bool ReadLimit(const std::string& Text, double& Value) {
  if (!TryTextToFloat(Trim(Text), Value)) return false;
  // The sign is dropped, so "-3" is read as 3.
  Value = std::fabs(Value);
  return true;
}

}  // namespace

double StandardSpectralDensity(const TDensityContext& Ctx, double w) {
  const double w2 = w * w;
  // This must come before the ERRI branch, because for a monorail the same spectrum type selects
  // the power law instead of the tables.
  if (Ctx.VehicleType == vtiMonorail && Ctx.SpectrumType == scERRI) return Ctx.MagLevA / std::pow(w, Ctx.MaglevM);
  const int c = Ctx.ClassIndex;
  if (Ctx.SpectrumType == scFRA) {
    // A class outside the table gives zero density instead of reading past the arrays; types
    // without a formula also give 0.
    if (c < 0 || c > 5) return 0;
    const double k = Ctx.FRAFactor;
    const double Wc2 = Sq(FRA_Wc[c]);
    switch (Ctx.TypeIndex) {
      case 0:
        return k * FRA_Av[c] * 1e-4 * Wc2 / (w2 * (w2 + Wc2));
      case 1:
      case 3:
        // Types 1 and 3 share this density. Unlike types 0 and 2 it stays finite as w approaches
        // 0, because w2 is no bare factor in the denominator.
        return k * 4 * FRA_Av[c] * 1e-4 * Wc2 / ((w2 + Wc2) * (w2 + Sq(FRA_Ws[c])));
      case 2:
        return k * FRA_Aa[c] * 1e-4 * Wc2 / (w2 * (w2 + Wc2));
      default:
        return 0;
    }
  }
  if (Ctx.SpectrumType == scERRI) {
    // ERRI has two classes where FRA has six, so the valid range differs from the one above.
    if (c < 0 || c > 1) return 0;
    const double Wc2 = Sq(ERRI_Wc), Wr2 = Sq(ERRI_Wr), Ws2 = Sq(ERRI_Ws);
    switch (Ctx.TypeIndex) {
      case 0:
        return ERRI_Av[c] * Wc2 / ((w2 + Wr2) * (w2 + Wc2));
      case 1:
        // The factor w2 in the numerator takes this density to 0 for very long waves.
        return ERRI_Av[c] * Wc2 * w2 / ((w2 + Wr2) * (w2 + Wc2) * (w2 + Ws2) * Sq(ERRI_b));
      case 2:
        return ERRI_Aa[c] * Wc2 / ((w2 + Wr2) * (w2 + Wc2));
      default:
        return 0;
    }
  }
  return 0;
}

// Antiderivative of A*Wc^2/(w^2*(w^2+Wc^2)), which splits into A/w^2 - A/(w^2+Wc^2). Only
// differences between two bounds have meaning: with A = Wc = 1, from 1 to 2, it gives -1.6071 +
// 1.7854 = 0.1783.
double FRASumIntegral(double A, double Wc, double w) {
  // A fixed large number replaces the division by zero.
  if (w <= 0) return 1e21;
  return -(A / Wc) * (Wc / w + std::atan(w / Wc));
}

// Antiderivative of 4*A*Wc^2/((w^2+Wc^2)*(w^2+Ws^2)), obtained by partial fractions. It requires
// Wc and Ws to differ.
double FRADiffIntegral(double A, double Wc, double Ws, double w) {
  return -4 * A * Wc / (Sq(Wc) - Sq(Ws)) * (std::atan(w / Wc) - (Wc / Ws) * std::atan(w / Ws));
}

double FRABandPower(const TDensityContext& Ctx, double wk, double width) {
  const int c = Ctx.ClassIndex;
  if (c < 0 || c > 5) return 0;
  // The band is clipped to the tabulated range, so one centred on an edge keeps its inner half:
  // WMin = 1, wk = 1 and width 0.2 leave 1 to 1.1. WMin and WMax must be set beforehand and wk
  // should lie between them, otherwise the bounds can come out reversed.
  const double lower = std::max(wk - width / 2, Ctx.WMin);
  const double upper = std::min(wk + width / 2, Ctx.WMax);
  // The integrals are linear in A, so the factor and the scale can be folded into it.
  const double k = Ctx.FRAFactor * 1e-4;
  const double Wc = FRA_Wc[c];
  switch (Ctx.TypeIndex) {
    case 0:
      return FRASumIntegral(k * FRA_Av[c], Wc, upper) - FRASumIntegral(k * FRA_Av[c], Wc, lower);
    case 2:
      return FRASumIntegral(k * FRA_Aa[c], Wc, upper) - FRASumIntegral(k * FRA_Aa[c], Wc, lower);
    case 1:
    case 3:
      return FRADiffIntegral(k * FRA_Av[c], Wc, FRA_Ws[c], upper) -
             FRADiffIntegral(k * FRA_Av[c], Wc, FRA_Ws[c], lower);
    default:
      return 0;
  }
}

bool TabulateStandardDensity(TDensityContext& Ctx, double Lmin, double Lmax, curves::TCustomContinuum& Curve) {
  Lmin = std::fabs(Lmin);
  Lmax = std::fabs(Lmax);
  // Tested before the curve is cleared, so rejected limits leave the previous table and context
  // alone.
  if (Lmin < 0.01 || Lmin > Lmax) return false;
  // Limits of 1 m and 100 m give 6.2832 and 0.062832 rad/m, so the two change places.
  Ctx.WMin = TwoPi / Lmax;
  Ctx.WMax = TwoPi / Lmin;
  Curve.Clear();
  AppendLogGrid(Ctx.WMin, Ctx.WMax, Curve, [&](double w, double& S) {
    S = StandardSpectralDensity(Ctx, w);
    return true;
  });
  return true;
}

TSpectrumExprResult ComputeSpectrumFromExpression(const std::string& Text, const std::string& LminText,
                                                  const std::string& LmaxText, bool Circular,
                                                  curves::TCustomContinuum& Curve) {
  double Lmin = 0, Lmax = 0;
  for (const auto* t : {&LminText, &LmaxText}) {
    double v = 0;
    if (!ReadLimit(*t, v)) {
      base::ShowProgramMessage(expr::LocalisedText(286, *t), base::mtError, {base::mbOK});
      return serBadLimits;
    }
    (t == &LminText ? Lmin : Lmax) = v;
  }
  // No message is shown here, unlike for unreadable limits; the caller has to act on the result
  // code.
  if (Lmin < 0.01 || Lmin > Lmax) return serLimitsRejected;
  const double c = Circular ? TwoPi : 1.0;
  Curve.Clear();
  expr::TNamedValues values;
  expr::AddNamedValue(values, "w", 0);
  TSpectrumExprResult result = serDone;
  AppendLogGrid(c / Lmax, c / Lmin, Curve, [&](double w, double& S) {
    // The frequency variable is the only named value, so index 0 is w. The slot is updated for
    // each node and the whole expression is interpreted again.
    values[0].Value = w;
    expr::TErrorRecord rec;
    std::string text = Text;
    try {
      S = expr::InterpretExpression(nullptr, text, &values, rec, false);
    } catch (const Exception&) {
      // An exception that left no error code is given one, so that the test below catches it.
      if (rec.error <= 0) rec.error = expr::ieSyntax;
    }
    if (rec.error > 0) {
      // The partly filled curve is emptied before the message. Returning false then stops the
      // grid, so the user sees one message and not one per node.
      Curve.Clear();
      base::ShowProgramMessage(expr::ExpressionErrorText(rec.error, rec.ErrorString), base::mtError, {base::mbOK});
      result = serFormulaError;
      return false;
    }
    // A density may be zero but not negative.
    if (S < 0) {
      Curve.Clear();
      base::ShowProgramMessage(base::LocalisedStrings(115100), base::mtInformation, {base::mbOK}, 0, false);
      result = serNegativeDensity;
      return false;
    }
    return true;
  });
  return result;
}

void SpectrumExprLimits(const std::string& LminText, const std::string& LmaxText, bool Circular, std::string& WMinText,
                        std::string& WMaxText) {
  double Lmin = 0.001, Lmax = 0.001;
  // For display only: unreadable text falls back to 0.001 and the limits are not checked. The
  // larger wavelength feeds the lower frequency, so Lmin = 1 shows a circular upper limit of
  // 6.2832.
  if (!TryTextToFloat(Trim(LminText), Lmin)) Lmin = 0.001;
  if (!TryTextToFloat(Trim(LmaxText), Lmax)) Lmax = 0.001;
  const double c = Circular ? TwoPi : 1.0;
  const std::string unit = base::LocalisedStrings(Circular ? 115102 : 115101);
  WMinText = FloatToStrGeneral(c / Lmax, 5) + " " + unit;
  WMaxText = FloatToStrGeneral(c / Lmin, 5) + " " + unit;
}

std::string MaglevCurveFileName(const std::string& Folder, int Level) {
  const std::string root = Folder.empty() ? base::LibraryDirectory : Folder;
  // Level 1 is guidance, as set by the level option; any other value selects the suspension curve.
  return root + "/monorail/irregularities/" + (Level == 1 ? "Shanghai guide.crv" : "Shanghai susp.crv");
}

bool ReadMaglevCurve(const std::string& FileName, curves::TCustomContinuum& Curve) {
  // Read into a temporary so that a failed or empty file leaves the caller's curve as it was.
  curves::TCustomContinuum read;
  bool ok = false;
  try {
    ok = read.ReadFromFile(FileName) && read.Count() > 0;
  } catch (const Exception&) {
    ok = false;
  }
  if (!ok) {
    base::ShowSimulationError(39, FileName, 1);
    return false;
  }
  Curve.Clear();
  for (int i = 0; i < read.Count(); ++i) {
    const curves::TCurve* node = read.GetItem(i);
    // The abscissa is multiplied by 2*pi, the step from cycles to radians per metre, and the
    // ordinate by 1e-6: the point (1, 5) becomes (6.2832, 5e-6).
    Curve.Add(new curves::TLine(node->X() * TwoPi, node->Y() * 1e-6));
  }
  return true;
}

// Each entry pairs a caption with an expression in w, the variable that
// ComputeSpectrumFromExpression defines. Four entries are for FRA class 3 and three for ERRI in
// good condition.
const TSpectrumFormula StandardSpectraFormulas[7] = {
    {"FRA, класс 3, полусумма вертикальных неровностей: 0.6816*0.8245^2/(w^2*(w^2+0.8245^2))*1e-6",
     "0.6816*0.8245^2/(w^2*(w^2+0.8245^2))*1e-4"},
    {"FRA, класс 3, полуразность вертикальных неровностей: "
     "4*0.6816*0.8245^2/((w^2+0.8245^2)*(w^2+0.8520^2))*1e-6",
     "4*0.6816*0.8245^2/((w^2+0.8245^2)*(w^2+0.8520^2))*1e-4"},
    {"FRA, класс 3, полусумма горизонтальных неровностей: 0.4128*0.8245^2/(w^2*(w^2+0.8245^2))*1e-6",
     "0.4128*0.8245^2/(w^2*(w^2+0.8245^2))*1e-4"},
    {"FRA, класс 3, полуразность горизонтальных неровностей: "
     "4*0.4128*0.8245^2/((w^2+0.8245^2)*(w^2+0.8520^2))*1e-6",
     "4*0.4128*0.8245^2/((w^2+0.8245^2)*(w^2+0.8520^2))*1e-4"},
    {"ERRI, хор., полусумма вертикальных неровностей: 0.4032e-6*0.8246^2/((w^2+0.0206^2)*(w^2+0.8246^2))",
     "0.4032e-6*0.8246^2/((w^2+0.0206^2)*(w^2+0.8246^2))"},
    {"ERRI, хор., полуразность вертикальных неровностей: "
     "0.4032e-6*0.8246^2*W^2/0.75^2/((w^2+0.4380^2)*(w^2+0.0206^2)*(w^2+0.8246^2))",
     "0.4032e-6*0.8246^2*W^2/0.75^2/((w^2+0.4380^2)*(w^2+0.0206^2)*(w^2+0.8246^2))"},
    {"ERRI, хор., горизонтальные неровности: 0.2119e-6*0.8246^2/((w^2+0.0206^2)*(w^2+0.8246^2))",
     "0.2119e-6*0.8246^2/((w^2+0.0206^2)*(w^2+0.8246^2))"},
};

}  // namespace zq::modules::irregularities
