/*
 * Edits an INI text as a plain list of lines, so lines that no write touches are saved with their
 * wording intact. SetText cuts the text at line feeds, and Text joins the lines again with CR LF.
 * Reads and writes first look for the section header and then for the key below it. Both scans run
 * anew at each call, so no index has to be kept in step when a write inserts lines.
 */
#include "modules/drillstring/IniText.h"

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// The name ends at the first "]" and what follows is ignored: "[ Units ] x" gives "Units". A "["
// with no "]" makes an ordinary line. Name may be null when only the kind of line matters.
bool IsSectionLine(const std::string& Line, std::string* Name) {
  std::string t = Trim(Line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  if (Name) *Name = Trim(std::string_view(t).substr(1, close - 1));
  return true;
}

bool IsComment(const std::string& t) { return !t.empty() && (t[0] == ';' || t[0] == '#'); }

}  // namespace

void TIniText::LoadFromFile(const std::string& FileName) {
  if (!FileExists(FileName)) {
    fLines.clear();
    return;
  }
  SetText(DecodeText(ReadFileBytes(FileName)));
}

void TIniText::SetText(const std::string& Utf8) {
  fLines.clear();
  size_t start = 0;
  while (start < Utf8.size()) {
    size_t nl = Utf8.find('\n', start);
    size_t end = nl == std::string::npos ? Utf8.size() : nl;
    std::string line = Utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fLines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Remembers whether the last line ended with a break, so that Text neither adds nor loses one:
  // "A\nB" gives false, "A\nB\n" gives true with the same two lines.
  fTrailingBreak = Utf8.empty() || Utf8.back() == '\n';
}

std::string TIniText::Text() const {
  std::string r;
  for (size_t i = 0; i < fLines.size(); ++i) {
    r += fLines[i];
    if (i + 1 < fLines.size() || fTrailingBreak) r += "\r\n";
  }
  return r;
}

void TIniText::SaveToFile(const std::string& FileName) const { WriteFileAtomic(FileName, Utf8ToAnsi(Text())); }

int TIniText::KeyLine(const std::string& Section, const std::string& Key) const {
  const int header = FindSection(Section);
  const int line = header < 0 ? -1 : FindKey(header, Key);
  // Both misses arrive here as -1 and so become 0.
  return line + 1;
}

int TIniText::FindSection(const std::string& Section) const {
  std::string name;
  // The first header with the name wins; keys under a second header of the same name are not
  // found.
  for (size_t i = 0; i < fLines.size(); ++i)
    if (IsSectionLine(fLines[i], &name) && SameText(name, Section)) return int(i);
  return -1;
}

int TIniText::FindKey(int Header, const std::string& Key) const {
  for (size_t i = size_t(Header) + 1; i < fLines.size(); ++i) {
    if (IsSectionLine(fLines[i], nullptr)) break;
    std::string t = Trim(fLines[i]);
    if (IsComment(t)) continue;
    // The first "=" ends the key, so "A=b=c" is key A with value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(Trim(std::string_view(t).substr(0, eq)), Key)) return int(i);
  }
  return -1;
}

int TIniText::SectionEnd(int Header) const {
  // After the section's last entry line: blank lines and comments that
  // stand before the next section stay with it.
  int last = Header;
  // With the header at 3, entries at 4 and 5, a blank line at 6 and the next header at 7, last
  // ends at 5 and the result is 6, so a new key goes in above the blank line. A section with no
  // entries gives the line right below its header.
  for (size_t i = size_t(Header) + 1; i < fLines.size(); ++i) {
    if (IsSectionLine(fLines[i], nullptr)) break;
    std::string t = Trim(fLines[i]);
    if (!t.empty() && !IsComment(t)) last = int(i);
  }
  return last + 1;
}

bool TIniText::SectionExists(const std::string& Section) const { return FindSection(Section) >= 0; }

bool TIniText::ValueExists(const std::string& Section, const std::string& Key) const {
  int h = FindSection(Section);
  return h >= 0 && FindKey(h, Key) >= 0;
}

std::string TIniText::ReadString(const std::string& Section, const std::string& Key,
                                 const std::string& Default) const {
  int h = FindSection(Section);
  if (h < 0) return Default;
  int k = FindKey(h, Key);
  if (k < 0) return Default;
  const std::string& line = fLines[size_t(k)];
  // A key that is there with nothing after its "=" gives an empty text, not Default.
  return Trim(std::string_view(line).substr(line.find('=') + 1));
}

void TIniText::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  int h = FindSection(Section);
  if (h < 0) {
    if (!fLines.empty() && !fTrailingBreak) fTrailingBreak = true;
    fLines.push_back("[" + Section + "]");
    fLines.push_back(Key + "=" + Value);
    return;
  }
  int k = FindKey(h, Key);
  // Blanks before the "=" stay and those after it go with the old value: "Depth = 5" written with
  // 7 becomes "Depth =7".
  if (k >= 0) {
    std::string& line = fLines[size_t(k)];
    // The key keeps its own spelling; only the value changes.
    line = line.substr(0, line.find('=') + 1) + Value;
    return;
  }
  fLines.insert(fLines.begin() + SectionEnd(h), Key + "=" + Value);
}

}  // namespace zq::modules::drillstring
