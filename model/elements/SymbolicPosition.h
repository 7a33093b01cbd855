#pragma once
// TSymbolicPosition: a placement (position vector and orientation matrix)
// given by expressions of the model's identifiers: a first shift, up to
// three rotations about coordinate axes by angles in degrees, an optional
// reflection in one axis taken before the rotations, and a second shift in
// the rotated axes:
//   Orientation = D(mirror) * R(axis1, angle1) * R(axis2, angle2) * R(axis3, angle3)
//   Position    = ro1 + Orientation * ro2
// Setting the matrix in symbolic mode writes the angles back as texts (the
// 1-2-3 sequence, or 1-2-1 near the 1-2-3 singularity), taking a reflection
// out first.

#include <cstdint>
#include <memory>
#include <string>

#include "model/elements/BasicElement.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/List.h"
#include "platform/rtl/OneBased.h"

namespace zq::model {

class TIdentifier;
class TZQ3dOrientedPoint;

enum TSPMode : int32_t {
  spSymbolic = 0,  // the expressions are the source
  spNumeric = 1,   // the numbers are the source
  spDirect = 2,    // the matrix and vector are the source
};

using CoorStr = OneBased<std::string, 3>;

class TSymbolicPosition : public TBasicElement {
  ZQ_RW_CLASS(TSymbolicPosition, TBasicElement)
 public:
  explicit TSymbolicPosition(TObject* Owner);
  ~TSymbolicPosition() override;

  TSPMode Mode() const { return fMode; }
  void SetMode(TSPMode Value) { fMode = Value; }
  int32_t MirrorAxle() const { return fMirrorAxle; }
  void SetMirrorAxle(int32_t Value) { fMirrorAxle = Value; }
  const numerics::TMatrix3& Orientation() const { return fOrientation; }
  void SetOrientation(const numerics::TMatrix3& Value);
  const numerics::TVector3& Position() const { return fPosition; }
  void SetPosition(const numerics::TVector3& Value);
  const numerics::TQuaternion* Quaternion();
  // Refreshes and tells whether the placement moved.
  bool Modified();
  // A new point (owned by the caller) of the owner model with this
  // orientation and the first shift's expressions as its coordinates.
  std::unique_ptr<TZQ3dOrientedPoint> GetZQOrientedPoint() const;
  // The point's orientation (SetOrientation) and coordinate expressions.
  void SetZQOrientedPoint(const TZQ3dOrientedPoint& Point);

  // Symbolic: evaluates the expressions, then rebuilds; numeric: rebuilds;
  // direct: nothing.
  void Refresh();
  // Symbolic only: rebuilds from the current numbers.
  void ReCompute();
  // The identifiers of the owner model that the expressions use.
  void InitPositionIdentList();
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void GetSimulationRefreshList(TStringList& List) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // A new owning list of five elementary transformations: a translation,
  // three rotations, a translation; Reverse gives the inverse placement.
  std::unique_ptr<numerics::TOOList> GetETList(bool Reverse) const;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

  CoorStr Angles;
  OneBased<double, 3> nAngles{};
  CoorStr ro1;
  CoorStr ro2;
  OneBased<int32_t, 3> Axes{};
  numerics::TVector3 nro1{0.0};
  numerics::TVector3 nro2{0.0};
  bool PositionPresented = true;
  bool OrientationPresented = true;
  bool Presented = true;
  TList PositionIdentifierList;  // identifiers of the owner model, not owned

 private:
  void Rebuild();

  numerics::TMatrix3 fOrientation = numerics::TMatrix3(1.0);
  numerics::TVector3 fPosition{0.0};
  int32_t fMirrorAxle = 0;
  TSPMode fMode = spSymbolic;
  numerics::TQuaternion fQuaternion{1, 0, 0, 0};
  bool fQuaternionCalculated = true;
};

}  // namespace zq::model
