// The hook tables of the 3D views, the graphics library, the picture
// services of the model layer and the CAD windows after the library's own
// start-up: every member that a behaviour needs is filled by an installer
// of the program. Each table names the members it leaves empty on purpose;
// a hook added without an installer fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/plugin/Units.h"
#include "apps/plugin/tests/LibraryRegistry.h"
#include "base/Startup.h"
#include "cad/windows/CadWindowHooks.h"
#include "graphics/GraphicHooks.h"
#include "graphics/GraphicsLibrary.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactZSurface.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/object/RailWheel.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/HookTable.h"
#include "views/InpViewHost.h"

using namespace zq;

namespace {

// The library's start-up as the host's load runs it (interactive, on Qt's
// offscreen screen), with the library folder of the build tree.
class StartedLibraryViews : public ::testing::Test {
 protected:
  void SetUp() override {
    apps::testing::PrepareLibraryRegistry();
    apps::StartupUnits();
  }
  void TearDown() override { apps::ShutdownUnits(); }
};

// The findings of a table of plain function pointers: HookTableFindings
// without its size check (made for tables of std::function), and the size
// check for pointers.
template <class Table>
std::string PointerTableFindings(Table& T, std::initializer_list<const char*> LeftEmpty = {}) {
  std::string findings = HookTableFindings(T, LeftEmpty, false);
  const size_t listed = HookNames(T).size();
  if (listed * sizeof(void (*)()) != sizeof(Table))
    findings += "the table holds " + std::to_string(sizeof(Table) / sizeof(void (*)())) + " members, VisitHooks lists " +
                std::to_string(listed) + "\n";
  return findings;
}

}  // namespace

TEST_F(StartedLibraryViews, TheInputViewsModelServicesAreFilled) {
  EXPECT_EQ(HookTableFindings(views::InpViewModelServices, {}), "");
}

TEST_F(StartedLibraryViews, TheGraphicsLibraryIsFilled) {
  EXPECT_EQ(HookTableFindings(graphics::GraphicsLibrary(), {}), "");
}

TEST_F(StartedLibraryViews, TheGraphicObjectsHooksAreFilled) {
  graphics::TGraphicHooks hooks;
  EXPECT_EQ(HookTableFindings(hooks,
                              {
                                  // Those who take an object out of a model tell the model
                                  // themselves; a destructor's call would renumber twice.
                                  "OwnerDestroyGO",
                              },
                              false),
            "");
}

TEST_F(StartedLibraryViews, ThePictureServicesOfTheModelAreFilled) {
  EXPECT_EQ(PointerTableFindings(model::RailWheelPictureServices), "");
  EXPECT_EQ(PointerTableFindings(model::SpringPictureServices), "");
  EXPECT_EQ(PointerTableFindings(model::ZSurfacePictureServices), "");
  EXPECT_EQ(PointerTableFindings(model::CamPictureServices), "");
  EXPECT_EQ(PointerTableFindings(model::ParametricSurfaceServices), "");
}

TEST_F(StartedLibraryViews, TheCadWindowsHooksAreFilled) {
  cad::TCadWindowHooks hooks;
  EXPECT_EQ(HookTableFindings(hooks,
                              {
                                  // A person chooses in the drop-down itself; tests choose
                                  // through it.
                                  "ObservedBodyListShown",
                              },
                              false),
            "");
}
