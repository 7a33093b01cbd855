// The external-library wizard's windows on the oscillator sample made a
// controlled block: a PD controller library (inputs x, v; output
// -Kp x - Kd v) connected with the windows, its records, Cancel, the
// parameter list after identifier changes, the wizard freed with the model,
// and a run through zqrun that follows the closed form of the controlled
// block.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/DragUtil.h"
#include "graphics/GraphicObject.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/extlibs/LibraryWizard.h"
#include "modules/extlibs/SimFile.h"
#include "modules/extlibs/ui/LibraryWizardForm.h"
#include "modules/extlibs/ui/tests/ControlledModel.h"
#include "platform/rtl/Numbers.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Format.h"
#include "platform/ui/testing/DragAndDrop.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"
#include "results/ui/VarWizard.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/ExternalLibraries.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/IdentChanges.h"

using namespace zq;
using namespace zq::modules::extlibs;
using namespace zq::modules::extlibs::testing;
namespace fs = std::filesystem;
namespace uit = zq::ui::testing;

namespace {

std::string Lib(const std::string& Name) { return FixtureLibrary(Name); }

// Row Row becomes the list's only selected row.
void Select(ui::TListView* View, int Row) {
  for (int i = 0; i < View->ItemCount(); ++i) View->Items(i)->SetSelected(i == Row);
}

// Answers the file dialogs with the queued names and keeps the requests.
class TScriptedDialogs {
 public:
  TScriptedDialogs() {
    fOld = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& R) {
      Requests.push_back(R);
      platform::TFileDialogAnswer a;
      if (Answers.empty()) return a;
      a.Accepted = true;
      a.FileName = Answers.front();
      Answers.erase(Answers.begin());
      return a;
    });
  }
  ~TScriptedDialogs() { platform::SetFileDialogHandler(fOld); }
  std::vector<platform::TFileDialogRequest> Requests;
  std::vector<std::string> Answers;

 private:
  platform::TFileDialogHandler fOld;
};

// Answers the modal windows with Handler while it lives.
class TModalAnswers {
 public:
  explicit TModalAnswers(ui::TModalFormHandler Handler) { fOld = ui::SetModalFormHandler(std::move(Handler)); }
  ~TModalAnswers() { ui::SetModalFormHandler(fOld); }

 private:
  ui::TModalFormHandler fOld;
};

class LibraryWizardForm : public ::testing::Test {
 protected:
  void SetUp() override {
    base::MessageLog = std::make_unique<TStringList>();
    // Messages go to the log instead of waiting for a person.
    base::BatchMode = true;
    graphics::InstallModelGraphicObjects();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
    Dir = fs::temp_directory_path() / ("zq-extlib-wizard-" + std::to_string(::getpid())) / "ControlledModel";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    std::ofstream(Dir / "input.dat") << ControlledOscillator();
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(Dir.string(), error)) << error;
    Model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
    ASSERT_NE(Model, nullptr);
    sim::ModelFolder = Dir.string();
    fOldModel = model::SimulationDataServices.ModelObject;
    model::SimulationDataServices.ModelObject = [this] { return Model; };
    results::VarWizCurrentModel = [this] { return Model; };
    sim::CreateSimulExternalLibraries({});
    InstallExternalLibraries();
    InstallExternalLibraryWizard();
    sim::SimulExternalLibraries->Clear();
  }
  void TearDown() override {
    FreeExternalLibraryWizard();
    if (results::NewVarWizFrm) delete results::NewVarWizFrm;
    if (sim::SimulExternalLibraries) sim::SimulExternalLibraries->Clear();
    results::VarWizCurrentModel = [] { return nullptr; };
    model::SimulationDataServices.ModelObject = fOldModel;
    if (sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    sim::NewLibraryClass = nullptr;
    base::MessageLog.reset();
    base::BatchMode = false;
    fs::remove_all(Dir.parent_path());
  }

  TSimulinkInterfaceForm* Open() {
    TSimulinkInterfaceForm* f = ShowExternalLibraryWizard(nullptr);
    f->SetBounds(0, 0, 900, 560);
    uit::Settle();
    return f;
  }

  // The controller through the file edit, the mass's coordinate and
  // velocity dropped from the variable wizard on its inputs, its output
  // given to F, Kp and Kd as numbers.
  void ConnectController(TSimulinkInterfaceForm& f, double Kp, double Kd) {
    TScriptedDialogs dialogs;
    dialogs.Answers = {Lib("ext_pd")};
    f.feSimulinkDll->ButtonClick();
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Requests[0].Filter, "Shared library (*.so)|*.so|Block editor file (*.be)|*.be");
    ASSERT_EQ(f.Wizard().Count(), 1);
    ASSERT_NE(f.Library(), nullptr);
    EXPECT_EQ(f.feSimulinkDll->Text(), Lib("ext_pd"));
    EXPECT_EQ(f.lModelName->Caption(), "fixture ext");
    EXPECT_EQ(f.lStateVarCount->Caption(), "0");
    ASSERT_EQ(f.lvInput->ItemCount(), 2);
    ASSERT_EQ(f.lvOutput->ItemCount(), 1);
    ASSERT_EQ(f.lvParameters->ItemCount(), 2);

    // The variable wizard's coordinates page: coordinate 1, its value and
    // its velocity.
    f.miStartWizardOfVariables->Click();
    results::TNewVarWizFrm* w = results::NewVarWizFrm;
    if (!w) w = results::ShowVariableWizard(nullptr);
    ASSERT_NE(w, nullptr);
    auto* page = dynamic_cast<results::TCoordVarWizFrm*>(w->ActiveFrame());
    ASSERT_NE(page, nullptr);
    page->DoOnVisible();
    ASSERT_GE(page->clbCoordinates->Items().Count(), 1);
    page->clbCoordinates->SetChecked(0, true);
    for (int k = 0; k < page->clbKinds->Items().Count(); ++k) page->clbKinds->SetChecked(k, k < 2);
    w->GenerateVariables();
    ASSERT_EQ(w->Container->ItemCount(), 2);
    // Both dragged at once onto the first input.
    base::TZQCustomDragObject drag;
    drag.Sender = w->Container;
    drag.Items = {w->ContainerVariable(0), w->ContainerVariable(1)};
    // Dropped on the row of the first input.
    QTreeWidget* tree = f.lvInput->Tree();
    const int y = tree->header()->height() + tree->visualItemRect(f.lvInput->Items(0)->QtItem()).center().y();
    EXPECT_TRUE(uit::DragAndDrop(*f.lvInput, drag, 20, y));
    ASSERT_NE(f.Library()->GetVariable(0), nullptr);
    ASSERT_NE(f.Library()->GetVariable(1), nullptr);
    EXPECT_EQ(f.Library()->GetVariable(0)->v_loctype, 0);
    EXPECT_EQ(f.Library()->GetVariable(1)->v_loctype, 1);
    EXPECT_FALSE(f.lvInput->Items(0)->SubItems()[0].empty());

    // The output to F.
    {
      TModalAnswers answer([](ui::TCustomForm& Form) {
        auto* d = dynamic_cast<TSimulinkIdentifierForm*>(&Form);
        ASSERT_NE(d, nullptr);
        d->ceIdentifier->SetText("F");
        d->btnOK->Click();
      });
      Select(f.lvOutput, 0);
      f.miSetIdentifier->Click();
    }
    EXPECT_EQ(f.lvOutput->Items(0)->SubItems()[0], "F");
    // The parameters as numbers.
    for (int p = 0; p < 2; ++p) {
      const std::string value = FloatToStr(p == 0 ? Kp : Kd);
      TModalAnswers answer([&value](ui::TCustomForm& Form) {
        auto* d = dynamic_cast<TSimulinkParIdentifierForm*>(&Form);
        ASSERT_NE(d, nullptr);
        d->rgKind->SetItemIndex(0);
        d->rgKindClick();
        d->edValue->SetText(value);
        d->btnOK->Click();
      });
      Select(f.lvParameters, p);
      f.lvParametersDblClick();
    }
    EXPECT_EQ(f.lvParameters->Items(0)->Caption(), "Kp = " + FloatToStr(Kp));
    EXPECT_EQ(f.lvParameters->Items(1)->Caption(), "Kd = " + FloatToStr(Kd));
  }

  fs::path Dir;
  model::TZQMBSObject* Model = nullptr;
  std::function<model::TZQCustomObject*()> fOldModel;
};

}  // namespace

// A person connects the controller with the windows and presses OK: the
// program's list holds it, the model's "last.sim" carries the records the
// batch runner reads, and the run follows the closed form of the
// controlled block m z'' = -(k + Kp) z - Kd z' from z = -1.2 at rest.
TEST_F(LibraryWizardForm, AConnectedControllerDrivesTheBlockInARun) {
  const double Kp = 44, Kd = 2.4;
  TSimulinkInterfaceForm* f = Open();
  ASSERT_NO_FATAL_FAILURE(ConnectController(*f, Kp, Kd));
  EXPECT_EQ(sim::SimulExternalLibraries->Count(), 0);
  f->btnOK->Click();
  uit::Settle();
  ASSERT_EQ(sim::SimulExternalLibraries->Count(), 1);
  const fs::path sim = Dir / "last.sim";
  SaveSimFile(*sim::SimulExternalLibraries, sim.string());

  std::vector<std::string> lines;
  {
    std::ifstream in(sim);
    for (std::string l; std::getline(in, l);) lines.push_back(l.empty() || l.back() != '\r' ? l : l.substr(0, l.size() - 1));
  }
  const std::vector<std::string> head = {
      "with main;",
      "with simulink;",
      "  filename=" + Lib("ext_pd") + ";",
      "  caption=\"" + base::LocalisedStrings(905) + " 1\";",
      "  modelname=\"fixture ext\";",
      "  inputcount=2;",
      "  outputcount=1;",
      "  statevarcount=0;",
      "  statevarcountdisc=0;",
      "  active=true;",
      "  with outputitem;",
      "    index=0;",
      "    active=true;",
      "    parameters=\"F\";",
      "    turnoffvalue=0;",
      "    negative=false;",
      "  with simparam;",
      "    index=0;",
      "    usevalue=true;",
      "    value=44;",
      "  with simparam;",
      "    index=1;",
      "    usevalue=true;",
      "    value=2.4;",
      "  with inputitem;",
      "    index=0;",
      "    negative=false;",
  };
  ASSERT_GT(lines.size(), head.size());
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << i;
  EXPECT_EQ(lines.back(), "with end;");
  // The batch runner's reader takes the file back whole: the same records.
  sim::TSimulExternalLibraryList read;
  ReadSimFile(read, sim.string());
  ASSERT_EQ(read.Count(), 1);
  const fs::path again = Dir.parent_path() / "again.sim";
  SaveSimFile(read, again.string());
  EXPECT_EQ(FileBytes(again), FileBytes(sim));

  // The run: w0^2 = k + Kp = 144, 2 zeta w0 = Kd.
  for (double end : {0.1, 0.37, 1.5}) {
    double t = 0, z = 0;
    std::string output;
    ASSERT_TRUE(RunCoordinate(Dir, end, t, z, output)) << output;
    const double closed = ClosedForm(Kp, Kd, t);
    EXPECT_NEAR(t, end, 1e-9);
    EXPECT_NEAR(z, closed, 1e-6) << "t = " << t << "\n" << output;
  }
}

// Cancel drops every change: the program's list writes the same ".sim"
// byte for byte.
TEST_F(LibraryWizardForm, CancelLeavesTheListAsItWas) {
  auto* lib = static_cast<TSimulExternalLibrary*>(sim::SimulExternalLibraries->NewLibrary("pd"));
  ASSERT_TRUE(lib->LoadZQLibrary(Lib("ext_pd")));
  lib->ParameterValues = {3.0, 0.5};
  const fs::path before = Dir.parent_path() / "before.sim";
  SaveSimFile(*sim::SimulExternalLibraries, before.string());

  TSimulinkInterfaceForm* f = Open();
  ASSERT_EQ(f->lvInterfaces->ItemCount(), 1);
  ASSERT_NO_FATAL_FAILURE(ConnectController(*f, 10, 1));
  f->miTurnOffAllClick();
  f->btnAddInterfaceClick();
  EXPECT_EQ(f->lvInterfaces->ItemCount(), 2);
  f->btnCancel->Click();
  uit::Settle();
  EXPECT_EQ(SimulinkInterfaceForm, nullptr);
  const fs::path after = Dir.parent_path() / "after.sim";
  SaveSimFile(*sim::SimulExternalLibraries, after.string());
  EXPECT_EQ(FileBytes(after), FileBytes(before));
}

// A parameter bound to an identifier shows the identifier's new value once
// identifier values change while the window is open.
TEST_F(LibraryWizardForm, AnIdentifierChangeRefreshesTheParameterList) {
  TSimulinkInterfaceForm* f = Open();
  TScriptedDialogs dialogs;
  dialogs.Answers = {Lib("ext_pd")};
  f->feSimulinkDll->ButtonClick();
  ASSERT_NE(f->Library(), nullptr);
  {
    TModalAnswers answer([](ui::TCustomForm& Form) {
      auto* d = dynamic_cast<TSimulinkParIdentifierForm*>(&Form);
      ASSERT_NE(d, nullptr);
      d->rgKind->SetItemIndex(1);
      d->rgKindClick();
      EXPECT_TRUE(d->PageParameter->Visible());
      EXPECT_FALSE(d->PageNumber->Visible());
      d->ceIdentifier->SetText("k");
      d->btnOK->Click();
    });
    Select(f->lvParameters, 1);
    f->lvParametersDblClick();
  }
  EXPECT_EQ(f->lvParameters->Items(1)->Caption(), "Kd = k [100]");
  auto* k = dynamic_cast<model::TIdentifier*>(Model->GetElementByFullName(numerics::etIdentifier, "k"));
  ASSERT_NE(k, nullptr);
  k->SetValueRapid(250);
  ASSERT_TRUE(simshell::IdentChangeServices().RefreshLibraryParameterList);
  simshell::IdentChangeServices().RefreshLibraryParameterList();
  EXPECT_EQ(f->lvParameters->Items(1)->Caption(), "Kd = k [250]");
}

// Bad input in the windows: a file that is no library adds nothing; a
// value that is not a number is refused and the old one comes back; a name
// of no identifier is reported and dropped.
TEST_F(LibraryWizardForm, BadInputIsRefusedInTheWindows) {
  TSimulinkInterfaceForm* f = Open();
  const fs::path notes = Dir / "notes.so";
  std::ofstream(notes) << "no library";
  {
    TScriptedDialogs dialogs;
    dialogs.Answers = {notes.string()};
    f->feSimulinkDll->ButtonClick();
  }
  EXPECT_EQ(f->Wizard().Count(), 0);
  EXPECT_EQ(f->lvInterfaces->ItemCount(), 0);
  EXPECT_TRUE(f->lWarningNoOneInterface->Visible());
  EXPECT_GE(base::MessageLog->Count(), 1);

  {
    TScriptedDialogs dialogs;
    dialogs.Answers = {Lib("ext_pd")};
    f->feSimulinkDll->ButtonClick();
  }
  ASSERT_NE(f->Library(), nullptr);
  base::MessageLog->Clear();
  bool stayed = false;
  {
    TModalAnswers answer([&stayed](ui::TCustomForm& Form) {
      auto* d = dynamic_cast<TSimulinkParIdentifierForm*>(&Form);
      ASSERT_NE(d, nullptr);
      d->edValue->SetText("1,5");
      d->btnOK->Click();
      // Refused: the dialog stays with the old value.
      stayed = d->ModalResult() == ui::mrNone && d->edValue->Text() == "0";
    });
    Select(f->lvParameters, 0);
    f->lvParametersDblClick();
  }
  EXPECT_TRUE(stayed);
  EXPECT_EQ(base::MessageLog->Count(), 1);
  EXPECT_EQ(f->lvParameters->Items(0)->Caption(), "Kp = 0");

  base::MessageLog->Clear();
  {
    TModalAnswers answer([](ui::TCustomForm& Form) {
      auto* d = dynamic_cast<TSimulinkIdentifierForm*>(&Form);
      ASSERT_NE(d, nullptr);
      d->ceIdentifier->SetText("nosuch");
      d->btnOK->Click();
    });
    Select(f->lvOutput, 0);
    f->miSetIdentifier->Click();
  }
  EXPECT_EQ(f->lvOutput->Items(0)->SubItems()[0], "");
  ASSERT_EQ(base::MessageLog->Count(), 1);
  EXPECT_NE((*base::MessageLog)[0].find(
                Format(base::LocalisedStrings(1488), {f->Library()->Caption(), "nosuch", "force"})),
            std::string::npos);
}

// Freeing the simulation model with libraries in the list empties the
// list and frees the window.
TEST_F(LibraryWizardForm, FreeingTheModelFreesTheWindow) {
  auto* lib = static_cast<TSimulExternalLibrary*>(sim::SimulExternalLibraries->NewLibrary("pd"));
  ASSERT_TRUE(lib->LoadZQLibrary(Lib("ext_pd")));
  Open();
  ASSERT_NE(SimulinkInterfaceForm, nullptr);
  sim::BatchRunHooks.FreeModel();
  EXPECT_EQ(sim::SimulExternalLibraries->Count(), 0);
  EXPECT_EQ(SimulinkInterfaceForm, nullptr);
}

// Pictures: the empty list with its warning, a library with inputs,
// outputs and parameters, both dialogs, and the parameter list's edge
// cases; every text fits its control.
TEST_F(LibraryWizardForm, PicturesOfTheWindows) {
  TSimulinkInterfaceForm* f = Open();
  EXPECT_TRUE(f->lWarningNoOneInterface->Visible());
  EXPECT_FALSE(f->PanelData->Visible());
  EXPECT_FALSE(f->btnOpenInBlockEditor->Visible());
  uit::RenderToPng(*f, "extlib_wizard_empty");
  auto offences = uit::AuditLayout(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);

  ASSERT_NO_FATAL_FAILURE(ConnectController(*f, 44, 2.4));
  uit::Settle();
  uit::RenderToPng(*f, "extlib_wizard_library");
  offences = uit::AuditLayout(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);

  {
    TModalAnswers answer([](ui::TCustomForm& Form) {
      uit::Settle();
      uit::RenderToPng(Form, "extlib_output_dialog");
      const auto o = uit::AuditLayout(Form);
      EXPECT_TRUE(o.empty()) << uit::DescribeOffences(o);
    });
    Select(f->lvOutput, 0);
    f->miSetIdentifier->Click();
  }
  {
    TModalAnswers answer([](ui::TCustomForm& Form) {
      uit::Settle();
      uit::RenderToPng(Form, "extlib_parameter_dialog");
      const auto o = uit::AuditLayout(Form);
      EXPECT_TRUE(o.empty()) << uit::DescribeOffences(o);
    });
    Select(f->lvParameters, 0);
    f->lvParametersDblClick();
  }

  // The edge cases: Kp a number (2.5), Kd bound to m (1); then Kd bound to
  // nothing; then a library without parameters.
  TSimulExternalLibrary* lib = f->Library();
  lib->ParameterValues = {2.5, 0};
  lib->ParameterUseValues = {true, false};
  lib->ParametersAssignedWith = {"", "m"};
  f->RefreshParameterList();
  EXPECT_EQ(f->lvParameters->Items(0)->Caption(), "Kp = 2.5");
  EXPECT_EQ(f->lvParameters->Items(1)->Caption(), "Kd = m [1]");
  uit::RenderToPng(*f->lvParameters, "extlib_parameters_number_and_identifier");
  lib->ParametersAssignedWith = {"", ""};
  lib->ParameterValues = {2.5, 0.125};
  f->RefreshParameterList();
  EXPECT_EQ(f->lvParameters->Items(1)->Caption(), "Kd = " + base::LocalisedStrings(722) + " [0.125]");
  uit::RenderToPng(*f->lvParameters, "extlib_parameters_unbound");
  {
    TScriptedDialogs dialogs;
    dialogs.Answers = {Lib("sim_states3")};
    f->btnAddInterfaceClick();
    f->feSimulinkDll->ButtonClick();
  }
  ASSERT_EQ(f->Wizard().Count(), 2);
  ASSERT_EQ(f->lvParameters->ItemCount(), 1);
  EXPECT_EQ(f->lvParameters->Items(0)->Caption(), base::LocalisedStrings(722));
  EXPECT_FALSE(f->lvParameters->Checkboxes);
  EXPECT_EQ(f->lStateVarCount->Caption(), "3");
  uit::RenderToPng(*f->lvParameters, "extlib_parameters_none");
}
