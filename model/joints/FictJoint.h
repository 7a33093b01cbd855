#pragma once
// Two small joint data kinds that derive directly from TJointData:
//
// TFictJoint, the data of a fictitious joint (kind 4, "with fict;"): a free
// joint giving body 2 three translations and a rotation held by four Euler
// parameters. Single translations may be fixed. A cut fictitious joint gives
// no coordinates and one constraint per fixed translation instead.
//
// Coordinate layout (compact): the free translations in the order x, y, z,
// then the four Euler parameters q0..q3. With all translations free this is
// x, y, z, q0..q3; with x and z fixed it is y, q0..q3. The count of
// coordinates, GetCoordinate/SetCoordinate and the kinematics all use it.
//
// TConVelJoint, the data of a constant-velocity joint (kind 7,
// "with convel;"): two shafts, e1 on body 1 and e2 on body 2.

#include <array>
#include <cstdint>
#include <string>

#include "model/joints/Joint.h"

namespace zq::model {

class TFictJoint : public TJointData {
  ZQ_RW_CLASS(TFictJoint, TJointData)
 public:
  explicit TFictJoint(TObject* Owner);

  int32_t FixedCount() const;
  int32_t FreeTranslationCount() const { return 3 - FixedCount(); }
  // 0 when cut, else 7 minus the fixed translations.
  int32_t CoordNumber() const;
  // The fixed translations when cut, else 0.
  int32_t ConstrNumber() const;
  // 0 when cut, else 6 minus the fixed translations.
  int32_t NDOF() const;
  bool CutJoint() const { return fCut; }
  // The translation component (1..3) of a coordinate index, 0 for an Euler
  // parameter (then Param receives 0..3), -1 outside the layout.
  int32_t TranslationOfIndex(int32_t Index, int32_t& Param) const;

  bool CanDataRemove() override { return fCut && FixedCount() == 0; }
  int32_t OwnCoordNumber() override { return CoordNumber(); }
  double GetCoordinate(int32_t Index) override;
  void SetCoordinate(int32_t Index, double Value) override;
  int32_t ConstraintCount(bool) override { return ConstrNumber(); }
  void SetCut(bool Value) override { fCut = Value; }
  void JointRefresh(TJoint&) override { Refresh(); }

  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  numerics::TVector3 SimEVector{1.0, 0.0, 0.0};
  double angle = 0;  // degrees
  numerics::TVector3 Coordinates{0.0};
  std::array<bool, 3> TranslationsEnabled{true, true, true};
  std::array<double, 4> QVector{1.0, 0.0, 0.0, 0.0};

 private:
  bool fCut = false;
};

class TConVelJoint : public TJointData {
  ZQ_RW_CLASS(TConVelJoint, TJointData)
 public:
  explicit TConVelJoint(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void JointRefresh(TJoint&) override { Refresh(); }

  std::array<numerics::TVector3, 2> JointVectors{numerics::TVector3(0.0, -1.0, 0.0), numerics::TVector3(0.0, 1.0, 0.0)};
};

}  // namespace zq::model
