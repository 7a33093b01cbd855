/*
 * Turns the textual parameters of a shell into checked values, saved record lines and an editor
 * picture. Each concrete set fills a shared expression list from its tables of keys and defaults,
 * and the enumerators of its class serve as indexes into those tables, so the orders must agree.
 * Reading passes from the most derived set down to the base, which refuses a literal count above
 * its bound; counts written as expressions are judged later by CountPastBound. Refresh evaluates
 * the list, writes formulas, polygon data or a profile into the body's graphic element, and ends
 * in FinishPicture, which rebuilds the mesh. The shell of revolution adds a profile curve, and the
 * tire reuses that code with its own parameter table.
 */
#include "modules/ancf/ANCFBodyParam.h"

#include <cmath>
#include <limits>

#include "base/BadValuePlace.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "curves/CurveKinds.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "modules/ancf/ANCFBody.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::ancf {

using graphics::TGraphicElement;
using graphics::TGrElementKind;

namespace {

// Pi / 180, which turns the angle parameters from degrees into the radians that sin and cos in the
// picture formulas take.
constexpr double kDegree = 0.017453292519943295;

std::string Num(double Value) { return FloatToStr(Value); }

// Text 4002 (thickness), with a fallback while no string file is loaded.
std::string ThicknessName() {
  std::string s = base::LocalisedStrings(4002);
  return s.empty() ? "Thickness" : s;
}

// The sign is tested before the conversion to size_t, because a negative index would otherwise
// become a huge unsigned one. An index past the table gives an empty name.
std::string NameOf(const std::vector<std::string>& Names, int32_t Index) {
  return Index >= 0 && size_t(Index) < Names.size() ? Names[size_t(Index)] : std::string();
}

}  // namespace

// The range is tested before the cast, since converting a double that does not fit into int32_t is
// undefined behaviour. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundCount(double Value) {
  if (!std::isfinite(Value) || std::fabs(Value) > double(std::numeric_limits<int32_t>::max())) return 0;
  return int32_t(std::nearbyint(Value));  // the default rounding mode: halves to even
}

// ---------------------------------------------------------------- common base

TANCFBodyParam::TANCFBodyParam(TObject* Owner) : model::TBasicElement(Owner) {
  ParameterList = std::make_unique<model::TParameterList>(Owner);
  // The lambda keeps a bare this, so the list must not call it after this object is gone.
  // GetParameterName is virtual, which brings the names from the concrete set; while a constructor
  // runs, the call reaches no further than the class being constructed.
  ParameterList->OnGetParameterName = [this](int32_t Index) { return GetParameterName(Index); };
}

TANCFBodyParam::~TANCFBodyParam() = default;

// Only the first call with a non-empty table has an effect. The member names go in first, then the
// parameter count, then the defaults by index, so Defaults[i] belongs to Members[i].
void TANCFBodyParam::SetupParameters(const std::vector<std::string>& Members,
                                     const std::vector<std::string>& Defaults) {
  if (!ParameterList->LocalTypeInfo.empty()) return;
  ParameterList->LocalTypeInfo = Members;
  ParameterList->SetNParameter(int32_t(Members.size()));
  for (size_t i = 0; i < Defaults.size(); ++i) ParameterList->SetParameterEx(int32_t(i), Defaults[i]);
}

namespace {

// Why a count's value is refused, after the value's text ("" when the
// value is within Bound).
std::string CountRefusal(double Value, int32_t Bound) {
  // The value is compared before rounding, so 1000.4 is refused against a bound of 1000. NaN fails
  // this comparison as well and so reaches the finite test below, which words its refusal
  // differently.
  if (Value <= Bound) return {};
  const std::string bound = std::to_string(Bound);
  if (!std::isfinite(Value)) return "is not a finite number of elements; the count takes at most " + bound;
  return "elements are more than the " + bound + " this count of a flexible body's mesh takes";
}

}  // namespace

bool TANCFBodyParam::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  const std::string key = LowerCase(Key);
  for (size_t i = 0; i < ParameterList->LocalTypeInfo.size(); ++i) {
    if (LowerCase(ParameterList->LocalTypeInfo[i]) != key) continue;
    // CountBound is virtual, so the same index is judged by the set at hand: index 1 is bounded in
    // a tire (atirepNp) but not in a plate (appB).
    const int32_t bound = CountBound(int32_t(i));
    double v = 0;
    // A number is checked here; an expression, whose identifiers may come
    // later, when the model is verified.
    if (bound > 0 && base::IsRealNumber(Value) && TryTextToFloat(Trim(Value), v)) {
      const std::string why = CountRefusal(v, bound);
      if (!why.empty()) {
        Err = base::rcBadValue;
        base::PendingBadValueReason = Trim(Value) + " " + why;
        // True means that the key belongs to this set, not that the value was taken; the refusal
        // travels in Err. Returning before the list is touched is what keeps the former value.
        return true;
      }
    }
    break;
  }
  // Accepted numbers, expressions, parameters without a bound and keys not found in the table all
  // end up here, and the list decides on them.
  return ParameterList->ReadParameter(Key, Value, Err);
}

// Stops at the first offending count in table order. An expression that cannot be evaluated counts
// as an offence too, because the size of the mesh would be unknown.
bool TANCFBodyParam::CountPastBound(std::string& Key, std::string& Why) const {
  for (size_t i = 0; i < ParameterList->LocalTypeInfo.size(); ++i) {
    const int32_t bound = CountBound(int32_t(i));
    if (bound <= 0) continue;
    const std::string text = ParameterList->GetParameter(int32_t(i));
    double v = 0;
    const bool evaluated = model::TryExpressionValue(
        ParameterList->ElOwner() ? ParameterList->ElOwner()->IdentifierList.get() : nullptr, text, v);
    // Key is written before the outcome is known. When the result is false it may hold the last
    // count examined, so callers should use it only after true.
    Key = LowerCase(ParameterList->LocalTypeInfo[i]);
    if (!evaluated) {
      Why = Trim(text) + " cannot be evaluated: the count of elements is unknown";
      return true;
    }
    const std::string why = CountRefusal(v, bound);
    if (why.empty()) continue;
    // An expression is named with its value.
    Why = base::IsRealNumber(text) ? Trim(text) + " " + why : Trim(text) + " = " + FloatToStr(v) + ": " + why;
    return true;
  }
  return false;
}

void TANCFBodyParam::Save(TStringList& Lines) { ParameterList->Save(Lines); }

int32_t TANCFBodyParam::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return ParameterList->ReplaceIdentifier(OldSymbol, NewSymbol);
}

// The list needs the same owner as the set, since CountPastBound takes the model's identifiers
// through the list's owner.
void TANCFBodyParam::SetElOwner(model::TZQCustomObject* Value) {
  model::TBasicElement::SetElOwner(Value);
  ParameterList->SetElOwner(Value);
}

// A source that is not a parameter set passes on only the base class's part. ANCFParent is not
// taken over, so the receiving set keeps drawing into the picture of its own body.
void TANCFBodyParam::ElAssign(model::TBasicElement* Source, bool KeepHandle) {
  model::TBasicElement::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TANCFBodyParam*>(Source)) {
    ParameterList->ElAssign(s->ParameterList.get(), KeepHandle);
    dColor = s->dColor;
    sColor = s->sColor;
  }
}

// Null when the set has no parent yet or when the body's item 0 is not a graphic object, so the
// Refresh methods test the result before drawing.
TGraphicElement* TANCFBodyParam::GetGE() const {
  if (!ANCFParent) return nullptr;
  auto* go = dynamic_cast<graphics::TGraphicObject*>(ANCFParent->GOList.GetItem(0));
  return go ? go->GetGE(0) : nullptr;
}

TGraphicElement* TANCFBodyParam::GetGEGO() const {
  if (!ANCFParent) return nullptr;
  auto* go = dynamic_cast<graphics::TGraphicObject*>(ANCFParent->GOList.GetItem(0));
  return go ? go->GetGE(1) : nullptr;
}

bool TANCFBodyParam::PicturesWanted() { return base::ProgramMode == 1; }

// Call this last: the mesh is rebuilt from the shape data, so formulas, ranges and counts must
// already be in the element.
void TANCFBodyParam::FinishPicture(TGraphicElement& E) const {
  E.SetPosition(numerics::TVector3(0.0));
  E.GetDataGraphElem(true);
  E.Material.Diffuse = graphics::ColorToGLColor(dColor);
  E.Material.Specular = graphics::ColorToGLColor(sColor);
}

namespace {

// The element as a parametric surface (its old data go when it was
// another kind).
graphics::IParRec& AsParametric(TGraphicElement& E) {
  if (E.GrElementType() != TGrElementKind::PARAMETRICAL) E.SetGrElementType(TGrElementKind::PARAMETRICAL);
  return std::get<graphics::IParRec>(E.inpelem);
}

}  // namespace

// ---------------------------------------------------------------- plate

namespace {
const std::vector<std::string> kPlateMembers{"appA", "appB", "appH", "appNX", "appNY"};
// The blank stands at appH, whose name comes from ThicknessName instead.
const std::vector<std::string> kPlateNames{"A", "B", "", "Nx", "Ny"};
}  // namespace

TANCFPlateParam::TANCFPlateParam(TObject* Owner) : TANCFBodyParam(Owner) {
  SetupParameters(kPlateMembers, {"1", "1", "0.01", "2", "2"});
}

std::string TANCFPlateParam::GetParameterName(int32_t Index) const {
  return Index == appH ? ThicknessName() : NameOf(kPlateNames, Index);
}

void TANCFPlateParam::Refresh() {
  if (!PicturesWanted()) return;
  TGraphicElement* e = GetGE();
  if (!e) return;
  graphics::IParRec& r = AsParametric(*e);
  // The values are written into the formulas as numbers, so a changed parameter shows only after
  // another Refresh. A = 1 gives "1*p1", and p1 from -0.5 to 0.5 centres the plate on the origin.
  r.r = {Num(Value(appA)) + "*p1", Num(Value(appB)) + "*p2", "0"};
  r.p1min = -0.5;
  r.p1max = 0.5;
  // A row of Nx elements has Nx + 1 nodes: the default 2 gives 3 sample points.
  r.np1 = Count(appNX) + 1;
  r.p2min = -0.5;
  r.p2max = 0.5;
  r.np2 = Count(appNY) + 1;
  // Evaluators left from the previous formulas are dropped before FinishPicture rebuilds the mesh.
  e->CoorEvaluatorList.reset();
  FinishPicture(*e);
}

// ---------------------------------------------------------------- triangular plate

namespace {
const std::vector<std::string> kTriPlateMembers{"atppX1", "atppY1", "atppZ1", "atppX2",  "atppY2",
                                                "atppZ2", "atppX3", "atppY3", "atppZ3",  "atppTh1",
                                                "atppTh2", "atppTh3", "atppN"};
// Covers the nine coordinates only; GetParameterName handles the three thicknesses and N before it
// looks here.
const std::vector<std::string> kTriPlateNames{"x1", "y1", "z1", "x2", "y2", "z2", "x3", "y3", "z3"};
}  // namespace

TANCFTriPlateParam::TANCFTriPlateParam(TObject* Owner) : TANCFBodyParam(Owner) {
  SetupParameters(kTriPlateMembers,
                  {"0", "0", "0", "0.5", "0", "0", "0", "0.5", "0", "0.005", "0.005", "0.005", "1"});
}

std::string TANCFTriPlateParam::GetParameterName(int32_t Index) const {
  if (Index >= atppTh1 && Index <= atppTh3) return ThicknessName() + " " + std::to_string(Index - atppTh1 + 1);
  if (Index == atppN) return "N";
  return NameOf(kTriPlateNames, Index);
}

void TANCFTriPlateParam::Refresh() {
  if (!PicturesWanted()) return;
  TGraphicElement* e = GetGE();
  if (!e) return;
  if (e->GrElementType() != TGrElementKind::POLYGON) e->SetGrElementType(TGrElementKind::POLYGON);
  auto& poly = std::get<graphics::IPolyRec>(e->inpelem);
  // A negative count is drawn as 0, which leaves a single vertex and no faces.
  const int32_t n = std::max(Count(atppN), 0);
  numerics::TVector3 p1, p2, p3;
  for (int k = 0; k < 3; ++k) {
    // Relies on x, y and z of a corner being consecutive enumerators. The vectors are indexed from
    // 1, hence k + 1.
    p1[k + 1] = Value(atppX1 + k);
    p2[k + 1] = Value(atppX2 + k);
    p3[k + 1] = Value(atppX3 + k);
  }
  // Node (p, q) of row q (p = 0..N - q) is vertex V(p, q), counted from 1
  // row by row.
  auto V = [n](int32_t p, int32_t q) { return q * (n + 1) - q * (q - 1) / 2 + p + 1; };
  // For n = 2 the rows hold 3, 2 and 1 vertices, 3 * 4 / 2 = 6 in all, and V gives V(0, 1) = 4 and
  // V(0, 2) = 6.
  const size_t vertexCount = size_t(n + 1) * size_t(n + 2) / 2;
  poly.PointList.resize(vertexCount);
  for (int32_t q = 0; q <= n; ++q)
    for (int32_t p = 0; p <= n - q; ++p) {
      // a and b are the weights of corners 1 and 2, and corner 3 gets the rest, so node (0, 0)
      // lies on corner 3, (n, 0) on corner 1 and (0, n) on corner 2. With n = 0 the test avoids a
      // division by zero and the one vertex falls on corner 3.
      const double a = n > 0 ? double(p) / n : 0, b = n > 0 ? double(q) / n : 0;
      graphics::TPolyPoint& pt = poly.PointList[size_t(V(p, q) - 1)];
      for (int k = 1; k <= 3; ++k) pt.X[size_t(k - 1)] = Num(p1[k] * a + p2[k] * b + p3[k] * (1 - a - b));
    }
  // Splitting each edge into n parts gives n * (n + 1) / 2 triangles of one orientation and n * (n
  // - 1) / 2 of the other, n * n together: 3 + 1 = 4 for n = 2.
  poly.FaceList.assign(size_t(n) * size_t(n), graphics::TPolyFace{});
  for (int32_t a = 0; a < n; ++a)
    for (int32_t b = 0; b <= n - 1 - a; ++b) {
      // Row b holds 2 * (n - b) - 1 faces, so it starts at 2 * b * n - b * b, and each step in a
      // moves on by 2. For n = 3 the rows start at 0, 5 and 8, which fills the 9 places without
      // gaps.
      const int32_t f = 2 * (b * n + a + b - b * (b + 1) / 2) - b;
      poly.FaceList[size_t(f)] = graphics::TPolyFace{1, {V(a + 1, b), V(a, b + 1), V(a, b)}};
      // The last cell of a row touches the slanted edge and has no second triangle; V(a + 1, b +
      // 1) would lie outside the grid there. Both triangles list their vertices in the same
      // turning sense.
      if (b < n - 1 - a) poly.FaceList[size_t(f + 1)] = graphics::TPolyFace{1, {V(a + 1, b), V(a + 1, b + 1), V(a, b + 1)}};
    }
  FinishPicture(*e);
}

// ---------------------------------------------------------------- cone

namespace {
const std::vector<std::string> kAnnulusMembers{"aapRi", "aapRo", "aapL", "aapH", "aapPhi0", "aapPhi1", "aapNr", "aapNphi"};
// The two blanks are the length and the thickness, which GetParameterName names from the localised
// strings.
const std::vector<std::string> kAnnulusNames{"R1", "R2", "", "", "Phi0", "Phi1", "Nr", "Nphi"};
}  // namespace

TANCFAnnulusParam::TANCFAnnulusParam(TObject* Owner) : TANCFBodyParam(Owner) {
  SetupParameters(kAnnulusMembers, {"0.5", "0.5", "1", "0.01", "0", "360", "3", "18"});
}

std::string TANCFAnnulusParam::GetParameterName(int32_t Index) const {
  if (Index == aapL) {
    std::string s = base::LocalisedStrings(2252);
    return s.empty() ? "Height" : s;
  }
  return Index == aapH ? ThicknessName() : NameOf(kAnnulusNames, Index);
}

void TANCFAnnulusParam::Refresh() {
  if (!PicturesWanted()) return;
  TGraphicElement* e = GetGE();
  if (!e) return;
  graphics::IParRec& r = AsParametric(*e);
  const double r1 = Value(aapRi);
  // A negative difference is put in parentheses so that the formula reads
  // as a product.
  const double dr = Value(aapRo) - r1;
  const std::string slope = dr < 0 ? "(" + Num(dr) + ")" : Num(dr);
  // The radius grows linearly with p1, from R1 at height 0 to R2 at height L. R1 = 1 and R2 = 0.5
  // give "(1+p1*(-0.5))"; the equal default radii give a cylinder.
  const std::string t = "(" + Num(r1) + "+p1*" + slope + ")";
  r.r = {t + "*cos(p2)", t + "*sin(p2)", Num(Value(aapL)) + "*p1"};
  r.p1min = 0;
  r.p1max = 1;
  r.np1 = Count(aapNr) + 1;
  r.p2min = Value(aapPhi0) * kDegree;
  r.p2max = Value(aapPhi1) * kDegree;
  // Over a full turn the first and the last angle sample fall on the same place: 18 elements
  // around give 19 samples.
  r.np2 = Count(aapNphi) + 1;
  e->CoorEvaluatorList.reset();
  FinishPicture(*e);
}

// ---------------------------------------------------------------- torus

namespace {
const std::vector<std::string> kTorusMembers{"atpRPhi", "atpRAlpha", "atpH",      "atpPhi0",  "atpPhi1",
                                             "atpAlpha0", "atpAlpha1", "atpNPhi", "atpNAlpha"};
const std::vector<std::string> kTorusNames{"RPhi", "RAlpha", "", "Phi0", "Phi1", "Alpha0", "Alpha1", "NPhi", "NAlpha"};
}  // namespace

TANCFTorusParam::TANCFTorusParam(TObject* Owner) : TANCFBodyParam(Owner) {
  SetupParameters(kTorusMembers, {"0.1", "0.4", "0.01", "0", "360", "0", "360", "20", "40"});
}

std::string TANCFTorusParam::GetParameterName(int32_t Index) const {
  return Index == atpH ? ThicknessName() : NameOf(kTorusNames, Index);
}

void TANCFTorusParam::Refresh() {
  if (!PicturesWanted()) return;
  TGraphicElement* e = GetGE();
  if (!e) return;
  graphics::IParRec& r = AsParametric(*e);
  const std::string rphi = Num(Value(atpRPhi));
  // The parentheses are needed only where the radius follows a plus sign, as in
  // "(0.4+(-0.1)*cos(p1))"; the second coordinate starts with the radius and uses the bare number.
  std::string rphiFactor = Value(atpRPhi) < 0 ? "(" + rphi + ")" : rphi;
  const std::string t = "(" + Num(Value(atpRAlpha)) + "+" + rphiFactor + "*cos(p1))";
  // p1 runs around the tube section and p2 around the second coordinate axis. With the defaults,
  // p1 = p2 = 0 gives (0, 0, -0.5), and p2 at 90 degrees moves that point to (0.5, 0, 0).
  r.r = {t + "*sin(p2)", rphi + "*sin(p1)", "-" + t + "*cos(p2)"};
  r.p1min = Value(atpPhi0) * kDegree;
  r.p1max = Value(atpPhi1) * kDegree;
  r.np1 = Count(atpNPhi) + 1;
  r.p2min = Value(atpAlpha0) * kDegree;
  r.p2max = Value(atpAlpha1) * kDegree;
  r.np2 = Count(atpNAlpha) + 1;
  e->CoorEvaluatorList.reset();
  FinishPicture(*e);
}

// ---------------------------------------------------------------- shell of revolution

namespace {
const std::vector<std::string> kSRMembers{"asrpH", "asrpAlpha0", "asrpAlpha1", "asrpNp", "asrpNAlpha"};
const std::vector<std::string> kSRDefaults{"0.01", "0", "360", "10", "40"};
const std::vector<std::string> kSRNames{"", "Alpha0", "Alpha1", "Np", "NAlpha"};
}  // namespace

TANCFSRParam::TANCFSRParam(TObject* Owner) : TANCFBodyParam(Owner) {
  SetupParameters(kSRMembers, kSRDefaults);
  // In a constructor the virtual call resolves to this class's own version, so the values written
  // are those of kSRDefaults.
  SetDefaultParameters();
  BuildDefaultProfile();
}

// Leaves the list empty on purpose: with the shell's members already in it, SetupParameters would
// return at once and the tire would keep the wrong keys. fProfile is null here as well, so the
// derived constructor must call BuildDefaultProfile before Save, ElAssign or a picture uses it.
TANCFSRParam::TANCFSRParam(TObject* Owner, TDerivedTag) : TANCFBodyParam(Owner) {}

TANCFSRParam::~TANCFSRParam() = default;

// Replaces any profile held before. The coordinates are symmetric about 0 in the first value, with
// the middle one at -0.35 in the second.
void TANCFSRParam::BuildDefaultProfile() {
  fProfile = std::make_unique<curves::TCustomContinuum>();
  fProfile->Add(new curves::TLine(-0.2, -0.3));
  fProfile->Add(new curves::TSpline2(0.0, -0.35));
  fProfile->Add(new curves::TSpline2(0.2, -0.3));
}

void TANCFSRParam::SetDefaultParameters() {
  for (size_t i = 0; i < kSRDefaults.size(); ++i) ParameterList->SetParameterEx(int32_t(i), kSRDefaults[i]);
}

std::string TANCFSRParam::GetParameterName(int32_t Index) const {
  return Index == asrpH ? ThicknessName() : NameOf(kSRNames, Index);
}

// RefreshProfiled asks for its ranges and counts through these virtual methods because an index
// means different things in the two tables: 1 is asrpAlpha0 here but atirepNp in the tire.
double TANCFSRParam::GetAlpha0() const { return Value(asrpAlpha0) * kDegree; }
double TANCFSRParam::GetAlpha1() const { return Value(asrpAlpha1) * kDegree; }
int32_t TANCFSRParam::GetProfileNodeCount() const { return Count(asrpNp) + 1; }
int32_t TANCFSRParam::GetAngleNodeCount() const { return Count(asrpNAlpha) + 1; }

bool TANCFSRParam::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The list's keys are tried first and match in any case, while "profile" must be in lower case
  // exactly.
  if (TANCFBodyParam::ReadParameter(Key, Value, Err)) return true;
  if (Key != "profile") return false;
  // A profile that cannot be read keeps the key and reports code 13; the
  // old profile stays.
  auto read = std::make_unique<curves::TCustomContinuum>();
  bool ok = false;
  try {
    // The text is read into a separate object, so one that fails midway, by returning false or by
    // throwing, leaves fProfile untouched.
    ok = read->ReadFromString(Value);
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok)
    fProfile = std::move(read);
  else
    Err = 13;
  return true;
}

void TANCFSRParam::Save(TStringList& Lines) {
  std::string text;
  fProfile->WriteToString(text, 4);
  // The whole block is one entry of Lines with line breaks inside it, so the number of entries is
  // not the number of text lines.
  Lines.Add("  profile={\r\n" + text + "  };");
  TANCFBodyParam::Save(Lines);
}

void TANCFSRParam::ElAssign(model::TBasicElement* Source, bool KeepHandle) {
  TANCFBodyParam::ElAssign(Source, KeepHandle);
  // The profile object stays in place and only takes over the source's content, so references
  // obtained from Profile() remain valid.
  if (auto* s = dynamic_cast<TANCFSRParam*>(Source)) fProfile->Assign(*s->fProfile);
}

void TANCFSRParam::RefreshProfiled(TGraphicElement& E) {
  // The settings in this branch are made once, when the element becomes a profiled one; what
  // depends on the parameters is written below at each refresh. The axis goes by sin(p) and
  // -cos(p), the same turning sense as p2 of the torus.
  if (E.GrElementType() != TGrElementKind::PROFILED) {
    E.SetGrElementType(TGrElementKind::PROFILED);
    auto& p = std::get<graphics::IprfRec>(E.inpelem);
    p.ProfileType = graphics::ptUser2D;
    p.AxisType = graphics::atParametric;
    p.Plot = std::make_shared<curves::TContinuumList>();
    p.Plot->Add(new curves::TCustomContinuum());
    p.ParamAxis = {"sin(p)", "", "-cos(p)"};
    p.AxisScaleX = 1e-10;
    p.AxisScaleY = 1e-10;
    p.Lids = false;
  }
  auto& p = std::get<graphics::IprfRec>(E.inpelem);
  p.ParAxisPmin = GetAlpha0();
  p.ParAxisPmax = GetAlpha1();
  // The node count is already one above the parameter, so Np = 10 gives 11 nodes and 12 here.
  p.ProfileDiscret = GetProfileNodeCount() + 1;
  p.AxisDiscret = GetAngleNodeCount() + 1;
  // An element that was profiled before this call skipped the branch above and may have an empty
  // plot, while the next line needs an item 0.
  if (p.Plot->Count() == 0) p.Plot->Add(new curves::TCustomContinuum());
  p.Plot->Get(0)->Assign(*fProfile);
  FinishPicture(E);
}

void TANCFSRParam::Refresh() {
  if (!PicturesWanted()) return;
  if (TGraphicElement* e = GetGE()) RefreshProfiled(*e);
}

// ---------------------------------------------------------------- tire

namespace {
const std::vector<std::string> kTireMembers{"atirepH", "atirepNp", "atirepNAlpha", "atirepM", "atirepIx", "atirepIy"};
const std::vector<std::string> kTireDefaults{"0.01", "10", "40", "20", "1", "1"};
const std::vector<std::string> kTireNames{"", "Np", "NAlpha", "m", "Ix", "Iy"};
}  // namespace

TANCFTireParam::TANCFTireParam(TObject* Owner) : TANCFSRParam(Owner, TDerivedTag{}) {
  // This must come before SetDefaultParameters, which writes by index into the list made here. The
  // tagged base constructor left the list empty, so the tire's table is accepted.
  SetupParameters(kTireMembers, kTireDefaults);
  BuildDefaultProfile();
  SetDefaultParameters();
  GOIndex = -1;
  // Replaces the light grey diffuse colour of the base class with black; FinishPicture applies it.
  dColor = 0;
  sColor = 8421504;
}

void TANCFTireParam::SetDefaultParameters() {
  for (size_t i = 0; i < kTireDefaults.size(); ++i) ParameterList->SetParameterEx(int32_t(i), kTireDefaults[i]);
}

std::string TANCFTireParam::GetParameterName(int32_t Index) const {
  return Index == atirepH ? ThicknessName() : NameOf(kTireNames, Index);
}

int32_t TANCFTireParam::GetProfileNodeCount() const { return Count(atirepNp) + 1; }
int32_t TANCFTireParam::GetAngleNodeCount() const { return Count(atirepNAlpha) + 1; }

bool TANCFTireParam::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The shell's reader also serves the tire's list, because the base looks up keys in the list
  // itself and asks the virtual CountBound. Only a key that neither knows gets as far as "go".
  if (TANCFSRParam::ReadParameter(Key, Value, Err)) return true;
  if (Key != "go") return false;
  GOIndex = base::ReadIntegerValue(Value, Err);
  return true;
}

void TANCFTireParam::Save(TStringList& Lines) {
  // A negative index writes no line, and a fresh set that reads such a record keeps its initial
  // -1.
  if (GOIndex >= 0) Lines.Add("  go=" + std::to_string(GOIndex) + ";");
  TANCFSRParam::Save(Lines);
}

void TANCFTireParam::ElAssign(model::TBasicElement* Source, bool KeepHandle) {
  TANCFSRParam::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TANCFTireParam*>(Source)) GOIndex = s->GOIndex;
}

void TANCFTireParam::Refresh() {
  if (!PicturesWanted()) return;
  TGraphicElement* e = GetGE();
  if (!e) return;
  // Element 1 is optional, and get_if yields null when it holds another kind of record; in both
  // cases only the profiled picture is refreshed. Without element 0 the method has already
  // returned and the reference is not updated.
  if (TGraphicElement* ref = GetGEGO())
    if (auto* go = std::get_if<graphics::IGORec>(&ref->inpelem)) go->Index = GOIndex;
  RefreshProfiled(*e);
  e->Material.Diffuse = graphics::ColorToGLColor(dColor);
  e->Material.Specular = graphics::ColorToGLColor(sColor);
}

}  // namespace zq::modules::ancf
