/*
 * Describes a contact surface z(x,y) and the contacts that use it: sphere and circle against the
 * surface, and a point set against it. TZSurfaceFunction holds the surface as an expression, the
 * name of an external function or the index of a graphic object, and the contact classes embed one
 * and pass their reading, saving, copying, renaming and checking on to it. For an expression,
 * InitRapidParser must run before Evaluate, which otherwise returns 0. Reading checks the form of
 * a value, while Verify later reports what is still missing or unsuitable for the chosen kind.
 */
#include "model/forces/ContactZSurface.h"

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/Differentiation.h"
#include "expr/ExpressionModel.h"
#include "expr/ExpressionVerify.h"
#include "expr/Interpreter.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/LawRecordHelpers.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using lawrec::AddCheck;
using lawrec::AddCheckText;
using lawrec::Rename;

// One table shared by the program. Verify checks the kinds of picture elements only when
// ElementKind is set in it.
TZSurfacePictureServices ZSurfacePictureServices;

namespace {

// Returns the one-based coordinate or 0 for no match, so the result can serve as a condition. With
// the prefix "zs", "zsx" gives 1 and "zsz" gives 3, while "zsr" gives 0 because 'r' lies outside x
// to z.
int CoordinateKey(const std::string& Key, const std::string& Prefix) {
  if (Key.size() != Prefix.size() + 1 || Key.compare(0, Prefix.size(), Prefix) != 0) return 0;
  const char c = Key.back();
  return c >= 'x' && c <= 'z' ? c - 'x' + 1 : 0;
}

}  // namespace

// Lists the picture elements accepted for a polygon surface. A kind not named here makes Verify
// report 1500.
bool IsZSurfaceElementKind(int Kind) {
  switch (Kind) {
    case 0:    // polygon
    case 2:    // bar
    case 4:    // ellipsoid
    case 5:    // cylinder
    case 8:    // Z-parametric surface
    case 13:   // ASC mesh
      return true;
    default: return false;
  }
}

bool CheckZSurfaceExpression(const std::string& Text, TZQCustomObject* Owner) {
  // An empty text passes here, since there is nothing to parse. Verify reports it as missing.
  if (Trim(Text).empty()) return true;
  expr::TErrorRecord R(Owner);
  R.ExprType = base::etParGoExpression;
  R.ZQFunctionsAllowed = expr::BuiltinFunctionsAllowed(base::etParGoExpression);
  if (!expr::CheckExpressionSyntax(Text, R)) return false;
  expr::TExpressionModelObject* model = expr::ExpressionModelOf(Owner);
  const expr::TNamedValues probes = expr::ProbeValues(base::etParGoExpression);
  // The syntax check does not evaluate anything, so the expression is also run once with probe
  // values. The interpreter gets a copy, which keeps the caller's text unchanged whatever it does
  // to its argument.
  std::string copy = Text;
  try {
    expr::InterpretExpression(model ? model->ExpressionIdentifierList() : nullptr, copy, &probes, R, false);
  } catch (...) {
    // An exception without a recorded error is a failure of unknown kind and is refused. With a
    // recorded error the test below decides.
    if (R.error == expr::ieNone) return false;
  }
  // A name that is not defined yet is accepted, so an expression can be entered before its
  // identifiers exist.
  return R.error == expr::ieNone || R.error == expr::ieNewIdentifier;
}

// ---------------------------------------------------------------- TZSurfaceFunction

void TZSurfaceFunction::SetFunctionDescription(int32_t Value) {
  // The same field holds a formula for one kind and a function name for another, so the old text
  // is dropped when the kind changes. Setting the same kind again keeps it.
  if (Value != FFunctionDescription) fContactFunction.clear();
  FFunctionDescription = Value;
}

// Valid indices run from 0 to Count - 1 and anything else becomes -1, meaning no object. With
// three graphic objects, 2 is kept and 3 becomes -1. The owner's graphic objects must therefore be
// present before the index is set.
void TZSurfaceFunction::SetPolyGOIndex(const TBasicElement* Data, int32_t Value) {
  TZQCustomObject* owner = Data ? Data->ElOwner() : nullptr;
  fPolyGOIndex = owner && Value >= 0 && Value < owner->GOList.Count() ? Value : -1;
}

// Prepares three formulas in this order: the surface, its derivative by p1 and its derivative by
// p2. For p1*p1+p2, Evaluate at (3, 1) gives 10, 6 and 1. Kinds other than an expression need no
// parser and return at once.
void TZSurfaceFunction::InitRapidParser(TZQCustomObject* Owner) {
  if (FFunctionDescription != fdExpression) return;
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::TParser& parser = *expr::GlobalParser;
  // The parser is shared by the program, so it is cleared before use and again on both ways out,
  // by return and by exception.
  parser.Clear();
  // The variables are bound by address. Formulas read CurrentP1 and CurrentP2 of this very object,
  // so it must stay in place as long as its evaluators are used.
  parser.AddVariable("p1", &CurrentP1);
  parser.AddVariable("p2", &CurrentP2);
  if (Owner) {
    if (Owner->IdentifierList) parser.OnGetIdentifierReference = Owner->IdentifierList->ValueReferenceHandler();
    parser.OnGetVariableReference = Owner->VariableReferenceHandler();
  }
  EvaluatorList = std::make_unique<expr::TEvaluatorList>();
  try {
    EvaluatorList->AddFormula(fContactFunction);
    // The derivative is taken by the lower-case names "p1" and "p2", so the formula is lowered
    // first to let "P1" match too.
    const std::string lowered = LowerCase(fContactFunction);
    EvaluatorList->AddFormula(expr::DifferentiateExpression(lowered, "p1", nullptr, true));
    EvaluatorList->AddFormula(expr::DifferentiateExpression(lowered, "p2", nullptr, true));
  } catch (...) {
    parser.Clear();
    throw;
  }
  parser.Clear();
}

double TZSurfaceFunction::Evaluate(int Index, double P1, double P2) {
  if (!EvaluatorList) return 0;
  // The arguments travel through the two members the formulas are bound to, so they must be stored
  // before the call. Two evaluations of one surface must not overlap, or one would read the
  // other's arguments.
  CurrentP1 = P1;
  CurrentP2 = P2;
  return EvaluatorList->GetEvaluate(Index);
}

bool TZSurfaceFunction::ReadParameter(const TBasicElement* Data, const std::string& Key, const std::string& Value,
                                      int32_t& Err) {
  // This key has to come before the text it describes, because a change of kind clears that text.
  // Save writes them in this order.
  if (Key == "functiontype") {
    const std::string word = LowerCase(Trim(Value));
    if (word == "external")
      SetFunctionDescription(fdExternal);
    else if (word == "polygo")
      SetFunctionDescription(fdPolyGO);
  } else if (Key == "z(x,y)") {
    fContactFunction = Value;
    // The text is stored even if the check fails, so it is not lost, and Err tells the caller
    // about it.
    if (!CheckZSurfaceExpression(Value, Data ? Data->ElOwner() : nullptr)) Err = expr::ReadErrorBadExpression;
  } else if (Key == "functionname") {
    fContactFunction = Value;
  } else if (Key == "polygoindex") {
    // A separate code keeps an error already in Err from being overwritten by a success here. If
    // the number cannot be read, the old index stays.
    int32_t e = 0;
    const int32_t index = base::ReadIntegerValue(Trim(Value), e);
    if (e != 0)
      Err = e;
    else
      SetPolyGOIndex(Data, index);
  } else {
    return false;
  }
  return true;
}

void TZSurfaceFunction::Save(TStringList& Lines) const {
  Lines.Add("    ");
  // Only the value that belongs to the current kind is written.
  switch (FFunctionDescription) {
    case fdExpression: Lines.Add("  functiontype=expression;   z(x,y)=" + fContactFunction + "; "); break;
    case fdExternal: Lines.Add("  functiontype=external;   functionname=" + fContactFunction + "; "); break;
    case fdPolyGO: Lines.Add("  functiontype=polygo;   polygoindex=" + IntToStr(fPolyGOIndex) + "; "); break;
    default: Lines.Add(""); break;
  }
}

// The fields are copied directly: the kind's setter could clear the text just copied, and the
// index is not tested against the new owner. The evaluators are left out because they are bound to
// the source's own argument members, so the copy needs its own InitRapidParser call.
void TZSurfaceFunction::Assign(const TZSurfaceFunction& Source) {
  fContactFunction = Source.fContactFunction;
  FFunctionDescription = Source.FFunctionDescription;
  fPolyGOIndex = Source.fPolyGOIndex;
}

int32_t TZSurfaceFunction::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  // Only a formula contains identifiers. The name of an external function must survive a rename
  // even if it happens to match.
  if (FFunctionDescription != fdExpression) return 0;
  return Rename(OldSymbol, NewSymbol, {&fContactFunction});
}

// Data must not be null here. SizeCheck lets the caller choose whether the object's size counts
// for a polygon surface.
void TZSurfaceFunction::Verify(const TBasicElement* Data, TStringList& Lists, const std::string& elName,
                               TObject* Element, bool SizeCheck) const {
  TZQCustomObject* owner = Data->ElOwner();
  switch (FFunctionDescription) {
    case fdExpression:
    case fdExternal: {
      if (FFunctionDescription == fdExternal) {
        auto* main = dynamic_cast<TZQMBSObject*>(Data->GetMainOwner());
        // An external function is reported with 1604 unless the main object is found and has
        // EquationSymbolic set.
        if (!main || !main->EquationSymbolic) AddCheck(Lists, true, elName, 1604, Element);
      }
      if (Trim(fContactFunction).empty()) AddCheck(Lists, true, elName, 249, Element);
      break;
    }
    case fdPolyGO: {
      // The owner is tested here, so a graphic object that is found also guarantees an owner for
      // the size test below.
      TModelGraphicObject* go = owner && fPolyGOIndex >= 0 ? owner->GOList.GetItem(fPolyGOIndex) : nullptr;
      if (!go || go->GECount() == 0) {
        AddCheck(Lists, true, elName, 249, Element);
        break;
      }
      if (ZSurfacePictureServices.ElementKind)
        for (int32_t e = 0; e < go->GECount(); ++e)
          if (!IsZSurfaceElementKind(ZSurfacePictureServices.ElementKind(go->GetGE(e)))) {
            AddCheck(Lists, true, elName, 1500, Element);
            // Leaves only the loop over the elements. One message is enough for a picture, and the
            // size and recalculation tests still follow.
            break;
          }
      if (SizeCheck && owner->ObjectSize() != 1.0)
        AddCheckText(Lists, true, elName, expr::LocalisedText(2096, FloatToStr(owner->ObjectSize())), Element);
      if (go->NeedRecalcZSurfaces())
        AddCheck(Lists, false, elName, 1506, Element);
      break;
    }
    default: break;
  }
}

// TZContact and TContZPoints keep their surface in separate members, hence two tests; sphere and
// circle contacts are found through TZContact. The pointer leads into the element itself and is
// valid only as long as that lives. Other elements give null.
TZSurfaceFunction* ZSurfaceOf(TBasicElement* Data) {
  if (auto* z = dynamic_cast<TZContact*>(Data)) return &z->Surface;
  if (auto* p = dynamic_cast<TContZPoints*>(Data)) return &p->Surface;
  return nullptr;
}

// ---------------------------------------------------------------- TZContact

TZContact::TZContact(TObject* Owner) : TBasicContact(Owner) {}

bool TZContact::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicContact::ReadParameter(Key, Value, Err)) return true;
  if (Surface.ReadParameter(this, Key, Value, Err)) return true;
  // The key is accepted and its value ignored, so a record that contains it is not treated as
  // having an unknown parameter.
  if (Key == "cftype") return true;
  if (Key == "normaldirection") {
    int32_t e = 0;
    const int32_t v = base::ReadIntegerValue(Trim(Value), e);
    if (e != 0)
      Err = e;
    else
      fNormalDirection = v == 0 ? ndCircle : ndSurface;
    return true;
  }
  return false;
}

void TZContact::Save(TStringList& Lines) {
  TBasicContact::Save(Lines);
  Surface.Save(Lines);
  Lines.Add("  normaldirection=" + IntToStr(int(fNormalDirection)) + ";");
}

void TZContact::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicContact::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TZContact*>(Source);
  if (!src) return;
  Surface.Assign(src->Surface);
  fNormalDirection = src->fNormalDirection;
}

int32_t TZContact::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TBasicContact::ReplaceIdentifier(OldSymbol, NewSymbol) + Surface.ReplaceIdentifier(OldSymbol, NewSymbol);
}

void TZContact::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicContact::Verify(Lists, elName, Element);
  // The size test is on for these contacts, so a polygon surface in an object whose size is not 1
  // is reported.
  Surface.Verify(this, Lists, elName, Element, true);
}

// ---------------------------------------------------------------- TContZSphere

TContZSphere::TContZSphere(TObject* Owner) : TZContact(Owner) {}

// Index runs from 1 to 3. Text and number are set together so that they cannot drift apart.
void TContZSphere::SetCenterPoint(int Index, const std::string& Value) {
  fCenterPoint[Index] = Value;
  nCenterPoint._[Index] = Evaluate(Value);
}

void TContZSphere::SetRadius(const std::string& Value) {
  fRadius = Value;
  nRadius = Evaluate(Value);
}

void TContZSphere::RefreshNumeric() {
  TZContact::RefreshNumeric();
  // Passing the stored texts through the setters evaluates them again, which is needed when an
  // identifier has a new value.
  SetRadius(fRadius);
  for (int i = 1; i <= 3; ++i) SetCenterPoint(i, fCenterPoint[i]);
}

bool TContZSphere::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TZContact::ReadParameter(Key, Value, Err)) return true;
  std::string text;
  // The radius key "zsr" also starts with "zs", but CoordinateKey returns 0 for it and it is
  // handled below.
  if (int i = CoordinateKey(Key, "zs")) {
    ReadExpression(Value, text, Err);
    SetCenterPoint(i, text);
    return true;
  }
  if (Key == "zsr") {
    ReadExpression(Value, text, Err);
    SetRadius(text);
    return true;
  }
  return false;
}

void TContZSphere::Save(TStringList& Lines) {
  TZContact::Save(Lines);
  Lines.Add("    ");
  base::WriteStringParameter(Lines, fCenterPoint[1], "zsx");
  base::WriteStringParameter(Lines, fCenterPoint[2], "zsy");
  base::WriteStringParameter(Lines, fCenterPoint[3], "zsz");
  base::WriteStringParameter(Lines, fRadius, "zsr");
}

void TContZSphere::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TZContact::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TContZSphere*>(Source);
  if (!src) return;
  fCenterPoint = src->fCenterPoint;
  fRadius = src->fRadius;
  // The numbers are taken over as the source had them, without evaluating the texts in this
  // object.
  nCenterPoint = src->nCenterPoint;
  nRadius = src->nRadius;
}

int32_t TContZSphere::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TZContact::ReplaceIdentifier(OldSymbol, NewSymbol) +
         Rename(OldSymbol, NewSymbol, {&fCenterPoint[1], &fCenterPoint[2], &fCenterPoint[3], &fRadius});
}

// ---------------------------------------------------------------- TContZCircle

TContZCircle::TContZCircle(TObject* Owner) : TContZSphere(Owner) {}

bool TContZCircle::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContZSphere::ReadParameter(Key, Value, Err)) return true;
  // The prefix has nine characters and the tenth names the axis: "zcircle_ey" sets component 2.
  // The normal consists of plain numbers, not expressions, so renaming and refreshing need not
  // deal with it.
  if (Key.size() != 10 || Key.compare(0, 9, "zcircle_e") != 0) return false;
  const char c = Key.back();
  if (c < 'x' || c > 'z') return false;
  fCircleNormal._[c - 'x' + 1] = base::ReadRealValue(Trim(Value), Err);
  return true;
}

void TContZCircle::Save(TStringList& Lines) {
  TContZSphere::Save(Lines);
  Lines.Add("    ");
  base::WriteRealParameter(Lines, fCircleNormal[1], "zcircle_ex");
  base::WriteRealParameter(Lines, fCircleNormal[2], "zcircle_ey");
  base::WriteRealParameter(Lines, fCircleNormal[3], "zcircle_ez");
}

void TContZCircle::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TContZSphere::ElAssign(Source, KeepHandle);
  if (auto* src = dynamic_cast<TContZCircle*>(Source)) fCircleNormal = src->fCircleNormal;
}

void TContZCircle::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TContZSphere::Verify(Lists, elName, Element);
  // The normal counts as zero when no component exceeds 1e-12 in size. (0, 0, 0.001) passes, so
  // unit length is not required, but (1e-13, 0, 0) is reported with 230.
  bool zero = true;
  for (int i = 1; i <= 3; ++i)
    if (std::abs(fCircleNormal[i]) > 1e-12) zero = false;
  if (zero) AddCheck(Lists, true, elName, 230, Element);
}

// ---------------------------------------------------------------- TContZPoints

TContZPoints::TContZPoints(TObject* Owner) : TContPlanePoint(Owner) {}

// The formulas are bound to members of Surface, so they are released while Surface still exists.
TContZPoints::~TContZPoints() { Surface.EvaluatorList.reset(); }

void TContZPoints::SetContactMaterialForZSurface(const std::string& Value) {
  // Setting the same name again must not raise the changed flag, so equal values return early. The
  // setter for the points follows the same rule.
  if (Value == fContactMaterialForZSurface) return;
  fContactMaterialForZSurface = Value;
  fContactMaterialsWasChanged = true;
}

void TContZPoints::SetContactMaterialForPoints(const std::string& Value) {
  if (Value == fContactMaterialForPoints) return;
  fContactMaterialForPoints = Value;
  fContactMaterialsWasChanged = true;
}

void TContZPoints::SetCloseContact(bool Value) {
  TContPlanePoint::SetCloseContact(Value);
  // The normal is not taken from the points here, whichever value is set. CalcCloseContact then
  // only moves the plane point. A call to SetLockingContact(true) ends up here as well.
  SetAutoNormal(false);
}

bool TContZPoints::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TContPlanePoint::ReadParameter(Key, Value, Err)) return true;
  return Surface.ReadParameter(this, Key, Value, Err);
}

void TContZPoints::Save(TStringList& Lines) {
  TContPlanePoint::Save(Lines);
  Surface.Save(Lines);
}

void TContZPoints::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TContPlanePoint::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TContZPoints*>(Source);
  if (!src) return;
  Surface.Assign(src->Surface);
  fContactMaterialForZSurface = src->fContactMaterialForZSurface;
  fContactMaterialForPoints = src->fContactMaterialForPoints;
  // The flag is copied with the names, so the copy shows a pending change exactly when the source
  // does.
  fContactMaterialsWasChanged = src->fContactMaterialsWasChanged;
}

int32_t TContZPoints::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TContPlanePoint::ReplaceIdentifier(OldSymbol, NewSymbol) + Surface.ReplaceIdentifier(OldSymbol, NewSymbol);
}

void TContZPoints::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TContPlanePoint::Verify(Lists, elName, Element);
  // Unlike TZContact, a point set passes false, so the size of the object is not checked for a
  // polygon surface.
  Surface.Verify(this, Lists, elName, Element, false);
}

}  // namespace zq::model
