#pragma once
// The contact between an ANCF tire and the road: the numbers of the contact
// model and the shape of the tread, a section of the tire's parameter record.
//
// The tread profile holds two continua read as y(x) of the lateral position
// x: continuum 0 the inner and continuum 1 the outer surface of the tread;
// their difference is the tread height. The tread geometry tells which
// points of the tread can touch the road:
//   NTreadRepeat = 0  ribs around the tire: every continuum is one rib, two
//                     nodes from its left to its right lateral end;
//   NTreadRepeat > 0  a pattern of closed contours repeated that many times
//                     around the tire: (along the circumference, lateral);
// Anything else (no continua, a rib of other than two nodes or given right
// to left, an open contour, a negative repeat count) is no usable geometry:
// every point is then in contact and both stiffnesses are 1e5.
//
// Identifier items (key, default):
//   tread_e 5e6, tread_mu 0.49, tread_shift 10 (mm), d_cont 100,
//   f0_cont 0.7, f_cont 0.7, n_contx 1, n_conty 1
// "k_cont" and "n_tread_repeat" are read and ignored.
//
// Model text, after the record's "with ancf_tire_road_contact;":
//   tread_profile={
//       <the profile's continua, 4 blanks of indent>
//   };
//   tread_geometry={
//       <the geometry's continua>
//   };
//   n_tread_copy=<n>;
//   <the identifier items>
// A list text that cannot be read keeps the old list (code 13); a count
// that is no integer keeps the old count (code 1); any other key is refused.

#include <cstdint>
#include <string>
#include <vector>

#include "curves/ContinuumList.h"
#include "model/data/DataSets.h"

namespace zq::modules::ancf {

enum TTireTreadGeometryType : uint8_t { tgtNone = 0, tgtCircular = 1, tgtPeriodic = 2 };

// The code a continuum-list text that cannot be read gives its reader.
constexpr int32_t rcBadCurveText = 13;

class TTireRoadContactParam : public model::TCustomDataSet {
  ZQ_RW_CLASS(TTireRoadContactParam, model::TCustomDataSet)
 public:
  explicit TTireRoadContactParam(TObject* Owner);
  ~TTireRoadContactParam() override;
  void InitData(int Index, model::TCustomData* Item) override;

  // 0 a usable geometry. Ribs: 1 no continuum, 2 a continuum of other than
  // two nodes, 3 a rib whose first node lies right of its second. Pattern:
  // 1 no continuum, 2 a contour that is not closed. 4 a negative repeat
  // count (its pitch around the tire would be negative).
  int Verify() const;
  // tgtNone when Verify is not 0; else tgtPeriodic for a repeat count,
  // tgtCircular for ribs.
  TTireTreadGeometryType GeometryType() const;
  // The ribs' lateral intervals (ribs with a usable geometry only; empty
  // otherwise). The set stays enabled whether its items are bound or not.
  void SimulationStart() override;
  // No usable geometry: always. Ribs: roy within some rib's interval (ends
  // included; the intervals of the last SimulationStart). Pattern: the point
  // (rox, roy) inside one of the closed contours.
  bool IsContactPoint(double rox, double roy) const;
  // outer(ycont) - inner(ycont); 0.015 when that is not positive or the
  // profile lacks a surface.
  double TreadHeight(double ycont) const;
  // TreadE * Area / TreadHeight(ycont); 1e5 without a usable geometry.
  double NormalStiffness(double Area, double ycont) const;
  // TreadE / (2 (1 + TreadMu)) * Area / TreadHeight(ycont); 1e5 without a
  // usable geometry.
  double TangentialStiffness(double Area, double ycont) const;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

  int32_t NTreadRepeat() const { return fNTreadRepeat; }
  void SetNTreadRepeat(int32_t Value) { fNTreadRepeat = Value; }

  double TreadE() const;
  double TreadMu() const;
  // Millimetres.
  double TreadShift() const;
  double ContactDamping() const;
  double FrictionFactorF0() const;
  double FrictionFactorF() const;
  // Rounded to the nearest integer, halves to the even one.
  int NContactX() const;
  int NContactY() const;

  // The inner and the outer surface; two lines across +-0.15 at 0 and
  // 0.015 by default.
  curves::TContinuumList TreadProfile;
  // Empty by default.
  curves::TContinuumList TreadGeometry;
  // The ribs' lateral intervals, filled by SimulationStart.
  std::vector<double> IntervalLeft, IntervalRight;

 private:
  int32_t fNTreadRepeat = 0;
};

}  // namespace zq::modules::ancf
