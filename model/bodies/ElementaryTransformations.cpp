/*
 * Models one elementary step of a frame's motion: a shift along or a turn about an axis, either
 * constant, free or given as a function of time. TET holds the kind and owns one data object in
 * ETData, whose class follows from the kind; reading, saving, renaming and checking are largely
 * passed on to that object. In text the type has to come before the axis and coordinate keys,
 * because it creates the object that takes them. A free data object and a time-driven one can be
 * linked as twins, one owning the other, so that switching between them keeps the settings of
 * both. ApplyToFrame adds the stored step to a running position and orientation, and
 * MatrixToAxisAngle goes the other way, from a rotation matrix to an axis and angle.
 */
#include "model/bodies/ElementaryTransformations.h"

#include <algorithm>
#include <cmath>

#include "base/CheckLabels.h"
#include "base/ExpressionType.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/Differentiation.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/ParameterReaders.h"
#include "expr/Parser.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/ModelNumberChecks.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/ParameterLists.h"
#include "model/forces/ScalarForce.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr int TextError = 272;
constexpr int TextNoData = 239;
constexpr int TextZeroAxis = 247;
constexpr int TextUndefinedET = 722;
constexpr int ReadErrorBadKind = 4;

// Both tables are indexed by the kind itself: reading passes the matching index straight to
// SetETType, and Save and GetETName index with fETType. Their order must stay that of the et
// constants.
const char* const KindWords[6] = {"tc", "tv", "tt", "rv", "rt", "rc"};
const char* const ShortNames[6] = {"TC", "TV", "TT", "RV", "RT", "RC"};

// The result is null for an element without an owner. IsConstant tests for that; the evaluating
// callers hand the pointer on as it is.
TIdentifierList* IdentifiersOf(const TBasicElement* E) {
  return E && E->ElOwner() ? E->ElOwner()->IdentifierList.get() : nullptr;
}

void AddMessage(TStringList& Lists, const std::string& elName, TObject* Element, int Text) {
  // Element goes along as the entry's object, so whoever shows the list can get from the text back
  // to the element.
  Lists.AddObject(base::LocalisedLabel(TextError) + ": " + elName + " - " + base::LocalisedStrings(Text), Element);
}

// The six "is_" names of the axis keys.
int AxisKey(const std::string& Key) {
  // The result is the 1-based component index; 0 means the key is no axis key, and both callers
  // use it as a false value.
  if (Key == "ex") return 1;
  if (Key == "ey") return 2;
  if (Key == "ez") return 3;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- TETtc

TETtc::TETtc(TObject* Owner) : TBasicElement(Owner) {}

// Text and number are kept side by side: StrVector is 0-based, NumVector 1-based. The number is
// evaluated once, here, so a later change of an identifier's value shows up only after
// RefreshNumeric.
void TETtc::SetEVector(int i, const std::string& Text) {
  if (i < 1 || i > 3) return;
  StrVector[size_t(i - 1)] = Text;
  NumVector[i] = GetExpressionValue(IdentifiersOf(this), Text);
}

void TETtc::RefreshNumeric() {
  for (int i = 1; i <= 3; ++i) NumVector[i] = GetExpressionValue(IdentifiersOf(this), StrVector[size_t(i - 1)]);
}

bool TETtc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  const int i = AxisKey(Key);
  if (!i) return false;
  int err = 0;
  const std::string text = expr::ReadExpressionParameter(Value, ElOwner(), err, true);
  // Err is written only on failure, so that a good value does not wipe out an error reported
  // earlier. The text is stored in both cases.
  if (err) Err = err;
  SetEVector(i, text);
  return true;
}

void TETtc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  // Going through SetEVector evaluates the copied texts with the identifiers of this element's own
  // model, which may give other numbers than in the source.
  if (auto* s = dynamic_cast<TETtc*>(Source))
    for (int i = 1; i <= 3; ++i) SetEVector(i, s->GetEVector(i));
}

int32_t TETtc::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (int i = 1; i <= 3; ++i) {
    std::string text = StrVector[size_t(i - 1)];
    const int k = expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
    n += k;
    // Only a text that really changed is stored and evaluated again; the count is added up apart
    // from that.
    if (text != StrVector[size_t(i - 1)]) SetEVector(i, text);
  }
  return n;
}

// ---------------------------------------------------------------- TETGeneral

TETGeneral::TETGeneral(TObject* Owner) : TBasicElement(Owner) {}

bool TETGeneral::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (const int i = AxisKey(Key)) {
    SimEVector[i] = base::ReadRealValue(Value, Err);
    return true;
  }
  // Three spellings lead to the same field; TET::Save writes "coord0".
  if (Key == "x0" || Key == "s0" || Key == "coord0") {
    lCoord0 = base::ReadRealValue(Value, Err);
    return true;
  }
  return false;
}

void TETGeneral::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  if (auto* s = dynamic_cast<TETGeneral*>(Source)) {
    SimEVector = s->SimEVector;
    lCoord0 = s->lCoord0;
  }
}

void TETGeneral::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  // Reading a "type" key sets the axis to zero, so an element whose text gave no axis component is
  // caught here.
  if (SimEVector.is_zero_abs()) AddMessage(Lists, elName, Element, TextZeroAxis);
  // The initial coordinate (or constant angle) is read under "x0".
  VerifyModelNumber(Lists, elName, Element, "x0", lCoord0);
}

// The transpose of a rotation is its inverse, so what is stored is the turn opposite to A, in
// degrees. If A turns by 90 about z (A[2][1] = 1, A[1][2] = -1), the result is lCoord0 = 90 with
// the axis (0, 0, -1). CreateETFromVectors, by contrast, takes its matrix untransposed.
void TETrc::SetFromOrientation(const TMatrix3& A) {
  double angle = 0;
  TVector3 axis;
  MatrixToAxisAngle(A.T(), angle, axis);
  lCoord0 = angle * 180 / M_PI;
  SimEVector = axis;
}

// ---------------------------------------------------------------- TETtvrv

TETtvrv::TETtvrv(TObject* Owner) : TETGeneral(Owner) {
  // The force object lives as long as this element, which deletes it in its destructor. Its law
  // may change or be absent, so code that uses Force() has to test the result.
  jointForce = new TScalarForce(ElOwner());
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("scalarforce", TScalarForce::StaticClass());
}

TETtvrv::~TETtvrv() {
  delete jointForce;
  if (ETttrt) {
    // The link back is cut before the twin is deleted; otherwise the twin's destructor would write
    // into this object, which is already being destroyed.
    ETttrt->EtTvRv = nullptr;
    if (fOwnsTwin) delete ETttrt;
  }
}

// Links the two objects in both directions and makes this one the owner, so only one side ever
// deletes the other. A different earlier twin is unlinked first and deleted if it was owned.
// Passing null just drops the twin; fOwnsTwin has a meaning only while the twin pointer is set.
void TETtvrv::SetTwin(TETttrt* Twin) {
  if (ETttrt && ETttrt != Twin) {
    ETttrt->EtTvRv = nullptr;
    if (fOwnsTwin) delete ETttrt;
  }
  ETttrt = Twin;
  fOwnsTwin = true;
  if (Twin) {
    // A twin that still belongs to another pair leaves it first, so that its old partner is not
    // left pointing at it. The axis is then taken from this side, the owner.
    if (Twin->EtTvRv && Twin->EtTvRv != this) Twin->SetTwin(nullptr);
    Twin->EtTvRv = this;
    Twin->fOwnsTwin = false;
    Twin->SimEVector = SimEVector;
  }
}

// The name is built from parent and index: "j1" with index 2 gives "j1.force2". A law that is
// itself a list gets this name as the prefix for its own entries; without a law nothing is added.
void TETtvrv::AddScalarFrc(const std::string& ParentName, TStringList& List, int Index) {
  TBasicElement* law = jointForce ? jointForce->Force() : nullptr;
  if (!law) return;
  const std::string name = ParentName + ".force" + IntToStr(Index);
  if (auto* list = dynamic_cast<TBFrcList*>(law))
    list->AddScalarFrc(name, List);
  else
    List.AddObject(name, law);
}

void TETtvrv::RemoveScalarFrc(TObject* Force) {
  // A law that stands for another force element lets it go when that
  // element goes; with no element given, a holder whose element is gone
  // (dangling) lets go.
  auto* holder = jointForce ? dynamic_cast<THolder*>(jointForce->Force()) : nullptr;
  if (holder && holder->GetData() == Force) jointForce->SetForceType(sftNone);
}

bool TETtvrv::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TETGeneral::ReadParameter(Key, Value, Err)) return true;
  if (Key == "fixation") {
    fFixation = Value == "true";
    return true;
  }
  if (Key == "jfrctype" || Key == "ftype") {
    jointForce->SetStrForceType(Value);
    return true;
  }
  // Keys not known here go to the current law. The force type therefore has to be read before the
  // law's parameters, since it decides which law receives them.
  TBasicElement* law = jointForce->Force();
  return law && law->ReadParameter(Key, Value, Err);
}

void TETtvrv::SaveLines(TStringList& Lines, bool WithTwin) {
  if (fFixation) Lines.Add("  fixation = true;");
  jointForce->Save(Lines);
  // WithTwin is false in the nested call, which keeps the twin from writing this object again
  // without end. The axis is not written for the twin; TET::AfterReadElement copies it back from
  // the main data.
  if (WithTwin && ETttrt) {
    Lines.Add("    with hidden_ett;");
    ETttrt->SaveLines(Lines, false);
  }
}

void TETtvrv::SetName(const std::string& Value) {
  TETGeneral::SetName(Value);
  if (jointForce) jointForce->SetName(Value);
}

void TETtvrv::SetElOwner(TZQCustomObject* Value) {
  TETGeneral::SetElOwner(Value);
  if (jointForce) jointForce->SetElOwner(Value);
  // The flag is set around the call to the twin, so that a call coming back from there does not
  // start another round.
  if (ETttrt && !CircularBreak) {
    CircularBreak = true;
    ETttrt->SetElOwner(Value);
    CircularBreak = false;
  }
}

void TETtvrv::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TETGeneral::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TETtvrv*>(Source);
  if (!s) return;
  RotationDOF = s->RotationDOF;
  // A copied degree of freedom stays fixed as its source is.
  fFixation = s->fFixation;
  jointForce->ElAssign(s->jointForce, KeepHandle);
}

int32_t TETtvrv::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  // Twins point at each other, so a rename would run in circles. A call that arrives while the
  // flag is set is the one coming back from the twin: it clears the flag and counts nothing, and
  // each text is counted once.
  if (CircularBreak) {
    CircularBreak = false;
    return 0;
  }
  // The joint force's law is renamed as a part of the element (Scan).
  int32_t n = TETGeneral::ReplaceIdentifier(OldSymbol, NewSymbol);
  if (ETttrt) {
    CircularBreak = true;
    n += ETttrt->ReplaceIdentifier(OldSymbol, NewSymbol);
    CircularBreak = false;
  }
  return n;
}

void TETtvrv::Scan(TOnScanZQElem ScanProc, void* Info) {
  TETGeneral::Scan(ScanProc, Info);
  if (jointForce) jointForce->Scan(ScanProc, Info);
}

void TETtvrv::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TETGeneral::Verify(Lists, elName, Element);
  if (jointForce) jointForce->Verify(Lists, elName, Element);
}

// The reader gets the force that already exists and fills it in place. AddClassVariable then
// accepts this very object and sets the pointer to null for others.
base::TReadWriteElement* TETtvrv::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  return ClassRef == TScalarForce::StaticClass() ? jointForce : nullptr;
}

void TETtvrv::AddClassVariable(base::TReadWriteElement*& Element) {
  if (Element != jointForce) Element = nullptr;
}

// ---------------------------------------------------------------- TETttrt

TETttrt::TETttrt(TObject* Owner) : TETGeneral(Owner) {
  TimeFunction = std::make_unique<TTimeFunction>(this);
  TimeFunction->SetTimeFunctionType(tfExpression);
  // Compiled is built on references to the time function and to this object, so TimeFunction has
  // to exist first; the destructor drops Compiled first for the same reason.
  Compiled = std::make_unique<TCompiledTimeFunction>(*TimeFunction, *this);
}

TETttrt::~TETttrt() {
  Compiled.reset();
  if (EtTvRv) {
    EtTvRv->ETttrt = nullptr;
    if (fOwnsTwin) delete EtTvRv;
  }
}

// The counterpart of TETtvrv::SetTwin with the same rules: the side on which it is called becomes
// the owner and passes its axis on.
void TETttrt::SetTwin(TETtvrv* Twin) {
  if (EtTvRv && EtTvRv != Twin) {
    EtTvRv->ETttrt = nullptr;
    if (fOwnsTwin) delete EtTvRv;
  }
  EtTvRv = Twin;
  fOwnsTwin = true;
  if (Twin) {
    if (Twin->ETttrt && Twin->ETttrt != this) Twin->SetTwin(nullptr);
    Twin->ETttrt = this;
    Twin->fOwnsTwin = false;
    Twin->SimEVector = SimEVector;
  }
}

void TETttrt::SetNewSOfT(const std::string& Value) {
  if (TimeFunction->TimeFunctionType() != tfExpression) return;
  // The comparison ignores case, so "SIN(t)" in place of "sin(t)" changes nothing and the compiled
  // form is kept. A real change has to drop that form, which belongs to the old text. For other
  // function types the call has no effect.
  if (LowerCase(Value) == LowerCase(TimeFunction->sExpression)) return;
  TimeFunction->sExpression = Value;
  ClearCompiled();
}

bool TETttrt::IsConstant() const {
  if (TimeFunction->TimeFunctionType() != tfExpression) return false;
  const std::string text = Trim(TimeFunction->sExpression);
  double number;
  // A plain number is constant under any joint. An expression of identifiers counts as constant
  // only under a T6DofJoint: there "2*a" passes if a is an identifier of the model, while "a*t"
  // fails because of t.
  if (TryTextToFloat(text, number)) return true;
  if (!dynamic_cast<T6DofJoint*>(jParent)) return false;
  // An expression of the model's identifiers only: no time, no model
  // variable, every name an identifier of the owner model.
  if (text.empty() || expr::ExpressionUsesIdentifier(text, "t")) return false;
  TIdentifierList* idents = IdentifiersOf(this);
  if (!idents) return false;
  TStringList names;
  expr::CollectIdentifiers(text, names);
  for (int i = 0; i < names.Count(); ++i)
    if (!idents->FindByName(names[i]) && !SameText(names[i], "pi")) return false;
  return true;
}

// Drops what was derived from the function's text; InitRapidParserTFunc builds it again.
void TETttrt::ClearCompiled() {
  Compiled->Clear();
  fExternalTimeFunction = nullptr;
}

// Hook that finds an external function by model and name. While it is empty, functions of type
// tfExternal resolve to null.
TExternalTimeFunctionSource ExternalTimeFunctionSource;

void TETttrt::InitRapidParserTFunc() {
  Compiled->Compile();
  fExternalTimeFunction = nullptr;
  if (TimeFunction->TimeFunctionType() == tfExternal && ExternalTimeFunctionSource)
    fExternalTimeFunction = ExternalTimeFunctionSource(MainOwner(), TimeFunction->sExternal);
}

bool TETttrt::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TETGeneral::ReadParameter(Key, Value, Err)) return true;
  if (Key == "x(t)" || Key == "s(t)") {
    TimeFunction->sExpression = Value;
    int pos = 0;
    // The expression is stored even if it does not pass; the failure is reported through Err
    // alone. Without an owner model there is nothing to check against, so the check is left out.
    if (ElOwner() && !expr::VerifyExpression(Value, base::etTimeFunction, ElOwner(), pos, false))
      Err = expr::ReadErrorBadExpression;
    return true;
  }
  if (Key == "functionname") {
    int err = 0;
    TimeFunction->sExternal = expr::ReadNameParameter(Value, err);
    if (err) Err = err;
    return true;
  }
  // These keys count as handled whatever the time function answers, whereas for the remaining keys
  // its answer is returned and TET may go on trying.
  if (Key == "functiontype" || Key == "function" || Key == "factor") {
    TimeFunction->ReadParameter(Key, Value, Err);
    return true;
  }
  return TimeFunction->ReadParameter(Key, Value, Err);
}

void TETttrt::SaveLines(TStringList& Lines, bool WithTwin) {
  TimeFunction->Save(Lines);
  if (WithTwin && EtTvRv) {
    Lines.Add("    with hidden_etv;");
    EtTvRv->SaveLines(Lines, false);
  }
}

void TETttrt::RefreshNumeric() { TimeFunction->RefreshNumeric(); }

void TETttrt::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TETGeneral::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TETttrt*>(Source);
  if (!s) return;
  TimeFunction->SetTimeFunctionType(s->TimeFunction->TimeFunctionType());
  TimeFunction->ElAssign(s->TimeFunction.get());
}

int32_t TETttrt::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  if (CircularBreak) {
    CircularBreak = false;
    return 0;
  }
  int32_t n = TETGeneral::ReplaceIdentifier(OldSymbol, NewSymbol);
  n += TimeFunction->ReplaceIdentifier(OldSymbol, NewSymbol);
  if (EtTvRv) {
    CircularBreak = true;
    n += EtTvRv->ReplaceIdentifier(OldSymbol, NewSymbol);
    CircularBreak = false;
  }
  return n;
}

void TETttrt::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TETGeneral::Verify(Lists, elName, Element);
  TimeFunction->Verify(Lists, elName, Element);
}

// ---------------------------------------------------------------- TET

TET::TET(TObject* Owner) : TBasicElement(Owner) {
  LayoutChanged();
  UniqueName = false;
  CanCopy = true;
  // These words are the block names met in the text. "hidden_ett" and "hidden_etv" have to agree
  // with what the SaveLines methods write, and UpperClassCase has to supply an object for each
  // class listed.
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("frclist", TBFrcList::StaticClass());
  ClassList->Add("hidden_ett", TETttrt::StaticClass());
  ClassList->Add("scalarforce", TScalarForce::StaticClass());
  ClassList->Add("hidden_etv", TETtvrv::StaticClass());
}

TET::~TET() { LayoutChanged(); }

// Kinds that differ only in shift or turn share a class; SetETType relies on this to tell whether
// the data can stay. An unknown kind gives null, which means no data.
const base::TReadWriteElementClass* TET::GetETRef(int32_t Kind) {
  switch (Kind) {
    case etTC: return TETtc::StaticClass();
    case etTV:
    case etRV: return TETtvrv::StaticClass();
    case etTT:
    case etRT: return TETttrt::StaticClass();
    case etRC: return TETrc::StaticClass();
    default: return nullptr;
  }
}

void TET::SetETType(int32_t Kind) {
  if (Kind == fETType) return;
  LayoutChanged();
  const base::TReadWriteElementClass* cls = GetETRef(Kind);
  // Data is replaced only if the class changes. From etTV to etRV the axis, coordinate and force
  // stay and just RotationDOF changes; from etTV to etTT a new object is made and the old one is
  // lost together with a twin it owns.
  if (cls != GetETRef(fETType)) {
    ETData.reset();
    if (cls) {
      ETData.reset(static_cast<TBasicElement*>(cls->Create(ElOwner())));
      ETData->SetName(Name());
      ETData->SetBasicOwner(this);
    }
  }
  if (auto* d = TvRv()) d->RotationDOF = Kind == etRV;
  fETType = Kind;
}

// Swaps free and time-driven data without losing either: the object in front becomes the hidden
// twin of the other. Shift stays shift and turn stays turn. The result is true only if the twin
// had to be created, so false covers both a reused twin and a switch that was not possible.
bool TET::SwitchTwin(int32_t Kind) {
  const bool toTime = (fETType == etTV && Kind == etTT) || (fETType == etRV && Kind == etRT);
  const bool toFree = (fETType == etTT && Kind == etTV) || (fETType == etRT && Kind == etRV);
  if (!ETData || (!toTime && !toFree)) return false;
  LayoutChanged();
  bool made = false;
  if (toTime) {
    TETtvrv* free = TvRv();
    TETttrt* driven = free->Twin();
    if (!driven) {
      driven = new TETttrt(ElOwner());
      driven->SetTimeFunctionType(tfLight);
      made = true;
    }
    // Of the common data only axis and jParent are carried over. ETData has to release the free
    // object before the reset below, which would otherwise delete it while the driven one points
    // at it.
    driven->SimEVector = free->SimEVector;
    driven->jParent = free->jParent;
    (void)ETData.release();
    driven->SetTwin(free);  // the driven data now owns the free one
    ETData.reset(driven);
  } else {
    TETttrt* driven = TtRt();
    TETtvrv* free = driven->Twin();
    if (!free) {
      free = new TETtvrv(ElOwner());
      made = true;
    }
    free->SimEVector = driven->SimEVector;
    free->jParent = driven->jParent;
    (void)ETData.release();
    free->SetTwin(driven);
    ETData.reset(free);
  }
  // TET passes its name and itself as basic owner only to the object in ETData, so the one that
  // has just come forward gets them here.
  ETData->SetName(Name());
  ETData->SetBasicOwner(this);
  fETType = Kind;
  if (auto* d = TvRv()) d->RotationDOF = Kind == etRV;
  return made;
}

// These accessors also serve as kind tests: they give null if there is no data or it is of another
// class. General covers all kinds except etTC, whose components are expressions.
TETtc* TET::Tc() const { return dynamic_cast<TETtc*>(ETData.get()); }
TETGeneral* TET::General() const { return dynamic_cast<TETGeneral*>(ETData.get()); }
TETtvrv* TET::TvRv() const { return dynamic_cast<TETtvrv*>(ETData.get()); }
TETttrt* TET::TtRt() const { return dynamic_cast<TETttrt*>(ETData.get()); }
TETrc* TET::Rc() const { return dynamic_cast<TETrc*>(ETData.get()); }

TVector3 TET::Axis() const {
  auto* g = General();
  return g ? g->SimEVector : TVector3(0.0);
}

void TET::SetAxis(const TVector3& Value) {
  if (auto* g = General()) g->SimEVector = Value;
}

double TET::Coord() const {
  auto* g = General();
  return g ? g->lCoord0 : 0.0;
}

void TET::SetCoord(double Value) {
  if (auto* g = General()) g->lCoord0 = Value;
}

// Not a plain getter: the name it builds is also stored through SetName, which passes it on to the
// data. The letter is added only if the axis lies along a coordinate axis, and its sign does not
// show: a disabled etRV with axis (0, 0, -1) becomes "RVz(-)", while a skew axis gives just "RV".
std::string TET::GetETName() {
  std::string s = fETType >= 0 && fETType <= 5 ? ShortNames[fETType] : "";
  if (!ETData) {
    s = base::LocalisedStrings(TextUndefinedET);
  } else {
    TVector3 e;
    if (auto* tc = Tc()) {
      for (int i = 1; i <= 3; ++i) e[i] = GetExpressionValue(IdentifiersOf(this), tc->GetEVector(i));
    } else {
      e = Axis();
    }
    if (e[1] != 0 && std::fabs(e[2]) + std::fabs(e[3]) < 1e-10)
      s += "x";
    else if (e[2] != 0 && std::fabs(e[1]) + std::fabs(e[3]) < 1e-10)
      s += "y";
    else if (e[3] != 0 && std::fabs(e[1]) + std::fabs(e[2]) < 1e-10)
      s += "z";
    if (!fEnabled) s += "(-)";
  }
  SetName(s);
  return s;
}

void TET::ConvertToTimeFunction(const std::string& Expression) {
  if (fETType != etTV && fETType != etRV) return;
  // SetETType replaces the data object here, so the axis has to be saved beforehand. Coordinate,
  // force and fixation go with the old object; SwitchTwin is the way that keeps them.
  const TVector3 axis = Axis();
  SetETType(fETType == etTV ? etTT : etRT);
  auto* d = TtRt();
  d->SimEVector = axis;
  d->TimeFunction->SetTimeFunctionType(tfExpression);
  d->TimeFunction->sExpression = Expression;
  d->ClearCompiled();
}

// The step is taken in the axes of the frame reached so far, so the order of successive calls
// matters. If M turns x into y, a shift with axis (1, 0, 0) and coordinate 2 moves r by (0, 2, 0).
// The axis is not normalised: with (0, 0, 2) and 0.5 the shift is 1. Angles are stored in degrees.
void TET::ApplyToFrame(TVector3& r, TMatrix3& M) const {
  if (!ETData) return;
  switch (fETType) {
    case etTC: r = r + M * Tc()->NumVector; break;
    case etTV:
    case etTT: r = r + M * (General()->SimEVector * General()->lCoord0); break;
    case etRV:
    case etRT:
    case etRC:
      M = M.mul(numerics::AxisAngleMatrix(General()->SimEVector, General()->lCoord0 * M_PI / 180));
      break;
    default: break;
  }
}

base::TReadWriteElement* TET::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef == TScalarForce::StaticClass()) {
    auto* d = TvRv();
    return d ? d->jointForce : nullptr;
  }
  if (ClassRef == TBFrcList::StaticClass()) {
    auto* d = TvRv();
    // The cast gives null unless the current law is a list, so the force type has to be read
    // before a list block.
    return d ? dynamic_cast<TBFrcList*>(d->jointForce->Force()) : nullptr;
  }
  if (ClassRef == TETttrt::StaticClass()) {
    auto* d = TvRv();
    if (!d) return nullptr;
    // A twin block creates its object on the spot. SetTwin makes the main data its owner and
    // removes an earlier twin, so the reader does not own what it gets.
    auto* twin = new TETttrt(ElOwner());
    d->SetTwin(twin);
    return twin;
  }
  if (ClassRef == TETtvrv::StaticClass()) {
    auto* d = TtRt();
    if (!d) return nullptr;
    auto* twin = new TETtvrv(ElOwner());
    d->SetTwin(twin);
    return twin;
  }
  return nullptr;
}

void TET::AddClassVariable(base::TReadWriteElement*& Element) {
  // Only what UpperClassCase handed out is kept: it is owned already.
  auto* tvrv = TvRv();
  auto* ttrt = TtRt();
  if (tvrv && (Element == tvrv->jointForce || Element == tvrv->Twin() ||
               (Element && Element == tvrv->jointForce->Force())))
    return;
  if (ttrt && Element && Element == ttrt->Twin()) return;
  Element = nullptr;
}

void TET::AfterReadElement(base::TReadWriteElement*& Element) {
  // Twins share one axis, so whatever the twin's block contained, the axis of the main data wins
  // once the block has been read.
  if (auto* d = TvRv(); d && Element == d->Twin()) d->Twin()->SimEVector = d->SimEVector;
  if (auto* d = TtRt(); d && Element == d->Twin()) d->Twin()->SimEVector = d->SimEVector;
}

bool TET::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "enabled") {
    SetEnabled(Value == "true");
    return true;
  }
  if (Key == "type") {
    const std::string word = LowerCase(Trim(Value));
    for (int k = 0; k < 6; ++k)
      if (word == KindWords[k]) {
        SetETType(k);
        // Starting from zero means that components missing in the text stay zero instead of
        // keeping a value from before. For etTC this has no effect, as there is no TETGeneral.
        SetAxis(TVector3(0.0));
        return true;
      }
    Err = ReadErrorBadKind;
    return true;
  }
  if (ETData && ETData->ReadParameter(Key, Value, Err)) return true;
  if (Key == "canlinear" || Key == "linear") {
    CanLinear = LowerCase(Value) != "false";
    return true;
  }
  return false;
}

void TET::Save(TStringList& Lines) {
  // Data exists only for the six known kinds, so this test also keeps the index into KindWords
  // within its range.
  if (!ETData) return;
  std::string head = std::string("  with et; type=") + KindWords[fETType] + "; ";
  if (!fEnabled) head += "enabled = false; ";
  Lines.Add(head);
  TBasicElement::Save(Lines);
  if (auto* tc = Tc()) {
    static const char* const keys[3] = {"ex", "ey", "ez"};
    for (int i = 1; i <= 3; ++i) {
      const std::string& text = tc->StrVector[size_t(i - 1)];
      // The negation affects only the text written, not the stored expressions. Blank components
      // are left out in that case, as there is nothing to negate.
      if (!NegativizeTc)
        base::WriteStringParameter(Lines, text, keys[i - 1]);
      else if (!Trim(text).empty())
        base::WriteStringParameter(Lines, expr::NegateExpression(Trim(text)), keys[i - 1]);
    }
    return;
  }
  auto* g = General();
  base::WriteRealParameter(Lines, g->SimEVector[1], "ex");
  base::WriteRealParameter(Lines, g->SimEVector[2], "ey");
  base::WriteRealParameter(Lines, g->SimEVector[3], "ez");
  base::WriteRealParameter(Lines, g->lCoord0, "coord0");
  if (auto* d = TvRv()) d->SaveLines(Lines, true);
  if (auto* d = TtRt()) d->SaveLines(Lines, true);
}

void TET::RefreshNumeric() {
  if (ETData) ETData->RefreshNumeric();
}

void TET::SetBasicOwner(TBasicElement* Value) {
  TBasicElement::SetBasicOwner(Value);
  if (ETData) ETData->SetBasicOwner(this);
}

void TET::SetName(const std::string& Value) {
  TBasicElement::SetName(Value);
  if (ETData) ETData->SetName(Value);
}

void TET::SetElOwner(TZQCustomObject* Value) {
  TBasicElement::SetElOwner(Value);
  if (ETData) ETData->SetElOwner(Value);
}

void TET::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TET*>(Source);
  if (!s) return;
  CanLinear = s->CanLinear;
  // The kind is set first so that data of the matching class exists; the copying in ElAssign
  // depends on the classes being equal.
  SetETType(s->fETType);
  if (ETData && s->ETData) ETData->ElAssign(s->ETData.get(), KeepHandle);
  SetEnabled(s->fEnabled);
}

int32_t TET::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return ETData ? ETData->ReplaceIdentifier(OldSymbol, NewSymbol) : 0;
}

void TET::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBasicElement::Scan(ScanProc, Info);
  if (ETData) ETData->Scan(ScanProc, Info);
}

void TET::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  if (ETData)
    ETData->Verify(Lists, elName, Element);
  else
    AddMessage(Lists, elName, Element, TextNoData);
}

// ---------------------------------------------------------------- helpers

void MatrixToAxisAngle(const TMatrix3& M, double& Angle, TVector3& Axis) {
  // For a rotation the trace is 1 + 2 cos, and the differences in w are 2 sin times the axis. The
  // clamp catches rounding that would push the cosine past 1. A quarter turn about z gives c = 0,
  // w = (0, 0, 2) and s = 1, hence pi/2 about (0, 0, 1). As s is not negative, Angle lies between
  // 0 and pi.
  const double c = std::clamp((M[1][1] + M[2][2] + M[3][3] - 1) / 2, -1.0, 1.0);
  const TVector3 w(M[3][2] - M[2][3], M[1][3] - M[3][1], M[2][1] - M[1][2]);
  const double s = w.abs() / 2;
  if (s >= 1e-5) {
    Angle = std::atan2(s, c);
    Axis = w / (2 * s);
    return;
  }
  // With almost no sine and a positive cosine there is no turn and no axis to be found. The x axis
  // stands in, so that the result is still a valid direction and not a zero vector.
  if (c > 0) {
    Angle = 0;
    Axis = TVector3(1, 0, 0);
    return;
  }
  // A half turn: the axis is the column of largest norm of (M + E) / 2.
  Angle = M_PI;
  TMatrix3 B = M;
  // For a half turn about the unit axis a, M + E is 2 a a^T: column k is a multiple of a, with 2
  // a[k]^2 on the diagonal. The largest diagonal element thus marks the longest column and avoids
  // dividing by nearly zero. About y, B is diag(0, 2, 0), so k = 2 and the axis is (0, 1, 0).
  for (int i = 1; i <= 3; ++i) B[i][i] += 1;
  int k = 1;
  for (int j = 2; j <= 3; ++j)
    if (B[j][j] > B[k][k]) k = j;
  Axis = TVector3(B[1][k], B[2][k], B[3][k]);
  Axis.Normalize();
}

TET* CreateETFromVectors(const TMatrix3& Rotation, TObject* Owner) {
  auto* et = new TET(Owner);
  // The kind has to come first: SetAxis and SetCoord do nothing until the data object exists.
  et->SetETType(etRC);
  double angle = 0;
  TVector3 axis;
  MatrixToAxisAngle(Rotation, angle, axis);
  et->SetAxis(axis);
  et->SetCoord(angle * 180 / M_PI);
  return et;
}

}  // namespace zq::model
