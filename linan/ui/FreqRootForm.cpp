/*
 * Runs the window for static and linear analysis: it finds an equilibrium, linearises the model
 * there, and shows natural frequencies and eigenvalues. btnComputeClick starts the work of the
 * active page; on the frequencies page ComputeFrequencies calls PrepareLinearSystem, then the
 * frequency and eigenvalue solvers, and FillResultTables writes the grids. The bits of fLASet say
 * which results exist, and the matrices M, D, C and Cc are kept between computations until
 * ClearAllResults drops them. While the window exists it changes global simulation settings; the
 * constructor saves several of them, and DoClose and the destructor between them put these back.
 */
#include "linan/ui/FreqRootForm.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/ControlUtils.h"
#include "base/ui/IconsUnit.h"
#include "forms/joints/FormControls.h"
#include "linan/ArpackEigen.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/QREigen.h"
#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/LinFormPanels.h"
#include "linan/ui/ModeCompletion.h"
#include "linan/ui/TireReductionPage.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/TireReductionHooks.h"
#include "results/VariableList.h"
#include "numerics/DoHolets.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/DyxLin.h"
#include "numerics/MatrCalc.h"
#include "numerics/LinMatr.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/Dialogs.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormMessages.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "simshell/IdentChanges.h"
#include "simshell/ShellRedraw.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

// WM_USER and its parameter telling the simulation window that this window
// has closed.
constexpr int WindowUserMessage = 1024, ClosedLinearAnalysisParam = 3;
// The run error of a stop the user asked for.
constexpr int UserStopCode = 1000;
enum : int { txtStopEquilibrium = 2275, txtMassNotDecomposed = 392, txtLanczosCount = 3004, txtFrequencyHeader = 2004, txtMethod = 3018, txtLanczos = 3019, txtQR = 3020,
             txtModeCount = 3022, txtFrequencyTitle = 124, txtEigenvalueTitle = 125, txtRootLocusTitle = 89 };
// The value the global integration method holds while the window exists. The constructor keeps the
// user's method in hMethUse before setting this one, and the destructor restores it.
constexpr int ParkMethod = 5;

std::string Str(int N) { return base::LocalisedStrings(N); }
std::string General6(double v) { return FloatToStrF(v, ffGeneral, 6, 0); }

}  // namespace

// Omega is in rad/s and the text in Hz, with six significant digits: 62.8319 gives "10", and
// -6.28319 gives "1i".
std::string FrequencyCell(double Omega) {
  // A negative root stands for a negative eigenvalue of the stiffness over
  // the mass (an unstable equilibrium): its frequency is imaginary, shown
  // by its magnitude with "i", never as a negative frequency.
  if (Omega < 0) return General6(-Omega / (2 * M_PI)) + "i";
  return General6(Omega / (2 * M_PI));
}

// With ResultType 1 the cells are the plain real and imaginary parts. Otherwise a complex root
// gives its frequency in Hz and its damping as a percentage of critical, -100·Re/|root|. For Re =
// -3 and Im = 4 that is 4/(2π) = 0.63662 and 100·3/5 = 60.000; a growing root, with Re above zero,
// shows a negative percentage.
void EigenvalueCells(double Re, double Im, int ResultType, std::string& Cell1, std::string& Cell2) {
  if (ResultType == 1) {
    Cell1 = General6(Re);
    Cell2 = General6(Im);
    return;
  }
  if (Re == 0 && Im == 0) {
    Cell1 = Cell2 = "0";
  } else if (Im != 0) {
    Cell1 = General6(Im / (2 * M_PI));
    Cell2 = FloatToStrF(-100 * Re / std::sqrt(Re * Re + Im * Im), ffFixed, 7, 3);
  } else {
    // A real root does not oscillate, so the frequency is 0 and the second cell holds the root
    // itself in place of a percentage. This is why the column is headed "Beta(%)/r".
    Cell1 = "0";
    Cell2 = General6(Re);
  }
}

// Counts the frequencies up to MaxFrequency, which is in Hz while the list is in rad/s. The list
// must ascend, because the index of the first entry above the limit is taken as the count. For 10,
// 50, 700 and a limit of 100 Hz (628.3 rad/s) the index is 2. A smaller index is raised to 2, and
// the result is then held to n; an empty list, or one with nothing above the limit, gives n.
int ApproximateFrequencyCount(const std::vector<double>& Frequencies, double MaxFrequency, int n) {
  int m = n;
  if (!Frequencies.empty())
    for (size_t i = 0; i < Frequencies.size(); ++i)
      if (Frequencies[i] > 2 * M_PI * MaxFrequency) {
        m = std::max(int(i), 2);
        break;
      }
  return std::min(m, n);
}

// Lays the grid out as plain text in two passes: the first finds the widest cell of each column,
// the second pads each cell to that width plus two spaces. Empty cells become "-" so that a column
// is never blank in a row; the top left corner alone stays empty.
std::vector<std::string> GridToTextLines(const ui::TStringGrid& Grid) {
  std::vector<size_t> widths(size_t(std::max(Grid.ColCount(), 0)), 0);
  auto cell = [&](int c, int r) {
    std::string s = Grid.Cells(c, r);
    return s.empty() && (c > 0 || r > 0) ? std::string("-") : s;
  };
  // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are skipped.
  // A Cyrillic header letter takes two bytes but one place, so padding by size() would shift the
  // columns.
  auto length = [](const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
  };
  for (int c = 0; c < Grid.ColCount(); ++c)
    for (int r = 0; r < Grid.RowCount(); ++r) widths[size_t(c)] = std::max(widths[size_t(c)], length(cell(c, r)));
  std::vector<std::string> lines;
  for (int r = 0; r < Grid.RowCount(); ++r) {
    std::string line;
    for (int c = 0; c < Grid.ColCount(); ++c) {
      const std::string s = cell(c, r);
      line += s + std::string(widths[size_t(c)] + 2 - length(s), ' ');
    }
    lines.push_back(line);
  }
  return lines;
}

// ---------------------------------------------------------------- creation

TFreqRootForm::TFreqRootForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  // The order below matters: the controls are made first, then the global simulation settings are
  // saved and changed, then the solver is created and read from file, and after it come the pages
  // and choices that use the solver.
  SetName("FreqRootForm");
  SetCaption("Статический и линейный анализ");
  SetClientSize(640, 520);

  ToolBar = Make<ui::TToolBar>(this, this, "ToolBar");
  ToolBar->SetAlign(ui::alTop);
  ToolBar->SetButtonSize(31, 30);
  tbtnCompute = ToolBar->AddToolButton("tbtnCompute", "Выполнить расчет", ui::tbsButton, 23);
  tbtnAnimate = ToolBar->AddToolButton("tbtnAnimate", "Запустить/остановить анимацию", ui::tbsButton, 38);
  tbtnRemoveResults = ToolBar->AddToolButton("tbtnRemoveResults", "Очистить результаты расчета", ui::tbsButton, 15);
  tbtnSaveResults =
      ToolBar->AddToolButton("tbtnSaveResults", "Сохранить результаты в текстовый файл", ui::tbsButton, 1);
  ToolButton1 = ToolBar->AddToolButton("ToolButton1", "Закрыть окно", ui::tbsButton, 24);
  // The editors' tool-bar pictures; without the shared image lists the
  // buttons show signs.
  if (base::IconsDataModule) {
    ToolBar->SetImages(base::IconsDataModule->ilGeneralColorless);
  } else {
    tbtnCompute->SetCaption("=");
    tbtnAnimate->SetCaption(">");
    tbtnRemoveResults->SetCaption("x");
    tbtnSaveResults->SetCaption("S");
    ToolButton1->SetCaption("Q");
  }
  tbtnCompute->OnClick = [this](TObject*) { btnComputeClick(); };
  tbtnRemoveResults->OnClick = [this](TObject*) { btnRemoveResultsClick(); };
  tbtnSaveResults->OnClick = [this](TObject*) { tbtnSaveResultsClick(); };
  ToolButton1->OnClick = [this](TObject*) { Close(); };
  tbtnAnimate->SetEnabled(false);
  tbtnRemoveResults->SetEnabled(false);
  tbtnSaveResults->SetEnabled(false);

  pcMain = Make<ui::TPageControl>(this, this, "pcMain");
  pcMain->SetAlign(ui::alClient);
  auto page = [this](const std::string& Name, const std::string& Caption) {
    return AddNamedPage(pcMain, Name, Caption);
  };
  tsEquilibrium = page("tsEquilibrium", "Равновесие");
  tsFrequencies = page("tsFrequencies", "Частоты/Корни");
  tsTireReduction = page("tsTireReduction", "Шина: конденсация");
  tsRootLocus = page("tsRootLocus", "Корневой годограф");
  tsVibrations = page("tsVibrations", "Линейные вибрации");
  tsIdentifiers = page("tsIdentifiers", "Идентификаторы");
  tsInitials = page("tsInitials", "Начальные условия");
  tsOptions = page("tsOptions", "Настройки");
  // The tab and its page object appear only when a reducer is set. Otherwise TireReductionPage
  // stays null, which pcMainChange tests for.
  tsTireReduction->SetTabVisible(false);
  // The tire tab: its command would be out of reach if it stayed hidden.
  if (sim::TireReductionHooks().ReducerSet && sim::TireReductionHooks().ReducerSet()) {
    tsTireReduction->SetTabVisible(true);
    TireReductionPage = std::make_unique<TTireReductionPage>(this, tsTireReduction);
    TireReductionPage->Equilibrium = [this] {
      return SolveStaticEquilibrium(1, false, false, false, false, {}, true, false, nullptr);
    };
    TireReductionPage->AnimateMode = [this](const std::vector<double>& Mode, bool Physical) {
      // The mode comes by tree position; the animation places its values by
      // generalized coordinate.
      std::vector<double> v = TreeVectorToGeneralized(Mode);
      if (Physical) {
        // In metres and radians as the tire scaled it (its translations a
        // visible part of its size, its turns small enough for the
        // elements' frames): the animation's own amplitude, a tenth of the
        // model's size, is taken back out.
        model::TZQMBSObject* m = simshell::CurrentSimulationModel();
        // With a model size of 2 the amplitude is 0.2, so an entry of 0.01 is passed on as 0.05.
        // Without a model the size counts as 1.
        const double a0 = 0.1 * (m ? m->ObjectSize() : 1.0);
        if (a0 > 0)
          for (double& x : v) x /= a0;
      } else {
        // Scaled to a largest entry of 1, as the natural modes are
        // (unscaled, the default amplitude turned nodes by radians and the
        // elements' frames failed).
        NormalizeByLargest(int(v.size()), numerics::VectRPtr(v.data()));
      }
      // fNDOF is swapped directly and not through SetNDOF, which would discard the natural
      // frequencies and modes as soon as the length differs. The animation phase is closed while
      // the local vector still exists.
      const int keep = fNDOF;
      fNDOF = int(v.size());
      SetAnimationPhase(true);
      AnimateVector(atNaturalModes, numerics::VectRPtr(v.data()), nullptr);
      SetAnimationPhase(false);
      fNDOF = keep;
    };
    // The amplitude and speed tracks stand beside the static modes as soon
    // as there are some: a static mode moves the nodes by a few pixels at
    // the default amplitude.
    TireReductionPage->StateChanged = [this] {
      // The tool bar is shared by the pages, so a change on the tire page must not touch it while
      // another page is shown. pcMainChange sets the button and panel again when the tire page is
      // entered.
      if (pcMain->ActivePage() != tsTireReduction) return;
      tbtnAnimate->SetEnabled(TireReductionPage->HasModes());
      if (TopPanel) TopPanel->SetVisible(tbtnAnimate->Enabled());
    };
  }

  // The frequencies tab: natural frequencies left, eigenvalues right.
  PanelNaturalFrequencies = Make<ui::TPanel>(this, tsFrequencies, "PanelNaturalFrequencies");
  PanelNaturalFrequencies->SetAlign(ui::alLeft);
  PanelNaturalFrequencies->SetWidth(300);
  PanelNaturalFrequencies->SetBevelOuter(ui::bvNone);
  PanelEV = Make<ui::TPanel>(this, tsFrequencies, "PanelEV");
  PanelEV->SetAlign(ui::alClient);
  PanelEV->SetBevelOuter(ui::bvNone);
  chkFrequencies = MakeCaptioned<ui::TCheckBox>(this, PanelNaturalFrequencies, "chkFrequencies", "Частоты и формы",
                                                "", 4, 4, 280, 20);
  chkFrequencies->SetChecked(true);
  chkSaveMatrFreq = MakeCaptioned<ui::TCheckBox>(this, PanelNaturalFrequencies, "chkSaveMatrFreq",
                                                 "Сохранить матрицы в файл",
                                                 "Сохранение в файл матрицы масс M и симметризованной и матрицы жесткости Kn",
                                                 4, 410, 280, 20);
  chkSaveMatrFreq->Hide();
  chkSaveMatrEv = MakeCaptioned<ui::TCheckBox>(this, PanelEV, "chkSaveMatrEv", "Сохранить матрицы в файл", "", 4,
                                               410, 280, 20);
  chkSaveMatrEv->Hide();
  rgFreqMethod = Make<ui::TRadioGroup>(this, PanelNaturalFrequencies, "rgFreqMethod");
  rgFreqMethod->SetBounds(4, 28, 290, 48);
  rgFreqMethod->SetCaption(Str(txtMethod));
  rgFreqMethod->SetColumns(2);
  rgFreqMethod->Items().Add(Str(txtLanczos));
  rgFreqMethod->Items().Add(Str(txtQR));
  LabelNumModes = MakeLabel(this, PanelNaturalFrequencies, "LabelNumModes", Str(txtModeCount) + ":", 4, 84, 160);
  ZqRXNumModes = Make<ui::TRxSpinEdit>(this, PanelNaturalFrequencies, "ZqRXNumModes");
  ZqRXNumModes->SetBounds(170, 80, 100, 22);
  // The upper limit and the value are provisional; both are set from the number of coordinates at
  // the end of the constructor.
  ZqRXNumModes->SetMinValue(1);
  ZqRXNumModes->SetMaxValue(10000);
  ZqRXNumModes->SetValue(3);
  sgFrequencies = Make<ui::TStringGrid>(this, PanelNaturalFrequencies, "sgFrequencies");
  sgFrequencies->SetBounds(4, 108, 290, 300);
  sgFrequencies->SetColCount(2);
  sgFrequencies->Hide();
  chkEV = MakeCaptioned<ui::TCheckBox>(this, PanelEV, "chkEV", "Собственные значения", "", 4, 4, 280, 20);
  cbEVDataType = Make<ui::TComboBox>(this, PanelEV, "cbEVDataType");
  cbEVDataType->SetStyle(ui::csDropDownList);
  cbEVDataType->SetHint("Тип представления собственных значений");
  cbEVDataType->SetBounds(4, 28, 220, 22);
  cbEVDataType->Items().Add("Частота/Доля демпфирования");
  cbEVDataType->Items().Add("Re/Im");
  // The item index is used directly as fEVResultType: 0 shows frequency and damping, 1 shows Re
  // and Im.
  cbEVDataType->SetItemIndex(0);
  cbEVDataType->OnChange = [this](TObject*) { rgDataTypeClick(); };
  chkEVOrderType = Make<ui::TComboBox>(this, PanelEV, "chkEVOrderType");
  chkEVOrderType->SetStyle(ui::csDropDownList);
  chkEVOrderType->SetHint("Тип сортировки собственных значений");
  chkEVOrderType->SetBounds(4, 54, 220, 22);
  chkEVOrderType->Items().Add("Сортировать по модулю");
  chkEVOrderType->Items().Add("Сортировать по частоте");
  // The item index is used directly as the sort order: 1 sorts by frequency, 0 by modulus.
  chkEVOrderType->SetItemIndex(1);
  chkEVOrderType->OnChange = [this](TObject*) { chkEVOrderTypeChange(); };
  rgEVType = Make<ui::TRadioGroup>(this, PanelEV, "rgEVType");
  rgEVType->SetCaption("Тип расчета");
  rgEVType->SetColumns(2);
  rgEVType->Items().Add("Полный");
  rgEVType->Items().Add("Приближенный");
  rgEVType->SetItemIndex(0);
  rgEVType->SetBounds(230, 24, 220, 44);
  rgEVType->OnClick = [this](TObject*) { rgEVTypeClick(); };
  chkSkipDampingMatrix = MakeCaptioned<ui::TCheckBox>(this, PanelEV, "chkSkipDampingMatrix",
                                                      "Не учитывать матрицу диссипации", "", 230, 70, 240, 20);
  PanelMaxFreq = Make<ui::TPanel>(this, PanelEV, "PanelMaxFreq");
  PanelMaxFreq->SetBounds(4, 80, 220, 26);
  PanelMaxFreq->SetBevelOuter(ui::bvNone);
  edMaxFrequency = Make<ui::TEdit>(this, PanelMaxFreq, "edMaxFrequency");
  edMaxFrequency->SetBounds(0, 2, 80, 22);
  lbM = MakeLabel(this, PanelMaxFreq, "lbM", "", 90, 4, 100);
  lbM->Hide();
  PanelMaxFreq->Hide();
  sgEV = Make<ui::TStringGrid>(this, PanelEV, "sgEV");
  sgEV->SetBounds(4, 108, 320, 300);
  sgEV->SetColCount(3);
  sgEV->Hide();
  // A click makes a table the active one: 0 is the frequencies, 2 the eigenvalues, and -1 stands
  // for none. The active table is the one copied or saved, and its check box is drawn bold and
  // underlined.
  sgFrequencies->OnMouseDown = [this](TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
    SetActiveElementindex(0);
  };
  sgEV->OnMouseDown = [this](TObject*, ui::TMouseButton, ui::TShiftState, int, int) { SetActiveElementindex(2); };
  rgFreqMethod->OnClick = [this](TObject*) { rgFreqMethodClick(); };
  CreateAnimationControls();

  // FormCreate.
  AutoEquilibrium = true;
  ZeroVelocities = true;
  hMethUse = sim::IntegrationMethod;
  sim::IntegrationMethod = ParkMethod;
  fCalculationProcess = false;
  NeedClose = false;
  if (sim::MainObject) sim::MainObject->GetForceList(fForceList, false);
  for (auto& [name, force] : fForceList) {
    // The earlier state of each force is kept before all are enabled for the analysis. A null
    // force still adds an entry, so that both lists share their indices; DoClose restores the
    // states by index.
    fEnabledForces.push_back(force && force->Enabled());
    if (force) force->SetEnabled(true);
  }
  edMaxFrequency->SetText(FloatToStrF(100, ffFixed, 4, 1));
  const sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  const int n = tree ? tree->GSize : 0;
  // The size of the model picks the numerical settings. With 1100 coordinates, for example, LU
  // decomposition is on, the workers stay off, and matrix files are binary (Type 1); up to 100
  // coordinates the files are text. No tree counts as 0 coordinates.
  numerics::LAUseThreads = n > 1200;
  UseLUDecomposition = n > 1000;
  MatrixFileSettings.Type = n > 100 ? 1 : 0;

  LASolver = std::make_unique<TLASolver>(nullptr);
  LASolver->ForceList = fForceList;
  ActiveLASolver = LASolver.get();
  LASolver->aMethUse = hMethUse;
  const std::string last = ModelDirectory() + "last.la";
  // A model without a data path has no directory, so nothing is read here and DoClose writes
  // nothing. Otherwise the settings saved when the window last closed replace the solver's
  // defaults before the pages below read them.
  if (!ModelDirectory().empty() && FileExists(last)) LASolver->ReadFromFile(last);
  LASolver->LAParameterData->UpdateParameters();
  // Parallel force evaluation is turned off while the window exists; the destructor puts the saved
  // value back.
  hParallelForces = sim::ParallelForces;
  sim::ParallelForces = false;
  sim::LAWindowOpen = true;

  // The initial conditions: the coordinate editor.
  AutoCoordForm = new TAutoCoordForm(this);
  AutoCoordForm->SetZQObject(simshell::CurrentSimulationModel());
  AutoCoordForm->PanelParent->SetParent(tsInitials);
  CreateInitialsTab();
  CreateIdentifiersTab();

  // The options, hosted on "Настройки".
  LAOptionsForm = new TLAOptionsForm(this);
  LAOptionsForm->SetLAParametric(false);
  // The page control is only borrowed from the options form to fill this tab. DoClose gives it
  // back before the window goes.
  LAOptionsForm->PageControl->SetParent(tsOptions);
  LAOptionsForm->SetLASolver(LASolver.get());
  LAOptionsForm->SetForceList(fForceList);
  // An empty list is assigned first because GetForceList fills the list through a reference, so
  // there must be one to refer to.
  LASolver->FrictionList = TNamedForces{};
  if (sim::MainObject) sim::MainObject->GetForceList(*LASolver->FrictionList, true);
  CreateEquilibriumTab();

  CreateVibrationTab();

  model::TZQMBSObject* m = simshell::CurrentSimulationModel();
  if (!m || m->ElementCount(numerics::etIdentifier, true, true) == 0) {
    tsRootLocus->SetTabVisible(false);
    tsIdentifiers->SetTabVisible(false);
  } else {
    SetUpRootLocusTab();
  }
  pcMain->SetActivePage(tsFrequencies);
  // The handlers are attached after the opening page has been chosen, so that choice does not run
  // them on a window still being set up.
  pcMain->OnChanging = [this](TObject*, bool& Allow) { pcMainChanging(Allow); };
  pcMain->OnChange = [this](TObject*) { pcMainChange(); };

  // The method: QR up to 1000 coordinates, Lanczos above, QR whenever the
  // Lanczos libraries do not load.
  const int lanczos = LASolver->LAParameterData->LanczosNumFrequency();
  ZqRXNumModes->SetMaxValue(std::max(n, 1));
  // Lanczos must be asked for fewer modes than there are coordinates. With 10 requested and n = 6
  // the box shows 5, and it never goes below 1.
  ZqRXNumModes->SetValue(lanczos < n ? lanczos : std::max(n - 1, 1));
  rgFreqMethod->SetItemIndex(n <= 1000 ? 1 : 0);
  // The later tests override the earlier ones: a solver set to Lanczos wins over the choice by
  // size, except for a single coordinate, and absent libraries win over both.
  if (LASolver->SolverEVProblem == sevpLanczosh && n > 1) rgFreqMethod->SetItemIndex(0);
  if (!LanczosLibrariesPresent()) {
    rgFreqMethod->SetItemIndex(1);
    rgFreqMethod->SetEnabled(false);
  }
  // QR lists every frequency: the count shows as many.
  if (rgFreqMethod->ItemIndex() == 1) ZqRXNumModes->SetValue(std::max(n, 1));
}

// The handler is moved out of the member before it is called, so the member no longer holds it
// while it runs. After that the global settings go back, and the objects that depend on the solver
// are released before the solver itself.
TFreqRootForm::~TFreqRootForm() {
  if (onDestroyEx) {
    ui::TNotifyEvent e = std::move(onDestroyEx);
    e(this);
  }
  sim::IntegrationMethod = hMethUse;
  sim::ParallelForces = hParallelForces;
  sim::LinearizationMode = 0;
  // The global pointer is cleared only if it still names this window's solver, so a solver set by
  // someone else is left in place.
  if (ActiveLASolver == LASolver.get()) ActiveLASolver = nullptr;
  // The list's variables may read the solver's excitations: they go first.
  if (LinearVariableList) LinearVariableList->Clear();
  TireReductionPage.reset();
  LASolver.reset();
}

// Returns an empty string when there is no model or it has no data path, and callers test for
// that. The path keeps its trailing separator, which is why file names are appended to it
// directly.
std::string TFreqRootForm::ModelDirectory() const {
  model::TZQMBSObject* m = simshell::CurrentSimulationModel();
  return m && !m->DataPath().empty() ? ExtractFilePath(m->DataPath()) : std::string();
}

// ---------------------------------------------------------------- state

void TFreqRootForm::SetActiveElementindex(int Value) {
  if (Value == fActiveElementindex) return;
  fActiveElementindex = Value;
  chkFrequencies->Font().SetStyle(Value == 0 ? ui::TFontStyles{ui::fsBold, ui::fsUnderline} : ui::TFontStyles{});
  chkEV->Font().SetStyle(Value == 2 ? ui::TFontStyles{ui::fsBold, ui::fsUnderline} : ui::TFontStyles{});
}

// Frequencies and modes belong to one number of coordinates, so a different number discards them.
// Callers must therefore set the number before they store new results; the other way round, the
// new results would be lost.
void TFreqRootForm::SetNDOF(int Value) {
  if (Value != fNDOF) {
    NaturalFrequencies.clear();
    NaturalModes = {};
    ComputedModes.clear();
  }
  fNDOF = Value;
}

// Without eigenvalues the order is just remembered, and the next computation sorts by it. With
// them, both the full and the reduced list are sorted, so the one not on show follows the new
// order too.
void TFreqRootForm::SetEVOrderType(int Value) {
  fEVOrderType = Value;
  if (Has(latEV)) {
    SortEVList(Value == 1 ? oevFrequency : oevModule, EVList);
    SortEVList(Value == 1 ? oevFrequency : oevModule, ApproxEVList);
    FillResultTables();
  }
}

// The limit in Hz, never below 1. Text that is not a number is replaced by 100 in the box as well;
// a value such as 0.2 counts as 1, though the box keeps showing 0.2.
double TFreqRootForm::ApproxMaxFrequency() {
  double v = 0;
  if (!TryTextToFloat(edMaxFrequency->Text(), v)) {
    edMaxFrequency->SetText("100");
    v = 100;
  }
  return std::max(v, 1.0);
}

int TFreqRootForm::ApproxFrequencyCount() {
  return ApproximateFrequencyCount(NaturalFrequencies, ApproxMaxFrequency(), fNDOF);
}

// ---------------------------------------------------------------- tabs

void TFreqRootForm::pcMainChanging(bool& AllowChange) {
  // This runs while the old page is still active, so the page being left can finish its work here;
  // pcMainChange then sets up the new one. A change of page is never refused.
  AllowChange = true;
  if (pcMain->ActivePage() == tsIdentifiers) LeaveIdentifiersTab();
  if (pcMain->ActivePage() == tsOptions && LASolver) LASolver->LAParameterData->UpdateParameters();
  if (pcMain->ActivePage() == tsRootLocus) RootLocusTabLeft();
}

// Stops the animation, then sets the shared tool-bar buttons for the new page from the results
// that exist. The steps are separate tests rather than one chain, and the later ones rely on what
// the earlier ones have set.
void TFreqRootForm::pcMainChange() {
  SetAnimationPhase(false);
  ui::TTabSheet* p = pcMain->ActivePage();
  if (p == tsFrequencies) {
    tbtnSaveResults->SetEnabled(fLASet != 0);
    tbtnRemoveResults->SetEnabled(fLASet != 0);
    tbtnCompute->SetEnabled(true);
    tbtnAnimate->SetEnabled(fLASet != 0 && CanAnimateModes);
  } else {
    tbtnSaveResults->SetEnabled(false);
  }
  if (p == tsVibrations) {
    SetVibrationAMode(fVibrationAMode);
    tbtnRemoveResults->SetEnabled(fVibrationAMode == vamResults);
    tbtnAnimate->SetEnabled(CanAnimateVibrations);
  }
  // On the vibrations page this panel takes the place of the amplitude track.
  if (PanelForAnimFactor) PanelForAnimFactor->SetVisible(p == tsVibrations);
  AmplitudeTrack->SetVisible(p != tsVibrations);
  if (p == tsEquilibrium) EnterEquilibriumTab();
  if (p == tsRootLocus) {
    tbtnAnimate->SetEnabled(false);
    if (RootForm) {
      RootLocusTabEntered();
    } else {
      tbtnCompute->SetEnabled(false);
      tbtnRemoveResults->SetEnabled(false);
    }
  }
  if (p == tsOptions && LAOptionsForm) LAOptionsForm->InitOptions();
  if (p == tsIdentifiers) EnterIdentifiersTab();
  if (p == tsIdentifiers || p == tsOptions || p == tsInitials) {
    tbtnCompute->SetEnabled(false);
    tbtnAnimate->SetEnabled(false);
    tbtnRemoveResults->SetEnabled(false);
  }
  if (p == tsTireReduction) {
    // The tool-bar button and the animation panel serve the static modes.
    tbtnCompute->SetEnabled(false);
    tbtnRemoveResults->SetEnabled(false);
    tbtnAnimate->SetEnabled(TireReductionPage && TireReductionPage->HasModes());
  }
  // The animation panel copies the state of the Animate button, so this must come after every page
  // has had its say about the button.
  if (TopPanel) TopPanel->SetVisible(tbtnAnimate->Enabled());
  if (p == tsInitials) {
    if (AnimationWindowsModeHook) AnimationWindowsModeHook(true);
    if (sim::TTreeInfo* t = sim::GetTreeInfo(1)) t->ClearCoordIndices(0);
    if (AutoCoordForm) AutoCoordForm->RefreshCoordinates();
  }
  // The flag is cleared before the redraw so that the model is recomputed without it. When it was
  // not set there is nothing to undo, and the recomputation is spared.
  if (sim::StaticAnalysis) {
    sim::StaticAnalysis = false;
    simshell::RecomputeAndRedraw();
  }
}

// ---------------------------------------------------------------- computing

void TFreqRootForm::btnComputeClick() {
  // Every computation of the window is a static or linear analysis.
  const sim::TCalculationKindScope kind(sim::StaticOrLinearAnalysisKind);
  // The window can still receive events during a run, so the button is disabled to keep a second
  // run from starting inside the first. StoreVelocity is paired with ReStoreVelocity, on the
  // normal path and in the handler below.
  tbtnCompute->SetEnabled(false);
  if (sim::MainObject) sim::MainObject->StoreVelocity();
  SetAnimationPhase(false);
  bool ok = false;
  try {
    if (pcMain->ActivePage() == tsFrequencies) {
      ComputeFrequencies();
      // The buttons follow fLASet and not the returned value: if the frequencies succeed and the
      // eigenvalues then fail, there are still results to save or clear.
      tbtnRemoveResults->SetEnabled(fLASet != 0);
      tbtnSaveResults->SetEnabled(fLASet != 0);
    } else if (pcMain->ActivePage() == tsVibrations) {
      ComputeVibrations();
      tbtnRemoveResults->SetEnabled(fVibrationAMode == vamResults);
    } else if (pcMain->ActivePage() == tsEquilibrium) {
      // Going back to the preparing mode first means that samResults afterwards can only come from
      // this run.
      SetSteadyAMode(samPrepare);
      ComputeEquilibriumProcess();
      BringToFront();
      tbtnRemoveResults->SetEnabled(fSteadyAMode == samResults);
    } else if (pcMain->ActivePage() == tsRootLocus) {
      ComputeRootLocus();
    }
    ok = true;
  } catch (...) {
    // The velocities and the solver's method come back on every path.
    tbtnCompute->SetEnabled(true);
    if (sim::MainObject) sim::MainObject->ReStoreVelocity();
    // This is the window's own method, not the user's, which comes back in the destructor.
    sim::IntegrationMethod = ParkMethod;
    sim::LinearizationMode = 0;
    fCalculationProcess = false;
    throw;
  }
  tbtnCompute->SetEnabled(true);
  if (ok && sim::MainObject) sim::MainObject->ReStoreVelocity();
  // DoClose puts off a close requested during a run and sets NeedClose. It is carried out here as
  // the last step, because closing frees the form and no member may be used afterwards.
  if (NeedClose) Close();
}

// Computes only what is ticked and not yet present, and adds a bit to fLASet for each part that
// succeeds. Returns false when there is nothing to do as well as when a step fails, so false alone
// does not mean an error.
bool TFreqRootForm::ComputeFrequencies() {
  // The reduced problem needs the frequencies; a changed maximal frequency
  // recomputes only its eigenvalues.
  if (chkEV->Checked() && ApproximateEVProblem && !Has(latFrequenciesAndModes)) chkFrequencies->SetChecked(true);
  const bool wantFrequencies = !Has(latFrequenciesAndModes) && chkFrequencies->Checked();
  // The reduced problem has two rows per mode, so its size shows whether the maximal frequency now
  // selects another number of modes. With 7 modes the size is 14; if the new limit gives 9, then
  // 18 differs from 14 and the eigenvalues are computed again.
  const bool wantEV = chkEV->Checked() && (!Has(latEV) || (ApproximateEVProblem && ApproxEVSize > 0 &&
                                                           2 * ApproxFrequencyCount() != ApproxEVSize));
  if (!wantFrequencies && !wantEV) return false;
  fCalculationProcess = true;
  // The destructor clears the flag and the linearisation mode on every way out, including early
  // returns and exceptions. If the flag stayed set, DoClose would keep refusing to close the
  // window.
  struct TEnd {
    TFreqRootForm& f;
    ~TEnd() {
      f.fCalculationProcess = false;
      sim::LinearizationMode = 0;
    }
  } end{*this};
  if (!PrepareLinearSystem()) return false;
  if (wantFrequencies) {
    std::vector<double> frequencies;
    const int n = M->Size;
    int k = ZqRXNumModes->AsInteger();
    // Lanczos cannot deliver all n modes, so a request for n or more goes to QR even when Lanczos
    // is selected; the user is told.
    const bool qr = rgFreqMethod->ItemIndex() == 1 || k >= n;
    if (rgFreqMethod->ItemIndex() == 0 && k >= n)
      base::ShowProgramMessage(Str(txtLanczosCount), base::mtCustom, {base::mbOK}, 0, false);
    if (qr) {
      // The symmetrised stiffness as full rows, over the mass matrix of the
      // equilibrium found.
      numerics::MatrRPtr stiffness = nullptr;
      Cc->CopyToMatrix(stiffness);
      TSquareRows modes;
      const bool ok = ComputeLinearMatrices(1, frequencies, modes, true, -1, true, stiffness, nullptr);
      // Freed before ok is tested, so that a failed solution releases it too.
      numerics::DisposeRealMatrix(stiffness, n);
      if (!ok) return false;
      SetNDOF(int(frequencies.size()));
      NaturalModes = std::move(modes);
      ComputedModes.assign(size_t(NaturalModes.Size()), 1);
    } else {
      std::vector<std::vector<double>> modes;
      if (!ArpackEigenFrequencies(M.get(), Cc.get(), n, k, frequencies, modes, true, true, 0)) return false;
      // The method is locked while Lanczos results exist, because FillResultTables reads it to
      // decide how many rows to list. ClearAllResults unlocks it.
      rgFreqMethod->SetEnabled(false);
      SetNDOF(n);
      // The Lanczos vectors are complete; the modes above them are absent.
      NaturalModes = TSquareRows(n);
      // The mode table has n rows whatever was computed, and ComputedModes tells real rows from
      // zero ones. With n = 500 and 10 modes asked for, rows 11 to 500 are zero and their flags 0.
      // A vector shorter than n is copied but not flagged.
      ComputedModes.assign(size_t(n), 0);
      for (int i = 1; i <= n; ++i) {
        const std::vector<double>* mode = size_t(i) <= modes.size() ? &modes[size_t(i - 1)] : nullptr;
        for (int j = 1; j <= n; ++j)
          NaturalModes[i][j] = mode && size_t(j) <= mode->size() ? (*mode)[size_t(j - 1)] : 0.0;
        if (mode && int(mode->size()) >= n) ComputedModes[size_t(i - 1)] = 1;
      }
    }
    NaturalFrequencies = std::move(frequencies);
    fLASet |= 1u << latFrequenciesAndModes;
    lbM->SetCaption("m=" + std::to_string(ApproxFrequencyCount()));
    lbM->Show();
    chkFrequencies->SetEnabled(false);
    if (fActiveElementindex == -1) SetActiveElementindex(0);
  }
  // Tested again and not taken from wantEV, because new frequencies may just have changed the
  // number of modes below the limit.
  const bool reducedChanged = ApproximateEVProblem && ApproxEVSize > 0 && 2 * ApproxFrequencyCount() != ApproxEVSize;
  if (chkEV->Checked() && (!Has(latEV) || reducedChanged)) {
    if (!(ApproximateEVProblem ? ComputeApproximateEigenvalues() : ComputeEigenvalues())) {
      // Frequencies found earlier in this call are still valid and are shown even though the
      // eigenvalues failed.
      FillResultTables();
      return false;
    }
    fLASet |= 1u << latEV;
    chkEV->SetEnabled(false);
    if (fActiveElementindex == -1) SetActiveElementindex(2);
  }
  FillResultTables();
  CanAnimateModes = fLASet != 0;
  tbtnAnimate->SetEnabled(CanAnimateModes);
  TopPanel->SetVisible(CanAnimateModes);
  return true;
}

// Finds the equilibrium and keeps the mass, damping, stiffness and symmetrised stiffness matrices
// there. Later calls return at once, so frequencies and eigenvalues refer to the same equilibrium;
// ClearAllResults empties the matrices and so forces a new search.
bool TFreqRootForm::PrepareLinearSystem() {
  if (M && Cc) return true;
  M.reset();
  D.reset();
  C.reset();
  Cc.reset();
  std::unique_ptr<numerics::TMatrixProfiled> m, d, c;
  // While this is set, DoClose offers to stop the iteration instead of waiting for it to end. It
  // must be cleared on an exception too, or the window would go on asking.
  fEquilibriumRunning = true;
  bool ok = false;
  try {
    ok = ComputeSystemMatrices(m, d, c, true, true, true, nullptr);
  } catch (...) {
    fEquilibriumRunning = false;
    throw;
  }
  fEquilibriumRunning = false;
  if (!ok || !m || !d || !c) return false;
  const int n = m->Size;
  // The symmetrised stiffness: the mean of each off-diagonal pair.
  numerics::MatrRPtr dense = nullptr;
  c->CopyToMatrix(dense);
  auto cc = std::make_unique<numerics::TMatrixProfiled>(n, dense, true, 0, false, 1);
  numerics::DisposeRealMatrix(dense, n);
  m->CreateProfiles();
  m->FillSymmetric();
  // The matrix files: "M", "C", "K", then "Kn".
  const TMatrixFileSettings& fs = MatrixFileSettings;
  // The file name is the model directory, the letter and the mask, as in "Kn" + mask + ".txt".
  // Type 1 writes binary, Type 0 text, either whole or as the chosen block of rows and columns;
  // any other value writes nothing.
  auto save = [&](numerics::TMatrixProfiled& x, const std::string& Letter, double Zero) {
    const std::string name = ModelDirectory() + Letter + fs.Mask;
    if (fs.Type == 1) {
      x.SaveToBinaryFile(name + ".lam");
    } else if (fs.Type == 0) {
      if (fs.BlockSaving)
        x.SaveBlockToTextFile(name + ".txt", fs.Row1, fs.Row2, fs.Col1, fs.Col2, Zero, ffGeneral, fs.Precision,
                              fs.Digits, fs.Length);
      else
        x.SaveToTextFile(name + ".txt", Zero, ffGeneral, fs.Precision, fs.Digits, fs.Length);
    }
  };
  const bool freqFiles = chkSaveMatrFreq->Checked(), evFiles = chkSaveMatrEv->Checked();
  if (freqFiles || evFiles) save(*m, "M", fs.MassZero);
  if (evFiles) {
    save(*d, "C", fs.DampingZero);
    save(*c, "K", fs.StiffnessZero);
  }
  if (freqFiles) save(*cc, "Kn", fs.StiffnessZero);
  // The files are already written at this point, so they are there for inspection even when the
  // mass matrix cannot be decomposed.
  if (m->DoDecomposition(true, nullptr) != 0) {
    base::ShowProgramMessage(base::LocalisedStrings(txtMassNotDecomposed), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  d->CreateProfiles();
  c->CreateProfiles();
  cc->CreateProfiles();
  // The members are filled only after every step has succeeded. The test at the top of this method
  // relies on that: M and Cc being set means a complete system.
  M = std::move(m);
  D = std::move(d);
  C = std::move(c);
  Cc = std::move(cc);
  SetNDOF(n);
  return true;
}

// Solves the full problem: the second-order system is turned into one first-order matrix, whose
// eigenvalues QR finds. The roots go to EVList in the chosen order, and the members change only
// once the solution has succeeded.
bool TFreqRootForm::ComputeEigenvalues() {
  // The TEnd guard in ComputeFrequencies sets this back to 0, after a failure as well.
  sim::LinearizationMode = 2;
  // The first-order matrix of the matrices kept at the equilibrium found:
  // the equilibrium is not sought again.
  std::unique_ptr<numerics::TMatrixProfiled> system;
  if (!M || !C || !LASolver->GetLASystemMatrix(M.get(), D.get(), C.get(), system) || !system) return false;
  const int rows = system->Size;
  TSquareRows h(rows), vectors(rows);
  numerics::MatrRPtr a = nullptr;
  system->CopyToMatrix(a);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= rows; ++j) h[i][j] = a[i][j];
  numerics::DisposeRealMatrix(a, rows);
  // The numbers are now in h, so the profiled copy is released before the QR run to keep peak
  // memory down.
  system.reset();
  std::vector<double> re(size_t(rows) + 1), im(size_t(rows) + 1);
  Vect2RPtr roots{numerics::VectRPtr(re.data()), numerics::VectRPtr(im.data())};
  TQRTransformArray transforms;
  if (!QREigenvalues(rows, h.M(), roots, &transforms, nullptr)) return false;
  EVList.FillFromRoots(rows, roots, vectors.M(), fEVOrderType == 1 ? oevFrequency : oevModule);
  // Kept for the eigenvectors the animation asks for: the records point
  // into the storage rows (moving keeps the rows where they are).
  cSystemMatrix = std::move(h);
  EVMatrix = std::move(vectors);
  QRTransform = std::move(transforms);
  return true;
}

// Solves a smaller problem: the motion is written as a sum of the m lowest undamped modes, and
// damping is projected onto them. Instead of all coordinates, QR then handles a matrix of 2m rows.
// It needs the natural frequencies first, since they decide m.
bool TFreqRootForm::ComputeApproximateEigenvalues() {
  ApproxEVList.Clear();
  // The size stays -1 until the very end, so a failure on the way is not taken for a finished
  // reduced result.
  ApproxEVSize = -1;
  const int n = M ? M->Size : 0;
  const int m = ApproxFrequencyCount();
  if (n == 0 || m <= 0 || NaturalFrequencies.empty()) return false;
  // The m lowest modes of the undamped problem about the equilibrium found:
  // K̃ = L⁻¹·Cc·L⁻ᵀ with M = L·Lᵀ, its QR eigenvalues with the rotations
  // kept, and the modes completed from them, by workers when they are on.
  numerics::MatrRPtr stiffness = nullptr, mass = nullptr, damping = nullptr;
  M->CopyToMatrix(mass);
  Cc->CopyToMatrix(stiffness);
  TSquareRows L(n), modes(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // Only the lower triangle of the mass matrix is copied; the decomposition below then turns
      // it into the Cholesky factor in place. The separate copy in mass is kept for the modal
      // masses.
      L[i][j] = j <= i ? mass[i][j] : 0;
      modes[i][j] = 0;
    }
  // First[i] is the column where row i begins to be non-zero, so the sums below can skip the
  // leading zeros. The wrappers count from 1 over vectors that count from 0: First[1] is first[0].
  std::vector<int32_t> first(static_cast<size_t>(n)), last(static_cast<size_t>(n));
  const numerics::VectIPtr First(first.data()), Last(last.data());
  numerics::RowProfileStarts(L.M(), n, First);
  numerics::ProfileColumnEnds(n, First, Last);
  int status = 0;
  numerics::ProfileCholeskyDecompose(L.M(), n, status, First, Last, nullptr);
  if (status != 0) {
    numerics::DisposeRealMatrix(mass, n);
    numerics::DisposeRealMatrix(stiffness, n);
    return false;
  }
  // Forward substitution on each row. Cc is symmetric, so its row p is also its column p, and the
  // result is Cc·L⁻ᵀ. For one coordinate with mass 4 and stiffness 12, L is 2 and this pass gives
  // 6.
  for (int p = 1; p <= n; ++p) {
    const numerics::VectRPtr row = stiffness[p];
    for (int i = 1; i <= n; ++i) {
      double v = row[i];
      for (int j = First[i]; j < i; ++j) v -= L[i][j] * row[j];
      row[i] = v / L[i][i];
    }
  }
  // The second substitution runs down each column and completes K̃; in the same example 6 / 2 = 3,
  // which is stiffness over mass. The result is symmetric, so each column is solved only to the
  // diagonal and mirrored. The mirrored values fall in columns already finished and do not disturb
  // those still to come.
  for (int p = 1; p <= n; ++p)
    for (int i = 1; i <= p; ++i) {
      double v = stiffness[i][p];
      for (int j = First[i]; j < i; ++j) v -= L[i][j] * stiffness[j][p];
      stiffness[i][p] = v / L[i][i];
      stiffness[p][i] = stiffness[i][p];
    }
  std::vector<double> values(static_cast<size_t>(n));
  numerics::TQRTransformArray rotations;
  // Passed in as the number of modes asked for and read back afterwards; fewer than m counts as a
  // failure.
  int wanted = m;
  double maxFrequency = -1;
  const bool solved = numerics::QREigenSolve(n, numerics::VectRPtr(values.data()), stiffness, modes.M(), true, &wanted,
                                             &maxFrequency, false, nullptr, &rotations);
  numerics::DisposeRealMatrix(stiffness, n);
  if (!solved || wanted < m) {
    numerics::DisposeRealMatrix(mass, n);
    return false;
  }
  numerics::TIntArray computed(size_t(m), 0);
  CompleteModes(n, modes.M(), L.M(), Last, &rotations, computed, m,
                numerics::LAUseThreads ? numerics::LAThreadCount : 0, nullptr);
  std::vector<double> w(static_cast<size_t>(m));
  // A negative eigenvalue keeps its sign on the root: 9 gives 3 and -4 gives -2. Taking the plain
  // root would give NaN for an unstable mode.
  for (int i = 0; i < m; ++i) w[size_t(i)] = values[size_t(i)] >= 0 ? std::sqrt(values[size_t(i)]) : -std::sqrt(-values[size_t(i)]);
  D->CopyToMatrix(damping);
  const bool withDamping = !chkSkipDampingMatrix->Checked();
  // The state holds the m modal amplitudes and then their m rates. With m = 2 the matrix is 4 by
  // 4: rows 1 and 2 say that an amplitude's derivative is its rate, rows 3 and 4 hold stiffness
  // and damping.
  const int size = 2 * m;
  TSquareRows A(size), vectors(size);
  for (int i = 1; i <= size; ++i)
    for (int j = 1; j <= size; ++j) A[i][j] = 0;
  for (int i = 1; i <= m; ++i) {
    const numerics::VectRPtr phi = modes[i];
    double mu = 0;
    // The vector v collects Dᵀφ once per mode, so each damping term below costs n products instead
    // of n². The same loops give the modal mass mu = φᵀMφ.
    std::vector<double> v(size_t(n) + 1, 0.0);
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) {
        mu += phi[r] * mass[r][c] * phi[c];
        v[size_t(c)] += damping[r][c] * phi[r];  // Dᵀφ
      }
    A[i][m + i] = 1;
    const double omega = w[size_t(i - 1)];
    // Undoes the signed root: 3 gives -9, an oscillation, while -2 gives +4, which makes the mode
    // grow or decay without oscillating.
    A[m + i][i] = -omega * omega * (omega < 0 ? -1 : 1);
    // The modes are orthogonal with respect to the mass matrix, so dividing row i by its own modal
    // mass is enough. The damping terms between different modes are kept; a zero modal mass leaves
    // the row without damping.
    if (withDamping && mu != 0)
      for (int j = 1; j <= m; ++j) {
        double d = 0;
        for (int c = 1; c <= n; ++c) d += v[size_t(c)] * modes[j][c];
        A[m + i][m + j] = -d / mu;
      }
  }
  numerics::DisposeRealMatrix(mass, n);
  numerics::DisposeRealMatrix(damping, n);
  std::vector<double> re(size_t(size) + 1), im(size_t(size) + 1);
  Vect2RPtr roots{numerics::VectRPtr(re.data()), numerics::VectRPtr(im.data())};
  TQRTransformArray transforms;
  if (!QREigenvalues(size, A.M(), roots, &transforms, nullptr)) return false;
  ApproxEVList.FillFromRoots(size, roots, vectors.M(), fEVOrderType == 1 ? oevFrequency : oevModule);
  ApproxEVSize = size;
  cApproxSystemMatrix = std::move(A);
  ApproxEVMatrix = std::move(vectors);
  ApproxQRTransform = std::move(transforms);
  ApproxModes = std::move(modes);
  return true;
}

// The full and the reduced eigenvalues are kept side by side, and the latEV bit speaks for the
// selected type only. Switching to a type not yet computed clears the bit and frees the check box,
// so that the next run computes it; switching back shows the earlier list without a new solution.
void TFreqRootForm::rgEVTypeClick() {
  const bool reduced = rgEVType->ItemIndex() == 1;
  if (reduced == ApproximateEVProblem) return;
  SetAnimationPhase(false);
  ApproximateEVProblem = reduced;
  PanelMaxFreq->SetVisible(reduced);
  if (CurrentELList().Count() == 0)
    fLASet &= ~(1u << latEV);
  else
    fLASet |= 1u << latEV;
  if (!Has(latEV)) chkEV->SetEnabled(true);
  FillResultTables();
}

// ---------------------------------------------------------------- tables

int TFreqRootForm::FrequencyCount() const {
  // Auxiliary variables are counted among the coordinates but have no frequency to list: 12
  // coordinates with 2 auxiliary ones give 10 rows.
  return fNDOF - (sim::MainObject ? sim::MainObject->TotalAuxVarCount() : 0);
}

void TFreqRootForm::FillResultTables() {
  if (Has(latFrequenciesAndModes)) {
    // Lanczos gives as many as asked; QR every one but the auxiliary
    // variables'.
    const int n = M ? M->Size : fNDOF;
    int k = ZqRXNumModes->AsInteger();
    if (rgFreqMethod->ItemIndex() == 1 || k >= n) k = FrequencyCount();
    // The stored list may be shorter than the number requested, and the loop below must not read
    // past its end.
    k = std::clamp(k, 0, int(NaturalFrequencies.size()));
    sgFrequencies->SetColCount(2);
    sgFrequencies->SetRowCount(k + 1);
    sgFrequencies->SetCells(0, 0, "");
    sgFrequencies->SetCells(1, 0, Str(txtFrequencyHeader));
    // The count beside the table is the count the table lists.
    if (k > 0 && k != ZqRXNumModes->AsInteger()) ZqRXNumModes->SetValue(k);
    for (int i = 1; i <= k; ++i) {
      sgFrequencies->SetCells(0, i, std::to_string(i));
      sgFrequencies->SetCells(1, i, FrequencyCell(NaturalFrequencies[size_t(i - 1)]));
    }
    base::AutoSizeGridColumns(*sgFrequencies);
    sgFrequencies->Show();
  } else {
    sgFrequencies->Hide();
  }
  if (Has(latEV))
    FillEigenvalueGrid(CurrentELList());
  else
    sgEV->Hide();
}

// An empty list hides the grid instead of leaving the previous values on show. Row 0 is the
// header, so record i - 1 goes to row i.
void TFreqRootForm::FillEigenvalueGrid(TEVDataList& List) {
  if (List.Count() == 0) {
    sgEV->Hide();
    return;
  }
  sgEV->SetColCount(3);
  sgEV->SetRowCount(List.Count() + 1);
  sgEV->SetCells(0, 0, "");
  sgEV->SetCells(1, 0, fEVResultType == 1 ? "Re" : Str(txtFrequencyHeader));
  sgEV->SetCells(2, 0, fEVResultType == 1 ? "Im" : "Beta(%)/r");
  for (int i = 1; i <= List.Count(); ++i) {
    std::string c1, c2;
    EigenvalueCells(List.Items(i - 1)->ReLocal, List.Items(i - 1)->ImLocal, fEVResultType, c1, c2);
    sgEV->SetCells(0, i, std::to_string(i));
    sgEV->SetCells(1, i, c1);
    sgEV->SetCells(2, i, c2);
  }
  base::AutoSizeGridColumns(*sgEV);
  sgEV->Show();
}

// Changes only how the roots are written; nothing is computed or sorted again.
void TFreqRootForm::rgDataTypeClick() {
  fEVResultType = cbEVDataType->ItemIndex();
  FillResultTables();
}

void TFreqRootForm::chkEVOrderTypeChange() {
  if (chkEVOrderType->ItemIndex() != fEVOrderType) SetEVOrderType(chkEVOrderType->ItemIndex());
}

// The choice is also kept in the solver, which the constructor consults for its starting method.
// QR finds all modes, so the box shows the number of coordinates; Lanczos takes its number from
// the parameters.
void TFreqRootForm::rgFreqMethodClick() {
  const sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  if (rgFreqMethod->ItemIndex() == 1) {
    LASolver->SolverEVProblem = sevpQR;
    if (tree) ZqRXNumModes->SetValue(tree->GSize);
  } else {
    LASolver->SolverEVProblem = sevpLanczosh;
    ZqRXNumModes->SetValue(LASolver->LAParameterData->LanczosNumFrequency());
  }
}

void TFreqRootForm::CopyListToClipboard() {
  // Only index 2 selects the eigenvalues; with no active table the frequencies are taken.
  const ui::TStringGrid* g = fActiveElementindex == 2 ? sgEV : sgFrequencies;
  std::string text;
  for (const std::string& line : GridToTextLines(*g)) text += line + "\n\r";
  ui::Clipboard().SetAsText(text);
}

// Writes the title and the table of the active page. Returns false when that page has nothing to
// save, when the file cannot be opened, or when the stream has failed by the last line.
bool TFreqRootForm::SaveResults(const std::string& Path) {
  if (pcMain->ActivePage() == tsRootLocus && RootForm && RootForm->Computed()) {
    std::ofstream out(Path, std::ios::binary);
    if (!out) return false;
    out << Str(txtRootLocusTitle) << "\r\n";
    for (const std::string& line : GridToTextLines(*sgRL)) out << line << "\r\n";
    return bool(out);
  }
  if (pcMain->ActivePage() != tsFrequencies || fLASet == 0) return false;
  const bool ev = fActiveElementindex == 2;
  // Binary mode keeps the explicit line ends as they are; in text mode Windows would add a second
  // carriage return.
  std::ofstream out(Path, std::ios::binary);
  if (!out) return false;
  out << Str(ev ? txtEigenvalueTitle : txtFrequencyTitle) << "\r\n";
  for (const std::string& line : GridToTextLines(ev ? *sgEV : *sgFrequencies)) out << line << "\r\n";
  return bool(out);
}

void TFreqRootForm::tbtnSaveResultsClick() {
  std::string dir = ModelDirectory(), name;
  if (base::ShowFileDialog(dir, name, "*.txt", 0, 0)) SaveResults(dir + "/" + name);
}

// What is removed depends on the page. On the vibrations page the button opens a menu just below
// itself, its position being the button's height converted to screen coordinates, and the choice
// is made there.
void TFreqRootForm::btnRemoveResultsClick() {
  if (pcMain->ActivePage() == tsFrequencies) ClearAllResults();
  if (pcMain->ActivePage() == tsVibrations) {
    const ui::TPoint at = tbtnRemoveResults->ClientToScreen({0, tbtnRemoveResults->Height()});
    TAutoCoordForm::PopupAt(puVibrationClear, at.X, at.Y);
  }
  if (pcMain->ActivePage() == tsEquilibrium) {
    SetSteadyAMode(samPrepare);
    tbtnRemoveResults->SetEnabled(false);
  }
  if (pcMain->ActivePage() == tsRootLocus) ClearRootLocusResults();
}

void TFreqRootForm::ClearAllResults() {
  // The animation is ended before the modes and eigenvectors it may be showing are released.
  SetAnimationPhase(false);
  CanAnimateModes = false;
  CanAnimateVibrations = false;
  NaturalModes = {};
  ComputedModes.clear();
  cSystemMatrix = {};
  EVMatrix = {};
  QRTransform.clear();
  cApproxSystemMatrix = {};
  ApproxEVMatrix = {};
  ApproxQRTransform.clear();
  ApproxModes = {};
  TopPanel->Hide();
  // With the matrices gone, the next computation looks for the equilibrium again. This is how a
  // change made to the model reaches the results.
  M.reset();
  D.reset();
  C.reset();
  Cc.reset();
  EVList.Clear();
  ApproxEVList.Clear();
  ApproxEVSize = -1;
  NaturalFrequencies.clear();
  fLASet = 0;
  lbM->Hide();
  sgFrequencies->Hide();
  sgEV->Hide();
  tbtnAnimate->SetEnabled(false);
  tbtnSaveResults->SetEnabled(false);
  tbtnRemoveResults->SetEnabled(false);
  chkFrequencies->SetEnabled(true);
  chkEV->SetEnabled(true);
  // The choice of method comes back only if Lanczos can be used; otherwise it stays locked on QR,
  // as the constructor left it.
  if (LanczosLibrariesPresent()) rgFreqMethod->SetEnabled(true);
  SetActiveElementindex(-1);
  VibrationComputed = false;
  SetVibrationAMode(vamPrepare);
}

// ---------------------------------------------------------------- closing

void TFreqRootForm::DoClose(ui::TCloseAction& Action) {
  // There are three outcomes: a running equilibrium search may be stopped but the window stays,
  // any other calculation or animation postpones the close, and otherwise the window puts the
  // shared state back and is freed.
  ui::TForm::DoClose(Action);
  // This test must come before the next one. ComputeFrequencies sets fCalculationProcess before
  // the equilibrium search begins, so in the other order the user would not be asked.
  if (fEquilibriumRunning) {
    // Any answer but No asks the iteration to stop; the window stays.
    if (base::ShowProgramMessage(Str(txtStopEquilibrium), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                                 false) != platform::mrNo)
      sim::SimulationErrorCode = UserStopCode;
    Action = ui::caNone;
    return;
  }
  if (fCalculationProcess || InternalAnimation) {
    NeedClose = true;
    if (RootForm) RootForm->SetNeedClose(true);
    Action = ui::caNone;
    return;
  }
  Action = ui::caFree;
  if (sim::TTreeInfo* t = sim::GetTreeInfo(1)) t->ClearCoordIndices(0);
  if (SimulationWindow) ui::PostFormMessage(SimulationWindow, WindowUserMessage, ClosedLinearAnalysisParam);
  LAOptionsForm->PageControl->SetParent(LAOptionsForm);
  if (!ModelDirectory().empty()) LASolver->SaveToFile(ModelDirectory() + "last.la");
  // Gives each force the enabled state it had before the constructor switched them all on. This
  // runs after the solver's settings are saved and before the final redraw.
  for (size_t i = 0; i < fForceList.size() && i < fEnabledForces.size(); ++i)
    if (fForceList[i].second) fForceList[i].second->SetEnabled(fEnabledForces[i]);
  sim::LAWindowOpen = false;
  sim::StaticAnalysis = false;
  numerics::LAUseThreads = false;
  // Comes last, so that the model is recomputed with its own forces enabled and the static
  // analysis flag off.
  simshell::RecomputeAndRedraw();
}

}  // namespace zq::linan
