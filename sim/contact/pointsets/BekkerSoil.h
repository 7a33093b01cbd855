#pragma once
// The Bekker soil: the parameter set of a deformable ground and the law
// that turns a contact point's sinkage into its normal force.
//
// While the soil is loaded the pressure follows Bekker's relation
// p = (kc/b + kphi)·z^n·1000 (b the patch width); when the sinkage
// decreases after an accepted step the point moves on a straight elastic
// unloading line and leaves a permanent rut; loading beyond the old maximum
// returns to the virgin curve. The friction coefficient is Mohr-Coulomb's
// c/p + tan(phi), phi the internal friction angle in degrees (the default 13
// and the terrain tables give degrees).
//
// The record is "with bekker_data;" followed by the set's key=value lines
// ("n", "kc", "kphi", "c", "phi", "K", "k0", "au").

#include <string>

#include "model/data/DataSets.h"

namespace zq::sim {

class TSinglePointContact;

class TBekkerData : public model::TCustomDataSet {
  ZQ_RW_CLASS(TBekkerData, model::TCustomDataSet)
 public:
  explicit TBekkerData(TObject* Owner = nullptr);

  // Names, keys and defaults of the eight real parameters.
  void InitData(int Index, model::TCustomData* Item) override;
  // "with bekker_data;" then the set's lines.
  void Save(TStringList& Lines) override;

  double N() { return GetRealValues(0); }
  double Kc() { return GetRealValues(1); }
  double Kphi() { return GetRealValues(2); }
  double C() { return GetRealValues(3); }
  // The internal friction angle in degrees.
  double Phi() { return GetRealValues(4); }
  double K() { return GetRealValues(5); }
  double k0() { return GetRealValues(6); }
  double Au() { return GetRealValues(7); }

  // (kc/bLength + kphi)·Sinkage^n.
  double Pressure(double bLength, double Sinkage);
  // The normal force of Point at sinkage Z; moves the point's soil state
  // (from the one of the last accepted step) and sets its friction data's
  // stiffness and, where the pressure is positive, both friction
  // coefficients to c/p + tan(phi) (phi in degrees), never below 0. FrictionClamped tells
  // whether that coefficient came out negative and was raised to 0.
  double ComputeForce(double Z, TSinglePointContact& Point, bool& FrictionClamped);
  double ComputeForce(double Z, TSinglePointContact& Point);

  std::string DataName;
};

}  // namespace zq::sim
