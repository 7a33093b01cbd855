#pragma once
// The joint element: TJoint connects body 1 and body 2 and says how body 2
// may move relative to body 1. What the joint allows is carried by a
// kind-specific joint data object (a TJointData descendant) that the joint
// creates and owns; the joint itself keeps the kind, the cut flag, the
// relative position and kinematics last computed, the joint forces and the
// fields of the tree builder and the simulation.
//
// Kinds (ElementType):
//   -1 none        "notype"     no data
//    0 rotational  "comm"       (read: "rotat")   one degree of freedom
//    1 translation "comm"       (read: "transl")  one degree of freedom
//    2 six d.o.f.  "comm"       (read: "6dof")    T6DofJoint
//    3 general     "comm"       TGeneralizedJoint, a chain of ETs
//    4 fictitious  "fict"       nested "with fict;"
//    5 rod         "rod"        nested "with rod;"
//    6 mate        "matejoint"  nested "with matejoint;"
//    7 const. vel. "convel"     nested "with convel;"
//    9 contact     "cont"       no data
// Kinds 0 to 3 form the generalized family: their data is a generalized
// joint whose chain of elementary transformations is written as "with et;"
// records after the joint's record, so that kinds 0, 1 and 2 read back as
// kind 3 with the same chain.
//
// Joint data classes are made by kind through a table (SetJointDataFactory):
// the generalized and six-degree-of-freedom kinds are registered here; the
// other kinds register their factories when their data classes exist. Until
// then a kind without a factory has no data, except kinds 0 and 1, which
// get a plain generalized joint with the two-point chain.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/BiLinkElement.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/List.h"

namespace zq::model {

class TJoint;

enum TJointKind : int32_t {
  jtNone = -1,
  jtRotational = 0,
  jtTranslational = 1,
  jtSixDof = 2,
  jtGeneral = 3,
  jtFictitious = 4,
  jtRod = 5,
  jtMate = 6,
  jtConVel = 7,
  jtContact = 9,
};

// The kinds whose two attachment points are the ends of the joint.
inline bool IsTwoPointJointKind(int32_t Kind) {
  return Kind == 0 || Kind == 1 || Kind == 4 || Kind == 5 || Kind == 7;
}

// The base of the kind-specific joint data. Besides the operations named
// in the joint element's delegation, the virtual hooks below let every kind
// answer the joint's questions about coordinates, constraints and refreshes.
class TJointData : public TBiLinkElement {
  ZQ_RW_CLASS(TJointData, TBiLinkElement)
 public:
  explicit TJointData(TObject* Owner);

  bool GetCanAutoDetection() const override { return true; }
  // The second joint point and frame; zero and identity in the base.
  virtual void GetJointPoint2(numerics::TVector3& R, numerics::TMatrix3& A);
  // A cut joint of this kind may be left out of the tree and the constraints.
  virtual bool CanDataRemove() { return false; }

  // ---- hooks of the joint element (defaults: nothing of its own)
  // Called when the joint changes between two kinds that this data can
  // serve without being rebuilt; true when it switched itself.
  virtual bool SwitchLocalKind(int32_t) { return false; }
  // The coordinates a kind outside the generalized family counts.
  virtual int32_t OwnCoordNumber() { return 0; }
  virtual double GetCoordinate(int32_t) { return 0; }
  virtual void SetCoordinate(int32_t, double) {}
  // Constraint equations of a kind outside the generalized family.
  virtual int32_t ConstraintCount(bool) { return 0; }
  // The joint's cut flag changed.
  virtual void SetCut(bool) {}
  // The joint refreshes (after the two-body base refreshed).
  virtual void JointRefresh(TJoint&) {}
  // The joint's record was read.
  virtual void AfterJointRead(TJoint&) {}
  // A run ended: compiled evaluators are dropped.
  virtual void RefreshFromSimulation() {}

  bool IsJointElement() const override { return true; }
  bool NeedsTwoBodies() const override { return false; }

  TBasicElement* jParent = nullptr;
};

// One scalar joint force of a variable transformation, registered by the
// kinematics pass; the pointers refer into the transformation's data.
class TSingleJointForce : public TObject {
 public:
  int32_t eType = 0;  // 1 translation along E, 3 rotation about E
  numerics::TVector3 E{0.0};
  numerics::TVector3 r12{0.0};
  int32_t lCoorIndex = 0;
  double* ForceValue = nullptr;
  bool* frcStiff = nullptr;
  double* JacobianFactor = nullptr;
  bool* frcEnabled = nullptr;
};

// A new data object for a joint kind, with the owner model.
using TJointDataFactory = TJointData* (*)(TZQCustomObject* Owner, int32_t Kind);
// Installs (or, with null, removes) the factory of a kind.
void SetJointDataFactory(int32_t Kind, TJointDataFactory Factory);
TJointDataFactory GetJointDataFactory(int32_t Kind);

// The word written after "type=" for a kind, and the kind of a word read
// (compared case-sensitively); -2 for an unknown word.
const char* JointKindSaveWord(int32_t Kind);
int32_t JointKindOfWord(const std::string& Word);

class TJoint : public TBiLinkElement {
  ZQ_RW_CLASS(TJoint, TBiLinkElement)
 public:
  explicit TJoint(TObject* Owner);
  ~TJoint() override;

  // ---- kind and data
  void SetElementType(int32_t Value) override;
  TJointData* JointData() const { return fJointData.get(); }
  // Kinds 0 to 3 with a generalized data.
  bool IsGeneralizedFamily() const;
  class TGeneralizedJoint* GeneralizedData() const;
  // Builds a standard joint: 0 fixed, 1 rotational, 2 translational,
  // 3 Cardan, 4 translations only fixed... (see the .cpp).
  void SetJointTypeSimple(int32_t Value);
  // Kinds 0, 1, 2 become kind 3 with the same chain.
  void JointToGeneralized();

  // ---- cut and counts
  bool CutJoint() const { return fCutJoint; }
  void SetCutJoint(bool Value);
  int32_t GetCoordNumber(bool AndCut);
  int32_t NDOF() { return GetCoordNumber(true); }
  int32_t NConstraints();
  int32_t ETEnabledVariableCount();
  int32_t JointForceCount();
  bool IsBallJoint();
  bool IsCardanJoint();
  bool IsCylindricJoint();
  bool IsRotationalJoint();
  bool IsPrismaticJoint();
  bool Is3DMassPointJoint();
  bool IsFixedJoint();
  bool Removed() const { return ExternalEl() && !Connected(); }

  // ---- coordinates
  double GetCoordinate(int32_t Index);
  void SetCoordinate(int32_t Index, double Value);
  bool GetCoordinateEnabled(int32_t Index);
  void SetCoordinateEnabled(int32_t Index, bool Value);
  TET* GetETEnabledVariable(int32_t Index);
  // Appends the addresses of the coordinates (Double values held by ETs).
  void AppendCoorList(std::vector<double*>& List);
  void PrepareForNumeric();

  // ---- points and frames
  numerics::TVector3 GetPoints(int Index) const override;
  numerics::TVector3 GetConnectPoint(int Index) const { return FConnectPoint[size_t(Index == 2 ? 1 : 0)]; }
  void GetJointPoint2(numerics::TVector3& R, numerics::TMatrix3& A);
  numerics::TVector3 GetFirstTranslation(bool First);
  const numerics::TVector3& JointPoint() const { return FJointPoint; }
  numerics::TMatrix3 A12() const { return fonGetA12 ? fonGetA12() : fA12; }
  // The matrix A12 gives, in place; null when a routine gives it.
  const numerics::TMatrix3* A12InPlace() const { return fonGetA12 ? nullptr : &fA12; }
  void SetA12(const numerics::TMatrix3& Value) { fA12 = Value; }

  // ---- relative kinematics (JointKinematics.cpp)
  // fA12, r12, FJointPoint and FConnectPoint from the stored coordinates;
  // with ZeroCoordinates every degree of freedom counts as zero and r120,
  // A120 receive the result; AddAuto applies the automatic-detection
  // correction.
  void CalcRelativePosition(bool ZeroCoordinates, bool AddAuto);
  // Position, velocities and (on request) accelerations from the simulation
  // arrays (the predicted ones with Prediction), at the model time
  // (*ModelTimeCell); fills SLocalJointMatrix and registers the single
  // joint forces.
  void CalcRelativeKinematics(bool Prediction, bool CalcAccelerations);
  // Axis, a point on it and the frame of the Index-th coordinate (0-based).
  void CalcCoordinateVectorPoint(int32_t Index, numerics::TVector3& Vector, numerics::TVector3& Point,
                                 numerics::TMatrix3& A, bool RealCoords);
  // Frame of the chain after the ET at list position Index (0-based).
  void GetETPosition(int32_t Index, numerics::TVector3& r, numerics::TMatrix3& A01);
  // Rotation of the chain before its first enabled variable ET.
  numerics::TMatrix3 CalcA12PartialMatrix();
  const numerics::TVector3& R12() const { return r12; }
  numerics::TVector3 GetJPoints(int Index) const override;

  // ---- tree
  bool CanRemoveJoint();
  bool Correct() const;
  bool NeedConstraint();
  void CorrectRC() {}

  // ---- results and forces
  void ComputeJointForces();
  void RefreshFromSimulation();
  TStringList* ResultVariableList() override;

  // ---- element
  bool GetCanAutoDetection() const override;
  void SetAutoDetection(bool Value) override;
  void SetBody1(TBody* Value) override;
  void SetBody2(TBody* Value) override;
  void SetAttachmentPoint(int index1, int index2, const std::string& Value) override;
  void SetExtConnectionPoint(TZQ3DPoint* Value) override;
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void AddScalarFrc(TStringList& List) override;
  void RemoveScalarFrc(TObject* Force) override;
  void Refresh() override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  bool NeedsTwoBodies() const override { return true; }

  // ---- creation by drag and drop (JointDrop.cpp)
  // Kinds 0 and 1 and Cardan joints take every object; other joints answer
  // as two-body elements.
  bool AcceptElement(TObject* Element, std::string& aMessage) override;
  void AddDragHints(TStringList& hList) override;
  // One drop of a drag that builds the joint: fixed, ball, Cardan, mate and
  // one-degree-of-freedom joints take bodies, points, vectors and oriented
  // points step by step; with AutoPos the second side follows from the
  // bodies' present placement. Refusals send their message through
  // onSendInfo and keep EventsCount.
  TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                          const std::string& Comment) override;
  // A ready-made joint dropped into a model brings its data in line with
  // its attachment points.
  void RefreshFromDrop() override;

  // ---- fields
  double weight = 0;
  double UserWeight = 0;
  int32_t degree = 0, direction = 0, help_var = 0, gen_var = 0, t_var = 0, n_cnstr = 0, inpCoorIndex = 0;
  bool jflag = false;
  bool tofirstbd = true;
  void* SimulJoint = nullptr;
  numerics::TVector3 jointForce{0.0}, jointMoment{0.0};
  numerics::TVector3 r12{0.0}, r120{0.0};
  numerics::TMatrix3 A120 = numerics::TMatrix3(1.0);
  numerics::TVector3 v12{0.0}, om12{0.0}, w12{0.0}, e12{0.0};
  struct TJointMatrixEntry {
    numerics::TVector3 t{0.0}, r{0.0};
  };
  std::vector<TJointMatrixEntry> SLocalJointMatrix;
  std::vector<double> LocalJointForces;
  double *SLocalCoordArray = nullptr, *SLocalVelocArray = nullptr, *SLocalAccArray = nullptr;
  double *SLocalCoordArrayPredict = nullptr, *SLocalVelocArrayPredict = nullptr, *SLocalAccArrayPredict = nullptr;
  bool CanCut = true;
  bool JointOfBody = false;
  int32_t OfsetIndex = 0;
  TList Mates, Parts;  // made from CAD mates and parts; not owned here
  double Residual = 0;
  std::unique_ptr<numerics::TOOListOf<TSingleJointForce>> SingleJointForceList;
  int32_t JointPointIndex = -1;
  std::function<numerics::TMatrix3()> fonGetA12;  // A12 in place of fA12; unused: left empty on purpose

 protected:
  bool fCutJoint = false;
  numerics::TVector3 FJointPoint{0.0};
  numerics::TMatrix3 fA12 = numerics::TMatrix3(1.0);
  std::array<numerics::TVector3, 2> FConnectPoint{numerics::TVector3(0.0), numerics::TVector3(0.0)};
  int32_t fJointForceCount = 0;

 private:
  void ChainPosition(bool ZeroCoordinates, bool OneDof);
  void FictPosition(bool ZeroCoordinates);
  void ChainKinematics(bool Prediction, bool CalcAccelerations, bool OneDof);
  void FictKinematics(bool Prediction, bool CalcAccelerations);
  // The kinematics walk over the chain of ETs, resolved once: the enabled
  // ETs with data in walk order, each with its kind and typed data, so that
  // the walk itself asks no types. The plan is checked against the chain on
  // every use (the list's entries, the ETs' layout count, direction) and
  // made again when any of these changed.
  struct TWalkStep {
    int32_t Kind = etNone;
    TETGeneral* General = nullptr;  // axis kinds
    TETtvrv* Dof = nullptr;         // TV, RV
    TETttrt* Driven = nullptr;      // TT, RT
    TETtc* Tc = nullptr;            // TC
    numerics::TVector3 AxisFrom{0.0}, Axis{0.0};  // the unit axis and the axis it was made from
    // The axis normalised as the rotation matrix about it normalises it
    // (TMatrix3::rot), made with Axis.
    numerics::TVector3 RotationAxis{0.0};
  };

  // The generalized data of the joint (null for other kinds), with the
  // walk plan up to date.
  TGeneralizedJoint* WalkPlan();
  TJointData* fWalkSource = nullptr;
  TGeneralizedJoint* fWalkGeneralized = nullptr;
  bool fWalkSixDof = false, fWalkReversed = false, fWalkBuilt = false;
  uint64_t fWalkGeneration = 0;  // TET::LayoutGeneration() when the plan was made
  std::vector<TET*> fWalkKeys;    // the chain's ETs then
  std::vector<TWalkStep> fWalk;
  // Clears the enabled flags from list position From to the end; returns
  // the old flags.
  std::vector<bool> DisableFrom(int32_t From);
  void RestoreEnabled(const std::vector<bool>& Flags);
  void AttachData();
  std::unique_ptr<TJointData> fJointData;
  // The first point of a fixed or ball joint drag (its value and axes),
  // kept from the first drop to the end of the drag.
  struct TDragFirstPoint {
    bool Set = false;
    numerics::TVector3 P{0.0};
    numerics::TMatrix3 O = numerics::TMatrix3(1.0);
  } fDragFirst;
  void SendInfo(const std::string& Text) const;
  // Sets an attachment point text in the data and in the joint.
  void SetDropPoint(int Index, int Coordinate, const std::string& Text);
  TZQDragEvents FixedBallStep(TObject* Element, TBody* B, bool Fixed);
  TZQDragEvents CardanStep(TObject* Element, TBody* B, const numerics::TVector3& d);
  TZQDragEvents MateStep(const numerics::TVector3& Position, TObject* Element, TBody* B,
                         const numerics::TVector3& d);
  TZQDragEvents OneDofStep(TObject* Element, const numerics::TVector3& d);
  void CompleteDrop();
};

using TJointList = numerics::TOOListOf<TJoint>;

}  // namespace zq::model
