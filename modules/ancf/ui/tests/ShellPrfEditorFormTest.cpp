// The shell-profile editor: the cell texts and formats, typed numbers (411
// for a text that is no number, no flag for a value equal within 1e-12),
// adding, inserting (also before the first point) and deleting several
// points, "Назначить всем" (only the ticked values change, and the flags
// tell the caller what to rebuild), "Применить" and "Отменить", ".srp"
// files (byte for byte; a file that does not read leaves the table as it
// was; a cancelled dialog does nothing) and the outline window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "graphs/variables/VarGraphs.h"
#include "modules/ancf/params/ShellProfile.h"
#include "modules/ancf/ui/OrthoPlateParamForm.h"
#include "modules/ancf/ui/ShellPrfEditorForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::ancf;
namespace fs = std::filesystem;

namespace {

// Points at (i*0.1, 0.2 + i*0.05) with thickness 0.01*(i + 1) and density
// 1000 + i.
std::unique_ptr<TShellProfile> Profile(int Count) {
  // Builds the caller's profile for the tests. For example, Profile(4) gives x 0, 0.1, 0.2, 0.3, y
  // 0.2 to 0.35, thickness 0.01 to 0.04 and density 1000 to 1003, and the expected numbers below
  // are worked out from these.
  auto p = std::make_unique<TShellProfile>(nullptr);
  for (int i = 0; i < Count; ++i) {
    // The first node is a line and the later ones are splines. The two classes differ, so one
    // branch is cast to the base for the conditional to have a single type.
    curves::TCurve* node = i == 0 ? static_cast<curves::TCurve*>(new curves::TLine(i * 0.1, 0.2 + i * 0.05))
                                  : new curves::TSpline2(i * 0.1, 0.2 + i * 0.05);
    // The same node goes into the outline and into the point, so both lists have one entry for
    // each point. The deletion test counts both.
    p->SRProfile().Add(node);
    TShellPoint* pt = p->AddPoint(node);
    pt->h = 0.01 * (i + 1);
    pt->Density = 1000 + i;
  }
  return p;
}

// Joins the element's saved lines with CR LF, the line ends of an ".srp" file, so that the result
// can be compared byte for byte with what ReadAll returns.
std::string Saved(base::TReadWriteElement& E) {
  TStringList lines;
  E.Save(lines);
  std::string s;
  for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\r\n";
  return s;
}

// Reads in binary mode so that CR LF is not translated. A file that does not open gives an empty
// string.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The process id in the name keeps test processes that run at the same time apart. The destructor
// removes the folder even when an ASSERT leaves the test early.
struct TTempDir {
  fs::path Path = fs::temp_directory_path() / ("zq-prf-editor-" + std::to_string(::getpid()));
  TTempDir() { fs::create_directories(Path); }
  ~TTempDir() { fs::remove_all(Path); }
};

// Member order matters: the responder and the caller's profile are made before the editor and
// destroyed after it, so the raw pointer given to SetProfile stays valid as long as the editor
// lives.
class ShellPrfEditor : public ::testing::Test {
 protected:
  ui::TScriptedResponder Responder;
  std::unique_ptr<TShellProfile> Caller = Profile(4);
  TShellPrfEditorForm Editor{nullptr};
  void SetUp() override {
    // SetProfile gives the editor a fresh working copy with both flags down. The tests call it
    // again with the same caller to start a new case from the original four points.
    Editor.SetProfile(Caller.get());
    Editor.Show();
  }
};

}  // namespace

TEST_F(ShellPrfEditor, TheTableShowsEveryPointInItsFormats) {
  EXPECT_EQ(Editor.Caption(), "Редактор профиля оболочки вращения");
  ASSERT_EQ(Editor.vsTree->RowCount(), 4);
  ASSERT_EQ(Editor.vsTree->ColCount(), 10);
  TShellPoint* p = Editor.WorkingProfile().Items(2);
  p->E1 = 2.1e11;
  p->E2 = 1.5e9;
  p->mu1 = 0.3;
  p->G12 = 8.4e10;
  p->G1z = 1.234567e-3;
  // The values were set in the working profile behind the table's back, so the table has to be
  // refreshed before its cells are read.
  Editor.RefreshTree();
  // Row 2 is the third point. Its y, 0.2 + 2 * 0.05, is 0.30000000000000004 in double and must
  // still show as "0.3"; the moduli take three decimals and an exponent, so 1.234567e-3 shows as
  // "1.235E-03".
  const char* want[] = {"3", "0.2", "0.3", "0.03", "2.100E+11", "1.500E+09", "0.3", "8.400E+10", "1.235E-03", "1002"};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(Editor.vsTree->Cells(c, 2), want[c]) << c;
  // Row 4 is one past the last of four points and must give an empty text.
  EXPECT_EQ(Editor.CellText(0, 4), "");
}

TEST_F(ShellPrfEditor, TypedNumbersSetTheirValueAndFlag) {
  const struct {
    int Col;
    std::string Text;
    bool Accepted, Profile, Material;
  } cases[] = {
      {1, "abc", false, false, false},
      {3, "0,5", false, false, false},
      {1, "0.1", true, false, false},                  // the value it had
      {3, "0.020000000000000001", true, false, false},  // within 1e-12
      {9, "1001.0000000000001", true, false, false},
      {1, "0.125", true, true, false},
      {2, "0.4", true, true, false},
      {3, "0.05", true, true, false},
      {4, "1e11", true, false, true},
      {5, "2e11", true, false, true},
      {6, "0.2", true, false, true},
      {7, "3e10", true, false, true},
      {8, "4e10", true, false, true},
      {9, "7800", true, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.Col) + " " + k.Text);
    // A fresh copy for each case; otherwise a flag raised by an earlier row would still be up in a
    // later one.
    Editor.SetProfile(Caller.get());
    Responder.Messages.clear();
    // Row 1 is the second point: x 0.1, y 0.25, thickness 0.02, density 1001. The first cases
    // retype these values, exactly or with a difference in the last digits.
    const std::string before = Editor.CellText(k.Col, 1);
    EXPECT_EQ(Editor.NewText(k.Col, 1, k.Text), k.Accepted);
    EXPECT_EQ(Editor.fProfileIsModified, k.Profile);
    EXPECT_EQ(Editor.fMaterialIsModified, k.Material);
    if (!k.Accepted) {
      EXPECT_EQ(Responder.Messages.size(), 1u);
      EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(411));
      EXPECT_EQ(Editor.CellText(k.Col, 1), before);
    } else {
      EXPECT_TRUE(Responder.Messages.empty());
    }
  }
  // Two edits after a single SetProfile: the second must not undo the first, and both must stay in
  // the working copy.
  Editor.SetProfile(Caller.get());
  Editor.NewText(1, 1, "0.125");
  Editor.NewText(9, 1, "7800");
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(1)->X(), 0.125);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(1)->Density, 7800);
  // The caller's profile is untouched until "Применить".
  EXPECT_DOUBLE_EQ(Caller->Items(1)->X(), 0.1);
  EXPECT_DOUBLE_EQ(Caller->Items(1)->Density, 1001);
}

TEST_F(ShellPrfEditor, TheCellEditorCommitsThroughTheTable) {
  ui::testing::ShowAndActivate(Editor);
  // Calls the handler the table uses for a finished cell edit, so this checks that the table is
  // wired to the editor and shows the new value afterwards.
  Editor.vsTree->OnNewText(3, 0, "0.07");
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(0)->h, 0.07);
  EXPECT_EQ(Editor.vsTree->Cells(3, 0), "0.07");
  EXPECT_TRUE(Editor.fProfileIsModified);
  // Column 0 is the point's number, which follows from its row, so it cannot be typed over.
  EXPECT_FALSE(Editor.vsTree->CellEditable(0));
  EXPECT_TRUE(Editor.vsTree->CellEditable(9));
}

TEST_F(ShellPrfEditor, AddingInsertingAndDeletingPoints) {
  Editor.tbAddPointClick();
  // ASSERT stops the test here if the point was not added, because Items(4) is read next.
  ASSERT_EQ(Editor.WorkingProfile().Count(), 5);
  EXPECT_TRUE(Editor.fProfileIsModified);
  // The new last point: 0.1 beyond the last in x and y, its values copied.
  EXPECT_NEAR(Editor.WorkingProfile().Items(4)->X(), 0.4, 1e-12);
  EXPECT_NEAR(Editor.WorkingProfile().Items(4)->Y(), 0.45, 1e-12);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(4)->h, 0.04);
  // The cursor goes to the new point, into the first column that can be edited.
  EXPECT_EQ(Editor.vsTree->Row(), 4);
  EXPECT_EQ(Editor.vsTree->Col(), 1);

  // Inserting before point 3 (row 2): midway, mean values.
  Editor.SetProfile(Caller.get());
  // SetCurrent takes the column first and then the row.
  Editor.vsTree->SetCurrent(1, 2);
  Editor.tbInsertPointClick();
  ASSERT_EQ(Editor.WorkingProfile().Count(), 5);
  // Means of old rows 1 and 2: x (0.1 + 0.2) / 2 = 0.15, y (0.25 + 0.3) / 2 = 0.275, thickness
  // (0.02 + 0.03) / 2 = 0.025. The old row 2 moves to row 3.
  EXPECT_NEAR(Editor.WorkingProfile().Items(2)->X(), 0.15, 1e-12);
  EXPECT_NEAR(Editor.WorkingProfile().Items(2)->Y(), 0.275, 1e-12);
  EXPECT_NEAR(Editor.WorkingProfile().Items(2)->h, 0.025, 1e-12);
  EXPECT_NEAR(Editor.WorkingProfile().Items(3)->X(), 0.2, 1e-12);
  EXPECT_TRUE(Editor.fProfileIsModified);
  EXPECT_EQ(Editor.vsTree->RowCount(), 5);

  // Before the first point: a copy of it in front of it.
  Editor.SetProfile(Caller.get());
  // Row 0 has no point before it to take a mean with, so the new point and the old first one both
  // end up at x = 0.
  Editor.vsTree->SetCurrent(1, 0);
  Editor.tbInsertPointClick();
  ASSERT_EQ(Editor.WorkingProfile().Count(), 5);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(0)->X(), 0);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(0)->Y(), 0.2);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(0)->h, 0.01);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(1)->X(), 0);

  // Deleting several selected points deletes them all.
  Editor.SetProfile(Caller.get());
  // Once row 1 is gone, the old row 3 sits at row 2. The densities 1000 and 1002 left over show
  // that the right two points went.
  Editor.vsTree->SelectRows({1, 3});
  Editor.tbDeletePointClick();
  ASSERT_EQ(Editor.WorkingProfile().Count(), 2);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(0)->Density, 1000);
  EXPECT_DOUBLE_EQ(Editor.WorkingProfile().Items(1)->Density, 1002);
  // The outline's nodes must go together with their points.
  EXPECT_EQ(Editor.WorkingProfile().SRProfile().Count(), 2);
  EXPECT_TRUE(Editor.fProfileIsModified);
  EXPECT_EQ(Editor.vsTree->RowCount(), 2);
}

TEST_F(ShellPrfEditor, AssignToAllSetsTheTickedValuesAndTheirFlag) {
  // Row is the row in the dialog and also the index into the value arrays below. Thickness raises
  // the profile flag, and the other two cases raise the material flag.
  const struct {
    const char* Name;
    int Row;
    const char* Text;
    bool Profile, Material;
  } cases[] = {
      {"density only", 6, "1500", false, true},
      {"thickness only", 0, "0.002", true, false},
      {"shear modulus 1z", 5, "5e9", false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    Editor.SetProfile(Caller.get());
    const std::string before = Saved(Editor.WorkingProfile());
    // Set up before the click, because the dialog runs modally inside miAssignToAllClick and this
    // handler acts for the user meanwhile. The box is ticked first, since its edit is disabled
    // until then.
    Responder.OnModalForm([&](ui::TCustomForm& Form) {
      auto& d = dynamic_cast<TOrthoPlateParamForm&>(Form);
      ui::testing::MouseClick(*d.Check(k.Row));
      d.Edit(k.Row)->SetCaption(k.Text);
      ui::testing::MouseClick(*d.btnAccept);
    });
    Editor.miAssignToAllClick();
    EXPECT_EQ(Editor.fProfileIsModified, k.Profile);
    EXPECT_EQ(Editor.fMaterialIsModified, k.Material);
    const double v = std::stod(k.Text);
    for (int i = 0; i < 4; ++i) {
      TShellPoint* p = Editor.WorkingProfile().Items(i);
      const TShellPoint* o = Caller->Items(i);
      // The order follows the dialog's rows, so index k.Row is the one value that may differ from
      // the caller's; the other six must be exactly equal.
      const double got[] = {p->h, p->E1, p->E2, p->mu1, p->G12, p->G1z, p->Density};
      const double old[] = {o->h, o->E1, o->E2, o->mu1, o->G12, o->G1z, o->Density};
      for (int f = 0; f < 7; ++f) EXPECT_EQ(got[f], f == k.Row ? v : old[f]) << i << " " << f;
    }
    EXPECT_NE(Saved(Editor.WorkingProfile()), before);
  }
  // "Отменить" in the dialog changes nothing.
  Editor.SetProfile(Caller.get());
  const std::string before = Saved(Editor.WorkingProfile());
  // The row is ticked and holds a valid number, so the cancel button is all that keeps the density
  // from being assigned.
  Responder.OnModalForm([](ui::TCustomForm& Form) {
    auto& d = dynamic_cast<TOrthoPlateParamForm&>(Form);
    ui::testing::MouseClick(*d.chkDensity);
    d.edDensity->SetCaption("1");
    ui::testing::MouseClick(*d.btnCancel);
  });
  Editor.miAssignToAllClick();
  EXPECT_EQ(Saved(Editor.WorkingProfile()), before);
  EXPECT_FALSE(Editor.fProfileIsModified);
  EXPECT_FALSE(Editor.fMaterialIsModified);
}

TEST_F(ShellPrfEditor, ApplyWritesTheCallersProfileAndCancelLeavesIt) {
  const std::string original = Saved(*Caller);
  Editor.NewText(1, 2, "0.33");
  Editor.tbAddPointClick();
  // Closed without "Применить": the caller's profile keeps its points.
  Editor.btnCancel->Click();
  EXPECT_EQ(Saved(*Caller), original);
  EXPECT_EQ(Caller->Count(), 4);
  // The form keeps its working copy after a cancel, so the same edits can still be applied: the
  // changed x of point 3 and the added fifth point.
  Editor.btnAccept->Click();
  EXPECT_EQ(Editor.ModalResult(), ui::mrOk);
  EXPECT_EQ(Caller->Count(), 5);
  EXPECT_DOUBLE_EQ(Caller->Items(2)->X(), 0.33);
  EXPECT_EQ(Saved(*Caller), Saved(Editor.WorkingProfile()));
}

TEST_F(ShellPrfEditor, SrpFilesAreWrittenAndReadBack) {
  TTempDir dir;
  const fs::path a = dir.Path / "a.srp", b = dir.Path / "b.srp";
  // The edit makes the working copy differ from the caller's profile, so the comparison below
  // shows which of the two was written.
  Editor.NewText(3, 1, "0.015");
  Responder.AnswerFile(a.string());
  Editor.tbSaveClick();
  ASSERT_TRUE(fs::exists(a));
  EXPECT_EQ(ReadAll(a), Saved(Editor.WorkingProfile()));

  // Read into another editor and written again: the same bytes.
  auto empty = std::make_unique<TShellProfile>(nullptr);
  // This editor starts with no points, so its four rows can only come from the file. Reading
  // replaces both geometry and material, hence both flags.
  TShellPrfEditorForm other(nullptr);
  other.SetProfile(empty.get());
  Responder.AnswerFile(a.string());
  other.tbOpenClick();
  EXPECT_EQ(other.vsTree->RowCount(), 4);
  EXPECT_TRUE(other.fProfileIsModified);
  EXPECT_TRUE(other.fMaterialIsModified);
  Responder.AnswerFile(b.string());
  other.tbSaveClick();
  EXPECT_EQ(ReadAll(a), ReadAll(b));

  // A file that does not read and a cancelled dialog leave the table.
  {
    // The inner block closes the stream, so the text is on disk before the editor opens the file.
    std::ofstream o(b, std::ios::binary);
    o << "  sr_profile={ a b c };\r\n";
  }
  Editor.SetProfile(Caller.get());
  const std::string before = Saved(Editor.WorkingProfile());
  Responder.AnswerFile(b.string());
  Editor.tbOpenClick();
  EXPECT_EQ(Saved(Editor.WorkingProfile()), before);
  EXPECT_FALSE(Editor.fProfileIsModified);
  Responder.CancelFile();
  Editor.tbOpenClick();
  Responder.CancelFile();
  Editor.tbSaveClick();
  EXPECT_EQ(Saved(Editor.WorkingProfile()), before);
  EXPECT_FALSE(Editor.fMaterialIsModified);
  // The cancelled save must not have touched the file.
  EXPECT_EQ(ReadAll(b), "  sr_profile={ a b c };\r\n");
}

TEST_F(ShellPrfEditor, TheOutlineWindowOrAMessage) {
  // The caller owns the returned window, so it goes into a unique_ptr.
  std::unique_ptr<graphs::TZQVarGraphs> w(Editor.MakeProfileWindow());
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->Square());
  EXPECT_FALSE(w->DrawListVars());
  EXPECT_EQ(w->VarCount(), 2);
  EXPECT_TRUE(Responder.Messages.empty());
  w.reset();
  // No outline: a message and no window.
  const struct {
    const char* Name;
    int Points;
    bool Repeat;
  } cases[] = {{"no point", 0, false}, {"one point", 1, false}, {"a point repeated", 3, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    auto p = Profile(k.Points);
    // Moves the third point onto the second one; two neighbours at the same place give no outline.
    if (k.Repeat) {
      p->Items(2)->SetX(p->Items(1)->X());
      p->Items(2)->SetY(p->Items(1)->Y());
    }
    Editor.SetProfile(p.get());
    Responder.Messages.clear();
    Responder.ModalCaptions.clear();
    Editor.tbShowProfileClick();
    ASSERT_EQ(Responder.Messages.size(), 1u);
    EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(92470));
    // No window was shown modally either.
    EXPECT_TRUE(Responder.ModalCaptions.empty());
  }
}
