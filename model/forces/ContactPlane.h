#pragma once
// Contact data whose counterpart is a plane of the second body: the plane
// itself (TPlaneContact: a point given by expressions and a normal given as
// numbers, in the axes of BodyForNormalCalc, limited or unlimited) and the
// kinds that put a sphere, a circle, or a circle against a cylinder around
// a model curve, on the first body.
//
// Coordinates and radii are kept as expression texts and as values; a
// setter evaluates its text with the owner model's identifiers and
// RefreshNumeric evaluates them all again. Normals are kept as given (never
// normalised).
//
// Record lines, each class after its base's: "    px=..; py=..; pz=..;
// ex=..; ey=..; ez=..; minx=..; maxx=..; [planelimited=true; ]" (normals in
// the model text's real format); the sphere's "    sx=..; sy=..; sz=..;
// sr=..; "; the circle's "    circle_ex=..; circle_ey=..; circle_ez=..; ";
// the cylinder's "    [visible=false;] cradius=..; [varradii=true;]
// [curve=\"..\";] [rcurve=\"..\";]".

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "graphics/AVector.h"
#include "model/forces/ContactForce.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"

namespace zq::model {

class TZQCurve;

// Colours of the normal arrow (Windows colour values).
constexpr uint32_t PlaneNormalColor = 255;
constexpr uint32_t CircleNormalColor = 16711680;

class TPlaneContact : public TBasicContact {
  ZQ_RW_CLASS(TPlaneContact, TBasicContact)
 public:
  explicit TPlaneContact(TObject* Owner);
  ~TPlaneContact() override;

  // Index 1..3.
  std::string GetPlanePoint(int Index) const;
  // Stores the text and sets the coordinate's value.
  void SetPlanePoint(int Index, const std::string& Text);
  const numerics::TVector3& PlaneNormal() const { return fPlaneNormal; }
  void SetPlaneNormal(const numerics::TVector3& Value) { fPlaneNormal = Value; }
  double GetPlaneNormalComponent(int Index) const { return fPlaneNormal._[Index]; }
  void SetPlaneNormalComponent(int Index, double Value) { fPlaneNormal._[Index] = Value; }
  bool UnlimitedPlane() const { return fUnlimitedPlane; }
  // Stores the flag, then RefreshNumeric.
  void SetUnlimitedPlane(bool Value);

  // The normal arrow placed in global axes by the plane body (red); null
  // without parent or body.
  virtual graphics::TAVector* AnimatedNormal();
  // The body in whose axes the plane is given: body 2 of the parent.
  virtual TBody* BodyForNormalCalc() const;
  // The plane frame in the plane body's axes: its third column is the unit
  // normal (the shortest rotation of the z axis onto the normal).
  virtual numerics::TMatrix3 AMatrix() const;

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The name check, then text 229 for a zero normal.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  numerics::TVector3 nPlanePoint{0.0};
  std::unique_ptr<graphics::TAVector> NormalImage;
  // Limits of the plane along its x axis, for the simulation; not renamed.
  std::string minX, maxX;

 protected:
  OneBased<std::string, 3> fPlanePoint;
  numerics::TVector3 fPlaneNormal{0, 0, 1};
  bool fUnlimitedPlane = true;
};

// A sphere of body 1 against the plane.
class TContPlaneSphere : public TPlaneContact {
  ZQ_RW_CLASS(TContPlaneSphere, TPlaneContact)
 public:
  explicit TContPlaneSphere(TObject* Owner);

  std::string GetCenterPoint(int Index) const;
  void SetCenterPoint(int Index, const std::string& Text);
  const std::string& Radius() const { return fRadius; }
  void SetRadius(const std::string& Value);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  numerics::TVector3 nCenterPoint{0.0};
  double nRadius = 0.5;

 protected:
  OneBased<std::string, 3> fCenterPoint;
  std::string fRadius = "0.5";
};

// A circle of body 1 (the sphere's centre and radius) in the plane of its
// normal, against the plane.
class TContPlaneCircle : public TContPlaneSphere {
  ZQ_RW_CLASS(TContPlaneCircle, TContPlaneSphere)
 public:
  explicit TContPlaneCircle(TObject* Owner);
  ~TContPlaneCircle() override;

  const numerics::TVector3& CircleNormal() const { return fCircleNormal; }
  void SetCircleNormal(const numerics::TVector3& Value) { fCircleNormal = Value; }
  double GetCircleNormalComponent(int Index) const { return fCircleNormal._[Index]; }
  void SetCircleNormalComponent(int Index, double Value) { fCircleNormal._[Index] = Value; }
  // The same arrow as AnimatedNormal, placed at the circle in global axes by
  // body 1 (blue); null without parent or body 1.
  graphics::TAVector* CircleAnimatedNormal();

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // The plane's checks, then text 230 for a zero circle normal.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

 protected:
  numerics::TVector3 fCircleNormal{1, 0, 0};
};

// The circle against a cylinder of radius CylinderRadius around a model
// curve. Read records refer to curves of the model; a copy holds curves of
// its own.
class TContCylinderCircle : public TContPlaneCircle {
  ZQ_RW_CLASS(TContCylinderCircle, TContPlaneCircle)
 public:
  explicit TContCylinderCircle(TObject* Owner);
  ~TContCylinderCircle() override;

  const std::string& CylinderRadius() const { return fCylinderRadius; }
  // Stores the text, then RefreshNumeric.
  void SetCylinderRadius(const std::string& Value);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // The circle's checks; then 1726 without an axis curve and 1933 for
  // variable radii without a radii curve, both on the parent element.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void CurveDeleted(const TObject* Curve) override;

  double nCylinderRadius = 0.5;
  TZQCurve* AxisCurve = nullptr;
  bool VariableRadii = false;
  TZQCurve* RadiiCurve = nullptr;
  bool Visible = true;

 private:
  std::string fCylinderRadius = "0.5";
  // The curves this object made for a copy; freed with it.
  std::unique_ptr<TBasicElement> fOwnAxisCurve, fOwnRadiiCurve;
};


// The curve helpers of the contact data: the model's curve of a full name
// (enclosing double quotes removed; null when none), a curve's name, the
// radius of its tube picture, and the copy of a source curve into a curve of
// this object's own (Own holds it; Current is reused only when it is that
// curve, so a curve of the model is never written over).
TZQCurve* FindModelCurve(TZQCustomObject* Owner, const std::string& Name);
std::string ModelCurveName(const TZQCurve* Curve);
void SetCurveTubeRadius(TZQCurve* Curve, double Radius);
TZQCurve* CopyModelCurve(TZQCustomObject* Owner, TZQCurve* Current, std::unique_ptr<TBasicElement>& Own,
                         TZQCurve* Source, bool KeepHandle, bool TakeName);
// Sets the arrow's colour value only (the picture's materials stay).
inline void SetArrowColorField(graphics::TAVector& Arrow, uint32_t Color) { Arrow.SetColorField(Color); }

}  // namespace zq::model
