// The identifier frame over a simulated model with two sub-models.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "simshell/ui/IdentifierFrame.h"

using namespace zq;
using namespace zq::simshell;
using namespace zq::ui;
namespace t = zq::ui::testing;
namespace fs = std::filesystem;

namespace {

// Runs the identifier frame against a small in-memory model: a top object holding identifier "m"
// and an attached subsystem holding "k". The frame reaches that model through the global
// IdentifierFrameServices table, so the fixture fills the table before a test creates its frame
// and puts the old contents back afterwards. The drop-down tests add their own OpenSubsystemList
// callback, whose timer acts while ceSubsystemButtonClick is still waiting. The file test queues
// dialog answers first and then clicks.
class IdentifierFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in its own process, several at once: one folder each.
    Folder = fs::temp_directory_path() / ("identifier_frame_" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    top.SetName("car");
    top.SetPath(Folder.string() + "/");
    top.AddSubsystem("axle", &sub);
    top.IdentifierList->AddIdentifier("m", 1200, true, model::posLast, "mass");
    sub.IdentifierList->AddIdentifier("k", 3, true, model::posLast, "");
    Saved = IdentifierFrameServices;
    IdentifierFrameServices = {};
    // The lambdas hold this fixture's address, so they must be out of the global table before the
    // fixture is destroyed; TearDown sees to that.
    IdentifierFrameServices.SimulationModelObject = [this] { return &top; };
    IdentifierFrameServices.IdentifiersChanged = [this](TObject*) { ++Changes; };
  }
  void TearDown() override {
    IdentifierFrameServices = Saved;
    fs::remove_all(Folder);
  }
  fs::path Folder;
  model::TZQMBSObject top;
  // Declared after top because it is constructed with top's address; it is also destroyed before
  // top.
  model::TMBSSubsystem sub{&top};
  TIdentifierFrameServices Saved;
  int Changes = 0;
};

}  // namespace

TEST_F(IdentifierFrameTest, ShowsTheSimulatedModelInTheIntegratorMode) {
  TForm host(nullptr);
  auto* frame = new TIdentifierFrame(&host);
  frame->SetParent(&host);
  frame->SetAlign(alClient);
  EXPECT_EQ(frame->ceSubsystem->Text(), top.GetObjectFullName(true));
  EXPECT_EQ(frame->ceSubsystem->Hint(), base::LocalisedStrings(428) + ": " + top.GetObjectFullName(true));
  EXPECT_EQ(frame->IdentifierForm->Mode(), model::imIntegrator);
  EXPECT_EQ(frame->IdentifierForm->ParentPanel->Parent(), frame);
  // Row 1 holds the first identifier, with its name in column 0 and its value in column 1.
  EXPECT_EQ(frame->IdentifierForm->StringGrid->Cells(0, 1), "m");
  host.Show();
  t::RenderToPng(host, "IdentifierFrame");
}

TEST_F(IdentifierFrameTest, TheDropDownShowsASubModelAndIgnoresGroups) {
  TForm host(nullptr);
  auto* frame = new TIdentifierFrame(&host);
  frame->SetParent(&host);
  TObject group;
  std::vector<bool> done;
  TTimer person(nullptr);
  person.SetInterval(5);
  // Stays off until the list exists, so that OnTimer has its handler and a list to work on when it
  // fires.
  person.SetEnabled(false);
  IdentifierFrameServices.OpenSubsystemList = [&](TIdentifierFrame& F) -> TControl* {
    auto* list = new TPanel(&F);
    // While the frame waits, the person picks a group entry, then the
    // sub-model; the drop-down closes itself after the second.
    person.OnTimer = [&, list](TObject*) {
      person.SetEnabled(false);
      // SubsystemChosen reports through this flag whether the choice was taken: false for the
      // group, true for the sub-model.
      bool d = false;
      F.SubsystemChosen(&group, d);
      done.push_back(d);
      EXPECT_EQ(F.IdentList, list) << "a group keeps the drop-down open";
      d = false;
      F.SubsystemChosen(&sub, d);
      done.push_back(d);
      delete list;
      // Ends the wait inside ceSubsystemButtonClick; IdentList is null once that call has
      // returned.
      F.SubsystemListClosed();
    };
    person.SetEnabled(true);
    return list;
  };
  // Blocks until the timer has run, which keeps the locals captured by reference alive and lets
  // the checks follow directly.
  frame->ceSubsystemButtonClick();
  EXPECT_EQ(done, (std::vector<bool>{false, true}));
  EXPECT_EQ(frame->IdentList, nullptr);
  EXPECT_EQ(frame->ceSubsystem->Text(), sub.GetObjectFullName(true));
  EXPECT_EQ(frame->IdentifierForm->IdentifierList(), sub.IdentifierList.get());
  EXPECT_EQ(frame->IdentifierForm->StringGrid->Cells(0, 1), "k");
}

TEST_F(IdentifierFrameTest, TheWaitForTheDropDownEndsWhenTheFrameGoes) {
  auto host = std::make_unique<TForm>(nullptr);
  auto* frame = new TIdentifierFrame(host.get());
  frame->SetParent(host.get());
  TTimer closer(nullptr);
  closer.SetInterval(5);
  closer.SetEnabled(false);
  IdentifierFrameServices.OpenSubsystemList = [&](TIdentifierFrame& F) -> TControl* {
    // The host window is closed and freed while the drop-down is open.
    closer.OnTimer = [&](TObject*) {
      closer.SetEnabled(false);
      // Frees the frame and the panel too, through ownership, while ceSubsystemButtonClick is
      // still on the stack.
      host.reset();
    };
    closer.SetEnabled(true);
    return new TPanel(&F);
  };
  frame->ceSubsystemButtonClick();  // returns, touching nothing of the frame
  EXPECT_EQ(host, nullptr);
}

TEST_F(IdentifierFrameTest, ParameterFilesThroughTheFileDialogs) {
  TForm host(nullptr);
  auto* frame = new TIdentifierFrame(&host);
  frame->SetParent(&host);
  TScriptedResponder r;
  // Saving proposes the model's name with ".par" in its folder.
  const std::string file = (Folder / "car.par").string();
  r.AnswerFile(file);
  frame->btnParSaveClick();
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].Mode, platform::TFileDialogMode::Save);
  // Path comparison counts a trailing slash as a difference, so the dialog must receive the folder
  // without the slash given to SetPath.
  EXPECT_EQ(fs::path(r.FileRequests[0].InitialDir), Folder);
  EXPECT_EQ(fs::path(r.FileRequests[0].FileName).filename(), "car.par");
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(Trim(first), "par");

  // Loading: the grid shows the new value and the shell's handler ran once.
  {
    // The inner scope closes the stream, so the text is on disk before the frame reads it.
    std::ofstream out(file);
    out << "par\nm= 900 \"mass\"\n";
  }
  r.AnswerFile(file);
  frame->btnParReadClick();
  EXPECT_EQ(top.IdentifierList->FindByName("m")->Value(), 900);
  EXPECT_EQ(frame->IdentifierForm->StringGrid->Cells(1, 1), "900");
  // Saving did not count as a change: the single call comes from the load that took "m" from 1200
  // to 900.
  EXPECT_EQ(Changes, 1);

  // A file without the signature: 521, nothing read.
  const std::string bad = (Folder / "bad.par").string();
  {
    std::ofstream out(bad);
    out << "m= 5\n";
  }
  r.AnswerFile(bad);
  frame->btnParReadClick();
  EXPECT_EQ(r.Messages.back().Text, base::LocalisedStrings(521));
  // Still 900 rather than the file's 5, and Changes stays at 1, so a rejected file neither alters
  // the model nor notifies the shell.
  EXPECT_EQ(top.IdentifierList->FindByName("m")->Value(), 900);
  EXPECT_EQ(Changes, 1);
}
