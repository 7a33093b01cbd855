#pragma once
// The zip packages of the office files: a writer that collects named parts
// and stores them (the first one uncompressed when asked, as the OpenDocument
// "mimetype" must be), a reader of the parts of an existing package, and the
// few XML helpers the parts are written with.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_format;

namespace zq::graphs::office {

class TZipPackage {
 public:
  // Adds (or replaces) a part; Stored keeps it uncompressed.
  void Add(const std::string& Name, std::string Data, bool Stored = false);
  bool Has(const std::string& Name) const;
  const std::string* Part(const std::string& Name) const;
  std::vector<std::string> Names() const;
  // Writes the package (replacing the file); false with Error set when the
  // file cannot be written.
  bool Save(const std::string& FileName, std::string* Error = nullptr) const;
  // Reads every part of a package; nothing when the file is no readable zip.
  static std::optional<TZipPackage> Load(const std::string& FileName);

 private:
  struct TPart {
    std::string Name, Data;
    bool Stored = false;
  };
  std::vector<TPart> fParts;
};

// Text with &, <, >, " and ' written as entities (element text and
// attribute values).
std::string XmlEscape(const std::string& Text);
// The shortest text that reads back as the same double.
std::string XmlNumber(double Value);

// The letters of a 0-based spreadsheet column (0 "A", 26 "AA").
std::string ColumnLetters(size_t Column);
// The heading format of the exported tables: bold, right-aligned, at the
// bottom, no wrapping.
lxw_format* HeadingFormat(lxw_workbook* Workbook);

// The steps every office export shares: the save dialog in the model's
// folder (false when cancelled), the file error with the file's path, and
// opening the written file with the desktop's application (not in
// unattended runs).
bool AskOfficeFile(std::string& FileName, const std::string& DefaultName, const std::string& Mask,
                   const std::string& Filter);
void ReportWriteError(const std::string& FileName);
void OpenWrittenDocument(const std::string& FileName);

}  // namespace zq::graphs::office
