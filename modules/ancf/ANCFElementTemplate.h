#pragma once
// The element template of a flexible ANCF body: everything about one finite
// shell element that does not depend on its current position. Many elements
// of a body share one template when their geometry and material agree; the
// per-step work of those elements only reads it.
//
// Element coordinates: six a node (three translations, then three small
// rotations, in the element frame), node by node; coordinate 6(k-1)+c is
// coordinate c of node k, n = 6*NNodes in all. Matrices over them are grids
// of 6 x 6 blocks (TBlockMatrix6x6).
//
// The template learns what it needs of its body through IANCFTemplateOwner.

#include <string>
#include <vector>

#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"
#include "numerics/VecMat6.h"

namespace zq::modules::ancf {

using numerics::MatrRPtr;
using numerics::TArrayOfIntegerArray;
using numerics::TBlockMatrix6x6;
using numerics::TDoubleArray;
using numerics::TMatrix3;
using numerics::TMatrix3OpenArray;
using numerics::TMatrix6x6;
using numerics::TVector3;
using numerics::TVector3OpenArray;
using numerics::TVector6;
using numerics::TVector6OpenArray;
using numerics::VectRPtr;

// What a template reads of the flexible body that owns it: the switches and
// damping values of the body's parameter object and the integration weights
// of the body's simulation tree.
class IANCFTemplateOwner {
 public:
  virtual ~IANCFTemplateOwner() = default;
  // The body's name, for messages.
  virtual std::string BodyName() const = 0;
  virtual bool PlateBeamForms() const = 0;
  virtual bool UseDrillingDOF() const = 0;
  virtual bool IsVarPropertiesAlongPrf() const = 0;
  // True for a shell of revolution or a tire (their templates may take
  // properties along the profile).
  virtual bool IsProfiledShell() const = 0;
  // The fictitious frequency of the in-plane rotation form, Hz.
  virtual double FictFreq() const = 0;
  // Stiffness-proportional damping factor and modal damping ratio.
  virtual double BDiss() const = 0;
  virtual double DissRatio() const = 0;
  // The tree's integration weights _GAlpha and _GAlpha2.
  virtual double GAlpha() const = 0;
  virtual double GAlpha2() const = 0;
};

// A dense real matrix with 1-based row pointers (MatrRPtr), as the Gauss
// eliminations take it. The eliminations exchange row pointers: element
// access always goes through them.
class TRealRows {
 public:
  TRealRows() = default;
  TRealRows(int Rows, int Cols) { Resize(Rows, Cols); }
  TRealRows(const TRealRows& Other) { *this = Other; }
  TRealRows& operator=(const TRealRows& Other);
  // Rows x Cols zeros.
  void Resize(int Rows, int Cols);
  void Fill(double Value);
  int Rows() const { return fRows; }
  int Cols() const { return fCols; }
  MatrRPtr Ptr() { return MatrRPtr(fRowPtr.data()); }
  double& operator()(int r, int c) { return fRowPtr[size_t(r - 1)][c]; }
  double operator()(int r, int c) const { return fRowPtr[size_t(r - 1)][c]; }

 private:
  int fRows = 0, fCols = 0;
  std::vector<double> fData;
  std::vector<VectRPtr> fRowPtr;
};

class TANCFElementTemplate {
 public:
  explicit TANCFElementTemplate(IANCFTemplateOwner* aOwner);
  virtual ~TANCFElementTemplate() = default;
  TANCFElementTemplate(const TANCFElementTemplate&) = delete;
  TANCFElementTemplate& operator=(const TANCFElementTemplate&) = delete;

  IANCFTemplateOwner* Owner;

  int NNodes() const { return fNNodes; }
  // Sizes every array for Value nodes; Alpha and Beta become 1/Value.
  virtual void SetNNodes(int Value);
  int NNodalDOF() const { return fNNodalDOF; }
  // n = 6*NNodes.
  int QSize() const { return fNNodes * fNNodalDOF; }

  // The concrete templates do the whole initialisation; this one only sets
  // Mrp from Mass and roc. False (with LastError and a message naming the
  // body) when the template cannot be used; nothing is raised.
  virtual bool Init();
  // The free-free eigenproblem Kqq*phi = w^2*Mqq*phi: Roots (rad/s, a
  // negative eigenvalue giving -sqrt(|l|)) ascending and the modes as rows of
  // cbDOT. False when the solver fails.
  virtual bool ComputeEigenModes();
  // The natural forms, their inverse, index lists, frequencies and the
  // damping matrix Bqq (see the .cpp). Called once Mqq and Kqq are final.
  // False, with LastError set and the natural-form data cleared, when the
  // eigenproblem fails, a form has no positive generalized mass or the form
  // matrix is singular.
  bool ComputeNaturalForms();
  // MassMatrixLocalFa and the J matrices in the modal form (cbStyle) or the
  // floating-frame form.
  void ComputeMM();
  // One entry a coordinate: the integrals of S_c dm, rho0 x S_c dm and the
  // dyads S_c*rho0^T dm. DyadIntegrals is changed in place into L_i.
  void SetInertiaIntegrals(const TVector3OpenArray& MassIntegrals, const TVector3OpenArray& MomentIntegrals,
                           TMatrix3OpenArray& DyadIntegrals);
  // The iteration matrix of the implicit solver from the owner's weights.
  void ComputeSystemMatrixLocal(bool WithStiffness);
  // "Mqq.txt" and "Kqq.txt" in DirPath (created when missing); raises
  // EInOutError when a file cannot be written.
  void SaveMatricesToFile(const std::string& DirPath);

  // The floating-frame map P: (u, phi) = P*(t, p) with u_k = t_k - R +
  // ~rho_k*theta, phi_k = p_k - theta, R = sum alpha_k*t_k, theta = sum
  // beta_k*p_k. Returns X*P, block by block, for a grid X of NNodes x NNodes
  // blocks.
  TBlockMatrix6x6 MulByFrameMap(const TBlockMatrix6x6& X) const;
  // P^T*X*P.
  TBlockMatrix6x6 FrameTransform(const TBlockMatrix6x6& X) const;

  // The message of the last failed Init (empty after a good one).
  std::string LastError;
  // The failure last shown: a template that keeps failing for the same
  // reason (the model's reading, its refresh and a run's start each Init
  // it) shows its message once; the body forgets it after a good Init.
  std::string ShownError;

  double Mass = 0;
  double Area = 0;
  TMatrix3 ITensor{};
  TBlockMatrix6x6 Mqq, Kqq, Bqq;
  TMatrix3 Mrp{};
  TMatrix3OpenArray Mrq_r, Mrq_p, Mpq_r, Mpq_p;
  TVector3OpenArray MrqH;
  bool MrqHPresented = false;
  TMatrix3 SMrq_r{}, SMrq_p{}, SMpq_r{}, SMpq_r_ro{}, SMrq_r_ro{}, SMpq_p{};
  TMatrix3OpenArray L_i;
  TBlockMatrix6x6 MassMatrixLocalF, SystemMatrixLocal, MassMatrixLocalFa;
  // The element's mass matrix over its frame and modal coordinates (frame
  // translation and rotation in frame components, then the elastic forms),
  // n x n: the kinetic energy is half its quadratic form in their rates
  // (modal form only; MassMatrixLocalFa is it in nodal coordinates at the
  // reference shape).
  TRealRows FrameFormMass;
  TBlockMatrix6x6 JKMatrix, JBMatrix, JMMatrix;
  // The weights of the elastic forms' stiffness (w^2) and of their modal
  // damping (2w) in the last SystemMatrixLocal: 0 in a mass-only matrix.
  double SystemStiffnessWeight = 0, SystemDampingWeight = 0;
  TDoubleArray Alpha, Beta;
  TVector3OpenArray RoiNodes;
  TVector3 roc{};
  // n eigenvalues of the natural-form analysis; Roots[k - 1] is root k
  // (rad/s while the forms are computed, Hz afterwards).
  TDoubleArray Roots;
  // cbH[k][j]: the six coordinates of node k in elastic form j.
  std::vector<TVector6OpenArray> cbH;
  TRealRows cbD0TInverse;
  // Per column (cbD0TInverseIndex, cbD0TIndex) or row (cbD0TInverseIndexRows):
  // entry 0 the count, entries 1..count the 1-based indices of non-zeros.
  TArrayOfIntegerArray cbD0TInverseIndex, cbD0TInverseIndexRows, cbD0TIndex;
  // Row j is form j: rows 1..6 the rigid forms, 7..n the elastic ones.
  TRealRows cbDOT;
  // The n - 6 circular frequencies (rad/s) of the elastic forms.
  TDoubleArray cbOmega;
  bool cbStyle = false;
  int NumFile = 0;

 protected:
  // Records a failed Init: LastError, the message (naming the body), false.
  bool Fail(const std::string& Reason);
  // Clears what the natural-form analysis and ComputeMM produce.
  void ClearDerivedMatrices();

  int fNNodes = 0;
  int fNNodalDOF = 6;
};

// The shell templates: node thicknesses and an orthotropic shell material.
class TANCFShellTemplate : public TANCFElementTemplate {
 public:
  using TANCFElementTemplate::TANCFElementTemplate;
  void SetNNodes(int Value) override;
  // The thickness of node Index (1..NNodes), 0 outside.
  double GetTh(int Index) const;
  // Stores it for 1 <= Index <= NNodes, else nothing.
  void SetTh(int Index, double Value);

  double E1 = 0, E2 = 0, mu1 = 0, mu2 = 0, G12 = 0, G23 = 0, Density = 0;

 protected:
  TDoubleArray fTh;
};

}  // namespace zq::modules::ancf
