#pragma once
// The mate joint (kind 6, "with matejoint;"): a mate of the CAD assembly
// between an entity of body 1 and one of body 2 (point-like, axis-like or a
// plane). It keeps the mate's type, parameter (distance or angle in degrees)
// and alignment, and the entity kind, direction (e1, e2) and point of each
// side; from these it decides the constraint finally imposed
// (GetFinalMateType) and its count of scalar equations (GetNMateEquations).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/AVector.h"
#include "model/joints/GeneralizedJoint.h"

namespace zq::model {

enum TMateType : int32_t {
  mtUnknown = -1,
  mtCoincident = 0,
  mtConcentric = 1,
  mtPerpendicular = 2,
  mtParallel = 3,
  mtTangent = 4,
  mtDistance = 5,
  mtAngle = 6,
};

// Entity kinds of a side.
enum TManifoldKind : int32_t { mkNone = 0, mkPoint = 1, mkAxis = 2, mkPlane = 3 };

// Entity pairs, whichever side has which kind.
enum TManifoldPair : int32_t {
  mpOther = 0,
  mpPointAxis = 6,
  mpPointPlane = 7,
  mpAxisAxis = 8,
  mpAxisPlane = 9,
  mpPlanePlane = 10,
  mpPointPoint = 105,
};

// The record word of a mate type ("unknown" outside 0..6) and the type of
// a word (compared case-sensitively; -1 for any other word).
const char* MateTypeWord(int32_t Type);
int32_t MateTypeOfWord(const std::string& Word);

class TMateJoint : public T2VectorJoint {
  ZQ_RW_CLASS(TMateJoint, T2VectorJoint)
 public:
  explicit TMateJoint(TObject* Owner);

  int32_t MateType() const { return fMateType; }
  void SetMateType(int32_t Value) { fMateType = Value; }
  const std::string& MateParam() const { return fMateParam; }
  void SetMateParam(const std::string& Value);
  // Side 1 or 2.
  int32_t GetManifoldType(int Side) const { return fManifoldType[size_t(Side == 2 ? 1 : 0)]; }
  // Sets a side's kind from a CAD entity code (1 point, 2 line, 3 plane,
  // 4 cylinder, 5 cone, 6 sphere); other codes change nothing.
  void SetManifoldType(int Side, int32_t EntityCode);
  // Sets a side's kind (TManifoldKind) directly.
  void SetManifoldKind(int Side, int32_t Kind) { fManifoldType[size_t(Side == 2 ? 1 : 0)] = Kind; }
  int32_t GetManifoldPair() const;
  bool CanSetMateType(int32_t Type) const;
  bool CanSetManifoldType(int32_t Kind) const;
  // The mate finally imposed; a perpendicular mate becomes a 90-degree
  // angle mate for good.
  int32_t GetFinalMateType();
  int32_t GetNMateEquations();
  // Puts the side of the higher kind first, exchanging everything of the
  // two sides, also in the joint element.
  void CorrectInverse();

  int32_t ConstraintCount(bool) override { return GetNMateEquations(); }
  void JointRefresh(TJoint& Joint) override;
  void AfterJointRead(TJoint&) override { CorrectInverse(); }

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void Refresh() override;
  // The attachment points and the mate parameter.
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  // The arrow of side 1 (red) or 2 (blue): at the side's point along its
  // unit direction, turned with the side's body (side 2 of a mate with the
  // External body is drawn on this data's first body). Null without a joint
  // element, for a point-like side or one without kind, without a body, or
  // for a zero direction. The arrow stays owned by the data.
  graphics::TAVector* GetAnimatedNormal(int Side);

  std::unique_ptr<graphics::TAVector> NormalImage;
  double nMateParam = 0;
  double NumericMateData = 0;
  int32_t MateAlign = 0;  // 0 none, 1 same, 2 against
  std::array<std::array<double, 2>, 2> Radii{};

 private:
  TJoint* Parent() const;
  int32_t fMateType = mtUnknown;
  std::array<int32_t, 2> fManifoldType{0, 0};
  std::string fMateParam;
};

}  // namespace zq::model
