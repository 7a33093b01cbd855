#pragma once
// The finite shell elements of a flexible ANCF body. An element owns no
// coordinates: it references the body's nodes, whose absolute positions,
// orientations and velocities are the body's coordinates. It follows its
// nodes with a floating frame (origin Rf, orientation A0f, velocity Vf,
// angular velocity Omf) and describes the rest of their motion by relative
// nodal coordinates (per node a translation and three small rotation angles
// in frame components), which are a combination of the template's natural
// forms: six rigid forms and n - 6 elastic ones (modal coordinates cbU).
//
// From that it produces, once per force evaluation, the generalised nodal
// forces QNodes (elastic, damping, rotating-frame inertia, gravity, pressure)
// and, once per system-matrix evaluation, its block of the body's iteration
// matrix M0.
//
// Element coordinates: six a node (three translations, then three
// rotations), node by node; n = QSize = 6*NNodes. The work vectors hRight,
// cbU and cbvU are 1-based (entry 0 unused).
//
// Threads: AbsoluteToCB, ComputeInternalForces and ComputeSystemMatrix0 of
// different elements may run at once on worker threads. Each touches only
// its own fields and its thread's work space (ComputeSystemMatrix0's n x n
// matrices, one per thread), reads its nodes and template, and writes
// nothing shared but the run's error code, raised once (RaiseRunError) when
// the frame iteration fails; no message is shown from here.

#include <string>
#include <vector>

#include "modules/ancf/ANCFElementTemplate.h"
#include "modules/ancf/ANCFRectangleTemplate.h"
#include "numerics/VecMat6.h"

namespace zq::modules::ancf {

// The gravity the flexible bodies weigh under, in units of g (the first
// subsystem's); none when the model has automatic gravity switched off, as
// for its rigid bodies and its energy.
numerics::TVector3 ModelGravitation();

using numerics::TVector6Array;

class TCustomANCFBody;
struct TANCFNode;

// The text shown when the run ends because a floating frame did not
// converge.
constexpr int TextFloatingFrameFails = 92416;
// The run's error code of that failure.
constexpr int FloatingFrameErrorCode = 1000;
// What the element whose frame iteration failed met (the body, element and
// node, and why), kept until taken; empty when none failed.
std::string TakeFrameFailureDetail();

class TCustomANCFElement {
 public:
  explicit TCustomANCFElement(TCustomANCFBody* aOwner);
  virtual ~TCustomANCFElement() = default;
  TCustomANCFElement(const TCustomANCFElement&) = delete;
  TCustomANCFElement& operator=(const TCustomANCFElement&) = delete;

  int QSize = 0;
  TCustomANCFBody* Owner = nullptr;
  // The nodes in element order (filled by the body's mesh builder).
  std::vector<TANCFNode*> ENodes;
  // Per node: relative coordinates (t translation, r small angles, frame
  // components: the node turns against the frame by exp(~r), the turn by
  // |r| about r, see NodeTurn), their rates, the nodal forces, the
  // quadratic velocity terms then relative accelerations, the stored forces.
  TVector6Array Q, vQ, QNodes, cbW, StoredQNodes;
  int iFloatingNode = 0;
  // The iteration matrix in global node coordinates, NNodes x NNodes blocks.
  TBlockMatrix6x6 M0;
  // Per node: the node's axis matrix B times A0f.
  TMatrix3OpenArray B_f;
  TDoubleArray hRight, cbU, cbvU;
  int ElementIndex = 0;
  // Iterations of the last position and velocity iteration of AbsoluteToCB.
  int nCountX = 0, nCountV = 0;
  TVector6 PressureForceStored{0.0};
  TMatrix3 A0f = TMatrix3(1.0);
  TVector3 Rf{0.0}, Omf{0.0}, Vf{0.0}, Omf1{0.0};
  // The element normal in the body frame's axes (pressure model pmtBase).
  TVector3 ePressureBase{0.0};
  // Pressure force (t) and its moment about the frame origin (r), global.
  TVector6 PressureForce{0.0};
  double PressureForceValue = 0;
  // Per node: its reference orientation relative to the node axes, and the
  // node orientation times it.
  TMatrix3OpenArray AifNodes, A0ifNodes;
  TVector3 LocalCenter{0.0}, LocalNormal{0.0};

  int NNodes() const { return fNNodes; }
  // Sizes every per-node array for N nodes (AifNodes identity) and the
  // three work vectors (zeros).
  virtual void SetNNodes(int N);
  TANCFElementTemplate* ETemplate() const { return fETemplate; }
  virtual void SetETemplate(TANCFElementTemplate* Value) { fETemplate = Value; }
  bool Enabled() const { return fEnabled; }
  // A disabled element produces no forces: its QNodes become zero.
  virtual void SetEnabled(bool Value);

  // Displacement of the shell point (x, y) in frame components, and its
  // global position.
  virtual TVector3 GetU(double x, double y) const = 0;
  virtual TVector3 GetPoint0(double x, double y) const = 0;
  virtual void Init() {}
  // The starting frame: the nodes' mean motion with the mean relative
  // rotation.
  virtual void GetFloatingFrame();
  virtual void ComputeInternalForces();
  virtual void SimulationStart() { PressureForce = TVector6(0.0); }
  virtual void SimulationEnd() {}
  // Frame and modal coordinates from the nodes; with ReInit from the
  // starting frame, otherwise from the previous one.
  virtual void AbsoluteToCB(bool ReInit);

  void ComputeSystemMatrix0();
  // The diagonal entry of modal coordinate j in the iteration matrix beside
  // the mass: the elastic form's stiffness and damping with the weights of
  // the template's last SystemMatrixLocal (0 for the frame's coordinates
  // and in a mass-only matrix).
  double WeightedFormStiffness(int j) const;
  double KE();
  double KineticEnergy() { return KE(); }
  // The element's momentum at the state of its last kinematics, global
  // axes: P linear, H angular about the global origin. They are the
  // derivatives of KE by the frame's velocity and angular velocity: p and h
  // (about the frame origin, frame components) from the same mass matrix,
  // then P = A0f p, H = Rf x P + A0f h.
  void Momentum(TVector3& P, TVector3& H) const;
  // The strain energy of the elastic forms: half the sum of their squared
  // frequencies times their squared modal coordinates (the forms have unit
  // generalised mass), the energy whose gradient the elastic forces are.
  double ElasticEnergy() const;
  // The potential of the element's weight in gravity G (units of g, the
  // element forces' 9.81 m/s^2), its mass at the frame's centre of mass.
  double GravityEnergy(const TVector3& G) const;
  // The relative coordinates without the modal iteration.
  void GetFlexibleCoordinates(bool AndVelocities);
  void StoreLAState();
  void RestoreLAState();
  // A generalised force on the frame coordinates (t force, r moment, frame
  // components) distributed to the nodes (Nodal sized by the caller).
  void FrameForceToNodes(const TVector6& F, TVector6Array& Nodal);
  // Per node the 3x3 matrices (row-major, 9 per node) that map a unit
  // acceleration of the element along the frame axes to the node's forces
  // (P) and moments (R).
  void GetInertiaLoadMatrices(TDoubleArray& P, TDoubleArray& R);

 protected:
  // The tolerance of the frame iteration: 1e-12 during a linear analysis,
  // else the body parameter's InternalError.
  double Tolerance() const;
  // An iteration that did not converge: raises the run's error once and
  // keeps what the element met (TakeFrameFailureDetail).
  void FrameIterationFailed(double Residual, double Tol);
  // hRight(1..n) as the modal decomposition z of the residual.
  void ModalResidual(TDoubleArray& z) const;
  // Relative coordinates (per node) from modal coordinates U (entries 7..n).
  void FormsToNodes(const TDoubleArray& U, TVector6Array& Out);
  // The residual of node i into hRight; its size |t| + |r|.
  double StoreResidual(int i, const TVector3& t, const TVector3& r);
  // Generalised forces of the forms in hRight(1..n) as nodal forces
  // through the template's inverse form matrix (exact only where the nodes
  // sit at the template's reference configuration).
  void ModalForcesToNodes(TVector6Array& Nodal) const;
  // Generalised forces on the frame and modal coordinates in hRight(1..n)
  // as nodal forces (frame components), consistent with the frame that
  // moves with the nodes: the transposed inverse of the exact derivative of
  // the frame iteration's residual at the current frame and relative
  // coordinates. Elastic forces so made are the exact gradient of the
  // elastic energy, and a frame force that of its potential. Falls back to
  // ModalForcesToNodes when that derivative is singular.
  // Factored: the frame map is factored at the present state already.
  void ConsistentForcesToNodes(TVector6Array& Nodal, bool Factored = false);
  // The exact map Phi from the rates of the frame and modal coordinates
  // (frame velocity and angular velocity in frame components, modal rates)
  // to the nodes' velocities and angular velocities in frame components, at
  // the present frame and relative coordinates, factored (LU with partial
  // pivoting) in fJT. False when singular.
  bool FactorFrameMap();
  // With the factors: b := Phi^-T * b (nodal forces of forces on the frame
  // and modal coordinates) and b := Phi^-1 * b (frame and modal rates of
  // nodal rates); b has n entries, 0-based.
  void SolveForNodalForces(double* b) const;
  void SolveForFrameRates(double* b) const;
  // With the factors: X := Phi^-1 (n x n, row-major; row j the frame or
  // modal coordinate j's rates per unit rate of node coordinate c).
  void FrameMapInverse(double* X) const;
  // Lagrange's equations of the kinetic energy KE for the present rates
  // and the nodes' accelerations, added to hRight(1..n): the frame's and
  // forms' accelerations through Phi^-1, times FrameFormMass, with the
  // gyroscopic terms of the turning frame and the change of its inertia
  // with the forms. Needs the frame map factored.
  void AddInertiaOfTheMotion();

 public:
  // A node's turn against the element's frame from its angles r: the turn
  // by |r| about r. To first order the angles of any sequence; unlike the
  // angles of a sequence it has no lock short of a whole turn, so that an
  // element may bend until its nodes stand at right angles to its frame
  // and beyond (a soft strip folding within one element).
  static TMatrix3 NodeTurn(const TVector3& r);
  // The angular velocity in frame components of a node whose angles r
  // change at unit rates: the columns g1, g2, g3 of T(r), with
  // T(r) = E + (1 - cos|r|)/|r|^2 ~r + (|r| - sin|r|)/|r|^3 ~r^2.
  static void AngleRateAxes(const TVector3& r, TVector3& g1, TVector3& g2, TVector3& g3);
  // The part of the node's angular acceleration (frame components) that
  // its angle rates w = r' make at zero angle accelerations: (dT/dt)*w.
  static TVector3 AngleRateProducts(const TVector3& r, const TVector3& w);

 protected:
  // The follower pressure P on the element's current surface (along the
  // surface normal, the side's sign in P): its generalised forces, with
  // the sign of hRight, on the frame's translation (F) and rotation (M),
  // frame components, and on the elastic forms into fPressureModal(7..n);
  // the exact derivative of P times the volume the surface sweeps. False
  // when the element has no surface quadrature (then the pressure is a
  // frame force on the reference area).
  virtual bool SurfacePressure(double P, TVector3& F, TVector3& M) {
    (void)P, (void)F, (void)M;
    return false;
  }
  // The follower pressure's load stiffness: the derivative of its nodal
  // forces (SurfacePressure through Phi^-T) by the element's nodes' moves
  // and turns in frame components (index 6*i + a - 1, n x n row-major, the
  // sign of hRight): the surface's normals turning and stretching as the
  // template's displacement forms carry the surface with the nodes (the
  // map's own change with the shape left out). False when the element has
  // no surface quadrature.
  virtual bool SurfacePressureStiffness(double P, std::vector<double>& K) {
    (void)P, (void)K;
    return false;
  }
  // Adds the symmetric part of the pressure's load stiffness, weighted as
  // the stiffness is, to M0 when the body's matrix holds stiffness.
  void AddPressureLoadStiffness();
  std::vector<double> fPressureK;
 public:
  // The signed volume of the cone from the point C (global) to the
  // element's current surface: a third of the flux of r - C through it,
  // the normals' side counting positive (the surface quadrature the
  // pressure uses). False, with V 0, without that quadrature.
  virtual bool SweptVolume(const TVector3& C, double& V) const {
    (void)C;
    V = 0;
    return false;
  }
 protected:
 public:
  TDoubleArray fPressureModal;
 protected:

  int fNNodes = 0;
  // The modal decomposition of a residual (1-based, n entries).
  TDoubleArray fZ;
  // Work space of ConsistentForcesToNodes: the transposed residual
  // derivative (n x n, row-major) and its right-hand side.
  std::vector<double> fJT, fRhs;
  std::vector<int> fPivot;
  bool fFrameMapFactored = false;
  TANCFElementTemplate* fETemplate = nullptr;
  bool fEnabled = true;
};

// The four-node rectangular or trapezoidal shell element.
class TRectangleANCFElement : public TCustomANCFElement {
 public:
  explicit TRectangleANCFElement(TCustomANCFBody* aOwner);
  void SetETemplate(TANCFElementTemplate* Value) override;
  TVector3 GetU(double x, double y) const override;
  TVector3 GetPoint0(double x, double y) const override;
  void Init() override { TCustomANCFElement::Init(); }

  TANCFRectangleTemplate* RectangleTemplate = nullptr;

 protected:
  bool SurfacePressure(double P, TVector3& F, TVector3& M) override;
  bool SurfacePressureStiffness(double P, std::vector<double>& K) override;

 public:
  bool SweptVolume(const TVector3& C, double& V) const override;
  // Forces on points of the element's surface added to its nodal forces
  // and its pressure force, after this pass's ComputeInternalForces (the
  // pressure on the seams to its neighbours, ANCFPressureSeams.h): per
  // point the template's surface data and a vector L (global, the sign of
  // the generalised forces, minus the load), whose virtual work L . dr
  // goes through the frame, the forms and the frame map as the surface's
  // own pressure does.
  void AddSurfaceForces(const TANCFRectangleTemplate::TSurfacePoint* const* Points, const TVector3* L, int Count);
};

}  // namespace zq::modules::ancf
