#pragma once
// The generalized joint: the data of the joint kinds 0 to 3, a chain of
// elementary transformations (ETList) from the frame of body 1 to the frame
// of body 2. Its enabled variable ETs (TV, RV) are the joint's degrees of
// freedom, its time-dependent ETs (TT, RT) drive coordinates by time.
//
// Selections of the chain, each indexed from 0 in chain order:
//   variables             TV, TT, RV, RT, enabled or not
//   degrees of freedom    TV, RV, enabled or not
//   enabled d.o.f.        enabled TV, RV (the joint's coordinates)
//   enabled variables     enabled TV, TT, RV, RT without constant TT/RT
// Rotations are stored in degrees and handed out in radians.
//
// The local kinds 0, 1, 4, 5 and 7 are the two-point kinds: the chain starts
// and ends with a constant translation filled from the two attachment points
// (the last one negated) by JointModification.
//
// T2VectorJoint adds two direction vectors ("e1x" .. "e2z") for the
// one-degree-of-freedom and mate joints.

#include <cstdint>
#include <string>

#include "model/joints/Joint.h"

namespace zq::model {

class TGeneralizedJoint : public TJointData {
  ZQ_RW_CLASS(TGeneralizedJoint, TJointData)
 public:
  explicit TGeneralizedJoint(TObject* Owner);
  ~TGeneralizedJoint() override;

  int32_t LocalGenJType() const { return fLocalGenJType; }
  // Clears the chain and stores the kind; a two-point kind starts with two
  // constant translations.
  virtual void SetLocalGenJType(int32_t Value);
  // Every ET gets the joint's basic owner; for a two-point kind the first
  // and last constant translations take the attachment point texts.
  virtual void JointModification();
  // Stores the local kind and keeps the chain.
  void SetLocalKindOnly(int32_t Value) { fLocalGenJType = Value; }

  // ---- selections
  TET* GetETVariable(int32_t Index) const;
  TET* GetETDOF(int32_t Index) const;
  TET* GetETEnabledDOF(int32_t Index) const;
  TET* GetETCoordinate(int32_t Index) const { return GetETEnabledDOF(Index); }
  TET* GetETEnabledVariable(int32_t Index);

  // ---- coordinates
  double GetCoordinate(int32_t Index) override;
  void SetCoordinate(int32_t Index, double Value) override;
  double GetInpCoordinate(int32_t Index) const;
  void SetInpCoordinate(int32_t Index, double Value);
  bool GetEnabled(int32_t Index) const;
  void SetEnabled(int32_t Index, bool Value);
  bool GetEnabledDOF(int32_t Index) const;
  void SetEnabledDOF(int32_t Index, bool Value);
  bool GetIsFixation(int32_t Index) const;
  bool SetDOF(int32_t Index);
  bool SetTExpression(int32_t Index, const std::string& Text);
  bool SetJointForceExpression(int32_t Index, const std::string& Text);
  void AppendCoorList(std::vector<double*>& List);
  void AddScalarFrc(const std::string& ParentName, TStringList& List);
  void RemoveScalarFrc(TObject* Force) override;
  void SetFirstAngle(double Value);

  // ---- counts and shapes
  int32_t NDOF() const;
  int32_t ETVariableCount() const;
  int32_t ETEnabledVariableCount();
  int32_t JointForceCount() const;
  bool IsTimeDependent() const;
  bool IsRotationalJoint();
  bool IsPrismaticJoint();
  bool IsSphericalJoint();
  bool Is3DMassPointJoint();
  bool IsCardanJoint();
  bool IsCylindricJointJoint();

  // ---- chain edits
  void RemoveEmptyET();
  void RevoluteToCylindrical();
  // Adds ETs that place the chain at a point (an oriented point also turns
  // it), at the start for body 1, at the end for body 2.
  void GetPositionFromPoint(TZQ3DPoint* Point, bool FirstBody);
  void GetPositionFromPointEx(TZQ3DPoint* Point, bool FirstBody);

  // ---- joint data
  void GetJointPoint2(numerics::TVector3& R, numerics::TMatrix3& A) override;
  bool CanDataRemove() override;
  bool SwitchLocalKind(int32_t Kind) override;
  numerics::TVector3 GetNPoints(int Index) const;
  void JointRefresh(TJoint& Joint) override;
  void RefreshFromSimulation() override;

  // ---- element
  void SetBasicOwner(TBasicElement* Value) override;
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // Each ET's "with et;" record in chain order.
  void Save(TStringList& Lines) override;
  void GetSimulationRefreshList(TStringList&) override {}

  TETList ETList;
  TET* ExtVector = nullptr;  // an item of ETList, or null

  // A new ET of the kind with the owner model and this as basic owner,
  // named like the joint (its joint force carries the joint's name, as a
  // read of the joint's record gives it). Not listed.
  TET* NewET(int32_t Kind) const;

 protected:
  int32_t fLocalGenJType = 0;
};

class T2VectorJoint : public TGeneralizedJoint {
  ZQ_RW_CLASS(T2VectorJoint, TGeneralizedJoint)
 public:
  explicit T2VectorJoint(TObject* Owner) : TGeneralizedJoint(Owner) {}

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The two-body keys and the line "  e1x=...; ... e2z=...; ".
  void SaveVectors(TStringList& Lines);
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  std::array<numerics::TVector3, 2> JointVectors{numerics::TVector3(0.0), numerics::TVector3(0.0)};
};

}  // namespace zq::model
