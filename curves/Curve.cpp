/*
 * Implements the node of a plane contour, which also carries the segment leading to it from the
 * previous node, and the operations common to the segment kinds. A segment is a parametric curve
 * over s1..s2, reached here through GetDerivation; projection, line distance, measuring and
 * drawing are built on that call. Coordinates live as number and text side by side, and changes
 * are reported to the owning continuum. Parameters and Index can be out of date after an edit, so
 * projection, line distance and Draw refresh a modified owner first. A node without owner, or the
 * first one, has no segment.
 */
#include "curves/Curve.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "numerics/MathFunc.h"
#include "numerics/ScalarRootFinder.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::curves {

using numerics::FindRootsInInterval;
using numerics::NormalizePair;
using numerics::RealToStr14;
using numerics::TMiniMaxer;
using numerics::TOOListOf;

const TCurveClass* TCurve::StaticClass() {
  static const TCurveClass cls{
      {"TCurve", TObject::StaticClass(), nullptr},
      [](double rx, double ry) -> TCurve* { return new TCurve(rx, ry); },
      [](const std::string& rx, const std::string& ry) -> TCurve* { return new TCurve(rx, ry); },
      [](const TCurve& c) -> TCurve* { return new TCurve(CopyTag(), c); }};
  return &cls;
}

RTCurve CurveClassOf(TCurveType Kind) {
  // Indexed by the kind, so the order has to follow the enumerators from ctLine to ctSpline1.
  static const RTCurve classes[5] = {TLine::StaticClass(), TSpline2::StaticClass(), TBSpline::StaticClass(),
                                     TCircle::StaticClass(), TSpline1::StaticClass()};
  if (Kind < ctLine || Kind > ctSpline1) return nullptr;
  return classes[Kind];
}

int CurveTypeOf(RTCurve Class) {
  if (!Class) return -1;
  for (int k = ctLine; k <= ctSpline1; ++k)
    if (CurveClassOf(TCurveType(k)) == Class) return k;
  // TCurve itself is not in the table and gives -1, which keeps it from being the target of a kind
  // change.
  return -1;
}

std::string CurveTypeName(TCurveType Kind) {
  if (Kind < ctLine || Kind > ctSpline1) return {};
  return base::LocalisedStrings(529 + int(Kind));
}

namespace {

// A coordinate as its node text shows it: 8 significant digits.
std::string CoordinateText(double v) { return FloatToStrGeneral(v, 8); }

bool ParseCoordinate(const std::string& s, double& v) { return TryTextToFloat(Trim(s), v); }

bool Differs(double a, double b) { return a != b || std::isnan(a) || std::isnan(b); }

}  // namespace

// Life ---------------------------------------------------------------------------

TCurve::TCurve(double rx, double ry) {
  FX = rx;
  FY = ry;
  SetSymbolicX(CoordinateText(rx));
  SetSymbolicY(CoordinateText(ry));
  StartInit();
}

TCurve::TCurve(const std::string& rx, const std::string& ry) {
  // While the flag is set, SetX and SetY leave the text alone, so a text such as 1.50 stays as
  // given.
  FromString = true;
  SetSymbolicX(rx);
  SetSymbolicY(ry);
  FromString = false;
  StartInit();
}

TCurve::TCurve(CopyTag, const TCurve& ACurve) {
  // Has to come first: it resets smoothness, selection, mark and tag, which are then copied. The
  // copy has no owner and Index -1.
  StartInit();
  FX = ACurve.FX;
  FY = ACurve.FY;
  FSymbolicX = ACurve.FSymbolicX;
  FSymbolicY = ACurve.FSymbolicY;
  SymbolicXValue = ACurve.SymbolicXValue;
  SymbolicYValue = ACurve.SymbolicYValue;
  FSmooth = ACurve.FSmooth;
  FSelected = ACurve.FSelected;
  Marked = ACurve.Marked;
  Tag = ACurve.Tag;
}

TCurve::~TCurve() {
  if (FContinuum) FContinuum->Extract(this);
}

void TCurve::DestroySimple() {
  // With no owner set, the destructor skips Extract and the owner's list stays as it is.
  FContinuum = nullptr;
  delete this;
}

void TCurve::StartInit() {
  FContinuum = nullptr;
  FSmooth = true;
  FSelected = false;
  Index = -1;
  FPath = 0;
  Marked = -1;
  Tag = 1;
  FromString = false;
}

// Coordinates and texts -------------------------------------------------------------

void TCurve::NotifyOwner(uint8_t Code) {
  if (FContinuum) FContinuum->NotifyChange(Code, this);
}

void TCurve::SetX(double Value) {
  if (!Differs(Value, FX)) return;
  FX = Value;
  // The new text is parsed in turn, so number and text settle on the same 8 digits: 1.23456789
  // becomes 1.2345679. A symbolic text is kept and only the number changes.
  if (!SymbolicXValue && !FromString) SetSymbolicX(CoordinateText(Value));
  NotifyOwner(4);
}

void TCurve::SetY(double Value) {
  if (!Differs(Value, FY)) return;
  FY = Value;
  if (!SymbolicYValue && !FromString) SetSymbolicY(CoordinateText(Value));
  NotifyOwner(8);
}

void TCurve::SetSymbolicX(const std::string& Value) {
  FSymbolicX = Value;
  double v = 0;
  // A text that is no number leaves FX at its previous value. The comparison with FX below ends
  // the mutual calls of SetX and SetSymbolicX.
  SymbolicXValue = !ParseCoordinate(Value, v);
  if (!SymbolicXValue && v != FX) SetX(v);
}

void TCurve::SetSymbolicY(const std::string& Value) {
  FSymbolicY = Value;
  double v = 0;
  SymbolicYValue = !ParseCoordinate(Value, v);
  if (!SymbolicYValue && v != FY) SetY(v);
}

void TCurve::SetXEx(const std::string& sX, double rX) {
  SetSymbolicX(sX);
  if (rX != FX) {
    FX = rX;
    NotifyOwner(4);
  }
}

void TCurve::SetYEx(const std::string& sY, double rY) {
  SetSymbolicY(sY);
  if (rY != FY) {
    FY = rY;
    NotifyOwner(8);
  }
}

void TCurve::SetSmooth(bool Value) {
  if (Value == FSmooth) return;
  FSmooth = Value;
  if (!FContinuum) return;
  NotifyOwner(32);
  TCustomContinuum* c = FContinuum;
  // In a closed contour the first and last node share one flag. Writing the fields directly avoids
  // further notifications.
  if (c->Closed() && c->Count() > 0 && (c->First() == this || c->Last() == this)) {
    c->First()->FSmooth = Value;
    c->Last()->FSmooth = Value;
  }
}

void TCurve::MoveTo(double NewX, double NewY) {
  double oldX = FX, oldY = FY;
  SetX(NewX);
  SetY(NewY);
  NodeMoved(this, oldX, oldY);
}

TCurve* TCurve::P1() const {
  TCurve* self = const_cast<TCurve*>(this);
  // A node with no predecessor is its own P1, so differences to it are zero and callers need no
  // null test.
  if (!FContinuum || Index <= 0 || Index > FContinuum->Count()) return self;
  return FContinuum->Get(Index - 1);
}

// Continuum access -----------------------------------------------------------------

void TCurve::RefreshOwner() {
  if (FContinuum && FContinuum->FModified) FContinuum->Refresh();
}

TCurve* TCurve::Item(int k) const { return FContinuum->Get(k); }

int TCurve::OwnerCount() const { return FContinuum ? FContinuum->Count() : 0; }

bool TCurve::DerivationHeld(TCurve* ItemC, int degree, double s, double& xs, double& ys) {
  TModifiedHold hold(ItemC->FContinuum);
  return ItemC->GetDerivation(degree, s, xs, ys);
}

void TCurve::UnitTangent(TCurve* ItemC, bool AtEnd, double& tx, double& ty) {
  tx = ty = 0;
  if (ItemC->Is<TLine>()) {
    // A straight segment's direction, whether or not it is prepared yet.
    TCurve* p = ItemC->P1();
    tx = ItemC->FX - p->FX;
    ty = ItemC->FY - p->FY;
  } else {
    DerivationHeld(ItemC, 1, AtEnd ? ItemC->s2 : ItemC->s1, tx, ty);
  }
  NormalizePair(tx, ty);
}

// Segment operations: base behaviour ------------------------------------------------

double TCurve::getXReal() const { return FX; }

double TCurve::DerivationByX(int Degree, double x, double& Param) {
  Param = 0;
  return 0;
}

int TCurve::DrawPointCount(double PixelPerUnit) { return 10; }

void TCurve::NodeMoved(TCurve* Node, double OldX, double OldY) {
  if (FContinuum) FContinuum->SetModified(true);
}

double TCurve::PrepareSegment() { return UpdateParamLengths(); }

double TCurve::UpdateParamLengths() {
  ls1 = 0;
  // Continues from the previous segment's end, so segments must be prepared in index order: with
  // ls2 = 5 there and s1..s2 = 0..3 here, this one covers 5..8.
  if (FContinuum && Index > 0 && Index <= FContinuum->Count()) ls1 = FContinuum->Get(Index - 1)->ls2;
  ls2 = ls1 + (s2 - s1);
  return s2 - s1;
}

double TCurve::MeasureLength() {
  int N = FContinuum ? FContinuum->NPointforLength : 20;
  if (N < 1) N = 1;
  // Sums N chords at equal parameter steps, which cannot exceed the true length. LocalLength is
  // this distance, while the return value is the parameter span s2 - s1.
  double h = (s2 - s1) / N;
  double len = 0, x0 = 0, y0 = 0;
  GetDerivation(0, s1, x0, y0);
  for (int i = 1; i <= N; ++i) {
    double x1 = 0, y1 = 0;
    GetDerivation(0, s1 + i * h, x1, y1);
    len += std::hypot(x1 - x0, y1 - y0);
    x0 = x1;
    y0 = y1;
  }
  LocalLength = len;
  SStart = 0;
  SEnd = LocalLength;
  return UpdateParamLengths();
}

bool TCurve::Split(double rx, double ry) {
  if (!FContinuum || Index < 0) return false;
  TCustomContinuum* c = FContinuum;
  c->BeginUpdate();
  try {
    if (c->IsFullCircle()) c->SetClosed(false);
    // Inserting at this node's position puts the new one between it and its predecessor, which
    // divides the segment in two. EndUpdate runs on the error path too, to balance BeginUpdate.
    int at = c->IndexOf(this);
    TCurve* n = CurveClass()->CreateXY(rx, ry);
    c->Insert(at >= 0 ? at : Index, n);
  } catch (...) {
    c->EndUpdate();
    throw;
  }
  c->EndUpdate();
  return true;
}

namespace {

struct TProjectData {
  TCurve* Curve;
  double x, y;
};

double ProjectResidual(double p, void* Data) {
  auto* d = static_cast<TProjectData*>(Data);
  double px = 0, py = 0, tx = 0, ty = 0;
  d->Curve->GetDerivation(0, p, px, py);
  d->Curve->GetDerivation(1, p, tx, ty);
  // Half the derivative of the squared distance: zero where the line to the point is perpendicular
  // to the tangent, at maxima as well as minima.
  return (px - d->x) * tx + (py - d->y) * ty;
}

struct TLineData {
  TCurve* Curve;
  double nx, ny;
};

double TangentAcrossNormal(double p, void* Data) {
  auto* d = static_cast<TLineData*>(Data);
  double tx = 0, ty = 0;
  d->Curve->GetDerivation(1, p, tx, ty);
  // Zero where the tangent runs parallel to the line, which is where the signed distance is
  // stationary.
  return d->nx * tx + d->ny * ty;
}

struct TAbscissaData {
  TCurve* Curve;
  double x;
};

double AbscissaResidual(double p, void* Data) {
  auto* d = static_cast<TAbscissaData*>(Data);
  double px = 0, py = 0;
  d->Curve->GetDerivation(0, p, px, py);
  return px - d->x;
}

}  // namespace

bool TCurve::ProjectPoint(double x, double y, double& xp, double& yp, double& sp) {
  if (!FContinuum) return false;
  RefreshOwner();
  if (Index <= 0) return false;
  TProjectData data{this, x, y};
  double roots[5] = {0, 0, 0, 0, 0};
  // Only roots compete: the end points are not tried for themselves, and with no root the outputs
  // stay untouched.
  int n = FindRootsInInterval(ProjectResidual, nullptr, false, s1, s2, std::fabs(s2 - s1) / 100000, 5, roots, 5, 2,
                              &data);
  if (n <= 0) return false;
  TMiniMaxer mm;
  mm.Init();
  bool found = false;
  for (int i = 0; i < n; ++i) {
    double px = 0, py = 0;
    GetDerivation(0, roots[i], px, py);
    int r = mm.Add(std::hypot(x - px, y - py));
    if (r == 3 || r == 1) {
      xp = px;
      yp = py;
      sp = roots[i];
      found = true;
    }
  }
  return found;
}

bool TCurve::FindMinDistToLine(double lx0, double ly0, double nx0, double ny0, double& px, double& py, double& ps,
                               double& Dist, bool Clw) {
  if (!FContinuum) return false;
  RefreshOwner();
  if (Index <= 0) return false;
  // A unit normal makes d below a true distance, signed by the side of the line.
  NormalizePair(nx0, ny0);
  TLineData data{this, nx0, ny0};
  double roots[5] = {0, 0, 0, 0, 0};
  int n = FindRootsInInterval(TangentAcrossNormal, nullptr, false, s1, s2, std::fabs(s2 - s1) / 100000, 15, roots, 5,
                              2, &data);
  TMiniMaxer mm;
  mm.Init();
  bool found = false;
  for (int i = 0; i < n; ++i) {
    double p = roots[i];
    double tx = 0, ty = 0, qx = 0, qy = 0;
    GetDerivation(1, p, tx, ty);
    // The curve's normal by its orientation, as in GetNormal. A point is taken only where it
    // opposes the line's normal: tangent (1, 0) with Clw false gives (0, -1), accepted against (0,
    // 1).
    double cnx = Clw ? -ty : ty, cny = Clw ? tx : -tx;
    GetDerivation(0, p, qx, qy);
    double d = (qx - lx0) * nx0 + (qy - ly0) * ny0;
    int r = mm.Add(d);
    if ((r == 3 || r == 1) && cnx * nx0 + cny * ny0 < 0) {
      px = qx;
      py = qy;
      ps = p;
      Dist = mm.Min;
      found = true;
    }
  }
  return found;
}

double TCurve::XtoArc(double xCoord) {
  TAbscissaData data{this, xCoord};
  double root = (s1 + s2) / 2;
  int n = FindRootsInInterval(AbscissaResidual, nullptr, false, s1, s2, (s2 - s1) * 1e-6, 3, &root, 1, 1, &data);
  // Without a crossing the middle of the segment stands in. FPath is the coordinate at the
  // segment's end: with s1..s2 = 0..4, FPath = 10 and p = 1 the result is 7.
  double p = n > 0 ? root : (s1 + s2) / 2;
  // The offset into the segment added to the parameter coordinate at its
  // start (segment parameters need not start at 0).
  return (p - s1) + FPath - (s2 - s1);
}

void TCurve::GrowPointList(TOOListOf<TCurve>& List, int a, int b) {
  int want = a + b;
  if (List.Count() >= want) return;
  while (List.Count() < want) List.Add(nullptr);
  // Fills from the end down to the first existing point, which relies on the empty slots all being
  // at the tail.
  for (int i = want - 1; i >= 0 && !List.Get(i); --i) List.Put(i, new TCurve(0.0, 0.0));
}

bool TCurve::Draw(TOOListOf<TCurve>& Polygon, int& n, double PixelPerUnit) {
  if (!FContinuum) return true;
  if (FContinuum->Modified()) {
    // A failed refresh does not stop the drawing; the segment is drawn with the parameters it has.
    try {
      FContinuum->Refresh();
    } catch (...) {
    }
  }
  if (Index <= 0) return true;
  int k = DrawPointCount(PixelPerUnit);
  if (k < 1) k = 1;
  if (n > 0 && n - 1 < Polygon.Count()) {
    TCurve* last = Polygon.Get(n - 1);
    if (last && last->FX == FX && last->FY == FY) --n;
  }
  // k chords need k + 1 points. The list is not shortened here and its points are reused, so n,
  // not Count, tells how many are in use.
  GrowPointList(Polygon, n, k + 1);
  for (int i = 0; i <= k; ++i) {
    double p = s1 + i * (s2 - s1) / k, x = 0, y = 0;
    GetDerivation(0, p, x, y);
    TCurve* pt = Polygon.Get(n);
    pt->SetX(x);
    pt->SetY(y);
    ++n;
  }
  return true;
}

void TCurve::SectionParams(double& dF, double& dSx, double& dSy, double& dJx, double& dJy, double& dJxy) {
  TCurve* p = P1();
  double x1 = p->FX, y1 = p->FY, x2 = FX, y2 = FY;
  double a = x1 + x2, dx = x2 - x1, d = y1 + y2, dy = y2 - y1;
  // Contour integrals along the chord from P1; summed over a closed contour they give area, static
  // moments and moments of inertia, the area positive when counterclockwise. In the unit square
  // only the top edge from (1, 1) to (0, 1) adds to dF: -(-1) * 2 / 2 = 1.
  dF = -dx * d / 2;
  dSx = dy * (a * d + dx * dy / 3) / 4;
  dSy = dy * (a * a + dx * dx / 3) / 8;
  dJx = dy * (3 * a * d * d + 2 * d * dx * dy + a * dy * dy) / 24;
  dJy = a * dy * (a * a + dx * dx) / 24;
  dJxy = dy * (3 * a * a * d + 2 * a * dx * dy + dx * dx * d) / 48;
}

std::string TCurve::SpecialDescription() const { return {}; }

bool TCurve::GetDerivation(int degree, double s, double& xs, double& ys) {
  xs = ys = 0;
  return true;
}

bool TCurve::GetDerivationEx(double s, double& xs, double& ys, double& dxs, double& dys, double& ddxs,
                             double& ddys) {
  // Here s is a length along the segment, mapped linearly to the parameter: with s1..s2 = 0..1,
  // SStart = 0 and LocalLength = 10, s = 2.5 gives p = 0.25. The derivatives stay those by the
  // parameter.
  double p = LocalLength != 0 ? s1 + (s2 - s1) * (s - SStart) / LocalLength : s1;
  GetDerivation(0, p, xs, ys);
  GetDerivation(1, p, dxs, dys);
  return GetDerivation(2, p, ddxs, ddys);
}

void TCurve::GetNormal(double s, double& nx, double& ny) {
  double tx = 0, ty = 0;
  GetDerivation(1, s, tx, ty);
  // Turns the tangent to the outer side of the contour: counterclockwise the interior lies on the
  // left, so tangent (1, 0) gives (0, -1).
  if (FContinuum && FContinuum->Clockwise()) {
    nx = -ty;
    ny = tx;
  } else {
    nx = ty;
    ny = -tx;
  }
  NormalizePair(nx, ny);
}

// Kind change ---------------------------------------------------------------------

TCurve* TCurve::ChangeType2(RTCurve NewType) {
  if (!FContinuum || CurveTypeOf(NewType) < 0) return nullptr;
  if (NewType == CurveClass()) return this;
  TCurve* n = NewType->CreateCopy(*this);
  TCustomContinuum* c = FContinuum;
  int at = c->IndexOf(this);
  // The copy takes this position and pushes the old node on, so it keeps the place once this node
  // is removed. After Remove no member may be touched.
  c->Insert(at, n);
  c->Remove(this);  // frees this node
  return n;
}

bool TCurve::ChangeType(RTCurve NewType) {
  if (!FContinuum || CurveTypeOf(NewType) < 0) return false;
  if (NewType == CurveClass()) return true;
  try {
    return ChangeType2(NewType) != nullptr;
  } catch (...) {
    return false;
  }
}

// Text ---------------------------------------------------------------------------

std::string TCurve::AsText() const {
  // Quotes mark a symbolic text. A plain number is written from FX, not from its 8-digit text.
  // Edge, mark and tag appear only when they differ from the defaults of StartInit.
  std::string s = SymbolicXValue ? "\"" + FSymbolicX + "\"" : RealToStr14(FX);
  s += '\t';
  s += SymbolicYValue ? "\"" + FSymbolicY + "\"" : RealToStr14(FY);
  if (!FSmooth) s += "\tedge";
  if (Marked >= 0) s += "\tM=" + IntToStr(Marked);
  if (Tag != 1) s += "\tN=" + IntToStr(Tag);
  std::string d = SpecialDescription();
  if (!d.empty()) s += "\t" + d;
  return s;
}

}  // namespace zq::curves
