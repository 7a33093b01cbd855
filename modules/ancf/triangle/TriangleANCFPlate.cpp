/*
 * Builds a triangular plate out of triangular shell elements and keeps its mesh, templates and
 * drawing in step with the parameters. RefreshExpressions takes in the parameters, resizes the
 * mesh when N changes, and then hands out templates and materials; Init places the nodes and fills
 * templates and elements from them. CreateGE lays a finer triangle net over the same cells, which
 * ComputeGO updates. All of them rely on one row-by-row numbering of cells, so a change to it must
 * be made everywhere.
 */
#include "modules/ancf/triangle/TriangleANCFPlate.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "modules/ancf/ANCFBody.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::modules::ancf {

namespace {

// Equal within 1e-12 of the smaller magnitude, or within 1e-12.
bool Same(double a, double b) {
  return std::fabs(a - b) <= std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
}

}  // namespace

TTriangleANCFPlate::TTriangleANCFPlate(TANCFBodyHost* aOwner) : TCustomANCFShell(aOwner) {
  SetElementShape(sesTriangle);
  SetCanChangeFEShape(false);
  TANCFBody* inp = MBSOwner();
  // Stays null when there is no input body or its parameters are of another kind; Parameter then
  // returns the caller's default.
  ANCFTriPlateParam = inp ? dynamic_cast<TANCFTriPlateParam*>(inp->ANCFBodyParam()) : nullptr;
}

std::string TTriangleANCFPlate::GetEdgeName(int Index) const {
  static const char* const Names[3] = {"Edge 12", "Edge 23", "Edge 31"};
  return Index >= 1 && Index <= 3 ? Names[Index - 1] : std::string();
}

double TTriangleANCFPlate::Parameter(int Index, double Default) const {
  return ANCFTriPlateParam && ANCFTriPlateParam->ParameterList ? ANCFTriPlateParam->Value(Index) : Default;
}

void TTriangleANCFPlate::AssignTemplates() {
  // All three pairs are compared because equality within a tolerance does not carry over from two
  // pairs to the third.
  const bool shared = Same(Th1, Th2) && Same(Th2, Th3) && Same(Th1, Th3);
  // With N = 1 there is a single lower element, so even the shared case needs just one template.
  const size_t want = shared ? size_t(std::min(2, NElements())) : size_t(NElements());
  // Exactly the templates in use: an unused one would be initialised
  // without a triangle.
  if (TemplateList.size() > want) TemplateList.resize(want);
  while (TemplateList.size() < want) {
    std::unique_ptr<TANCFElementTemplate> t = TemplateRef ? TemplateRef(this) : nullptr;
    if (!t) return;
    TemplateList.push_back(std::move(t));
  }
  fShared = shared;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q <= N - 1 - p; ++q) {
      // For N = 3 the lower elements are 0, 2, 4 in row 0, 5, 7 in row 1 and 8 in row 2. The
      // numbers between them are the upper ones, and the last cell of a row has none.
      const int lower = 2 * p * N - p * p + 2 * q;
      for (int k : {lower, lower + 1}) {
        if (k == lower + 1 && q >= N - 1 - p) break;
        TCustomANCFElement* e = GetElement(k);
        if (!e) continue;
        const size_t t = shared ? size_t(k == lower ? 0 : 1) : size_t(k);
        e->SetETemplate(t < TemplateList.size() ? TemplateList[t].get() : nullptr);
      }
    }
}

void TTriangleANCFPlate::RefreshExpressions(bool ForcesOnly) {
  // 1.
  double v[13];
  // The present values serve as defaults, so without a parameter list the plate keeps its shape.
  // The order must match the atpp indices by which the thicknesses and N are read back.
  const double defaults[13] = {x1, y1, z1, x2, y2, z2, x3, y3, z3, Th1, Th2, Th3, double(N)};
  for (int i = 0; i < 13; ++i) v[i] = Parameter(i, defaults[i]);
  const int n = std::max(1, int(RoundCount(v[TANCFTriPlateParam::atppN])));
  // 2.
  GeometryModified = false;
  double* corner[3][3] = {{&x1, &y1, &z1}, {&x2, &y2, &z2}, {&x3, &y3, &z3}};
  for (int c = 0; c < 3; ++c) {
    bool changed = false;
    // Differences within the tolerance keep the old corner and do not mark the geometry as
    // modified; a real change takes over all three coordinates.
    for (int k = 0; k < 3; ++k) changed = changed || !Same(*corner[c][k], v[3 * c + k]);
    if (changed) {
      for (int k = 0; k < 3; ++k) *corner[c][k] = v[3 * c + k];
      GeometryModified = true;
    }
  }
  Th1 = v[TANCFTriPlateParam::atppTh1];
  Th2 = v[TANCFTriPlateParam::atppTh2];
  Th3 = v[TANCFTriPlateParam::atppTh3];
  // 3.
  const bool meshChanged = n != N;
  if (meshChanged) {
    N = n;
    GeometryModified = true;
    ClearElements();
    SetNBodyNodes((N + 1) * (N + 2) / 2);
    SetNElements(N * N);
  }
  // 4., 5.
  AssignTemplates();
  for (auto& tp : TemplateList) tp->cbStyle = fcbElementStyle;
  // 6.
  if (meshChanged) {
    // The drawing writes point numbers into the elements, so it is rebuilt only after they exist
    // and before the owner hears of the new mesh.
    CreateGE();
    if (Owner && Owner->OnMeshChanged) Owner->OnMeshChanged();
  }
  // 7.
  if (Owner) Owner->MustSetDeault = GeometryModified;
  // 8.
  AssignTemplateMaterials();
  // 9.
  TCustomANCFShell::RefreshExpressions(ForcesOnly);
  if (meshChanged) InitNodeTopology();
}

void TTriangleANCFPlate::Init() {
  // A node count that does not fit N means the mesh has not been built for it; then only the base
  // class is initialised.
  if (N >= 1 && NBodyNodes() == (N + 1) * (N + 2) / 2) {
    const TVector3 c1(x1, y1, z1), c2(x2, y2, z2), c3(x3, y3, z3);
    std::vector<double> th(size_t(NBodyNodes()), 0.0);
    // 1.
    for (int p = 0; p <= N; ++p)
      for (int q = 0; q <= N - p; ++q) {
        // For N = 2, node (0, 2) has L1 = 1 and is corner 1, while node (1, 0) has L1 = 0, L2 = L3
        // = 0.5 and lies midway between corners 2 and 3.
        const double L1 = double(q) / N, L2 = double(p) / N, L3 = 1 - L1 - L2;
        const int k = NodeNumber(p, q);
        if (TANCFNode* nd = GetBodyNode(k)) nd->LocalPosition = c1 * L1 + c2 * L2 + c3 * L3;
        th[size_t(k)] = L1 * Th1 + L2 * Th2 + L3 * Th3;
      }
    // 2.
    for (int p = 0; p < N; ++p)
      for (int q = 0; q <= N - 1 - p; ++q) {
        const int lower = 2 * p * N - p * p + 2 * q;
        const int nodes[2][3] = {{NodeNumber(p, q + 1), NodeNumber(p + 1, q), NodeNumber(p, q)},
                                 {NodeNumber(p, q + 1), NodeNumber(p + 1, q + 1), NodeNumber(p + 1, q)}};
        for (int u = 0; u < 2; ++u) {
          if (u == 1 && q >= N - 1 - p) break;
          TCustomANCFElement* e = GetElement(lower + u);
          auto* t = e ? dynamic_cast<TANCFTriangleTemplate*>(e->ETemplate()) : nullptr;
          if (!t) continue;
          for (int i = 0; i < 3; ++i) {
            // Elements that share a template write it in turn; they are translates of each other
            // with equal thickness, so each writes the same data up to rounding.
            t->SetTh(i + 1, th[size_t(nodes[u][i])]);
            e->ENodes[size_t(i)] = GetBodyNode(nodes[u][i]);
          }
          double X[3], Y[3];
          TMatrix3 Rot;
          TTriangleANCFElement::Triangle3DToTriangle2D(e->ENodes[0]->LocalPosition, e->ENodes[1]->LocalPosition,
                                                       e->ENodes[2]->LocalPosition, X, Y, Rot);
          t->x1 = X[0], t->y1 = Y[0], t->x2 = X[1], t->y2 = Y[1], t->x3 = X[2], t->y3 = Y[2];
          // The element's axes (in-plane axes and normal) in the body frame.
          for (auto& a : e->AifNodes) a = Rot.T();
          e->LocalNormal = TVector3(Rot._[3][1], Rot._[3][2], Rot._[3][3]);
          // Comes after the nodes, the template's flat corners and the axes are set for this
          // element.
          e->Init();
        }
      }
  }
  // 3.
  TCustomANCFShell::Init();
}

void TTriangleANCFPlate::CreateGE() {
  TCustomANCFShell::CreateGE();
  graphics::IASCRec* asc = ANCFBodyGE ? std::get_if<graphics::IASCRec>(&ANCFBodyGE->inpelem) : nullptr;
  if (!asc || N < 1) return;
  // g1 is the number of drawing segments along an element edge and n along a plate edge. N = 2
  // with G = 1 gives g1 = 2 and n = 4, hence 15 vertices and 16 triangles.
  const int G = std::max(0, GetNGOStep()), g1 = G + 1, n = g1 * N;
  // The node numbering with n in place of N, shifted to start at 1.
  auto P = [n](int p, int q) { return p * (n + 1) - p * (p - 1) / 2 + q + 1; };
  asc->VertexArray.assign(size_t((n + 1) * (n + 2) / 2), TVector3(0.0));
  asc->AscVertexCount = int(asc->VertexArray.size());
  asc->TriangleArray.assign(size_t(n) * size_t(n), graphics::TIndexTriple{0, 0, 0});
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= n - 1 - p; ++q) {
      const size_t k = size_t(2 * p * n - p * p + 2 * q);
      asc->TriangleArray[k] = {P(p, q + 1), P(p + 1, q), P(p, q)};
      if (q < n - 1 - p) asc->TriangleArray[k + 1] = {P(p, q + 1), P(p + 1, q + 1), P(p + 1, q)};
    }
  asc->AscFaceCount = int(asc->TriangleArray.size());
  for (int p = 0; p < N; ++p)
    for (int q = 0; q <= N - 1 - p; ++q) {
      const int lower = 2 * p * N - p * p + 2 * q;
      for (int u = 0; u < 2; ++u) {
        if (u == 1 && q >= N - 1 - p) break;
        auto* e = dynamic_cast<TTriangleANCFElement*>(GetElement(lower + u));
        if (!e) continue;
        e->SetGODiscr(G);
        int k = 1;
        for (int a = 0; a <= g1; ++a)
          for (int b = 0; b <= g1 - a; ++b, ++k)
            e->SetGOPointIndex(k, u == 0 ? P(g1 * p + a, g1 * q + b) : P(g1 * (p + 1) - b, g1 * q + a + b));
      }
    }
}

void TTriangleANCFPlate::ComputeGO() {
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  // At time zero, or without a tree, the coordinates are computed first so that the elements draw
  // from current ones.
  if (std::fabs(t ? t->Time() : 0.0) <= 1e-12) ComputeFCoordinatesOnly();
  for (auto& e : Elements)
    if (auto* te = dynamic_cast<TTriangleANCFElement*>(e.get())) te->ComputeGO(ANCFBodyGE);
  if (ANCFBodyGE) ANCFBodyGE->SetModified(true);
  if (GO) GO->Refresh();
}

}  // namespace zq::modules::ancf
