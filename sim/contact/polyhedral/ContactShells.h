#pragma once
// Bounding shells of the polyhedral contact: a sphere and an oriented box,
// built once in the body frame and brought to the body's global pose when
// needed. A primitive set holds one shell (its sphere), a polyhedron two
// (sphere at 0, box at 1); two shell lists intersect when the shells at
// each index intersect.

#include <array>
#include <span>
#include <vector>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "sim/contact/polyhedral/ContactPositions.h"
#include "sim/contact/polyhedral/ContactTopology.h"

namespace zq::sim::polyhedral {

class TShellList;
class TContactPolyhedron;
class TCustomContactPrimitives;

enum TContactShellType : int { csNone = 0, csSphere = 1, csBox = 2 };

class TShellCustom : public TCustomContactObject {
  ZQ_CLASS(TShellCustom, TCustomContactObject)
 public:
  ZQ_FAR_PHASE_ALLOCATION
  explicit TShellCustom(TShellList* aOwner = nullptr) : fOwner(aOwner) {}
  // The global data from the body-frame data (a null position is the
  // identity).
  virtual void UpdateFromBodyPosition(const TBodyPosition* aPosition) = 0;
  // Whether the shell meets another shell of its kind.
  virtual bool IsIntersectedBy(TShellCustom& aShell) = 0;
  // UpdateFromBodyPosition when the shell is flagged; then clears the flag.
  void UpdateData(const TBodyPosition* aPosition);

  TShellList* Owner() const { return fOwner; }
  void SetOwner(TShellList* aOwner) { fOwner = aOwner; }
  TContactShellType ShellType() const { return fShellType; }
  bool fShellNeedUpdate = true;

 protected:
  TShellList* fOwner = nullptr;
  TContactShellType fShellType = csNone;
};

class TShellSphere : public TShellCustom {
  ZQ_CLASS(TShellSphere, TShellCustom)
 public:
  explicit TShellSphere(TShellList* aOwner = nullptr);
  // Center0 := the position's PointToCS0 of CenterBodyCS.
  void UpdateFromBodyPosition(const TBodyPosition* aPosition) override;
  // |Center0 - other Center0| < R + other R: touching spheres do not meet.
  bool IsIntersectedBy(TShellCustom& aShell) override;
  // Copies Center, Center0 and R.
  void Assign(const TShellSphere& aSphere);

  numerics::TVector3 Center{0.0}, CenterBodyCS{0.0}, Center0{0.0};
  double R = 0;
};

// A point of a box shell in the three frames: its own, the body's and the
// global one.
struct TShellPoint {
  numerics::TVector3 Point{0.0}, PointBodyCS{0.0}, Point0{0.0};
};

// The box keeps what its test reads (the global centre and axes, the half
// extents) at its start, and its corners as three points each: with
// thousands of boxes on every pass, the fewer lines a box takes the more of
// them stay in the caches.
class TShellBox : public TShellCustom {
  ZQ_CLASS(TShellBox, TShellCustom)
 public:
  explicit TShellBox(TShellList* aOwner = nullptr);
  void UpdateFromBodyPosition(const TBodyPosition* aPosition) override;
  // Brings both boxes up to date, then the capsule test and the
  // separating-axis test. On this box's own axes the test takes twice its
  // half extent, so it is one-sided: the far phase keeps one order.
  bool IsIntersectedBy(TShellCustom& aShell) override;

  // The box of the principal axes of the polyhedron's body-frame vertices.
  void InitByPolyhedron(const TContactPolyhedron& aPolyhedron);
  // The same from the body-frame vertices already gathered, in their order.
  void InitByBodyPoints(std::span<const numerics::TVector3> Points);
  // The box of a polyhedron whose IsBox holds: its corners and face normals.
  void InitByPolyhedronAsBox(TContactPolyhedron& aPolyhedron);
  // The axis-aligned box of the polyhedron's extent in its own frame.
  void InitByGabariteBox(TContactPolyhedron& aPolyhedron);
  // The box of the principal axes of all primitives of a set.
  void InitByPrimitives(TCustomContactPrimitives& aPrimitives);
  // Corner k from the centre, the axes and the half extents.
  void InitVertexBySemiNormal();
  // The radius of the cylinder around the longest axis that holds the box.
  double GetCapsuleRadius() const;

  bool IntersectsByAxisLines(const TShellBox& aBox) const;
  bool IntersectsBySeparatingAxes(const TShellBox& aBox) const;

  int BiggestSizeAxisIndex = -1;
  std::array<double, 3> SemiSizes{0, 0, 0};
  TShellPoint Center;
  std::array<numerics::TVector3, 3> Normals0{numerics::TVector3(0.0), numerics::TVector3(0.0),
                                             numerics::TVector3(0.0)};
  std::array<numerics::TVector3, 3> Normals{numerics::TVector3(0.0), numerics::TVector3(0.0),
                                            numerics::TVector3(0.0)};
  std::array<TShellPoint, 8> Vertices;
  TContactPolyhedron* fPolyhedron = nullptr;

 private:
  void SetBiggestSizeAxisIndex();
  // Axes from the eigenvectors of C (ascending), then extents, centre and
  // corners over Points about c.
  void InitByCovariance(const numerics::TMatrix3& C, const numerics::TVector3& c,
                        std::span<const numerics::TVector3> Points);
};

// The shell as a sphere or a box by its kind; null for another kind (the
// far phase asks this for every set on every pass).
inline const TShellSphere* AsSphere(const TShellCustom* s) {
  return s && s->ShellType() == csSphere ? static_cast<const TShellSphere*>(s) : nullptr;
}
inline TShellBox* AsBox(TShellCustom* s) {
  return s && s->ShellType() == csBox ? static_cast<TShellBox*>(s) : nullptr;
}

// The sum over the polyhedron's vertices of (v - c)(v - c)^T, v in the
// body frame.
numerics::TMatrix3 GetCovariationMatrix(const TContactPolyhedron& aPolyhedron, const numerics::TVector3& c);
// The same over body-frame points.
numerics::TMatrix3 GetCovariationMatrix(std::span<const numerics::TVector3> Points, const numerics::TVector3& c);

// The eigenvectors of a symmetric matrix, unit and mutually orthogonal, in
// ascending order of their eigenvalues (the unit axes when the solver
// fails).
std::array<numerics::TVector3, 3> SymmetricEigenvectors(const numerics::TMatrix3& C);

class TShellList : public numerics::TOOListOf<TShellCustom> {
 public:
  TShellCustom* GetItem(int Index) const { return Get(Index); }
  // Shell i against the other's shell i for every i; true for an empty
  // list.
  virtual bool IsIntersectedBy(TShellList& aList);
  void SetNeedUpdateForAll(bool Value);
  // Appends a shell and makes the list its owner.
  int AddShell(TShellCustom* aShell);

  TBodyPosition* BodyPosition() const { return fBodyPosition; }
  void SetBodyPosition(TBodyPosition* Value) { fBodyPosition = Value; }

 private:
  TBodyPosition* fBodyPosition = nullptr;
};

// An object surrounded by shells: a primitive set or a primitive.
class TSurroundedObject : public TCustomContactObject {
  ZQ_CLASS(TSurroundedObject, TCustomContactObject)
 public:
  ZQ_FAR_PHASE_ALLOCATION
  virtual void InitShells() = 0;
  // The corners of the extent in the object's own frame.
  virtual void GetGabarites(numerics::TVector3& aMin, numerics::TVector3& aMax) = 0;
  virtual double GetBoundingRadius() = 0;

  TShellList Shells;
};

}  // namespace zq::sim::polyhedral
