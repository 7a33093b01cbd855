/*
 * Turns parameter texts into checked names and expressions, number lists and file paths. The
 * expression readers hand the text to a check and take its verdict from the shared
 * IdentifierCheckResult, so the code has to be picked up before another check runs. The list
 * readers work in layers: SplitBracedList or SplitBracedRows cuts the text into items, ItemValue
 * converts each one and Outcome passes on the reason of a refusal. A refused list comes back
 * empty, not half filled. The file helpers at the end stand on their own.
 */
#include "expr/ParameterReaders.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <iterator>

#include "base/ExpressionType.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "expr/ExpressionModel.h"
#include "expr/ExpressionVerify.h"
#include "expr/IdentifierNames.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::expr {

std::string ReadNameParameter(const std::string& Source, int& Err) {
  int pos;
  if (!CheckIdentifierChars(Source, pos)) Err = ReadErrorBadName;
  return Source;
}

std::string ReadExpressionParameter(const std::string& Source, TObject* ZQObject, int& Err, bool FullCheck) {
  bool passed = true;
  // Without a model object nothing is checked: the code a check made
  // elsewhere left behind is no answer about this text.
  Err = 0;
  if (ZQObject) {
    if (FullCheck) {
      // The position of the fault is required by the call but not passed on; callers learn only
      // the code.
      int pos = 0;
      passed = VerifyExpression(Source, base::etAdvancedConst, ZQObject, pos, false);
    } else {
      TExpressionModelObject* model = ExpressionModelOf(ZQObject);
      // This check returns nothing that is used here, so passed stays true and
      // IdentifierCheckResult alone decides about Err.
      CheckIdentifierExpression(model ? model->ExpressionIdentifierList() : nullptr, Source);
    }
    Err = IdentifierCheckResult.Code;
  }
  // The quiet check leaves no code behind: a text that failed it is still a
  // read error, with the text kept.
  if (!passed && Err == 0) Err = ReadErrorBadExpression;
  return Source;
}

std::string CheckComponentExpression(const std::string& Source, TObject* ZQObject) {
  if (!ZQObject) return Source;
  int pos = 0;
  // The last argument is true here and false in ReadExpressionParameter, which checks quietly.
  // There is no Err parameter, so a failure shows in the empty result and in the shared code set
  // below.
  if (VerifyExpression(Source, base::etAdvancedConst, ZQObject, pos, true)) return Source;
  IdentifierCheckResult.Code = ComponentCheckFailed;
  return std::string();
}

std::string ReadComponentExpression(const std::string& Source, TObject* ZQObject) {
  double v;
  // A plain number needs no check, so none runs and this function leaves IdentifierCheckResult
  // alone.
  if (TryTextToFloat(Source, v)) return Source;
  return CheckComponentExpression(Source, ZQObject);
}

// Text is a copy that is used up from the front, so a caller may pass one of the three result
// strings as the source.
void ReadVectorExpressions(std::string Text, TObject* ZQObject, std::string& C1, std::string& C2, std::string& C3) {
  C3.clear();
  std::string* first[2] = {&C1, &C2};
  for (std::string* c : first) {
    // Each pass cuts off the part before the first comma: "1,2,3" gives "1", then "2", and leaves
    // "3" for C3. Without a comma the part is empty and the text stays for the next component.
    // With "1,2,3,4" the rest "3,4" still holds a comma, so C3 stays empty.
    const size_t comma = Text.find(',');
    const std::string part = comma == std::string::npos ? std::string() : Text.substr(0, comma);
    *c = ReadComponentExpression(part, ZQObject);
    Text.erase(0, comma == std::string::npos ? 0 : comma + 1);
  }
  if (Text.find(',') == std::string::npos) C3 = ReadComponentExpression(Text, ZQObject);
}

// Only the first brace of each kind is replaced; further ones stay in the items. The blanks left
// behind disappear when SplitItems trims.
static void BlankFirstBraces(std::string& Text) {
  const size_t open = Text.find('{');
  if (open != std::string::npos) Text[open] = ' ';
  const size_t close = Text.find('}');
  if (close != std::string::npos) Text[close] = ' ';
}

static void SplitItems(std::string Text, TStringList& Items) {
  size_t start = 0;
  // Each comma ends an item, even an empty one, but the rest after the last comma counts only when
  // something is left after trimming. "1,,2," gives "1", "" and "2".
  for (size_t comma; (comma = Text.find(',', start)) != std::string::npos; start = comma + 1)
    Items.Add(Trim(std::string_view(Text).substr(start, comma - start)));
  std::string rest = Trim(std::string_view(Text).substr(start));
  if (!rest.empty()) Items.Add(std::move(rest));
}

std::unique_ptr<TStringList> SplitBracedList(const std::string& Text) {
  auto items = std::make_unique<TStringList>();
  std::string t = Text;
  BlankFirstBraces(t);
  SplitItems(std::move(t), *items);
  return items;
}

std::unique_ptr<TStringList> SplitBracedRows(const std::string& Text) {
  auto items = std::make_unique<TStringList>();
  std::string t = Text;
  BlankFirstBraces(t);
  int rows = 0;
  // A '|' ends the last item of its row and the row itself, so it becomes a comma and is counted.
  // "{1,2|3,4|}" gives 1, 2, 3, 4 and the count 2. The last row needs its own '|' to be counted.
  for (char& c : t)
    if (c == '|') {
      c = ',';
      ++rows;
    }
  SplitItems(std::move(t), *items);
  // Added even when it is 0, so the list has at least one item and ReadSingleRows can read the
  // last one without a test.
  items->Add(IntToStr(rows));
  return items;
}

// The number an item stands for: its leading numeric part, 0 for none. A
// number beyond the single range has no single value: false, and the first
// such item is named in Why.
static bool ItemValue(const std::string& Item, float& Value, std::string& Why) {
  double v = 0;
  if (!TryTextToFloat(Item, v) && ParseFloatPrefix(Item, v) == 0) v = 0;
  // Tested before the cast, because converting a finite double outside the float range is
  // undefined in C++. 1e39 is refused here.
  if (std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max())) {
    if (Why.empty())
      Why = "the number " + Item + " of the list is beyond the single-precision range (magnitude at most 3.4E38)";
    Value = 0;
    return false;
  }
  // Infinities and NaNs keep their kind; the caller decides on them.
  Value = float(v);
  return true;
}

// Why into the caller's text when it asks for it.
static bool Outcome(bool Ok, const std::string& Why, std::string* Into) {
  if (!Ok && Into) *Into = Why;
  return Ok;
}

bool ReadSingleXYPairs(std::vector<float>& X, std::vector<float>& Y, const std::string& Text, std::string* Why) {
  auto items = SplitBracedList(Text);
  // Whole pairs only: with 5 items n is 2 and the last item is ignored.
  const int n = items->Count() / 2;
  X.assign(n, 0);
  Y.assign(n, 0);
  bool ok = true;
  std::string why;
  for (int i = 0; i < n; ++i) {
    // ItemValue stands before the && so that it runs even after an earlier failure; why keeps the
    // first refused item.
    ok = ItemValue((*items)[2 * i], X[i], why) && ok;
    ok = ItemValue((*items)[2 * i + 1], Y[i], why) && ok;
  }
  if (!ok) X.clear(), Y.clear();
  return Outcome(ok, why, Why);
}

bool ReadSingleXYZTriples(std::vector<float>& X, std::vector<float>& Y, std::vector<float>& Z,
                          const std::string& Text, std::string* Why) {
  auto items = SplitBracedList(Text);
  // Whole triples only: 7 items give 2 triples and the last item is ignored.
  const int n = items->Count() / 3;
  X.assign(n, 0);
  Y.assign(n, 0);
  Z.assign(n, 0);
  bool ok = true;
  std::string why;
  for (int i = 0; i < n; ++i) {
    ok = ItemValue((*items)[3 * i], X[i], why) && ok;
    ok = ItemValue((*items)[3 * i + 1], Y[i], why) && ok;
    ok = ItemValue((*items)[3 * i + 2], Z[i], why) && ok;
  }
  if (!ok) X.clear(), Y.clear(), Z.clear();
  return Outcome(ok, why, Why);
}

bool ReadSingleRows(std::vector<std::vector<float>>& Rows, const std::string& Text, std::string* Why) {
  Rows.clear();
  auto items = SplitBracedRows(Text);
  const int n = items->Count();
  int32_t r = 0;
  // The last item is the row count from SplitBracedRows. A list without '|' has the count 0 and
  // gives no rows, which is not an error.
  if (!TryStrToInt((*items)[n - 1], r) || r <= 0) return true;
  // The width comes from the totals, not from the place of each '|', so the rows have to be
  // equally long. "{1,2,3|4,5,6|}" gives n = 7, r = 2 and m = 3; items beyond r * m are ignored.
  const int m = (n - 1) / r;
  Rows.assign(r, std::vector<float>(m));
  bool ok = true;
  std::string why;
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < m; ++j) ok = ItemValue((*items)[i * m + j], Rows[i][j], why) && ok;
  if (!ok) Rows.clear();
  return Outcome(ok, why, Why);
}

void RemoveBraces(std::string& Text) {
  std::erase_if(Text, [](char c) { return c == '{' || c == '}'; });
}

void PrefixLines(TStringList& Lines, const std::string& Prefix, int From) {
  // A negative From counts as 0, and one at or beyond the end changes nothing.
  for (int i = From < 0 ? 0 : From; i < Lines.Count(); ++i) Lines[i] = Prefix + Lines[i];
}

bool ReadTextFileLines(const std::string& FileName, TStringList* Lines) {
  if (!Lines || !FileExists(FileName)) return false;
  // Binary mode keeps the '\r' of CRLF files on every platform, and the loop removes it. A last
  // line without a line end is still read, and a final line end adds no empty line.
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char& c : line)
      if (c == '\0') c = ' ';
    Lines->Add(line);
  }
  return true;
}

bool IsModelTextFile(const std::string& FileName) {
  constexpr int EndKeyword = 17;
  if (!FileExists(FileName)) return false;
  // A file that cannot be read as statements is simply no model file, so an exception becomes
  // false and does not reach the caller.
  try {
    base::TReadUtil reader(FileName);
    std::string s;
    const int keyword = base::ReadSectionHeader(reader, s);
    return keyword > 0 && keyword != EndKeyword;
  } catch (const std::exception&) {
    return false;
  }
}

// The name without its folders; both separators count, as stored names may
// come from either kind of system.
static std::string BareFileName(const std::string& Name) {
  const size_t slash = Name.find_last_of("/\\");
  return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

std::string ResolveDataFilePath(const std::string& Name, const std::string& Folder, const std::string& ModelDir) {
  const std::string name = base::UnquoteValue(Name);
  if (FileExists(name)) return name;
  const std::string f = BareFileName(name);
  // A name that ends in a separator has no file part to look for in the other folders.
  if (f.empty()) return name;
  // The search uses the bare file name, so folders stored in Name are dropped. With Name
  // "/old/a.txt" and Folder "sub" the next tries are sub/a.txt below the library folder and a.txt
  // in ModelDir.
  std::string inFolder;
  if (!Folder.empty() && Folder[0] == PathDelim)
    inFolder = IncludeTrailingPathDelimiter(Folder) + f;
  else if (Folder.empty())
    inFolder = IncludeTrailingPathDelimiter(base::LibraryDirectory) + f;
  else
    inFolder = IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(base::LibraryDirectory) + Folder) + f;
  if (FileExists(inFolder)) return inFolder;
  if (!ModelDir.empty()) {
    const std::string inModel = IncludeTrailingPathDelimiter(ModelDir) + f;
    if (FileExists(inModel)) return inModel;
  }
  // Nothing was found, so the returned path need not exist; callers have to expect that opening it
  // fails.
  return name;
}

void ShowReadError(base::TReadUtil& Reader) {
  base::ShowProgramMessage(base::LocalisedStrings(347) + Reader.line0, base::mtError,
                           base::TMsgDlgButtons{base::mbOK}, 0, true);
}

}  // namespace zq::expr
