/*
 * Turns ply and laminate properties into display text, for the cells of a ply table and for a list
 * of result lines. The cell and result functions pick a number formatter by the kind of quantity:
 * exponent form for moduli, fixed form for Poisson's ratios. The result overloads for a composite
 * and for a ply material just gather their values and pass them to the eight-number version, so
 * the names and order of the lines are set in one place. No state is kept between calls.
 */
#include "modules/ancf/params/LaminaText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/LocalisedStrings.h"
#include "modules/ancf/params/LaminaCalc.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"

namespace zq::modules::ancf {

namespace {

using base::LocalisedStrings;

constexpr int TextYoungsModulus = 190019, TextPoissonsRatio = 2431, TextShearModulus = 2432, TextDensity = 2435,
              TextMaterialName = 4010;

}  // namespace

std::string LaminaExpText(double Value) { return FloatToStrF(Value, ffExponent, 4, 0); }

std::string LaminaFixedText(double Value) {
  constexpr int Precision = 6, Decimals = 5;
  // Infinities and NaN must leave here, since the exponent computed below could not be converted
  // to int.
  if (!std::isfinite(Value)) return FloatToStrFixed(Value, Decimals);
  // Zero leaves early too: log10(0) is minus infinity.
  if (Value == 0) return FloatToStrFixed(0, Decimals);
  // The significant digits first: the decimals past them are zeros.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", Precision - 1, Value);
  const double rounded = std::strtod(buf, nullptr);
  // Taken from the rounded value because rounding can add a digit: 999999.7 becomes 1.00000e+06,
  // so the exponent is 6 and the exponent format applies.
  const int exponent = int(std::floor(std::log10(std::fabs(rounded))));
  if (exponent >= Precision) return FloatToStrF(Value, ffExponent, Precision, 0);
  // 12.3457 has exponent 1, which leaves 4 significant decimals, and one zero is appended below:
  // 12.34570.
  const int significantDecimals = std::max(0, Precision - 1 - exponent);
  std::string s = FloatToStrFixed(rounded, std::min(significantDecimals, Decimals));
  if (significantDecimals < Decimals) {
    // For 123456 no decimals are significant, so the text may lack a point; zeros appended without
    // one would multiply the number.
    if (s.find('.') == std::string::npos) s += '.';
    s.append(size_t(Decimals - significantDecimals), '0');
  }
  return s;
}

std::string LaminaGeneralText(double Value) { return FloatToStrF(Value, ffGeneral, 7, 4); }

std::vector<std::string> LaminaColumnCaptions() {
  return {"Слой", "Материал", "E1", "E2", "mu1", "G12", "G23", "Плотность", "Толщина", "Угол"};
}

std::string PlyMaterialName(int PlyMatType) {
  return PlyMatType >= 0 && PlyMatType <= 2 ? LocalisedStrings(TextMaterialName + PlyMatType) : std::string();
}

std::string PlyCellText(const TLaminaComposite& Composite, const TLaminaPly* Ply, int Column) {
  if (!Ply) return {};
  // E2, G12 and G23 of an isotropic ply follow from E1 and mu1, so their cells show the formula
  // instead of a number.
  const bool isotropic = Ply->PlyMatType() == pmtIsotropic;
  switch (Column) {
    case lcPly: return std::to_string(Composite.IndexOf(Ply) + 1);
    case lcMaterial: return PlyMaterialName(Ply->PlyMatType());
    case lcE1: return LaminaExpText(Ply->E1());
    case lcE2: return isotropic ? "=E1" : LaminaExpText(Ply->E2());
    case lcMu1: return LaminaFixedText(Ply->mu12());
    case lcG12: return isotropic ? "=0.5*E1/(1 + mu1)" : LaminaExpText(Ply->G12());
    case lcG23: return isotropic ? "=G12" : LaminaExpText(Ply->G23());
    case lcDensity: return FloatToStr(Ply->MassDensity());
    case lcThickness: return FloatToStr(Ply->Thickness());
    case lcAngle: return FloatToStr(Ply->Angle());
    default: return {};
  }
}

std::vector<std::string> LaminaResultLines(double E1, double E2, double mu12, double mu21, double G12, double G13,
                                           double G23, double MassDensity) {
  const std::string E = LocalisedStrings(TextYoungsModulus), mu = LocalisedStrings(TextPoissonsRatio),
                    G = LocalisedStrings(TextShearModulus);
  return {E + " 1=" + LaminaExpText(E1),
          E + " 2=" + LaminaExpText(E2),
          mu + " 12=" + LaminaFixedText(mu12),
          mu + " 21=" + LaminaFixedText(mu21),
          G + " 12=" + LaminaExpText(G12),
          G + " 13=" + LaminaExpText(G13),
          G + " 23=" + LaminaExpText(G23),
          LocalisedStrings(TextDensity) + "=" + LaminaGeneralText(MassDensity)};
}

std::vector<std::string> LaminaResultLines(const TLaminaComposite& C) {
  return LaminaResultLines(C.E1, C.E2, C.mu12, C.mu21, C.G12, C.G13, C.G23, C.MassDensity);
}

std::vector<std::string> LaminaResultLines(const TPlyCustomMat& M) {
  return LaminaResultLines(M.GetE1(), M.GetE2(), M.Getmu12(), M.Getmu21(), M.GetG12(), M.GetG13(), M.GetG23(),
                           M.GetMassDensity());
}

}  // namespace zq::modules::ancf
