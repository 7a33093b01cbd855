#pragma once
// Built-in expression functions: the base class of the function objects and
// the registry that holds one prototype per keyword. The calculator compiles
// a call into a node that owns a private copy of the prototype (made through
// the virtual constructor and Assign) and calls its Compute at every
// evaluation. The function classes themselves register at start-up.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ExpressionType.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::expr {

// The kinds of the arguments of built-in functions. Kinds 1, 2, 6, 7 and 9
// are real arguments (expressions compiled into nodes); the others name a
// model element that the function turns into a pointer.
enum TArgumentType : uint8_t {
  atUnknown = 0, atConst = 1, atInteger = 2, atPoint = 3, atVector = 4, atOrientedPoint = 5,
  atGeneralFunction = 6, atTimeFunction = 7, atJoint = 8, atAllTypeFunction = 9, atBody = 10,
  atStandardIdent = 11
};

// True for the kinds whose argument is an expression.
constexpr bool IsRealArgument(TArgumentType t) {
  return t == atConst || t == atInteger || t == atGeneralFunction || t == atTimeFunction || t == atAllTypeFunction;
}

// Raised when a function without a computation of its own is evaluated.
ZQ_EXCEPTION(EAbstractError, Exception);

// What the built-in functions ask of the model and of the expression checks.
// The model unit and InitZQFunctions install these at start-up; while
// one is empty the functions do without it as documented at each use.
struct TFunctionServices {
  // The element of kind ElType with the dotted full name Name in the model
  // object ZQObject; null when there is none.
  std::function<TObject*(TObject* ZQObject, numerics::TElementType ElType, const std::string& Name)>
      GetElementByFullName;
  // The index of Element among the model object's elements of kind ElType,
  // -1 when absent.
  std::function<int(TObject* ZQObject, numerics::TElementType ElType, TObject* Element)> IndexOfElement;
  // The model object that answers when a call names none.
  std::function<TObject*()> CurrentModelObject;
  // The inertia parameter Index of an input body (false when Element is not
  // a body).
  std::function<bool(TObject* Element, int Index, double& Value)> BodyNumericInertia;
  // Checks an expression text against its kind, with or without the check's
  // own messages. Without it an argument passes when it is not blank.
  std::function<bool(const std::string& Text, base::TExpressionType Kind, TObject* ZQObject, bool ShowMessages)>
      VerifyExpression;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("GetElementByFullName", GetElementByFullName);
    Visit("IndexOfElement", IndexOfElement);
    Visit("CurrentModelObject", CurrentModelObject);
    Visit("BodyNumericInertia", BodyNumericInertia);
    Visit("VerifyExpression", VerifyExpression);
  }
};
extern TFunctionServices FunctionServices;

// The computation routines of the kinematic functions, filled in by the
// kinematic function table. Absent optional elements arrive as null.
using T2PtrFunction = double (*)(TObject* Pointer1, TObject* Pointer2);
using T3PtrFunction = double (*)(TObject* Pointer1, TObject* Pointer2, TObject* Pointer3);
using T4PtrFunction = double (*)(TObject* Pointer1, TObject* Pointer2, TObject* Pointer3, TObject* Pointer4);
using TCoordFunction = double (*)(TObject* Pointer1, int Index1, int Index2);
using TPointerIndexFunction = double (*)(TObject* Pointer, int Index);
using TGeneralAngleFunction = double (*)(TObject* Pointer1, TObject* Pointer2, int Index1, int Index2);

class TZQCustomFunction : public TObject {
  ZQ_CLASS(TZQCustomFunction, TObject)
 public:
  TZQCustomFunction() = default;
  ~TZQCustomFunction() override = default;

  int32_t nArgMin = 0;   // arguments at this 0-based position and later are optional
  int32_t NArgMax = 0;
  std::string Name;      // the keyword
  std::vector<TArgumentType> ArgTypes;     // one per position 0 .. NArgMax - 1
  std::vector<std::string> ArgTemplates;   // placeholder texts for editors
  bool CanTime = false;
  bool CanForce = true;
  bool CanDisplay = true;
  bool AngleVar = false;  // the value is an angle kept continuous across turns
  bool IsConstant = false;
  std::unique_ptr<TStringList> StandardNameList;  // names of an atStandardIdent argument

  // Entries of ArgTypes of kinds atConst, atInteger, atGeneralFunction and
  // atAllTypeFunction.
  int NRealArgs() const;
  // Whether the value depends on the motion of the model: some argument is a
  // point, an oriented point or a joint (and always for impact).
  bool VarFunction() const { return GetVarFunction(); }
  virtual bool GetVarFunction() const;
  // The functions offered among the standard functions of editors.
  bool IncludeInStdList() const;
  int StandardIdentIndex() const { return fStandardIdentIndex; }
  virtual void SetStandardIdentIndex(int Value) { fStandardIdentIndex = Value; }

  // A new object of the same class (the virtual constructor).
  std::unique_ptr<TZQCustomFunction> NewInstance() const;
  // Copies the computation state of another object of the same class.
  virtual void Assign(const TZQCustomFunction& aFunction) {}
  // Checks the argument list of a call (the text between the brackets): the
  // count (message 1460), then each argument by its kind (message 1461 at
  // the first bad one; the rest are not checked). sMessage receives the text.
  virtual bool Verify(const std::string& args, std::string& sMessage, TObject* ZQObject);
  // The same without the expression checks' own messages: constants and
  // arguments of all kinds are checked (the latter against ExprType), names
  // of standard identifiers as in Verify, the other kinds pass.
  virtual bool VerifyEx(const std::string& args, std::string& sMessage, TObject* ZQObject,
                        base::TExpressionType ExprType);
  // The value from the real arguments and the element pointers of a call.
  // The base has no computation and raises EAbstractError.
  virtual double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs);
  // The element named by a name argument of kind aType, null when none.
  virtual TObject* GetArgPointer(TArgumentType aType, const std::string& Name, TObject* ZQObject);
  // The call pattern shown in editors: "dx( _to_point , [_from_point] , [_SC_component] )".
  std::string FunctionTemplate() const;
  // The argument list with element names replaced by their element indices
  // ("-1" for an unknown name); empty when there are too many arguments.
  std::string ArgToCompile(TObject* ZQObject, const std::string& args) const;

 protected:
  // Sets the call description: keyword, kinds and templates (one per
  // argument) and the number of required arguments.
  void Describe(std::string aName, std::vector<TArgumentType> aTypes, std::vector<std::string> aTemplates,
                int aArgMin);

 private:
  bool VerifyArguments(const std::string& args, std::string& sMessage, TObject* ZQObject, bool Quiet,
                       base::TExpressionType ExprType);
  bool VerifyArgument(int i, const std::string& piece, TObject* ZQObject, bool Quiet,
                      base::TExpressionType ExprType);
  int32_t fStandardIdentIndex = 0;
};

// ---- the functions computed from their real arguments

class TZQStep : public TZQCustomFunction {
  ZQ_CLASS(TZQStep, TZQCustomFunction)
 public:
  TZQStep();
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

// The first and second derivative of the step with respect to its
// normalised argument (x - x0) / (x1 - x0).
class TZQDStep : public TZQStep {
  ZQ_CLASS(TZQDStep, TZQStep)
 public:
  TZQDStep() { Name = "dstep"; }
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

class TZQDDStep : public TZQStep {
  ZQ_CLASS(TZQDDStep, TZQStep)
 public:
  TZQDDStep() { Name = "ddstep"; }
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

class TZQArctan2 : public TZQCustomFunction {
  ZQ_CLASS(TZQArctan2, TZQCustomFunction)
 public:
  TZQArctan2();
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

class TZQIf : public TZQCustomFunction {
  ZQ_CLASS(TZQIf, TZQCustomFunction)
 public:
  TZQIf();
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

class TZQMin : public TZQCustomFunction {
  ZQ_CLASS(TZQMin, TZQCustomFunction)
 public:
  TZQMin();
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

class TZQMax : public TZQMin {
  ZQ_CLASS(TZQMax, TZQMin)
 public:
  TZQMax() { Name = "max"; }
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

// A contact force: c_stiff * (l0 - x)^e less the damping that a cubic step
// ramps up over the last dx_damp before l0; never negative, 0 for x >= l0.
class TZQImpact : public TZQCustomFunction {
  ZQ_CLASS(TZQImpact, TZQCustomFunction)
 public:
  TZQImpact();
  bool GetVarFunction() const override { return true; }
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};
// The value of impact for the given real arguments.
double ImpactValue(double x, double v, double l0, double c_stiff, double e, double c_damp, double dx_damp);

// ---- the functions without a computation of their own

class TZQDiff : public TZQCustomFunction {
  ZQ_CLASS(TZQDiff, TZQCustomFunction)
 public:
  TZQDiff();
  double ic = 0;
};

class TZQDif1 : public TZQCustomFunction {
  ZQ_CLASS(TZQDif1, TZQCustomFunction)
 public:
  TZQDif1();
  int32_t Index = 0;
};

class TZQVarVal : public TZQCustomFunction {
  ZQ_CLASS(TZQVarVal, TZQCustomFunction)
 public:
  TZQVarVal();
};

class TZQGForce : public TZQCustomFunction {
  ZQ_CLASS(TZQGForce, TZQCustomFunction)
 public:
  TZQGForce();
};

class TZQJoint : public TZQCustomFunction {
  ZQ_CLASS(TZQJoint, TZQCustomFunction)
 public:
  TZQJoint();
};

class TZQDif : public TZQCustomFunction {
  ZQ_CLASS(TZQDif, TZQCustomFunction)
 public:
  TZQDif();
};

class TZQAkiSpl : public TZQCustomFunction {
  ZQ_CLASS(TZQAkiSpl, TZQCustomFunction)
 public:
  TZQAkiSpl();
};

class TZQAryVal : public TZQCustomFunction {
  ZQ_CLASS(TZQAryVal, TZQCustomFunction)
 public:
  TZQAryVal();
};

// ---- the functions computed by a routine of the kinematic function table

// The routine field of the kinematic functions; copies carry it. The value
// is 0 while no routine is installed.
template <class TRoutine>
class TRoutineFunction : public TZQCustomFunction {
 public:
  void Assign(const TZQCustomFunction& aFunction) override {
    if (auto* f = dynamic_cast<const TRoutineFunction*>(&aFunction)) ExtCompute = f->ExtCompute;
  }
  TRoutine ExtCompute = nullptr;
};

class TZQCoordinate : public TRoutineFunction<TCoordFunction> {
  ZQ_CLASS(TZQCoordinate, TZQCustomFunction)
 public:
  TZQCoordinate();
  bool GetVarFunction() const override { return true; }
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

class TZQBodyInertia : public TRoutineFunction<TPointerIndexFunction> {
  ZQ_CLASS(TZQBodyInertia, TZQCustomFunction)
 public:
  TZQBodyInertia();
  void Assign(const TZQCustomFunction& aFunction) override;
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
};

// The base of the functions of points and oriented points.
class TMarkerFunction : public TZQCustomFunction {
  ZQ_CLASS(TMarkerFunction, TZQCustomFunction)
};

// A function of points that hands its pointer arguments, in order, to its
// routine.
template <class TRoutine>
class TMarkerRoutineFunction : public TMarkerFunction {
 public:
  void Assign(const TZQCustomFunction& aFunction) override {
    if (auto* f = dynamic_cast<const TMarkerRoutineFunction*>(&aFunction)) ExtCompute = f->ExtCompute;
  }
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
  TRoutine ExtCompute = nullptr;
};

#define ZQ_MARKER_FUNCTION(T, TRoutine)                                   \
  class T : public TMarkerRoutineFunction<TRoutine> {                      \
    ZQ_CLASS(T, TMarkerFunction)                                           \
   public:                                                                 \
    T();                                                                   \
  };

ZQ_MARKER_FUNCTION(TZQDistanceM, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQDistanceX, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQDistanceY, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQDistanceZ, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQVelocityM, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQVelocityX, T4PtrFunction)
ZQ_MARKER_FUNCTION(TZQVelocityY, T4PtrFunction)
ZQ_MARKER_FUNCTION(TZQVelocityZ, T4PtrFunction)
ZQ_MARKER_FUNCTION(TZQVelocityR, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAVelocityM, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQAVelocityX, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAVelocityY, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAVelocityZ, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAAccelerationX, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAAccelerationY, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAAccelerationZ, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAccelerationM, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQAAccelerationM, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQAccelerationX, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAccelerationY, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAccelerationZ, T3PtrFunction)
ZQ_MARKER_FUNCTION(TZQAngleX, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQAngleY, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQAngleZ, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQYaw, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQRoll, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQPitch, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQTheta, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQPsi, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQPhi, T2PtrFunction)
ZQ_MARKER_FUNCTION(TZQIncAng, T3PtrFunction)
#undef ZQ_MARKER_FUNCTION

// angle(to, sequence, k, [from]): the routine takes (to, from, sequence, k).
class TZQGeneralAngle : public TMarkerFunction {
  ZQ_CLASS(TZQGeneralAngle, TMarkerFunction)
 public:
  TZQGeneralAngle();
  void Assign(const TZQCustomFunction& aFunction) override;
  double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs) override;
  TGeneralAngleFunction ExtCompute = nullptr;
};

// The registry: keyword lines, each owning its function object. IndexOf
// ignores case (the calculator's lookup); the Find/Get routines below compare
// keywords exactly. Duplicate keywords are allowed.
class TBuiltinFunctionList {
 public:
  int Count() const { return int(fItems.size()); }
  const std::string& Strings(int Index) const { return fItems.at(size_t(Index)).Keyword; }
  void SetString(int Index, std::string Keyword) { fItems.at(size_t(Index)).Keyword = std::move(Keyword); }
  TZQCustomFunction* Objects(int Index) const { return fItems.at(size_t(Index)).Function.get(); }
  // Takes ownership of Function.
  int AddObject(std::string Keyword, std::unique_ptr<TZQCustomFunction> Function);
  void Delete(int Index);
  void Clear() { fItems.clear(); }
  int IndexOf(std::string_view Keyword) const;

 private:
  struct Item {
    std::string Keyword;
    std::unique_ptr<TZQCustomFunction> Function;
  };
  std::vector<Item> fItems;
};

// Null until the function registry is created at start-up.
extern std::unique_ptr<TBuiltinFunctionList> BuiltinFunctionList;

// The first (Find) or last (Get) entry whose keyword equals Name exactly.
TZQCustomFunction* FindBuiltinFunction(std::string_view Name);
TZQCustomFunction* GetBuiltinFunction(std::string_view Name);
// After one trailing '_' is dropped, whether an entry's keyword equals Name.
bool IsBuiltinFunctionName(std::string_view Name);
// After one trailing '_' is dropped, whether Name is one of "if", "step",
// "arctan2", "min", "max", "bodyinertia".
bool IsStandardFunctionName(std::string_view Name);
// Verify (VerifyEx) of each entry named Name (one trailing '_' dropped), in
// list order, until one accepts; false when none matches or none accepts.
bool VerifyBuiltinCall(std::string_view Name, const std::string& Args, std::string& Message, TObject* ZQObject);
bool VerifyBuiltinCallEx(std::string_view Name, const std::string& Args, std::string& Message, TObject* ZQObject,
                         base::TExpressionType ExprType);
// Text split at every ',' and ':' outside parentheses; pieces are not
// trimmed, empty pieces stay except an empty last one.
std::unique_ptr<TStringList> SplitFunctionArguments(std::string_view Text);
// The text after the '(' at the 0-based Position up to its closing ')';
// empty when the bracket is not closed.
std::string ExtractCallArguments(std::string_view Text, size_t Position);

// The number of functions that the registry holds after its creation.
constexpr int RegisteredFunctionCount = 48;
// Creates the registry with one prototype of every function (when it does
// not exist yet) and names its entries by their keywords.
void FunctionRegistry();
// Appends the derivatives of the step, "dstep" and "ddstep".
void AddStepDerivatives();
// Unit start-up and shutdown of the built-in functions. The start-up also
// lets the syntax check verify calls through the registry
// (BuiltinCallVerifier) and the functions check their expression arguments
// with VerifyExpression (FunctionServices.VerifyExpression); the shutdown
// removes both.
void InitZQFunctions();
void FreeZQFunctions();

}  // namespace zq::expr
