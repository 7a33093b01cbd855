#pragma once
// An INI text kept line by line: reading a key finds it by section and name
// (letter case ignored); writing a key replaces its value in place, appends
// a new key at the end of its section and a new section at the end of the
// text. Every other line (comments, blank lines, foreign sections and keys,
// their order) stays byte for byte. Files are 8-bit text in the ANSI code
// page with CR LF.

#include <string>
#include <vector>

namespace zq::modules::drillstring {

class TIniText {
 public:
  // Empty when the file does not exist; raises EInOutError when it cannot
  // be read.
  void LoadFromFile(const std::string& FileName);
  void SetText(const std::string& Utf8);
  // The lines joined with CR LF (UTF-8).
  std::string Text() const;
  // Writes the text in the ANSI code page through a temporary file renamed
  // over the target; raises EInOutError when it cannot.
  void SaveToFile(const std::string& FileName) const;

  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Key) const;
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
  // The 1-based line of the key in its section; 0 when it is not there.
  int KeyLine(const std::string& Section, const std::string& Key) const;

  const std::vector<std::string>& Lines() const { return fLines; }

 private:
  std::vector<std::string> fLines;
  bool fTrailingBreak = true;
  // Index of the section's header line, -1 when it has none.
  int FindSection(const std::string& Section) const;
  // Index of the key's line in the section starting at Header, -1 if none.
  int FindKey(int Header, const std::string& Key) const;
  int SectionEnd(int Header) const;  // index after the section's last entry
};

}  // namespace zq::modules::drillstring
