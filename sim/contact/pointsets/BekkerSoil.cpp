/*
 * Computes the normal force and friction coefficient of a soil contact point from its sinkage.
 * Pressure gives the loading curve, and ComputeForce chooses between that curve and a straight
 * unloading line. The choice rests on the previous state and sinkage stored in the point, so these
 * must be current before a call. Results go back into the same point; the data set holds only soil
 * parameters.
 */
#include "sim/contact/pointsets/BekkerSoil.h"

#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "sim/contact/pointsets/SinglePointContact.h"

namespace zq::sim {

namespace {

struct TBekkerParameter {
  const char* Key;
  int Text;
  double Default;
};
// The row order is the index that N() to Au() read, so rows and accessors must change together.
constexpr TBekkerParameter BekkerParameters[8] = {
    {"n", 70086, 0.5},  {"kc", 70087, 13.19}, {"kphi", 70088, 692.15}, {"c", 70089, 4.14},
    {"phi", 70090, 13}, {"K", 70097, 1},      {"k0", 70098, 0},        {"au", 70099, 63},
};

}  // namespace

TBekkerData::TBekkerData(TObject* Owner) : model::TCustomDataSet(Owner) {
  SaveName = "bekker_data";
  Comment = base::LocalisedStrings(70091);
  DataName = base::LocalisedStrings(70092);
  DataFormRef = "TTerrainDataForm";
  SetNReal(8);
}

void TBekkerData::InitData(int Index, model::TCustomData* Item) {
  if (Index < 0 || Index > 7 || !dynamic_cast<model::TRealData*>(Item)) return;
  const TBekkerParameter& p = BekkerParameters[Index];
  Item->SaveName = p.Key;
  Item->DisplayName = base::LocalisedStrings(p.Text);
  Item->SetValue(p.Default);
}

void TBekkerData::Save(TStringList& Lines) {
  Lines.Add("with " + SaveName + ";");
  model::TCustomDataSet::Save(Lines);
}

double TBekkerData::Pressure(double bLength, double Sinkage) {
  const double n = N();
  // A negative base with a fractional exponent would give NaN, so pow is skipped. With the
  // defaults, bLength 0.1 and Sinkage 0.04 the result is (131.9 + 692.15) * 0.2 = 164.81.
  const double z = Sinkage > 0 ? std::pow(Sinkage, n) : (n == 0 ? 1.0 : 0.0);
  return (Kc() / bLength + Kphi()) * z;
}

double TBekkerData::ComputeForce(double Z, TSinglePointContact& P) {
  bool clamped = false;
  return ComputeForce(Z, P, clamped);
}

double TBekkerData::ComputeForce(double Z, TSinglePointContact& P, bool& FrictionClamped) {
  FrictionClamped = false;
  P.CurrZ = Z;
  if (P.PrevPointContactState == gcsLoading && P.PrevZ > Z && Z > 0.001) {
    // The load started to decrease: a straight unloading line from the
    // deepest sinkage.
    P.PointContactState = gcsUnloading;
    P.Zu = P.PrevZ;
    P.Ku = (k0() + Au() * Z) * 1000;
    P.Pu = Pressure(P.BSize, P.Zu) * 1000;
    P.ZFree = P.Zu - P.Pu / P.Ku;
    if (P.ZFree < 0) {
      P.ZFree = P.Zu / 4;
      P.Ku = P.Pu * 4 / P.Zu / 5;
    }
  } else if (P.PrevPointContactState == gcsUnloading && Z > P.Zu) {
    // Reloading stays on the unloading line until Z passes Zu, and only then returns to the curve.
    P.PointContactState = gcsLoading;
    P.ZFree = 0;
  }
  double p = 0;
  if (P.PointContactState == gcsUnloading) {
    p = P.Pu - P.Ku * (P.Zu - Z);
    P.FrictionData.KStiff = P.Ku * P.Area;
  } else {
    const double n = N();
    p = Pressure(P.BSize, Z) * 1000;
    // For n below 1, pow(0, n - 1) would be infinite, hence the zero slope at zero sinkage.
    const double slope = Z > 0 ? n * std::pow(Z, n - 1) : 0.0;
    P.FrictionData.KStiff = (Kc() / P.BSize + Kphi()) * slope * P.Area;
  }
  // C() / p needs a positive pressure; otherwise both friction coefficients keep their earlier
  // values.
  if (p > 0) {
    // The friction angle is stored in degrees, as the terrain tables give it
    // (13 for the default clay); a negative coefficient would drive the
    // point, so it stops at 0.
    double mu = C() / p + std::tan(Phi() * std::numbers::pi / 180);
    if (mu < 0) {
      mu = 0;
      FrictionClamped = true;
    }
    P.FrictionData.KFriction = P.FrictionData.KFriction0 = mu;
  }
  return p * P.Area;
}

}  // namespace zq::sim
