#pragma once
// The triangular flexible plate: a flat triangle given by its three corners
// in the body frame, with a thickness at each corner varying linearly
// between them, meshed into N x N three-node shell elements.
//
// Node (p, q), rows p = 0..N, columns q = 0..N - p, sits at the area
// coordinates L1 = q/N, L2 = p/N of corners 1 and 2 (corner 3 is node
// (0, 0)); its number is p(N + 1) - p(p - 1)/2 + q. Cell (p, q) holds the
// "lower" element 2pN - p^2 + 2q with the nodes (p, q + 1), (p + 1, q),
// (p, q) and, when q < N - 1 - p, the "upper" element next to it with the
// nodes (p, q + 1), (p + 1, q + 1), (p + 1, q).
//
// With equal corner thicknesses all lower elements share one template and
// all upper ones another (they are translates of each other); otherwise
// every element has its own. N below 1 is taken as 1.

#include <string>

#include "modules/ancf/ANCFBodyParam.h"
#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/triangle/TriangleTemplate.h"

namespace zq::modules::ancf {

class TTriangleANCFPlate : public TCustomANCFShell {
 public:
  explicit TTriangleANCFPlate(TANCFBodyHost* aOwner);

  double x1 = 0, y1 = 0, z1 = 0, Th1 = 0, x2 = 0.5, y2 = 0, z2 = 0, Th2 = 0, x3 = 0, y3 = 0.5, z3 = 0, Th3 = 0;
  int N = 0;
  TANCFTriPlateParam* ANCFTriPlateParam = nullptr;

  // The 0-based number of node (p, q).
  int NodeNumber(int p, int q) const { return p * (N + 1) - p * (p - 1) / 2 + q; }
  // Reads the 13 parameters, rebuilds the mesh when N changed, decides
  // which templates are shared, gives them the record's material and
  // initialises the body.
  void RefreshExpressions(bool ForcesOnly) override;
  void Init() override;
  void CreateGE() override;
  void ComputeGO() override;
  // "Edge 12", "Edge 23", "Edge 31"; empty for other numbers.
  std::string GetEdgeName(int Index) const override;
  // True while the elements share two templates.
  bool SharesTemplates() const { return fShared; }

 private:
  double Parameter(int Index, double Default) const;
  // Element k's template per the sharing rule.
  void AssignTemplates();

  bool fShared = false;
};

}  // namespace zq::modules::ancf
