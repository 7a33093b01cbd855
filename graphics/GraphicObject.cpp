/*
 * Implements the graphic object, a list of elements with one placement, whose texts are evaluated
 * with the owner's identifiers. An element of kind GO holds only an index into the owner's object
 * list; IncludedObject resolves it through the OwnerGraphicObjectAt hook, so inertia, vertex
 * walks, copies and material changes recurse into other objects of the same owner. Reading fills
 * the elements and cuts forward references, and Refresh then evaluates the placement and rebuilds
 * element data. The install functions must run before the model layer asks for pictures, because
 * it reaches this code through function hooks.
 */
#include "graphics/GraphicObject.h"
#include "model/object/SideFileReport.h"
#include "graphics/OldGraphicText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/ReadWriteElement.h"
#include "base/WriteUtil.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "expr/ExpressionText.h"
#include "expr/ParameterReaders.h"
#include "graphics/ContactDataServices.h"
#include "graphics/SpringPictures.h"
#include "graphics/ContactSurface.h"
#include "graphics/CurvePictures.h"
#include "graphics/NonRegularZSurface.h"
#include "model/bodies/Body.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

// Empty until InstallModelGraphicObjects runs. Calling an empty std::function throws, which is why
// the users of this hook test it first and treat an empty one as "no such object".
std::function<TGraphicObject*(model::TZQCustomObject*, int32_t)> OwnerGraphicObjectAt;
std::function<void(model::TZQCustomObject*, int32_t)> OwnerDestroyGO;
std::function<bool(model::TZQCustomObject*)> OwnerIsSymbolic;

namespace {

// Included objects deeper than this are taken as a cycle and left out.
constexpr int MaxIncludeDepth = 64;

// Mass, first moment and tensor about the object's origin in its axes,
// GO-kind elements included.
void AddObjectInertia(const TGraphicObject& G, double& Mass, TVector3& Moment, TMatrix3& Inert, int Depth);

// The included object's mass properties placed by the element's position
// and orientation, added as mass, first moment and tensor about the origin.
void AddIncludedInertia(const TGraphicObject& Included, const TGraphicElement& E, double& Mass, TVector3& Moment,
                        TMatrix3& Inert, int Depth) {
  // The included object is summed into fresh totals rather than the caller's, since its sums are
  // about its own origin and have to be moved before they can be added.
  double m = 0;
  TVector3 first(0.0);
  TMatrix3 J(0.0);
  AddObjectInertia(Included, m, first, J, Depth + 1);
  // Nothing to place, and the next step divides by the mass.
  if (m == 0) return;
  // The included object's own placement, then the element's.
  TVector3 c = first * (1 / m);
  // With ct the cross-product matrix of c, ct*ct equals -(|c|²·I - c·cᵀ). Adding m*ct*ct therefore
  // takes the parallel-axis part away, which turns a tensor about the origin into one about the
  // centre of mass; subtracting the same expression puts that part back.
  const TMatrix3 ct = numerics::VectorTilda(c);
  TMatrix3 Jc = J.add(ct.mul(ct).mul(m));
  // Two rotations are chained: the included object's own orientation acts first, then the
  // element's. The centre of mass goes the same way in the next line, so both must use the same
  // order.
  const TMatrix3 A = E.Orientation().mul(Included.GetgoOrientation());
  c = E.FromGEToGo(Included.GetgoPosition().add(Included.GetgoOrientation().mul(c)));
  Jc = A.mul(Jc).mul_T(A);
  // The same parallel-axis step, now about the including object's origin. For m = 2 and c = (3, 0,
  // 0), nt*nt*m is diag(0, -18, -18), so subtracting it adds 18 to the second and third diagonal
  // terms.
  const TMatrix3 nt = numerics::VectorTilda(c);
  Mass += m;
  Moment = Moment + c * m;
  Inert = Inert.add(Jc.sub(nt.mul(nt).mul(m)));
}

// The results are sums to be added to, not final values: Moment is mass times centre, and dividing
// it by the mass is left to the caller. An element whose included object can't be resolved adds
// nothing.
void AddObjectInertia(const TGraphicObject& G, double& Mass, TVector3& Moment, TMatrix3& Inert, int Depth) {
  // IncludedObject refuses only a direct self-reference, so a longer cycle, such as A including B
  // including A, ends here.
  if (Depth > MaxIncludeDepth) return;
  for (TGraphicElement* E : G.GEList) {
    if (E->GrElementType() == TGrElementKind::GO) {
      if (TGraphicObject* inc = G.IncludedObject(*E)) AddIncludedInertia(*inc, *E, Mass, Moment, Inert, Depth);
    } else {
      E->AddInertia(Mass, Moment, Inert);
    }
  }
}

// Calls Visit(vertex in the object's parent frame) for every vertex of the
// walk: hidden elements of 100 or more vertices are left out, GO-kind
// elements give the vertices of their included objects. Visit returns false
// to stop; the result is false when it stopped.
using TVertexVisitor = std::function<bool(const TVector3&)>;

bool WalkVertices(const TGraphicObject& G, const TVertexVisitor& Visit, int Depth) {
  // Too deep counts as "nothing here", not as "stopped", so the walk goes on with the remaining
  // elements of the outer objects.
  if (Depth > MaxIncludeDepth) return true;
  const TVector3 p = G.GetgoPosition();
  const TMatrix3 A = G.GetgoOrientation();
  for (TGraphicElement* E : G.GEList) {
    if (E->GrElementType() == TGrElementKind::GO) {
      TGraphicObject* inc = G.IncludedObject(*E);
      if (!inc) continue;
      // The inner walk gives vertices in the included object's parent frame, which is the frame of
      // element E. The wrapper moves them through E's placement and then this object's, so Visit
      // sees one frame whatever the nesting.
      const bool go = WalkVertices(
          *inc, [&](const TVector3& v) { return Visit(p.add(A.mul(E->FromGEToGo(v)))); }, Depth + 1);
      // Passes a stop from an inner object up through all levels; without it the outer loop would
      // continue with its next element after Visit had asked to end.
      if (!go) return false;
      continue;
    }
    const int n = E->VertexCount();
    if (E->Hide && n >= 100) continue;
    for (int i = 1; i <= n; ++i)
      if (!Visit(p.add(A.mul(E->GetVertex(i))))) return false;
  }
  return true;
}

// The three expressions of a legacy shift "x, y, z", split at the commas
// outside brackets.
std::vector<std::string> SplitTopLevel(const std::string& Text) {
  // Example: "a, max(b,c), 0" gives "a", "max(b,c)" and "0", since the comma inside the brackets
  // is met at depth 1. Items are trimmed, and an empty text still gives one empty item, so callers
  // have to check the count.
  std::vector<std::string> items;
  std::string cur;
  int depth = 0;
  for (char c : Text) {
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      items.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  items.push_back(Trim(cur));
  return items;
}

}  // namespace

// ---------------------------------------------------------------- hooks

void InstallModelGraphicObjects() {
  // Model objects read "with go;" records into this class and find their
  // pictures by index in their graphic object list.
  model::GraphicObjectRecordClass = TGraphicObject::StaticClass();
  InstallContactSurfaceRecords();
  InstallContactDataServices();
  InstallRailWheelPictureServices();
  InstallSpringPictures();
  // An index without an object, or one whose object is of another class, gives null through the
  // dynamic_cast, as does a null owner.
  OwnerGraphicObjectAt = [](model::TZQCustomObject* Owner, int32_t Index) -> TGraphicObject* {
    return Owner ? dynamic_cast<TGraphicObject*>(Owner->GOList.GetItem(Index)) : nullptr;
  };
  // The "images" block of older model texts is read in the older line form.
  model::ReadGraphicElementsFromText = [](model::TZQCustomObject& Owner, model::TGrObList& List,
                                          base::TTextLines& Lines, int& LineIndex) {
    // Read aside, the objects are still named by their place in the
    // model's list.
    const int32_t base = &List == &Owner.GOList ? 0 : Owner.GOList.Count();
    return ReadGraphicElementsFromText(&Owner, List, Lines, LineIndex, base);
  };
  InstallGraphicObjectHooks();
  InstallCurvePictures();
}

// The hooks set here look up OwnerGraphicObjectAt when they are called, not when they are
// installed, so it may be set before or after this function. Each one has its own answer for a
// missing picture, which its caller has to know.
void InstallGraphicObjectHooks() {
  // Z-parametric elements need the symbolic equations of the main model.
  OwnerIsSymbolic = [](model::TZQCustomObject* Owner) {
    auto* main = Owner ? dynamic_cast<model::TZQMBSObject*>(Owner->GetMainOwner()) : nullptr;
    return main && main->EquationSymbolic;
  };
  model::OwnerPictureInertia = [](model::TZQCustomObject* Owner, int32_t Index, double& m, TVector3& c,
                                  TMatrix3& J) {
    TGraphicObject* go = OwnerGraphicObjectAt ? OwnerGraphicObjectAt(Owner, Index) : nullptr;
    // The three outputs are left untouched when there is no picture, so they may be used only
    // after a true result.
    if (!go) return false;
    go->CalcInertia(m, c, J);
    return true;
  };
  model::OwnerPictureSphere = [](model::TZQCustomObject* Owner, int32_t Index, double& Radius, TVector3& Center) {
    TGraphicObject* go = OwnerGraphicObjectAt ? OwnerGraphicObjectAt(Owner, Index) : nullptr;
    return go && go->GetSphere(Radius, Center);
  };
  model::OwnerPictureNearestPoint = [](model::TZQCustomObject* Owner, int32_t Index, const TVector3& Point) {
    TGraphicObject* go = OwnerGraphicObjectAt ? OwnerGraphicObjectAt(Owner, Index) : nullptr;
    // With no picture the answer is a point very far away, so a caller comparing distances will
    // not choose it. The object's own search starts from the same far point.
    return go ? go->GetNearestPoint(Point) : TVector3(1e20, 1e20, 1e20);
  };
  model::OwnerPictureContactCheck = [](model::TZQCustomObject* Owner, int32_t Index, int ContactType,
                                       TStringList* Lists, const std::string& Name) {
    TGraphicObject* go = OwnerGraphicObjectAt ? OwnerGraphicObjectAt(Owner, Index) : nullptr;
    // A missing picture passes the check: there is nothing to object to, and reporting its absence
    // is not done here.
    return !go || go->IsSuitableForContact(ContactType, Lists, Name);
  };
}

// ---------------------------------------------------------------- TGraphicObject

bool TGraphicObject::WidenGabarites(TVector3& MinGab, TVector3& MaxGab) {
  // CalcGabarites starts from an inverted box (lower bound 1e300, upper -1e300). If every axis is
  // still inverted, no element gave an extent, and the caller's box is left as it was with a false
  // result.
  TVector3 lo, hi;
  CalcGabarites(lo, hi);
  bool any = false;
  for (int i = 1; i <= 3; ++i)
    if (lo[i] <= hi[i]) any = true;
  if (!any) return false;
  for (int i = 1; i <= 3; ++i) {
    if (lo[i] < MinGab[i]) MinGab[i] = lo[i];
    if (hi[i] > MaxGab[i]) MaxGab[i] = hi[i];
  }
  return true;
}

void TGEList::Notify(TObject* Item, TListNotification Action) {
  if (auto* E = dynamic_cast<TGraphicElement*>(Item)) {
    // An element moved between lists may already belong to the new one when the old list reports
    // its removal. The back pointer is cleared only if it still names this list's holder, so the
    // new owner is not wiped out.
    if (Action == lnAdded) E->FGrObjectOwner = fHolder;
    else if (Action == lnExtracted && E->FGrObjectOwner == fHolder) E->FGrObjectOwner = nullptr;
  }
  numerics::TOOListOf<TGraphicElement>::Notify(Item, Action);
}

TGraphicObject::TGraphicObject(TObject* Owner) : model::TModelGraphicObject(Owner) {
  CanCopy = true;
  BasicElementType = numerics::etGO;
  ComponentFileExt = "img";
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("ge", TGraphicElement::StaticClass());
  sPosition = std::make_unique<model::TSymbolicPosition>(ElOwner());
  // The present number of objects is the place this one takes if it is appended next. Code that
  // puts it elsewhere in the list has to set IndexInList itself, since inclusion checks and the
  // contact surface search rely on it.
  if (ElOwner()) IndexInList = model::OwnerGraphicObjectCount ? model::OwnerGraphicObjectCount(ElOwner()) : 0;
  // The setters are called with the fields' own texts so that the numeric values beside them are
  // evaluated once, now that the owner is known.
  SetgoLength(fGOLength);
  SetStretchTop(fStretchTop);
  SetStretchBottom(fStretchBottom);
  fContNonRegularZSurfaceData = std::make_unique<TContNonRegularZSurfaceData>(this);
}

TGraphicObject::~TGraphicObject() {
  // The surface data was created with a pointer to this object, so it is released first, while the
  // elements and the placement still exist.
  fContNonRegularZSurfaceData.reset();
  GEList.Clear();
  sPosition.reset();
  if (IndexInList >= 0 && ElOwner() && OwnerDestroyGO) OwnerDestroyGO(ElOwner(), IndexInList);
}

int TGraphicObject::goAxesCount() const {
  int n = 0;
  for (int i = 1; i <= 3; ++i)
    if (sPosition->Axes[i] > 0) ++n;
  return n;
}

namespace {
// Evaluates the text against the owner's identifiers; without an owner a null identifier list is
// passed on.
double OwnerValue(model::TZQCustomObject* Owner, const std::string& Text) {
  return model::GetExpressionValue(Owner ? Owner->IdentifierList.get() : nullptr, Text);
}
}  // namespace

// Text and number are kept as a pair: the text is what gets saved and renamed, the number is what
// it evaluated to at this moment. A later change of an identifier shows in the number only after
// another set or a Refresh that evaluates it.
void TGraphicObject::SetgoLength(const std::string& Text) {
  fGOLength = Text;
  nGoLength = OwnerValue(ElOwner(), Text);
}

void TGraphicObject::SetStretchTop(const std::string& Text) {
  fStretchTop = Text;
  nStretchTop = OwnerValue(ElOwner(), Text);
}

void TGraphicObject::SetStretchBottom(const std::string& Text) {
  fStretchBottom = Text;
  nStretchBottom = OwnerValue(ElOwner(), Text);
}

void TGraphicObject::SetWired(bool Value) {
  FWired = Value;
  // An element's own wired flag outlives the object's: switching the object back to solid leaves
  // those elements wired that were marked so themselves.
  for (TGraphicElement* E : GEList) E->SetWired(Value || E->fWired);
}

void TGraphicObject::SetGOLineWidth(int32_t Value) {
  for (TGraphicElement* E : GEList) E->LineWidth = Value;
}

void TGraphicObject::SetDepthTest(bool Value) {
  for (TGraphicElement* E : GEList) E->lDepthTest = Value;
}

void TGraphicObject::SetForcedModified() {
  for (TGraphicElement* E : GEList) E->SetModified(true);
}

bool TGraphicObject::CanAutoCalcInertia() const {
  for (TGraphicElement* E : GEList)
    if (E->Density > 0) return true;
  return false;
}

// The one place where an element's index becomes an object. Index -1 marks a cut reference and
// gives null, as does an object that names itself. Callers must accept null and must limit their
// depth, since cycles through a second object are not detected here.
TGraphicObject* TGraphicObject::IncludedObject(const TGraphicElement& E) const {
  const auto* r = std::get_if<IGORec>(&E.inpelem);
  if (E.GrElementType() != TGrElementKind::GO || !r || r->Index < 0 || !OwnerGraphicObjectAt) return nullptr;
  TGraphicObject* go = OwnerGraphicObjectAt(ElOwner(), r->Index);
  return go == this ? nullptr : go;
}

bool TGraphicObject::ASCObjectsExist() const {
  for (TGraphicElement* E : GEList)
    if (E->GrElementType() == TGrElementKind::ASC) return true;
  return false;
}

bool TGraphicObject::CanBeShapeOfPlate() const {
  // An object without elements also gives true, as no element contradicts it.
  for (TGraphicElement* E : GEList)
    if (E->GrElementType() != TGrElementKind::POLYGON) return false;
  return true;
}

// ---------------------------------------------------------------- record

void TGraphicObject::ReadLegacyRotation(const std::string& Rest, const std::string& Value, int32_t& Err) {
  const double angle = base::ReadRealValue(Value, Err);
  // The letter's place in "xyz" gives the axis number: for the key "gorotationz" Rest is "z",
  // found at 2, so axis 3 is stored. An empty or unknown rest stores nothing and sets no error
  // beyond one from reading the number.
  const size_t at = Rest.empty() ? std::string::npos : std::string("xyz").find(Rest);
  const int used = goAxesCount();
  if (at == std::string::npos || used >= 3) return;
  // Legacy rotations carry no slot number, so each takes the next free slot in the order of the
  // text. This relies on the slots being cleared before reading, as ReadClassParameters does, and
  // on there being at most three.
  sPosition->Axes[used + 1] = int32_t(at) + 1;
  sPosition->Angles[used + 1] = FloatToStrGeneral(angle, 10);
}

// The base class and the placement get the key first; only keys they decline are matched here.
// True means the key was recognised, even when its value was faulty, and the fault is told through
// Err alone.
bool TGraphicObject::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (model::TBasicElement::ReadParameter(Key, Value, Err)) return true;
  if (sPosition->ReadParameter(Key, Value, Err)) return true;
  auto expression = [&](void (TGraphicObject::*Set)(const std::string&)) {
    int err = 0;
    const std::string text = expr::ReadExpressionParameter(Value, ElOwner(), err, true);
    // Err is written only on failure, so that a good expression doesn't erase an earlier error.
    // The text is stored in either case.
    if (err) Err = err;
    (this->*Set)(text);
    return true;
  };
  if (Key == "goforbilink") {
    goForBiLink = Value == "true";
    return true;
  }
  if (Key == "filename") {
    PartFileName = base::UnquoteValue(Value);
    return true;
  }
  if (Key == "length") return expression(&TGraphicObject::SetgoLength);
  if (Key == "strtop") return expression(&TGraphicObject::SetStretchTop);
  if (Key == "strbottom") return expression(&TGraphicObject::SetStretchBottom);
  if (Key == "usecontactmaterial") {
    fUseContactMaterial = Value == "true";
    return true;
  }
  if (Key == "contactmaterial") {
    fContactMaterial = Value;
    return true;
  }
  if (Key == "goshift1" || Key == "goshift2") {
    // Splitting at top level lets a coordinate be an expression with commas in its brackets. Fewer
    // than three items is an error, and further items are ignored.
    const std::vector<std::string> items = SplitTopLevel(Value);
    if (items.size() < 3) {
      Err = 1;
      return true;
    }
    for (int i = 1; i <= 3; ++i) {
      int err = 0;
      const std::string text = expr::ReadExpressionParameter(items[size_t(i - 1)], ElOwner(), err, true);
      if (err) Err = err;
      (Key == "goshift1" ? sPosition->ro1 : sPosition->ro2)[i] = text;
    }
    return true;
  }
  // The longer key must be tested first: "gorotationx" also starts with "gorot", and that branch
  // would look for "ationx" among the axes, store nothing and mark the record as using the older
  // order.
  if (Key.compare(0, 10, "gorotation") == 0) {
    ReadLegacyRotation(Key.substr(10), Value, Err);
    return true;
  }
  if (Key.compare(0, 5, "gorot") == 0) {
    ReadLegacyRotation(Key.substr(5), Value, Err);
    // Marks the rotation order as the older one. Refresh reverses the slots once and sets the flag
    // back.
    goNewPosType = false;
    return true;
  }
  return false;
}

int TGraphicObject::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // Clears the rotations of an earlier state, so that legacy keys fill the slots from the first
  // and a record without rotations ends up with none.
  for (int i = 1; i <= 3; ++i) {
    sPosition->Axes[i] = 0;
    sPosition->Angles[i] = "0";
  }
  const int result = model::TVisualElement::ReadClassParameters(Reader, S);
  // Has to follow the reading, because only then are the elements and their indices there.
  CutForwardReferences();
  return result;
}

void TGraphicObject::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* E = dynamic_cast<TGraphicElement*>(Element);
  if (!E) {
    // Clearing the caller's pointer tells it that the variable was not taken over. An accepted
    // element is added to the list, where Notify sets its back pointer.
    Element = nullptr;
    return;
  }
  GEList.Add(E);
}

// Drops blank lines and lines starting with '$', then the record's opening "with go;" if it comes
// next. Letter case and blanks don't matter, so "With  GO ;" is removed too. Any other line is
// left for the parser.
void TGraphicObject::OnStartRead(base::TReadUtil& Reader) {
  while (Reader.Lines->Count() > 0) {
    const std::string first = LowerCase(Trim(std::string(Reader.Lines->View(0))));
    if (!first.empty() && first[0] != '$') {
      if (base::RemoveBlanks(first) == "withgo;") Reader.RemoveFirstLine();
      break;
    }
    Reader.RemoveFirstLine();
  }
}

void TGraphicObject::Save(TStringList& Lines) { SaveEx(Lines, false); }

void TGraphicObject::SaveEx(TStringList& Lines, bool TextASC) {
  Lines.Add("with go;");
  // The name is written between double quotes, so a double quote inside it would end it early; it
  // is written as a single quote and is read back that way.
  Lines.Add("  name=\"" + StringReplaceAll(Name(), "\"", "'") + "\";");
  model::TBasicElement::Save(Lines);
  if (!PartFileName.empty()) Lines.Add("  filename=\"" + PartFileName + "\";");
  // The length and stretch texts are written only for an object marked for a bipolar link; for
  // others they are not kept in the text.
  if (goForBiLink) {
    Lines.Add("  goforbilink=true; length=" + fGOLength + ";");
    Lines.Add("  strtop=" + fStretchTop + "; strbottom=" + fStretchBottom + ";");
  }
  if (fUseContactMaterial) Lines.Add("  usecontactmaterial=true;");
  if (!fContactMaterial.empty()) Lines.Add("  contactmaterial=" + fContactMaterial + ";");
  sPosition->Save(Lines);
  for (TGraphicElement* E : GEList) E->SaveEx(Lines, TextASC);
}

bool TGraphicObject::ReadFromFile(const std::string& DirPath) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(DirPath, ec)) return false;
  TStringList lines;
  try {
    lines.LoadFromFile(DirPath);
  } catch (const Exception&) {
    return false;
  }
  // The first line that is neither blank nor a '$' line decides the format: one starting with
  // "with" is the record form, anything else goes to the older line reader. A missing or
  // unreadable file returns before the present elements are touched.
  int first = 0;
  while (first < lines.Count() && (Trim(lines[first]).empty() || Trim(lines[first])[0] == '$')) ++first;
  if (first < lines.Count() && LowerCase(Trim(lines[first])).compare(0, 4, "with") == 0) {
    GEList.Clear();
    return model::TVisualElement::ReadFromFile(DirPath);
  }
  return ReadOlderLineForm(DirPath);
}

bool TGraphicObject::ReadOlderLineForm(const std::string& FileName) {
  // The objects are read aside; the elements of the first become this
  // object's, its name and placement are not taken over.
  model::TGrObList read;
  int line = 0;
  // The old elements go before the reading starts, so a false result leaves the object without
  // elements.
  GEList.Clear();
  try {
    base::TReadUtil reader(FileName);
    if (ReadGraphicElementsFromText(ElOwner(), read, *reader.Lines, line) != 0 || read.Count() == 0) return false;
  } catch (const Exception&) {
    return false;
  }
  auto* source = dynamic_cast<TGraphicObject*>(read[0]);
  if (!source) return false;
  source->Refresh();
  while (source->GEList.Count() > 0) GEList.Add(source->GEList.Extract(source->GEList[0]));
  return true;
}

// ---------------------------------------------------------------- element

void TGraphicObject::SetElOwner(model::TZQCustomObject* Value) {
  model::TVisualElement::SetElOwner(Value);
  if (sPosition) sPosition->SetElOwner(Value);
  // The elements and the placement keep their own owner pointers and evaluate with them, so all
  // have to follow a change of owner.
  for (TGraphicElement* E : GEList) E->SetElOwner(Value);
}

void TGraphicObject::ElAssign(model::TBasicElement* Source, bool KeepHandle) {
  model::TVisualElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TGraphicObject*>(Source);
  if (!src) return;
  GEList.Clear();
  for (TGraphicElement* E : src->GEList) {
    auto* copy = new TGraphicElement(ElOwner());
    copy->ElAssign(E, KeepHandle);
    // A copy that keeps the handles (the state an undo step keeps) shows
    // the same parts element by element, as a body's such copy keeps its
    // parts; an element's own copy leaves its part out.
    if (KeepHandle) copy->PartName = E->PartName;
    GEList.Add(copy);
  }
  GEList.Tag = src->GEList.Tag;
  sPosition->ElAssign(src->sPosition.get(), KeepHandle);
  // The texts go through the setters instead of copying the numbers, because this object's owner
  // may give the same identifiers other values.
  SetgoLength(src->fGOLength);
  SetStretchTop(src->fStretchTop);
  SetStretchBottom(src->fStretchBottom);
  goForBiLink = src->goForBiLink;
  // Copied before Refresh on purpose: a source still in the older rotation order has its slots
  // copied in that order, and the Refresh below then reverses them in the copy.
  goNewPosType = src->goNewPosType;
  Refresh();
}

// Returns the number of replacements over the placement, the three texts and all elements. The
// numbers beside the texts are not evaluated again here.
int32_t TGraphicObject::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = sPosition->ReplaceIdentifier(OldSymbol, NewSymbol);
  n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, fGOLength);
  n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, fStretchTop);
  n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, fStretchBottom);
  for (TGraphicElement* E : GEList) n += E->ReplaceIdentifier(OldSymbol, NewSymbol);
  return n;
}

void TGraphicObject::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  model::TVisualElement::Verify(Lists, elName, Element);
  // Z-parametric elements are reported only if the main model is known not to use symbolic
  // equations; while the hook is empty, nothing is reported.
  if (!OwnerIsSymbolic || OwnerIsSymbolic(ElOwner())) return;
  for (TGraphicElement* E : GEList)
    if (E->GrElementType() == TGrElementKind::ZPARAMETRICAL)
      Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + base::LocalisedStrings(1604), Element);
}

// Brings everything derived up to date in order: link lengths, rotation order, placement, element
// data, and last the contact surface data, which is built from the refreshed elements.
void TGraphicObject::Refresh() {
  if (goForBiLink) {
    nGoLength = OwnerValue(ElOwner(), fGOLength);
    nStretchTop = OwnerValue(ElOwner(), fStretchTop);
    nStretchBottom = OwnerValue(ElOwner(), fStretchBottom);
  }
  // Three older rotations stored as axes 1, 2, 3 become 3, 2, 1, each angle moving with its axis.
  // Setting the flag afterwards makes this happen once; a second swap would restore the wrong
  // order.
  if (!goNewPosType && goAxesCount() > 1) {
    std::swap(sPosition->Axes[1], sPosition->Axes[3]);
    std::swap(sPosition->Angles[1], sPosition->Angles[3]);
  }
  goNewPosType = true;
  sPosition->Refresh();
  for (TGraphicElement* E : GEList) {
    try {
      E->GetDataGraphElem(true);
    } catch (const std::exception&) {
    }
  }
  if (IsUsedAsZSurface()) InitNRZSData();
}

// ---------------------------------------------------------------- geometry and mass

void TGraphicObject::CalcInertia(double& Mass, TVector3& Rc, TMatrix3& Inert) const {
  Mass = 0;
  Rc = TVector3(0.0);
  Inert = TMatrix3(0.0);
  // Works in the object's own axes first. The total is reduced to the centre of mass, turned into
  // the parent's axes and moved to the parent's origin, so the tensor returned is about that
  // origin and not about Rc.
  AddObjectInertia(*this, Mass, Rc, Inert, 0);
  // With zero mass the division is skipped; for an object without elements Rc then ends as the
  // object's position.
  if (Mass != 0) Rc = Rc * (1 / Mass);
  const TMatrix3 ct = numerics::VectorTilda(Rc);
  Inert = Inert.add(ct.mul(ct).mul(Mass));
  const TMatrix3 A = GetgoOrientation();
  Rc = GetgoPosition().add(A.mul(Rc));
  const TMatrix3 Rt = numerics::VectorTilda(Rc);
  Inert = A.mul(Inert).mul_T(A).sub(Rt.mul(Rt).mul(Mass));
}

bool TGraphicObject::GetSphere(double& Radius, TVector3& Center) const {
  bool found = false;
  for (TGraphicElement* E : GEList) {
    const auto* r = std::get_if<IEldRec>(&E->inpelem);
    if (E->GrElementType() != TGrElementKind::ELLIPSOID || !r) continue;
    // The radius is the first semi-axis alone, whatever the other two are. With several ellipsoids
    // the last in the list decides, and with none the outputs stay unset.
    Radius = OwnerValue(ElOwner(), r->abc[0]);
    Center = GetgoPosition().add(GetgoOrientation().mul(E->Position()));
    found = true;
  }
  return found;
}

void TGraphicObject::CalcGabarites(TVector3& MinGab, TVector3& MaxGab) const {
  MinGab = TVector3(1e300, 1e300, 1e300);
  MaxGab = TVector3(-1e300, -1e300, -1e300);
  for (TGraphicElement* E : GEList) E->AddGabarites(MinGab, MaxGab);
}

bool TGraphicObject::GetGabarites(double& aMinX, double& aMinY, double& aMinZ, double& aMaxX, double& aMaxY,
                                  double& aMaxZ) const {
  bool any = false;
  TVector3 lo(0.0), hi(0.0);
  WalkVertices(
      *this,
      [&](const TVector3& v) {
        if (!any) {
          // The first vertex starts both corners, so no artificial start value can get into the
          // box. The outputs are written only if at least one vertex was visited.
          lo = hi = v;
          any = true;
        }
        for (int k = 1; k <= 3; ++k) {
          lo[k] = std::min(lo[k], v[k]);
          hi[k] = std::max(hi[k], v[k]);
        }
        return true;
      },
      0);
  if (!any) return false;
  aMinX = lo[1], aMinY = lo[2], aMinZ = lo[3];
  aMaxX = hi[1], aMaxY = hi[2], aMaxZ = hi[3];
  return true;
}

double TGraphicObject::GabariteSize() const {
  double size = 0;
  for (TGraphicElement* E : GEList) size = std::max(size, E->GabaritSize());
  return size;
}

int TGraphicObject::VertexCount() const {
  int n = 0;
  WalkVertices(
      *this,
      [&](const TVector3&) {
        ++n;
        return true;
      },
      0);
  return n;
}

TVector3 TGraphicObject::GetVertex(int Index) const {
  TVector3 found(0.0);
  int k = 0;
  WalkVertices(
      *this,
      [&](const TVector3& v) {
        // Index counts from 1: for 3, the first two visits return true and the third stores the
        // vertex and stops. An index outside the range gives the zero vector. Every call walks
        // from the start, so a loop over all vertices takes quadratic time.
        if (++k < Index) return true;
        found = v;
        return false;
      },
      0);
  return Index >= 1 ? found : TVector3(0.0);
}

// ---------------------------------------------------------------- references

void TGraphicObject::RemoveGOReference(int32_t Index) {
  // To be called when object Index leaves the owner's list. References to it become -1 and those
  // behind it move down by one: after removing 2, the indices 1, 2, 5 become 1, -1, 4.
  for (TGraphicElement* E : GEList)
    if (auto* r = std::get_if<IGORec>(&E->inpelem); r && E->GrElementType() == TGrElementKind::GO) {
      if (r->Index == Index)
        r->Index = -1;
      else if (r->Index > Index)
        --r->Index;
    }
}

void TGraphicObject::RestoreGoGe(int32_t Index, int32_t lIndex) {
  TGraphicElement* E = GetGE(lIndex);
  if (!E) return;
  // The kind is set first, since the index can be stored only if the element then holds an
  // included-object record.
  E->SetGrElementType(TGrElementKind::GO);
  if (auto* r = std::get_if<IGORec>(&E->inpelem)) r->Index = Index;
}

// Appends to hArray without clearing it, so one array can collect the references from many
// objects. The element number put into the code counts from 0.
void TGraphicObject::GetGOReferenceHandle(int32_t Index, std::vector<int64_t>& hArray) const {
  for (int i = 0; i < GEList.Count(); ++i) {
    const TGraphicElement* E = GEList[i];
    const auto* r = std::get_if<IGORec>(&E->inpelem);
    if (E->GrElementType() == TGrElementKind::GO && r && r->Index == Index)
      hArray.push_back(model::GOConnectionCode(Handle(), i));
  }
}

bool TGraphicObject::GetIncludedGO(int32_t e, int32_t& Index) const {
  if (e < 0 || e >= GEList.Count()) return false;
  const TGraphicElement* E = GEList[e];
  const auto* r = std::get_if<IGORec>(&E->inpelem);
  if (E->GrElementType() != TGrElementKind::GO || !r) return false;
  Index = r->Index;
  return true;
}

void TGraphicObject::SetIncludedGO(int32_t e, int32_t Index) {
  if (e < 0 || e >= GEList.Count()) return;
  TGraphicElement* E = GEList[e];
  if (auto* r = std::get_if<IGORec>(&E->inpelem); r && E->GrElementType() == TGrElementKind::GO) r->Index = Index;
}

void TGraphicObject::CutForwardReferences() {
  if (IndexInList < 0) return;
  // An object may include only objects before it: one at place 3 keeps indices 0 to 2 and loses 3
  // and above. With this rule kept no cycle can arise, and objects written in list order have
  // their included ones before them.
  for (TGraphicElement* E : GEList)
    if (auto* r = std::get_if<IGORec>(&E->inpelem); r && r->Index >= IndexInList) r->Index = -1;
}

// ---------------------------------------------------------------- contact surface

void TGraphicObject::Report(int Message, TStringList* aList, const std::string& aName) const {
  // With a list the message is collected with this object attached to it; without one it is shown
  // at once in a dialog.
  if (aList)
    aList->AddObject(base::LocalisedLabel(272) + ": " + base::LocalisedStrings(262) + " " + aName + " - " +
                         base::LocalisedStrings(Message),
                     const_cast<TGraphicObject*>(this));
  else
    base::ShowProgramMessage(base::LocalisedStrings(Message), base::mtError, base::TMsgDlgButtons{base::mbOK}, 0,
                             false);
}

bool TGraphicObject::CheckContact(int aContactType, TStringList* aList, const std::string& aName, int Depth) const {
  if (GEList.Count() == 0) {
    base::ShowProgramMessage(base::LocalisedStrings(1501), base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  }
  bool ok = true;
  if (aContactType == cmkPolyhedron) {
    using K = TGrElementKind;
    for (TGraphicElement* E : GEList) {
      int message = 0;
      switch (E->GrElementType()) {
        case K::POLYGON:
        case K::PARAMETRICAL:
        case K::PROFILED:
        case K::ASC:
          if (!E->IsConvex())
            message = 1503;
          else if (!E->IsClosed())
            message = 1504;
          break;
        case K::CYLINDER:
          if (!E->IsClosed()) message = 1504;
          break;
        case K::BAR:
        case K::ELLIPSOID: break;
        case K::GO: {
          TGraphicObject* inc = IncludedObject(*E);
          // Included objects are checked with no list, so what they find is shown directly, and
          // only the result comes back to this object.
          if (inc && Depth < MaxIncludeDepth && !inc->CheckContact(aContactType, nullptr, aName, Depth + 1)) ok = false;
          continue;
        }
        default: message = 1502;
      }
      if (message) {
        Report(message, aList, aName);
        ok = false;
        // Leaves the element loop at the first unsuitable element, so the kind check gives one
        // message per object. The planar face check below still runs over all elements and may add
        // its own.
        break;
      }
    }
  }
  for (TGraphicElement* E : GEList)
    if (!E->HasAllPlanarFaces()) {
      Report(1507, aList, aName);
      ok = false;
    }
  return ok;
}

bool TGraphicObject::IsSuitableForContact(int aContactType, TStringList* aList, const std::string& aName) const {
  return CheckContact(aContactType, aList, aName, 0);
}

// ---------------------------------------------------------------- wheel profile

bool TGraphicObject::SaveAsWheelProfile(const std::string& Filename) const {
  if (GEList.Count() != 1 || GEList[0]->GrElementType() != TGrElementKind::ASC) return false;
  const auto* rec = std::get_if<IASCRec>(&GEList[0]->inpelem);
  if (!rec || rec->VertexArray.size() < 3) return false;
  // The object's own mesh stays as it is: the profile is made of a copy.
  std::vector<TVector3> v = rec->VertexArray;
  // The extents pick the profile plane: the axis of least extent is dropped, the one of greatest
  // extent becomes the abscissa and the remaining one the ordinate. Extents of (40, 900, 130) give
  // small = 1, large = 2, third = 3.
  TVector3 lo = v[0], hi = v[0];
  for (const TVector3& p : v)
    for (int k = 1; k <= 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  const TVector3 size = hi.sub(lo);
  int small = 1, large = 1;
  for (int k = 2; k <= 3; ++k) {
    if (size[k] < size[small]) small = k;
    if (size[k] > size[large]) large = k;
  }
  int third = 1;
  while (third == small || third == large) ++third;
  if (third > 3) return false;  // all sizes equal: no profile plane
  // Meshes of small extent are enlarged: a greatest extent of 0.9 becomes 900, while one of 900
  // stays. The distance limit below applies to the scaled values.
  const double scale = size[large] < 5 ? 1000 : 1;
  std::vector<TVector3> points;
  for (TVector3 p : v) {
    p[small] = 0;
    p = p * scale;
    // Setting the dropped coordinate to 0 first makes vertices that differ only across the profile
    // coincide. Of points closer than 0.02 the first met is kept. Each point is compared with all
    // kept ones, which is slow for large meshes.
    const bool near = std::any_of(points.begin(), points.end(), [&](const TVector3& q) { return p.sub(q).abs() < 0.02; });
    if (!near) points.push_back(p);
  }
  // Mesh vertices come in no useful order, whereas the curve is built from neighbouring points.
  // Stable sorting keeps points of equal abscissa in mesh order.
  std::stable_sort(points.begin(), points.end(),
                   [&](const TVector3& a, const TVector3& b) { return a[large] < b[large]; });
  curves::TCustomContinuum profile;
  for (const TVector3& p : points) profile.Add(new curves::TLine(p[large], p[third]));

  const std::filesystem::path target(Filename);
  // The given extension is dropped, so "wheel.txt" leads to "wheel.wpf" and "wheel.img" in the
  // same directory.
  const std::filesystem::path stem = target.parent_path() / target.stem();
  const std::string wpf = stem.string() + ".wpf", img = stem.string() + ".img";
  if (!profile.WriteToFile(wpf, false)) return false;
  TStringList lines;
  lines.Add("with go;");
  lines.Add("    name=\"" + target.stem().string() + "\";");
  lines.Add("  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=;");
  lines.Add("  with ge; type= PROFILED;");
  lines.Add("    material=6974058,0,0,0,10,1;");
  lines.Add("    p1x=; p1y=; p1z=; p2x=; p2y=; p2z=;");
  lines.Add("    width=1;");
  lines.Add("    Density=7800; SurfaceWidth=5; WireSection=5;");
  lines.Add("    proftype=ptUser2D; pscalex=0.005; pscaley=0.005; nptprof=130; lids=1;");
  lines.Add("    axistype=atLine; ascalex=0.01; ascaley=1; nptaxis=2;");
  lines.Add("    profplot={");
  std::string text;
  profile.WriteToString(text, 0);
  size_t start = 0;
  // The curve text comes as one string and is cut into lines here. A trailing carriage return and
  // empty lines are dropped, and a last line without a line break is still taken.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.Add(line);
    start = end + 1;
  }
  lines.Add("    };");
  try {
    base::WriteModelTextFile(img, lines);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- data beyond the model text

void TGraphicObject::SaveGOVertex(TStringList& Lines) {
  // Every element is written as a polygon, whatever its kind. The const overload further down
  // writes the same, so the two have to be changed together.
  Lines.Add("with go; name=\"" + model::PictureFullName(*this) + "\";");
  for (TGraphicElement* E : GEList) {
    Lines.Add("with ge; type=Polygon;");
    E->SaveGOVertex(Lines);
  }
}

void TGraphicObject::AssignDataBeyondTextFile(const model::TModelGraphicObject& Source) {
  const auto* source = dynamic_cast<const TGraphicObject*>(&Source);
  if (!source) return;
  // Elements are paired by place, and surplus ones on either side are ignored. This overload
  // serves callers that hold the source as the base type; a source known as TGraphicObject selects
  // the other one, which pairs only ASC elements.
  const int n = std::min(GEList.Count(), source->GEList.Count());
  for (int i = 0; i < n; ++i) GEList[i]->AssignDataBeyondTextFile(*source->GEList[i]);
}

}  // namespace zq::graphics

namespace zq::graphics {

// ---------------------------------------------------------------- nearest and key points

TVector3 TGraphicObject::GetNearestPoint(const TVector3& Point) const {
  const TVector3 p0 = GetgoPosition();
  const TMatrix3 A = GetgoOrientation();
  // The point is taken into the object's frame, where the elements answer, and the best answer is
  // taken back. T_mul applies the transposed matrix, which is the inverse for a rotation. With no
  // elements the far starting point is what gets transformed.
  const TVector3 local = A.T_mul(Point.sub(p0));
  TVector3 best(1e20, 1e20, 1e20);
  double bestDistance = 1e19;
  for (TGraphicElement* E : GEList) {
    TVector3 nearest(0.0);
    const double d = E->GetNearestPoint(local, nearest);
    if (d < bestDistance) {
      bestDistance = d;
      best = nearest;
    }
  }
  return p0.add(A.mul(best));
}

int TGraphicObject::GetKeyPoints(std::vector<double>& aPoints) const {
  const TVector3 p0 = GetgoPosition();
  const TMatrix3 A = GetgoOrientation();
  int total = 0;
  for (TGraphicElement* E : GEList) {
    std::vector<double> own;
    const int n = E->GetKeyPoints(-1, -1, own);
    // The points come as flat triples, and the second condition stops before a triple that the
    // array doesn't hold in full. Transformed points are appended to aPoints, and the result
    // counts only those added here.
    for (int i = 0; i < n && size_t(3 * i + 2) < own.size(); ++i) {
      const TVector3 v = p0.add(A.mul(TVector3(own[size_t(3 * i)], own[size_t(3 * i + 1)], own[size_t(3 * i + 2)])));
      aPoints.insert(aPoints.end(), {v[1], v[2], v[3]});
      ++total;
    }
  }
  return total;
}

void TGraphicObject::ApplyTransformationToASC(const TVector3& r, const TMatrix3& A) {
  for (TGraphicElement* E : GEList) {
    auto* rec = std::get_if<IASCRec>(&E->inpelem);
    if (E->GrElementType() != TGrElementKind::ASC || !rec) continue;
    // Turns first and shifts afterwards, within the element's own mesh coordinates; the placements
    // of element and object don't enter. The derived data is rebuilt at once, and a failure there
    // doesn't stop the other elements.
    for (TVector3& v : rec->VertexArray) v = A.mul(v).add(r);
    E->SetModified(true);
    try {
      E->GetDataGraphElem(true);
    } catch (const std::exception&) {
    }
  }
}

namespace {

// Copies of the elements of G placed by (q, D) on top of their own
// placement, included objects resolved (cycles cut at the include depth).
void AppendPlacedCopies(const TGraphicObject& G, const TVector3& q, const TMatrix3& D,
                        std::vector<std::unique_ptr<TGraphicElement>>& Out, int Depth) {
  if (Depth > MaxIncludeDepth) return;
  for (TGraphicElement* E : G.GEList) {
    if (E->GrElementType() == TGrElementKind::GO) {
      TGraphicObject* inc = G.IncludedObject(*E);
      if (!inc) continue;
      // The included object in this object's frame: the element's placement
      // on top of the included object's own.
      const TMatrix3 B = E->Orientation().mul(inc->GetgoOrientation());
      const TVector3 p = E->FromGEToGo(inc->GetgoPosition());
      // The placements are multiplied down the recursion: (q, D) places this object's frame, and
      // (p, B) places the included object within it. Copies are made only for real elements, so
      // the result holds no GO kind.
      AppendPlacedCopies(*inc, q.add(D.mul(p)), D.mul(B), Out, Depth + 1);
      continue;
    }
    auto copy = std::make_unique<TGraphicElement>(E->ElOwner());
    copy->ElAssign(E, false);
    const TVector3 p = q.add(D.mul(E->Position()));
    const TMatrix3 B = D.mul(E->Orientation());
    copy->ElementPosition->SetOrientation(B);
    copy->ElementPosition->SetPosition(p);
    Out.push_back(std::move(copy));
  }
}

}  // namespace

std::vector<std::unique_ptr<TGraphicElement>> TGraphicObject::GetCopyIncuded() const {
  std::vector<std::unique_ptr<TGraphicElement>> out;
  // The included objects' own placements are applied inside; this object's
  // placement last, relative to its parent frame.
  AppendPlacedCopies(*this, GetgoPosition(), GetgoOrientation(), out, 0);
  // The copies belong to the caller and are independent of the object's elements. Their positions
  // and orientations are in this object's parent frame.
  return out;
}

// ---------------------------------------------------------------- included objects

void TGraphicObject::GetRecursiveList(std::vector<TGraphicObject*>& List) const {
  std::function<void(const TGraphicObject&, int)> add = [&](const TGraphicObject& G, int Depth) {
    if (Depth > MaxIncludeDepth) return;
    for (TGraphicElement* E : G.GEList) {
      TGraphicObject* inc = G.IncludedObject(*E);
      // Each object is entered once, so one included by several others appears a single time and a
      // cycle ends here.
      if (!inc || std::find(List.begin(), List.end(), inc) != List.end()) continue;
      // Inserting before the first greater index keeps the list in ascending order. Starting from
      // {5}, where 5 includes 2 and 2 includes 0, it grows to {2, 5} and then {0, 2, 5}, so
      // included objects precede those that use them.
      auto at = std::find_if(List.begin(), List.end(),
                             [&](const TGraphicObject* o) { return o->IndexInList > inc->IndexInList; });
      List.insert(at, inc);
      add(*inc, Depth + 1);
    }
  };
  add(*this, 0);
}

void TGraphicObject::SaveRecursive(TStringList& Lines) {
  std::vector<TGraphicObject*> list{this};
  GetRecursiveList(list);
  struct TRemembered {
    TGraphicElement* E;
    int32_t Index;
  };
  std::vector<TRemembered> remembered;
  if (list.size() > 1)
    for (size_t k = 1; k < list.size(); ++k)
      for (TGraphicElement* E : list[k]->GEList) {
        auto* r = std::get_if<IGORec>(&E->inpelem);
        if (E->GrElementType() != TGrElementKind::GO || !r) continue;
        remembered.push_back({E, r->Index});
        TGraphicObject* target = r->Index >= 0 && OwnerGraphicObjectAt ? OwnerGraphicObjectAt(ElOwner(), r->Index)
                                                                        : nullptr;
        const auto at = std::find(list.begin(), list.end(), target);
        // In the written text the objects are numbered by their place in this list. For {0, 2, 5}
        // the reference to 2 inside object 5 is written as 1. The first entry needs no change as
        // long as references point only to lower indices.
        r->Index = target && at != list.end() ? int32_t(at - list.begin()) : -1;
      }
  for (TGraphicObject* G : list) G->SaveEx(Lines, true);
  // The renumbering was done on the model's own elements, so the true indices have to come back
  // after writing; otherwise the model would show the wrong included objects.
  for (const TRemembered& m : remembered) std::get<IGORec>(m.E->inpelem).Index = m.Index;
}

void TGraphicObject::SetMaterial(uint32_t cDiffuse, uint32_t cSpecular, uint32_t cEmissive, uint32_t cAmbient,
                                 int32_t cShininess, int32_t cTransparency) {
  std::function<void(TGraphicObject&, int)> set = [&](TGraphicObject& G, int Depth) {
    if (Depth > MaxIncludeDepth) return;
    for (TGraphicElement* E : G.GEList) {
      if (E->GrElementType() == TGrElementKind::GO) {
        // The included objects themselves are changed, not copies, so the new material also shows
        // wherever else they are included.
        if (TGraphicObject* inc = G.IncludedObject(*E)) set(*inc, Depth + 1);
        continue;
      }
      E->SetMaterial(cDiffuse, cSpecular, cEmissive, cAmbient, cShininess, cTransparency);
    }
  };
  set(*this, 0);
}

void TGraphicObject::Scan(model::TOnScanZQElem ScanProc, void* Info) {
  model::TModelGraphicObject::Scan(ScanProc, Info);
  for (TGraphicElement* E : GEList) E->Scan(ScanProc, Info);
}

void TGraphicObject::InitGOIdentList() { sPosition->InitPositionIdentList(); }

std::string TGraphicObject::GetDataDir() const { return ElOwner() ? ElOwner()->GetFullPath() : std::string(); }

bool TGraphicObject::SaveToFile(const std::string& Filename) {
  TStringList lines;
  Save(lines);
  try {
    base::WriteModelTextFile(Filename, lines);
  } catch (const Exception&) {
    base::ShowSimulationError(47, Filename, 1);
    return false;
  }
  return true;
}

void TGraphicObject::SaveGOVertex(TStringList& List) const {
  List.Add("with go; name=\"" + model::PictureFullName(*this) + "\";");
  for (TGraphicElement* E : GEList) {
    List.Add("with ge; type=Polygon;");
    E->SaveGOVertex(List);
  }
}

}  // namespace zq::graphics

namespace zq::graphics {

// ---------------------------------------------------------------- binary side data

void TGraphicObject::SaveGEofASCTypeToBinaryFile(TStream& Stream) {
  // The meshes are written one after another in element order with no index from this loop, so
  // loading needs the same ASC elements in the same order.
  for (TGraphicElement* E : GEList)
    if (E->GrElementType() == TGrElementKind::ASC) E->SaveGEofASCTypeToBinaryFile(Stream);
}

void TGraphicObject::LoadGEofASCTypeFromBinaryFile(TStream& Stream) {
  for (TGraphicElement* E : GEList)
    if (E->GrElementType() == TGrElementKind::ASC && E->LoadGEofASCTypeFromBinaryFile(Stream) != 0)
      model::TSideFileReport::NoteRefused("the mesh of element \"" + E->Name() + "\" of picture \"" + model::PictureFullName(*this) +
                                          "\"");
}

void TGraphicObject::AssignDataBeyondTextFile(const TGraphicObject& aSource) {
  for (int i = 0; i < GEList.Count() && i < aSource.GEList.Count(); ++i)
    if (GEList[i]->GrElementType() == TGrElementKind::ASC &&
        aSource.GEList[i]->GrElementType() == TGrElementKind::ASC)
      GEList[i]->AssignDataBeyondTextFile(*aSource.GEList[i]);
}

void TGraphicObject::InitTextures() {
  for (TGraphicElement* E : GEList) E->InitTexture();
}

void TGraphicObject::InitNRZSData() {
  for (TGraphicElement* E : GEList) E->InitNRZSData();
}

void TGraphicObject::CalculateRegularZSurfaceData() { fContNonRegularZSurfaceData->Init(); }

void TGraphicObject::SaveRegularZSurfaceToFile(TStream& Stream) {
  // Calculates on demand, so that a surface never built or marked as outdated is not written as it
  // stands.
  if (fNeedRecalcZSurfaces || !fContNonRegularZSurfaceData->Root()) CalculateRegularZSurfaceData();
  fContNonRegularZSurfaceData->SaveRegularZToFile(Stream);
}

bool TGraphicObject::ReadRegularZSurfaceFromFile(TStream& Stream) {
  return fContNonRegularZSurfaceData->LoadRegularZFromFile(Stream);
}

}  // namespace zq::graphics

namespace zq::graphics {

bool TGraphicObject::IsUsedAsZSurface() const {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(ElOwner());
  if (!mbs || IndexInList < 0) return false;
  // While the model refreshes it may offer ready-made sets of the surfaces in use, which spares
  // each object the search through all bodies and contacts below.
  if (const auto* use = mbs->ZSurfaceUseDuringRefresh())
    return use->BodyContactIndices.count(IndexInList) > 0 || use->Polyhedra.count(this) > 0;
  for (model::TBody* body : mbs->BodyList)
    if (body && body->ContactGOIndex() == IndexInList && body->ContactGOType == model::cmZSurface) return true;
  const auto used = mbs->GetPolyAsZSurfaceList();
  for (int i = 0; i < used->Count(); ++i)
    if (used->Get(i) == this) return true;
  return false;
}

// Looks only at the identifiers used by the placement: one of them among the owner's modified
// identifiers is enough. Changes that affect the elements are not reported here.
TGraphicObject::TGOModifications TGraphicObject::goModification() const {
  TGOModifications result;
  model::TZQCustomObject* owner = ElOwner();
  if (!owner) return result;
  for (TObject* id : sPosition->PositionIdentifierList)
    if (owner->ModifiedIdents.IndexOf(id) >= 0) {
      result.Include(gomGOPosition);
      break;
    }
  return result;
}

}  // namespace zq::graphics

namespace zq::graphics {

bool SaveGraphicObjectsToFile(const model::TGrObList& List, const std::string& AFileName) {
  try {
    TStringList lines;
    for (int i = 0; i < List.Count(); ++i) {
      auto* go = dynamic_cast<TGraphicObject*>(List.GetItem(i));
      // All objects are gathered before anything is written, so an item of another class ends the
      // call without touching the file. Unlike SaveToFile, failures are only returned and not
      // shown.
      if (!go) return false;
      go->Save(lines);
    }
    base::WriteModelTextFile(AFileName, lines);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

}  // namespace zq::graphics
