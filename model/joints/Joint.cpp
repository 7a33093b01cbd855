/*
 * Connects two bodies through a data object whose class depends on the joint's kind: a table of
 * factories maps the kind to a constructor, and SetElementType swaps the object. The joint keeps
 * the bodies, name and cut flag itself and passes changes on, so AttachData has to hand them over
 * when new data is put in. Questions about coordinates and shape go to the data where the kind
 * supports them and otherwise give zero, null or false. In a record the type has to come before
 * the nested data, because the object it creates reads what follows the joint's own statements.
 * Refresh updates the data first and then sizes the results.
 */
#include "model/joints/Joint.h"

#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/DyxInp.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/OneDofJoint.h"
#include "model/joints/RodJoint.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr int TextError = 272;
constexpr int TextNoData = 246;
constexpr int TextFixedToBase = 1377;
constexpr int TextFictDirection = 2279;
constexpr int ReadErrorUnknownKind = 5;

// The kinds, the word each is written with, and the words read.
struct TKindWords {
  int32_t Kind;
  const char* SaveWord;
  const char* ReadWord;
};
// Kinds 0 to 3 are all written as "comm", and "comm" is read as 3, so a saved joint of kind 0
// comes back as the general kind. "rotat", "transl" and "6dof" are accepted on reading but not
// written. Kind 8 has no row and is saved as "notype".
constexpr TKindWords KindWords[] = {
    {-1, "notype", "notype"}, {0, "comm", "rotat"},         {1, "comm", "transl"}, {2, "comm", "6dof"},
    {3, "comm", "comm"},      {4, "fict", "fict"},          {5, "rod", "rod"},     {6, "matejoint", "matejoint"},
    {7, "convel", "convel"},  {9, "cont", "cont"},
};

// The nested record tags that end the joint's own statements and hand the
// rest of the record to the joint data.
constexpr const char* DataTags[] = {"jnt1dof", "jnt6dof", "rod", "fict", "matejoint", "convel"};

// The factories return a new object that SetElementType takes into a unique_ptr. Where one class
// serves several kinds, the number is passed on so that the object starts in the state of that
// kind.
TJointData* NewGeneralized(TZQCustomObject* Owner, int32_t Kind) {
  auto* data = new TGeneralizedJoint(Owner);
  data->SetLocalGenJType(Kind);
  return data;
}

TJointData* NewSixDof(TZQCustomObject* Owner, int32_t Kind) {
  auto* data = new T6DofJoint(Owner);
  data->SetLocalGenJType(Kind);
  return data;
}

TJointData* NewOneDof(TZQCustomObject* Owner, int32_t Kind) {
  auto* data = new T1dofJoint(Owner);
  data->SetLocalGenJType(Kind);
  return data;
}

// A class that serves a single kind has no use for the number, so the parameter stays unnamed.
TJointData* NewRod(TZQCustomObject* Owner, int32_t) { return new TRodJoint(Owner); }

TJointData* NewFict(TZQCustomObject* Owner, int32_t) { return new TFictJoint(Owner); }
TJointData* NewConVel(TZQCustomObject* Owner, int32_t) { return new TConVelJoint(Owner); }
TJointData* NewMate(TZQCustomObject* Owner, int32_t Kind) {
  auto* data = new TMateJoint(Owner);
  data->SetLocalGenJType(Kind);
  return data;
}

// The table is a static inside a function, so it is built on first use and is ready even for a
// call made while other statics are being initialised. Entries 8 and 9 stay null, which leaves
// joints of those kinds without data.
std::array<TJointDataFactory, 10>& Factories() {
  static std::array<TJointDataFactory, 10> table = [] {
    std::array<TJointDataFactory, 10> t{};
    t[0] = NewOneDof;
    t[1] = NewOneDof;
    t[2] = NewSixDof;
    t[3] = NewGeneralized;
    t[4] = NewFict;
    t[5] = NewRod;
    t[6] = NewMate;
    t[7] = NewConVel;
    return t;
  }();
  return table;
}

// The number alone does not prove the class of the data, since a factory can be replaced;
// IsGeneralizedFamily therefore also checks the object itself.
bool IsFamilyKind(int32_t Kind) { return Kind >= 0 && Kind <= 3; }

// A quote inside the name would end the quoted text early, so it is written as an apostrophe.
std::string QuotedBodyName(const TBody* Body) { return "\"" + StringReplaceAll(Body->GetFullName(), "\"", "'") + "\""; }

}  // namespace

// Kinds outside 0 to 9 are ignored. Existing joints keep their data; the new factory is used from
// the next change to that kind on.
void SetJointDataFactory(int32_t Kind, TJointDataFactory Factory) {
  if (Kind >= 0 && Kind < int32_t(Factories().size())) Factories()[size_t(Kind)] = Factory;
}

TJointDataFactory GetJointDataFactory(int32_t Kind) {
  return Kind >= 0 && Kind < int32_t(Factories().size()) ? Factories()[size_t(Kind)] : nullptr;
}

const char* JointKindSaveWord(int32_t Kind) {
  for (const auto& k : KindWords)
    if (k.Kind == Kind) return k.SaveWord;
  return "notype";
}

// An unknown word gives -2, because -1 is already the kind of "notype". The comparison is exact,
// so the caller trims the word first.
int32_t JointKindOfWord(const std::string& Word) {
  for (const auto& k : KindWords)
    if (Word == k.ReadWord) return k.Kind;
  return -2;
}

// ---------------------------------------------------------------- TJointData

TJointData::TJointData(TObject* Owner) : TBiLinkElement(Owner) {}

// The default for data without a frame of its own: no shift and no turn.
void TJointData::GetJointPoint2(TVector3& R, TMatrix3& A) {
  R = TVector3(0.0);
  A = TMatrix3(1.0);
}

// ---------------------------------------------------------------- TJoint

TJoint::TJoint(TObject* Owner) : TBiLinkElement(Owner) {
  CanCopy = true;
  BasicElementType = numerics::etJoint;
  ComponentFileExt = "jnt";
  MustSavePoints = false;
  ClassList = std::make_unique<base::TClassList>();
  for (const char* tag : DataTags) {
    const int n = base::SectionKeywordIndex(tag);
    ClassList->Add(tag, n > 0 ? n : 300);
  }
}

TJoint::~TJoint() = default;

bool TJoint::IsGeneralizedFamily() const { return IsFamilyKind(fElementType) && GeneralizedData(); }

TGeneralizedJoint* TJoint::GeneralizedData() const { return dynamic_cast<TGeneralizedJoint*>(fJointData.get()); }

// Brings the data in line with the joint. It is needed after a new object is made and after
// ElAssign has copied another joint's data into it.
void TJoint::AttachData() {
  TJointData* d = fJointData.get();
  if (!d) return;
  d->SetName(Name());
  d->SetBasicOwner(this);
  d->jParent = this;
  d->SetBody1(fbody1);
  // Body2() gives the body in effect, which can differ from the stored fbody2 when an external
  // connection point is used.
  d->SetBody2(Body2());
  d->SetAutoDetection(fAutoDetection);
  d->SetCut(fCutJoint);
}

// Changes the kind and normally replaces the data object, so the old settings are lost. There are
// two exceptions: between kinds 0 and 1 the object may switch by itself, and between two-point
// kinds the six attachment texts are carried over. A kind without a factory leaves the joint
// without data.
void TJoint::SetElementType(int32_t Value) {
  if (Value == fElementType) return;
  std::array<std::array<std::string, 3>, 2> kept;
  // The texts live in the old data object, so they have to be copied out before the reset below.
  const bool keep = fJointData && IsTwoPointJointKind(fElementType) && IsTwoPointJointKind(Value);
  if (keep)
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j) kept[size_t(i - 1)][size_t(j - 1)] = fJointData->GetAttachmentPoint(i, j);
  if (fJointData && (fElementType == 0 || fElementType == 1) && (Value == 0 || Value == 1) &&
      fJointData->SwitchLocalKind(Value)) {
    fElementType = Value;
    return;
  }
  fJointData.reset();
  fWalkSource = nullptr;  // a new data object may come at the same address
  fElementType = Value;
  if (TJointDataFactory factory = GetJointDataFactory(Value)) fJointData.reset(factory(ElOwner(), Value));
  if (!fJointData) return;
  AttachData();
  if (keep)
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j) fJointData->SetAttachmentPoint(i, j, kept[size_t(i - 1)][size_t(j - 1)]);
  // Has to come last: it copies the attachment texts, including those just restored, into the end
  // translations of the chain.
  if (auto* g = GeneralizedData()) g->JointModification();
}

// Builds a standard joint from a short code. Code 0 takes kind 2 and disables its six degrees of
// freedom, 4 disables the first three, 6 leaves them as they are, 1 and 2 give kinds 0 and 1, and
// 3 makes two rotations about x and y. Other codes leave the joint with kind -1 and no data.
void TJoint::SetJointTypeSimple(int32_t Value) {
  // Passing through -1 discards the present data; without it SetElementType would return at once
  // for an unchanged kind and earlier settings would remain.
  SetElementType(-1);
  switch (Value) {
    case 0:
      SetElementType(2);
      // SetEnabledDOF also counts disabled ETs, so the indices do not shift while the loop
      // switches them off.
      for (int i = 0; i < 6; ++i) GeneralizedData()->SetEnabledDOF(i, false);
      break;
    case 1: SetElementType(0); break;
    case 2: SetElementType(1); break;
    case 3: {
      SetElementType(3);
      auto* g = GeneralizedData();
      // The second axis is carried along by the first rotation, so the order in the list is part
      // of the joint's definition.
      for (const TVector3& axis : {TVector3(1, 0, 0), TVector3(0, 1, 0)}) {
        auto* et = new TET(ElOwner());
        et->SetETType(etRV);
        et->SetAxis(axis);
        et->SetBasicOwner(g);
        g->ETList.Add(et);
      }
      break;
    }
    case 4:
      SetElementType(2);
      for (int i = 0; i < 3; ++i) GeneralizedData()->SetEnabledDOF(i, false);
      break;
    case 6: SetElementType(2); break;
    default: break;
  }
}

// Turns kinds 0 to 2 into the general kind 3 with a copy of their chain; other kinds are left
// unchanged. Pointers to the former data or its ETs are invalid afterwards.
void TJoint::JointToGeneralized() {
  if (fElementType < 0 || fElementType > 2) return;
  auto* old = GeneralizedData();
  if (!old) return;
  if (fElementType == 0 || fElementType == 1) {
    // Kind 3 is not a two-point kind and does not refill its ends from the attachment points, so
    // the chain has to be up to date before it is copied.
    old->JointModification();
    if (old->ETList.Count() > 0)
      if (TETtc* tc = old->ETList.Last()->Tc()) {
        // The minus sign moves from the flag into the text. Doing only one of the two steps would
        // turn the vector round.
        for (int i = 1; i <= 3; ++i) tc->SetEVector(i, expr::NegateExpression(tc->GetEVector(i)));
        old->ETList.Last()->NegativizeTc = false;
      }
  }
  // The data is moved out because SetElementType would destroy it, and it stays alive as the
  // source of the copy below.
  std::unique_ptr<TJointData> detached = std::move(fJointData);
  fElementType = -1;
  SetElementType(3);
  auto* g = GeneralizedData();
  g->ElAssign(detached.get(), false);
  g->SetBasicOwner(this);
  g->RemoveEmptyET();
  detached.reset();
  // ElAssign has also copied the old kind number. SetLocalGenJType would correct it but clear the
  // chain, so only the number is set.
  g->SetLocalKindOnly(3);
}

// Only the fictitious kind is told at once, since its own counts depend on the flag; the mate kind
// gets it as an argument in NConstraints.
void TJoint::SetCutJoint(bool Value) {
  fCutJoint = Value;
  if (fElementType == jtFictitious && fJointData) fJointData->SetCut(Value);
}

// A cut joint has no coordinates unless AndCut asks for those its chain would have. The fictitious
// kind counts for itself and ignores AndCut: 7 with all translations free, 0 when cut.
int32_t TJoint::GetCoordNumber(bool AndCut) {
  int32_t n = 0;
  if (fJointData && (!fCutJoint || AndCut) && IsGeneralizedFamily()) {
    for (TET* et : GeneralizedData()->ETList)
      if (et->Data() && IsVariableETKind(et->ETType()) && et->Enabled()) ++n;
  }
  if (fElementType == jtFictitious && fJointData) n = fJointData->OwnCoordNumber();
  return n;
}

// The chain kinds report 6 however many degrees of freedom are enabled, not 6 minus that number.
int32_t TJoint::NConstraints() {
  if (IsFamilyKind(fElementType)) return 6;
  switch (fElementType) {
    case jtFictitious: return fCutJoint ? 3 : 1;
    case jtRod: return 1;
    case jtMate: return fJointData ? fJointData->ConstraintCount(fCutJoint) : 0;
    case jtConVel: return 3;
    default: return 0;
  }
}

int32_t TJoint::ETEnabledVariableCount() {
  return IsGeneralizedFamily() ? GeneralizedData()->ETEnabledVariableCount() : 0;
}

// The count is also stored, because ResultVariableList reads the field; Refresh calls this method
// and so keeps the field up to date.
int32_t TJoint::JointForceCount() {
  fJointForceCount = IsGeneralizedFamily() ? GeneralizedData()->JointForceCount() : 0;
  return fJointForceCount;
}

bool TJoint::IsBallJoint() {
  if (IsGeneralizedFamily()) return GeneralizedData()->IsSphericalJoint();
  return fElementType == jtFictitious && NDOF() < 5;
}

bool TJoint::IsCardanJoint() { return IsGeneralizedFamily() && GeneralizedData()->IsCardanJoint(); }
bool TJoint::IsCylindricJoint() { return IsGeneralizedFamily() && GeneralizedData()->IsCylindricJointJoint(); }
bool TJoint::IsRotationalJoint() { return IsGeneralizedFamily() && GeneralizedData()->IsRotationalJoint(); }
bool TJoint::IsPrismaticJoint() { return IsGeneralizedFamily() && GeneralizedData()->IsPrismaticJoint(); }
bool TJoint::Is3DMassPointJoint() { return IsGeneralizedFamily() && GeneralizedData()->Is3DMassPointJoint(); }
// Driven variables count as well, so a joint that is moved by time alone is not fixed even though
// it has no degree of freedom.
bool TJoint::IsFixedJoint() { return IsGeneralizedFamily() && ETEnabledVariableCount() == 0; }

double TJoint::GetCoordinate(int32_t Index) {
  if (IsGeneralizedFamily() || (fElementType == jtFictitious && fJointData))
    return fJointData->GetCoordinate(Index);
  return 0;
}

void TJoint::SetCoordinate(int32_t Index, double Value) {
  if (IsGeneralizedFamily() || (fElementType == jtFictitious && fJointData)) fJointData->SetCoordinate(Index, Value);
}

// The index runs over driven and disabled variables too, unlike in GetCoordinate. With a disabled
// RV followed by an enabled TV, the TV is 1 here and 0 there.
bool TJoint::GetCoordinateEnabled(int32_t Index) {
  auto* g = GeneralizedData();
  TET* et = g ? g->GetETVariable(Index) : nullptr;
  return et && et->Enabled();
}

void TJoint::SetCoordinateEnabled(int32_t Index, bool Value) {
  auto* g = GeneralizedData();
  if (TET* et = g ? g->GetETVariable(Index) : nullptr) et->SetEnabled(Value);
}

TET* TJoint::GetETEnabledVariable(int32_t Index) {
  return IsGeneralizedFamily() ? GeneralizedData()->GetETEnabledVariable(Index) : nullptr;
}

void TJoint::AppendCoorList(std::vector<double*>& List) {
  if (IsGeneralizedFamily()) GeneralizedData()->AppendCoorList(List);
}

// Makes one zeroed entry per degree of freedom, so it has to run again when that number changes. A
// negative count is raised to 0, as it would turn into a huge size in the conversion to size_t.
void TJoint::PrepareForNumeric() {
  const int32_t n = NDOF();
  SLocalJointMatrix.assign(size_t(std::max(n, 0)), TJointMatrixEntry{});
  LocalJointForces.assign(size_t(std::max(n, 0)), 0.0);
}

// The order of the tests matters: an external connection point replaces the point on body 2 for
// each kind, and the general kind is asked for the ends of its chain, where its points are held.
TVector3 TJoint::GetPoints(int Index) const {
  if (Index == 2 && fExtConnectionPoint) return fExtConnectionPoint->NumericValue;
  if (!fJointData) return TBiLinkElement::GetPoints(Index);
  if (fElementType == jtSixDof) return fJointData->GetPoints(Index);
  if (fElementType == jtGeneral)
    if (auto* g = GeneralizedData()) return g->GetNPoints(Index);
  return fJointData->GetPoints(Index);
}

void TJoint::GetJointPoint2(TVector3& R, TMatrix3& A) {
  if (fJointData) fJointData->GetJointPoint2(R, A);
}

// Reads the numeric vectors left by the last refresh, where GetNPoints evaluates the texts anew.
// The end of the chain is negated to give the point on body 2; kinds other than the general one
// give zero.
TVector3 TJoint::GetFirstTranslation(bool First) {
  auto* g = GeneralizedData();
  if (fElementType != jtGeneral || !g || g->ETList.Count() == 0) return TVector3(0.0);
  if (First) {
    TET* et = g->ETList.First();
    return et->ETType() == etTC && et->Tc() ? et->Tc()->NumVector : TVector3(0.0);
  }
  TET* et = g->ETList.Last();
  return et->ETType() == etTC && et->Tc() ? -et->Tc()->NumVector : TVector3(0.0);
}

bool TJoint::CanRemoveJoint() { return fJointData && fCutJoint && fJointData->CanDataRemove(); }

bool TJoint::Correct() const {
  TBody* b2 = Body2();
  // The base body is accepted whatever its InTree flag says; other bodies must already be in the
  // tree.
  auto placed = [](TBody* b) { return b == Base0Body || b->InTree; };
  return fElementType != -1 && fbody1 && b2 && fbody1 != b2 && b2 != ExternalBody && placed(fbody1) && placed(b2);
}

// A joint that can be removed needs no constraint, so that test comes first. A fictitious joint
// needs one even when it is not cut: four Euler parameters for three rotations make 7 coordinates
// for 6 degrees of freedom, which leaves one condition.
bool TJoint::NeedConstraint() {
  if (CanRemoveJoint()) return false;
  return (fCutJoint && Correct()) || fElementType == jtFictitious;
}

// Sums the single forces into one force and one moment, each value acting against its direction E.
// Type 1 is a force and adds its moment about the joint too: with E = (1,0,0), a value of 10 and
// r12 = (0,2,0), the force is (-10,0,0) and the moment (0,0,20). Type 3 adds a moment only, and
// other types are passed over.
void TJoint::ComputeJointForces() {
  jointForce = TVector3(0.0);
  jointMoment = TVector3(0.0);
  // The sums are cleared before this check, so a joint without a list reports zero and not the
  // values of an earlier call.
  if (!SingleJointForceList) return;
  for (TSingleJointForce* f : *SingleJointForceList) {
    const double F = f->ForceValue ? *f->ForceValue : 0.0;
    if (f->eType == 1) {
      const TVector3 force = f->E * (-F);
      jointForce += force;
      jointMoment += f->r12.x(force);
    } else if (f->eType == 3) {
      jointMoment += f->E * (-F);
    }
  }
}

void TJoint::RefreshFromSimulation() {
  if (fJointData) fJointData->RefreshFromSimulation();
}

// Returns a new list of captions whose objects are again lists, one per group. The entries have to
// match the count set in Refresh: three quantities per degree of freedom, two quantities with four
// components each, and one entry per joint force.
TStringList* TJoint::ResultVariableList() {
  auto* list = new TStringList();
  auto group = [&](int Caption) {
    auto* items = new TStringList();
    list->AddObject(base::LocalisedStrings(Caption), items);
    return items;
  };
  const int32_t n = NDOF();
  if (n > 0) {
    TStringList* items = group(660);
    for (int text : {406, 407, 967})
      for (int i = 1; i <= n; ++i) items->Add(base::LocalisedStrings(text) + " " + IntToStr(i));
  }
  if (n < 6) {
    TStringList* items = group(968);
    for (int text : {136, 137})
      for (const char* c : {" (X)", " (Y)", " (Z)", " (ABS)"}) items->Add(Format(base::LocalisedStrings(text), {c}));
  }
  if (fJointForceCount > 0) {
    TStringList* items = group(969);
    for (int i = 1; i <= fJointForceCount; ++i) items->Add(Format(base::LocalisedStrings(140), {" " + IntToStr(i)}));
  }
  return list;
}

// ---------------------------------------------------------------- element

bool TJoint::GetCanAutoDetection() const {
  // The kind's data decides; a joint without data has no points to detect.
  return fJointData && fJointData->GetCanAutoDetection();
}

void TJoint::SetAutoDetection(bool Value) {
  TBiLinkElement::SetAutoDetection(Value);
  if (fJointData) fJointData->SetAutoDetection(Value);
}

void TJoint::SetBody1(TBody* Value) {
  TBiLinkElement::SetBody1(Value);
  if (fJointData) fJointData->SetBody1(fbody1);
}

void TJoint::SetBody2(TBody* Value) {
  TBiLinkElement::SetBody2(Value);
  if (fJointData) fJointData->SetBody2(Body2());
  // Automatic detection goes together with the External body as second body, so choosing another
  // one ends it.
  if (Body2() != ExternalBody && fAutoDetection) SetAutoDetection(false);
}

void TJoint::SetAttachmentPoint(int index1, int index2, const std::string& Value) {
  TBiLinkElement::SetAttachmentPoint(index1, index2, Value);
  // Only the texts change here; the end translations of a two-point chain take them over when
  // JointModification runs.
  if (fJointData) fJointData->SetAttachmentPoint(index1, index2, Value);
}

void TJoint::SetExtConnectionPoint(TZQ3DPoint* Value) {
  TBiLinkElement::SetExtConnectionPoint(Value);
  auto* g = GeneralizedData();
  // In program mode 2 a translation at the end of the chain stands for the external point. It has
  // no text of its own; JointRefresh gives it the negated value of the point.
  if (base::ProgramMode == 2 && g) {
    auto* et = new TET(ElOwner());
    et->SetETType(etTC);
    et->SetBasicOwner(g);
    g->ExtVector = et;
    g->ETList.Add(et);
  }
}

void TJoint::SetName(const std::string& Value) {
  TBiLinkElement::SetName(Value);
  if (fJointData) fJointData->SetName(Value);
}

void TJoint::SetElOwner(TZQCustomObject* Value) {
  TBiLinkElement::SetElOwner(Value);
  if (fJointData) fJointData->SetElOwner(Value);
}

void TJoint::AddScalarFrc(TStringList& List) {
  if (auto* g = GeneralizedData()) {
    const std::string name = ElOwner() ? ElOwner()->GetElementFullName(this, false) : Name();
    g->AddScalarFrc(name, List);
  }
}

void TJoint::RemoveScalarFrc(TObject* Force) {
  if (auto* g = GeneralizedData()) g->RemoveScalarFrc(Force);
}

void TJoint::Refresh() {
  TBiLinkElement::Refresh();
  // The data is refreshed before the counts below are taken from it.
  if (fJointData) fJointData->JointRefresh(*this);
  const int32_t n = NDOF();
  // One degree of freedom with one force law gives 3 + 8 + 1 = 12 results. With six degrees of
  // freedom the 8 are left out, as is their group in ResultVariableList.
  SetNResults(3 * n + (n != 6 ? 8 : 0) + JointForceCount());
}

void TJoint::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBiLinkElement::Scan(ScanProc, Info);
  if (fJointData) fJointData->Scan(ScanProc, Info);
  // The list of single forces is dropped on a scan, so ComputeJointForces gives zero until a new
  // list is set.
  SingleJointForceList.reset();
}

void TJoint::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBiLinkElement::Verify(Lists, elName, Element);
  auto add = [&](const std::string& Detail) {
    Lists.AddObject(base::LocalisedLabel(TextError) + ": " + elName + " - " + Detail, this);
  };
  TBody* b2 = Body2();
  // A body whose own joint ties it to the base with no degree of freedom cannot move, so a joint
  // between it and the base is reported. Both directions are tested because the base may be the
  // first or the second body.
  auto fixedToBase = [](TBody* b) {
    TJoint* own = b ? b->BodyJoint() : nullptr;
    return own && own->NDOF() == 0 && own->Body1() == Base0Body;
  };
  if (fbody1 && fbody1 == Base0Body && fixedToBase(b2))
    add(Format(base::LocalisedStrings(TextFixedToBase), {b2->Name()}));
  if (b2 && b2 == Base0Body && fixedToBase(fbody1))
    add(Format(base::LocalisedStrings(TextFixedToBase), {fbody1->Name()}));
  if (fJointData)
    fJointData->Verify(Lists, elName, this);
  else
    add(base::LocalisedStrings(TextNoData));
  if (fbody1 && b2 && fbody1 != b2 && direction < 1 && fElementType == jtFictitious)
    add(base::LocalisedStrings(TextFictDirection));
}

void TJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBiLinkElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TJoint*>(Source);
  if (!s) return;
  UserWeight = s->UserWeight;
  fCutJoint = s->fCutJoint;
  // No data object is created here, so the copy goes into the one this joint already has, and
  // nothing is copied when either side has none.
  if (fJointData && s->fJointData) {
    fJointData->ElAssign(s->fJointData.get(), KeepHandle);
    // Runs after the copy, so that name, owner, bodies and cut flag in the data are those of this
    // joint and not of the source.
    AttachData();
    if (auto* g = GeneralizedData()) {
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) g->SetAttachmentPoint(i, j, s->fJointData->GetAttachmentPoint(i, j));
      g->JointModification();
    }
  }
}

int TJoint::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  int result = TBiLinkElement::ReadClassParameters(Reader, S);
  // S is handed on because it holds the text reached so far. If the reader has already met the
  // end, the data has nothing to read and the result of the base class stands.
  if (fJointData && !Reader.FlagEnd) result = fJointData->ReadClassParameters(Reader, S);
  // Counts only the three results per degree of freedom; Refresh sets the full number.
  SetNResults(3 * NDOF());
  if (Trim(Name()).empty() || Name() == "NoName") {
    auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
    // An unnamed joint is named after the length of the model's joint list: with 3 joints listed
    // it becomes "Joint3". Without such a model the number is 0.
    SetName("Joint" + IntToStr(mbs ? mbs->JointList.Count() : 0));
  }
  if (fJointData) {
    if (fAutoDetection) {
      SetAutoDetectionRefBody1(fJointData->AutoDetectionRefBody1());
      SetAutoDetectionRefBody2(fJointData->AutoDetectionRefBody2());
    }
    fJointData->AfterJointRead(*this);
    fJointData->SetBasicOwner(this);
  }
  // Sets the same name again on purpose: SetName passes it on to the data, and so to ETs that were
  // read after the name.
  SetName(Name());
  return result;
}

bool TJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "candelete") {
    // "false" in any case forbids deleting and copying; any other value
    // changes nothing.
    if (LowerCase(Trim(Value)) == "false") {
      CanDelete = false;
      CanCopy = false;
    }
    return true;
  }
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "type") {
    const int32_t kind = JointKindOfWord(Trim(Value));
    if (kind == -2) {
      // The key itself was recognised, so the method still returns true and reports the bad word
      // through Err. The joint is left without data.
      Err = ReadErrorUnknownKind;
      SetElementType(-1);
    } else {
      SetElementType(kind);
    }
    return true;
  }
  if (Key == "weight") {
    UserWeight = std::fabs(base::ReadRealValue(Value, Err));
    return true;
  }
  if (Key == "cut") {
    // Any value but "true" is returned as not handled, so a record can set the flag but not clear
    // it.
    if (LowerCase(Trim(Value)) != "true") return false;
    SetCutJoint(true);
    return true;
  }
  return false;
}

void TJoint::Save(TStringList& Lines) {
  std::string head;
  if (!ComSaveType) {
    auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
    head = "with joint" + IntToStr(mbs ? mbs->JointList.IndexOf(this) + 1 : 1) + "; ";
  }
  head += "name=\"" + StringReplaceAll(Name(), "\"", "'") + "\"; ";
  head += std::string("type=") + JointKindSaveWord(fElementType) + "; ";
  if (!CanDelete) head += "candelete=false; ";
  // Names relative to the joint's own model, so that a sub-model's record
  // reads back inside it; the stored second body, so that a joint tied to
  // the External body through a connection stays tied to it.
  auto* model = dynamic_cast<TZQMBSObject*>(ElOwner());
  auto quoted = [model](TBody* b) {
    return model ? "\"" + StringReplaceAll(model->GetBodyFullName(b), "\"", "'") + "\"" : QuotedBodyName(b);
  };
  if (fbody1) head += "bd1=" + quoted(fbody1) + "; ";
  // With an external connection point Body2() may give another body than the stored one, which is
  // why fbody2 is preferred here.
  if (TBody* b2 = ExtConnectionPoint() && fbody2 ? fbody2 : Body2()) head += "bd2=" + quoted(b2) + "; ";
  if (std::fabs(UserWeight) > 1e-10) head += "weight=" + FloatToStrGeneral(UserWeight, 6) + "; ";
  if (fCutJoint) head += "cut=true; ";
  Lines.Add(head);
  TBiLinkElement::Save(Lines);
  // The index counts from 0 in memory and from 1 in the record; a negative one means there is
  // nothing to write.
  if (GOIndex() >= 0) base::WriteIntegerParameter(Lines, GOIndex() + 1, "igrobj");
  if (fAutoDetection) Lines.Add("  autodetection=true;");
  if (!fJointData) return;
  if (IsGeneralizedFamily()) {
    // The ETs are written directly and not through the data object's own Save, which a derived
    // class may extend. The type word is "comm" here, so the record is read back as kind 3, whose
    // content is the chain.
    for (TET* et : GeneralizedData()->ETList) et->Save(Lines);
  } else {
    fJointData->Save(Lines);
  }
}

}  // namespace zq::model
