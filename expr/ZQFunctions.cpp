/*
 * Describes the functions callable in expressions, checks their calls and computes their values.
 * Constructors set each function's keyword and argument kinds, and FunctionRegistry collects one
 * prototype per keyword in the shared BuiltinFunctionList. A check goes from VerifyBuiltinCall
 * through Verify to VerifyArgument, which asks the hooks in FunctionServices about elements and
 * nested expressions. Compute receives numbers and element pointers in two separate spans, and
 * kinematic functions pass them on to an installed routine. InitZQFunctions must run before calls
 * can be verified, and FreeZQFunctions undoes it.
 */
#include "expr/ZQFunctions.h"

#include <cmath>
#include <limits>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/Interpreter.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

std::unique_ptr<TBuiltinFunctionList> BuiltinFunctionList;
// Every use below tests its hook first, because calling an empty std::function throws
// std::bad_function_call.
TFunctionServices FunctionServices;

namespace {

// The nearest integer, halves to even; 0 for values that are not numbers
// and the integer bounds beyond them.
int RoundHalfEven(double x) {
  // NaN compares false with both bounds below and would otherwise reach the cast, which is
  // undefined for it.
  if (std::isnan(x)) return 0;
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(x);
  // The bounds are compared as doubles before the cast, since converting an out-of-range double to
  // int is undefined. Infinities end here or on the next test.
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(r);
}

// Null stands for a missing hook, a missing model object and an unknown name alike, so callers
// cannot tell these cases apart.
TObject* FindElement(TObject* ZQObject, numerics::TElementType ElType, const std::string& Name) {
  if (!FunctionServices.GetElementByFullName || !ZQObject) return nullptr;
  return FunctionServices.GetElementByFullName(ZQObject, ElType, Name);
}

// InitZQFunctions installs the hook and FreeZQFunctions clears it. Without it Kind and ZQObject
// play no part in the answer.
bool CheckExpression(const std::string& Text, base::TExpressionType Kind, TObject* ZQObject, bool ShowMessages) {
  if (FunctionServices.VerifyExpression) return FunctionServices.VerifyExpression(Text, Kind, ZQObject, ShowMessages);
  return !Trim(Text).empty();
}

// Only one underscore goes: "step_" becomes "step", while "step__" becomes "step_" and matches no
// "step" entry.
std::string DropTrailingUnderscore(std::string_view Name) {
  if (!Name.empty() && Name.back() == '_') Name.remove_suffix(1);
  return std::string(Name);
}

}  // namespace

// ------------------------------------------------------------ base class

int TZQCustomFunction::NRealArgs() const {
  int n = 0;
  for (TArgumentType t : ArgTypes)
    if (t == atConst || t == atInteger || t == atGeneralFunction || t == atAllTypeFunction) ++n;
  return n;
}

// A body argument does not count, so bodyinertia is not motion-dependent. Coordinate and impact
// override this method and return true directly.
bool TZQCustomFunction::GetVarFunction() const {
  for (TArgumentType t : ArgTypes)
    if (t == atPoint || t == atOrientedPoint || t == atJoint) return true;
  return Name == "impact";
}

bool TZQCustomFunction::IncludeInStdList() const {
  // The name exactly, without the trailing '_' the look-up forgives.
  return !Name.empty() && Name.back() != '_' && IsStandardFunctionName(Name);
}

// Templates are fitted to the number of kinds: "dm" has two kinds and receives three shared
// templates, so the third is cut off, while "gforce" passes none and gets four empty ones.
// ArgTypes must be assigned before the resize, which reads its size.
void TZQCustomFunction::Describe(std::string aName, std::vector<TArgumentType> aTypes,
                                 std::vector<std::string> aTemplates, int aArgMin) {
  Name = std::move(aName);
  NArgMax = int32_t(aTypes.size());
  nArgMin = aArgMin;
  ArgTypes = std::move(aTypes);
  aTemplates.resize(ArgTypes.size());
  ArgTemplates = std::move(aTemplates);
}

// The copy starts with what its own constructor sets. The caller has to follow with Assign to
// carry over an installed routine or a chosen identifier.
std::unique_ptr<TZQCustomFunction> TZQCustomFunction::NewInstance() const {
  const TClass* cls = ClassType();
  if (!cls->Create) throw EAbstractError("Cannot create an instance of " + std::string(cls->Name));
  TObject* obj = cls->Create(nullptr);
  // The class factory returns a plain TObject that nobody owns yet, so a failed cast must delete
  // it before throwing.
  auto* f = dynamic_cast<TZQCustomFunction*>(obj);
  if (!f) {
    delete obj;
    throw EAbstractError("Cannot create an instance of " + std::string(cls->Name));
  }
  return std::unique_ptr<TZQCustomFunction>(f);
}

// Functions that do not override Compute, such as integral, gforce and aryval, end up here when
// they are evaluated directly.
double TZQCustomFunction::Compute(std::span<const double>, std::span<TObject* const>) {
  throw EAbstractError("Abstract error: the function " + Name + " has no computation");
}

// The parameter Name is the element's name and hides the member holding the keyword. Without a
// model object the current one is asked for, so a null argument is valid once that hook is
// installed. Kinds other than points, joints and bodies yield null.
TObject* TZQCustomFunction::GetArgPointer(TArgumentType aType, const std::string& Name, TObject* ZQObject) {
  if (!ZQObject && FunctionServices.CurrentModelObject) ZQObject = FunctionServices.CurrentModelObject();
  const std::string name = base::UnquoteValue(Name);
  switch (aType) {
    case atPoint:
    case atOrientedPoint: return FindElement(ZQObject, numerics::etPoint, name);
    case atJoint: return FindElement(ZQObject, numerics::etJoint, name);
    case atBody: return FindElement(ZQObject, numerics::etBody, name);
    default: return nullptr;
  }
}

// Checks one argument by the kind at its position. Quiet keeps the letter case of the text and
// tests only identifiers, constants and general expressions, while the full check lower-cases the
// text and also resolves element names.
bool TZQCustomFunction::VerifyArgument(int i, const std::string& piece, TObject* ZQObject, bool Quiet,
                                       base::TExpressionType ExprType) {
  const TArgumentType kind = size_t(i) < ArgTypes.size() ? ArgTypes[size_t(i)] : atUnknown;
  const std::string t = Quiet ? Trim(base::UnquoteValue(piece)) : Trim(LowerCase(base::UnquoteValue(piece)));
  if (kind == atStandardIdent) {
    const int index = StandardNameList ? StandardNameList->IndexOf(t) : -1;
    // The check has a side effect: the index stays in this object, which is the registry's
    // prototype when the call comes through VerifyBuiltinCall. TZQBodyInertia::Assign later copies
    // it, so another check of the same prototype in between would replace it. An unknown name
    // stores -1.
    SetStandardIdentIndex(index);
    return index >= 0;
  }
  if (Quiet) {
    switch (kind) {
      case atConst: return CheckExpression(t, base::etAdvancedConst, ZQObject, false);
      // This case passes the trimmed piece itself rather than the unquoted t, and the caller's
      // ExprType instead of a fixed kind.
      case atAllTypeFunction: return CheckExpression(Trim(piece), ExprType, ZQObject, false);
      default: return true;
    }
  }
  switch (kind) {
    case atConst: return CheckExpression(t, base::etAdvancedConst, ZQObject, true);
    case atGeneralFunction: return CheckExpression(t, base::etBFrcExpression, ZQObject, true);
    case atAllTypeFunction: return CheckExpression(t, base::etAllTypeExpression, ZQObject, true);
    case atInteger: {
      int32_t value;
      // Only leading blanks are removed; the rest of the piece goes to TryStrToInt unchanged. The
      // argument has to be a literal number, not an expression.
      return TryStrToInt(TrimLeft(piece), value);
    }
    case atPoint:
    case atOrientedPoint:
      if (FindElement(ZQObject, numerics::etPoint, t)) return true;
      // An optional point may be left out in place by an empty text, "0" or "nil", so that a later
      // one can still be given. For dx, with nArgMin 1, the arguments "p,,q" pass at position 1,
      // but an empty position 0 fails.
      return (t.empty() || t == "0" || t == "nil") && i >= nArgMin;
    // Joints and bodies have no such placeholder and must name an existing element.
    case atJoint: return FindElement(ZQObject, numerics::etJoint, t) != nullptr;
    case atBody: return FindElement(ZQObject, numerics::etBody, t) != nullptr;
    default: return false;
  }
}

// Checks the count first, then the arguments from left to right up to the first failure. An empty
// last piece is not counted, so "a," has one argument. On success sMessage is left as it was.
bool TZQCustomFunction::VerifyArguments(const std::string& args, std::string& sMessage, TObject* ZQObject,
                                        bool Quiet, base::TExpressionType ExprType) {
  auto pieces = SplitFunctionArguments(args);
  if (pieces->Count() < nArgMin || pieces->Count() > NArgMax) {
    sMessage = Format(base::LocalisedStrings(1460), {Name});
    return false;
  }
  for (int i = 0; i < pieces->Count(); ++i)
    if (!VerifyArgument(i, pieces->Strings(i), ZQObject, Quiet, ExprType)) {
      sMessage = Format(base::LocalisedStrings(1461), {Name, pieces->Strings(i)});
      return false;
    }
  return true;
}

// The expression type passed here has no effect, because the non-quiet check uses a fixed kind for
// each argument.
bool TZQCustomFunction::Verify(const std::string& args, std::string& sMessage, TObject* ZQObject) {
  return VerifyArguments(args, sMessage, ZQObject, false, base::etAllTypeExpression);
}

bool TZQCustomFunction::VerifyEx(const std::string& args, std::string& sMessage, TObject* ZQObject,
                                 base::TExpressionType ExprType) {
  return VerifyArguments(args, sMessage, ZQObject, true, ExprType);
}

// Positions from nArgMin on get square brackets. For angle, with three required arguments, the
// result is "angle( _to_SC , _angle_type , _index , [_from_SC] )".
std::string TZQCustomFunction::FunctionTemplate() const {
  std::string joined;
  for (size_t i = 0; i < ArgTypes.size(); ++i) {
    std::string t = i < ArgTemplates.size() ? ArgTemplates[i] : std::string();
    if (int(i) >= nArgMin) t = "[" + t + "]";
    if (i > 0) joined += " , ";
    joined += t;
  }
  return Name + "( " + joined + " )";
}

// If p1 and p2 have the indices 4 and 7, "p1, p2" becomes "4,7" for dx. Other arguments are copied
// untrimmed, and a ':' separator comes out as a comma. Too few arguments are not rejected here,
// and a null ZQObject is not replaced by the current model, so its element names all become "-1".
std::string TZQCustomFunction::ArgToCompile(TObject* ZQObject, const std::string& args) const {
  auto pieces = SplitFunctionArguments(args);
  if (pieces->Count() > NArgMax) return {};
  std::string result;
  for (int i = 0; i < pieces->Count(); ++i) {
    const TArgumentType kind = size_t(i) < ArgTypes.size() ? ArgTypes[size_t(i)] : atUnknown;
    std::string piece = pieces->Strings(i);
    numerics::TElementType elType = numerics::etNoType;
    switch (kind) {
      case atPoint:
      case atOrientedPoint: elType = numerics::etPoint; break;
      case atJoint: elType = numerics::etJoint; break;
      case atBody: elType = numerics::etBody; break;
      default: break;
    }
    if (elType != numerics::etNoType) {
      TObject* element = FindElement(ZQObject, elType, Trim(base::UnquoteValue(piece)));
      const int index = element && FunctionServices.IndexOfElement
                            ? FunctionServices.IndexOfElement(ZQObject, elType, element)
                            : -1;
      piece = IntToStr(index);
    }
    if (i > 0) result += ",";
    result += piece;
  }
  return result;
}

// ------------------------------------------------------------ functions of real arguments

TZQStep::TZQStep() {
  Describe("step", {atAllTypeFunction, atConst, atConst, atConst, atConst}, {"_x", "_x0", "_h0", "_x1", "_h1"}, 5);
  CanTime = true;
}

// CubicStep takes its values in the order of the call: x, then the pair x0 and h0, then x1 and h1.
// Fewer than five give 0 rather than reading past the span.
double TZQStep::Compute(std::span<const double> a, std::span<TObject* const>) {
  return a.size() < 5 ? 0.0 : numerics::CubicStep(a[0], a[1], a[2], a[3], a[4]);
}

double TZQDStep::Compute(std::span<const double> a, std::span<TObject* const>) {
  return a.size() < 5 ? 0.0 : numerics::CubicStepDerivative(a[0], a[1], a[2], a[3], a[4]);
}

double TZQDDStep::Compute(std::span<const double> a, std::span<TObject* const>) {
  return a.size() < 5 ? 0.0 : numerics::CubicStepSecondDerivative(a[0], a[1], a[2], a[3], a[4]);
}

TZQArctan2::TZQArctan2() { Describe("arctan2", {atAllTypeFunction, atAllTypeFunction}, {"_s", "_c"}, 2); }

// Using both signs keeps the quadrant: s = 1 and c = -1 give 3*pi/4, where the arctangent of the
// quotient would give -pi/4.
double TZQArctan2::Compute(std::span<const double> a, std::span<TObject* const>) {
  return a.size() < 2 ? 0.0 : std::atan2(a[0], a[1]);
}

TZQIf::TZQIf() {
  Describe("if", {atAllTypeFunction, atAllTypeFunction, atAllTypeFunction, atAllTypeFunction},
           {"_expr_condition", "_expr_less", "_expr_equal", "_expr_greater"}, 4);
  CanTime = true;
}

// The sign of the first argument picks the result: if(-2, 10, 20, 30) is 10. All branches arrive
// already evaluated, so an unchosen one is not skipped. A NaN condition fails both tests and
// yields the last branch.
double TZQIf::Compute(std::span<const double> a, std::span<TObject* const>) {
  if (a.size() < 4) return 0;
  if (a[0] < 0) return a[1];
  if (a[0] == 0) return a[2];
  return a[3];
}

// TZQMax derives from this class and replaces only the keyword and Compute, so both share these
// arguments and flags.
TZQMin::TZQMin() {
  Describe("min", {atAllTypeFunction, atAllTypeFunction}, {"_x1", "_x2"}, 2);
  CanTime = true;
}

double TZQMin::Compute(std::span<const double> a, std::span<TObject* const>) {
  if (a.size() != 2) return 0;
  return a[1] > a[0] ? a[0] : a[1];
}

double TZQMax::Compute(std::span<const double> a, std::span<TObject* const>) {
  if (a.size() != 2) return 0;
  return a[1] > a[0] ? a[1] : a[0];
}

TZQImpact::TZQImpact() {
  Describe("impact", {atGeneralFunction, atGeneralFunction, atConst, atConst, atConst, atConst, atConst},
           {"_x", "_v", "_l0", "_c_stiff", "_stiff_exponent", "_c_damp", "_dx_damp"}, 7);
}

// For l0 = 10, c_stiff = 100, e = 2, c_damp = 5, dx_damp = 1 and x = 9 the spring part is 100 and
// the damping factor is the full 5. Then v = 10 gives 50, v = -10 gives 150, and v = 30 gives -50,
// which is returned as 0.
double ImpactValue(double x, double v, double l0, double c_stiff, double e, double c_damp, double dx_damp) {
  // The negated test also returns 0 for a NaN x. Past this line l0 - x is positive, so pow is
  // defined for fractional exponents.
  if (!(x < l0)) return 0;
  // The step falls from c_damp at l0 - dx_damp to 0 at l0, so damping sets in gradually as x drops
  // below l0.
  const double F = c_stiff * std::pow(l0 - x, e) - numerics::CubicStep(x, l0 - dx_damp, c_damp, l0, 0) * v;
  return F < 0 ? 0.0 : F;
}

double TZQImpact::Compute(std::span<const double> a, std::span<TObject* const>) {
  if (a.size() < 7) return 0;
  return ImpactValue(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

// ------------------------------------------------------------ functions without computation

TZQDiff::TZQDiff() { Describe("integral", {atGeneralFunction}, {"_right_hand_side"}, 1); }

TZQDif1::TZQDif1() {
  Describe("dif1", {atInteger}, {"_index"}, 1);
  CanDisplay = false;
}

TZQVarVal::TZQVarVal() { Describe("varval", {atGeneralFunction}, {""}, 1); }

TZQGForce::TZQGForce() { Describe("gforce", {atInteger, atInteger, atInteger, atInteger}, {}, 4); }

TZQJoint::TZQJoint() { Describe("joint", {atInteger, atInteger, atInteger, atInteger}, {}, 4); }

TZQDif::TZQDif() {
  Describe("dif", {atInteger}, {""}, 1);
  CanDisplay = false;
}

// The fourth argument is optional, as only three are required.
TZQAkiSpl::TZQAkiSpl() {
  Describe("akispl", {atGeneralFunction, atGeneralFunction, atInteger, atInteger}, {}, 3);
  CanDisplay = false;
}

TZQAryVal::TZQAryVal() {
  Describe("aryval", {atInteger, atInteger}, {}, 2);
  CanDisplay = false;
}

// ------------------------------------------------------------ kinematic functions

TZQCoordinate::TZQCoordinate() {
  Describe("coordinate", {atJoint, atInteger, atInteger}, {"_joint", "_index", "_type"}, 3);
}

// The two spans are numbered separately: the joint is p[0], and the second and third arguments of
// the call are a[0] and a[1]. The indices arrive as doubles and are rounded, so a computed
// 1.9999999 still selects 2.
double TZQCoordinate::Compute(std::span<const double> a, std::span<TObject* const> p) {
  if (!ExtCompute) return 0;
  return ExtCompute(p.empty() ? nullptr : p[0], RoundHalfEven(a.size() > 0 ? a[0] : 0),
                    RoundHalfEven(a.size() > 1 ? a[1] : 0));
}

TZQBodyInertia::TZQBodyInertia() {
  Describe("bodyinertia", {atStandardIdent, atBody}, {"_inertia_name", "_body_name"}, 2);
  IsConstant = true;
  // The position in this list is the index handed to the routine and to BodyNumericInertia: "m" is
  // 0, "ix" is 1, "cx" is 7 and "cz" is 9. Reordering the names would make calls return a
  // different quantity.
  StandardNameList = std::make_unique<TStringList>(
      std::initializer_list<std::string>{"m", "ix", "iy", "iz", "ixy", "ixz", "iyz", "cx", "cy", "cz"});
}

// The identifier must travel with the routine, since a new object starts at index 0 and would
// compute "m" whatever name the call gave.
void TZQBodyInertia::Assign(const TZQCustomFunction& aFunction) {
  TRoutineFunction::Assign(aFunction);
  SetStandardIdentIndex(aFunction.StandardIdentIndex());
}

double TZQBodyInertia::Compute(std::span<const double>, std::span<TObject* const> p) {
  // The identifier occupies p[0] although it names no element, so the body is at p[1].
  TObject* body = p.size() > 1 ? p[1] : nullptr;
  if (StandardIdentIndex() < 0 || !body) return 0;
  // An installed routine takes precedence; the model's service is asked only without one, and its
  // refusal gives 0.
  if (ExtCompute) return ExtCompute(body, StandardIdentIndex());
  double value = 0;
  if (FunctionServices.BodyNumericInertia && FunctionServices.BodyNumericInertia(body, StandardIdentIndex(), value))
    return value;
  return 0;
}

namespace {
// Optional elements left off the end of a call turn into null here instead of being read past the
// span.
TObject* PointerAt(std::span<TObject* const> p, size_t i) { return i < p.size() ? p[i] : nullptr; }
}  // namespace

// The routine types differ in their number of parameters, so the branch is chosen at compile time;
// an ordinary if would not compile. A routine type other than the first two is taken to have four
// pointers.
template <class TRoutine>
double TMarkerRoutineFunction<TRoutine>::Compute(std::span<const double>, std::span<TObject* const> p) {
  if (!ExtCompute) return 0;
  if constexpr (std::is_same_v<TRoutine, T2PtrFunction>) {
    return ExtCompute(PointerAt(p, 0), PointerAt(p, 1));
  } else if constexpr (std::is_same_v<TRoutine, T3PtrFunction>) {
    return ExtCompute(PointerAt(p, 0), PointerAt(p, 1), PointerAt(p, 2));
  } else {
    return ExtCompute(PointerAt(p, 0), PointerAt(p, 1), PointerAt(p, 2), PointerAt(p, 3));
  }
}

// The body of Compute is defined in this source file only, so each routine type used by the
// header's classes has to be instantiated here for other units to link.
template class TMarkerRoutineFunction<T2PtrFunction>;
template class TMarkerRoutineFunction<T3PtrFunction>;
template class TMarkerRoutineFunction<T4PtrFunction>;

namespace {
// These vectors are built during static initialisation, and the constructors below read them.
// Function objects must therefore not be created from another unit's static initialisers, which
// might run earlier.
const std::vector<TArgumentType> kPoint2 = {atPoint, atPoint};
const std::vector<TArgumentType> kPoint3 = {atPoint, atPoint, atOrientedPoint};
const std::vector<TArgumentType> kFrame2 = {atOrientedPoint, atOrientedPoint};
const std::vector<TArgumentType> kFrame3 = {atOrientedPoint, atOrientedPoint, atOrientedPoint};
// The three texts also serve functions with two arguments, because Describe drops the surplus.
const std::vector<std::string> kPointTemplates = {"_to_point", "_from_point", "_SC_component"};
const std::vector<std::string> kFrameTemplates = {"_to_SC", "_from_SC", "_SC_component"};
}  // namespace

// One required argument means that the second point may be omitted, in which case the routine
// receives null for it. The other functions below that require one argument work the same way.
TZQDistanceM::TZQDistanceM() { Describe("dm", kPoint2, kPointTemplates, 1); }
TZQDistanceX::TZQDistanceX() { Describe("dx", kPoint3, kPointTemplates, 1); }
TZQDistanceY::TZQDistanceY() { Describe("dy", kPoint3, kPointTemplates, 1); }
TZQDistanceZ::TZQDistanceZ() { Describe("dz", kPoint3, kPointTemplates, 1); }
TZQVelocityM::TZQVelocityM() { Describe("vm", kPoint3, {"_to_point", "_from_point", "_SC_deriv"}, 1); }
TZQVelocityX::TZQVelocityX() {
  Describe("vx", {atPoint, atPoint, atOrientedPoint, atOrientedPoint},
           {"_to_point", "_from_point", "_SC_component", "_SC_deriv"}, 1);
}
TZQVelocityY::TZQVelocityY() {
  Describe("vy", {atPoint, atPoint, atOrientedPoint, atOrientedPoint},
           {"_to_point", "_from_point", "_SC_component", "_SC_deriv"}, 1);
}
TZQVelocityZ::TZQVelocityZ() {
  Describe("vz", {atPoint, atPoint, atOrientedPoint, atOrientedPoint},
           {"_to_point", "_from_point", "_SC_component", "_SC_deriv"}, 1);
}
TZQVelocityR::TZQVelocityR() { Describe("vr", kPoint2, kPointTemplates, 1); }
TZQAngleX::TZQAngleX() { Describe("ax", kFrame2, kFrameTemplates, 1); }
TZQAngleY::TZQAngleY() { Describe("ay", kFrame2, kFrameTemplates, 1); }
TZQAngleZ::TZQAngleZ() { Describe("az", kFrame2, kFrameTemplates, 1); }
TZQYaw::TZQYaw() {
  Describe("yaw", kFrame2, kFrameTemplates, 1);
  // The flag is set for the named rotation angles and for angle; ax, ay and az leave it at false.
  AngleVar = true;
}
TZQRoll::TZQRoll() {
  Describe("roll", kFrame2, kFrameTemplates, 1);
  AngleVar = true;
}
TZQPitch::TZQPitch() {
  Describe("pitch", kFrame2, kFrameTemplates, 1);
  AngleVar = true;
}
TZQTheta::TZQTheta() {
  Describe("theta", kFrame2, kFrameTemplates, 1);
  AngleVar = true;
}
TZQPsi::TZQPsi() {
  Describe("psi", kFrame2, kFrameTemplates, 1);
  AngleVar = true;
}
TZQPhi::TZQPhi() {
  Describe("phi", kFrame2, kFrameTemplates, 1);
  AngleVar = true;
}
// All three points are required, so the placeholders "0" and "nil" are not accepted as omitted
// points.
TZQIncAng::TZQIncAng() {
  Describe("incang", {atPoint, atPoint, atPoint}, {"_to_point1", "_from_point", "_to_point2"}, 3);
}
TZQAVelocityM::TZQAVelocityM() { Describe("wm", kFrame2, kFrameTemplates, 1); }
TZQAVelocityX::TZQAVelocityX() { Describe("wx", kFrame3, kFrameTemplates, 1); }
TZQAVelocityY::TZQAVelocityY() { Describe("wy", kFrame3, kFrameTemplates, 1); }
TZQAVelocityZ::TZQAVelocityZ() { Describe("wz", kFrame3, kFrameTemplates, 1); }
TZQAccelerationM::TZQAccelerationM() {
  Describe("accm", kPoint2, kPointTemplates, 1);
  // CanForce is true by default, and all eight acceleration functions, linear and angular, clear
  // it.
  CanForce = false;
}
TZQAccelerationX::TZQAccelerationX() {
  Describe("accx", kPoint3, kPointTemplates, 1);
  CanForce = false;
}
TZQAccelerationY::TZQAccelerationY() {
  Describe("accy", kPoint3, kPointTemplates, 1);
  CanForce = false;
}
TZQAccelerationZ::TZQAccelerationZ() {
  Describe("accz", kPoint3, kPointTemplates, 1);
  CanForce = false;
}
TZQAAccelerationM::TZQAAccelerationM() {
  Describe("wdtm", kFrame2, kFrameTemplates, 1);
  CanForce = false;
}
TZQAAccelerationX::TZQAAccelerationX() {
  Describe("wdtx", kFrame3, kFrameTemplates, 1);
  CanForce = false;
}
TZQAAccelerationY::TZQAAccelerationY() {
  Describe("wdty", kFrame3, kFrameTemplates, 1);
  CanForce = false;
}
TZQAAccelerationZ::TZQAAccelerationZ() {
  Describe("wdtz", kFrame3, kFrameTemplates, 1);
  CanForce = false;
}

TZQGeneralAngle::TZQGeneralAngle() {
  Describe("angle", {atOrientedPoint, atInteger, atInteger, atOrientedPoint},
           {"_to_SC", "_angle_type", "_index", "_from_SC"}, 3);
  AngleVar = true;
}

// This class does not derive from TMarkerRoutineFunction and so needs its own copy of the routine.
// An object of another class leaves the current routine untouched.
void TZQGeneralAngle::Assign(const TZQCustomFunction& aFunction) {
  if (auto* f = dynamic_cast<const TZQGeneralAngle*>(&aFunction)) ExtCompute = f->ExtCompute;
}

// The call angle(b, 3, 1, g) arrives as p = {b, g} and a = {3, 1}, and the routine gets (b, g, 3,
// 1). Without the last argument the second pointer is null.
double TZQGeneralAngle::Compute(std::span<const double> a, std::span<TObject* const> p) {
  if (!ExtCompute) return 0;
  return ExtCompute(PointerAt(p, 0), PointerAt(p, 1), RoundHalfEven(a.size() > 0 ? a[0] : 0),
                    RoundHalfEven(a.size() > 1 ? a[1] : 0));
}

// ------------------------------------------------------------ registry

int TBuiltinFunctionList::AddObject(std::string Keyword, std::unique_ptr<TZQCustomFunction> Function) {
  fItems.push_back(Item{std::move(Keyword), std::move(Function)});
  return Count() - 1;
}

// Destroys the function object as well, so pointers to it dangle afterwards, and later entries
// move down by one index.
void TBuiltinFunctionList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fItems.erase(fItems.begin() + Index);
}

int TBuiltinFunctionList::IndexOf(std::string_view Keyword) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (SameText(fItems[i].Keyword, Keyword)) return int(i);
  return -1;
}

// A second call does nothing, so start-up code may call this repeatedly. The number of entries
// added here must match RegisteredFunctionCount.
void FunctionRegistry() {
  if (BuiltinFunctionList) return;
  auto list = std::make_unique<TBuiltinFunctionList>();
  auto add = [&list](std::unique_ptr<TZQCustomFunction> f) { list->AddObject("", std::move(f)); };
  add(std::make_unique<TZQCoordinate>());
  add(std::make_unique<TZQDistanceM>());
  add(std::make_unique<TZQDistanceX>());
  add(std::make_unique<TZQDistanceY>());
  add(std::make_unique<TZQDistanceZ>());
  add(std::make_unique<TZQVelocityM>());
  add(std::make_unique<TZQVelocityX>());
  add(std::make_unique<TZQVelocityY>());
  add(std::make_unique<TZQVelocityZ>());
  add(std::make_unique<TZQVelocityR>());
  add(std::make_unique<TZQAngleX>());
  add(std::make_unique<TZQAngleY>());
  add(std::make_unique<TZQAngleZ>());
  add(std::make_unique<TZQGeneralAngle>());
  add(std::make_unique<TZQYaw>());
  add(std::make_unique<TZQRoll>());
  add(std::make_unique<TZQPitch>());
  add(std::make_unique<TZQTheta>());
  add(std::make_unique<TZQPsi>());
  add(std::make_unique<TZQPhi>());
  add(std::make_unique<TZQIncAng>());
  add(std::make_unique<TZQAVelocityM>());
  add(std::make_unique<TZQAVelocityX>());
  add(std::make_unique<TZQAVelocityY>());
  add(std::make_unique<TZQAVelocityZ>());
  add(std::make_unique<TZQAccelerationM>());
  add(std::make_unique<TZQAccelerationX>());
  add(std::make_unique<TZQAccelerationY>());
  add(std::make_unique<TZQAccelerationZ>());
  add(std::make_unique<TZQAAccelerationM>());
  add(std::make_unique<TZQAAccelerationX>());
  add(std::make_unique<TZQAAccelerationY>());
  add(std::make_unique<TZQAAccelerationZ>());
  add(std::make_unique<TZQImpact>());
  add(std::make_unique<TZQDiff>());
  add(std::make_unique<TZQStep>());
  add(std::make_unique<TZQIf>());
  add(std::make_unique<TZQMin>());
  add(std::make_unique<TZQMax>());
  add(std::make_unique<TZQArctan2>());
  add(std::make_unique<TZQAkiSpl>());
  add(std::make_unique<TZQAryVal>());
  add(std::make_unique<TZQDif1>());
  add(std::make_unique<TZQDif>());
  add(std::make_unique<TZQVarVal>());
  add(std::make_unique<TZQGForce>());
  add(std::make_unique<TZQJoint>());
  add(std::make_unique<TZQBodyInertia>());
  // Entries are added without a keyword and take it from the prototype's Name, so the constructor
  // is the only place where a keyword is written.
  for (int i = 0; i < list->Count(); ++i) list->SetString(i, list->Objects(i)->Name);
  // The global is set only once the list is complete; if a constructor throws, it stays null and a
  // later call starts afresh.
  BuiltinFunctionList = std::move(list);
}

// These two come on top of the standard entries, raising a fresh list from 48 to 50. Each call
// appends another pair, since duplicates are accepted.
void AddStepDerivatives() {
  FunctionRegistry();
  BuiltinFunctionList->AddObject("dstep", std::make_unique<TZQDStep>());
  BuiltinFunctionList->AddObject("ddstep", std::make_unique<TZQDDStep>());
}

// The two hooks work together: checking an argument runs the syntax check, which comes back to the
// registry for any call nested in it.
void InitZQFunctions() {
  AdamsSyntaxMode = false;
  FunctionRegistry();
  // The syntax check verifies calls through the registry; the standard model
  // functions also learn the kind of the expression they stand in.
  BuiltinCallVerifier = [](const std::string& Name, const std::string& Args, std::string& Message,
                           TObject* ZQObject, base::TExpressionType ExprType, bool Extended) {
    return Extended ? VerifyBuiltinCallEx(Name, Args, Message, ZQObject, ExprType)
                    : VerifyBuiltinCall(Name, Args, Message, ZQObject);
  };
  // Expression arguments are checked against their kind.
  FunctionServices.VerifyExpression = [](const std::string& Text, base::TExpressionType Kind, TObject* ZQObject,
                                         bool ShowMessages) {
    // The signature demands an error position, but it is dropped here because argument checks need
    // only the verdict.
    int errPos = 0;
    return expr::VerifyExpression(Text, Kind, ZQObject, errPos, ShowMessages);
  };
}

// The hooks go first so that no check is routed to a registry that no longer exists. Pointers from
// the look-up routines become invalid, and InitZQFunctions can build everything again.
void FreeZQFunctions() {
  FunctionServices.VerifyExpression = nullptr;
  BuiltinCallVerifier = nullptr;
  BuiltinFunctionList.reset();
}

TZQCustomFunction* FindBuiltinFunction(std::string_view Name) {
  if (!BuiltinFunctionList) return nullptr;
  for (int i = 0; i < BuiltinFunctionList->Count(); ++i)
    if (BuiltinFunctionList->Strings(i) == Name) return BuiltinFunctionList->Objects(i);
  return nullptr;
}

// Searching from the end lets a later entry win: after a second "step" is added, this returns the
// new one while FindBuiltinFunction still returns the first.
TZQCustomFunction* GetBuiltinFunction(std::string_view Name) {
  if (!BuiltinFunctionList) return nullptr;
  for (int i = BuiltinFunctionList->Count() - 1; i >= 0; --i)
    if (BuiltinFunctionList->Strings(i) == Name) return BuiltinFunctionList->Objects(i);
  return nullptr;
}

bool IsBuiltinFunctionName(std::string_view Name) {
  return FindBuiltinFunction(DropTrailingUnderscore(Name)) != nullptr;
}

// Compares with fixed names, so it works before the registry exists.
bool IsStandardFunctionName(std::string_view Name) {
  const std::string n = DropTrailingUnderscore(Name);
  return n == "if" || n == "step" || n == "arctan2" || n == "min" || n == "max" || n == "bodyinertia";
}

// Message is useful only when the result is false: a rejecting entry may have filled it before a
// later one of the same name accepted. With no matching entry it is left untouched.
bool VerifyBuiltinCall(std::string_view Name, const std::string& Args, std::string& Message, TObject* ZQObject) {
  if (!BuiltinFunctionList) return false;
  const std::string n = DropTrailingUnderscore(Name);
  for (int i = 0; i < BuiltinFunctionList->Count(); ++i)
    if (BuiltinFunctionList->Strings(i) == n && BuiltinFunctionList->Objects(i)->Verify(Args, Message, ZQObject))
      return true;
  return false;
}

// Goes through the entries like VerifyBuiltinCall but uses the quiet check, which passes ExprType
// on to the general expression arguments.
bool VerifyBuiltinCallEx(std::string_view Name, const std::string& Args, std::string& Message, TObject* ZQObject,
                         base::TExpressionType ExprType) {
  if (!BuiltinFunctionList) return false;
  const std::string n = DropTrailingUnderscore(Name);
  for (int i = 0; i < BuiltinFunctionList->Count(); ++i)
    if (BuiltinFunctionList->Strings(i) == n &&
        BuiltinFunctionList->Objects(i)->VerifyEx(Args, Message, ZQObject, ExprType))
      return true;
  return false;
}

// Depth counts open brackets so that nested calls stay whole: "dx(a,b),c" gives "dx(a,b)" and "c".
// An empty text gives an empty list, which is how a call without arguments has a count of 0.
std::unique_ptr<TStringList> SplitFunctionArguments(std::string_view Text) {
  auto list = std::make_unique<TStringList>();
  int depth = 0;
  std::string piece;
  for (char c : Text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if ((c == ',' || c == ':') && depth == 0) {
      list->Add(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) list->Add(piece);
  return list;
}

// Depth starts at 1 for the bracket at Position itself. In "min(a,(b))" with Position 3 it rises
// to 2 at the inner bracket and reaches 0 at the last character, giving "a,(b)". An empty pair of
// brackets also returns an empty text, just like an unclosed one.
std::string ExtractCallArguments(std::string_view Text, size_t Position) {
  int depth = 1;
  for (size_t i = Position + 1; i < Text.size(); ++i) {
    if (Text[i] == '(') ++depth;
    if (Text[i] == ')' && --depth == 0) return std::string(Text.substr(Position + 1, i - Position - 1));
  }
  return {};
}

}  // namespace zq::expr
