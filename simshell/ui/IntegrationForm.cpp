/*
 * Builds the inspector window of a simulation run: a page control whose tabs host panels taken
 * from other forms, above a row of buttons that start or leave the run. The constructor fills the
 * pages from shared settings, and the control handlers write edits straight back to those
 * settings. Starting goes through one handler that checks the model, may ask the user, and then
 * posts a command for the simulation window instead of running anything itself. DoClose stores the
 * active pages, the coordinate editor's state and the window place, and the next constructor takes
 * them up again.
 */
#include "simshell/ui/IntegrationForm.h"

#include "simshell/ui/FormControls.h"
#include "simshell/ui/NonLinSolverForm.h"

#include <algorithm>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/FormMessages.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimWindows.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/parallel/ParallelSettings.h"
#include "simshell/RunStart.h"
#include "simshell/ShellRedraw.h"
#include "simshell/ui/CompliantJointForm.h"
#include "simshell/ui/CurveConstrForm.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/DisableFrcListForm.h"
#include "simshell/ui/Param3DContactForm.h"
#include "simshell/ui/ForceToolsPage.h"
#include "simshell/ui/InitialConstraintsPage.h"
#include "simshell/ui/IdentifierFrame.h"
#include "simshell/ui/XVAFilesPage.h"
#include "simshell/ui/IdentControlPage.h"
#include "simshell/ui/IdentServiceForm.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "linan/ui/AutoCoordForm.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/FormPlacement.h"
#include "sim/contact/basic/SimPointCurveContact.h"
#include "sim/contact/parametric/PCForce.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::simshell {

// The current inspector, or null. The constructor sets it near its end and DoClose clears it, so a
// hidden inspector still counts and ShowIntegrationForm shows it again instead of making a second
// one.
TIntegrationForm* IntegrationForm = nullptr;
bool UseExpressionCompiler = false;
// Presented and Create must both be set before the constructor makes the page. Refresh is optional
// and is tested at each call. The ANCF hooks follow the same rules.
TPneumaticsPageHooks PneumaticsPageHooks;
TANCFPageHooks ANCFPageHooks;

// Looks through every force list of every subsystem and stops at the first TPCForce. Subsystems
// are numbered from 1 to the count inclusive, list items from 0; a null subsystem or list is
// skipped.
bool ParContFrcPresented() {
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i)
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(i))
      for (numerics::TOOList* list : ss->SimForceList)
        for (int k = 0; list && k < list->Count(); ++k)
          if (dynamic_cast<sim::TPCForce*>(list->Get(k))) return true;
  return false;
}
// When set, it receives the command codes of the start and leave buttons in place of the message
// to SimulationForm.
std::function<void(int)> TIntegrationForm::PostCommand;
// Called with the inspector and a file path when the user agrees to read why the parallel method
// does not suit the model. When it is unset, the start is still refused, but no text opens.
std::function<void(ui::TComponent*, const std::string&)> TIntegrationForm::OpenTextEditor;

namespace {

// What the coordinate editor of the last inspector showed: its object, its
// steps and its cell. The object is taken again only while a subsystem of
// the open model stands for it.
struct TCoordinateEditorState {
  model::TZQMBSObject* Object = nullptr;
  double dx = 0, da = 0;
  int Row = 0, Col = 0;
} CoordinateEditorState;

// The saved pointer may belong to a model that is no longer open, so it is only compared with the
// open model and its subsystems' owners until one of them matches. Without a match the editor
// keeps what it shows.
void RestoreCoordinateEditor(linan::TAutoCoordForm& Form) {
  const TCoordinateEditorState& s = CoordinateEditorState;
  if (!s.Object) return;
  bool live = s.Object == sim::SimulationModelObject;
  for (int i = 1; !live && i <= sim::SimSubsystemCount(); ++i) live = sim::GetSimSubsystem(i)->Owner == s.Object;
  if (!live) return;
  Form.SetZQObject(s.Object);
  Form.SetdxValue(s.dx);
  Form.SetdaValue(s.da);
  // The saved row may lie outside the grid as it is now, so it is tested after the object has been
  // set. A row out of range leaves the focus alone.
  if (s.Row >= 0 && s.Row < Form.StringGrid1->RowCount()) Form.StringGrid1->FocusCell(s.Col, s.Row);
}

// The control and every control inside it.
void SetHelpContext(ui::TControl* Control, int Context) {
  Control->HelpContext = Context;
  // Only a TWinControl can hold other controls, so the recursion ends at any other kind.
  if (auto* w = dynamic_cast<ui::TWinControl*>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) SetHelpContext(w->Controls(i), Context);
}

}  // namespace

TIntegrationForm::TIntegrationForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  // While this is set, the handlers that test it do not write a control's value back to the shared
  // settings. The flag is cleared once the pages are filled.
  fFilling = true;
  SetName("IntegrationForm");
  SetCaption("Инспектор моделирования объекта");
  SetBorderIcons({});
  KeyPreview = true;
  HelpContext = 5046;
  SetClientSize(489, 549);
  // A child of the simulation window's area (a window of its own while
  // there is no simulation window).
  SetFormStyle(ui::fsMDIChild);
  IsHidden = false;

  Panel1 = Make<ui::TPanel>(this, this, "Panel1");
  Panel1->SetAlign(ui::alBottom);
  Panel1->SetHeight(34);
  btnIntegration = Make<ui::TButton>(this, Panel1, "btnIntegration");
  btnIntegration->SetCaption("Интегрирование");
  btnIntegration->OnClick = [this](TObject* s) { ActionStartIntegrationExecute(s); };
  btnUserIntegration = Make<ui::TButton>(this, Panel1, "btnUserIntegration");
  btnUserIntegration->SetCaption("Сообщение");
  btnUserIntegration->SetHint("Сообщение INTEGRFORM_MESSAGE");
  btnUserIntegration->OnClick = [this](TObject* s) { btnUserIntegrationClick(s); };
  btnExitIntegration = Make<ui::TButton>(this, Panel1, "btnExitIntegration");
  btnExitIntegration->SetCaption("Выйти");
  btnExitIntegration->OnClick = [this](TObject* s) { btnExitIntegrationClick(s); };
  Panel1->OnResize = [this](TObject*) { Panel1Resize(); };
  ActionList = new ui::TActionList(this);
  // The button, this action and the force page share one handler, which tells a main run from a
  // force test by its Sender.
  ActionStartIntegration = ActionList->AddAction("Интегрирование", [this](TObject* s) { ActionStartIntegrationExecute(s); });
  ActionStartIntegration->SetName("ActionStartIntegration");
  ActionStartIntegration->Hint = "Интегрирование (F9)";
  ActionStartIntegration->ShortCut = ui::TextToShortCut("F9");

  pcIntegrator = Make<ui::TPageControl>(this, this, "pcIntegrator");
  pcIntegrator->SetAlign(ui::alClient);
  // The order of these calls fixes the page indices that DoClose keeps in InspectorState, from 0
  // for tsSolver to 12 for tsANCF.
  auto page = [this](const char* Name, const char* Caption) {
    ui::TTabSheet* t = pcIntegrator->AddPage(Caption);
    t->SetName(Name);
    return t;
  };
  tsSolver = page("tsSolver", "Интегратор");
  tsInitials = page("tsInitials", "Начальные условия");
  tsIdentifiers = page("tsIdentifiers", "Идентификаторы");
  tsAutoVars = page("tsAutoVars", "Переменные объекта");
  tsFiles = page("tsFiles", "XVA");
  tsInformation = page("tsInformation", "Информация");
  tsPrepare = page("tsPrepare", "Инструменты");
  tsCompliantJoints = page("tsCompliantJoints", "Податливые шарниры");
  tsBearing = page("tsBearing", "Подшипник");
  ts3DContact = page("ts3DContact", "3D Контакт");
  tsParContact = page("tsParContact", "Пар.контакт");
  tsPneumatics = page("tsPneumatics", "Пневматика");
  tsANCF = page("tsANCF", "Подсистемы ANCF");

  // The solver settings page: its panel on the tab "Интегратор".
  NonLinSolverForm = new TNonLinSolverForm(this);
  // Only the panel moves to the tab. The form object stays behind it, owned by this window, and is
  // not shown itself; the coordinate, identifier, 3D contact, joint and curve forms are used in
  // the same way.
  NonLinSolverForm->PanelData->SetParent(tsSolver);
  NonLinSolverForm->SetPauseMode(false);
  // A change in the solver settings can alter GlobalCompliant, so the rule for the joints tab is
  // applied again. The information text is rebuilt only while it is on view, because switching to
  // that page rebuilds it anyway.
  NonLinSolverForm->OnDataChanged = [this](TObject*) {
    ApplyCompliantPageRule();
    if (pcIntegrator->ActivePage() == tsInformation) FillInformation();
  };
  // The element-wise solver's processor-time report, on the page's "Протокол CPU".
  PPCpuMemo = Make<ui::TMemo>(this, NonLinSolverForm->tsPPCpu, "PPCpuMemo");
  PPCpuMemo->SetBounds(8, 64, 420, 200);
  PPCpuMemo->SetReadOnly(true);

  cbUseAutoVars = Make<ui::TCheckBox>(this, tsAutoVars, "cbUseAutoVars");
  cbUseAutoVars->SetCaption("Автоматическое сохранение переменных");
  cbUseAutoVars->SetBounds(8, 8, 400, 20);
  // This handler needs no fFilling test: the constructor sets the box from the same variable, so a
  // click raised by that would store the value already there.
  cbUseAutoVars->OnClick = [this](TObject*) { sim::UseAutoVars = cbUseAutoVars->Checked(); };

  // The result files.
  XVAFilesPage = new TXVAFilesPage(this);
  XVAFilesPage->SetParent(tsFiles);
  XVAFilesPage->SetAlign(ui::alClient);
  XVAFilesPage->Window = this;
  XVAFilesPage->OnIdentifiersRead = [this](TObject*) {
    // IdentServiceForm is made later in the constructor, and only if the identifiers tab is
    // visible, so it is looked up when the event fires and not when the handler is attached.
    if (IdentServiceForm && IdentServiceForm->IdentifierForm && IdentifierFrameServices.IdentifiersChanged)
      IdentifierFrameServices.IdentifiersChanged(IdentServiceForm->IdentifierForm);
  };
  // These four members point at controls that XVAFilesPage made; they are shortcuts, not further
  // controls.
  chkXVA = XVAFilesPage->chkXVA;
  edXVA = XVAFilesPage->edXVA;
  chkDoubleXVA = XVAFilesPage->chkDoubleXVA;
  edXVAForRun = XVAFilesPage->edXVAForRun;
  // The force test and the force switches.
  ForceToolsPage = new TForceToolsPage(this);
  ForceToolsPage->SetParent(tsPrepare);
  ForceToolsPage->SetAlign(ui::alClient);
  // The Sender passed on here must be neither btnIntegration nor an action, or the handler would
  // post a full run instead of a force test.
  ForceToolsPage->OnRunTest = [this](TObject* s) { ActionStartIntegrationExecute(s); };
  chkInformDisabled = Make<ui::TCheckBox>(this, ForceToolsPage->PanelInform, "chkInformDisabled");
  chkInformDisabled->SetCaption("Информировать о выключенных силах ");
  chkInformDisabled->SetHint("Перед началом моделирования будет показан список выключенных сил");
  chkInformDisabled->ShowHint = true;
  chkInformDisabled->SetBounds(4, 3, 400, 20);
  chkInformDisabled->OnClick = [this](TObject*) {
    if (!fFilling) InformDisabledForces = chkInformDisabled->Checked();
  };

  // The coordinate editor's panel on its page; while it computes an
  // equilibrium no run may start.
  pcCoordinates = Make<ui::TPageControl>(this, tsInitials, "pcCoordinates");
  pcCoordinates->SetAlign(ui::alClient);
  tsCoordinates = pcCoordinates->AddPage("Координаты");
  tsCoordinates->SetName("tsCoordinates");
  tsIntialConstraints = pcCoordinates->AddPage("Связи на начальные условия");
  tsIntialConstraints->SetName("tsIntialConstraints");
  InitialConstraintsPage = new TInitialConstraintsPage(this);
  InitialConstraintsPage->SetParent(tsIntialConstraints);
  InitialConstraintsPage->SetAlign(ui::alClient);
  tsPointCurve = pcCoordinates->AddPage("Точка-Кривая");
  tsPointCurve->SetName("tsPointCurve");
  PanelPointCurveTools = Make<ui::TPanel>(this, tsPointCurve, "PanelPointCurveTools");
  PanelPointCurveTools->SetAlign(ui::alTop);
  PanelPointCurveTools->SetHeight(30);
  PanelPointCurveTools->SetCaption("");
  btnFindNearestPoints = Make<ui::TButton>(this, PanelPointCurveTools, "btnFindNearestPoints");
  btnFindNearestPoints->SetCaption("Ближайшие точки");
  btnFindNearestPoints->SetHint("Найти ближайшие точки для всех кривых");
  btnFindNearestPoints->ShowHint = true;
  btnFindNearestPoints->SetBounds(4, 3, 140, 24);
  btnFindNearestPoints->OnClick = [this](TObject*) { btnFindNearestPointsClick(); };
  btnComputeConstraints = Make<ui::TButton>(this, PanelPointCurveTools, "btnComputeConstraints");
  btnComputeConstraints->SetCaption("Решить связи");
  btnComputeConstraints->SetHint("Решить уравнения связей");
  btnComputeConstraints->ShowHint = true;
  btnComputeConstraints->SetBounds(148, 3, 140, 24);
  btnComputeConstraints->OnClick = [this](TObject*) {
    if (AutoCoordForm) AutoCoordForm->btnCloseChainsClick();
  };
  ScrollBoxCurves = Make<ui::TScrollBox>(this, tsPointCurve, "ScrollBoxCurves");
  ScrollBoxCurves->SetAlign(ui::alClient);
  // The hook captures nothing, so it can outlive this inspector. It turns the editor's on/off
  // request into one of the two drawing modes.
  linan::AnimationWindowsModeHook = [](bool On) { SetAnimationWindowsMode(On ? amShowCut : amGeneral); };
  AutoCoordForm = new linan::TAutoCoordForm(this);
  // The panel is on loan from the editor form. DoClose and the destructor call ReturnPanel so that
  // it goes back before this tab is destroyed.
  AutoCoordForm->PanelParent->SetParent(tsCoordinates);
  // The initial conditions of a run are kept here: the fixation files are
  // offered in the editor's popup.
  for (ui::TMenuItem* m : {AutoCoordForm->itSaveFix, AutoCoordForm->itReadFix, AutoCoordForm->N1}) m->SetVisible(true);
  // Disabling btnIntegration also blocks the F9 shortcut, since DoKeyDown tests the button.
  // Leaving is blocked too, until OnEndEquilibrium enables all three buttons again.
  AutoCoordForm->OnStartEquilibrium = [this](TObject*) {
    for (ui::TButton* b : {btnIntegration, btnUserIntegration, btnExitIntegration}) b->SetEnabled(false);
  };
  AutoCoordForm->OnEndEquilibrium = [this](TObject*) {
    for (ui::TButton* b : {btnIntegration, btnUserIntegration, btnExitIntegration}) b->SetEnabled(true);
  };

  // The identifier page: the service window's panel and the controls.
  pcIdentData = Make<ui::TPageControl>(this, tsIdentifiers, "pcIdentData");
  pcIdentData->SetAlign(ui::alClient);
  tsIdentList = pcIdentData->AddPage("Список идентификаторов");
  tsIdentList->SetName("tsIdentList");
  tsIdentControl = pcIdentData->AddPage("Управление идентификаторами");
  tsIdentControl->SetName("tsIdentControl");
  auto* loaded = dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject);
  // Only a loaded model with an identifier count of zero hides the tab. With no model the cast
  // gives null and the tab stays. When the tab is hidden IdentServiceForm remains null, which is
  // why its users test it.
  if (loaded && loaded->ElementCount(numerics::etIdentifier, true, true) == 0) tsIdentifiers->SetTabVisible(false);
  if (tsIdentifiers->TabVisible()) {
    IdentServiceForm = new TIdentServiceForm(this);
    IdentServiceForm->PanelBack->SetParent(tsIdentList);
  }
  IdentControlPage = new TIdentControlPage(this, this);
  IdentControlPage->SetParent(tsIdentControl);
  IdentControlPage->SetAlign(ui::alClient);
  pcIdentData->OnChange = [this](TObject*) { IdentControlPage->ApplyControls(); };

  // The bearings' page, when the model holds a bearing.
  auto* loadedModel = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  tsBearing->SetTabVisible(loadedModel && loadedModel->BearingPresented());
  // The 3D contact settings, when two bodies or more take part.
  ts3DContact->SetTabVisible(false);
  if (sim::polyhedral::Global3DContactForces && !sim::polyhedral::Global3DContactForces->Empty()) {
    ts3DContact->SetTabVisible(true);
    Param3DContactForm = new TParam3DContactForm(this);
    Param3DContactForm->Init();
    Param3DContactForm->pc3DContact->SetParent(ts3DContact);
  }

  InfoMemo = Make<ui::TMemo>(this, tsInformation, "InfoMemo");
  InfoMemo->SetAlign(ui::alClient);
  InfoMemo->SetReadOnly(true);

  // Creation: the settings, the window list, the result file, the place.
  cbUseAutoVars->SetChecked(sim::UseAutoVars);
  if (dmSimulation) dmSimulation->OnAddWindow(this);
  XVAFilesPage->ReadSettings();
  edXVAForRun->SetCaption(XVAName);
  chkInformDisabled->SetChecked(InformDisabledForces);
  ForceToolsPage->FillForceLists(tsPrepare);
  WriteSolverPanel();
  SetBounds(sim::InspectorPlacement.Left, sim::InspectorPlacement.Top, 489, 549 + 34);
  // Restore comes after SetBounds so that a stored placement can replace the default one. DoClose
  // saves under the same key and section.
  ui::TFormPlacementStore{FormPlacementKey, InspectorPlacementSection}.Restore(*this);
  // The compliant joints, where the model may edit them.
  tsCompliantJoints->SetTabVisible(false);
  if (sim::MainObject && sim::MainObject->CanCompliant()) {
    CompliantJointForm = new TCompliantJointForm(this);
    CompliantJointForm->PanelForData->SetParent(tsCompliantJoints);
  }
  ApplyCompliantPageRule();
  CreateCurveConstrForms();
  CreateParContactPage();
  // The pneumatics editor, for a model with air springs.
  tsPneumatics->SetTabVisible(false);
  // Both hooks are tested before Presented is called, because an unset hook must not be called.
  // Create may return null, and then the tab stays hidden.
  if (PneumaticsPageHooks.Presented && PneumaticsPageHooks.Create && PneumaticsPageHooks.Presented()) {
    PSDataForm = PneumaticsPageHooks.Create(this, tsPneumatics);
    tsPneumatics->SetTabVisible(PSDataForm != nullptr);
  }
  // The flexible bodies' page, for a model with flexible subsystems.
  tsANCF->SetTabVisible(false);
  if (ANCFPageHooks.Presented && ANCFPageHooks.Create && ANCFPageHooks.Presented()) {
    // The callback lets the page make the coordinate editor reload its coordinates after a change
    // on the page.
    ANCFPForm = ANCFPageHooks.Create(this, tsANCF, [this] { CoordNumberChanged(); });
    tsANCF->SetTabVisible(ANCFPForm != nullptr);
  }
  // From here on a user's click in the guarded controls changes the shared settings.
  fFilling = false;
  IntegrationForm = this;
  // The element-wise solver's CPU report of a run lands on the solver page.
  sim::PPProtocolHook = [](const std::vector<std::string>& Lines) {
    // The hook reaches the window through the global and not through a captured pointer, so a
    // report that arrives after the inspector has closed is dropped.
    if (IntegrationForm) IntegrationForm->SetPPProtocol(Lines);
  };
  platform::ProcessMessages();
  // The pages of the last inspector on this model, or the first ones.
  if (sim::MainObject) {
    auto& state = sim::MainObject->InspectorState;
    // The saved pages count only for the model they were saved with. Each index is checked against
    // its page count: with the 13 pages made above, 0 to 12 are accepted, while -1 or 13 leaves
    // the active page as it is.
    if (state.Model && state.Model == sim::SimulationModelObject) {
      if (state.IntegratorPage >= 0 && state.IntegratorPage < pcIntegrator->PageCount())
        pcIntegrator->SetActivePageIndex(state.IntegratorPage);
      if (state.ToolsPage >= 0 && state.ToolsPage < ForceToolsPage->pcTools->PageCount())
        ForceToolsPage->pcTools->SetActivePageIndex(state.ToolsPage);
      if (state.IdentDataPage >= 0 && state.IdentDataPage < pcIdentData->PageCount())
        pcIdentData->SetActivePageIndex(state.IdentDataPage);
      RestoreCoordinateEditor(*AutoCoordForm);
    } else {
      // For another model the state is claimed for that model and its identifier selection is
      // cleared, so that no subsystem pointer of the former model is carried over.
      state.Model = sim::SimulationModelObject;
      state.IdentSelectedSub = nullptr;
      state.IdentRow = -1;
      pcIntegrator->SetActivePageIndex(0);
      pcIdentData->SetActivePageIndex(0);
    }
  }
  // Attached only after the page has been restored, so the restoring does not run it. The direct
  // call below then runs it once for the page that ended up active.
  pcIntegrator->OnChange = [this](TObject* s) { pcIntegratorChange(s); };
  SetHelpContext(tsIdentControl, 5062);
  pcIntegratorChange(pcIntegrator);
  // WM_USER 6: a force test has ended (its results go to the force pages);
  // other commands are ignored.
  ui::SetFormMessageHandler(*this, [this](int Code, intptr_t Param) {
    if (Code != WM_USER || Param != cmdForceTestDone) return;
    // The pages get the results first, so an OnForceTestDone listener already finds them on
    // display.
    ForceToolsPage->ShowForceTestResults();
    if (OnForceTestDone) OnForceTestDone(this);
  });
  Panel1Resize();
}

// Needs three things: the form, which the constructor makes only when the model allows compliant
// joints, an existing main object, and its GlobalCompliant flag. The flag can change later, so
// this is called again on solver changes.
void TIntegrationForm::ApplyCompliantPageRule() {
  tsCompliantJoints->SetTabVisible(CompliantJointForm && sim::MainObject && sim::MainObject->GlobalCompliant);
}

void TIntegrationForm::CreateCurveConstrForms() {
  const int n = sim::MainObject ? sim::MainObject->PointCurveContactCount() : 0;
  // The tab depends on the count alone, so a model with 50 or more contacts still shows the tool
  // buttons, but no contact panels.
  tsPointCurve->SetTabVisible(n > 0);
  // A form per contact; a model with 50 or more gets none.
  if (n <= 0 || n >= 50) return;
  for (int i = 0; i < n; ++i) {
    auto* contact = dynamic_cast<sim::TSimPointCurveContact*>(sim::MainObject->GetPointCurveContact(i));
    if (!contact) continue;
    auto* form = new TCurveConstrForm(this);
    form->SetcForce(contact);
    form->PanelForCurveData->SetParent(ScrollBoxCurves);
    form->PanelForCurveData->SetAlign(ui::alNone);
    // Panels are 100 high and stacked without gaps: contact 0 at 300, contact 1 at 400, contact 2
    // at 500. The place follows the contact's index, so a contact skipped above leaves its slot
    // empty.
    form->PanelForCurveData->SetBounds(0, 100 * i + 300, CurvePanelWidth(), 100);
    form->PanelForCurveDataResize();
    CurveConstrForm.push_back(form);
  }
  ScrollBoxCurves->UpdateScrollRange();
  // Only the widths follow the scroll box; the vertical places given above stay.
  ScrollBoxCurves->OnResize = [this](TObject*) {
    for (TCurveConstrForm* f : CurveConstrForm) {
      f->PanelForCurveData->SetWidth(CurvePanelWidth());
      f->PanelForCurveDataResize();
    }
  };
}

int TIntegrationForm::CurvePanelWidth() const {
  // The scroll box's width, once it has one; the page's before.
  const int w = ScrollBoxCurves->ClientWidth();
  // For example, a scroll box 400 wide gives panels of 382. At 100 or less it is taken as not laid
  // out yet, and a form 489 wide gives 451; this fallback is never below 100.
  return w > 100 ? w - 18 : std::max(ClientWidth() - 38, 100);
}

void TIntegrationForm::CreateParContactPage() {
  // The controls are made even when the tab is hidden, so RefreshCFG can write to the check boxes
  // without testing them for null.
  tsParContact->SetTabVisible(ParContFrcPresented());
  rgParContType = Make<ui::TRadioGroup>(this, tsParContact, "rgParContType");
  rgParContType->SetCaption("Тип расчета контакта");
  for (const char* s : {"Точечный контакт", "Кривые контакта", "Пятна контакта"}) rgParContType->Items().Add(s);
  rgParContType->SetAlign(ui::alTop);
  rgParContType->SetHeight(84);
  chkUseSic = Make<ui::TCheckBox>(this, tsParContact, "chkUseSic");
  chkUseSic->SetCaption("Использовать компилятор выражений");
  chkUseSic->SetAlign(ui::alTop);
  chkApprox0 = Make<ui::TCheckBox>(this, tsParContact, "chkApprox0");
  chkApprox0->SetCaption("Аппроксимация области пересечения при точечном контакте");
  chkApprox0->SetAlign(ui::alTop);
  // Controls aligned to the top are ordered by their Top value, so each box is placed just below
  // the one before it to keep the order group, compiler, approximation.
  chkUseSic->SetTop(rgParContType->Top() + rgParContType->Height());
  chkApprox0->SetTop(chkUseSic->Top() + chkUseSic->Height());
  PContData = new TCustomDataForm(this);
  // The form gets the address of the shared contact data, not a separate set of values.
  PContData->SetData(&sim::ParContactData());
  PContData->PanelForData->SetParent(tsParContact);
  // The item index is the enum value itself, so the captions must stay in the order of
  // TParContactType. The handler below ignores -1, which means that nothing is selected.
  if (sim::MainObject) rgParContType->SetItemIndex(int(sim::MainObject->fParContactType));
  chkUseSic->SetChecked(UseExpressionCompiler);
  chkApprox0->SetChecked(sim::ApproxPointPatch);
  rgParContType->OnClick = [this](TObject*) {
    if (!fFilling && sim::MainObject && rgParContType->ItemIndex() >= 0)
      sim::MainObject->fParContactType = sim::TParContactType(rgParContType->ItemIndex());
  };
  chkUseSic->OnClick = [this](TObject*) {
    if (!fFilling) UseExpressionCompiler = chkUseSic->Checked();
  };
  chkApprox0->OnClick = [this](TObject*) {
    if (!fFilling) sim::ApproxPointPatch = chkApprox0->Checked();
  };
}

void TIntegrationForm::btnFindNearestPointsClick() {
  // All contacts are searched first and the windows are repainted once afterwards.
  for (TCurveConstrForm* f : CurveConstrForm) f->miNearesClick(nullptr);
  RepaintAnimationWindows();
}

TIntegrationForm::~TIntegrationForm() {
  // DoClose has usually cleared the global already, and a new inspector may have been made before
  // this one is freed, so only its own pointer is cleared.
  if (IntegrationForm == this) IntegrationForm = nullptr;
  // Freed without closing (its owner going): the registry forgets it.
  UnregisterSimulationWindow(this);
  if (AutoCoordForm) AutoCoordForm->ReturnPanel();
}

void TIntegrationForm::Panel1Resize() {
  // The last button takes the remainder of the division: a width of 490 gives 163, 163 and 164, so
  // no gap is left at the right edge.
  const int w = Panel1->ClientWidth(), third = w / 3;
  btnIntegration->SetBounds(0, 4, third, 26);
  btnUserIntegration->SetBounds(third, 4, third, 26);
  btnExitIntegration->SetBounds(2 * third, 4, w - 2 * third, 26);
}

void TIntegrationForm::WriteSolverPanel() {
  // Until the model is ready for computations the panel keeps what it shows.
  if (sim::MainObject && sim::MainObject->ReadyForComputations) NonLinSolverForm->Init();
}

void TIntegrationForm::RefreshSolverSettings() { WriteSolverPanel(); }

void TIntegrationForm::RefreshCFG() {
  // Setting the boxes below may raise their click handlers; the flag keeps those from writing to
  // the settings while they are being read.
  fFilling = true;
  WriteSolverPanel();
  XVAFilesPage->ReadSettings();
  chkInformDisabled->SetChecked(InformDisabledForces);
  chkUseSic->SetChecked(UseExpressionCompiler);
  chkApprox0->SetChecked(sim::ApproxPointPatch);
  fFilling = false;
  if (IdentControlPage) IdentControlPage->FillList();
  RefreshPneumatics();
  if (ANCFPForm && ANCFPageHooks.Refresh) ANCFPageHooks.Refresh(ANCFPForm);
}

void TIntegrationForm::CoordNumberChanged() {
  if (AutoCoordForm) AutoCoordForm->RefreshCoordinates();
}

void TIntegrationForm::RunStarted() {
  if (ANCFPForm && ANCFPageHooks.Refresh) ANCFPageHooks.Refresh(ANCFPForm);
}

void TIntegrationForm::RefreshPneumatics() {
  if (PSDataForm && PneumaticsPageHooks.Refresh) PneumaticsPageHooks.Refresh(PSDataForm);
}

void TIntegrationForm::RefreshIdentifiers() {
  if (IdentServiceForm) IdentServiceForm->IdentifierForm->FillOutPage(IdentServiceForm->IdentifierForm->TabIndex());
}

void TIntegrationForm::FullRefresh() {
  RefreshCFG();
  RefreshIdentifiers();
  if (AutoCoordForm) {
    AutoCoordForm->RefreshCoordinates();
    // The shown object is read before the problem is set again and put back afterwards, so the
    // editor ends on the same object whatever setting the problem does to it.
    model::TZQMBSObject* object = AutoCoordForm->ZQObject();
    AutoCoordForm->SetZQProblem(AutoCoordForm->ZQProblem());
    AutoCoordForm->SetZQObject(object);
  }
}

void TIntegrationForm::RefreshCoordinates() {
  if (AutoCoordForm) AutoCoordForm->RefreshCoordinates();
  RecomputeAndRedraw();
}

void TIntegrationForm::EndFullRefresh() {
  FullRefresh();
  BringToFront();
}

void TIntegrationForm::ShowForm() {
  FullRefresh();
  if (sim::SaveXVA) XVAFilesPage->FillList();
  Show();
  // HideForm took the window off the list, so it has to be entered again when it is shown.
  if (dmSimulation) dmSimulation->OnAddWindow(this);
  BringToFront();
  IsHidden = false;
}

// The window is kept alive with its pages and values, and the global still points at it, so the
// next ShowIntegrationForm brings it back through ShowForm.
void TIntegrationForm::HideForm() {
  Hide();
  if (dmSimulation) dmSimulation->OnDestroyWindow(this);
  IsHidden = true;
}

void TIntegrationForm::SetPPProtocol(const std::vector<std::string>& Lines) {
  // The two tabs appear with the first report; each later report replaces the text of the one
  // before.
  NonLinSolverForm->tsPP->SetTabVisible(true);
  NonLinSolverForm->tsPPCpu->SetTabVisible(true);
  PPCpuMemo->Lines().Clear();
  for (const std::string& s : Lines) PPCpuMemo->Lines().Add(s);
}

void TIntegrationForm::FillInformation() {
  const TNonLinSolverForm& f = *NonLinSolverForm;
  // The finish condition is joined from three controls, for example variable t, operation > and
  // value 5 give "t > 5". With no operation chosen the index is -1, and an empty text is used
  // instead of reading the list.
  const int op = f.ceFinishConditionOperation0->ItemIndex();
  const std::string finish = f.ceFinishConditionVar0->Caption() + " " +
                             (op >= 0 ? f.ceFinishConditionOperation0->Items()[op] : std::string()) + " " +
                             f.ceFinishConditionValue0->Caption();
  const std::string list = sim::VariableListWindow().Exists() ? sim::VariableListWindow().ListFileName() : "";
  InfoMemo->Lines().Clear();
  for (const std::string& s : InspectorInformation(finish, list)) InfoMemo->Lines().Add(s);
}

void TIntegrationForm::pcIntegratorChange(TObject*) {
  // The contact and curve points are drawn only while the initial conditions are on view. The
  // pages below are refilled on entry, since their data may have changed while another page was
  // active.
  SetAnimationWindowsMode(pcIntegrator->ActivePage() == tsInitials ? amShowCut : amGeneral);
  ui::TTabSheet* page = pcIntegrator->ActivePage();
  if (page == tsInformation) FillInformation();
  if (page == tsInitials)
    for (TCurveConstrForm* f : CurveConstrForm) f->refresh();
  if (page == tsSolver) WriteSolverPanel();
  if (page == tsPrepare) ForceToolsPage->FillForceLists(tsPrepare);
  if (page == tsPneumatics) RefreshPneumatics();
  if (page == tsANCF && ANCFPForm && ANCFPageHooks.Refresh) ANCFPageHooks.Refresh(ANCFPForm);
  ForceToolsPage->tsForcesResize();
}

bool TIntegrationForm::DoKeyDown(uint16_t& Key, ui::TShiftState Shift) {
  const ui::TShortCut sc = ActionStartIntegration->ShortCut;
  // The form sees keys before its controls because KeyPreview is on. Clearing Key keeps the
  // focused control from handling F9 as well. While the panel or button is disabled, the key takes
  // the normal path.
  if (Key == sc.Key && Shift == sc.Shift && Panel1->Enabled() && btnIntegration->Enabled()) {
    ActionStartIntegration->Execute();
    Key = 0;
    return true;
  }
  return ui::TForm::DoKeyDown(Key, Shift);
}

void TIntegrationForm::ActionStartIntegrationExecute(TObject* Sender) {
  // Any sender other than the main button or an action means a force test, which skips the result
  // file and variable list steps. Each early return below leaves no command posted.
  const bool mainStart = Sender == btnIntegration || dynamic_cast<ui::TAction*>(Sender) != nullptr;
  sim::TMainObject* mo = sim::MainObject.get();
  // 1. Time integration.
  sim::CalculationKind = 0;
  // 2. The pneumatic systems (the model reports its own problems).
  if (mo && !mo->VerifyPS()) return;
  // 3. The parallel Park method on a model that does not suit it.
  const bool suits = !mo || (sim::MainObjectHooks.CanParallel ? sim::MainObjectHooks.CanParallel(true) : mo->CanParallel(true));
  // Without a model suits is true, so mo is not null inside this block. Both answers end the
  // start; Yes only opens the explanation first.
  if (sim::IntegrationMethod == 9 && !suits) {
    const int answer = base::ShowProgramMessage(base::LocalisedStrings(1532), base::mtError, {base::mbYes, base::mbNo},
                                                0, false);
    if (answer == ui::mrYes && OpenTextEditor)
      OpenTextEditor(this, (std::filesystem::path(mo->ModelPath) / "PPark.txt").string());
    return;
  }
  // 4. The disabled forces.
  if (mo && InformDisabledForces) {
    // A null list means there is nothing to report, and the dialog is skipped.
    if (std::unique_ptr<std::vector<std::string>> list = mo->DisabledForceList()) {
      auto* form = new TDisableFrcListForm(this);
      form->SetFrcList(*list);
      list.reset();
      const int result = form->ShowModal();
      delete form;
      if (result != ui::mrOk) {
        // The flag was true on entry to this block, so false here means it was switched off while
        // the dialog was open. The check box is brought into line under fFilling.
        if (!InformDisabledForces) {
          fFilling = true;
          chkInformDisabled->SetChecked(false);
          fFilling = false;
        }
        return;
      }
    }
  }
  // 5. Expressions changed since the model was opened.
  if (mo && mo->NeedRefresh) mo->RefreshExpressions(false);
  // 6.-8.
  if (mainStart && !btnIntegration->Focused() && Visible()) btnIntegration->SetFocus();
  // The run is drawn in the general mode even when it is started from the initial conditions page.
  SetAnimationWindowsMode(amGeneral);
  if (sim::BallastWindow().IsOpen()) sim::BallastWindow().DisableModelTools();
  // 9. An existing result file.
  if (mainStart && sim::SaveXVA) {
    const std::string path = sim::ResultFilePath();
    if (std::filesystem::exists(path)) {
      // Yes goes on with saving switched on, No goes on with SaveXVA switched off, and Cancel
      // gives up the start. No changes the shared setting, not just this run.
      const int answer = base::ShowProgramMessage(Format(base::LocalisedStrings(432), {path}), base::mtConfirmation,
                                                  {base::mbYes, base::mbNo, base::mbCancel}, 0, false);
      if (answer == ui::mrCancel) return;
      if (answer == ui::mrNo) sim::SaveXVA = false;
    }
  }
  // 10. The automatic variable list's file.
  if (mainStart && sim::UseAutoVars && sim::VariableListWindow().Exists()) {
    sim::IVariableListWindow& w = sim::VariableListWindow();
    // Both names are worked out from the present ones before either is replaced, and they are set
    // before the command is posted, so the run finds the new file name.
    const TVariableListNaming n = VariableListForRun(w.WindowName(), w.ListFileName(), sim::ModelFolder);
    w.SetListFileName(n.FileName);
    w.SetWindowName(n.Name);
  }
  // 11.
  const int command = mainStart ? cmdIntegrate : cmdForceTest;
  // The command is only handed over here, so with the posted message this handler returns before
  // the run begins. With neither receiver present nothing is started.
  if (PostCommand)
    PostCommand(command);
  else if (SimulationForm)
    ui::PostFormMessage(SimulationForm, WM_USER, command);
}

void TIntegrationForm::btnExitIntegrationClick(TObject*) {
  platform::ProcessMessages();
  SetAnimationWindowsMode(amGeneral);
  if (PostCommand)
    PostCommand(cmdLeave);
  else if (SimulationForm)
    ui::PostFormMessage(SimulationForm, WM_USER, cmdLeave);
  // This can deliver the leave command just posted, which may close this window, so nothing that
  // uses its members should follow.
  platform::ProcessMessages();
}

void TIntegrationForm::btnUserIntegrationClick(TObject*) {
  if (sim::MainObjectHooks.UserCalcAllSubsystems) sim::MainObjectHooks.UserCalcAllSubsystems(false, 80);
}

void TIntegrationForm::DoClose(ui::TCloseAction& Action) {
  Action = ui::caFree;
  if (AutoCoordForm) {
    // The editor's object, steps and cell are read before ReturnPanel takes the panel off this
    // window.
    CoordinateEditorState = {AutoCoordForm->ZQObject(), AutoCoordForm->dxValue(), AutoCoordForm->daValue(),
                             AutoCoordForm->StringGrid1->Row(), AutoCoordForm->StringGrid1->Col()};
    AutoCoordForm->ReturnPanel();
  }
  if (sim::MainObject) {
    // Read back by the next constructor, provided the same model is still open.
    sim::MainObject->InspectorState.IntegratorPage = pcIntegrator->ActivePageIndex();
    sim::MainObject->InspectorState.IdentDataPage = pcIdentData->ActivePageIndex();
    sim::MainObject->InspectorState.ToolsPage = ForceToolsPage->pcTools->ActivePageIndex();
  }
  if (IdentServiceForm) IdentServiceForm->SaveState();
  // Cleared already here because the window is freed only after closing; until then
  // ShowIntegrationForm must not find it.
  if (IntegrationForm == this) IntegrationForm = nullptr;
  if (dmSimulation) dmSimulation->OnDestroyWindow(this);
  sim::InspectorPlacement.Left = Left();
  sim::InspectorPlacement.Top = Top();
  ui::TFormPlacementStore{FormPlacementKey, InspectorPlacementSection}.Save(*this);
  ui::TForm::DoClose(Action);
  // Set again because the inherited DoClose may have changed the action, and a closed inspector
  // has to be freed.
  Action = ui::caFree;
}

// An existing inspector is refreshed and shown; a new one is made only when a model is open. The
// constructor has set the global, so that is what is returned, and the result is null when there
// is neither an inspector nor a model.
TIntegrationForm* ShowIntegrationForm(ui::TComponent* Owner) {
  if (IntegrationForm) {
    IntegrationForm->ShowForm();
  } else if (sim::SimulationModelObject) {
    auto* f = new TIntegrationForm(Owner);
    f->Show();
  }
  return IntegrationForm;
}

}  // namespace zq::simshell
