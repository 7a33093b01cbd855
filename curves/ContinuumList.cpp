/*
 * Keeps an owning collection of curves, moves it to and from text, and turns it into sample
 * positions for skins and section properties. Copying and file access pass through the same stream
 * reader and writer, and the reader creates each member with the list's item class before filling
 * it. Sampling walks the members twice, once to count and once to write, and both the skin
 * positions and the section sums start from the rows it makes. Those rows hold parameter
 * coordinates, not points, so they have to be evaluated on the member they belong to.
 */
#include "curves/ContinuumList.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "curves/PlaneGeometry.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::curves {

using numerics::TDoubleArray;
using numerics::TDoubleMatrix;
using numerics::TIntArray;

// Clearing has to happen here: once this body is left, virtual calls no longer reach the Notify
// below, and the members would not be deleted.
TContinuumList::~TContinuumList() { Clear(); }

void TContinuumList::Notify(TCustomContinuum* Item, TListNotification Action) {
  TListOf<TCustomContinuum>::Notify(Item, Action);
  if (Action == lnDeleted) delete Item;
}

void TContinuumList::SetItemType(RCustomContinuum Value) {
  // A null, foreign or uncreatable class leaves the old one in place without an error, which lets
  // AddNew call Create untested.
  if (Value && Value->InheritsFrom(TCustomContinuum::StaticClass()) && Value->Create) FItemType = Value;
}

bool TContinuumList::Symbolic() const {
  return std::any_of(begin(), end(), [](TCustomContinuum* c) { return c && c->Symbolic(); });
}

TCustomContinuum* TContinuumList::AddNew() {
  // The smart pointer keeps the object until the cast has succeeded, so the throw below does not
  // leak it.
  std::unique_ptr<TObject> obj(FItemType->Create(nullptr));
  auto* c = dynamic_cast<TCustomContinuum*>(obj.get());
  if (!c) throw EListError("The continuum class cannot create a continuum");
  obj.release();
  Add(c);
  return c;
}

// Text form ---------------------------------------------------------------------

void TContinuumList::Assign(const TContinuumList& Obj) {
  // The text is complete before this list is cleared, so the source may be this list itself.
  // Members are rebuilt with this list's own ItemType, whatever class they had in Obj.
  TStringStream s;
  Obj.WriteToStream(s, 0);
  s.SetPosition(0);
  ReadFromStream(s, true);
}

void TContinuumList::WriteToStream(TStringStream& Stream, int Spaces) const {
  for (TCustomContinuum* c : *this)
    if (c) c->WriteToStream(Stream, Spaces);
}

std::string TContinuumList::WriteToString(int Spaces) const {
  TStringStream s;
  WriteToStream(s, Spaces);
  return s.DataString();
}

bool TContinuumList::WriteToFile(const std::string& FileName) const {
  try {
    TStringStream s;
    WriteToStream(s, 0);
    WriteFileAtomic(FileName, s.DataString());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TContinuumList::ReadFromStream(TStream& Stream, bool ClearBefore) {
  if (ClearBefore) Clear();
  if (Stream.Position() >= Stream.Size()) return false;
  do {
    const int64_t before = Stream.Position();
    TCustomContinuum* c = AddNew();
    // The member is already in the list when it is read; on failure Remove takes it out, and
    // through Notify deletes it.
    if (!c->ReadFromStream(Stream)) {
      Remove(c);
      return false;
    }
    // A member always takes at least its first node from the text.
    if (Stream.Position() <= before) break;
  } while (Stream.Position() < Stream.Size());
  return true;
}

bool TContinuumList::ReadFromString(const std::string& S) {
  std::string t = Trim(S);
  if (!t.empty() && t.front() == '{') t.front() = ' ';
  if (!t.empty() && t.back() == '}') t.back() = ' ';
  TStringStream s(std::move(t));
  return ReadFromStream(s, true);
}

bool TContinuumList::ReadFromFile(const std::string& FileName) {
  try {
    TFileStream s(FileName, fmOpenRead);
    return ReadFromStream(s, true);
  } catch (const std::exception&) {
    return false;
  }
}

// Family ----------------------------------------------------------------------------

double TContinuumList::GetInterpolatedValue(double aFloatIndex, double aX) {
  const int n = Count();
  auto y = [&](int k) { return Get(k)->Derivation_dYdX(0, aX); };
  // For n = 3, index -0.5 gives half of the first curve and index 5 gives 6 / 3 = twice the last.
  // At 0 and n - 1 both rules meet the linear part without a jump.
  if (aFloatIndex < 0) return y(0) * (aFloatIndex + 1);
  if (aFloatIndex > n - 1) return y(n - 1) * (aFloatIndex + 1) / n;
  const int i = int(aFloatIndex);
  const int j = i + 1 < n - 1 ? i + 1 : n - 1;
  const double yi = y(i);
  return yi + (y(j) - yi) * (aFloatIndex - i);
}

// Sampling --------------------------------------------------------------------------

namespace {

// The turning of a curved segment: its curvature integrated over the
// segment's parameter range without 1 % at each end, by 10 samples.
double SegmentWeight(TCurve* c) {
  const double s1 = c->Par1(), s2 = c->Par2();
  const double e = (s2 - s1) * 0.01;
  const double f = (s2 - e) - (s1 + e);
  double w = 0;
  for (int i = 1; i <= 10; ++i) {
    const double t = s1 + e + (i - 1) * f / 10;
    double dx = 0, dy = 0, ddx = 0, ddy = 0;
    c->GetDerivation(1, t, dx, dy);
    c->GetDerivation(2, t, ddx, ddy);
    double g = std::pow(dx * dx + dy * dy, 1.5);
    // Where the first derivative vanishes the numerator is 0 too, so 1 avoids 0 / 0 and the sample
    // adds nothing.
    if (g == 0) g = 1;
    // With arc length as the parameter, an arc of radius 10 and length 5 gives 0.1 * 4.9 = 0.49.
    w += std::fabs((dx * ddy - ddx * dy) / g) * f / 10;
  }
  return w;
}

struct TWeightedRun {
  double Start = 0, End = 0, Weight = 0;
};

// The start of a member's parameter coordinates.
double FirstParameter(TCustomContinuum& C) { return C.Get(1)->Par1(); }

}  // namespace

// Both passes walk the segments through the same branches, so the runs stored by the first are met
// in the same order by the second; a change to one needs the same change in the other.
void TContinuumList::OptimizePoints(int Required, TIntArray& Index, TDoubleMatrix& Points) {
  const int n = Count();
  std::vector<std::vector<TWeightedRun>> Runs(static_cast<size_t>(n));
  int fixed = 0;
  double W = 0;
  // First pass: fixed points and weighted runs of every member.
  for (int m = 0; m < n; ++m) {
    TCustomContinuum& C = *Get(m);
    if (C.Count() < 2) continue;
    if (C.Modified()) C.Refresh();
    auto& runs = Runs[size_t(m)];
    double a = FirstParameter(C);
    bool open = false;
    auto CloseRun = [&]() {
      if (!open) return;
      runs.back().End = a;
      W += runs.back().Weight;
      open = false;
    };
    for (int k = 1; k < C.Count(); ++k) {
      TCurve* c = C.Get(k);
      const bool Corner = !C.Get(k - 1)->Smooth();
      if (c->Is<TLine>()) {
        CloseRun();
        ++fixed;
        // Two lines in a row count as a corner even at a smooth node. A closed square of four
        // lines thus gets 1 + 3 * 2 + 1 = 8 fixed points, two for each side.
        if (k > 1 && (Corner || C.Get(k - 1)->Is<TLine>())) ++fixed;
      } else {
        const double w = SegmentWeight(c);
        if (open) runs.back().Weight += w;
        if (!Corner) {
          if (!open) {
            runs.push_back({a, a, w});
            open = true;
            ++fixed;
          }
        } else {
          CloseRun();
          fixed += 2;
          runs.push_back({a, a, 0});
          open = true;
        }
      }
      a += c->Par2() - c->Par1();
    }
    CloseRun();
    ++fixed;
  }

  // The fixed points of all members share this budget, so extra is never negative; Required = 0
  // asks for the fixed points alone.
  Required = std::max(Required, fixed);
  const int extra = Required - fixed;
  Points.assign(size_t(n), TDoubleArray(size_t(Required), 0.0));
  Index.assign(size_t(n), 0);
  // Second pass: the values of every member, corners twice.
  for (int m = 0; m < n; ++m) {
    TCustomContinuum& C = *Get(m);
    if (C.Count() < 2) continue;
    TDoubleArray& row = Points[size_t(m)];
    int count = 0;
    auto Append = [&](double v) {
      // Rounding run by run can overshoot: 3 extra values over two equal runs are 1.5 each,
      // rounded to 2 and 2. The bound keeps the row from being overrun.
      if (count < Required) row[size_t(count++)] = v;
    };
    size_t run = 0;
    bool open = false;
    auto Spread = [&]() {
      if (!open) return;
      // Taken before the return below, so that the run index advances even when nothing is spread.
      const TWeightedRun& r = Runs[size_t(m)][run++];
      open = false;
      if (W == 0) return;
      const int k = int(std::nearbyint(r.Weight * extra / W));
      // The ends are fixed points already, so only inner places are filled: k = 4 from 0 to 10
      // gives 2, 4, 6, 8.
      for (int i = 1; i <= k; ++i) Append(r.Start + i * (r.End - r.Start) / (k + 1));
    };
    double a = FirstParameter(C);
    for (int k = 1; k < C.Count(); ++k) {
      TCurve* c = C.Get(k);
      const bool Corner = !C.Get(k - 1)->Smooth();
      if (c->Is<TLine>()) {
        Spread();
        if (k > 1 && (Corner || C.Get(k - 1)->Is<TLine>())) Append(a);
        Append(a);
      } else if (!Corner) {
        if (!open) {
          Append(a);
          open = true;
        }
      } else {
        Spread();
        Append(a);
        Append(a);
        open = true;
      }
      a += c->Par2() - c->Par1();
    }
    Spread();
    Append(a);
    Index[size_t(m)] = count;
  }
}

int TContinuumList::GetPointsToSkin(int Required, TDoubleMatrix& MPoints, bool& Smoothing) {
  const int n = Count();
  Smoothing = false;
  for (int m = 0; m < n && !Smoothing; ++m) {
    TCustomContinuum& C = *Get(m);
    if (C.Count() != Get(0)->Count()) Smoothing = true;
    for (int k = 1; k < C.Count() && !Smoothing; ++k)
      if (!C.Get(k)->Is<TLine>()) Smoothing = true;
  }
  TIntArray Index;
  TDoubleMatrix Rows;
  OptimizePoints(0, Index, Rows);
  if (!Smoothing) {
    // Members with the same count c >= 2 and only lines all have 2c - 2 fixed points, so the rows
    // match and Index[0] speaks for each of them.
    for (int m = 0; m < n; ++m) Rows[size_t(m)].resize(size_t(Index[size_t(m)]));
    MPoints = std::move(Rows);
    return n > 0 ? Index[0] : 0;
  }
  // Positions as fractions of each member's parameter length, gathered and
  // sorted; values within 5 % of their predecessor are dropped.
  TDoubleArray Lengths(size_t(n), 0.0);
  TDoubleArray All;
  for (int m = 0; m < n; ++m) {
    const int count = Index[size_t(m)];
    if (count <= 0) continue;
    const TDoubleArray& row = Rows[size_t(m)];
    const double d = row[size_t(count - 1)];
    Lengths[size_t(m)] = d;
    for (int i = 0; i < count; ++i) All.push_back(d != 0 ? row[size_t(i)] / d : row[size_t(i)]);
  }
  std::sort(All.begin(), All.end());
  for (size_t i = All.size(); i-- > 1;)
    if (numerics::RelativeDifference(All[i], All[i - 1]) < 0.05) All.erase(All.begin() + std::ptrdiff_t(i));
  // Further positions spread between neighbours in proportion to their gap.
  const int length = int(All.size());
  Required = std::max(Required, length);
  const int extra = Required - length;
  for (size_t i = All.size(); i-- > 1;) {
    const double c = All[i - 1], d = All[i];
    // Gaps are fractions of the whole length: for 0, 0.5, 1 and extra = 4 each gap gets 2 values,
    // at a third and two thirds of it.
    const int k = int(std::nearbyint((d - c) * extra));
    TDoubleArray inserted;
    for (int j = 1; j <= k; ++j) inserted.push_back(c + j * (d - c) / (k + 1));
    All.insert(All.begin() + std::ptrdiff_t(i), inserted.begin(), inserted.end());
  }
  MPoints.assign(size_t(n), TDoubleArray(All.size(), 0.0));
  for (int m = 0; m < n; ++m)
    for (size_t i = 0; i < All.size(); ++i) MPoints[size_t(m)][i] = All[i] * Lengths[size_t(m)];
  return int(All.size());
}

bool TContinuumList::SectionParameters(int Points, double& F, double& Jx0, double& Jy0, double& Jxy0) {
  TIntArray Index;
  TDoubleMatrix Rows;
  OptimizePoints(Points, Index, Rows);
  const int n = Count();
  std::vector<TDoubleArray> Xs(static_cast<size_t>(n)), Ys(static_cast<size_t>(n));
  TIntArray Counts(size_t(n), 0);
  for (int m = 0; m < n; ++m) {
    const int count = Index[size_t(m)];
    Counts[size_t(m)] = count;
    Xs[size_t(m)].resize(size_t(count));
    Ys[size_t(m)].resize(size_t(count));
    for (int i = 0; i < count; ++i)
      Get(m)->Derivations(0, Rows[size_t(m)][size_t(i)], Xs[size_t(m)][size_t(i)], Ys[size_t(m)][size_t(i)]);
  }
  std::vector<const double*> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
  for (int m = 0; m < n; ++m) {
    px[size_t(m)] = Xs[size_t(m)].data();
    py[size_t(m)] = Ys[size_t(m)].data();
  }
  const TIntArray Flags = ContourNestingFlags(Counts, px, py);
  F = Jx0 = Jy0 = Jxy0 = 0;
  for (int m = 0; m < n; ++m) {
    const int count = Counts[size_t(m)];
    if (count <= 0) continue;
    const TDoubleArray& X = Xs[size_t(m)];
    const TDoubleArray& Y = Ys[size_t(m)];
    double f = 0, sx = 0, sy = 0, jx = 0, jy = 0, jxy = 0;
    for (int i = 0; i < count; ++i) {
      const int j = (i + 1) % count;
      AddEdgeSectionProps(X[size_t(i)], Y[size_t(i)], X[size_t(j)], Y[size_t(j)], f, sx, sy, jx, jy, jxy);
    }
    // Flag 0 adds the contour's sums, any other flag subtracts them.
    const double sign = Flags[size_t(m)] == 0 ? 1 : -1;
    F += sign * f;
    Jx0 += sign * jx;
    Jy0 += sign * jy;
    Jxy0 += sign * jxy;
  }
  return true;
}

}  // namespace zq::curves
