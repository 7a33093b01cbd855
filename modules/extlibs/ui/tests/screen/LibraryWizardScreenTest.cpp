// The external-library wizard as a person uses it, on an X server of the
// test's own with a window manager: the controlled block opened in the
// simulation window, "Окна" → "Внешние библиотеки..." clicked, a library
// added with Insert, its file chosen through the file edit's button (the
// dialog answered by the test), the block's coordinate and velocity made in
// the variable wizard and dragged onto the inputs, the output given to F and
// the gains typed into the dialogs, OK, the model closed (which writes
// last.sim); then zqrun runs the model with the library and the block
// follows the closed form. Pictures of the screen along the way.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "base/ui/IconsUnit.h"
#include "graphics/GraphicObject.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/ui/LibraryWizardForm.h"
#include "modules/extlibs/ui/tests/ControlledModel.h"
#include "platform/FileDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/VarWizard.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ui/InspectWindows.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "views/AnimationWindow.h"

namespace uit = zq::ui::testing;
namespace fs = std::filesystem;
using namespace zq;
using namespace zq::modules::extlibs;
using namespace zq::modules::extlibs::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

// Every wait follows what the screen shows; the bound only ends a run
// that would never get there, and is generous for a machine under load.
constexpr int kPatience = 60000;
bool Until(const std::function<bool()>& Test) { return uit::TRealDisplay::WaitFor(Test, kPatience); }

// A window is ready for real input once it is shown, the window manager has
// mapped it and it is exposed (painted) and active.
bool Ready(QWidget& W) {
  return Until([&W] {
    return W.isVisible() && W.windowHandle() && W.windowHandle()->isExposed() && W.isActiveWindow();
  });
}

// Bounds asked of a window hold on the screen once the window manager has
// carried them out (the points of later clicks are taken from them).
bool Placed(QWidget& W, const QRect& Frame) {
  return Until([&W, Frame] { return W.frameGeometry().topLeft() == Frame.topLeft() && W.size().width() > 0; });
}

QPoint Centre(const QWidget& W) { return uit::ScreenRect(W).center(); }

// The screen point of a row of a list view.
QPoint RowPoint(ui::TListView& View, int Row) {
  QTreeWidget* t = View.Tree();
  const QRect r = t->visualItemRect(View.Items(Row)->QtItem());
  return t->viewport()->mapToGlobal(QPoint(std::min(r.left() + 40, r.right()), r.center().y()));
}

// Clicks the item of an open menu.
bool ClickMenuItem(QMenu* Menu, ui::TMenuItem* Item) {
  if (!Until([Menu] { return Menu->isVisible() && Menu->windowHandle() && Menu->windowHandle()->isExposed(); }))
    return false;
  const QRect r = Menu->actionGeometry(Item->QtAction());
  return gDisplay->Click(Menu->mapToGlobal(r.center()));
}

// Progress on stderr, so that a run that stops shows where.
void Step(const char* What) { std::fprintf(stderr, "screen test: %s\n", What); }

void Shot(QWidget& W, const std::string& Name) {
  uit::Settle();
  uit::SaveShot(gDisplay->Grab().copy(uit::ScreenRect(W).adjusted(-4, -30, 4, 4)), Name);
}

// The person's work in the open simulation window; failures are recorded.
void ConnectWithRealInput(const double Kp, const double Kd) {
  simshell::TSimulationForm* sf = simshell::SimulationForm;
  ASSERT_NE(sf, nullptr);
  ASSERT_TRUE(Ready(*sf->Widget()));
  sf->SetBounds(0, 0, 1100, 800);
  Placed(*sf->Widget(), QRect(0, 0, 1100, 800));
  uit::Settle();

  // "Окна" → "Внешние библиотеки...".
  QMenuBar* bar = sf->Widget()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* windows = sf->miWindows->QtAction();
  ASSERT_TRUE(gDisplay->Click(bar->mapToGlobal(bar->actionGeometry(windows).center())));
  ui::TMenuItem* item = nullptr;
  for (int i = 0; i < sf->miWindows->Count(); ++i)
    if (sf->miWindows->Items(i)->Name() == "miExternalLibraries") item = sf->miWindows->Items(i);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), "Внешние библиотеки...");
  ASSERT_TRUE(ClickMenuItem(windows->menu(), item));
  ASSERT_TRUE(Until([] { return SimulinkInterfaceForm && SimulinkInterfaceForm->Widget()->isVisible(); }));
  TSimulinkInterfaceForm* f = SimulinkInterfaceForm;
  ASSERT_TRUE(Ready(*f->Widget()));
  f->SetBounds(60, 40, 900, 600);
  Placed(*f->Widget(), QRect(60, 40, 900, 600));
  uit::Settle();
  EXPECT_TRUE(f->lWarningNoOneInterface->Visible());
  Shot(*f->Widget(), "extlib_screen_empty");
  auto offences = uit::AuditLayout(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);

  Step("insert");
  // Insert in the list adds a library; its file through the edit's button.
  ASSERT_TRUE(Until([f] { return f->Widget()->isActiveWindow(); }));
  ASSERT_TRUE(gDisplay->Click(Centre(*f->lvInterfaces->Widget())));
  ASSERT_TRUE(Until([f] { return f->lvInterfaces->Widget()->hasFocus(); }));
  ASSERT_TRUE(gDisplay->Key("Insert"));
  ASSERT_TRUE(Until([f] { return f->Wizard().Count() == 1 && f->Library(); }));
  ASSERT_TRUE(f->feSimulinkDll->Button()->Visible());
  ASSERT_TRUE(gDisplay->Click(Centre(*f->feSimulinkDll->Button()->Widget())));
  ASSERT_TRUE(Until([f] { return f->Library() && f->Library()->DllLoaded(); }));
  ASSERT_TRUE(Until([f] { return f->lvInput->ItemCount() == 2; }));

  // The variable wizard from the inputs' menu.
  // A context menu runs its own loop until it closes: its item is clicked
  // from a timer inside that loop.
  // A timer inside that loop looks for the open menu and clicks its item
  // once the menu is on the screen.
  bool clicked = false;
  QTimer menuWatch;
  menuWatch.setInterval(50);
  QObject::connect(&menuWatch, &QTimer::timeout, [f, &clicked, &menuWatch] {
    QMenu* menu = f->pmInput->QtMenu();
    if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) return;
    menuWatch.stop();
    clicked = ClickMenuItem(menu, f->miStartWizardOfVariables);
  });
  menuWatch.start();
  Step("the inputs' menu");
  ASSERT_TRUE(gDisplay->Click(RowPoint(*f->lvInput, 0), 3));
  ASSERT_TRUE(Until([&clicked] { return clicked; }));
  menuWatch.stop();
  ASSERT_TRUE(Until([] { return results::NewVarWizFrm && results::NewVarWizFrm->Widget()->isVisible(); }));
  results::TNewVarWizFrm* w = results::NewVarWizFrm;
  ASSERT_TRUE(Ready(*w->Widget()));
  w->SetBounds(600, 200, 560, 440);
  Placed(*w->Widget(), QRect(600, 200, 560, 440));
  uit::Settle();
  auto* page = dynamic_cast<results::TCoordVarWizFrm*>(w->ActiveFrame());
  ASSERT_NE(page, nullptr);
  // Coordinate 1, its value and its velocity ticked with clicks and the
  // space bar.
  const auto tick = [](ui::TCheckListBox* Box, int Row) {
    QListWidget* l = Box->List();
    const QRect r = l->visualItemRect(l->item(Row));
    ASSERT_TRUE(gDisplay->Click(l->viewport()->mapToGlobal(QPoint(r.left() + 40, r.center().y()))));
    ASSERT_TRUE(Until([l, Row] { return l->currentRow() == Row; }));
    uit::Settle();
    if (!Box->Checked(Row)) {
      ASSERT_TRUE(gDisplay->Key("space"));
    }
    ASSERT_TRUE(Until([Box, Row] { return Box->Checked(Row); }));
  };
  ASSERT_GE(page->clbCoordinates->Items().Count(), 1);
  tick(page->clbCoordinates, 0);
  tick(page->clbKinds, 0);
  tick(page->clbKinds, 1);
  ASSERT_TRUE(gDisplay->Click(Centre(*w->AddBtn->Widget())));
  ASSERT_TRUE(Until([w] { return w->Container->ItemCount() == 2; }));
  Step("variables made");
  Shot(*w->Widget(), "extlib_screen_variable_wizard");

  Step("drag");
  // Each variable dragged from the container onto its input.
  for (int row = 0; row < 2; ++row) {
    const QPoint from = RowPoint(*w->Container, row), to = RowPoint(*f->lvInput, row);
    ASSERT_TRUE(gDisplay->Click(from));
    uit::Settle();
    // A drag runs its own loop until the drop: the moves and the release
    // come from a timer inside that loop. The button goes up over the input
    // only once the drag runs; until then the pointer keeps moving there.
    int tick = 0;
    QTimer mover;
    mover.setInterval(50);
    // A drag object lives under the widget it started from while it runs.
    const auto drags = [] {
      qsizetype n = 0;
      for (QWidget* x : QApplication::allWidgets()) n += x->findChildren<QDrag*>(Qt::FindDirectChildrenOnly).size();
      return n;
    };
    const qsizetype dragsBefore = drags();
    const int lastTick = 12 + kPatience / 50;
    QObject::connect(&mover, &QTimer::timeout, [&] {
      ++tick;
      const bool dragging = drags() > dragsBefore;
      if (tick <= 12 || (!dragging && tick < lastTick)) {
        const QPoint p = tick <= 12 ? from + (to - from) * tick / 12 : to + QPoint(tick % 2 ? 3 : -3, 0);
        gDisplay->XDoTool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
      } else {
        mover.stop();
        gDisplay->XDoTool({"mousemove", std::to_string(to.x()), std::to_string(to.y())});
        gDisplay->XDoTool({"mouseup", "1"});
      }
    });
    gDisplay->XDoTool({"mousemove", std::to_string(from.x()), std::to_string(from.y())});
    gDisplay->XDoTool({"mousedown", "1"});
    mover.start();
    ASSERT_TRUE(Until([f, row] { return f->Library()->GetVariable(row) != nullptr; }))
        << "input " << row << " was not connected by the drag";
  }
  EXPECT_EQ(f->Library()->GetVariable(0)->v_loctype, 0);
  EXPECT_EQ(f->Library()->GetVariable(1)->v_loctype, 1);

  Step("output");
  // The output to F: a double click, the name typed, Return.
  {
    ui::TModalFormHandler old = ui::SetModalFormHandler([](ui::TCustomForm& Form) {
      auto* d = dynamic_cast<TSimulinkIdentifierForm*>(&Form);
      ASSERT_NE(d, nullptr);
      // The window manager maps the window and it paints.
      ASSERT_TRUE(Ready(*d->Widget()));
      uit::Settle();
      Shot(*d->Widget(), "extlib_screen_output_dialog");
      const auto o = uit::AuditLayout(*d);
      EXPECT_TRUE(o.empty()) << uit::DescribeOffences(o);
      ASSERT_TRUE(gDisplay->Click(Centre(*d->ceIdentifier->Widget())));
      gDisplay->XDoTool({"type", "F"});
      ASSERT_TRUE(Until([d] { return d->ceIdentifier->Text() == "F"; }));
      ASSERT_TRUE(gDisplay->Key("Return"));
      Until([d] { return d->ModalResult() != ui::mrNone; });
    });
    ASSERT_TRUE(gDisplay->DoubleClick(RowPoint(*f->lvOutput, 0)));
    Until([f] { return f->lvOutput->ItemCount() == 1 && f->lvOutput->Items(0)->SubItems()[0] == "F"; });
    ui::SetModalFormHandler(old);
  }
  EXPECT_EQ(f->lvOutput->Items(0)->SubItems()[0], "F");

  Step("gains");
  // The gains: a double click on each parameter, the number typed, Return.
  for (int p = 0; p < 2; ++p) {
    const std::string value = FloatToStr(p == 0 ? Kp : Kd);
    ui::TModalFormHandler old = ui::SetModalFormHandler([&value, p](ui::TCustomForm& Form) {
      auto* d = dynamic_cast<TSimulinkParIdentifierForm*>(&Form);
      ASSERT_NE(d, nullptr);
      // The window manager maps the window and it paints.
      ASSERT_TRUE(Ready(*d->Widget()));
      uit::Settle();
      if (p == 0) {
        Shot(*d->Widget(), "extlib_screen_parameter_dialog");
        const auto o = uit::AuditLayout(*d);
        EXPECT_TRUE(o.empty()) << uit::DescribeOffences(o);
      }
      ASSERT_TRUE(gDisplay->Click(Centre(*d->edValue->Widget())));
      ASSERT_TRUE(gDisplay->Key("ctrl+a"));
      gDisplay->XDoTool({"type", value});
      ASSERT_TRUE(Until([d, &value] { return d->edValue->Text() == value; }));
      ASSERT_TRUE(gDisplay->Key("Return"));
      Until([d] { return d->ModalResult() != ui::mrNone; });
    });
    ASSERT_TRUE(gDisplay->DoubleClick(RowPoint(*f->lvParameters, p)));
    const std::string expected = (p == 0 ? "Kp = " : "Kd = ") + value;
    Until([f, p, &expected] { return f->lvParameters->Items(p)->Caption() == expected; });
    ui::SetModalFormHandler(old);
    EXPECT_EQ(f->lvParameters->Items(p)->Caption(), expected);
  }
  f->BringToFront();
  Shot(*f->Widget(), "extlib_screen_library");
  offences = uit::AuditLayout(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);

  Step("OK");
  // OK, then the model closed through the file menu.
  ASSERT_TRUE(gDisplay->Click(Centre(*f->btnOK->Widget())));
  ASSERT_TRUE(Until([] { return SimulinkInterfaceForm == nullptr; }));
  ASSERT_NE(sim::SimulExternalLibraries, nullptr);
  EXPECT_EQ(sim::SimulExternalLibraries->Count(), 1);
  if (results::NewVarWizFrm) results::NewVarWizFrm->Close();
  sf->BringToFront();
  uit::Settle();
  QAction* file = sf->miFile->QtAction();
  ASSERT_TRUE(gDisplay->Click(bar->mapToGlobal(bar->actionGeometry(file).center())));
  ASSERT_TRUE(ClickMenuItem(file->menu(), sf->miCloseModel));
}

}  // namespace

TEST(LibraryWizardScreen, APersonConnectsTheControllerAndTheRunUsesIt) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  const double Kp = 44, Kd = 2.4;
  const fs::path dir = fs::temp_directory_path() / ("zq-extlib-screen-" + std::to_string(::getpid())) / "ControlledModel";
  fs::remove_all(dir.parent_path());
  fs::create_directories(dir);
  std::ofstream(dir / "input.dat") << ControlledOscillator();

  auto oldDialogs = platform::SetFileDialogHandler([](const platform::TFileDialogRequest& R) {
    platform::TFileDialogAnswer a;
    EXPECT_EQ(R.Filter, "Shared library (*.so)|*.so|Block editor file (*.be)|*.be");
    a.Accepted = true;
    a.FileName = FixtureLibrary("ext_pd");
    return a;
  });
  std::string error;
  const int code = simshell::InspectModelInWindows(dir.string(), error, [&] {
    ConnectWithRealInput(Kp, Kd);
    // Whatever happened, the session ends.
    if (simshell::SimulationForm && simshell::SimulationForm->Visible()) simshell::SimulationForm->LeaveSimulation();
  });
  platform::SetFileDialogHandler(oldDialogs);
  ASSERT_EQ(code, 0) << error;
  if (HasFatalFailure()) return;

  // Closing the model wrote its libraries into last.sim.
  const fs::path sim = dir / "last.sim";
  ASSERT_TRUE(fs::exists(sim));
  const std::string text = FileBytes(sim);
  EXPECT_NE(text.find("  filename=" + FixtureLibrary("ext_pd") + ";\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    parameters=\"F\";\r\n"), std::string::npos) << text;
  for (double end : {0.1, 0.37, 1.5}) {
    double t = 0, z = 0;
    std::string output;
    ASSERT_TRUE(RunCoordinate(dir, end, t, z, output)) << output;
    // The saved configuration's output step (last.icf) may carry the run to
    // its next output point; the closed form is taken where it ended.
    EXPECT_GE(t, end - 1e-9);
    EXPECT_LT(t, end + 0.05);
    EXPECT_NEAR(z, ClosedForm(Kp, Kd, t), 1e-6) << "t = " << t << "\n" << output;
  }
  fs::remove_all(dir.parent_path());
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  zq::ui::InitWindowingLayer();
  zq::base::InstallBaseWindows();
  zq::views::InitAnimationWindowsUnit();
  zq::base::TIconsDataModule icons(nullptr);
  zq::base::IconsDataModule = &icons;
  zq::graphics::InstallModelGraphicObjects();
  zq::sim::InstallModelRunPasses();
  zq::simshell::InstallExternalLibraryList();
  zq::modules::extlibs::InstallExternalLibraries();
  zq::modules::extlibs::InstallExternalLibraryWizard();
  const int result = RUN_ALL_TESTS();
  zq::base::IconsDataModule = nullptr;
  return result;
}
