#pragma once
// The inertia of one body: mass, centre of mass and inertia tensor as
// expression texts over the model's identifiers with their numeric values,
// and a 6x6 added-mass matrix of expression texts (rows and columns 1 to 3
// act on translations, 4 to 6 on rotations).
//
// The tensor is symmetric and held once: entry (i, j) and (j, i) are the same
// text. Diagonal entries are sums of (y^2 + z^2) m and the like, the products
// of inertia sums of -x y m and the like, about the centre of mass in body
// axes. Texts that read as zero may be empty; an empty text evaluates to 0.
//
// The keys are part of the body record: the body passes every key it does
// not know itself on to ReadParameter.

#include <array>
#include <functional>
#include <string>

#include "model/elements/BasicElement.h"
#include "numerics/VecMat3D.h"

namespace zq::model {

class TBody;
class TIdentifierList;
class TZQCustomObject;

// The mass m, centre c and tensor J about the body origin in body axes of
// the owner model's graphic object Index (CalcInertia of the graphic
// object); false when there is no such object. Installed by the graphics
// library; empty until then.
extern std::function<bool(TZQCustomObject* Owner, int32_t Index, double& m, numerics::TVector3& c,
                          numerics::TMatrix3& J)>
    OwnerPictureInertia;

class TRigidBodyData : public TBasicElement {
  ZQ_RW_CLASS(TRigidBodyData, TBasicElement)
 public:
  explicit TRigidBodyData(TObject* Owner);

  // Inert indices, in the order of the record keys.
  enum : int { inMass = 0, inIxx, inIxy, inIxz, inIyy, inIyz, inIzz };

  // The name of the body that owns the data (its own name without one).
  std::string GetName() const override;

  bool GetAutoCalcInertia() const { return FAutoInertia; }
  // Switching the flag on computes the inertia from the picture at once.
  void SetAutoCalcInertia(bool Value);
  // True when any added-mass text is not blank.
  bool AddedMassPresented() const;

  std::string GetRCenter(int Index) const;
  // Stores the text and, with an owner, evaluates coordinate Index of rCenter.
  void SetRCenter(int Index, const std::string& Text);
  // Row and column 1..3; other indices read an empty text and write nothing.
  std::string GetTensorInertia(int Row, int Col) const;
  void SetTensorInertia(int Row, int Col, const std::string& Text);
  // Added-mass text of row and column 1..6 (empty outside).
  std::string GetAddedMass(int Row, int Col) const;
  void SetAddedMass(int Row, int Col, const std::string& Text);

  // Mass, centre and tensor from the body's picture. An image index beyond
  // the owner's pictures gives false and changes nothing; a body without
  // picture gives false and switches AutoCalcInertia off.
  bool CalculateInertia(TStringList* eList);
  // Stores a computed inertia: mass m, centre c and tensor J about the body
  // origin in body axes. The tensor is moved to the centre of mass; a
  // negative trace flips the sign of the tensor; products of inertia below
  // 1e-4 of the trace become 0; the mass and centre are written with 4, the
  // tensor with 8 significant digits (zero as an empty text). A tensor that
  // is not positive definite is reported (the body's full name appended to
  // eList, or a message without one) and switches AutoCalcInertia off.
  void StoreInertia(double m, const numerics::TVector3& c, const numerics::TMatrix3& J, TStringList* eList);
  // Axis^T (JMatrix - nMass ~P ~P) Axis: the moment about the line through
  // Point (relative to the centre of mass) along Axis.
  double AxialMomentOfInertia(const numerics::TVector3& Point, const numerics::TVector3& Axis) const;

  // False without a parent body or without an adjusted joint. True when the
  // adjusted joint has no degree of freedom and joins the body to the base
  // body (as its body 2, or as body 1 of a body in the tree), in a
  // finite-element model, or when the body is rigidly fixed to another.
  bool CanHaveZeroInertia() const;
  // Unless CanHaveZeroInertia: a line for a zero mass (not for kinds 3, 4),
  // a zero moment about x and z (not for kinds 3, 4) and y (not for kind
  // 2), each an error or a warning by the input options, and a warning for
  // a body without picture whose comment is not "leftrail" or "rightrail"
  // (not for kind 2). The body is the lines' object.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  TBody* Parent = nullptr;
  // mass, ixx, ixy, ixz, iyy, iyz, izz
  std::array<std::string, 7> Inert;
  // AddedMass[row - 1][col - 1], at most 255 characters each.
  std::array<std::array<std::string, 6>, 6> AddedMass;
  std::array<std::string, 3> fCenter;
  numerics::TVector3 rCenter{0.0};
  numerics::TMatrix3 JMatrix{0.0};
  double nMass = 0;

 protected:
  // The picture's mass, centre and tensor about the body origin; false when
  // the body has no picture (the owner's graphic object at the body's
  // GOIndex through OwnerPictureInertia).
  virtual bool PictureInertia(double& m, numerics::TVector3& c, numerics::TMatrix3& J);
  TIdentifierList* OwnerIdents() const;

 private:
  bool FAutoInertia = false;
};

}  // namespace zq::model
