#pragma once
// Built-in expression functions: the base class of the function objects and
// the registry that holds one prototype per keyword. The calculator compiles
// a call into a node that owns a private copy of the prototype (made through
// the virtual constructor and Assign) and calls its Compute at every
// evaluation. The function classes themselves register at start-up.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  int StandardIdentIndex() const { return fStandardIdentIndex; }
  virtual void SetStandardIdentIndex(int Value) { fStandardIdentIndex = Value; }

  // A new object of the same class (the virtual constructor).
  std::unique_ptr<TZQCustomFunction> NewInstance() const;
  // Copies the computation state of another object of the same class.
  virtual void Assign(const TZQCustomFunction& aFunction) {}
  // The value from the real arguments and the element pointers of a call.
  // The base has no computation and raises EAbstractError.
  virtual double Compute(std::span<const double> aRealArgs, std::span<TObject* const> aPointerArgs);
  // The element named by a name argument of kind aType (none in the base).
  virtual TObject* GetArgPointer(TArgumentType aType, const std::string& Name, TObject* ZQObject);

 private:
  int32_t fStandardIdentIndex = 0;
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

}  // namespace zq::expr
