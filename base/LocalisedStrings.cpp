/*
 * Keeps the numbered texts and the manual chapter tables in memory and looks for an installed PDF
 * viewer. LoadLocalisedStrings drives the start-up: paths first, then the chapter tables, then the
 * string file, whose lines SplitStringFile spreads over gBlocks. LocalisedStrings finds the block
 * of a number with BlockOf and prepares the stored text anew at each lookup. gBlocks and gManuals
 * are shared by the whole program without a lock, so loading or freeing must not run beside a
 * lookup.
 */
#include "base/LocalisedStrings.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

namespace {

struct TBlock {
  int Base;
  int Capacity;  // the numbers Base + 1 .. Base + Capacity
  std::vector<std::string> Items;
};

constexpr int BlockCount = 33;

// The first 20 blocks must stay in this order and size, because BlockOf computes their index
// instead of searching. The upper blocks are searched, so their order is free.
std::array<TBlock, BlockCount> MakeBlocks() {
  std::array<TBlock, BlockCount> b{};
  for (int i = 0; i < 20; ++i) b[size_t(i)] = TBlock{i * 10000, 10000, {}};
  const int upper[13][2] = {{203000, 1000}, {204000, 1000}, {206000, 1000}, {208000, 1000}, {211000, 1000},
                            {212000, 1000}, {213000, 1000}, {215000, 1000}, {218000, 1000}, {219000, 1000},
                            {230000, 10000}, {240000, 10000}, {250000, 10000}};
  for (int i = 0; i < 13; ++i) b[size_t(20 + i)] = TBlock{upper[i][0], upper[i][1], {}};
  return b;
}

std::array<TBlock, BlockCount> gBlocks = MakeBlocks();

// The block that serves N, or -1.
int BlockOf(int N) {
  if (N < 1) return -1;
  // Numbers start at 1, hence the N - 1: 10000 gives block 0, 10001 block 1 and 200000 block 19.
  if (N <= 200000) return (N - 1) / 10000;
  for (int i = 20; i < BlockCount; ++i) {
    const TBlock& b = gBlocks[size_t(i)];
    if (N > b.Base && N <= b.Base + b.Capacity) return i;
  }
  return -1;
}

// N of an entry line "N=text": a decimal integer of at least 1 before the
// first '=', blanks around it allowed; 0 otherwise.
int EntryNumber(std::string_view Line, size_t& Eq) {
  Eq = Line.find('=');
  if (Eq == std::string_view::npos) return 0;
  std::string key = Trim(Line.substr(0, Eq));
  // At most nine digits, so that the sum below stays within an int (999999999 at most).
  if (key.empty() || key.size() > 9) return 0;
  int n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::map<int, std::unique_ptr<TManualChapterIndex>> gManuals;

void ClearBlocks() {
  for (TBlock& b : gBlocks) {
    // clear alone keeps the memory of the vector; the next line asks for its release.
    b.Items.clear();
    b.Items.shrink_to_fit();
  }
}

}  // namespace

std::string PrepareLocalisedText(std::string_view Stored) {
  std::string s(Stored);
  if (s.empty()) return s;
  // The two quotes are removed independently and need not pair up. A text that is a single quote
  // is empty after this step, which is why the next line tests for empty before it looks at the
  // last character.
  if (s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return StringReplaceAll(s, "\\n", "\r\n");
}

std::string LocalisedStrings(int N) {
  int b = BlockOf(N);
  if (b < 0) return {};
  const TBlock& block = gBlocks[size_t(b)];
  // The first number of a block has index 0: 10001 in the block with Base 10000 gives 10001 -
  // 10000 - 1 = 0. A block is sized by its loaded entries and not by its Capacity, so the index
  // has to be checked against the size.
  size_t index = size_t(N - block.Base - 1);
  if (index >= block.Items.size()) return {};
  return PrepareLocalisedText(block.Items[index]);
}

// With no texts loaded, text 1 is empty and the answer is true.
bool IsRussianInterface() { return LowerCase(LocalisedStrings(1)) != "distance"; }

int SplitStringFile(TStringList& Lines) {
  int counts[BlockCount] = {};
  int highest[BlockCount] = {};
  // Runs from the end so that a deletion does not shift the lines still to be visited.
  for (int i = Lines.Count() - 1; i >= 0; --i) {
    std::string t = Trim(Lines[i]);
    if (t.empty() || t[0] == '$') {
      Lines.Delete(i);
      continue;
    }
    size_t eq;
    int n = EntryNumber(Lines[i], eq);
    int b = BlockOf(n);
    // A line without a usable number stays in Lines but takes no slot; the second pass skips it by
    // the same test.
    if (b < 0) continue;
    ++counts[b];
    // The highest offset decides the size, so that gaps get empty slots: entries 5 and 7 alone
    // give seven slots. The count exceeds it only when numbers repeat.
    int offset = n - gBlocks[size_t(b)].Base;
    if (offset > highest[b]) highest[b] = offset;
  }
  for (int b = 0; b < BlockCount; ++b) {
    // Assigns to all blocks, also those without an entry, so no text of an earlier file survives.
    gBlocks[size_t(b)].Items.assign(size_t(std::max(counts[b], highest[b])), std::string());
  }
  int entries = 0;
  for (int i = 0; i < Lines.Count(); ++i) {
    size_t eq;
    const std::string& line = Lines[i];
    int n = EntryNumber(line, eq);
    int b = BlockOf(n);
    if (b < 0) continue;
    // Everything after the first '=' is kept as it stands, quotes, blanks and further '='
    // included. When a number repeats, the last line wins, though the count below rises for each
    // of them.
    gBlocks[size_t(b)].Items[size_t(n - gBlocks[size_t(b)].Base - 1)] = line.substr(eq + 1);
    ++entries;
  }
  return entries;
}

bool LoadLocalisedStringsFile(const std::string& FileName) {
  platform::SetRussianInterfaceHook(&IsRussianInterface);
  // Cleared before reading, so that a file that raises does not leave the previous texts in use.
  ClearBlocks();
  TStringList lines;
  lines.LoadFromFile(FileName);  // raises EInOutError when it cannot be read
  return SplitStringFile(lines) > 0;
}

void LoadLocalisedStrings() {
  // The dialogs' own texts follow the string file's language; the reports
  // of the start-up wait until the file has given it.
  platform::SetRussianInterfaceHook(&IsRussianInterface);
  TProgramMessageHold hold;
  // Must come before the two loads below, which build their file names from DataDirectory and
  // LibraryDirectory.
  if (!ProgramPathsInitialised()) InitProgramPaths();
  LoadManualChapterIndexes();
  std::string folder = IncludeTrailingPathDelimiter(LibraryDirectory);
  std::string file = folder + "zq.rsc";
  ClearBlocks();
  if (!FileExists(file)) {
    // The final false keeps an unattended run going: the report is logged but not raised as an
    // exception.
    ShowProgramMessage("Resource file " + folder + "zq.rsc not found! Program is installed or configured incorrectly!",
                       mtError, {mbOK}, 0, false);
    return;
  }
  std::string problem;
  try {
    if (!LoadLocalisedStringsFile(file)) problem = " holds no texts";
  } catch (const Exception& e) {
    ClearBlocks();
    problem = " cannot be read (" + e.Message() + ")";
  }
  if (!problem.empty())
    ShowProgramMessage("Resource file " + file + problem + "! Program is installed or configured incorrectly!", mtError,
                       {mbOK}, 0, false);
}

// The hook goes first: once the blocks are empty IsRussianInterface answers true whatever the
// language was.
void FreeLocalisedStrings() {
  platform::SetRussianInterfaceHook(nullptr);
  ClearBlocks();
  gManuals.clear();
}

// --- Manual chapter tables ---------------------------------------------------

std::string ManualChapterFileName(int Module) {
  // The number in the file name is not always the module number: modules 16, 17 and 20 have files
  // 26, 29 and 31.
  switch (Module) {
    case 3: return "03_ZQ_Input";
    case 4: return "04_ZQ_Simulation";
    case 6: return "06_ZQ_Experiments";
    case 8: return "08_ZQ_Railway";
    case 11: return "11_ZQ_FEM";
    case 12: return "12_ZQ_Road";
    case 13: return "13_ZQ_Durability";
    case 15: return "15_ZQ_Trains";
    case 16: return "26_ZQ_Monorail";
    case 17: return "29_ZQ_Maglev";
    case 18: return "18_ZQ_Tracked";
    case 19: return "19_ZQ_CoSimulation";
    case 20: return "31_ZQ_Pneumatics";
    default: return {};
  }
}

// Strips the numbering from the front and the page from the back. "2.1. Input data 2-15" loses
// "2.1. ", then gives up "2-15" at its end; the part after the hyphen makes Page 15, and Title is
// "Input data " with its trailing blank.
void ParseManualChapterLine(std::string_view Line, std::string& Title, int32_t& Page) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t start = 0;
  while (start < Line.size() &&
         (Line[start] == '\t' || Line[start] == ' ' || Line[start] == '.' || isDigit(Line[start])))
    ++start;
  std::string rest(Line.substr(start));
  size_t end = rest.size();
  while (end > 0 && (isDigit(rest[end - 1]) || rest[end - 1] == '-')) --end;
  std::string page = rest.substr(end);
  rest.resize(end);
  size_t dash = page.find('-');
  if (dash != std::string::npos) page = page.substr(dash + 1);
  Page = 0;
  int32_t v;
  // Page stays 0 when nothing is left, when a second hyphen remains ("2-1-5" leaves "1-5") or when
  // the number does not convert.
  if (!page.empty() && page.find_first_not_of("0123456789") == std::string::npos && TryStrToInt(page, v)) Page = v;
  Title = rest;
}

void LoadManualChapterIndex(int Module) {
  // Erased first, so that a failed reload leaves the table absent instead of outdated.
  gManuals.erase(Module);
  std::string base = ManualChapterFileName(Module);
  if (base.empty()) return;
  std::string folder = IncludeTrailingPathDelimiter(DataDirectory) + "manual/";
  std::string file = folder + base + ".ctt";
  if (!FileExists(file)) return;
  auto index = std::make_unique<TManualChapterIndex>();
  try {
    index->Titles.LoadFromFile(file);
  } catch (const Exception&) {
    return;  // an unreadable contents file counts as absent
  }
  // Counted before the PDF path is added, so that the loop parses contents lines alone. Three
  // lines give four titles and four pages, and the page of the path keeps its 0.
  int lines = index->Titles.Count();
  index->Titles.Add("\"" + folder + base + ".pdf\"");
  index->Pages.assign(size_t(lines + 1), 0);
  for (int i = 0; i < lines; ++i) {
    std::string title;
    ParseManualChapterLine(index->Titles[i], title, index->Pages[size_t(i)]);
    index->Titles[i] = title;
  }
  gManuals[Module] = std::move(index);
}

void LoadManualChapterIndexes() {
  for (int module : {3, 4, 8, 18, 12, 11, 13, 6, 19, 15, 16, 17, 20}) LoadManualChapterIndex(module);
}

// The pointer belongs to gManuals and dies when the module is loaded again or FreeLocalisedStrings
// runs.
const TManualChapterIndex* ManualChapterIndex(int Module) {
  auto it = gManuals.find(Module);
  return it == gManuals.end() ? nullptr : it->second.get();
}

// --- PDF readers ---------------------------------------------------------------

namespace {

// The value Name of Key, or empty when the key or a text value is missing.
std::string ReadKeyString(platform::TRegistry& Reg, const std::string& Key, const std::string& Name) {
  std::string value;
  if (Reg.OpenKeyReadOnly(Key)) {
    try {
      value = Reg.ReadString(Name);
    } catch (const Exception&) {
    }
  }
  // Reached also after a read that raised, so that no key stays open for the next lookup.
  Reg.CloseKey();
  return value;
}

// "Path" of the first existing key "<Base>\<v>.0\Installer", v = 6..15.
bool VersionedInstallerPath(platform::TRegistry& Reg, const std::string& Base, std::string& Path) {
  // The lowest version with a key ends the search, even if its Path turns out empty.
  for (int v = 6; v <= 15; ++v) {
    std::string key = Base + "\\" + std::to_string(v) + ".0\\Installer";
    if (Reg.KeyExists(key)) {
      Path = ReadKeyString(Reg, key, "Path");
      return true;
    }
  }
  return false;
}

}  // namespace

// Takes the first of four registry branches that exists and does not go on to the next when that
// one yields no path. The registered Path must end in a separator, since the program's relative
// path is appended directly.
std::string FindAcrobatReader() {
  platform::TRegistry reg(platform::KEY_READ | platform::KEY_WOW64_64KEY);
  reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  std::string path, result;
  auto acrobat = [&](const std::string& base) {
    VersionedInstallerPath(reg, base, path);
    if (!path.empty()) result = path + "Acrobat/Acrobat.exe";
  };
  auto reader = [&](const std::string& base, bool dc) {
    VersionedInstallerPath(reg, base, path);
    // The DC key is tried when no numbered version gave a path.
    if (path.empty() && dc && reg.KeyExists(base + "\\DC\\Installer")) path = ReadKeyString(reg, base + "\\DC\\Installer", "Path");
    if (!path.empty()) result = path + "Reader/AcroRd32.exe";
  };
  if (reg.KeyExists("\\Software\\Adobe\\Adobe Acrobat"))
    acrobat("\\Software\\Adobe\\Adobe Acrobat");
  else if (reg.KeyExists("\\Software\\Adobe\\Acrobat Reader"))
    reader("\\Software\\Adobe\\Acrobat Reader", true);
  else if (reg.KeyExists("\\Software\\Wow6432Node\\Adobe\\Adobe Acrobat"))
    acrobat("\\Software\\Wow6432Node\\Adobe\\Adobe Acrobat");
  else if (reg.KeyExists("\\Software\\Wow6432Node\\Adobe\\Acrobat Reader"))
    reader("\\Software\\Wow6432Node\\Adobe\\Acrobat Reader", false);
  // A registry entry can outlive the program, so the file itself must exist.
  if (result.empty() || !FileExists(result)) return {};
  return result;
}

std::string FindFoxitReader() {
  platform::TRegistry reg(platform::KEY_READ | platform::KEY_WOW64_32KEY);
  reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  std::string folder, program;
  const std::string reader = "\\Software\\Foxit Software\\Foxit Reader";
  const std::string shell = "\\Software\\Foxit Software\\Foxit Update\\Foxit Reader\\ShellExtensions";
  const std::string phantom = "\\Software\\Foxit Software\\Foxit PhantomPDF";
  if (reg.KeyExists(reader)) {
    folder = ReadKeyString(reg, reader, "InstallPath");
    // Without InstallPath the folder comes from the shell extension key, and the default program
    // name is used.
    if (!folder.empty())
      program = ReadKeyString(reg, reader, "InstallAppName");
    else if (reg.KeyExists(shell))
      folder = ReadKeyString(reg, shell, "SetupPath");
    if (program.empty()) program = "Foxit Reader.exe";
  }
  // Runs also when the reader key exists but gave no folder; program is then overwritten, so the
  // reader's default name does not carry over.
  if (folder.empty() && reg.KeyExists(phantom)) {
    folder = ReadKeyString(reg, phantom, "InstallPath");
    program = ReadKeyString(reg, phantom, "InstallAppName");
    if (program.empty()) program = "Foxit PhantomPDF.exe";
  }
  if (folder.empty()) return {};
  std::string result = IncludeTrailingPathDelimiter(folder) + program;
  return FileExists(result) ? result : std::string();
}

std::string FindPdfReaderOnPath() {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::vector<std::string> dirs = SplitString(path, ':');
  // The order of programs outranks the order of folders: evince in the last folder is preferred to
  // mupdf in the first.
  for (const char* program : {"xdg-open", "evince", "okular", "atril", "qpdfview", "zathura", "mupdf"}) {
    for (const std::string& d : dirs) {
      // An empty PATH element stands for the current folder and is not searched.
      if (d.empty()) continue;
      std::string candidate = IncludeTrailingPathDelimiter(d) + program;
      if (FileExists(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

}  // namespace zq::base
