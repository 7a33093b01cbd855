/*
 * Shows the variable windows by themselves, without a main program around them. Each command first
 * checks the display and its input, then starts the windowing layer, opens its windows and handles
 * events until they are closed. Closing is noticed through pointers that turn null, which the
 * waiting loop tests between batches of events.
 */
#include "apps/zqrun/VarWindows.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "base/Startup.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "results/VariableList.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"

namespace zq::apps {

namespace {

// An empty DISPLAY counts as none. It is asked before the windowing layer starts, so that the user
// gets this message and an exit code.
bool HaveDisplay(const char* What) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  std::cerr << "zqrun: no display (DISPLAY is not set): " << What << " cannot be shown\n";
  return false;
}

// Processes window events until Done answers true.
template <class F>
void RunUntil(F Done) {
  while (!Done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 100);
}

// A list window on an empty list; its closing clears Window.
results::TVarListForm* NewListWindow(results::TVarListForm*& Window) {
  auto* w = new results::TVarListForm(nullptr);
  w->SetVariableList(std::make_unique<results::TVariableList>());
  // Window is held by reference: the caller's variable must stay alive until the list window has
  // closed.
  w->OnDestroyWindow = [&Window](TObject*) { Window = nullptr; };
  Window = w;
  return w;
}

}  // namespace

int ShowVariableListFile(const std::string& FileName) {
  if (!HaveDisplay("the variable list window")) return 1;
  if (!std::filesystem::exists(FileName)) {
    std::cerr << "zqrun: cannot open " << FileName << ": no such file\n";
    return 1;
  }
  ui::InitWindowingLayer();
  results::TVarListForm* window = nullptr;
  NewListWindow(window)->ReadFile(FileName);
  window->Show();
  RunUntil([&] { return window == nullptr; });
  return 0;
}

int ShowVariableWizardOnModel(const std::string& ModelDir) {
  if (!HaveDisplay("the variable wizard")) return 1;
  const std::filesystem::path dir = std::filesystem::absolute(ModelDir).lexically_normal();
  // The model lives until this function returns, longer than the windows that refer to it.
  auto model = std::make_unique<model::TZQMBSObject>();
  model->SetPath(dir.parent_path().string());
  model->SetName(dir.filename().string());
  if (!model->ReadFromFile(dir.string())) {
    std::cerr << "zqrun: cannot open " << ModelDir << ": the model cannot be read\n";
    return 1;
  }
  model->Refresh(true);
  ui::InitWindowingLayer();
  base::ActiveModelFolder = dir.parent_path().string();
  base::ActiveModelName = dir.filename().string();
  // The callback below takes a plain pointer, since a unique_ptr cannot be copied into it; model
  // stays the owner.
  model::TZQMBSObject* current = model.get();
  results::VarWizCurrentModel = [current] { return current; };
  // The wizard and a list window beside it: the wizard's variables are
  // dragged onto the list.
  results::TVarListForm* list = nullptr;
  NewListWindow(list);
  list->SetBounds(600, 40, 380, 440);
  list->Show();
  results::TNewVarWizFrm* wizard = results::ShowVariableWizard(nullptr);
  wizard->SetBounds(20, 40, 560, 440);
  // The two windows may be closed in either order; the loop ends when both are gone.
  RunUntil([&] { return results::NewVarWizFrm == nullptr && list == nullptr; });
  // Cleared before model is destroyed on return, or the callback would hand out a dangling
  // pointer.
  results::VarWizCurrentModel = [] { return nullptr; };
  return 0;
}

}  // namespace zq::apps
