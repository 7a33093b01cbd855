// The library's start-up and shutdown as the host's load and unload run them,
// in an interactive run on Qt's offscreen screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/Startup.h"
#include "base/ui/CanvasUtils.h"
#include "base/ui/ProcessForms.h"
#include "cad/CadSketches.h"
#include "expr/Parser.h"
#include "extlib/GetVarsProc.h"
#include "forms/joints/JointFormServices.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "model/elements/VectorPictures.h"
#include "model/forces/ContactPlane.h"
#include "model/elements/DyxInp.h"
#include "modules/irregularities/RPCData.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/db/Materials.h"
#include "results/ValuesImport.h"
#include "model/object/EquationsProject.h"
#include "model/elements/InputOptions.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/DyxLin.h"
#include "numerics/RowMatrices.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"
#include "simshell/ui/SimulationDataModule.h"
#include "views/AnimationWindow.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;

namespace {

std::string S(const QString& Text) { return Text.toStdString(); }

// The library folder of the build tree (with the shipped English string
// file) and a working directory, in the test's own registry: the start-up
// finds its texts and has nothing to report.
class LibraryUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

}  // namespace

TEST_F(LibraryUnits, InteractiveStartInstallsTheWindowsAndTheScreenScale) {
  ASSERT_TRUE(apps::WindowsInstalled());
  EXPECT_EQ(base::LibraryDirectory, ZQ_LIBRARY_DIR);
  EXPECT_FALSE(base::IsRussianInterface());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_DOUBLE_EQ(base::ScreenScaleX, screen.width() / 1024.0);
  EXPECT_DOUBLE_EQ(base::ScreenScaleY, screen.height() / 768.0);
  // Progress goes to a real window.
  auto progress = base::CreateProcessIndicator();
  EXPECT_NE(base::ProcessWindowOf(progress.get()), nullptr);
  EXPECT_EQ(platform::DialogTypeCaption(platform::mtWarning), "Warning");

  // A question is asked in a window, in English, and the person's click
  // answers it (the console would have answered No unseen).
  std::string caption, yes;
  QTimer clicker;
  clicker.setInterval(10);
  QObject::connect(&clicker, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* button = w->isVisible() ? w->findChild<QAbstractButton*>("Yes") : nullptr;
      if (!button) continue;
      caption = S(w->windowTitle());
      yes = S(button->text());
      clicker.stop();
      button->click();
      return;
    }
  });
  clicker.start();
  EXPECT_EQ(base::ShowProgramMessage("Save the model?", platform::mtConfirmation, {platform::mbYes, platform::mbNo}),
            platform::mrYes);
  EXPECT_EQ(caption, "Confirm");
  EXPECT_EQ(yes, "&Yes");
}

TEST_F(LibraryUnits, UnloadEmptiesTheFoldersLastChosenInDialogs) {
  base::LastDialogDirectory = "/models/last";
  base::LastBitmapDirectory = "/pictures/last";
  apps::ShutdownUnits();
  EXPECT_EQ(base::LastDialogDirectory, "");
  EXPECT_EQ(base::LastBitmapDirectory, "");
  EXPECT_FALSE(apps::WindowsInstalled());
  // The Qt application the library made goes with it.
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
  // Loading again in the same process works as the first time.
  apps::StartupUnits();
  EXPECT_TRUE(apps::WindowsInstalled());
  EXPECT_EQ(base::LastDialogDirectory, "");
}

TEST_F(LibraryUnits, ProcessWindowDuringALongSolveIsInEnglish) {
  // A[i][j] = min(i, j): its eigenvalues are 1 / (4 sin^2((2k - 1) pi / (4n + 2))).
  const int n = 400;
  const size_t count = n;
  std::vector<std::vector<double>> rows(count, std::vector<double>(count));
  std::vector<numerics::VectRPtr> ptrs;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) rows[size_t(i - 1)][size_t(j - 1)] = std::min(i, j);
    ptrs.push_back(numerics::VectRPtr(rows[size_t(i - 1)].data()));
  }
  std::vector<double> eigenvalues(count);
  std::vector<numerics::VectRPtr> vectors(count);

  auto progress = base::CreateProcessIndicator();
  base::TProcessForm* form = base::ProcessWindowOf(progress.get());
  ASSERT_NE(form, nullptr);
  progress->Show();
  // Pictured once while the solve runs: the window shows a part of its bar.
  std::string shot, caption, text, subProcess;
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!shot.empty() || !form->Visible() || form->SubProcess().empty()) return;
    const int position = form->ProgressBar->Position(), max = form->ProgressBar->Max();
    if (position <= max / 4 || position >= max) return;
    caption = form->Caption();
    text = form->ProcessText->Caption();
    subProcess = form->SubProcess();
    shot = ui::testing::RenderToPng(*form, "process_window_during_solve");
  });
  watcher.start();
  int found = -1;
  double maxFrequency = -1;
  const bool ok = numerics::QREigenSolve(n, numerics::VectRPtr(eigenvalues.data()),
                                         numerics::MatrRPtr(ptrs.data()), numerics::MatrRPtr(vectors.data()),
                                         true, &found, &maxFrequency, false, progress.get(), nullptr);
  watcher.stop();
  progress->Close();
  for (auto& v : vectors) numerics::FreeVec(v);

  ASSERT_TRUE(ok);
  for (int k = 1; k <= n; ++k) {
    const double s = std::sin((2 * (n - k) + 1) * std::numbers::pi / (4 * n + 2));
    EXPECT_NEAR(eigenvalues[size_t(k - 1)], 1 / (4 * s * s), 1e-9 * (1 + 1 / (4 * s * s))) << k;
  }
  ASSERT_FALSE(shot.empty()) << "the window was not pictured during the solve";
  EXPECT_TRUE(FileExists(shot));
  EXPECT_EQ(caption, "Process");
  EXPECT_EQ(text, base::LocalisedStrings(1982));
  EXPECT_EQ(text, "Eigenvalues and eigenvectors");
  EXPECT_TRUE(subProcess == "Reduction to tridiagonal form" || subProcess == "QR iterations" ||
              subProcess == "Eigenvectors by inverse iteration")
      << subProcess;
}

TEST_F(LibraryUnits, ElementFrameworkBodiesAndTheOptionsOfTheModelEditor) {
  ASSERT_NE(model::Base0Body, nullptr);
  EXPECT_EQ(model::Base0Body->Name(), "Base0");
  ASSERT_NE(model::AllBodiesBody, nullptr);
  EXPECT_EQ(model::AllBodiesBody->Name(), "All bodies");
  ASSERT_NE(model::FirstComponentLibraryList(), nullptr);
  // Sub-models of the kind "ancfbody" are made as ANCF bodies.
  ASSERT_NE(model::ANCFBodyClass, nullptr);
  EXPECT_STREQ(model::ANCFBodyClass->Name, "TANCFBody");

  // Unloading after the model editor ran stores its options.
  base::ProgramMode = 1;
  model::InputOptions = std::make_unique<model::TInputOptions>();
  model::InputOptions->UNDOLength = 42;
  apps::ShutdownUnits();
  base::ProgramMode = 0;
  EXPECT_EQ(model::InputOptions, nullptr);
  EXPECT_EQ(model::Base0Body, nullptr);
  platform::TRegistry user(platform::KEY_READ);
  ASSERT_TRUE(user.OpenKeyReadOnly(model::InputOptionsKey));
  EXPECT_EQ(user.ReadString("UndoLength"), "42");
  apps::StartupUnits();
}

TEST_F(LibraryUnits, TheElementFrameworkStartsAfterTheFunctionsAndStopsBeforeThem) {
  // One record of the unit steps ("unit: ...") and the element framework's
  // own steps, through one unload and one load.
  std::vector<std::string> steps;
  apps::OnUnitStep = [&](const std::string& s) { steps.push_back("unit: " + s); };
  model::OnDyxInpStep = [&](const std::string& s) { steps.push_back(s); };
  base::ProgramMode = 1;
  model::InputOptions = std::make_unique<model::TInputOptions>();
  apps::ShutdownUnits();
  const std::vector<std::string> unload = steps;
  steps.clear();
  base::ProgramMode = 0;
  apps::StartupUnits();
  const std::vector<std::string> load = steps;
  apps::OnUnitStep = nullptr;
  model::OnDyxInpStep = nullptr;

  auto at = [](const std::vector<std::string>& List, const std::string& Step) {
    auto it = std::find(List.begin(), List.end(), Step);
    EXPECT_NE(it, List.end()) << Step;
    return it - List.begin();
  };
  // Loading: the built-in functions and the kinematic functions are there
  // before the element framework creates its bodies, in its own order.
  const std::vector<std::string> framework = {"cell tags",       "global parser",       "reader counters",
                                              "global bodies",   "compiler counts",     "read errors",
                                              "component libraries", "manual readers", "track templates"};
  const auto start = at(load, "unit: model element framework");
  EXPECT_LT(at(load, "unit: localised strings"), at(load, "unit: built-in functions"));
  EXPECT_LT(at(load, "unit: built-in functions"), at(load, "unit: kinematic functions"));
  EXPECT_LT(at(load, "unit: kinematic functions"), start);
  ASSERT_GE(load.size(), size_t(start) + 1 + framework.size());
  EXPECT_EQ(std::vector<std::string>(load.begin() + start + 1, load.begin() + start + 1 + long(framework.size())),
            framework);
  // Unloading goes the other way: the framework frees its bodies, saves the
  // options of the model editor and frees its lists before the functions
  // and the expression calculator go.
  const auto stop = at(unload, "unit: model element framework");
  EXPECT_EQ(std::vector<std::string>(unload.begin() + stop + 1, unload.begin() + stop + 5),
            (std::vector<std::string>{"global bodies", "input options", "save input options", "component libraries"}));
  EXPECT_LT(stop, at(unload, "unit: expression calculator"));
  EXPECT_LT(stop, at(unload, "unit: built-in functions"));
  EXPECT_LT(at(unload, "unit: built-in functions"), at(unload, "unit: localised strings"));
}

// The drill-string module starts on <library>/drilling with its databases;
// at the unload the options it changed go to the user's own folder and the
// library folder stays as it was. (That the next start reads them back is
// shown on a folder of its own in the module's tests: the library folder
// here is shared by every program that loads the library.)
TEST_F(LibraryUnits, TheDrillStringModuleLivesFromLoadToUnload) {
  namespace ds = modules::drillstring;
  namespace fs = std::filesystem;
  const auto listing = [] {
    std::vector<std::pair<std::string, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(std::string(ZQ_LIBRARY_DIR) + "/drilling"))
      if (e.is_regular_file()) files.emplace_back(e.path().string(), e.last_write_time());
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto before = listing();
  ASSERT_NE(ds::DSOptions(), nullptr);
  EXPECT_EQ(ds::DSDataFolder, std::string(ZQ_LIBRARY_DIR) + "/drilling");
  EXPECT_NE(ds::MaterialDB(), nullptr);
  EXPECT_NE(ds::FormationDB(), nullptr);
  const bool changed = ds::DSOptions()->WP_SmoothPlots;
  ds::DSOptions()->WP_SmoothPlots = !changed;
  apps::ShutdownUnits();
  EXPECT_EQ(ds::DSOptions(), nullptr);
  EXPECT_EQ(ds::MaterialDB(), nullptr);
  EXPECT_TRUE(ds::DSDataFolder.empty());
  EXPECT_EQ(listing(), before);
  const std::string user = ds::UserDrillingFolder() + "/Options.ini";
  EXPECT_NE(ReadFileBytes(user).find(std::string("WP_SmoothPlots=") + (changed ? "false" : "true")),
            std::string::npos);
  apps::StartupUnits();
  ASSERT_NE(ds::DSOptions(), nullptr);
  EXPECT_EQ(ds::DSOptions()->WP_SmoothPlots, !changed);
  DeleteFile(user);
}

TEST_F(LibraryUnits, TheThreeDContactEngineLivesFromLoadToUnloadWithItsRunSteps) {
  using namespace sim::polyhedral;
  ASSERT_NE(Global3DContactForces, nullptr);
  EXPECT_NE(FreePointForces, nullptr);
  EXPECT_NE(ContactPointPool, nullptr);
  EXPECT_TRUE(Global3DContactForces->Empty());
  EXPECT_TRUE(static_cast<bool>(sim::TreePassHooks.Contacts3D));
  EXPECT_TRUE(static_cast<bool>(sim::MainObjectHooks.Init3DContacts));
  apps::ShutdownUnits();
  EXPECT_EQ(Global3DContactForces, nullptr);
  EXPECT_EQ(ContactPointPool, nullptr);
  apps::StartupUnits();
  EXPECT_NE(Global3DContactForces, nullptr);
}

TEST_F(LibraryUnits, TheRunsLibraryListLivesFromLoadToUnloadBoundToTheDataModule) {
  ASSERT_NE(sim::SimulExternalLibraries, nullptr);
  EXPECT_EQ(sim::SimulExternalLibraries->Count(), 0);
  using THandler = void (*)(TObject*);
  const THandler* bound = sim::SimulExternalLibraries->OnChangeEquationSet.target<THandler>();
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(*bound, &simshell::TdmSimulation::DoChangeEquationSet);
  apps::ShutdownUnits();
  EXPECT_EQ(sim::SimulExternalLibraries, nullptr);
  apps::StartupUnits();
  EXPECT_NE(sim::SimulExternalLibraries, nullptr);
}

TEST_F(LibraryUnits, AnEditInTheJointFormsRepaintsTheAnimationWindows) {
  ASSERT_TRUE(static_cast<bool>(forms::RepaintAllAnimationWindowsHook));
  // No window is open: the repaint has nothing to do.
  forms::RepaintAllAnimationWindows();
  EXPECT_TRUE(views::AnimationWindowList().empty());
}

TEST_F(LibraryUnits, TheRPCReaderIsInstalledFromLoadToUnload) {
  ASSERT_TRUE(results::RPCReaderFactory);
  const auto reader = results::RPCReaderFactory("drive.rsp");
  EXPECT_NE(dynamic_cast<modules::irregularities::TRPCData*>(reader.get()), nullptr);
  apps::ShutdownUnits();
  EXPECT_FALSE(results::RPCReaderFactory);
  apps::StartupUnits();
  EXPECT_TRUE(results::RPCReaderFactory);
}

TEST_F(LibraryUnits, TheArrowPicturesLiveFromLoadToUnload) {
  using graphics::ArrowObject;
  using graphics::RingArrowObject;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(ArrowObject, nullptr);
    ASSERT_NE(RingArrowObject, nullptr);
    EXPECT_EQ(ArrowObject->GECount(), 2);
    EXPECT_EQ(RingArrowObject->GECount(), 3);
    EXPECT_EQ(ArrowObject->ElOwner(), nullptr);
    // Cone (height 0.2, base radius 0.05) and shaft (height 0.5, radius
    // 0.025) are the polygonal cone and prism on the 20-gon.
    auto volume = [](graphics::TGraphicElement* E) {
      E->SolidType = graphics::stSolid;
      E->Density = 1;
      double m = 0;
      numerics::TVector3 rc(0.0);
      numerics::TMatrix3 J(0.0);
      E->AddInertia(m, rc, J);
      return m;
    };
    auto gon = [](double r) { return 20 / 2.0 * r * r * std::sin(2 * std::numbers::pi / 20); };
    EXPECT_NEAR(volume(ArrowObject->GetGE(0)), gon(0.05) * 0.2 / 3, 1e-15);
    EXPECT_NEAR(volume(ArrowObject->GetGE(1)), gon(0.025) * 0.5, 1e-15);
    // A new plane contact draws its normal with the straight arrow; vectors
    // of moments take the ring arrow.
    model::TPlaneContact contact(nullptr);
    EXPECT_EQ(contact.NormalImage->GO, ArrowObject);
    EXPECT_EQ(model::StandardArrowPicture(true), RingArrowObject);
    apps::ShutdownUnits();
    EXPECT_EQ(ArrowObject, nullptr);
    EXPECT_EQ(RingArrowObject, nullptr);
    EXPECT_EQ(model::StandardArrowPicture(), nullptr);
    apps::StartupUnits();
  }
}

TEST_F(LibraryUnits, ModelsReadPicturesOfTheOlderFormAndGearSketches) {
  // A model text with an "images" block and a gear sketch record reads into
  // a picture and a gear sketch.
  model::TZQMBSObject source;
  std::string text = source.SaveToString();
  const size_t end = text.find("with end;");
  ASSERT_NE(end, std::string::npos);
  text.insert(end,
              "with images;\r\nobject 1;\r\nbar; box=1,2,3;\r\nend;\r\n"
              "with cadgear;\r\n  part=\"Gear\";\r\n  point=1,2,3; axis=0,0,1; radius=0.5; z=12;\r\n");
  model::TZQMBSObject model;
  ASSERT_TRUE(model.ReadFromString(text)) << text;
  ASSERT_EQ(model.GOList.Count(), 1);
  auto* picture = dynamic_cast<graphics::TGraphicObject*>(model.GOList[0]);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GECount(), 1);
  ASSERT_EQ(model.CadGearList.Count(), 1);
  auto* gear = dynamic_cast<cad::TCadGear*>(model.CadGearList[0]);
  ASSERT_NE(gear, nullptr);
  EXPECT_EQ(gear->GearTeeth(), 12);
}

TEST_F(LibraryUnits, TheCallbackTableIsFilledAtLoad) {
  // Every slot but those that stay empty and those of units not in the
  // program yet (functionals: 54 without functional libraries); the
  // linear-analysis unit fills 57 and 58.
  std::vector<int> empty;
  for (int pos = 1; pos <= 85; ++pos) {
    const void* p = nullptr;
    std::memcpy(&p, reinterpret_cast<const char*>(&extlib::GetVarsProc) + (pos - 1) * 8, sizeof p);
    if (!p) empty.push_back(pos);
  }
  std::vector<int> expected = {28, 54, 55, 73, 82, 83, 84, 85};
  if (extlib::GetVarsProc.GetFunctional) expected.erase(expected.begin() + 1);
  EXPECT_EQ(empty, expected);
  EXPECT_NE(expr::UnknownSymbolHook, nullptr);
}

TEST_F(LibraryUnits, TheProgressWindowOfUserCodeIsOneWindowWithTheLastText) {
  ASSERT_TRUE(apps::WindowsInstalled());
  ASSERT_NE(extlib::GetVarsProc.ZQPMessageCreate, nullptr);
  extlib::GetVarsProc.ZQPMessageCreate(u"Reading the track");
  base::TProcessIndicator* first = base::ProcessForm;
  ASSERT_NE(first, nullptr);
  extlib::GetVarsProc.ZQPMessageCreate(u"Reading the wheels");
  EXPECT_EQ(base::ProcessForm, first);
  base::TProcessForm* window = base::ProcessWindowOf(base::ProcessForm);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ProcessText->Caption(), "Reading the wheels");
  EXPECT_FALSE(ui::testing::RenderToPng(*window, "UserCodeProgressWindow").empty());
  extlib::GetVarsProc.ZQPMessageClose();
  EXPECT_EQ(base::ProcessForm, nullptr);
  extlib::GetVarsProc.ZQPMessageClose();
}

