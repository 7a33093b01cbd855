/*
 * Evaluates, names and saves variables for the motion of one body, or a point of it, relative to a
 * second body or the base. The common class checks the body numbers, calls the derived class's
 * Compute for a vector V and a scalar S, and picks the component asked for; OtherComponent decides
 * between the length of V and S. GetVectValue is a separate path that returns the whole vector
 * with the point where it is shown. v_loctype selects the quantity throughout, so calculation,
 * vector type, saved word, identifier and comment must agree on its codes.
 */
#include "results/RelMotionVarInfo.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/WriteUtil.h"
#include "extlib/RelativeKinematics.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::results {

using numerics::TVector3;

namespace {

std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// Subsystems are numbered from 1. The range is tested first, so GetSimSubsystem is asked only for
// a number within the count.
bool ValidSubsystem(int S) { return S >= 1 && S <= sim::SimSubsystemCount() && sim::GetSimSubsystem(S); }
// Body 0, the base, fails this test; callers that accept the base must handle it before calling.
bool ValidBody(int B, int S) { return ValidSubsystem(S) && B >= 1 && B <= sim::GetSimSubsystem(S)->BodyCount(); }

// The body count of a subsystem's input model.
int InputBodyCount(int S) {
  // An invalid subsystem or one without an owner counts as having no bodies, so every body number
  // from 1 up fails a comparison with it.
  if (!ValidSubsystem(S)) return 0;
  model::TZQMBSObject* owner = sim::GetSimSubsystem(S)->Owner;
  return owner ? owner->ElementCount(numerics::etBody, false, false) : 0;
}

// Coordin is indexed from 0 and TVector3 from 1; these two helpers are where the shift is made.
TVector3 Vec(const Coordin& c) { return TVector3(c[0], c[1], c[2]); }
Coordin Crd(const TVector3& v) { return {v[1], v[2], v[3]}; }

bool IsNobody(const std::string& Name) { return SameText(Name, "nobody"); }

}  // namespace

std::string BodyFullNameByIndex(int Body, int ISubs) {
  if (Body == 0) return "Base0";
  const std::string name = ElementFullNameByIndex(numerics::etBody, Body, ISubs);
  // Only the part after the last dot is compared, so a full name such as "sub.Nobody" also gives
  // an empty string. SameText ignores case.
  const size_t dot = name.rfind('.');
  return IsNobody(dot == std::string::npos ? name : name.substr(dot + 1)) ? std::string() : name;
}

std::string BodyNameAsString(int Body, int ISubs) {
  if (Body == 0) return "Base0";
  if (!ValidSubsystem(ISubs)) return {};
  model::TZQMBSObject* owner = sim::GetSimSubsystem(ISubs)->Owner;
  // Body numbers start at 1 but the element list at 0, hence the range test here and Body - 1
  // below. A number out of range gives an empty name.
  if (!owner || Body < 1 || Body > owner->ElementCount(numerics::etBody, false, false)) return {};
  auto* e = dynamic_cast<model::TBasicElement*>(owner->GetElement(Body - 1, numerics::etBody, false));
  const std::string name = e ? e->Name() : std::string();
  return IsNobody(name) ? std::string() : name;
}

// ------------------------------------------------------------------ common

bool TRelMotionVarInfo::ValidBodies() const {
  // The subsystem is tested before the body because the body count is read from it. A negative
  // second body is refused here, so the next line only has to tell the base from a real body.
  if (!ValidSubsystem(v_isubs) || Ignored || !ValidBody(v_nr, v_isubs) || v_body2 < 0) return false;
  // With the base as second body v_isubs2 is not looked at, so it may hold anything.
  return v_body2 == 0 || ValidBody(v_body2, v_isubs2);
}

double TRelMotionVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  // The inherited value is taken first and is the answer when the bodies are not valid; Compute
  // must not run with such numbers.
  const double base = TVariableInfoOO::GetVarValue(Vector, Point);
  if (!ValidBodies()) return base;
  TVector3 V(0.0);
  double S = 0;
  Compute(V, S);
  // Components 0 to 2 are the axes x, y and z. Others go to OtherComponent with the vector
  // unrotated, which does not matter for a length.
  if (v_component >= 0 && v_component <= 2) {
    if (fA01) {
      const TMatrix3& a = *fA01;
      // V := A01^T V
      V = TVector3(a[0][0] * V[1] + a[1][0] * V[2] + a[2][0] * V[3], a[0][1] * V[1] + a[1][1] * V[2] + a[2][1] * V[3],
                   a[0][2] * V[1] + a[1][2] * V[2] + a[2][2] * V[3]);
    }
    double value = V[v_component + 1];
    // With Z pointing down, y and z change sign and x does not: a z value of 3 is returned as -3.
    // This is skipped when fA01 has already turned the vector into other axes.
    if (!fA01 && sim::SimulatorOptions && sim::SimulatorOptions->ZDown && v_component >= 1) value = -value;
    return value;
  }
  return OtherComponent(V, S);
}

bool TRelMotionVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  const bool base = TVariableInfoOO::CheckCompatibilityWithCurrentObject(NeedSetName, IgnoreNonCompatible);
  if (!ValidSubsystem(v_isubs) || Ignored) return base;
  // Once an element name is stored, the check by name decides alone and the numbers below are not
  // compared.
  if (!fElementName.empty()) return CheckElementByName(1, IgnoreNonCompatible) == vwdNothing;
  NeedSetName = true;
  // Without a name the numbers are checked against the input model's body count, not the simulated
  // one used by ValidBody.
  if (v_nr < 1 || v_nr > InputBodyCount(v_isubs) || v_body2 < 0) return false;
  // The base needs no second subsystem, so this must come before the checks that use v_isubs2.
  if (v_body2 == 0) return true;
  return ValidSubsystem(v_isubs2) && CheckRefBody() && v_body2 <= InputBodyCount(v_isubs2);
}

void TRelMotionVarInfo::InitTargets() {
  // Component 4 is the whole vector, which suits an animation window; a single number goes to
  // graphs and variable lists. Expressions take both.
  fTargets = v_component == 4 ? DropSet({dtANIMATION_WINDOW, dtEXPRESSION_VAR})
                              : DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR});
}

void TRelMotionVarInfo::SetNames() {
  TVariableInfoOO::SetNames();
  // The name is empty for the base, which has number 0.
  Body2Name = v_body2 >= 1 ? ElementFullNameByIndex(numerics::etBody, v_body2, v_isubs2) : std::string();
}

std::string TRelMotionVarInfo::BodiesText(const std::string& ElementNames, bool WithSecond) const {
  // Gives "(first)" or "(first/second)". Given element names replace the first body's name, and a
  // base as second body is left out.
  std::string s = "(" + (ElementNames.empty() ? BodyFullNameByIndex(v_nr, v_isubs) : ElementNames);
  if (WithSecond && v_body2 >= 1) s += "/" + BodyFullNameByIndex(v_body2, v_isubs2);
  return s + ")";
}

// ------------------------------------------------------------ relative angle

TRelAngVarInfo::TRelAngVarInfo(TObject* Owner) : TRelMotionVarInfo(Owner, StaticClass()) { v_loctype_adv = 1; }

void TRelAngVarInfo::Compute(TVector3& V, double& S) {
  // Only the rotation passes S on to be filled; for velocity and acceleration it stays 0.
  S = 0;
  switch (v_loctype) {
    case 0:
      // The second body comes first in these calls, then the moving body, then the body whose axes
      // the result is given in.
      extlib::GetRelAng(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, V, S, v_loctype_adv == 1);
      break;
    case 1:
      extlib::GetRelVelAng(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, V);
      break;
    case 2:
      extlib::GetRelAccAng(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, V);
      break;
    default:
      V = TVector3(0.0);
  }
}

double TRelAngVarInfo::OtherComponent(const TVector3& V, double S) const { return v_component == 3 ? V.abs() : S; }

void TRelAngVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  // Both results are cleared first, so a variable with invalid bodies gives a zero vector at the
  // origin.
  Vector = Point = {0, 0, 0};
  if (!ValidBodies()) return;
  TVector3 V(0.0);
  double S = 0;
  // The reference body is 0, 0 here, where Compute passes v_bdref and v_isubsref, so the chosen
  // axes affect the plotted numbers but not this vector.
  if (v_loctype == 0) extlib::GetRelAng(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, V, S, v_loctype_adv == 1);
  if (v_loctype == 1) extlib::GetRelVelAng(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, V);
  if (v_loctype == 2) extlib::GetRelAccAng(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, V);
  Vector = Crd(V);
  // ValidBodies has already confirmed v_nr, so the body lookup stays in range.
  Point = Crd(sim::GetSimSubsystem(v_isubs)->ArrayOfBody.GetItem(v_nr)->GetRi0Body());
}

TVectorType TRelAngVarInfo::GetVectorType() const {
  switch (v_loctype) {
    case 0:
      return vtRotation;
    case 1:
      return vtAngularVelocity;
    case 2:
      return vtAngularAcceleration;
    default:
      return vtNoType;
  }
}

void TRelAngVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  static const char* const words[] = {"r_ang", "r_om", "r_e"};
  // A known loctype is saved as a word, another as its number: 1 gives "r_om" and 7 gives "7".
  const std::string word = v_loctype >= 0 && v_loctype <= 2 ? words[v_loctype] : std::to_string(v_loctype);
  // Eight blanks whatever the nesting.
  Lines.Add("        loctype=" + word + "; bd2=" + std::to_string(v_body2) + "; isubs2=" + std::to_string(v_isubs2) +
            "; " + GetBodyRefText() + GetComponentText());
}

std::string TRelAngVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  static const char* const prefixes[] = {"ang:", "om:", "e:"};
  // The range test guards the table; an unknown loctype leaves the prefix empty but still names
  // component and bodies.
  const std::string p = v_loctype >= 0 && v_loctype <= 2 ? prefixes[v_loctype] : "";
  return p + GetComponentSuffix(v_component) + BodiesText(ElementNames, true);
}

std::string TRelAngVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  if (v_loctype < 0 || v_loctype > 2) return {};
  static const char* const fallback[] = {"rotation of %s relative to %s in the axes of %s, %s",
                                         "angular velocity of %s relative to %s in the axes of %s, %s",
                                         "angular acceleration of %s relative to %s in the axes of %s, %s"};
  const std::string M = ElementNames.empty() ? ElementFullNameByIndex(numerics::etBody, v_nr, v_isubs)
                                             : "(" + ElementNames + ")";
  // Texts 489 to 491 follow the loctype. A localised text has to take the same four strings in
  // this order: body, second body, axes, component.
  return Format(Text(489 + v_loctype, fallback[v_loctype]),
                {M, BodyNameAsString(v_body2, v_isubs2), ElementFullNameByIndex(numerics::etBody, v_bdref, v_isubsref),
                 GetComponentComment(v_component)});
}

// ------------------------------------------------------------- body point

void TRelLinVarInfo::Compute(TVector3& V, double& S) {
  S = 0;
  V = TVector3(0.0);
  const TVector3 ro = Vec(v_ro);
  switch (v_loctype) {
    case 0:
      // The position is taken from the zero point of the second body, so the stored second point
      // is cleared as well. SaveKeys then writes no second point for this variable.
      v_ro2 = {0, 0, 0};
      extlib::GetRelCoord(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, TVector3(0.0), ro, V);
      break;
    case 1:
      extlib::GetRelVeloc(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, ro, V);
      break;
    case 2:
      extlib::GetRelAcc(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, ro, V);
      break;
    case 3:
      // The same call as for loctype 0, but measured from the point v_ro2 of the second body.
      extlib::GetRelCoord(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, Vec(v_ro2), ro, V);
      break;
    case 4:
      // The two-point velocity and acceleration fill S besides V; OtherComponent returns that
      // scalar for them.
      extlib::GetRelVelPoints(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, Vec(v_ro2), ro, V, S);
      break;
    case 5:
      extlib::GetRelAccPoints(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, Vec(v_ro2), ro, V, S);
      break;
    default:
      break;
  }
}

double TRelLinVarInfo::OtherComponent(const TVector3& V, double S) const {
  // For loctypes 0 to 3 this is the length, so V = (3, 4, 0) gives 5. For 4 and 5 it is S, the
  // rate of the distance, which differs from the length of the relative velocity when the points
  // also move sideways.
  return v_loctype >= 0 && v_loctype <= 3 ? V.abs() : S;
}

void TRelLinVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  Vector = Point = {0, 0, 0};
  // The body lookups below rely on this check: v_nr is in range, and v_body2 is either 0 or in
  // range.
  if (!ValidBodies()) return;
  const TVector3 ro = Vec(v_ro);
  TVector3 V(0.0), P(0.0);
  double S = 0;
  const sim::TSimCustomBody* moving = sim::GetSimSubsystem(v_isubs)->ArrayOfBody.GetItem(v_nr);
  if (v_loctype >= 0 && v_loctype <= 2) {
    // Quantities of one point are shown at that point of the moving body.
    moving->GetBodyPoint(ro, P, 0, false);
    if (v_loctype == 0) {
      v_ro2 = {0, 0, 0};
      extlib::GetRelCoord(v_body2, v_isubs2, v_nr, v_isubs, v_bdref, v_isubsref, TVector3(0.0), ro, V);
    }
    if (v_loctype == 1) extlib::GetRelVeloc(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, ro, V);
    if (v_loctype == 2) extlib::GetRelAcc(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, ro, V);
  } else if (v_loctype >= 3 && v_loctype <= 5) {
    const TVector3 ro2 = Vec(v_ro2);
    const sim::TSimCustomBody* second =
        v_body2 >= 1 ? sim::GetSimSubsystem(v_isubs2)->ArrayOfBody.GetItem(v_body2) : nullptr;
    // Two-point quantities are shown at the second body's point, not at the moving one.
    if (second)
      second->GetBodyPoint(ro2, P, 0, false);
    else
      P = ro2;
    if (v_loctype == 3) extlib::GetRelCoord(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, ro2, ro, V);
    if (v_loctype == 4) extlib::GetRelVelPoints(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, ro2, ro, V, S);
    if (v_loctype == 5) extlib::GetRelAccPoints(v_body2, v_isubs2, v_nr, v_isubs, 0, 0, ro2, ro, V, S);
  }
  Vector = Crd(V);
  Point = Crd(P);
}

TVectorType TRelLinVarInfo::GetVectorType() const {
  // Loctypes 4 and 5 share the types of 1 and 2, while 3 is a radius vector and not a point as 0
  // is.
  static const TVectorType kinds[] = {vtPoint, vtVelocity, vtAcceleration, vtRadiusVector, vtVelocity, vtAcceleration};
  return v_loctype >= 0 && v_loctype <= 5 ? kinds[v_loctype] : vtNoType;
}

void TRelLinVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  static const char* const words[] = {"r_r", "r_v", "r_a", "r_r12", "r_v12", "r_a12"};
  const std::string in = GetIndent();
  // Loctypes outside 0 to 5 are written as plain numbers, which also keeps the index within the
  // table.
  const std::string word = v_loctype >= 0 && v_loctype <= 5 ? words[v_loctype] : std::to_string(v_loctype);
  Lines.Add(in + "  loctype=" + word + "; ");
  Lines.Add(in + "  bd2=" + std::to_string(v_body2) + "; isubs2=" + std::to_string(v_isubs2) + "; " +
            GetBodyRefText() + GetComponentText());
  const auto point = [&](const Coordin& p, const char* Suffix) {
    // A point at zero writes no line at all, so missing keys stand for zero coordinates.
    if (p[0] == 0 && p[1] == 0 && p[2] == 0) return;
    std::string line;
    static const char* const axes[] = {"x", "y", "z"};
    // Only nonzero coordinates are written, all on one line: (0, 1.5, 0) with the suffix "2" gives
    // a single y2 entry.
    for (int i = 0; i < 3; ++i)
      if (p[size_t(i)] != 0) line += in + "  " + axes[i] + Suffix + "=" + base::RealParameterText(p[size_t(i)]) + "; ";
    Lines.Add(line);
  };
  point(v_ro, "");
  point(v_ro2, "2");
}

std::string TRelLinVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  static const char* const prefixes[] = {"r:", "v:", "a:", "r12:", "v12:", "a12:"};
  const std::string p = v_loctype >= 0 && v_loctype <= 5 ? prefixes[v_loctype] : "";
  // The second body is named only for the two-point quantities, loctypes 3 and up.
  return p + GetComponentSuffix(v_component) + BodiesText(ElementNames, v_loctype >= 3);
}

std::string TRelLinVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  // The early return keeps the loctype valid for both tables below, including the index v_loctype
  // - 3.
  if (v_loctype < 0 || v_loctype > 5) return {};
  const std::string M = ElementNames.empty() ? ElementFullNameByIndex(numerics::etBody, v_nr, v_isubs)
                                             : "(" + ElementNames + ")";
  const std::string second = ElementFullNameByIndex(numerics::etBody, v_body2, v_isubs2);
  const std::string ref = ElementFullNameByIndex(numerics::etBody, v_bdref, v_isubsref);
  const std::string C = GetComponentComment(v_component);
  if (v_loctype <= 2) {
    static const char* const fallback[] = {"position of point (%g, %g, %g) of %s relative to %s in the axes of %s, %s",
                                           "velocity of point (%g, %g, %g) of %s relative to %s in the axes of %s, %s",
                                           "acceleration of point (%g, %g, %g) of %s relative to %s in the axes of %s, %s"};
    // Texts 492 to 494 follow the loctype. Each must take three numbers and then four strings, as
    // the fallbacks do.
    return Format(Text(492 + v_loctype, fallback[v_loctype]), {v_ro[0], v_ro[1], v_ro[2], M, second, ref, C});
  }
  // These text numbers are not consecutive, so they are looked up: loctype 5 takes entry 2, text
  // 465.
  static const int texts[] = {495, 496, 465};
  static const char* const fallback[] = {
      "vector from (%g, %g, %g) of %s to (%g, %g, %g) of %s in the axes of %s, %s",
      "rate of the distance from (%g, %g, %g) of %s to (%g, %g, %g) of %s in the axes of %s, %s",
      "second rate of the distance from (%g, %g, %g) of %s to (%g, %g, %g) of %s in the axes of %s, %s"};
  // Ten arguments in fixed order: point and name of the first body, point and name of the second,
  // then axes and component. A localised text with another order of %g and %s would not match
  // them.
  return Format(Text(texts[v_loctype - 3], fallback[v_loctype - 3]),
                {v_ro[0], v_ro[1], v_ro[2], M, v_ro2[0], v_ro2[1], v_ro2[2], second, ref, C});
}

}  // namespace zq::results
