#pragma once
// The expression calculator: TParser compiles a formula text once into a tree
// of nodes that is then evaluated many times, one virtual call per node, with
// no allocation and no name look-up. Names are bound at compilation to
// doubles of the caller (bound variables such as t, x, v), to model
// identifiers and model variables through two handlers, to the standard
// functions, to built-in functions of the registry, or to named constants.
// TEvaluatorList keeps an owner's trees and evaluates them by index.
//
// Compilation runs on the user-interface thread only; GlobalParser is shared
// and not re-entrant.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Stack.h"

namespace zq::expr {

class TZQCustomFunction;

// Raised when a formula cannot be compiled at all (nested beyond the
// calculator's limits) and by nodes whose operand is missing.
ZQ_EXCEPTION(EExpressionError, Exception);

// The value of a model variable as the calculator asks it at every
// evaluation. The model's variable elements implement it.
class TComputedValue {
 public:
  virtual double Compute() = 0;

 protected:
  ~TComputedValue() = default;
};

// 0 or more with Value set to the address of the identifier's value when Name
// is an identifier; negative when it is not.
using TGetIdentifierReference = std::function<int(const std::string& Name, double*& Value)>;
// Sets ZQObject to the model object that answers and, when Name is the full
// name of one of its variables, Value to the variable element (0 or more);
// negative when not found (Value left as it was).
using TGetVariableReference = std::function<int(const std::string& Name, TObject*& Value, TObject*& ZQObject)>;
using TComputeReference = std::function<double()>;
using TFunc1 = double (*)(double);

// ---------------------------------------------------------------- nodes

class TUnit {
 public:
  virtual ~TUnit() = default;
  virtual double Calc() = 0;
};
using PUnit = std::unique_ptr<TUnit>;

// An owning list of nodes.
class TUnits {
 public:
  int Count() const { return int(fItems.size()); }
  void Add(PUnit Unit) { fItems.push_back(std::move(Unit)); }
  void Clear() { fItems.clear(); }
  // Null for an index outside 0..Count-1.
  TUnit* GetItems(int Index) const {
    return Index >= 0 && Index < Count() ? fItems[size_t(Index)].get() : nullptr;
  }
  void Put(int Index, PUnit Unit) { fItems.at(size_t(Index)) = std::move(Unit); }
  PUnit Take(int Index) { return std::move(fItems.at(size_t(Index))); }

 private:
  std::vector<PUnit> fItems;
};

class TReal final : public TUnit {
 public:
  explicit TReal(double Value) : Mean(Value) {}
  double Calc() override { return Mean; }
  double Mean;
};

class TVariable final : public TUnit {
 public:
  explicit TVariable(double* Var) : pVar(Var) {}
  double Calc() override { return *pVar; }
  double* pVar;
};

class TExtVariable final : public TUnit {
 public:
  explicit TExtVariable(TComputeReference C) : Compute(std::move(C)) {}
  double Calc() override { return Compute ? Compute() : 0; }
  TComputeReference Compute;
};

class TOperator : public TUnit {
 public:
  int Count() const { return fOperands.Count(); }
  TUnit* Operand(int Index) const { return fOperands.GetItems(Index); }

 protected:
  TUnits fOperands;
};

// Statements evaluated in the order they are written; the value is the
// last one's. A bracket or an argument that holds assignments separated by
// ';' compiles into one.
class TStatementList : public TOperator {
 public:
  double Calc() override;
  void Add(PUnit Statement) { fOperands.Add(std::move(Statement)); }
  // Moves every statement of From to the end of this list.
  void TakeStatements(TStatementList& From) {
    for (int i = 0; i < From.Count(); ++i) Add(From.fOperands.Take(i));
    From.fOperands.Clear();
  }
  PUnit Release(int Index) { return fOperands.Take(Index); }
};

// A formula with local variables: it owns their value cells and holds the
// statements of the formula's top level. A local variable that is read but
// assigned nowhere in the formula makes every evaluation fail.
class TCalcLines final : public TStatementList {
 public:
  struct TLocalVariable {
    std::string Name;
    std::unique_ptr<double> Cell;
  };
  double Calc() override;
  // Appends the name with a new value cell (0).
  int AddLocalVariable(const std::string& Name);
  double* Cell(int Index) const { return LocVarNames[size_t(Index)].Cell.get(); }
  std::vector<TLocalVariable> LocVarNames;
  // The first local variable that no statement assigns, -1 when none.
  int Unassigned = -1;
};

// Stands where a formula lacks an operand (an unresolved name): its
// evaluation raises, so that the whole evaluation fails. Nodes put it in
// place of a missing operand when they are built, which keeps their Calc
// free of checks.
class TMissingOperand final : public TUnit {
 public:
  double Calc() override;
};

class TBinaryOperator : public TUnit {
 public:
  TBinaryOperator(PUnit A, PUnit B);
  PUnit Operand1, Operand2;
};

// Gives 0 when an operand is missing.
class TAdd final : public TBinaryOperator {
 public:
  TAdd(PUnit A, PUnit B);
  double Calc() override {
    double a = Operand1->Calc();
    return a + Operand2->Calc();
  }
};

class TSub final : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Calc() override {
    double a = Operand1->Calc();
    return a - Operand2->Calc();
  }
};

class TMul final : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Calc() override {
    double a = Operand1->Calc();
    return a * Operand2->Calc();
  }
};

// The divisor first: a divisor of exactly 0 gives 0 without evaluating the
// dividend.
// How many divisions by 0 the trees' own evaluation (Calc) met on this
// thread: 1/0 gives 0, and a check that must tell it from a true 0 reads the
// count before and after. The compiled programs do not count.
extern thread_local unsigned ZeroDivisorsMet;
// How many arguments outside a standard function's domain the evaluation met
// on this thread: the square root of a negative number and the logarithm of
// a number not above 0 give 0, and a check that must tell that from a true 0
// reads this count as it reads ZeroDivisorsMet.
extern thread_local unsigned DomainErrorsMet;

class TDiv final : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Calc() override {
    double d = Operand2->Calc();
    if (d == 0) {
      ++ZeroDivisorsMet;
      return 0;
    }
    return Operand1->Calc() / d;
  }
};

class TPwr final : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Calc() override;
};

// Assignment of a local variable: Operand1 is the variable's TVariable.
class TEquality final : public TBinaryOperator {
 public:
  using TBinaryOperator::TBinaryOperator;
  double Calc() override;
};

class TUnaryOperator : public TUnit {
 public:
  explicit TUnaryOperator(PUnit A);
  PUnit Operand;
};

// Gives 0 when the operand is missing.
class TNegative final : public TUnaryOperator {
 public:
  explicit TNegative(PUnit A);
  double Calc() override { return -Operand->Calc(); }
};

class TFunction final : public TUnaryOperator {
 public:
  TFunction(PUnit A, TFunc1 F) : TUnaryOperator(std::move(A)), Func(F) {}
  double Calc() override;
  TFunc1 Func;
};

enum TStandartFunctionType : int {
  sfSin = 0, sfCos = 1, sfAbs = 2, sfSign = 3, sfExp = 4, sfSqrt = 5, sfSqr = 6, sfLn = 7, sfHeavi = 8,
  sfArctan = 9, sfArccos = 10, sfArcsin = 11
};
// The names of the standard functions; the position is the ordinal.
inline constexpr std::array<const char*, 12> StandardFunctionNames = {
    "sin", "cos", "abs", "sign", "exp", "sqrt", "sqr", "ln", "heavi", "arctan", "arccos", "arcsin"};
// The position of Name (case ignored) among the standard functions, -1 when none.
int IndexOfStandardFunction(std::string_view Name);
// The value of a standard function.
double StandardFunctionValue(TStandartFunctionType id, double x);

class TStandartFunction final : public TUnaryOperator {
 public:
  TStandartFunction(PUnit A, TStandartFunctionType Id) : TUnaryOperator(std::move(A)), id(Id) {}
  double Calc() override;
  TStandartFunctionType id;
};

// A call of a built-in function. It owns a private copy of the registry's
// function object, so state kept between evaluations is its own.
class TExternalFunction final : public TUnit {
 public:
  TExternalFunction(std::vector<PUnit> RealArgUnits, std::vector<TObject*> PointerArgs,
                    const TZQCustomFunction& Prototype);
  ~TExternalFunction() override;
  double Calc() override;

  double OldValue = 0;
  int StandardIdentIndex = 0;
  TZQCustomFunction* Function() const { return fZQCustomFunction.get(); }

 private:
  std::unique_ptr<TZQCustomFunction> fZQCustomFunction;
  std::vector<PUnit> fRealArgUnits;
  std::vector<double> fRealArgs;
  std::vector<TObject*> fPointerArgs;
};

// The calculator's last resort for a name that nothing else resolves (its
// trailing "_" removed first): true with Value when the hook knows the
// name. A name it answers compiles into a node that asks the hook again at
// every evaluation, so names of the running state follow the run. Null
// until the callback table's start-up installs one.
using TUnknownSymbolHook = bool (*)(const std::string& Name, double& Value);
extern TUnknownSymbolHook UnknownSymbolHook;

// While true, angle-valued built-in functions return their raw values. The
// run control sets it while an integration runs.
extern bool SuppressAngleContinuity;

// ---------------------------------------------------------------- parser

class TParser {
 public:
  struct TVarEntry {
    std::string Name;
    double* Value;
  };
  using TVarTable = std::vector<TVarEntry>;
  struct TFuncEntry {
    std::string Name;
    TFunc1 Func;
  };
  using TFuncTable = std::vector<TFuncEntry>;

  TParser() = default;
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;
  ~TParser();

  // Binds Name to the caller's double; the value is read at evaluation.
  void AddVariable(const std::string& Name, double* Address);
  // Uses the given table without owning it (an owned table is freed).
  void SetVarTable(TVarTable* Table);
  TVarTable* VarTable() const { return fVarTable; }
  // Functions of one double; the owner assigns the table.
  void SetFuncTable(TFuncTable* Table) { fFuncTable = Table; }
  TFuncTable* FuncTable() const { return fFuncTable; }
  void AddFunction(const std::string& Name, TFunc1 Func);

  // Unsets both handlers, forgets the model object last reported and
  // empties the variable table.
  void Clear();
  // The tree of the formula; null when the formula is one unresolved name,
  // assigns something other than a local variable or leaves text unread.
  // Raises EConvertError for a number that does not convert and
  // EExpressionError for a formula nested beyond the calculator's limits.
  // An unresolved name, a missing operand (a missing last one counts as 0)
  // and unread text (after an unmatched ')', a NUL byte, ...) are reported
  // through the program message function (which raises in unattended
  // runs), the first fault of a formula only.
  PUnit Parse(const std::string& Value);

  TGetIdentifierReference OnGetIdentifierReference;
  TGetVariableReference OnGetVariableReference;
  // Set when a model-variable node was built.
  bool ZQVariablePresented = false;
  // The model object last reported by the variable handler.
  TObject* LocalZQObject = nullptr;

  // Limits that keep compilation and evaluation within the stack. Brackets,
  // calls and signs nest at most MaxNesting deep, and a tree is at most
  // MaxTreeDepth nodes deep; both are lowered to what the stack of the
  // compiling thread has left (see TreeDepthLimit).
  static constexpr int MaxNesting = 256;
  static constexpr int MaxTreeDepth = 10000;
  // Stack bytes that the walks of a tree (its compilation into a program,
  // its evaluation and its freeing) take per level at most: about 245 in an
  // optimised build, about 2900 under the address sanitizer.
  static constexpr size_t TreeLevelBytes = 384 * StackFrameScale;
  // The deepest tree that the stack left to the caller can walk.
  static int TreeDepthLimit();

 private:
  PUnit ParseStatement(int& Depth);
  PUnit ParseSum(int& Depth);
  PUnit ParseTerm(int& Depth);
  PUnit ParsePower(int& Depth);
  PUnit ParseFactor(int& Depth);
  PUnit ParseName(int& Depth);
  PUnit ParseBuiltinCall(const TZQCustomFunction& F, int& Depth);
  PUnit ParseCallArgument(int& Depth);
  bool ReadToken();
  void SkipBlanks();
  bool At(char c) const { return fPos < _Formula.size() && _Formula[fPos] == c; }
  bool AtEnd() const { return fPos >= _Formula.size(); }
  void RemoveChar() {
    if (fPos < _Formula.size()) ++fPos;
  }
  void CheckDepth(int Depth) const;
  // Reports the first place of a formula that is not read: an operand
  // missing or text that the grammar does not take.
  void ReportUnread(size_t Pos);
  int LocalVariable(const std::string& Name);

  TVarTable* fVarTable = nullptr;
  bool fOwnVarTable = false;
  std::unique_ptr<TVarTable> fOwnedVarTable;
  TFuncTable* fFuncTable = nullptr;
  std::string _Formula;  // the normalised text; the unread rest starts at fPos
  size_t fPos = 0;
  std::string substr;    // the token read last
  // The local variables of the formula being compiled, with their indices
  // by name and by value cell, and whether each is assigned somewhere.
  std::unique_ptr<TCalcLines> fCalcLines;
  std::unordered_map<std::string, int> fLocalByName;
  std::unordered_map<const double*, int> fLocalByCell;
  std::vector<bool> fAssigned;
  bool fInvalidAssignment = false;
  bool fUnreadReported = false;
  int fNesting = 0;
  int fTreeDepthLimit = MaxTreeDepth;  // of the formula being compiled
  bool fParsing = false;
};

// ---------------------------------------------------------------- compiled form

// A tree compiled into one flat sequence of instructions. Each instruction
// reads its operands through pointers (to bound doubles, identifier values,
// value cells of local variables, folded constants or the program's own
// intermediate values) and writes one value, so an evaluation is a single
// loop without a call per node and without allocation. Parts whose operands
// are all constant are computed once, here. Nodes other than arithmetic and
// the standard functions (model variables, built-in calls, ...) are called
// through their own Calc, in the order the tree evaluates them.
//
// The values are those of the tree's Calc bit for bit, with one exception
// when FastPowers is set: powers whose exponent is 1, 2, 3, 4, -1, -2, 0.5,
// 1.5, 2.5, -0.5 or -1.5 are computed by products and square roots,
// within 1 ulp of the power rounded to double (exp(y*ln x) drifts further
// for large y*ln x), and keep the zero, infinite and negative-base cases of
// PowerReal.
//
// The program keeps intermediate values of its own: one evaluation at a
// time, like the tree. The tree must outlive the program.
class TProgram {
 public:
  explicit TProgram(TUnit& Tree, bool FastPowers = true);
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;
  // Raises where the tree's Calc raises.
  double Run() { return Execute(this, nullptr); }
  // Without the closing instruction.
  int InstructionCount() const { return int(fCode.size()) - 1; }

  enum TOp : uint8_t;
  struct TInstruction {
    TOp Op;
    int Target;         // of a jump
    const void* Code;   // where Run carries out Op
    const double* A;
    const double* B;
    const double* C;
    double* Out;
    TUnit* Unit;  // called by opCall
  };

 private:
  friend class TProgramBuilder;
  // Runs Program; with Program null, gives the code of every instruction
  // (by TOp) in Codes instead.
  static double Execute(TProgram* Program, const void* const** Codes);
  std::vector<TInstruction> fCode;
  std::vector<double> fSlots;  // intermediate values, then constants
  const double* fResult = nullptr;
};

// The power of PowerReal with the exponents that TProgram computes without
// exp and log; false for other exponents.
bool FastPower(double x, double y, double& Result);

// ---------------------------------------------------------------- evaluator list

class TEvaluatorList {
 public:
  TEvaluatorList() = default;
  TEvaluatorList(const TEvaluatorList&) = delete;
  TEvaluatorList& operator=(const TEvaluatorList&) = delete;

  int Count() const { return int(fEvaluators.size()); }
  // Frees every tree.
  void Clear() {
    fPrograms.clear();
    fEvaluators.clear();
  }
  // Compiles Formula with GlobalParser into a new last tree (power(a,b)
  // rewritten, an empty text taken as 0). A compilation error propagates and
  // leaves the new slot empty.
  void AddFormula(const std::string& Formula);
  // The value of tree Index (through its compiled form); 0 for an index out
  // of range, an empty slot or an evaluation that raises.
  double GetEvaluate(int Index) noexcept {
    if (Index < 0 || Index >= Count()) return 0;
    TProgram* p = fPrograms[size_t(Index)].get();
    if (!p) return 0;
    try {
      return p->Run();
    } catch (...) {
      return 0;
    }
  }
  double Evaluate(int Index) noexcept { return GetEvaluate(Index); }
  TUnit* Tree(int Index) const {
    return Index >= 0 && Index < Count() ? fEvaluators[size_t(Index)].get() : nullptr;
  }

  TObject* IdentifierList = nullptr;  // kept for the owner
  // Whether the formula added last uses a model variable (its value must
  // then not be cached).
  bool ZQVariablePresented = false;

 private:
  std::vector<PUnit> fEvaluators;
  std::vector<std::unique_ptr<TProgram>> fPrograms;  // one per tree, null for an empty slot
};

// The parser of the process, created by the first unit that needs it.
extern std::unique_ptr<TParser> GlobalParser;
void CreateGlobalParser();
void FreeGlobalParser();

// The named constants of formulas, by lower-case name.
bool FindNamedConstant(std::string_view Name, double& Value);

}  // namespace zq::expr
