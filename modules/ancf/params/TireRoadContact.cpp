#include "modules/ancf/params/TireRoadContact.h"

#include <cmath>
#include <exception>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::ancf {

namespace {

using base::LocalisedStrings;

constexpr double DefaultTreadHeight = 0.015;
// The stiffness of a contact point of a tire without a usable tread geometry.
constexpr double InvalidGeometryStiffness = 1e5;

void Name(model::TCustomData* Item, const char* Key, const std::string& DisplayName, double Default) {
  Item->SaveName = Key;
  Item->DisplayName = DisplayName;
  Item->SetValue(Default);
}

double Ident(const model::TCustomDataSet& Set, int Index) {
  return Set.GetIdentifierData(Index)->GetIdentifierValue();
}

// To the nearest integer, halves to the even one; NaN gives 0 and values
// beyond the range of int its ends.
int RoundHalfEven(double Value) {
  if (std::isnan(Value)) return 0;
  const double r = std::nearbyint(Value);
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(r);
}

void AddLine(curves::TContinuumList& List, double X1, double X2, double Y) {
  curves::TCustomContinuum* c = List.AddNew();
  c->Add(new curves::TLine(X1, Y));
  c->Add(new curves::TLine(X2, Y));
}

// Each line of a text (CR LF, LF or CR breaks) as an entry of Lines.
void AddTextLines(TStringList& Lines, const std::string& Text) {
  size_t start = 0;
  while (start < Text.size()) {
    const size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Lines.Add(Text.substr(start));
      return;
    }
    Lines.Add(Text.substr(start, end - start));
    start = end + 1;
    if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
  }
}

// Replaces List by the list a text holds (braces around it allowed; an
// empty text is an empty list). A text that cannot be read leaves List as
// it was and answers false.
bool ReadList(curves::TContinuumList& List, const std::string& Value) {
  std::string t = Trim(Value);
  if (!t.empty() && t.front() == '{') t.erase(0, 1);
  if (!t.empty() && t.back() == '}') t.pop_back();
  if (Trim(t).empty()) {
    List.Clear();
    return true;
  }
  curves::TContinuumList read;
  read.SetItemType(List.ItemType());
  bool ok = false;
  try {
    ok = read.ReadFromString(t);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || read.Count() == 0) return false;
  List.Assign(read);
  return true;
}

}  // namespace

TTireRoadContactParam::TTireRoadContactParam(TObject* Owner) : model::TCustomDataSet(Owner) {
  // A key the contact does not know is refused, not skipped.
  IgnoreUnknownParameters = false;
  AddLine(TreadProfile, -0.15, 0.15, 0);
  AddLine(TreadProfile, -0.15, 0.15, DefaultTreadHeight);
  AddSkippedParameter("k_cont");
  AddSkippedParameter("n_tread_repeat");
  SetNIdents(8);
}

TTireRoadContactParam::~TTireRoadContactParam() = default;

void TTireRoadContactParam::InitData(int Index, model::TCustomData* Item) {
  if (Index < 0 || Index >= 8 || !dynamic_cast<model::TIdentifierData*>(Item)) return;
  switch (Index) {
    case 0: Name(Item, "tread_e", LocalisedStrings(4027), 5e6); break;
    case 1: Name(Item, "tread_mu", LocalisedStrings(4028), 0.49); break;
    case 2: Name(Item, "tread_shift", "Tread shift, mm", 10); break;
    case 3: Name(Item, "d_cont", LocalisedStrings(2439), 100); break;
    case 4: Name(Item, "f0_cont", LocalisedStrings(2440), 0.7); break;
    case 5: Name(Item, "f_cont", LocalisedStrings(2441), 0.7); break;
    case 6: Name(Item, "n_contx", LocalisedStrings(2442), 1); break;
    default: Name(Item, "n_conty", LocalisedStrings(2443), 1); break;
  }
}

double TTireRoadContactParam::TreadE() const { return Ident(*this, 0); }
double TTireRoadContactParam::TreadMu() const { return Ident(*this, 1); }
double TTireRoadContactParam::TreadShift() const { return Ident(*this, 2); }
double TTireRoadContactParam::ContactDamping() const { return Ident(*this, 3); }
double TTireRoadContactParam::FrictionFactorF0() const { return Ident(*this, 4); }
double TTireRoadContactParam::FrictionFactorF() const { return Ident(*this, 5); }
int TTireRoadContactParam::NContactX() const { return RoundHalfEven(Ident(*this, 6)); }
int TTireRoadContactParam::NContactY() const { return RoundHalfEven(Ident(*this, 7)); }

int TTireRoadContactParam::Verify() const {
  if (fNTreadRepeat < 0) return 4;
  if (TreadGeometry.Count() == 0) return 1;
  for (curves::TCustomContinuum* c : TreadGeometry) {
    if (fNTreadRepeat > 0) {
      if (!c->Closed()) return 2;
      continue;
    }
    if (c->Count() != 2) return 2;
    if (c->GetItem(0)->X() > c->GetItem(1)->X()) return 3;
  }
  return 0;
}

TTireTreadGeometryType TTireRoadContactParam::GeometryType() const {
  if (Verify() != 0) return tgtNone;
  return fNTreadRepeat != 0 ? tgtPeriodic : tgtCircular;
}

void TTireRoadContactParam::SimulationStart() {
  // The items are plain numbers as often as bound identifiers: the set
  // stays enabled either way (the data set's own start would switch it off
  // for an unbound item).
  IntervalLeft.clear();
  IntervalRight.clear();
  for (curves::TCustomContinuum* c : TreadGeometry) c->Refresh();
  if (fNTreadRepeat != 0 || Verify() != 0) return;
  for (curves::TCustomContinuum* c : TreadGeometry) {
    IntervalLeft.push_back(c->GetItem(0)->X());
    IntervalRight.push_back(c->GetItem(1)->X());
  }
}

bool TTireRoadContactParam::IsContactPoint(double rox, double roy) const {
  switch (GeometryType()) {
    case tgtCircular:
      for (size_t i = 0; i < IntervalLeft.size() && i < IntervalRight.size(); ++i)
        if (IntervalLeft[i] <= roy && roy <= IntervalRight[i]) return true;
      return false;
    case tgtPeriodic:
      for (curves::TCustomContinuum* c : TreadGeometry) {
        // An edited contour places its closing node at its next refresh.
        if (c->Modified()) c->Refresh();
        if (c->PointInsidePolygon(rox, roy)) return true;
      }
      return false;
    default: return true;
  }
}

double TTireRoadContactParam::TreadHeight(double ycont) const {
  if (TreadProfile.Count() < 2) return DefaultTreadHeight;
  curves::TCustomContinuum* inner = TreadProfile.GetItem(0);
  curves::TCustomContinuum* outer = TreadProfile.GetItem(1);
  if (inner->Count() < 2 || outer->Count() < 2) return DefaultTreadHeight;
  const double h = outer->Derivation_dYdX(0, ycont) - inner->Derivation_dYdX(0, ycont);
  return h > 0 ? h : DefaultTreadHeight;
}

double TTireRoadContactParam::NormalStiffness(double Area, double ycont) const {
  if (GeometryType() == tgtNone) return InvalidGeometryStiffness;
  return TreadE() * Area / TreadHeight(ycont);
}

double TTireRoadContactParam::TangentialStiffness(double Area, double ycont) const {
  if (GeometryType() == tgtNone) return InvalidGeometryStiffness;
  return TreadE() / (2 * (1 + TreadMu())) * Area / TreadHeight(ycont);
}

bool TTireRoadContactParam::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (model::TCustomDataSet::ReadParameter(Key, Value, Err)) return true;
  if (Key == "tread_profile" || Key == "tread_geometry") {
    if (!ReadList(Key == "tread_profile" ? TreadProfile : TreadGeometry, Value)) Err = rcBadCurveText;
    return true;
  }
  if (Key == "n_tread_copy") {
    // An empty value is no integer either.
    int32_t err = Trim(Value).empty() ? base::rcBadValue : 0;
    const int32_t n = err != 0 ? 0 : base::ReadIntegerValue(Value, err);
    if (err != 0)
      Err = base::rcBadValue;
    else
      fNTreadRepeat = n;
    return true;
  }
  return false;
}

void TTireRoadContactParam::Save(TStringList& Lines) {
  Lines.Add("  tread_profile={");
  AddTextLines(Lines, TreadProfile.WriteToString(4));
  Lines.Add("  };");
  Lines.Add("  tread_geometry={");
  AddTextLines(Lines, TreadGeometry.WriteToString(4));
  Lines.Add("  };");
  Lines.Add("  n_tread_copy=" + std::to_string(fNTreadRepeat) + ";");
  model::TCustomDataSet::Save(Lines);
}

}  // namespace zq::modules::ancf
