/*
 * Turns a sequence of calls describing a program into source text, in Pascal or in C. Statement
 * and declaration calls go through Add, which prefixes the current indentation and appends to
 * DataList; expression helpers such as Elem and LAnd only return strings for the caller to pass
 * on. Variable lists are first split by GetVarList into VarList, which both languages then format
 * in their own way. Begin and End calls must be paired and properly nested, since they alone move
 * the indentation. Header comes first and ToFile last, the latter writing DataList and resetting
 * the text state for the next file.
 */
#include "extlib/codegen/Polyglot.h"

#include <cstdlib>
#include <filesystem>

#include "platform/rtl/Numbers.h"

namespace zq::extlib {

namespace {

// The empty check comes first, so an empty text has no marker and its first character is not
// consulted.
bool StartsWith(const std::string& Text, char c) { return !Text.empty() && Text[0] == c; }

// A whole number without sign or blanks ("12"), as an index may be written.
bool WholeNumber(const std::string& Text, long& Value) {
  // Nine digits at most keep the value, up to 999999999, within a 32-bit long; a longer number is
  // reported as not whole and the caller treats it as an expression.
  if (Text.empty() || Text.size() > 9) return false;
  for (char c : Text)
    if (c < '0' || c > '9') return false;
  // Base 10 is given explicitly, so "08" reads as 8 and is not taken as octal.
  Value = std::strtol(Text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

// ---- the base

TZQPolyglot::TZQPolyglot() {
  // Both strings are built here from the default sizes, because the setters return early when the
  // size does not change.
  TabString = std::string(size_t(FTabSize), ' ');
  Splitter = std::string(size_t(FSplitterSize), ' ');
}

TZQPolyglot::~TZQPolyglot() = default;

void TZQPolyglot::SetTabSize(int Value) {
  if (Value == FTabSize) return;
  // Negative sizes become 0. Indentation already in CurrTabString keeps its old width while
  // TabLeft removes the new one, so the size should change only when no block is open: after one
  // step of 2, a change to 4 would make TabLeft remove both columns of an outer step as well.
  FTabSize = std::max(0, Value);
  TabString = std::string(size_t(FTabSize), ' ');
}

void TZQPolyglot::SetSplitterSize(int Value) {
  if (Value == FSplitterSize) return;
  FSplitterSize = std::max(0, Value);
  Splitter = std::string(size_t(FSplitterSize), ' ');
}

void TZQPolyglot::Add(const std::string& Text) {
  DataList.Add(FOut + CurrTabString + Text);
  FOut.clear();
}

void TZQPolyglot::AddTab() { FOut += CurrTabString; }

void TZQPolyglot::NextLine() {
  DataList.Add("");
  FOut.clear();
}

void TZQPolyglot::TabRight() { CurrTabString += TabString; }

void TZQPolyglot::TabLeft() {
  // Too short an indentation is cut to empty, which keeps the unsigned subtraction from wrapping
  // around.
  CurrTabString.resize(CurrTabString.size() > size_t(FTabSize) ? CurrTabString.size() - size_t(FTabSize) : 0);
}

void TZQPolyglot::ClearOut() {
  // FName and the tab and splitter strings are left as they are. The C emitter's Temp and sCount
  // are not touched either, so an export list can be finished after the source itself was saved.
  FOut.clear();
  CurrTabString.clear();
  name.clear();
  DataList.Clear();
}

// The position in Markers plus one is the result, so the order of the array is part of the
// contract with the switches in Header and ToFile. For "|Eqs" the third entry matches: name
// becomes "Eqs" and 3 is returned.
int TZQPolyglot::MarkerKind(const std::string& Text) {
  static const char Markers[] = {'~', '&', '|', '@'};
  for (int k = 0; k < 4; ++k)
    if (StartsWith(Text, Markers[k])) {
      name = Text.substr(1);
      return k + 1;
    }
  return 0;
}

// Works on the members name and indexes, so each call overwrites what the previous one left there.
// "Double[3][4]" gives name "Double" and indexes "3" and "4"; a leading "&" stays part of the name
// for the formatting code to interpret.
bool TZQPolyglot::ParseIndexedName(const std::string& Text) {
  indexes.clear();
  const size_t open = Text.find('[');
  if (open == std::string::npos) {
    name = Text;
    return false;
  }
  name = Text.substr(0, open);
  size_t at = open;
  while (at != std::string::npos && at < Text.size()) {
    const size_t close = Text.find(']', at + 1);
    if (close == std::string::npos) {
      // An unclosed bracket: its rest is the last index.
      indexes.push_back(Text.substr(at + 1));
      break;
    }
    indexes.push_back(Text.substr(at + 1, close - at - 1));
    // Continues from the next opening bracket; text between a "]" and the following "[" is
    // skipped.
    at = Text.find('[', close + 1);
  }
  return true;
}

// Every "~" item starts a new group and the items after it join the latest one. {"~Double[3]",
// "a", "b", "~&Integer", "n"} gives Double with bound 3 and names a, b, then &Integer with name n.
// The members name and indexes are used as scratch space, so name no longer holds the module name
// afterwards; FName does.
void TZQPolyglot::GetVarList(const TTexts& Items) {
  VarList.clear();
  for (const std::string& item : Items) {
    if (StartsWith(item, '~')) {
      ParseIndexedName(item.substr(1));
      VarList.push_back(TVarSequence{name, indexes, {}});
      continue;
    }
    if (!VarList.empty()) VarList.back().Vars.push_back(item);
  }
}

void TZQPolyglot::ToFile(const std::string&) { ClearOut(); }

std::string TZQPolyglot::OutputFolder() const {
  // Works on a copy, so "Pascal\" yields "Pascal" while LangName keeps its backslash.
  std::string f = LangName;
  while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  return f;
}

void TZQPolyglot::SaveAndClear(const std::string& FileName) {
  try {
    DataList.SaveToFile(FileName);
  } catch (...) {
    // The qualified call bypasses virtual dispatch. A plain ToFile would reach the descendant's
    // override, which calls SaveAndClear again without end. Clearing before the rethrow keeps the
    // lines of a failed file out of the next one.
    TZQPolyglot::ToFile(FileName);
    throw;
  }
  TZQPolyglot::ToFile(FileName);
}

std::string TZQPolyglot::JoinNames(const TTexts& Names) const {
  std::string s;
  // The separator goes before each name but the first, so a single name stays bare and an empty
  // list gives an empty string.
  for (size_t k = 0; k < Names.size(); ++k) s += (k ? "," + Splitter : "") + Names[k];
  return s;
}

// ---- Pascal

TZQPascalPolyglot::TZQPascalPolyglot() {
  LangName = "Pascal\\";
  LetSign = ":=";
  Null = "nil";
}

void TZQPascalPolyglot::ToFile(const std::string& FileName) {
  // MarkerKind leaves the stripped name in name; the file name built from it is a temporary
  // string, so it survives the clearing of name after the save.
  switch (MarkerKind(FileName)) {
    case 3:
      SaveAndClear(name + ".dpr");
      break;
    case 4:
      SaveAndClear(name + ".pas");
      break;
    // Names starting with "~" or "&" also end up here and keep their marker in the file name.
    default:
      // An unmarked name is saved as it stands, as a text.
      SaveAndClear(FileName + ".txt");
      break;
  }
}

void TZQPascalPolyglot::Comment(const std::string& Text) { Add("{" + Splitter + Text + Splitter + "}"); }

void TZQPascalPolyglot::Header(const std::string& ModuleName) {
  switch (MarkerKind(ModuleName)) {
    case 3:
      Add("library" + Splitter + name + ";");
      break;
    case 4:
      Add("unit" + Splitter + name + ";");
      break;
    default:
      // Neither a library nor a unit: no header line, the name as given.
      name = ModuleName;
      break;
  }
  // The module name is kept apart because later variable lists overwrite name.
  FName = name;
  NextLine();
}

void TZQPascalPolyglot::Interf() {
  Add("interface");
  NextLine();
}

void TZQPascalPolyglot::Implem() {
  Add("implementation");
  NextLine();
}

void TZQPascalPolyglot::InitBegin() { BlockBegin(); }

// The unit or program closes with "end." and a full stop, so BlockEnd with its "end;" cannot be
// used; the step to the left matches the one made by InitBegin.
void TZQPascalPolyglot::InitEnd() {
  TabLeft();
  Add("end.");
}

void TZQPascalPolyglot::Include(const TTexts& Modules) {
  // No modules, no uses clause: "uses" alone does not compile.
  if (Modules.empty()) return;
  Add("uses");
  TabRight();
  Add(JoinNames(Modules) + ";");
  TabLeft();
  NextLine();
}

void TZQPascalPolyglot::AddConst(const std::string& Name, double Value) {
  Add("const " + Name + "=" + FloatToStr(Value) + ";");
}

void TZQPascalPolyglot::TypeBegin() {
  Add("type");
  TabRight();
}

// A named type is written with "=", while StructBegin writes a variable or field of record type
// with ":". Both are closed by the same "end;".
void TZQPascalPolyglot::tStructBegin(const std::string& TypeName) {
  Add(TypeName + Splitter + "=" + Splitter + "record");
  TabRight();
}

void TZQPascalPolyglot::tStructEnd(const std::string& TypeName) { StructEnd(TypeName); }

void TZQPascalPolyglot::TypeEnd() {
  TabLeft();
  NextLine();
}

void TZQPascalPolyglot::StructBegin(const std::string& Name) {
  Add(Name + Splitter + ":" + Splitter + "record");
  TabRight();
}

void TZQPascalPolyglot::StructEnd(const std::string&) { BlockEnd(); }

// For the group &Double[3] with names a and b the result is "a, b : array[1..3] of Double" and
// ByReference is true. The flag is handed back instead of being written, since "var" has to stand
// before the names and only in a parameter list. Bounds start at 1, which is the base that Elem's
// indexes count from.
std::string TZQPascalPolyglot::GroupText(const TVarSequence& G, bool& ByReference) const {
  std::string type = G.TypeName;
  ByReference = StartsWith(type, '&');
  if (ByReference) type.erase(0, 1);
  std::string s = JoinNames(G.Vars) + Splitter + ":" + Splitter;
  if (!G.indexes.empty()) {
    s += "array";
    for (const std::string& b : G.indexes) s += "[1.." + b + "]";
    s += Splitter + "of" + Splitter;
  }
  return s + type;
}

void TZQPascalPolyglot::simpVar(const TTexts& List) {
  GetVarList(List);
  bool byRef = false;
  for (const TVarSequence& g : VarList) Add(GroupText(g, byRef) + ";");
}

void TZQPascalPolyglot::globVar(const TTexts& List) {
  Add("var");
  TabRight();
  simpVar(List);
  TabLeft();
  NextLine();
}

// Follows FuncBegin and must be called even without local variables: it alone writes the "begin"
// that FuncEnd closes. The declarations come before that "begin", as Pascal demands.
void TZQPascalPolyglot::locVar(const TTexts& List) {
  if (!List.empty()) globVar(List);
  BlockBegin();
}

// Only the first group is used; a list without a "~" item gives an empty string.
std::string TZQPascalPolyglot::singVar(const TTexts& List) {
  GetVarList(List);
  if (VarList.empty()) return "";
  bool byRef = false;
  return GroupText(VarList.front(), byRef) + ";";
}

std::string TZQPascalPolyglot::AddrVar(const std::string& Name) { return "@" + Name; }
std::string TZQPascalPolyglot::GetByPtr(const std::string& Name) { return Name + "^"; }
std::string TZQPascalPolyglot::FieldVar(const std::string& Variable, const std::string& Field) {
  return Variable + "." + Field;
}
std::string TZQPascalPolyglot::FieldPtr(const std::string& Pointer, const std::string& Field) {
  return Pointer + "." + Field;
}
std::string TZQPascalPolyglot::PointerToType(const std::string& Pointer, const std::string& TypeName) {
  return TypeName + "(" + Pointer + ")";
}
std::string TZQPascalPolyglot::PointerTypeCast(const std::string& Pointer, const std::string& TypeName) {
  return TypeName + "(" + Pointer + ")";
}

void TZQPascalPolyglot::BlockBegin() {
  Add("begin");
  TabRight();
}

void TZQPascalPolyglot::BlockEnd() {
  TabLeft();
  Add("end;");
}

void TZQPascalPolyglot::Let(const std::string& Variable, const std::string& Expression) {
  Add(Variable + Splitter + ":=" + Splitter + Expression + ";");
}

void TZQPascalPolyglot::Result(const std::string& Expression) {
  Add("Result" + Splitter + ":=" + Splitter + Expression + ";");
}

// Indexes pass through unchanged because the arrays declared by GroupText start at 1.
std::string TZQPascalPolyglot::Elem(const std::string& ArrayName, const TTexts& Indexes) {
  if (Indexes.empty()) return ArrayName;
  return ArrayName + "[" + JoinNames(Indexes) + "]";
}

// An empty ResultType selects "procedure". With name Foo, result Double and parameters {"~Double",
// "a", "b", "~&Integer", "n"} the line is "function Foo( a, b : Double; var n : Integer ) :
// Double;". Groups are separated by ";" and names within a group by ",". Directives from Flags
// follow, each with its own semicolon.
void TZQPascalPolyglot::FuncHeader(const std::string& Name, const std::string& ResultType,
                                   const TTexts& Parameters, TFuncTail Flags) {
  std::string line = ResultType.empty() ? "procedure" : "function";
  const std::string tail = ResultType.empty() ? "" : Splitter + ":" + Splitter + ResultType;
  line += Splitter + Name;
  if (Parameters.empty()) {
    line += Splitter + tail + ";";
  } else {
    line += "(";
    GetVarList(Parameters);
    for (size_t k = 0; k < VarList.size(); ++k) {
      bool byRef = false;
      const std::string group = GroupText(VarList[k], byRef);
      line += (k ? ";" : "") + Splitter + (byRef ? "var" + Splitter : "") + group;
    }
    line += Splitter + ")" + tail + ";";
  }
  if (Flags & ftCDecl) line += Splitter + "cdecl;";
  if (Flags & ftStdCall) line += Splitter + "stdcall;";
  if (Flags & ftPascal) line += Splitter + "pascal;";
  if (Flags & ftExport) line += Splitter + "export;";
  Add(line);
  NextLine();
}

// In Pascal the heading of a body reads the same as a forward one; the body itself is opened by
// locVar.
void TZQPascalPolyglot::FuncBegin(const std::string& Name, const std::string& ResultType,
                                  const TTexts& Parameters, TFuncTail Flags) {
  FuncHeader(Name, ResultType, Parameters, Flags);
}

void TZQPascalPolyglot::FuncEnd() {
  BlockEnd();
  NextLine();
}

std::string TZQPascalPolyglot::FuncCall(const std::string& Name, const TTexts& Arguments) {
  if (Arguments.empty()) return Name;
  return Name + "(" + Splitter + JoinNames(Arguments) + Splitter + ")";
}

void TZQPascalPolyglot::ProcCall(const std::string& Name, const TTexts& Arguments) {
  Add(FuncCall(Name, Arguments) + ";");
}

void TZQPascalPolyglot::TryBegin() {
  Add("try");
  TabRight();
}

// Nothing is written, because in Pascal try and except share one closing "end;", which ExceptEnd
// supplies. A try must therefore always be continued with ExceptBegin and ExceptEnd.
void TZQPascalPolyglot::TryEnd() {}

void TZQPascalPolyglot::ExceptBegin() {
  TabLeft();
  Add("except");
  TabRight();
}

void TZQPascalPolyglot::ExceptEnd() { BlockEnd(); }

void TZQPascalPolyglot::ForBegin(const std::string& Variable, const std::string& First, const std::string& Last) {
  const std::string& S = Splitter;
  Add("for" + S + Variable + S + ":=" + S + First + S + "to" + S + Last + S + "do" + S + "begin");
  TabRight();
}

void TZQPascalPolyglot::ForEnd() { BlockEnd(); }

void TZQPascalPolyglot::IfBegin(const std::string& Condition) {
  Add("if" + Splitter + Condition + Splitter + "then" + Splitter + "begin");
  TabRight();
}

void TZQPascalPolyglot::IfElse() {
  TabLeft();
  // Written out instead of using BlockEnd, since Pascal does not allow a semicolon before the else
  // of an if.
  Add("end" + Splitter + "else" + Splitter + "begin");
  TabRight();
}

void TZQPascalPolyglot::IfEnd() { BlockEnd(); }

void TZQPascalPolyglot::WhileBegin(const std::string& Condition) {
  Add("while" + Splitter + Condition + Splitter + "do" + Splitter + "begin");
  TabRight();
}

void TZQPascalPolyglot::WhileEnd() { BlockEnd(); }

void TZQPascalPolyglot::SwitchBegin(const std::string& Selector) {
  Add("case" + Splitter + Selector + Splitter + "of");
  TabRight();
}

void TZQPascalPolyglot::CaseBegin(const std::string& Value) {
  Add(Value + Splitter + ":" + Splitter + "begin");
  TabRight();
}

// Opens a block of its own, so it is closed by CaseEnd just like a labelled branch, before
// SwitchEnd ends the whole case.
void TZQPascalPolyglot::CaseElse() {
  Add("else" + Splitter + "begin");
  TabRight();
}

void TZQPascalPolyglot::CaseEnd() { BlockEnd(); }
void TZQPascalPolyglot::SwitchEnd() { BlockEnd(); }
void TZQPascalPolyglot::Exit_1() { Add("exit;"); }

// Both operands are parenthesised because Pascal's "and" and "or" bind tighter than comparisons: a
// = 1 and b = 2 without them would group as a = (1 and b) = 2.
std::string TZQPascalPolyglot::LAnd(const std::string& Left, const std::string& Right) {
  const std::string& S = Splitter;
  return "(" + S + Left + S + ")" + S + "and" + S + "(" + S + Right + S + ")";
}
std::string TZQPascalPolyglot::LOr(const std::string& Left, const std::string& Right) {
  const std::string& S = Splitter;
  return "(" + S + Left + S + ")" + S + "or" + S + "(" + S + Right + S + ")";
}
std::string TZQPascalPolyglot::LEql(const std::string& Left, const std::string& Right) {
  return Left + Splitter + "=" + Splitter + Right;
}
std::string TZQPascalPolyglot::LNEql(const std::string& Left, const std::string& Right) {
  return Left + Splitter + "<>" + Splitter + Right;
}
// The parentheses are needed for the same reason: "not" would otherwise apply to the first operand
// of a comparison only.
std::string TZQPascalPolyglot::LNot(const std::string& Operand) {
  return "not" + Splitter + "(" + Splitter + Operand + Splitter + ")";
}
std::string TZQPascalPolyglot::LLt(const std::string& Left, const std::string& Right) {
  return Left + Splitter + "<" + Splitter + Right;
}

void TZQPascalPolyglot::ExportBegin() {
  Add("exports");
  TabRight();
}

void TZQPascalPolyglot::ExportProc(const TTexts& Names) {
  for (const std::string& n : Names) Add(n + ",");
}

// Must directly follow the last ExportProc, since it edits whatever line is last in DataList.
// Names A and B leave "A," and "B,", and the second becomes "B;". The path and file name play no
// part, the clause being in the source itself.
void TZQPascalPolyglot::ExportEnd(const std::string&, const std::string&) {
  // The last exported name ends the clause: its "," becomes ";", whatever
  // line ends the text will be saved with.
  if (DataList.Count() > 0) {
    std::string& last = DataList[DataList.Count() - 1];
    if (!last.empty() && last.back() == ',') last.pop_back();
    last += ";";
  }
  TabLeft();
}

// ---- C

TZQCPolyglot::TZQCPolyglot() {
  LangName = "C\\";
  LetSign = "=";
  Null = "NULL";
  // One column is enough, because C blocks step twice: once before the brace and once after it.
  SetTabSize(1);
}

TZQCPolyglot::~TZQCPolyglot() = default;

void TZQCPolyglot::ToFile(const std::string& FileName) {
  switch (MarkerKind(FileName)) {
    case 3:
      SaveAndClear(name + ".cpp");
      break;
    case 4:
      // Closes the include guard that Header opened for an "@" name, so both calls need the same
      // marker.
      Add("#endif");
      SaveAndClear(name + ".hpp");
      break;
    default:
      SaveAndClear(FileName + ".txt");
      break;
  }
}

void TZQCPolyglot::Comment(const std::string& Text) { Add("/*" + Splitter + Text + Splitter + "*/"); }

// For a library the entry point is written right here, in two variants chosen by __BUILDER__ when
// the generated source is compiled. For "@Eqs" the guard symbol is __Eqs_HPP__, and the guard
// stays open until ToFile.
void TZQCPolyglot::Header(const std::string& ModuleName) {
  switch (MarkerKind(ModuleName)) {
    case 3: {
      const std::string n = name;
      Comment("Library" + Splitter + n);
      for (const char* line : {"#include <stdlib.h>", "#ifdef __BUILDER__", "#include <windows.h>",
                               "int WINAPI DllMain(HINSTANCE hinstDLL, DWORD fwdreason, LPVOID lpvReserved) { return 1; }",
                               "#else", "int DllMain() { return 1; }", "#endif"})
        Add(line);
      name = n;
      break;
    }
    case 4: {
      const std::string n = name;
      Comment("Header file" + Splitter + n);
      Add("#ifndef __" + n + "_HPP__");
      Add("#define __" + n + "_HPP__");
      name = n;
      break;
    }
    default:
      name = ModuleName;
      break;
  }
  FName = name;
  NextLine();
}

void TZQCPolyglot::Interf() {
  Comment("interface");
  NextLine();
}

void TZQCPolyglot::Implem() {
  Comment("implementation");
  NextLine();
}

// No block is opened, so InitEnd has no brace or indentation to undo.
void TZQCPolyglot::InitBegin() {}

void TZQCPolyglot::InitEnd() { Comment("end of file"); }

void TZQCPolyglot::Include(const TTexts& Modules) {
  for (const std::string& m : Modules) Add("#include\"" + m + ".hpp\"");
  NextLine();
}

void TZQCPolyglot::AddConst(const std::string& Name, double Value) {
  Add("const float " + Name + "=" + FloatToStr(Value) + ";");
}

void TZQCPolyglot::TypeBegin() {
  Comment("Type description");
  NextLine();
}

void TZQCPolyglot::TypeEnd() {
  Comment("Types end");
  NextLine();
}

// Uses sCount to tell an outer structure from a nested one. Opening A and then b inside it gives
// "struct A" and "struct tagb"; closing them gives "} b;", which makes b a field of A, and then
// "};". The prefix keeps the nested tag distinct from the field's name.
void TZQCPolyglot::StructBegin(const std::string& Name) {
  Add(sCount > 0 ? "struct" + Splitter + "tag" + Name : "struct" + Splitter + Name);
  TabRight();
  BlockBegin();
  sCount += 1;
}

void TZQCPolyglot::StructEnd(const std::string& Name) {
  // The first step undoes BlockBegin's, so the closing brace lines up with the opening one; the
  // second, after the line, undoes StructBegin's own.
  TabLeft();
  Add(sCount <= 1 ? "};" : "}" + Splitter + Name + ";");
  TabLeft();
  // The count is lowered only after the closing text was chosen, and never below zero.
  if (sCount > 0) sCount -= 1;
}

void TZQCPolyglot::tStructBegin(const std::string& TypeName) { StructBegin(TypeName); }
void TZQCPolyglot::tStructEnd(const std::string& TypeName) { StructEnd(TypeName); }

// In C the dimensions belong to each name and not to the type, so they are repeated: Double[3]
// with a and b gives "Double a[3], b[3];".
std::string TZQCPolyglot::DeclarationLine(const TVarSequence& G) const {
  std::string dims;
  for (const std::string& b : G.indexes) dims += "[" + b + "]";
  std::string s = G.TypeName + Splitter;
  for (size_t k = 0; k < G.Vars.size(); ++k) s += (k ? "," + Splitter : "") + G.Vars[k] + dims;
  return s + ";";
}

void TZQCPolyglot::DeclareVars(const TTexts& List) {
  GetVarList(List);
  for (const TVarSequence& g : VarList) Add(DeclarationLine(g));
}

void TZQCPolyglot::simpVar(const TTexts& List) { DeclareVars(List); }

void TZQCPolyglot::globVar(const TTexts& List) {
  DeclareVars(List);
  NextLine();
}

// Opens the function body that FuncBegin left without a brace, so it is needed even for an empty
// list. Unlike in Pascal, the declarations stand inside the block.
void TZQCPolyglot::locVar(const TTexts& List) {
  TabRight();
  BlockBegin();
  if (!List.empty()) DeclareVars(List);
}

std::string TZQCPolyglot::singVar(const TTexts& List) {
  GetVarList(List);
  return VarList.empty() ? "" : DeclarationLine(VarList.front());
}

std::string TZQCPolyglot::AddrVar(const std::string& Name) { return "&" + Name; }
std::string TZQCPolyglot::GetByPtr(const std::string& Name) { return "*" + Name; }
std::string TZQCPolyglot::FieldVar(const std::string& Variable, const std::string& Field) {
  return Variable + "." + Field;
}
std::string TZQCPolyglot::FieldPtr(const std::string& Pointer, const std::string& Field) {
  return Pointer + "->" + Field;
}
std::string TZQCPolyglot::PointerToType(const std::string& Pointer, const std::string& TypeName) {
  // The outer parentheses let a field access or index that follows apply to the dereferenced
  // value: (*(T*)p).x and not *((T*)p.x).
  return "(*(" + TypeName + "*)" + Pointer + ")";
}
std::string TZQCPolyglot::PointerTypeCast(const std::string& Pointer, const std::string& TypeName) {
  return "((" + TypeName + ")" + Pointer + ")";
}

void TZQCPolyglot::BlockBegin() {
  Add("{");
  TabRight();
}

void TZQCPolyglot::BlockEnd() {
  TabLeft();
  Add("}");
}

void TZQCPolyglot::Let(const std::string& Variable, const std::string& Expression) {
  Add(Variable + Splitter + "=" + Splitter + Expression + ";");
}

void TZQCPolyglot::Result(const std::string& Expression) { Add("return" + Splitter + Expression + ";"); }

// Callers count elements from 1 in both languages and the shift to C's base of 0 happens here. "3"
// becomes "[2]", worked out at once, while "i" becomes "[i-1]" and is left to the C compiler. Each
// index gets its own brackets.
std::string TZQCPolyglot::Elem(const std::string& ArrayName, const TTexts& Indexes) {
  std::string s = ArrayName;
  for (const std::string& i : Indexes) {
    long k = 0;
    s += WholeNumber(i, k) ? "[" + std::to_string(k - 1) + "]" : "[" + i + "-1]";
  }
  return s;
}

// Shared by prototype and definition, so the two cannot drift apart; the semicolon and the export
// prefix are added by the callers. C wants a type before every parameter, so a group is spread
// out: Double with a and b gives "Double a, Double b".
std::string TZQCPolyglot::FunctionHead(const std::string& Name, const std::string& ResultType,
                                       const TTexts& Parameters, TFuncTail Flags) {
  GetVarList(Parameters);
  std::string s = ResultType.empty() ? "void" : ResultType;
  if (Flags & ftCDecl) s += Splitter + "cdecl";
  if (Flags & ftStdCall) s += Splitter + "stdcall";
  if (Flags & ftPascal) s += Splitter + "pascal";
  s += Splitter + Name + "(" + Splitter;
  // Tracks the first parameter across all groups, so commas also fall correctly between groups.
  bool first = true;
  for (const TVarSequence& g : VarList) {
    std::string type = g.TypeName;
    const bool byRef = StartsWith(type, '&');
    if (byRef) type.erase(0, 1);
    std::string dims;
    for (const std::string& b : g.indexes) dims += "[" + b + "]";
    for (const std::string& v : g.Vars) {
      if (!first) s += "," + Splitter;
      first = false;
      s += type + Splitter + (byRef ? "&" : "") + v + dims;
    }
  }
  return s + Splitter + ")";
}

void TZQCPolyglot::FuncHeader(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                              TFuncTail Flags) {
  // EXTERN_C is a macro the generated source must get from a header such as windows.h. In C++ it
  // gives the function C linkage, so its name is not mangled with the parameter types.
  Add(std::string(Flags & ftExport ? "EXTERN_C " : "") + FunctionHead(Name, ResultType, Parameters, Flags) + ";");
}

void TZQCPolyglot::FuncBegin(const std::string& Name, const std::string& ResultType, const TTexts& Parameters,
                             TFuncTail Flags) {
  Add(std::string(Flags & ftExport ? "EXTERN_C " : "") + FunctionHead(Name, ResultType, Parameters, Flags));
}

// Undoes both steps made by locVar, the one inside the brace and the one before it.
void TZQCPolyglot::FuncEnd() {
  BlockEnd();
  TabLeft();
  NextLine();
}

std::string TZQCPolyglot::FuncCall(const std::string& Name, const TTexts& Arguments) {
  // The empty parentheses are required: a bare name in C denotes the function without calling it.
  if (Arguments.empty()) return Name + "()";
  return Name + "(" + Splitter + JoinNames(Arguments) + Splitter + ")";
}

void TZQCPolyglot::ProcCall(const std::string& Name, const TTexts& Arguments) { Add(FuncCall(Name, Arguments) + ";"); }

void TZQCPolyglot::TryBegin() {
  Add("try");
  TabRight();
  BlockBegin();
}

// Also ends loops, conditionals, switches and the catch block, all of which open with TabRight
// followed by BlockBegin.
void TZQCPolyglot::TryEnd() {
  BlockEnd();
  TabLeft();
}

// Here TryEnd has already closed the try block and restored the indentation, so no step to the
// left is needed first.
void TZQCPolyglot::ExceptBegin() {
  Add("catch(...)");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::ExceptEnd() { TryEnd(); }

// "<=" makes Last inclusive, as Pascal's "to" does: 1 and 3 give "for( i = 1; i <= 3; i++ )". C
// evaluates Last before every pass, whereas Pascal does so once.
void TZQCPolyglot::ForBegin(const std::string& Variable, const std::string& First, const std::string& Last) {
  const std::string& S = Splitter;
  Add("for(" + S + Variable + S + "=" + S + First + ";" + S + Variable + S + "<=" + S + Last + ";" + S + Variable +
      "++" + S + ")");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::ForEnd() { TryEnd(); }

void TZQCPolyglot::IfBegin(const std::string& Condition) {
  Add("if(" + Splitter + Condition + Splitter + ")");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::IfElse() {
  BlockEnd();
  TabLeft();
  Add("else");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::IfEnd() { TryEnd(); }

void TZQCPolyglot::WhileBegin(const std::string& Condition) {
  Add("while(" + Splitter + Condition + Splitter + ")");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::WhileEnd() { TryEnd(); }

void TZQCPolyglot::SwitchBegin(const std::string& Selector) {
  Add("switch(" + Splitter + Selector + Splitter + ")");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::CaseBegin(const std::string& Value) {
  Add("case" + Splitter + Value + Splitter + ":");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::CaseElse() {
  Add("default" + Splitter + ":");
  TabRight();
  BlockBegin();
}

void TZQCPolyglot::CaseEnd() {
  // Written inside the block, so that a branch does not fall through into the next one; Pascal's
  // case needs no such line.
  Add("break;");
  BlockEnd();
  TabLeft();
}

void TZQCPolyglot::SwitchEnd() { TryEnd(); }
void TZQCPolyglot::Exit_1() { Add("exit(1);"); }

std::string TZQCPolyglot::LAnd(const std::string& Left, const std::string& Right) {
  const std::string& S = Splitter;
  return "(" + S + Left + S + ")" + S + "&&" + S + "(" + S + Right + S + ")";
}
std::string TZQCPolyglot::LOr(const std::string& Left, const std::string& Right) {
  const std::string& S = Splitter;
  return "(" + S + Left + S + ")" + S + "||" + S + "(" + S + Right + S + ")";
}
std::string TZQCPolyglot::LEql(const std::string& Left, const std::string& Right) {
  return Left + Splitter + "==" + Splitter + Right;
}
std::string TZQCPolyglot::LNEql(const std::string& Left, const std::string& Right) {
  return Left + Splitter + "!=" + Splitter + Right;
}
std::string TZQCPolyglot::LNot(const std::string& Operand) { return "!(" + Splitter + Operand + Splitter + ")"; }
std::string TZQCPolyglot::LLt(const std::string& Left, const std::string& Right) {
  return Left + Splitter + "<" + Splitter + Right;
}

// The exports go to a separate list and not into DataList, since C keeps them in a
// module-definition file. Header must have run before, as FName supplies the library name.
void TZQCPolyglot::ExportBegin() {
  Temp = std::make_unique<TStringList>();
  Temp->Add("LIBRARY " + FName);
  Temp->Add("EXPORTS");
}

void TZQCPolyglot::ExportProc(const TTexts& Names) {
  // Names given without an ExportBegin start the list themselves.
  if (!Temp) ExportBegin();
  for (const std::string& n : Names) Temp->Add("  " + n);
}

void TZQCPolyglot::ExportEnd(const std::string& Path, const std::string& FileName) {
  if (!Temp) return;
  // Taking the list over first leaves Temp null even if saving fails, so a later export starts
  // afresh.
  std::unique_ptr<TStringList> lines = std::move(Temp);
  // With Path "out" and FileName "Eqs" the file is Eqs.def in folder C below out. OutputFolder
  // drops the backslash so that the path class can insert the platform's own separator.
  const std::string folder = (std::filesystem::path(Path) / OutputFolder()).string();
  lines->SaveToFile((std::filesystem::path(folder) / (FileName + ".def")).string());
}

}  // namespace zq::extlib
