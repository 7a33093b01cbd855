/*
 * Meshes a flat A x B plate into NA x NB cells, with one rectangle or two triangles per cell, and
 * keeps its elements, edge fixations and drawn surface in step with the parameters.
 * RefreshExpressions drives this: it reads the parameters, rebuilds nodes, elements and templates
 * when the counts or the shape change, and otherwise only resizes the templates. Init then places
 * the nodes and links them to the elements. Nodes, cells and graphic points are numbered along x
 * first, and the cutting pattern of the triangles has to agree between TriangleCell, the template
 * vertices and CreateGE.
 */
#include "modules/ancf/ANCFPlate.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "modules/ancf/ANCFBody.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::modules::ancf {

namespace {

const char* const EdgeNames[4] = {"Edge X-", "Edge X+", "Edge Y-", "Edge Y+"};

int AtLeastOne(double Value) { return std::max(1, int(RoundCount(Value))); }

// Gives null for a missing element and for one whose input record is of another kind, so callers
// test the result.
graphics::IASCRec* AscInput(graphics::TGraphicElement* E) {
  return E ? std::get_if<graphics::IASCRec>(&E->inpelem) : nullptr;
}

}  // namespace

TRectangleANCFPlate::TRectangleANCFPlate(TANCFBodyHost* aOwner) : TCustomANCFShell(aOwner) {
  TANCFBody* inp = MBSOwner();
  ANCFPlateParam = inp ? dynamic_cast<TANCFPlateParam*>(inp->ANCFBodyParam()) : nullptr;
  // RefreshExpressions raises the counts to at least 1, so starting from zero makes its first call
  // build the mesh.
  NA = NB = 0;
}

std::string TRectangleANCFPlate::GetEdgeName(int Index) const {
  return Index >= 1 && Index <= 4 ? EdgeNames[Index - 1] : std::string();
}

// Callers pass the current value as Default, so a plate without a parameter list keeps what it
// has.
double TRectangleANCFPlate::Parameter(int Index, double Default) const {
  return ANCFPlateParam && ANCFPlateParam->ParameterList ? ANCFPlateParam->Value(Index) : Default;
}

void TRectangleANCFPlate::RefreshExpressions(bool ForcesOnly) {
  // 1.
  const double a = Parameter(TANCFPlateParam::appA, A), b = Parameter(TANCFPlateParam::appB, B);
  // A new thickness alone does not count as modified geometry; it still reaches the templates in
  // step 7, which runs on each call.
  GeometryModified = a != A || b != B;
  A = a;
  B = b;
  H = Parameter(TANCFPlateParam::appH, H);
  // 2. A count below 1 (or no number) becomes 1.
  bool meshChanged = false;
  const int na = AtLeastOne(Parameter(TANCFPlateParam::appNX, NA));
  const int nb = AtLeastOne(Parameter(TANCFPlateParam::appNY, NB));
  if (na != NA || nb != NB) {
    NA = na;
    NB = nb;
    meshChanged = true;
  }
  if (fElementShape != fSimANCFParam->ElementShape()) {
    fSimANCFParam->SetElementShape(fElementShape);
    meshChanged = true;
  }
  if (meshChanged) GeometryModified = true;
  // 3.
  const bool triangles = fElementShape == sesTriangle;
  // A missing template forces a rebuild even when the counts and the shape are unchanged.
  if (meshChanged || (triangles ? !TriangleTemplates[0] : !RectangleTemplate)) {
    meshChanged = true;
    ClearElements();
    RectangleTemplate = nullptr;
    for (auto& t : TriangleTemplates) t = nullptr;
    SetNBodyNodes((NA + 1) * (NB + 1));
    if (triangles) {
      for (auto& tt : TriangleTemplates) {
        std::unique_ptr<TANCFElementTemplate> t = TemplateRef ? TemplateRef(this) : nullptr;
        // TemplateList owns the template; this is a plain pointer to it, taken before the move and
        // null if the factory returned another type.
        tt = dynamic_cast<TANCFTriangleTemplate*>(t.get());
        if (t) TemplateList.push_back(std::move(t));
      }
      SetNElements(2 * NA * NB);
    } else {
      std::unique_ptr<TANCFElementTemplate> t = TemplateRef ? TemplateRef(this) : nullptr;
      RectangleTemplate = dynamic_cast<TANCFRectangleTemplate*>(t.get());
      if (t) TemplateList.push_back(std::move(t));
      SetNElements(NA * NB);
      // All rectangles are alike and share one template. Triangles get theirs in Init, since the
      // kind depends on the cell.
      for (auto& e : Elements) e->SetETemplate(RectangleTemplate);
    }
    for (auto& tp : TemplateList) tp->cbStyle = fcbElementStyle;
  }
  // 4.
  if ((meshChanged || GeometryModified) && RectangleTemplate) {
    RectangleTemplate->A = A / NA;
    RectangleTemplate->B = B / NB;
  }
  if ((meshChanged || GeometryModified) && triangles) {
    // The vertices about the centroid of each kind of triangle.
    const double a = A / NA, b = B / NB;
    // Row t - 1 belongs to kind t of TriangleCell, with the vertices in the same order. Kind 1 has
    // corners (a, 0), (0, b), (0, 0) and centroid (a/3, b/3), so its first vertex becomes (2a/3,
    // -b/3).
    const double V[4][6] = {{2 * a / 3, -b / 3, -a / 3, 2 * b / 3, -a / 3, -b / 3},
                            {a / 3, -2 * b / 3, a / 3, b / 3, -2 * a / 3, b / 3},
                            {-a / 3, -2 * b / 3, 2 * a / 3, b / 3, -a / 3, b / 3},
                            {-2 * a / 3, -b / 3, a / 3, -b / 3, a / 3, 2 * b / 3}};
    for (int k = 0; k < 4; ++k)
      if (TANCFTriangleTemplate* t = TriangleTemplates[k]) {
        t->x1 = V[k][0], t->y1 = V[k][1], t->x2 = V[k][2], t->y2 = V[k][3], t->x3 = V[k][4], t->y3 = V[k][5];
      }
  }
  // 5.
  if (meshChanged) {
    // Comes after SetNElements because the triangle branch of CreateGE writes graphic point
    // numbers into the elements.
    CreateGE();
    if (Owner && Owner->OnMeshChanged) Owner->OnMeshChanged();
  }
  // 6.
  if (Owner) Owner->MustSetDeault = GeometryModified;
  // 7.
  for (auto& tp : TemplateList)
    if (auto* shell = dynamic_cast<TANCFShellTemplate*>(tp.get()))
      for (int k = 1; k <= shell->NNodes(); ++k) shell->SetTh(k, H);
  AssignTemplateMaterials();
  // 8.
  TCustomANCFShell::RefreshExpressions(ForcesOnly);
  // 9.
  if (meshChanged) InitNodeTopology();
  // Edge conditions read with the configuration fix their edges too.
  const bool edgesChanged = TakeRecordEdgeConditions();
  if (GeometryModified || edgesChanged) RefreshFixation();
}

void TRectangleANCFPlate::Init() {
  if (NA > 0 && NB > 0) {
    // The plate is centred on the origin: A = 2 and NA = 4 give x = -1, -0.5, 0, 0.5, 1.
    const double dx = A / NA, dy = B / NB;
    double y = -B / 2;
    for (int j = 0; j <= NB; ++j, y += dy) {
      double x = -A / 2;
      for (int k = 0; k <= NA; ++k, x += dx)
        if (TANCFNode* n = GetBodyNode(k + j * (NA + 1))) n->LocalPosition = TVector3(x, y, 0);
    }
    auto node = [&](int k, int j) { return GetBodyNode(k + j * (NA + 1)); };
    if (fElementShape == sesTriangle) {
      for (int a = 0; a < NB; ++a)
        for (int i = 0; i < NA; ++i)
          for (int second = 0; second < 2; ++second) {
            // With NA = 3, cell (1, 2) holds elements 14 and 15.
            TCustomANCFElement* e = GetElement(2 * (i + a * NA) + second);
            if (!e) continue;
            int nodes[3][2];
            const int t = TriangleCell(i, a, second != 0, nodes);
            e->SetETemplate(TriangleTemplates[t - 1]);
            for (int k = 0; k < 3; ++k) e->ENodes[size_t(k)] = node(nodes[k][0], nodes[k][1]);
            e->Init();
          }
      TCustomANCFShell::Init();
      return;
    }
    for (int a = 0; a < NB; ++a)
      for (int i = 0; i < NA; ++i) {
        TCustomANCFElement* e = GetElement(i + a * NA);
        if (!e) continue;
        // The order is (-,-), (-,+), (+,+), (+,-), the corner numbering the rectangle template
        // integrates with.
        e->ENodes = {node(i, a), node(i, a + 1), node(i + 1, a + 1), node(i + 1, a)};
        e->Init();
      }
  }
  TCustomANCFShell::Init();
}

// Returns the kind of triangle, 1 to 4, and its corners as grid indices. The diagonal alternates
// like a chessboard: cell (0, 0) is cut from (1, 0) to (0, 1) into kinds 1 and 2, cell (1, 0) from
// (1, 0) to (2, 1) into kinds 3 and 4.
int TRectangleANCFPlate::TriangleCell(int i, int a, bool Second, int Nodes[3][2]) {
  const bool oneOdd = (i % 2 != 0) != (a % 2 != 0);
  // Cells with exactly one odd index are cut from (i, a) to (i+1, a+1).
  const int Cut[2][2][3][2] = {{{{i + 1, a}, {i, a + 1}, {i, a}}, {{i + 1, a}, {i + 1, a + 1}, {i, a + 1}}},
                               {{{i, a}, {i + 1, a + 1}, {i, a + 1}}, {{i, a}, {i + 1, a}, {i + 1, a + 1}}}};
  const auto& n = Cut[oneOdd ? 1 : 0][Second ? 1 : 0];
  for (int k = 0; k < 3; ++k) {
    Nodes[k][0] = n[k][0];
    Nodes[k][1] = n[k][1];
  }
  return (oneOdd ? 3 : 1) + (Second ? 1 : 0);
}

// Gives 0-based node numbers. For NA = 3 and NB = 2, edge 1 (y = -B/2) is 0..3, edge 2 (y = B/2)
// is 8..11, edge 3 is 0, 4, 8 and edge 4 is 3, 7, 11; a corner belongs to two edges. Another index
// gives an empty list.
std::vector<int> TRectangleANCFPlate::EdgeNodes(int Index) const {
  std::vector<int> r;
  int start, count, step;
  switch (Index) {
    case 1: start = 0, count = NA + 1, step = 1; break;
    case 2: start = (NA + 1) * NB, count = NA + 1, step = 1; break;
    case 3: start = 0, count = NB + 1, step = NA + 1; break;
    case 4: start = NA, count = NB + 1, step = NA + 1; break;
    default: return r;
  }
  for (int i = 0; i < count; ++i) r.push_back(start + i * step);
  return r;
}

void TRectangleANCFPlate::RefreshFixation() {
  // Everything is released first, so an edge whose condition has been switched off does not stay
  // fixed.
  FreeFixation();
  // Edges 1 and 2 run along x, edges 3 and 4 along y.
  for (int e = 1; e <= 4; ++e)
    if (GetEdgeConditionEnabled(e))
      FixEdge(EdgeNodes(e), GetEdgeCondition(e), [e](int) { return e <= 2 ? TVector3(1, 0, 0) : TVector3(0, 1, 0); });
}

void TRectangleANCFPlate::CreateGE() {
  TCustomANCFShell::CreateGE();
  graphics::IASCRec* asc = AscInput(ANCFBodyGE);
  if (!asc || NA < 1 || NB < 1) return;
  const int s1 = GetNGOStep() + 1;
  // Neighbouring elements share the points on their common side: NA = 2 and s1 = 3 give 7 points
  // per row, not 8. P is 1-based, so P(0, 1) is then 8.
  const int W = s1 * NA + 1, Hn = s1 * NB + 1;
  auto P = [W](int x, int y) { return x + y * W + 1; };
  // The zeros only set the size; ComputeGO fills in the positions.
  asc->VertexArray.assign(size_t(W) * size_t(Hn), TVector3(0.0));
  asc->AscVertexCount = W * Hn;
  asc->TriangleArray.clear();
  if (fElementShape == sesTriangle) {
    asc->TriangleArray.assign(size_t(2 * s1 * NA) * size_t(s1 * NB), graphics::TIndexTriple{0, 0, 0});
    for (int y = 0; y < s1 * NB; ++y)
      for (int x = 0; x < s1 * NA; ++x) {
        // x / s1 and y / s1 recover the element cell. Its small squares are cut in the same
        // direction as the cell, so no drawn triangle crosses the border between the two elements.
        const bool oneOdd = ((x / s1) % 2 != 0) != ((y / s1) % 2 != 0);
        const size_t k = size_t(2 * (x + y * NA * s1));
        if (oneOdd) {
          asc->TriangleArray[k] = {P(x, y), P(x + 1, y + 1), P(x, y + 1)};
          asc->TriangleArray[k + 1] = {P(x, y), P(x + 1, y), P(x + 1, y + 1)};
        } else {
          asc->TriangleArray[k] = {P(x + 1, y), P(x, y + 1), P(x, y)};
          asc->TriangleArray[k + 1] = {P(x + 1, y), P(x + 1, y + 1), P(x, y + 1)};
        }
      }
    asc->AscFaceCount = int(asc->TriangleArray.size());
    // Each element's graphic points: k = 0..s+1 along its second vertex,
    // l = 0..s+1-k along its first, counted from its third.
    const int s = s1 - 1;
    for (int j = 0; j < NB; ++j)
      for (int i = 0; i < NA; ++i) {
        const bool oneOdd = (i % 2 != 0) != (j % 2 != 0);
        for (int second = 0; second < 2; ++second) {
          auto* e = dynamic_cast<TTriangleANCFElement*>(GetElement(2 * (i + j * NA) + second));
          if (!e) continue;
          e->SetGODiscr(s);
          int n = 1;
          // Visits (s1 + 1)*(s1 + 2)/2 points, 6 for s1 = 2, with n counting from 1. In the second
          // triangle of cell (0, 0), k = l = 1 gives the grid point (2, 1), midway between its
          // first two vertices.
          for (int k = 0; k <= s1; ++k)
            for (int l = 0; l <= s1 - k; ++l, ++n) {
              int px, py;
              if (oneOdd) {
                px = second ? (i + 1) * s1 - l : i * s1 + k;
                py = second ? (j + 1) * s1 - l - k : (j + 1) * s1 - l;
              } else {
                px = second ? i * s1 + k + l : i * s1 + l;
                py = second ? (j + 1) * s1 - l : k + j * s1;
              }
              e->SetGOPointIndex(n, P(px, py));
            }
        }
      }
    return;
  }
  for (int y = 0; y < s1 * NB; ++y)
    for (int x = 0; x < s1 * NA; ++x) {
      asc->TriangleArray.push_back({P(x, y), P(x + 1, y), P(x, y + 1)});
      asc->TriangleArray.push_back({P(x + 1, y), P(x + 1, y + 1), P(x, y + 1)});
    }
  asc->AscFaceCount = int(asc->TriangleArray.size());
}

void TRectangleANCFPlate::ComputeGO() {
  // 1.
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  // Without tree info the time counts as zero, so the coordinates are computed here as well; later
  // the drawing uses the values already held.
  if (std::fabs(t ? t->Time() : 0.0) <= 1e-12) ComputeFCoordinatesOnly();
  // 2.
  graphics::IASCRec* asc = AscInput(ANCFBodyGE);
  if (fElementShape == sesTriangle) {
    for (auto& e : Elements)
      if (auto* te = dynamic_cast<TTriangleANCFElement*>(e.get())) te->ComputeGO(ANCFBodyGE);
  } else if (asc && RectangleTemplate && NA > 0 && NB > 0) {
    const int s1 = GetNGOStep() + 1;
    const double a = RectangleTemplate->A, b = RectangleTemplate->B;
    graphics::DsplRec* d = ANCFBodyGE->datelem.get();
    size_t p = 0;
    for (int y = 0; y <= s1 * NB; ++y)
      for (int x = 0; x <= s1 * NA; ++x, ++p) {
        // The last point of a row would fall into cell NA, so it is taken as the far side of cell
        // NA - 1. With NA = 2 and s1 = 3, x = 6 gives cell 1 and offset 3, which is a/2 in the
        // element.
        const int h = std::min(x / s1, NA - 1), dd = std::min(y / s1, NB - 1);
        const TCustomANCFElement* e = GetElement(h + dd * NA);
        if (!e) continue;
        const TVector3 g = e->GetPoint0(-a / 2 + a / s1 * (x - h * s1), -b / 2 + b / s1 * (y - dd * s1));
        // The vertices are stored relative to the body's frame, so the global point is shifted by
        // the frame origin and turned back by the transposed A0Frame.
        const TVector3 local = A0Frame.T_mul(g - R0Frame);
        // p follows the numbering of P less one, and it advances even when an element is missing,
        // so later points keep their places.
        if (p < asc->VertexArray.size()) asc->VertexArray[p] = local;
        if (d && p < d->apnt.size()) d->apnt[p] = local;
      }
  }
  // 4.
  if (ANCFBodyGE) ANCFBodyGE->SetModified(true);
  if (GO) GO->Refresh();
}

}  // namespace zq::modules::ancf
