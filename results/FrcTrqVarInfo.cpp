/*
 * Turns the force and torque elements of a simulated model into numbers, vectors, names and
 * comments for output variables. A value starts from the base class's answer, which is also the
 * result when the subsystem or element is not found. Otherwise the element is picked by v_isubs
 * and v_nr, an evaluation routine fills its vectors, and ComponentOf reduces a vector to one
 * component in the wanted frame. Identifiers and comments use the names handed in, or look the
 * element up by number. The switch and the replaceable services at the top are shared by all
 * variables, and RegisterForceVarInfoClasses makes the classes known to the variable registry.
 */
#include "results/FrcTrqVarInfo.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/WriteUtil.h"
#include "model/elements/BiLinkElement.h"
#include "model/forces/ContactForce.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "sim/contact/basic/ContactQuantities.h"
#include "platform/rtl/Strings.h"
#include "results/BdLstFrcSetVarInfo.h"
#include "results/ForceLookups.h"
#include "results/VarValues.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/core/tree/SimJoint.h"

namespace zq::results {

using numerics::TVector3;

// While false, joint reaction variables answer with the base value and vector, although their
// joints still exist.
bool JointReactionsOn = true;
// Replaceable service for contact values. When it is emptied, TCsingleFrcVarInfo::Quantity still
// succeeds but delivers zero vectors.
TContactQuantityAndPoint GetContactQuantityAndPoint = sim::GetContactQuantityAndPoint;
// Needed only to recognise the index that stands for a whole point set; when emptied, such an
// index is shown as a plain number.
std::function<int(model::TBasicElement* Element)> ContactPointCount = sim::ContactPointCount;
// Empty until something installs it. Without it, or when it answers false, the air-spring
// quantities (components 6 to 10) fall back to the base value.
std::function<bool(model::TBasicElement* Element, TAirSpringState& State)> GetAirSpringState;
// Asked anew for each pressure value, so a change takes effect at once. When empty, pressures are
// given as absolute.
std::function<bool()> PressureIsGauge;

namespace {

// Subsystem numbers count from 1. A number outside the current range gives nullptr, which the
// callers take as "no value", so a variable may outlive the run it was made for.
sim::TSimSubsystem* Subsystem(int ISubs) {
  return ISubs >= 1 && ISubs <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(ISubs) : nullptr;
}

std::string Text(int N) { return base::LocalisedStrings(N); }

// Numerics vectors are indexed from 1.
void Put(const TVector3& V, Coordin& C) { C = {V[1], V[2], V[3]}; }

// False as well while no simulator options exist.
bool ZDown() { return sim::SimulatorOptions && sim::SimulatorOptions->ZDown; }

// The full name of an input element in the simulated model.
std::string FullNameOf(const TObject* Element) {
  // The model's own naming goes first; the element's FullName serves only when the simulation
  // model is not a TZQCustomObject. No element gives an empty name.
  if (!Element) return {};
  auto* top = dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject);
  if (top) return top->GetElementFullName(Element, false);
  auto* e = dynamic_cast<const model::TBasicElement*>(Element);
  return e ? e->FullName() : std::string();
}

// Contacts of these kinds have numbered points, which the identifiers and comments show in square
// brackets.
bool IsPointSetKind(int Kind) {
  return Kind == model::ckPlanePoint || Kind == model::ckZPoints || Kind == model::ckPointsCylinder;
}

}  // namespace

// ------------------------------------------------------------- services

double AirSpringQuantity(const TAirSpringState& State, int Code, bool Gauge, int Imperial, int Metric) {
  // The codes are the v_component numbers 6 to 10, so they must stay in step with TSFrcVarInfo.
  // The state is taken in SI units. Any Imperial value but 0 overrides Metric. Example for code 7:
  // 601325 Pa with Gauge is 500000 Pa, which becomes 0.5 with Metric 1, about 4.93 with Metric 2
  // and about 72.5 with Imperial.
  switch (Code) {
    case 6: return State.CurrentHeight;
    case 7: {
      double p = State.Pressure;
      // One standard atmosphere comes off before the unit conversion, so that the gauge setting
      // works alike in every unit.
      if (Gauge) p -= 101325;
      // The standard psi: 1 lbf (0.45359237 kg under 9.80665 m/s^2) per
      // square inch (0.0254 m)^2, 6894.757293168361 Pa.
      if (Imperial != 0) return p / (0.45359237 * 9.80665 / (0.0254 * 0.0254));
      if (Metric == 1) return p / 1000000;
      if (Metric == 2) return p / 101325;
      return p;
    }
    case 8:
      // The divisor is one cubic inch in cubic metres, 0.0254 cubed.
      if (Imperial != 0) return State.Volume / 1.6387064e-5;
      return Metric == 1 ? State.Volume * 1000 : State.Volume;
    case 9: return Imperial != 0 ? State.Mass / 0.4536 : State.Mass;
    // Kelvin to degrees Celsius; the unit choices play no part here.
    case 10: return State.Temperature - 273.15;
    default: return 0;
  }
}

// Relative change of a force against its reference F0. Components whose reference is practically
// zero are passed over to avoid the division. When several qualify the last one wins: F0 = (100,
// 0, 1000) and F = (150, 0, 1200) give 0.2 from the third, not 0.5 from the first. With none the
// answer is false and Ratio is untouched.
bool DynamicRatio(const TVector3& F, const TVector3& F0, double& Ratio) {
  bool found = false;
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(F0[i]) > 1e-20) {
      Ratio = (F[i] - F0[i]) / F0[i];
      found = true;
    }
  return found;
}

// ------------------------------------------------------------- TFrcTrqVarInfo

TFrcTrqVarInfo::TFrcTrqVarInfo(TObject* Owner, const base::TReadWriteElementClass* OwnClass)
    : TVariableInfoOO(Owner, OwnClass) {
  // The side of the element the force is taken on. The value 2 reverses the sign of joint
  // reactions and contact quantities; other elements hand the number on to their evaluation
  // routine.
  v_ActsOnBody = 1;
}

// Key names and separators here are what ReadParameter_ and the base reader have to recognise, so
// a renamed key makes older files lose the setting.
void TFrcTrqVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  Lines.Add(GetIndent() + "  actson=" + std::to_string(v_ActsOnBody) + "; loctype=" + std::to_string(v_loctype) +
            "; " + GetBodyRefText() + GetComponentText());
}

// A bad number leaves the old side in place and reports through Err. The answer is still true,
// because the key itself was recognised and must not be offered to the base class.
bool TFrcTrqVarInfo::ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "actson") {
    const int32_t n = base::ReadIntegerValue(Value, Err);
    if (Err == 0) v_ActsOnBody = n;
    return true;
  }
  return TVariableInfoOO::ReadParameter_(Key, Value, Err);
}

// A source of another variable class passes on only what the base class copies; the side then
// stays as it was.
void TFrcTrqVarInfo::Assign(const TVariableInfo* Source, int Index) {
  TVariableInfoOO::Assign(Source, Index);
  if (const auto* f = dynamic_cast<const TFrcTrqVarInfo*>(Source)) v_ActsOnBody = f->v_ActsOnBody;
}

// The side is compared only between force variables. Against another class the base answer stands
// alone.
bool TFrcTrqVarInfo::EqualTo(TVariableInfo& Other) {
  const bool same = TVariableInfoOO::EqualTo(Other);
  if (const auto* f = dynamic_cast<const TFrcTrqVarInfo*>(&Other)) return same && v_ActsOnBody == f->v_ActsOnBody;
  return same;
}

// Codes above 1 are not forces or moments, such as the displacements of a linear force, and so
// have no vector type here.
TVectorType TFrcTrqVarInfo::GetVectorType() const {
  if (v_loctype == 0) return vtForce;
  if (v_loctype == 1) return vtMoment;
  return vtNoType;
}

// Component 4 is offered to the animation window instead of the graph and list windows;
// expressions accept every component.
void TFrcTrqVarInfo::InitTargets() {
  if (v_component == 4)
    fTargets = DropSet({dtANIMATION_WINDOW, dtEXPRESSION_VAR});
  else
    fTargets = DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR});
}

// Components 5 and 6 are the coordinate and its rate in ScalarLawValue. Higher numbers, such as
// the air-spring quantities, have no suffix and are named by their class.
std::string TFrcTrqVarInfo::GetComponentSuffix(int Component) const {
  if (Component == 5) return "L";
  if (Component == 6) return "VL";
  if (Component > 6) return {};
  return TVariableInfoOO::GetComponentSuffix(Component);
}

// The Ignored flag counts only when the caller asks for it, so an ignored variable can still pass
// as having a valid subsystem.
bool TFrcTrqVarInfo::SubsystemValid(bool CheckIgnored) const {
  return Subsystem(v_isubs) && !(CheckIgnored && Ignored);
}

// Null for a missing subsystem or a number outside the model's own elements of that kind, so
// callers need no range test of their own. The element is looked up afresh on each call because
// the model's lists may change between runs.
model::TBasicElement* TFrcTrqVarInfo::InputElement(int Kind) const {
  sim::TSimSubsystem* ss = Subsystem(v_isubs);
  return ss ? LookupInputElement(*ss, numerics::TElementType(Kind), v_nr) : nullptr;
}

// Joints are counted in the simulation subsystem, the other kinds among the input model's own
// elements. Both counts are upper limits for the 1-based v_nr.
int TFrcTrqVarInfo::ElementCountOf(int Kind) const {
  sim::TSimSubsystem* ss = Subsystem(v_isubs);
  if (!ss) return 0;
  if (Kind == numerics::etJoint) return ss->JointCount();
  return LookupElementCount(*ss, numerics::TElementType(Kind));
}

// Reduces V to component 0, 1 or 2; other numbers give false, so callers must deal with magnitudes
// and scalars first. The steps build on each other: into the reference body's frame, then through
// fA01, then the sign for a downward z axis. False also results when the reference body's rotation
// cannot be had, and callers then return their base value.
bool TFrcTrqVarInfo::ComponentOf(TVector3 V, bool Frame, bool RotateAlways, double& Value) const {
  const int c = v_component;
  if (c < 0 || c > 2) return false;
  if (Frame && v_bdref >= 1) {
    numerics::TMatrix3 a(1.0);
    if (!sim::GetAi0(v_bdref, v_isubsref, a)) return false;
    V = a.mul(V);
  }
  // Without RotateAlways this rotation needs a chosen reference body too; with it the matrix alone
  // is enough.
  if (fA01 && (RotateAlways || v_bdref >= 1)) {
    const TMatrix3& m = *fA01;
    TVector3 w(0.0);
    // The matrix is applied transposed, since the row index runs over V. With rows (0, -1, 0), (1,
    // 0, 0), (0, 0, 1), the vector (1, 0, 0) becomes (0, -1, 0), not (0, 1, 0).
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) w[i + 1] += m[size_t(j)][size_t(i)] * V[j + 1];
    V = w;
  }
  Value = V[c + 1];
  // A downward z axis is a half turn about x, which reverses y and z together: (1, 2, 3) reads as
  // 1, -2, -3. It is left out when fA01 is set. Magnitudes do not change under it, so callers can
  // take them without coming here.
  if (ZDown() && !fA01 && (c == 1 || c == 2)) Value = -Value;
  return true;
}

// The base answer counts only while the subsystem is missing. After that a stored element name
// decides alone, and the number is not tested. Without a name the number must lie in 1 to Count
// and the reference body must pass too. NeedSetName is then set even when the answer is false.
bool TFrcTrqVarInfo::CheckCommon(int Kind, int Count, bool& NeedSetName, bool IgnoreNonCompatible) {
  const bool base = TVariableInfoOO::CheckCompatibilityWithCurrentObject(NeedSetName, IgnoreNonCompatible);
  if (!SubsystemValid()) return base;
  if (!fElementName.empty()) return CheckElementByName(Kind, IgnoreNonCompatible) == vwdNothing;
  NeedSetName = true;
  return v_nr >= 1 && v_nr <= Count && CheckRefBody();
}

// Names handed in take precedence over the element's own full name.
std::string TFrcTrqVarInfo::NameOrElement(int Kind, const std::string& ElementNames) const {
  return ElementNames.empty() ? ElementFullNameByIndex(Kind, v_nr, v_isubs) : ElementNames;
}

std::string TFrcTrqVarInfo::CommentName(int Kind, const std::string& ElementNames) const {
  return NameOrElement(Kind, ElementNames);
}

// Shared by bipolar forces and scalar torques, whose Routine yields vector, point, scalar value,
// coordinate and rate in one call. Vector and Point are filled whatever component is asked for.
double TFrcTrqVarInfo::ScalarLawValue(TScalarLawVectors Routine, int Kind, bool CheckIgnored, Coordin& Vector,
                                      Coordin& Point) {
  // The qualified call matters: a virtual call would land in the derived GetVarValue, which calls
  // this method, and never end.
  const double base = TFrcTrqVarInfo::GetVarValue(Vector, Point);
  if (!SubsystemValid(CheckIgnored) || v_nr < 1 || v_nr > ElementCountOf(Kind)) return base;
  TVector3 v(0.0), p(0.0);
  double value = 0, coord = 0, rate = 0;
  Routine(v_nr, v_isubs, v_ActsOnBody, v, p, value, coord, rate);
  Put(v, Vector);
  Put(p, Point);
  // Components 5 and 6 must be tested before the general case below, which would otherwise return
  // the scalar force for them.
  if (v_component == 5) return coord;
  if (v_component == 6) return rate;
  if (v_component >= 3) return value;
  double c = 0;
  return ComponentOf(v, true, false, c) ? c : base;
}

// Counterpart of ScalarLawValue for drawing. The scalars are discarded, and the vector is passed
// on as the routine gives it, without the reference body or the axis signs of ComponentOf.
void TFrcTrqVarInfo::ScalarLawVectors(TScalarLawVectors Routine, bool CheckIgnored, Coordin& Vector, Coordin& Point) {
  TFrcTrqVarInfo::GetVectValue(Vector, Point);
  if (!SubsystemValid(CheckIgnored)) return;
  TVector3 v(0.0), p(0.0);
  double value = 0, coord = 0, rate = 0;
  Routine(v_nr, v_isubs, v_ActsOnBody, v, p, value, coord, rate);
  Put(v, Vector);
  Put(p, Point);
}

// ------------------------------------------------------------ joint reaction

int TReactionVarInfo::GetElementType() const { return numerics::etJoint; }

bool TReactionVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  return CheckCommon(numerics::etJoint, ElementCountOf(numerics::etJoint), NeedSetName, IgnoreNonCompatible);
}

// Reads the reaction straight from the simulation joint, so sides and directions are settled here
// and not in an evaluation routine.
double TReactionVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  const double base = TFrcTrqVarInfo::GetVarValue(Vector, Point);
  sim::TSimSubsystem* ss = Subsystem(v_isubs);
  if (!ss || Ignored || !JointReactionsOn) return base;
  // The joint count and the length of the list are both checked, since the access below depends on
  // the list. The list counts from 0, v_nr from 1.
  if (v_nr < 1 || v_nr > ss->JointCount() || v_nr > ss->SimJointList.Count()) return base;
  const sim::TSimJoint* j = ss->SimJointList.Get(v_nr - 1);
  if (!j) return base;
  const TVector3 v = v_loctype == 0 ? j->jForce : j->jMoment;
  // The magnitude leaves before the sign changes below, which would make it negative.
  if (v_component >= 3) return v.abs();
  double value = 0;
  if (!ComponentOf(v, true, true, value)) return base;
  // The two reversals are independent and cancel: 100 on body 2 of a joint with negative
  // jDirection stays 100, while either one alone gives -100.
  if (v_ActsOnBody == 2) value = -value;
  if (j->jDirection < 0) value = -value;
  return value;
}

// The side and the kind of reaction go to the routine, which returns the vector together with its
// point. Every loctype but 0 asks for the moment, as in GetVarValue.
void TReactionVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  TFrcTrqVarInfo::GetVectValue(Vector, Point);
  sim::TSimSubsystem* ss = Subsystem(v_isubs);
  if (!ss || Ignored || !JointReactionsOn || v_nr < 1 || v_nr > ss->JointCount()) return;
  TVector3 v(0.0), p(0.0);
  GetJointReactionVectors(v_nr, v_isubs, v_ActsOnBody, v_loctype != 0, v, p);
  Put(v, Vector);
  Put(p, Point);
}

std::string TReactionVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  return std::string(v_loctype == 0 ? "jRF" : "jRM") + GetComponentSuffix(v_component) + "(" +
         NameOrElement(numerics::etJoint, ElementNames) + ")";
}

std::string TReactionVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  return Format(Text(v_loctype == 0 ? 466 : 467),
                {CommentName(numerics::etJoint, ElementNames), GetComponentComment(v_component)});
}

// ------------------------------------------------------------- applied force

int TAFrcVarInfo::GetElementType() const { return numerics::etAFrc; }

bool TAFrcVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  return CheckCommon(numerics::etAFrc, ElementCountOf(numerics::etAFrc), NeedSetName, IgnoreNonCompatible);
}

// Only the number is computed here; Vector and Point keep what the base class put there, and
// GetVectValue supplies the drawn vector. The side is handed to the routine, so no sign is changed
// afterwards.
double TAFrcVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  const double base = TFrcTrqVarInfo::GetVarValue(Vector, Point);
  if (!SubsystemValid()) return base;
  model::TBasicElement* e = InputElement(numerics::etAFrc);
  if (!e) return base;
  TVector3 v(0.0), p(0.0);
  GetAFrcVectors(e, v_isubs, v_ActsOnBody, v_loctype, v, p);
  if (v_component >= 3) return v.abs();
  double value = 0;
  return ComponentOf(v, true, false, value) ? value : base;
}

void TAFrcVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  TFrcTrqVarInfo::GetVectValue(Vector, Point);
  if (!SubsystemValid()) return;
  model::TBasicElement* e = InputElement(numerics::etAFrc);
  if (!e) return;
  TVector3 v(0.0), p(0.0);
  GetAFrcVectors(e, v_isubs, v_ActsOnBody, v_loctype, v, p);
  Put(v, Vector);
  Put(p, Point);
}

// A loctype other than 0 or 1 gives a name without a leading letter.
std::string TAFrcVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  const std::string kind = v_loctype == 0 ? "F" : v_loctype == 1 ? "M" : "";
  return kind + GetComponentSuffix(v_component) + "(" + NameOrElement(numerics::etAFrc, ElementNames) + ")";
}

std::string TAFrcVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  return Format(Text(v_loctype == 0 ? 470 : 471),
                {CommentName(numerics::etAFrc, ElementNames), GetComponentComment(v_component)});
}

// ------------------------------------------------------------- bipolar force

int TBFrcVarInfo::GetElementType() const { return numerics::etBFrc; }

bool TBFrcVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  return CheckCommon(numerics::etBFrc, ElementCountOf(numerics::etBFrc), NeedSetName, IgnoreNonCompatible);
}

// Passing true makes an ignored variable answer with the base value.
double TBFrcVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  return ScalarLawValue(GetBFrcVectors, numerics::etBFrc, true, Vector, Point);
}

void TBFrcVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  ScalarLawVectors(GetBFrcVectors, true, Vector, Point);
}

// Components 5 and 6 exist only for the scalar laws, so their texts are supplied here and the rest
// come from the base class.
std::string TBFrcVarInfo::GetComponentComment(int Component) const {
  if (Component == 5) return Text(661);
  if (Component == 6) return Text(407);
  return TFrcTrqVarInfo::GetComponentComment(Component);
}

std::string TBFrcVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  return NameOrElement(numerics::etBFrc, ElementNames) + ":" + GetComponentSuffix(v_component);
}

std::string TBFrcVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  return Format(Text(472), {CommentName(numerics::etBFrc, ElementNames), GetComponentComment(v_component)});
}

// -------------------------------------------------------------- scalar torque

int TSTrqVarInfo::GetElementType() const { return numerics::etSTrq; }

bool TSTrqVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  return CheckCommon(numerics::etSTrq, ElementCountOf(numerics::etSTrq), NeedSetName, IgnoreNonCompatible);
}

// Unlike bipolar forces, the Ignored flag is not consulted for scalar torques.
double TSTrqVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  return ScalarLawValue(GetSTrqVectors, numerics::etSTrq, false, Vector, Point);
}

void TSTrqVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  ScalarLawVectors(GetSTrqVectors, false, Vector, Point);
}

std::string TSTrqVarInfo::GetComponentComment(int Component) const {
  if (Component == 5) return Text(10158);
  if (Component == 6) return Text(811);
  return TFrcTrqVarInfo::GetComponentComment(Component);
}

std::string TSTrqVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  return NameOrElement(numerics::etSTrq, ElementNames) + ":" + GetComponentSuffix(v_component);
}

std::string TSTrqVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  return Format(Text(1519), {CommentName(numerics::etSTrq, ElementNames), GetComponentComment(v_component)});
}

// -------------------------------------------------------------- linear force

int TLFrcVarInfo::GetElementType() const { return numerics::etLFrc; }

bool TLFrcVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  return CheckCommon(numerics::etLFrc, ElementCountOf(numerics::etLFrc), NeedSetName, IgnoreNonCompatible);
}

// One routine call yields every quantity of the element, and v_loctype then chooses: 0 force, 1
// torque, 2 and 3 the two displacement vectors. Other codes are refused before any work is done.
double TLFrcVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  const double base = TFrcTrqVarInfo::GetVarValue(Vector, Point);
  if (!SubsystemValid() || v_loctype < 0 || v_loctype > 3) return base;
  model::TBasicElement* e = InputElement(numerics::etLFrc);
  if (!e) return base;
  TVector3 f(0.0), t(0.0), p(0.0), f0(0.0), dl(0.0), da(0.0);
  GetLFrcVectors(e, v_isubs, v_ActsOnBody, f, t, p, f0, dl, da);
  const TVector3 v = v_loctype == 0 ? f : v_loctype == 1 ? t : v_loctype == 2 ? dl : da;
  if (v_component == 3) return v.abs();
  // The dynamic ratio compares the force with its reference f0 and so exists only for loctype 0.
  // With a zero reference the base value is returned.
  if (v_component == 5) {
    double ratio = 0;
    return v_loctype == 0 && DynamicRatio(f, f0, ratio) ? ratio : base;
  }
  double c = 0;
  // Only force and torque are turned into the reference body's frame; displacements skip that
  // step, but fA01 still applies to them. Component 4 is refused by ComponentOf and ends as the
  // base value.
  return ComponentOf(v, v_loctype <= 1, true, c) ? c : base;
}

void TLFrcVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  TFrcTrqVarInfo::GetVectValue(Vector, Point);
  if (!SubsystemValid()) return;
  model::TBasicElement* e = InputElement(numerics::etLFrc);
  if (!e) return;
  TVector3 f(0.0), t(0.0), p(0.0), f0(0.0), dl(0.0), da(0.0);
  GetLFrcVectors(e, v_isubs, v_ActsOnBody, f, t, p, f0, dl, da);
  // Displacements are not drawn: with any loctype but 1 the vector is the force.
  Put(v_loctype == 1 ? t : f, Vector);
  Put(p, Point);
}

std::string TLFrcVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  static const char* const kinds[] = {"F", "M", "dR", "dPi"};
  const std::string kind = v_loctype >= 0 && v_loctype <= 3 ? kinds[v_loctype] : "";
  return kind + "(" + NameOrElement(numerics::etLFrc, ElementNames) + "):" + GetComponentSuffix(v_component);
}

std::string TLFrcVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  if (v_component < 0 || v_component > 5) return {};
  static const int kinds[] = {475, 476, 809, 810};
  // The ratio, component 5, is described without a quantity text, and the range test keeps an odd
  // loctype from indexing past the table.
  const std::string kind =
      v_component == 5 || v_loctype < 0 || v_loctype > 3 ? std::string() : Text(kinds[v_loctype]);
  return Format(Text(473), {NameOrElement(numerics::etLFrc, ElementNames), kind,
                            TVariableInfoOO::GetComponentComment(v_component)});
}

// ------------------------------------------------------------- special force

int TSFrcVarInfo::GetElementType() const { return numerics::etSFrc; }

// Only for springs and air springs: every type but sfrcSpring goes to the air-spring routine, so
// callers must have tested the type. v_component is passed along as well, hence the vectors may
// depend on the component asked for.
void TSFrcVarInfo::SpringVectors(model::TSpecialFrc& E, TVector3& F, TVector3& T, TVector3& P, TVector3& F0) const {
  if (E.SFrcType() == model::sfrcSpring)
    GetSpringVectors(&E, v_isubs, v_ActsOnBody, v_component, F, T, P, F0);
  else
    GetAirSpringVectors(&E, v_isubs, v_ActsOnBody, v_component, F, T, P, F0);
}

bool TSFrcVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  // An air spring's height, pressure, volume, mass and temperature keep
  // their unit choices where other force variables name a reference body
  // (the imperial flag, and the metric unit): no body is asked for them.
  auto* e = SubsystemValid() ? dynamic_cast<model::TSpecialFrc*>(InputElement(numerics::etSFrc)) : nullptr;
  if (e && e->SFrcType() == model::sfrcAirSpring && v_component >= 6 && v_component <= 10) {
    const int bdref = v_bdref;
    // CheckRefBody, reached through CheckCommon, would take the unit flag for a body number. The
    // field is cleared for that one call and must be put back before returning, or the chosen unit
    // is lost.
    v_bdref = 0;
    const bool fits =
        CheckCommon(numerics::etSFrc, ElementCountOf(numerics::etSFrc), NeedSetName, IgnoreNonCompatible);
    v_bdref = bdref;
    return fits;
  }
  return CheckCommon(numerics::etSFrc, ElementCountOf(numerics::etSFrc), NeedSetName, IgnoreNonCompatible);
}

// Springs and air springs have a force, a torque and a reference force and are handled first. The
// other types go through GetSFrcVectors, where v_loctype may also select a scalar.
double TSFrcVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  const double base = TFrcTrqVarInfo::GetVarValue(Vector, Point);
  if (!SubsystemValid()) return base;
  auto* e = dynamic_cast<model::TSpecialFrc*>(InputElement(numerics::etSFrc));
  if (!e) return base;
  const int kind = e->SFrcType();
  if (kind == model::sfrcSpring || kind == model::sfrcAirSpring) {
    TVector3 f(0.0), t(0.0), p(0.0), f0(0.0);
    SpringVectors(*e, f, t, p, f0);
    Put(f, Vector);
    Put(p, Point);
    const TVector3 v = v_loctype == 1 ? t : f;
    if (v_component == 3) return v.abs();
    if (v_component == 5) {
      double ratio = 0;
      return v_loctype == 0 && DynamicRatio(f, f0, ratio) ? ratio : base;
    }
    if (v_component >= 6 && v_component <= 10) {
      // Height, pressure, volume, mass and temperature are air-spring
      // quantities only.
      TAirSpringState state;
      if (kind != model::sfrcAirSpring || !GetAirSpringState || !GetAirSpringState(e, state)) return base;
      // For these components v_bdref holds the imperial flag and v_isubsref the metric unit, not a
      // body and its subsystem.
      return AirSpringQuantity(state, v_component, PressureIsGauge && PressureIsGauge(), v_bdref, v_isubsref);
    }
    double c = 0;
    return ComponentOf(v, true, true, c) ? c : base;
  }
  TVector3 v(0.0), p(0.0);
  GetSFrcVectors(v_nr, v_isubs, v_ActsOnBody, v_loctype, v, p);
  // From loctype 2 on the routine's result is a scalar carried in the first element, so neither
  // component nor frame applies. This test must precede the magnitude below.
  if (v_loctype >= 2) return v[1];
  if (v_loctype < 0) return base;
  if (v_component >= 3) return v.abs();
  double c = 0;
  return ComponentOf(v, true, false, c) ? c : base;
}

// Follows the same split by element type as GetVarValue, but leaves out components, frames and the
// scalar air-spring quantities.
void TSFrcVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  TFrcTrqVarInfo::GetVectValue(Vector, Point);
  if (!SubsystemValid()) return;
  auto* e = dynamic_cast<model::TSpecialFrc*>(InputElement(numerics::etSFrc));
  if (!e) return;
  const int kind = e->SFrcType();
  TVector3 v(0.0), p(0.0);
  if (kind == model::sfrcSpring || kind == model::sfrcAirSpring) {
    TVector3 f(0.0), t(0.0), f0(0.0);
    SpringVectors(*e, f, t, p, f0);
    v = v_loctype == 1 ? t : f;
  } else {
    GetSFrcVectors(v_nr, v_isubs, v_ActsOnBody, v_loctype, v, p);
  }
  Put(v, Vector);
  Put(p, Point);
}

std::string TSFrcVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  // Names handed in form the whole identifier, without quantity or suffix.
  if (!ElementNames.empty()) return ElementNames;
  auto* e = dynamic_cast<model::TSpecialFrc*>(InputElement(numerics::etSFrc));
  if (!e) return {};
  const std::string full = FullNameOf(e);
  const std::string s = GetComponentSuffix(v_component);
  switch (e->SFrcType()) {
    case model::sfrcComboFriction:
      // Loctypes 2 and 3 are the scalar results of GetVarValue, so they get a letter of their own.
      return full + (v_loctype == 2 ? "W" : v_loctype == 3 ? "A" : "") + s;
    case model::sfrcAirSpring: {
      static const char* const quantities[] = {"H, ", "P, ", "Vol, ", "Mass, ", "T, "};
      // The table starts at component 6, so component 7 gives "P, " followed by the element's
      // name.
      if (v_component >= 6 && v_component <= 10) return quantities[v_component - 6] + full;
      if (v_loctype == 0) return "F" + s + ", " + full;
      if (v_loctype == 1) return "M" + s + ", " + full;
      return full;
    }
    case model::sfrcNone: return full;
    default: return full + s;
  }
}

std::string TSFrcVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  if (!ElementNames.empty()) return Text(707) + "(" + ElementNames + ")";
  auto* e = dynamic_cast<model::TSpecialFrc*>(InputElement(numerics::etSFrc));
  std::string q = GetComponentComment(v_component);
  if (e && e->SFrcType() == model::sfrcAirSpring && v_component >= 6 && v_component <= 10) {
    // The same reuse of the reference fields as unit choices as in GetVarValue; text and value
    // must agree on it.
    const bool imperial = v_bdref != 0;
    const auto unit = [](const std::string& U) { return " [" + U + "]"; };
    switch (v_component) {
      case 6: q = LowerCase(Text(2252)) + unit(Text(183101)); break;
      case 7:
        q = LowerCase(Text(70095)) +
            (imperial ? std::string("lbf/inch^2")
                      : unit(Text(v_isubsref == 1 ? 2342 : v_isubsref == 2 ? 2324 : 183104)));
        break;
      case 8:
        q = LowerCase(Text(2253)) + (imperial ? std::string("inch^3")
                                              : v_isubsref != 0 ? unit(Text(2337)) : unit(Text(183101) + "³"));
        break;
      case 9: q = LowerCase(Text(776)) + (imperial ? std::string("lb") : unit(Text(183113))); break;
      default: q = LowerCase(Text(2274)) + " [°C]"; break;
    }
  }
  // A cast of a null pointer stays null, so a missing element, or one that does not link two
  // bodies, simply leaves both body names empty.
  auto* two = dynamic_cast<model::TBiLinkElement*>(e);
  return Format(Text(474), {ElementFullNameByIndex(numerics::etSFrc, v_nr, v_isubs), q,
                            two ? FullNameOf(two->Body1()) : std::string(),
                            two ? FullNameOf(two->Body2()) : std::string()});
}

// ------------------------------------------------------------- contact force

int TCsingleFrcVarInfo::GetElementType() const { return numerics::etCFrc; }

model::TBasicElement* TCsingleFrcVarInfo::Contact() const { return InputElement(numerics::etCFrc); }

// False for a missing contact too, which lets the naming methods call it without a test.
bool TCsingleFrcVarInfo::IsPointSet() const {
  auto* c = dynamic_cast<model::TBiLinkElement*>(Contact());
  return c && IsPointSetKind(c->GetElementType());
}

// The base class has already written loctype, reference and component; they are written again
// after the index.
void TCsingleFrcVarInfo::SaveKeys(TStringList& Lines) {
  TFrcTrqVarInfo::SaveKeys(Lines);
  const std::string in = GetIndent();
  Lines.Add(in + "  index=" + std::to_string(v_index) + ";");
  Lines.Add(in + "  loctype=" + std::to_string(v_loctype) + "; ");
  Lines.Add(in + "  " + GetBodyRefText() + GetComponentText());
  // The point's coordinates are saved only when one of them is not zero, and then only the
  // non-zero ones: (0, 0.5, 0) writes y alone.
  if (v_ro[0] == 0 && v_ro[1] == 0 && v_ro[2] == 0) return;
  static const char* const keys[] = {"x=", "y=", "z="};
  std::string t;
  for (size_t i = 0; i < 3; ++i)
    if (v_ro[i] != 0) t += in + "  " + keys[i] + base::RealParameterText(v_ro[i]) + "; ";
  Lines.Add(t);
}

// Does not use CheckCommon: instead of comparing v_nr with a count it asks whether the contact can
// be found, which fails for numbers out of range.
bool TCsingleFrcVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  const bool base = TVariableInfoOO::CheckCompatibilityWithCurrentObject(NeedSetName, IgnoreNonCompatible);
  if (!SubsystemValid()) return base;
  if (!fElementName.empty()) return CheckElementByName(numerics::etCFrc, IgnoreNonCompatible) == vwdNothing;
  NeedSetName = true;
  return CheckRefBody() && Contact() != nullptr;
}

// A contact that cannot be found counts as a force. For a single contact, quantities 4 and 5 are a
// position and a velocity and must be shown as such.
TVectorType TCsingleFrcVarInfo::GetVectorType() const {
  auto* c = dynamic_cast<model::TBiLinkElement*>(Contact());
  if (!c) return vtForce;
  const int kind = c->GetElementType();
  const bool single = kind != model::ckPlanePoint && kind != model::ckZPoints;
  if (v_loctype_adv == 4 && single) return vtPoint;
  if (v_loctype_adv == 5 && single) return vtVelocity;
  return vtForce;
}

// False only when the contact is missing. Both vectors start at zero because a loctype other than
// 0 or 1, or an absent service, leaves them unfilled and still counts as success.
bool TCsingleFrcVarInfo::Quantity(TVector3& V, TVector3& P) const {
  V = P = TVector3(0.0);
  model::TBasicElement* e = Contact();
  if (!e) return false;
  // Loctype 0 asks with index 0, whatever v_index holds; loctype 1 asks for the point v_index.
  if ((v_loctype == 0 || v_loctype == 1) && GetContactQuantityAndPoint)
    GetContactQuantityAndPoint(e, v_loctype_adv, v_loctype == 0 ? 0 : v_index, V, P);
  // Only the quantity changes sign with the body; the point stays where it is.
  if (v_ActsOnBody == 2) V = -V;
  return true;
}

double TCsingleFrcVarInfo::GetVarValue(Coordin& Vector, Coordin& Point) {
  const double base = TFrcTrqVarInfo::GetVarValue(Vector, Point);
  if (!SubsystemValid()) return base;
  TVector3 v, p;
  if (!Quantity(v, p)) return base;
  const int c = v_component;
  switch (v_loctype_adv) {
    // Quantity 3 is a scalar in the first element. The absolute value also undoes the reversal
    // that Quantity makes for body 2.
    case 3: return std::fabs(v[1]);
    case 4:
    // These are taken as delivered, without reference body, fA01 or axis signs; a component
    // outside 0 to 2 gives the sum of the three.
    case 5: return c >= 0 && c <= 2 ? v[c + 1] : v[1] + v[2] + v[3];
    case 0:
    case 1:
    case 2: {
      Put(v, Vector);
      if (c >= 3) return v.abs();
      double value = 0;
      return ComponentOf(v, true, true, value) ? value : base;
    }
    default: return base;
  }
}

void TCsingleFrcVarInfo::GetVectValue(Coordin& Vector, Coordin& Point) {
  TFrcTrqVarInfo::GetVectValue(Vector, Point);
  if (!SubsystemValid()) return;
  TVector3 v, p;
  if (!Quantity(v, p)) return;
  Put(v, Vector);
  Put(p, Point);
}

std::string TCsingleFrcVarInfo::GetQuantityComment(int Quantity) const {
  static const int texts[] = {483, 484, 485, 1522, 868, 869};
  return Quantity >= 0 && Quantity <= 5 ? Text(texts[Quantity]) : std::string();
}

// The texts are numbered consecutively from 449, so component 2 is text 451.
std::string TCsingleFrcVarInfo::GetContactComponentComment(int Component) const {
  return Component >= 0 && Component <= 4 ? Text(449 + Component) : std::string();
}

namespace {
// v_index names the point after the contact's last one: the whole set.
bool AfterLastPoint(model::TBasicElement* Contact, int Index) {
  // For a contact with 8 points, index 9 means all of them together.
  return Contact && ContactPointCount && Index == ContactPointCount(Contact) + 1;
}
}  // namespace

// Builds the name from quantity, point, element and component. Quantity 1 at point 3 of a point
// set gives "cFrc-N[3](name):" followed by the component's suffix.
std::string TCsingleFrcVarInfo::GetStandardIdentifier(int, const std::string& ElementNames) const {
  const bool pointSet = IsPointSet();
  const int q = v_loctype_adv;
  static const char* const letters[] = {"R", "N", "Ffr", "D"};
  std::string letter;
  if (q >= 0 && q <= 3) letter = letters[q];
  // Quantities 4 and 5 mean different things for point sets and single contacts, so the letter
  // depends on the kind of contact.
  if (q == 4) letter = pointSet ? "W" : "R";
  if (q == 5) letter = pointSet ? "A" : "V";
  std::string t = "cFrc-" + letter;
  if (v_loctype == 1 && pointSet)
    t += "[" + (AfterLastPoint(Contact(), v_index) ? Text(1963) : std::to_string(v_index)) + "]";
  t += "(" + NameOrElement(numerics::etCFrc, ElementNames) + ")";
  const std::string s = ":" + GetComponentSuffix(v_component);
  // The suffix is dropped where GetVarValue ignores the component (quantity 3) or does not pick a
  // single one (4 and 5 outside 0 to 2).
  if (q == 3) return t;
  if (q == 4 || q == 5) return v_component >= 0 && v_component <= 2 ? t + s : t;
  return t + s;
}

std::string TCsingleFrcVarInfo::GetStandardComment(int, const std::string& ElementNames) const {
  const std::string n = NameOrElement(numerics::etCFrc, ElementNames);
  const std::string quantity = GetQuantityComment(v_loctype_adv);
  // Without a point in play the shorter text serves, and neither an index nor the reference body
  // is mentioned.
  if (v_loctype == 0) return Format(Text(481), {n, quantity}) + ";" + GetContactComponentComment(v_component);
  std::string p = std::to_string(v_index), c2;
  // For the whole set the index gives way to a word, and only then is the component described;
  // with a single point c2 stays empty.
  if (v_loctype == 1 && v_loctype_adv >= 0 && v_loctype_adv <= 2 && IsPointSet() &&
      AfterLastPoint(Contact(), v_index)) {
    p = "[" + Text(1963) + "]";
    c2 = GetContactComponentComment(v_component);
  }
  return Format(Text(482), {quantity, p, n, c2, ElementFullNameByIndex(numerics::etBody, v_bdref, v_isubsref)});
}

// ------------------------------------------------------------- registration

void RegisterForceVarInfoClasses() {
  // May be called repeatedly: the first class stands for the whole group, so the classes have to
  // be registered together here. Each has its own number, which must not be used twice.
  if (FindVarInfoClass(TReactionVarInfo::TypeName()) == TReactionVarInfo::StaticClass()) return;
  RegisterVarInfoClass(TReactionVarInfo::StaticClass(), 2, TReactionVarInfo::TypeName());
  RegisterVarInfoClass(TAFrcVarInfo::StaticClass(), 7, TAFrcVarInfo::TypeName());
  RegisterVarInfoClass(TBFrcVarInfo::StaticClass(), 8, TBFrcVarInfo::TypeName());
  RegisterVarInfoClass(TLFrcVarInfo::StaticClass(), 9, TLFrcVarInfo::TypeName());
  RegisterVarInfoClass(TSFrcVarInfo::StaticClass(), 15, TSFrcVarInfo::TypeName());
  RegisterVarInfoClass(TCsingleFrcVarInfo::StaticClass(), 17, TCsingleFrcVarInfo::TypeName());
  RegisterVarInfoClass(TBdLstFrcSetVarInfo::StaticClass(), 19, TBdLstFrcSetVarInfo::TypeName());
  RegisterVarInfoClass(TSTrqVarInfo::StaticClass(), 32, TSTrqVarInfo::TypeName());
}

}  // namespace zq::results
