#include "modules/adams/AdamsConversion.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "expr/ExpressionText.h"
#include "modules/adams/AdamsText.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {

namespace {

bool IsComment(const std::string& Line) {
  const size_t p = Line.find_first_not_of(" \t");
  return p != std::string::npos && Line[p] == '!';
}
bool IsBlank(const std::string& Line) { return Trim(Line).empty(); }
bool StartsWith(const std::string& S, std::string_view P) { return S.compare(0, P.size(), P) == 0; }

}  // namespace

TAdamsConversion::TAdamsConversion() = default;

void TAdamsConversion::Start() {
  ADMIndex = -1;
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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ADMFile.push_back(line);
  }
}

bool TAdamsConversion::LoadDataset(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  SetLines(text.str());
  return true;
}

std::string TAdamsConversion::ReadAdmStatement(int& Index) {
  const int count = int(ADMFile.size());
  std::string result;
  // Comments and empty lines before the statement; the last comment may
  // name it.
  int lastComment = -1;
  while (Index < count - 1 && (IsComment(ADMFile[size_t(Index + 1)]) || IsBlank(ADMFile[size_t(Index + 1)]))) {
    ++Index;
    if (IsComment(ADMFile[size_t(Index)])) lastComment = Index;
  }
  if (Index >= count - 1) return result;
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
    Statement = NextParameter(Statement, key, value, false);
    QuotesToBlanks(value);
    // A '.' in a view name (SPRING_1.sforce) would read as a path of names.
    ElementName = DotsToUnderscores(value);
  }
  StatementText = Statement;
}

std::string TAdamsConversion::ReadId(const std::string& Statement, std::string_view Prefix, int& Id) {
  std::string rest = StartsWith(Statement, Prefix) ? Statement.substr(Prefix.size()) : Statement;
  std::string key, value;
  rest = NextParameter(rest, key, value, true);
  Id = AdamsInteger(value.empty() ? key : value);
  return rest;
}

void TAdamsConversion::ReadArguments(
    std::string Rest,
    const std::function<void(const std::string& Key, const std::string& Value, std::string& Rest)>& Apply) {
  while (!Rest.empty()) {
    std::string key, value;
    std::string after = NextParameter(Rest, key, value, true);
    std::string next = after;
    try {
      Apply(key, value, next);
    } catch (const std::exception&) {
      next = after;  // this argument is skipped
    }
    Rest = std::move(next);
  }
}

void TAdamsConversion::Message(const std::string& Line) const {
  if (Log) Log(Line);
}

std::string TAdamsConversion::Where() const {
  std::string s = DatasetName.empty() ? std::string("dataset") : DatasetName;
  s += ":" + std::to_string(StatementLine) + ": statement '";
  s += StatementText.size() > 60 ? StatementText.substr(0, 60) + "..." : StatementText;
  s += "': ";
  return s;
}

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
    try {
      if (Elements && StartsWith(s, "adams/viewmodelname:")) {
        ModelName = s.substr(20);
      } else if (Elements && StartsWith(s, "units/")) {
        ReadUnits(s.substr(6), GUnit);
      } else {
        for (const auto& [name, handler] : Handlers)
          if (StartsWith(s, name)) {
            if (handler) handler(*this, s);
            break;
          }
      }
    } catch (const EAdamsConversionError&) {
      throw;
    } catch (const std::exception& e) {
      throw EAdamsConversionError(Where() + e.what());
    }
    if (Elements && Progress && count > 0) Progress(int(std::lround(double(ADMIndex) / double(count) * 100.0)));
  }
}

void TAdamsConversion::ReadAdmElements() { RunPass(ElementHandlers, true); }

void TAdamsConversion::ReadAdmVariables() {
  if (ConvertVariables) RunPass(VariableHandlers, false);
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
