// The imported triangle mesh of an ASC element: its record keys and text
// blocks, its binary record in the side file, and the merging of equal
// vertices.

#include <cmath>
#include <cstring>
#include <limits>
#include <array>

#include "base/ReadUtil.h"
#include "curves/NurbsParam.h"
#include "graphics/GraphicElement.h"
#include "graphics/RecordText.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {

using numerics::TVector3;

namespace {

void PutInt32(TStream& S, int32_t V) {
  const uint32_t u = uint32_t(V);
  const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  S.WriteBuffer(b, 4);
}

void PutSingle(TStream& S, float V) {
  uint32_t u;
  std::memcpy(&u, &V, 4);
  PutInt32(S, int32_t(u));
}

struct EDamaged {
  int Code;
};

int32_t GetInt32(TStream& S) {
  uint8_t b[4];
  if (S.Read(b, 4) != 4) throw EDamaged{1};
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

void PutDouble(TStream& S, double V) {
  uint64_t u;
  std::memcpy(&u, &V, 8);
  PutInt32(S, int32_t(uint32_t(u)));
  PutInt32(S, int32_t(uint32_t(u >> 32)));
}

void PutByte(TStream& S, bool V) {
  const uint8_t b = V ? 1 : 0;
  S.WriteBuffer(&b, 1);
}

// Readers of the edge records: a short stream raises EReadError.
int32_t ReadInt32(TStream& S) {
  uint8_t b[4];
  if (S.Read(b, 4) != 4) throw EReadError("The edge record is cut short.");
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

double ReadDouble(TStream& S) {
  const uint64_t lo = uint32_t(ReadInt32(S)), hi = uint32_t(ReadInt32(S));
  const uint64_t u = lo | (hi << 32);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

uint8_t ReadByte(TStream& S) {
  const int b = S.ReadByte();
  if (b < 0) throw EReadError("The edge record is cut short.");
  return uint8_t(b);
}

// A count of doubles that must fit the rest of the stream.
int32_t ReadDoubleCount(TStream& S) {
  const int32_t n = ReadInt32(S);
  if (n < 0 || int64_t(n) * 8 > S.Size() - S.Position()) throw EReadError("The edge record is damaged.");
  return n;
}

constexpr int32_t kNurbs = 4, kCSpline = 5, kPointSet = 6;

bool HoldsPoints(int32_t Kind) { return Kind == kCSpline || Kind == kPointSet; }

}  // namespace

std::vector<double> TEdgeCurve::DataList() const {
  if (!HoldsPoints(CurveType)) return Data;
  std::vector<double> v;
  v.reserve(3 * Points.size());
  for (const TVector3& p : Points) v.insert(v.end(), {p[1], p[2], p[3]});
  return v;
}

std::unique_ptr<curves::T3DCurveParam> TEdgeCurve::Parameters() const {
  auto p = curves::NewCurveParam(CurveType);
  if (!p) return p;
  p->SetDataList(DataList());
  p->TMin = TMin;
  p->TMax = TMax;
  p->Mirror = Mirror;
  if (auto* n = dynamic_cast<curves::TNurbsParam*>(p.get())) {
    n->Closed = Closed;
    n->Periodic = Periodic;
    n->SldWorksType = SldWorksType;
    n->SetDegree(Order);
    n->KnotVector = Knots;
  } else if (auto* t = dynamic_cast<curves::TProeSplineParam*>(p.get())) {
    // The points the spline passes and their tangents come with their own
    // keys; a point or tangent the list does not reach stays at the origin.
    for (size_t i = 0; i < t->Points.size() && i < Points.size(); ++i) t->Points[i] = Points[i];
    for (size_t i = 0; i < t->Tangs.size() && i < Tangents.size(); ++i) t->Tangs[i] = Tangents[i];
  } else if (auto* s = dynamic_cast<curves::TPointSetParam*>(p.get())) {
    s->VerticesOnly = VerticesOnly;
  }
  p->Init();
  return p;
}

bool TEdgeCurve::EqualTo(const TEdgeCurve& Other) const {
  if (CurveType != Other.CurveType || !HasParameters() || !Other.HasParameters()) return false;
  const std::vector<double> a = DataList(), b = Other.DataList();
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(std::fabs(a[i] - b[i]) <= 1e-8)) return false;
  return true;
}

int32_t TEdgeCurve::GetSizeOfBinaryData() const {
  const int64_t values = HoldsPoints(CurveType) ? 3 * int64_t(Points.size()) : int64_t(Data.size());
  int64_t size = 21 + 4 + 8 * values + 4;
  if (CurveType == kNurbs) size += 11 + 8 * int64_t(Knots.size());
  return int32_t(size);
}

void TEdgeCurve::SaveToBinaryFile(TStream& Stream) const {
  PutInt32(Stream, CurveType);
  PutDouble(Stream, TMin);
  PutDouble(Stream, TMax);
  PutByte(Stream, Visible);
  if (HoldsPoints(CurveType)) {
    PutInt32(Stream, int32_t(3 * Points.size()));
    for (const TVector3& p : Points)
      for (int k = 1; k <= 3; ++k) PutDouble(Stream, p[k]);
  } else {
    PutInt32(Stream, int32_t(Data.size()));
    for (double v : Data) PutDouble(Stream, v);
  }
  PutInt32(Stream, Mirror);
  if (CurveType == kNurbs) {
    PutByte(Stream, Closed);
    PutByte(Stream, Periodic);
    PutByte(Stream, SldWorksType);
    PutInt32(Stream, Order);
    PutInt32(Stream, int32_t(Knots.size()));
    for (double k : Knots) PutDouble(Stream, k);
  }
}

void TEdgeCurve::LoadFromBinaryFile(TStream& Stream) {
  TEdgeCurve e;
  e.CurveType = ReadInt32(Stream);
  // Kinds without a parameter class have no parameter block to read.
  if (e.CurveType < 0 || e.CurveType > 7) throw EReadError("The edge record names no curve kind.");
  e.VerticesOnly = e.CurveType == kPointSet;
  e.TMin = ReadDouble(Stream);
  e.TMax = ReadDouble(Stream);
  e.Visible = ReadByte(Stream) != 0;
  const int32_t n = ReadDoubleCount(Stream);
  if (HoldsPoints(e.CurveType)) {
    if (n % 3 != 0) throw EReadError("The edge record is damaged.");
    e.Points.resize(size_t(n / 3));
    for (TVector3& p : e.Points)
      for (int k = 1; k <= 3; ++k) p[k] = ReadDouble(Stream);
  } else {
    e.Data.resize(size_t(n));
    for (double& v : e.Data) v = ReadDouble(Stream);
  }
  e.Mirror = ReadInt32(Stream);
  if (e.CurveType == kNurbs) {
    e.Closed = ReadByte(Stream) != 0;
    e.Periodic = ReadByte(Stream) != 0;
    e.SldWorksType = ReadByte(Stream) != 0;
    e.Order = std::min(ReadInt32(Stream), int32_t(6));
    const int32_t k = ReadInt32(Stream);
    if (k > 0) {
      if (int64_t(k) * 8 > Stream.Size() - Stream.Position()) throw EReadError("The edge record is damaged.");
      e.Knots.resize(size_t(k));
      for (double& v : e.Knots) v = ReadDouble(Stream);
    }
  }
  *this = std::move(e);
}

bool TGraphicElement::ReadASCParameter(const std::string& Key, const std::string& RawValue, const std::string& Value,
                                       int32_t& Err) {
  (void)RawValue;
  auto& a = std::get<IASCRec>(inpelem);
  auto starts = [&](const char* Prefix) { return Key.rfind(Prefix, 0) == 0; };
  auto absReal = [&](double& Target) {
    int32_t e = 0;
    const double v = base::ReadRealValue(Value, e);
    if (e != 0)
      GEReadError.Code = e;
    else
      Target = std::fabs(v);
    return e == 0;
  };
  if (starts("cancomputeedges")) {
    a.CanComputeEdges = Value == "true";
    return true;
  }
  if (starts("computeedges")) {
    a.ComputeEdges = Value == "true";
    return true;
  }
  if (starts("smoothing")) {
    absReal(a.Smoothing);
    return true;
  }
  if (starts("presetradi")) {
    if (absReal(a.PresetRadi)) {
      double r = 0;
      for (const TVector3& v : a.VertexArray) r = std::max(r, std::sqrt(v[1] * v[1] + v[2] * v[2]));
      if (r != 0)
        for (TVector3& v : a.VertexArray) {
          v[1] *= a.PresetRadi / r;
          v[2] *= a.PresetRadi / r;
        }
    }
    return true;
  }
  if (starts("presetzlength")) {
    if (absReal(a.PresetZLength) && !a.VertexArray.empty()) {
      double lo = a.VertexArray[0][3], hi = lo;
      for (const TVector3& v : a.VertexArray) {
        lo = std::min(lo, v[3]);
        hi = std::max(hi, v[3]);
      }
      if (hi - lo != 0)
        for (TVector3& v : a.VertexArray) v[3] *= a.PresetZLength / (hi - lo);
    }
    return true;
  }
  const bool vertices = starts("vertices");
  if (!vertices && !starts("faces")) return false;
  base::TReadUtil* reader = lReadPtr;
  if (!reader || !reader->Lines) return true;
  auto& lines = *reader->Lines;
  const int capacity = reader->DataCount() > 0 ? reader->DataCount() : 1000;
  if (vertices)
    a.VertexArray.reserve(a.VertexArray.size() + size_t(capacity));
  else
    a.TriangleArray.reserve(a.TriangleArray.size() + size_t(capacity));
  while (reader->index >= 0 && reader->index < lines.Count()) {
    std::string text(lines.View(reader->index));
    lines[reader->index].clear();
    if (text.find('}') != std::string::npos) break;
    if (vertices) {
      const size_t c1 = text.find(',');
      const size_t c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
      const size_t semi = c2 == std::string::npos ? c2 : text.find(';', c2 + 1);
      if (semi == std::string::npos) break;
      const std::string parts[3] = {Trim(text.substr(0, c1)), Trim(text.substr(c1 + 1, c2 - c1 - 1)),
                                    Trim(text.substr(c2 + 1, semi - c2 - 1))};
      TVector3 v{};
      // A coordinate that is no number is reported; the vertex is kept (with
      // 0 there) so that the vertex numbers of the faces stay right.
      for (int k = 0; k < 3; ++k)
        if (!TryTextToFloat(parts[k], v[k + 1])) {
          v[k + 1] = 0;
          Err = 1;
        }
      a.VertexArray.push_back(v);
      a.AscVertexCount = int32_t(a.VertexArray.size());
    } else {
      const size_t semi = text.find(';');
      if (semi == std::string::npos) break;
      const std::vector<int32_t> n = CommaIntegers(text.substr(0, semi), false);
      if (n.size() >= 3) {
        // A triangle naming a vertex that is not there is kept and reported;
        // the mesh builders skip it.
        for (int k = 0; k < 3; ++k)
          if (n[k] < 1 || n[k] > a.AscVertexCount) Err = 3;
        a.TriangleArray.push_back({n[0], n[1], n[2]});
        a.AscFaceCount = int32_t(a.TriangleArray.size());
      }
    }
    ++reader->index;
  }
  a.VertexArray.shrink_to_fit();
  a.TriangleArray.shrink_to_fit();
  return true;
}

void TGraphicElement::SaveASCLines(TStringList& Lines, bool TextASC) {
  const auto& a = std::get<IASCRec>(inpelem);
  Lines.Add("  smoothing = " + FloatToStrGeneral(a.Smoothing, 15) + ";");
  // Both switches are written whenever they are set away from their
  // defaults (true and false), so that a save and read keeps them.
  Lines.Add(a.CanComputeEdges ? "  cancomputeedges=true;" : "  cancomputeedges=false;");
  if (a.ComputeEdges) Lines.Add("  computeedges=true;");
  if (!TextASC) return;
  Lines.Add("  Vertices = {");
  for (int i = 0; i < a.AscVertexCount && i < int(a.VertexArray.size()); ++i) {
    const TVector3& v = a.VertexArray[size_t(i)];
    Lines.Add("  " + GeneralText(v[1], 6, 6) + "," + GeneralText(v[2], 6, 6) + "," + GeneralText(v[3], 6, 6) + ";");
  }
  Lines.Add("  };");
  if (a.AscFaceCount >= 1) {
    Lines.Add("  Faces = {");
    for (int i = 0; i < a.AscFaceCount && i < int(a.TriangleArray.size()); ++i) {
      const TIndexTriple& t = a.TriangleArray[size_t(i)];
      Lines.Add(IntToStr(t.i1) + "," + IntToStr(t.i2) + "," + IntToStr(t.i3) + ";");
    }
    Lines.Add("  };");
  }
}

void TGraphicElement::SaveGEofASCTypeToBinaryFile(TStream& Stream) {
  const auto* a = std::get_if<IASCRec>(&inpelem);
  if (!a) return;
  const int32_t nv = std::clamp(a->AscVertexCount, 0, int32_t(a->VertexArray.size()));
  const int32_t nf = std::clamp(a->AscFaceCount, 0, int32_t(a->TriangleArray.size()));
  const int32_t N = 3 * nv, K = 3 * nf;
  int32_t edgeBytes = 0;
  if (gEdges)
    for (const TEdgeCurve& e : *gEdges)
      if (e.HasParameters()) edgeBytes += e.GetSizeOfBinaryData();
  PutInt32(Stream, 17 + 4 * N + 4 * K + edgeBytes);
  const uint8_t version = 1;
  Stream.WriteBuffer(&version, 1);
  PutInt32(Stream, N);
  for (int32_t i = 0; i < nv; ++i)
    for (int k = 1; k <= 3; ++k) PutSingle(Stream, float(a->VertexArray[size_t(i)][k]));
  if (N > 0) {
    PutInt32(Stream, K);
    for (int32_t i = 0; i < nf; ++i) {
      const TIndexTriple& t = a->TriangleArray[size_t(i)];
      PutInt32(Stream, t.i1);
      PutInt32(Stream, t.i2);
      PutInt32(Stream, t.i3);
    }
  }
  // Edges without parameters are not written.
  int32_t E = 0;
  if (gEdges)
    for (const TEdgeCurve& e : *gEdges) E += e.HasParameters() ? 1 : 0;
  PutInt32(Stream, E);
  if (gEdges)
    for (const TEdgeCurve& e : *gEdges)
      if (e.HasParameters()) e.SaveToBinaryFile(Stream);
}

int TGraphicElement::LoadGEofASCTypeFromBinaryFile(TStream& Stream) {
  auto* a = std::get_if<IASCRec>(&inpelem);
  if (!a) return 0;
  const int64_t start = Stream.Position();
  const int64_t size = Stream.Size();
  int64_t recordEnd = -1;  // where the record ends by its length, when sound
  try {
    const int32_t L = GetInt32(Stream);
    const int v = Stream.ReadByte();
    if (v != 1) {
      // A record of another version: nothing more of it is read.
      return v < 0 ? 1 : 2;
    }
    const int32_t N = GetInt32(Stream);
    // The counts must be whole triples that fit the rest of the stream.
    auto fits = [&](int32_t Count) {
      return Count >= 0 && Count % 3 == 0 && int64_t(Count) * 4 <= size - Stream.Position();
    };
    if (L >= 13 && start + int64_t(L) - (N > 0 ? 0 : 4) <= size) recordEnd = start + int64_t(L) - (N > 0 ? 0 : 4);
    std::vector<TVector3> verts;
    std::vector<TIndexTriple> tris;
    bool haveMesh = false;
    if (N > 0) {
      if (!fits(N)) throw EDamaged{1};
      std::vector<uint8_t> raw(size_t(N) * 4);
      Stream.ReadBuffer(raw.data(), int64_t(raw.size()));
      verts.resize(size_t(N / 3));
      for (int32_t i = 0; i < N; ++i) {
        uint32_t u = uint32_t(raw[4 * size_t(i)]) | (uint32_t(raw[4 * size_t(i) + 1]) << 8) |
                     (uint32_t(raw[4 * size_t(i) + 2]) << 16) | (uint32_t(raw[4 * size_t(i) + 3]) << 24);
        float f;
        std::memcpy(&f, &u, 4);
        verts[size_t(i / 3)][i % 3 + 1] = f;
      }
      const int32_t K = GetInt32(Stream);
      if (!fits(K)) throw EDamaged{1};
      tris.resize(size_t(K / 3));
      const int32_t nv = N / 3;
      for (auto& t : tris) {
        t.i1 = GetInt32(Stream);
        t.i2 = GetInt32(Stream);
        t.i3 = GetInt32(Stream);
        for (int32_t i : {t.i1, t.i2, t.i3})
          if (i < 1 || i > nv) throw EDamaged{3};
      }
      haveMesh = true;
    } else if (N < 0) {
      throw EDamaged{1};
    }
    const int32_t E = GetInt32(Stream);
    // Every edge record takes at least 33 bytes.
    if (E < 0 || int64_t(E) * 33 > size - Stream.Position()) throw EDamaged{1};
    std::vector<TEdgeCurve> edges(static_cast<size_t>(E));
    for (TEdgeCurve& e : edges) e.LoadFromBinaryFile(Stream);
    // The whole record is sound: it replaces what the element held.
    if (haveMesh) {
      a->VertexArray = std::move(verts);
      a->AscVertexCount = int32_t(a->VertexArray.size());
      a->TriangleArray = std::move(tris);
      a->AscFaceCount = int32_t(a->TriangleArray.size());
    }
    if (E > 0) {
      // Edges that came with the mesh are not computed again unless asked.
      if (!a->ComputeEdges) a->CanComputeEdges = false;
      gEdges = std::make_unique<std::vector<TEdgeCurve>>(std::move(edges));
    }
    fModified = true;
    GetDataGraphElem(true);
    if (gEdges)
      for (TEdgeCurve& e : *gEdges) e.ComputePoints(ObjectScale());
    return 0;
  } catch (const EDamaged& d) {
    fModified = false;
    if (recordEnd > start) Stream.SetPosition(recordEnd);
    return d.Code;
  } catch (const Exception&) {
    fModified = false;
    if (recordEnd > start) Stream.SetPosition(recordEnd);
    return 1;
  }
}

namespace {

// The cells of a grid of unique vertices in one flat open-addressed table:
// each used slot holds the first and the last vertex filed in its cell (the
// cell itself is kept once per vertex), and the vertices of one cell are
// chained through Next in the order they were filed.
class TCellTable {
 public:
  using TCell = std::array<int64_t, 3>;
  explicit TCellTable(size_t Count) {
    size_t cap = 16;
    while (cap < 2 * Count) cap *= 2;
    fSlots.assign(cap, TSlot{});
    fMask = cap - 1;
  }
  // The first vertex of the cell, -1 when none.
  int32_t Head(const TCell& Cell) const {
    for (size_t i = Hash(Cell) & fMask;; i = (i + 1) & fMask) {
      const TSlot& s = fSlots[i];
      if (s.Head < 0) return -1;
      if (fCells[size_t(s.Head)] == Cell) return s.Head;
    }
  }
  int32_t NextOf(int32_t Index) const { return fNext[size_t(Index)]; }
  // Files vertex Index in the cell, after those filed before.
  void Add(const TCell& Cell, int32_t Index) {
    if (size_t(Index) >= fNext.size()) {
      fNext.resize(std::max(size_t(Index) + 1, 2 * fNext.size()), -1);
      fCells.resize(fNext.size());
    }
    fCells[size_t(Index)] = Cell;
    if (2 * (fUsed + 1) > fSlots.size()) Grow();
    for (size_t i = Hash(Cell) & fMask;; i = (i + 1) & fMask) {
      TSlot& s = fSlots[i];
      if (s.Head < 0) {
        s.Head = s.Tail = Index;
        ++fUsed;
        return;
      }
      if (fCells[size_t(s.Head)] == Cell) {
        fNext[size_t(s.Tail)] = Index;
        s.Tail = Index;
        return;
      }
    }
  }

 private:
  struct TSlot {
    int32_t Head = -1, Tail = -1;
  };
  static uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
  static size_t Hash(const TCell& c) { return size_t(Mix(uint64_t(c[0]) ^ Mix(uint64_t(c[1]) ^ Mix(uint64_t(c[2]))))); }
  // Twice the slots, the cells filed again.
  void Grow() {
    std::vector<TSlot> old(fSlots.size() * 2);
    old.swap(fSlots);
    fMask = fSlots.size() - 1;
    for (const TSlot& s : old)
      if (s.Head >= 0)
        for (size_t i = Hash(fCells[size_t(s.Head)]) & fMask;; i = (i + 1) & fMask)
          if (fSlots[i].Head < 0) {
            fSlots[i] = s;
            break;
          }
  }
  std::vector<TSlot> fSlots;
  std::vector<TCell> fCells;
  std::vector<int32_t> fNext;
  size_t fMask = 0;
  size_t fUsed = 0;
};

}  // namespace

bool TGraphicElement::ASCRemoveEqualPoints() {
  auto* a = std::get_if<IASCRec>(&inpelem);
  if (!a) return false;
  constexpr double kTol = 1e-6;
  const size_t n = std::min(size_t(std::max(a->AscVertexCount, 0)), a->VertexArray.size());
  // Unique vertices are filed by their cell of a grid of side 64 * kTol. A
  // kept vertex nearer than kTol lies in the vertex's own cell or, along an
  // axis where the vertex is that near to a side of its cell, in the
  // neighbour across that side: mostly one cell is looked at, at most 8.
  constexpr double kCell = 64 * kTol, kReach = 1.1 * kTol;
  // Sized for a quarter of the vertices kept; it grows when more are.
  TCellTable cells(n / 4), far(0);
  std::vector<TVector3> unique;
  unique.reserve(n / 2);
  std::vector<int32_t> map(n);
  for (size_t j = 0; j < n; ++j) {
    const TVector3& v = a->VertexArray[j];
    // Within this range the cell and the distance to its sides (in extended
    // precision from 1e6 on) are exact enough for the margin of kReach.
    const bool finite = std::fabs(v[1]) < 1e12 && std::fabs(v[2]) < 1e12 && std::fabs(v[3]) < 1e12;
    int32_t found = -1;
    TCellTable::TCell cell{}, step{};
    if (finite) {
      for (int k = 0; k < 3; ++k) {
        double f;
        if (std::fabs(v[k + 1]) < 1e6) {
          const double q = v[k + 1] / kCell, fl = std::floor(q);
          f = (q - fl) * kCell;
          cell[size_t(k)] = int64_t(fl);
        } else {
          const long double q = static_cast<long double>(v[k + 1]) / kCell, fl = std::floor(q);
          f = double((q - fl) * kCell);
          cell[size_t(k)] = int64_t(fl);
        }
        step[size_t(k)] = f < kReach ? -1 : kCell - f < kReach ? 1 : 0;
      }
      // The first kept vertex near enough, over the cells looked at.
      for (int m = 0; m < 8; ++m) {
        if (((m & 1) && !step[0]) || ((m & 2) && !step[1]) || ((m & 4) && !step[2])) continue;
        const TCellTable::TCell probe{cell[0] + (m & 1 ? step[0] : 0), cell[1] + (m & 2 ? step[1] : 0),
                                      cell[2] + (m & 4 ? step[2] : 0)};
        for (int32_t u = cells.Head(probe); u >= 0 && (found < 0 || u < found); u = cells.NextOf(u)) {
          const TVector3 d = unique[size_t(u)] - v;
          if (std::sqrt(d[1] * d[1] + d[2] * d[2] + d[3] * d[3]) < kTol) {
            found = u;
            break;
          }
        }
      }
    } else if (!std::isnan(v[1]) && !std::isnan(v[2]) && !std::isnan(v[3])) {
      // Far or infinite coordinates: merged only with the same coordinates,
      // filed by their bits in a table of their own.
      for (int k = 0; k < 3; ++k) {
        const double c = v[k + 1] == 0 ? 0.0 : v[k + 1];
        std::memcpy(&cell[size_t(k)], &c, 8);
      }
      found = far.Head(cell);
    }
    if (found < 0) {
      found = int32_t(unique.size());
      unique.push_back(v);
      if (finite)
        cells.Add(cell, found);
      else if (!std::isnan(v[1]) && !std::isnan(v[2]) && !std::isnan(v[3]))
        far.Add(cell, found);
    }
    map[j] = found;
  }
  for (TIndexTriple& t : a->TriangleArray)
    for (int32_t* i : {&t.i1, &t.i2, &t.i3})
      if (*i >= 1 && size_t(*i) <= n) *i = map[size_t(*i - 1)] + 1;
  if (unique.size() >= n) return false;
  unique.shrink_to_fit();
  a->VertexArray = std::move(unique);
  a->AscVertexCount = int32_t(a->VertexArray.size());
  return true;
}

void TGraphicElement::SaveGOVertex(TStringList& Lines) const {
  if (!datelem) return;
  const DsplRec& m = *datelem;
  Lines.Add("  vertices={");
  for (int i = 0; i < m.VertexCount(); ++i) {
    const TVector3& v = m.apnt[size_t(i)];
    Lines.Add("    " + FloatToStrGeneral(v[1], 15) + "," + FloatToStrGeneral(v[2], 15) + "," +
              FloatToStrGeneral(v[3], 15) + ";");
  }
  Lines.Add("  };");
  Lines.Add("  faces={");
  for (int f = 0; f < m.FaceCount(); ++f) {
    const DpolyRec& F = m.apoly[size_t(f)];
    std::string s = "    0,";
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    for (int k = 0; k < n; ++k) {
      // A face entry 0 ends the export.
      if (F.d_apntp[size_t(k)] == 0) {
        Lines.Add("  };");
        return;
      }
      s += (k ? "," : "") + IntToStr(F.d_apntp[size_t(k)]);
    }
    Lines.Add(s + ";");
  }
  Lines.Add("  };");
}

void TGraphicElement::AssignDataBeyondTextFile(const TGraphicElement& Source) {
  auto* a = std::get_if<IASCRec>(&inpelem);
  const auto* s = std::get_if<IASCRec>(&Source.inpelem);
  if (!a || !s) return;
  a->AscVertexCount = s->AscVertexCount;
  a->VertexArray = s->VertexArray;
  a->AscFaceCount = s->AscFaceCount;
  a->TriangleArray = s->TriangleArray;
  fModified = true;
  GetDataGraphElem(true);
  if (!Source.gEdges || Source.gEdges->empty()) {
    if (gEdges) gEdges->clear();
    return;
  }
  gEdges = std::make_unique<std::vector<TEdgeCurve>>(*Source.gEdges);
  for (TEdgeCurve& e : *gEdges) e.ComputePoints(ObjectScale());
}

}  // namespace zq::graphics
