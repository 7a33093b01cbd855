#pragma once
// The flat three-node shell element: a membrane triangle with drilling
// rotations (the optimal ANDES triangle) and a discrete Kirchhoff bending
// triangle, uncoupled in the element's plane.
//
// Node coordinates, six a node, in this order everywhere: u, v, w, theta x,
// theta y, theta z (translations along the element axes, rotations about
// them). The membrane uses (u, v, theta z) of the three nodes, the bending
// part (w, theta x, theta y); their 9 x 9 matrices are ordered node by node
// in those triples.
//
// The template holds what depends on the undeformed triangle and its
// material only; congruent elements share one. The vertices are given in
// the element's plane (x1..y3) and kept about their centroid (_x1.._y3),
// which is the element's local origin (a tapered element's centre of mass
// lies off it: roc). A zero-area triangle, a node
// thickness or E1 not above 0 make Init fail with the template's message.

#include <vector>

#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/ANCFElementTemplate.h"
#include "modules/ancf/triangle/TriangleGeometry.h"

namespace zq::graphics {
class TGraphicElement;
}

namespace zq::modules::ancf {

// The 14-point conical rule over the triangle in area coordinates: the
// 4-point Gauss-Legendre rule for L1 on [0, 1] and, at its abscissae in
// increasing order, the 5-, 4-, 3- and 2-point rules for L2 on [0, 1 - L1].
// The weights sum to 1/2 (the integral of 1 over the unit right triangle).
struct TTrianglePoint {
  double L1, L2, W;
};
const std::vector<TTrianglePoint>& ConicalTriangleRule();

// K*phi = lambda*M*phi for symmetric K and positive definite M (n x n,
// 1-based): M = L*L^T (a pivot not above 1e-16 fails), S = L^-1*K*L^-T,
// Jacobi rotations on S (largest off-diagonal entry first, until the
// strictly upper triangle's norm is at most 1e-8), then L^T*x = y. Lambda
// (0-based) unsorted; mode k in column k + 1 of Vectors, mass-normalised.
// False when M is not positive definite or the rotations do not settle.
bool SolveByJacobiRotations(int n, const TRealRows& K, const TRealRows& M, std::vector<double>& Lambda,
                            TRealRows& Vectors);

class TANCFTriangleTemplate : public TANCFShellTemplate {
 public:
  explicit TANCFTriangleTemplate(IANCFTemplateOwner* aOwner);

  // The vertices in the element's plane.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
  // The vertices about their centroid (set by Init).
  double _x1 = 0, _y1 = 0, _x2 = 0, _y2 = 0, _x3 = 0, _y3 = 0;
  // Membrane (u, v, theta z) and bending (w, theta x, theta y) mass and
  // stiffness, 1-based.
  TRealRows Mm{9, 9}, Km{9, 9}, Mp{9, 9}, Kp{9, 9};

  // Geometry, mass, inertia, the matrices, the node blocks, the natural
  // forms and the floating-frame matrices. False (LastError, a message
  // naming the body) for a triangle without area, a node thickness or E1
  // not above 0, or natural forms that cannot be computed.
  bool Init() override;
  // The membrane and bending pairs solved apart by SolveByJacobiRotations,
  // roots 1..9 membrane, 10..18 bending, sorted ascending, as signed square
  // roots (rad/s).
  bool ComputeEigenModes() override;
  // Mm, Mp and the inertia integrals by the conical rule, Km and Kp.
  virtual void ComputeMatrices();
  // The forms at area coordinates (L1, L2, 1 - L1 - L2): F[(6n + d)*3 + c]
  // is the share of coordinate d (0..5: u, v, w, theta x, theta y,
  // theta z) of node n (0..2) in displacement component c (0..2). Unlisted
  // entries are 0. With Skip set nothing is written.
  virtual void GetTriangleForms(double L1, double L2, double* F, bool Skip = false) const;
  // The point of area coordinates (L1, L2) about the centroid.
  void GetXY(double L1, double L2, double& X, double& Y) const;
  // The area coordinates of (X, Y) about the centroid; true when it lies in
  // the triangle (no coordinate below 0 by more than 1e-12).
  bool IsPointInTriangle(double X, double Y, double& L1, double& L2) const;
  // The weight of the membrane's higher-order stiffness: (1 - 4 mu1 mu2)/2,
  // never below 0.
  double Beta0() const;
  // The plane-stress material: E11, E22, E12 = E1*mu2/(1 - mu1 mu2), G12.
  void MembraneMaterial(double E[3][3]) const;

 protected:
  void ComputeMembraneStiffness();
  void ComputeBendingStiffness();

  TTriangleGeometry fGeometry;
};

class TTriangleANCFElement : public TCustomANCFElement {
 public:
  explicit TTriangleANCFElement(TCustomANCFBody* aOwner);

  TANCFTriangleTemplate* TriTemplate() const { return dynamic_cast<TANCFTriangleTemplate*>(fETemplate); }
  // The elastic displacement of the plane point (x, y) about the
  // centroid; zero outside the triangle.
  TVector3 GetU(double x, double y) const override;
  // Rf + A0f*((x, y, 0) + GetU(x, y)).
  TVector3 GetPoint0(double x, double y) const override;

  int GODiscr() const { return fGODiscr; }
  // Sizes the graphic point indices for G extra subdivisions an edge.
  void SetGODiscr(int Value);
  // The mesh index (1-based) of local graphic point K (1-based); 0 outside.
  int GetGOPointIndex(int K) const;
  void SetGOPointIndex(int K, int Value);
  // Writes the element's (s + 1)(s + 2)/2 graphic points (s = GODiscr + 1)
  // into the graphic element, in the body frame's axes about its origin.
  void ComputeGO(graphics::TGraphicElement* GE) const;

  // The plane triangle of three points in space: rows e1, e2, n of Rot
  // (e1 along p2 - p1, n the normal), the points about their centroid.
  static void Triangle3DToTriangle2D(const TVector3& p1, const TVector3& p2, const TVector3& p3, double X[3],
                                     double Y[3], TMatrix3& Rot);

 private:
  int fGODiscr = -1;
  std::vector<int> fGOPointIndexes;
};

}  // namespace zq::modules::ancf
