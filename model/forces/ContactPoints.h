#pragma once
// Point-set contact data: points of body 1 against the plane of body 2
// (TContPlanePoint, also the base of the points against a Z-surface) or
// against a cylinder (TContPointsCylinder). To the plane it adds the point
// list, a clearance, a limited region of the plane (a rectangle, a closed
// plane figure or a circle, turned by LimitAngle about the normal),
// one-sided or two-sided and locking contact, and close contact, in which
// the plane is fixed to body 1, passes through the first point and may
// take its normal from the first three points.
//
// Record lines after the plane's: the limits on the plane line when the
// plane is limited ("limitangle" in degrees, then "xmin".."ymax", or a line
// "    limitcurve={" + the figure + "};", or "cx", "cy", "cr");
// "    unilateral=false;" and "    locking=true;" when they apply;
// "clearance" on the last line; "    closecontact=true; autonormal=..;
// [dnormalx=..; ..]" in close contact; then the point block
// "    points={" / "      'x' 'y' 'z' " / "    };". The cylinder adds
// "    radius=..; [visible=false; ][curve=\"..\"; ]", "    external=..;" and
// "    caxistype=pointvector|curve;".

#include <string>

#include "curves/Continuum.h"
#include "model/forces/ContactPlane.h"
#include "numerics/OOList.h"

namespace zq::model {

class TContPlanePoint : public TPlaneContact {
  ZQ_RW_CLASS(TContPlanePoint, TPlaneContact)
 public:
  explicit TContPlanePoint(TObject* Owner);
  ~TContPlanePoint() override;

  bool CloseContact() const { return fCloseContact; }
  virtual void SetCloseContact(bool Value) { fCloseContact = Value; }
  bool AutoNormal() const { return fAutoNormal; }
  void SetAutoNormal(bool Value) { fAutoNormal = Value; }
  bool LockingContact() const { return fLockingContact; }
  // Locking clears close contact.
  void SetLockingContact(bool Value);

  // The limit texts; each setter stores the text and calls RefreshNumeric.
  const std::string& PLimitXMin() const { return fPLimitXMin; }
  const std::string& PLimitXMax() const { return fPLimitXMax; }
  const std::string& PLimitYMin() const { return fPLimitYMin; }
  const std::string& PLimitYMax() const { return fPLimitYMax; }
  const std::string& PCircleX() const { return fPCircleX; }
  const std::string& PCircleY() const { return fPCircleY; }
  const std::string& PCircleR() const { return fPCircleR; }
  void SetPLimitXMin(const std::string& Value);
  void SetPLimitXMax(const std::string& Value);
  void SetPLimitYMin(const std::string& Value);
  void SetPLimitYMax(const std::string& Value);
  void SetPCircleX(const std::string& Value);
  void SetPCircleY(const std::string& Value);
  void SetPCircleR(const std::string& Value);

  // Body 1 of the parent in close contact, else body 2.
  TBody* BodyForNormalCalc() const override;
  // The plane frame turned about the normal by LimitAngle.
  numerics::TMatrix3 AMatrix() const override;
  // The plane point takes the first point's texts; with AutoNormal and more
  // than two points the normal becomes -normalise(normalise((P1 - P0) x
  // (P2 - P1)) - NormalDeviation) (kept when the cross product is zero).
  void CalcCloseContact();
  // Replaces the points by those of a brace list (three values a point).
  void ReadPoints(const std::string& Text, int32_t& Err);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The plane's checks; 231 for an automatic normal with fewer than three
  // points in close contact; 232 for no point without close contact.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  numerics::TOOListOf<TZQ3DPoint> Points;
  std::string Clearance;
  OneBased<std::string, 3> NormalDeviation;
  double LimitAngle = 0;  // radians
  bool Unilateral = true;
  curves::TCustomContinuum PlaneFigure;
  curves::TCustomContinuum Rectangle;
  // 0 the rectangle, 1 PlaneFigure, 2 the circle.
  int32_t CurveType = 0;
  numerics::TVector3 CenterPoint{0.0};
  double Radius = 0;

 protected:
  bool fCloseContact = false;
  bool fAutoNormal = false;
  bool fLockingContact = false;
  std::string fPLimitXMin = "-0.5", fPLimitXMax = "0.5", fPLimitYMin = "-0.5", fPLimitYMax = "0.5";
  std::string fPCircleX, fPCircleY, fPCircleR = "1";
};

enum TCylinderAxisType : uint8_t { catPointVector = 0, catCurve = 1 };

// The points against a cylinder of body 2 whose axis passes through the
// plane point along the plane normal, or follows AxisCurve.
class TContPointsCylinder : public TContPlanePoint {
  ZQ_RW_CLASS(TContPointsCylinder, TContPlanePoint)
 public:
  explicit TContPointsCylinder(TObject* Owner);
  ~TContPointsCylinder() override;

  const std::string& GetRadius() const { return fRadius; }
  // Stores the text, evaluates it and marks the parent's picture for a
  // rebuild.
  void SetRadius(const std::string& Value);
  // Sets the parent element's NeedToForcedUpdateGO when there is a parent.
  void SetNeedToForcedUpdateGO(bool Value);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The point-set checks; 1726 on the parent for a curve axis without curve.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void CurveDeleted(const TObject* Curve) override;

  double nRadius = 0;
  bool ExternalContact = true;
  TCylinderAxisType CylinderAxisType = catPointVector;
  TZQCurve* AxisCurve = nullptr;
  bool Visible = true;

 private:
  std::string fRadius;
  std::unique_ptr<TBasicElement> fOwnAxisCurve;
};

}  // namespace zq::model
