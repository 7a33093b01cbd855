/*
 * Holds a zip package in memory as an ordered list of named parts and converts it to and from a
 * file with libzip. Load reads all entries through Add, a caller may replace parts, and Save
 * writes the list in its order, so a package can be changed by loading, adding and saving. The
 * free functions produce the text that goes into parts: escaped strings, numbers and column
 * letters, besides a cell format for libxlsxwriter workbooks.
 */
#include "graphs/office/OfficeZip.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

namespace zq::graphs::office {

// A part with a known name is replaced at its old place, so the order of the package is kept.
// Adding can move or overwrite stored parts, so pointers obtained from Part must not be used after
// it.
void TZipPackage::Add(const std::string& Name, std::string Data, bool Stored) {
  for (TPart& p : fParts)
    if (p.Name == Name) {
      p.Data = std::move(Data);
      p.Stored = Stored;
      return;
    }
  fParts.push_back({Name, std::move(Data), Stored});
}

bool TZipPackage::Has(const std::string& Name) const { return Part(Name) != nullptr; }

const std::string* TZipPackage::Part(const std::string& Name) const {
  for (const TPart& p : fParts)
    if (p.Name == Name) return &p.Data;
  return nullptr;
}

std::vector<std::string> TZipPackage::Names() const {
  std::vector<std::string> r;
  for (const TPart& p : fParts) r.push_back(p.Name);
  return r;
}

bool TZipPackage::Save(const std::string& FileName, std::string* Error) const {
  int code = 0;
  zip_t* z = zip_open(FileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  const auto fail = [&](const std::string& Message) {
    if (Error) *Error = Message;
    return false;
  };
  if (!z) {
    zip_error_t e;
    // Without an archive object the message has to be made from the code. The text belongs to e
    // and is copied before zip_error_fini releases it.
    zip_error_init_with_code(&e, code);
    const std::string m = zip_error_strerror(&e);
    zip_error_fini(&e);
    return fail(m);
  }
  for (const TPart& p : fParts) {
    // The buffers stay alive in fParts until zip_close has read them.
    zip_source_t* s = zip_source_buffer(z, p.Data.data(), p.Data.size(), 0);
    if (!s) break;
    const zip_int64_t i = zip_file_add(z, p.Name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) {
      zip_source_free(s);
      break;
    }
    // The last argument 0 asks for the default compression level.
    zip_set_file_compression(z, zip_uint64_t(i), p.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(z) != 0) {
    // A failed zip_close leaves the archive open. Its message is copied first, because zip_discard
    // frees the archive together with the text.
    const std::string m = zip_strerror(z);
    zip_discard(z);
    std::remove(FileName.c_str());
    return fail(m);
  }
  return true;
}

std::optional<TZipPackage> TZipPackage::Load(const std::string& FileName) {
  int code = 0;
  zip_t* z = zip_open(FileName.c_str(), ZIP_RDONLY, &code);
  if (!z) return std::nullopt;
  // Discarding is enough for an archive that was only read, and the guard does it on each early
  // return as well.
  std::unique_ptr<zip_t, void (*)(zip_t*)> guard(z, [](zip_t* p) { zip_discard(p); });
  TZipPackage r;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    // An entry that can't be examined, opened or read in full makes the whole load fail, so a
    // caller does not get a package with parts left out.
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) return std::nullopt;
    std::string data(size_t(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!f) return std::nullopt;
    const zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
    zip_fclose(f);
    if (got != zip_int64_t(data.size())) return std::nullopt;
    // The compression kind is carried over, so a stored part is stored again by Save. If two
    // entries share a name, the data of the later one wins.
    r.Add(st.name, std::move(data), st.comp_method == ZIP_CM_STORE);
  }
  return r;
}

std::string XmlEscape(const std::string& Text) {
  std::string r;
  r.reserve(Text.size());
  for (char c : Text) switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      default:
        // Control characters other than tab and line breaks are not allowed
        // in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          r += ' ';
        else
          r += c;
    }
  return r;
}

std::string ColumnLetters(size_t Column) {
  std::string s;
  // Letters are numbered from 1 with no zero digit, hence the c - 1 in both places. Column 701
  // starts with c = 702: 701 % 26 = 25 gives Z, c becomes 26 and gives Z again, then 0, so the
  // result is "ZZ"; column 702 gives "AAA".
  for (size_t c = Column + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

lxw_format* HeadingFormat(lxw_workbook* Workbook) {
  lxw_format* f = workbook_add_format(Workbook);
  format_set_bold(f);
  format_set_align(f, LXW_ALIGN_RIGHT);
  // Horizontal and vertical alignment are separate properties, so this call does not undo the one
  // before. The format belongs to the workbook and is freed with it.
  format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
  return f;
}

std::string XmlNumber(double Value) {
  char buf[64];
  // to_chars ignores the locale, so the decimal sign is a point as XML needs. A float widened to
  // double shows its digits: 0.1f is written as 0.10000000149011612.
  const auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

}  // namespace zq::graphs::office
