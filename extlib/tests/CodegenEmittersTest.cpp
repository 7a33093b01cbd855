// The source emitters of generated equations: every operation of both
// languages as the lines it writes (or the text it gives), the base's
// indentation, markers and variable lists, and the files they save.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "extlib/codegen/Polyglot.h"
#include "platform/rtl/Exception.h"

using namespace zq;
using namespace zq::extlib;
namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

// Takes just the text S of each entry, with no line break, so the golden lines hold whatever
// DataList.LineBreak is set to.
TLines Lines(const TZQPolyglot& E) {
  TLines l;
  for (const auto& item : E.DataList) l.push_back(item.S);
  return l;
}

// Reads in binary so that "\r\n" reaches the comparison untranslated. A file that can't be opened
// gives an empty string rather than an exception, and so shows up as a mismatch against the
// expected bytes.
std::string FileBytes(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id keeps test processes running at the same time apart, and Name keeps the tests of
// one process apart. The folder is emptied first, so a file left by an earlier run with the same
// id can't stand in for one the emitter failed to save.
fs::path TempDir(const std::string& Name) {
  const fs::path d = fs::temp_directory_path() / ("zq-codegen-" + std::to_string(getpid()) + "-" + Name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// One row of a golden table: the operations on a fresh emitter, the lines
// they write, and the text the last returned (when it returns one).
struct TRow {
  const char* Name;
  // Takes the base type, so one signature serves both languages and the calls reach the language's
  // own overrides. Operations that only write lines return "".
  std::function<std::string(TZQPolyglot&)> Ops;
  // Empty for operations that just return a text, which also proves that they write no line.
  TLines Expected;
  // Compared even when a row leaves it out: the default "" then requires that the operations
  // returned nothing. Rows that return CurrTabString use this to prove that the indentation is
  // back at zero.
  std::string Text = "";
};

// Each row gets its own emitter, so indentation or FOut left by one row can't shift the lines of
// the next. The checks are EXPECT, not ASSERT, so a failing row is reported under its name and the
// rest still run.
template <class TEmitter>
void CheckRows(const std::vector<TRow>& Rows) {
  for (const TRow& r : Rows) {
    SCOPED_TRACE(r.Name);
    TEmitter e;
    // Must run before Lines reads the emitter, since these calls are what fills it.
    const std::string text = r.Ops(e);
    EXPECT_EQ(Lines(e), r.Expected);
    EXPECT_EQ(text, r.Text);
  }
}

}  // namespace

// ---- the base

TEST(PolyglotBase, IndentationMarkersAndVariableLists) {
  // The base is exercised through the Pascal emitter, so the sizes and the comment braces expected
  // below are Pascal's; the C emitter starts with a tab size of 1.
  TZQPascalPolyglot e;
  EXPECT_EQ(e.TabSize(), 2);
  EXPECT_EQ(e.SplitterSize(), 1);
  EXPECT_EQ(e.TabString, "  ");
  EXPECT_EQ(e.Splitter, " ");
  // Left at no indentation stays empty.
  e.TabLeft();
  EXPECT_EQ(e.CurrTabString, "");
  e.TabRight();
  e.TabRight();
  EXPECT_EQ(e.CurrTabString, "    ");
  e.TabLeft();
  EXPECT_EQ(e.CurrTabString, "  ");
  // FOut leads the line, then the indentation.
  e.FOut = "x";
  // The indentation stands at two blanks here, so the line is "x" + "  " + "y". Add uses FOut up:
  // the line for "z" no longer starts with "x". AddTab shifts only the line that follows it,
  // giving "z" four blanks, while the comment written further down is back at two.
  e.Add("y");
  e.AddTab();
  e.Add("z");
  // NextLine drops what FOut held.
  e.FOut = "lost";
  e.NextLine();
  EXPECT_EQ(Lines(e), (TLines{"x  y", "    z", ""}));
  EXPECT_EQ(e.FOut, "");
  // Setters rebuild the blanks.
  e.SetTabSize(4);
  // Changing the sizes doesn't touch the indentation already in force: the comment below still
  // opens with two blanks although TabString now has four. The new splitter shows at once, as
  // three blanks on either side of "c".
  e.SetSplitterSize(3);
  EXPECT_EQ(e.TabString, "    ");
  EXPECT_EQ(e.Splitter, "   ");
  e.Comment("c");
  EXPECT_EQ(Lines(e).back(), "  {   c   }");
  e.ClearOut();
  EXPECT_TRUE(Lines(e).empty());
  EXPECT_EQ(e.CurrTabString, "");

  // Markers in their order; no marker leaves name as it was.
  e.name = "kept";
  // With a result of 0 the name field still holds whatever an earlier call put there, so a caller
  // must then use its own text and not name.
  EXPECT_EQ(e.MarkerKind("plain"), 0);
  EXPECT_EQ(e.name, "kept");
  // How the markers are used in the calls below: "~" opens a type in a variable list, "&" right
  // after it asks for passing by reference, "|" marks a library and "@" a unit.
  const std::pair<const char*, int> markers[] = {{"~T", 1}, {"&T", 2}, {"|T", 3}, {"@T", 4}};
  for (const auto& [text, kind] : markers) {
    // Without this, a marker that failed to set name would pass on the "T" left by the one before
    // it.
    e.name.clear();
    EXPECT_EQ(e.MarkerKind(text), kind) << text;
    EXPECT_EQ(e.name, "T");
  }
  // Unlike MarkerKind, this sets name even when it returns false: a text without brackets is taken
  // whole as the name, with no indexes.
  EXPECT_FALSE(e.ParseIndexedName("x"));
  EXPECT_EQ(e.name, "x");
  EXPECT_TRUE(e.indexes.empty());
  EXPECT_TRUE(e.ParseIndexedName("x[a][b]"));
  EXPECT_EQ(e.name, "x");
  EXPECT_EQ(e.indexes, (TTexts{"a", "b"}));

  // The list is flat: a text starting with "~" opens a group, and the texts after it are that
  // group's variables until the next "~". Here "~Double[3]" splits into type Double and index 3,
  // with a and b as its variables. The "&" stays in TypeName, because each language writes a
  // reference in its own way.
  e.GetVarList({"~Double[3]", "a", "b", "~&Integer", "n"});
  // ASSERT, because the entries are read by position below.
  ASSERT_EQ(e.VarList.size(), 2u);
  EXPECT_EQ(e.VarList[0].TypeName, "Double");
  EXPECT_EQ(e.VarList[0].indexes, (TTexts{"3"}));
  EXPECT_EQ(e.VarList[0].Vars, (TTexts{"a", "b"}));
  EXPECT_EQ(e.VarList[1].TypeName, "&Integer");
  EXPECT_TRUE(e.VarList[1].indexes.empty());
  EXPECT_EQ(e.VarList[1].Vars, (TTexts{"n"}));
  // Variables that come before any "~" type belong to no group and are dropped. The empty result
  // also shows that a call replaces the two groups of the previous one instead of adding to them.
  e.GetVarList({"a", "b"});
  EXPECT_TRUE(e.VarList.empty());
}

// ---- Pascal

TEST(PascalPolyglot, EveryOperationWritesItsLines) {
  TZQPascalPolyglot p;
  // LangName carries a trailing backslash; OutputFolder gives the name without it, fit for use as
  // a folder name.
  EXPECT_EQ(p.LangName, "Pascal\\");
  EXPECT_EQ(p.OutputFolder(), "Pascal");
  EXPECT_EQ(p.LetSign, ":=");
  EXPECT_EQ(p.Null, "nil");
  using E = TZQPolyglot;
  // After the name and the operations, a row gives the lines and then the text. Array sizes become
  // ranges from 1, so "~Double[3][2]" gives array[1..3][1..2]. A "&" turns into "var" in a
  // parameter list but is dropped in a plain declaration. The calling words come in a fixed order,
  // cdecl, stdcall, pascal, export, whatever order the flags are combined in. singVar uses the
  // first variable of the first group and ignores the rest.
  const std::vector<TRow> rows = {
      {"Comment", [](E& e) { e.Comment("note"); return ""; }, {"{ note }"}},
      {"Header library", [](E& e) { e.Header("|Lib"); return e.FName; }, {"library Lib;", ""}, "Lib"},
      {"Header unit", [](E& e) { e.Header("@Unit1"); return e.FName; }, {"unit Unit1;", ""}, "Unit1"},
      {"Header unmarked", [](E& e) { e.Header("Plain"); return e.FName; }, {""}, "Plain"},
      {"Interf", [](E& e) { e.Interf(); return ""; }, {"interface", ""}},
      {"Implem", [](E& e) { e.Implem(); return ""; }, {"implementation", ""}},
      {"InitBegin, InitEnd", [](E& e) { e.InitBegin(); e.Let("x", "1"); e.InitEnd(); return ""; },
       {"begin", "  x := 1;", "end."}},
      {"Include", [](E& e) { e.Include({"a", "b", "c"}); return ""; }, {"uses", "  a, b, c;", ""}},
      {"Include one", [](E& e) { e.Include({"a"}); return ""; }, {"uses", "  a;", ""}},
      {"Include none", [](E& e) { e.Include({}); return ""; }, {}},
      {"AddConst", [](E& e) { e.AddConst("g", 9.81); e.AddConst("h", -0.25); return ""; },
       {"const g=9.81;", "const h=-0.25;"}},
      {"TypeBegin, tStruct, TypeEnd",
       [](E& e) {
         // Both openings indent, so the field lands at four blanks: two from TypeBegin and two
         // from tStructBegin. Each end call takes back one step, so they have to be made in
         // reverse order.
         e.TypeBegin();
         e.tStructBegin("TRec");
         e.simpVar({"~Double", "a"});
         e.tStructEnd("TRec");
         e.TypeEnd();
         return "";
       },
       {"type", "  TRec = record", "    a : Double;", "  end;", ""}},
      {"StructBegin, StructEnd", [](E& e) { e.StructBegin("r"); e.Let("a", "1"); e.StructEnd("r"); return ""; },
       {"r : record", "  a := 1;", "end;"}},
      {"simpVar", [](E& e) { e.simpVar({"~Double[3][2]", "a", "b", "~&Integer", "n"}); return ""; },
       {"a, b : array[1..3][1..2] of Double;", "n : Integer;"}},
      {"globVar", [](E& e) { e.globVar({"~Integer", "i", "j"}); return ""; }, {"var", "  i, j : Integer;", ""}},
      {"locVar", [](E& e) { e.locVar({"~Integer", "i"}); return ""; }, {"var", "  i : Integer;", "", "begin"}},
      {"locVar empty", [](E& e) { e.locVar({}); return ""; }, {"begin"}},
      {"singVar", [](E& e) { return e.singVar({"~Double[3]", "a", "~Integer", "n"}); }, {},
       "a : array[1..3] of Double;"},
      {"AddrVar", [](E& e) { return e.AddrVar("x"); }, {}, "@x"},
      {"GetByPtr", [](E& e) { return e.GetByPtr("p"); }, {}, "p^"},
      {"FieldVar", [](E& e) { return e.FieldVar("r", "f"); }, {}, "r.f"},
      {"FieldPtr", [](E& e) { return e.FieldPtr("p", "f"); }, {}, "p.f"},
      {"PointerToType", [](E& e) { return e.PointerToType("p", "T"); }, {}, "T(p)"},
      {"PointerTypeCast", [](E& e) { return e.PointerTypeCast("p", "T"); }, {}, "T(p)"},
      {"BlockBegin, BlockEnd", [](E& e) { e.BlockBegin(); e.BlockBegin(); e.BlockEnd(); e.BlockEnd(); return ""; },
       {"begin", "  begin", "  end;", "end;"}},
      {"Let", [](E& e) { e.Let("x", "y + 1"); return ""; }, {"x := y + 1;"}},
      {"Result", [](E& e) { e.Result("2 * a"); return ""; }, {"Result := 2 * a;"}},
      {"Elem", [](E& e) { return e.Elem("x", {"i", "2"}); }, {}, "x[i, 2]"},
      {"Elem without indices", [](E& e) { return e.Elem("x", {}); }, {}, "x"},
      {"FuncHeader",
       [](E& e) { e.FuncHeader("Foo", "Double", {"~Double", "a", "b", "~&Integer", "n"}, ftCDecl); return ""; },
       {"function Foo( a, b : Double; var n : Integer ) : Double; cdecl;", ""}},
      {"FuncHeader procedure", [](E& e) { e.FuncHeader("P", "", {}, 0); return ""; }, {"procedure P ;", ""}},
      {"FuncHeader function without parameters", [](E& e) { e.FuncHeader("F", "Integer", {}, 0); return ""; },
       {"function F  : Integer;", ""}},
      {"FuncHeader every tail",
       [](E& e) { e.FuncHeader("P", "", {"~Double[2]", "v"}, ftExport | ftStdCall | ftPascal | ftCDecl); return ""; },
       {"procedure P( v : array[1..2] of Double ); cdecl; stdcall; pascal; export;", ""}},
      {"FuncBegin", [](E& e) { e.FuncBegin("P", "", {"~Integer", "i"}, ftStdCall); return ""; },
       {"procedure P( i : Integer ); stdcall;", ""}},
      {"FuncEnd", [](E& e) { e.locVar({}); e.Exit_1(); e.FuncEnd(); return ""; }, {"begin", "  exit;", "end;", ""}},
      {"FuncCall", [](E& e) { return e.FuncCall("f", {"a", "b"}); }, {}, "f( a, b )"},
      {"FuncCall without arguments", [](E& e) { return e.FuncCall("f", {}); }, {}, "f"},
      {"ProcCall", [](E& e) { e.ProcCall("p", {"a"}); e.ProcCall("q", {}); return ""; }, {"p( a );", "q;"}},
      {"Try, Except",
       [](E& e) {
         // Pascal closes both parts with a single "end;", so the four block calls belong together
         // in this order; stopping after TryEnd would leave the statement open.
         e.TryBegin();
         e.ProcCall("a", {});
         e.TryEnd();
         e.ExceptBegin();
         e.ProcCall("b", {});
         e.ExceptEnd();
         return "";
       },
       {"try", "  a;", "except", "  b;", "end;"}},
      {"ForBegin, ForEnd", [](E& e) { e.ForBegin("i", "1", "n"); e.Let("s", "s + i"); e.ForEnd(); return ""; },
       {"for i := 1 to n do begin", "  s := s + i;", "end;"}},
      {"IfBegin, IfElse, IfEnd",
       [](E& e) {
         e.IfBegin("c");
         e.Let("x", "1");
         // Closes the first branch and opens the second in one line, so the whole statement needs
         // just one IfEnd. Pascal allows no ";" before "else", which is why this isn't an ordinary
         // block end.
         e.IfElse();
         e.Let("x", "2");
         e.IfEnd();
         return "";
       },
       {"if c then begin", "  x := 1;", "end else begin", "  x := 2;", "end;"}},
      {"WhileBegin, WhileEnd", [](E& e) { e.WhileBegin("c"); e.WhileEnd(); return ""; },
       {"while c do begin", "end;"}},
      {"Switch",
       [](E& e) {
         e.SwitchBegin("k");
         e.CaseBegin("1");
         e.Let("x", "1");
         e.CaseEnd();
         // The else branch is a block like the others and needs its own CaseEnd, even when empty,
         // before SwitchEnd.
         e.CaseElse();
         e.CaseEnd();
         e.SwitchEnd();
         return "";
       },
       {"case k of", "  1 : begin", "    x := 1;", "  end;", "  else begin", "  end;", "end;"}},
      {"Exit_1", [](E& e) { e.Exit_1(); return ""; }, {"exit;"}},
      {"LAnd", [](E& e) { return e.LAnd("a", "b"); }, {}, "( a ) and ( b )"},
      {"LOr", [](E& e) { return e.LOr("a", "b"); }, {}, "( a ) or ( b )"},
      {"LEql", [](E& e) { return e.LEql("a", "b"); }, {}, "a = b"},
      {"LNEql", [](E& e) { return e.LNEql("a", "b"); }, {}, "a <> b"},
      {"LNot", [](E& e) { return e.LNot("a"); }, {}, "not ( a )"},
      {"LLt", [](E& e) { return e.LLt("a", "b"); }, {}, "a < b"},
      {"Exports",
       [](E& e) {
         // Names from several ExportProc calls form one clause, each ending in "," until ExportEnd
         // turns the last into ";". ExportEnd's arguments don't show in the Pascal lines; the C
         // emitter takes them as folder and library name. The unindented "after" proves that the
         // indentation was taken back.
         e.ExportBegin();
         e.ExportProc({"A", "B"});
         e.ExportProc({"C"});
         e.ExportEnd("unused", "unused");
         e.Add("after");
         return "";
       },
       {"exports", "  A,", "  B,", "  C;", "after"}},
  };
  CheckRows<TZQPascalPolyglot>(rows);
}

// The export clause's last name ends in ";" whatever line ends the text is
// saved with: the "," is taken off the line, not three characters off the
// text.
TEST(PascalPolyglot, TheExportClauseEndsInASemicolonWithAnyLineBreak) {
  // Three characters are "," plus CR LF. With "\n" alone, cutting three from "  Beta,\n" would
  // leave "  Bet", so both breaks are tried.
  for (const char* lineBreak : {"\r\n", "\n"}) {
    TZQPascalPolyglot p;
    p.DataList.LineBreak = lineBreak;
    p.ExportBegin();
    p.ExportProc({"Alpha", "Beta"});
    p.ExportEnd("", "");
    EXPECT_EQ(p.DataList.Text(), std::string("exports") + lineBreak + "  Alpha," + lineBreak + "  Beta;" + lineBreak);
  }
}

TEST(PascalPolyglot, FilesAreSavedByTheirMarkerWithCrLfAndTheEmitterCleared) {
  const fs::path dir = TempDir("pascal");
  // Header is the marked name, File the marked path without extension, Saved the file name
  // expected from the marker, and Bytes its whole content.
  struct TCase {
    std::string Header, File, Saved, Bytes;
  };
  const TCase cases[] = {
      {"|Lib", "|" + (dir / "Lib").string(), "Lib.dpr", "library Lib;\r\n\r\nbegin\r\n  x := 1;\r\n"},
      {"@U", "@" + (dir / "U").string(), "U.pas", "unit U;\r\n\r\nbegin\r\n  x := 1;\r\n"},
      // Unmarked: no header line, saved as a text.
      {"Plain", (dir / "Plain").string(), "Plain.txt", "\r\nbegin\r\n  x := 1;\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Saved);
    TZQPascalPolyglot p;
    p.Header(c.Header);
    // Left open on purpose: the emitter is still indented when it saves, so the check for an empty
    // CurrTabString afterwards has something to prove.
    p.BlockBegin();
    p.Let("x", "1");
    p.ToFile(c.File);
    EXPECT_TRUE(p.DataList.Empty());
    EXPECT_EQ(p.CurrTabString, "");
    EXPECT_EQ(FileBytes(dir / c.Saved), c.Bytes);
  }
}

// ---- C

TEST(CPolyglot, EveryOperationWritesItsLines) {
  TZQCPolyglot c;
  EXPECT_EQ(c.LangName, "C\\");
  EXPECT_EQ(c.OutputFolder(), "C");
  EXPECT_EQ(c.LetSign, "=");
  EXPECT_EQ(c.Null, "NULL");
  EXPECT_EQ(c.TabSize(), 1);
  EXPECT_EQ(c.SplitterSize(), 1);
  EXPECT_EQ(c.sCount, 0);
  using E = TZQPolyglot;
  // Sizes follow each C name, so "~double[3][2]" with a and b repeats [3][2] after both. Elem
  // turns indices counted from 1 into C's from 0: the numeral "3" is folded to 2, while "i"
  // becomes i-1. FuncHeader ends in ";" as a prototype; FuncBegin doesn't, because a body follows.
  const std::vector<TRow> rows = {
      {"Comment", [](E& e) { e.Comment("note"); return ""; }, {"/* note */"}},
      {"Header library", [](E& e) { e.Header("|Lib"); return e.FName; },
       {"/* Library Lib */", "#include <stdlib.h>", "#ifdef __BUILDER__", "#include <windows.h>",
        "int WINAPI DllMain(HINSTANCE hinstDLL, DWORD fwdreason, LPVOID lpvReserved) { return 1; }", "#else",
        "int DllMain() { return 1; }", "#endif", ""},
       "Lib"},
      {"Header unit", [](E& e) { e.Header("@Mod"); return e.FName; },
       {"/* Header file Mod */", "#ifndef __Mod_HPP__", "#define __Mod_HPP__", ""}, "Mod"},
      {"Header unmarked", [](E& e) { e.Header("Plain"); return e.FName; }, {""}, "Plain"},
      {"Interf", [](E& e) { e.Interf(); return ""; }, {"/* interface */", ""}},
      {"Implem", [](E& e) { e.Implem(); return ""; }, {"/* implementation */", ""}},
      {"InitBegin, InitEnd", [](E& e) { e.InitBegin(); e.InitEnd(); return ""; }, {"/* end of file */"}},
      {"Include", [](E& e) { e.Include({"a", "b"}); return ""; }, {"#include\"a.hpp\"", "#include\"b.hpp\"", ""}},
      {"Include none", [](E& e) { e.Include({}); return ""; }, {""}},
      {"AddConst", [](E& e) { e.AddConst("g", 9.81); return ""; }, {"const float g=9.81;"}},
      {"TypeBegin, TypeEnd", [](E& e) { e.TypeBegin(); e.TypeEnd(); return ""; },
       {"/* Type description */", "", "/* Types end */", ""}},
      {"Nested structures",
       [](E& e) {
         // Only the inner structure gets a "tag" name and closes with "} B;", which makes B a
         // member of A; the outer one closes with a bare "};". A level takes two steps of one
         // blank, one for the brace and one for its content, so n stands at four blanks.
         e.StructBegin("A");
         e.simpVar({"~double", "x"});
         e.StructBegin("B");
         e.simpVar({"~int", "n"});
         e.StructEnd("B");
         e.StructEnd("A");
         return e.CurrTabString;
       },
       {"struct A", " {", "  double x;", "  struct tagB", "   {", "    int n;", "   } B;", " };"}},
      {"tStructBegin, tStructEnd", [](E& e) { e.tStructBegin("T"); e.tStructEnd("T"); return ""; },
       {"struct T", " {", " };"}},
      {"simpVar", [](E& e) { e.simpVar({"~double[3][2]", "a", "b", "~int", "n"}); return ""; },
       {"double a[3][2], b[3][2];", "int n;"}},
      {"globVar", [](E& e) { e.globVar({"~int", "i", "j"}); return ""; }, {"int i, j;", ""}},
      {"locVar", [](E& e) { e.locVar({"~int", "i"}); return ""; }, {" {", "  int i;"}},
      {"locVar empty", [](E& e) { e.locVar({}); return ""; }, {" {"}},
      {"singVar", [](E& e) { return e.singVar({"~double[3]", "a", "~int", "n"}); }, {}, "double a[3];"},
      {"AddrVar", [](E& e) { return e.AddrVar("x"); }, {}, "&x"},
      {"GetByPtr", [](E& e) { return e.GetByPtr("p"); }, {}, "*p"},
      {"FieldVar", [](E& e) { return e.FieldVar("r", "f"); }, {}, "r.f"},
      {"FieldPtr", [](E& e) { return e.FieldPtr("p", "f"); }, {}, "p->f"},
      {"PointerToType", [](E& e) { return e.PointerToType("p", "T"); }, {}, "(*(T*)p)"},
      {"PointerTypeCast", [](E& e) { return e.PointerTypeCast("p", "T"); }, {}, "((T)p)"},
      {"BlockBegin, BlockEnd", [](E& e) { e.BlockBegin(); e.BlockBegin(); e.BlockEnd(); e.BlockEnd(); return ""; },
       {"{", " {", " }", "}"}},
      {"Let", [](E& e) { e.Let("x", "y + 1"); return ""; }, {"x = y + 1;"}},
      {"Result", [](E& e) { e.Result("2 * a"); return ""; }, {"return 2 * a;"}},
      {"Elem", [](E& e) { return e.Elem("a", {"3", "i"}); }, {}, "a[2][i-1]"},
      {"Elem without indices", [](E& e) { return e.Elem("a", {}); }, {}, "a"},
      {"FuncHeader", [](E& e) { e.FuncHeader("Foo", "double", {"~double[3]", "a", "~&int", "n"}, ftCDecl); return ""; },
       {"double cdecl Foo( double a[3], int &n );"}},
      {"FuncHeader exported, every word",
       [](E& e) { e.FuncHeader("P", "", {"~int", "i", "j"}, ftExport | ftStdCall | ftPascal | ftCDecl); return ""; },
       {"EXTERN_C void cdecl stdcall pascal P( int i, int j );"}},
      {"FuncHeader without parameters", [](E& e) { e.FuncHeader("P", "", {}, 0); return ""; }, {"void P(  );"}},
      {"FuncBegin, locVar, FuncEnd",
       [](E& e) {
         e.FuncBegin("F", "int", {"~int", "i"}, ftExport);
         // locVar writes the opening brace of the body that FuncEnd closes, so it has to be called
         // between FuncBegin and the first statement, with an empty list if there are no locals.
         e.locVar({"~int", "k"});
         e.Result("i");
         e.FuncEnd();
         return e.CurrTabString;
       },
       {"EXTERN_C int F( int i )", " {", "  int k;", "  return i;", " }", ""}},
      {"FuncCall", [](E& e) { return e.FuncCall("f", {"a", "b"}); }, {}, "f( a, b )"},
      {"FuncCall without arguments", [](E& e) { return e.FuncCall("f", {}); }, {}, "f()"},
      {"ProcCall", [](E& e) { e.ProcCall("p", {"a"}); e.ProcCall("q", {}); return ""; }, {"p( a );", "q();"}},
      {"Try, Except",
       [](E& e) {
         e.TryBegin();
         e.ProcCall("a", {});
         // Writes the closing brace itself, where Pascal's try part has no end of its own.
         e.TryEnd();
         e.ExceptBegin();
         e.ProcCall("b", {});
         e.ExceptEnd();
         return e.CurrTabString;
       },
       {"try", " {", "  a();", " }", "catch(...)", " {", "  b();", " }"}},
      {"ForBegin, ForEnd", [](E& e) { e.ForBegin("i", "1", "n"); e.Let("s", "s + i"); e.ForEnd(); return e.CurrTabString; },
       {"for( i = 1; i <= n; i++ )", " {", "  s = s + i;", " }"}},
      {"IfBegin, IfElse, IfEnd",
       [](E& e) {
         e.IfBegin("c");
         e.Let("x", "1");
         e.IfElse();
         e.Let("x", "2");
         e.IfEnd();
         return e.CurrTabString;
       },
       {"if( c )", " {", "  x = 1;", " }", "else", " {", "  x = 2;", " }"}},
      {"WhileBegin, WhileEnd", [](E& e) { e.WhileBegin("c"); e.WhileEnd(); return e.CurrTabString; },
       {"while( c )", " {", " }"}},
      {"Switch",
       [](E& e) {
         e.SwitchBegin("k");
         e.CaseBegin("1");
         e.Let("x", "1");
         // In C the end of a case also writes "break;", so control can't fall into the next one.
         // The default branch gets it too.
         e.CaseEnd();
         e.CaseElse();
         e.CaseEnd();
         e.SwitchEnd();
         return e.CurrTabString;
       },
       {"switch( k )", " {", "  case 1 :", "   {", "    x = 1;", "    break;", "   }", "  default :", "   {",
        "    break;", "   }", " }"}},
      {"Exit_1", [](E& e) { e.Exit_1(); return ""; }, {"exit(1);"}},
      {"LAnd", [](E& e) { return e.LAnd("a", "b"); }, {}, "( a ) && ( b )"},
      {"LOr", [](E& e) { return e.LOr("a", "b"); }, {}, "( a ) || ( b )"},
      {"LEql", [](E& e) { return e.LEql("a", "b"); }, {}, "a == b"},
      {"LNEql", [](E& e) { return e.LNEql("a", "b"); }, {}, "a != b"},
      {"LNot", [](E& e) { return e.LNot("a"); }, {}, "!( a )"},
      {"LLt", [](E& e) { return e.LLt("a", "b"); }, {}, "a < b"},
      {"ExportBegin, ExportProc write nothing here",
       [](E& e) { e.ExportBegin(); e.ExportProc({"A"}); return ""; }, {}},
  };
  CheckRows<TZQCPolyglot>(rows);
}

// One emitter saves three files in turn, which works because ToFile clears it each time. For the
// library, the export names are gathered apart from the source lines: ExportEnd writes them to a
// module definition file, and the source is still there for ToFile to save.
TEST(CPolyglot, FilesModuleDefinitionsAndHeaders) {
  const fs::path dir = TempDir("c");
  TZQCPolyglot c;
  c.Header("|Lib");
  c.ExportBegin();
  c.ExportProc({"SIM_A", "SIM_B"});
  c.ExportProc({"SIM_C"});
  // ExportEnd writes into the "C" subfolder of the path it is given, so that folder has to exist
  // by now.
  fs::create_directories(dir / "C");
  c.ExportEnd(dir.string(), "Lib");
  EXPECT_EQ(c.Temp, nullptr);
  EXPECT_EQ(FileBytes(dir / "C" / "Lib.def"), "LIBRARY Lib\r\nEXPORTS\r\n  SIM_A\r\n  SIM_B\r\n  SIM_C\r\n");
  c.ToFile("|" + (dir / "Lib").string());
  EXPECT_TRUE(c.DataList.Empty());
  // The first line alone: 17 characters of comment plus CR LF make 19. The other header lines are
  // covered by the "Header library" row.
  EXPECT_EQ(FileBytes(dir / "Lib.cpp").substr(0, 19), "/* Library Lib */\r\n");

  // A unit's header ends with "#endif".
  c.Header("@" + std::string("Mod"));
  c.globVar({"~int", "n"});
  // The closing "#endif" comes from ToFile, matching the "#ifndef" that Header wrote for the "@"
  // marker; globVar adds just the declaration and a blank line.
  c.ToFile("@" + (dir / "Mod").string());
  EXPECT_EQ(FileBytes(dir / "Mod.hpp"),
            "/* Header file Mod */\r\n#ifndef __Mod_HPP__\r\n#define __Mod_HPP__\r\n\r\nint n;\r\n\r\n#endif\r\n");
  // Unmarked: a text file.
  c.Add("x");
  c.ToFile((dir / "Plain").string());
  EXPECT_EQ(FileBytes(dir / "Plain.txt"), "x\r\n");
}

// A file that cannot be written raises the I/O error naming it, and the
// emitter is cleared for the next file all the same.
TEST(PolyglotFiles, AnUnwritableFileRaisesItsPathAndClears) {
  // Two folder levels are absent, so opening the file for writing fails. Nothing in the test
  // creates them.
  const fs::path missing = fs::temp_directory_path() / "zq-codegen-no-such-folder" / "deeper" / "Lib";
  for (int language : {0, 1}) {
    std::unique_ptr<TZQPolyglot> e;
    if (language == 0)
      e = std::make_unique<TZQPascalPolyglot>();
    else
      e = std::make_unique<TZQCPolyglot>();
    e->Header("|Lib");
    // Together with the header lines this gives the emitter both text and indentation, so the
    // checks after the failed save can tell that they were cleared.
    e->TabRight();
    try {
      e->ToFile("|" + missing.string());
      // Records the failure without leaving the test, so the state of the emitter is still
      // checked.
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& x) {
      // Looks for the path without marker or extension, as the extension differs between the two
      // languages.
      EXPECT_NE(std::string(x.what()).find(missing.string()), std::string::npos) << x.what();
    }
    EXPECT_TRUE(e->DataList.Empty());
    EXPECT_EQ(e->CurrTabString, "");
    EXPECT_EQ(e->FOut, "");
  }
  TZQCPolyglot c;
  c.Header("|Lib");
  c.ExportBegin();
  c.ExportProc({"A"});
  // Just the C emitter is tried, since it is the one that writes its exports to a file of their
  // own. Temp must be null again even though the call throws.
  EXPECT_THROW(c.ExportEnd(missing.parent_path().string(), "Lib"), EInOutError);
  EXPECT_EQ(c.Temp, nullptr);
}
