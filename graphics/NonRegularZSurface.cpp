/*
 * Sorts polygon faces into a tree of XY rectangles so that height, slope and penetration queries
 * test just a few of them. The data object spans a root cell over its owner's bounding box; each
 * cell below takes candidates from its parent, then stays a leaf with its faces or splits and
 * drops them. A query walks from the root to one leaf and asks the graphic elements about the
 * faces listed there. Trees can be saved depth first and read back, with rectangles derived again
 * from the owner's box. Maximum heights must be computed once the tree is filled, because
 * penetration queries reject points by them.
 */
#include "graphics/NonRegularZSurface.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/ProcessIndicator.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "platform/rtl/Format.h"

namespace zq::graphics {

using numerics::TVector3;

namespace {

// Raised by the cell constructor and lowered by the destructor, so temporary trees count too while
// they exist.
std::atomic<int32_t> LiveCells{0};
// Set to zero when a load starts and raised per sub-cell read; the root itself is not counted.
std::atomic<int32_t> LoadedCells{0};

// Points this far outside a cell are still searched in it.
constexpr double CellMargin = 0.08;
// The root's split per axis.
constexpr int32_t RootSubCells = 25;

// Writes the lowest byte first whatever the host's byte order, so 258 becomes 02 01 00 00. Going
// through unsigned keeps the shifts well defined for negative values.
void PutInt32(std::string& Bytes, int32_t v) {
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
  Bytes.append(b, 4);
}

int32_t GetInt32(const unsigned char* b) {
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

// If the localised text does not fit the single name argument and formatting throws, the raw text
// is used, so a bad message cannot stop the work it describes.
std::string Described(int Text, const TGraphicObject* GO) {
  const std::string name = GO ? GO->Name() : std::string();
  const std::string fmt = base::LocalisedStrings(Text);
  try {
    return Format(fmt, {name});
  } catch (const std::exception&) {
    return fmt;
  }
}

// The work announced on the wait window when the program shows one (its
// state put back afterwards), otherwise on a process window of its own.
class TAnnouncement {
 public:
  TAnnouncement(const std::string& Description, int Steps) {
    base::TWaitIndicator* w = base::ProgressWaitForm;
    // A wait window that is already visible is borrowed, so everything changed on it is first
    // remembered for the destructor. Exactly one of fWait and fProcess is set, and the other
    // methods choose by that.
    if (w && w->Visible()) {
      fWait = w;
      fNote = w->FormNote();
      fMax = w->Max();
      fPosition = w->ProgressPosition();
      fMode = w->FormMode();
      w->SetFormMode(base::fmProgress);
      w->SetFormNote(Description);
      w->SetMax(Steps);
      w->SetProgressPosition(0);
    } else {
      fProcess = base::CreateProcessIndicator();
      fProcess->SetProcessText(base::LocalisedStrings(915));
      fProcess->SetSubProcess(Description);
      fProcess->SetMax(Steps);
      fProcess->SetPBPosition(0);
      fProcess->Show();
    }
  }
  // Runs on exceptions as well, so an aborted build or load still gives the wait window back its
  // state or closes its own window.
  ~TAnnouncement() {
    if (fWait) {
      fWait->SetFormMode(fMode);
      fWait->SetFormNote(fNote);
      fWait->SetMax(fMax);
      fWait->SetProgressPosition(fPosition);
    } else if (fProcess) {
      fProcess->Close();
    }
  }
  // A copy would restore the borrowed window a second time.
  TAnnouncement(const TAnnouncement&) = delete;
  TAnnouncement& operator=(const TAnnouncement&) = delete;

  void Step(int Done) {
    if (fWait) base::ShowWaitFormPosition(Done, fWait);
    else if (fProcess) fProcess->SetPBPosition(Done);
  }

 private:
  base::TWaitIndicator* fWait = nullptr;
  std::string fNote;
  int fMax = 0, fPosition = 0;
  base::TFormMode fMode = base::fmProgress;
  std::unique_ptr<base::TProcessIndicator> fProcess;
};

// Cells hold element indices, not pointers, and resolve them here at each use. The result is null
// without a data object or owner, so callers test it before use.
TGraphicElement* ElementOf(const TContNonRegularZSurfaceData* Data, int32_t Index) {
  TGraphicObject* go = Data ? Data->Owner() : nullptr;
  return go ? go->GetGE(Index) : nullptr;
}

}  // namespace

int32_t NRZSLiveCellCount() { return LiveCells.load(); }
int32_t NRZSLoadedCellCount() { return LoadedCells.load(); }

// The XY boxes of the faces, per element (1-based faces at [f - 1]). The
// exact test takes a face as in a rectangle when a corner of the rectangle
// lies on the face's centre side of every edge, or when an edge crosses the
// rectangle enlarged by 5 % on each side. For a convex face whose centre is
// the mean of its corners the first means the corner lies in the face, so a
// face whose box misses the enlarged rectangle cannot be in it; only such
// faces (triangles and convex quadrilaterals) are passed over on their box,
// every other face always gets the exact test.
struct TContNonRegularZSurfaceData::TBuildData {
  struct TBox {
    double x0, x1, y0, y1;
  };
  std::vector<std::vector<TBox>> Boxes;

  // Takes the cross product of each pair of consecutive edges in XY and accepts when no two have
  // opposite signs. A unit square gives four times +1 and passes; a dart or a crossed
  // quadrilateral gives mixed signs and fails. Zero products, from corners in line, count for
  // neither side.
  static bool ConvexInXY(const std::vector<TVector3>& V) {
    if (V.size() == 3) return true;
    if (V.size() != 4) return false;
    int pos = 0, neg = 0;
    for (size_t j = 0; j < 4; ++j) {
      const TVector3 &a = V[j], &b = V[(j + 1) % 4], &c = V[(j + 2) % 4];
      const double cr = (b[1] - a[1]) * (c[2] - b[2]) - (b[2] - a[2]) * (c[1] - b[1]);
      pos += cr > 0, neg += cr < 0;
    }
    return pos == 0 || neg == 0;
  }

  explicit TBuildData(const TGraphicObject& GO) {
    const double inf = std::numeric_limits<double>::infinity();
    const TBox everywhere{-inf, inf, -inf, inf};
    Boxes.resize(size_t(GO.GECount()));
    for (int32_t e = 0; e < GO.GECount(); ++e) {
      const TGraphicElement* E = GO.GetGE(e);
      const DsplRec* M = E ? E->datelem.get() : nullptr;
      if (!M) continue;
      std::vector<TBox>& b = Boxes[size_t(e)];
      // Each face starts with an infinite box, which MayTouch cannot reject. A finite box replaces
      // it only after the shape and centre checks below, so a doubtful face costs time but is not
      // lost.
      b.assign(size_t(M->FaceCount()), everywhere);
      std::vector<TVector3> V;
      for (int f = 1; f <= M->FaceCount(); ++f) {
        const DpolyRec& F = M->apoly[size_t(f - 1)];
        // The stored point count is held within the point array, so a count that is negative or
        // too large cannot index outside it.
        const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
        V.clear();
        for (int k = 0; k < n; ++k)
          if (const TVector3* v = M->EntryVertex(F.d_apntp[size_t(k)])) V.push_back(*v);
        if (!ConvexInXY(V)) continue;
        TBox box{inf, -inf, inf, -inf};
        double mx = 0, my = 0;
        for (const TVector3& v : V) {
          box.x0 = std::min(box.x0, v[1]), box.x1 = std::max(box.x1, v[1]);
          box.y0 = std::min(box.y0, v[2]), box.y1 = std::max(box.y1, v[2]);
          mx += v[1] / double(V.size()), my += v[2] / double(V.size());
        }
        // The tolerance grows with the face: a box of 3 by 4 allows 8e-9 between the stored centre
        // and the mean of the corners.
        const double tol = 1e-9 * (1 + std::fabs(box.x1 - box.x0) + std::fabs(box.y1 - box.y0));
        const bool centred = std::fabs(F.geocentr[1] - mx) <= tol && std::fabs(F.geocentr[2] - my) <= tol;
        if (centred && std::isfinite(box.x0) && std::isfinite(box.x1) && std::isfinite(box.y0) &&
            std::isfinite(box.y1))
          b[size_t(f - 1)] = box;
      }
    }
  }

  // May say yes for a face that is not in the rectangle, but a no is final, since CollectFaces
  // then skips the exact test. Indices without a box give yes.
  bool MayTouch(int32_t e, int f, double x0, double x1, double y0, double y1) const {
    if (e < 0 || size_t(e) >= Boxes.size() || f < 1 || size_t(f) > Boxes[size_t(e)].size()) return true;
    const TBox& b = Boxes[size_t(e)][size_t(f - 1)];
    // Enlarged a little more than the exact test does, for rounding.
    const double wx = (x1 - x0) * 0.06 + 1e-9, wy = (y1 - y0) * 0.06 + 1e-9;
    // Strict comparisons let boxes that just touch count as overlapping. For a cell 10 wide the
    // margin is 0.6 on each side, against 0.5 in the exact test.
    return !(b.x1 < x0 - wx || b.x0 > x1 + wx || b.y1 < y0 - wy || b.y0 > y1 + wy);
  }
};

// ---------------------------------------------------------------- cell

TContNRZSCell::TContNRZSCell(TContNonRegularZSurfaceData* aOwner, TContNRZSCell* aParent, double aXMin,
                             double aXMax, double aYMin, double aYMax)
    : fParent(aParent),
      fXMin(aXMin),
      fXMax(aXMax),
      fYMin(aYMin),
      fYMax(aYMax),
      fDeltaX(aXMax - aXMin),
      fDeltaY(aYMax - aYMin),
      fOwner(aOwner),
      fTag(LiveCells.fetch_add(1)) {}

TContNRZSCell::~TContNRZSCell() {
  fCells.clear();
  fGEIndices.clear();
  fFaceIndices.clear();
  LiveCells.fetch_sub(1);
}

// Destroys existing sub-cells and leaves n * n empty slots, which MakeSubCell fills. The steps
// must be set before that, since sub-cell bounds come from them.
void TContNRZSCell::SetSubCellCount(int32_t n) {
  fCells.clear();
  fN = std::max<int32_t>(n, 0);
  fCells.resize(size_t(fN) * size_t(fN));
  if (fN > 0) {
    fXStep = fDeltaX / fN;
    fYStep = fDeltaY / fN;
  }
}

// The root and its direct sub-cells both report 0; their sub-cells report 1.
int TContNRZSCell::Level() const {
  int depth = 0;
  for (const TContNRZSCell* c = fParent; c; c = c->fParent) ++depth;
  return std::max(depth - 1, 0);
}

TContNRZSCell* TContNRZSCell::GetCell(int i, int k) const {
  if (i < 0 || k < 0 || i >= fN || k >= fN) return nullptr;
  // Slots run with k fastest: with 25 per axis, cell (2, 3) is slot 53. MakeSubCell, saving and
  // loading rely on the same order.
  return fCells[size_t(i) * size_t(fN) + size_t(k)].get();
}

const DpolyRec* TContNRZSCell::GetFace(int Index) const {
  if (Index < 0 || Index >= FaceCount()) return nullptr;
  const TGraphicElement* E = ElementOf(fOwner, fGEIndices[size_t(Index)]);
  return E && E->datelem ? E->datelem->Face(fFaceIndices[size_t(Index)]) : nullptr;
}

// Needs SetSubCellCount first and i and k below fN, as nothing is checked here. The slot owns the
// cell; the returned pointer is valid until the slots are cleared. Bounds are computed from this
// cell's minimum by multiplication, so rounding does not add up along a row.
TContNRZSCell* TContNRZSCell::MakeSubCell(int i, int k) {
  auto c = std::make_unique<TContNRZSCell>(fOwner, this, fXMin + i * fXStep, fXMin + (i + 1) * fXStep,
                                           fYMin + k * fYStep, fYMin + (k + 1) * fYStep);
  TContNRZSCell* raw = c.get();
  fCells[size_t(i) * size_t(fN) + size_t(k)] = std::move(c);
  return raw;
}

void TContNRZSCell::Init() {
  // The root collects no faces and is split whatever their number. Its one CalcMaximumZ call
  // covers the whole tree, so cells further down do not make their own.
  if (!fParent) {
    TAnnouncement progress(Described(1539, fOwner ? fOwner->Owner() : nullptr), RootSubCells * RootSubCells);
    Subdivide(RootSubCells, [&](int Done) { progress.Step(Done); });
    CalcMaximumZ();
    return;
  }
  CollectFaces();
  const int32_t pairs = FaceCount();
  bool consider = true;
  // First-level cells skip this comparison because their parent, the root, has no pairs to compare
  // with.
  if (fParent->fParent) {
    // A cell that keeps most of its parent's faces gains nothing by a split.
    const int64_t parentPairs = fParent->FaceCount();
    // With 100 pairs in the parent, 91 here keep the cell a leaf while 90 still allow a split. The
    // 64-bit products cannot overflow.
    consider = !(int64_t(pairs) * 10 > parentPairs * 9);
  }
  // Five pairs give a 4 by 4 split, 60 give 15 by 15, and 200 or more give 50 by 50. Since a split
  // divides each side by at least four, the 0.01 size limit ends the recursion even where many
  // faces overlap.
  if (consider && fDeltaX > 0.01 && fDeltaY > 0.01 && pairs > 4) Subdivide(std::clamp(pairs / 4, 4, 50));
  // Must come after Subdivide: the sub-cells read this cell's pairs while they collect their own.
  // Dropping them also keeps the rule that a split cell has no pairs, which ReadCell insists on.
  if (UsesSubCells()) ClearFaceIndices();
}

// Finishes each sub-cell's whole subtree before making the next. The callback counts direct
// sub-cells only, which is why the root can report against a fixed total of 625.
void TContNRZSCell::Subdivide(int32_t n, const std::function<void(int)>& aCallBack) {
  if (!fOwner) return;
  SetSubCellCount(n);
  int made = 0;
  for (int i = 0; i < fN; ++i)
    for (int k = 0; k < fN; ++k) {
      MakeSubCell(i, k)->Init();
      ++made;
      if (aCallBack) aCallBack(made);
    }
}

// Fills the two index arrays in step, so entry j of both together names one face. A face reaching
// over several cells is listed in each of them.
void TContNRZSCell::CollectFaces() {
  if (!fParent) return;
  TGraphicObject* go = fOwner ? fOwner->Owner() : nullptr;
  if (!go) return;
  // The boxes exist only while the data object's Init runs. Without them the exact test alone
  // decides, with the same outcome but more slowly.
  const TContNonRegularZSurfaceData::TBuildData* quick = fOwner->fBuild.get();
  if (!fParent->fParent) {
    // Every face of every element, in list order. (Each element is asked
    // face by face with its own index here, so the pairs name the element's
    // place in this object.)
    for (int32_t e = 0; e < go->GECount(); ++e) {
      const TGraphicElement* E = go->GetGE(e);
      if (!E || !E->datelem) continue;
      for (int f = 1; f <= E->datelem->FaceCount(); ++f) {
        if (quick && !quick->MayTouch(e, f, fXMin, fXMax, fYMin, fYMax)) continue;
        if (E->IsPolyInRectangle(fXMin, fXMax, fYMin, fYMax, f)) {
          fGEIndices.push_back(e);
          fFaceIndices.push_back(f);
        }
      }
    }
    return;
  }
  // The parent's pairs that fall in this rectangle, in the parent's order.
  for (int32_t j = 0; j < fParent->FaceCount(); ++j) {
    const int32_t e = fParent->fGEIndices[size_t(j)], f = fParent->fFaceIndices[size_t(j)];
    if (quick && !quick->MayTouch(e, f, fXMin, fXMax, fYMin, fYMax)) continue;
    const TGraphicElement* E = go->GetGE(e);
    if (E && E->IsPolyInRectangle(fXMin, fXMax, fYMin, fYMax, f)) {
      fGEIndices.push_back(e);
      fFaceIndices.push_back(f);
    }
  }
}

void TContNRZSCell::CalcMaximumZ() {
  // A cell without faces keeps this low value, so GetPenetration turns ordinary points away from
  // it at once.
  fMaximumZ = -1e10;
  // Sub-cells are computed first and the largest value is passed up, so a parent's value bounds
  // all the leaves below it.
  if (UsesSubCells()) {
    for (const auto& c : fCells)
      if (c) {
        c->CalcMaximumZ();
        fMaximumZ = std::max(fMaximumZ, c->fMaximumZ);
      }
    return;
  }
  for (int32_t j = 0; j < FaceCount(); ++j)
    if (const TGraphicElement* E = ElementOf(fOwner, fGEIndices[size_t(j)]))
      fMaximumZ = std::max(fMaximumZ, E->GetMaximumZByFace(fFaceIndices[size_t(j)]));
}

void TContNRZSCell::ClearFaceIndices() {
  fGEIndices.clear();
  // Clearing alone would keep the capacity, and big trees have many split cells.
  fGEIndices.shrink_to_fit();
  fFaceIndices.clear();
  fFaceIndices.shrink_to_fit();
}

// Descends without recursion and tests the widened bounds again at each level. Returns null for a
// point outside or an empty slot.
const TContNRZSCell* TContNRZSCell::FindCell(double x, double y) const {
  const TContNRZSCell* c = this;
  while (true) {
    // Written so that a NaN coordinate is outside.
    if (!(x >= c->fXMin - CellMargin && x <= c->fXMax + CellMargin && y >= c->fYMin - CellMargin &&
          y <= c->fYMax + CellMargin))
      return nullptr;
    if (!c->UsesSubCells()) return c;
    // Clamping brings points in the margin into the border cells. With 5 columns of width 2, an
    // offset of -0.05 gives -1 and so column 0, and 10.05 gives 5 and so column 4. The limit is
    // compared as double before the cast, so a huge quotient is not converted to int.
    auto column = [n = c->fN](double Offset, double Step) {
      const double q = std::floor(Offset / Step);
      if (!(q >= 0)) return 0;  // below the first column, or no width at all
      return q >= n - 1 ? n - 1 : int(q);
    };
    const TContNRZSCell* next = c->GetCell(column(x - c->fXMin, c->fXStep), column(y - c->fYMin, c->fYStep));
    if (!next) return nullptr;
    c = next;
  }
}

// Returns true only when the point projects into a face as touching. On false the penetration and
// normal may still describe the nearest face tried, or hold 1e10 and a zero normal when there was
// none.
bool TContNRZSCell::GetPenetration(const TVector3& aPoint, double& aPenetration, TVector3& aNormal,
                                   bool aNeedDetermineContactMaterial, std::string& aContactMaterial,
                                   double aMaximumZGap) const {
  aContactMaterial.clear();
  auto none = [&] {
    aPenetration = 1e10;
    aNormal = TVector3(0.0);
    aContactMaterial.clear();
    return false;
  };
  // Nothing under this cell reaches up to the point.
  if (!(aPoint[3] < fMaximumZ + aMaximumZGap)) return none();
  if (UsesSubCells()) {
    const TContNRZSCell* leaf = FindCell(aPoint[1], aPoint[2]);
    if (!leaf) return none();
    // The leaf repeats the height test with its own maximum, which is no higher than this cell's
    // and may reject more.
    return leaf->GetPenetration(aPoint, aPenetration, aNormal, aNeedDetermineContactMaterial, aContactMaterial,
                                aMaximumZGap);
  }
  bool result = false;
  aPenetration = 1e10;
  aNormal = TVector3(0.0);
  const TGraphicElement* best = nullptr;
  for (int32_t j = 0; j < FaceCount(); ++j) {
    const TGraphicElement* E = ElementOf(fOwner, fGEIndices[size_t(j)]);
    if (!E) continue;
    double d = 1e10;
    TVector3 m;
    if (E->PointProjectionInFace(aPoint, fFaceIndices[size_t(j)], d, m)) {
      // Under the face: the deepest face wins (depths are negative below a
      // face), the earlier one at equal depth.
      if (!result || d < aPenetration) {
        result = true;
        aPenetration = d;
        aNormal = m;
        best = E;
      }
    } else if (!result && d < aPenetration) {
      // Until a face is touched: the nearest face seen so far.
      aPenetration = d;
      aNormal = m;
    }
  }
  // best is set only for a touched face, so a near miss reports no material.
  if (aNeedDetermineContactMaterial && best && best->fUseContactMaterial) aContactMaterial = best->fContactMaterial;
  return result;
}

// Takes the slope from the face normal: on a plane with normal m, z changes by -m[1] / m[3] along
// x and -m[2] / m[3] along y. A normal of (-1, 0, 2) gives 0.5 along x and 0 along y.
void TContNRZSCell::GetZandGradientByXY(double aX, double aY, double& aZ, double& adZdX, double& adZdY) const {
  if (UsesSubCells()) {
    // The outputs stay untouched when no leaf covers the point; the data object's method sets them
    // beforehand for this case.
    if (const TContNRZSCell* leaf = FindCell(aX, aY)) leaf->GetZandGradientByXY(aX, aY, aZ, adZdX, adZdY);
    return;
  }
  bool found = false;
  const TVector3 p(aX, aY, 0.0);
  for (int32_t j = 0; j < FaceCount(); ++j) {
    const TGraphicElement* E = ElementOf(fOwner, fGEIndices[size_t(j)]);
    if (!E) continue;
    const int f = fFaceIndices[size_t(j)];
    double z = -1e10;
    bool failed = false;
    try {
      // found is tested first because aZ may still hold the caller's value. At equal height the
      // earlier face stays.
      if (E->GetZByFace(p, f, z) && (!found || z > aZ)) {
        const TVector3 m = E->GetNormalToFace2(f);
        // Dividing by a zero or non-finite vertical part would give meaningless slopes, so such a
        // face is not accepted.
        if (m[3] == 0 || !std::isfinite(m[3])) {
          failed = true;  // a face without a slope over the plane
        } else {
          aZ = z;
          adZdX = -m[1] / m[3];
          adZdY = -m[2] / m[3];
          found = true;
        }
      }
    } catch (const std::exception&) {
      failed = true;
    }
    if (failed) {
      aZ = -1e10;
      adZdX = adZdY = 0;
      found = false;
    }
  }
  if (!found) {
    aZ = -1e10;
    adZdX = adZdY = 0;
  }
}

// Gives 0 when no leaf or face covers the point, so a caller cannot tell that from a surface at
// height 0. GetZandGradientByXY reports -1e10 instead.
double TContNRZSCell::GetZByXY(const TVector3& aPoint) const {
  if (UsesSubCells()) {
    const TContNRZSCell* leaf = FindCell(aPoint[1], aPoint[2]);
    return leaf ? leaf->GetZByXY(aPoint) : 0;
  }
  double result = 0;
  bool found = false;
  for (int32_t j = 0; j < FaceCount(); ++j) {
    const TGraphicElement* E = ElementOf(fOwner, fGEIndices[size_t(j)]);
    if (!E) continue;
    try {
      double z = -1e10;
      // Without found, the starting 0 would hide surfaces below zero: heights -3 and then -1 must
      // give -1.
      if (E->GetZByFace(aPoint, fFaceIndices[size_t(j)], z) && (!found || z > result)) {
        result = z;
        found = true;
      }
    } catch (const std::exception&) {
      result = 0;
    }
  }
  return found ? result : 0;
}

double TContNRZSCell::GetZByXY(const TVector3& aPoint, std::string& aContactMaterial) const {
  if (UsesSubCells()) {
    const TContNRZSCell* leaf = FindCell(aPoint[1], aPoint[2]);
    return leaf ? leaf->GetZByXY(aPoint, aContactMaterial) : 0;
  }
  aContactMaterial.clear();
  double result = 0;
  bool found = false;
  // Remembers which element supplied the height, so the material comes from that face and not from
  // the last one tested.
  const TGraphicElement* winner = nullptr;
  for (int32_t j = 0; j < FaceCount(); ++j) {
    const TGraphicElement* E = ElementOf(fOwner, fGEIndices[size_t(j)]);
    if (!E) continue;
    try {
      double z = -1e10;
      if (E->GetZByFace(aPoint, fFaceIndices[size_t(j)], z) && (!found || z > result)) {
        result = z;
        found = true;
        winner = E;
      }
    } catch (const std::exception&) {
      result = 0;
      winner = nullptr;
    }
  }
  if (winner && winner->fUseContactMaterial) aContactMaterial = winner->fContactMaterial;
  return found ? result : 0;
}

// Layout: pair count, all element indices, all face numbers, sub-cell count, then the sub-cells in
// slot order, each in the same form. A leaf with 3 pairs takes 4 + 24 + 4 = 32 bytes and an empty
// one 8. ReadCell must be changed together with this.
void TContNRZSCell::SaveRegularZToBytes(std::string& Bytes) const {
  PutInt32(Bytes, FaceCount());
  for (int32_t v : fGEIndices) PutInt32(Bytes, v);
  for (int32_t v : fFaceIndices) PutInt32(Bytes, v);
  PutInt32(Bytes, fN);
  for (const auto& c : fCells)
    if (c) c->SaveRegularZToBytes(Bytes);
}

// ---------------------------------------------------------------- reading

// Reads one tree from a stream, never beyond the bytes the stream holds:
// every count is checked against what is left before anything is
// allocated, and nesting is limited to what the builder makes.
class TNRZSReader {
 public:
  TNRZSReader(TStream& S, const TGraphicObject& GO) : fS(S), fGO(GO) {
    const int64_t size = S.Size(), pos = S.Position();
    // If the size or position is unknown the remainder is 0, so the first read fails.
    fLeft = size >= 0 && pos >= 0 && size > pos ? size - pos : 0;
  }

  // On false the cell may be partly filled, so the caller has to discard the whole tree.
  bool ReadCell(TContNRZSCell& C, int Depth) {
    int32_t N = 0;
    if (!ReadInt(N) || N < 0) return false;
    // N pairs and the sub-cell count must still be there.
    if (int64_t(N) * 8 + 4 > fLeft) return false;
    if (N > 0) {
      std::string raw(size_t(N) * 8, '\0');
      if (!ReadBytes(raw.data(), int64_t(raw.size()))) return false;
      const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
      C.fGEIndices.resize(size_t(N));
      C.fFaceIndices.resize(size_t(N));
      for (int32_t j = 0; j < N; ++j) {
        // The element indices come first as a block, then the face numbers: with N = 3, pair 1 has
        // its element at byte 4 and its face at byte 16.
        const int32_t e = GetInt32(b + 4 * size_t(j)), f = GetInt32(b + 4 * (size_t(N) + size_t(j)));
        // A pair must name an existing face of this object.
        const TGraphicElement* E = fGO.GetGE(e);
        if (!E || !E->datelem || !E->datelem->Face(f)) return false;
        C.fGEIndices[size_t(j)] = e;
        C.fFaceIndices[size_t(j)] = f;
      }
    }
    int32_t n = 0;
    // The limit is checked before n * n is formed for the slots and the progress total.
    if (!ReadInt(n) || n < 0 || n > NRZSMaxSubCells) return false;
    if (n == 0) return true;
    // A split cell keeps no pairs; each sub-cell takes at least 8 bytes.
    if (N > 0 || Depth >= NRZSMaxLoadLevel || int64_t(n) * n * 8 > fLeft) return false;
    C.SetSubCellCount(n);
    std::unique_ptr<TAnnouncement> progress;
    // Only the root announces progress, one step per direct sub-cell, so nested cells do not open
    // announcements of their own.
    if (Depth == 0) progress = std::make_unique<TAnnouncement>(Described(1565, &fGO), n * n);
    int done = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        TContNRZSCell* sub = C.MakeSubCell(i, k);
        LoadedCells.fetch_add(1);
        if (!ReadCell(*sub, Depth + 1)) return false;
        if (progress) progress->Step(++done);
      }
    return true;
  }

 private:
  // A stream may deliver fewer bytes than asked, so reading goes on until the count is reached or
  // nothing more comes. Bytes that did arrive are taken off fLeft even on failure.
  bool ReadBytes(void* Buffer, int64_t Count) {
    if (Count > fLeft) return false;
    int64_t got = 0;
    auto* p = static_cast<char*>(Buffer);
    while (got < Count) {
      const int64_t r = fS.Read(p + got, Count - got);
      if (r <= 0) break;
      got += r;
    }
    fLeft -= got;
    return got == Count;
  }
  bool ReadInt(int32_t& v) {
    unsigned char b[4];
    if (!ReadBytes(b, 4)) return false;
    v = GetInt32(b);
    return true;
  }

  TStream& fS;
  const TGraphicObject& fGO;
  int64_t fLeft = 0;
};

// ---------------------------------------------------------------- data object

TContNonRegularZSurfaceData::TContNonRegularZSurfaceData(TGraphicObject* aOwner) : fOwner(aOwner) {}

TContNonRegularZSurfaceData::~TContNonRegularZSurfaceData() { Clear(); }

void TContNonRegularZSurfaceData::Clear() { fRoot.reset(); }

// Joins the XY extents of the elements that report bounds and ignores their heights. Returns false
// with the outputs untouched when there are none.
bool TContNonRegularZSurfaceData::GetOwnerBox(double& aXMin, double& aYMin, double& aXMax, double& aYMax) const {
  if (!fOwner) return false;
  bool any = false;
  for (int32_t e = 0; e < fOwner->GECount(); ++e) {
    const TGraphicElement* E = fOwner->GetGE(e);
    double x0, y0, z0, x1, y1, z1;
    if (!E || !E->GetGabarites(x0, y0, z0, x1, y1, z1)) continue;
    if (!any) {
      aXMin = x0, aYMin = y0, aXMax = x1, aYMax = y1;
      any = true;
    } else {
      aXMin = std::min(aXMin, x0), aYMin = std::min(aYMin, y0);
      aXMax = std::max(aXMax, x1), aYMax = std::max(aYMax, y1);
    }
  }
  return any;
}

void TContNonRegularZSurfaceData::Init() {
  if (!fOwner) return;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const bool box = GetOwnerBox(x0, y0, x1, y1);
  fOwner->InitNRZSData();
  if (box) {
    auto root = std::make_unique<TContNRZSCell>(this, nullptr, x0, x1, y0, y1);
    // Has to exist before the root's Init, since CollectFaces picks it up through the owner. It is
    // released on both the normal and the exception path, because its boxes describe the faces
    // only as they were at this build.
    fBuild = std::make_unique<TBuildData>(*fOwner);
    try {
      root->Init();
    } catch (...) {
      fBuild.reset();
      throw;
    }
    fBuild.reset();
    // The tree is installed only when complete, so an exception during the build leaves no
    // half-filled tree in fRoot.
    fRoot = std::move(root);
  } else {
    // Nothing to cover: no tree.
    fRoot.reset();
  }
  // Cleared also when there was nothing to cover: having no tree is then the finished result.
  fOwner->fNeedRecalcZSurfaces = false;
}

bool TContNonRegularZSurfaceData::GetPenetration(const TVector3& aPoint, double& aPenetration, TVector3& aNormal,
                                                 bool aNeedDetermineContactMaterial, std::string& aContactMaterial,
                                                 double aMaximumZGap) const {
  // Without a tree the answer is the same as for a point that finds no face.
  if (!fRoot) {
    aPenetration = 1e10;
    aNormal = TVector3(0.0);
    aContactMaterial.clear();
    return false;
  }
  return fRoot->GetPenetration(aPoint, aPenetration, aNormal, aNeedDetermineContactMaterial, aContactMaterial,
                               aMaximumZGap);
}

void TContNonRegularZSurfaceData::GetZandGradientByXY(double aX, double aY, double& aZ, double& adZdX,
                                                      double& adZdY) const {
  // Set here because the cell leaves them alone when the point lies outside the tree.
  aZ = -1e10;
  adZdX = adZdY = 0;
  if (fRoot) fRoot->GetZandGradientByXY(aX, aY, aZ, adZdX, adZdY);
}

double TContNonRegularZSurfaceData::GetZByXY(const TVector3& aPoint) const {
  return fRoot ? fRoot->GetZByXY(aPoint) : 0;
}

double TContNonRegularZSurfaceData::GetZByXY(const TVector3& aPoint, std::string& aContactMaterial) const {
  return fRoot ? fRoot->GetZByXY(aPoint, aContactMaterial) : 0;
}

// Writes the same layout as SaveRegularZToBytes, but empties the buffer after each root sub-cell,
// so memory holds one subtree at a time and progress can be shown. Without a tree nothing is
// written.
void TContNonRegularZSurfaceData::SaveRegularZToFile(TStream& aDataFile) const {
  if (!fRoot) return;
  const int32_t n = fRoot->SubCellCount();
  TAnnouncement progress(Described(1564, fOwner), n * n);
  std::string bytes;
  PutInt32(bytes, fRoot->FaceCount());
  for (int32_t v : fRoot->fGEIndices) PutInt32(bytes, v);
  for (int32_t v : fRoot->fFaceIndices) PutInt32(bytes, v);
  PutInt32(bytes, n);
  int done = 0;
  for (const auto& c : fRoot->fCells) {
    if (c) c->SaveRegularZToBytes(bytes);
    aDataFile.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    bytes.clear();
    progress.Step(++done);
  }
  // Needed when the root has no sub-cells: the loop does not run then and the header is still in
  // the buffer.
  if (!bytes.empty()) aDataFile.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// Returns true without reading when there is no owner or no bounds. The stream holds no
// rectangles, so the pairs match the cells only if the owner has the geometry it had when saving.
bool TContNonRegularZSurfaceData::LoadRegularZFromFile(TStream& aDataFile) {
  if (!fOwner) return true;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!GetOwnerBox(x0, y0, x1, y1)) return true;
  auto root = std::make_unique<TContNRZSCell>(this, nullptr, x0, x1, y0, y1);
  LoadedCells.store(0);
  TNRZSReader reader(aDataFile, *fOwner);
  bool ok = false;
  try {
    ok = reader.ReadCell(*root, 0);
  } catch (const EStreamError&) {
    ok = false;
  }
  // Reading goes into a separate root, so a failed load leaves the present tree in place.
  if (!ok) return false;
  fOwner->InitNRZSData();
  fRoot = std::move(root);
  // Maximum heights are not stored, and without this step GetPenetration would have no valid value
  // to reject by.
  fRoot->CalcMaximumZ();
  fOwner->fNeedRecalcZSurfaces = false;
  return true;
}

// Returns false only when the file cannot be opened; an exception during writing goes on to the
// caller.
bool TContNonRegularZSurfaceData::SaveRegularZToFile(const std::string& AFileName) const {
  std::unique_ptr<TFileStream> f;
  try {
    f = std::make_unique<TFileStream>(AFileName, fmCreate);
  } catch (const std::exception&) {
    return false;
  }
  SaveRegularZToFile(*f);
  return true;
}

// False means either that the file could not be opened or that its content was rejected.
bool TContNonRegularZSurfaceData::LoadRegularZFromFile(const std::string& AFileName) {
  std::unique_ptr<TFileStream> f;
  try {
    f = std::make_unique<TFileStream>(AFileName, fmOpenRead);
  } catch (const std::exception&) {
    return false;
  }
  return LoadRegularZFromFile(*f);
}

}  // namespace zq::graphics
