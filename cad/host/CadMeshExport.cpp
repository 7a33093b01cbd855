// The meshes and edge curves of a part's bodies in the CAD text: the faces'
// meshes merged into one indexed mesh (vertices of a face that lie within
// 1e-6, as the sum of the coordinate differences, of a vertex of an earlier
// face become that vertex), the distinct edge curves and one face record a
// host face.

#include <climits>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "cad/data/CadPart.h"
#include "cad/data/CadText.h"
#include "cad/data/CadTextWriter.h"
#include "cad/host/CadExport.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

using numerics::TMatrix3;
using numerics::TVector3;
using namespace platform;

TMergedMesh CadMergedMesh;

namespace {

constexpr double MergeTolerance = 1e-6;

// The merged vertices by cells of 128 tolerances: a vertex within the
// tolerance of another lies in its cell or, when it is that near a border,
// in the cell across it.
struct TVertexHash {
  struct TKeyHash {
    size_t operator()(const std::array<int64_t, 3>& k) const;
  };
  static constexpr double CellSize = 128 * MergeTolerance;
  // Each cell's vertices as a chain in index order: its first and last
  // vertex, and the next vertex of the same cell after each vertex.
  std::unordered_map<std::array<int64_t, 3>, std::pair<int, int>, TKeyHash> Cells;
  std::vector<int> Next;
  size_t Count = 0;  // vertices hashed

  // Coordinates beyond the range of the cells (and NaN) share one cell.
  static int64_t Cell(double x) {
    const double c = std::floor(x / CellSize);
    return std::fabs(c) < 4e18 ? int64_t(c) : INT64_MIN / 2;
  }
  static std::array<int64_t, 3> Key(const TVector3& v) { return {Cell(v[1]), Cell(v[2]), Cell(v[3])}; }
  void Add(const std::vector<TVector3>& V, size_t Upto) {
    if (Cells.empty()) Cells.reserve(Upto * 2);
    Next.resize(Upto, -1);
    for (; Count < Upto; ++Count) {
      const auto [it, added] = Cells.try_emplace(Key(V[Count]), int(Count), int(Count));
      if (!added) {
        Next[size_t(it->second.second)] = int(Count);
        it->second.second = int(Count);
      }
    }
  }
  // The neighbouring cells along one axis that may hold a vertex within the
  // tolerance (a margin of two tolerances covers rounding).
  static int Range(double x, int64_t c, int64_t& Lo) {
    Lo = c;
    if (c == INT64_MIN / 2) return 1;
    int n = 1;
    if (x - double(c) * CellSize < 2 * MergeTolerance) --Lo, ++n;
    if (double(c + 1) * CellSize - x < 2 * MergeTolerance) ++n;
    return n;
  }
  // The lowest index among the hashed vertices within the tolerance, or -1.
  int Find(const std::vector<TVector3>& V, const TVector3& p) const {
    const auto k = Key(p);
    int64_t lo[3];
    int n[3];
    for (int a = 0; a < 3; ++a) n[a] = Range(p[a + 1], k[size_t(a)], lo[a]);
    int best = -1;
    for (int64_t dx = 0; dx < n[0]; ++dx)
      for (int64_t dy = 0; dy < n[1]; ++dy)
        for (int64_t dz = 0; dz < n[2]; ++dz) {
          const auto it = Cells.find({lo[0] + dx, lo[1] + dy, lo[2] + dz});
          if (it == Cells.end()) continue;
          for (int i = it->second.first; i >= 0; i = Next[size_t(i)]) {
            if (best >= 0 && i >= best) break;  // ascending within a cell
            const TVector3& q = V[size_t(i)];
            if (std::fabs(q[1] - p[1]) + std::fabs(q[2] - p[2]) + std::fabs(q[3] - p[3]) < MergeTolerance) best = i;
          }
        }
    return best;
  }
  void Clear() {
    Cells.clear();
    Next.clear();
    Count = 0;
  }
} VertexHash;

// The curves of the list by kind, value count and first value (cells of
// twice the equality tolerance, neighbours searched).
struct TCurveBuckets {
  struct TKey {
    int32_t Kind;
    size_t Size;
    int64_t Cell;
    bool operator==(const TKey&) const = default;
  };
  struct TKeyHash {
    size_t operator()(const TKey& k) const;
  };
  std::unordered_map<TKey, std::vector<int>, TKeyHash> Buckets;
  static int64_t Cell(const std::vector<double>& Data) {
    const double c = Data.empty() ? 0 : std::floor(Data[0] / 2e-8);
    return std::fabs(c) < 4e18 ? int64_t(c) : INT64_MIN / 2;
  }
} CurveBuckets;

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

bool HasSameTriangleIndex(const std::array<int, 3>& t) { return t[0] == t[1] || t[1] == t[2] || t[0] == t[2]; }

size_t TVertexHash::TKeyHash::operator()(const std::array<int64_t, 3>& k) const {
  return size_t(Mix(uint64_t(k[0]) ^ Mix(uint64_t(k[1]) ^ Mix(uint64_t(k[2])))));
}

size_t TCurveBuckets::TKeyHash::operator()(const TKey& k) const {
  return size_t(Mix(uint64_t(k.Kind) ^ Mix(uint64_t(k.Size) ^ Mix(uint64_t(k.Cell)))));
}

}  // namespace

void TMergedMesh::Clear() {
  Vertices.clear();
  Triangles.clear();
  FaceVertices.clear();
  FaceTriangles.clear();
  Curves.Clear();
  Faces.Clear();
  CurrentFace = nullptr;
  VertexHash.Clear();
  CurveBuckets.Buckets.clear();
}

bool RegisterMeshName(const std::string& Name) {
  const std::string key = AnsiLowerCase(Name);
  for (int i = 0; i < CadPartFiles.Count(); ++i)
    if (CadPartFiles[i] == key) return false;
  CadPartFiles.Add(key);
  return true;
}

void MergeFaceMesh() {
  TMergedMesh& m = CadMergedMesh;
  std::vector<std::array<int, 3>> kept;
  for (const auto& t : m.FaceTriangles)
    if (!HasSameTriangleIndex(t)) kept.push_back(t);
  if (m.Vertices.empty()) {
    VertexHash.Clear();
    m.Vertices = m.FaceVertices;
    m.Triangles.insert(m.Triangles.end(), kept.begin(), kept.end());
  } else {
    const size_t v0 = m.Vertices.size();
    VertexHash.Add(m.Vertices, v0);
    std::vector<int> mapped(m.FaceVertices.size());
    for (size_t j = 0; j < m.FaceVertices.size(); ++j) {
      const int found = VertexHash.Find(m.Vertices, m.FaceVertices[j]);
      if (found >= 0) {
        mapped[j] = found;
      } else {
        mapped[j] = int(m.Vertices.size());
        m.Vertices.push_back(m.FaceVertices[j]);
      }
    }
    for (auto t : kept) {
      for (int& i : t)
        if (i >= 0 && size_t(i) < mapped.size()) i = mapped[size_t(i)];
      m.Triangles.push_back(t);
    }
  }
}

int AddUniqueCurve(graphics::T3DCurve* Curve) {
  TMergedMesh& m = CadMergedMesh;
  const std::vector<double> data = Curve->Curve.DataList();
  const TCurveBuckets::TKey key{Curve->Curve.CurveType, data.size(), TCurveBuckets::Cell(data)};
  int best = -1;
  for (int64_t d = -1; d <= 1; ++d) {
    const auto it = CurveBuckets.Buckets.find({key.Kind, key.Size, key.Cell + d});
    if (it == CurveBuckets.Buckets.end()) continue;
    for (int i : it->second) {
      if (best >= 0 && i >= best) break;
      if (m.Curves[i]->EqualTo(*Curve)) best = i;
    }
  }
  if (best >= 0) {
    delete Curve;
    return best;
  }
  m.Curves.Add(Curve);
  const int index = m.Curves.Count() - 1;
  CurveBuckets.Buckets[key].push_back(index);
  return index;
}

namespace {

// The curve of a host edge as an edge record.
void ReadEdgeCurve(IHostCurve& C, graphics::T3DCurve& E) {
  E.Curve.TMin = C.GetParamMin();
  E.Curve.TMax = C.GetParamMax();
  auto placement = [&](std::vector<double>& D) {
    TMatrix3 A;
    TVector3 R;
    PlacementToMatrix(C.GetCirclePlacement(), A, R);
    R = R * (1 / CadUnitFactor);
    D = {R[1], R[2], R[3]};
    for (int row = 1; row <= 3; ++row)
      for (int col = 1; col <= 3; ++col) D.push_back(A._[row][col]);
  };
  if (C.IsNurbs() == 1 ||
      (C.IsArc() != 1 && C.IsCircle() != 1 && C.IsEllipse() != 1 && C.IsLineSegment() != 1)) {
    E.SetCurveType(4);
    const THostNurbs n = C.GetNurbs();
    E.Curve.Order = n.Degree;
    E.Curve.Closed = n.Closed;
    E.Curve.Periodic = n.Periodic;
    const size_t count = n.Points.size() / 3;
    std::vector<double>& d = E.Curve.Data;
    d.assign(4 * count + (n.Closed ? 4 : 0), 0.0);
    for (size_t i = 0; i < count; ++i) {
      for (size_t c = 0; c < 3; ++c) d[4 * i + c] = n.Points[3 * i + c] / CadUnitFactor;
      d[4 * i + 3] = i < n.Weights.size() ? n.Weights[i] : 1.0;
    }
    if (n.Closed && count > 0)
      for (size_t c = 0; c < 4; ++c) d[d.size() - 4 + c] = d[c];
    E.Curve.Knots = n.Knots;
  } else if (C.IsArc() == 1) {
    E.SetCurveType(1);
    placement(E.Curve.Data);
    const double angle = C.GetAngle();
    E.Curve.Data.push_back(C.GetRadius() / CadUnitFactor);
    E.Curve.Data.push_back(angle);
    E.Curve.TMax = E.Curve.TMin + angle * M_PI / 180;
  } else if (C.IsCircle() == 1) {
    E.SetCurveType(2);
    placement(E.Curve.Data);
    E.Curve.Data.push_back(C.GetRadius() / CadUnitFactor);
  } else if (C.IsEllipse() == 1) {
    E.SetCurveType(3);
    placement(E.Curve.Data);
    E.Curve.Data.push_back(C.GetRadius() / CadUnitFactor);
    E.Curve.Data.push_back(C.GetRadius2() / CadUnitFactor);
  } else {
    E.SetCurveType(0);
    double s[3], e[3];
    C.GetLinePoints(s, e);
    E.Curve.Data = {s[0] / CadUnitFactor, s[1] / CadUnitFactor, s[2] / CadUnitFactor,
                    e[0] / CadUnitFactor, e[1] / CadUnitFactor, e[2] / CadUnitFactor};
  }
}

}  // namespace

void ExportFaceGeometry(IHostFace* Face) {
  TMergedMesh& m = CadMergedMesh;
  auto* face = new graphics::TFace(nullptr);
  m.Faces.Add(face);
  m.CurrentFace = face;
  if (!Face) return;
  const std::vector<IHostEdge*> edges = Face->GetEdgeCollection();
  face->Edges.assign(edges.size(), 0);
  for (size_t j = 0; j < edges.size(); ++j) {
    if (!edges[j]) continue;
    try {
      auto curve = std::make_unique<graphics::T3DCurve>(nullptr);
      curve->SetCurveType(-1);
      if (IHostCurve* c = edges[j]->GetCurve()) ReadEdgeCurve(*c, *curve);
      face->Edges[j] = AddUniqueCurve(curve.release());
    } catch (const std::exception&) {
      face->Edges[j] = 0;  // the host failed on this edge
    }
  }
}

void ExportPartMesh(IHostPart* P, IHostBody* B, const TVector3& r, const TMatrix3& M, TStringList& L) {
  (void)r;
  (void)M;
  if (!P && !B) return;
  std::string material;
  std::vector<IHostBody*> bodies;
  if (P) {
    if (!RegisterMeshName(GetPartFileName(P))) return;
    uint32_t colour = 0;
    double f[6] = {0, 0, 0, 0, 0, 0};
    P->GetColor(colour, f);
    const double n = double(colour);
    material = "material=" + IntToStr(int64_t(colour)) + "," + IntToStr(int64_t(std::llround(n * f[2]))) + ",0," +
               IntToStr(int64_t(std::llround(n * f[0]))) + "," + IntToStr(int64_t(std::llround(f[3] * 255))) + ",1;";
    B = P->GetMassBody();
    CadUnitFactor = PartUnitsPerMetre(P);
    if (const auto collection = P->GetBodyCollection(); collection && !collection->empty()) bodies = *collection;
    else if (B) bodies = {B};
  } else {
    bodies = {B};
  }
  if (bodies.empty() || !bodies.front()) return;
  TMergedMesh& m = CadMergedMesh;
  m.Clear();
  L.Add(material);
  for (IHostBody* body : bodies) {
    if (!body) continue;
    for (IHostFace* face : body->GetFaceCollection()) {
      try {
        ExportFaceGeometry(face);
        IHostMesh* mesh = face ? face->GetMesh() : nullptr;
        graphics::TFace* current = m.CurrentFace;
        const int start = int(m.Triangles.size());
        current->TriStartIndex = start;
        current->TriEndIndex = start - 1;
        if (!mesh) continue;
        const int nt = mesh->GetTriangleCount(), nv = mesh->GetVertexCount();
        if (nt < 1 || nv < 1) continue;
        m.FaceVertices.assign(size_t(nv), TVector3(0.0));
        for (int i = 0; i < nv; ++i) {
          float x, y, z;
          mesh->GetVertex(i, x, y, z);
          m.FaceVertices[size_t(i)] = TVector3(x, y, z);
        }
        m.FaceTriangles.clear();
        for (int t = 0; t < nt; ++t) {
          int count = 0, idx[3] = {0, 0, 0};
          mesh->GetTriangle(t, count, idx);
          std::array<int, 3> tri = {0, 0, 0};
          if (count == 3) tri = {idx[0], idx[1], idx[2]};
          // Indices outside the face's vertices make no triangle.
          bool inside = true;
          for (int i : tri) inside = inside && i >= 0 && i < nv;
          if (inside) m.FaceTriangles.push_back(tri);
        }
        MergeFaceMesh();
        // The range of the triangles kept.
        current->TriEndIndex = int(m.Triangles.size()) - 1;
      } catch (const std::exception&) {
        // The host failed on this face; the part goes on with the next.
      }
    }
  }
  L.Add("  Vertices = {");
  for (const TVector3& v : m.Vertices)
    L.Add("    " + CadNumber(v[1] / CadUnitFactor) + "," + CadNumber(v[2] / CadUnitFactor) + "," +
          CadNumber(v[3] / CadUnitFactor) + ";");
  L.Add("  };");
  L.Add("  Faces = {");
  for (const auto& t : m.Triangles)
    L.Add(IntToStr(int64_t(t[0] + 1)) + "," + IntToStr(int64_t(t[1] + 1)) + "," + IntToStr(int64_t(t[2] + 1)) + ";");
  L.Add("  };");
  if (CadExportHooks.TextLines) CadExportHooks.TextLines(L.Text());
  if (CadTextLines) {
    for (int i = 0; i < m.Curves.Count(); ++i) m.Curves[i]->Save(*CadTextLines);
    for (int i = 0; i < m.Faces.Count(); ++i) m.Faces[i]->Save(*CadTextLines);
  }
  m.Clear();
}

}  // namespace zq::cad
