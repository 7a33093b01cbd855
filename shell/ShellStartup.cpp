/*
 * Connects the shell to the layers below it, which reach its windows and tools through
 * program-wide hooks and so need not depend on it. InstallShell fills the hooks, RemoveShell takes
 * them back, and VisitShellHooks reports which are filled. One of them leads a CAD host to
 * OpenModelFromHost, which runs a main window for the model it is handed and turns exceptions into
 * messages.
 */
#include "shell/ShellStartup.h"

#include <exception>
#include <memory>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "cad/host/HostCommands.h"
#include "expr/ZQFunctions.h"
#include "forms/JointResidulaForm.h"
#include "graphs/office/VarGraphsOffice.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "shell/editor/EditorFormHooks.h"
#include "shell/editor/EditorView.h"
#include "shell/main/MainForm.h"
#include "shell/main/SimulationMode.h"
#include "shell/tools/CurveEditors.h"
#include "shell/tools/ShellTools.h"
#include "shell/tools/StaticPlots.h"
#include "modules/irregularities/ui/TrackForm.h"
#include "views/InpViewHost.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/graphics/ParametricForms.h"
#include "forms/graphics/PolyForm.h"
#include "forms/joints/JointFormServices.h"
#include "linan/ui/ExcitationFrcFrame.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/files/InpOptionsForm.h"
#include "shell/main/EquationsProject.h"
#include "shell/main/ToolCommands.h"

namespace zq::shell {

void OpenModelFromHost(model::TZQCustomObject* Model, const std::string& PathName, cad::TCloseControl& Close) {
  // Holds the model until the window takes it over, so the early return below, or an exception
  // before that point, still deletes it.
  std::unique_ptr<model::TZQCustomObject> owned(Model);
  try {
    TMainForm main(nullptr);
    if (main.Terminated) return;
    // The input-time views reach this main window and its editors.
    InstallEditorViewHost(&main);
    // Declared after the main window and therefore destroyed before it: the views lose their link
    // while the window still exists, also when an exception leaves the block.
    struct TViewHostGuard {
      ~TViewHostGuard() { InstallEditorViewHost(nullptr); }
    } viewHostGuard;
    main.PathName = PathName;
    // Close is captured by reference, which is enough because the window lives no longer than this
    // call. The callback is set before the model opens, so that a close during editing already
    // reaches the host.
    main.onCLoseInternal = [&Close](TObject* Sender) { Close.InFormClose(Sender); };
    main.OpenFromCad(owned.release());
    // The editor has closed: what is still open is asked about and closed.
    main.CanCloseAllModels();
    main.CloseAllModels();
  } catch (const std::exception& e) {
    // The local window is already destroyed when the handler runs, so the error goes to the global
    // main form if there is one and otherwise to a plain message.
    if (MainForm)
      MainForm->ApplicationEventsException(e);
    else
      base::ShowProgramMessage(base::LocalisedStrings(2386) + "\n\n" + e.what(), base::mtError, {base::mbOK}, 0,
                               false);
  } catch (...) {
    // Something other than a std::exception carries no text to show, so the general message stands
    // alone. Catching it keeps it from passing into the host.
    base::ShowProgramMessage(base::LocalisedStrings(2386), base::mtError, {base::mbOK}, 0, false);
  }
}

void InstallShell() {
  base::ProgramMode = 1;
  // Looks up MainForm at each call, so the hook can be installed before a main window exists.
  // Without one it answers null.
  expr::FunctionServices.CurrentModelObject = []() -> TObject* { return MainForm ? MainForm->ActiveMBSProject() : nullptr; };
  cad::HostCommandHooks.OpenFromCad = OpenModelFromHost;
  InstallSimulationMode();
  InstallShellTools();
  InstallCurveEditors();
  modules::irregularities::InstallTrackGeneratorWindow();
  InstallStaticPlots();
  graphs::InstallVarsListOfficeExport();
  InstallEditorFormHooks();
  EditorsMakeViews = true;
  // The input views' button that closes the cut joints shows the residuals
  // window when the loops stay open.
  views::InpViewModelServices.ShowResidualWindow = forms::ShowJointResiduals;
}

void VisitShellHooks(const std::function<void(const char* Name, bool Filled)>& Visit) {
  // Generic because the hooks differ in type. The explicit cast is needed for std::function, which
  // does not convert to bool by itself in an argument.
  const auto visit = [&](const char* Name, const auto& Hook) { Visit(Name, static_cast<bool>(Hook)); };
  // What InstallShell fills.
  visit("expr::FunctionServices.CurrentModelObject", expr::FunctionServices.CurrentModelObject);
  visit("cad::HostCommandHooks.OpenFromCad", cad::HostCommandHooks.OpenFromCad);
  visit("TZQWizardForm::ObjectModeHook", TZQWizardForm::ObjectModeHook);
  // Some hooks are reached through a function that returns them. Without the parentheses the
  // function itself would be tested, and that is always true.
  visit("forms::LawCurveEditor", forms::LawCurveEditor());
  visit("forms::LawCurveListEditor", forms::LawCurveListEditor());
  visit("forms::EditTimeFunctionCurve", forms::EditTimeFunctionCurve);
  visit("forms::StaticPlotWindow", forms::StaticPlotWindow());
  visit("forms::AddNewIdentifiersWindow", forms::AddNewIdentifiersWindow);
  visit("forms::PickedVertexNumber", forms::PickedVertexNumber);
  visit("linan::OpenTimeHistoryGenerator", linan::OpenTimeHistoryGenerator);
  // The shell's own.
  visit("StartProgram", StartProgram);
  visit("OpenDocument", OpenDocument);
  visit("OpenMailProgram", OpenMailProgram);
  visit("CadWizardFactory", CadWizardFactory);
  visit("GetAnimationOptionValues", GetAnimationOptionValues);
  visit("SetAnimationOptionValues", SetAnimationOptionValues);
  visit("TMBSObjParamForm::EquationsTypeChanged", TMBSObjParamForm::EquationsTypeChanged);
}

// A hook that InstallShell assigns directly has to be cleared directly here too, or lower layers
// could go on calling into a shell that has been taken down.
void RemoveShell() {
  RemoveSimulationMode();
  RemoveCurveEditors();
  modules::irregularities::RemoveTrackGeneratorWindow();
  RemoveStaticPlots();
  graphs::RemoveVarsListOfficeExport();
  RemoveEditorFormHooks();
  EditorsMakeViews = false;
  views::InpViewModelServices.ShowResidualWindow = nullptr;
  cad::HostCommandHooks.OpenFromCad = nullptr;
  expr::FunctionServices.CurrentModelObject = nullptr;
}

}  // namespace zq::shell
