#pragma once
// The seams of a pressurised shell. Neighbouring elements share their edge
// nodes, but each lays its edge curve through them by its own frame and
// forms: a node's turn moves the edge of one element in its plane and that
// of the other, folded against it, out of its plane, so once the shell
// deforms the edges part, at the order of the deformation where the
// elements meet at an angle. The pressure on the elements' surfaces alone
// is then not the gradient of p times any volume: around a cycle of
// deformation it works on the gaps, and a thin wall under pressure takes
// that work up until the gaps open by centimetres.
//
// A seam is the ruled strip S(s, l) = (1 - l) ra(s) + l rb(s) between the
// two edge curves, s along the first element's node order; an edge whose
// two nodes sit on the same rigid body (a tire's bead) has its strip to the
// straight chord between them, which the body carries. The strips close
// the elements' surfaces: the pressure acts on them as on the elements
// (each side takes the virtual work of its edge's share), so that the
// pressure's forces are minus p times the gradient of the closed volume
// and the gas's energy -p V balances their work. A strip is of the width
// of its gap: nothing at the reference shape.
//
// Each edge takes five Gauss points (its curves are cubic: the strip's
// integrands of degree eight are exact).

#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modules/ancf/ANCFRectangleTemplate.h"
#include "numerics/VecMat6.h"

namespace zq::modules::ancf {

class TCustomANCFBody;
class TCustomANCFElement;
class TRectangleANCFElement;
struct TANCFNode;

class TPressureSeams {
 public:
  // The seams of the body's elements as they are now: every edge two
  // pressurised rectangles share, and every edge of one whose two nodes
  // are attached to the same rigid body and no other element has.
  explicit TPressureSeams(const TCustomANCFBody& Body);
  // The mesh the seams were made for.
  bool MadeFor(const TCustomANCFBody& Body) const;
  // Adds the pressure P (the side's sign in it, as the elements take it)
  // on every seam to its elements' forces; with Only (the elements a
  // perturbed node's forces were computed anew for), to those elements'
  // forces alone, of their seams: their neighbours keep the share the last
  // whole pass gave them.
  void AddForces(double P, const std::vector<TCustomANCFElement*>* Only);
  // The seams' volume swept from C (the strips' third of the flux of
  // r - C).
  double Volume(const numerics::TVector3& C) const;
  int Count() const { return int(fSeams.size()); }

  // Edge data: per Gauss point of an edge the surface point of the
  // element's template there, its tangent along s (in Xa and Da) and the
  // point's weight on s in 0..1.
  using TEdgePoints = std::vector<TANCFRectangleTemplate::TSurfacePoint>;

 private:
  struct TSide {
    TRectangleANCFElement* E = nullptr;
    // The element's place in the body's list.
    size_t Index = 0;
    const TEdgePoints* Points = nullptr;
  };
  // Per element its share of this pass's seams: the points and their
  // forces (kept between passes for their room).
  struct TShare {
    TRectangleANCFElement* E = nullptr;
    std::vector<const TANCFRectangleTemplate::TSurfacePoint*> Points;
    std::vector<numerics::TVector3> Forces;
  };
  std::vector<TShare> fShares;
  // The shares this pass has filled, in the order they were first filled.
  std::vector<size_t> fFilled;
  // Per element (by its place in the body's list) its seams' places in
  // fSeams, ascending.
  std::vector<std::vector<size_t>> fSeamsOf;
  // The elements' places in the body's list.
  std::unordered_map<const TCustomANCFElement*, size_t> fIndex;
  // The seams a pass with Only takes (room kept between passes).
  std::vector<size_t> fOnlySeams;
  struct TSeam {
    TSide A, B;
    // The chord's nodes when B has no element.
    const TANCFNode* N0 = nullptr;
    const TANCFNode* N1 = nullptr;
  };
  const TEdgePoints* EdgePoints(const TANCFRectangleTemplate& T, int From, int To);
  // Per Gauss point: the curves' points and tangents along s, global.
  void Curves(const TSeam& S, numerics::TVector3* ra, numerics::TVector3* ta, numerics::TVector3* rb,
              numerics::TVector3* tb) const;
  // Whether both of the seam's elements take part.
  static bool Enabled(const TSeam& S);
  // Adds the seam's shares for its sides A (if ToA) and B (if ToB).
  void AddSeamShares(const TSeam& S, double P, bool ToA, bool ToB);

  std::vector<TSeam> fSeams;
  std::map<std::tuple<const TANCFRectangleTemplate*, int, int>, TEdgePoints> fEdgePoints;
  size_t fElementCount = 0;
  const void* fFirstElement = nullptr;
  const void* fNodes = nullptr;
};

}  // namespace zq::modules::ancf
