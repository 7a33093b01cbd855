/*
 * Keeps an element's placement, a position and a rotation matrix, in step with the texts that
 * describe it: two offsets, ro1 and ro2, and up to three elementary rotations between them. In
 * symbolic mode Refresh evaluates the texts into nro1, nro2 and nAngles, and Rebuild turns those
 * numbers into fPosition and fOrientation. SetOrientation and SetPosition go the other way and
 * write texts from numbers. During a simulation the numbers can be renewed through the addresses
 * handed out by GetSimulationRefreshList, after which ReCompute must run to carry them into the
 * placement.
 */
#include "model/elements/SymbolicPosition.h"

#include <cmath>

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/ParameterReaders.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

TSymbolicPosition::TSymbolicPosition(TObject* Owner) : TBasicElement(Owner) {}

TSymbolicPosition::~TSymbolicPosition() = default;

void TSymbolicPosition::SetOrientation(const TMatrix3& Value) {
  fOrientation = Value;
  fQuaternionCalculated = false;
  // Outside symbolic mode the matrix alone is stored and the angle texts keep their old content.
  if (fMode != spSymbolic) return;
  const double d = Value.Det();
  // M stays the unit matrix when the determinant is zero, so the texts then describe no rotation.
  TMatrix3 M(1.0);
  if (d > 0) {
    M = Value;
  } else if (d < 0) {
    // The reflection is taken out; what remains is a rotation.
    if (fMirrorAxle < 1 || fMirrorAxle > 3) fMirrorAxle = 2;
    // Rebuild starts from this same reflection and applies the rotations after it. A reflection is
    // its own inverse, so multiplying by it from the left leaves the pure rotation that the angles
    // can express.
    M._[fMirrorAxle][fMirrorAxle] = -1;
    M = M * Value;
  }
  double a[3];
  const int sequence = numerics::MatrixToCardanAngles(M, a[0], a[1], a[2]);
  Axes[1] = 1;
  Axes[2] = 2;
  // The angles belong to the axis sequence 1, 2, 3 when the result is 0 and to 1, 2, 1 otherwise,
  // so Axes and Angles must change together.
  Axes[3] = sequence == 0 ? 3 : 1;
  if (std::isnan(a[0])) a[0] = 0;
  // The texts hold degrees, the matrix routine gives radians: pi/2 becomes "90".
  for (int i = 1; i <= 3; ++i) Angles[i] = FloatToStrGeneral(a[i - 1] * 180 / M_PI, 12);
}

void TSymbolicPosition::SetPosition(const TVector3& Value) {
  fPosition = Value;
  nro1 = Value;
  // With the second offset zero, the position equals Value whatever the orientation is.
  nro2 = TVector3(0.0);
  if (fMode != spSymbolic) return;
  for (int i = 1; i <= 3; ++i) {
    ro1[i] = FloatToStrGeneral(Value[i], 12);
    ro2[i].clear();
  }
}

// Computed on first use after the orientation has changed. The pointer leads to the member itself,
// so a later recalculation changes what the caller sees.
const numerics::TQuaternion* TSymbolicPosition::Quaternion() {
  if (!fQuaternionCalculated) {
    fOrientation.GetQuaternion(&fQuaternion);
    fQuaternionCalculated = true;
  }
  return &fQuaternion;
}

// Not a mere query: it refreshes the placement and compares it with the one before, so a second
// call straight after reports only newer changes. A shift of up to 1e-9 does not count.
bool TSymbolicPosition::Modified() {
  const TVector3 position = fPosition;
  const TMatrix3 orientation = fOrientation;
  Refresh();
  const TVector3 moved = fPosition - position;
  return std::sqrt(moved * moved) > 1e-9 || !fOrientation.is_equal(orientation);
}

std::unique_ptr<TZQ3dOrientedPoint> TSymbolicPosition::GetZQOrientedPoint() const {
  auto point = std::make_unique<TZQ3dOrientedPoint>(ElOwner());
  point->Orientation = fOrientation;
  for (int i = 1; i <= 3; ++i) point->SetPoint(i, ro1[i]);
  return point;
}

void TSymbolicPosition::SetZQOrientedPoint(const TZQ3dOrientedPoint& Point) {
  SetOrientation(Point.Orientation);
  // Only the texts change here; fPosition follows at the next Refresh in symbolic mode.
  for (int i = 1; i <= 3; ++i) ro1[i] = Point.GetPoint(i);
}

void TSymbolicPosition::Refresh() {
  if (fMode == spDirect) return;
  if (fMode == spSymbolic) {
    TIdentifierList* idents = ElOwner() ? ElOwner()->IdentifierList.get() : nullptr;
    for (int i = 1; i <= 3; ++i) {
      // An angle without an axis is not evaluated, and Rebuild passes over it too.
      if (Axes[i] > 0) nAngles[i] = GetExpressionValue(idents, Angles[i]);
      nro1[i] = GetExpressionValue(idents, ro1[i]);
      nro2[i] = GetExpressionValue(idents, ro2[i]);
    }
  }
  Rebuild();
}

// Skips the evaluation of the texts, so values written straight into nro1, nro2 and nAngles
// survive, which Refresh would overwrite.
void TSymbolicPosition::ReCompute() {
  if (fMode == spSymbolic) Rebuild();
}

void TSymbolicPosition::Rebuild() {
  TMatrix3 O(1.0);
  if (fMirrorAxle >= 1 && fMirrorAxle <= 3) O._[fMirrorAxle][fMirrorAxle] = -1;
  for (int i = 1; i <= 3; ++i)
    if (Axes[i] > 0 && nAngles[i] != 0) numerics::ApplyElementaryRotation(nAngles[i] * M_PI / 180, Axes[i], O, true);
  fOrientation = O;
  // The second offset is given in the turned and mirrored frame. With nro1 = (1, 0, 0), nro2 = (0,
  // 2, 0), mirror axis 2 and no rotation, the position is (1, -2, 0).
  fPosition = nro1 + O * nro2;
  PositionPresented =
      !(std::fabs(fPosition[1]) < 1e-12 && std::fabs(fPosition[2]) < 1e-12 && std::fabs(fPosition[3]) < 1e-12);
  double off = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) off += std::fabs(O._[i][j] - (i == j ? 1.0 : 0.0));
  OrientationPresented = !(off < 1e-12);
  Presented = PositionPresented || OrientationPresented;
  fQuaternionCalculated = false;
}

void TSymbolicPosition::InitPositionIdentList() {
  PositionIdentifierList.Clear();
  TIdentifierList* idents = ElOwner() ? ElOwner()->IdentifierList.get() : nullptr;
  if (!idents) return;
  for (int k = 0; k < idents->Count(); ++k) {
    TIdentifier* id = idents->GetIdentifier(k);
    const std::string name = id->Name();
    bool used = false;
    for (int i = 1; i <= 3 && !used; ++i)
      for (const std::string* text : {&ro1[i], &ro2[i], &Angles[i]}) {
        std::string copy = *text;
        // Replacing a name by itself is used to count its occurrences; the copy keeps the real
        // text out of it.
        if (expr::ReplaceIdentifier(name, name, copy) > 0) used = true;
      }
    if (used) PositionIdentifierList.Add(id);
  }
}

int32_t TSymbolicPosition::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (int i = 1; i <= 3; ++i) {
    n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, ro1[i]);
    n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, ro2[i]);
  }
  for (int i = 1; i <= 3; ++i) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, Angles[i]);
  return n;
}

void TSymbolicPosition::GetSimulationRefreshList(TStringList& List) {
  if (!ElOwner()) return;
  for (int i = 1; i <= 3; ++i) {
    if (Axes[i] > 0) AddToSimulationRefreshStringList(List, Angles[i], &nAngles[i]);
    AddToSimulationRefreshStringList(List, ro1[i], &nro1[i]);
    AddToSimulationRefreshStringList(List, ro2[i], &nro2[i]);
  }
}

void TSymbolicPosition::ElAssign(TBasicElement* Source, bool KeepHandle) {
  auto* s = dynamic_cast<TSymbolicPosition*>(Source);
  if (!s || s == this) return;
  ro1 = s->ro1;
  ro2 = s->ro2;
  Axes = s->Axes;
  Angles = s->Angles;
  // The numbers are not copied: in symbolic mode the texts are evaluated with this element's
  // owner, whose identifiers may give other values.
  Refresh();
}

std::unique_ptr<numerics::TOOList> TSymbolicPosition::GetETList(bool Reverse) const {
  auto list = std::make_unique<numerics::TOOList>();
  TObject* owner = ElOwner();
  auto translation = [&](const CoorStr& Texts, bool Negate) {
    auto* et = new TET(owner);
    et->SetETType(etTranslationConst);
    for (int i = 1; i <= 3; ++i) et->Tc()->SetEVector(i, Negate ? expr::NegateText(Texts[i]) : Texts[i]);
    list->Add(et);
  };
  auto rotation = [&](int i, bool Negate) {
    auto* et = new TET(owner);
    TVector3 axis(0.0);
    axis[Axes[i] == 2 ? 2 : Axes[i] == 3 ? 3 : 1] = 1;
    double angle = 0;
    if (Angles[i].empty() || expr::TryTextToReal(Angles[i], angle)) {
      et->SetETType(etRotationConst);
      et->SetCoord(Negate ? -angle : angle);
    } else {
      et->SetETType(etRotationTimeFunction);
      // The brackets keep the sign and the factor on the whole text: a negated "a+b" becomes
      // "-(a+b)*pi/180".
      et->TtRt()->TimeFunction->sExpression = (Negate ? "-(" : "(") + Angles[i] + ")*pi/180";
    }
    et->SetAxis(axis);
    list->Add(et);
  };
  if (!Reverse) {
    translation(ro1, false);
    for (int i = 1; i <= 3; ++i) rotation(i, false);
    translation(ro2, false);
  } else {
    // The inverse placement: the same steps in the opposite order, each negated.
    translation(ro2, true);
    for (int i = 3; i >= 1; --i) rotation(i, true);
    translation(ro1, true);
  }
  return list;
}

bool TSymbolicPosition::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  auto expression = [&](std::string& Target) {
    int err = 0;
    Target = expr::ReadExpressionParameter(Value, ElOwner(), err, false);
    Err = err;
    // True means the key was recognised; a bad expression is reported through Err.
    return true;
  };
  if (Key.size() == 5 && Key.compare(0, 4, "axis") == 0 && Key[4] >= '1' && Key[4] <= '3') {
    Axes[Key[4] - '0'] = std::abs(base::ReadIntegerValue(Value, Err));
    return true;
  }
  if (Key.size() == 6 && Key.compare(0, 5, "angle") == 0 && Key[5] >= '1' && Key[5] <= '3')
    return expression(Angles[Key[5] - '0']);
  static const char* const axes = "xyz";
  for (int i = 1; i <= 3; ++i) {
    const char c = axes[i - 1];
    // Both spellings are read, while Save writes the p1 and p2 forms.
    if (Key == std::string("ro1") + c || Key == std::string("p1") + c) return expression(ro1[i]);
    if (Key == std::string("ro2") + c || Key == std::string("p2") + c) return expression(ro2[i]);
  }
  if (Key == "mirroraxle") {
    fMirrorAxle = base::ReadIntegerValue(Value, Err);
    return true;
  }
  return false;
}

void TSymbolicPosition::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  Lines.Add("  ");
  if (fMirrorAxle != 0) base::WriteIntegerParameter(Lines, fMirrorAxle, "mirroraxle");
  static const char* const p1[] = {"p1x", "p1y", "p1z"};
  static const char* const p2[] = {"p2x", "p2y", "p2z"};
  for (int i = 1; i <= 3; ++i) base::WriteStringParameter(Lines, ro1[i], p1[i - 1]);
  for (int i = 1; i <= 3; ++i) base::WriteStringParameter(Lines, ro2[i], p2[i - 1]);
  for (int i = 1; i <= 3; ++i)
    if (Axes[i] != 0) base::WriteIntegerParameter(Lines, Axes[i], "axis" + IntToStr(i));
  for (int i = 1; i <= 3; ++i)
    if (!Angles[i].empty()) base::WriteStringParameter(Lines, Angles[i], "angle" + IntToStr(i));
}

}  // namespace zq::model
