#pragma once
// The six-degree-of-freedom joint data (joint kind 2): a generalized joint
// with a fixed chain of sixteen ETs:
//   0..4    TC, RC x, RC y, RC z, TC   placement on body 1 (Position[1])
//   5, 6, 7 TV x, y, z                 degrees of freedom 0, 1, 2
//   8, 9,10 RV, RV, RV                 degrees of freedom 3, 4, 5, axes by
//                                      the rotation sequence
//   11..15  TC, RC, RC, RC, TC         placement on body 2 (inverse of
//                                      Position[2])
// The two symbolic positions are the source of the constant ETs:
// JointModification rewrites them. With automatic detection on, a numeric
// refresh moves position 2 so that both joint frames coincide in the bodies'
// present placement.
//
// Record "with jnt6dof;" (read from texts that carry it, written by a
// body's own joint): "position=1;" and position 1's keys, "position=2;" and
// position 2's keys, "position=0;", then "angles", "x0" .. "angle30" of the
// enabled degrees of freedom.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/elements/SymbolicPosition.h"
#include "model/joints/GeneralizedJoint.h"

namespace zq::model {

// The names of the twelve rotation sequences as written to the record.
extern const char* const SixDofAngleNames[12];

class T6DofJoint : public TGeneralizedJoint {
  ZQ_RW_CLASS(T6DofJoint, TGeneralizedJoint)
 public:
  explicit T6DofJoint(TObject* Owner);
  ~T6DofJoint() override;

  static constexpr int32_t NConstET() { return 5; }
  int32_t AnglesTypeIndex() const { return fAnglesTypeIndex; }
  // 0 to 11: the axes of degrees of freedom 3, 4, 5 follow the sequence;
  // any other value changes nothing.
  void SetAnglesTypeIndex(int32_t Value);
  // The index of the last name that matches (blanks removed, case ignored);
  // 0 when none does.
  static int32_t GetAnglesTypeIndexByString(const std::string& Text);
  void MakeAllETDisabled();
  // The numeric position of symbolic position 1 or 2.
  numerics::TVector3 GetPoints(int Index) const override;
  TSymbolicPosition* Position(int Index) const { return fPosition[size_t(Index == 2 ? 1 : 0)].get(); }

  void SetLocalGenJType(int32_t Value) override;
  void JointModification() override;
  void RefreshNumeric() override;
  void JointRefresh(TJoint& Joint) override;
  bool SwitchLocalKind(int32_t) override { return false; }

  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The "with jnt6dof;" record.
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  int32_t PosIndex = 0;

 private:
  // Moves the non-empty attachment point texts into the first shifts of
  // the positions and clears them.
  void MoveAttachmentPointsToPositions();
  int32_t fAnglesTypeIndex = 4;
  std::array<std::unique_ptr<TSymbolicPosition>, 2> fPosition;
};

}  // namespace zq::model
