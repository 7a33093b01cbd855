/*
 * Keeps log lines in memory and mirrors them into a file and a view. Add first makes room when the
 * rows are limited, then stores the line, shows it and writes it to the file. Refresh and
 * SetFileName go the other way and replace the lines with the file's content.
 */
#include "modules/drillstring/Protocol.h"

#include <cstdio>
#include <ctime>
#include <locale.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringList.h"

namespace zq::modules::drillstring {

namespace {

// The last line gets its CR LF too, so a line appended later starts on a row of its own.
std::string FileText(const std::vector<std::string>& Lines) {
  std::string utf8;
  for (const std::string& l : Lines) {
    utf8 += l;
    utf8 += "\r\n";
  }
  return Utf8ToAnsi(utf8);
}

// The user's time formats: the locale of LC_TIME (or LC_ALL, LANG) read
// without changing the process locale.
std::string FormatNow(const char* Format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  char buf[256];
  // A result that does not fit the buffer gives length 0 and so an empty text.
  size_t n = loc ? strftime_l(buf, sizeof buf, Format, &tm, loc) : std::strftime(buf, sizeof buf, Format, &tm);
  if (loc) freelocale(loc);
  return std::string(buf, n);
}

}  // namespace

std::string TCustomProtocol::GetDate() { return FormatNow("%x"); }
std::string TCustomProtocol::GetTime() { return FormatNow("%X"); }
std::string TCustomProtocol::GetDateTime() { return GetDate() + " - " + GetTime(); }

void TCustomProtocol::Add(const std::string& aText) {
  std::string failed;
  {
    std::lock_guard<std::mutex> lock(fCriticalSection);
    if (fLimitedRowCount) {
      // Room is made before the new line goes in. With a maximum of 3 and 5 lines held, 3 are
      // dropped and 2 stay, so the new line makes 3. A maximum of 0 or less drops them all and
      // leaves just the new line.
      size_t max = fMaximumRowCount > 0 ? size_t(fMaximumRowCount) : 0;
      if (fLines.size() >= max && !fLines.empty()) {
        size_t drop = fLines.size() - (max > 0 ? max - 1 : 0);
        if (drop > fLines.size()) drop = fLines.size();
        fLines.erase(fLines.begin(), fLines.begin() + static_cast<std::ptrdiff_t>(drop));
      }
    }
    fLines.push_back(aText);
    if (fMemo) fMemo->AppendLine(aText);
    // With a row limit the oldest lines must also leave the file, which appending cannot do, so
    // the file is written whole at each Add.
    if (fLimitedRowCount) {
      if (!fFileName.empty()) WriteFileBytes(fFileName, FileText(fLines));
    } else if (!fFileName.empty()) {
      // A file that cannot be opened for appending is skipped.
      if (std::FILE* f = std::fopen(fFileName.c_str(), "ab")) {
        std::string bytes = Utf8ToAnsi(aText) + "\r\n";
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // The call to fclose stands first so that it runs even after a short write. Its result
        // counts because buffered bytes may fail to reach the disk only then.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) failed = fFileName;
      }
    }
  }
  // Raised after the lock is released; the line is already in the list and the view by then.
  if (!failed.empty()) throw EInOutError("Cannot write the file " + failed);
}

void TCustomProtocol::Clear() {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  fLines.clear();
  if (!fFileName.empty() && FileExists(fFileName)) WriteFileBytes(fFileName, "");
  if (fMemo) fMemo->ClearLines();
}

// Takes no lock itself: Refresh calls it with the lock held, and a std::mutex must not be locked
// twice by one thread.
void TCustomProtocol::LoadLinesFromFile() {
  fLines.clear();
  if (fFileName.empty() || !FileExists(fFileName)) return;
  TStringList list;
  list.SetText(DecodeText(ReadFileBytes(fFileName)));
  for (int i = 0; i < list.Count(); ++i) fLines.push_back(list[i]);
}

void TCustomProtocol::Refresh() {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  LoadLinesFromFile();
  if (fMemo && !fFileName.empty() && FileExists(fFileName)) {
    fMemo->SetLines(fLines);
    fMemo->ScrollToCaret();
  }
}

void TCustomProtocol::SetFileName(const std::string& aFileName) {
  fFileName = aFileName;
  LoadLinesFromFile();
  if (fMemo) {
    fMemo->SetLines(fLines);
    fMemo->ScrollToCaret();
  }
}

void TCustomProtocol::SetMemo(IProtocolView* aMemo) {
  fMemo = aMemo;
  if (fMemo && fInitMemoOnAssigned) {
    // Lines() takes the lock and returns a copy, so the lock is free again while the view fills.
    fMemo->SetLines(Lines());
    fMemo->ScrollToCaret();
  }
}

// Returns a copy because a reference would be read outside the lock while Add changes the list.
std::vector<std::string> TCustomProtocol::Lines() const {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  return fLines;
}

}  // namespace zq::modules::drillstring
