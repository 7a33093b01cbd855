#pragma once
// Every user-visible text of the program, taken by number from the
// localised string file zq.rsc in the library folder.
//
// Numbers 1 to 200000 are served in 20 blocks of 10000, and thirteen more
// blocks serve 203001-204000, 204001-205000, 206001-207000, 208001-209000,
// 211001-212000, 212001-213000, 213001-214000, 215001-216000,
// 218001-219000, 219001-220000, 230001-240000, 240001-250000 and
// 250001-260000. The blocks are filled at start-up and only read afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/StringList.h"

namespace zq::base {

// The text of entry N, prepared; empty when N is below 1, outside every
// block, has no entry, or the file was not loaded.
std::string LocalisedStrings(int N);

// Removes one leading and one trailing double quote and turns each "\n"
// (the two characters) into CR LF.
std::string PrepareLocalisedText(std::string_view Stored);

// True unless text 1, in lower case, is exactly "distance". Loading texts
// makes it the language of the dialogs' own captions and buttons
// (platform::SetRussianInterfaceHook); FreeLocalisedStrings removes it.
bool IsRussianInterface();

// Start-up: runs InitProgramPaths when the paths are not set yet, loads the
// manual chapter tables and the string file of LibraryDirectory. A missing,
// unreadable or empty string file is reported; every lookup then gives an
// empty text. Reports made meanwhile are held until the file is loaded, so
// that they are shown in its language.
void LoadLocalisedStrings();
// Loads the given string file in place of the current texts; false (and
// no texts) when it cannot be read.
bool LoadLocalisedStringsFile(const std::string& FileName);
// Distributes the lines of a string file into the blocks (the lines that
// are blank or comments are deleted from Lines). Returns the number of
// entries kept.
int SplitStringFile(TStringList& Lines);
// Unload: frees the blocks and the manual chapter tables.
void FreeLocalisedStrings();

// --- Manual chapter tables ---------------------------------------------------

// The chapter titles of a module's user manual with their page numbers; the
// last line is the quoted path of the manual's PDF file (page 0).
struct TManualChapterIndex {
  TStringList Titles;
  std::vector<int32_t> Pages;
};

// The base name of a module's contents file ("03_ZQ_Input"), empty for a
// module without a manual.
std::string ManualChapterFileName(int Module);
// Loads the module's table from "<DataDirectory>/manual/<base name>.ctt";
// the table is absent when the file does not exist.
void LoadManualChapterIndex(int Module);
// Modules 3, 4, 8, 18, 12, 11, 13, 6, 19, 15, 16, 17, 20, in this order.
void LoadManualChapterIndexes();
// The module's table, or null when it is absent.
const TManualChapterIndex* ManualChapterIndex(int Module);
// Parses one contents line: the title (chapter numbering removed) and the
// page (0 when the line gives none).
void ParseManualChapterLine(std::string_view Line, std::string& Title, int32_t& Page);

// --- PDF readers ---------------------------------------------------------------

// An Acrobat or Acrobat Reader executable registered in the machine
// registry (64-bit view), or empty.
std::string FindAcrobatReader();
// A Foxit Reader or PhantomPDF executable registered in the machine
// registry (32-bit view), or empty.
std::string FindFoxitReader();
// A PDF viewer on the PATH: the desktop's opener (xdg-open) first, then the
// common viewers; empty when none is found.
std::string FindPdfReaderOnPath();

}  // namespace zq::base
