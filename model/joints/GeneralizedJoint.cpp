/*
 * Works on a joint stored as an ordered chain of elementary transformations (ETList); degrees of
 * freedom, coordinates, shape tests and the relative frame are found by walking that chain.
 * Lookups by index go through one filter helper, so an index has a meaning only together with its
 * filter and may shift when an ET is enabled, disabled or changes its kind. Tests that leave out
 * constant driven ETs need jParent set in the ETs first, which the counting and selecting methods
 * do on the way. JointModification refills the end translations from the attachment points, and
 * JointRefresh has the ETs renew their numeric values. The last part adds a variant that also
 * reads, writes and copies two direction vectors.
 */
#include "model/joints/GeneralizedJoint.h"

#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ForceLaws.h"
#include "model/object/ZQCustomObject.h"
#include "model/forces/ScalarForce.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr int TextError = 272;
constexpr int TextRepeatedAxis = 228;

// Free (TV) and time-driven (TT) translations both pass, so code that accepts only one of them
// compares ETType() itself.
bool IsTranslationKind(int32_t K) { return K == etTV || K == etTT; }
bool IsRotationKind(int32_t K) { return K == etRV || K == etRT; }
// An ET without TV/RV data, without a joint force or with a force of type sftNone gives false, so
// callers need not check the data themselves.
bool HasLaw(const TET* Et) {
  const TETtvrv* d = Et->TvRv();
  return d && d->jointForce && d->jointForce->ForceType() != sftNone;
}

}  // namespace

// The class registered here under "et" is the one UpperClassCase accepts; the two have to agree
// for chain records to end up in ETList.
TGeneralizedJoint::TGeneralizedJoint(TObject* Owner) : TJointData(Owner) {
  advConst = false;
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("et", TET::StaticClass());
}

TGeneralizedJoint::~TGeneralizedJoint() = default;

TET* TGeneralizedJoint::NewET(int32_t Kind) const {
  auto* et = new TET(ElOwner());
  et->SetETType(Kind);
  et->SetName(Name());
  // The method is const because it changes nothing in the joint, but the owner link kept by the ET
  // is not const, hence the cast.
  et->SetBasicOwner(const_cast<TGeneralizedJoint*>(this));
  return et;
}

// The chain is discarded even when Value equals the present kind, so axes, laws and coordinates
// held in it are lost; SwitchLocalKind and SetLocalKindOnly change the number alone. The two
// translations of a two-point kind stay unfilled until JointModification runs.
void TGeneralizedJoint::SetLocalGenJType(int32_t Value) {
  ETList.Clear();
  // ExtVector points at an item of the chain, so it must not outlive the items just cleared.
  ExtVector = nullptr;
  fLocalGenJType = Value;
  if (IsTwoPointJointKind(Value)) {
    ETList.Add(NewET(etTC));
    ETList.Add(NewET(etTC));
  }
}

void TGeneralizedJoint::JointModification() {
  TBasicElement* owner = GetBasicOwner();
  // The owner handed down is this object's own owner, not this object as in NewET and
  // SetBasicOwner.
  for (TET* et : ETList) et->SetBasicOwner(owner);
  if (!IsTwoPointJointKind(fLocalGenJType) || ETList.Count() == 0) return;
  if (TETtc* first = ETList.First()->Tc())
    for (int i = 1; i <= 3; ++i) first->SetEVector(i, GetAttachmentPoint(1, i));
  TET* last = ETList.Last();
  if (TETtc* tc = last->Tc()) {
    // The text is stored as the user's point gives it and the flag carries the minus sign.
    // JointToGeneralized does the opposite: it negates the texts and clears the flag.
    last->NegativizeTc = true;
    for (int i = 1; i <= 3; ++i) tc->SetEVector(i, GetAttachmentPoint(2, i));
  }
}

// Only a change within kinds 0 and 1 is accepted, and the chain stays as it is. On false nothing
// has changed, and TJoint::SetElementType goes on to build a new data object; 0 to 1 succeeds, 0
// to 2 does not.
bool TGeneralizedJoint::SwitchLocalKind(int32_t Kind) {
  if ((fLocalGenJType != 0 && fLocalGenJType != 1) || (Kind != 0 && Kind != 1)) return false;
  fLocalGenJType = Kind;
  return true;
}

// ---------------------------------------------------------------- selections

namespace {

// Returns the ET at place Index among those that satisfy Pred, or null for a negative or too large
// Index. Index is counted down only on a match: in the chain TC, RV, TV with a filter for
// variables, Index 1 passes over TC, drops to 0 at RV and returns TV.
template <class TPred>
TET* Select(const TETList& List, int32_t Index, TPred Pred) {
  if (Index < 0) return nullptr;
  for (TET* et : List)
    if (Pred(et) && Index-- == 0) return et;
  return nullptr;
}

}  // namespace

// Disabled ETs are counted, so this numbering does not move when SetEnabled switches one of them.
TET* TGeneralizedJoint::GetETVariable(int32_t Index) const {
  return Select(ETList, Index, [](TET* e) { return IsVariableETKind(e->ETType()) || IsTimeETKind(e->ETType()); });
}

TET* TGeneralizedJoint::GetETDOF(int32_t Index) const {
  return Select(ETList, Index, [](TET* e) { return IsVariableETKind(e->ETType()); });
}

// This is the numbering of the joint's coordinates. Disabling an ET moves each later coordinate
// down by one, and driven ETs have no place in it because time sets their value.
TET* TGeneralizedJoint::GetETEnabledDOF(int32_t Index) const {
  return Select(ETList, Index, [](TET* e) { return e->Enabled() && IsVariableETKind(e->ETType()); });
}

namespace {

// A driven ET is left out only when its data says it is constant. IsConstant relies on jParent, so
// callers set that link in the chain before they use this test.
bool IsEnabledVariable(TET* e) {
  if (!e->Enabled()) return false;
  if (IsVariableETKind(e->ETType())) return true;
  return IsTimeETKind(e->ETType()) && !(e->TtRt() && e->TtRt()->IsConstant());
}

}  // namespace

// Unlike the other selections this one is not const, because it writes jParent into the ETs before
// filtering.
TET* TGeneralizedJoint::GetETEnabledVariable(int32_t Index) {
  // Whether a driven ET is constant depends on the joint it belongs to.
  for (TET* et : ETList)
    if (TETGeneral* g = et->General()) g->jParent = this;
  return Select(ETList, Index, IsEnabledVariable);
}

// ---------------------------------------------------------------- coordinates

double TGeneralizedJoint::GetCoordinate(int32_t Index) {
  TET* et = GetETEnabledDOF(Index);
  if (!et) return 0;
  // The filter lets only TV and RV through, so RV is the one kind to convert: a stored 180 is
  // returned as pi.
  return et->ETType() == etRV ? et->Coord() * M_PI / 180 : et->Coord();
}

void TGeneralizedJoint::SetCoordinate(int32_t Index, double Value) {
  TET* et = GetETEnabledDOF(Index);
  if (!et) return;
  et->SetCoord(et->ETType() == etRV ? Value * 180 / M_PI : Value);
}

// The index runs over driven and disabled ETs as well, so the conversion has to cover RT in
// addition to RV.
double TGeneralizedJoint::GetInpCoordinate(int32_t Index) const {
  TET* et = GetETVariable(Index);
  if (!et) return 0;
  return IsRotationKind(et->ETType()) ? et->Coord() * M_PI / 180 : et->Coord();
}

void TGeneralizedJoint::SetInpCoordinate(int32_t Index, double Value) {
  TET* et = GetETVariable(Index);
  if (!et) return;
  et->SetCoord(IsRotationKind(et->ETType()) ? Value * 180 / M_PI : Value);
}

bool TGeneralizedJoint::GetEnabled(int32_t Index) const {
  TET* et = GetETVariable(Index);
  return et && et->Enabled();
}

// Because the index also counts disabled ETs, a variable that was switched off can be found again
// and switched on.
void TGeneralizedJoint::SetEnabled(int32_t Index, bool Value) {
  if (TET* et = GetETVariable(Index)) et->SetEnabled(Value);
}

bool TGeneralizedJoint::GetEnabledDOF(int32_t Index) const {
  TET* et = GetETDOF(Index);
  return et && et->Enabled();
}

void TGeneralizedJoint::SetEnabledDOF(int32_t Index, bool Value) {
  if (TET* et = GetETDOF(Index)) et->SetEnabled(Value);
}

bool TGeneralizedJoint::GetIsFixation(int32_t Index) const {
  TET* et = GetETDOF(Index);
  return et && et->TvRv() && et->TvRv()->Fixation();
}

// Makes a variable free while keeping its sort: RT becomes RV and TT becomes TV. The range check
// uses the same condition as GetETVariable, so the lookup after it cannot give null.
bool TGeneralizedJoint::SetDOF(int32_t Index) {
  if (Index < 0 || Index >= ETVariableCount()) return false;
  TET* et = GetETVariable(Index);
  et->SetETType(IsRotationKind(et->ETType()) ? etRV : etTV);
  JointModification();
  return true;
}

bool TGeneralizedJoint::SetTExpression(int32_t Index, const std::string& Text) {
  if (Index < 0 || Index >= ETVariableCount()) return false;
  TET* et = GetETVariable(Index);
  // The axis is read before the change of kind and written back after it, so it survives whatever
  // SetETType does to the ET's data.
  const TVector3 axis = et->Axis();
  et->SetETType(IsRotationKind(et->ETType()) ? etRT : etTT);
  et->SetAxis(axis);
  et->TtRt()->TimeFunction->ReadFromString(Text);
  // A compiled form belongs to the former text and has to go when the text changes.
  et->TtRt()->ClearCompiled();
  JointModification();
  return true;
}

bool TGeneralizedJoint::SetJointForceExpression(int32_t Index, const std::string& Text) {
  if (Index < 0 || Index >= NDOF()) return false;
  TET* et = GetETDOF(Index);
  if (!et || !et->TvRv()) return false;
  et->TvRv()->jointForce->ReadFromString(Text);
  return true;
}

// Hands out addresses of the stored values, so the caller writes straight into the ETs and must
// drop the pointers once the chain is edited. With six enabled degrees of freedom only the
// translations are listed: three TV and three RV give three entries, not six.
void TGeneralizedJoint::AppendCoorList(std::vector<double*>& List) {
  const bool free = NDOF() == 6;
  for (TET* et : ETList)
    if (et->Enabled() && IsVariableETKind(et->ETType()) && (!free || et->ETType() == etTV))
      List.push_back(&et->General()->lCoord0);
}

// The position passed on counts all ETs from 1, so it identifies the place in the chain and not
// the degree of freedom: in TC, RV, TC, TV the two variables get 2 and 4.
void TGeneralizedJoint::AddScalarFrc(const std::string& ParentName, TStringList& List) {
  for (int i = 0; i < ETList.Count(); ++i)
    if (TETtvrv* d = ETList[i]->TvRv()) d->AddScalarFrc(ParentName, List, i + 1);
}

void TGeneralizedJoint::RemoveScalarFrc(TObject* Force) {
  for (TET* et : ETList)
    if (TETtvrv* d = et->TvRv()) d->RemoveScalarFrc(Force);
}

// Takes degrees, as the ET stores them, whereas SetCoordinate takes radians. The first RV gets the
// value whether enabled or not; a chain without RV is left alone.
void TGeneralizedJoint::SetFirstAngle(double Value) {
  for (TET* et : ETList)
    if (et->ETType() == etRV) {
      et->SetCoord(Value);
      return;
    }
}

// ---------------------------------------------------------------- counts

int32_t TGeneralizedJoint::NDOF() const {
  int32_t n = 0;
  for (TET* et : ETList)
    if (et->Enabled() && IsVariableETKind(et->ETType())) ++n;
  return n;
}

int32_t TGeneralizedJoint::ETVariableCount() const {
  int32_t n = 0;
  for (TET* et : ETList)
    if (IsVariableETKind(et->ETType()) || IsTimeETKind(et->ETType())) ++n;
  return n;
}

// Besides counting, this stores the joint in each ET's jParent. The shape tests below call it for
// that effect and ignore the number.
int32_t TGeneralizedJoint::ETEnabledVariableCount() {
  int32_t n = 0;
  for (TET* et : ETList) {
    if (TETGeneral* g = et->General()) g->jParent = this;
    if (IsEnabledVariable(et)) ++n;
  }
  return n;
}

int32_t TGeneralizedJoint::JointForceCount() const {
  int32_t n = 0;
  for (TET* et : ETList)
    if (et->Enabled() && IsVariableETKind(et->ETType()) && HasLaw(et)) ++n;
  return n;
}

// Disabled and constant driven ETs count here too, so true does not imply that
// ETEnabledVariableCount includes a driven one.
bool TGeneralizedJoint::IsTimeDependent() const {
  for (TET* et : ETList)
    if (IsTimeETKind(et->ETType())) return true;
  return false;
}

namespace {

// The enabled variables of the chain with their positions.
std::vector<std::pair<int, TET*>> EnabledVariables(const TETList& List) {
  std::vector<std::pair<int, TET*>> v;
  for (int i = 0; i < List.Count(); ++i)
    if (IsEnabledVariable(List[i])) v.emplace_back(i, List[i]);
  return v;
}

}  // namespace

// Exactly one enabled variable may exist, free or driven, and it has to be a rotation. Constant
// ETs before and after it do not matter.
bool TGeneralizedJoint::IsRotationalJoint() {
  ETEnabledVariableCount();
  auto v = EnabledVariables(ETList);
  return v.size() == 1 && IsRotationKind(v[0].second->ETType());
}

bool TGeneralizedJoint::IsPrismaticJoint() {
  ETEnabledVariableCount();
  auto v = EnabledVariables(ETList);
  return v.size() == 1 && IsTranslationKind(v[0].second->ETType());
}

bool TGeneralizedJoint::IsSphericalJoint() {
  ETEnabledVariableCount();
  auto v = EnabledVariables(ETList);
  if (v.size() != 3) return false;
  for (auto& p : v)
    if (!IsRotationKind(p.second->ETType())) return false;
  return true;
}

// Stricter than IsPrismaticJoint: a driven translation is a variable too, so it makes the result
// false instead of passing as a translation.
bool TGeneralizedJoint::Is3DMassPointJoint() {
  ETEnabledVariableCount();
  auto v = EnabledVariables(ETList);
  if (v.size() != 3) return false;
  for (auto& p : v)
    if (p.second->ETType() != etTV) return false;
  return true;
}

// Two rotations whose axes still meet: between them only enabled rotations may stand, since an
// enabled translation would set the axes apart. An RT found there is a constant one, as otherwise
// it would be among the variables itself.
bool TGeneralizedJoint::IsCardanJoint() {
  ETEnabledVariableCount();
  auto v = EnabledVariables(ETList);
  if (v.size() != 2 || !IsRotationKind(v[0].second->ETType()) || !IsRotationKind(v[1].second->ETType())) return false;
  for (int i = v[0].first + 1; i < v[1].first; ++i) {
    TET* et = ETList[i];
    if (et->Enabled() && et->ETType() != etRT && et->ETType() != etRC) return false;
  }
  return true;
}

bool TGeneralizedJoint::IsCylindricJointJoint() {
  ETEnabledVariableCount();
  auto v = EnabledVariables(ETList);
  if (v.size() != 2) return false;
  const int32_t k1 = v[0].second->ETType(), k2 = v[1].second->ETType();
  const bool mixed = (IsTranslationKind(k1) && IsRotationKind(k2)) || (IsRotationKind(k1) && IsTranslationKind(k2));
  if (!mixed) return false;
  // The cross product vanishes for parallel and for opposite axes, so the sense of an axis does
  // not matter. For unit vectors the limit is an angle of about 1e-7 radians.
  if (v[0].second->Axis().x(v[1].second->Axis()).abs() >= 1e-7) return false;
  // Even a constant ET in between is refused, because it could turn or shift one axis against the
  // other.
  for (int i = v[0].first + 1; i < v[1].first; ++i)
    if (ETList[i]->Enabled()) return false;
  return true;
}

// ---------------------------------------------------------------- chain edits

void TGeneralizedJoint::RemoveEmptyET() {
  // Runs backward because Delete moves the later items down; a forward loop would pass over the
  // item after a deleted one.
  for (int i = ETList.Count() - 1; i >= 0; --i) {
    TET* et = ETList[i];
    bool empty = false;
    // The texts are compared, not evaluated: a translation is empty when each component is blank
    // or exactly "0", so "0.0" or the name of an identifier keeps it in the chain.
    if (et->ETType() == etTC && et->Tc()) {
      empty = true;
      for (int c = 1; c <= 3; ++c) {
        const std::string text = Trim(et->Tc()->GetEVector(c));
        if (!text.empty() && text != "0") empty = false;
      }
    } else if (et->ETType() == etRC) {
      empty = et->Coord() == 0;
    }
    if (empty) {
      // The link is cleared before the item goes, so that JointRefresh does not follow it.
      if (et == ExtVector) ExtVector = nullptr;
      ETList.Delete(i);
    }
  }
}

// Puts a TV along the same axis right behind the enabled RV, so TC, RV, TC becomes TC, RV, TV, TC.
// If the single variable is a driven rotation, the test passes but nothing is inserted.
void TGeneralizedJoint::RevoluteToCylindrical() {
  if (!IsRotationalJoint()) return;
  for (int i = 0; i < ETList.Count(); ++i) {
    TET* et = ETList[i];
    if (et->ETType() != etRV || !et->Enabled()) continue;
    TET* tv = NewET(etTV);
    tv->SetAxis(et->Axis());
    ETList.Insert(i + 1, tv);
    ++i;
  }
}

// For body 1 the translation and then the rotations go to the front. For body 2 the inverse goes
// to the end: the inverse of a shift followed by a turn is the opposite turn followed by the
// opposite shift, so the rotations come in reverse order with negated angles and the negated
// translation is added last.
void TGeneralizedJoint::GetPositionFromPoint(TZQ3DPoint* Point, bool FirstBody) {
  if (!Point) return;
  if (FirstBody) {
    TET* tc = NewET(etTC);
    for (int i = 1; i <= 3; ++i) tc->Tc()->StrVector[size_t(i - 1)] = Point->GetPoint(i);
    ETList.Insert(0, tc);
  }
  if (auto* op = dynamic_cast<TZQ3dOrientedPoint*>(Point)) {
    double a[3];
    const int kind = numerics::MatrixToCardanAngles(op->Orientation, a[0], a[1], a[2]);
    // The axes have to follow the sequence MatrixToCardanAngles reports: 1, 2, 3 for kind 0 and 1,
    // 2, 1 otherwise.
    const int axes[3] = {1, kind == 0 ? 2 : 2, kind == 0 ? 3 : 1};
    auto rc = [&](int Axis, double Angle) {
      TET* et = NewET(etRC);
      TVector3 e(0.0);
      e[Axis] = 1;
      et->SetAxis(e);
      // The decomposition works in radians while an ET stores degrees.
      et->SetCoord(Angle * 180 / M_PI);
      return et;
    };
    if (FirstBody) {
      // Places 1, 2 and 3 follow directly on the translation inserted at 0 above.
      for (int k = 0; k < 3; ++k) ETList.Insert(1 + k, rc(axes[k], a[k]));
    } else {
      for (int k = 2; k >= 0; --k) ETList.Add(rc(axes[k], -a[k]));
    }
  }
  if (!FirstBody) {
    TET* tc = NewET(etTC);
    for (int i = 1; i <= 3; ++i) {
      const std::string text = Trim(Point->GetPoint(i));
      // A blank component stays blank, so NegateExpression is never given an empty text.
      tc->Tc()->StrVector[size_t(i - 1)] = text.empty() ? std::string() : expr::NegateExpression(text);
    }
    ETList.Add(tc);
  }
}

// Places the chain as GetPositionFromPoint does, but expresses the orientation by one ET instead
// of three. For body 2 its inverse is therefore just the opposite angle, with no order to reverse.
void TGeneralizedJoint::GetPositionFromPointEx(TZQ3DPoint* Point, bool FirstBody) {
  if (!Point) return;
  if (FirstBody) {
    TET* tc = NewET(etTC);
    for (int i = 1; i <= 3; ++i) tc->Tc()->StrVector[size_t(i - 1)] = Point->GetPoint(i);
    ETList.Insert(0, tc);
  }
  if (auto* op = dynamic_cast<TZQ3dOrientedPoint*>(Point)) {
    TET* rc = CreateETFromVectors(op->Orientation, ElOwner());
    rc->SetBasicOwner(this);
    if (FirstBody) {
      ETList.Insert(1, rc);
    } else {
      rc->SetCoord(-rc->Coord());
      ETList.Add(rc);
    }
  }
  if (!FirstBody) {
    TET* tc = NewET(etTC);
    for (int i = 1; i <= 3; ++i) {
      const std::string text = Trim(Point->GetPoint(i));
      tc->Tc()->StrVector[size_t(i - 1)] = text.empty() ? std::string() : expr::NegateExpression(text);
    }
    ETList.Add(tc);
  }
}

// ---------------------------------------------------------------- joint data

void TGeneralizedJoint::GetJointPoint2(TVector3& R, TMatrix3& A) {
  // Applies the enabled ETs up to and including the last one that is not of a constant kind, and
  // leaves out the constant tail that leads on to body 2. In TC, RV, TC the walk ends at RV, so R
  // is the joint point and not the origin of body 2. A chain of constants only is applied in full,
  // and an empty chain gives zero and the unit matrix.
  R = TVector3(0.0);
  A = TMatrix3(1.0);
  int last = -1;
  for (int i = 0; i < ETList.Count(); ++i)
    if (ETList[i]->Enabled() && !IsConstETKind(ETList[i]->ETType())) last = i;
  const int end = last >= 0 ? last : ETList.Count() - 1;
  for (int i = 0; i <= end; ++i)
    if (ETList[i]->Enabled()) ETList[i]->ApplyToFrame(R, A);
}

// Six enabled degrees of freedom restrict nothing, so the joint is needed only if a force law acts
// in it. A law on a disabled ET also keeps it.
bool TGeneralizedJoint::CanDataRemove() {
  if (NDOF() != 6) return false;
  for (TET* et : ETList)
    if (IsVariableETKind(et->ETType()) && HasLaw(et)) return false;
  return true;
}

TVector3 TGeneralizedJoint::GetNPoints(int Index) const {
  if (ETList.Count() == 0) return TVector3(0.0);
  TET* et = Index == 1 ? ETList.First() : ETList.Last();
  TETtc* tc = et->ETType() == etTC ? et->Tc() : nullptr;
  if (!tc || (Index != 1 && Index != 2)) return TVector3(0.0);
  TVector3 v;
  TIdentifierList* idents = ElOwner() ? ElOwner()->IdentifierList.get() : nullptr;
  for (int i = 1; i <= 3; ++i) v[i] = GetExpressionValue(idents, tc->GetEVector(i));
  return Index == 1 ? v : -v;
}

void TGeneralizedJoint::JointRefresh(TJoint& Joint) {
  for (TET* et : ETList) et->RefreshNumeric();
  if (ExtVector && ExtVector->Tc()) {
    TZQ3DPoint* p = Joint.ExtConnectionPoint();
    // Set after the loop, so that the value of the point remains and not what RefreshNumeric
    // worked out for this ET. It is negated because the ET belongs to the body 2 side.
    ExtVector->Tc()->NumVector = p ? -p->Value() : TVector3(0.0);
  }
}

void TGeneralizedJoint::RefreshFromSimulation() {
  // Every compiled formula of the chain is dropped after a run, whatever
  // the kind of its time function or force law, and whether the ET is
  // enabled: the next run compiles what the model then holds.
  for (TET* et : ETList) {
    if (TETttrt* d = et->TtRt()) d->ClearCompiled();
    if (TETtvrv* d = et->TvRv())
      if (auto* law = dynamic_cast<TBFrcExpression*>(d->jointForce->Force())) law->EvaluatorList.reset();
  }
}

// ---------------------------------------------------------------- element

void TGeneralizedJoint::SetBasicOwner(TBasicElement* Value) {
  TJointData::SetBasicOwner(Value);
  // Value is the owner of this object only; the ETs are tied to this object.
  for (TET* et : ETList) et->SetBasicOwner(this);
}

void TGeneralizedJoint::SetName(const std::string& Value) {
  TJointData::SetName(Value);
  for (TET* et : ETList) et->SetName(Value);
}

void TGeneralizedJoint::SetElOwner(TZQCustomObject* Value) {
  TJointData::SetElOwner(Value);
  for (TET* et : ETList) et->SetElOwner(Value);
}

void TGeneralizedJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TJointData::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TGeneralizedJoint*>(Source);
  if (!s) return;
  fLocalGenJType = s->fLocalGenJType;
  // A derived class that already has a chain takes over the kind number and keeps its own ETs. The
  // chain is replaced only in an object of exactly this class, or when it is still empty.
  if (ETList.Count() != 0 && ClassType() != TGeneralizedJoint::StaticClass()) return;
  ETList.Clear();
  ExtVector = nullptr;
  for (TET* src : s->ETList) {
    // Each ET is copied into a new object, so the two joints share none. ExtVector stays null, as
    // the source's link points into the source's chain.
    auto* et = new TET(ElOwner());
    et->ElAssign(src, false);
    et->SetBasicOwner(this);
    ETList.Add(et);
  }
  ETList.Tag = s->ETList.Tag;
}

void TGeneralizedJoint::Scan(TOnScanZQElem ScanProc, void* Info) {
  TJointData::Scan(ScanProc, Info);
  for (TET* et : ETList) et->Scan(ScanProc, Info);
}

void TGeneralizedJoint::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TJointData::Verify(Lists, elName, Element);
  for (TET* et : ETList) et->Verify(Lists, elName, Element);
  for (int i = 0; i + 1 < ETList.Count(); ++i) {
    TET* a = ETList[i];
    TET* b = ETList[i + 1];
    const bool same = a->Axis().sub(b->Axis()).abs() < 1e-10;
    // Two neighbouring free ETs of one sort along one axis describe the same motion twice. A TV
    // next to an RV on the same axis is accepted, as in a cylindrical joint, and so are two RV
    // whose axes are still zero.
    const bool repeated = (a->ETType() == etTV && b->ETType() == etTV && same) ||
                          (a->ETType() == etRV && b->ETType() == etRV && !a->Axis().is_zero_abs() && same);
    if (repeated)
      Lists.AddObject(
          base::LocalisedLabel(TextError) + ": " + elName + " - " + base::LocalisedStrings(TextRepeatedAxis), Element);
  }
}

// The new ET joins the chain at once, so the order of the records becomes the order of the
// transformations.
base::TReadWriteElement* TGeneralizedJoint::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef != TET::StaticClass()) return nullptr;
  auto* et = new TET(ElOwner());
  et->SetBasicOwner(this);
  ETList.Add(et);
  return et;
}

// Adds nothing, since UpperClassCase has already listed the ET; an element that is not in this
// chain is refused by setting the caller's pointer to null.
void TGeneralizedJoint::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* et = dynamic_cast<TET*>(Element);
  if (!et || ETList.IndexOf(et) < 0) Element = nullptr;
}

void TGeneralizedJoint::Save(TStringList& Lines) {
  for (TET* et : ETList) et->Save(Lines);
}

// ---------------------------------------------------------------- T2VectorJoint

bool T2VectorJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  // The key is "e", the vector number and the component. The array counts from 0 and vector
  // components from 1, so "e2y" sets JointVectors[1][2].
  if (Key.size() == 3 && Key[0] == 'e' && (Key[1] == '1' || Key[1] == '2') && Key[2] >= 'x' && Key[2] <= 'z') {
    JointVectors[size_t(Key[1] - '1')][Key[2] - 'x' + 1] = base::ReadRealValue(Value, Err);
    return true;
  }
  return false;
}

void T2VectorJoint::SaveVectors(TStringList& Lines) {
  // The two-body base is called directly, because the inherited Save of TGeneralizedJoint would
  // write the ETs.
  TBiLinkElement::Save(Lines);
  Lines.Add("  ");
  static const char* const keys[2][3] = {{"e1x", "e1y", "e1z"}, {"e2x", "e2y", "e2z"}};
  for (int v = 0; v < 2; ++v)
    for (int c = 0; c < 3; ++c) base::WriteRealParameter(Lines, JointVectors[size_t(v)][c + 1], keys[v][c]);
}

void T2VectorJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TGeneralizedJoint::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<T2VectorJoint*>(Source)) JointVectors = s->JointVectors;
}

}  // namespace zq::model
