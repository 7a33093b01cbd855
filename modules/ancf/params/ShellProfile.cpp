/*
 * Keeps a meridian curve and a list of wall points in step, edits and stores them, and
 * interpolates wall values along the curve. A point refers to its curve node by a bare pointer, so
 * whatever replaces or empties the curve must drop the points first. Adding, inserting and
 * deleting change both lists together. Reading goes in two stages: the curve text replaces the
 * curve and clears the points, then each point section is bound to the next free node.
 */
#include "modules/ancf/params/ShellProfile.h"

#include <exception>

#include "base/ReadUtil.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "curves/CurveKinds.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::ancf {

namespace {

// The code of a profile text that cannot be read.
constexpr int32_t ErrBadProfile = 13;

std::string Real(double Value) { return FloatToStrGeneral(Value, 15); }

// The curve of a profile text; false when the text holds no readable curve.
// A text with nothing but blanks between its braces is the empty curve.
bool ReadCurve(const std::string& Text, curves::TCustomContinuum& Into) {
  std::string inner = Trim(Text);
  // The braces come off only for the blank test; the reader gets the whole text, braces included.
  if (inner.size() >= 2 && inner.front() == '{' && inner.back() == '}') inner = Trim(inner.substr(1, inner.size() - 2));
  if (inner.empty()) {
    Into.Clear();
    return true;
  }
  try {
    return Into.ReadFromString(Text);
  } catch (const std::exception&) {
    return false;
  }
}

double Mean(double a, double b) { return (a + b) / 2; }

}  // namespace

// ------------------------------------------------------------------ TShellPoint

TShellPoint::TShellPoint(TObject* Owner) : base::TReadWriteElement(Owner) {}

bool TShellPoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "x" || Key == "y") return true;
  double* field = Key == "h"         ? &h
                  : Key == "e1"      ? &E1
                  : Key == "e2"      ? &E2
                  : Key == "mu1"     ? &mu1
                  : Key == "g12"     ? &G12
                  : Key == "g1z"     ? &G1z
                  : Key == "density" ? &Density
                                     : nullptr;
  if (!field) return false;
  int32_t err = 0;
  const double v = base::ReadRealValue(Value, err);
  // The key was recognised, so the answer stays true and the failure travels in Err; the field
  // keeps its old value.
  if (err != 0) {
    Err = err;
    return true;
  }
  *field = v;
  return true;
}

void TShellPoint::Save(TStringList& Lines) {
  Lines.Add("  X=" + Real(X()) + ";");
  Lines.Add("  Y=" + Real(Y()) + ";");
  Lines.Add("  h=" + Real(h) + ";");
  Lines.Add("  E1=" + Real(E1) + ";");
  Lines.Add("  E2=" + Real(E2) + ";");
  Lines.Add("  mu1=" + Real(mu1) + ";");
  Lines.Add("  G12=" + Real(G12) + ";");
  Lines.Add("  G1z=" + Real(G1z) + ";");
  Lines.Add("  Density=" + Real(Density) + ";");
}

void TShellPoint::Assign(const TShellPoint& Source) {
  Density = Source.Density;
  h = Source.h;
  E1 = Source.E1;
  E2 = Source.E2;
  mu1 = Source.mu1;
  G12 = Source.G12;
  G1z = Source.G1z;
}

double TShellPoint::X() const { return fCurveItem ? fCurveItem->X() : 0; }
double TShellPoint::Y() const { return fCurveItem ? fCurveItem->Y() : 0; }

void TShellPoint::SetX(double Value) {
  if (fCurveItem) fCurveItem->SetX(Value);
}

void TShellPoint::SetY(double Value) {
  if (fCurveItem) fCurveItem->SetY(Value);
}

// ---------------------------------------------------------------- TShellProfile

TShellProfile::TShellProfile(TObject* Owner, const std::string& ItemSection)
    : base::TListReader(TShellPoint::StaticClass(), ItemSection),
      fSRProfile(std::make_unique<curves::TCustomContinuum>()) {
  OwnerPointer = Owner;
  DataExt = "srp";
}

TShellProfile::~TShellProfile() {
  // The points go first: they point into the curve.
  List.Clear();
}

TShellPoint* TShellProfile::Items(int Index) const {
  return Index >= 0 && Index < List.Count() ? static_cast<TShellPoint*>(List.Get(Index)) : nullptr;
}

int TShellProfile::IndexOf(const TShellPoint* Point) const { return List.IndexOf(Point); }

void TShellProfile::Clear() {
  List.Clear();
  fSRProfile->Clear();
}

// Only the point list grows here; the caller must already have Curve at the same index of the
// curve, or the two lists fall out of step.
TShellPoint* TShellProfile::AddPoint(curves::TCurve* Curve) {
  auto* p = new TShellPoint(this);
  p->SetCurveItem(Curve);
  List.Add(p);
  return p;
}

TShellPoint* TShellProfile::AddNewPoint() {
  curves::TCurve* node = nullptr;
  if (fSRProfile->Count() == 0) {
    node = new curves::TLine(0.0, 0.0);
  } else {
    const curves::TCurve* last = fSRProfile->Last();
    node = last->CurveClass()->CreateXY(last->X() + 0.1, last->Y() + 0.1);
  }
  fSRProfile->Add(node);
  TShellPoint* p = AddPoint(node);
  // Count already includes the new point, so the previous one is at Count - 2.
  if (Count() > 1) p->Assign(*Items(Count() - 2));
  return p;
}

TShellPoint* TShellProfile::InsertPoint(int Index) {
  if (Index < 0 || Index >= Count() || Index >= fSRProfile->Count()) return nullptr;
  const curves::TCurve* at = fSRProfile->GetItem(Index);
  const curves::TCurve* before = Index > 0 ? fSRProfile->GetItem(Index - 1) : at;
  curves::TCurve* node = at->CurveClass()->CreateXY(Mean(before->X(), at->X()), Mean(before->Y(), at->Y()));
  fSRProfile->Insert(Index, node);
  // The point list has not shifted yet, so a and b are the old neighbours: for Index 2 with h of
  // 0.01 at point 1 and 0.02 at point 2, the new point gets 0.015. Inserting into List before this
  // would make b the new point itself.
  const TShellPoint* a = Items(Index > 0 ? Index - 1 : 0);
  const TShellPoint* b = Items(Index);
  auto* p = new TShellPoint(this);
  p->SetCurveItem(node);
  p->Density = Mean(a->Density, b->Density);
  p->h = Mean(a->h, b->h);
  p->E1 = Mean(a->E1, b->E1);
  p->E2 = Mean(a->E2, b->E2);
  p->mu1 = Mean(a->mu1, b->mu1);
  p->G12 = Mean(a->G12, b->G12);
  p->G1z = Mean(a->G1z, b->G1z);
  List.Insert(Index, p);
  return p;
}

void TShellProfile::DeletePoint(int Index) {
  if (Index < 0 || Index >= Count()) return;
  // Fetched before the point is deleted, because Index then names another point or none.
  curves::TCurve* node = Items(Index)->CurveItem();
  List.Delete(Index);
  const int i = node ? fSRProfile->IndexOf(node) : -1;
  if (i >= 0) fSRProfile->Delete(i);
}

void TShellProfile::Assign(const TShellProfile& Source) {
  // Without this, Clear would empty the source before it is copied.
  if (&Source == this) return;
  Clear();
  fSRProfile->Assign(*Source.fSRProfile);
  for (int i = 0; i < fSRProfile->Count(); ++i) {
    TShellPoint* p = AddPoint(fSRProfile->GetItem(i));
    // A source node without a point leaves the new point at its defaults, so the copy ends with
    // one point per node.
    if (const TShellPoint* s = Source.Items(i)) p->Assign(*s);
  }
}

bool TShellProfile::GetPropertiesBySCoord(double S, TShellProperties& Result) const {
  const int n = Count();
  if (n == 0) {
    // No points: the material of the record that owns the profile; the
    // thickness stays the caller's (the shell's own).
    if (const auto* record = dynamic_cast<const TCustomANCFParam*>(OwnerPointer)) {
      Result.E1 = record->EModulus();
      Result.mu1 = record->PoissonRatio();
      Result.E2 = record->EModulus2();
      Result.G12 = record->SModulus12();
      Result.G1z = record->SModulus1z();
      Result.Density = record->Density();
    }
    return false;
  }
  // Par1 and Par2 are read below, so the curve must be up to date after any edit of its nodes.
  fSRProfile->Refresh();
  auto s1 = [this](int i) {
    const curves::TCurve* c = Items(i)->CurveItem();
    return c ? c->Par1() : 0.0;
  };
  auto s2 = [this](int i) {
    const curves::TCurve* c = Items(i)->CurveItem();
    return c ? c->Par2() : 0.0;
  };
  auto take = [&Result](const TShellPoint& p) {
    // Filled by position in the field order of TShellProperties, where mu1 stands before E2,
    // unlike in TShellPoint.
    Result = {p.h, p.E1, p.mu1, p.E2, p.G12, p.G1z, p.Density};
  };
  // 1. Outside the profile: the end point on that side.
  if (S < s1(0) || S > s2(n - 1)) {
    take(S < s1(0) ? *Items(0) : *Items(n - 1));
    return true;
  }
  // 2. The bracketing pair.
  int lo = 0, hi = n - 1;
  while (lo < hi - 1) {
    const int mid = (lo + hi) / 2;
    if (S >= s1(mid))
      lo = mid;
    else
      hi = mid;
  }
  // 3. Linear between them; items that span no length (zero-length
  // segments) have nothing to interpolate over and answer the lower point.
  const TShellPoint& a = *Items(lo);
  const TShellPoint& b = *Items(hi);
  const double from = s1(lo), to = s2(hi);
  // Negated so that a NaN length also lands here, and no division by zero follows.
  if (!(to - from > 0)) {
    take(a);
    return true;
  }
  const double t = (S - from) / (to - from);
  auto lerp = [t](double x, double y) { return x + t * (y - x); };
  Result = {lerp(a.h, b.h),     lerp(a.E1, b.E1),   lerp(a.mu1, b.mu1),         lerp(a.E2, b.E2),
            lerp(a.G12, b.G12), lerp(a.G1z, b.G1z), lerp(a.Density, b.Density)};
  return true;
}

bool TShellProfile::GetPropertiesBySCoord(double S, double& Th, double& E1, double& mu1, double& E2, double& G12,
                                          double& G1z, double& Density) const {
  // Seeded with the caller's values, so whatever the lookup leaves unset, such as Th of an empty
  // profile, comes back unchanged.
  TShellProperties r{Th, E1, mu1, E2, G12, G1z, Density};
  const bool found = GetPropertiesBySCoord(S, r);
  Th = r.Th;
  E1 = r.E1;
  mu1 = r.mu1;
  E2 = r.E2;
  G12 = r.G12;
  G1z = r.G1z;
  Density = r.Density;
  return found;
}

bool TShellProfile::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key != "sr_profile") return false;
  // Parsed into a separate curve, so a failed text leaves the present curve and points intact.
  auto read = std::make_unique<curves::TCustomContinuum>();
  if (!ReadCurve(Value, *read)) {
    Err = ErrBadProfile;
    return false;
  }
  // The points stand for the nodes of the curve they belong to.
  List.Clear();
  // The old curve is destroyed here, which would leave points referring to dead nodes had the list
  // not been cleared first.
  fSRProfile = std::move(read);
  return true;
}

void TShellProfile::Save(TStringList& Lines) {
  std::string text;
  fSRProfile->WriteToString(text, 4);
  // The curve goes out before the points, since AddClassVariable can bind a point only to a node
  // already read.
  Lines.Add("  sr_profile={\r\n" + text + "  };");
  base::TListReader::Save(Lines);
}

void TShellProfile::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* p = dynamic_cast<TShellPoint*>(Element);
  // Count is the number of points bound so far and therefore the index of the next one; nulling
  // Element is the refusal.
  if (!p || Count() >= fSRProfile->Count()) {
    Element = nullptr;
    return;
  }
  p->SetCurveItem(fSRProfile->GetItem(Count()));
  List.Add(p);
}

bool TShellProfile::ReadFromFile(const std::string& DirPath) {
  TShellProfile read(OwnerPointer, SaveName());
  read.DataFile = DataFile;
  read.DataExt = DataExt;
  // The qualified call picks the base reader; a virtual call would enter this override again and
  // recurse without end.
  if (!read.base::TReadWriteElement::ReadFromFile(DirPath)) return false;
  Assign(read);
  SetDataPath(read.DataPath());
  return true;
}

}  // namespace zq::modules::ancf
