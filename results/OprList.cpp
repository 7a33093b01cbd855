/*
 * Evaluates, edits, saves and reads back a list of operation rows that together form a small
 * calculation. GetResult refreshes the variables first and then runs the rows from top to bottom:
 * each row fetches its operands (typed values, variables, tables, constants or results of other
 * rows), computes, and stores a scalar or vector result. Rows with the same name share one result
 * through RefOperation, so SetRefOperations has to run after rows or their names change. Operands
 * hold plain pointers to rows and variables of the list; the text form stores these as indices,
 * and Copy rebinds them.
 */
#include "results/OprList.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "curves/Interpolation.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/CustomVariable.h"
#include "results/SymbolVarInfo.h"
#include "results/VarValues.h"
#include "sim/core/MainObject.h"

namespace zq::results {

// Any entry set makes a new TOprList start with abscissa type 1; entry 0 also decides whether the
// word "s" is accepted in typed text.
std::array<bool, 4> PathAbscissaModes{};

namespace {

std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// The argument is put in only when the text holds "%s", so a localised text without the
// placeholder is shown unchanged.
void ShowError(int N, const char* Fallback, const std::string& Arg = {}) {
  std::string t = Text(N, Fallback);
  if (t.find("%s") != std::string::npos) t = Format(t, {Arg});
  base::ShowProgramMessage(t, base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

bool Confirm(int N, const char* Fallback, base::TMsgDlgType Kind = base::mtConfirmation) {
  return base::ShowProgramMessage(Text(N, Fallback), Kind, base::TMsgDlgButtons{base::mbYes, base::mbNo}, 0, false) ==
         platform::mrYes;
}

// Two blanks for each nesting level; a negative level counts as 0.
std::string Units(int n) { return std::string(size_t(2 * std::max(n, 0)), ' '); }

// The blank-free lower-case name of a header statement, empty for a key.
std::string HeaderName(const std::string& S) {
  if (!StartsStr("with ", S)) return {};
  return LowerCase(base::RemoveBlanks(std::string_view(S).substr(5)));
}

double ModelTime() { return sim::MainObject ? sim::MainObject->GetMOTime() : 0.0; }

bool PathAccepted() { return PathAbscissaModes[0]; }

// A word accepted in typed text, the operand kind it selects and the value that kind delivers. The
// value of okTime is not used, because GetOpdValue handles time before it looks in this table.
struct TKeyword {
  const char* Word;
  int Kind;
  double Value;
};
// The conversion factors come in reciprocal pairs up to rounding, such as 39.37007874015748 and
// 0.0254, so a change to one needs the matching change to its partner. ParseTyped compares against
// lower-cased input, so the words must be lower case.
constexpr TKeyword Keywords[] = {
    {"t", okTime, 0},
    {"s", okPath, 0},
    {"pi", okPi, 3.141592653589793},
    {"rtod", okRtoD, 57.29577951308232},
    {"dtor", okDtoR, 0.017453292519943295},
    {"mtoi", okMtoI, 39.37007874015748},
    {"ntop", okNtoP, 0.22472839326390123},
    {"itom", okItoM, 0.0254},
    {"pton", okPtoN, 4.449816},
};

const TKeyword* KeywordOfKind(int Kind) {
  for (const TKeyword& k : Keywords)
    if (k.Kind == Kind) return &k;
  return nullptr;
}

// A range test on the enumeration: it holds as long as the keyword kinds stay together between
// okTime and okPtoN. Time counts as a constant here although its value changes.
bool IsConstantKind(int Kind) { return Kind >= okTime && Kind <= okPtoN; }

// The text as a real with '.' as decimal separator (blanks around allowed).
bool ToReal(const std::string& Text, double& Value) { return TryTextToFloat(Trim(Text), Value); }

// Division by zero yields 0 instead of infinity, so one bad divisor does not spread through the
// later rows. Codes other than add, subtract and divide multiply.
double Apply(int Code, double a, double b, bool& Written) {
  Written = true;
  switch (Code) {
    case opAdd: return a + b;
    case opSub: return a - b;
    case opDiv: return b == 0 ? 0 : a / b;
    default: return a * b;
  }
}

}  // namespace

namespace {
// Every operation code with its class and replacement group.
struct TCodeInfo {
  int Code;
  TOprClass Class;
  // Rows whose codes share a non-zero group can change operation and keep their operands, as
  // AddOperation does; 0 means the row has to be replaced.
  int Group;
};
// The groups follow what the operands may be: group 2 takes a scalar, group 3 a vector. Division
// stands apart from add, subtract and multiply because its second operand must not be a vector,
// which those three allow.
constexpr TCodeInfo CodeTable[] = {
    {opEmpty, ocControl, 0},  {opAdd, ocBinary, 1},     {opSub, ocBinary, 1},     {opDiv, ocBinary, 7},
    {opMul, ocBinary, 1},     {opLength, ocUnary, 3},   {opAbs, ocUnary, 2},      {opSin, ocUnary, 2},
    {opCos, ocUnary, 2},      {opDot, ocBinary, 4},     {opX, ocUnary, 3},        {opY, ocUnary, 3},
    {opZ, ocUnary, 3},        {opSqrt, ocUnary, 2},     {opIf, ocConditional, 5}, {opIfElse, ocConditional, 5},
    {opEndIf, ocControl, 0},  {opElse, ocControl, 0},   {opAssign, ocUnary, 6},   {opSign, ocUnary, 2},
    {opExp, ocUnary, 2},      {opSquare, ocUnary, 2},   {opLn, ocUnary, 2},       {opStep, ocUnary, 2},
    {opArcTan, ocUnary, 2},   {opPower, ocBinary, 0},
};
// Returns null for a code that is not in the table; the two functions below turn that into
// ocUnknown and group 0.
const TCodeInfo* CodeInfo(int Code) {
  for (const TCodeInfo& c : CodeTable)
    if (c.Code == Code) return &c;
  return nullptr;
}
}  // namespace

TOprClass OperationClass(int Code) {
  const TCodeInfo* c = CodeInfo(Code);
  return c ? c->Class : ocUnknown;
}

int ReplacementGroup(int Code) {
  const TCodeInfo* c = CodeInfo(Code);
  return c ? c->Group : 0;
}

std::string OperandKeyword(int Kind) {
  const TKeyword* k = KeywordOfKind(Kind);
  return k ? k->Word : std::string();
}

// The same five signs that IfBlock compares with; any other text there makes the comparison false.
const std::vector<std::string>& ComparisonSigns() {
  static const std::vector<std::string> signs = {"<", "<=", "=", ">", ">="};
  return signs;
}

// ---------------------------------------------------------------- TVarArray

TVarArray::TVarArray() = default;
TVarArray::~TVarArray() = default;

// The function object is created on the first call and given the addresses of X and Y; later calls
// only change the order and initialise again. Once it exists, GetOpdValue uses it in place of its
// own linear lookup.
void TVarArray::InitInterpolation(int aOrder) {
  if (!InterpolationFinction) {
    InterpolationFinction = std::make_unique<curves::TInterpolationFunction>();
    InterpolationFinction->SetDataFromSingleArrays(&X, &Y);
  }
  InterpolationFinction->SetOrder(aOrder);
  InterpolationFinction->Init();
}

// ----------------------------------------------------------------- TOperand

TOperand::~TOperand() = default;

// An operand that refers to a row shows that row's present name, so a renamed row shows up at
// once; fOName keeps the name from the time of the drop.
std::string TOperand::oName() const {
  if (const TOperation* r = Row()) return r->oVarName;
  return fOName;
}

// Back to the undefined state: oResult -1 means neither scalar (0) nor vector (1). The variable
// and the row are only forgotten, while the table is released. AbscissaType is kept, since it
// belongs to the list's setting and not to the content.
void TOperand::Clear() {
  fOName = "...";
  oType = okNone;
  oResult = -1;
  sValue = 0;
  vValue = {0, 0, 0};
  fVariable = nullptr;
  fRow = nullptr;
  fTable.reset();
  fArray.clear();
}

// The last abscissa of the table. Without a table the huge value lets the operand drop out of the
// minimum taken by TOprList::MinAbscissa.
double TOperand::MinAbscissa() const {
  if (const TVarArray* t = Table(); t && !t->X.empty()) return t->X.back();
  return 1e100;
}

void TOperand::GetOpdValue(double Time, double Path) {
  // Typed operands already hold their value from ParseTyped, so nothing is fetched for them.
  switch (oType) {
    case okTyped: return;
    case okVariable: {
      TVariableInfo* v = fVariable;
      if (!v) return;
      // A scalar variable delivers the v_value that TOprList::GetResult refreshed before running
      // the rows; a vector variable is evaluated here.
      if (v->v_restype == 0) {
        sValue = v->v_value;
      } else if (v->v_restype == 1) {
        Coordin p;
        SafeGetVectValue(v, vValue, p);
      }
      return;
    }
    case okResult:
      if (fRow) {
        // Reads through RefOperation, because rows of the same name write their result into the
        // first of them. The value is whatever was stored last, so a row that has not run in this
        // pass still delivers its earlier result.
        const TOperation* r = fRow->RefOperation;
        sValue = r->sOprResult;
        vValue = r->vOprResult;
      }
      return;
    case okTable: {
      sValue = 0;
      const TVarArray* t = fTable.get();
      // A table read back from text has none until one is dropped on it.
      if (!t) return;
      // Time serves as the abscissa when operand and table both have type 0. A table of type 1
      // read by an operand of type 0 is entered at Time * v0: Time 2 with v0 10 looks up x = 20.
      double x = Time;
      if (AbscissaType == 1 && t->Abscissa == 1)
        x = Path;
      else if (AbscissaType == 0 && t->Abscissa == 1)
        x = Time * t->v0;
      else if (AbscissaType == 1 && t->Abscissa == 0)
        x = Time / t->v0;
      // The interpolation function takes over completely when it exists; the derivatives it
      // returns are dropped.
      if (t->InterpolationFinction) {
        double d = 0, dd = 0;
        t->InterpolationFinction->Compute(x, sValue, d, dd, 0);
        return;
      }
      // Linear lookup over ascending abscissas: i becomes the first point not below x. With X = 0,
      // 1, 2 and Y = 0, 10, 40, x = 1.5 stops at i = 2 and gives 10 + 30 * 0.5 / 1 = 25.
      const size_t n = std::min(t->X.size(), t->Y.size());
      size_t i = 0;
      while (i < n && !(double(t->X[i]) >= x)) ++i;
      // The result stays at the 0 set on entry; the table is not extended past its end.
      if (i >= n) return;  // beyond the last abscissa
      if (n == 1) {
        sValue = t->Y[0];
        return;
      }
      // Without this step i - 1 would index before the array. The first segment is extended
      // backwards: in a table starting with (0, 0) and (1, 10), x = -1 gives -10.
      if (i == 0) i = 1;  // before the first abscissa: the first segment
      const double x0 = t->X[i - 1], x1 = t->X[i], y0 = t->Y[i - 1], y1 = t->Y[i];
      // Two points at the same abscissa form a jump; the later value is taken and the division by
      // zero avoided.
      sValue = x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
      return;
    }
    // A Time of exactly 0 counts as not given and is replaced by the model time, which is itself 0
    // without a main object.
    case okTime: sValue = Time != 0 ? Time : ModelTime(); return;
    default:
      if (const TKeyword* k = KeywordOfKind(oType)) {
        sValue = k->Value;
        return;
      }
      sValue = 0;  // "s" and every other kind
  }
}

// Builds the description from localised parts with English fallbacks. An oResult other than 1 is
// described as scalar, so GetOprComment handles the undefined operand before calling this.
std::string TOperand::GetOpdComment() const {
  std::string t = Text(158, "Operand") + " " + oName() + ": ";
  t += (oResult == 1 ? Text(160, "vector") : Text(159, "scalar")) + "; ";
  switch (oType) {
    case okTyped: t += Text(129, "number") + "; "; break;
    case okVariable: {
      const TVariableInfo* v = fVariable;
      t += (v && v->v_type == 5 ? Text(130, "Expression") : Text(131, "Variable")) + "; ";
      if (v) t += v->v_comment + "; ";
      break;
    }
    case okResult: t += " " + Text(132, "result of a row"); break;
    case okTime: t += Text(662, "time") + "; "; break;
    default:
      if (oType >= okPi && oType <= okPtoN) t += OperandKeyword(oType) + "; ";
  }
  return t;
}

// The type goes out before the value because OprListRead decides by the type how to read the
// value. Variables and rows are written as their index in the list; a pointer that is not in the
// list gives -1, which the reader rejects. Constants need no value, as their type says everything.
void TOperand::OpdSave(TStringList& Lines, const TOprList& List, int SpaceCount) const {
  Lines.Add(Units(SpaceCount) + "with operand;");
  Lines.Add(Units(SpaceCount) + "  otype=" + std::to_string(oType) + "; name=" + fOName + "; ");
  if (oType == okTyped)
    Lines.Add(Units(SpaceCount) + "  value=" + fOName + ";");
  else if (oType == okVariable)
    Lines.Add(Units(SpaceCount) + "  value=" + std::to_string(List.IndexOfVariable(fVariable)) + ";");
  else if (oType == okResult)
    Lines.Add(Units(SpaceCount) + "  value=" + std::to_string(List.IndexOfRow(fRow)) + ";");
}

// The variable and row pointers are copied as they are and still lead into the source list;
// TOprList::Copy rebinds them afterwards. The table and the array are not carried over, so a
// copied table operand reads as 0 until a table is dropped on it.
std::unique_ptr<TOperand> TOperand::opdCopy() const {
  auto c = std::make_unique<TOperand>();
  c->fOName = fOName;
  c->oType = oType;
  c->oResult = oResult;
  c->sValue = sValue;
  c->vValue = vValue;
  c->AbscissaType = AbscissaType;
  c->fVariable = fVariable;
  c->fRow = fRow;
  return c;
}

// --------------------------------------------------------------- TOperation

TOperation::TOperation(int Code, int* NameCounter, TObject* Glyph) : OprType(Code), oprGlyph(Glyph) {
  // The counter advances only when both a glyph and a counter are given: from 4 it goes to 5 and
  // the row is named "_x5". Conditional and control rows get fixed names instead.
  if (Glyph && NameCounter)
    oVarName = "_x" + std::to_string(++*NameCounter);
  else if (Code == opIf || Code == opIfElse)
    oVarName = "IF";
  else if (Code == opEndIf)
    oVarName = "ENDIF";
  else if (Code == opElse)
    oVarName = "ELSE";
}

TOperation::~TOperation() = default;

// ColToOpd maps a grid column to an operand index. An assignment shows its operand in column 1,
// the other unary operations show it in column 2.
TUnOperation::TUnOperation(int Code, int* NameCounter, TObject* Glyph) : TOperation(Code, NameCounter, Glyph) {
  Operands.push_back(std::make_unique<TOperand>());
  const int col = Code == opAssign ? 1 : 2;
  ColToOpd[size_t(col)] = 0;
  oCanSelect[size_t(col)] = true;
  oCanDragOver[size_t(col)] = true;
}

// The operands sit in columns 1 and 3, leaving column 2 between them for the sign.
TBiOperation::TBiOperation(int Code, int* NameCounter, TObject* Glyph) : TOperation(Code, NameCounter, Glyph) {
  Operands.push_back(std::make_unique<TOperand>());
  Operands.push_back(std::make_unique<TOperand>());
  ColToOpd[1] = 0;
  ColToOpd[3] = 1;
  oCanSelect[1] = oCanSelect[3] = true;
  oCanDragOver[1] = oCanDragOver[3] = true;
}

// Runs after the binary constructor, so both operands are already in place. The name column is
// closed to the user, while column 2 opens for the comparison sign, which is text in ifType and
// not an operand.
TIfOperation::TIfOperation(int Code, int* NameCounter, TObject* Glyph) : TBiOperation(Code, NameCounter, Glyph) {
  oCanSelect[0] = false;
  oCanSelect[2] = true;
}

// The class of the object has to fit the code, because IfBlock and OprListRead cast conditional
// rows to TIfOperation without a check. Unknown codes give null.
std::unique_ptr<TOperation> TOperation::Create(int Code, int* NameCounter, TObject* Glyph) {
  switch (OperationClass(Code)) {
    case ocUnary: return std::make_unique<TUnOperation>(Code, NameCounter, Glyph);
    case ocBinary: return std::make_unique<TBiOperation>(Code, NameCounter, Glyph);
    case ocConditional: return std::make_unique<TIfOperation>(Code, NameCounter, Glyph);
    case ocControl: return std::make_unique<TOperation>(Code, NameCounter, Glyph);
    default: return nullptr;
  }
}

// A row without operands counts as empty too.
bool TOperation::IsEmpty() const {
  for (const auto& o : Operands)
    if (o->oType != okNone) return false;
  return true;
}

TOperand* TOperation::OperandOfColumn(int ACol) const {
  if (ACol < 0 || ACol > 4 || ColToOpd[size_t(ACol)] == NoOperand) return nullptr;
  return Operand(ColToOpd[size_t(ACol)]);
}

// The reverse of OperandOfColumn, limited to columns that accept a drop. The -1 for no match is
// harmless to pass on, since OperandOfColumn answers it with null.
int TOperation::DropColumnOf(int i) const {
  for (int c = 0; c < 5; ++c)
    if (oCanDragOver[size_t(c)] && ColToOpd[size_t(c)] == i) return c;
  return -1;
}

// ---- values

void TOperation::GetOprResult(double Time, double Path) {
  // All operands are fetched before anything is computed. The scalars a and b fall back to 0 when
  // the row has fewer operands, so the switch can use them for each code.
  for (auto& o : Operands) o->GetOpdValue(Time, Path);
  const double a = Operands.empty() ? 0 : Operands[0]->sValue;
  const double b = Operands.size() < 2 ? 0 : Operands[1]->sValue;
  switch (OprType) {
    case opAdd:
    case opSub:
    case opDiv:
    case opMul: GetArithmResult(); break;
    case opLength: {
      const Coordin& v = Operands[0]->vValue;
      sOprResult = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      break;
    }
    case opAbs: sOprResult = std::fabs(a); break;
    case opSin: sOprResult = std::sin(a); break;
    case opCos: sOprResult = std::cos(a); break;
    case opDot: {
      const Coordin &u = Operands[0]->vValue, &v = Operands[1]->vValue;
      sOprResult = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
      break;
    }
    case opX:
    case opY:
    // Relies on opX, opY and opZ being consecutive codes, giving components 0, 1 and 2.
    case opZ: sOprResult = Operands[0]->vValue[size_t(OprType - opX)]; break;
    // The magnitude is used so that a negative operand gives a number and not NaN: -9 yields 3.
    case opSqrt: sOprResult = std::sqrt(std::fabs(a)); break;
    case opAssign:
      // Both forms are copied, and ResultType tells the user of the row which one counts.
      sOprResult = a;
      vOprResult = Operands[0]->vValue;
      break;
    case opSign: sOprResult = a > 0 ? 1 : a < 0 ? -1 : 0; break;
    case opExp: sOprResult = std::exp(a); break;
    case opSquare: sOprResult = a * a; break;
    // Defined for every finite operand: 0 gives 0, and a negative one gives the logarithm of its
    // magnitude.
    case opLn: sOprResult = a == 0 ? 0 : std::log(std::fabs(a)); break;
    case opStep: sOprResult = a > 0 ? 1 : 0; break;
    case opArcTan: sOprResult = std::atan(a); break;
    case opPower: sOprResult = numerics::PowerReal(a, b); break;
    default: break;
  }
  // A row sharing its name with an earlier one passes its result on to that first row, where the
  // operands look for it. The name thus behaves like a variable assigned more than once, holding
  // the value of the row that ran last.
  if (RefOperation != this) {
    RefOperation->sOprResult = sOprResult;
    RefOperation->vOprResult = vOprResult;
  }
}

// ResultType selects the form of the calculation: 0 scalar, 1 vector, 2 whole arrays as prepared
// by GetResultArray. With -1, for a row with a missing operand, the previous result stays.
void TOperation::GetArithmResult() {
  if (Operands.size() < 2) return;
  TOperand& a = *Operands[0];
  TOperand& b = *Operands[1];
  bool written = false;
  switch (ResultType) {
    case 0: sOprResult = Apply(OprType, a.sValue, b.sValue, written); break;
    case 2: {
      // Element by element as long as every array taken lasts; the rest of
      // the result stays as it is.
      size_t n = aOprResult.size();
      if (a.oType == okVariable && b.oType == okVariable) {
        n = std::min({n, a.fArray.size(), b.fArray.size()});
        for (size_t i = 0; i < n; ++i) {
          // Elements with a zero divisor are skipped and keep the 0 with which GetResultArray
          // filled the result.
          if (OprType == opDiv && b.fArray[i] == 0) continue;
          aOprResult[i] = float(Apply(OprType, a.fArray[i], b.fArray[i], written));
        }
      } else if (a.oType == okTyped) {
        n = std::min(n, b.fArray.size());
        for (size_t i = 0; i < n; ++i) {
          if (OprType == opDiv && b.fArray[i] == 0) continue;
          aOprResult[i] = float(Apply(OprType, a.sValue, double(b.fArray[i]), written));
        }
      } else if (b.oType == okTyped) {
        n = std::min(n, a.fArray.size());
        // A typed divisor of 0 needs no test here, since Apply returns 0 for it.
        for (size_t i = 0; i < n; ++i) aOprResult[i] = float(Apply(OprType, double(a.fArray[i]), b.sValue, written));
      }
      break;
    }
    case 1: {
      // Two vectors are added or subtracted by component, and multiplying them gives the cross
      // product: (1,0,0) times (0,1,0) is (0,0,1). A vector divisor does not get this far through
      // editing, because AcceptFromDrop refuses it.
      if (a.oResult == 1 && b.oResult == 1) {
        const Coordin &u = a.vValue, &v = b.vValue;
        if (OprType == opAdd)
          vOprResult = {u[0] + v[0], u[1] + v[1], u[2] + v[2]};
        else if (OprType == opSub)
          vOprResult = {u[0] - v[0], u[1] - v[1], u[2] - v[2]};
        else if (OprType == opMul)
          vOprResult = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        break;
      }
      // The vector first and the scalar second, whatever their order.
      const TOperand& vec = a.oResult == 1 ? a : b;
      const TOperand& sc = a.oResult == 1 ? b : a;
      // The scalar acts on each component alike: (1,2,3) plus 2 gives (3,4,5).
      for (size_t i = 0; i < 3; ++i) vOprResult[i] = Apply(OprType, vec.vValue[i], sc.sValue, written);
      break;
    }
    default: break;
  }
}

// Has to run after each change of an operand, since GetArithmResult and the rows that refer to
// this one go by the type. A binary row stays undefined (-1) until both operands are set; after
// that one vector is enough to make the result a vector, except for the dot product and the power.
// Control rows keep their type.
void TOperation::SetResultType() {
  switch (OperationClass(OprType)) {
    case ocUnary: ResultType = OprType == opAssign ? Operands[0]->oResult : 0; break;
    case ocBinary:
    case ocConditional: {
      const TOperand &a = *Operands[0], &b = *Operands[1];
      if (a.oType == okNone || b.oType == okNone)
        ResultType = -1;
      else if (OprType == opDot || OprType == opPower)
        ResultType = 0;
      else
        ResultType = a.oResult == 1 || b.oResult == 1 ? 1 : 0;
      break;
    }
    default: break;
  }
}

// vType is 0 for a scalar and 1 for a vector, vindx the grid column. An undefined type (-1) passes
// both tests.
bool TOperation::AcceptFromDrop(int vType, int vindx) {
  if (vType == 0 && (OprType == opLength || OprType == opDot || OprType == opX || OprType == opY || OprType == opZ)) {
    ShowError(187, "The operation needs a vector here.");
    return false;
  }
  if (vType == 1) {
    // The range opSign to opPower depends on the order of the codes; a new code placed between
    // them refuses vectors as well.
    const bool scalarRow = OprType == opAbs || OprType == opSin || OprType == opCos || OprType == opSqrt ||
                           OprType == opIf || OprType == opIfElse || (OprType >= opSign && OprType <= opPower);
    // Column 3 is the second operand: (1,2,3) / 2 is accepted, 2 / (1,2,3) is not.
    const bool scalarColumn = vindx == 3 && (OprType == opDiv || OprType == opPower);
    if (scalarRow || scalarColumn) {
      ShowError(186, "The operation needs a scalar here.");
      return false;
    }
  }
  return true;
}

// ---- editing

bool TOperation::CanEdit(int ACol) {
  // Asking is not free of effects: when an operand column may be edited, its operand has already
  // been turned into a typed one on return.
  if (ACol == 2 && IsConditional()) return true;
  if (ACol < 0 || ACol > 4 || !oCanSelect[size_t(ACol)]) return false;
  TOperand* o = OperandOfColumn(ACol);
  if (!o) return true;
  // Variables, row results and tables are replaced only after a confirmation; typed values and
  // constants are edited straight away.
  const bool held = o->oType != okNone && o->oType != okTyped && !IsConstantKind(o->oType);
  if (held && !IsEmpty()) {
    if (!Confirm(188, "The operand is defined already. Replace it?")) return false;
    o->Clear();
  }
  // An undefined operand carries the name "...", which must not turn up as text in the editor.
  if (o->oType == okNone) o->fOName.clear();
  o->oType = okTyped;
  return true;
}

// Operands that were dropped and not typed give an empty text, so editing them starts afresh.
std::string TOperation::GetForEdit(int ACol) const {
  if (ACol == 0) return oVarName;
  const TOperand* o = OperandOfColumn(ACol);
  if (!o) return {};
  if (o->oType == okTyped) return o->fOName;
  if (IsConstantKind(o->oType)) return OperandKeyword(o->oType);
  return {};
}

// Text without a comma is a keyword or a number, text with two commas a vector. A single comma is
// refused. The result kind is set before the parts are checked, so the caller must not rely on it
// after a failure.
bool TOperation::ParseTyped(TOperand& Opd, const std::string& Value) {
  const size_t comma = Value.find(',');
  if (comma == std::string::npos) {
    Opd.oResult = 0;
    const std::string word = LowerCase(Trim(Value));
    // Keywords go before numbers and ignore case. When "s" is not accepted it falls through to the
    // number test and is reported as invalid.
    for (const TKeyword& k : Keywords)
      if (word == k.Word && (k.Kind != okPath || PathAccepted())) {
        Opd.oType = k.Kind;
        return true;
      }
    double x = 0;
    if (!ToReal(Value, x)) {
      ShowError(189, "%s is not a valid number.", Value);
      return false;
    }
    Opd.oType = okTyped;
    Opd.sValue = x;
    return true;
  }
  Opd.oResult = 1;
  const size_t second = Value.find(',', comma + 1);
  if (second == std::string::npos) {
    ShowError(189, "%s is not a valid number.", Value);
    return false;
  }
  const std::string parts[3] = {Value.substr(0, comma), Value.substr(comma + 1, second - comma - 1),
                                Value.substr(second + 1)};
  // Starts from the present components, so a blank part keeps its old value: "1,,3" over (7,8,9)
  // gives (1,8,3). Working on a copy leaves the operand's vector untouched when a later part
  // fails.
  Coordin v = Opd.vValue;
  for (size_t i = 0; i < 3; ++i) {
    if (Trim(parts[i]).empty()) continue;  // keeps its component
    if (!ToReal(parts[i], v[i])) {
      ShowError(189, "%s is not a valid number.", Value);
      return false;
    }
  }
  Opd.oType = okTyped;
  Opd.vValue = v;
  return true;
}

bool TOperation::AddFromEdit(int ACol, const std::string& Value) {
  if (ACol == 0) {
    // Names are cut to 255 characters. The sharing of results by name is built by
    // SetRefOperations, which is not called here.
    oVarName = Value.substr(0, std::min<size_t>(255, Value.size()));
    return true;
  }
  TOperand* o = OperandOfColumn(ACol);
  if (!o) return false;
  // Undefined from the start, so that each early return below leaves the row without a valid type;
  // SetResultType at the end restores it.
  ResultType = -1;
  o->fOName = Value;
  if (Value.empty()) {
    // Empty text deletes the operand, yet the answer is still false because the row now lacks a
    // value.
    o->Clear();
    return false;
  }
  // Text that cannot be read stays in fOName with the operand uncleared, whereas a value of the
  // wrong kind clears it.
  if (!ParseTyped(*o, Value)) return false;
  if (!AcceptFromDrop(o->oResult, ACol)) {
    o->Clear();
    return false;
  }
  SetResultType();
  return true;
}

bool TIfOperation::AddFromEdit(int ACol, const std::string& Value) {
  if (ACol == 2) {
    // Two characters are enough for the longest signs, "<=" and ">=".
    ifType = Value.substr(0, std::min<size_t>(2, Value.size()));
    return true;
  }
  return TOperation::AddFromEdit(ACol, Value);
}

// The common gate for all drops: the column must take one, the user must agree to replace an
// existing operand, and the type must fit. Only then is the operand cleared and returned for
// filling; on null the row is unchanged.
TOperand* TOperation::TakeDrop(int ACol, int vType, bool AskAlways) {
  TOperand* o = OperandOfColumn(ACol);
  if (!o || !oCanDragOver[size_t(ACol)]) return nullptr;
  const bool ask = o->oType != okNone && (AskAlways || !IsEmpty());
  if (ask && !Confirm(188, "The operand is defined already. Replace it?")) return nullptr;
  if (!AcceptFromDrop(vType, ACol)) return nullptr;
  o->Clear();
  return o;
}

bool TOperation::AddVarFromDrop(TVariableInfo* vInfo, int ACol) {
  TOperand* o = vInfo ? TakeDrop(ACol, vInfo->v_restype, false) : nullptr;
  if (!o) return false;
  o->oType = okVariable;
  // The operand keeps the bare pointer, so the variable has to outlive it; AddVarToList puts a new
  // one into the list once the drop has succeeded.
  o->SetVariable(vInfo);
  o->oResult = vInfo->v_restype;
  o->fOName = vInfo->v_ident;
  SetResultType();
  return true;
}

bool TOperation::AddOpdFromDrop(TOperation* opr, int ACol) {
  TOperand* o = opr ? TakeDrop(ACol, opr->ResultType, true) : nullptr;
  if (!o) return false;
  o->oType = okResult;
  o->SetRow(opr);
  // The result type of the other row is taken as it is now and does not follow later changes of
  // that row.
  o->oResult = opr->ResultType;
  o->fOName = opr->oVarName;
  SetResultType();
  return true;
}

// Tables count as scalars. The row takes over the table; after a refusal it is destroyed together
// with the parameter.
bool TOperation::AddArrayFromDrop(std::unique_ptr<TVarArray> VarArray, int ACol) {
  TOperand* o = VarArray ? TakeDrop(ACol, 0, false) : nullptr;
  if (!o) return false;
  o->oType = okTable;
  o->oResult = 0;
  o->fOName = VarArray->Name;
  o->SetTable(std::move(VarArray));
  SetResultType();
  return true;
}

// Clears the operands that refer to this row, searching from ARow downwards. A row that loses an
// operand has no valid result any more, so its own users are cleared in turn: if x2 uses x1 and x3
// uses x2, removing x1 clears both. The recursion ends because it starts one row further down each
// time.
void TOperation::RemoveLocalVar(TOprList& List, int ARow) {
  for (int i = std::max(ARow, 0); i < List.Count(); ++i) {
    TOperation* r = List.Item(i);
    bool cleared = false;
    for (auto& o : r->Operands)
      if (o->Row() == this) {
        o->Clear();
        cleared = true;
      }
    if (cleared) {
      r->ResultType = -1;
      r->RemoveLocalVar(List, i + 1);
    }
  }
}

std::string TOperation::GetOprComment(int ACol) const {
  if (ACol == 0) {
    if (IsControl()) return {};
    const char* kind = ResultType == 0 ? "scalar" : ResultType == 1 ? "vector" : "not defined";
    return oVarName + ": " + kind;
  }
  if (ACol < 0 || ACol > 4 || !oCanDragOver[size_t(ACol)]) return {};
  const TOperand* o = OperandOfColumn(ACol);
  if (!o) return {};
  if (o->oType == okNone) return "Operand not defined";
  return o->GetOpdComment();
}

// ---- copying and text

std::unique_ptr<TOperation> TOperation::OprCopy() const {
  // Created without a counter, so copying uses up no row number; the name comes from the source.
  // The fallback keeps a row with an unknown code as a plain one.
  std::unique_ptr<TOperation> c = Create(OprType);
  if (!c) c = std::make_unique<TOperation>(OprType, nullptr, nullptr);
  c->oprAssign(*this);
  return c;
}

// Copies the definition of the row but neither its results nor RefOperation. Source must be a
// different row, since the operands here are cleared before they are copied. The object should be
// of the class belonging to the source's code, which OprCopy ensures.
void TOperation::oprAssign(const TOperation& Source) {
  OprType = Source.OprType;
  oVarName = Source.oVarName;
  ResultType = Source.ResultType;
  oprGlyph = Source.oprGlyph;
  ColToOpd = Source.ColToOpd;
  oCanSelect = Source.oCanSelect;
  oCanDragOver = Source.oCanDragOver;
  Operands.clear();
  for (const auto& o : Source.Operands) Operands.push_back(o->opdCopy());
}

void TIfOperation::oprAssign(const TOperation& Source) {
  TOperation::oprAssign(Source);
  if (const auto* s = dynamic_cast<const TIfOperation*>(&Source)) ifType = s->ifType;
}

void TOperation::OprSave(TStringList& Lines, const TOprList& List, int SpaceCount) const {
  const std::string in = Units(SpaceCount);
  Lines.Add(in + "with operation;");
  // The code has to come first: OprListRead creates the row when it meets "oprtype" and ignores a
  // name or sign given earlier. The operands follow in order, as the reader numbers them by
  // counting.
  Lines.Add(in + "  oprtype=" + std::to_string(OprType) + ";");
  Lines.Add(in + "  name=" + oVarName + ";");
  if (const auto* c = dynamic_cast<const TIfOperation*>(this); c && IsConditional())
    Lines.Add(in + "  iftype=" + c->ifType + ";");
  for (const auto& o : Operands) o->OpdSave(Lines, List, SpaceCount + 1);
}

// ----------------------------------------------------------------- TOprList

TOprList::TOprList() {
  FAbscissaType = std::any_of(PathAbscissaModes.begin(), PathAbscissaModes.end(), [](bool f) { return f; }) ? 1 : 0;
}

TOprList::~TOprList() {
  // The rows refer to the variables: they go first.
  Clear();
}

// Compares addresses, not contents, and gives -1 for null or a row of another list.
int TOprList::IndexOfRow(const TOperation* Row) const {
  for (int i = 0; i < Count(); ++i)
    if (Item(i) == Row) return i;
  return -1;
}

int TOprList::IndexOfVariable(const TVariableInfo* V) const {
  for (int i = 0; i < VarInfoList.Count(); ++i)
    if (VarInfoList.GetItem(i) == V) return i;
  return -1;
}

// An empty list writes nothing at all. The variables go before the rows because the rows refer to
// them by index and the reader checks each index against what it has read so far. For the same
// reason an operand can refer only to a row that is already written or to its own.
void TOprList::OprListSave(TStringList& Lines, int SpaceCount) {
  if (Count() == 0) return;
  const int s = SpaceCount;
  Lines.Add(Units(s + 1) + "with oprlist;");
  for (int i = 0; i < VarInfoList.Count(); ++i) {
    TVariableInfo* v = VarInfoList.GetItem(i);
    v->SpaceCount = s + 2;
    v->Save(Lines);
  }
  for (int i = 0; i < Count(); ++i) Item(i)->OprSave(Lines, *this, s + 2);
  Lines.Add(Units(s + 1) + "with listend;");
  Lines.Add("");
}

// Reads statement by statement: a "with" header switches the section, and anything else is a key
// for the open operand or, without one, for the open operation. Returns the index of the section
// that follows the list, or 0 when there is none or the reading failed.
int TOprList::OprListRead(base::TReadUtil& Reader, int ISubs) {
  TOperation* row = nullptr;     // the row whose keys are read
  TOperand* operand = nullptr;   // the operand whose keys are read
  int operandIndex = -1;         // its index in the row
  bool inOperation = false;      // within a "with operation;" section
  // An error code set by the reader itself is kept; 7 is used only when there is none.
  const auto fail = [&] {
    if (Reader.Err_Code == 0) Reader.Err_Code = 7;
    Reader.FlagEnd = true;
    SetRefOperations();
    return 0;
  };
  // The type can be settled only when all operands of the row are read. It must be done before the
  // next row, because operands that refer to this one copy its ResultType.
  const auto endRow = [&] {
    if (row) row->SetResultType();
  };
  std::string S = Trim(Reader.ReadNextStatement());
  for (;;) {
    if (Reader.FlagEnd) {
      endRow();
      SetRefOperations();
      return 0;
    }
    const std::string name = HeaderName(S);
    if (name.empty()) {
      std::string key, value;
      const size_t eq = S.find('=');
      // A statement without "=" leaves the key empty and is passed over.
      if (eq != std::string::npos) {
        key = LowerCase(base::RemoveBlanks(S.substr(0, eq)));
        value = Trim(S.substr(eq + 1));
      }
      if (operand) {
        if (key == "otype") {
          int32_t err = 0;
          const int32_t k = base::ReadIntegerValue(value, err);
          if (err != 0) return fail();
          operand->oType = k;
          // Tables, time and the constants are scalars.
          if (k >= okTable && k <= okPtoN) operand->oResult = 0;
        } else if (key == "name") {
          operand->fOName = value;
        } else if (key == "value") {
          int32_t err = 0;
          // How the value is read depends on oType, so "otype" has to precede it in the text.
          if (operand->oType == okTyped) {
            operand->oResult = 0;
            operand->fOName = value;
            // Parsed as typed text; a refusal leaves the operand cleared.
            row->AddFromEdit(row->DropColumnOf(operandIndex), value);
          } else if (operand->oType == okVariable) {
            const int32_t i = base::ReadIntegerValue(value, err);
            if (err != 0 || i < 0 || i >= VarInfoList.Count()) return fail();
            operand->SetVariable(VarInfoList.GetItem(i));
            operand->oResult = VarInfoList.GetItem(i)->v_restype;
          } else if (operand->oType == okResult) {
            // Count() grows as the rows are read, so a reference to a later row is an error.
            const int32_t i = base::ReadIntegerValue(value, err);
            if (err != 0 || i < 0 || i >= Count()) return fail();
            operand->SetRow(Item(i));
            operand->oResult = Item(i)->ResultType;
          }
        }
      } else if (inOperation) {
        if (key == "oprtype") {
          int32_t err = 0;
          const int32_t code = base::ReadIntegerValue(value, err);
          std::unique_ptr<TOperation> r = err == 0 ? TOperation::Create(code) : nullptr;
          // An unknown code fails, and so does a second "oprtype" within the same section.
          if (!r || row) return fail();
          // The row passes to the list, while the plain pointer remains for the keys and operands
          // still to come.
          row = r.release();
          Add(row);
        } else if (key == "name" && row) {
          row->oVarName = value.substr(0, std::min<size_t>(255, value.size()));
        } else if (key == "iftype" && row && row->IsConditional()) {
          static_cast<TIfOperation*>(row)->ifType = value.substr(0, std::min<size_t>(2, value.size()));
        }
      }
      S = Trim(Reader.ReadNextStatement());
      continue;
    }
    // An "operand" header leaves the row open; each other header closes it and fixes its result
    // type.
    if (name != "operand") {
      endRow();
      operand = nullptr;
    }
    if (name == "grvar" || name == "oprlist") {
      // A variable of the list (a computed variable of its own for a list
      // inside the list); the header after it comes next.
      row = nullptr;
      inOperation = false;
      VarInfoList.Add(ReadVariableAfterHeader(name == "oprlist", Reader, ISubs));
      if (Reader.Err_Code != 0) return fail();
      if (Reader.FlagEnd) {
        SetRefOperations();
        return 0;
      }
    } else if (name == "operation") {
      row = nullptr;
      inOperation = true;
    } else if (name == "operand") {
      // The next operand of the row; one past its operands is an error.
      operandIndex = operand ? operandIndex + 1 : 0;
      if (!row || operandIndex >= int(row->Operands.size())) return fail();
      operand = row->Operand(operandIndex);
    } else if (name == "listend") {
      // The header after the list ends the variable's record; it is read
      // again by the record's owner.
      SetRefOperations();
      S = Trim(Reader.ReadNextStatement());
      if (Reader.FlagEnd && S.empty()) return 0;
      // Puts the statement back in front of the remaining line, with the separator that reading
      // took off. FlagEnd is cleared because there is text to read again.
      Reader.line = S + ";" + Reader.line;
      Reader.FlagEnd = false;
      return StartsStr("with ", S) ? base::SectionKeywordIndex(std::string_view(S).substr(5)) : 0;
    } else {
      // A header foreign to the list ends it; the caller learns from the returned index which
      // section comes next.
      Reader.FlagEnd = true;
      SetRefOperations();
      return base::SectionKeywordIndex(name);
    }
    S = Trim(Reader.ReadNextStatement());
  }
}

// Copies the first RowCount rows, limited to what exists. The operands are rebound in a second
// loop, when all new rows are there, by looking up the index in this list and taking the same
// index in the copy. A reference to a row that was not copied becomes null: with RowCount 2, one
// to row index 3 is lost.
std::unique_ptr<TBasicOprList> TOprList::Copy(int RowCount) {
  auto c = std::make_unique<TOprList>();
  c->lName = lName;
  c->VarInfoList.Assign(VarInfoList);
  const int n = std::clamp(RowCount, 0, Count());
  for (int i = 0; i < n; ++i) c->Add(Item(i)->OprCopy().release());
  for (int i = 0; i < n; ++i)
    for (auto& o : c->Item(i)->Operands) {
      if (o->oType == okVariable) {
        const int k = IndexOfVariable(o->Variable());
        o->SetVariable(k >= 0 ? c->VarInfoList.GetItem(k) : nullptr);
      } else if (o->oType == okResult) {
        const int k = IndexOfRow(o->Row());
        o->SetRow(k >= 0 && k < n ? c->Item(k) : nullptr);
      }
    }
  c->SetRefOperations();
  return c;
}

std::unique_ptr<TOprList> TOprList::FullCopy() const {
  // Copy only reads from this list, so removing the const is acceptable, and the object it makes
  // is a TOprList, which justifies the cast back.
  std::unique_ptr<TBasicOprList> c = const_cast<TOprList*>(this)->Copy(Count());
  return std::unique_ptr<TOprList>(static_cast<TOprList*>(c.release()));
}

// ---- values

int TOprList::GetResult(double& sResult, Coordin& vResult, double Time, double Path, int cItemIndex) {
  // Must come before the rows run, because scalar variable operands read only the stored v_value.
  // The vector and point are not needed here; GetOpdValue evaluates vector variables itself.
  for (int i = 0; i < VarInfoList.Count(); ++i) {
    TVariableInfo* v = VarInfoList.GetItem(i);
    Coordin vec, pt;
    v->v_value = SafeGetVarValue(v, vec, pt);
  }
  vResult = {0, 0, 0};
  const int n = Count();
  // An empty list returns -1 with sResult untouched and vResult zero.
  if (n == 0) return -1;
  const int result = Item(n - 1)->ResultType;
  for (int i = 0; i < n; ++i) {
    TOperation* r = Item(i);
    // CalcIfOperator runs the whole block and returns the row where it stopped, so the loop goes
    // on behind it and does not run the block's rows twice.
    if (r->IsConditional())
      i = CalcIfOperator(i, Time, Path);
    else
      r->GetOprResult(Time, Path);
  }
  // -1 asks for the last row. An index outside the list leaves sResult as it was, though the type
  // of the last row is still returned.
  const int k = cItemIndex == -1 ? n - 1 : cItemIndex;
  if (k >= 0 && k < n) {
    const TOperation* r = Item(k)->RefOperation;
    sResult = r->sOprResult;
    vResult = r->vOprResult;
  }
  return result;
}

int TOprList::CalcIfOperator(int istart, double Time, double Path) { return IfBlock(istart, Time, Path, true); }

// Runs or merely passes over one block. Run is false for a block nested in a branch that is not
// taken: its operands are still fetched, but none of its rows compute. The sign is tested on the
// difference: 2 "<" 3 gives d = -1 and holds.
int TOprList::IfBlock(int istart, double Time, double Path, bool Run) {
  TOperation* c = Item(istart);
  for (auto& o : c->Operands) o->GetOpdValue(Time, Path);
  const double d = c->Operands[0]->sValue - c->Operands[1]->sValue;
  const std::string& sign = static_cast<TIfOperation*>(c)->ifType;
  const bool holds = (sign == "<" && d < 0) || (sign == "<=" && d <= 0) || (sign == "=" && d == 0) ||
                     (sign == ">" && d > 0) || (sign == ">=" && d >= 0);
  // One walk from the row after `from`: it stops at the first "ENDIF" or
  // "ELSE"; a nested block is walked whole (its rows run only when this
  // walk runs and its own comparison holds).
  const auto walk = [&](int from, bool RunRows) {
    int i = from;
    // The last row of the list is not visited. If it is the closing ENDIF, the index returned is
    // the row before it, and the caller's next step lands on the ENDIF, which computes nothing.
    while (i < Count() - 2) {
      ++i;
      TOperation* r = Item(i);
      if (r->IsConditional()) {
        i = IfBlock(i, Time, Path, RunRows);
        continue;
      }
      if (r->OprType == opEndIf || r->OprType == opElse) break;
      if (RunRows) r->GetOprResult(Time, Path);
    }
    return i;
  };
  // The first walk ends on the ELSE row, from which the second continues with the opposite
  // condition. For IFELSE, x, ELSE, y, ENDIF with a false comparison, x is passed over and y runs.
  int at = walk(istart, Run && holds);
  if (c->OprType == opIfElse) at = walk(at, Run && !holds);
  return at;
}

// Evaluates binary rows over whole arrays. The arrays come from VarInfoList by position, entry 0
// for the first variable operand and entry 1 for a second, so the list has to hold the variables
// in operand order. YArray ends up with the result of the last row handled, and a row with two
// typed operands stops the loop.
void TOprList::GetResultArray(TSingleArray& XArray, TSingleArray& YArray) {
  for (int i = 0; i < Count(); ++i) {
    TOperation* r = Item(i);
    if (r->Operands.size() < 2) continue;
    TOperand& a = *r->Operands[0];
    TOperand& b = *r->Operands[1];
    if (a.oType == okTyped && b.oType == okTyped) break;
    if (a.oType == okVariable) {
      a.fArray.clear();
      if (VarInfoList.Count() > 0) VarInfoList.GetItem(0)->GetXArrayYArray(XArray, a.fArray);
    }
    if (b.oType == okVariable) {
      b.fArray.clear();
      const int k = a.oType == okVariable ? 1 : 0;
      if (k < VarInfoList.Count()) VarInfoList.GetItem(k)->GetXArrayYArray(XArray, b.fArray);
    }
    // The type stays 2 until SetResultType runs again. The result is sized and zeroed beforehand
    // because GetArithmResult writes only as many elements as the result and the operands hold.
    r->ResultType = 2;
    r->aOprResult.assign(XArray.size(), 0.0f);
    r->GetArithmResult();
    YArray = r->aOprResult;
  }
}

int TOprList::GetPlotVarCount() const {
  int n = 0;
  for (int i = 0; i < VarInfoList.Count(); ++i) n += VarInfoList.GetItem(i)->GetPlotVarCount();
  return n;
}

// ---- editing

void TOprList::AddOperation(IOprGrid& Grid, int opType, int& opIndex, TObject* opGlyph) {
  const TOprClass cls = OperationClass(opType);
  if (cls != ocUnary && cls != ocBinary && cls != ocConditional) return;
  // Grid row 1 shows list row 0. A grid row outside the list means that the operation is appended.
  const int target = Grid.Row() - 1;
  TOperation* old = target >= 0 && target < Count() ? Item(target) : nullptr;
  if (old && (old->IsControl() || old->OprType == opType)) return;
  // The new row takes its number from opIndex here, even if it is discarded further down.
  // Conditional rows get no glyph and therefore no number.
  std::unique_ptr<TOperation> row =
      cls == ocConditional ? TOperation::Create(opType, &opIndex, nullptr) : TOperation::Create(opType, &opIndex, opGlyph);
  int at = target;
  if (target < 0 || target >= Count()) {
    at = Count();
    Add(row.release());
  } else if (old->OprType != opEmpty && ReplacementGroup(old->OprType) != 0 &&
             ReplacementGroup(old->OprType) == ReplacementGroup(opType)) {
    // The same group: the row keeps its operands.
    old->OprType = opType;
    old->oprGlyph = opGlyph;
    // The operands are kept but the result type may differ under the new code.
    old->SetResultType();
    row.reset();
  } else {
    if (!old->IsEmpty() && !Confirm(781, "The row holds an operation. Replace it?", base::mtWarning)) return;
    // Has to happen before Put frees the old row; otherwise later operands would keep pointers to
    // a deleted row.
    old->RemoveLocalVar(*this, target + 1);
    Put(target, row.release());  // the old row is freed
  }
  // A conditional brings its block along: a new IFELSE at row 2 is followed by an empty row 3,
  // ELSE at 4, an empty row 5 and ENDIF at 6.
  if (OperationClass(opType) == ocConditional && Item(at)->OprType == opType) {
    int pos = at + 1;
    const auto insert = [&](int Code) { Insert(pos++, TOperation::Create(Code).release()); };
    if (opType == opIfElse) {
      insert(opEmpty);
      insert(opElse);
    }
    insert(opEmpty);
    insert(opEndIf);
  }
  SetRefOperations();
  Grid.Repaint();
  // Keeps a spare line below the last operation besides the heading: with 5 rows, a grid of 6
  // lines grows to 7.
  if (Count() + 1 >= Grid.RowCount()) Grid.SetRowCount(Count() + 2);
  // Passes the list's setting on to the operands of the new row, since each operand goes by its
  // own AbscissaType.
  SetAbscissaType(FAbscissaType);
}

// Reuses a variable of the list if one of the same name is equal. If the name is taken by a
// different one, the copy gets a "1" appended and the search runs once more, so "a" becomes "a1",
// or an equal "a1" already there is used. Renaming happens at most once.
void TOprList::AddVarToList(const TVariableInfo* vInfo, int ARow, int ACol) {
  if (!vInfo) return;
  std::unique_ptr<TVariableInfo> copy = vInfo->MakeInfoCopy(-1);
  TVariableInfo* use = nullptr;
  for (int pass = 0; pass < 2 && !use; ++pass) {
    bool renamed = false;
    for (int i = 0; i < VarInfoList.Count(); ++i) {
      TVariableInfo* v = VarInfoList.GetItem(i);
      if (!AnsiSameText(v->v_ident, copy->v_ident)) continue;
      if (copy->EqualTo(*v)) {
        use = v;
      } else if (pass == 0) {
        copy->v_ident += "1";
        renamed = true;
      }
      break;
    }
    if (!renamed) break;
  }
  TOperation* row = ARow - 1 >= 0 && ARow - 1 < Count() ? Item(ARow - 1) : nullptr;
  if (!row) return;
  const bool owned = use == nullptr;
  if (!use) use = copy.get();
  // The copy joins the list only after the row has accepted it; a refused drop releases it and
  // leaves the list unchanged.
  if (row->AddVarFromDrop(use, ACol) && owned) VarInfoList.Add(std::move(copy));
}

// Takes a snapshot of the computed values as a table, so later changes of the variable do not
// reach the row. At least two points and a known abscissa are required.
void TOprList::AddComputedVar(TCustomVariable* Variable, int ARow, int ACol) {
  if (!Variable) return;
  auto table = std::make_unique<TVarArray>();
  table->Name = Variable->GetName();
  Variable->GetValues(table->X, table->Y);
  TVariableInfo* info = Variable->Info();
  if (table->X.size() < 2 || !info || info->AbscissaType() == -1) return;
  // GetOpdValue needs this speed to convert between the abscissa types of operand and table.
  table->v0 = info->v_FileMode ? info->GetVelocity() : info->v_v0;
  table->Abscissa = info->AbscissaType();
  TOperation* row = ARow - 1 >= 0 && ARow - 1 < Count() ? Item(ARow - 1) : nullptr;
  if (row) row->AddArrayFromDrop(std::move(table), ACol);
}

// Ties each row to the first row of the same name, ignoring case: if rows 0 and 3 are both "_x1",
// row 3 stores its result in row 0. All links are reset first, since old ones may lead to rows
// renamed or removed. Control rows are left out because their fixed names repeat.
void TOprList::SetRefOperations() {
  const int n = Count();
  for (int i = 0; i < n; ++i) Item(i)->RefOperation = Item(i);
  for (int i = 0; i < n; ++i) {
    TOperation* a = Item(i);
    if (a->IsControl() || a->RefOperation != a) continue;
    for (int j = i + 1; j < n; ++j) {
      TOperation* b = Item(j);
      if (b->IsControl() || b->RefOperation != b) continue;
      if (AnsiSameText(a->oVarName, b->oVarName)) b->RefOperation = a;
    }
  }
}

// Reaches only the operands present now, which is why AddOperation calls it again after adding a
// row.
void TOprList::SetAbscissaType(int Value) {
  FAbscissaType = Value;
  for (int i = 0; i < Count(); ++i)
    for (auto& o : Item(i)->Operands) o->AbscissaType = Value;
}

// The smallest of the last abscissas, up to which all tables have values: tables ending at 5 and 8
// give 5. Without tables the result is 1e30.
double TOprList::MinAbscissa() const {
  double m = 1e30;
  for (int i = 0; i < Count(); ++i)
    for (const auto& o : Item(i)->Operands) m = std::min(m, o->MinAbscissa());
  return m;
}

TVarArray* TOprList::GetFirstVarArray() const {
  for (int i = 0; i < Count(); ++i)
    for (const auto& o : Item(i)->Operands)
      if (TVarArray* t = o->Table()) return t;
  return nullptr;
}

// The first table found gets no interpolation function here; the others do.
void TOprList::InitVarArrayInterpolation(int aOrder) {
  const TVarArray* first = GetFirstVarArray();
  for (int i = 0; i < Count(); ++i)
    for (const auto& o : Item(i)->Operands)
      if (TVarArray* t = o->Table(); t && t != first) t->InitInterpolation(aOrder);
}

// The number of rows that belong together from row i on, 1 for a plain row. Nested blocks are
// counted through depth, so IF, x, IF, y, ENDIF, ENDIF gives 6 and does not end at the inner
// ENDIF.
int TOprList::OperationRowCount(int i) const {
  if (i < 0 || i >= Count() || !Item(i)->IsConditional()) return 1;
  int depth = 0;
  for (int j = i; j < Count(); ++j) {
    const TOperation* r = Item(j);
    if (r->IsConditional())
      ++depth;
    else if (r->OprType == opEndIf && --depth == 0)
      return j - i + 1;
  }
  return Count() - i - 1;
}

// Stops at the first variable that does not fit; names of the variables before it may already have
// been updated.
bool TOprList::VerifyListVariables(bool IgnoreNonCompatible) {
  for (int i = 0; i < VarInfoList.Count(); ++i) {
    TVariableInfo* v = VarInfoList.GetItem(i);
    bool needSetName = false;
    const bool fits = v->CheckCompatibilityWithCurrentObject(needSetName, IgnoreNonCompatible);
    if (needSetName) v->SetNames();
    if (!fits) return false;
  }
  return true;
}

void TOprList::ExcludeUnUsedVariabled() {
  // Goes backwards because a deletion shifts the indices of the entries behind it. A variable
  // counts as used when any operand points to that very object.
  for (int k = VarInfoList.Count() - 1; k >= 0; --k) {
    const TVariableInfo* v = VarInfoList.GetItem(k);
    bool used = false;
    for (int i = 0; i < Count() && !used; ++i)
      for (const auto& o : Item(i)->Operands)
        if (o->Variable() == v) used = true;
    if (!used) VarInfoList.Delete(k);
  }
}

}  // namespace zq::results
