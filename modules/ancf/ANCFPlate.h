#pragma once
// The rectangular flexible plate: A x B (along x and y of the body frame),
// thickness H, meshed into NA x NB cells of one rectangular shell element
// each. Node (k, j), k = 0..NA along x and j = 0..NB along y, is number
// k + j*(NA + 1) at (-A/2 + k*A/NA, -B/2 + j*B/NB, 0); the element of cell
// (i, a) is number i + a*NA with the nodes (i, a), (i, a+1), (i+1, a+1),
// (i+1, a). Its four edges "Edge X-" (y = -B/2), "Edge X+" (y = +B/2),
// "Edge Y-" (x = -A/2) and "Edge Y+" (x = +A/2) can be fixed.
//
// Meshed into triangles (ElementShape sesTriangle) every cell holds two
// three-node elements on its diagonal, the diagonals alternating like a
// chessboard: cells where exactly one of i, a is odd are cut from (i, a) to
// (i+1, a+1), the others from (i+1, a) to (i, a+1). Four templates serve the
// whole mesh.

#include <string>

#include "modules/ancf/ANCFBodyParam.h"
#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/triangle/TriangleTemplate.h"

namespace zq::modules::ancf {

class TRectangleANCFPlate : public TCustomANCFShell {
 public:
  // The mesh is built by the first RefreshExpressions (the counts start at
  // 0).
  explicit TRectangleANCFPlate(TANCFBodyHost* aOwner);

  TANCFPlateParam* ANCFPlateParam = nullptr;
  TANCFRectangleTemplate* RectangleTemplate = nullptr;
  // The four templates of the triangular mesh (null in the rectangular one).
  TANCFTriangleTemplate* TriangleTemplates[4] = {nullptr, nullptr, nullptr, nullptr};
  double A = 0, B = 0, H = 0;
  int NA = 0, NB = 0;

  void CreateGE() override;
  std::string GetEdgeName(int Index) const override;
  void ComputeGO() override;
  void Init() override;
  // Reads the sizes and counts (a count below 1 becomes 1), rebuilds the
  // mesh when a count or the element shape changed, rescales the template
  // when a size changed, gives the template the thickness and the record's
  // material, then initialises the body.
  void RefreshExpressions(bool ForcesOnly) override;
  void RefreshFixation() override;

  // The triangular mesh: the template number (1..4) and the nodes of the
  // first (Second false) or second element of cell (i, a).
  static int TriangleCell(int i, int a, bool Second, int Nodes[3][2]);
  // The nodes of edge Index (1..4) in order along it; empty outside.
  std::vector<int> EdgeNodes(int Index) const;

 private:
  // The plate's parameter entry Index, or Default without a parameter list.
  double Parameter(int Index, double Default) const;
};

}  // namespace zq::modules::ancf
