/*
 * Ties two bodies together at one attachment point each, as the common base of joints and forces.
 * Each point is kept as three expression texts, from which Refresh computes numbers in the frames
 * of the bodies; reading, dragging and SetPoints all store texts through SetAttachmentPoint, which
 * calls it. The body setters keep handles, the external flag and the reference bodies of auto
 * detection in step, so bodies should be changed through them. Body2 may answer with the body that
 * carries an external connection point instead of the stored one, and most checks go by its
 * answer.
 */
#include "model/elements/BiLinkElement.h"

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/ForceElements.h"
#include "model/object/Connections.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

using numerics::TMatrix3;
using numerics::TVector3;

// The body a model text names: "none" none, "External" the external body,
// else the owner's body of that name ("Base0" and "0" the base body).
TBody* BodyByName(TZQCustomObject* Owner, const std::string& Name) {
  // The two reserved words are tested before the owner is asked, so a body of the model with such
  // a name cannot be reached here. Without an owner only the base body can be named.
  if (SameText(Name, "none")) return nullptr;
  if (SameText(Name, "External")) return ExternalBody;
  if (!Owner) return (SameText(Name, "Base0") || Name == "0") ? Base0Body : nullptr;
  if (auto* model = dynamic_cast<TZQMBSObject*>(Owner)) return model->GetBodyByName(Name);
  return dynamic_cast<TBody*>(Owner->GetElementByFullName(numerics::etBody, Name));
}

// The names Save writes; PointKey reads these and several others.
const char* const PointKeys[2][3] = {{"ro1x", "ro1y", "ro1z"}, {"ro2x", "ro2y", "ro2z"}};

// The point (index1 0 or 1, coordinate index2 0..2) a coordinate key names.
bool PointKey(const std::string& Key, int& index1, int& index2) {
  // Empty strings only fill up the second point's rows and are skipped. Plain "x", "y" and "z"
  // mean the first point. "y2" gives index1 = 1 and index2 = 1, which the caller raises to point
  // 2, coordinate 2. The indices are set only when the result is true.
  static const char* const keys[2][3][4] = {{{"ro1x", "x", "x1", "r1x"}, {"ro1y", "y", "y1", "r1y"}, {"ro1z", "z", "z1", "r1z"}},
                                            {{"ro2x", "r2x", "x2", ""}, {"ro2y", "r2y", "y2", ""}, {"ro2z", "r2z", "z2", ""}}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (const char* k : keys[i][j])
        if (*k && Key == k) {
          index1 = i;
          index2 = j;
          return true;
        }
  return false;
}

// The input frame of a body: its input placement; for the base body the
// base frame of the model (Model may be null: the global axes).
void InputFrame(const TBody* Body, const TZQCustomObject* Model, TVector3& Position, TMatrix3& Orientation) {
  // A missing body is treated like the base body.
  if (!Body || Body == Base0Body) {
    Position = Model ? Model->basePosition : TVector3(0.0);
    Orientation = Model ? Model->baseOrientation : TMatrix3(1.0);
    return;
  }
  Position = Body->Position0;
  Orientation = Body->Orientation0;
}

// Point given in the frame of reference body From (the model's base frame
// for "Base0"), in the input frame of body To.
TVector3 ChangeFrame(const TVector3& Point, const TBody* From, const TBody* To, const TZQCustomObject* Model) {
  TVector3 p, q;
  TMatrix3 a, b;
  InputFrame(From, Model, p, a);
  // The target gets no model, so a point moved to the base body comes out in global axes, while
  // one coming from it is read in the model's base frame.
  InputFrame(To, nullptr, q, b);
  // With From at (1, 0, 0), To at (0, 2, 0), neither turned, the point (0, 0, 1) is (1, 0, 1)
  // globally and (1, -2, 1) in To.
  const TVector3 global = p + a * Point;
  return b.T_mul(global - q);
}

}  // namespace

TBiLinkElement::TBiLinkElement(TObject* Owner) : TVisualElement(Owner) {
  // Goes through the setters so that both body handles start at -2, the code for no body, and the
  // external flag fits the owner.
  SetBody1(nullptr);
  SetBody2(nullptr);
}

// The connections of the owner model that tie this element outside its
// model go with it; a connection parked here goes with StoreConnection.
TBiLinkElement::~TBiLinkElement() {
  // Runs backwards so that a deletion does not shift the entries still to be visited.
  if (TZQMBSObject* model = MBSOwner())
    for (int i = model->ConnList.Count() - 1; i >= 0; --i)
      if (auto* c = dynamic_cast<TConnection*>(model->ConnList[i]); c && c->Element() == this) model->ConnList.Delete(i);
}

int32_t TBiLinkElement::BodyHandle(const TBody* Body) {
  // Null has its own code, apart from -1 for the external body and 0 for the base body.
  if (!Body) return -2;
  if (Body == Base0Body) return 0;
  if (Body == ExternalBody) return -1;
  return Body->Handle();
}

bool TBiLinkElement::IsLocalBody(const TBody* Body) const {
  // The base body is local to every model; any other body must have the same owner as this
  // element, and an element without owner has no other local body.
  return Body && (Body == Base0Body || (ElOwner() && Body->ElOwner() == ElOwner()));
}

bool TBiLinkElement::ComputeExternalEl() const {
  if (!ElOwner()) return false;
  // The order of the tests decides. Two local bodies are never external; after that a missing or
  // external body 2 makes the element external, so a new element with an owner counts as external
  // until it gets its bodies. A joint between real bodies is external when the main model has a
  // negative number for either one; other elements are not.
  if (IsLocalBody(fbody1) && IsLocalBody(fbody2)) return false;
  if (!fbody2 || fbody2 == ExternalBody) return true;
  if (IsJointElement() && fbody1) {
    auto* main = dynamic_cast<TZQMBSObject*>(GetMainOwner());
    if (!main) return false;
    return main->GetBodyLocalNumber(fbody1) < 0 || main->GetBodyLocalNumber(fbody2) < 0;
  }
  return false;
}

// Computed on each call rather than read from fExternalEl, because the answer also depends on
// owners, which can change without a body setter being called.
bool TBiLinkElement::ExternalEl() const { return ComputeExternalEl(); }

void TBiLinkElement::SetExternalEl(bool Value) {
  // Only true acts; an element stops being external by getting another body 2.
  if (Value) SetBody2(ExternalBody);
}

// The carrier of the connection point stands in for body 2 only when the stored body is neither
// null nor the base body, belongs to another owner and the element is external. A joint also needs
// program mode 2. If the point's parent is no body, the stored one is returned.
TBody* TBiLinkElement::Body2() const {
  // The element's own connection point is asked before the body is: a
  // step asks every joint for its body, and the body's record need not be
  // read for an element connected to nothing outside.
  if (ElOwner() && fbody2 && fbody2 != Base0Body && fExtConnectionPoint && fbody2->ElOwner() != ElOwner() &&
      ExternalEl() && (!IsJointElement() || (Connected() && base::ProgramMode == 2)))
    if (auto* carrier = dynamic_cast<TBody*>(fExtConnectionPoint->fParent)) return carrier;
  return fbody2;
}

void TBiLinkElement::SetBody1(TBody* Value) {
  // Both tests must run before fbody1 changes: a reference body that was the old body 1 follows to
  // the new one, and one chosen otherwise stays. Reference 2 is tested too, as it also starts out
  // as body 1.
  if (fAutoDetection && fAutoDetectionRefBody1 == fbody1) SetAutoDetectionRefBody1(Value);
  if (fAutoDetection && fAutoDetectionRefBody2 == fbody1) SetAutoDetectionRefBody2(Value);
  fbody1 = Value;
  Body1Handle = BodyHandle(Value);
  fExternalEl = ComputeExternalEl();
  // A new body can make a listed element external or end that, so look-ups by that type must be
  // renewed.
  if (ListedCount > 0) ElementListsChanged(numerics::etExternal);
}

void TBiLinkElement::SetBody2(TBody* Value) {
  fbody2 = Value;
  Body2Handle = BodyHandle(Value);
  // Needs fbody2 already set, because Body2 starts from it: the reference follows only when the
  // new body is really the one in use, not replaced by a carrier.
  if (fAutoDetection && Value != ExternalBody && Value == Body2()) SetAutoDetectionRefBody2(Value);
  fExternalEl = ComputeExternalEl();
  if (ListedCount > 0) ElementListsChanged(numerics::etExternal);
}

void TBiLinkElement::SetAutoDetectionRefBody1(TBody* Value) {
  fAutoDetectionRefBody1 = Value;
  // Unlike BodyHandle this has no special codes: null gives -1 and any body its own handle.
  BodyRef1Handle = Value ? Value->Handle() : -1;
}

void TBiLinkElement::SetAutoDetectionRefBody2(TBody* Value) {
  // The external body has no frame to refer to and is refused, leaving the reference as it was.
  // The second test lets null through even while ExternalBody itself is null.
  if (Value == ExternalBody && Value) return;
  fAutoDetectionRefBody2 = Value;
  BodyRef2Handle = Value ? Value->Handle() : -1;
}

int TBiLinkElement::ConnectedToBody(const TBody* aBody) const {
  // Without this test null would match an empty end. An element with both ends on one body answers
  // 1.
  if (!aBody) return 0;
  if (aBody == fbody1) return 1;
  if (aBody == Body2()) return 2;
  return 0;
}

bool TBiLinkElement::Complete() {
  TBody* b2 = Body2();
  // Stricter than Connected, which accepts any stored connection point and does not ask whether
  // the two bodies differ.
  return fbody1 && b2 && fbody1 != b2 && b2 != ExternalBody;
}

bool TBiLinkElement::Connected() const {
  if (fExtConnectionPoint) return true;
  return fbody1 && fbody2 && fbody2 != ExternalBody;
}

void TBiLinkElement::SetSelected(bool Value) {
  // OnSelect fires only when the state goes from off to on; selecting twice or deselecting is
  // silent.
  if (Value == fSelected) return;
  fSelected = Value;
  if (Value && OnSelect) OnSelect(this);
}

numerics::TElementType TBiLinkElement::GlobalElementType() const {
  // The first class that matches decides, so a joint is recognised only after all the force
  // classes have been ruled out.
  if (dynamic_cast<const TSTrq*>(this)) return numerics::etSTrq;
  if (dynamic_cast<const TBFrc*>(this)) return numerics::etBFrc;
  if (dynamic_cast<const TAFrc*>(this)) return numerics::etAFrc;
  if (dynamic_cast<const TLFrc*>(this)) return numerics::etLFrc;
  if (dynamic_cast<const TContFrc*>(this)) return numerics::etCFrc;
  if (dynamic_cast<const TSpecialFrc*>(this)) return numerics::etSFrc;
  if (IsJointElement()) return numerics::etJoint;
  return numerics::etNoType;
}

// ---------------------------------------------------------------- points

std::string TBiLinkElement::GetAttachmentPoint(int index1, int index2) const {
  if (index1 < 1 || index1 > 2 || index2 < 1 || index2 > 3) return {};
  return fAttachmentPoints[size_t(index1 - 1)][size_t(index2 - 1)];
}

void TBiLinkElement::SetAttachmentPoint(int index1, int index2, const std::string& Value) {
  // Indices count from 1 here and from 0 in the arrays. One outside the range is ignored, and the
  // getter answers it with an empty text.
  if (index1 < 1 || index1 > 2 || index2 < 1 || index2 > 3) return;
  fAttachmentPoints[size_t(index1 - 1)][size_t(index2 - 1)] = Value;
  Refresh();
}

void TBiLinkElement::SetPoints(int Index, const TVector3& Value) {
  // Numbers are stored as text, since Refresh recomputes the numeric points from the texts and
  // would overwrite a value written there directly.
  for (int c = 1; c <= 3; ++c) SetAttachmentPoint(Index, c, FloatToStr(Value._[c]));
}

TVector3 TBiLinkElement::GetPoints(int Index) const {
  if (Index == 1) return nAttachmentPoints[0];
  // A connection point supplies the second point itself, unless auto detection is on.
  if (Index == 2 && fExtConnectionPoint && !fAutoDetection) return fExtConnectionPoint->NumericValue;
  return Index == 2 ? nAttachmentPoints[1] : TVector3(0.0);
}

TVector3 TBiLinkElement::GetgPoints(int Index) const {
  // A zero vector also stands for a missing or external body, so it does not prove that the point
  // lies at the origin.
  if (Index == 1) return fbody1 ? fbody1->PointToSC0(GetPoints(1)) : TVector3(0.0);
  TBody* b2 = Body2();
  if (Index == 2 && b2 && b2 != ExternalBody) return b2->PointToSC0(GetPoints(2));
  return TVector3(0.0);
}

// Both indices count from 0 and are not checked: callers keep to 0..1 and 0..2. Without an owner
// the text is evaluated with no identifiers.
double TBiLinkElement::EvaluatePoint(int index1, int index2) const {
  return GetExpressionValue(ElOwner() ? ElOwner()->IdentifierList.get() : nullptr,
                            fAttachmentPoints[size_t(index1)][size_t(index2)]);
}

void TBiLinkElement::Refresh() {
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c) nAttachmentPoints[size_t(i)]._[c + 1] = EvaluatePoint(i, c);
  // A point on "Base0" is given in the base frame of the element's model.
  TZQCustomObject* model = ElOwner();
  // With the base at (0, 0, 1) and not turned, the point (1, 0, 0) becomes (1, 0, 1).
  auto toBaseFrame = [model](TVector3& Point) { Point = model->basePosition + model->baseOrientation * Point; };
  if (model && fbody1 && fbody1 == Base0Body) toBaseFrame(nAttachmentPoints[0]);
  TBody* b2 = Body2();
  // Without auto detection, or while a body is missing, the work ends here. Otherwise point 2 is
  // not moved at this place, because its text refers to the reference body and ChangeFrame handles
  // the base frame itself.
  if (!fAutoDetection || !fbody1 || !b2) {
    if (model && b2 && b2 == Base0Body) toBaseFrame(nAttachmentPoints[1]);
    return;
  }
  // Missing reference bodies become body 1 before the conversions below use them.
  if (!fAutoDetectionRefBody1) SetAutoDetectionRefBody1(fbody1);
  if (!fAutoDetectionRefBody2) SetAutoDetectionRefBody2(fbody1);
  if (base::ProgramMode == 1) {
    if (fAutoDetectionRefBody1 != fbody1)
      nAttachmentPoints[0] = ChangeFrame(nAttachmentPoints[0], fAutoDetectionRefBody1, fbody1, model);
    // An external body 2 has no usable frame yet, so its point is expressed in the frame of body
    // 1.
    if (fAutoDetectionRefBody2 != b2)
      nAttachmentPoints[1] =
          ChangeFrame(nAttachmentPoints[1], fAutoDetectionRefBody2, b2 == ExternalBody ? fbody1 : b2, model);
  } else if (base::ProgramMode == 2 && GetPointFromSimulation) {
    nAttachmentPoints[0] = GetPointFromSimulation(1);
    nAttachmentPoints[1] = GetPointFromSimulation(2);
  }
}

double TBiLinkElement::NumericLength() {
  TBody* b2 = Body2();
  // -1 means that there is no length; a real one is never negative.
  if (!fbody1 || !b2 || (b2 == ExternalBody && !fAutoDetection)) return -1;
  Refresh();
  TVector3 g1, g2;
  if (!fAutoDetection) {
    g1 = fbody1->PointToSC0(nAttachmentPoints[0]);
    g2 = b2->PointToSC0(nAttachmentPoints[1]);
  } else {
    if (!fAutoDetectionRefBody1) SetAutoDetectionRefBody1(fbody1);
    if (!fAutoDetectionRefBody2) SetAutoDetectionRefBody2(fbody1);
    // Point 2 is evaluated again from its text because Refresh may have moved the stored numbers
    // into the frame of body 2, while the reference body needs them in its own.
    TVector3 p2;
    for (int c = 0; c < 3; ++c) p2._[c + 1] = EvaluatePoint(1, c);
    g1 = fAutoDetectionRefBody1->PointToSC0(nAttachmentPoints[0]);
    g2 = fAutoDetectionRefBody2->PointToSC0(p2);
  }
  return (g2 - g1).abs();
}

void TBiLinkElement::SetAutoDetection(bool Value) {
  if (Value == fAutoDetection) return;
  fAutoDetection = Value;
  // Each real switch, on or off, sets both references back to body 1; a repeated value leaves them
  // alone.
  SetAutoDetectionRefBody1(fbody1);
  SetAutoDetectionRefBody2(fbody1);
  Refresh();
}

// ---------------------------------------------------------------- persistence

bool TBiLinkElement::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TVisualElement::ReadParameter(Key, Value, Err)) return true;
  int index1, index2;
  if (PointKey(Key, index1, index2)) {
    // Checked as an expression of the model (unknown names become its
    // identifiers); a bad text is kept and reported through Err.
    int err = Err;
    const std::string text = expr::ReadExpressionParameter(base::UnquoteValue(Value), ElOwner(), err, false);
    // Without an owner the names cannot be checked against a model, so Err stays as it was.
    if (ElOwner()) Err = err;
    SetAttachmentPoint(index1 + 1, index2 + 1, text);
    return true;
  }
  if (Key == "bd1") {
    SetBody1(BodyByName(ElOwner(), base::UnquoteValue(Value)));
  } else if (Key == "bd2") {
    SetBody2(BodyByName(ElOwner(), base::UnquoteValue(Value)));
  } else if (Key == "bodyref1") {
    SetAutoDetectionRefBody1(BodyByName(ElOwner(), base::UnquoteValue(Value)));
  } else if (Key == "bodyref2") {
    SetAutoDetectionRefBody2(BodyByName(ElOwner(), base::UnquoteValue(Value)));
  } else if (Key == "autodetection") {
    // The presence of the key counts, not its value; Save writes it only while the mode is on. An
    // element that cannot detect its bodies keeps the mode off.
    SetAutoDetection(CanAutoDetection());
    if (fAutoDetection && MBSOwner()) MBSOwner()->fNeedAutoDetection = true;
  } else if (Key == "ext") {
    // Any other value is returned as not handled and changes nothing.
    if (!SameText(Value, "true")) return false;
    SetBody2(ExternalBody);
  } else {
    return false;
  }
  return true;
}

void TBiLinkElement::Save(TStringList& Lines) {
  TVisualElement::Save(Lines);
  // The texts are written, not the numbers, so that expressions survive saving and loading.
  if (MustSavePoints) {
    Lines.Add("    ");
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < 3; ++c) base::WriteStringParameter(Lines, fAttachmentPoints[size_t(i)][size_t(c)], PointKeys[i][c]);
  }
  if (fAutoDetection && SavesAutoDetection()) {
    TZQMBSObject* model = MBSOwner();
    auto name = [model](const TBody* b) {
      if (!b) return std::string();
      // A double quote in a body name would end the quoted value early, hence the single one; a
      // missing body gives an empty name.
      return StringReplaceAll(model ? model->GetBodyFullName(b) : b->Name(), "\"", "'");
    };
    // Must come before the two reference keys: on reading, switching the mode on sets both
    // references to body 1 and would wipe out what they had set.
    Lines.Add("  autodetection=true; ");
    Lines.Add("  bodyref1=\"" + name(fAutoDetectionRefBody1) + "\"; ");
    Lines.Add("  bodyref2=\"" + name(fAutoDetectionRefBody2) + "\"; ");
  }
}

void TBiLinkElement::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TVisualElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TBiLinkElement*>(Source);
  if (!s) return;
  fAttachmentPoints = s->fAttachmentPoints;
  nAttachmentPoints = s->nAttachmentPoints;
  fbody1 = s->fbody1;
  // Takes the body the source really uses, which may be the carrier of its connection point.
  // Bodies are shared with the source, not copied.
  fbody2 = s->Body2();
  Body1Handle = s->Body1Handle;
  Body2Handle = s->Body2Handle;
  SetElementType(s->GetElementType());
  fGoIndex = s->fGoIndex;
  fAutoDetection = s->fAutoDetection;
  SetAutoDetectionRefBody1(s->fAutoDetectionRefBody1);
  SetAutoDetectionRefBody2(s->fAutoDetectionRefBody2);
  // Set after the two calls above, which derive the handles from the bodies, so that the source's
  // stored handles win.
  BodyRef1Handle = s->BodyRef1Handle;
  BodyRef2Handle = s->BodyRef2Handle;
  // Computed anew, since this element may have another owner than the source and the answer
  // depends on it.
  fExternalEl = ComputeExternalEl();
  if (ListedCount > 0) ElementListsChanged(numerics::etExternal);
}

int32_t TBiLinkElement::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  // The texts are changed in place, without SetAttachmentPoint and so without a Refresh for each
  // of them.
  for (auto& point : fAttachmentPoints)
    for (auto& text : point) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  // The external connection point is renamed when it lies in the same model.
  if (fExtConnectionPoint && ElOwner() && fExtConnectionPoint->ElOwner() == ElOwner())
    for (int c = 1; c <= 3; ++c) {
      std::string text = fExtConnectionPoint->GetPoint(c);
      const int32_t k = expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
      n += k;
      // Written back only when the text really differs; the replacements are counted either way. A
      // point of another model is left alone, as its identifiers are not the ones being renamed.
      if (k > 0 && text != fExtConnectionPoint->GetPoint(c)) fExtConnectionPoint->SetPoint(c, text);
    }
  return n;
}

void TBiLinkElement::GetSimulationRefreshList(TStringList& List) {
  // Constant coordinates get their number at once, and the others are listed with the address of
  // their slot in nAttachmentPoints. The element must therefore live as long as the list is used.
  if (!ElOwner()) return;
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c)
      AddToSimulationRefreshStringList(List, fAttachmentPoints[size_t(i)][size_t(c)], &nAttachmentPoints[size_t(i)]._[c + 1]);
}

void TBiLinkElement::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TVisualElement::Verify(Lists, elName, Element);
  auto add = [&](int N) {
    Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(N), Element);
  };
  if (NeedsTwoBodies()) {
    TBody* b2 = Body2();
    // Equality is tested only when body 1 exists, so two missing bodies give the two messages for
    // missing bodies and not the one for equal bodies.
    if (!fbody1)
      add(242);
    else if (fbody1 == b2)
      add(244);
    if (!b2) add(243);
  }
  if (fAutoDetection && !CanAutoDetection()) add(897);
}

// ---------------------------------------------------------------- placement

void TBiLinkElement::AddDragHints(TStringList& hList) {
  hList.Add(base::LocalisedStrings(30002));
  hList.Add(base::LocalisedStrings(30003));
}

namespace {

// A picked point stands for its parent body; null when it has none.
TObject* PickedObject(TObject* Element) {
  if (auto* point = dynamic_cast<TZQ3DPoint*>(Element)) return dynamic_cast<TBody*>(point->fParent);
  return Element;
}

}  // namespace

bool TBiLinkElement::AcceptElement(TObject* Element, std::string& aMessage) {
  aMessage.clear();
  TObject* picked = PickedObject(Element);
  if (!picked) return false;
  const bool grid = dynamic_cast<TGrid*>(picked) != nullptr;
  auto* body = dynamic_cast<TBody*>(picked);
  if (EventsCount == 0) return grid || body;
  // EventsCount is the number of picks already made. The first takes any body or the grid; the
  // second must differ from body 1, and as the grid stands for the base body it is refused when
  // body 1 is that body. Only this refusal leaves a message.
  if (EventsCount == 1) {
    if ((body && body != fbody1) || (grid && fbody1 != Base0Body)) return true;
    aMessage = base::LocalisedStrings(244);
    return false;
  }
  return false;
}

TZQDragEvents TBiLinkElement::DragEvent(const TVector3& Position, TObject* Element, TObject* Point,
                                        const std::string&) {
  if (auto* p = dynamic_cast<TZQ3DPoint*>(Element)) {
    // A point picked directly serves as the point, and its parent takes its place as the element.
    Point = p;
    Element = p->fParent;
  }
  if (EventsCount > 1) return hdeSkip;
  auto* point = dynamic_cast<TZQ3DPoint*>(Point);
  // The identifiers the point's expressions use come along from its model.
  if (point && ElOwner()) {
    // Must happen before the coordinates are stored below, because storing evaluates them and
    // needs these identifiers in the model.
    TZQCustomObject* from = point->ElOwner();
    for (int c = 1; c <= 3; ++c)
      ElOwner()->AppendIdentsFromExpression(point->GetPoint(c), from ? from->IdentifierList.get() : nullptr);
  }
  auto* body = dynamic_cast<TBody*>(Element);
  // A pick that is no body, such as the grid, attaches to the base body.
  TBody* picked = body ? body : Base0Body;
  // Step 1 fills body 1 and its point and asks for more; step 2 fills body 2 and ends the drag.
  // The body is set before its coordinates, since the Refresh they trigger depends on it.
  const int step = EventsCount + 1;
  TZQDragEvents result;
  if (step == 1) {
    SetBody1(picked);
    result = hdeContinue;
  } else {
    SetBody2(picked);
    result = hdeDrop;
  }
  ++EventsCount;
  ElementPoint = Position;
  // A picked point passes on its expressions, so the attachment keeps its parameters; a free
  // position is stored as plain numbers.
  for (int c = 1; c <= 3; ++c)
    SetAttachmentPoint(step, c, point ? point->GetPoint(c) : FloatToStrGeneral(Position._[c], 10));
  return result;
}

}  // namespace zq::model
