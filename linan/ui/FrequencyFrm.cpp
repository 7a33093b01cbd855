/*
 * Computes the natural frequencies or the characteristic roots of a simulation model, lists them
 * in a grid and animates the form of the selected row. NonCnsrvFrcOn chooses between the two, and
 * each computation replaces the shared arrays of values and vectors, which count from 1.
 * RootIndices maps grid rows to these arrays when the roots are shown in another order. The
 * animation is a loop inside the start button's handler that processes messages between frames, so
 * other handlers run during it; they ask it to stop through AnimPhase and must wait for
 * AnimStopped before results are replaced or the form is freed.
 */
#include "linan/ui/FrequencyFrm.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <numeric>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/ProcessForms.h"
#include "forms/joints/FormControls.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LASolverState.h"
#include "linan/QREigen.h"
#include "linan/TreeCoordinates.h"
#include "linan/ui/LinForm.h"
#include "linan/ui/AnimationSteps.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/HeldInput.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormMessages.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/MainObject.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/eom/TreeEquationHelpers.h"
#include "sim/integration/eom/TreeEquations.h"
#include "simshell/ConfigText.h"
#include "simshell/IdentChanges.h"
#include "simshell/ShellRedraw.h"
#include "views/AnimationWindow.h"
#include "views/CopyAnimationWindow.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

// The numbers beginning with txt are looked up as texts; the two beginning with err go to
// ShowSimulationError together with the path.
enum : int {
  txtCannotCompute = 121,
  txtShowModes = 122,
  txtStopModes = 123,
  txtFrequencyList = 124,
  txtRootList = 125,
  txtNoIndependentCoordinates = 798,
  errCannotCreateFile = 40,
  errCannotWriteFile = 47,
};

// The run kinds of the simulation model during a computation.
constexpr uint8_t FrequencyRun = 1, RootRun = 2;
// A root already placed by the sort.
constexpr double TakenRoot = -1e30;
// The animation shows a displacement this many times smaller to the
// constraint correction and scales the correction back.
constexpr double SmallDisplacement = 1e-5;

std::string Str(int Number) { return base::LocalisedStrings(Number); }
std::string General6(double v) { return FloatToStrF(v, ffGeneral, 6, 0); }
std::string General8(double v) { return FloatToStrF(v, ffGeneral, 8, 3); }

// The data source is marked before the equations are computed. Tree must be the number of t, as
// the mark goes by the object and the computation by the number.
void RecomputeTree(sim::TTreeInfo& t, int Tree) {
  if (t.DataSource) t.DataSource->KinemCalculation = 1;
  sim::ComputeTreeEquations(false, Tree);
}

// The Euclidean norm of the first Count entries of row r.
double PositionNorm2(const TSquareRows& V, int r, int Count) {
  // Returns the sum of squares without a root, so that the squares of the two rows of a conjugate
  // pair can be added before scale takes the root.
  double s = 0;
  for (int i = 1; i <= Count; ++i) s += V[r][i] * V[r][i];
  return s;
}

}  // namespace

// A replaceable function, asked before each frame of Animate; an empty one counts as no key
// pressed.
std::function<bool()> TFrequencyFrm::KeyWaiting = [] { return platform::PeekKeyPressed(); };

// ---------------------------------------------------------------- eigen problem

bool SolveEigenProblem(numerics::PMCMatrix A, std::vector<double>& Re, std::vector<double>& Im, TSquareRows& V,
                       base::TProcessIndicator* Progress) {
  // Index 0 of Re and Im stays unused; the n roots stand at 1 to n, with the vector of root r in
  // row r of V. An invalid or non-square matrix returns false before the outputs are touched, a
  // later failure leaves them partly filled.
  int n = 0, cols = 0;
  if (!A || !numerics::MatrixIsValid(A)) return false;
  numerics::GetDimensions(A, n, cols);
  if (n < 1 || cols != n) return false;
  Re.assign(size_t(n) + 1, 0.0);
  Im.assign(size_t(n) + 1, 0.0);
  V = TSquareRows(n);
  // The reduction works on a copy.
  TSquareRows work(n);
  const numerics::MatrRPtr a = numerics::MatrixRowTable(A);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      work[i][j] = a[i][j];
      V[i][j] = 0;
    }
  // The wrappers receive the address of element 1, so the solver's index 1 meets index 1 of the
  // vectors.
  Vect2RPtr roots{numerics::VectRPtr(Re.data() + 1), numerics::VectRPtr(Im.data() + 1)};
  TQRTransformArray transforms;
  // Leaves the copy in its reduced form and records the transformations. ComputeEigenvectors needs
  // both as they are now, so nothing may change them in between. A requested interruption counts
  // as a failure.
  if (!QREigenvalues(n, work.M(), roots, &transforms, Progress) || InterruptRequested) return false;
  TEVDataList list;
  return ComputeEigenvectors(n, work.M(), roots, &transforms, V.M(), list, true, oevModule, Progress);
}

bool SolveSortedEigenProblem(numerics::PMCMatrix A, std::vector<double>& Re, std::vector<double>& Im, TSquareRows& V,
                             base::TProcessIndicator* Progress) {
  // Orders the roots by falling real part and keeps conjugate pairs together. With real parts -3,
  // -1, -1, -2 and imaginary parts 0, 5, -5, 0 the rows become roots 2, 3, 4, 1.
  std::vector<double> re, im;
  TSquareRows v;
  if (!SolveEigenProblem(A, re, im, v, Progress)) {
    // A failed solution hands over whatever the solver left, unsorted and not scaled; the caller
    // has to go by the return value.
    Re = std::move(re);
    Im = std::move(im);
    V = std::move(v);
    return false;
  }
  const int n = v.Size(), half = n / 2;
  Re.assign(size_t(n) + 1, 0.0);
  Im.assign(size_t(n) + 1, 0.0);
  V = TSquareRows(n);
  // A copy for choosing: a placed root is overwritten with TakenRoot here, while re keeps the
  // value to be copied.
  std::vector<double> key(re);
  auto take = [&](int From, int Row) {
    Re[size_t(Row)] = re[size_t(From)];
    Im[size_t(Row)] = im[size_t(From)];
    for (int i = 1; i <= n; ++i) V[Row][i] = v[From][i];
    key[size_t(From)] = TakenRoot;
  };
  // The norm is taken over the first half of the components, but all n are divided by it, so the
  // ratio between the halves is kept. A norm of 1e-20 or less leaves the rows as they are instead
  // of dividing by almost nothing.
  auto scale = [&](int Row, int Rows, double Norm2) {
    const double norm = std::sqrt(Norm2);
    if (norm <= 1e-20) return;
    for (int r = Row; r < Row + Rows; ++r)
      for (int i = 1; i <= n; ++i) V[r][i] /= norm;
  };
  for (int r = 1; r <= n; ++r) {
    int best = 0;
    // The strict comparison takes the first of equal real parts. The members of a pair have equal
    // real parts, so the one listed first is met first.
    for (int j = 1; j <= n; ++j)
      if (key[size_t(j)] != TakenRoot && (best == 0 || key[size_t(j)] > key[size_t(best)])) best = j;
    if (best == 0) break;
    take(best, r);
    // Relies on the solver listing the root with positive imaginary part directly before its
    // conjugate.
    if (Im[size_t(r)] > 0 && r < n && best < n) {
      // The conjugate follows its root.
      take(best + 1, r + 1);
      // The two rows are the parts of one complex vector and get a common divisor, which keeps
      // their phase relation: squares of 9 and 16 give a division of both by 5.
      scale(r, 2, PositionNorm2(V, r, half) + PositionNorm2(V, r + 1, half));
      // The pair filled two rows, so one more is skipped.
      ++r;
    } else {
      scale(r, 1, PositionNorm2(V, r, half));
    }
  }
  return true;
}

// ---------------------------------------------------------------- creation

TFrequencyFrm::TFrequencyFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("FrequencyFrm");
  SetCaption("Частоты, корни и формы");
  SetClientSize(430, 330);

  PanelForData = Make<ui::TPanel>(this, this, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetBevelOuter(ui::bvNone);

  // The right panel: the animation and the (hidden) mode calculation.
  ControlPanel = Make<ui::TPanel>(this, PanelForData, "ControlPanel");
  ControlPanel->SetAlign(ui::alRight);
  ControlPanel->SetWidth(170);
  ControlPanel->SetBevelOuter(ui::bvNone);
  gbAnimationModes = Make<ui::TGroupBox>(this, ControlPanel, "gbAnimationModes");
  gbAnimationModes->SetCaption("Анимация форм");
  gbAnimationModes->SetBounds(4, 2, 162, 170);
  Label1 = MakeLabel(this, gbAnimationModes, "Label1", "Амплитуда", 8, 20, 140);
  AmplitudeTrack = Make<ui::TTrackBar>(this, gbAnimationModes, "AmplitudeTrack");
  AmplitudeTrack->SetBounds(8, 38, 146, 26);
  AmplitudeTrack->SetMin(-100);
  AmplitudeTrack->SetMax(100);
  AmplitudeTrack->SetPosition(0);
  Label2 = MakeLabel(this, gbAnimationModes, "Label2", "Скорость", 8, 70, 140);
  SpeedTrack = Make<ui::TTrackBar>(this, gbAnimationModes, "SpeedTrack");
  SpeedTrack->SetBounds(8, 88, 146, 26);
  SpeedTrack->SetMin(-100);
  SpeedTrack->SetMax(100);
  SpeedTrack->SetPosition(0);
  StartButton = MakeCaptioned<ui::TButton>(this, gbAnimationModes, "StartButton", "Показать",
                                           "Анимация собственных форм ", 8, 124, 146, 26);
  StartButton->OnClick = [this](TObject*) { StartButtonClick(); };
  RadioGroup1 = Make<ui::TRadioGroup>(this, ControlPanel, "RadioGroup1");
  RadioGroup1->SetCaption("Тип корней");
  RadioGroup1->SetBounds(4, 176, 162, 60);
  RadioGroup1->Items().Add("Re/Im");
  RadioGroup1->Items().Add("f/Dratio");
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->OnClick = [this](TObject*) { RadioGroup1Click(); };
  btnRelativeHole = MakeCaptioned<ui::TButton>(this, ControlPanel, "btnRelativeHole", "Relative hole", "", 4, 240,
                                               162, 24);
  btnRelativeHole->OnClick = [this](TObject*) { btnRelativeHoleClick(); };
  btnRelativeFEMDrillingHole = MakeCaptioned<ui::TButton>(this, ControlPanel, "btnRelativeFEMDrillingHole",
                                                          "FEA Relative hole", "", 4, 266, 162, 24);
  btnRelativeFEMDrillingHole->OnClick = [this](TObject*) { btnRelativeFEMDrillingHoleClick(); };
  gbCalulationModes = Make<ui::TGroupBox>(this, ControlPanel, "gbCalulationModes");
  gbCalulationModes->SetCaption("Расчет форм");
  gbCalulationModes->SetBounds(4, 176, 162, 130);
  lbCountModes = MakeLabel(this, gbCalulationModes, "lbCountModes", "Число форм:", 8, 22, 80);
  rxseCountModes = Make<ui::TRxSpinEdit>(this, gbCalulationModes, "rxseCountModes");
  rxseCountModes->SetBounds(90, 18, 64, 22);
  rxseCountModes->Tag = 101;
  rxseCountModes->SetDecimal(0);
  rxseCountModes->SetMaxValue(10000000);
  rxseCountModes->SetValue(1);
  rxseCountModes->SetHint("Число рассчитываемых собственных форм, соответствующих низшим собственным частотам");
  rxseCountModes->ShowHint = true;
  btnCalculateModes = MakeCaptioned<ui::TButton>(this, gbCalulationModes, "btnCalculateModes", "Рассчитать",
                                                 "Расчет собственных частот и форм ", 8, 46, 146, 24);
  btnCalculateModes->OnClick = [this](TObject*) { btnCalculateModesClick(); };
  btnSaveModes = MakeCaptioned<ui::TButton>(this, gbCalulationModes, "btnSaveModes", "Записать", "", 8, 72, 146, 24);
  btnReadModes = MakeCaptioned<ui::TButton>(this, gbCalulationModes, "btnReadModes", "Прочитать",
                                            "Прочитать рассчитанные частоты и формы", 8, 98, 146, 24);

  // The list.
  Panel2 = Make<ui::TPanel>(this, PanelForData, "Panel2");
  Panel2->SetAlign(ui::alClient);
  Panel2->SetBevelOuter(ui::bvNone);
  rgOption = Make<ui::TRadioGroup>(this, Panel2, "rgOption");
  rgOption->SetCaption("Рассчитать:");
  rgOption->SetAlign(ui::alTop);
  rgOption->SetHeight(62);
  rgOption->Items().Add("Собственные частоты (Гц)");
  rgOption->Items().Add("Корни характ. уравнения");
  // Chosen before the handler is attached, so creating the form starts no computation.
  rgOption->SetItemIndex(0);
  rgOption->OnClick = [this](TObject*) { rgOptionClick(); };
  FreqGrid = Make<ui::TStringGrid>(this, Panel2, "FreqGrid");
  FreqGrid->SetAlign(ui::alClient);
  FreqGrid->SetTop(100);
  FreqGrid->SetColCount(3);
  FreqGrid->SetRowCount(2);
  FreqGrid->SetFixedCols(1);
  FreqGrid->SetFixedRows(1);
  FreqGrid->SetOptions(ui::TGridOptions{ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                                        ui::goRowSelect, ui::goColMoving});
  FreqGrid->OnClick = [this](TObject*) { FreqGridClick(); };
  FreqGrid->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { FreqGridKeyDown(Key); };
  PopupMenu = new ui::TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  PopupMenu->OnPopup = [this](TObject*) { PopupMenuPopup(); };
  N1 = PopupMenu->Items()->AddItem("Запись в файл...", [this](TObject*) { btnSaveClick(); });
  miCopyToClipboard = PopupMenu->Items()->AddItem("Копировать в буфер", [this](TObject*) { miCopyToClipboardClick(); });
  miDampingRatio = PopupMenu->Items()->AddItem("Частота + доля демпфирования", [this](TObject*) { miDampingRatioClick(); });
  miDampingRatio->SetVisible(false);
  FreqGrid->SetPopupMenu(PopupMenu);
  Panel2->OnResize = [this](TObject*) { Panel2Resize(); };
  OnResize = [this](TObject*) { FormResize(); };

  // FormCreate.
  StandardWidth = Width();
  StandardHeight = Height();
  btnRelativeHole->Hide();
  gbCalulationModes->Hide();
  btnRelativeFEMDrillingHole->Hide();
  RadioGroup1->Hide();
  Panel2Resize();
}

TFrequencyFrm::~TFrequencyFrm() { FreeResults(); }

// Runs on closing and again in the destructor, so it must bear being repeated: the matrix pointer
// is set to null after the deletion and the arrays are left empty.
void TFrequencyFrm::FreeResults() {
  if (SystemMatrix) numerics::DeleteMatrix(SystemMatrix);
  SystemMatrix = nullptr;
  ReEVal.clear();
  ImEVal.clear();
  ReEVec = TSquareRows();
  ImEVec = TSquareRows();
  msize = 0;
  RootIndices.clear();
}

void TFrequencyFrm::DoClose(ui::TCloseAction& Action) {
  ui::TForm::DoClose(Action);
  // Asks a running animation to end. As long as it has not ended, the close is turned down and the
  // results stay, because ShowFrame still reads them.
  AnimPhase = false;
  if (!AnimStopped) {
    // The loop still runs on the stack: it ends at its next check.
    Action = ui::caNone;
    return;
  }
  FreeResults();
  Action = ui::caFree;
}

// ---------------------------------------------------------------- computation

bool TFrequencyFrm::DoCalculation() {
  // A frequency task: 1 the natural frequencies, 2 the roots with the
  // non-conservative forces.
  const sim::TCalculationKindScope kind(NonCnsrvFrcOn ? RootRun : FrequencyRun);
  // The owner may be another kind of form; the cast then gives null and no calculation flag is
  // set.
  TLinForm* host = dynamic_cast<TLinForm*>(OwnerForm);
  if (host) host->SetCalculationProcess(true);
  platform::SetScreenCursor(platform::crHourGlass);
  // Every path, also an exception: the run kind, the host's flag and the
  // cursor back.
  struct TEnd {
    TLinForm* Host;
    ~TEnd() {
      sim::LinearizationMode = 0;
      if (Host) Host->SetCalculationProcess(false);
      platform::SetScreenCursor(platform::crDefault);
    }
  } end{host};
  return NonCnsrvFrcOn ? ComputeRoots() : ComputeFrequencies();
}

bool TFrequencyFrm::ComputeFrequencies() {
  sim::LinearizationMode = FrequencyRun;
  std::vector<double> omega;
  TSquareRows modes;
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  // The equilibrium counts the independent coordinates anew; a count left
  // unset tells a failure before that from a model without any.
  struct TCount {
    // Puts -1 into SizeGen as a mark. If it is still there at the end, the count was not reached
    // and the old value returns; otherwise the new count stays, also when it is 0.
    sim::TTreeInfo* t;
    int Before;
    TCount(sim::TTreeInfo* Tree) : t(Tree), Before(Tree ? Tree->SizeGen : 0) {
      if (t) t->SizeGen = -1;
    }
    ~TCount() {
      if (t && t->SizeGen == -1) t->SizeGen = Before;
    }
  };
  bool ok = false;
  {
    // The inner block matters: the guard must have ended before SizeGen is read below, or an early
    // failure would be read as -1.
    TCount count(t);
    ok = ComputeLinearMatrices(1, omega, modes, true, -1, false, numerics::MatrRPtr(), nullptr);
  }
  const int n = t ? t->SizeGen : 0;
  // Zero coordinates get a message of their own. If 12 coordinates were known and the computation
  // failed before counting, n is 12 again and this message does not appear.
  if (!ok && t && n == 0) {
    base::ShowProgramMessage(Str(txtNoIndependentCoordinates), base::mtInformation, {base::mbOK}, 0, false);
    return false;
  }
  // Up to here the old results are untouched, so a failure leaves the list as it was.
  if (!ok || n < 1 || int(omega.size()) < n || modes.Size() < n) return false;
  ReEVal.assign(size_t(n) + 1, 0.0);
  ImEVal.assign(size_t(n) + 1, 0.0);
  // Moves the values from an index starting at 0 to one starting at 1. They are in radians per
  // second, and the outputs divide them by 2 pi.
  for (int i = 1; i <= n; ++i) ReEVal[size_t(i)] = omega[size_t(i - 1)];
  // The modes are taken over before the linear work data are released.
  ReEVec = std::move(modes);
  FreeLinearWorkData();
  msize = n;
  RootIndices.resize(size_t(msize));
  std::iota(RootIndices.begin(), RootIndices.end(), 0);
  FillFrequencyGrid();
  return true;
}

bool TFrequencyFrm::ComputeRoots() {
  sim::LinearizationMode = RootRun;
  std::unique_ptr<base::TProcessIndicator> progress;
  // The progress window appears for models with more than 100 coordinates, and not in batch mode.
  if (sim::MainObject && sim::MainObject->NumberOfCoordinates() > 100 && !base::BatchMode) {
    progress = base::CreateProcessWindowIndicator();
    if (base::TProcessForm* w = base::ProcessWindowOf(progress.get())) {
      w->SetCaption("Eigenvalue problem solution");
      w->SetFormStyle(ui::fsStayOnTop);
    }
    progress->Show();
  }
  // Declared after the indicator, so it closes the window before the indicator is destroyed;
  // without one it does nothing.
  struct TClose {
    base::TProcessIndicator* p;
    ~TClose() {
      if (p) p->Close();
    }
  } close{progress.get()};
  // The matrix stays in the member after the computation, and FreeResults deletes it.
  if (!BuildFirstOrderMatrix(1, SystemMatrix, progress.get())) return false;
  // Solved into local arrays, so a failed solution keeps the previous values and vectors.
  // rgOptionClick counts on this when it returns to the previous option.
  std::vector<double> re, im;
  TSquareRows v;
  if (!SolveSortedEigenProblem(SystemMatrix, re, im, v, progress.get())) return false;
  ReEVal = std::move(re);
  ImEVal = std::move(im);
  ReEVec = std::move(v);
  msize = ReEVec.Size();
  RootIndices.resize(size_t(msize));
  std::iota(RootIndices.begin(), RootIndices.end(), 0);
  FreqGrid->SetColCount(3);
  // Applies the chosen view to the new roots and fills the grid on the way, hence no separate call
  // for that.
  SetDampingRatio(fDampingRatio);
  return true;
}

void TFrequencyFrm::SetDampingRatio(bool Value) {
  // Changes the order of display, not the arrays. The true value reorders roots alone; with
  // frequencies on display the order stays as it is.
  fDampingRatio = Value;
  if (NonCnsrvFrcOn && Value) {
    // Row by row the unused root of smallest |Im| (the first on ties).
    std::vector<bool> used(size_t(msize) + 1, false);
    RootIndices.assign(size_t(msize), 0);
    // For imaginary parts 5, -5, 0, 2 the roots are taken in the order 3, 4, 1, 2, which is stored
    // as 2, 3, 0, 1: RootIndices counts from 0, so its readers add 1.
    for (int i = 1; i <= msize; ++i) {
      int best = 0;
      for (int j = 1; j <= msize && j < int(ImEVal.size()); ++j)
        if (!used[size_t(j)] && (best == 0 || std::fabs(ImEVal[size_t(j)]) < std::fabs(ImEVal[size_t(best)])))
          best = j;
      if (best == 0) break;
      used[size_t(best)] = true;
      RootIndices[size_t(i - 1)] = best - 1;
    }
  } else if (!Value) {
    RootIndices.resize(size_t(msize));
    std::iota(RootIndices.begin(), RootIndices.end(), 0);
  }
  FillFrequencyGrid();
}

void TFrequencyFrm::FillFrequencyGrid() {
  // Element 0 of the values is unused and not counted. With empty arrays this gives -1, and the
  // grid keeps just its heading row.
  const int rows = std::min<int>(msize, int(ReEVal.size()) - 1);
  FreqGrid->SetRowCount(std::max(rows, 0) + 1);
  FreqGrid->SetCells(0, 0, "");
  FreqGrid->SetCells(1, 0, "Re");
  FreqGrid->SetCells(2, 0, "Im");
  const bool ratio = NonCnsrvFrcOn && fDampingRatio;
  if (ratio) {
    FreqGrid->SetCells(1, 0, "Omega");
    FreqGrid->SetCells(2, 0, "Beta(%)");
  }
  for (int r = 1; r <= rows; ++r) {
    std::string c1, c2;
    if (!NonCnsrvFrcOn) {
      // A negative value stands for an imaginary frequency: its magnitude goes to the "Im" column
      // and the other cell stays empty. For example, -6.283185 shows as 1 under "Im".
      const double w = ReEVal[size_t(r)];
      (w >= 0 ? c1 : c2) = General6(std::fabs(w) / (2 * M_PI));
    } else if (!ratio) {
      c1 = General6(ReEVal[size_t(r)]);
      c2 = General6(ImEVal[size_t(r)]);
    } else {
      const int k = size_t(r - 1) < RootIndices.size() ? RootIndices[size_t(r - 1)] + 1 : r;
      const double re = ReEVal[size_t(k)], im = ImEVal[size_t(k)];
      // A zero root has no ratio; without this case the division below would be 0 / 0.
      if (re == 0 && im == 0) {
        c1 = c2 = "0";
      } else {
        // For the root -3 + 4i the first column shows 4 / (2 pi) = 0.63662 and the second 100 * 3
        // / 5 = 60. A positive real part, a growing motion, gives a negative percentage.
        c1 = General8(im / (2 * M_PI));
        c2 = General8(-100 * re / std::sqrt(re * re + im * im));
      }
    }
    FreqGrid->SetCells(0, r, IntToStr(r));
    FreqGrid->SetCells(1, r, c1);
    FreqGrid->SetCells(2, r, c2);
  }
}

// ---------------------------------------------------------------- option, list

void TFrequencyFrm::rgOptionClick() {
  // The item shown always has to match the results in the arrays, so it is set back when the
  // switch is postponed or fails.
  const int current = NonCnsrvFrcOn ? 1 : 0;
  if (Animating()) {
    // Replayed when the animation has ended.
    AnimPhase = false;
    // StartButtonClick finds this mark once the loop has ended and then repeats the switch.
    WhatDo = wdOptionClick;
    rgOption->SetItemIndex(current);
    return;
  }
  // Nothing to compute for the option already shown. This also ends a further call of the handler
  // that setting the item back may cause.
  if (rgOption->ItemIndex() == current) return;
  // Flipped first because DoCalculation chooses its method by this flag; after a failure it is
  // flipped back to fit the old results.
  NonCnsrvFrcOn = !NonCnsrvFrcOn;
  if (!DoCalculation()) {
    NonCnsrvFrcOn = !NonCnsrvFrcOn;
    rgOption->SetItemIndex(current);
    WhatDo = wdNothing;
  }
}

void TFrequencyFrm::btnCalculateModesClick() {
  // The controls that would use or replace the results are locked during the computation, and they
  // are released on success and failure alike.
  btnRelativeHole->SetEnabled(false);
  StartButton->SetEnabled(false);
  rgOption->SetEnabled(false);
  FreqGrid->Hide();
  if (!DoCalculation()) {
    base::ShowProgramMessage(Str(txtCannotCompute), base::mtCustom, {base::mbOK}, 0, false);
    // Posted, not called, so the window changes its page after this handler has returned and the
    // controls are enabled again.
    if (OwnerForm) ui::PostFormMessage(OwnerForm, LinFormUserMessage, ShowEquilibriumPageParam);
  }
  btnRelativeHole->SetEnabled(true);
  StartButton->SetEnabled(true);
  rgOption->SetEnabled(true);
  FreqGrid->Show();
}

void TFrequencyFrm::btnRelativeHoleClick() {
  // Outside the loop nothing runs; inside it, waiting for its end could not
  // end, so only a running animation is stopped.
  if (AnimPhase) StartButtonClick();
}

void TFrequencyFrm::btnRelativeFEMDrillingHoleClick() { btnRelativeHoleClick(); }

void TFrequencyFrm::SelectFreqNr() {
  // Turns the grid row into an index of the arrays. With the order 2, 3, 0, 1 in RootIndices the
  // first row means root 3. A heading row or a row without an entry falls back to 1.
  const int row = FreqGrid->Row();
  if (NonCnsrvFrcOn)
    FreqNr = row >= 1 && size_t(row - 1) < RootIndices.size() ? RootIndices[size_t(row - 1)] + 1 : 0;
  else
    FreqNr = row;
  if (FreqNr <= 0) FreqNr = 1;
}

// ShowFrame reads FreqNr anew for each frame, so a click during the animation switches to the
// other form without a restart.
void TFrequencyFrm::FreqGridClick() { SelectFreqNr(); }

void TFrequencyFrm::FreqGridKeyDown(uint16_t& Key) {
  // Enter starts the animation here; a running one is stopped by the key test of its own loop.
  if (Key == ui::VK_RETURN && !Animating()) StartButtonClick();
}

void TFrequencyFrm::PopupMenuPopup() {
  miDampingRatio->SetVisible(NonCnsrvFrcOn);
  miDampingRatio->SetChecked(fDampingRatio);
}

void TFrequencyFrm::miDampingRatioClick() {
  SetDampingRatio(!fDampingRatio);
  miDampingRatio->SetChecked(fDampingRatio);
}

void TFrequencyFrm::miCopyToClipboardClick() {
  ui::Clipboard().Clear();
  // The rows follow the arrays, not the grid, so the damping view changes neither their order nor
  // their values. A negative frequency keeps its sign here.
  std::string text;
  const int rows = std::min<int>(msize, int(ReEVal.size()) - 1);
  for (int r = 1; r <= rows; ++r) {
    if (NonCnsrvFrcOn)
      text += FloatToStr(ReEVal[size_t(r)]) + "  " + FloatToStr(ImEVal[size_t(r)]);
    else
      text += FloatToStr(ReEVal[size_t(r)] / (2 * M_PI));
    text += "\n\r";
  }
  ui::Clipboard().SetAsText(text);
}

void TFrequencyFrm::btnSaveClick() {
  model::TZQMBSObject* m = simshell::CurrentSimulationModel();
  std::string dir = m && !m->DataPath().empty() ? ExtractFilePath(m->DataPath()) : std::string(), name;
  // The separator is cut off because it is added again in front of the file name.
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  if (base::ShowFileDialog(dir, name, "*.txt", 0, 0)) SaveList(dir + "/" + name);
}

bool TFrequencyFrm::SaveList(const std::string& Path) {
  // Binary mode writes the line ends exactly as given, with no translation by the platform.
  std::ofstream out(Path, std::ios::binary);
  if (!out) {
    base::ShowSimulationError(errCannotCreateFile, Path, 1);
    return false;
  }
  out << Str(NonCnsrvFrcOn ? txtRootList : txtFrequencyList) << "\r\n";
  const int rows = std::min<int>(msize, int(ReEVal.size()) - 1);
  for (int r = 1; r <= rows; ++r) {
    std::string number = IntToStr(r);
    // Pads to three characters, so 7 becomes two blanks and the digit; numbers of 1000 and more
    // are wider.
    if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
    out << number << "  ";
    if (NonCnsrvFrcOn)
      out << simshell::IcfReal23(ReEVal[size_t(r)]) << "  " << simshell::IcfReal23(ImEVal[size_t(r)]);
    else
      out << simshell::IcfReal23(ReEVal[size_t(r)] / (2 * M_PI));
    out << "\r\n";
  }
  // Forces the buffered text out before the test; a full disk would otherwise go unnoticed until
  // the stream is destroyed.
  out.flush();
  if (!out) {
    base::ShowSimulationError(errCannotWriteFile, Path, 1);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- animation

void TFrequencyFrm::StartButtonClick() {
  // AnimPhase says what is wanted, AnimStopped whether the loop has really ended. A click during
  // the animation arrives through the loop's own message processing, so this method can be entered
  // a second time while its first call is still inside Animate.
  AnimPhase = !AnimPhase;
  if (AnimPhase && !AnimStopped) {
    // Started again before the loop noticed its stop: it goes on.
    StartButton->SetCaption(Str(txtStopModes));
    SelectFreqNr();
    return;
  }
  if (AnimPhase) {
    StartButton->SetCaption(Str(txtStopModes));
    SelectFreqNr();
    // A key, a close request or an exception can also end the loop; the flag and the caption are
    // put back for these as well.
    struct TEnd {
      TFrequencyFrm& f;
      ~TEnd() {
        f.AnimPhase = false;
        f.StartButton->SetCaption(Str(txtShowModes));
      }
    } end{*this};
    // Returns when the animation is over, so the rest of the method is what follows its end.
    Animate();
  }
  StartButton->SetCaption(Str(txtShowModes));
  // A stop inside the loop leaves the rest to the loop's end.
  if (!AnimStopped) return;
  // Closing the owner may destroy this form too, so the method returns without touching a member
  // again.
  if (NeedClose && OwnerForm) {
    OwnerForm->Close();
    return;
  }
  if (WhatDo == wdOptionClick) {
    // The item was set back when the click was postponed, so the opposite one is chosen now. If
    // setting it already runs the handler, the call that follows ends at the handler's comparison.
    rgOption->SetItemIndex(NonCnsrvFrcOn ? 0 : 1);
    rgOptionClick();
    WhatDo = wdNothing;
  }
}

// Draws the form at phase Phi: saves the positions, adds a tiny displacement, lets the constraints
// correct it, enlarges the result, repaints and restores. A missing tree or a row outside the
// results draws nothing.
void TFrequencyFrm::ShowFrame(double Phi) {
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  if (!t) return;
  const int m = FreqNr;
  const int rows = std::min(ReEVec.Size(), int(ImEVal.size()) - 1);
  if (m < 1 || m > rows) return;
  int a = m;
  // Finds the other half of the complex vector: the sort puts the root with positive imaginary
  // part first, so its partner is the next row, and for a negative one the previous. A real root
  // is its own partner.
  if (NonCnsrvFrcOn) {
    if (ImEVal[size_t(m)] > 0) a = m + 1;
    else if (ImEVal[size_t(m)] < 0) a = m - 1;
    a = std::clamp(a, 1, rows);
  }
  model::TZQMBSObject* model = simshell::CurrentSimulationModel();
  const double size = model ? model->ObjectSize() : 1.0;
  // The middle of the slider gives a tenth of the model's size. Position 50 multiplies it by
  // 1.5^8, about 25.6, and -100 makes it zero. The slider is read for each frame, so it acts at
  // once.
  magn = 0.1 * size * std::pow(1 + AmplitudeTrack->Position() / 100.0, 8);
  // The phase step to the next frame: at the middle 0.1 pi, or 20 frames a period; at 100 it is
  // 0.4 pi, or 5 frames; at -100 the form stands still.
  deltaom = 0.1 * M_PI * std::pow(1 + SpeedTrack->Position() / 100.0, 2);

  std::vector<std::vector<double>> backup;
  ForEachTreeSubsystem(*t, [&](int, sim::TSimSubsystem& ss) {
    // One vector per subsystem in visiting order, so subsystem s is found at index s - 1 below.
    std::vector<double>& b = backup.emplace_back(size_t(NVel(ss)) + 1, 0.0);
    for (int j = 1; j <= NVel(ss); ++j) b[size_t(j)] = ss.xss[1][j];
  });
  // The positions come back after the frame, also after an exception.
  struct TRestore {
    sim::TTreeInfo& t;
    const std::vector<std::vector<double>>& b;
    ~TRestore() {
      ForEachTreeSubsystem(t, [this](int s, sim::TSimSubsystem& ss) {
        for (int j = 1; j <= NVel(ss); ++j) ss.xss[1][j] = b[size_t(s - 1)][size_t(j)];
      });
    }
  } restore{*t, backup};
  const numerics::VectRPtr vm = ReEVec[m], va = ReEVec[a];
  // Counts through all subsystems without starting again, because the eigenvector lists the
  // independent coordinates of the whole tree one after another.
  int c = 0;
  ForEachTreeSubsystem(*t, [&](int s, sim::TSimSubsystem& ss) {
    t->PredictorMode = false;
    const std::vector<double>& b = backup[size_t(s - 1)];
    for (int j = 1; j <= NCoord(ss) && ss.IndxG; ++j) {
      // The count rises just for coordinates marked 1, since the first test cuts the condition
      // short for the others. Marks 1, 0, 1 and then 1 in the next subsystem use components 1, 2
      // and 3.
      if (ss.IndxG[j] != 1 || ++c > ReEVec.Size()) continue;
      // For roots this is the real part of (vm + i va) * exp(i Phi), without growth or decay. For
      // frequencies a sine is used, so phase 0 shows the model at rest.
      const double d = NonCnsrvFrcOn ? vm[c] * std::cos(Phi) - va[c] * std::sin(Phi) : vm[c] * std::sin(Phi);
      ss.xss[1][j] = b[size_t(j)] + d * magn * SmallDisplacement;
    }
    ss.Refresh();
  });
  // The small displacement made to satisfy the constraints, then scaled.
  RecomputeTree(*t, 1);
  sim::CorrectTreeConstraints(1, true);
  ForEachTreeSubsystem(*t, [&](int s, sim::TSimSubsystem& ss) {
    const std::vector<double>& b = backup[size_t(s - 1)];
    // Covers the dependent coordinates too: if 2e-6 was added to one coordinate and the correction
    // moved another by 1e-6, they end up 0.2 and 0.1 from the saved positions.
    for (int j = 1; j <= NVel(ss); ++j) ss.xss[1][j] = b[size_t(j)] + (ss.xss[1][j] - b[size_t(j)]) / SmallDisplacement;
  });
  // Computed again for the enlarged positions, which are what gets drawn; they are not corrected a
  // second time.
  RecomputeTree(*t, 1);
  ForEachTreeSubsystem(*t, [](int, sim::TSimSubsystem& ss) { ss.Refresh(); });

  ForEachCopyWindow([](views::TCopyAnimationWindow& w) { w.CopyEveryStep = true; });
  AnimationStepEnd();
  // The windows are painted before the guard restores the positions. Each frame thus starts from
  // the same state and displacements do not add up.
  simshell::RepaintAnimationWindows();
  ForEachCopyWindow([](views::TCopyAnimationWindow& w) {
    w.CopyAFile();
    w.CopyEveryStep = false;
  });
}

void TFrequencyFrm::Animate() {
  // A key pressed in the windows during the animation waits for its look
  // before the next frame, which stops the animation.
  platform::THeldInputScope keys;
  // From here until the guard ends, the loop is on the stack. DoClose and StartButtonClick depend
  // on this flag, so it is set back after an exception too.
  AnimStopped = false;
  struct TEnd {
    TFrequencyFrm& f;
    ~TEnd() { f.AnimStopped = true; }
  } end{*this};
  double phi = 0;
  // The key is looked for before the messages are processed, so that no handler takes it away
  // first.
  while (AnimPhase && !(KeyWaiting && KeyWaiting())) {
    platform::ProcessMessages();
    // Handlers run by the line above may have stopped the animation or asked for closing, so this
    // is tested again before another frame is drawn.
    if (!AnimPhase || NeedClose) break;
    ShowFrame(phi);
    // The step comes from the frame just drawn, as ShowFrame sets deltaom from the speed slider.
    phi += deltaom;
  }
  ForEachCopyWindow([](views::TCopyAnimationWindow& w) { w.SaveAnimation(); });
  // The positions are the saved ones again, but the computed quantities still belong to the last
  // frame; this and the repaint bring the model back to rest on the screen.
  for (int i = 1; i <= sim::TreeCount; ++i)
    if (sim::TTreeInfo* t = sim::GetTreeInfo(i)) RecomputeTree(*t, i);
  if (sim::TTreeInfo* t = sim::GetTreeInfo(1))
    ForEachTreeSubsystem(*t, [](int, sim::TSimSubsystem& ss) { ss.Refresh(); });
  AnimationStepEnd();
  simshell::RepaintAnimationWindows();
}

// ---------------------------------------------------------------- layout

void TFrequencyFrm::FormResize() {
  if (StandardWidth == 0) return;
  // The width is held fixed, while the height may grow but not fall below its first value. A
  // resize event caused by these calls finds the sizes in order and changes nothing more.
  if (Width() != StandardWidth) SetWidth(StandardWidth);
  if (Height() < StandardHeight) SetHeight(StandardHeight);
}

void TFrequencyFrm::Panel2Resize() {
  // The number column takes 30 pixels and the value columns share the rest, each less 2: a panel
  // 260 wide gives (260 - 30) / 2 - 2 = 113. A very narrow panel gives 0 instead of a negative
  // width.
  const int w = std::max((Panel2->Width() - 30) / 2 - 2, 0);
  FreqGrid->SetColWidths(0, 30);
  FreqGrid->SetColWidths(1, w);
  FreqGrid->SetColWidths(2, w);
}

}  // namespace zq::linan
