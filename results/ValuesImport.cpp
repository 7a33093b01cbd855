/*
 * Reads curves from text, CSV, binary and RPC III files and hands them to a TValuesSink as static
 * graph variables. The two LoadVarsFrom functions count the value columns in the first data line
 * and pick the two-column reader, which can yield several variables from successive blocks, or the
 * table reader, which gives one per column. The text and CSV readers take lines from TLineFile and
 * report trouble inside by throwing TReadFailure, which they catch themselves, show as a message
 * and turn into a result. Table readers open an update on the sink that FinishTable closes.
 */
#include "results/ValuesImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/Dialogs.h"

namespace zq::results {

namespace fs = std::filesystem;

// Has to be set before RPC files can be read: while it is empty, DoReadRPCFile returns false
// without a message.
std::function<std::unique_ptr<TRPCReader>(const std::string& FileName)> RPCReaderFactory;
TRPCConversionQuestion RPCConversionQuestion;

namespace {

std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// A read that cannot go on: a number that does not convert, a file error.
struct TReadFailure {};

// Tail is appended after formatting, so it is never taken for format text; the binary reader
// passes the count of values it got.
void ShowReadError(const std::string& FileName, const std::string& Tail = {}) {
  base::ShowProgramMessage(Format(Text(462, "Cannot read the file %s."), {FileName}) + Tail, base::mtError,
                           base::TMsgDlgButtons{base::mbOK}, 0, false);
}

// Strips blanks and control characters. The cast keeps bytes above 127 from counting as negative
// and being stripped too. The result points into the caller's text and lives no longer than that.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Blanks around the number are allowed; an empty field or other text ends the whole read by
// throwing.
float Number(std::string_view s) {
  double v = 0;
  if (!TryTextToFloat(Trim(s), v)) throw TReadFailure{};
  return float(v);
}

// The line starts with the comment prefix: its first character, as a text
// of one character, is the whole prefix.
bool IsComment(std::string_view Line, const std::string& Prefix) {
  return Prefix.size() == 1 && !Line.empty() && Line.front() == Prefix.front();
}

std::string FileNameOnly(const std::string& Path) { return fs::path(Path).filename().string(); }

// The lines of a text file, with a progress window for long files.
class TLineFile {
 public:
  // The progress window appears from 128128 bytes on, the first size for which fSize / 128 exceeds
  // 1000. A stream that fails to open is left for the caller to detect with Open.
  explicit TLineFile(const std::string& FileName) : fName(FileName), fIn(FileName, std::ios::binary) {
    std::error_code ec;
    fSize = fs::file_size(FileName, ec);
    // On an error file_size returns a huge value; zero prevents a progress window for it.
    if (ec) fSize = 0;
    if (fIn && fSize / 128 > 1000) {
      fProgress = base::CreateProgressWaitForm(Text(915, "Please wait..."),
                                               Format(Text(1929, "Reading %s"), {FileName}), 100, true);
      base::ShowWaitFormPosition(0, fProgress.get());
    }
  }
  ~TLineFile() {
    if (fProgress) fProgress->SetVisible(false);
  }
  bool Open() const { return bool(fIn); }
  bool Next(std::string& Line) {
    if (!std::getline(fIn, Line)) {
      // Only a real device error throws; reaching the end of the file is the normal false result.
      if (fIn.bad()) throw TReadFailure{};
      return false;
    }
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // An estimate: the "\r" taken off is not counted, and the last line may have no line end,
    // hence the cap at fSize below.
    fRead += Line.size() + 1;
    if (fProgress && fSize > 0) {
      const int percent = int(std::lround(100.0 * double(std::min<uintmax_t>(fRead, fSize)) / double(fSize)));
      // The window is touched only when the whole percentage changes, not for each line.
      if (percent != fShown) base::ShowWaitFormPosition(fShown = percent, fProgress.get());
    }
    return true;
  }

 private:
  std::string fName;
  std::ifstream fIn;
  uintmax_t fSize = 0, fRead = 0;
  int fShown = 0;
  std::unique_ptr<base::TWaitIndicator> fProgress;
};

// Folders do not count as existing, and the error code form keeps a bad path from throwing.
bool Exists(const std::string& FileName) {
  std::error_code ec;
  return fs::is_regular_file(FileName, ec);
}

// Ext must be lower case and include the dot, because only the file's own extension is lowered.
bool HasExtension(const std::string& FileName, const char* Ext) {
  std::string e = fs::path(FileName).extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return e == Ext;
}

// Table fields: split at blanks, or at TABs where no blank is left, the
// rest trimmed after each.
template <class F>
int SplitTableFields(std::string_view Line, F Field) {
  // Runs of blanks count as one separator because the rest is trimmed each time: "1  2" followed
  // by a TAB and "3" gives three fields. The fields are views into Line.
  std::string_view rest = Trim(Line);
  int n = 0;
  while (!rest.empty()) {
    size_t p = rest.find(' ');
    if (p == rest.npos) p = rest.find('\t');
    Field(n++, rest.substr(0, p));
    if (p == rest.npos) break;
    rest = Trim(rest.substr(p + 1));
  }
  return n;
}

// CSV fields: split at ';', or at ',' where no ';' is left; the rest
// trimmed after each. Ends says whether the last field ended with its
// separator.
template <class F>
int SplitCSVFields(std::string_view Line, F Field, bool* Ends = nullptr) {
  // Empty fields between separators are kept, so columns do not shift: "1;;2" gives "1", "" and
  // "2". A trailing separator adds no field: "1;2;" gives two and sets Ends.
  std::string_view rest = Line;
  int n = 0;
  if (Ends) *Ends = false;
  while (!rest.empty()) {
    size_t p = rest.find(';');
    if (p == rest.npos) p = rest.find(',');
    Field(n++, rest.substr(0, p));
    if (p == rest.npos) break;
    rest = Trim(rest.substr(p + 1));
    if (rest.empty() && Ends) *Ends = true;
  }
  return n;
}

// The end of a table reader: after a whole read, a variable per value
// column (column 0 the abscissae) named and commented by the lists (name k
// for column k + 1; a column without a name is named after the file and its
// number); the window's update closed in every case and the view fitted,
// or message 462 after a failure.
bool FinishTable(TValuesSink& Sink, const std::string& FileName, bool Ok, const std::vector<TSingleArray>& Cols,
                 const std::vector<std::string>& Names, const std::vector<std::string>& Comments) {
  // A failed read adds no variable at all, even if many rows were good. Otherwise each variable
  // gets its own copy of the abscissae.
  if (Ok) {
    for (size_t k = 1; k < Cols.size(); ++k) {
      TStaticGraphVar v;
      v.Name = k - 1 < Names.size() ? Names[k - 1] : FileNameOnly(FileName) + " " + std::to_string(k);
      v.Comment = k - 1 < Comments.size() ? Comments[k - 1] : std::string();
      v.X = Cols[0];
      v.Y = Cols[k];
      v.GraphTarget = true;
      Sink.AddVariable(std::move(v));
    }
  }
  Sink.EndUpdate();
  if (Ok)
    Sink.SetFullView();
  else
    ShowReadError(FileName);
  return Ok;
}

}  // namespace

// ------------------------------------------------------------------- text

int GetTextFileNumberOfVariables(const std::string& FileName, const std::string& CommentPrefix) {
  if (!Exists(FileName)) return 0;
  // These two kinds are taken as one variable without looking inside.
  if (HasExtension(FileName, ".wpf") || HasExtension(FileName, ".rpf")) return 1;
  std::ifstream in(FileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == '%' || IsComment(t, CommentPrefix)) continue;
    // One field is the abscissa, so a line "0 1 2" stands for two variables. Later lines are not
    // checked against this count.
    return SplitTableFields(t, [](int, std::string_view) {}) - 1;
  }
  return 0;
}

bool LoadVarsFromTXTfile(TValuesSink& Sink, const std::string& FileName) {
  const int n = GetTextFileNumberOfVariables(FileName, Sink.CommentPrefix());
  if (n == 1)
    DoReadTwoColumnTextFile(Sink, FileName);
  else if (n > 1)
    DoReadMultiColumnTextFile(Sink, FileName, n);
  return false;
}

namespace {

// The two-column reader; Into, when given, receives the blocks in place of
// new variables.
bool ReadTwoColumnText(TValuesSink& Sink, TStaticGraphVar* Into, const std::string& FileName) {
  // Works as a small state machine: data lines fill the current block, and any other line, a blank
  // one included, closes it and may name the next. With Into, each finished block replaces the one
  // before, so the last block with points remains.
  if (!Exists(FileName)) return false;
  const bool irr = HasExtension(FileName, ".irr");
  const std::string prefix = Sink.CommentPrefix();
  std::string pendingName, pendingComment;
  int block = 0;
  bool inBlock = false;
  TStaticGraphVar current;
  const auto startBlock = [&] {
    ++block;
    if (irr) pendingComment = Text(10144, "Road irregularity, mm");
    current = TStaticGraphVar{};
    current.Name = pendingName.empty() ? FileNameOnly(FileName) : pendingName;
    // Without a name or comment the block's number becomes the comment, which tells apart the
    // blocks that all carry the file's name.
    current.Comment = !pendingComment.empty() ? pendingComment : pendingName.empty() ? std::to_string(block) : "";
    pendingName.clear();
    pendingComment.clear();
    Sink.SetLogarithmicEnabled();
    inBlock = true;
  };
  const auto finishBlock = [&] {
    // Several comment lines in a row call this repeatedly; the flag lets only the first one after
    // data act. A block without points is dropped.
    if (!inBlock) return;
    inBlock = false;
    if (current.X.empty()) return;
    current.GraphTarget = true;
    if (Into)
      *Into = current;
    else
      Sink.AddVariable(current);
  };
  try {
    TLineFile file(FileName);
    if (!file.Open()) throw TReadFailure{};
    std::string line;
    while (file.Next(line)) {
      std::string_view t = Trim(line);
      const bool data = !t.empty() && t.front() != '%' && !IsComment(t, prefix);
      if (!data) {
        finishBlock();
        std::string s(t);
        if (!Into) {
          // Reads back the headers of the clipboard text: "% Column 2 - Force [N]" names the block
          // "Force [N]". The line for column 1 comes earlier, so its text is overwritten.
          const size_t dash = s.find(" - ");
          if (dash != s.npos) {
            s = s.substr(dash + 3);
            pendingName = s;
          }
        }
        // The name runs to the end of the line, so "name=" and "comment=" belong on separate
        // lines, or the name would swallow the comment.
        if (const size_t p = s.find("name="); p != s.npos) pendingName = s.substr(p + 5);
        if (const size_t p = s.find("comment="); p != s.npos) pendingComment = s.substr(p + 8);
        continue;
      }
      if (!inBlock) startBlock();
      size_t sep = t.find(' ');
      if (sep == t.npos) sep = t.find('\t');
      // A line without a second field is passed over and does not fail the read.
      if (sep == t.npos) continue;
      std::string_view rest = t.substr(sep + 1);
      // Further columns behind a TAB are ignored.
      if (const size_t tab = rest.find('\t'); tab != rest.npos) rest = rest.substr(0, tab);
      // Both numbers are converted before either is stored, so a failure cannot leave X longer
      // than Y.
      const float x = Number(t.substr(0, sep)), y = Number(rest);
      current.X.push_back(x);
      current.Y.push_back(y);
    }
    if (irr && inBlock)
      for (size_t i = 0; i < current.X.size(); ++i) {
        current.X[i] *= 1000;
        current.Y[i] *= 1000;
      }
    finishBlock();
    return true;
  } catch (const TReadFailure&) {
    // The caller's variable is left without points, even if an earlier block had already been
    // stored in it. Variables already handed to the sink stay there, while the unfinished block is
    // lost.
    if (Into) {
      Into->X.clear();
      Into->Y.clear();
    }
    ShowReadError(FileName);
    return false;
  }
}

}  // namespace

bool DoReadTwoColumnTextFile(TValuesSink& Sink, const std::string& FileName) {
  return ReadTwoColumnText(Sink, nullptr, FileName);
}

// Variable takes the block's name and comment as well as its points, and keeps its old content
// when the file is missing or holds no points.
bool DoReadTwoColumnTextFile(TValuesSink& Sink, TStaticGraphVar& Variable, const std::string& FileName) {
  return ReadTwoColumnText(Sink, &Variable, FileName);
}

bool DoReadMultiColumnTextFile(TValuesSink& Sink, const std::string& FileName, int NumberOfVariables) {
  // These exits must come before BeginUpdate, as nothing here would close the update.
  if (!Exists(FileName) || NumberOfVariables <= 0) return false;
  const std::string prefix = Sink.CommentPrefix();
  const size_t columns = size_t(NumberOfVariables) + 1;
  std::vector<TSingleArray> cols(columns);
  std::vector<std::string> captions;
  Sink.BeginUpdate();
  bool ok = true;
  try {
    TLineFile file(FileName);
    if (!file.Open()) throw TReadFailure{};
    std::string line;
    while (file.Next(line)) {
      if (Trim(line).empty()) continue;
      const bool data = line.front() != '%' && !IsComment(line, prefix);
      if (!data) {
        // Captions are gathered in file order, the abscissa's first.
        if (const size_t dash = line.find(" - "); dash != line.npos) captions.push_back(line.substr(dash + 3));
        continue;
      }
      // A row of zeros is added before the fields are read, so a short line leaves zeros and all
      // columns keep the same length.
      for (auto& c : cols) c.push_back(0.0f);
      // Fields beyond the last column are left out.
      SplitTableFields(line, [&](int k, std::string_view f) {
        if (size_t(k) < columns) cols[size_t(k)].back() = Number(f);
      });
    }
  } catch (const TReadFailure&) {
    ok = false;
  }
  std::vector<std::string> names, comments;
  // Starts at 1 to pass over the abscissa's caption: captions[1] becomes names[0], which
  // FinishTable gives to column 1. No comments are gathered here, so they stay empty.
  for (size_t k = 1; k < captions.size(); ++k) names.push_back(std::string(Trim(captions[k])));
  return FinishTable(Sink, FileName, ok, cols, names, comments);
}

bool DoReadTwoColumnBinaryFile(TValuesSink& Sink, const std::string& FileName) {
  if (!Exists(FileName)) return false;
  std::error_code ec;
  const uintmax_t size = fs::file_size(FileName, ec);
  // One to three spare bytes at the end are ignored. A file with fewer than four bytes adds no
  // variable and still counts as read.
  const size_t count = ec ? 0 : size_t(size / 4);
  if (count == 0) return true;
  TStaticGraphVar v;
  v.Name = Text(115106, "Irregularity") + " " + FileNameOnly(FileName);
  std::ifstream in(FileName, std::ios::binary);
  std::vector<float> values(count);
  size_t i = 0;
  if (in) {
    // After the loop i is the number of values read; a value below count, zero for a file that did
    // not open, is a failure.
    for (; i < count; ++i) {
      unsigned char b[4];
      if (!in.read(reinterpret_cast<char*>(b), 4)) break;
      // Built byte by byte as little-endian, so the result does not depend on the machine's byte
      // order; memcpy then moves the bits into the float unchanged.
      const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      std::memcpy(&values[i], &bits, 4);
    }
  }
  if (i < count) {
    ShowReadError(FileName, " " + std::to_string(i));
    return false;
  }
  v.X.resize(count);
  // The file holds ordinates only; the abscissae are made with a step of 0.1, so value 25 stands
  // at 2.5. Multiplying the index avoids the rounding error a running sum would gather.
  for (size_t k = 0; k < count; ++k) v.X[k] = float(double(k) * 0.1);
  v.Y = std::move(values);
  v.GraphTarget = true;
  Sink.AddVariable(std::move(v));
  return true;
}

// Each of the first four lines names a binary file. It is looked for as written, then by its bare
// file name in the model's folder, then in the library's "rw" folder. One file that fails does not
// stop the others.
void DoReadIrregularityGroupFile(TValuesSink& Sink, const std::string& FileName, const std::string& ModelFolder) {
  std::vector<std::string> lines;
  {
    std::ifstream in(FileName, std::ios::binary);
    std::string line;
    while (lines.size() < 4 && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::string(Trim(line)));
    }
  }
  // A shorter file is padded with empty names, which match nothing and end in the message below.
  lines.resize(4);
  for (const std::string& name : lines) {
    if (!name.empty() && Exists(name)) {
      DoReadTwoColumnBinaryFile(Sink, name);
      continue;
    }
    const std::string only = FileNameOnly(name);
    std::string tried = (fs::path(ModelFolder) / only).string();
    if (!only.empty() && Exists(tried)) {
      DoReadTwoColumnBinaryFile(Sink, tried);
      continue;
    }
    tried = (fs::path(base::LibraryDirectory) / "rw" / only).string();
    if (!only.empty() && Exists(tried)) {
      DoReadTwoColumnBinaryFile(Sink, tried);
      continue;
    }
    base::ShowProgramMessage(Format(Text(389, "The file %s is not found."), {tried}), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
  }
}

// -------------------------------------------------------------------- CSV

int GetCSVFileNumberOfVariables(const std::string& FileName, const std::string& CommentPrefix) {
  if (!Exists(FileName)) return 0;
  std::ifstream in(FileName, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == 'X' || IsComment(line, CommentPrefix)) continue;
    // Counting separators gives the number of value columns directly: "1;2;3" has two. The ','
    // behind the last ';' count as well, to agree with SplitCSVFields.
    int separators = 0;
    const bool semicolons = line.find(';') != line.npos;
    for (char c : line) separators += c == (semicolons ? ';' : ',');
    // Mixed lines count the ';' first, then ',' where no ';' is left.
    if (semicolons) {
      const size_t last = line.rfind(';');
      for (size_t i = last + 1; i < line.size(); ++i) separators += line[i] == ',';
    }
    return separators;
  }
  return 0;
}

bool LoadVarsFromCSVfile(TValuesSink& Sink, const std::string& FileName) {
  // The count comes from the first data line alone. Zero, for a missing file or one without data
  // or separators, loads nothing.
  const int n = GetCSVFileNumberOfVariables(FileName, Sink.CommentPrefix());
  if (n == 1) return DoReadTwoColumnCSVFile(Sink, FileName);
  if (n > 1) return DoReadMultiColumnCSVFile(Sink, FileName, n);
  return false;
}

// A header only stores the name and comment; the variable starts at the first data line after it.
// Of several headers in a row the last one counts, and a header without data adds no variable.
bool DoReadTwoColumnCSVFile(TValuesSink& Sink, const std::string& FileName) {
  if (!Exists(FileName)) return false;
  const std::string prefix = Sink.CommentPrefix();
  std::string name, comment;
  bool header = false, haveVariable = false;
  TStaticGraphVar current;
  const auto finish = [&] {
    if (!haveVariable) return;
    current.GraphTarget = true;
    Sink.AddVariable(std::move(current));
    // A moved-from variable has no dependable content, so a fresh one is put in its place for the
    // next block.
    current = TStaticGraphVar{};
    haveVariable = false;
  };
  try {
    TLineFile file(FileName);
    if (!file.Open()) throw TReadFailure{};
    std::string raw;
    while (file.Next(raw)) {
      const std::string_view line = Trim(raw);
      if (!line.empty() && line.front() == 'X') {
        // "X", the abscissa's title and the ordinate's, each ended by the
        // separator (as the writer makes it): the ordinate's title names
        // the block.
        std::vector<std::string_view> fields;
        if (line.size() > 1 && (line[1] == ';' || line[1] == ','))
          SplitCSVFields(line, [&](int, std::string_view f) { fields.push_back(f); });
        // For "X;Time;Force - N;" the third field gives the name "Force" and the comment "N"; the
        // abscissa's title is not used.
        if (fields.size() >= 3) {
          const std::string_view title = Trim(fields[2]);
          const size_t at = title.find(" - ");
          name = std::string(Trim(title.substr(0, at)));
          comment = at == title.npos ? std::string() : std::string(Trim(title.substr(at + 3)));
          header = true;
          continue;
        }
        const size_t dash = line.find(" - ");
        if (dash != line.npos) {
          // Handles the shorter headers: both "X Force - N" and "X;Force - N" give the name
          // "Force" and the comment "N".
          std::string_view n = Trim(line.substr(1, dash - 1));
          if (!n.empty() && (n.front() == ';' || n.front() == ',')) n = Trim(n.substr(1));
          name = std::string(n);
          comment = std::string(Trim(line.substr(dash + 3)));
        } else {
          comment = line.size() > 2 ? std::string(Trim(line.substr(2))) : std::string();
        }
        header = true;
        continue;
      }
      if (line.empty() || (haveVariable && IsComment(line, prefix))) continue;
      // Data before the first header has no variable to go to: skipped.
      if (!header && !haveVariable) continue;
      if (header) {
        // The previous variable goes to the sink before its place is taken by the new one.
        finish();
        current.Name = name.empty() ? FileNameOnly(FileName) : name;
        current.Comment = comment;
        haveVariable = true;
        header = false;
      }
      size_t sep = line.find(';');
      if (sep == line.npos) sep = line.find(',');
      // A data line without a separator fails the read here, unlike in the text reader.
      if (sep == line.npos) throw TReadFailure{};
      std::string_view rest = line.substr(sep + 1);
      if (const size_t comma = rest.find(','); comma != rest.npos) rest = rest.substr(0, comma);
      const float x = Number(line.substr(0, sep)), y = Number(rest);
      current.X.push_back(x);
      current.Y.push_back(y);
    }
    // No header follows the last block, so it has to be closed here.
    finish();
    return true;
  } catch (const TReadFailure&) {
    // The variable being read keeps the points read so far.
    finish();
    ShowReadError(FileName);
    return false;
  }
}

bool DoReadMultiColumnCSVFile(TValuesSink& Sink, const std::string& FileName, int NumberOfVariables) {
  if (!Exists(FileName) || NumberOfVariables <= 0) return false;
  const std::string prefix = Sink.CommentPrefix();
  const size_t columns = size_t(NumberOfVariables) + 1;
  std::vector<TSingleArray> cols(columns);
  std::vector<std::string> names, comments;
  Sink.BeginUpdate();
  bool ok = true;
  // Adds one row, first as zeros, so columns stay equally long when fields are missing. An empty
  // field still fails, because Number refuses it.
  const auto dataLine = [&](std::string_view line) {
    for (auto& c : cols) c.push_back(0.0f);
    // Fields beyond the last column are left out.
    SplitCSVFields(line, [&](int k, std::string_view f) {
      if (size_t(k) < columns) cols[size_t(k)].back() = Number(f);
    });
  };
  // "XForce - N" gives the name "Force" and the comment "N". The result says whether the dash was
  // there; without it the whole text is the name.
  const auto splitNameComment = [](std::string_view f, std::string& n, std::string& c, bool DropX = true) {
    f = Trim(f);
    if (DropX && !f.empty() && f.front() == 'X') f = Trim(f.substr(1));
    const size_t dash = f.find(" - ");
    n = std::string(Trim(f.substr(0, dash)));
    c = dash == f.npos ? std::string() : std::string(Trim(f.substr(dash + 3)));
    return dash != f.npos;
  };
  try {
    TLineFile file(FileName);
    if (!file.Open()) throw TReadFailure{};
    std::string raw;
    while (file.Next(raw)) {
      const std::string_view line = Trim(raw);
      if (line.empty()) continue;
      if (line.front() == 'X') {
        std::vector<std::string_view> fields;
        bool ends = false;
        SplitCSVFields(line, [&](int, std::string_view f) { fields.push_back(f); }, &ends);
        // Sized by the fields found so that the indices below stay in range; the unused tail is
        // cut off afterwards. A later header replaces the names, while its rows go on in the same
        // columns.
        names.assign(fields.size(), {});
        comments.assign(fields.size(), {});
        // "X" directly followed by the separator: the abscissa's name comes
        // from the next field, or the file's name and folder.
        const bool bare = line.size() > 1 && (line[1] == ';' || line[1] == ',');
        // "X", the abscissa's title, then a title per value column (as the
        // writer makes it): the abscissa's title names no variable.
        const bool titled = bare && fields.size() == columns + 1;
        // j0 is the first field still to be read as a title and at the slot it goes to. With two
        // value columns, "X;Time;A;B;" starts at field 2 and slot 0, giving A and B.
        size_t j0 = titled ? 2 : 0;
        if (bare && !titled) {
          // For "X;Force - N;Speed - m/s;" the first title fills slot 0 here and the loop goes on
          // with "Speed" in slot 1.
          if (fields.size() > 1 && splitNameComment(fields[1], names[0], comments[0])) {
            j0 = 2;
          } else {
            names[0] = FileNameOnly(FileName);
            comments[0] = fs::path(FileName).parent_path().string();
            j0 = 1;
          }
        }
        size_t at = bare && !titled ? 1 : 0;
        for (size_t j = j0; j < fields.size(); ++j, ++at) {
          if (at >= names.size()) break;
          std::string n, c;
          // A title of its own field keeps a leading "X".
          splitNameComment(fields[j], n, c, !titled);
          names[at] = n;
          comments[at] = c;
        }
        // Leftover empty entries would pass for names in FinishTable; cutting them lets those
        // columns be named after the file.
        names.resize(std::min(names.size(), std::max<size_t>(at, 1)));
        comments.resize(names.size());
        // Text after the last separator is data.
        if (!ends && !fields.empty() && fields.size() > 1) {
          const std::string_view last = Trim(fields.back());
          double v = 0;
          // The number becomes the abscissa of a new row whose other columns stay 0.
          if (!last.empty() && TryTextToFloat(last, v)) dataLine(last);
        }
        continue;
      }
      if (IsComment(line, prefix)) continue;
      dataLine(line);
    }
  } catch (const TReadFailure&) {
    ok = false;
  }
  return FinishTable(Sink, FileName, ok, cols, names, comments);
}

// ---------------------------------------------------------------- RPC III

bool DoReadRPCFile(TValuesSink& Sink, const std::string& FileName, const TRPCConversionQuestion& Ask) {
  if (!Exists(FileName) || !RPCReaderFactory) return false;
  std::unique_ptr<TRPCReader> reader;
  std::unique_ptr<base::TWaitIndicator> progress;
  try {
    reader = RPCReaderFactory(FileName);
    if (!reader) return false;
    // Conversion stays off while the header is read and is set again from the answer, before
    // ParseAll reads the rest.
    reader->SetSIConversion(false);
    reader->ParseHeader();
    // Real-valued histories come without samples: refused before the
    // question rather than loaded as empty channels.
    if (reader->DataType() == FLOATING_POINT) throw TRPCRefusal("real-valued samples");
    // Without a question the values are loaded in the file's own units. Cancel leaves quietly, OK
    // converts to SI, and any other answer loads unconverted.
    const int answer = Ask ? Ask(*reader) : platform::mrNo;
    if (answer == platform::mrCancel) return false;
    reader->SetSIConversion(answer == platform::mrOk);
    progress = base::CreateProgressWaitForm(Text(915, "Please wait..."), Text(915, "Please wait..."), 100, true);
    base::ShowWaitFormPosition(0, progress.get());
    reader->ParseAll();
    // Parsing takes the first half of the bar; with four channels the loop below then shows 63,
    // 75, 88 and 100.
    base::ShowWaitFormPosition(50, progress.get());
    if (reader->DataType() == FLOATING_POINT) throw TRPCRefusal("real-valued samples");
    const auto& channels = reader->Channels();
    const bool si = reader->SIConversion();
    for (size_t c = 0; c < channels.size(); ++c) {
      const TRPCChannel& ch = channels[c];
      TStaticGraphVar v;
      // A converted channel shows the SI unit with the file's unit in brackets; one without a
      // conversion shows the file's unit alone.
      v.Name = si && ch.FConvSIType != NoConv ? ch.FDescription + ", " + ch.FSIUnit + " (" + ch.FUnitDescription + ")"
                                              : ch.FDescription + ", " + ch.FUnitDescription;
      // Each channel with its own points and time step.
      const size_t n = ch.SIYArray.size();
      v.X.resize(n);
      v.Y.resize(n);
      for (size_t j = 0; j < n; ++j) {
        // Time is counted from zero for each channel: with a step of 0.01, sample 250 stands at
        // 2.5.
        v.X[j] = float(ch.FDelta_t * double(j));
        // The scale and the SI factor are applied in double, and the result is narrowed to float
        // once at the end.
        double y = ch.SIYArray[j] * ch.FScale;
        if (si) y *= ch.FSIMultiplier;
        v.Y[j] = float(y);
      }
      v.GraphTarget = true;
      Sink.AddVariable(std::move(v));
      // The second half of the bar, channel by channel.
      base::ShowWaitFormPosition(int(std::lround(50 + 50.0 * double(c + 1) / double(channels.size()))),
                                 progress.get());
    }
    return true;
  } catch (const TRPCRefusal&) {
    // The wait window is removed before the message is shown. Channels already added to the sink
    // stay there.
    progress.reset();
    base::ShowProgramMessage(Text(1470, "This kind of RPC III file cannot be read."), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    return false;
  } catch (const std::exception&) {
    progress.reset();
    ShowReadError(FileName);
    return false;
  }
}

}  // namespace zq::results
