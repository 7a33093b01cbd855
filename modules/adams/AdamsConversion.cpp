/*
 * Turns the text of an Adams/Solver dataset into prepared statements and hands them to handlers
 * chosen by the statement's beginning. SetLines fills ADMFile; RunPass then joins lines into a
 * statement, strips its white space and name comment, and dispatches it, once per pass. The first
 * pass also reads the units and model name and accounts for statements without a handler, so it
 * has to run before the variable and force passes. StatementText, StatementLine and ElementName
 * describe the current statement, and the messages of Where and Refuse depend on them.
 */
#include "modules/adams/AdamsConversion.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "expr/ExpressionText.h"
#include "modules/adams/AdamsText.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {

namespace {

// The first character that is not a blank or tab decides, so an indented '!' still makes a comment
// and an empty line does not.
bool IsComment(const std::string& Line) {
  const size_t p = Line.find_first_not_of(" \t");
  return p != std::string::npos && Line[p] == '!';
}
bool IsBlank(const std::string& Line) { return Trim(Line).empty(); }
// compare clamps the length to S, so a text shorter than P gives false and does not throw.
bool StartsWith(const std::string& S, std::string_view P) { return S.compare(0, P.size(), P) == 0; }

}  // namespace

TAdamsConversion::TAdamsConversion() = default;

// The lines, the handlers, the sinks and the options stay as they are; what one conversion
// collected is dropped. An ADMIndex of -1 stands before the first line, since reading begins at
// ADMIndex + 1.
void TAdamsConversion::Start() {
  ADMIndex = -1;
  Refused.clear();
  Skipped.clear();
  EndRead = false;
  GUnit = DatasetUnits();
  ModelName.clear();
  VariablesRead = false;
  Lookups.VariablesRead = false;
  ElementName.clear();
  StatementLine = 0;
  StatementText.clear();
}

void TAdamsConversion::SetLines(const std::string& Text) {
  ADMFile.clear();
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    // getline cuts at '\n', so the '\r' of a CRLF line end would otherwise stay on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ADMFile.push_back(line);
  }
}

// ADMFile is replaced after the whole file has been read; on failure the former lines remain. An
// empty file loads as no lines and gives true, because emptiness is judged by CheckDatasetText,
// which is not called here.
bool TAdamsConversion::LoadDataset(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  SetLines(text.str());
  return true;
}

void TAdamsConversion::CheckDatasetText(const std::string& Bytes, const std::string& File) {
  if (Trim(Bytes).empty()) throw EAdamsConversionError(File + ": the dataset is empty");
  // The two byte order marks of UTF-16. Both bytes are above 0x20 and pass the loop below, so the
  // flag matters when a later byte, such as the NUL beside an ASCII letter, stops it.
  const bool utf16 = Bytes.size() >= 2 && ((uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE) ||
                                           (uint8_t(Bytes[0]) == 0xFE && uint8_t(Bytes[1]) == 0xFF));
  int line = 1;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    const uint8_t c = uint8_t(Bytes[i]);
    if (c == '\n') ++line;
    // Tabs, line ends and form feeds are text; so is an end-of-file mark
    // that closes the file.
    if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    // The mark passes as the last byte alone; followed by more bytes it is refused like other
    // control characters.
    if (c == 0x1A && i + 1 == Bytes.size()) continue;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", unsigned(c));
    // Without a byte order mark, a NUL at offset 1 or 3 also counts as UTF-16: the letter 'A' in
    // little-endian order is 0x41 0x00, so the loop stops at i = 1.
    throw EAdamsConversionError(File + ":" + std::to_string(line) + ": the dataset is no text (the byte " + code +
                                (utf16 || (c == 0 && i % 2 == 1 && i < 4) ? "; it is UTF-16 text" : "") +
                                "); a dataset is 8-bit text");
  }
}

// Index is the last line already consumed, counted from 0, and the line looked at is Index + 1.
// The caller passes the same Index again to get the following statement.
std::string TAdamsConversion::ReadAdmStatement(int& Index) {
  const int count = int(ADMFile.size());
  std::string result;
  // Comments and empty lines before the statement; the last comment may
  // name it.
  int lastComment = -1;
  // Stopping at count - 1 keeps Index + 1 inside ADMFile. Comments or empty lines at the end of
  // the dataset move Index to the last line, which tells RunPass to stop.
  while (Index < count - 1 && (IsComment(ADMFile[size_t(Index + 1)]) || IsBlank(ADMFile[size_t(Index + 1)]))) {
    ++Index;
    if (IsComment(ADMFile[size_t(Index)])) lastComment = Index;
  }
  if (Index >= count - 1) return result;
  // Just the last comment before the statement can name it; another comment after the name comment
  // hides the name.
  if (lastComment >= 0) {
    std::string c = LowerCase(Trim(ADMFile[size_t(lastComment)]));
    if (c.find("adams_view_name") != std::string::npos && c[0] == '!') {
      c[0] = ' ';
      result = LowerCase(Trim(c)) + ", ";
    }
  }
  // The statement: its first line and the continuation lines, which begin
  // with ','; a comment ends it, an empty line adds nothing.
  StatementLine = Index + 2;
  bool first = true;
  while (Index < count - 1) {
    const std::string& next = ADMFile[size_t(Index + 1)];
    if (IsComment(next)) break;
    const std::string line = LowerCase(Trim(next));
    // Before the first text line has been taken, a line needs no ',' in front. After it, a line
    // without one belongs to the next statement and is left unread.
    if (!line.empty() && !first && line[0] != ',') break;
    result += line;
    ++Index;
    if (!line.empty()) first = false;
  }
  return result;
}

void TAdamsConversion::PrepareStatement(std::string& Statement) {
  zq::expr::RemoveWhiteSpace(Statement);
  ElementName.clear();
  if (StartsWith(Statement, "adams_view_name")) {
    std::string key, value;
    // NextParameter cuts off the name and returns what follows, so handlers see a text that begins
    // with the statement's own name.
    Statement = std::string(NextParameter(Statement, key, value, false));
    QuotesToBlanks(value);
    // A '.' in a view name (SPRING_1.sforce) would read as a path of names.
    ElementName = DotsToUnderscores(value);
  }
  // Set after the name comment is gone, because StatementName and Where take the statement's
  // beginning from here.
  StatementText = Statement;
}

std::string TAdamsConversion::ReadId(const std::string& Statement, std::string_view Prefix, int& Id) {
  std::string rest = StartsWith(Statement, Prefix) ? Statement.substr(Prefix.size()) : Statement;
  std::string key, value;
  rest = std::string(NextParameter(rest, key, value, true));
  // The first argument may arrive as a bare value or as a key without a value; whichever is filled
  // is read as the id.
  Id = AdamsInteger(value.empty() ? key : value);
  return rest;
}

// Rest is taken by value so that the views into it stay valid during the whole walk, whatever the
// caller does with its own string.
void TAdamsConversion::ReadArguments(
    std::string Rest,
    const std::function<void(const std::string& Key, const std::string& Value, std::string_view& Rest)>& Apply) {
  // The walk moves a view along the statement: a list of many items is
  // read in one pass, never copied once an item.
  std::string_view rest = Rest;
  std::string key, value;
  while (!rest.empty()) {
    std::string_view next = NextParameter(rest, key, value, true);
    try {
      // Apply gets next by reference: a handler that reads a list moves it past the items it used,
      // and one that takes the whole remainder empties it, which ends the loop.
      Apply(key, value, next);
    } catch (const EAdamsConversionError&) {
      throw;
    } catch (const std::exception& e) {
      // RunPass catches this error and puts the file, line and statement in front of it.
      throw EConvertError("the argument '" + (key.empty() ? value : key + "=" + value) + "' cannot be read (" +
                          e.what() + ")");
    }
    rest = next;
  }
}

namespace {

// A bare list item: a number, perhaps with the degree mark.
bool IsListNumber(std::string V) {
  // Taking out the first 'd' makes 90d read as 90; a lone 'd' becomes empty and is no number.
  const size_t d = V.find('d');
  if (d != std::string::npos) V.erase(d, 1);
  double x = 0;
  return !V.empty() && TryTextToFloat(V, x);
}

}  // namespace

std::vector<std::string> TAdamsConversion::UnknownArguments(std::string_view Rest,
                                                            std::initializer_list<std::string_view> Known) {
  std::vector<std::string> unknown;
  auto known = [&](const std::string& Name) {
    for (std::string_view k : Known)
      if (Name == k) return true;
    return false;
  };
  std::string key, value;
  while (!Rest.empty()) {
    Rest = NextParameter(Rest, key, value, true);
    if (key.empty()) {
      // In values=1,2,3 the items 2 and 3 come without a key; as numbers they continue the list
      // and are not reported.
      if (value.empty() || IsListNumber(value) || known(value)) continue;
      unknown.push_back(value);
    } else if (!known(key)) {
      unknown.push_back(key + "=" + value);
    } else if (key == "function") {
      break;  // the expression takes the rest
    }
  }
  return unknown;
}

void TAdamsConversion::RefuseUnknownArguments(const std::string& Rest, std::initializer_list<std::string_view> Known) {
  for (const std::string& a : UnknownArguments(Rest, Known)) Refuse("the argument '" + a + "' is not converted");
}

void TAdamsConversion::Message(const std::string& Line) const {
  if (Log) Log(Line);
}

void TAdamsConversion::Refuse(const std::string& What) {
  const std::string line = Where() + What;
  // The message is kept even when no Log is set, and the conversion goes on after it.
  Refused.push_back(line);
  Message(line);
}

// "graphics/0101,..." gives GRAPHICS/0101, and "output,..." gives OUTPUT. Where an argument stands
// in place of the id, as in "units/force=newton", the id is dropped and UNITS/ remains.
std::string TAdamsConversion::StatementName() const {
  const size_t slash = StatementText.find('/');
  if (slash == std::string::npos) return UpperCase(StatementText.substr(0, StatementText.find(',')));
  std::string id = StatementText.substr(slash + 1);
  id = id.substr(0, id.find(','));
  if (id.find('=') != std::string::npos) id.clear();
  return UpperCase(StatementText.substr(0, slash)) + "/" + id;
}

std::vector<std::string> TAdamsConversion::SkippedLines() const {
  std::vector<std::string> lines;
  for (const auto& [kind, names] : Skipped) {
    // Skipped is keyed by upper-case kinds, so the comparison is with upper-case names.
    const bool variable = kind == "VARIABLE" || kind == "DIFF";
    std::string l = (DatasetName.empty() ? std::string("dataset") : DatasetName) + ": " +
                    std::to_string(names.size()) + " " + kind + " statement" + (names.size() == 1 ? "" : "s") +
                    (variable ? " (variables, switched off)" : " (output and pictures)") + " not converted:";
    for (const std::string& n : names) l += " " + n;
    lines.push_back(l);
  }
  return lines;
}

namespace {

// Statements that only ask for output or draw pictures.
constexpr std::string_view kOutputKinds[] = {"request", "output", "graphics", "results"};
// Settings of the solver and data that other statements refer to: not
// converted, and without effect on the motion by themselves.
constexpr std::string_view kSettingKinds[] = {"integrator", "kinematics", "equilibrium", "ic",     "debug",
                                              "lsolver",    "preferences", "spline",     "array",  "string",
                                              "list",       "nolist"};

}  // namespace

// The handlers of the later passes are asked first, so that a statement they will take is neither
// listed nor refused here.
void TAdamsConversion::AccountForStatement(const std::string& Statement) {
  const size_t slash = Statement.find_first_of("/,");
  const std::string kind = Statement.substr(0, slash);
  auto later = [&](const std::vector<std::pair<std::string, TStatementHandler>>& Handlers) {
    for (const auto& h : Handlers)
      if (StartsWith(Statement, h.first)) return true;
    return false;
  };
  if (later(VariableHandlers)) {
    // With variables switched off the second pass does not read these statements, so this is where
    // they are recorded.
    if (!ConvertVariables) Skipped[UpperCase(kind)].push_back(StatementName());
    return;
  }
  if (later(ForceHandlers)) return;
  for (std::string_view k : kOutputKinds)
    if (kind == k) {
      Skipped[UpperCase(kind)].push_back(StatementName());
      return;
    }
  for (std::string_view k : kSettingKinds)
    if (kind == k) {
      Message(Where() + StatementName() + " is not converted (a setting of the solver or data; it does not move "
                                          "the model)");
      return;
    }
  // The first line of a dataset is its title.
  if (StatementLine == 1) return;
  Refuse(StatementName() + " is not converted; the model lacks what it does");
}

std::string TAdamsConversion::Where() const {
  std::string s = DatasetName.empty() ? std::string("dataset") : DatasetName;
  s += ":" + std::to_string(StatementLine) + ": statement '";
  s += StatementText.size() > 60 ? StatementText.substr(0, 60) + "..." : StatementText;
  s += "': ";
  return s;
}

// Rereads the dataset from its first line. Elements marks the first pass, which alone reads the
// name and units, accounts for statements, reports progress and sets EndRead; doing so again would
// repeat messages.
void TAdamsConversion::RunPass(const std::vector<std::pair<std::string, TStatementHandler>>& Handlers,
                               bool Elements) {
  ADMIndex = -1;
  const size_t count = ADMFile.size();
  for (;;) {
    std::string s = ReadAdmStatement(ADMIndex);
    PrepareStatement(s);
    if (s.empty()) {
      if (ADMIndex >= int(count) - 1) break;
      continue;  // a name comment with no statement after it
    }
    // Nothing after END is read.
    const bool end = s == "end";
    try {
      if (Elements && StartsWith(s, "adams/viewmodelname:")) {
        // 20 is the length of "adams/viewmodelname:", written without spaces because
        // PrepareStatement removed them.
        ModelName = s.substr(20);
      } else if (Elements && StartsWith(s, "units/")) {
        std::vector<std::string> unknown;
        ReadUnits(s.substr(6), GUnit, &unknown);
        for (const std::string& u : unknown) Refuse("the unit '" + u + "' is not known");
      } else {
        bool taken = false;
        for (const auto& [name, handler] : Handlers)
          if (StartsWith(s, name)) {
            // The first matching name wins, so a longer name has to stand before a shorter one
            // that begins it. An empty handler still counts as taking the statement, which is then
            // passed over silently.
            if (handler) handler(*this, s);
            taken = true;
            break;
          }
        if (Elements && !taken && !end) AccountForStatement(s);
      }
    } catch (const EAdamsConversionError&) {
      // This error already carries its place; wrapping it would put Where() in front twice.
      throw;
    } catch (const std::exception& e) {
      throw EAdamsConversionError(Where() + e.what());
    }
    // With ADMIndex at 49 of 200 lines the share is 24.5 percent, which lround makes 25.
    if (Elements && Progress && count > 0) Progress(int(std::lround(double(ADMIndex) / double(count) * 100.0)));
    if (end) {
      if (Elements) EndRead = true;
      break;
    }
  }
}

void TAdamsConversion::ReadAdmElements() { RunPass(ElementHandlers, true); }

void TAdamsConversion::ReadAdmVariables() {
  if (ConvertVariables) RunPass(VariableHandlers, false);
  // Both flags are set and AfterVariables runs even when variables are switched off, so the force
  // pass finds the same state either way.
  VariablesRead = true;
  Lookups.VariablesRead = true;
  if (AfterVariables) AfterVariables(*this);
}

void TAdamsConversion::ReadAdmForcesAndMotions() { RunPass(ForceHandlers, false); }

void TAdamsConversion::ReadDataset() {
  ReadAdmElements();
  ReadAdmVariables();
  ReadAdmForcesAndMotions();
}

}  // namespace zq::modules::adams
