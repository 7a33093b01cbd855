/*
 * Holds the numerical core of the block-wise solver: an element factorises its own diagonal block,
 * and couplings to other elements are handled by conjugate gradients on the block-preconditioned
 * system. AllocateBlock lays out one store; DoDecomposition turns the block into factors and the
 * right-hand side into a first solution. The start, direction, head and tail steps then iterate,
 * exchanging data between elements through LTD, and the finish step carries XVect back to the
 * element's unknowns. The body part below sums mass, first moment and inertia over a tree of fixed
 * bodies and reduces them to the composite centre.
 */
#include "sim/parallel/PInertElement.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

#include "model/bodies/Body.h"
#include "numerics/DoHolets.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimBody.h"
#include "sim/parallel/PForce.h"
#include "sim/parallel/PSixBlock.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;
using numerics::VectIPtr;

// ------------------------------------------------------------ TPCustomInertElement

TPCustomInertElement::TPCustomInertElement(TPZQObject* aOwner, int aCoordSize, int aKinemSize)
    : TPElement(aOwner, aCoordSize, aKinemSize) {
  // While TPElement's constructor runs, a virtual CreateArrays cannot reach this class's override,
  // so the block has to be allocated here as well.
  AllocateBlock();
}

void TPCustomInertElement::CreateArrays() {
  TPElement::CreateArrays();
  AllocateBlock();
}

void TPCustomInertElement::AllocateBlock() {
  static_assert(sizeof(numerics::VectRPtr) == sizeof(double) && alignof(numerics::VectRPtr) <= alignof(double));
  // A negative size counts as zero, which still gives a valid, empty layout.
  const size_t n = size_t(std::max(KinemSize, 0));
  TPElementArray* const vectors[] = {&LTD, &Direction, &Residual, &CDirection, &XVect, &BVect, &LU_TR};
  const size_t packed = n == size_t(SixBlockSize) ? size_t(PackedSixEntries) : 0;
  // The vectors start on a cache line of their own: the first, LTD, is the
  // one the elements' neighbours read (on other workers) after each
  // direction stage, so a short one takes a single line.
  constexpr size_t lineEntries = TPElementStore::Line / sizeof(double);
  // Rounds the entries before the vectors up to whole cache lines. With 8 entries to a line and n
  // = 3, the 3 row pointers and 9 block entries make 12, so LTD starts at entry 16. The vectors
  // then follow one another without padding, in the order of the list above.
  const size_t head = (n + n * n + packed + lineEntries - 1) / lineEntries * lineEntries;
  fBlockStore.Allocate((head + std::size(vectors) * n) * sizeof(double));
  std::byte* at = fBlockStore.data();
  fRows = reinterpret_cast<numerics::VectRPtr*>(at);
  fBlock = reinterpret_cast<double*>(at + n * sizeof(numerics::VectRPtr));
  // Counts the row pointers and the full block but not the packed triangle, which ReadPlaces adds
  // as a separate range.
  fBlockBytes = n * sizeof(numerics::VectRPtr) + n * n * sizeof(double);
  // Row i starts n entries after row i - 1, so writing through the row pointers and through fBlock
  // reaches the same memory.
  for (size_t i = 0; i < n; ++i) new (&fRows[i]) numerics::VectRPtr(fBlock + i * n);
  fPacked = packed ? fBlock + n * n : nullptr;
  fPackedFactor = false;
  double* v = reinterpret_cast<double*>(at) + head;
  for (TPElementArray* a : vectors) {
    a->Place(v, n);
    v += n;
  }
}

void TPCustomInertElement::SimulationStarts() {
  TPElement::SimulationStarts();
  R_R1 = 0;
}

bool TPCustomInertElement::CorrectSigleXV(int CoorIndex, bool Coordinate) {
  // Turns a global number counted from 1 into a local index from 0. With CoordStartIndex = 6 and
  // CoordSize = 6, numbers 7 to 12 give 0 to 5, while 6 and 13 fall outside and are rejected.
  const int k = CoorIndex - CoordStartIndex - 1;
  if (k < 0 || k >= CoordSize) return false;
  (Coordinate ? X : V)[size_t(k)] += Owner ? Owner->LACoordinateStep : 0;
  return true;
}

void TPCustomInertElement::PrepareForLA() {
  if (Owner && Owner->LAZeroVelocities) {
    std::fill(V.begin(), V.end(), 0.0);
    std::fill(PV.begin(), PV.end(), 0.0);
  }
  PX = X;
  std::fill(PA.begin(), PA.end(), 0.0);
}

void TPCustomInertElement::DoDecomposition() {
  const int n = KinemSize;
  if (n <= 0) return;
  // AMatr clears fPackedFactor, so the flag from an earlier factorisation cannot outlive a new
  // block. It may be set again only after this call.
  numerics::MatrRPtr a = AMatr();
  numerics::VectRPtr b = Vec(BVect);
  int status = 0;
  if (PSolutionMethod == psmCGM) {
    if (Symmetric) {
      numerics::DenseCholeskyDecompose(a, n, status);
      if (status == 0 && fPacked && n == SixBlockSize && HorProfile.empty() && VertProfile.empty()) {
        PackLowerSix(fBlock, fPacked);
        fPackedFactor = true;
        // With the block equal to L times its transpose, BVect becomes the forward-substituted
        // right-hand side. XVect starts from it and stays in these transformed unknowns during the
        // iteration, while LTD gets the back-substituted, true solution for the neighbours to
        // read.
        ForwardSix(fPacked, BVect.data());
        XVect = BVect;
        LTD = BVect;
        BackSix(fPacked, LTD.data());
      } else if (status == 0) {
        numerics::ForwardSubstitution(a, b, n, VectIPtr());
        XVect = BVect;
        LTD = BVect;
        numerics::BackSubstitution(a, Vec(LTD), n, VectIPtr(), VectIPtr());
      }
    } else {
      numerics::DenseLUDecompose(a, n, status);
      if (status == 0) {
        // With UseM_1 the full solve is applied to BVect at once. Otherwise only the lower factor
        // goes into BVect, and the upper one is applied to LTD alone.
        if (UseM_1) {
          numerics::DenseLUSubstitute(a, b, n);
          LTD = BVect;
        } else {
          numerics::UnitLowerForward(a, b, n);
          LTD = BVect;
          numerics::UpperBackward(a, Vec(LTD), n);
        }
        XVect = BVect;
      }
    }
  } else {
    if (Symmetric)
      numerics::DenseCholeskySolve(a, b, n, status, false);
    else
      numerics::DenseLUSolve(a, b, n, status);
    if (status == 0) XVect = BVect;
  }
  if (status != 0) {
    // A singular block would spread infinities through the substitutions:
    // the element keeps its state (a zero solution) and the failure, which
    // the calling thread reports after the stage.
    for (TPElementArray* v : {&BVect, &XVect, &LTD}) std::fill(v->begin(), v->end(), 0.0);
    RecordError(1000, DecompositionMessage(), DecompositionArgument());
  }
}

void TPCustomInertElement::MultByForces(TPElementArray& Target) {
  // The flag is raised but never lowered here, so one coupling force is enough. The caller clears
  // it before the first product of a solution.
  for (TPForce* f : ForceList)
    if (f && f->Stiff && f->MultByJacobian(*this, Target.data(), false)) HaveNondiagonalJ = true;
}

void TPCustomInertElement::ComputeStartDirectionCG() {
  // Builds the residual "matrix times solution minus right-hand side" in the transformed unknowns:
  // the couplings act on the neighbours' LTD, the forward substitution transforms the result, and
  // XVect - BVect adds the element's own part. An element without couplings returns early, since
  // its decomposition has already solved it.
  std::fill(Residual.begin(), Residual.end(), 0.0);
  HaveNondiagonalJ = false;
  MultByForces(Residual);
  if (!HaveNondiagonalJ) return;
  // The packed flag must be tested before AMatr is called, because AMatr clears it. This is why
  // the substitutions sit in separate branches here and in the steps below.
  if (fPackedFactor)
    ForwardSix(fPacked, Residual.data());
  else
    numerics::ForwardSubstitution(AMatr(), Vec(Residual), KinemSize, Hor());
  for (int i = 0; i < KinemSize; ++i) {
    const size_t k = size_t(i);
    Residual[k] += XVect[k] - BVect[k];
  }
  Direction = Residual;
}

void TPCustomInertElement::ComputeDirectionCG() {
  if (!HaveNondiagonalJ) return;
  // In iteration 0 Direction is still the copy of the residual made by the start step, so there is
  // no earlier direction to blend in.
  if (Owner && Owner->CGIteration > 0) {
    const double beta = Owner->CGBeta;
    for (int i = 0; i < KinemSize; ++i) Direction[size_t(i)] = Residual[size_t(i)] + beta * Direction[size_t(i)];
  }
  // LTD is the direction in the element's own unknowns. Neighbours read it in the head step, so
  // the direction step has to be finished for them all before a head step begins.
  LTD = Direction;
  if (fPackedFactor)
    BackSix(fPacked, LTD.data());
  else
    numerics::BackSubstitution(AMatr(), Vec(LTD), KinemSize, Hor(), Vert());
}

void TPCustomInertElement::ComputeIterationHeadCG() {
  if (!HaveNondiagonalJ) {
    // Zero sums let an uncoupled element add nothing to the totals taken over the elements.
    D_R = D_C = R_R = 0;
    return;
  }
  std::fill(CDirection.begin(), CDirection.end(), 0.0);
  MultByForces(CDirection);
  if (fPackedFactor)
    ForwardSix(fPacked, CDirection.data());
  else
    numerics::ForwardSubstitution(AMatr(), Vec(CDirection), KinemSize, Hor());
  D_R = D_C = R_R = 0;
  for (int i = 0; i < KinemSize; ++i) {
    const size_t k = size_t(i);
    // The diagonal block is the identity in the transformed unknowns, so the product with the
    // direction is the direction itself plus the transformed couplings.
    CDirection[k] += Direction[k];
    D_R += Direction[k] * Residual[k];
    D_C += Direction[k] * CDirection[k];
    R_R += Residual[k] * Residual[k];
  }
}

void TPCustomInertElement::ComputeIterationTailCG() {
  if (!HaveNondiagonalJ) {
    R_R1 = 0;
    X_X1 = 0;
    return;
  }
  const double alpha = Owner ? Owner->CGAlpha : 0;
  R_R1 = 0;
  X_X1 = 0;
  for (int i = 0; i < KinemSize; ++i) {
    const size_t k = size_t(i);
    XVect[k] += alpha * Direction[k];
    Residual[k] += alpha * CDirection[k];
    // The largest change is taken from LTD, not Direction. With alpha = 0.5 and LTD entries 0.2
    // and -0.6 it is 0.3.
    R_R1 += Residual[k] * Residual[k];
    // LTD holds the direction carried back to the element's own unknowns.
    X_X1 = std::max(X_X1, std::fabs(alpha * LTD[k]));
  }
}

void TPCustomInertElement::ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const {
  TPElement::ReadPlaces(Step, Places);
  const size_t bytes = size_t(std::max(KinemSize, 0)) * sizeof(double);
  auto vec = [&](const TPElementArray& v) {
    Places.Add(&v);
    // The length is capped by the vector's own size, so an element whose vectors are shorter than
    // KinemSize does not report memory beyond them.
    Places.AddRange(v.data(), std::min(bytes, v.size() * sizeof(double)));
  };
  // The block's rows, or its packed factor where the substitutions read that.
  auto block = [&](bool Factor) {
    Places.Add(&fRows);
    if (Factor && fPackedFactor)
      Places.AddRange(fPacked, PackedSixEntries * sizeof(double));
    else
      Places.AddRange(fBlockStore.data(), fBlockBytes);
    Places.Add(&HorProfile);
  };
  auto forces = [&](bool Couplings) {
    Places.Add(&ForceList);
    Places.AddRange(ForceList.data(), ForceList.size() * sizeof(ForceList[0]));
    for (const TPForce* f : ForceList) {
      if (!f) continue;
      Places.Add(&f->Stiff);
      Places.Add(&f->PBody1);
      Places.Add(&f->JacobianFactorL);
      if (f->SimForce) {
        Places.Add(f->SimForce);
        Places.Add(&f->SimForce->ForceComputed);
      }
      if (Couplings) {
        Places.Add(f->CouplingPlace());
        // Of a coupled neighbour only LTD is listed, the one vector of another element that the
        // products use. A change that makes a step read something else there has to be added here
        // too.
        const TPCustomInertElement* other = f->AnotherPBody(this);
        if (other && other != this) vec(other->LTD);
      } else {
        Places.AddRange(&f->Force1, 4 * sizeof(numerics::TVector3));
        if (f->SimForce) Places.AddRange(&f->SimForce->J11, sizeof(f->SimForce->J11));
      }
    }
  };
  Places.Add(&KinemSize);
  Places.Add(&HaveNondiagonalJ);
  switch (Step) {
    case ppsAddForces:
      forces(false);
      for (const TPElementArray* v : {&BVect, &XVect, &LTD}) vec(*v);
      block(false);
      break;
    case ppsCGStart:
      for (const TPElementArray* v : {&Residual, &XVect, &BVect, &Direction}) vec(*v);
      block(true);
      forces(true);
      break;
    case ppsCGDirection:
      for (const TPElementArray* v : {&Direction, &Residual, &LTD}) vec(*v);
      block(true);
      break;
    case ppsCGHead:
      for (const TPElementArray* v : {&CDirection, &Direction, &Residual}) vec(*v);
      block(true);
      forces(true);
      break;
    case ppsCGTail:
      for (const TPElementArray* v : {&XVect, &Direction, &Residual, &CDirection}) vec(*v);
      Places.Add(&CGSumPlace);
      break;
    case ppsCGFinish:
      vec(XVect);
      block(true);
      break;
    default:
      break;
  }
}

void TPCustomInertElement::ComputeIterationFinishCG() {
  // There is no test for couplings: XVect still holds transformed values in an uncoupled element
  // with Cholesky factors too, and needs this back substitution to become the solution.
  if (fPackedFactor)
    BackSix(fPacked, XVect.data());
  else if (KinemSize > 0)
    numerics::BackSubstitution(AMatr(), Vec(XVect), KinemSize, Hor(), Vert());
}

void TPCustomInertElement::ComputeLU_TR() {
  if (!HaveNondiagonalJ || KinemSize <= 0) return;
  LU_TR = Residual;
  numerics::DenseLUTransposedSubstitute(AMatr(), Vec(LU_TR), KinemSize);
}

// ------------------------------------------------------------ TPCustomBody

TPCustomBody::TPCustomBody(TSimRigidBody* SimElement, TPZQObject* aOwner, int aCoordSize, int aKinemSize)
    : TPCustomInertElement(aOwner, aCoordSize, aKinemSize), SimBody(SimElement), iBody(SimElement ? SimElement->bodyIndex : 0) {}

std::string TPCustomBody::GetPParentName() const {
  if (!SimBody || !SimBody->ParentBody) return {};
  return SimBody->ParentBody->GetFullName();
}

double TPCustomBody::GetPBodyMass() const {
  // The sum is formed afresh from the simulation bodies on each call and does not use the stored
  // PBodyMass. The recursion relies on FixedBodyList containing no cycle.
  double m = SimBody ? SimBody->FMass : 0;
  for (const TPCustomBody* f : FixedBodyList) m += f->GetPBodyMass();
  return m;
}

TVector3 TPCustomBody::GetPBodyRInertia() const {
  TVector3 s(0.0);
  if (SimBody) s = SimBody->GetRi0Body().add(SimBody->GetAi0Body().T_mul(SimBody->rc)).mul_r(SimBody->FMass);
  for (const TPCustomBody* f : FixedBodyList) s.is_self_add(f->GetPBodyRInertia());
  return s;
}

TMatrix3 TPCustomBody::GetPBodyTInertia() const {
  TMatrix3 I(0.0);
  if (SimBody) {
    const TMatrix3 A = SimBody->GetAi0Body();
    const TVector3 cg = SimBody->GetRi0Body().add(A.T_mul(SimBody->rc));
    TMatrix3 cc;
    cc.is_tildaA_tildaB(cg, cg);  // ~cg ~cg
    // The product of the two skew matrices is negative on its diagonal, so subtracting it adds the
    // parallel-axis term. For mass 2 with its centre at (1, 0, 0) the product is diag(0, -1, -1),
    // which adds 2 about y and z.
    I = A.T_mul(SimBody->FInertiaTensor).mul(A).sub(cc.mul_r(SimBody->FMass));
  }
  for (const TPCustomBody* f : FixedBodyList) I.is_self_add(f->GetPBodyTInertia());
  return I;
}

void TPCustomBody::Init() {
  for (TPCustomBody* f : FixedBodyList) f->Init();
  const double M = GetPBodyMass();
  PBodyMass = M;
  const TVector3 r = SimBody ? SimBody->GetRi0Body() : TVector3(0.0);
  const TMatrix3 A = SimBody ? SimBody->GetAi0Body() : TMatrix3(1.0);
  // Without mass the composite centre stays at the reference point.
  const TVector3 C = M > 0 ? GetPBodyRInertia().mul_r(1 / M) : r;
  // C and r are global; GetAi0Body's matrix takes global vectors to body axes, hence the plain
  // product here and T_mul in the opposite direction.
  PBodyRc = A.mul_v(C.sub(r));
  PrcPresented = PBodyRc.abs() > 1e-12;
  TMatrix3 cc;
  cc.is_tildaA_tildaB(C, C);
  // Adding mass times the skew product reverses the parallel-axis term and moves the inertia from
  // the global origin to the composite centre. With M = 0 the term vanishes.
  const TMatrix3 I = GetPBodyTInertia().add(cc.mul_r(M));
  PBodyInertiaMatrix = A.mul(I).mul_T(A);
}

void TPCustomBody::ComputeSymbolicKinematics() {
  if (!SimBody) return;
  const TSimSubsystem* ss = GetSimSubsystem(SimBody->subsIndex);
  if (!ss || ss->NumericEquations()) return;
  // The results are dropped: these calls matter for what the getters evaluate in the body. The
  // early returns above also leave out the bodies fixed to this one.
  SimBody->GetAi0Body();
  SimBody->GetRi0Body();
  SimBody->GetOmi0Body();
  SimBody->GetVi0Body();
  for (TPCustomBody* f : FixedBodyList) f->ComputeSymbolicKinematics();
}

void TPCustomBody::PrepareForLA() {
  TPCustomInertElement::PrepareForLA();
  if (Owner && Owner->LAZeroVelocities && SimBody) {
    // The element's V and PV are cleared by the base call, but the simulation body keeps
    // velocities of its own, which would otherwise still enter the linearisation.
    SimBody->Vi0 = TVector3(0.0);
    SimBody->Omi0 = TVector3(0.0);
  }
}

}  // namespace zq::sim
