#pragma once
// The template of the four-node flat shell element of plates, shells of
// revolution and tires: a trapezoid in its own frame with its parallel edges
// along x at y = -B/2 (length A*(1 - Epsilon/2)) and y = +B/2 (length
// A*(1 + Epsilon/2)). It joins a membrane (u, v, optionally the drilling
// rotation) and a bending plate (w, theta x, theta y).
//
// Nodes: 1 (-A/2 + DeltaX, -B/2), 2 (-A/2 - DeltaX, +B/2), 3 (A/2 + DeltaX,
// +B/2), 4 (A/2 - DeltaX, -B/2), DeltaX = A*Epsilon/4. Coordinates (u, v, w,
// theta x, theta y, theta z) a node, 24 in all. A form array holds one
// displacement vector a coordinate: entry c - 1 for coordinate c.
//
// The forms are written on the rectangle A x B; a rectangle point (x, y)
// stands for the trapezoid point (x*J(y), y), J(y) = 1 + Epsilon*y/B.

#include <array>
#include <vector>

#include "modules/ancf/ANCFElementRoutines.h"
#include "modules/ancf/ANCFElementTemplate.h"

namespace zq::modules::ancf {

enum TFormComputeType : int { fctF = 0, fctFX = 1, fctFY = 2, fctFXX = 3, fctFXY = 4, fctFYY = 5 };

class TANCFRectangleTemplate : public TANCFShellTemplate {
 public:
  explicit TANCFRectangleTemplate(IANCFTemplateOwner* aOwner);

  // Validates the geometry and material, then computes the integrals, the
  // nodal matrices, the natural forms and the floating-frame matrices. False
  // (LastError, a message naming the body) when A, B, a node thickness or E1
  // is not above 0, or the natural forms cannot be computed.
  bool Init() override;

  // Values (fctF: membrane and bending entries) or derivatives with respect
  // to the frame coordinates (fctFX, fctFY: membrane entries only; fctFXX,
  // fctFXY, fctFYY: bending entries only) of the tensor-product forms at the
  // rectangle point (x, y). Entries a type does not write, and the drilling
  // entries, keep their contents. hD holds at least 24 entries.
  virtual void GetForms(double x, double y, TVector3OpenArray& hD, TFormComputeType FormComputeType) const;
  // All 24 entries, derivatives with respect to the natural coordinates
  // xi = x/A + 1/2, eta = y/B + 1/2 at the rectangle point (ax, ay): bilinear
  // membrane forms, the tensor-product (BeamForms) or four-corner bending
  // forms, and the drilling forms (values for every type) or zeros.
  void GetFormsEx(double ax, double ay, TVector3OpenArray& hD, TFormComputeType FormComputeType) const;
  // _D[6k - 1] := dk[k]*_hD[6k - 1] + ck[k]*_hD[6k - 2] (1-based coordinates,
  // node k = 1..4): the theta y form of node k in the trapezoid.
  void CorrectAForm(TVector3OpenArray& _D, const TVector3OpenArray& _hD, int k) const;
  // The in-plane displacement (u, v, 0) of a unit drilling rotation of node
  // k (1..4) at the frame point (X, Y) of the trapezoid.
  TVector3 DrillingForm(int k, double X, double Y) const;

  // The integrals of Init (ANCFIntegrals.cpp).
  virtual void ComputeIntegrals();

  // The shell's surface at the 4 x 4 Gauss points of the rectangle, for a
  // pressure on the element's current surface: the point's weight (with
  // the rectangle's area element), its reference place X = (ax*J(ay), ay,
  // 0) and tangents along ax and ay, and per coordinate c (entry c - 1) the
  // displacement form D and its derivatives along ax and ay, as GetU
  // composes them. The surface of relative coordinates q is X + sum D q.
  struct TSurfacePoint {
    double W = 0;
    TVector3 X{0.0}, Xa{0.0}, Xb{0.0};
    std::array<TVector3, 24> D{}, Da{}, Db{};
  };
  std::vector<TSurfacePoint> SurfacePoints;
  // The surface's point at the rectangle point (ax, ay), weight 0.
  TSurfacePoint SurfacePointAt(double ax, double ay) const;

  bool BeamForms() const;
  bool HasDrillingDOF() const;
  bool UseProfileData() const;

  // Membrane stiffness over (u1, v1, ..., u4, v4), 1-based.
  TRealRows Kuv{8, 8};
  // Bending stiffness over (w1, theta x1, theta y1, ..., theta y4).
  TMatrix12 Kw{};
  double Thickness = 0;
  // Theta y form weights of CorrectAForm; index k - 1 for node k.
  std::array<double, 4> ck{0, 0, 0, 0};
  std::array<double, 4> dk{1, 1, 1, 1};
  // Membrane stiffness and mass with drilling rotations over (u1, v1,
  // theta z1, ..., theta z4), 1-based.
  TRealRows Kuv12x12{12, 12};
  TRealRows Muv12x12{12, 12};
  double A = 0, B = 0, Epsilon = 0, DeltaX = 0;
  double D1Factor = 0, D2Factor = 0, DkFactor = 0;

 protected:
  // The drilling membrane: a four-node quadrilateral with Allman-type
  // drilling rotations, 5 x 5 Gauss points.
  void ComputeDrillingMembrane();
  // The work of Init, which turns what it raises into a failure.
  bool InitMatrices();
  // SurfacePoints for the present geometry.
  void MakeSurfacePoints();
  // J(y) of the rectangle-to-trapezoid map.
  double Taper(double y) const { return 1 + Epsilon * y / B; }
};

// The 5-point Gauss-Legendre rule of the drilling membrane (eight digits).
extern const double DrillingGaussPoints[5];
extern const double DrillingGaussWeights[5];

}  // namespace zq::modules::ancf
