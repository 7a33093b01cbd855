#pragma once
// The template of an ANCF tire's shell elements: the trapezoid shell of
// TANCFRectangleTemplate plus a grid of road-contact points on the element.
// For every contact point it keeps the point's place on the curved tire
// surface in the element frame and, per node, the matrices that turn a
// force or a torque at the point into the node's generalized forces.
//
// The grid is NCX x NCY cells of the tire's contact parameters: points
// p = (NCY + 1)*i + k, i = 0..NCX along x, k = 0..NCY along y, at the
// rectangle point (-A/2 + i*A/NCX, -B/2 + k*B/NCY) (one point at -A/2 or
// -B/2 for a count of 0). A per-(point, node) array holds entry 4p + n for
// node n = 0..3 (node n + 1 of the rectangle template).
//
// The element is the chord of width A of the tire's cross-section circle of
// radius c (the profile radius in the middle of the element's profile
// range S1..S2); a point at x lies h = c*cos(atan(|x|/e)) - e below the
// surface, e = c*cos(asin(A/(2c))) the chord's distance from the axis. An
// element wider than its circle's diameter takes the half-circle (e = 0).

#include "modules/ancf/ANCFRectangleTemplate.h"

namespace zq::modules::ancf {

// What a tire template reads of its tire.
class IANCFTireTemplateOwner {
 public:
  virtual ~IANCFTireTemplateOwner() = default;
  // The contact grid of the tire's contact parameters.
  virtual int NContactX() const = 0;
  virtual int NContactY() const = 0;
  // The distance of the tire's profile from the wheel axis (|y| of the
  // profile) at profile coordinate S.
  virtual double ProfileRadius(double S) const = 0;
};

class TANCFTireTemplate : public TANCFRectangleTemplate {
 public:
  // aOwner is the tire; its IANCFTireTemplateOwner side becomes TireOwner.
  explicit TANCFTireTemplate(IANCFTemplateOwner* aOwner);

  // The rectangle template's Init, then the contact tables. Without a tire
  // owner the grid is a single cell on the flat element (no curvature).
  bool Init() override;

  // The grid of the last Init (counts below 0 taken as 0).
  int NCX() const { return fNCX; }
  int NCY() const { return fNCY; }
  int NContactPoints() const { return (fNCX + 1) * (fNCY + 1); }
  // The distance of the element's chord from the wheel axis and the radius
  // of its circle, of the last Init.
  double ChordDistance() const { return fE; }
  double CurvatureRadius() const { return fC; }

  // Per (point, node), entry 4p + n: a force F at the point gives the node's
  // translational generalized forces ContFrcToNodeF*F and its rotational
  // ones ContFrcToNodeT*F; a torque T gives ContTrqToNodeF*T and
  // ContTrqToNodeT*T.
  TMatrix3OpenArray ContFrcToNodeF, ContFrcToNodeT, ContTrqToNodeF, ContTrqToNodeT;
  // Per point: its place in the element frame (x*J(y), y, -h).
  TVector3OpenArray RoContact;
  // Per point: the place of the tread surface point, filled by the tire.
  TVector3OpenArray RoContactFull;
  IANCFTireTemplateOwner* TireOwner = nullptr;
  // The profile range of the element row that uses the template.
  double S1 = 0, S2 = 0;

 protected:
  void ComputeContactTables();

  int fNCX = 0, fNCY = 0;
  double fE = 0, fC = 0;
};

}  // namespace zq::modules::ancf
