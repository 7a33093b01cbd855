#pragma once
// Inertial elements of the element-wise solver: elements with equations of
// their own (P-bodies, symbolic subsystems). Each holds its diagonal block
// of the system matrix, its right-hand side and solution, the factorisation
// of its block and its share of the conjugate gradients of the coupled
// system, and the P-forces that act on it. TPCustomBody adds the link to a
// simulation rigid body, the bodies fixed to it and their composite mass.
//
// A P-body's equations are written about the global origin: its unknowns
// are the increments of the body point that lies at the origin and the small
// rotation about the global axes, scaled so that a coordinate correction is
// the solution times the tree's _GAlpha2.

#include <vector>

#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"
#include "sim/parallel/PElement.h"

namespace zq::sim {

class TPForce;
class TSimRigidBody;

class TPCustomInertElement : public TPElement {
  ZQ_CLASS(TPCustomInertElement, TPElement)
 public:
  // Allocates the element's vectors and its KinemSize x KinemSize block in
  // one store of their own: the block's row pointers, the block, for a
  // 6 x 6 block its factor's packed lower triangle, then LTD (which the
  // neighbours' couplings read), Direction, Residual, CDirection, XVect,
  // BVect and LU_TR.
  TPCustomInertElement(TPZQObject* aOwner, int aCoordSize, int aKinemSize);

  void CreateArrays() override;
  void SimulationStarts() override;

  virtual void ComputeKinematics() = 0;
  virtual void ComputeKinematicsFirst() {}
  // Only the bodies with Euler parameters correct their parameters.
  virtual void CorrectQuaternion() {}
  virtual void ComputeSymbolicKinematics() {}
  // Assembles the block and the right-hand side of the iteration.
  virtual void AddForces() = 0;
  virtual void ComputeStartDirectionCG();
  // Adds the linear-analysis increment to coordinate (Coordinate set) or
  // velocity CoorIndex - CoordStartIndex - 1 (CoorIndex counts the global
  // equations from 1); false, changing nothing, outside the element.
  virtual bool CorrectSigleXV(int CoorIndex, bool Coordinate);
  // Before a linearisation: the iterate at the accepted state, no
  // acceleration, and no velocity when the analysis asks for it.
  virtual void PrepareForLA();

  // Factorises the block and solves for the right-hand side: the first
  // solution of the conjugate gradients (psmCGM) or the block-diagonal
  // solution. A block that cannot be factorised keeps error 1000 with
  // message 392 (2094 with the name for a rigid body) on the element and
  // gives a zero solution.
  void DoDecomposition();
  // The element steps of the preconditioned conjugate gradients.
  void ComputeDirectionCG();
  void ComputeIterationHeadCG();
  void ComputeIterationTailCG();
  void ComputeIterationFinishCG();
  void ComputeLU_TR();
  // The conjugate gradients' steps read the element's vectors and block,
  // the start and head also its forces and the vectors of the bodies they
  // couple it to; the loads' step its forces' loads and blocks.
  void ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const override;

  // The block, row i at AMatr()[i + 1] (1-based rows and columns for the
  // kernels); the factors replace it.
  numerics::MatrRPtr AMatr() {
    fPackedFactor = false;
    return numerics::MatrRPtr(fRows);
  }
  double& AMatrAt(int i, int j) {
    fPackedFactor = false;
    return fBlock[size_t(i * KinemSize + j)];
  }

  // The fields the conjugate gradients' steps read, on two cache lines: the
  // flags, the block's rows and the vectors' fields.
  alignas(64) bool HaveNondiagonalJ = false;
  bool Symmetric = true;
  bool MAdded = false;
  bool UseM_1 = false;
  bool PrcPresented = false;
  int CoordStartIndex = 0;

 private:
  // The factor of a symmetric 6 x 6 block of the conjugate gradients
  // without profiles is also packed (fPacked): set by the factorisation,
  // cleared by every access to the block's entries.
  bool fPackedFactor = false;
  numerics::VectRPtr* fRows = nullptr;  // the block's rows, in fBlockStore

 public:
  TPElementArray LTD, Direction, Residual;
  TPElementArray CDirection, BVect, LU_TR;

 private:
  double* fBlock = nullptr;   // the block, in fBlockStore
  double* fPacked = nullptr;  // the packed factor, in fBlockStore (6 x 6 only)

 public:
  // The element's worker writes these in the head and tail stages while
  // the workers of its neighbours read its vectors' places above: a cache
  // line of their own.
  alignas(64) double D_C = 0;
  double D_R = 0, R_R = 0, R_R1 = 0;
  // The largest change of the element's solution in the last tail stage
  // (the step's weight G2 turns it into a change of its coordinates).
  double X_X1 = 0;
  // The place of the element's record among the model object's
  // conjugate-gradient sums while workers run (-1: none).
  int CGSumPlace = -1;
  // Row and column profiles of the block (1-based entries, index 0
  // unused); empty: full rows.
  alignas(64) std::vector<int32_t> HorProfile, VertProfile;
  int MMaxProfileIndex = 0;
  alignas(64) std::vector<TPForce*> ForceList;  // not owned

 protected:
  // Message of a failed factorisation and its argument.
  virtual int DecompositionMessage() const { return 392; }
  virtual std::string DecompositionArgument() const { return {}; }

 private:
  void AllocateBlock();
  numerics::VectRPtr Vec(TPElementArray& v) { return numerics::VectRPtr(v.data()); }
  numerics::VectIPtr Hor() { return HorProfile.empty() ? numerics::VectIPtr() : numerics::VectIPtr(HorProfile.data() + 1); }
  numerics::VectIPtr Vert() { return VertProfile.empty() ? numerics::VectIPtr() : numerics::VectIPtr(VertProfile.data() + 1); }
  void MultByForces(TPElementArray& Target);
  // The rows' pointers (fRows, KinemSize of them), then the block (fBlock,
  // KinemSize x KinemSize, row-major) and the vectors.
  TPElementStore fBlockStore;
  size_t fBlockBytes = 0;  // of the rows' pointers and the block
};

class TPCustomBody : public TPCustomInertElement {
  ZQ_CLASS(TPCustomBody, TPCustomInertElement)
 public:
  // SimElement may be null (no simulation body).
  TPCustomBody(TSimRigidBody* SimElement, TPZQObject* aOwner, int aCoordSize, int aKinemSize);

  std::string GetPParentName() const override;
  // Composite mass of the body and the bodies fixed to it (theirs first).
  void Init() override;
  void ComputeSymbolicKinematics() override;
  void PrepareForLA() override;
  // The body that carries this one: the body itself.
  virtual TPCustomBody* GetMainParent() { return this; }
  TPCustomBody* MainParent() { return GetMainParent(); }
  // A state displaced along a mode, for animation and vibration; the rigid
  // bodies give them.
  virtual void ComputePositionForAnimation(const double* ReEV, const double* ImEV, double phi, double Factor) {}
  virtual void ComputeForVibration(const double* vX, const double* vV, const double* vA) {}
  // The bodies fixed to this one follow its accelerations at the end of a
  // step (nothing here).
  virtual void ComputeAccelerations() {}

  // Mass, first moment about the global origin and inertia about the global
  // origin in global axes, of the body and, recursively, its fixed bodies.
  double GetPBodyMass() const;
  numerics::TVector3 GetPBodyRInertia() const;
  numerics::TMatrix3 GetPBodyTInertia() const;

  numerics::TVector3 dPi{0.0};
  numerics::TVector3 dR{0.0};
  TSimRigidBody* SimBody = nullptr;
  int iBody = 0;
  std::vector<TPCustomBody*> FixedBodyList;  // not owned
  double PBodyMass = 0;
  numerics::TMatrix3 PBodyInertiaMatrix = numerics::TMatrix3(0.0);  // about the composite centre, body axes
  numerics::TVector3 PBodyRc{0.0};  // composite centre from the reference point, body axes
};

// The block of an element of n equations (row-major n x n) and its
// right-hand side b into the element's own block and solution, or, with the
// Cholesky method, into its rows of the global system with the couplings of
// its forces to the bodies numbered before it.
void AssembleBlock(TPCustomInertElement& e, const double* Block, const double* b);

}  // namespace zq::sim
