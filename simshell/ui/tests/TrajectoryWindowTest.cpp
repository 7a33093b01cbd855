// The trajectory window over the crank-slider run: its vector list (pick
// names, visibility, drops), the text export of trajectories, its record,
// and the drawing layer's points (pauses, a minimised window, the end of a
// run, the pick names of set elements).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/ArrowElements.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "model/bodies/Body.h"
#include "results/PointVectorVariables.h"
#include "results/VariableInfo.h"
#include "sim/core/model/SimulatorOptions.h"
#include "simshell/StandardVarEvents.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/TrajectoryWindow.h"
#include "simshell/ui/VectorScaleForm.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"
#include "simshell/ui/tests/VectorDoubles.h"

using namespace zq;
using namespace zq::simshell;
using simshell::testing::TVectorDouble;
using simshell::testing::TVectorSetDouble;
namespace fs = std::filesystem;

namespace {

using simshell::testing::TTestTrajectoryWindow;

// Each test gets one trajectory window bound to the shared model. The window asks two global hooks
// whether a run is active and whether a pause is wanted; here they read the members Active and
// Pause, so a test steers the drawing layer by setting a flag before calling AdditionalDraw.
class TrajectoryWindowTest : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    ShellModel::SetUp();
    graphics::InitArrowObjects();
    results::InitVariableInfoUnit();
    // Unit scale on both axes makes the list size in the record equal to the one set, so
    // "dpsize=90" can be compared literally.
    base::ScreenScaleX = base::ScreenScaleY = 1;
    W = std::make_unique<TTestTrajectoryWindow>();
    W->SetZQSObject(Model);
    W->CanClose = false;
    // The hooks capture this and read the flags at each call, so a later change of Active or Pause
    // takes effect at the next frame. They must not outlive the fixture; TearDown replaces them.
    TrajectoryLayerActive = [this] { return Active; };
    TrajectoryPauseRequested = [this] { return Pause; };
  }
  void TearDown() override {
    // The window goes first, while the hooks and the model it uses still exist. Then come hooks
    // that capture nothing, and only then the model.
    W.reset();
    TrajectoryLayerActive = [] { return false; };
    TrajectoryPauseRequested = [] { return false; };
    // The scales are globals, and the wide-screen test changes them; left as they were, they would
    // alter list sizes in later tests.
    base::ScreenScaleX = base::ScreenScaleY = 1;
    ShellModel::TearDown();
  }
  // A graph variable of a test descriptor with the standard events.
  static std::unique_ptr<results::TCustomVariable> Variable(const std::string& Name, results::TVectorType Kind,
                                                            simshell::testing::TValueSource Source = {}) {
    // The descriptor is filled in before the variable takes ownership of it. The comment "of " +
    // Name is the second half of the list caption, as in "D - of D".
    auto info = std::make_unique<TVectorDouble>();
    info->v_ident = Name;
    info->v_comment = "of " + Name;
    info->Kind = Kind;
    info->Source = std::move(Source);
    auto v = std::make_unique<results::TCustomVariable>(std::move(info));
    SetStandardVarEvents(*v);
    return v;
  }
  TAnimationVector* Add(const std::string& Name, results::TVectorType Kind,
                        simshell::testing::TValueSource Source = {}) {
    // The variable is a temporary that dies at the end of this statement, so the vector has to
    // live on its own copy; copies share Source, which keeps a moving value moving. The returned
    // pointer belongs to the window and ends with DeleteVector or miClearClick.
    return W->AddVariable(*Variable(Name, Kind, std::move(Source)));
  }
  // Lines are joined with a plain "\n" on every platform, so the result can be compared with
  // literals and with a file read in binary.
  static std::string Text(const TStringList& L) {
    std::string s;
    for (int i = 0; i < L.Count(); ++i) s += L[i] + "\n";
    return s;
  }
  std::unique_ptr<TTestTrajectoryWindow> W;
  bool Active = true, Pause = false;
  // Answers dialogs in place of a person and records what was asked. An answer has to be queued
  // before the call that opens the dialog, since that call does not return until the dialog is
  // answered.
  ui::TScriptedResponder Responder;
};

// A pick name stays with its vector for life and is not given out again, so a name held from
// before a deletion finds nothing instead of some other vector.
TEST_F(TrajectoryWindowTest, PickNamesNeverRepeat) {
  TAnimationVector* a = Add("A", results::vtForce);
  TAnimationVector* b = Add("B", results::vtForce);
  TAnimationVector* c = Add("C", results::vtForce);
  EXPECT_EQ(a->Vector->GLHandle, -1);
  EXPECT_EQ(b->Vector->GLHandle, -2);
  EXPECT_EQ(c->Vector->GLHandle, -3);
  // Index 1 is B. The vector and its list item go together, and C moves up from item 2 to item 1.
  W->DeleteVector(1);
  ASSERT_EQ(W->VectorCount(), 2);
  ASSERT_EQ(W->lvVectors->ItemCount(), 2);
  EXPECT_EQ(W->lvVectors->Items(1)->Data, c);
  TAnimationVector* d = Add("D", results::vtForce);
  // Two vectors are left, so a name taken from the count would be -3, which C still has. The
  // numbering goes on from the last name given instead.
  EXPECT_EQ(d->Vector->GLHandle, -4);
  // The item shows the vector: caption, colour icon, tick.
  ui::TListItem* item = W->lvVectors->Items(2);
  EXPECT_EQ(item->Caption(), "D - of D");
  EXPECT_EQ(item->ImageIndex(), 8);  // silver
  EXPECT_TRUE(item->Checked());
  // Position and pick name are independent: D is at index 2 but is called -4.
  EXPECT_EQ(d->VectorIndex(), 2);
  // Pick names back to the drawn vectors.
  EXPECT_EQ(W->GetWindowObjectByGLHandle(-4), d->Vector.get());
  // -2 was B's name. Deleted names, zero, positive numbers and names far out of range all give
  // null and must not index past the list.
  EXPECT_EQ(W->GetWindowObjectByGLHandle(-2), nullptr);
  EXPECT_EQ(W->GetWindowObjectByGLHandle(0), nullptr);
  EXPECT_EQ(W->GetWindowObjectByGLHandle(5), nullptr);
  EXPECT_EQ(W->GetWindowObjectByGLHandle(-1000001), nullptr);
  // Scales by the variable's kind.
  EXPECT_EQ(a->Vector->cScale(), W->VectorScales.ScaleF);
  TAnimationVector* v = Add("V", results::vtVelocity);
  TAnimationVector* m = Add("M", results::vtMoment);
  TAnimationVector* p = Add("P", results::vtPoint);
  // Remembered before the scales change, because a point must not follow the velocity or moment
  // scale.
  const double pointScale = p->Vector->cScale();
  W->VectorScales.ScaleV = 3;
  W->VectorScales.ScaleM = 7;
  // The vectors are already in the list when the fields change; after this call each has the scale
  // of its own kind: 3 for the velocity, 7 for the moment.
  W->SetVectorScales();
  EXPECT_EQ(v->Vector->cScale(), 3);
  EXPECT_EQ(m->Vector->cScale(), 7);
  EXPECT_EQ(p->Vector->cScale(), pointScale);
}

TEST_F(TrajectoryWindowTest, HideAllAndShowSelected) {
  for (const char* n : {"A", "B", "C"}) Add(n, results::vtForce);
  // Nothing selected: deleting and editing do nothing.
  W->miDeleteClick();
  W->lvVectorsDblClick();
  EXPECT_EQ(W->VectorCount(), 3);
  // No modal form was opened, so the double click stopped before the edit dialog.
  EXPECT_TRUE(Responder.ModalCaptions.empty());
  // One handler serves both "all" commands and tells them apart by the sender: miHideAll here,
  // miShowAll further down.
  W->miHideAllClick(W->miHideAll);
  for (int i = 0; i < 3; ++i) {
    // Visibility is held in three places that have to agree: the item's tick, the animation vector
    // and the vector that is drawn.
    EXPECT_FALSE(W->lvVectors->Items(i)->Checked()) << i;
    EXPECT_FALSE(W->Vectors(i)->Visible()) << i;
    EXPECT_FALSE(W->Vectors(i)->Vector->Visible) << i;
  }
  W->lvVectors->Items(0)->SetSelected(true);
  W->lvVectors->Items(2)->SetSelected(true);
  // Again the sender decides, so the handler named for hiding shows the selected items when it is
  // given miShowSelected. B is not selected and stays hidden.
  W->miHideSelectedClick(W->miShowSelected);
  EXPECT_TRUE(W->Vectors(0)->Visible());
  EXPECT_FALSE(W->Vectors(1)->Visible());
  EXPECT_TRUE(W->Vectors(2)->Visible());
  // A person's tick reaches the vector.
  W->lvVectors->Items(1)->SetChecked(true);
  EXPECT_TRUE(W->Vectors(1)->Visible());
  // Items 0 and 2 are still selected from above; B, ticked by hand, keeps its tick.
  W->miHideSelectedClick(W->miHideSelected);
  EXPECT_FALSE(W->Vectors(0)->Visible());
  EXPECT_TRUE(W->Vectors(1)->Visible());
  W->miHideAllClick(W->miShowAll);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(W->Vectors(i)->Visible()) << i;
  // Del removes the selected ones, Ctrl+Del's command all.
  uint16_t key = ui::VK_DELETE;
  // A and C are selected, at indices 0 and 2. Removing A first would move C to index 1, so the
  // deletion must not rely on indices taken beforehand; B alone has to remain.
  W->lvVectorsKeyDown(key, {});
  ASSERT_EQ(W->VectorCount(), 1);
  EXPECT_EQ(W->Vectors(0)->GetName(), "B");
  W->miClearClick();
  EXPECT_EQ(W->VectorCount(), 0);
  EXPECT_EQ(W->lvVectors->ItemCount(), 0);
}

// Two separate decisions are checked. Dragging over looks at the drop targets; dropping also looks
// at the variable's type, so types 36, 54, 55 and 56 are accepted under the cursor and yet add
// nothing.
TEST_F(TrajectoryWindowTest, DropsAddTheAnimationWindowsVariablesOfDrawnKinds) {
  struct TCase {
    int Type;
    results::TAvailDropTarget Targets;
    bool Accepted;
    int Added;
  } cases[] = {
      {5, results::DropSet({results::dtANIMATION_WINDOW}), true, 1},
      {36, results::DropSet({results::dtANIMATION_WINDOW}), true, 0},
      {54, results::DropSet({results::dtANIMATION_WINDOW, results::dtGRAPHIC_WINDOW}), true, 0},
      {55, results::DropSet({results::dtANIMATION_WINDOW}), true, 0},
      {56, results::DropSet({results::dtANIMATION_WINDOW}), true, 0},
      {5, results::DropSet({results::dtGRAPHIC_WINDOW}), false, 0},
  };
  ui::TListView source(nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    // Added is an absolute count, so each case starts from an empty list.
    W->miClearClick();
    auto v = Variable("X", results::vtForce);
    auto* info = dynamic_cast<TVectorDouble*>(v->Info());
    info->v_type = c.Type;
    info->Targets = c.Targets;
    base::TZQCustomDragObject drag;
    // The drag object holds bare pointers; v stays the owner and is declared first, so it outlives
    // the drag.
    drag.Items = {v.get()};
    drag.Sender = &source;
    bool accept = false;
    W->VectorsDragOver(W->lvVectors, &drag, accept);
    EXPECT_EQ(accept, c.Accepted);
    // The drop is made even where dragging over was refused, so the drop handler must check the
    // targets itself: the last case has type 5 but only the graph window as target, and adds
    // nothing.
    W->VectorsDragDrop(W->PaintBox, &drag);
    EXPECT_EQ(W->VectorCount(), c.Added);
    // A drag from the list itself is not taken.
    drag.Sender = W->lvVectors;
    // After an accepted case accept comes in as true, so the handler has to set it to false
    // itself, not merely leave it alone.
    W->VectorsDragOver(W->lvVectors, &drag, accept);
    EXPECT_FALSE(accept);
  }
}

TEST_F(TrajectoryWindowTest, TwoSelectedTrajectoriesAsText) {
  // The simulator options' number format (general, 8 digits, as without
  // options).
  if (sim::SimulatorOptions) {
    sim::SimulatorOptions->ExportFloatFormat = ffGeneral;
    sim::SimulatorOptions->effPrecision = 8;
    sim::SimulatorOptions->effDigits = 4;
  }
  // Of the four vectors P1, F and P2 get selected. F is no trajectory and must be skipped, and P3
  // is a trajectory that is not selected.
  TAnimationVector* first = Add("P1", results::vtPoint);
  Add("F", results::vtForce);
  TAnimationVector* second = Add("P2", results::vtPoint);
  Add("P3", results::vtPoint);
  // The values exercise the number format: 1/3 has to be cut to 8 digits, and there are negative,
  // large and zero coordinates. The trajectories also differ in length, two points against one.
  first->AppendTrajectoryPoint({0.1, 1.0 / 3, -2.5});
  first->AppendTrajectoryPoint({1000.25, 12345.678, 0});
  second->AppendTrajectoryPoint({-1, 2, 3});
  for (int i : {0, 1, 2}) W->lvVectors->Items(i)->SetSelected(true);
  std::unique_ptr<TStringList> text = W->TrajectoriesText();
  ASSERT_NE(text, nullptr);
  // Read in binary, so line ends count in the comparison. If the file cannot be opened the stream
  // stays empty and the comparison fails.
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "simshell" / "ui" / "tests" / "data" / "TwoTrajectories.txt",
                   std::ios::binary);
  std::stringstream fixture;
  fixture << in.rdbuf();
  EXPECT_EQ(Text(*text), fixture.str());
  // The export menu's items need a selected trajectory.
  W->PopupMenuVectorsPopup();
  EXPECT_TRUE(W->miCopyToClipboard->Enabled());
  W->miCopyToClipboardClick();
  // The clipboard and the saved file are compared with the list's own Text(), not with the
  // helper's "\n" join, so they carry whatever line break the list uses.
  EXPECT_EQ(ui::Clipboard().AsText(), text->Text());
  const std::string file = (fs::temp_directory_path() / "zq-trajectories.txt").string();
  Responder.AnswerFile(file);
  W->miSaveToTextFileClick();
  std::ifstream saved(file, std::ios::binary);
  std::stringstream written;
  written << saved.rdbuf();
  EXPECT_EQ(written.str(), text->Text());
  fs::remove(file);
}

TEST_F(TrajectoryWindowTest, WithoutASelectedTrajectoryNothingIsExported) {
  Add("F", results::vtForce);
  Add("P", results::vtPoint);
  // Only the force is selected. A trajectory is in the list, but the export goes by the selection
  // and returns null rather than an empty text.
  W->lvVectors->Items(0)->SetSelected(true);
  EXPECT_EQ(W->TrajectoriesText(), nullptr);
  W->PopupMenuVectorsPopup();
  EXPECT_FALSE(W->miCopyToClipboard->Enabled());
  EXPECT_FALSE(W->miSaveToTextFile->Enabled());
  EXPECT_TRUE(W->miEdit->Enabled());
  ui::Clipboard().SetAsText("kept");
  // The handlers are called directly, past the disabled menu items, so they must check the
  // selection themselves. Each shows its message, 544 for the clipboard and 543 for the file,
  // before touching the clipboard or asking for a file name.
  W->miCopyToClipboardClick();
  W->miSaveToTextFileClick();
  // (Without OpenGL the view has said so once: message 916.)
  std::vector<std::string> shown;
  for (const auto& m : Responder.Messages)
    if (m.Text != base::LocalisedStrings(916)) shown.push_back(m.Text);
  EXPECT_EQ(shown, (std::vector<std::string>{base::LocalisedStrings(544), base::LocalisedStrings(543)}));
  EXPECT_TRUE(Responder.FileRequests.empty());
  EXPECT_EQ(ui::Clipboard().AsText(), "kept");
  // Editing several: the others take the edited colour, trajectories its
  // point count, whether the dialog was confirmed or not.
  W->lvVectors->Items(1)->SetSelected(true);
  Add("Q", results::vtPoint);
  W->lvVectors->Items(2)->SetSelected(true);
  // The dialog's entries, colour 0xFF and 40 points, are cancelled. What reaches the other vectors
  // is therefore what vector 0 had before, 0x800080 and 77.
  Responder.OnModalForm([](ui::TCustomForm& F) {
    auto& f = dynamic_cast<TVectorParamForm&>(F);
    f.SetSelectedColor(0xFF);
    f.edPointNumber->SetValue(40);
    f.btnCancel->Click();
  });
  W->Vectors(0)->SetColor(0x800080);
  // Vector 0 is a force, which draws no trajectory, but its point count is still the one handed to
  // the selected trajectories.
  W->Vectors(0)->SetMaxTrgPointCount(77);
  W->lvVectorsDblClick();
  EXPECT_EQ(W->Vectors(1)->Color(), 0x800080u);
  EXPECT_EQ(W->Vectors(2)->Color(), 0x800080u);
  EXPECT_EQ(W->Vectors(1)->MaxTrgPointCount(), 77);
  EXPECT_EQ(W->Vectors(2)->MaxTrgPointCount(), 77);
}

TEST_F(TrajectoryWindowTest, TheRecordReadsBackByteForByte) {
  W->SetVectorsVisible(true);
  // The placement is set before the size, because the size applies to the current placement: for a
  // list on the left it is the width.
  W->SetListAlign(ui::alTop);
  W->SetContainerSize(90);
  W->SetCameraBodyIndex(2);
  W->SetCameraSubsIndex(1);
  W->f3DContactShowOBBGE = true;
  // One entry for each body, 0 meaning hidden. The record lists the zero-based indices of the
  // hidden ones, here "0 3 ".
  W->BodyVisibleKey = {0, 1, 1, 0};
  // The trajectory of a point of the crank, a variable of the model.
  auto* crank = dynamic_cast<model::TBody*>(Model->GetElement(0, numerics::etBody, true));
  ASSERT_NE(crank, nullptr);
  auto made = results::CreatePointVectorVariables(crank, {0.1, 0, 0}, results::pvTrajectory);
  ASSERT_EQ(made.size(), 1u);
  TAnimationVector* v = W->AddVariable(*made[0]);
  ASSERT_EQ(v->vType(), vtTrajectory);
  // Visibility, point count and way of drawing are set explicitly, so that the record has to carry
  // them; WayDraw 1 is written as "endpoint".
  v->SetVisible(false);
  v->SetMaxTrgPointCount(500);
  v->Vector->WayDraw = 1;
  TStringList lines;
  W->SaveParameters(lines);
  const std::string text = Text(lines);
  // The fragments include indentation and the blanks after some semicolons, as both belong to the
  // written format.
  for (const char* line : {"  camerabody=2;\n", "  camerasubs=1;\n", "  unvisbodies=0 3 ;\n", "  align=1; \n",
                           "dpsize=90; \n", "  Contact3DOBBGE=true;\n", "  vectorsvisible=true;\n",
                           "        with grwindowvar;\n     color=C0C0C0;\n     visible=false;\n"
                           "     maxtrgpointcount=500;\n     waydraw=endpoint;\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  EXPECT_EQ(text.find("Contact3DSphereBody"), std::string::npos);

  TTestTrajectoryWindow r;
  r.SetZQSObject(Model);
  // The key array needs its size before reading, since indices outside it are ignored. It starts
  // all visible, so the two zeros found afterwards come from the record.
  r.BodyVisibleKey = {1, 1, 1, 1};
  r.CanClose = false;
  // The record's first line is cut off; ReadClassParameters starts with the line after it.
  auto reader = base::TReadUtil::CreateFromString(text.substr(text.find('\n') + 1));
  std::string s;
  r.ReadDriver->ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  ASSERT_EQ(r.VectorCount(), 1);
  EXPECT_EQ(r.Vectors(0)->vType(), vtTrajectory);
  // Pick names are counted per window, so the first vector read here is -1 whatever the other
  // window has given out.
  EXPECT_EQ(r.Vectors(0)->Vector->GLHandle, -1);
  EXPECT_TRUE(r.mi3DContactShowOBBGE->Checked());
  EXPECT_EQ(r.BodyVisibleKey, (std::vector<int>{0, 1, 1, 0}));
  TStringList again;
  r.SaveParameters(again);
  // Saving again must give the same bytes; a field that is read but not stored, or stored
  // differently, shows up here.
  EXPECT_EQ(Text(again), text);
}

// The list keeps its size through a save and a read on a screen that is
// not 4:3, top list or left list; an "align" outside the four keeps the
// placement, and a following "dpsize" sets nothing.
TEST_F(TrajectoryWindowTest, TheListSizeSurvivesASaveOnAWideScreen) {
  // The factors are relative to 1024 x 768: 1920 / 1024 = 1.875 and 1080 / 768 = 1.40625. As they
  // differ, writing with one and reading with the other would turn 180 into 240 or 135.
  base::ScreenScaleX = 1.875;  // 1920 x 1080
  base::ScreenScaleY = 1.40625;
  for (ui::TAlign align : {ui::alTop, ui::alLeft}) {
    SCOPED_TRACE(int(align));
    W->SetListAlign(align);
    W->SetContainerSize(180);
    // Each round reads back into the window that was saved, so a rounding error would add up; the
    // size must stay within 1 of 180 in all three rounds.
    for (int round = 0; round < 3; ++round) {
      TStringList lines;
      W->SaveParameters(lines);
      const std::string text = Text(lines);
      auto reader = base::TReadUtil::CreateFromString(text.substr(text.find('\n') + 1));
      std::string s;
      W->ReadDriver->ReadClassParameters(*reader, s);
      EXPECT_NEAR(W->GetContainerSize(), 180, 1) << round;
    }
  }
  int32_t err = 0;
  W->SetListAlign(ui::alLeft);
  W->SetContainerSize(150);
  // The value is taken and stored as it is, but the list control keeps its place on the left. With
  // no valid placement to apply it to, the following "dpsize" leaves the width at 150, and
  // GetContainerSize returns 0.
  EXPECT_TRUE(W->ReadParameter("align", "5", err));
  EXPECT_EQ(int(W->ListAlign()), 5);
  EXPECT_EQ(int(W->lvVectors->Align()), int(ui::alLeft));
  EXPECT_TRUE(W->ReadParameter("dpsize", "300", err));
  EXPECT_EQ(W->lvVectors->Width(), 150);
  EXPECT_EQ(W->GetContainerSize(), 0);
  // Keys taken and ignored, unknown keys refused, indices outside the key
  // array ignored.
  EXPECT_TRUE(W->ReadParameter("scale", "2", err));
  EXPECT_TRUE(W->ReadParameter("xc", "2", err));
  EXPECT_FALSE(W->ReadParameter("listsize", "2", err));
  W->BodyVisibleKey = {1, 1, 1};
  // With three keys, -1 and 7 fall outside the array and are skipped; 1 clears the middle entry.
  EXPECT_TRUE(W->ReadParameter("unvisbodies", "-1 1 7 ", err));
  EXPECT_EQ(W->BodyVisibleKey, (std::vector<int>{1, 0, 1}));
  // Checked after all the reads above: neither the refused key nor the ignored indices count as a
  // read error.
  EXPECT_EQ(err, 0);
  W->BodyVisibleKey = {1, 1, 1};
  TStringList lines;
  W->SaveParameters(lines);
  // With no body hidden the line is left out altogether, not written empty.
  EXPECT_EQ(Text(lines).find("unvisbodies"), std::string::npos);
}

TEST_F(TrajectoryWindowTest, TheLayerAppendsOnePointAFrame) {
  double k = 0;
  // Captures k by reference, so each frame reads the current value; the loop below counts with
  // this same k.
  auto moving = [&k](results::Coordin& V, results::Coordin&) { V = {k, 2 * k, 0}; };
  TAnimationVector* t = Add("T", results::vtPoint, moving);
  const double size = Model->ObjectSize();
  for (k = 1; k <= 3; k += 1) W->AdditionalDraw();
  ASSERT_EQ(t->TrajectoryPointCount(), 3);
  // Points are stored divided by the model's size. The third frame has k = 3, so (3, 6, 0) becomes
  // (3 / size, 6 / size, 0).
  EXPECT_EQ(t->TrajectoryPoints()[2], numerics::TVector3(3 / size, 6 / size, 0));
  // A pause repaints without points; so does a window after the run.
  Pause = true;
  W->AdditionalDraw();
  EXPECT_EQ(t->TrajectoryPointCount(), 3);
  Pause = false;
  Active = false;
  W->AdditionalDraw();
  EXPECT_EQ(t->TrajectoryPointCount(), 3);
  Active = true;
  // Before a new run the buffers are emptied.
  TAnimationResultWindows windows;
  // The window is reached without being passed in. The second argument decides about the buffers:
  // false keeps the three points, true empties them.
  windows.PrepareWindowsForRun(true, false);
  EXPECT_EQ(t->TrajectoryPointCount(), 3);
  windows.PrepareWindowsForRun(true, true);
  EXPECT_EQ(t->TrajectoryPointCount(), 0);
}

// A minimised window: only a trajectory at the head of the list gets its
// point; nothing behind a vector, a set or another trajectory does.
TEST_F(TrajectoryWindowTest, AMinimisedWindowFeedsOnlyTheLeadingTrajectory) {
  // One letter in Kinds for each vector, in list order, and one expected point count for each in
  // Points.
  struct TCase {
    const char* Kinds;  // t trajectory, v vector, s set
    std::vector<int> Points;
  } cases[] = {{"tt", {1, 0}}, {"vt", {0, 0}}, {"st", {0, 0}}, {"tvt", {1, 0, 0}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kinds);
    W->miClearClick();
    for (const char* k = c.Kinds; *k; ++k) {
      if (*k == 's') {
        auto v = std::make_unique<results::TCustomVariable>(std::make_unique<TVectorSetDouble>());
        SetStandardVarEvents(*v);
        W->AddVariable(*v);
      } else {
        Add("X", *k == 't' ? results::vtPoint : results::vtForce);
      }
    }
    W->Mini = true;
    // One frame is drawn. In "tvt" the first trajectory gets its point and the last gets none; in
    // "tt" even the second trajectory gets none.
    W->AdditionalDraw();
    W->Mini = false;
    for (size_t i = 0; i < c.Points.size(); ++i)
      EXPECT_EQ(W->Vectors(int(i))->TrajectoryPointCount(), c.Points[i]) << i;
  }
}

TEST_F(TrajectoryWindowTest, SetElementsTakeThePickNamesOfTheirVector) {
  // Takes the name -1, so the set becomes -2 and its elements show which vector their names derive
  // from.
  Add("A", results::vtForce);
  auto set = std::make_unique<results::TCustomVariable>(std::make_unique<TVectorSetDouble>());
  SetStandardVarEvents(*set);
  TAnimationVector* s = W->AddVariable(*set);
  ASSERT_EQ(s->vType(), vtSetOfVectors);
  ASSERT_EQ(s->Vector->GLHandle, -2);
  // The elements are there after a frame has been drawn, so this must come before ListOfVectors is
  // used.
  W->AdditionalDraw();
  ASSERT_NE(s->ListOfVectors, nullptr);
  ASSERT_EQ(s->ListOfVectors->Count(), 3);
  for (int j = 0; j < 3; ++j) {
    sim::TFixedVector* e = s->ListOfVectors->Get(j);
    // An element's name is made of its vector's number times 1000 and its own number from 1: for
    // vector 2 that is -2001, -2002 and -2003.
    EXPECT_EQ(e->GLHandle, -2001 - j);
    EXPECT_EQ(e->Parent, s->Vector.get());
    EXPECT_EQ(W->GetWindowObjectByGLHandle(-2001 - j), e);
  }
  // One past the last of the three elements; -1001 would be an element of vector 1, which is a
  // plain force and has none. Both give null.
  EXPECT_EQ(W->GetWindowObjectByGLHandle(-2004), nullptr);
  EXPECT_EQ(W->GetWindowObjectByGLHandle(-1001), nullptr);
  // The drawn vector shows the last element, scaled as a force.
  EXPECT_EQ(s->Vector->Vector, numerics::TVector3(0, 0, 3));
  EXPECT_EQ(s->Vector->cScale(), W->VectorScales.ScaleF);
}

TEST_F(TrajectoryWindowTest, TheScalesDialogAppliesItsValues) {
  W->VectorScales.ScaleF = 100;
  Responder.OnModalForm([](ui::TCustomForm& F) {
    auto& f = dynamic_cast<TVectorScaleFrm&>(F);
    // The dialog opens with the window's current scale, not with a default.
    EXPECT_EQ(f.edF->Value(), 100);
    ui::testing::RenderToPng(f, "vector_scales_dialog");
    f.edF->SetValue(250);
    f.btnAccept->Click();
  });
  // Added while the force scale is 100, so the 250 found afterwards shows that accepting rescales
  // vectors already in the list.
  TAnimationVector* a = Add("A", results::vtForce);
  W->miScaleClick();
  EXPECT_EQ(W->VectorScales.ScaleF, 250);
  EXPECT_EQ(W->VectorScales.ScaleV, 1);
  EXPECT_EQ(a->Vector->cScale(), 250);
  // Closed without applying: nothing changes.
  Responder.OnModalForm([](ui::TCustomForm& F) { dynamic_cast<TVectorScaleFrm&>(F).edF->SetValue(9); });
  // The value 9 is typed but btnAccept is not clicked, so it has to be dropped with the form.
  W->miScaleClick();
  EXPECT_EQ(W->VectorScales.ScaleF, 250);
}

TEST_F(TrajectoryWindowTest, PicturesOfTheListLeftAndOnTop) {
  for (const char* n : {"Bob", "Link"}) Add(n, results::vtPoint);
  Add("F", results::vtForce)->SetColor(0xFF);
  W->Vectors(1)->SetVisible(false);
  W->SetBounds(0, 0, 640, 420);
  // The three placement commands share this handler; the sender tells left, top and hide apart.
  W->miLeftClick(W->miLeft);
  EXPECT_TRUE(W->VectorsVisible());
  EXPECT_EQ(W->ListAlign(), ui::alLeft);
  ui::testing::RenderToPng(*W, "trajectory_window_list_left");
  W->miLeftClick(W->miTop);
  EXPECT_EQ(W->ListAlign(), ui::alTop);
  W->SetContainerSize(110);
  ui::testing::RenderToPng(*W, "trajectory_window_list_top");
  W->miLeftClick(W->miHide);
  EXPECT_FALSE(W->VectorsVisible());
  EXPECT_FALSE(W->lvVectors->Visible());
  // Hiding the list keeps its size, so 110 is still reported while the list is not visible.
  EXPECT_EQ(W->GetContainerSize(), 110);
}

// The simulation window opens trajectory windows from its window menu.
TEST_F(TrajectoryWindowTest, TheSimulationWindowOpensNewOnes) {
  TSimulationForm form(nullptr);
  // The fixture's own window may already be in the list, so only the increase by one is checked.
  const size_t before = views::AnimationWindowList().size();
  form.miNewAnimationWindow->Click();
  ASSERT_EQ(views::AnimationWindowList().size(), before + 1);
  // The new window is appended, so it is the last entry; the assertion before guarantees that
  // there is one.
  auto* w = dynamic_cast<TIntTrajectoryWindow*>(views::AnimationWindowList().back());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ZQSObject(), Model);
  w->CanClose = false;
  // The test removes the opened window itself, before form goes out of scope and before TearDown
  // takes the model down.
  delete w;
}

}  // namespace
