/*
 * Models a joint with one rotational or translational coordinate as a chain of elementary
 * transformations in ETList. The coordinate sits at index 1, followed by a constant rotation, a
 * constant translation and a rotation that aligns the two joint vectors. SetLocalGenJType builds
 * the chain, and JointModification refills its constant parts from JointVectors, ConstX and
 * ConstA, so it must run after these change. fTimeDependent decides whether the coordinate offers
 * a joint force or a time function, and reading and saving follow that choice.
 */
#include "model/joints/OneDofJoint.h"

#include <cmath>

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TVector3;

namespace {

bool IsZero(const TVector3& v) {
  return std::fabs(v[1]) <= 1e-12 && std::fabs(v[2]) <= 1e-12 && std::fabs(v[3]) <= 1e-12;
}

// Kind 0 is rotation and any other value translation; a free rotation, for example, gives etRV and
// a time-dependent one etRT.
int32_t CoordinateKind(int32_t LocalKind, bool TimeDependent) {
  if (LocalKind == 0) return TimeDependent ? etRT : etRV;
  return TimeDependent ? etTT : etTV;
}

// The text of a number: general format, 15 significant digits, '.'.
std::string NumberText(double Value) { return FloatToStrGeneral(Value, 15); }

}  // namespace

T1dofJoint::T1dofJoint(TObject* Owner) : T2VectorJoint(Owner) {
  // UpperClassCase answers for these two classes with the force object that the coordinate already
  // has.
  if (ClassList) {
    ClassList->Add("scalarforce", TScalarForce::StaticClass());
    ClassList->Add("frclist", TBFrcList::StaticClass());
  }
}

// The insert positions are a fixed layout: JointModification and CorrectAngleConst address these
// elements by index. Both vectors start equal, x for rotation and y for translation, so the
// alignment starts as no turn.
void T1dofJoint::SetLocalGenJType(int32_t Value) {
  TGeneralizedJoint::SetLocalGenJType(Value);
  TET* coord = NewET(CoordinateKind(Value, fTimeDependent));
  const TVector3 e = Value == 0 ? TVector3(1, 0, 0) : TVector3(0, 1, 0);
  JointVectors = {e, e};
  coord->SetAxis(e);
  ETList.Insert(1, coord);
  ETList.Insert(2, NewET(etRC));
  ETList.Insert(3, NewET(etTC));
  ETList.Insert(4, NewET(etRC));
}

void T1dofJoint::JointModification() {
  TGeneralizedJoint::JointModification();
  // A shorter list means the chain is not complete, and the indices below would not be valid.
  if (ETList.Count() < 6) return;
  const TVector3 e1 = JointVectors[0], e2 = JointVectors[1];
  ETList[1]->SetAxis(e1);
  ETList[2]->SetCoord(ConstA);
  // A zero vector cannot serve as a rotation axis, so x stands in for it.
  ETList[2]->SetAxis(IsZero(e1) ? TVector3(1, 0, 0) : e1);
  // The shift is ConstX times e1 as it stands, so its length also scales with the length of e1.
  if (TETtc* tc = ETList[3]->Tc())
    for (int i = 1; i <= 3; ++i) tc->SetEVector(i, NumberText(e1[i] * ConstX));
  // The alignment turns e2 onto e1.
  const TVector3 c = e1.x(e2);
  // a and b are the sine and cosine of the angle, both scaled by the two lengths, so atan2 needs
  // no unit vectors. For e1 = x and e2 = y, c is z, a = 1, b = 0 and the angle is -90: turning y
  // by -90 degrees about z gives x.
  const double a = c.abs(), b = e1 * e2;
  const double angle = -std::atan2(a, b) * 180 / M_PI;
  TVector3 axis;
  // Parallel, opposite or zero vectors have no usable cross product; the angle is then close to 0
  // or -180 and the axis must be chosen otherwise.
  if (a >= 1e-8) {
    axis = c / a;
  } else {
    axis = TVector3(1, 0, 0);
    if (std::fabs(axis * e1) >= 0.7)
      axis = TVector3(0, 0, 1);
    else if (std::fabs(angle) > 1)
      axis = TVector3(-1, 0, 0);
    // A half turn must be about an axis perpendicular to e1; the fixed
    // choices above are not for every e1.
    const double l1 = e1.abs();
    // With e1 = (0.6, 0.8, 0) and e2 opposite, the choice above is -x, which is not perpendicular
    // to e1. The cross product with x is (0, 0, -0.8), giving the axis (0, 0, -1). The test on l1
    // keeps a zero e1 from causing a division by zero.
    if (l1 > 0 && std::fabs(axis * e1) > 1e-12 * l1) {
      TVector3 p = e1.x(TVector3(1, 0, 0));
      // Below half the length, e1 lies within 30 degrees of the x line; the cross product with y
      // is then long enough to normalise.
      if (p.abs() < 0.5 * l1) p = e1.x(TVector3(0, 1, 0));
      axis = p / p.abs();
    }
  }
  // Stored in degrees; CorrectAngleConst converts it to radians.
  ETList[4]->SetCoord(angle);
  ETList[4]->SetAxis(axis);
}

bool T1dofJoint::SwitchLocalKind(int32_t Kind) {
  if ((fLocalGenJType != 0 && fLocalGenJType != 1) || (Kind != 0 && Kind != 1)) return false;
  SwitchRotationTranslation(Kind);
  return true;
}

// Changes only the type of the coordinate. The joint vectors and constant parts stay, whereas
// SetLocalGenJType resets the vectors.
void T1dofJoint::SwitchRotationTranslation(int32_t Kind) {
  fLocalGenJType = Kind;
  if (TET* et = CoordinateET()) et->SetETType(CoordinateKind(Kind, fTimeDependent));
}

// The axis and value are saved before the type change and set again after it, so the coordinate
// keeps them. Without a coordinate the flag is still stored, and SetLocalGenJType uses it when it
// builds one.
void T1dofJoint::SetTimeDependent(bool Value) {
  if (Value == fTimeDependent) return;
  fTimeDependent = Value;
  TET* et = CoordinateET();
  if (!et) return;
  const TVector3 axis = et->Axis();
  const double coord = et->Coord();
  et->SetETType(CoordinateKind(fLocalGenJType, Value));
  et->SetAxis(axis);
  et->SetCoord(coord);
  et->SetBasicOwner(GetBasicOwner());
}

// Converts in place, so it may run only once after each JointModification: -90 becomes -1.5708,
// and a second call would make it about -0.027.
void T1dofJoint::CorrectAngleConst() {
  if (ETList.Count() > 4) ETList[4]->SetCoord(ETList[4]->Coord() * M_PI / 180);
}

double T1dofJoint::Coordinate() const {
  TET* et = CoordinateET();
  return et ? et->Coord() : 0.0;
}

void T1dofJoint::SetCoordinate1(double Value) {
  if (TET* et = CoordinateET()) et->SetCoord(Value);
}

// Without a coordinate the answer is true, the case for which Save writes nothing.
bool T1dofJoint::CanLinear() const {
  TET* et = CoordinateET();
  return et ? et->CanLinear : true;
}

void T1dofJoint::SetCanLinear(bool Value) {
  if (TET* et = CoordinateET()) et->CanLinear = Value;
}

// The first enabled degree of freedom decides; a time-dependent joint never reports a fixation.
bool T1dofJoint::Fixation() const {
  if (fTimeDependent) return false;
  for (int32_t i = 0; i < NDOF(); ++i)
    if (TET* et = GetETDOF(i); et && et->Enabled()) return GetIsFixation(i);
  return false;
}

void T1dofJoint::SetFixation(bool Value) {
  if (fTimeDependent) return;
  TET* et = CoordinateET();
  TETtvrv* d = et ? et->TvRv() : nullptr;
  if (d) d->SetFixation(Value);
}

// Null for a time-dependent joint, while TimeFunction is null for the others, so at most one of
// the two exists at a time. The coordinate element holds the force.
TScalarForce* T1dofJoint::JointForce() const {
  TET* et = CoordinateET();
  return !fTimeDependent && et && et->TvRv() ? et->TvRv()->jointForce : nullptr;
}

TTimeFunction* T1dofJoint::TimeFunction() const {
  TET* et = CoordinateET();
  return fTimeDependent && et && et->TtRt() ? et->TtRt()->TimeFunction.get() : nullptr;
}

int T1dofJoint::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // Clears the default vectors, so a direction absent from the record stays zero instead of
  // looking like a given one. The chain is rebuilt once after all parameters are read.
  JointVectors = {TVector3(0.0), TVector3(0.0)};
  const int result = TJointData::ReadClassParameters(Reader, S);
  JointModification();
  return result;
}

bool T1dofJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (T2VectorJoint::ReadParameter(Key, Value, Err)) return true;
  // These pointers reflect the state before this key. After "tfunc" has switched the joint, the
  // next call finds the time function, so "tfunc" must precede the function's parameters in the
  // record.
  TET* et = CoordinateET();
  TETttrt* driven = fTimeDependent && et ? et->TtRt() : nullptr;
  TScalarForce* force = JointForce();
  if (Key == "tfunc") {
    if (LowerCase(Trim(Value)) == "true") SetTimeDependent(true);
    return true;
  }
  // The key counts as handled even when nothing is there to receive it.
  if (Key == "functiontype" || Key == "function" || Key == "factor") {
    if (fTimeDependent) {
      if (driven) driven->ReadParameter(Key, Value, Err);
    } else if (force) {
      force->ReadParameter(Key, Value, Err);
    }
    return true;
  }
  if (Key == "canlinear") {
    SetCanLinear(LowerCase(Trim(Value)) != "false");
    return true;
  }
  if (Key == "fixation") {
    if (!fTimeDependent) SetFixation(Trim(Value) == "true");
    return true;
  }
  if (Key == "constx") {
    ConstX = base::ReadRealValue(Value, Err);
    return true;
  }
  if (Key == "consta" || Key == "constang") {
    ConstA = base::ReadRealValue(Value, Err);
    return true;
  }
  if (Key == "coord0" || Key == "x0" || Key == "s0") {
    SetCoordinate1(base::ReadRealValue(Value, Err));
    return true;
  }
  if (Key == "x(t)" || Key == "functionname") {
    if (driven) return driven->ReadParameter(Key, Value, Err);
    return true;
  }
  if (Key == "jfrctype" || Key == "ftype") {
    if (!fTimeDependent && force) force->SetStrForceType(Trim(Value));
    return true;
  }
  // The force law inside the joint force gets the first chance at an unknown key, and the joint
  // force itself only the last. A driven joint has no joint force, so its keys go to the time
  // function.
  if (force && force->Force() && force->Force()->ReadParameter(Key, Value, Err)) return true;
  if (driven) return driven->ReadParameter(Key, Value, Err);
  if (force) return force->ReadParameter(Key, Value, Err);
  return false;
}

// Hands out the existing object instead of a new one. The result is null for a time-dependent
// joint, or when the force law is not a TBFrcList.
base::TReadWriteElement* T1dofJoint::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TScalarForce::StaticClass()) return JointForce();
  if (ClassRef == TBFrcList::StaticClass()) {
    TScalarForce* f = JointForce();
    return f ? dynamic_cast<TBFrcList*>(f->Force()) : nullptr;
  }
  return TGeneralizedJoint::UpperClassCase(ClassRef);
}

void T1dofJoint::AddClassVariable(base::TReadWriteElement*& Element) {
  TScalarForce* f = JointForce();
  // The joint force and its law already belong to the coordinate, so they are not passed on to be
  // added again.
  if (Element && f && (Element == f || Element == f->Force())) return;
  TGeneralizedJoint::AddClassVariable(Element);
}

void T1dofJoint::Save(TStringList& Lines) {
  std::string head = "  with jnt1dof; ";
  // Goes in the first line because ReadParameter must switch the joint before the function's
  // parameters arrive.
  if (fTimeDependent) head += "tfunc = true; ";
  if (!CanLinear()) head += "canlinear = false; ";
  Lines.Add(head);
  if (Fixation()) Lines.Add("  fixation = true;");
  SaveVectors(Lines);
  Lines.Add("  ");
  base::WriteRealParameter(Lines, ConstX, "constx");
  base::WriteRealParameter(Lines, ConstA, "consta");
  base::WriteRealParameter(Lines, Coordinate(), "x0");
  if (fTimeDependent) {
    if (TTimeFunction* tf = TimeFunction()) tf->Save(Lines);
  } else if (TScalarForce* f = JointForce()) {
    f->Save(Lines);
  }
}

void T1dofJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  T2VectorJoint::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<T1dofJoint*>(Source);
  if (!s) return;
  ConstX = s->ConstX;
  ConstA = s->ConstA;
  // The chain is copied element by element into new objects owned here, so the two joints share
  // none of them.
  ETList.Clear();
  ExtVector = nullptr;
  for (TET* src : s->ETList) {
    auto* et = new TET(ElOwner());
    et->ElAssign(src, false);
    et->SetBasicOwner(GetBasicOwner());
    ETList.Add(et);
  }
  // Set directly, not through SetTimeDependent, because the copied coordinate already has the
  // matching type. SetCanLinear writes into the coordinate and so has to wait until the list is
  // filled.
  fTimeDependent = s->fTimeDependent;
  SetCanLinear(s->CanLinear());
}

}  // namespace zq::model
