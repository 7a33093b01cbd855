#pragma once
// The one-degree-of-freedom joint data of the rotational (kind 0) and
// translational (kind 1) joints: a two-vector generalized joint that keeps
// a fixed chain of six ETs built from its parameters:
//
//   0 TC  attachment point 1
//   1 RV/RT (rotational) or TV/TT (translational): the coordinate, axis e1
//   2 RC  twist ConstA about e1 ((1, 0, 0) for a zero e1)
//   3 TC  offset e1 * ConstX
//   4 RC  alignment: turns e2 (body 2) onto e1
//   5 TC  attachment point 2 (subtracted, written negated)
//
// A time-dependent joint drives its coordinate by a time function instead
// of a joint force law. The joint element writes this data as a general
// joint with its chain; "with jnt1dof;" records are read.

#include <cstdint>
#include <string>

#include "model/joints/GeneralizedJoint.h"

namespace zq::model {

class TScalarForce;
class TTimeFunction;

class T1dofJoint : public T2VectorJoint {
  ZQ_RW_CLASS(T1dofJoint, T2VectorJoint)
 public:
  explicit T1dofJoint(TObject* Owner);

  void SetLocalGenJType(int32_t Value) override;
  void JointModification() override;
  bool SwitchLocalKind(int32_t Kind) override;

  bool TimeDependent() const { return fTimeDependent; }
  void SetTimeDependent(bool Value);
  // Kind 0 makes the coordinate a rotation, 1 a translation; its data stays.
  void SwitchRotationTranslation(int32_t Kind);
  // The alignment angle (position 4) from degrees to radians, in place.
  void CorrectAngleConst();

  TET* CoordinateET() const { return ETList.Count() > 1 ? ETList[1] : nullptr; }
  double Coordinate() const;
  void SetCoordinate1(double Value);
  bool CanLinear() const;
  void SetCanLinear(bool Value);
  bool Fixation() const;
  void SetFixation(bool Value);
  TScalarForce* JointForce() const;
  TTimeFunction* TimeFunction() const;

  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  double ConstX = 0;
  double ConstA = 0;  // degrees

 private:
  bool fTimeDependent = false;
  // The coordinate value set while the chain is being read.
  double fPendingCoordinate = 0;
};

}  // namespace zq::model
