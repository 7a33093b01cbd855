/*
 * Builds the CAD wizard's pages for integration settings, joint coordinates and the assembly tree,
 * plus a small form that measures a standard dock panel width. Settings live outside the page:
 * they are read from the run's globals for display, and an edit checks all three fields together,
 * then writes them to the globals and to the wizard's CAD object. The coordinate page hosts a
 * window made by a factory chosen by mode and falls back to a plain table when none comes, so a
 * factory must be set before the page is constructed.
 */
#include "cad/windows/CadPages.h"

#include <cmath>

#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "cad/object/CadObject.h"
#include "cad/windows/CadWizardForm.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "shell/editor/WizardForm.h"
#include "shell/main/MainForm.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "views/InpAnimationWindow.h"

namespace zq::cad {

namespace {

template <class T>
T* Place(ui::TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  // The control is owned by the parent's owner, while the parent only hosts it. For the settings
  // page that makes PanelData's owner responsible for freeing it.
  auto* c = new T(Parent->Owner());
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

}  // namespace

// ---------------------------------------------------------------- simulation settings

double StoredErrorTolerance(double Value, bool Valid, int Method) {
  // Methods 0 and 1 count as multistep. For example, 0.01 stays 0.01 with method 0 but becomes
  // 1e-5 with method 2.
  const bool multistep = Method == 0 || Method == 1;
  // Written as !(Value > 0) so that NaN also falls to the default, along with zero and negative
  // input.
  if (!Valid || !(Value > 0)) Value = multistep ? 0.001 : 1e-5;
  // The ceiling holds for the one-step methods; the multistep ones keep
  // their 0.001 default and larger values.
  if (!multistep && Value > 1.0001e-5) Value = 1e-5;
  return Value;
}

TCadIntegrationForm::TCadIntegrationForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("CadIntegrationForm");
  SetCaption("CadIntegrationForm");
  lbSimulationTime = Place<ui::TLabel>(PanelData, "lbSimulationTime", 8, 10, 150, 16);
  lbSimulationTime->SetCaption("Время моделирования");
  seSimulationTime = Place<ui::TRxSpinEdit>(PanelData, "seSimulationTime", 8, 28, 120, 24);
  seSimulationTime->SetValueType(ui::vtFloat);
  seSimulationTime->SetDecimal(3);
  seSimulationTime->SetMaxValue(1e100);
  seSimulationTime->SetValue(10);
  lbAnimStep = Place<ui::TLabel>(PanelData, "lbAnimStep", 8, 58, 150, 32);
  lbAnimStep->SetCaption("Шаг представления \r\nрезультатов");
  edAnimStep = Place<ui::TEdit>(PanelData, "edAnimStep", 8, 92, 120, 24);
  edAnimStep->SetCaption("0.02");
  lbErrTolerance = Place<ui::TLabel>(PanelData, "lbErrTolerance", 8, 122, 150, 16);
  lbErrTolerance->SetCaption("Погрешность");
  edErrTolerance = Place<ui::TEdit>(PanelData, "edErrTolerance", 8, 140, 120, 24);
  edErrTolerance->SetCaption("0.001");
  // A one-line label moves down to its edit.
  if (lbAnimStep->Height() < 20) lbAnimStep->SetTop(lbAnimStep->Top() + 6);
  // Handlers are attached after the starting values are set, so filling the controls above does
  // not store anything.
  seSimulationTime->OnChange = [this](TObject* s) { seSimulationTimeChange(s); };
  for (ui::TWinControl* c : {static_cast<ui::TWinControl*>(seSimulationTime), static_cast<ui::TWinControl*>(edAnimStep),
                             static_cast<ui::TWinControl*>(edErrTolerance)}) {
    c->OnExit = [this](TObject* s) { seSimulationTimeExit(s); };
    c->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { edErrToleranceKeyDown(Key, Shift); };
  }
  // Replaces the starting texts with the settings currently in force.
  ShowSettings();
}

void TCadIntegrationForm::ShowSettings() {
  // Setting the spin edit can raise its change handler; the flag keeps that from storing
  // half-shown settings back into the run.
  fShowing = true;
  seSimulationTime->SetValue(RunEndTime());
  edAnimStep->SetCaption(FloatToStrF(sim::OutputStep, ffGeneral, 15, 4));
  edErrTolerance->SetCaption(FloatToStrF(sim::ErrorTolerance, ffGeneral, 15, 0));
  fShowing = false;
}

void TCadIntegrationForm::SetWizardForm(TCadWizardForm* Value) {
  fWizardForm = Value;
  // The settings can be edited without a wizard, without a run, or while a run is paused, but not
  // while it is advancing.
  PanelData->SetEnabled(!Value || !Value->SimulationProcess() || Value->PauseMode);
  ShowSettings();
}

void TCadIntegrationForm::seSimulationTimeChange(TObject* Sender) {
  if (!fShowing) seSimulationTimeExit(Sender);
}

void TCadIntegrationForm::edErrToleranceKeyDown(uint16_t& Key, ui::TShiftState) {
  // Enter stores the fields without leaving the edit. The null sender is fine because the exit
  // handler ignores its argument.
  if (Key == ui::VK_RETURN) seSimulationTimeExit(nullptr);
}

// Stores all three fields whichever one was left. A bad value is reported and replaced by a
// default, and the first bad field gets the focus at the end. The fShowing flag blocks re-entry
// while the handler rewrites its own controls.
void TCadIntegrationForm::seSimulationTimeExit(TObject*) {
  if (fShowing) return;
  fShowing = true;
  ui::TWinControl* focus = nullptr;
  // The previous end time has to be read before SetRunEndTime overwrites it, since the gauge test
  // below compares against it.
  const double t0 = RunEndTime();
  double end = seSimulationTime->Value();
  if (!(end > 0)) {
    end = 10;
    seSimulationTime->SetValue(end);
    base::ShowSimulationError(101, "", 1);
    focus = seSimulationTime;
  }
  if (fWizardForm && fWizardForm->PauseMode) {
    const double now = CadRunDriver().CurrentTime ? CadRunDriver().CurrentTime() : 0.0;
    // A paused run cannot end before the time it has already reached.
    if (end < now) {
      end = now;
      seSimulationTime->SetValue(end);
    }
    // The gauge shows the elapsed percentage, so it moves when the end time changes by more than
    // about 1 percent. Paused at 5 with the end raised from 10 to 20, it goes to 500 / 20 = 25.
    if ((end > 1.01 * t0 || end < 0.99 * t0) && fWizardForm->Gauge && end > 0)
      fWizardForm->Gauge->SetPosition(int(std::lround(now * 100 / end)));
  }
  SetRunEndTime(end);

  const std::string stepText = Trim(edAnimStep->Caption());
  int32_t err = 0;
  double step = base::ReadRealValue(stepText, err);
  // A nonzero err means the text is not a number and is quoted in the message; a readable but
  // non-positive step gets its own message without text.
  if (err != 0 || !(step > 0)) {
    step = 0.02;
    base::ShowSimulationError(err != 0 ? 1 : 100, err != 0 ? stepText : "", 1);
    if (!focus) focus = edAnimStep;
    edAnimStep->SetCaption(FloatToStrF(step, ffGeneral, 15, 4));
  }
  sim::OutputStep = step;

  const std::string tolText = Trim(edErrTolerance->Caption());
  err = 0;
  const double entered = base::ReadRealValue(tolText, err);
  if (err != 0 || !(entered > 0)) {
    base::ShowSimulationError(err != 0 ? 1 : 102, err != 0 ? tolText : "", 1);
    if (!focus) focus = edErrTolerance;
  }
  // The rejected entry is passed on as it is: StoredErrorTolerance picks the default that suits
  // the integration method.
  sim::ErrorTolerance = StoredErrorTolerance(entered, err == 0, sim::IntegrationMethod);
  // Written back even for valid input, because the stored value may have been lowered to the
  // method's ceiling.
  edErrTolerance->SetCaption(FloatToStrF(sim::ErrorTolerance, ffGeneral, 6, 0));

  // The settings go with the model's integration record.
  if (TZQCADObject* m = fWizardForm ? fWizardForm->CadObject() : nullptr) {
    m->cTSimulation = end;
    m->cTInterval = step;
    m->cIntError = sim::ErrorTolerance;
  }
  fShowing = false;
  // Done after fShowing is cleared, so the exit handlers work normally again once the focus moves.
  if (focus && focus->CanFocus()) focus->SetFocus();
}

// ---------------------------------------------------------------- coordinates

TCadCoordinateWindowFactory& InputCoordinateWindowFactory() {
  // A function-local static exists from its first use, so it can be assigned during start-up in
  // any order. The reference returned is what installing code assigns to; while empty, the page
  // shows its table.
  static TCadCoordinateWindowFactory f;
  return f;
}

TCadCoordinateWindowFactory& SimulationCoordinateWindowFactory() {
  static TCadCoordinateWindowFactory f;
  return f;
}

// Mode 0 shows the input coordinates and mode 1 those of the simulation. Any other mode leaves the
// page with neither window nor grid, and the later calls allow for both being null.
TCadCoordForm::TCadCoordForm(ui::TComponent* Owner, int Mode) : forms::TDataForm(Owner), fMode(Mode) {
  SetName("CadCoordForm");
  SetCaption("CadCoordForm");
  TCadCoordinateWindowFactory* factory =
      Mode == 0 ? &InputCoordinateWindowFactory() : Mode == 1 ? &SimulationCoordinateWindowFactory() : nullptr;
  if (factory && *factory) fWindow = (*factory)(this);
  if (fWindow) {
    if (ui::TWinControl* p = fWindow->PanelParent()) {
      // Only the window's panel is shown, moved into this page; fWindow still holds the window
      // itself.
      p->SetParent(PanelData);
      p->SetAlign(ui::alClient);
    }
    return;
  }
  if (Mode != 0 && Mode != 1) return;
  // Until the coordinate windows are installed: the coordinates as a table.
  Grid = new ui::TStringGrid(this);
  Grid->SetName("Grid");
  Grid->SetParent(PanelData);
  Grid->SetAlign(ui::alClient);
  Grid->SetColCount(2);
  Grid->SetRowCount(1);
  Grid->SetCells(0, 0, "#");
  Grid->SetCells(1, 0, Mode == 0 ? "x0" : "x");
}

TCadCoordForm::~TCadCoordForm() {
  MarkDestroying();
  // The panel leaves PanelData before its window is released, so the page's own teardown no longer
  // meets it as a child.
  if (fWindow)
    if (ui::TWinControl* p = fWindow->PanelParent()) p->SetParent(nullptr);
  fWindow.reset();
  // Bodies are dragged in the view only while this page is there.
  if (fMode == 0)
    if (views::TInpAnimationWindow* v = EditorView()) v->SetMouseDragBodyMode(false);
}

views::TInpAnimationWindow* TCadCoordForm::EditorView() const {
  // Null when the page belongs to something other than the editor's wizard form, or when that form
  // has no animation window; callers must check.
  auto* editor = dynamic_cast<shell::TWizardForm*>(Owner());
  return editor && editor->AllAnimationWindow ? editor->AllAnimationWindow->View : nullptr;
}

void TCadCoordForm::SetZQObject(model::TZQMBSObject* Value) {
  fZQObject = Value;
  // In input mode the editor's view drags bodies with the mouse, as the
  // model allows (a rail vehicle does not): the joint coordinates follow
  // on this page.
  if (fMode == 0)
    if (views::TInpAnimationWindow* v = EditorView()) v->SetMouseDragBodyMode(Value && Value->GetCanDragBody());
  if (fWindow) {
    fWindow->SetZQObject(Value);
    // The window gets the run state after its model, because SetSimulationProcess may have been
    // called before a model was set.
    if (fMode == 1) fWindow->SetSimulationProcess(fSimulationProcess);
  }
  RefreshCoordinates();
}

void TCadCoordForm::RefreshCoordinates() {
  if (fWindow) {
    // With a main form but no active project, the hosted window is left as it is.
    if (shell::MainForm && !shell::MainForm->ActiveProject()) return;
    fWindow->RefreshCoordinates();
    return;
  }
  if (!Grid) return;
  std::vector<double> values;
  if (fMode == 1) {
    // The values come from the first subsystem, whose xss and coordinates are both counted from 1.
    // Without a subsystem or its array the table stays empty.
    if (sim::TSimSubsystem* first = sim::GetSimSubsystem(1); first && first->xss[1])
      for (int j = 1; j <= first->VarCount(); ++j) values.push_back(first->xss[1][j]);
  } else if (fZQObject) {
    values = fZQObject->XInitial;
  }
  // Row 0 holds the headings, so three values need four rows and value i goes to row i + 1.
  Grid->SetRowCount(int(values.size()) + 1);
  for (size_t i = 0; i < values.size(); ++i) {
    Grid->SetCells(0, int(i) + 1, std::to_string(i + 1));
    Grid->SetCells(1, int(i) + 1, FloatToStrF(values[i], ffGeneral, 10, 4));
  }
}

void TCadCoordForm::SetSimulationProcess(bool Value) {
  // Kept even when there is no window to tell, so that SetZQObject can pass it on.
  fSimulationProcess = Value;
  if (fWindow && fMode == 1) fWindow->SetSimulationProcess(Value);
}

// ---------------------------------------------------------------- assembly tree

TAssemblyForm::TAssemblyForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("AssemblyForm");
  SetCaption("AssemblyForm");
  tvAssembly = new ui::TTreeView(this);
  tvAssembly->SetName("tvAssembly");
  tvAssembly->SetParent(PanelData);
  tvAssembly->SetAlign(ui::alClient);
  tvAssembly->SetReadOnly(true);
}

// Walks the assembly depth first, placing subassemblies above the parts of the same level.
void TAssemblyForm::AddAssembly(ui::TTreeNode* Node, const TAssembly& A) {
  for (const auto& sub : A.SubAssemblyList) {
    ui::TTreeNode* n = Node->AddChild(sub->Name);
    n->SetImageIndex(118);
    AddAssembly(n, *sub);
  }
  for (TObject* p : A.PartList) {
    auto* part = dynamic_cast<model::TBasicElement*>(p);
    // An entry that is not a TBasicElement still gets a node, with an empty name, so the tree
    // matches the part list one for one.
    Node->AddChild(part ? part->Name() : std::string())->SetImageIndex(114);
  }
}

// Rebuilds the whole tree. A null object, or one without an assembly, leaves it empty.
void TAssemblyForm::SetAssemblyTree(TZQCADObject* M, ui::TImageList* Images) {
  ACadObject = M;
  tvAssembly->Images = Images;
  tvAssembly->BeginUpdate();
  tvAssembly->Clear();
  if (M && M->Assembly) {
    ui::TTreeNode* root = tvAssembly->AddRoot(M->Assembly->Name);
    root->SetImageIndex(118);
    AddAssembly(root, *M->Assembly);
    if (root->Count() > 0) root->SetExpanded(true);
  }
  tvAssembly->EndUpdate();
}

// ---------------------------------------------------------------- dock panel width

TSizeTestForm::TSizeTestForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("SizeTestForm");
  SetCaption("SizeTestForm");
  Panel = new ui::TPanel(this);
  Panel->SetName("Panel");
  Panel->SetParent(this);
  Panel->SetAlign(ui::alTop);
  Panel->SetCaption("");
  SizeTestControl = new ui::TComboBox(this);
  SizeTestControl->SetName("SizeTestControl");
  SizeTestControl->SetParent(Panel);
  SizeTestControl->SetBounds(4, 4, 176, 24);
  SizeTestControl->SetVisible(false);
  // With the bounds set above this gives 4 + 176 + 30 = 210. The width is read back from the
  // control, so a size adjusted by the control itself is followed. The result is a shared setting,
  // so this form must be constructed before anything relies on it.
  shell::StdDockPanelWidth = SizeTestControl->Left() + SizeTestControl->Width() + 30;
}

}  // namespace zq::cad
