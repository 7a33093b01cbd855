// The data module's registry of tool windows with the simulation window's
// list box and window commands, the look-ups of the registry, the model-open
// service and the windows that outlive the module.
#include <gtest/gtest.h>

#include <memory>

#include "base/Startup.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "base/ui/WindowListForm.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"

using namespace zq;
using namespace zq::simshell;

namespace {

class TToolWindow : public ui::TForm {
  ZQ_CLASS(TToolWindow, ui::TForm)
 public:
  explicit TToolWindow(const std::string& Caption) : ui::TForm(nullptr) { SetCaption(Caption); }
};

std::vector<std::string> ListBox() {
  std::vector<std::string> rows;
  for (int i = 0; i < SimulationForm->cbWindowList->Items().Count(); ++i)
    rows.push_back(SimulationForm->cbWindowList->Items()[i]);
  return rows;
}

}  // namespace

TEST(SimulationDataModule, TheRegistryAndTheWindowListBox) {
  auto module = std::make_unique<TdmSimulation>(nullptr);
  ASSERT_EQ(dmSimulation, module.get());
  TSimulationForm form(nullptr);
  EXPECT_EQ(SimulationForm, &form);
  EXPECT_EQ(form.Caption(), "ZQ - моделирование");
  EXPECT_EQ(&sim::SimulationWindow(), static_cast<sim::ISimulationWindow*>(&form));
  EXPECT_FALSE(form.btnShowWindow->Enabled());
  TToolWindow a("Graph 1"), b("Histogram");
  ui::TComponent notAForm(nullptr);
  module->OnAddWindow(&a);
  module->OnAddWindow(&a);
  module->OnAddWindow(nullptr);
  module->OnAddWindow(&notAForm);
  module->OnAddWindow(&b);
  EXPECT_EQ(*module->WindowList(), (std::vector<TObject*>{&a, &b}));
  EXPECT_EQ(ListBox(), (std::vector<std::string>{"Graph 1", "Histogram"}));
  EXPECT_TRUE(form.btnShowWindow->Enabled());
  EXPECT_TRUE(form.btnCloseWindow->Enabled());
  // Activating a window selects its entry.
  ASSERT_TRUE(b.OnActivate);
  b.OnActivate(&b);
  EXPECT_EQ(form.cbWindowList->ItemIndex(), 1);
  EXPECT_EQ(form.SelectedWindow(), &b);
  // A caption changes.
  a.SetCaption("Graph A");
  module->RenameWindow(&a);
  EXPECT_EQ(ListBox(), (std::vector<std::string>{"Graph A", "Histogram"}));
  // Look-ups by class name, case-sensitive.
  EXPECT_EQ(module->GetWindowListByName("TToolWindow").size(), 2u);
  EXPECT_TRUE(module->GetWindowListByName("ttoolwindow").empty());
  // No animation window is registered; an animation window is.
  EXPECT_FALSE(module->AWindowPresented());
  TIntAnimationWindow animation(nullptr);
  module->OnAddWindow(&animation);
  EXPECT_TRUE(module->AWindowPresented());
  // Unregistering: an unknown window changes nothing.
  module->OnDestroyWindow(&notAForm);
  EXPECT_EQ(module->WindowList()->size(), 3u);
  module->OnDestroyWindow(&animation);
  module->OnDestroyWindow(&a);
  module->OnDestroyWindow(&b);
  EXPECT_TRUE(ListBox().empty());
  EXPECT_FALSE(form.btnShowWindow->Enabled());
  EXPECT_FALSE(form.btnCloseWindow->Enabled());
  // Windows that outlive the module reach no registry.
  module->OnAddWindow(&a);
  module.reset();
  EXPECT_EQ(dmSimulation, nullptr);
  UnregisterSimulationWindow(&a);
  RegisterSimulationWindow(&b);
}

// The window-list form of the simulation window follows the registry: rows
// come and go with the windows and take their new captions; closing the
// form lets the simulation window forget it.
TEST(SimulationDataModule, TheWindowListFormFollowsTheRegistry) {
  auto module = std::make_unique<TdmSimulation>(nullptr);
  TSimulationForm form(nullptr);
  TToolWindow a("Graph 1"), b("Histogram");
  module->OnAddWindow(&a);
  form.btnWindowList->Click();
  ASSERT_NE(form.WindowListForm, nullptr);
  base::TWindowListForm* list = form.WindowListForm;
  auto rows = [&] {
    std::vector<std::string> r;
    for (int i = 0; i < list->ListView->ItemCount(); ++i) r.push_back(list->ListView->Items(i)->Caption());
    return r;
  };
  EXPECT_EQ(rows(), (std::vector<std::string>{"Graph 1"}));
  module->OnAddWindow(&b);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Graph 1", "Histogram"}));
  a.SetCaption("Graph A");
  module->RenameWindow(&a);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Graph A", "Histogram"}));
  module->OnDestroyWindow(&a);
  EXPECT_EQ(rows(), (std::vector<std::string>{"Histogram"}));
  // The same form again from the button; closed, it is forgotten.
  form.btnWindowList->Click();
  EXPECT_EQ(form.WindowListForm, list);
  list->Close();
  ui::Application().ProcessMessages();
  EXPECT_EQ(form.WindowListForm, nullptr);
  module->OnDestroyWindow(&b);
}

TEST(SimulationDataModule, TheModelOpenServiceStartsInTheWorkingFolder) {
  TdmSimulation module(nullptr);
  ui::TScriptedResponder responder;
  std::string dir;
  responder.CancelFile();
  EXPECT_FALSE(module.ZQOpenObject("input.dat", dir, "Модель"));
  ASSERT_EQ(responder.FileRequests.size(), 1u);
  EXPECT_EQ(responder.FileRequests[0].InitialDir, base::GetWorkingDirectory());
  EXPECT_EQ(responder.FileRequests[0].Title, "Модель");
  EXPECT_EQ(dir, base::GetWorkingDirectory());
  responder.AnswerFile("/tmp/models/car");
  EXPECT_TRUE(module.ZQOpenObject("input.dat", dir, ""));
  EXPECT_EQ(responder.FileRequests[1].InitialDir, base::GetWorkingDirectory());
  EXPECT_EQ(dir, "/tmp/models/car");
}

TEST(SimulationDataModule, TheTimerIsBuiltButOff) {
  TdmSimulation module(nullptr);
  EXPECT_FALSE(module.TimerClusterClient->Enabled());
  EXPECT_EQ(module.TimerClusterClient->Interval(), 1000);
  module.TimerClusterClient->Tick();
}
