#pragma once
// The root of the polyhedral contact's geometric objects and the position
// chains that place them on their bodies.
//
// A position answers, for one frame step and through its parent for every
// step above it, where a local point or direction lies in the global frame
// and the inverse questions. A primitive's chain is its own step (the
// placement of its graphic element), one step per enclosing graphic object,
// and the body's pose last. While ToBodyCSOnly is set, the body step passes
// points and directions through unchanged, so that a chain stops in the
// body frame; set it only through TBodyCSOnlyScope.

#include <cstddef>

#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::sim {
class TSimRigidBody;
}

namespace zq::sim::polyhedral {

// The memory of the objects that the far phase visits on every pass (the
// sets and their primitives, their shells, the body positions): with
// thousands of sets these no longer stay in the caches, and taken from the
// general heap they lie scattered between everything made beside them (the
// meshes, their lists), so that a pass waits on memory far more than it
// computes. They come from blocks kept per thread, one size class to a
// block, each object starting a cache line, and go back to a free list.
void* AllocateFarPhaseObject(size_t Size);
void ReleaseFarPhaseObject(void* Object, size_t Size);
#define ZQ_FAR_PHASE_ALLOCATION                                                                     \
  static void* operator new(size_t Size) { return AllocateFarPhaseObject(Size); }                   \
  static void operator delete(void* Object, size_t Size) { ReleaseFarPhaseObject(Object, Size); }

// Root of every object of the polyhedral contact. Update brings the object
// up to date once (UpdateNow) until Downdate undoes it (DowndateNow).
class TCustomContactObject : public TObject {
  ZQ_CLASS(TCustomContactObject, TObject)
 public:
  // The object's own refresh and its undoing; nothing here.
  virtual void UpdateNow() {}
  virtual void DowndateNow() {}
  // Drawing; no object of the contact draws itself.
  virtual void Draw(TObject* Sender) {}
  void Update();
  void Downdate();
  bool Updated() const { return fUpdated; }

 protected:
  bool fUpdated = false;
};

// One step of a position chain. Parent (not owned, may be null) is the next
// step towards the global frame; the chain never loops.
class TCustomPosition : public TCustomContactObject {
  ZQ_CLASS(TCustomPosition, TCustomContactObject)
 public:
  explicit TCustomPosition(TCustomPosition* aParent = nullptr) : Parent(aParent) {}
  // A local point and a local direction in the global frame.
  virtual numerics::TVector3 PointToCS0(const numerics::TVector3& aVector) const = 0;
  virtual numerics::TVector3 VectorToCS0(const numerics::TVector3& aNormal) const = 0;
  // A global point and a global direction in the local frame.
  virtual numerics::TVector3 PointToCSi(const numerics::TVector3& aVector) const = 0;
  virtual numerics::TVector3 NormalToCSi(const numerics::TVector3& aNormal) const = 0;
  // The step becomes the identity; the parent link stays.
  virtual void Is_0() = 0;

  TCustomPosition* Parent = nullptr;

 protected:
  // The parent's transforms, or the argument itself without a parent.
  numerics::TVector3 ParentPoint(const numerics::TVector3& v) const { return Parent ? Parent->PointToCS0(v) : v; }
  numerics::TVector3 ParentVector(const numerics::TVector3& v) const { return Parent ? Parent->VectorToCS0(v) : v; }
  numerics::TVector3 ParentPointInv(const numerics::TVector3& v) const { return Parent ? Parent->PointToCSi(v) : v; }
  numerics::TVector3 ParentNormalInv(const numerics::TVector3& v) const {
    return Parent ? Parent->NormalToCSi(v) : v;
  }
};

// A pure translation: S + v.
class TShift : public TCustomPosition {
  ZQ_CLASS(TShift, TCustomPosition)
 public:
  using TCustomPosition::TCustomPosition;
  numerics::TVector3 PointToCS0(const numerics::TVector3& aVector) const override;
  numerics::TVector3 VectorToCS0(const numerics::TVector3& aNormal) const override;
  numerics::TVector3 PointToCSi(const numerics::TVector3& aVector) const override;
  numerics::TVector3 NormalToCSi(const numerics::TVector3& aNormal) const override;
  void Is_0() override;
  void Assign(const TShift& aObject);

  numerics::TVector3 Shift{0.0};
};

// A translation after a rotation: S + R v.
class TShiftRotate : public TShift {
  ZQ_CLASS(TShiftRotate, TShift)
 public:
  using TShift::TShift;
  numerics::TVector3 PointToCS0(const numerics::TVector3& aVector) const override;
  numerics::TVector3 VectorToCS0(const numerics::TVector3& aNormal) const override;
  numerics::TVector3 PointToCSi(const numerics::TVector3& aVector) const override;
  numerics::TVector3 NormalToCSi(const numerics::TVector3& aNormal) const override;
  void Is_0() override;
  void Assign(const TShiftRotate& aObject);

  numerics::TMatrix3 Rotation = numerics::TMatrix3(1.0);
};

// The placement of graphic objects and elements: S + R (v + S2).
class TShiftRotateShift : public TShiftRotate {
  ZQ_CLASS(TShiftRotateShift, TShiftRotate)
 public:
  using TShiftRotate::TShiftRotate;
  numerics::TVector3 PointToCS0(const numerics::TVector3& aVector) const override;
  numerics::TVector3 PointToCSi(const numerics::TVector3& aVector) const override;
  void Is_0() override;
  void Assign(const TShiftRotateShift& aObject);

  numerics::TVector3 Shift2{0.0};
};

// While set, body positions return their arguments unchanged from
// PointToCS0 and VectorToCS0. False at load.
extern bool ToBodyCSOnly;

// The pose of a simulation body, the last step of every chain: Shift the
// body origin, Rotation its orientation matrix A (global into body axes),
// so a body point v lies at A^T v + S. Parent is always null.
class TBodyPosition : public TShiftRotate {
  ZQ_CLASS(TBodyPosition, TShiftRotate)
 public:
  ZQ_FAR_PHASE_ALLOCATION
  explicit TBodyPosition(TSimRigidBody* aBody = nullptr);
  // Final and inline: the far phase brings thousands of shells to the pose
  // through a body position on every pass.
  numerics::TVector3 PointToCS0(const numerics::TVector3& aVector) const final {
    return ToBodyCSOnly ? aVector : Rotation.T_mul(aVector) + Shift;
  }
  numerics::TVector3 VectorToCS0(const numerics::TVector3& aNormal) const final {
    return ToBodyCSOnly ? aNormal : Rotation.T_mul(aNormal);
  }
  numerics::TVector3 PointToCSi(const numerics::TVector3& aVector) const override;
  numerics::TVector3 NormalToCSi(const numerics::TVector3& aNormal) const override;
  // Takes the pose of the body as the current run holds it: the body with
  // the same subsystem and body number in the run's subsystems (the body
  // itself when the run has no such body).
  void UpdateNow() override;
  TSimRigidBody* Body() const { return fBody; }

 private:
  TSimRigidBody* fBody = nullptr;
};


// Sets ToBodyCSOnly for its lifetime and puts back the value it found, also
// when an exception leaves the scope.
class TBodyCSOnlyScope {
 public:
  TBodyCSOnlyScope() : fOld(ToBodyCSOnly) { ToBodyCSOnly = true; }
  ~TBodyCSOnlyScope() { ToBodyCSOnly = fOld; }
  TBodyCSOnlyScope(const TBodyCSOnlyScope&) = delete;
  TBodyCSOnlyScope& operator=(const TBodyCSOnlyScope&) = delete;

 private:
  bool fOld;
};

}  // namespace zq::sim::polyhedral
