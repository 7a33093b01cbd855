#pragma once
// Source-code emitters of generated equations. A caller describes a program
// as a sequence of operations (file header, interface and implementation
// sections, types and records, variable declarations, blocks, assignments,
// conditionals and loops, function headers and calls, an export list); an
// emitter turns each operation into lines of its language with the right
// keywords, punctuation and indentation. TZQPascalPolyglot writes Pascal,
// TZQCPolyglot the C-family source of a shared library. Operations that give
// text return it and add nothing; the others append lines to DataList.
//
// Names handed to Header and ToFile, and the items of a variable list, may
// start with a marker (MarkerKind): "~" opens a group of a variable list
// whose type follows (with its dimensions in brackets, "~Double[3]"), "&"
// in front of a group's type passes the group by reference, "|" names a
// library (a project file) and "@" a unit or header. A variable list is the
// flat list of its groups, each group's opening item followed by its names:
// {"~Double[3]", "a", "b", "~&Integer", "n"}.
//
// An emitter writes one file at a time: Header starts it, ToFile saves
// DataList (ANSI code page, CR LF) and clears the emitter for the next.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::extlib {

// The calling-convention and export flags of a function header, a set.
enum TFuncTailType : uint8_t { ftExport = 1, ftStdCall = 2, ftPascal = 4, ftCDecl = 8 };
using TFuncTail = uint8_t;

// A group of a variable list: its type, its dimension bounds and its names.
struct TVarSequence {
  std::string TypeName;
  std::vector<std::string> indexes;
  std::vector<std::string> Vars;
};
using TVarList = std::vector<TVarSequence>;

using TTexts = std::vector<std::string>;

class TZQPolyglot : public TObject {
  ZQ_CLASS(TZQPolyglot, TObject)
 public:
  TZQPolyglot();
  ~TZQPolyglot() override;

  int TabSize() const { return FTabSize; }
  void SetTabSize(int Value);
  int SplitterSize() const { return FSplitterSize; }
  void SetSplitterSize(int Value);

  // Appends FOut + CurrTabString + Text as a line; FOut is cleared.
  void Add(const std::string& Text);
  // Appends the current indentation to FOut.
  void AddTab();
  // Appends an empty line; whatever FOut held is dropped.
  void NextLine();
  void TabRight();
  // One step to the left; at no indentation nothing changes.
  void TabLeft();
  // Clears FOut, the indentation, name and DataList.
  void ClearOut();
  // 1 for "~", 2 for "&", 3 for "|", 4 for "@" as the first character of
  // Text (name := Text without it); 0 otherwise, name unchanged.
  int MarkerKind(const std::string& Text);
  // name := Text up to the first "[", indexes := the bracketed parts in turn;
  // false (name := Text, no indexes) without a "[".
  bool ParseIndexedName(const std::string& Text);
  // Builds VarList from the flat variable list Items (see above); items
  // before the first group's opening are dropped.
  void GetVarList(const TTexts& Items);

  // The operations, in slot order. The base ToFile only clears; the
  // descendants save DataList first.
  virtual void ToFile(const std::string& FileName);
  virtual void Comment(const std::string& Text) = 0;
  virtual void Header(const std::string& ModuleName) = 0;
  virtual void Interf() = 0;
  virtual void Implem() = 0;
  virtual void InitBegin() = 0;
  virtual void InitEnd() = 0;
  virtual void Include(const TTexts& Modules) = 0;
  virtual void AddConst(const std::string& Name, double Value) = 0;
  virtual void TypeBegin() = 0;
  virtual void tStructBegin(const std::string& TypeName) = 0;
  virtual void tStructEnd(const std::string& TypeName) = 0;
  virtual void TypeEnd() = 0;
  virtual void StructBegin(const std::string& Name) = 0;
  virtual void StructEnd(const std::string& Name) = 0;
  virtual void globVar(const TTexts& List) = 0;
  virtual void locVar(const TTexts& List) = 0;
  virtual void simpVar(const TTexts& List) = 0;
  virtual std::string singVar(const TTexts& List) = 0;
  virtual std::string AddrVar(const std::string& Name) = 0;
  virtual std::string GetByPtr(const std::string& Name) = 0;
  virtual std::string FieldVar(const std::string& Variable, const std::string& Field) = 0;
  virtual std::string FieldPtr(const std::string& Pointer, const std::string& Field) = 0;
  virtual std::string PointerToType(const std::string& Pointer, const std::string& TypeName) = 0;
  virtual std::string PointerTypeCast(const std::string& Pointer, const std::string& TypeName) = 0;
  virtual void BlockBegin() = 0;
  virtual void BlockEnd() = 0;
  virtual void Let(const std::string& Variable, const std::string& Expression) = 0;
  virtual void Result(const std::string& Expression) = 0;
  virtual std::string Elem(const std::string& ArrayName, const TTexts& Indexes) = 0;
  virtual void FuncHeader(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                          TFuncTail Flags) = 0;
  virtual void FuncBegin(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                         TFuncTail Flags) = 0;
  virtual void FuncEnd() = 0;
  virtual std::string FuncCall(const std::string& Name, const TTexts& Arguments) = 0;
  virtual void ProcCall(const std::string& Name, const TTexts& Arguments) = 0;
  virtual void TryBegin() = 0;
  virtual void TryEnd() = 0;
  virtual void ExceptBegin() = 0;
  virtual void ExceptEnd() = 0;
  virtual void ForBegin(const std::string& Variable, const std::string& First, const std::string& Last) = 0;
  virtual void ForEnd() = 0;
  virtual void IfBegin(const std::string& Condition) = 0;
  virtual void IfElse() = 0;
  virtual void IfEnd() = 0;
  virtual void WhileBegin(const std::string& Condition) = 0;
  virtual void WhileEnd() = 0;
  virtual void SwitchBegin(const std::string& Selector) = 0;
  virtual void CaseBegin(const std::string& Value) = 0;
  virtual void CaseElse() = 0;
  virtual void CaseEnd() = 0;
  virtual void SwitchEnd() = 0;
  virtual void Exit_1() = 0;
  virtual std::string LAnd(const std::string& Left, const std::string& Right) = 0;
  virtual std::string LOr(const std::string& Left, const std::string& Right) = 0;
  virtual std::string LEql(const std::string& Left, const std::string& Right) = 0;
  virtual std::string LNEql(const std::string& Left, const std::string& Right) = 0;
  virtual std::string LNot(const std::string& Operand) = 0;
  virtual std::string LLt(const std::string& Left, const std::string& Right) = 0;
  virtual void ExportBegin() = 0;
  virtual void ExportProc(const TTexts& Names) = 0;
  virtual void ExportEnd(const std::string& Path, const std::string& FileName) = 0;

  // The name of the language's output folder, with a trailing backslash
  // ("Pascal\" or "C\"), as the settings keep it; OutputFolder is the same
  // without it, for joining with the platform's separator.
  std::string LangName;
  std::string OutputFolder() const;
  std::string Null;
  std::string FOut;
  TStringList DataList;
  std::string FName;
  std::string LetSign;
  std::string TabString;
  std::string CurrTabString;
  std::string Splitter;
  std::string name;
  TTexts indexes;
  TVarList VarList;

 protected:
  // Saves DataList as FileName (raising the platform's I/O error with the
  // path when it cannot be written), then clears the emitter either way.
  void SaveAndClear(const std::string& FileName);
  // The names of Vars joined by "," and Splitter.
  std::string JoinNames(const TTexts& Names) const;

 private:
  int FTabSize = 2;
  int FSplitterSize = 1;
};

class TZQPascalPolyglot : public TZQPolyglot {
  ZQ_CLASS(TZQPascalPolyglot, TZQPolyglot)
 public:
  TZQPascalPolyglot();
  void ToFile(const std::string& FileName) override;
  void Comment(const std::string& Text) override;
  void Header(const std::string& ModuleName) override;
  void Interf() override;
  void Implem() override;
  void InitBegin() override;
  void InitEnd() override;
  void Include(const TTexts& Modules) override;
  void AddConst(const std::string& Name, double Value) override;
  void TypeBegin() override;
  void tStructBegin(const std::string& TypeName) override;
  void tStructEnd(const std::string& TypeName) override;
  void TypeEnd() override;
  void StructBegin(const std::string& Name) override;
  void StructEnd(const std::string& Name) override;
  void globVar(const TTexts& List) override;
  void locVar(const TTexts& List) override;
  void simpVar(const TTexts& List) override;
  std::string singVar(const TTexts& List) override;
  std::string AddrVar(const std::string& Name) override;
  std::string GetByPtr(const std::string& Name) override;
  std::string FieldVar(const std::string& Variable, const std::string& Field) override;
  std::string FieldPtr(const std::string& Pointer, const std::string& Field) override;
  std::string PointerToType(const std::string& Pointer, const std::string& TypeName) override;
  std::string PointerTypeCast(const std::string& Pointer, const std::string& TypeName) override;
  void BlockBegin() override;
  void BlockEnd() override;
  void Let(const std::string& Variable, const std::string& Expression) override;
  void Result(const std::string& Expression) override;
  std::string Elem(const std::string& ArrayName, const TTexts& Indexes) override;
  void FuncHeader(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                  TFuncTail Flags) override;
  void FuncBegin(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                 TFuncTail Flags) override;
  void FuncEnd() override;
  std::string FuncCall(const std::string& Name, const TTexts& Arguments) override;
  void ProcCall(const std::string& Name, const TTexts& Arguments) override;
  void TryBegin() override;
  void TryEnd() override;
  void ExceptBegin() override;
  void ExceptEnd() override;
  void ForBegin(const std::string& Variable, const std::string& First, const std::string& Last) override;
  void ForEnd() override;
  void IfBegin(const std::string& Condition) override;
  void IfElse() override;
  void IfEnd() override;
  void WhileBegin(const std::string& Condition) override;
  void WhileEnd() override;
  void SwitchBegin(const std::string& Selector) override;
  void CaseBegin(const std::string& Value) override;
  void CaseElse() override;
  void CaseEnd() override;
  void SwitchEnd() override;
  void Exit_1() override;
  std::string LAnd(const std::string& Left, const std::string& Right) override;
  std::string LOr(const std::string& Left, const std::string& Right) override;
  std::string LEql(const std::string& Left, const std::string& Right) override;
  std::string LNEql(const std::string& Left, const std::string& Right) override;
  std::string LNot(const std::string& Operand) override;
  std::string LLt(const std::string& Left, const std::string& Right) override;
  void ExportBegin() override;
  void ExportProc(const TTexts& Names) override;
  void ExportEnd(const std::string& Path, const std::string& FileName) override;

 private:
  // The text of group G of VarList as a declaration ("a, b : array[1..3]
  // of Double"), without a "&" marker (ByReference tells of it).
  std::string GroupText(const TVarSequence& G, bool& ByReference) const;
};

class TZQCPolyglot : public TZQPolyglot {
  ZQ_CLASS(TZQCPolyglot, TZQPolyglot)
 public:
  TZQCPolyglot();
  ~TZQCPolyglot() override;
  void ToFile(const std::string& FileName) override;
  void Comment(const std::string& Text) override;
  void Header(const std::string& ModuleName) override;
  void Interf() override;
  void Implem() override;
  void InitBegin() override;
  void InitEnd() override;
  void Include(const TTexts& Modules) override;
  void AddConst(const std::string& Name, double Value) override;
  void TypeBegin() override;
  void tStructBegin(const std::string& TypeName) override;
  void tStructEnd(const std::string& TypeName) override;
  void TypeEnd() override;
  void StructBegin(const std::string& Name) override;
  void StructEnd(const std::string& Name) override;
  void globVar(const TTexts& List) override;
  void locVar(const TTexts& List) override;
  void simpVar(const TTexts& List) override;
  std::string singVar(const TTexts& List) override;
  std::string AddrVar(const std::string& Name) override;
  std::string GetByPtr(const std::string& Name) override;
  std::string FieldVar(const std::string& Variable, const std::string& Field) override;
  std::string FieldPtr(const std::string& Pointer, const std::string& Field) override;
  std::string PointerToType(const std::string& Pointer, const std::string& TypeName) override;
  std::string PointerTypeCast(const std::string& Pointer, const std::string& TypeName) override;
  void BlockBegin() override;
  void BlockEnd() override;
  void Let(const std::string& Variable, const std::string& Expression) override;
  void Result(const std::string& Expression) override;
  std::string Elem(const std::string& ArrayName, const TTexts& Indexes) override;
  void FuncHeader(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                  TFuncTail Flags) override;
  void FuncBegin(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                 TFuncTail Flags) override;
  void FuncEnd() override;
  std::string FuncCall(const std::string& Name, const TTexts& Arguments) override;
  void ProcCall(const std::string& Name, const TTexts& Arguments) override;
  void TryBegin() override;
  void TryEnd() override;
  void ExceptBegin() override;
  void ExceptEnd() override;
  void ForBegin(const std::string& Variable, const std::string& First, const std::string& Last) override;
  void ForEnd() override;
  void IfBegin(const std::string& Condition) override;
  void IfElse() override;
  void IfEnd() override;
  void WhileBegin(const std::string& Condition) override;
  void WhileEnd() override;
  void SwitchBegin(const std::string& Selector) override;
  void CaseBegin(const std::string& Value) override;
  void CaseElse() override;
  void CaseEnd() override;
  void SwitchEnd() override;
  void Exit_1() override;
  std::string LAnd(const std::string& Left, const std::string& Right) override;
  std::string LOr(const std::string& Left, const std::string& Right) override;
  std::string LEql(const std::string& Left, const std::string& Right) override;
  std::string LNEql(const std::string& Left, const std::string& Right) override;
  std::string LNot(const std::string& Operand) override;
  std::string LLt(const std::string& Left, const std::string& Right) override;
  void ExportBegin() override;
  void ExportProc(const TTexts& Names) override;
  void ExportEnd(const std::string& Path, const std::string& FileName) override;

  // One line per group of VarList: type, names with their dimensions, ";".
  void DeclareVars(const TTexts& List);
  // "double cdecl Foo( double a[3], int &n )".
  std::string FunctionHead(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                           TFuncTail Flags);

  // The module-definition lines between ExportBegin and ExportEnd (null
  // outside them).
  std::unique_ptr<TStringList> Temp;
  // The depth of open structures.
  int sCount = 0;

 private:
  std::string DeclarationLine(const TVarSequence& G) const;
};

}  // namespace zq::extlib
