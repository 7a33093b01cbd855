/*
 * Implements a model's bodies and what is attached to them: points, oriented points, vectors,
 * sensors and local frames, each read from keyed text, evaluated, copied and written back. Mass,
 * inertia and point coordinates are kept as expression texts and evaluated against the identifier
 * list of the owning model; points cache the last result in NumericValue, which the geometric
 * queries use. A body is placed through a joint of its own to Base0Body: the setters and the
 * placement keys store coordinates there, so CreateBodyJoint has to run before them. Questions
 * about the kinematic tree are answered by stepping along AdjustedJoint from a body to the one
 * before it.
 */
#include "model/bodies/Body.h"

#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "expr/ParameterReaders.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/Parser.h"
#include "model/elements/ElementCatalogues.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/PointListReader.h"
#include "model/joints/Joint.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

TBody* Base0Body = nullptr;

namespace {

// The order is the index order of InertiaText, so GetInertiaFunction and GetNumericInertia mean
// the same quantity by one index: 4 is ixy in both.
constexpr const char* InertiaKeys[10] = {"m", "ix", "iy", "iz", "ixy", "ixz", "iyz", "cx", "cy", "cz"};

// The text of inertia parameter Index (0 mass, 1..3 moments, 4..6 products,
// 7..9 centre) of the data.
std::string InertiaText(const TRigidBodyData& D, int Index) {
  // Translates the running index into the slots of the data, so the order used here does not
  // depend on how those constants are numbered.
  static constexpr int inert[7] = {TRigidBodyData::inMass, TRigidBodyData::inIxx, TRigidBodyData::inIyy,
                                   TRigidBodyData::inIzz,  TRigidBodyData::inIxy, TRigidBodyData::inIxz,
                                   TRigidBodyData::inIyz};
  if (Index >= 0 && Index <= 6) return D.Inert[size_t(inert[Index])];
  // Indices 7..9 become centre coordinates 1..3; 8, for example, asks for coordinate 2.
  if (Index >= 7 && Index <= 9) return D.GetRCenter(Index - 6);
  return std::string();
}

// A text evaluated with the identifiers of a model. The value may be asked
// for while the shared parser compiles another formula (a constant function
// of a formula being compiled): the evaluation then runs on a parser of its
// own and the shared one is left as it was.
double EvaluateWithModel(TZQCustomObject* Model, const std::string& Text) {
  double value;
  // A plain number such as "12.5" is answered here, without the cost of building a parser.
  if (TryTextToFloat(Text, value)) return value;
  if (Trim(Text).empty()) return 0;
  struct TOwnParser {
    // The member initialiser moves the shared parser out before the constructor body creates the
    // new one. The destructor puts it back on every way out, an exception included.
    std::unique_ptr<expr::TParser> Outer = std::move(expr::GlobalParser);
    TOwnParser() { expr::CreateGlobalParser(); }
    ~TOwnParser() { expr::GlobalParser = std::move(Outer); }
  } own;
  if (Model) return GetExpressionValue(Model->IdentifierList.get(), Text);
  // Without a model there are no identifiers, so only constant formulas can be evaluated; one that
  // does not compile counts as 0. The list is declared after the parser guard and is therefore
  // destroyed before the shared parser returns.
  expr::TEvaluatorList list;
  try {
    list.AddFormula(Text);
  } catch (const Exception&) {
    return 0;
  }
  return list.GetEvaluate(0);
}

// A range test, so it rests on the order of the TbdType enumerators: a new kind placed between the
// two ends owns inertia data as well.
bool OwnsInertia(TbdType Kind) { return Kind >= bdGeneral && Kind <= bdRWRight; }

}  // namespace

// ---------------------------------------------------------------- TBody

TBody::TBody(TObject* Owner) : TVisualElement(Owner) {
  BasicElementType = numerics::etBody;
  ComponentFileExt = "bdy";
  CanCopy = true;
  SetNResults(33);
  SetBodyType(bdGeneral);
  // A new body starts with one oriented point, LSC. ReadClassParameters and ElAssign clear it
  // before they fill the list, otherwise it would stand beside the points they bring.
  AddLSC();
  if (!ClassList) ClassList = std::make_unique<base::TClassList>();
  // This is the nested class that UpperClassCase answers with the data of the body's own joint.
  ClassList->Add("jnt6dof", T6DofJoint::StaticClass());
}

TBody::~TBody() = default;

void TBody::SetBodyType(TbdType Value) {
  // Setting bdNoType again is let through, so that it still drops whatever data the body holds.
  if (Value == fBodyType && Value != bdNoType) return;
  // A change between two kinds that both own inertia keeps the data object and the texts in it;
  // going from bdGeneral to bdRWSimple loses nothing. Data is created afresh only when there was
  // none.
  const bool keep = fBodyData && OwnsInertia(Value);
  fBodyType = Value;
  if (keep) return;
  fBodyData.reset();
  if (OwnsInertia(Value)) {
    fBodyData = std::make_unique<TRigidBodyData>(ElOwner());
    fBodyData->Parent = this;
  }
}

// The range ends at bdRWHyrostat, so a bdRWRight body reports 0 although it owns inertia data.
// MassNumeric makes no such distinction of kinds.
double TBody::nMass() const {
  if (!ElOwner() || !fBodyData || fBodyType < bdGeneral || fBodyType > bdRWHyrostat) return 0;
  return MassNumeric();
}

double TBody::MassNumeric() const {
  return fBodyData ? GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr, fBodyData->Inert[0])
                   : 0;
}

double TBody::GetNumericInertia(int Index) const {
  if (!fBodyData) return 0;
  // Goes through EvaluateWithModel because this value can be requested while another formula is
  // being compiled.
  return EvaluateWithModel(ElOwner(), InertiaText(*fBodyData, Index));
}

// Builds the call as formula text: index 1 of a body named Frame gives bodyinertia( ix, "Frame" ).
// An index outside 0..9 leaves the key empty.
std::string TBody::GetInertiaFunction(int Index) const {
  const std::string key = Index >= 0 && Index <= 9 ? InertiaKeys[Index] : "";
  return "bodyinertia( " + key + ", \"" + Name() + "\" )";
}

// Two hooks that give bodies access to the owner's pictures. They may be unset, so each caller
// tests its hook first.
std::function<bool(TZQCustomObject*, int32_t, double&, TVector3&)> OwnerPictureSphere;
std::function<bool(TZQCustomObject*, int32_t, int, TStringList*, const std::string&)> OwnerPictureContactCheck;

// An image assigned directly wins over the picture index; the model's scene picture is the last
// resort and serves Base0Body alone.
TModelGraphicObject* TBody::BodyImage() const {
  if (BodyGO) return BodyGO;
  TZQCustomObject* owner = ElOwner();
  if (!owner) return nullptr;
  if (GOIndex() >= 0) return owner->GOList.GetItem(GOIndex());
  if (this == Base0Body && owner->SceneID() != -1) return owner->GOList.GetItem(owner->SceneID());
  return nullptr;
}

int32_t TBody::BodyGOIndex() const {
  // A simple or right wheel body without a picture borrows the one of the body at index 1,
  // provided that one is of kind bdRWHyrostat. The Count() > 1 test is what makes index 1 valid.
  if ((fBodyType == bdRWSimple || fBodyType == bdRWRight) && GOIndex() == -1)
    if (auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner()); mbs && mbs->BodyList.Count() > 1) {
      const TBody* wheelset = mbs->BodyList[1];
      if (wheelset && wheelset->BodyType() == bdRWHyrostat) return wheelset->GOIndex();
    }
  return GOIndex();
}

bool TBody::GetSphereFromImage(double& Radius, TVector3& Center) const {
  if (GOIndex() < 0 || !ElOwner() || !OwnerPictureSphere) return false;
  return OwnerPictureSphere(ElOwner(), GOIndex(), Radius, Center);
}

// The previous body is the other end of the adjusted joint, whichever way round the joint was
// defined. Null means there is no such joint or it does not touch this body.
TBody* TBody::PrevBody() const {
  auto* joint = dynamic_cast<TJoint*>(AdjustedJoint);
  if (!joint) return nullptr;
  if (joint->Body1() == this) return joint->Body2();
  if (joint->Body2() == this) return joint->Body1();
  return nullptr;
}

TBody* TBody::IsFixedTo() const {
  auto* joint = dynamic_cast<TJoint*>(AdjustedJoint);
  // Base0Body, having no adjusted joint, counts as fixed to itself; another body without a joint
  // is fixed to nothing. The cast is needed because the method is const but returns a modifiable
  // body.
  if (!joint) return this == Base0Body ? const_cast<TBody*>(this) : nullptr;
  return joint->IsFixedJoint() ? PrevBody() : nullptr;
}

// Climbs from Body towards the base looking for this one. A body counts as its own ancestor, while
// Base0Body is never reported, since the loop stops before comparing it.
bool TBody::IsKinematicAncestorOf(const TBody* Body) const {
  // Bounded by the number of steps a tree can have, so that a damaged chain
  // of adjusted joints cannot loop.
  int steps = 0;
  for (const TBody* b = Body; b && b != Base0Body && steps < 1000000; b = b->PrevBody(), ++steps)
    if (b == this) return true;
  return false;
}

bool TBody::IsMassPoint() const {
  auto* joint = dynamic_cast<TJoint*>(AdjustedJoint);
  return joint && joint->Is3DMassPointJoint();
}

void TBody::GetConnectedJoints(TList* JointList) const {
  if (!JointList) return;
  // The joints added below come from the model's own list, so the flag is cleared before the list
  // is emptied and filled and the list merely refers to them.
  if (auto* owned = dynamic_cast<numerics::TOOList*>(JointList)) owned->ObjectOriented = false;
  JointList->Clear();
  auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
  if (!mbs) return;
  for (TObject* o : mbs->FullJointList())
    if (auto* joint = dynamic_cast<TJoint*>(o); joint && (joint->Body1() == this || joint->Body2() == this))
      JointList->Add(joint);
}

// Base0Body has the fixed address 0 in subsystem 1. Other bodies take the subsystem of the root
// object and their local index within that root, so a body in a nested object is numbered by the
// outermost one. Without an owner the result is subsystem 0 and index -1.
void TBody::SimIndex(int32_t& Index, int32_t& isubs) const {
  if (this == Base0Body) {
    Index = 0;
    isubs = 1;
    return;
  }
  TZQCustomObject* top = ElOwner() ? ElOwner()->RootObject() : nullptr;
  isubs = top ? top->SimGlobalIndex() : 0;
  Index = top ? top->GetElementLocalIndex(numerics::etBody, static_cast<const TObject*>(this)) : -1;
}

// Each heading carries its own list of names as the attached object, and each stem gives three
// names, one per axis. The groups hold 9 + 6 + 6 + 6 + 6 = 33 names, the number given to
// SetNResults in the constructor; a changed group needs that number changed too. The lists are
// created with new and handed out as raw pointers.
TStringList* TBody::ResultVariableList() {
  using base::LocalisedStrings;
  const char* const axes[3] = {"(X)", "(Y)", "(Z)"};
  auto group = [&](TStringList& Result, int Text, const std::vector<std::string>& Stems) {
    auto* names = new TStringList;
    for (const std::string& stem : Stems)
      for (const char* axis : axes) names->Add(stem + axis);
    Result.AddObject(LocalisedStrings(Text), names);
  };
  auto* result = new TStringList;
  group(*result, 970, {LocalisedStrings(406) + " ", LocalisedStrings(407) + " ", LocalisedStrings(967) + " "});
  group(*result, 971, {LocalisedStrings(811) + " ", LocalisedStrings(975) + " "});
  group(*result, 972, {"Fa ", "Ma "});
  group(*result, 973, {"Fr ", "Mr "});
  group(*result, 974, {"Fi ", "Mi "});
  return result;
}

void TBody::SetContactGOIndex(int32_t Value) {
  if (ElOwner()) {
    // With an owner, the index must lie in 0..count-1 or it becomes -1, no picture. An unset count
    // hook gives 0 and so rejects every index; the pictures have to be there before this is
    // called. Without an owner the value is stored unchecked.
    const int32_t count = OwnerGraphicObjectCount ? OwnerGraphicObjectCount(ElOwner()) : 0;
    if (Value < 0 || Value >= count) Value = -1;
  }
  fContactGoIndex = Value;
}

void TBody::SetParkPJointType(int32_t Value) {
  // Accepts 0 and 2..7; anything else, 1 included, turns into 0.
  fParkPJointType = (Value == 0 || (Value >= 2 && Value <= 7)) ? Value : 0;
}

void TBody::AddLSC() {
  auto* p = new TZQ3dOrientedPoint(ElOwner());
  p->SetName("LSC");
  p->SetParent(this);
  OrientedPoints.Add(p);
}

// Searches points, then vectors, then oriented points, so when two kinds share a name the earlier
// list wins.
TZQ3DPoint* TBody::GetPointByName(const std::string& aName) const {
  const std::string n = NormalizeName(aName);
  for (TZQ3DPoint* p : Points)
    if (NormalizeName(p->Name()) == n) return p;
  for (TZQ3dVector* p : Vectors)
    if (NormalizeName(p->Name()) == n) return p;
  for (TZQ3dOrientedPoint* p : OrientedPoints)
    if (NormalizeName(p->Name()) == n) return p;
  return nullptr;
}

namespace {

template <class TItem>
TItem* ItemByName(const numerics::TOOListOf<TItem>& List, const std::string& Name) {
  // The name may come quoted and in any case. Quotes are removed only as a pair, and blanks are
  // trimmed both outside and inside them.
  std::string n = Trim(Name);
  if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
  n = LowerCase(Trim(n));
  for (TItem* p : List)
    if (LowerCase(Trim(p->Name())) == n) return p;
  return nullptr;
}

}  // namespace

TZQ3dOrientedPoint* TBody::GetOrientedPointByName(const std::string& aName) const {
  return ItemByName(OrientedPoints, aName);
}

TZQ3dVector* TBody::GetVectorByName(const std::string& aName) const { return ItemByName(Vectors, aName); }

// One running index covers the three lists laid end to end. With 2 points and 1 vector, index 3
// becomes 3 - 2 = 1, then 1 - 1 = 0, the first oriented point. The order of the lists is thus part
// of the meaning of a stored index.
TZQ3DPoint* TBody::GetZQPoint(int32_t Index) const {
  if (Index < 0) return nullptr;
  if (Index < Points.Count()) return Points[Index];
  Index -= Points.Count();
  if (Index < Vectors.Count()) return Vectors[Index];
  Index -= Vectors.Count();
  if (Index < OrientedPoints.Count()) return OrientedPoints[Index];
  return nullptr;
}

bool TBody::PointExists(const TVector3& aPoint) const {
  // Compares cached numbers, not texts, so two different expressions with equal values are the
  // same point. The numbers must be up to date.
  auto near = [&](const TZQ3DPoint* p) { return p->NumericValue.sub(aPoint).abs() < 1e-9; };
  for (TZQ3DPoint* p : Points)
    if (near(p)) return true;
  for (TZQ3dOrientedPoint* p : OrientedPoints)
    if (near(p)) return true;
  for (TZQ3dVector* p : Vectors)
    if (near(p)) return true;
  return false;
}

void TBody::RemoveEqualPoints(const TVector3& aPoint) {
  auto sweep = [&](TList& List) {
    // Runs from the end, because a deletion shifts the later items and a forward loop would skip
    // the one after it. The cast relies on these lists holding nothing but TZQ3DPoint and its
    // descendants.
    for (int i = List.Count() - 1; i >= 0; --i)
      if (static_cast<TZQ3DPoint*>(List[i])->NumericValue.sub(aPoint).abs() < 1e-9) List.Delete(i);
  };
  sweep(Points);
  sweep(OrientedPoints);
  sweep(Vectors);
}

bool TBody::IsRoadWheel() const {
  // The mark of a road wheel is the body's comment text itself, so editing the comment changes
  // what the body is taken for.
  return LowerCase(Trim(Comments)) == "wheel_tyre" || IsRoadWheelWithJoint();
}

bool TBody::IsRoadWheelWithJoint() const { return LowerCase(Trim(Comments)) == "wheel_tyre_joint"; }

TVector3 TBody::PointToSC0(const TVector3& Point) const { return Position.add(Orientation.mul(Point)); }

TVector3 TBody::Point0ToSC0(const TVector3& Point) const { return Position0.add(Orientation0.mul(Point)); }

// The inverse of PointToSC0: the shift is taken off first, then the transposed matrix is applied,
// which equals the inverse as long as Orientation is a pure rotation.
TVector3 TBody::PointToSC1(const TVector3& Point) const { return Orientation.T_mul(Point.sub(Position)); }

void TBody::ClearBodyJoint() { fBodyJoint.reset(); }

void TBody::CreateBodyJoint() {
  // A repeated call keeps the existing joint together with the coordinates already stored in it.
  if (fBodyJoint) return;
  fBodyJoint = std::make_unique<TJoint>(ElOwner());
  // The type comes first: the joint data cast to T6DofJoint below depends on it.
  fBodyJoint->SetElementType(jtSixDof);
  // With the base as the first body and this one as the second, the joint coordinates are the
  // body's placement relative to the base.
  fBodyJoint->SetBody1(Base0Body);
  fBodyJoint->SetName(Name());
  fBodyJoint->JointOfBody = true;
  fBodyJoint->SetBody2(this);
  fBodyJoint->UserWeight = 10000;
  // Its turns are the Cardan angles 1-2-3, the angles its placement keys
  // and SetOrientation give.
  if (auto* six = dynamic_cast<T6DofJoint*>(fBodyJoint->JointData())) six->SetAnglesTypeIndex(1);
}

namespace {

// Degree of freedom Index (0..5) of a body's own joint.
TET* OwnJointDof(const TJoint* Joint, int Index) {
  // Null when the joint or its data is absent; the callers then skip that coordinate.
  auto* data = Joint ? Joint->GeneralizedData() : nullptr;
  return data ? data->GetETDOF(Index) : nullptr;
}

}  // namespace

// Does nothing for a body without a joint of its own. Degrees of freedom 0..2 are the shifts,
// while vector components count from 1. The joint is recalculated once, after all three are set.
void TBody::SetPosition(const TVector3& NewPoint) {
  if (!fBodyJoint) return;
  for (int i = 0; i < 3; ++i)
    if (TET* et = OwnJointDof(fBodyJoint.get(), i)) et->SetCoord(NewPoint[i + 1]);
  fBodyJoint->CalcRelativePosition(false, true);
}

void TBody::SetOrientation(const TMatrix3& NewOrientation) {
  if (!fBodyJoint) return;
  double a[3] = {0, 0, 0};
  // Angle type 1 must agree with the type CreateBodyJoint gives the joint, or the same three
  // numbers would describe another rotation. The joint holds degrees in degrees of freedom 3..5,
  // so pi/2 is stored as 90.
  NewOrientation.GetAngles(1, a[0], a[1], a[2]);
  for (int i = 0; i < 3; ++i)
    if (TET* et = OwnJointDof(fBodyJoint.get(), 3 + i)) et->SetCoord(a[i] * 180 / M_PI);
  fBodyJoint->CalcRelativePosition(false, true);
}

// The attached items evaluate their texts through their owner's identifiers, so they have to move
// to the new model together with the body.
void TBody::SetElOwner(TZQCustomObject* Value) {
  TVisualElement::SetElOwner(Value);
  if (fBodyData) fBodyData->SetElOwner(Value);
  if (fBodyJoint) fBodyJoint->SetElOwner(Value);
  for (TZQ3DPoint* p : Points) p->SetElOwner(Value);
  for (TZQ3dOrientedPoint* p : OrientedPoints) p->SetElOwner(Value);
  for (TZQ3dVector* p : Vectors) p->SetElOwner(Value);
}

void TBody::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TVisualElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBody*>(Source);
  if (!src) return;
  Points.Clear();
  OrientedPoints.Clear();
  Vectors.Clear();
  // Copied only when both bodies hold inertia data; otherwise this body's data stays as it is.
  if (fBodyData && src->fBodyData) fBodyData->ElAssign(src->fBodyData.get(), KeepHandle);
  auto copyList = [&](auto& To, const auto& From) {
    using TItem = std::remove_pointer_t<decltype(From[0])>;
    for (TItem* p : From) {
      auto* q = new TItem(ElOwner());
      q->ElAssign(p, false);
      // Must follow ElAssign, which gives the copied point the parent of its source, that is, the
      // source body.
      q->SetParent(this);
      To.Add(q);
    }
    To.Tag = From.Tag;
  };
  copyList(Points, src->Points);
  copyList(OrientedPoints, src->OrientedPoints);
  copyList(Vectors, src->Vectors);
  if (src->fBodyJoint) {
    // The joint is built anew rather than assigned over, so nothing of its former state is left in
    // it.
    fBodyJoint.reset();
    CreateBodyJoint();
    fBodyJoint->ElAssign(src->fBodyJoint.get(), false);
    // Set again after the assignment, so that the copied joint ties this body to the base whatever
    // ends came from the source.
    fBodyJoint->JointOfBody = true;
    fBodyJoint->SetBody1(Base0Body);
    fBodyJoint->SetBody2(this);
    // The copy keeps the source's joint coordinates (the drop point of the
    // source may be older than its last placement).
    ElementPoint = src->ElementPoint;
    fBodyJoint->CalcRelativePosition(false, true);
  }
  // Goes through the setter, which checks the index against the pictures of this body's owner, not
  // the source's.
  SetContactGOIndex(src->fContactGoIndex);
  ContactGOType = src->ContactGOType;
  SetParkPJointType(src->fParkPJointType);
  // A copy keeping the handles (the state an undo step keeps) stands for
  // the same parts; the part objects are shared.
  Parts.clear();
  if (KeepHandle) Parts = src->Parts;
}

// Returns the number of replacements. The cached numbers of the points are not recomputed here;
// RefreshNumeric does that.
int32_t TBody::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (TZQ3DPoint* p : Points) n += p->ReplaceIdentifier(OldSymbol, NewSymbol);
  for (TZQ3dVector* p : Vectors) n += p->ReplaceIdentifier(OldSymbol, NewSymbol);
  for (TZQ3dOrientedPoint* p : OrientedPoints) n += p->ReplaceIdentifier(OldSymbol, NewSymbol);
  if (fBodyData) n += fBodyData->ReplaceIdentifier(OldSymbol, NewSymbol);
  return n;
}

bool TBody::ReadPoints(const std::string& Text, int32_t& Err, const TClass* ClassRef, bool WithComment) {
  TList* list = nullptr;
  // The class chooses both the list to fill and the kind of item to create; a class other than
  // these three is refused with false.
  if (ClassRef == TZQ3DPoint::StaticClass())
    list = &Points;
  else if (ClassRef == TZQ3dOrientedPoint::StaticClass())
    list = &OrientedPoints;
  else if (ClassRef == TZQ3dVector::StaticClass())
    list = &Vectors;
  if (!list) return false;
  int err = Err;
  ReadPointsFromText(Text, *list, this, err, ClassRef, WithComment);
  Err = err;
  // The parent is set for the whole list, so that each item evaluates in this body's model and
  // maps through this body's frame.
  for (int i = 0; i < list->Count(); ++i) static_cast<TZQ3DPoint*>((*list)[i])->SetParent(this);
  return true;
}

int TBody::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // Drops the LSC made by the constructor, so that a record with its own oriented points does not
  // end up with one more. A record without any gets it back below.
  OrientedPoints.Clear();
  const int result = TVisualElement::ReadClassParameters(Reader, S);
  if (Name().empty()) {
    auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
    // An unnamed body is numbered by the present length of the list: with 3 bodies in it the name
    // is Body3.
    SetName("Body" + IntToStr(mbs ? mbs->BodyList.Count() : 0));
  }
  if (OrientedPoints.Count() == 0) AddLSC();
  return result;
}

// True means the key was consumed, even when its value was not recognised. The base class has the
// first say, so a key it accepts never reaches the tests below, except that igrobj is also noted
// in StoredGOIndex.
bool TBody::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TVisualElement::ReadParameter(Key, Value, Err)) {
    if (Key == "igrobj") StoredGOIndex = GOIndex();
    return true;
  }
  if (Key == "type") {
    const std::string v = LowerCase(Value);
    // An unknown word leaves the type as it was. Changing among these kinds keeps inertia values
    // already read.
    if (v == "wset") SetBodyType(bdRWSimple);
    if (v == "wsetrotat") SetBodyType(bdRWHyrostat);
    if (v == "wset_rightwheel") SetBodyType(bdRWRight);
    return true;
  }
  if (Key == "visible") {
    BodyVisible = Value == "true";
    return true;
  }
  if (Key == "wired") {
    Wired = Value == "true";
    return true;
  }
  if (Key == "jointbody") {
    const std::string v = LowerCase(Value);
    // Either value creates the joint that the placement keys need, so this key has to come before
    // x, y, z and the angles. The value fixed also disables all its degrees of freedom.
    if (v == "true" || v == "fixed") CreateBodyJoint();
    if (v == "fixed")
      if (auto* data = dynamic_cast<T6DofJoint*>(fBodyJoint->JointData())) data->MakeAllETDisabled();
    return true;
  }
  if (Key == "parts") {
    PartNameList.Clear();
    size_t start = 0;
    while (start < Value.size()) {
      // Cuts at the commas and keeps each piece as written, quotes included. A trailing comma adds
      // no empty name: "a","b", gives two.
      size_t comma = Value.find(',', start);
      if (comma == std::string::npos) comma = Value.size();
      PartNameList.Add(Value.substr(start, comma - start));
      start = comma + 1;
    }
    if (PartNameList.Count() > 0) Err = 0;
    return true;
  }
  // The angles have two spellings: ax..az and angx..angz both lead to degrees of freedom 3..5. The
  // key angy has i = 7 and so sets 7 - 3 = 4, just as ay does.
  static constexpr const char* placement[9] = {"x", "y", "z", "ax", "ay", "az", "angx", "angy", "angz"};
  for (int i = 0; i < 9; ++i)
    if (Key == placement[i]) {
      // Without a joint of its own the body has nowhere to keep the value, and the key is reported
      // as not consumed.
      if (!fBodyJoint) return false;
      const double v = base::ReadRealValue(Value, Err);
      if (TET* et = OwnJointDof(fBodyJoint.get(), i < 6 ? i : i - 3)) et->SetCoord(v);
      return true;
    }
  if (Key == "comment") return true;
  if (fBodyData && fBodyData->ReadParameter(Key, Value, Err)) return true;
  if (Key == "ppjoint") {
    SetParkPJointType(base::ReadIntegerValue(Value, Err));
    return true;
  }
  if (Key == "points") return ReadPoints(Value, Err, TZQ3DPoint::StaticClass(), false);
  if (Key == "cpoints") return ReadPoints(Value, Err, TZQ3DPoint::StaticClass(), true);
  if (Key == "opoints") return ReadPoints(Value, Err, TZQ3dOrientedPoint::StaticClass(), true);
  if (Key == "vectors") return ReadPoints(Value, Err, TZQ3dVector::StaticClass(), true);
  if (Key == "contgotype") {
    ContactGOType = TContactManifoldType(uint8_t(base::ReadIntegerValue(Value, Err)));
    return true;
  }
  if (Key == "contgoindex") {
    const int32_t v = base::ReadIntegerValue(Value, Err);
    // The value -1 stands for no picture and leaves the present index alone.
    if (v != -1) SetContactGOIndex(v);
    return true;
  }
  return false;
}

void TBody::Save(TStringList& Lines) {
  std::string head;
  if (!ComSaveType) {
    auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
    // The number in the heading counts from 1: the first body of the list is written as body1.
    head = "with body" + IntToStr(mbs ? mbs->BodyList.IndexOf(this) + 1 : 1) + "; ";
  }
  Lines.Add(head);
  // Double quotes inside the name become single ones, since the name itself is written between
  // double quotes: A"B is saved as A'B.
  base::WriteStringParameter(Lines, "\"" + StringReplaceAll(Name(), "\"", "'") + "\"", "name");
  if (!BodyVisible) base::WriteStringParameter(Lines, "false", "visible");
  if (Wired) base::WriteStringParameter(Lines, "true", "wired");
  // Indexed by the body type itself, so the positions must follow the enumerator values. Kinds
  // below bdRWSimple write no type key.
  static constexpr const char* kinds[5] = {"", "", "wset", "wsetrotat", "wset_rightwheel"};
  if (fBodyType >= bdRWSimple) base::WriteStringParameter(Lines, kinds[fBodyType], "type");
  TVisualElement::Save(Lines);
  base::WriteIntegerParameter(Lines, fParkPJointType, "ppjoint");
  // The picture index is written counting from 1, so index 0 becomes 1. The contgoindex key
  // further down is written as stored, without this shift.
  if (GOIndex() >= 0) base::WriteIntegerParameter(Lines, GOIndex() + 1, "igrobj");
  if (fBodyData) fBodyData->Save(Lines);
  auto block = [&](const char* key, const auto& List) {
    if (List.Count() == 0) return;
    Lines.Add(std::string("    ") + key + "={");
    for (auto* p : List) p->Save(Lines);
    Lines.Add("    };");
  };
  block("cpoints", Points);
  block("opoints", OrientedPoints);
  block("vectors", Vectors);
  // The part names as read (the host's part objects are not held here), so
  // that they are not lost when the record is written again.
  if (!Parts.empty()) {
    // Live parts take precedence over the names read earlier. Their names are quoted here, while
    // those in PartNameList still carry whatever quotes they were read with and are written
    // unchanged.
    std::string parts = "  parts=";
    for (const TBasicElement* p : Parts) parts += "\"" + p->Name() + "\",";
    Lines.Add(parts + ";");
  } else if (PartNameList.Count() > 0) {
    std::string parts = "  parts=";
    for (int i = 0; i < PartNameList.Count(); ++i) parts += PartNameList[i] + ",";
    Lines.Add(parts + ";");
  }
  if (fContactGoIndex != -1) {
    Lines.Add("  contgotype=" + IntToStr(ContactGOType) + ";");
    Lines.Add("  contgoindex=" + IntToStr(fContactGoIndex) + ";");
  }
  if (fBodyJoint && fBodyJoint->JointData()) fBodyJoint->JointData()->Save(Lines);
}

base::TReadWriteElement* TBody::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  if (ClassRef != T6DofJoint::StaticClass()) return TVisualElement::UpperClassCase(ClassRef);
  // The nested block can itself bring the joint into being, without a jointbody key before it. The
  // reader then fills the joint's own data object directly.
  CreateBodyJoint();
  return fBodyJoint->JointData();
}

void TBody::AddClassVariable(base::TReadWriteElement*& Element) {
  // The joint data already sits in its joint, so there is nothing to add; any other element is
  // refused by clearing the reference.
  if (!fBodyJoint || Element != fBodyJoint->JointData()) Element = nullptr;
}

void TBody::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TVisualElement::Verify(Lists, elName, Element);
  const std::string head = base::LocalisedLabel(272) + ": " + base::LocalisedStrings(262) + " " + Name() + " - ";
  // A body that no chain of joints ties to the base has no place to be.
  if (!InTree) Lists.AddObject(head + base::LocalisedStrings(241), this);
  if (fBodyData) fBodyData->Verify(Lists, elName, this);
  if (fContactGoIndex < 0 || !ElOwner()) return;
  TModelGraphicObject* go = ElOwner()->GOList.GetItem(fContactGoIndex);
  if (!go) return;
  // A contact picture must contain at least one element. If it does, the hook judges whether it
  // suits the contact type; if it is empty, that is reported here.
  if (go->GECount() > 0) {
    if (OwnerPictureContactCheck) OwnerPictureContactCheck(ElOwner(), fContactGoIndex, ContactGOType, &Lists, Name());
  } else {
    Lists.AddObject(head + base::LocalisedStrings(1501), this);
  }
}

// ---------------------------------------------------------------- points

TZQ3DPoint::TZQ3DPoint(TObject* Owner) : TVisualElement(Owner) {
  BasicElementType = numerics::etPoint;
  CanCopy = true;
  UniqueName = true;
  ZQTag = Handle();
}

void TZQ3DPoint::SetParent(TBasicElement* Value) {
  fParent = Value;
  // The handle is kept beside the pointer so that CorrectParent can find the body again; -1 stands
  // for no parent.
  ParentHandle = Value ? Value->Handle() : -1;
}

// Coordinates count from 1 and another index is ignored. Each change re-evaluates all three texts,
// so NumericValue follows at once.
void TZQ3DPoint::SetPoint(int Index, const std::string& Text) {
  if (Index < 1 || Index > 3) return;
  fPoint[size_t(Index - 1)] = Text;
  Value();
}

TVector3 TZQ3DPoint::Value() {
  // The parent's model comes before the point's own owner, since the texts use the identifiers of
  // the model the body belongs to. With no model at all the last numbers stay.
  TZQCustomObject* model = fParent && fParent->ElOwner() ? fParent->ElOwner() : ElOwner();
  if (!model) return NumericValue;
  for (int i = 1; i <= 3; ++i) NumericValue[i] = GetExpressionValue(model->IdentifierList.get(), fPoint[size_t(i - 1)]);
  return NumericValue;
}

void TZQ3DPoint::SetFromNumeric(const TVector3& V) {
  for (int i = 1; i <= 3; ++i) SetPoint(i, FloatToStr(V[i]));
  // Set after the texts, as SetPoint evaluates them and the number may lose digits on its way
  // through text.
  NumericValue = V;
}

TVector3 TZQ3DPoint::Point0() const {
  // Uses the cached number and the body's present placement; after a change of identifiers
  // RefreshNumeric has to run first.
  if (auto* body = dynamic_cast<const TBody*>(fParent)) return body->PointToSC0(NumericValue);
  return NumericValue;
}

std::string TZQ3DPoint::StringPoint() const {
  std::string s = "(";
  for (int i = 0; i < 3; ++i) {
    if (i) s += ",";
    // A blank coordinate is shown as 0: the texts a, blank and 2 give (a,0,2).
    s += Trim(fPoint[size_t(i)]).empty() ? "0" : fPoint[size_t(i)];
  }
  return s + ")";
}

std::string TZQ3DPoint::FullComment() const {
  return (fParent ? fParent->FullName() : std::string()) + "  \"" + Name() + "\": " + StringPoint();
}

std::string TZQ3DPoint::GetStdComment(int32_t Index) {
  if (Index == 0) return TVisualElement::GetStdComment(0);
  if (Index == 1) return " r= (" + fPoint[0] + " : " + fPoint[1] + " : " + fPoint[2] + ")";
  return std::string();
}

int32_t TZQ3DPoint::ExtSSys() const {
  if (!fParent) return -1;
  if (fParent == Base0Body) return 0;
  TZQCustomObject* top = fParent->ElOwner() ? fParent->ElOwner()->RootObject() : nullptr;
  return top ? top->SimGlobalIndex() : -1;
}

void TZQ3DPoint::CorrectParent() {
  auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
  // Only a null parent or a TBody passes, which is what makes the static_cast below valid.
  if (!mbs || (fParent && !dynamic_cast<TBody*>(fParent))) return;
  auto* body = static_cast<TBody*>(fParent);
  mbs->CorrectBody(mbs, body, ParentHandle, true);
  fParent = body;
}

void TZQ3DPoint::RefreshNumeric() {
  TVisualElement::RefreshNumeric();
  Value();
}

void TZQ3DPoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TVisualElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TZQ3DPoint*>(Source);
  if (!src) return;
  // The copy takes over the source's parent; a caller copying into another body has to set its own
  // afterwards.
  SetParent(src->fParent);
  for (int i = 1; i <= 3; ++i) SetPoint(i, src->GetPoint(i));
  // Overrides what SetPoint has just evaluated, so the copy starts with exactly the source's
  // numbers.
  NumericValue = src->NumericValue;
  comment = src->comment;
}

int32_t TZQ3DPoint::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (auto& text : fPoint) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  return n;
}

void TZQ3DPoint::Save(TStringList& Lines) {
  TVisualElement::Save(Lines);
  std::string s = "      ";
  for (const auto& text : fPoint) s += "'" + text + "' ";
  s += "'" + Name() + "' ";
  // The coordinates and the name must be the last line added, because the derived classes append
  // their own values to that line.
  Lines.Add(s);
}

TZQ3dOrientedPoint::TZQ3dOrientedPoint(TObject* Owner) : TZQ3DPoint(Owner) {
  BasicElementType = numerics::etOrientedPoint;
}

void TZQ3dOrientedPoint::SetAxis(int Index, int Axis) {
  if (Index < 1 || Index > 3) return;
  Axes[size_t(Index - 1)] = Axis;
  CalcOrientation();
}

void TZQ3dOrientedPoint::SetAngle(int Index, double Degrees) {
  if (Index < 1 || Index > 3) return;
  Angles[size_t(Index - 1)] = Degrees;
  CalcOrientation();
}

// Rebuilds the matrix from the identity, so repeated calls do not pile up turns. The three turns
// are applied in stored order; one with an axis outside 1..3 or a zero angle is skipped. Angles
// are kept in degrees and converted here, 90 becoming about 1.5708. Code that writes Axes or
// Angles directly has to call this afterwards.
void TZQ3dOrientedPoint::CalcOrientation() {
  TMatrix3 O(1.0);
  for (size_t i = 0; i < 3; ++i)
    if (Axes[i] >= 1 && Axes[i] <= 3 && Angles[i] != 0)
      numerics::ApplyElementaryRotation(Angles[i] * 3.141592653589793 / 180, Axes[i], O, true);
  Orientation = O;
}

// The third column of the matrix, which is the local Z axis seen in the body's frame.
TVector3 TZQ3dOrientedPoint::VectorEx() const { return TVector3(Orientation[1][3], Orientation[2][3], Orientation[3][3]); }

TVector3 TZQ3dOrientedPoint::Vector0() const {
  // A direction is only turned, never shifted by the body's position, unlike Point0.
  if (auto* body = dynamic_cast<const TBody*>(fParent)) return body->Orientation.mul(VectorEx());
  return VectorEx();
}

void TZQ3dOrientedPoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZQ3DPoint::ElAssign(Source, KeepHandle);
  if (auto* src = dynamic_cast<TZQ3dOrientedPoint*>(Source)) {
    Axes = src->Axes;
    Angles = src->Angles;
    CalcOrientation();
  }
}

void TZQ3dOrientedPoint::Save(TStringList& Lines) {
  TZQ3DPoint::Save(Lines);
  std::string& s = Lines[Lines.Count() - 1];
  // Appends three pairs of axis and angle to the line just written by the base class, for example
  // '3' '90' for a quarter turn about Z.
  for (size_t i = 0; i < 3; ++i) s += " '" + IntToStr(Axes[i]) + "' '" + FloatToStr(Angles[i]) + "'";
}

TZQ3dVector::TZQ3dVector(TObject* Owner) : TZQ3DPoint(Owner) { BasicElementType = numerics::etVector; }

TVector3 TZQ3dVector::Vector0() const {
  if (auto* body = dynamic_cast<const TBody*>(fParent)) return body->Orientation.mul(Vector);
  return Vector;
}

void TZQ3dVector::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZQ3DPoint::ElAssign(Source, KeepHandle);
  // The direction is held apart from the inherited coordinates, which tell where the vector is
  // attached, so it needs a copy of its own.
  if (auto* src = dynamic_cast<TZQ3dVector*>(Source)) Vector = src->Vector;
}

void TZQ3dVector::Save(TStringList& Lines) {
  TZQ3DPoint::Save(Lines);
  std::string& s = Lines[Lines.Count() - 1];
  for (int i = 1; i <= 3; ++i) s += " '" + FloatToStr(Vector[i]) + "'";
}

// ---------------------------------------------------------------- sensors

TSensor::TSensor(TObject* Owner) : TZQ3dOrientedPoint(Owner) { BasicElementType = numerics::etSensor; }

bool TSensor::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "name") {
    SetName(base::UnquoteValue(Value));
    return true;
  }
  if (Key == "comment") {
    comment = base::UnquoteValue(Value);
    return true;
  }
  if (Key == "body") {
    auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
    // Should precede the point key, whose expressions are read in the model of this parent when
    // there is one. Without a multibody owner the parent becomes null.
    SetParent(mbs ? mbs->GetBodyByName(base::UnquoteValue(Value)) : nullptr);
    return true;
  }
  if (Key == "point") {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
      const size_t comma = Value.find(',', start);
      // A trailing comma yields an extra empty item: "1,2,3," splits into four. Only the first
      // three are used, so the form written by SaveSensorLines reads back.
      items.push_back(Value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // With fewer than three items the point keeps its former coordinates, though the key still
    // counts as consumed.
    if (items.size() > 2) {
      TObject* model = fParent && fParent->ElOwner() ? fParent->ElOwner() : ElOwner();
      for (int i = 1; i <= 3; ++i) {
        int err = 0;
        SetPoint(i, expr::ReadExpressionParameter(items[size_t(i - 1)], model, err, true));
        // Each coordinate has its own error code and only a failure is passed on, so a good later
        // coordinate does not hide an earlier error.
        if (err != 0) Err = err;
      }
    }
    return true;
  }
  return false;
}

// Writes the keys without a heading, so that TSensor and TLocalSC can each put their own before
// them. The body is written before the point, the order ReadParameter relies on.
void TSensor::SaveSensorLines(TStringList& Lines) {
  Lines.Add("  name =\"" + Name() + "\";");
  auto* mbs = dynamic_cast<TZQMBSObject*>(ElOwner());
  auto* body = dynamic_cast<TBody*>(fParent);
  const std::string bodyName = mbs ? mbs->GetBodyFullName(body) : (fParent ? fParent->Name() : std::string());
  Lines.Add("  body=\"" + bodyName + "\";");
  Lines.Add("  point=" + fPoint[0] + "," + fPoint[1] + "," + fPoint[2] + ",;");
  if (!comment.empty()) Lines.Add("  comment=\"" + comment + "\";");
}

void TSensor::Save(TStringList& Lines) {
  Lines.Add("with sensor;");
  SaveSensorLines(Lines);
}

TLocalSC::TLocalSC(TObject* Owner) : TSensor(Owner) { BasicElementType = numerics::etLSC; }

bool TLocalSC::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TSensor::ReadParameter(Key, Value, Err)) return true;
  if (Key != "rotation") return false;
  numerics::TDoubleArray values;
  base::ParseRealList(Value, values, ',');
  // Needs six numbers, three pairs of axis and angle in degrees: 3,90,1,0,2,0 is a quarter turn
  // about Z and two zero turns. A shorter list changes nothing. The axes arrive as reals and are
  // rounded to integers.
  if (values.size() > 5) {
    for (size_t k = 0; k < 3; ++k) {
      Axes[k] = int(std::lround(values[2 * k]));
      Angles[k] = values[2 * k + 1];
    }
    CalcOrientation();
  }
  return true;
}

void TLocalSC::Save(TStringList& Lines) {
  Lines.Add("with localsc;");
  SaveSensorLines(Lines);
  std::string s = "  rotation=";
  // Writes the same pairs of axis and angle that ReadParameter takes apart, each value followed by
  // a comma.
  for (size_t k = 0; k < 3; ++k) s += IntToStr(Axes[k]) + "," + FloatToStr(Angles[k]) + ",";
  Lines.Add(s + ";");
}

}  // namespace zq::model
