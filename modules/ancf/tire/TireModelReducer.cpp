/*
 * Splits the ring of a tire's sections into a full and a reduced region and condenses the reduced
 * one onto its interface nodes and the rim. SetCurrentAlphaR builds the regions and the coordinate
 * range of the reduced block, which GetTireStaticModes needs to solve for the static modes.
 * GetReducedMatrices then projects stiffness, mass, weight and preload with those modes in frame
 * r, the rim's frame turned by the current angle. DoTireReductionForAngularVelocity subtracts
 * those base matrices, so it has to come after them; PredictedKin_in adds its result back for a
 * given spin.
 */
#include "modules/ancf/tire/TireModelReducer.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "model/data/DataItems.h"
#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "numerics/DoHolets.h"
#include "platform/rtl/Format.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/SimBody.h"

namespace zq::modules::ancf {

namespace {

constexpr double TwoPi = 6.283185307179586;
// Stands on the diagonal of a held coordinate whose row and column are otherwise cleared. With a
// zero right-hand side that row reads Penalty * x = 0, so the coordinate comes out as zero and its
// neighbours are not stiffened.
constexpr double Penalty = 1e10;
// Entries of the stiffness at most this large lie outside the profile.
constexpr double ProfileZero = 1e-8;

// The remainder of a negative number is negative in C++, hence the correction: with 60 sections,
// -5 becomes 55 and 65 becomes 5.
int Wrap(int k, int NAlpha) {
  if (NAlpha <= 0) return 0;
  k %= NAlpha;
  return k < 0 ? k + NAlpha : k;
}

}  // namespace

// In the default rounding mode ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The
// result follows the floating-point rounding mode in force.
int RoundHalfEven(double x) { return int(std::nearbyint(x)); }

// With 60 sections of 6 degrees each, 30 degrees gives 5 sections. An angle below half a section
// still gives 1, so neither side of the full region vanishes.
int SectionsForAngle(double Alpha, int NAlpha) {
  const double b = TwoPi / std::max(NAlpha, 1);
  return std::max(1, RoundHalfEven(Alpha / b));
}

// Example with 60 sections, 30 degrees on both sides and centre 0: F = R = 5, the full region is
// sections 55 to 59 and 0 to 5, the reduced one 5 to 55. The two border sections, 5 and 55, stand
// in both lists; that is where the regions join.
TTireRegions BuildTireRegions(const TTireRegionLayout& L, double Alpha, bool CentreOnSectionZero) {
  TTireRegions r;
  const int na = std::max(L.NAlpha, 1), ns = std::max(L.NS, 1), nint = std::max(L.NInt, 0);
  const double b = TwoPi / na;
  r.NSectionsFront = SectionsForAngle(L.AlphaStart, na);
  r.NSectionsRear = SectionsForAngle(L.AlphaEnd, na);
  const int F = r.NSectionsFront, R = r.NSectionsRear;
  int c = CentreOnSectionZero ? 0 : RoundHalfEven(Alpha / b);
  c = Wrap(c, na);
  r.Centre = c;
  r.inSectionFront = Wrap(c + F, na);
  r.inSectionRear = Wrap(c - R, na);
  r.inSections.assign(size_t(nint + 2), 0);
  r.inSections.front() = r.inSectionFront;
  r.inSections.back() = r.inSectionRear;
  for (int i = 0; i <= F + R; ++i) r.eSectionIndex.push_back(Wrap(c + i - R, na));
  // The internal interface sections divide the reduced arc evenly. In the example above one such
  // section gives f = 150 degrees, 25 sections past the front border, so section 30. They are
  // appended behind the F + R + 1 sections of the full region, and SetCurrentAlphaR relies on that
  // order when it loops over the contiguous part alone.
  const double f = (TwoPi - (L.AlphaStart + L.AlphaEnd)) / (nint + 1);
  for (int i = 1; i <= nint; ++i) {
    const int k = Wrap(c + F + RoundHalfEven(i * f / b), na);
    r.eSectionIndex.push_back(k);
    r.inSections[size_t(i)] = k;
  }
  for (int i = 0; i < na - F - R + 1; ++i) r.rSectionIndex.push_back(Wrap(c + F + i, na));
  // Nodes are numbered section by section, ns + 1 to a section. The full and interface lists take
  // j from 1 to ns - 1 and so leave out both edge nodes; the reduced list takes them too and lets
  // Bound decide whether they are fixed.
  const auto node = [ns](int k, int j) { return k * (ns + 1) + j; };
  for (int k : r.eSectionIndex)
    for (int j = 1; j < ns; ++j) r.fullNodes.push_back(node(k, j));
  for (int k : r.rSectionIndex)
    for (int j = 0; j <= ns; ++j) {
      const int n = node(k, j);
      (L.Bound && L.Bound(n) ? r.rFixNodes : r.rNodes).push_back(n);
    }
  for (int k : r.inSections)
    for (int j = 1; j < ns; ++j) r.inNodes.push_back(node(k, j));
  for (int i = 0; i < int(r.rNodes.size()); ++i)
    if (std::find(r.inNodes.begin(), r.inNodes.end(), r.rNodes[size_t(i)]) == r.inNodes.end()) {
      r.ReducedNodes.push_back(r.rNodes[size_t(i)]);
      r.ReducedNodeIndices.push_back(i);
    }
  // The place of an interface node within rNodes is also its block row in the modes; -1 marks a
  // node that Bound has put among the fixed ones.
  for (int n : r.inNodes) {
    const auto it = std::find(r.rNodes.begin(), r.rNodes.end(), n);
    r.InNodePlaces.push_back(it == r.rNodes.end() ? -1 : int(it - r.rNodes.begin()));
  }
  return r;
}

// K is a dense row-major n by n matrix, of which the lower triangle alone is read.
bool ComputeStaticModes(int n, const std::vector<double>& K, const std::vector<int>& Ci, bool OneFactorisation,
                        std::vector<double>& Modes, const std::function<void(double)>& Progress) {
  return ComputeStaticModes(
      n, [&K, n](int i, int j) { return K[size_t(i) * size_t(n) + size_t(j)]; }, Ci, OneFactorisation, Modes, Progress);
}

namespace {

// A symmetric profile matrix in packed rows: row i holds columns First[i] ..
// Last[i] (1-based), and its 1-based row pointer reaches exactly them, as
// the profile LU solver reads them.
struct TPackedProfile {
  int n = 0;
  std::vector<int32_t> First, Last;
  std::vector<size_t> Offset;
  std::vector<double> Values;
  std::vector<numerics::VectRPtr> Rows;
  // The row pointers hold addresses inside Values, so they have to be set again after a copy and
  // before the matrix goes to the solver. The shift by First - 1 makes 1-based column First[i]
  // land on the row's first stored value.
  void Point() {
    Rows.resize(size_t(n));
    for (int i = 0; i < n; ++i)
      Rows[size_t(i)] = numerics::VectRPtr(Values.data() + Offset[size_t(i)] - size_t(First[size_t(i)] - 1));
  }
  // Element (i, j), 0-based; 0 outside the profile.
  double At(int i, int j) const {
    if (j + 1 < First[size_t(i)] || j + 1 > Last[size_t(i)]) return 0.0;
    return Values[Offset[size_t(i)] + size_t(j + 1 - First[size_t(i)])];
  }
  bool In(int i, int j) const { return j + 1 >= First[size_t(i)] && j + 1 <= Last[size_t(i)]; }
  // Inside the profile only.
  double& Ref(int i, int j) { return Values[Offset[size_t(i)] + size_t(j + 1 - First[size_t(i)])]; }
  numerics::MatrRPtr M() { return numerics::MatrRPtr(Rows.data()); }
};

}  // namespace

// Mode i is the shape with interface coordinate Ci[i] at 1, the other interface coordinates at 0
// and no force on the free ones. For the 3 by 3 matrix with 2 on the diagonal and -1 beside it and
// Ci = {1, 3}, the free row gives 2 x - 1 = 0, so the first mode is (1, 0.5, 0). Ci is 1-based and
// must lie within 1..n, which is not checked. Mode i fills n consecutive values from i * n; on
// failure the modes not reached stay zero.
bool ComputeStaticModes(int n, const std::function<double(int, int)>& Lower, const std::vector<int>& Ci,
                        bool OneFactorisation, std::vector<double>& Modes, const std::function<void(double)>& Progress) {
  const int m = int(Ci.size());
  Modes.assign(size_t(m) * size_t(std::max(n, 0)), 0.0);
  if (n <= 0 || m == 0) return true;
  // The profile of the block as it stands, before the interface rows are
  // held, so that every solve shares it: the first entry of each row of
  // the lower triangle larger than the zero value; the columns mirror it.
  TPackedProfile P0;
  P0.n = n;
  P0.First.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    int j = 0;
    while (j < i && std::fabs(Lower(i, j)) <= ProfileZero) ++j;
    P0.First[size_t(i)] = j + 1;
  }
  P0.Last.resize(static_cast<size_t>(n));
  // For the 3 by 3 example First is 1, 1, 2 and Last becomes 2, 3, 3, which makes 7 stored values.
  // A row has to reach as far right as the last row below it that starts at or before its column.
  for (int i = 0; i < n; ++i) P0.Last[size_t(i)] = i + 1;
  for (int l = 0; l < n; ++l)
    for (int i = P0.First[size_t(l)] - 1; i < l; ++i) P0.Last[size_t(i)] = std::max(P0.Last[size_t(i)], l + 1);
  P0.Offset.resize(static_cast<size_t>(n));
  size_t total = 0;
  for (int i = 0; i < n; ++i) {
    P0.Offset[size_t(i)] = total;
    total += size_t(P0.Last[size_t(i)] - P0.First[size_t(i)] + 1);
  }
  // A row's range can include columns whose own profile starts further down. Those positions are
  // not written by the loop below and have to be zero from the start.
  P0.Values.assign(total, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = P0.First[size_t(i)] - 1; j <= i; ++j) {
      const double v = Lower(i, j);
      P0.Ref(i, j) = v;
      P0.Ref(j, i) = v;
    }
  std::vector<char> held(size_t(n), 0);
  for (int c : Ci) held[size_t(c - 1)] = 1;
  // The held block: interface rows and columns cleared, the penalty on
  // their diagonal.
  TPackedProfile P = P0;
  // P0 keeps the original values, because both ways of solving still need the interface columns
  // that are cleared here.
  for (int i = 0; i < n; ++i)
    for (int j = P.First[size_t(i)] - 1; j < P.Last[size_t(i)]; ++j)
      if (held[size_t(i)] || held[size_t(j)]) P.Ref(i, j) = i == j ? Penalty : 0.0;
  numerics::VectIPtr rs(P0.First.data()), cs(P0.First.data()), re(P0.Last.data());
  std::vector<double> x(static_cast<size_t>(n));
  numerics::Vec3RPtr B{{numerics::VectRPtr(x.data()), numerics::VectRPtr(), numerics::VectRPtr()}};
  int status = 0;
  // With the interface coordinates held in the same way for the whole set, one factorisation
  // serves the m right-hand sides. Column ci of the original block, moved to the right with its
  // sign changed, becomes the load on the free coordinates.
  if (OneFactorisation) {
    TPackedProfile W = P;
    W.Point();
    numerics::ProfileLUDecompose(W.M(), n, status, rs, cs);
    if (status != 0) return false;
    for (int i = 0; i < m; ++i) {
      const int ci = Ci[size_t(i)] - 1;
      // The other coordinates' response to a unit displacement of ci.
      for (int r = 0; r < n; ++r) x[size_t(r)] = held[size_t(r)] ? 0.0 : -P0.At(r, ci);
      numerics::ProfileLUSolve(W.M(), B, n, 1, status, rs, cs, re, false, false);
      // The solve leaves the held coordinates at zero, so the unit displacement that defines the
      // mode is put in afterwards.
      x[size_t(ci)] = 1;
      std::copy(x.begin(), x.end(), Modes.begin() + ptrdiff_t(size_t(i) * n));
      if (Progress) Progress(double(i + 1) / m);
    }
    return true;
  }
  // Here the row and column of ci are released while the other interface coordinates stay held,
  // and a unit force is applied at ci. In the 3 by 3 example this gives (2/3, 1/3, 0), which
  // divided by 2/3 is again (1, 0.5, 0). The matrix differs from mode to mode, so a fresh copy of
  // P is taken in each pass.
  for (int i = 0; i < m; ++i) {
    const int ci = Ci[size_t(i)] - 1;
    TPackedProfile W = P;
    W.Point();
    for (int r = P0.First[size_t(ci)] - 1; r < P0.Last[size_t(ci)]; ++r) {
      // Row ci's range holds rows whose own profile starts past ci.
      if (held[size_t(r)] || !W.In(r, ci)) continue;
      W.Ref(r, ci) = P0.At(r, ci);
      W.Ref(ci, r) = P0.At(ci, r);
    }
    W.Ref(ci, ci) = P0.At(ci, ci);
    std::fill(x.begin(), x.end(), 0.0);
    x[size_t(ci)] = 1;
    numerics::ProfileLUSolve(W.M(), B, n, 1, status, rs, cs, re, false, true);
    // The test for zero guards the division below: a coordinate that does not move under its own
    // unit force cannot be scaled to 1. Modes finished before the failure remain in Modes.
    if (status != 0 || x[size_t(ci)] == 0) return false;
    const double d = x[size_t(ci)];
    for (double& v : x) v /= d;
    std::copy(x.begin(), x.end(), Modes.begin() + ptrdiff_t(size_t(i) * n));
    if (Progress) Progress(double(i + 1) / m);
  }
  return true;
}

// ------------------------------------------------------------------ reducer

TTireModelReducer::TTireModelReducer(TANCFTire* aTire) : model::TCustomDataSet(nullptr), Tire(aTire) {
  SetNReal(5);
  AddSkippedParameter("rt_n_alpha");
  // The index is the 0-based start of a node's six coordinates, which are therefore index + 1 to
  // index + 6. A value of -1 marks a node without coordinates of its own, and Layout reads it as
  // bound when there is no tire; this default then gives -1 for any node.
  NodeCoordIndex = [this](int n) {
    if (!Tire || n < 0 || n >= int(Tire->Nodes.size())) return -1;
    const TANCFNode& node = Tire->Nodes[size_t(n)];
    return node.RigidBody ? -1 : node.CoordIndex;
  };
}

TTireModelReducer::~TTireModelReducer() { ClearDMatrices(); }

// The angles are kept in degrees here and turned into radians by AlphaStart and AlphaEnd, so the
// default of 30 is used as about 0.5236.
void TTireModelReducer::InitData(int Index, model::TCustomData* Item) {
  if (!dynamic_cast<model::TRealData*>(Item)) return;
  struct TRow {
    const char* Name;
    const char* Key;
    double Default;
  };
  static const TRow rows[] = {{"Alpha start (degrees)", "rt_alpha_start", 30},
                              {"Alpha end (degrees)", "rt_alpha_end", 30},
                              {"N internal interface sections", "rt_n_internal", 0},
                              {"Dynamic mode count", "rt_n_dynamic", 0},
                              {"Presssure (bar)", "rt_pressure", 2.5}};
  if (Index < 0 || Index >= 5) return;
  Item->DisplayName = rows[Index].Name;
  Item->SaveName = rows[Index].Key;
  Item->SetValue(rows[Index].Default);
}

double TTireModelReducer::AlphaStart() { return Real(rtpAlphaStart) * TwoPi / 360; }
double TTireModelReducer::AlphaEnd() { return Real(rtpAlphaEnd) * TwoPi / 360; }
int TTireModelReducer::NAlpha() const { return Tire ? Tire->NAlpha : OwnNAlpha; }
int TTireModelReducer::NS() const { return Tire ? Tire->NS : OwnNS; }
// The parameter is stored as a real, so it is rounded, and the sign is dropped so that the count
// cannot be negative: -2 counts as 2.
int TTireModelReducer::NInternalInSections() { return std::abs(RoundHalfEven(Real(rtpNInternal))); }
// The two border sections are added to the internal ones, and the two edge nodes of a section do
// not count. With NS = 8 and no internal section this is 7 * 2 = 14 nodes and so 84 static modes.
int TTireModelReducer::INodeCount() { return (Layout().NS - 1) * (NInternalInSections() + 2); }
int TTireModelReducer::StaticModeCount() { return 6 * INodeCount(); }

TTireModelMode TTireModelReducer::TireModelMode() const { return Tire ? Tire->TireModelMode() : tmmFullSimulation; }

void TTireModelReducer::SetTireModelMode(TTireModelMode Value) {
  if (Tire && Value != Tire->TireModelMode()) Tire->SetTireModelMode(Value);
}

double TTireModelReducer::ReducedMass() const {
  double m = 0;
  if (!Tire) return 0;
  for (int e : rElements) {
    const TANCFElementTemplate* t = Tire->Elements[size_t(e)]->ETemplate();
    if (t) m += t->Mass;
  }
  return m;
}

// The Bound function captures the tire or this reducer by pointer, so a layout must not outlive
// them.
TTireRegionLayout TTireModelReducer::Layout() {
  TTireRegionLayout l;
  l.NAlpha = Tire ? Tire->NAlpha : OwnNAlpha;
  l.NS = Tire ? Tire->NS : OwnNS;
  l.NInt = NInternalInSections();
  l.AlphaStart = AlphaStart();
  l.AlphaEnd = AlphaEnd();
  if (Tire)
    l.Bound = [t = Tire](int n) { return n >= 0 && n < int(t->Nodes.size()) && t->Nodes[size_t(n)].RigidBody; };
  else
    l.Bound = [this](int n) { return NodeCoordIndex && NodeCoordIndex(n) < 0; };
  return l;
}

int TTireModelReducer::CoordinateShift() const {
  if (Tire && Tire->Owner && Tire->Owner->Subsystem) return Tire->Owner->Subsystem->SizeShift;
  return ExplicitCoordinateShift;
}

// Rebuilds the regions when the angle has moved by more than 1e-5 rad and otherwise does nothing.
// A change of the tire's mode at an unchanged angle does not start a rebuild by itself, although
// the node and element switches and the coordinate ranges below depend on the mode.
void TTireModelReducer::SetCurrentAlphaR(double Alpha) {
  if (std::fabs(fCurrentAlphaR - Alpha) > 1e-5) {
    const TTireModelMode mode = TireModelMode();
    // The switches are worked out afresh for the new angle. Without this reset, nodes put to sleep
    // for the previous angle would stay inactive and their elements would be sorted into the wrong
    // region.
    if (Tire) {
      for (auto& e : Tire->Elements) e->SetEnabled(true);
      for (TANCFNode& n : Tire->Nodes) n.SetActive(true);
      Tire->RimBody->Enabled = true;
    }
    fCurrentAlphaR = Alpha;
    const TTireRegionLayout l = Layout();
    Regions = BuildTireRegions(l, Alpha, mode == tmmReductionProcess);
    NSectionsFront = Regions.NSectionsFront;
    NSectionsRear = Regions.NSectionsRear;
    InFullCoorIndices.assign(size_t(6 * Regions.inNodes.size()), 0);
    for (size_t i = 0; i < Regions.inNodes.size(); ++i)
      for (int c = 1; c <= 6; ++c) InFullCoorIndices[6 * i + size_t(c - 1)] = NodeCoordIndex(Regions.inNodes[i]) + c;
    const auto isInterface = [this](int n) {
      return std::find(Regions.inNodes.begin(), Regions.inNodes.end(), n) != Regions.inNodes.end();
    };
    const int ns = std::max(l.NS, 1);
    // The block to condense is addressed as one range, from the first coordinate of the first free
    // reduced node to the sixth of the last. That is why the regions are centred on section 0 in
    // this mode: the reduced sections then run upwards, 5 to 55 in the example, and do not wrap
    // past the last section. It also assumes coordinates numbered in node order without gaps.
    if (mode == tmmReductionProcess && !Regions.rNodes.empty()) {
      const int shift = CoordinateShift();
      GlobalCoorStart = shift + NodeCoordIndex(Regions.rNodes.front()) + 1;
      GlobalCoorEnd = shift + NodeCoordIndex(Regions.rNodes.back()) + 6;
      // Puts to sleep the nodes strictly inside the full region. The loop leaves out the first and
      // last section, which are the interface borders, and stops before the appended internal
      // sections.
      if (Tire)
        for (size_t i = 1; i + 1 < size_t(Regions.NSectionsFront + Regions.NSectionsRear + 1); ++i)
          for (int j = 1; j < ns; ++j) {
            const int n = Regions.eSectionIndex[i] * (ns + 1) + j;
            if (!isInterface(n)) Tire->Nodes[size_t(n)].SetActive(false);
          }
    } else if (mode == tmmReducedSimulation) {
      // The two ranges follow the order of fullNodes: the rear border comes first, the front
      // border and the internal interface sections last. With NS = 8, F = R = 5 and no internal
      // section there are 77 nodes and 462 coordinates, and the interface has 1 to 42 and 421 to
      // 462.
      const int full = int(Regions.fullNodes.size());
      inCoordStart1 = 1;
      inCoordEnd1 = 6 * ns - 6;
      inCoordStart2 = 6 * full + 6 * ns - 6 * int(Regions.inNodes.size()) - 5;
      inCoordEnd2 = 6 * full;
      if (Tire)
        for (size_t i = 1; i + 1 < Regions.rSectionIndex.size(); ++i)
          for (int j = 1; j < ns; ++j) {
            const int n = Regions.rSectionIndex[i] * (ns + 1) + j;
            if (!isInterface(n)) Tire->Nodes[size_t(n)].SetActive(false);
          }
    }
    // An element is on when none of its nodes is asleep. The reduced region is then the set left
    // on during the reduction process but the set switched off in reduced simulation, so both
    // branches collect the same kind of elements. In full simulation the list stays empty.
    rElements.clear();
    if (Tire)
      for (int e = 0; e < int(Tire->Elements.size()); ++e) {
        TCustomANCFElement& el = *Tire->Elements[size_t(e)];
        el.SetEnabled(true);
        bool active = true;
        for (const TANCFNode* n : el.ENodes) active = active && (!n || n->Active);
        if (!active) el.SetEnabled(false);
        if (mode == tmmReductionProcess && el.Enabled()) rElements.push_back(e);
        if (mode == tmmReducedSimulation && !el.Enabled()) rElements.push_back(e);
      }
    if (mode == tmmReducedSimulation) NumberReducedCoordinates();
  }
}

// Returns true without touching aModes when there is nothing to solve or no stiffness is given.
// The parameters must be those with which SetCurrentAlphaR last built the regions, since the mode
// count comes from the parameters while the interface coordinates come from the stored regions.
bool TTireModelReducer::GetTireStaticModes(const TMatrixAccess& aK, std::vector<double>& aModes,
                                           const std::function<void(double)>& Progress, bool OneFactorisation) {
  if (StaticModeCount() + NInternalInSections() == 0 || !aK) return true;
  const int n = ModeLength();
  if (n <= 0) return false;
  const int shift = CoordinateShift();
  // Converts to 1-based places within the block. With a shift of 100 and GlobalCoorStart = 137,
  // interface coordinate 43 becomes 43 + 100 - 137 + 1 = 7.
  InerfaceCoordIndices.assign(InFullCoorIndices.size(), 0);
  for (size_t i = 0; i < InFullCoorIndices.size(); ++i)
    InerfaceCoordIndices[i] = InFullCoorIndices[i] + shift - GlobalCoorStart + 1;
  std::vector<double> modes;
  const int g0 = GlobalCoorStart;
  const bool ok = ComputeStaticModes(
      n, [&aK, g0](int i, int j) { return aK(g0 + i, g0 + j); }, InerfaceCoordIndices, OneFactorisation, modes,
      Progress);
  // Room is left behind the static modes for one more row per internal interface section. Nothing
  // is solved for those rows here, and they stay zero.
  OldModesCount = StaticModeCount() + NInternalInSections();
  aModes.assign(size_t(OldModesCount) * size_t(n), 0.0);
  std::copy(modes.begin(), modes.end(), aModes.begin());
  FullMode.assign(size_t(std::max(GSize, 0)), 0.0);
  IsReady = ok;
  return ok;
}

void TTireModelReducer::CondenseStiffness(const TMatrixAccess& aK, const std::vector<double>& aModes,
                                          std::vector<double>& Out) {
  CondenseStiffness(aK, aModes, aModes, Out);
}

// Forms Left^T K Right, with the row index from Left and the column index from Right. K times a
// right mode is computed once and then multiplied with each left mode. When the block or the modes
// do not have the needed size, Out is returned as an m by m zero matrix.
void TTireModelReducer::CondenseStiffness(const TMatrixAccess& aK, const std::vector<double>& Left,
                                          const std::vector<double>& Right, std::vector<double>& Out) {
  const int n = ModeLength(), m = StaticModeCount();
  Out.assign(size_t(m) * size_t(m), 0.0);
  if (n <= 0 || m == 0 || !aK || Left.size() < size_t(m) * size_t(n) || Right.size() < size_t(m) * size_t(n)) return;
  // The block's nonzero entries by row, lower triangle mirrored.
  std::vector<std::vector<std::pair<int, double>>> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = aK(GlobalCoorStart + i, GlobalCoorStart + j);
      if (v == 0) continue;
      rows[size_t(i)].push_back({j, v});
      if (j != i) rows[size_t(j)].push_back({i, v});
    }
  std::vector<double> KPhi(static_cast<size_t>(n));
  for (int l = 0; l < m; ++l) {
    const double* phi = Right.data() + size_t(l) * n;
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (const auto& [j, v] : rows[size_t(i)]) s += v * phi[j];
      KPhi[size_t(i)] = s;
    }
    for (int s = 0; s < m; ++s) {
      const double* ps = Left.data() + size_t(s) * n;
      double v = 0;
      for (int i = 0; i < n; ++i) v += ps[i] * KPhi[size_t(i)];
      Out[size_t(s) * m + l] = v;
    }
  }
}

// The order matters: the frame has to be current before anything is turned into it, and the rim
// coupling is built from Kin_in after its turn, because the interface offsets are given in frame r
// as well. gK and Modes have to be filled beforehand.
void TTireModelReducer::GetReducedMatrices() {
  RefreshFrame();
  CondenseStiffness(gK, Modes, Kin_in);
  TurnToFrameR(Kin_in);
  CondenseRimCoupling(InterfaceOffsets());
  CondenseMassAndWeight();
  Preload(F0_in, F0_o);
}

// Picks the 6 by 6 block that tells how free node r moves with interface node s. It takes the r-th
// node of rNodes to own coordinates 6r to 6r + 5 of the block; entries beyond the modes or the
// block are zero.
std::array<double, 36> TTireModelReducer::HBlock(int r, int s, const std::vector<double>* aModes) const {
  const std::vector<double>& Modes = aModes ? *aModes : this->Modes;
  std::array<double, 36> h{};
  const int n = GlobalCoorEnd - GlobalCoorStart + 1, m = std::min(OldModesCount, int(6 * Regions.inNodes.size()));
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b) {
      const int mode = 6 * s + b, coord = 6 * r + a;
      if (mode < m && coord < n && Modes.size() >= size_t(mode + 1) * size_t(n))
        h[size_t(6 * a + b)] = Modes[size_t(mode) * size_t(n) + size_t(coord)];
    }
  return h;
}

// Gives a point's motion when it moves rigidly with the rim: the translation plus the rotation
// crossed with the offset. For an offset of 0.3 along axis 3, a turn of 0.01 about axis 2 moves
// the point by 0.3 * 0.01 = 0.003 along axis 1.
std::array<double, 36> TTireModelReducer::ShiftMatrix(const std::array<double, 3>& Rho) {
  std::array<double, 36> c{};
  for (int i = 0; i < 6; ++i) c[size_t(7 * i)] = 1;
  // -rho~ in the upper right block: rows (0, rz, -ry), (-rz, 0, rx), (ry, -rx, 0).
  c[4] = Rho[2];
  c[5] = -Rho[1];
  c[9] = -Rho[2];
  c[11] = Rho[0];
  c[15] = Rho[1];
  c[16] = -Rho[0];
  return c;
}

void TTireModelReducer::CondenseRimCoupling(const std::vector<std::array<double, 3>>& Rho) {
  RimCouplingOf(Kin_in, Rho, Ko_in, Ko_o);
}

// The rim's blocks follow from rigid motion: KoIn(s) = -sum over l of C(l)^T X(l, s), and KoO =
// -sum over s of KoIn(s) C(s). When rim and interface move together as one body, the force on the
// rim therefore cancels by construction. With one node at zero offset this is simply -X and X,
// like the two ends of a spring. The second loop needs KoIn complete.
void TTireModelReducer::RimCouplingOf(const std::vector<double>& X, const std::vector<std::array<double, 3>>& Rho,
                                      std::vector<std::array<double, 36>>& KoIn,
                                      std::array<double, 36>& KoO) const {
  const int ni = int(Rho.size()), m = 6 * ni;
  KoIn.assign(size_t(ni), std::array<double, 36>{});
  KoO.fill(0.0);
  if (ni == 0 || X.size() != size_t(m) * size_t(m)) return;
  std::vector<std::array<double, 36>> c(static_cast<size_t>(ni));
  for (int s = 0; s < ni; ++s) c[size_t(s)] = ShiftMatrix(Rho[size_t(s)]);
  for (int s = 0; s < ni; ++s) {
    std::array<double, 36>& k = KoIn[size_t(s)];
    for (int l = 0; l < ni; ++l)
      for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
          double v = 0;
          for (int q = 0; q < 6; ++q)
            v += c[size_t(l)][size_t(6 * q + a)] * X[size_t(6 * l + q) * size_t(m) + size_t(6 * s + b)];
          k[size_t(6 * a + b)] -= v;
        }
  }
  for (int s = 0; s < ni; ++s)
    for (int a = 0; a < 6; ++a)
      for (int b = 0; b < 6; ++b) {
        double v = 0;
        for (int q = 0; q < 6; ++q) v += KoIn[size_t(s)][size_t(6 * a + q)] * c[size_t(s)][size_t(6 * q + b)];
        KoO[size_t(6 * a + b)] -= v;
      }
}

// Stores the change of the reduced matrices per squared spin, (X(w) - X(0)) / w^2. A stiffness
// entry that goes from 200 to 210 at 10 rad/s is kept as 0.1. The base matrices of
// GetReducedMatrices must exist by then, and the tire must be settled at this spin, because
// offsets and nodal forces are read from its present state.
void TTireModelReducer::DoTireReductionForAngularVelocity(int AIndex, const TMatrixAccess& aK) {
  if (AIndex < 0 || AIndex >= int(WheelAngVelSet.size())) return;
  const size_t nv = WheelAngVelSet.size();
  // Index 0 starts a new series and drops the results of the former one, so the velocities are to
  // be done from the first one on.
  if (AIndex == 0) {
    dHMatr.assign(nv, {});
    dKin_in.assign(nv, {});
    dKo_in.assign(nv, {});
    dKo_o.assign(nv, {});
    dF0_in.assign(nv, {});
    dF0_o.assign(nv, {});
  }
  dHMatr.resize(nv);
  dKin_in.resize(nv);
  dKo_in.resize(nv);
  dKo_o.resize(nv);
  dF0_in.resize(nv);
  dF0_o.resize(nv);
  RefreshFrame();
  const double w = WheelAngVelSet[size_t(AIndex)], w2 = w * w;
  const size_t a = size_t(AIndex);
  // The condensation of the stiffness at this spin with the base modes.
  std::vector<double>& d = dKin_in[a];
  CondenseStiffness(aK, Modes, d);
  TurnToFrameR(d);
  // The rim coupling: the spin's modes on the left (the rigid residual of
  // the spinning shape), the base modes on the right, the offsets of the
  // spinning shape.
  const std::vector<double>& left = a < dModes.size() && !dModes[a].empty() ? dModes[a] : Modes;
  std::vector<double> x;
  CondenseStiffness(aK, left, Modes, x);
  TurnToFrameR(x);
  RimCouplingOf(x, InterfaceOffsets(), dKo_in[a], dKo_o[a]);
  Preload(dF0_in[a], dF0_o[a]);
  // H of this velocity's modes, turned into frame r at its settled state.
  const int nr = int(Regions.rNodes.size()), ni = int(Regions.inNodes.size());
  std::vector<numerics::TMatrix6x6>& dh = dHMatr[a];
  dh.assign(size_t(nr) * size_t(ni), numerics::TMatrix6x6());
  for (int r = 0; r < nr; ++r)
    for (int s = 0; s < ni; ++s) dh[size_t(r) * ni + size_t(s)] = HBlockR(r, s, &left);
  // At zero spin there is no square to divide by, so that entry keeps the full matrices and not a
  // difference.
  if (w == 0) return;
  if (HMatr.size() == dh.size())
    for (size_t i = 0; i < dh.size(); ++i) dh[i] = dh[i].sub(HMatr[i]).mul_r(1 / w2);
  if (d.size() == Kin_in.size())
    for (size_t i = 0; i < d.size(); ++i) d[i] = (d[i] - Kin_in[i]) / w2;
  for (size_t s = 0; s < dKo_in[a].size() && s < Ko_in.size(); ++s)
    for (size_t i = 0; i < 36; ++i) dKo_in[a][s][i] = (dKo_in[a][s][i] - Ko_in[s][i]) / w2;
  for (size_t i = 0; i < 36; ++i) dKo_o[a][i] = (dKo_o[a][i] - Ko_o[i]) / w2;
  for (size_t s = 0; s < dF0_in[a].size() && s < F0_in.size(); ++s)
    for (size_t i = 0; i < 6; ++i) dF0_in[a][s][i] = (dF0_in[a][s][i] - F0_in[s][i]) / w2;
  for (size_t i = 0; i < 6; ++i) dF0_o[a][i] = (dF0_o[a][i] - F0_o[i]) / w2;
}

void TTireModelReducer::ClearDMatrices() {
  dModes.clear();
  dHMatr.clear();
  dKin_in.clear();
  dKo_in.clear();
  dKo_o.clear();
  dF0_in.clear();
  dF0_o.clear();
}

// ------------------------------------------------------------------ frame r

namespace {

// The array is 0-based and row-major, the matrix has four 3 by 3 blocks with 1-based entries.
// Array entry 10, which is row 1 and column 4, goes to block (1, 2), element [2][2].
numerics::TMatrix6x6 M6(const std::array<double, 36>& a) {
  numerics::TMatrix6x6 m;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) m.Block(i / 3 + 1, j / 3 + 1)._[i % 3 + 1][j % 3 + 1] = a[size_t(6 * i + j)];
  return m;
}

std::array<double, 36> A36(const numerics::TMatrix6x6& m) {
  std::array<double, 36> a{};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) a[size_t(6 * i + j)] = m.Block(i / 3 + 1, j / 3 + 1)._[i % 3 + 1][j % 3 + 1];
  return a;
}

std::array<double, 9> A9(const TMatrix3& m) {
  std::array<double, 9> a{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[size_t(3 * i + j)] = m._[i + 1][j + 1];
  return a;
}

numerics::TMatrix6x6 CMatrix(const TVector3& Rho) {
  numerics::TMatrix6x6 c;
  c.Is_C(Rho);
  return c;
}

}  // namespace

// The functions below that turn into frame r read Ar0, A0r and rRimBody, so this has to run again
// whenever the rim or the angle has moved. An angle of 1e9 or more in size counts as not set and
// is replaced by 0. Gravity stays zero for a tire that does not use it.
void TTireModelReducer::RefreshFrame() {
  TMatrix3 ai0 = OwnAi0;
  TVector3 ri0 = OwnRi0;
  if (Tire) {
    ai0 = Tire->GetAi0Body();
    ri0 = Tire->GetRi0Body();
  }
  const double alpha = std::fabs(fCurrentAlphaR) < 1e9 ? fCurrentAlphaR : 0.0;
  A1r = TMatrix3::rot(2, -alpha);
  Ar0 = A1r.T_mul(ai0);
  A0r = Ar0.T();
  rRimBody = ri0;
  eGravity = TVector3(0.0);
  if (Tire && Tire->UseGravity) eGravity = Ar0 * (ModelGravitation() * -9.81);
}

TMatrix3 TTireModelReducer::NodeArB(int n) const {
  if (Tire && n >= 0 && n < int(Tire->Nodes.size())) return Ar0.mul(Tire->Nodes[size_t(n)].B.T());
  return Ar0;
}

// The product is inverted in full and not transposed, so nothing here relies on B being a
// rotation; it does have to be invertible.
TMatrix3 TTireModelReducer::NodeT(int n) const {
  TMatrix3 t = NodeArB(n);
  t.Invert();
  return t;
}

TVector3 TTireModelReducer::NodeOffset(int n) const {
  if (Tire && n >= 0 && n < int(Tire->Nodes.size())) return Ar0 * (Tire->Nodes[size_t(n)].Position - rRimBody);
  return TVector3(0.0);
}

// Without a tire the list is empty, and RimCouplingOf then returns no interface blocks and a zero
// rim block.
std::vector<std::array<double, 3>> TTireModelReducer::InterfaceOffsets() const {
  std::vector<std::array<double, 3>> rho;
  if (!Tire) return rho;
  for (int n : Regions.inNodes) {
    const TVector3 d = NodeOffset(n);
    rho.push_back({d._[1], d._[2], d._[3]});
  }
  return rho;
}

numerics::TMatrix6x6 TTireModelReducer::TurnInterfaceBlock(const numerics::TMatrix6x6& K, int s, int l) const {
  const TMatrix3 ts = NodeT(Regions.inNodes.at(size_t(s))), tl = NodeT(Regions.inNodes.at(size_t(l)));
  // Transform(K, Ar0^T, T_l, T_s^T).
  return K.Transform(A0r, tl, ts.T());
}

numerics::TMatrix6x6 TTireModelReducer::HBlockR(int r, int s, const std::vector<double>* aModes) const {
  const numerics::TMatrix6x6 h = M6(HBlock(r, s, aModes));
  const int node = Regions.rNodes.at(size_t(r));
  // Transform(H, Ar0^T, T_s, Ar0 B_r^T).
  return h.Transform(A0r, NodeT(Regions.inNodes.at(size_t(s))), NodeArB(node));
}

// Works in place, which is possible because each 6 by 6 block is turned independently of the
// others. It must be applied once per condensed matrix, since a second call would turn the blocks
// again. A matrix of another size is left as it is.
void TTireModelReducer::TurnToFrameR(std::vector<double>& X) const {
  const int ni = int(Regions.inNodes.size()), m = 6 * ni;
  if (X.size() != size_t(m) * size_t(m)) return;
  for (int s = 0; s < ni; ++s)
    for (int l = 0; l < ni; ++l) {
      std::array<double, 36> b{};
      for (int a = 0; a < 6; ++a)
        for (int c = 0; c < 6; ++c) b[size_t(6 * a + c)] = X[size_t(6 * s + a) * size_t(m) + size_t(6 * l + c)];
      const std::array<double, 36> t = A36(TurnInterfaceBlock(M6(b), s, l));
      for (int a = 0; a < 6; ++a)
        for (int c = 0; c < 6; ++c) X[size_t(6 * s + a) * size_t(m) + size_t(6 * l + c)] = t[size_t(6 * a + c)];
    }
}

// Collects what the reduced region's elements exert on the interface nodes and the rim, with the
// sign reversed. Elements that are switched off are skipped, so it has to run while the reduced
// region is on, as in the reduction process. Forces at the remaining free nodes are passed over.
void TTireModelReducer::Preload(std::vector<std::array<double, 6>>& In, std::array<double, 6>& O) const {
  const int ni = int(Regions.inNodes.size());
  In.assign(size_t(ni), std::array<double, 6>{});
  O.fill(0.0);
  if (!Tire) return;
  // The reduced region's elements' nodal forces: at a free node (force,
  // angle-conjugate moment), at a node on the rim (force, moment about the
  // rim's origin), global components.
  std::vector<int> place(Tire->Nodes.size(), -1);
  for (int s = 0; s < ni; ++s) place[size_t(Regions.inNodes[size_t(s)])] = s;
  TVector3 ot(0.0), orr(0.0);
  for (int e : rElements) {
    const TCustomANCFElement& el = *Tire->Elements[size_t(e)];
    if (!el.Enabled()) continue;
    for (size_t k = 0; k < el.ENodes.size() && k < el.QNodes.size(); ++k) {
      const TANCFNode* nd = el.ENodes[k];
      if (!nd) continue;
      const numerics::TVector6& q = el.QNodes[k];
      if (nd->RigidBody) {
        ot += q.t;
        orr += q.r;
        continue;
      }
      const int s = nd->Index >= 0 && nd->Index < int(place.size()) ? place[size_t(nd->Index)] : -1;
      if (s < 0) continue;
      // The angular part goes through the transpose of T: angles transform with T, and the moments
      // conjugate to them must do the opposite so that the work stays the same.
      const TVector3 t = Ar0 * q.t, r = NodeT(nd->Index).T_mul(q.r);
      for (int i = 0; i < 3; ++i) {
        In[size_t(s)][size_t(i)] -= t._[i + 1];
        In[size_t(s)][size_t(3 + i)] -= r._[i + 1];
      }
    }
  }
  const TVector3 t = Ar0 * ot, r = Ar0 * orr;
  for (int i = 0; i < 3; ++i) {
    O[size_t(i)] = -t._[i + 1];
    O[size_t(3 + i)] = -r._[i + 1];
  }
}

// A free node moves by H times the interface motion plus B_r times the rim motion. Putting this
// into the elements' mass matrices gives H^T M H for the interface, P^T M H between rim and
// interface and P^T M P for the rim, where P is the node's motion with the rim. Modes, regions and
// frame must be up to date.
void TTireModelReducer::CondenseMassAndWeight() {
  const int ni = int(Regions.inNodes.size()), m = 6 * ni, nr = int(Regions.rNodes.size());
  Min_in.assign(size_t(m) * size_t(m), 0.0);
  Mo_in.assign(size_t(ni), std::array<double, 36>{});
  Mo_o.fill(0.0);
  Gr_in.assign(size_t(ni), std::array<double, 9>{});
  Gp_in.assign(size_t(ni), std::array<double, 9>{});
  Gr_o.fill(0.0);
  Gp_o.fill(0.0);
  if (!Tire || ni == 0) return;
  // H in frame r for every free node of the reduced region, and each one's
  // rigid residual B_r = C(rho_r) - sum_s H(r, s) C(rho_s): its motion with
  // the rim when the interface nodes move with the rim too.
  std::vector<int> place(Tire->Nodes.size(), -1);
  for (int r = 0; r < nr; ++r) place[size_t(Regions.rNodes[size_t(r)])] = r;
  std::vector<numerics::TMatrix6x6> H(size_t(nr) * size_t(ni));
  std::vector<numerics::TMatrix6x6> cs(static_cast<size_t>(ni));
  for (int s = 0; s < ni; ++s) cs[size_t(s)] = CMatrix(NodeOffset(Regions.inNodes[size_t(s)]));
  std::vector<numerics::TMatrix6x6> Bres(static_cast<size_t>(nr));
  for (int r = 0; r < nr; ++r) {
    // For an interface node H is the identity towards itself and zero towards the others, so its
    // residual is C - C = 0: its motion is fully given by its own coordinates. An interior node
    // keeps whatever the modes do not reproduce of a rigid motion.
    numerics::TMatrix6x6 b = CMatrix(NodeOffset(Regions.rNodes[size_t(r)]));
    for (int s = 0; s < ni; ++s) {
      numerics::TMatrix6x6& h = H[size_t(r) * ni + size_t(s)];
      h = HBlockR(r, s);
      b.is_self_sub(h.mul(cs[size_t(s)]));
    }
    Bres[size_t(r)] = b;
  }
  std::vector<numerics::TMatrix6x6> minIn(size_t(ni) * size_t(ni)), moIn(static_cast<size_t>(ni));
  for (auto& b : minIn) b._0();
  for (auto& b : moIn) b._0();
  numerics::TMatrix6x6 moO;
  moO._0();
  std::vector<TMatrix3> grIn(size_t(ni), TMatrix3(0.0)), gpIn(size_t(ni), TMatrix3(0.0));
  TMatrix3 grO(0.0), gpO(0.0);
  TDoubleArray gt, gr;
  for (int e : rElements) {
    TCustomANCFElement& el = *Tire->Elements[size_t(e)];
    const TANCFElementTemplate* tp = el.ETemplate();
    const int nn = el.NNodes();
    if (!tp || int(tp->MassMatrixLocalFa.size()) < nn) continue;
    // The element's frame in frame r; its local mass blocks and weight
    // distribution turned into frame r.
    const TMatrix3 arf = Ar0.mul(el.A0f), afr = arf.T();
    std::vector<int> pl(static_cast<size_t>(nn), -1);
    std::vector<numerics::TMatrix6x6> P(static_cast<size_t>(nn));
    // A node on the rim follows it rigidly and has no part in H, which the place of -1 records for
    // the loops below. A free node outside the reduced region gets a zero P and so adds nothing.
    for (int a = 0; a < nn; ++a) {
      const TANCFNode* nd = el.ENodes[size_t(a)];
      if (nd->RigidBody) {
        P[size_t(a)] = CMatrix(NodeOffset(nd->Index));
      } else {
        pl[size_t(a)] = place[size_t(nd->Index)];
        if (pl[size_t(a)] < 0) {
          P[size_t(a)]._0();
          continue;
        }
        P[size_t(a)] = Bres[size_t(pl[size_t(a)])];
      }
    }
    std::vector<numerics::TMatrix6x6> Me(size_t(nn) * size_t(nn));
    for (int a = 0; a < nn; ++a)
      for (int b = 0; b < nn; ++b)
        Me[size_t(a) * nn + size_t(b)] = tp->MassMatrixLocalFa[size_t(a)][size_t(b)].Transform(afr, afr, arf);
    for (int a = 0; a < nn; ++a) {
      const numerics::TMatrix6x6 pat = P[size_t(a)].T();
      for (int b = 0; b < nn; ++b) {
        const numerics::TMatrix6x6& me = Me[size_t(a) * nn + size_t(b)];
        const numerics::TMatrix6x6 patMe = pat.mul(me);
        // A pair of nodes adds to the rim's mass whatever their kind. The coupling needs b to be a
        // free node, and the interface mass needs both to be free, which is why the two checks
        // come in this order.
        moO.is_self_add(patMe.mul(P[size_t(b)]));
        if (pl[size_t(b)] < 0) continue;
        const int pb = pl[size_t(b)];
        for (int s = 0; s < ni; ++s) moIn[size_t(s)].is_self_add(patMe.mul(H[size_t(pb) * ni + size_t(s)]));
        if (pl[size_t(a)] < 0) continue;
        const int pa = pl[size_t(a)];
        for (int l = 0; l < ni; ++l) {
          const numerics::TMatrix6x6 meH = me.mul(H[size_t(pb) * ni + size_t(l)]);
          for (int s = 0; s < ni; ++s)
            minIn[size_t(s) * ni + size_t(l)].is_self_add(H[size_t(pa) * ni + size_t(s)].T().mul(meH));
        }
      }
    }
    el.GetInertiaLoadMatrices(gt, gr);
    // The load matrices come as nine values per node, row by row, first turned into frame r.
    // Multiplying by the transpose of P or H then moves them to the rim or the interface node: the
    // upper blocks give the force part, the lower ones the moment part.
    for (int a = 0; a < nn; ++a) {
      TMatrix3 Gt(0.0), Gr(0.0);
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) {
          Gt._[k + 1][c + 1] = gt[size_t(9 * a + 3 * k + c)];
          Gr._[k + 1][c + 1] = gr[size_t(9 * a + 3 * k + c)];
        }
      Gt = arf.mul(Gt).mul(afr);
      Gr = arf.mul(Gr).mul(afr);
      const numerics::TMatrix6x6 pat = P[size_t(a)].T();
      grO += pat.m11.mul(Gt) + pat.m12.mul(Gr);
      gpO += pat.m21.mul(Gt) + pat.m22.mul(Gr);
      if (pl[size_t(a)] < 0) continue;
      for (int s = 0; s < ni; ++s) {
        const numerics::TMatrix6x6 ht = H[size_t(pl[size_t(a)]) * ni + size_t(s)].T();
        grIn[size_t(s)] += ht.m11.mul(Gt) + ht.m12.mul(Gr);
        gpIn[size_t(s)] += ht.m21.mul(Gt) + ht.m22.mul(Gr);
      }
    }
  }
  for (int s = 0; s < ni; ++s) {
    for (int l = 0; l < ni; ++l) {
      const std::array<double, 36> b = A36(minIn[size_t(s) * ni + size_t(l)]);
      for (int a = 0; a < 6; ++a)
        for (int c = 0; c < 6; ++c) Min_in[size_t(6 * s + a) * size_t(m) + size_t(6 * l + c)] = b[size_t(6 * a + c)];
    }
    Mo_in[size_t(s)] = A36(moIn[size_t(s)]);
    Gr_in[size_t(s)] = A9(grIn[size_t(s)]);
    Gp_in[size_t(s)] = A9(gpIn[size_t(s)]);
  }
  Mo_o = A36(moO);
  Gr_o = A9(grO);
  Gp_o = A9(gpO);
}

// Uses the sensitivity of the last velocity in the set. With a base entry of 200 and a sensitivity
// of 0.1, a spin of 20 rad/s gives 200 + 400 * 0.1 = 240. Without usable velocity data, or when
// the last velocity is 0, the base matrix is returned unchanged.
std::vector<double> TTireModelReducer::PredictedKin_in(double Omega) const {
  std::vector<double> k = Kin_in;
  if (WheelAngVelSet.empty() || dKin_in.size() != WheelAngVelSet.size()) return k;
  const size_t last = WheelAngVelSet.size() - 1;
  if (WheelAngVelSet[last] == 0 || dKin_in[last].size() != k.size()) return k;
  for (size_t i = 0; i < k.size(); ++i) k[i] += Omega * Omega * dKin_in[last][i];
  return k;
}

// ModeIndex is 1-based, and an index out of range gives zeros. The returned reference is to a
// shared buffer that the next call overwrites; its length is set in GetTireStaticModes.
const std::vector<double>& TTireModelReducer::GetFullMode(int ModeIndex) {
  std::fill(FullMode.begin(), FullMode.end(), 0.0);
  const int n = ModeLength();
  if (ModeIndex >= 1 && ModeIndex <= StaticModeCount() && ModeIndex <= OldModesCount &&
      Modes.size() >= size_t(ModeIndex) * size_t(n))
    for (int c = 0; c < n; ++c) {
      const int g = GlobalCoorStart + c;
      if (g >= 1 && g <= int(FullMode.size()))
        FullMode[size_t(g - 1)] = Modes[size_t(ModeIndex - 1) * n + size_t(c)];
    }
  return FullMode;
}

void TTireModelReducer::GetCoordComments(TStringList& List) const {
  for (int n : Regions.fullNodes)
    for (int i = 1; i <= 6; ++i) List.Add("Node " + std::to_string(n + 1) + " " + std::to_string(i));
}

// The condensed stiffness couples each interface node to the others, however far apart their
// coordinates lie, so the profile must reach back to the lower one. With starts of 0 and 42,
// entries 43 to 48 are lowered to 1. A start that already lies further back is kept, and nodes on
// the rim are skipped.
void TTireModelReducer::SetInterfaceProfile(std::vector<int>& Values) const {
  // Values is 1-based: entry c at index c - 1.
  for (int k : Regions.inNodes)
    for (int l : Regions.inNodes) {
      const int ck = NodeCoordIndex(k), cl = NodeCoordIndex(l);
      if (ck < 0 || cl < 0 || ck >= cl || size_t(cl + 6) > Values.size()) continue;
      if (Values[size_t(cl)] >= ck + 1)
        for (int c = 0; c < 6; ++c) Values[size_t(cl + c)] = ck + 1;
    }
}

// The two ranges are set by SetCurrentAlphaR in reduced simulation, so the answer refers to the
// coordinate numbering of that mode.
bool TTireModelReducer::IsInterfaceCoordinate(int Index) const {
  return (Index >= inCoordStart1 && Index <= inCoordEnd1) || (Index >= inCoordStart2 && Index <= inCoordEnd2);
}

// The condensation treats a node on the rim as moving rigidly with it, which an elastic bead
// connection does not fulfil. Why is written on refusal alone, and the built-in text steps in when
// the string file has no entry.
bool TireCanBeReduced(const TANCFTire& Tire, std::string& Why) {
  if (Tire.RigidTireConnection()) return true;
  std::string text = base::LocalisedStrings(TextTireReductionNeedsRigidBeads);
  if (text.empty()) text = "The tire %s cannot be condensed: its beads are elastically coupled to the rim.";
  Why = Format(text, {Tire.Name()});
  return false;
}

}  // namespace zq::modules::ancf
