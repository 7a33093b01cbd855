/*
 * Holds the data behind the curve kinds and evaluates points and derivatives on them: three
 * formulas in p, a planar continuum, a NURBS through 3D points, or a cubic spline through such
 * points. The usual path is text in through ReadParameter, numbers through RefreshNumeric, an
 * evaluator built by InitCurve, then GetCurvePoint or GetCurvePointsAndDerivs. The point kinds
 * build their curve on the first query if it is absent, whereas the formula kind returns zero
 * until InitCurve has run. Editing texts or points does not by itself rebuild an evaluator that
 * already exists. Save writes the keys that ReadParameter accepts.
 */
#include "model/elements/CurveData.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/ExpressionType.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "curves/Continuum.h"
#include "curves/CubicSpline.h"
#include "curves/NurbsParam.h"
#include "curves/ZQParser.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/ParameterReaders.h"
#include "expr/Parser.h"
#include "model/bodies/Body.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/elements/PointListReader.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TVector3;

namespace {

// Null for an element without an owner; the callers pass that null on as "no identifiers".
TIdentifierList* IdentifiersOf(const TBasicElement* E) {
  return E->ElOwner() ? E->ElOwner()->IdentifierList.get() : nullptr;
}

// Adds each line of a text (CR LF, LF or CR breaks); a final break adds no
// empty line.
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
    // CR LF counts as one break, while two LF give an empty line between them: "a", CR LF, LF, "b"
    // yields "a", "" and "b".
    if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
  }
}

// Whether a point list holds names: this program writes every point as its
// three coordinates and its name ('x' 'y' 'z' 'name'), while hand-written
// lists give three coordinates per point. The names are recognised when the
// values come in groups of four whose fourth is a quoted text that is not a
// number, and the list is not also made of whole groups of three plain names.
bool PointListHasNames(const std::string& Value) {
  // The outer braces are stripped first so that only the values reach the parser.
  std::string text = Trim(Value);
  if (!text.empty() && text.front() == '{') text.erase(0, 1);
  if (!text.empty() && text.back() == '}') text.pop_back();
  struct TItem {
    bool Quoted;
    bool Number;
  };
  std::vector<TItem> items;
  TStringStream stream(text);
  curves::TZQParser parser(stream, {}, TTextEncoding::Utf8);
  // Tokens that are neither strings nor numbers, such as separators, are passed over and do not
  // disturb the grouping by four.
  for (char token = parser.Token(); token != curves::toEOF; token = parser.NextToken()) {
    if (token == curves::toString || token == curves::toWString) {
      double v = 0;
      // A quoted number such as '1.5' is recorded as both quoted and a number, so it can be a
      // coordinate but never a point name.
      items.push_back({true, TryTextToFloat(Trim(parser.TokenString()), v)});
    } else if (token == curves::toInteger || token == curves::toFloat) {
      items.push_back({false, true});
    }
  }
  if (items.empty() || items.size() % 4 != 0) return false;
  bool coordinateNumber = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i % 4 == 3) {
      if (!items[i].Quoted || items[i].Number) return false;
    } else if (items[i].Number) {
      coordinateNumber = true;
    }
  }
  // Twelve quoted names without any number could be four points of three or three named points,
  // and are taken as plain coordinates. Four or eight names cannot be split into threes, so there
  // the fourth of each group is a name.
  return coordinateNumber || items.size() % 3 != 0;
}

}  // namespace

std::string CurveDataTag(TCurveType Kind) {
  switch (Kind) {
    case ctExpression: return "curveexpression";
    case ct2DPoints: return "curve2dpoints";
    case ct3DPoints: return "curve3dpoints";
    case ct3DSpline: return "curve3dspline";
    case ct3DArcInt: return "curve3darcintegration";
    case ct3DMinCrv: return "curve3dminimalcurvaturemethod";
  }
  return {};
}

// ---------------------------------------------------------------- TZQCurveData

TZQCurveData::TZQCurveData(TObject* Owner) : TBasicElement(Owner) {}

TZQCurveData::~TZQCurveData() = default;

void TZQCurveData::InitCurve() {}

// ---------------------------------------------------------------- TZQCurveExpression

TZQCurveExpression::TZQCurveExpression(TObject* Owner) : TZQCurveData(Owner) { fCurveType = ctExpression; }

TZQCurveExpression::~TZQCurveExpression() = default;

// Text and number are set together, so nPMin matches fPMin at the moment of the call. A later
// change of an identifier's value reaches nPMin through RefreshNumeric.
void TZQCurveExpression::SetPMin(const std::string& Value) {
  fPMin = Value;
  nPMin = GetExpressionValue(IdentifiersOf(this), Value);
}

void TZQCurveExpression::SetPMax(const std::string& Value) {
  fPMax = Value;
  nPMax = GetExpressionValue(IdentifiersOf(this), Value);
}

// Compiles X, Y and Z into slots 0, 1 and 2 as they read at this call; a later edit needs another
// call to take effect. The parser is shared by the program, so it is cleared before use and on
// both ways out.
void TZQCurveExpression::InitCurve() {
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::TParser& parser = *expr::GlobalParser;
  parser.Clear();
  // The formulas are bound to the address of LocalP, so evaluating them means setting LocalP
  // first, and this object must stay where it is while the list is in use.
  parser.AddVariable("p", &LocalP);
  if (fElOwner) {
    if (fElOwner->IdentifierList) parser.OnGetIdentifierReference = fElOwner->IdentifierList->ValueReferenceHandler();
    parser.OnGetVariableReference = fElOwner->VariableReferenceHandler();
  }
  if (EvaluatorList)
    EvaluatorList->Clear();
  else
    EvaluatorList = std::make_unique<expr::TEvaluatorList>();
  try {
    for (const std::string* f : {&X, &Y, &Z}) {
      // A formula that does not compile keeps its (empty) slot and gives 0.
      try {
        EvaluatorList->AddFormula(*f);
      } catch (const EFatalError&) {
        // A fatal error passes on to the outer handler, which clears the parser before letting it
        // go further; the handler below would otherwise swallow it.
        throw;
      } catch (const std::exception&) {
      }
    }
  } catch (...) {
    parser.Clear();
    throw;
  }
  parser.Clear();
}

TVector3 TZQCurveExpression::GetCurvePoint(double P) {
  LocalP = P;
  if (!EvaluatorList || EvaluatorList->Count() != 3) return TVector3(0.0);
  return TVector3(EvaluatorList->GetEvaluate(0), EvaluatorList->GetEvaluate(1), EvaluatorList->GetEvaluate(2));
}

// Derives numerically by central differences, so the formulas are also evaluated a step h outside
// P, even at the ends of the range. For X = p * p at P = 1 the outer values differ by 4h, giving
// dr = 2, and their sum less 2r is 2h * h, giving ddr = 2. Without First and Second neither
// derivative is written, and ddr is written only for Second.
void TZQCurveExpression::GetCurvePointsAndDerivs(double P, bool First, bool Second, TVector3& r, TVector3& dr,
                                                 TVector3& ddr) {
  constexpr double h = 1e-5;
  r = GetCurvePoint(P);
  if (!First && !Second) return;
  const TVector3 rp = GetCurvePoint(P + h);
  const TVector3 rm = GetCurvePoint(P - h);
  // The last evaluation left LocalP at P - h; this puts it back to the point asked for.
  LocalP = P;
  dr = rp.sub(rm).mul_r(0.5 / h);
  if (Second) ddr = rm.sub(r.mul_r(2)).add(rp).mul_r(1 / (h * h));
}

void TZQCurveExpression::RefreshNumeric() {
  TZQCurveData::RefreshNumeric();
  // Passing the stored text back to its own setter leaves the text alone and evaluates it again
  // with the present identifier values.
  SetPMax(fPMax);
  SetPMin(fPMin);
}

// Changes texts only and returns the summed replacement counts; the numeric limits and the
// compiled formulas stay as they were.
int32_t TZQCurveExpression::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (std::string* t : {&X, &Y, &Z, &fPMin, &fPMax}) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, *t);
  return n;
}

void TZQCurveExpression::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZQCurveData::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TZQCurveExpression*>(Source);
  if (!src) return;
  X = src->X;
  Y = src->Y;
  Z = src->Z;
  // The setters evaluate the copied limits with the identifiers of this element's owner, not those
  // of the source.
  SetPMin(src->fPMin);
  SetPMax(src->fPMax);
}

// True means that the key belongs to this kind, not that the value was good. A formula that fails
// verification is still stored, with Err set, so the text is not lost.
bool TZQCurveExpression::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "x" || Key == "y" || Key == "z") {
    std::string& target = Key == "x" ? X : Key == "y" ? Y : Z;
    target = Value;
    int pos = 0;
    if (!expr::VerifyExpression(Value, base::etCurveExpression, fElOwner, pos, false))
      Err = expr::ReadErrorBadExpression;
    return true;
  }
  if (Key == "pmin" || Key == "pmax") {
    int32_t code = 0;
    const std::string text = expr::ReadExpressionParameter(Value, fElOwner, code, true);
    // Err is touched only on failure, so an error already in it survives a good value.
    if (code != 0) Err = code;
    if (Key == "pmin")
      SetPMin(text);
    else
      SetPMax(text);
    return true;
  }
  return false;
}

void TZQCurveExpression::Save(TStringList& Lines) {
  Lines.Add("  with curveexpression;");
  Lines.Add("    x=" + X + "; y=" + Y + "; z=" + Z + "; pmin=" + fPMin + "; pmax=" + fPMax + ";");
}

// ---------------------------------------------------------------- TZQCurve2DPoints

TZQCurve2DPoints::TZQCurve2DPoints(TObject* Owner)
    : TZQCurveData(Owner), Curve(std::make_unique<curves::TCustomContinuum>()) {
  fCurveType = ct2DPoints;
}

TZQCurve2DPoints::~TZQCurve2DPoints() = default;

// A segment needs two nodes, and the first segment is reached through item 1, not item 0. With
// fewer nodes both limits are 0.
double TZQCurve2DPoints::GetPMinValue() {
  if (Curve->Count() < 2) return 0;
  Curve->Refresh();
  return Curve->Get(1)->SStart;
}

double TZQCurve2DPoints::GetPMaxValue() {
  if (Curve->Count() < 2) return 0;
  Curve->Refresh();
  return Curve->Last()->SEnd;
}

TVector3 TZQCurve2DPoints::GetCurvePoint(double P) {
  // The point by arc coordinate, as the range and the derivatives are: the
  // continuum's own point query runs over its parameter coordinate, which
  // differs from the arc coordinate on curved segments.
  TVector3 r, dr, ddr;
  GetCurvePointsAndDerivs(P, false, false, r, dr, ddr);
  return r;
}

namespace {

// The segment that the continuum's DerivationsEx at arc coordinate s has
// just evaluated: its linear search leaves the index in CurrentIndex, the
// binary search is asked again. The continuum has 2 nodes or more.
const curves::TCurve* SegmentEvaluatedAt(const curves::TCustomContinuum& C, double s) {
  return C.Get(C.FastSearch ? C.FastFindIndexByLength(s) : C.CurrentIndex);
}

}  // namespace

// Fills r, dr and ddr whatever the flags say; an empty curve gives zeros.
void TZQCurve2DPoints::GetCurvePointsAndDerivs(double P, bool, bool, TVector3& r, TVector3& dr, TVector3& ddr) {
  r = dr = ddr = TVector3(0.0);
  if (Curve->Count() == 0) return;
  double x = 0, y = 0, dx = 0, dy = 0, ddx = 0, ddy = 0;
  Curve->DerivationsEx(P, x, y, dx, dy, ddx, ddy);
  r = TVector3(x, y, 0);
  // The continuum differentiates with respect to the segment's own
  // parameter p, which runs linearly over the segment's arc stretch:
  // p = s1 + (s2 - s1) (P - SStart) / LocalLength. On spline segments p is
  // not the arc coordinate, so the derivatives by P take the chain factor
  // dp/dP once and twice.
  double k = 1;
  if (Curve->Count() >= 2) {
    const curves::TCurve* seg = SegmentEvaluatedAt(*Curve, P);
    // Where p runs from 0 to 1 over an arc stretch of 4, k is 0.25: dx = 8 becomes 2 and ddx = 16
    // becomes 1. As p is linear in P, the second derivative needs no further term. A segment of
    // zero length keeps k = 1 and avoids the division.
    if (seg->LocalLength != 0) k = (seg->Par2() - seg->Par1()) / seg->LocalLength;
  }
  dr = TVector3(dx * k, dy * k, 0);
  ddr = TVector3(ddx * k * k, ddy * k * k, 0);
}

void TZQCurve2DPoints::RefreshNumeric() {
  TZQCurveData::RefreshNumeric();
  ComputeSymbolicContinuum(IdentifiersOf(this), *Curve);
}

int32_t TZQCurve2DPoints::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return ReplaceIdentifierInContinuum(*Curve, OldSymbol, NewSymbol);
}

void TZQCurve2DPoints::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZQCurveData::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TZQCurve2DPoints*>(Source);
  if (!src) return;
  Curve->Assign(*src->Curve);
  // The copied continuum carries symbolic values, which are evaluated again with the identifiers
  // of this element's owner.
  RefreshNumeric();
}

bool TZQCurve2DPoints::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TZQCurveData::ReadParameter(Key, Value, Err)) return true;
  if (Key != "curve") return false;
  // Read into a new curve first, so that a text that cannot be read leaves
  // the curve as it was.
  curves::TCustomContinuum read;
  if (!read.ReadFromString(Value)) {
    Err = 13;
    // The key was recognised even though its value was rejected, so the answer is still true.
    return true;
  }
  Curve->Assign(read);
  Curve->Refresh();
  return true;
}

void TZQCurve2DPoints::Save(TStringList& Lines) {
  Lines.Add("  with curve2dpoints;");
  // A curve without nodes is written as its kind line alone, with no empty "curve" block.
  if (Curve->Count() == 0) return;
  Lines.Add("  curve={");
  TStringStream stream;
  Curve->WriteToStream(stream, 4);
  AddTextLines(Lines, stream.DataString());
  Lines.Add("  };");
}

// ---------------------------------------------------------------- TZQCurve3DPoints

TZQCurve3DPoints::TZQCurve3DPoints(TObject* Owner) : TZQCurveData(Owner) { fCurveType = ct3DPoints; }

TZQCurve3DPoints::~TZQCurve3DPoints() = default;

void TZQCurve3DPoints::SetOrder(int Value) { fOrder = std::clamp(Value, 1, 10); }

std::vector<TVector3> TZQCurve3DPoints::NumericPoints() const {
  std::vector<TVector3> v;
  v.reserve(size_t(Points.Count()));
  for (TZQ3DPoint* p : Points) v.push_back(p->NumericValue);
  return v;
}

// Points owns the new point from Add onward, so an exception in the later steps does not leak it.
TZQ3DPoint* TZQCurve3DPoints::AddNumericPoint(const TVector3& V) {
  auto* p = new TZQ3DPoint(fElOwner);
  Points.Add(p);
  p->SetParent(this);
  p->SetFromNumeric(V);
  return p;
}

// Null while nothing has been built, and also when PointsCurve holds the spline of the derived
// kind; callers must test it.
curves::TNurbsParam* TZQCurve3DPoints::NurbsCurve() const { return dynamic_cast<curves::TNurbsParam*>(PointsCurve.get()); }

// The new curve is stored only once it is complete. If FromPointList throws, PointsCurve stays
// empty and the next query tries to build again.
void TZQCurve3DPoints::BuildNurbs() {
  PointsCurve.reset();
  auto nurbs = std::make_unique<curves::TNurbsParam>(fElOwner);
  nurbs->FromPointList(NumericPoints(), fOrder, Periodic);
  PointsCurve = std::move(nurbs);
}

void TZQCurve3DPoints::InitCurve() { BuildNurbs(); }

TVector3 TZQCurve3DPoints::GetCurvePoint(double P) {
  if (!PointsCurve) InitCurve();
  auto* nurbs = NurbsCurve();
  return nurbs ? nurbs->GetPoint(P) : TVector3(0.0);
}

void TZQCurve3DPoints::GetCurvePointsAndDerivs(double P, bool First, bool Second, TVector3& r, TVector3& dr,
                                               TVector3& ddr) {
  if (!PointsCurve) InitCurve();
  if (auto* nurbs = NurbsCurve())
    nurbs->GetPointAndDeriv(P, First, Second, r, dr, ddr);
  else
    r = TVector3(0.0);
}

// Each point is refreshed on its own, so one that cannot be evaluated does not keep the others
// from being updated; fatal errors still get through. A NURBS already built is then refitted in
// place, while a missing one is left for InitCurve or the first query.
void TZQCurve3DPoints::RefreshNumeric() {
  TZQCurveData::RefreshNumeric();
  for (TZQ3DPoint* p : Points) {
    try {
      p->RefreshNumeric();
    } catch (const EFatalError&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  if (auto* nurbs = NurbsCurve()) {
    try {
      nurbs->FromPointList(NumericPoints(), fOrder, Periodic);
    } catch (const EFatalError&) {
      throw;
    } catch (const std::exception&) {
    }
  }
}

int32_t TZQCurve3DPoints::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (TZQ3DPoint* p : Points) n += p->ReplaceIdentifier(OldSymbol, NewSymbol);
  return n;
}

void TZQCurve3DPoints::CopyPointsFrom(const TZQCurve3DPoints& Source) {
  // Copying from itself would free the points being copied.
  if (&Source == this) return;
  Points.Clear();
  for (TZQ3DPoint* from : Source.Points) {
    auto* p = new TZQ3DPoint(fElOwner);
    Points.Add(p);
    p->ElAssign(from, false);
    // The copy belongs to this data, not to the source (which may go).
    p->SetParent(this);
  }
}

void TZQCurve3DPoints::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZQCurveData::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TZQCurve3DPoints*>(Source);
  if (!src || src == this) return;
  // TZQCurveArcIntegration is itself point data, so the test on this object matters: between two
  // station curves the defining points are copied, not the stations.
  auto* stations = dynamic_cast<TZQCurveArcIntegration*>(src);
  if (stations && !dynamic_cast<TZQCurveArcIntegration*>(this)) {
    // A station curve gives plain point data one point per station position.
    Points.Clear();
    for (const TVector3& v : stations->Stations) AddNumericPoint(v);
  } else {
    CopyPointsFrom(*src);
  }
  Periodic = src->Periodic;
  fOrder = src->fOrder;
  // The virtual call builds the evaluator of this object's own kind, so a spline that takes over
  // plain point data still becomes a spline.
  InitCurve();
}

bool TZQCurve3DPoints::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "order") {
    SetOrder(base::ReadIntegerValue(Value, Err));
    return true;
  }
  if (Key == "periodic") {
    // Exactly "true" switches it on; any other text switches it off.
    Periodic = Value == "true";
    return true;
  }
  if (Key != "points") return false;
  TList read;
  int err = 0;
  try {
    ReadPointsFromText(Value, read, this, err, TZQ3DPoint::StaticClass(), PointListHasNames(Value));
  } catch (...) {
    // TList holds bare pointers and does not free them, so points read before the exception must
    // be deleted by hand.
    for (int i = 0; i < read.Count(); ++i) delete static_cast<TObject*>(read[i]);
    throw;
  }
  if (err != 0) Err = err;
  // An empty value keeps the present points. Any other value replaces them with what was read,
  // even if the reader reported an error.
  if (Value.empty()) return true;
  Points.Clear();
  for (int i = 0; i < read.Count(); ++i) {
    // Ownership passes from the temporary list to Points here, which is why nothing is deleted
    // after a normal read.
    auto* p = static_cast<TZQ3DPoint*>(read[i]);
    p->SetParent(this);
    Points.Add(p);
  }
  return true;
}

void TZQCurve3DPoints::Save(TStringList& Lines) {
  Lines.Add("  with " + fActualTypeRdWr + ";");
  // Without points, the order and the periodic flag are not written either.
  if (Points.Count() == 0) return;
  Lines.Add("    order=" + IntToStr(fOrder) + ";");
  if (Periodic) Lines.Add("    periodic=true;");
  Lines.Add("    points={");
  for (TZQ3DPoint* p : Points) p->Save(Lines);
  Lines.Add("    };");
}

// Each point keeps its own reference to the owner model, so a change of owner must be handed down
// to all of them.
void TZQCurve3DPoints::SetElOwner(TZQCustomObject* Value) {
  TZQCurveData::SetElOwner(Value);
  for (TZQ3DPoint* p : Points) p->SetElOwner(Value);
}

// A missing or empty file returns false and leaves the points alone. Otherwise they are replaced:
// "1 2" gives (1, 2, 0), while lines that do not parse or hold another count than two or three are
// skipped. The result is true even if no line was usable.
bool TZQCurve3DPoints::ReadFromTextFile(const std::string& FileName) {
  if (!FileExists(FileName)) return false;
  TStringList lines;
  lines.LoadFromFile(FileName);
  if (lines.Count() == 0) return false;
  Periodic = false;
  Points.Clear();
  base::TDoubleArray v;
  for (int i = 0; i < lines.Count(); ++i) {
    if (!base::ParseRealList(Trim(lines[i]), v, ' ')) continue;
    if (v.size() == 3)
      AddNumericPoint(TVector3(v[0], v[1], v[2]));
    else if (v.size() == 2)
      AddNumericPoint(TVector3(v[0], v[1], 0));
  }
  return true;
}

// ---------------------------------------------------------------- TZQCurve3DSpline

TZQCurve3DSpline::TZQCurve3DSpline(TObject* Owner) : TZQCurve3DPoints(Owner) {
  fCurveType = ct3DSpline;
  fActualTypeRdWr = "curve3dspline";
}

curves::TCubicSpline3D* TZQCurve3DSpline::SplineCurve() const {
  return dynamic_cast<curves::TCubicSpline3D*>(PointsCurve.get());
}

void TZQCurve3DSpline::InitCurve() {
  BuildNurbs();
  PointsCurve.reset();
  const int n = Points.Count();
  // Without points PointsCurve stays empty, and the evaluation methods then answer with zeros.
  if (n < 1) return;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), z(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // TVector3 is indexed from 1, whereas the coordinate arrays start at 0.
    const TVector3& v = Points[i]->NumericValue;
    x[size_t(i)] = v[1];
    y[size_t(i)] = v[2];
    z[size_t(i)] = v[3];
  }
  PointsCurve = std::make_unique<curves::TCubicSpline3D>(n, numerics::VectRPtr(x.data()),
                                                         numerics::VectRPtr(y.data()), numerics::VectRPtr(z.data()));
}

TVector3 TZQCurve3DSpline::GetCurvePoint(double P) {
  if (!PointsCurve) InitCurve();
  auto* spline = SplineCurve();
  if (!spline || spline->Count() < 1) return TVector3(0.0);
  // P is a fraction of the spline's own parameter range, with T as its end value. For T = 8, P =
  // 0.25 evaluates the spline at 2.
  const double T = spline->Params()[spline->Count()];
  TVector3 r;
  spline->_(P * T, r[1], r[2], r[3], 0);
  return r;
}

void TZQCurve3DSpline::GetCurvePointsAndDerivs(double P, bool First, bool Second, TVector3& r, TVector3& dr,
                                               TVector3& ddr) {
  if (!PointsCurve) InitCurve();
  auto* spline = SplineCurve();
  if (!spline || spline->Count() < 1) {
    r = dr = ddr = TVector3(0.0);
    return;
  }
  const double T = spline->Params()[spline->Count()];
  spline->_(P * T, r[1], r[2], r[3], 0);
  // The first derivative is also filled when only the second is asked for.
  if (First || Second) {
    spline->_(P * T, dr[1], dr[2], dr[3], 1);
    // The spline differentiates by its own parameter P * T, so the chain rule adds a factor T here
    // and T * T below. For T = 8 a spline derivative of 0.5 becomes 4, and a second derivative is
    // multiplied by 64.
    dr.is_self_mul_r(T);
  }
  if (Second) {
    spline->_(P * T, ddr[1], ddr[2], ddr[3], 2);
    ddr.is_self_mul_r(T * T);
  }
}

}  // namespace zq::model
