// The model protocol as RTF (its blocks, the escaping of every inserted
// text, what unrtf reads from it) and the protocol page: errors before
// warnings, the empty list, and where a line leads.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ModelProtocol.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/VarForm.h"
#include "shell/editor/ProtocolForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

// These tests check the model protocol from its text up to its page. They compare the RTF writers'
// output with exact strings, pass a finished protocol through unrtf to see what a reader gets,
// then drive the form that lists findings, first alone and then inside the wizard. Expected
// captions come from the same numbered string tables as the product, so the checks follow the text
// numbers and not the wording.
class ModelProtocol : public zq::testing::ShellTest {};

std::string Text(int N) { return base::LocalisedStrings(N); }

// Splits at CR LF pairs only. A final pair adds no empty entry, so "a\r\nb\r\n" gives "a" and "b",
// and back() is the last line with text.
std::vector<std::string> Lines(const std::string& S) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = S.find("\r\n", start)) != std::string::npos; start = at + 2) lines.push_back(S.substr(start, at - start));
  if (start < S.size()) lines.push_back(S.substr(start));
  return lines;
}

// The text lines unrtf reads from an RTF file: its HTML output without
// tags, entities decoded (numeric ones to UTF-8), one line per break.
std::vector<std::string> ReadWithUnrtf(const std::string& Rtf, const std::string& Folder) {
  const std::string file = Folder + "/protocol.rtf";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before unrtf opens it. Each call overwrites the file of the one before.
  std::ofstream(file, std::ios::binary) << Rtf;
  std::string html;
  // If the pipe cannot be opened, html stays empty and the result has no lines, so the caller's
  // expectations fail.
  if (FILE* p = ::popen(("unrtf --html '" + file + "' 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) html.append(buf.data(), n);
    ::pclose(p);
  }
  const size_t body = html.find("<body>");
  if (body != std::string::npos) html = html.substr(body);
  // Raw newlines mean nothing in HTML and must go before the next step, which turns each <br> into
  // the only newlines left to split at.
  html.erase(std::remove(html.begin(), html.end(), '\n'), html.end());
  html = std::regex_replace(html, std::regex("<br>"), "\n");
  // Tags are removed while entities are still encoded. Decoded first, the "<" from "&lt;" would
  // look like the start of a tag and swallow the text up to the next ">".
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  html = std::regex_replace(html, std::regex("&nbsp;"), " ");
  std::string text;
  for (size_t i = 0; i < html.size();) {
    std::smatch m;
    // A window of 12 characters keeps the anchored search short and still holds "&#", nine digits
    // and ";".
    const std::string rest = html.substr(i, 12);
    if (std::regex_search(rest, m, std::regex("^&#([0-9]+);"))) {
      AppendUtf8(text, char32_t(std::stoul(m[1].str())));
      i += size_t(m.length(0));
    } else if (html.compare(i, 5, "&amp;") == 0) {
      text += '&';
      i += 5;
    } else if (html.compare(i, 4, "&lt;") == 0) {
      text += '<';
      i += 4;
    } else if (html.compare(i, 4, "&gt;") == 0) {
      text += '>';
      i += 4;
    } else {
      // Every other byte is copied as it stands, including UTF-8 bytes and entities not handled
      // above.
      text += html[i++];
    }
  }
  std::vector<std::string> lines;
  size_t start = 0;
  // Only text ended by a break becomes a line; what follows the last break is dropped.
  for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(Trim(text.substr(start, at - start)));
  return lines;
}

TEST_F(ModelProtocol, EveryInsertedTextEscapesBackslashesBracesAndNonAsciiCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text", "plain text"},
      {"C:\\Models\\A", "C:\\\\Models\\\\A"},
      {"Crane {A}", "Crane \\{A\\}"},
      {"Ж", "{\\u1046?}"},
      {"€5", "{\\u8364?}5"},
      {"/Модели/", "/{\\u1052?\\u1086?\\u1076?\\u1077?\\u1083?\\u1080?}/"},
      // Beyond 32767 the number is negative; beyond the basic plane a pair.
      {"가", "{\\u-21504?}"},
      {"\xF0\x9F\x98\x80", "{\\u-10179?\\u-8704?}"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfEscape(c.in), c.out) << c.in;
}

// Fixes the exact entries the writers append. The colour table starts with an empty default entry,
// so \cf1 is the red of titles and sections and \cf2 the blue of line captions. The 1400 gives a
// hanging indent with a tab stop at the same place, so wrapped values line up under the value. The
// outer "{\rtf1" group is still open after these calls.
TEST_F(ModelProtocol, TheHeaderAndTheBlocksAreWrittenAsTheyStand) {
  TStringList l;
  AddProtocolHeader(l);
  AddProtocolTitle(l, "T");
  AddProtocolSection(l, "L", "R", 1400);
  AddProtocolLine(l, "C", "V");
  AddProtocolParagraph(l);
  const std::vector<std::string> expected = {
      "{\\rtf1\\ansi \\deff0", "{\\fonttbl", "{\\f0\\fswiss Times;}}", "{\\colortbl;", "\\red255\\green0\\blue0;",
      "\\red0\\green0\\blue155;}", "\\fs18", "{\\par\\fs20\\cf1\\b  T\\b0\\par}\\pard", "\\par",
      "\\li1400\\fi-1400\\tx1400", "{\\brdrb{\\b\\cf1  L\\tab  R}\\par}\\pard", "\\li1400\\fi-1400\\tx1400",
      "{\\cf2\\b  C}\\tab  V\\par", "\\par"};
  // Fatal on purpose: with more entries than expected, the loop below would index past the end of
  // the vector.
  ASSERT_EQ(l.Count(), int(expected.size()));
  for (int i = 0; i < l.Count(); ++i) EXPECT_EQ(l[i], expected[size_t(i)]) << i;
}

TEST_F(ModelProtocol, AModelNamedWithBracesInACyrillicFolderReadsBackWithUnrtf) {
  // Without the program ReadWithUnrtf would return no lines and each later check would fail with
  // no hint of the cause.
  ASSERT_EQ(std::system("command -v unrtf >/dev/null"), 0) << "unrtf is installed by tools/deps.sh";
  model::TZQMBSObject m;
  m.SetName("Crane {A}");
  const std::string folder = "/data/Модели/Краны";
  m.SetPath(folder);
  m.fEquationGenerationMethod = 1;
  const std::string rtf = ModelProtocolRtf(m, 2, 1);
  // Nothing but ASCII goes into the file.
  for (unsigned char c : rtf) ASSERT_LT(c, 0x80);
  const std::vector<std::string> lines = Lines(rtf);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "{\\rtf1\\ansi \\deff0");
  EXPECT_EQ(lines[6], "\\fs18");
  // The caption is compared unescaped, which holds only while text 588 has no character that
  // RtfEscape changes.
  EXPECT_EQ(lines[7], "{\\par\\fs20\\cf1\\b  " + Text(588) + "\\b0\\par}\\pard");
  // Closes the group opened by the header's first line.
  EXPECT_EQ(lines.back(), "}");
  EXPECT_NE(rtf.find("{\\cf2\\b  " + Text(591) + "}\\tab  Crane \\{A\\}\\par"), std::string::npos);

  const std::vector<std::string> read = ReadWithUnrtf(rtf, Home.Dir);
  // Looks for a line that starts with the caption and whose trimmed rest equals the value, so the
  // width of the gap left by the tab does not matter. It searches the first protocol only.
  auto has = [&](const std::string& Caption, const std::string& Value) {
    const std::string line = Caption + std::string(" ");
    for (const std::string& l : read)
      if (l.rfind(Caption, 0) == 0 && Trim(l.substr(Caption.size())) == Value) return true;
    return false;
  };
  EXPECT_TRUE(has(Text(589), Text(590)));
  EXPECT_TRUE(has(Text(591), "Crane {A}"));
  EXPECT_TRUE(has(Text(598), Text(668)));
  EXPECT_TRUE(has(Text(592), folder));
  EXPECT_TRUE(has(Text(597), Text(681)));
  EXPECT_TRUE(has(Text(594), "NONE"));
  // The 2 and 1 are the counts handed to ModelProtocolRtf, errors first.
  EXPECT_TRUE(has(Text(593), Text(599) + "2; " + Text(600) + "1"));
  EXPECT_TRUE(has(Text(595), Text(571)));
  // Numeric equations need no library: it counts as there.
  EXPECT_TRUE(has(Text(596), "OK"));
  // The direct method reads as text 601.
  m.fEquationGenerationMethod = 0;
  // A second reading with its own search, since the helper above is bound to the first one.
  const std::vector<std::string> direct = ReadWithUnrtf(ModelProtocolRtf(m, 0, 0), Home.Dir);
  EXPECT_NE(std::find_if(direct.begin(), direct.end(),
                         [](const std::string& l) {
                           return l.rfind(Text(595), 0) == 0 && Trim(l.substr(Text(595).size())) == Text(601);
                         }),
            direct.end());
  // On a mismatch, prints every line that was read, in brackets so that stray spaces show.
  if (!has(Text(592), folder))
    for (const std::string& l : read) ADD_FAILURE() << "[" << l << "]";
}

TEST_F(ModelProtocol, AWindowsFolderDoublesItsBackslashesAndAnUnknownMethodHasNoLine) {
  model::TZQMBSObject m;
  m.SetName("A");
  m.SetPath("C:\\Models\\A");
  // The test above covers methods 0 and 1; with 7 even the caption is left out, while the counts
  // line is still written.
  m.fEquationGenerationMethod = 7;
  const std::string rtf = ModelProtocolRtf(m, 0, 0);
  EXPECT_NE(rtf.find("}\\tab  C:\\\\Models\\\\A\\par"), std::string::npos);
  EXPECT_EQ(rtf.find(Text(595)), std::string::npos);
  EXPECT_NE(rtf.find(Text(599) + "0; " + Text(600) + "0"), std::string::npos);
}

// Findings are sorted by their label: the four entries give three rows, as the note with neither
// label is left out. The order within the errors is kept.
TEST_F(ModelProtocol, ErrorsComeFirstAndTheCountsStartAgainWithEachList) {
  TProtocolForm form(nullptr);
  TStringList list;
  const std::string e = base::LocalisedLabel(272), w = base::LocalisedLabel(271);
  list.Add(w + ": late warning");
  list.Add(e + ": first error");
  list.Add("a note that is neither");
  list.Add(e + ": second error");
  // The second pass gives the same list again; counts or rows that carried over would show as 4
  // errors or 6 rows.
  for (int pass = 0; pass < 2; ++pass) {
    form.SetErrorList(&list);
    EXPECT_EQ(form.NErrors, 2);
    EXPECT_EQ(form.NWarning, 1);
    ASSERT_EQ(form.dgErrors->RowCount(), 3);
    EXPECT_EQ(form.dgErrors->Cells(0, 0), e + ": first error");
    EXPECT_EQ(form.dgErrors->Cells(0, 1), e + ": second error");
    EXPECT_EQ(form.dgErrors->Cells(0, 2), w + ": late warning");
  }
  EXPECT_TRUE(form.Splitter->Visible());
  EXPECT_FALSE(form.RichEdit->Visible());
  // A null list hides the grid and clears the counts, unlike the empty list in the next test,
  // which gives one row.
  form.SetErrorList(nullptr);
  EXPECT_FALSE(form.dgErrors->Visible());
  EXPECT_EQ(form.NErrors + form.NWarning, 0);
}

// The row with text 564 is a placeholder and not a finding, so the counts in the RTF stay at zero.
TEST_F(ModelProtocol, AModelWithoutFindingsShowsOneRowWithText564AndZeroCounts) {
  model::TZQMBSObject m;
  m.SetName("Quiet");
  TProtocolForm form(nullptr);
  TStringList none;
  BuildModelProtocol(m, form, &none);
  ASSERT_EQ(form.dgErrors->RowCount(), 1);
  EXPECT_EQ(form.dgErrors->Cells(0, 0), Text(564));
  EXPECT_EQ(form.RowText(0), Text(564));
  EXPECT_NE(form.RichEdit->Rtf().find(Text(599) + "0; " + Text(600) + "0"), std::string::npos);
  ui::testing::RenderToPng(form, "protocol_page_empty");
}

TEST_F(ModelProtocol, ThePageChecksTheModelOncePerVisit) {
  TZQWizardForm w(nullptr);
  model::TZQMBSObject m;
  m.SetName("Empty");
  w.SetWizardProject(&m);
  w.SetWActiveTab(zkProtocol);
  // The slot of a tab holds its page; the cast gives null if the slot is empty or holds another
  // kind of form.
  auto* form = dynamic_cast<TProtocolForm*>(w.DataFormSet[zkProtocol]);
  ASSERT_NE(form, nullptr);
  // A model without bodies: one error, listed with its count in the RTF.
  ASSERT_EQ(w.Errors.Count(), 1);
  EXPECT_EQ(form->NErrors, 1);
  EXPECT_EQ(form->dgErrors->Cells(0, 0), w.Errors[0]);
  EXPECT_NE(form->RichEdit->Rtf().find(Text(599) + "1; " + Text(600) + "0"), std::string::npos);
  // The same tab again checks nothing.
  w.Errors.Add("kept");
  // The added entry is a marker: a new check would bring the count back to 1, so 2 shows that none
  // ran.
  w.SetWActiveTab(zkProtocol);
  EXPECT_EQ(w.Errors.Count(), 2);
  // Another visit checks again.
  w.SetWActiveTab(0);
  w.SetWActiveTab(zkProtocol);
  // The marker is gone, so a new visit refills the list instead of adding to it.
  EXPECT_EQ(w.Errors.Count(), 1);
  // The model is declared after the wizard and is destroyed first, so it is detached while both
  // still exist.
  w.SetWizardProject(nullptr);
}

// Each entry carries its element as the list object, and GoToRow follows that pointer. A null or a
// sensor of another model leaves the page open; otherwise the page is closed and its slot emptied,
// so the form must be fetched again before further use.
TEST_F(ModelProtocol, ALineLeadsToItsElementAndClosesThePageUnlessItHasNoneOrIsAForeignSensor) {
  TZQWizardForm w(nullptr);
  model::TZQMBSObject m, other;
  m.SetName("Crane");
  model::TBody* arm = m.AddBody("Arm");
  auto* own = new model::TSensor(&m);
  own->SetName("Own");
  m.Sensors.Add(own);
  auto* foreign = new model::TSensor(&other);
  other.Sensors.Add(foreign);
  w.SetWizardProject(&m);
  w.SetWActiveTab(zkProtocol);
  auto* form = dynamic_cast<TProtocolForm*>(w.DataFormSet[zkProtocol]);
  ASSERT_NE(form, nullptr);
  const std::string e = base::LocalisedLabel(272), warn = base::LocalisedLabel(271);
  TStringList list;
  list.AddObject(e + ": no element", nullptr);
  list.AddObject(e + ": a sensor of another model", foreign);
  list.AddObject(e + ": the arm", arm);
  list.AddObject(warn + ": the model", &m);
  // Replaces the findings the page got from its own check on opening. The three errors take rows 0
  // to 2 and the warning row 3.
  form->SetErrorList(&list);
  w.SetBounds(0, 0, 900, 500);
  w.DockPanelR->SetWidth(420);
  ui::testing::RenderToPng(w, "protocol_page_errors_and_warnings");
  form->GoToRow(0);
  form->GoToRow(1);
  EXPECT_EQ(w.DataFormSet[zkProtocol], form) << "neither row leads anywhere";
  EXPECT_EQ(form->PanelData->Parent(), w.PanelForData);
  form->GoToRow(2);
  EXPECT_EQ(m.ActiveElement(), arm);
  EXPECT_EQ(w.DataFormSet[zkProtocol], nullptr) << "the next visit builds a new page";
  ui::testing::Settle();
  // A new page on the next visit; the model's line leads to the object page.
  w.SetWActiveTab(zkProtocol);
  form = dynamic_cast<TProtocolForm*>(w.DataFormSet[zkProtocol]);
  ASSERT_NE(form, nullptr);
  form->SetErrorList(&list);
  form->GoToRow(3);
  EXPECT_EQ(w.WActiveTab(), 0);
  ui::testing::Settle();
  // The model's own sensor and a variable are shown on the object page.
  auto* speed = new model::TZQVariable(&m);
  speed->SetName("Speed");
  m.VarList.Add(speed);
  // Both new errors sort before the warning, which moves from row 3 to row 5.
  list.AddObject(e + ": the sensor", own);
  list.AddObject(e + ": the variable", speed);
  // Errors come first: the two new lines are rows 3 and 4.
  for (int row : {3, 4}) {
    w.SetWActiveTab(zkProtocol);
    form = dynamic_cast<TProtocolForm*>(w.DataFormSet[zkProtocol]);
    ASSERT_NE(form, nullptr);
    // The reopened page is a new one, so the prepared list has to be set again before its rows can
    // be used.
    form->SetErrorList(&list);
    form->GoToRow(row);
    ui::testing::Settle();
    auto* page = dynamic_cast<TObjParamForm*>(w.DataFormSet[0]);
    ASSERT_NE(page, nullptr);
    if (row == 3) {
      EXPECT_EQ(page->PageControl1->ActivePage(), page->tsSensors);
      EXPECT_EQ(page->cPoint(), own);
    } else {
      EXPECT_EQ(page->PageControl1->ActivePage(), page->tsVariables);
      EXPECT_EQ(page->VarForm->sgVariables->Row(), 1);
    }
  }
  w.SetWizardProject(nullptr);
}

}  // namespace
