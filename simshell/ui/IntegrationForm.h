#pragma once
// The simulation inspector "Инспектор моделирования объекта": the window of
// the simulation program in which a run is set up and started. It lives at
// most once (IntegrationForm), owned by the simulation window. This is its
// least form: the solver settings page (TNonLinSolverForm), the object's variables, the result
// file, the information page, and the three commands of its bottom panel
// (start, user message, leave). The start checks the model, asks what
// would be lost and posts the run command to the simulation window.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::linan {
class TAutoCoordForm;
class TInitialConstraintsPage;
}

namespace zq::simshell {

class TIdentServiceForm;
class TIdentControlPage;
class TCompliantJointForm;
class TCurveConstrForm;
class TCustomDataForm;
class TParam3DContactForm;
class TForceToolsPage;
using linan::TInitialConstraintsPage;
class TXVAFilesPage;
class TNonLinSolverForm;

// The window message of the run commands and its parameters.
inline constexpr int WM_USER = 1024;
inline constexpr int cmdIntegrate = 0, cmdLeave = 3, cmdForceTest = 5, cmdForceTestDone = 6;

class TIntegrationForm : public ui::TForm {
  ZQ_CLASS(TIntegrationForm, ui::TForm)
 public:
  explicit TIntegrationForm(ui::TComponent* Owner);
  ~TIntegrationForm() override;

  ui::TPageControl* pcIntegrator;
  ui::TTabSheet* tsSolver;
  // "Начальные условия": the coordinate editor on its page "Координаты".
  ui::TTabSheet* tsInitials;
  ui::TPageControl* pcCoordinates;
  ui::TTabSheet* tsCoordinates;
  // "Связи на начальные условия": the initial constraints of the run.
  ui::TTabSheet* tsIntialConstraints = nullptr;
  TInitialConstraintsPage* InitialConstraintsPage = nullptr;
  linan::TAutoCoordForm* AutoCoordForm;
  ui::TTabSheet* tsAutoVars;
  // "Идентификаторы": the identifier list (the service window's panel) and
  // the identifier controls; hidden for a model without identifiers.
  ui::TTabSheet* tsIdentifiers = nullptr;
  ui::TPageControl* pcIdentData = nullptr;
  ui::TTabSheet* tsIdentList = nullptr;
  ui::TTabSheet* tsIdentControl = nullptr;
  TIdentServiceForm* IdentServiceForm = nullptr;
  TIdentControlPage* IdentControlPage = nullptr;
  // The identifier window refills the page of its tab.
  void RefreshIdentifiers();
  // "XVA": the result files (the check boxes and edits below are its).
  ui::TTabSheet* tsFiles;
  TXVAFilesPage* XVAFilesPage = nullptr;
  ui::TTabSheet* tsInformation;
  // "Инструменты": the force test and the force switches; shown while the
  // model has listed forces.
  ui::TTabSheet* tsPrepare = nullptr;
  TForceToolsPage* ForceToolsPage = nullptr;
  // "Точка-Кривая" of "Начальные условия": a curve-constraint form for each
  // point-curve contact (none with 50 or more), and the two tools.
  ui::TTabSheet* tsPointCurve = nullptr;
  ui::TPanel* PanelPointCurveTools = nullptr;
  ui::TButton* btnFindNearestPoints = nullptr;
  ui::TButton* btnComputeConstraints = nullptr;
  ui::TScrollBox* ScrollBoxCurves = nullptr;
  std::vector<TCurveConstrForm*> CurveConstrForm;
  // Every curve form finds the point nearest to its contact point.
  void btnFindNearestPointsClick();
  // "Податливые шарниры": the compliant joints; shown while the model uses
  // them (and may edit them).
  ui::TTabSheet* tsCompliantJoints = nullptr;
  TCompliantJointForm* CompliantJointForm = nullptr;
  // "3D Контакт": the settings of the 3D contact; shown when the model has
  // at least two bodies in it.
  // "Подшипник": shown for a model that holds a bearing.
  ui::TTabSheet* tsBearing = nullptr;
  ui::TTabSheet* ts3DContact = nullptr;
  TParam3DContactForm* Param3DContactForm = nullptr;
  // "Пар.контакт": the kind of the parametric contacts' computation and
  // their parameter set; shown when the model has such contacts.
  ui::TTabSheet* tsParContact = nullptr;
  ui::TRadioGroup* rgParContType = nullptr;
  ui::TCheckBox* chkUseSic = nullptr;
  ui::TCheckBox* chkApprox0 = nullptr;
  TCustomDataForm* PContData = nullptr;
  // "Пневматика": the pneumatics editor's panel; shown when the model has
  // air springs and the editor's unit is linked (PneumaticsPageHooks).
  ui::TTabSheet* tsPneumatics = nullptr;
  ui::TForm* PSDataForm = nullptr;
  // "Подсистемы ANCF": the flexible bodies' page (ANCFPageHooks); shown
  // when the model has flexible subsystems.
  ui::TTabSheet* tsANCF = nullptr;
  ui::TForm* ANCFPForm = nullptr;
  // A change on that page altered the number of coordinates: the
  // coordinates editor reads them again.
  void CoordNumberChanged();
  // A run has started: the flexible bodies' page shows the run's state
  // (its count-changing controls greyed until RefreshCFG after the run).
  void RunStarted();

  // -- the solver settings page (its PanelData sits on tsSolver)
  TNonLinSolverForm* NonLinSolverForm = nullptr;
  ui::TMemo* PPCpuMemo;

  ui::TCheckBox* cbUseAutoVars;
  ui::TCheckBox* chkXVA;
  ui::TCheckBox* chkDoubleXVA;
  ui::TCheckBox* chkInformDisabled;
  ui::TEdit* edXVA;
  ui::TEdit* edXVAForRun;
  ui::TMemo* InfoMemo;

  ui::TPanel* Panel1;
  ui::TButton* btnIntegration;
  ui::TButton* btnUserIntegration;
  ui::TButton* btnExitIntegration;
  ui::TActionList* ActionList;
  ui::TAction* ActionStartIntegration;

  // "(NONE)" until a result file is chosen for the run.
  std::string XVAName = "(NONE)";
  bool IsHidden = false;

  void ShowForm();
  void HideForm();
  void FullRefresh();
  // The coordinate editor reads its values again, then the model is
  // recomputed and drawn.
  void RefreshCoordinates();
  void BeginFullRefresh() {}
  void EndFullRefresh();
  // Re-reads the mirrored settings.
  void RefreshCFG();
  // The pneumatics editor shows the model's systems again.
  void RefreshPneumatics();
  void RefreshSolverSettings();
  // The parallel solver's processor-time protocol into PPCpuMemo.
  void SetPPProtocol(const std::vector<std::string>& Lines);
  // The information memo is rebuilt.
  void FillInformation();
  void pcIntegratorChange(TObject* Sender);

  // The start (main start from btnIntegration or the action; any other
  // sender is a test start).
  void ActionStartIntegrationExecute(TObject* Sender);
  void btnExitIntegrationClick(TObject* Sender);
  void btnUserIntegrationClick(TObject* Sender);
  void Panel1Resize();

  bool DoKeyDown(uint16_t& Key, ui::TShiftState Shift) override;
  // A force test posted its end (WM_USER 6); the page shows it: left empty on purpose.
  ui::TNotifyEvent OnForceTestDone;

  // The posted run commands go to this window (the simulation window when
  // empty, which is where the program sends them: it never sets this);
  // tests record them here.
  static std::function<void(int Command)> PostCommand;  // a test seam
  // Opens a text file in the text editor (not modally), owned by Owner.
  static std::function<void(ui::TComponent* Owner, const std::string& FileName)> OpenTextEditor;

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void WriteSolverPanel();
  // The compliant page is shown exactly while the model uses compliant
  // joints (when their form exists).
  void ApplyCompliantPageRule();
  void CreateCurveConstrForms();
  int CurvePanelWidth() const;
  void CreateParContactPage();
  bool fFilling = false;
};

// The page "Пневматика" is the pneumatics unit's: it says whether the model
// has what the page edits, makes the editor (owned by Owner) with its data
// panel moved onto Page, and refreshes it.
struct TPneumaticsPageHooks {
  std::function<bool()> Presented;
  std::function<ui::TForm*(ui::TComponent* Owner, ui::TWinControl* Page)> Create;
  std::function<void(ui::TForm* Editor)> Refresh;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Presented", Presented);
    Visit("Create", Create);
    Visit("Refresh", Refresh);
  }
};
extern TPneumaticsPageHooks PneumaticsPageHooks;

// The page "Подсистемы ANCF" is the flexible bodies' unit's: whether the
// model has flexible subsystems, the page's content (owned by Owner, its
// panel on Page; CoordChanged to be called after a change of the number of
// coordinates), and its refresh (the subsystem's data read again).
struct TANCFPageHooks {
  std::function<bool()> Presented;
  std::function<ui::TForm*(ui::TComponent* Owner, ui::TWinControl* Page, std::function<void()> CoordChanged)>
      Create;
  std::function<void(ui::TForm* Page)> Refresh;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Presented", Presented);
    Visit("Create", Create);
    Visit("Refresh", Refresh);
  }
};
extern TANCFPageHooks ANCFPageHooks;

// Whether the parallel contact page's expression compiler switch is on (no
// computation reads it).
extern bool UseExpressionCompiler;
// Where the inspector's placement is kept between sessions.
inline constexpr const char* FormPlacementKey = "Software\\Kinemorph Software\\ZQ\\9\\FormPlacement";
inline constexpr const char* InspectorPlacementSection = "IntergrationForm";
// The model has parametric (parallel) contact forces.
bool ParContFrcPresented();

// The inspector; nil while there is none.
extern TIntegrationForm* IntegrationForm;

// The inspector for the open model: created (owned by Owner) when there is
// none, otherwise shown again.
TIntegrationForm* ShowIntegrationForm(ui::TComponent* Owner);

}  // namespace zq::simshell
