#pragma once
// Computed variables: a short program of rows whose last result is the
// value of an expression variable (TSymbolVarInfo).
//
// Each row (TOperation) is one operation over one or two operands
// (TOperand): typed numbers or vectors, constants, time, plotted variables of
// the list's VarInfoList, results of earlier rows, or tables taken from graph
// windows (TVarArray). Rows that assign the same name (compared without case)
// share one result storage, the first row of that name. Conditional rows
// ("IF", with "ELSE" and "ENDIF" rows) run a block of rows when their
// comparison holds.
//
// Text form (inside the expression variable's record, "  " per level):
//
//   with oprlist;
//     <the list's variables, "with grvar;" records>
//     with operation;
//       oprtype=<code>;
//       name=<result name>;
//       iftype=<sign>;                      (codes 13 and 14)
//       with operand;
//         otype=<kind>; name=<text>;
//         value=<text, variable or row index>;   (kinds 0, 2, 3)
//   with listend;
//   <empty line>
//
// The editor's grid (columns 0 to 3 of a row: name, operands, glyph or
// comparison sign) reaches the list through the cell services here; its
// drawing is in results/ui.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "results/VariableInfo.h"

namespace zq::curves {
class TInterpolationFunction;
}

namespace zq::results {

class TCustomVariable;
class TOprList;
class TOperation;

enum TVarExpressionMode { vemComputed = 0, vemWizard = 1 };

// The path-abscissa flags of the simulation model: when any is set a new
// list takes the distance as its abscissa and the operand "s" is accepted.
extern std::array<bool, 4> PathAbscissaModes;

// Operation codes.
enum TOprCode : int {
  opEmpty = -1,
  opAdd = 0,
  opSub = 1,
  opDiv = 2,
  opMul = 3,
  opLength = 4,
  opAbs = 5,
  opSin = 6,
  opCos = 7,
  opDot = 8,
  opX = 9,
  opY = 10,
  opZ = 11,
  opSqrt = 12,
  opIf = 13,
  opIfElse = 14,
  opEndIf = 15,
  opElse = 16,
  opAssign = 17,
  opSign = 20,
  opExp = 21,
  opSquare = 22,
  opLn = 23,
  opStep = 24,
  opArcTan = 25,
  opPower = 26,
};

// Operand kinds.
enum TOpdKind : int {
  okNone = -1,
  okTyped = 0,
  okVariable = 2,
  okResult = 3,
  okTable = 4,
  okTime = 5,
  okPath = 6,
  okPi = 7,
  okRtoD = 8,
  okDtoR = 9,
  okMtoI = 10,
  okNtoP = 11,
  okItoM = 12,
  okPtoN = 13,
};

// The classes of rows, by code: the empty, "ENDIF" and "ELSE" rows
// (ocControl), one-argument, two-argument and conditional rows; ocUnknown
// for a code that is none of the table's.
enum TOprClass { ocControl, ocUnary, ocBinary, ocConditional, ocUnknown };
TOprClass OperationClass(int Code);
// The replacement group of a code (rows of one group keep their operands
// when one replaces the other); 0 for none.
int ReplacementGroup(int Code);
// The keyword of a constant or time operand kind ("t", "s", "pi" ...),
// empty for the others.
std::string OperandKeyword(int Kind);

// A table taken from a graph window: values Y against abscissae X.
class TVarArray : public TObject {
  ZQ_CLASS(TVarArray, TObject)
 public:
  TVarArray();
  ~TVarArray() override;
  // Makes the interpolation function from X and Y when missing, sets its
  // order and resets its search.
  void InitInterpolation(int aOrder);

  std::string Name;
  double v0 = 1.0;  // the speed between time and distance
  TSingleArray X, Y;
  int Abscissa = 0;  // 0 time, 1 distance
  std::unique_ptr<curves::TInterpolationFunction> InterpolationFinction;
};

class TOperand : public TObject {
  ZQ_CLASS(TOperand, TObject)
 public:
  TOperand() = default;
  ~TOperand() override;

  // The cell's text; for a row's result the name of that row.
  std::string oName() const;
  // The value at the time and path (see the kinds).
  void GetOpdValue(double Time, double Path);
  std::string GetOpdComment() const;
  void OpdSave(TStringList& Lines, const TOprList& List, int SpaceCount) const;
  // Kind, text, result type and values; the table is not copied, the
  // descriptor and row references stay (the list's copy re-points them).
  std::unique_ptr<TOperand> opdCopy() const;
  // Back to an undefined operand ("..."); a table is freed.
  void Clear();
  // The last abscissa of a table, 1e100 for other operands.
  double MinAbscissa() const;

  TVariableInfo* Variable() const { return oType == okVariable ? fVariable : nullptr; }
  TOperation* Row() const { return oType == okResult ? fRow : nullptr; }
  TVarArray* Table() const { return oType == okTable ? fTable.get() : nullptr; }
  void SetVariable(TVariableInfo* V) { fVariable = V; }
  void SetRow(TOperation* R) { fRow = R; }
  void SetTable(std::unique_ptr<TVarArray> T) { fTable = std::move(T); }

  std::string fOName = "...";
  int oType = okNone;
  int oResult = -1;  // -1 not defined, 0 scalar, 1 vector
  double sValue = 0;
  Coordin vValue{0, 0, 0};
  TSingleArray fArray;
  int AbscissaType = 0;

 private:
  TVariableInfo* fVariable = nullptr;  // of the list's VarInfoList
  TOperation* fRow = nullptr;          // an earlier row
  std::unique_ptr<TVarArray> fTable;   // owned
};

// One row. Columns 0 to 4 of the editor's grid: ColToOpd gives the operand
// a column shows (NoOperand for none), oCanSelect and oCanDragOver which
// columns can be edited and take a dropped operand.
class TOperation : public TObject {
  ZQ_CLASS(TOperation, TObject)
 public:
  static constexpr uint8_t NoOperand = 255;
  // Code, the name counter (a row made with a glyph is named "_x" and the
  // next number; nil: no name is made) and the glyph (not owned).
  TOperation(int Code, int* NameCounter, TObject* Glyph);
  ~TOperation() override;

  // The row of Code's class.
  static std::unique_ptr<TOperation> Create(int Code, int* NameCounter = nullptr, TObject* Glyph = nullptr);

  // Rows of codes 13 to 16 (the conditional rows and their "ELSE" and
  // "ENDIF" rows).
  bool IsControl() const { return OprType >= opIf && OprType <= opElse; }
  bool IsConditional() const { return OprType == opIf || OprType == opIfElse; }
  bool IsEmpty() const;
  TOperand* Operand(int i) const { return i >= 0 && i < int(Operands.size()) ? Operands[size_t(i)].get() : nullptr; }
  // The operand a column shows, nil for none.
  TOperand* OperandOfColumn(int ACol) const;
  // The drop column of operand i (the first or second), -1 for none.
  int DropColumnOf(int i) const;

  // ---- values
  void GetOprResult(double Time, double Path);
  void GetArithmResult();
  void SetResultType();
  // Whether a value of result type vType may go to column vindx; a refusal
  // shows message 187 (a scalar for a vector row) or 186 (a vector for a
  // scalar row or column).
  bool AcceptFromDrop(int vType, int vindx);

  // ---- editing by column
  bool CanEdit(int ACol);
  std::string GetForEdit(int ACol) const;
  virtual bool AddFromEdit(int ACol, const std::string& Value);
  bool AddVarFromDrop(TVariableInfo* vInfo, int ACol);
  bool AddOpdFromDrop(TOperation* opr, int ACol);
  // Takes the table (also when refused: then it is freed).
  bool AddArrayFromDrop(std::unique_ptr<TVarArray> VarArray, int ACol);
  void AddIdentifier(const std::string& Value, int iNumber, int ACol) {}
  bool OpdIsExpression(int ACol) const { return false; }
  void RemoveLocalVar(TOprList& List, int ARow);
  bool CanDeleteOperation() const { return OprType != opEndIf && OprType != opElse; }
  virtual int OperatorRowCount() const { return 1; }
  virtual std::string GetOprComment(int ACol) const;

  // ---- copying and text
  std::unique_ptr<TOperation> OprCopy() const;
  virtual void oprAssign(const TOperation& Source);
  void OprSave(TStringList& Lines, const TOprList& List, int SpaceCount) const;

  std::string oVarName;
  int OprType;
  int ResultType = -1;  // -1 not defined, 0 scalar, 1 vector, 2 array
  TObject* oprGlyph = nullptr;
  std::vector<std::unique_ptr<TOperand>> Operands;
  double sOprResult = 0;
  Coordin vOprResult{0, 0, 0};
  TSingleArray aOprResult;
  TOperation* RefOperation = this;
  std::array<uint8_t, 5> ColToOpd{NoOperand, NoOperand, NoOperand, NoOperand, NoOperand};
  std::array<bool, 5> oCanSelect{true, false, false, false, false};
  std::array<bool, 5> oCanDragOver{false, false, false, false, false};

 protected:
  // Fills a typed operand from text; false (message 189 where the text
  // does not convert) when it cannot.
  bool ParseTyped(TOperand& Opd, const std::string& Value);
  // The operand of a drop column made ready for a dropped value of result
  // type vType: after the confirmation of a defined operand (AskAlways, or
  // only when the row is not empty) and the acceptance, cleared; nil when
  // refused.
  TOperand* TakeDrop(int ACol, int vType, bool AskAlways);
};

class TUnOperation : public TOperation {
  ZQ_CLASS(TUnOperation, TOperation)
 public:
  TUnOperation(int Code, int* NameCounter, TObject* Glyph);
};

class TBiOperation : public TOperation {
  ZQ_CLASS(TBiOperation, TOperation)
 public:
  TBiOperation(int Code, int* NameCounter, TObject* Glyph);
};

class TIfOperation : public TBiOperation {
  ZQ_CLASS(TIfOperation, TBiOperation)
 public:
  TIfOperation(int Code, int* NameCounter, TObject* Glyph);
  // Column 2 takes the comparison sign (its first two characters).
  bool AddFromEdit(int ACol, const std::string& Value) override;
  void oprAssign(const TOperation& Source) override;
  std::string ifType = "<";
};

// The five comparison signs of a conditional row.
const std::vector<std::string>& ComparisonSigns();

// The editor's grid as the list's editing sees it: the current row (grid
// row r is list row r - 1), the row count and a repaint.
class IOprGrid {
 public:
  virtual ~IOprGrid() = default;
  virtual int Row() const = 0;
  virtual int RowCount() const = 0;
  virtual void SetRowCount(int Value) = 0;
  virtual void Repaint() = 0;
};

class TOprList : public TBasicOprList {
 public:
  TOprList();
  ~TOprList() override;

  TOperation* Item(int i) const { return static_cast<TOperation*>(Get(i)); }
  int IndexOfRow(const TOperation* Row) const;
  int IndexOfVariable(const TVariableInfo* V) const;

  // ---- text
  // Nothing for a list without rows.
  void OprListSave(TStringList& Lines, int SpaceCount) override;
  // After its "with oprlist;" header: the number of the header after
  // "with listend;" (left for the caller), 0 at the text's end. A row code
  // that is none of the table, an operand section beyond its row's
  // operands or an index of a variable or row that is not there is read
  // error 7.
  int OprListRead(base::TReadUtil& Reader, int ISubs) override;
  // The first RowCount rows (at most all) with copies of the variables.
  std::unique_ptr<TBasicOprList> Copy(int RowCount) override;
  std::unique_ptr<TOprList> FullCopy() const;

  // ---- values
  // Runs the rows at the time and path; the result of row cItemIndex (-1:
  // the last). Answers the last row's result type as it was before.
  int GetResult(double& sResult, Coordin& vResult, double Time, double Path, int cItemIndex);
  // Whole curves of the list's variables through two-argument rows; curves
  // of unequal length are taken as long as the shortest.
  void GetResultArray(TSingleArray& XArray, TSingleArray& YArray);
  // Evaluates the conditional block of row istart; the index of the row
  // where it ended.
  int CalcIfOperator(int istart, double Time, double Path);
  int GetPlotVarCount() const;

  // ---- editing (grid rows are 1-based: grid row r is list row r - 1)
  void AddOperation(IOprGrid& Grid, int opType, int& opIndex, TObject* opGlyph);
  void AddVarToList(const TVariableInfo* vInfo, int ARow, int ACol);
  void AddComputedVar(TCustomVariable* Variable, int ARow, int ACol);
  void SetRefOperations();
  int AbscissaType() const { return FAbscissaType; }
  void SetAbscissaType(int Value);
  double MinAbscissa() const;
  TVarArray* GetFirstVarArray() const;
  void InitVarArrayInterpolation(int aOrder);
  int OperationRowCount(int i) const;
  // Every variable fits the open model (the correction dialog may re-bind
  // them unless IgnoreNonCompatible).
  bool VerifyListVariables(bool IgnoreNonCompatible = true);
  void ExcludeUnUsedVariabled();

  TVariableInfoList VarInfoList;
  TVarExpressionMode Mode = vemWizard;

 private:
  // The block walk: runs its rows only when Run.
  int IfBlock(int istart, double Time, double Path, bool Run);
  int FAbscissaType = 0;
};

}  // namespace zq::results
