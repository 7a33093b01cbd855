// A person opens the fluid editor from the main window on an X server of the
// test's own: a real click on Tools, on Drilling, on "Fluid...": the density
// editor of the first fluid of the module's fluid database ("Water", A1 =
// 1000.6 in its file) shows; Cancel leaves the file as it was.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "cmake/TestPaths.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/fluid/Fluid.h"
#include "modules/drillstring/ui/DSAProjectForm.h"
#include "modules/drillstring/ui/DrillStringViewerForm.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "modules/drillstring/ui/PartDatabaseForm.h"
#include "platform/FileDialogs.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
namespace ds = zq::modules::drillstring;
namespace uit = zq::ui::testing;
namespace fs = std::filesystem;

namespace {

// Drives the Tools, Drilling submenu of the main window with real mouse clicks on a display of the
// test's own. The main function starts that display and then the windowing layer; without a
// display gDisplay stays null and the tests skip. A test sets the module's options, folder and
// windows up, answers the file dialog through a handler, and clicks its way to a menu item. That
// item runs a modal window, so a poll timer started before the click does the looking and clicking
// from inside the modal loop. The timer's slot leaves what it saw in local variables, which are
// checked once the window has closed. Teardown then takes away the handler, the windows and the
// options.
uit::TRealDisplay* gDisplay = nullptr;
// Filled by the display's Start when it fails, and shown in the skip message of the tests.
std::string gWhy;

// Reads in binary mode, so that two results compare byte for byte with no newline translation. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Adds nothing to ShellTest but a suite name; the Home folder and the recorded Messages used below
// come from that base.
class DrillingMenuScreen : public zq::testing::ShellTest {};

TEST_F(DrillingMenuScreen, APersonOpensTheFluidEditorFromToolsDrilling) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  // The module's folder with its shipped fluid database.
  const fs::path folder = fs::path(Home.Dir) / "module";
  fs::create_directories(folder);
  const fs::path db = folder / "fluids.db";
  // The test works on a copy, so the shipped database cannot be altered by it. Without options
  // copy_file reports an existing target as an error, so the folder must not hold a fluids.db yet.
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/drilling/fluids.db", db);
  const std::string before = ReadAll(db);
  // The item builds the path it proposes from this folder: the check at the end expects fluids.db
  // directly under it. It therefore has to be set before the item is clicked.
  ds::ModuleFolder = folder.string();
  ds::InitDrillstringOptions();
  ds::InstallDrillStringWindows();
  // The file chosen is the one the item proposes.
  std::string proposed;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& q) {
    proposed = q.FileName;
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = q.FileName;
    return a;
  });
  {
    // The enclosing block destroys the main window before the module's windows and options are
    // taken down below.
    shell::TMainForm main(nullptr);
    main.SetBounds(40, 40, 900, 500);
    main.Show();
    // The clicks are real ones at screen positions, so the window must be up and active before the
    // first of them.
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return main.Widget()->isActiveWindow(); }, 5000));
    uit::Settle();
    QMenuBar* bar = main.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* tools = main.miTools->QtAction()->menu();
    QMenu* drilling = main.miDrillingTools->QtAction()->menu();
    // Menu geometry is relative to the menu's own widget, so the widget's screen corner is added
    // to get the point to click. With the bar at (40, 60) and a title centred on (120, 10) the
    // click goes to (160, 70).
    const QRect title = bar->actionGeometry(main.miTools->QtAction());
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*bar).topLeft() + title.center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return tools->isVisible(); }, 10000)) << "Tools did not open";
    uit::Settle();
    const QRect row = tools->actionGeometry(main.miDrillingTools->QtAction());
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*tools).topLeft() + row.center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return drilling->isVisible(); }, 10000)) << "Drilling did not open";
    uit::Settle();
    uit::SaveShot(gDisplay->Grab(), "drilling_menu_screen");
    // The viewer and then the editor run modally once the item is clicked:
    // the person's looks and clicks happen meanwhile. Steps: the viewer
    // shows (PVT... clicked), the editor shows (Cancel clicked), the viewer
    // is back (Close clicked).
    int step = 0;
    // The timer slots below capture these by reference and fill them in; the checks after the
    // modal windows have closed read them. Values such as the title are copied because the windows
    // may be gone by then.
    bool seen = false, viewerSeen = false;
    double a1 = 0;
    std::string why, viewerTitle, firstFluid;
    bool cancelled = true;  // by the person's click on Cancel
    QTimer poll, guard;
    poll.setInterval(100);
    int ticks = 0;
    // A modal window can exist before it is shown and active, and a click made that early could
    // miss it, so all three conditions must hold.
    auto active = [](QWidget* w) { return w && w->isVisible() && w->isActiveWindow(); };
    auto settle = [] {
      // Time for the window to paint before it is pictured or clicked.
      uit::TRealDisplay::WaitFor([] { return false; }, 700);
      uit::Settle();
    };
    // A small state machine: a tick does nothing until the window that the current step waits for
    // is active, then acts once and moves the step on.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      ds::TPVTDataEditorForm* f = ds::PVTDataEditorForm();
      // Ticks come every 100 ms and the count restarts with a new step, so a step has about 15
      // seconds before it is given up. The editor and the active modal window are then closed,
      // which lets the modal loops return and the test report the step it was stuck in.
      if (++ticks > 150) {
        poll.stop();
        why = "the fluid windows did not show (step " + std::to_string(step) + ")";
        if (f && f->Widget()->isVisible()) f->SetModalResult(ui::mrCancel);
        if (w) w->close();
        return;
      }
      if (step == 0 && active(w) && w->objectName() == "FluidViewerForm") {
        settle();
        viewerSeen = true;
        viewerTitle = w->windowTitle().toStdString();
        uit::SaveShot(gDisplay->Grab(), "drilling_fluid_viewer_screen");
        QWidget* pvt = w->findChild<QWidget*>("btnPVT");
        // Step and count change before the click, because the click leads into the editor's modal
        // loop, where the next ticks must already be looking for the editor.
        step = 1;
        ticks = 0;
        // The click's handler runs the editor's modal loop; this timer
        // goes on within it.
        if (!pvt || !gDisplay->Click(uit::ScreenRect(*pvt).center())) why = "PVT... could not be clicked";
      } else if (step == 1 && f && active(f->Widget())) {
        settle();
        seen = true;
        // Without a data object a1 becomes 0, which fails the comparison with 1000.6 at the end
        // instead of crashing here.
        a1 = f->lcPVTData ? f->lcPVTData->D_A1 : 0;
        uit::SaveShot(gDisplay->Grab(), "drilling_fluid_editor_screen");
        step = 2;
        ticks = 0;
        if (!gDisplay->Click(uit::ScreenRect(*f->btnCancel->Widget()).center())) f->SetModalResult(ui::mrCancel);
        // A click that missed must not hold the test.
        guard.start(5000);
      } else if (step == 2 && (!f || !f->Widget()->isVisible()) && active(w) &&
                 w->objectName() == "FluidViewerForm") {
        // The viewer is active again and the editor is gone, so the guard has nothing left to end.
        guard.stop();
        settle();
        poll.stop();
        step = 3;
        QWidget* close = w->findChild<QWidget*>("btnClose");
        // Closing the window directly is the fallback when the button is not found or cannot be
        // clicked; without it the viewer's modal loop would go on.
        if (!close || !gDisplay->Click(uit::ScreenRect(*close).center())) w->close();
      }
    });
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      // Asked for afresh when the guard fires, as the form may be missing or hidden by then.
      ds::TPVTDataEditorForm* g = ds::PVTDataEditorForm();
      if (g && g->Widget()->isVisible()) {
        // After the guard has ended the editor the viewer comes back and step 3 is still reached,
        // so this flag is what tells a missed Cancel from one that worked.
        cancelled = false;
        g->SetModalResult(ui::mrCancel);
      }
    });
    // Started before the click on the item: once the modal loop runs, only events such as this
    // timer's can act on the windows.
    poll.start();
    const QRect fluidRow = drilling->actionGeometry(main.miDrillingFluid->QtAction());
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*drilling).topLeft() + fluidRow.center()));
    // The click's handler runs the windows' modal loops within this wait.
    uit::TRealDisplay::WaitFor([&] { return step == 3 && !QApplication::activeModalWidget(); }, 20000);
    poll.stop();
    EXPECT_EQ(proposed, db.string());
    EXPECT_TRUE(viewerSeen) << why;
    EXPECT_EQ(viewerTitle, "Fluid - " + db.string());
    EXPECT_TRUE(seen) << why;
    EXPECT_TRUE(cancelled) << "the click on Cancel did not close the editor";
    EXPECT_EQ(step, 3) << why;
    EXPECT_FALSE(QApplication::activeModalWidget()) << "the click on Close did not close the viewer";
    // The first fluid of the shipped file, selected when the viewer opens.
    EXPECT_DOUBLE_EQ(a1, 1000.6);
    // Cancel must leave the database byte for byte as it was before the main window opened.
    EXPECT_EQ(ReadAll(db), before);
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(Messages.Requests.empty()) << Messages.Requests.front().Text;
  }
  // The handler holds a reference to a local variable of this test, so it must be removed before
  // the test returns.
  platform::SetFileDialogHandler(nullptr);
  // The editor form can remain, hidden, after its modal run, so the test deletes it. When there is
  // none, deleting a null pointer does nothing.
  delete ds::PVTDataEditorForm();
  ds::SetPVTDataEditorHook(nullptr);
  ds::UninstallDrillStringWindows();
  ds::DoneDrillstringOptions();
  ds::ModuleFolder.clear();
}

// "Drill string...": the file asked for is the shipped sample, then a
// project holding it; the viewer shows its parts; the person's click on Close ends it.
TEST_F(DrillingMenuScreen, APersonOpensTheDrillStringViewerFromToolsDrilling) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  const std::string sample = std::string(ZQ_SOURCE_DIR) + "/data/drilling/samples/rotary.drs";
  ds::InitDrillstringOptions();
  // The module's databases as the host starts them (a new folder: the
  // standard materials).
  ds::LoadGlobalDatabases(Home.Dir);
  // The parts' scheme pictures from the shipped drilling folder (read only).
  const std::string savedFolder = ds::ModuleFolder;
  ds::ModuleFolder = std::string(ZQ_SOURCE_DIR) + "/data/drilling";
  ds::InstallDrillStringWindows();
  std::string file;
  // The handler captures the variable by reference, so one handler serves both passes of the loop,
  // which sets the path before opening the window.
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest&) {
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = file;
    return a;
  });
  // The sample itself, then a drill-string project holding it beside a
  // wellpath: the viewer shows the string either way.
  std::ostringstream bytes;
  bytes << std::ifstream(sample, std::ios::binary).rdbuf();
  std::string element = bytes.str();
  // An XML declaration may stand only at the start of a document, so it is cut before the sample
  // is nested in the project. For a text starting with <?xml version="1.0"?> the find gives 19,
  // and 19 + 2 = 21 characters go. The sample must have a declaration, since the cut is counted
  // from its end.
  element.erase(0, element.find("?>") + 2);
  const std::string project = Home.Dir + "/Field A.dsaproj";
  {
    // The stream lives in a block of its own so that it is flushed and closed before the viewer
    // reads the file.
    std::ofstream out(project, std::ios::binary);
    out << "<DSAProject><Wellpaths><Wellpath><Caption>W</Caption></Wellpath></Wellpaths><DSCases>" << element
        << "</DSCases></DSAProject>";
  }
  for (const std::string& f : {sample, project}) {
    // Adds the file's path to failures within this pass, since both passes run the same checks.
    SCOPED_TRACE(f);
    file = f;
    shell::TMainForm main(nullptr);
    main.SetBounds(40, 40, 900, 500);
    main.Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return main.Widget()->isActiveWindow(); }, 5000));
    uit::Settle();
    QMenuBar* bar = main.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* tools = main.miTools->QtAction()->menu();
    QMenu* drilling = main.miDrillingTools->QtAction()->menu();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*bar).topLeft() + bar->actionGeometry(main.miTools->QtAction()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return tools->isVisible(); }, 10000)) << "Tools did not open";
    uit::Settle();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*tools).topLeft() +
                                tools->actionGeometry(main.miDrillingTools->QtAction()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return drilling->isVisible(); }, 10000)) << "Drilling did not open";
    uit::Settle();
    bool seen = false, closedByClick = false;
    std::string title;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || !w->isActiveWindow()) return;
      // Stopped before the waits below, which process events: another tick in the meantime would
      // click a second time.
      poll.stop();
      uit::TRealDisplay::WaitFor([] { return false; }, 700);
      uit::Settle();
      seen = true;
      title = w->windowTitle().toStdString();
      uit::SaveShot(gDisplay->Grab(), "drilling_string_viewer_screen");
      QWidget* close = w->findChild<QWidget*>("btnClose");
      // False both when the button is missing and when the click could not be made. The window is
      // then closed directly, so the test fails on this flag and does not hang.
      closedByClick = close && gDisplay->Click(uit::ScreenRect(*close).center());
      if (!closedByClick) w->close();
    });
    poll.start();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*drilling).topLeft() +
                                drilling->actionGeometry(main.miDrillString->QtAction()).center()));
    // The viewer's modal loop runs nested in the event handling, so control returns here only
    // after the viewer has ended, although the condition asks just for seen.
    uit::TRealDisplay::WaitFor([&] { return seen; }, 10000);
    poll.stop();
    EXPECT_TRUE(seen) << "the viewer did not show";
    EXPECT_TRUE(closedByClick);
    EXPECT_EQ(title, "Drill string - " + file);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(Messages.Requests.empty()) << Messages.Requests.front().Text;
  }
  platform::SetFileDialogHandler(nullptr);
  ds::UninstallDrillStringWindows();
  // The folder is a global that outlives the test, so the value found at the start is put back.
  ds::ModuleFolder = savedFolder;
  ds::FreeGlobalDatabases();
  ds::DoneDrillstringOptions();
}

// A person opens the shipped sample project from Tools, Drilling,
// "Project..." (the file the item proposes): the window lists the seven
// lists with their counts; a real click on the drill string's row shows its
// parts, length and mass (those of the shipped rotary.drs read from its own
// file), and Close ends the window.
TEST_F(DrillingMenuScreen, APersonOpensTheSampleProjectAndPicksItsDrillString) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  const std::string sample = std::string(ZQ_SOURCE_DIR) + "/data/drilling/samples/rotary.drs";
  ds::InitDrillstringOptions();
  ds::LoadGlobalDatabases(Home.Dir);
  const std::string savedFolder = ds::ModuleFolder;
  ds::ModuleFolder = std::string(ZQ_SOURCE_DIR) + "/data/drilling";
  ds::InstallDrillStringWindows();
  // The expected count, length and mass are computed from the sample's own file, not written as
  // constants, so they follow the sample when it changes.
  ds::TDrillstring reference;
  ASSERT_TRUE(reference.LoadFromFile(sample));
  std::string proposed;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& q) {
    proposed = q.FileName;
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = q.FileName;
    return a;
  });
  {
    shell::TMainForm main(nullptr);
    main.SetBounds(40, 40, 900, 500);
    main.Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return main.Widget()->isActiveWindow(); }, 5000));
    uit::Settle();
    QMenuBar* bar = main.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* tools = main.miTools->QtAction()->menu();
    QMenu* drilling = main.miDrillingTools->QtAction()->menu();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*bar).topLeft() + bar->actionGeometry(main.miTools->QtAction()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return tools->isVisible(); }, 10000)) << "Tools did not open";
    uit::Settle();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*tools).topLeft() +
                                tools->actionGeometry(main.miDrillingTools->QtAction()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return drilling->isVisible(); }, 10000)) << "Drilling did not open";
    uit::Settle();
    bool seen = false, closedByClick = false;
    std::vector<std::string> roots;
    std::string before, after;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || !w->isActiveWindow()) return;
      poll.stop();
      uit::TRealDisplay::WaitFor([] { return false; }, 700);
      uit::Settle();
      seen = true;
      ds::TDSAProjectForm* form = nullptr;
      // The active modal widget is a plain QWidget, so the form object with its tree is looked up
      // among the screen's forms. The search ends at the first form of the type.
      for (int i = 0; i < ui::Screen().FormCount() && !form; ++i)
        form = dynamic_cast<ds::TDSAProjectForm*>(ui::Screen().Forms[size_t(i)]);
      // Another modal window came up in place of the project window. Closing it ends its loop, and
      // closedByClick stays false, so the test fails.
      if (!form) {
        w->close();
        return;
      }
      for (int i = 0; i < form->tvProject->Count(); ++i) roots.push_back(form->tvProject->Roots(i)->Text());
      // Taken before any row is clicked: the window is expected to open with the well path's
      // details showing.
      before = form->mItem->Caption();
      // A real click on the drill string's row.
      ui::TTreeNode* ds = form->tvProject->Roots(ds::ditDS)->Item(0);
      QTreeWidget* t = form->tvProject->Tree();
      // Here ds is the tree node, while ds:: below still means the namespace, because a name
      // before :: is never looked up as a variable.
      const QRect r = t->visualItemRect(ds->QtItem());
      // The item's rectangle is relative to the tree's viewport, not to the tree, so the viewport
      // does the mapping. A row with left 40, top 100 and height 20 is clicked at (60, 109) in the
      // viewport: 20 pixels in and halfway down.
      gDisplay->Click(t->viewport()->mapToGlobal(QPoint(r.left() + 20, r.center().y())));
      // The result is not checked here; if the selection does not change, the caption keeps its
      // old text and the checks on it fail.
      uit::TRealDisplay::WaitFor([&] { return form->SelectedItem() && form->SelectedItem()->DSAInfoType() == ds::ditDS; },
                                 5000);
      uit::Settle();
      after = form->mItem->Caption();
      uit::SaveShot(gDisplay->Grab(), "drilling_project_window_screen");
      QWidget* close = w->findChild<QWidget*>("btnClose");
      closedByClick = close && gDisplay->Click(uit::ScreenRect(*close).center());
      if (!closedByClick) w->close();
    });
    poll.start();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*drilling).topLeft() +
                                drilling->actionGeometry(main.miDrillingProject->QtAction()).center()));
    uit::TRealDisplay::WaitFor([&] { return seen; }, 10000);
    poll.stop();
    EXPECT_TRUE(seen) << "the project window did not show";
    EXPECT_TRUE(closedByClick);
    EXPECT_EQ(proposed, ds::ModuleFolder + "/samples/Sample.dsaproj");
    EXPECT_EQ(roots, (std::vector<std::string>{"Well Trajectory (1)", "Wellbore Intervals/Formations (1)",
                                                "BHA Cases (1)", "Drillstrings (1)", "Fluids (1)",
                                                "Temperature Maps (0)", "Pressure Distributions (0)"}));
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the caption begins with the text.
    EXPECT_EQ(before.rfind(zq::base::LocalisedStrings(181515) + ": Well A-1", 0), 0u) << before;
    EXPECT_NE(after.find("Parts: " + std::to_string(reference.Count())), std::string::npos) << after;
    // The comparison is between printed texts, so the number is formatted before it is searched
    // for in the caption.
    EXPECT_NE(after.find("Length: " + zq::FloatToStrGeneral(reference.TotalLength(), 6) + " m"), std::string::npos)
        << after;
    EXPECT_NE(after.find("Mass: " + zq::FloatToStrGeneral(reference.TotalMass(), 6) + " kg"), std::string::npos)
        << after;
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(Messages.Requests.empty()) << Messages.Requests.front().Text;
  }
  platform::SetFileDialogHandler(nullptr);
  ds::UninstallDrillStringWindows();
  ds::ModuleFolder = savedFolder;
  ds::FreeGlobalDatabases();
  ds::DoneDrillstringOptions();
}


// A person opens the shipped part database from Tools, Drilling, "Part
// database..." (the file the item proposes): the window lists its
// categories; a real click on the first drill collar shows its figures
// (6.5 in x 2.8125 in, 30 ft of steel), and Close ends the window.
TEST_F(DrillingMenuScreen, APersonOpensThePartDatabaseAndPicksAPart) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  ds::InitDrillstringOptions();
  ds::LoadGlobalDatabases(Home.Dir);
  const std::string savedFolder = ds::ModuleFolder;
  ds::ModuleFolder = std::string(ZQ_SOURCE_DIR) + "/data/drilling";
  ds::InstallDrillStringWindows();
  std::string proposed;
  platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& q) {
    proposed = q.FileName;
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    a.FileName = q.FileName;
    return a;
  });
  {
    shell::TMainForm main(nullptr);
    main.SetBounds(40, 40, 900, 500);
    main.Show();
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return main.Widget()->isActiveWindow(); }, 5000));
    uit::Settle();
    QMenuBar* bar = main.Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QMenu* tools = main.miTools->QtAction()->menu();
    QMenu* drilling = main.miDrillingTools->QtAction()->menu();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*bar).topLeft() + bar->actionGeometry(main.miTools->QtAction()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return tools->isVisible(); }, 10000)) << "Tools did not open";
    uit::Settle();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*tools).topLeft() +
                                tools->actionGeometry(main.miDrillingTools->QtAction()).center()));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return drilling->isVisible(); }, 10000)) << "Drilling did not open";
    uit::Settle();
    bool seen = false, closedByClick = false;
    std::vector<std::string> roots;
    std::string picked;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || !w->isActiveWindow()) return;
      poll.stop();
      uit::TRealDisplay::WaitFor([] { return false; }, 700);
      uit::Settle();
      seen = true;
      ds::TDSPartDatabaseForm* form = nullptr;
      for (int i = 0; i < ui::Screen().FormCount() && !form; ++i)
        form = dynamic_cast<ds::TDSPartDatabaseForm*>(ui::Screen().Forms[size_t(i)]);
      if (!form) {
        w->close();
        return;
      }
      // The order of the categories matters: index 2 below is the third of them, which the
      // expected list gives as "Drill collars".
      for (int i = 0; i < form->tvDatabase->Count(); ++i) roots.push_back(form->tvDatabase->Roots(i)->Text());
      // A real click on the first drill collar's row.
      ui::TTreeNode* collar = form->tvDatabase->Roots(2)->Item(0);
      QTreeWidget* t = form->tvDatabase->Tree();
      const QRect r = t->visualItemRect(collar->QtItem());
      gDisplay->Click(t->viewport()->mapToGlobal(QPoint(r.left() + 20, r.center().y())));
      // Waits for the clicked node itself to be selected as well as for a part, so a part that was
      // selected earlier does not end the wait.
      uit::TRealDisplay::WaitFor([&] { return form->SelectedPart() && form->tvDatabase->Selected() == collar; }, 5000);
      uit::Settle();
      picked = form->mItem->Caption();
      uit::SaveShot(gDisplay->Grab(), "drilling_part_database_screen");
      QWidget* close = w->findChild<QWidget*>("btnClose");
      closedByClick = close && gDisplay->Click(uit::ScreenRect(*close).center());
      if (!closedByClick) w->close();
    });
    poll.start();
    ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*drilling).topLeft() +
                                drilling->actionGeometry(main.miDrillingPartDatabase->QtAction()).center()));
    uit::TRealDisplay::WaitFor([&] { return seen; }, 10000);
    poll.stop();
    EXPECT_TRUE(seen) << "the part database window did not show";
    EXPECT_TRUE(closedByClick);
    EXPECT_EQ(proposed, ds::ModuleFolder + "/parts/Standard.pdb");
    EXPECT_EQ(roots, (std::vector<std::string>{"Drill pipe", "Heavy-weight drill pipe", "Drill collars", "Stabilisers",
                                                "Mud motors", "Bits"}));
    // 6.5 in = 0.1651 m, 2.8125 in = 0.0714375 m, 30 ft = 9.144 m.
    EXPECT_EQ(picked.rfind("Part: DC 6.5in x 2.8125in NC46", 0), 0u) << picked;
    // The window shows metres, so the inch and foot sizes in the part's name appear here
    // converted.
    EXPECT_NE(picked.find("OD 0.1651 m, ID 0.0714375 m, length 9.144 m, Steel"), std::string::npos) << picked;
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(Messages.Requests.empty()) << Messages.Requests.front().Text;
  }
  platform::SetFileDialogHandler(nullptr);
  ds::UninstallDrillStringWindows();
  ds::ModuleFolder = savedFolder;
  ds::FreeGlobalDatabases();
  ds::DoneDrillstringOptions();
}

}  // namespace

// Google Test takes its own flags out of the arguments first, so that the listing flag can be read
// on the next line.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no screen, so it ends here without starting a display or the windowing
  // layer.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Static, so that the display lasts until the program ends and gDisplay stays valid through all
  // the tests.
  static uit::TRealDisplay display;
  // Comes before the windowing layer, which is to open on the display started here. A failed start
  // is not an error: the pointer stays null, gWhy holds the reason, and the tests are skipped.
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
