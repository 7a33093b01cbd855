#include "graphs/filter/GraphRes.h"

#include <map>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphs {

namespace {

constexpr int FirstNumber = 30001, LastNumber = 39999;

// The texts by number, kept as stored. Indexed by number rather than by
// position, so that a file with gaps in its numbering keeps every text.
std::map<int, std::string>& Texts() {
  static std::map<int, std::string> texts;
  return texts;
}

}  // namespace

void SetGraphResLines(const TStringList& Lines) {
  auto& texts = Texts();
  texts.clear();
  for (int i = 0; i < Lines.Count(); ++i) {
    const std::string& line = Lines[i];
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '$') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    int n = 0;
    if (!TryStrToInt(Trim(line.substr(0, eq)), n) || n < FirstNumber || n > LastNumber) continue;
    texts[n] = line.substr(eq + 1);
  }
}

bool LoadGraphResFile(const std::string& FileName) {
  Texts().clear();
  try {
    TStringList lines;
    lines.LoadFromFile(FileName);
    SetGraphResLines(lines);
  } catch (const Exception&) {
    Texts().clear();
    return false;
  }
  return true;
}

void LoadGraphResStrings() {
  const std::string folder = IncludeTrailingPathDelimiter(base::LibraryDirectory);
  Texts().clear();
  if (!FileExists(folder + "GraphRes.rsc")) {
    base::ShowProgramMessage(
        "Resource file " + folder + "GraphRes.rsc not found! Program is installed or configured incorrectly!",
        base::mtError, {base::mbOK}, 0, false);
    return;
  }
  LoadGraphResFile(folder + "GraphRes.rsc");
}

void FreeGraphResStrings() { Texts().clear(); }

std::string GraphResString(int N) {
  if (N < 1) return {};
  const int number = N <= 30000 ? 30000 + N : N;
  const auto& texts = Texts();
  const auto it = texts.find(number);
  if (it == texts.end()) return {};
  return base::PrepareLocalisedText(it->second);
}

}  // namespace zq::graphs
