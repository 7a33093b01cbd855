/*
 * Turns the stored results of a parameter sweep into curves, table text and a moving marker. The
 * free functions at the top work on plain arrays and build curve data, check the typed frequency
 * numbers and format or sort values. The form's methods pass those curves to a graph window, and
 * the marker is then redrawn from the same root rows the locus came from. The window pointer, the
 * marker pointer and the animation flag are shared between button handlers and window callbacks,
 * which can run inside the playback loop while it pumps messages.
 */
#include "linan/ui/RootLocus.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <set>
#include <thread>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "linan/LASolver.h"
#include "linan/ui/RootForm.h"
#include "model/elements/Identifiers.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "results/IndexList.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::linan {

// Each line joins the origin to a root of undamped frequency b Hz and damping ratio zeta. The
// abscissa carries the factor 2*pi because real parts are in rad/s while the ordinate is in Hz. A
// step of 25 gives the ratios 0.25, 0.5 and 0.75; the next, 100, is past the 99.5 limit.
std::vector<TRootLocusCurve> DampingRatioLines(double b, double BetaStep) {
  std::vector<TRootLocusCurve> lines;
  // A step of zero or less never reaches the end of the loop; one above
  // 99.5 gives no ratio below 0.995.
  if (!(BetaStep > 0 && BetaStep <= 99.5) || !(b > 0)) return lines;
  constexpr int Segments = 50;
  // The small tolerance keeps a last multiple that rounding has pushed just above 99.5.
  for (int k = 1; k * BetaStep <= 99.5 * (1 + 1e-12); ++k) {
    const double zeta = k * BetaStep / 100;
    TRootLocusCurve c;
    c.Caption = "Beta=" + std::to_string(std::lround(100 * zeta)) + "%";
    c.Color = ui::clBlue;
    c.MarkerIndex = 0;
    c.Visible = false;
    const double s = std::sqrt(std::max(0.0, 1 - zeta * zeta));
    for (int j = 0; j <= Segments; ++j) {
      const double t = double(j) / Segments;
      c.X.push_back(-2 * M_PI * b * zeta * t);
      c.Y.push_back(b * s * t);
    }
    lines.push_back(std::move(c));
  }
  return lines;
}

// Points are stored root by root, each root running through the whole sweep. The first row sets
// the number of roots, so later rows must be at least as long.
TRootLocusCurve RootLocusPoints(const TRootRows& Re, const TRootRows& Im, int Points, bool BetaType,
                                double& Largest) {
  TRootLocusCurve c;
  c.Color = ui::clBlack;
  c.MarkerIndex = 1;
  Largest = 0;
  Points = std::min<int>(Points, int(std::min(Re.size(), Im.size())));
  const size_t roots = Points > 0 ? Re[0].size() : 0;
  for (size_t r = 0; r < roots; ++r)
    for (int j = 0; j < Points; ++j) {
      const double re = Re[size_t(j)][r], im = Im[size_t(j)][r];
      if (!BetaType) {
        c.X.push_back(re);
        c.Y.push_back(im);
        continue;
      }
      // The frequency view keeps the upper half plane, so a conjugate pair gives one point.
      if (im < 0) continue;
      const double f = im / (2 * M_PI);
      // Real roots are drawn but left out of Largest, so it stays 0 when nothing oscillates and
      // the caller then adds no damping lines.
      if (im > 0) Largest = std::max(Largest, re * re + f * f);
      c.X.push_back(re);
      c.Y.push_back(f);
    }
  return c;
}

// Returns 0 or the number of the message to show. One number outside 1..MaxNumber rejects the
// whole list; repeats are dropped in reading order, so 3, 1, 3 becomes 3, 1.
int ReadFrequencyNumbers(const std::string& Text, int MaxNumber, std::vector<int>& Numbers) {
  Numbers.clear();
  std::vector<int> read;
  int count = 0, code = 0;
  results::ParseIndexList(Text, read, MaxFrequencyNumbers, count, code);
  if (code == 2) return 82;
  if (code != 0) return 81;
  std::set<int> seen;
  for (int i = 0; i < count; ++i) {
    const int k = read[size_t(i)];
    if (k < 1 || k > MaxNumber) {
      Numbers.clear();
      return 81;
    }
    if (seen.insert(k).second) Numbers.push_back(k);
  }
  return 0;
}

// With Re = -3 and Im = 4, view 0 gives 0.63662 Hz and a damping ratio of 60.00%, any other view
// "-3±4i". The minus sign makes the ratio positive for a decaying root.
std::string RootTableCell(double Re, double Im, int View) {
  if (Re == 0 && Im == 0) return "0";
  auto general5 = [](double v) { return FloatToStrF(v, ffGeneral, 5, 0); };
  if (View == 0) {
    if (Im == 0) return general5(Re);
    return general5(Im / (2 * M_PI)) + "/" + FloatToStrF(-100 * Re / std::sqrt(Im * Im + Re * Re), ffFixed, 5, 2) +
           "%";
  }
  std::string s = Re != 0 ? general5(Re) : std::string();
  if (Im != 0) s += "±" + general5(Im) + "i";
  return s;
}

void SelectionSortAscending(double* Values, int n) {
  for (int i = 0; i + 1 < n; ++i) {
    int k = i;
    for (int j = i + 1; j < n; ++j)
      if (Values[j] < Values[k]) k = j;
    if (k != i) std::swap(Values[i], Values[k]);
  }
}

}  // namespace zq::linan

// ---------------------------------------------------------------- the root view's drawing

namespace zq::linan {

namespace {

// Message numbers for RStr; the first two are also the codes ReadFrequencyNumbers returns.
enum : int {
  txtBadFrequencyList = 81, txtTooManyFrequencies = 82, txtFrequencyCaption = 85, txtFrequencyCurve = 86,
  txtRootLocus = 89, txtMarker = 90, txtStop = 91, txtAuto = 92, txtEigenvalues = 125, txtIdentifier = 736,
  txtFrequencyAxis = 942, txtFrequencyHz = 2004
};

std::string RStr(int N) { return base::LocalisedStrings(N); }

graphs::TSingleArray Singles(const std::vector<double>& V) { return graphs::TSingleArray(V.begin(), V.end()); }

}  // namespace

graphs::TZQDragDropGraphs* TRootForm::NewGraphWindow(const std::string& Caption) {
  auto* w = new graphs::TZQDragDropGraphs(this);
  w->Hide();
  // Closing clears GrWindow first, so the destroy handler below finds no match and does not repeat
  // the work. That handler covers a window destroyed without being closed.
  w->OnClose = [this, w](TObject*, ui::TCloseAction& Action) {
    Action = ui::caFree;
    GraphWindowClosed(w);
  };
  w->OnDestroyWindow = [this, w](TObject*) {
    if (RootLocusWindowHooks().RemoveWindow) RootLocusWindowHooks().RemoveWindow(w);
    if (w == GrWindow) GraphWindowClosed(w);
  };
  w->SetCaption(Caption);
  w->SetPanelLocked(!(sim::SimulatorOptions && sim::SimulatorOptions->DropDownGraph));
  w->SetAlign(ui::alTop);
  w->SetContainerSize(110);
  if (RootLocusWindowHooks().AddWindow) RootLocusWindowHooks().AddWindow(w);
  w->Show();
  GrWindowKept = false;
  return w;
}

graphs::TCustomGraphVar* TRootForm::AddCurve(graphs::TZQDragDropGraphs& Window, const TRootLocusCurve& Curve,
                                             bool DefaultColors) {
  graphs::TCustomGraphVar* v = Window.CreateGraphVar(Singles(Curve.X), Singles(Curve.Y), Curve.Caption, Curve.Color,
                                                     DefaultColors, false, Curve.MarkerIndex);
  v->SetStatic(true);
  if (!Curve.Visible) v->SetVisible(false);
  return v;
}

void TRootForm::DrawRootLocus() {
  std::vector<int> numbers;
  if (!non_conserv) {
    // The numbers the last sweep kept (a later preparation may change
    // msize before the next sweep).
    const int kept = Frequencies.empty() ? 0 : int(Frequencies[0].size());
    // The numbers later index the columns of Frequencies, so they are limited by the stored row
    // length as well as msize. The check comes before the window is made, so a refused list leaves
    // the current graph untouched.
    const int code = ReadFrequencyNumbers(edListOfFreq->Text(), std::min(msize, kept), numbers);
    if (code == 82) {
      base::ShowProgramMessage(Format(RStr(txtTooManyFrequencies), {std::to_string(MaxFrequencyNumbers)}),
                               base::mtError, {base::mbOK}, 0, false);
      return;
    }
    if (code != 0) {
      base::ShowProgramMessage(RStr(txtBadFrequencyList), base::mtError, {base::mbOK}, 0, false);
      return;
    }
    Nfreq = int(numbers.size());
  }
  model::TIdentifier* ident = ParLimitsFrm ? ParLimitsFrm->cIdentifier() : nullptr;
  const std::string name = ident ? ident->Name() : std::string();
  std::string caption;
  if (!non_conserv)
    caption = Format(RStr(txtFrequencyCaption), {name});
  else if (ident)
    caption = RStr(txtRootLocus) + " " + name;
  else
    caption = RStr(txtEigenvalues);
  graphs::TZQDragDropGraphs* w = NewGraphWindow(caption);
  GrWindow = w;
  // The old marker belongs to the previous window and must not be moved in this one.
  FAnimGrVar = nullptr;
  if (non_conserv && ident && EVsize > 1) {
    btnAuto->SetEnabled(true);
    btnStepWise->SetEnabled(true);
  }
  CurrentGraphNonCons = non_conserv;
  w->BeginUpdate();
  if (non_conserv) {
    // Kept for Playback, so the marker uses the ordinate of this drawing even if the table view
    // changes later.
    GrBetaType = FBetaType();
    w->SetDimMarkOrdinate(GrBetaType ? RStr(txtFrequencyHz) : std::string("Im"));
    w->SetDimMarkAbscissa("Re");
    double largest = 0;
    TRootLocusCurve roots = RootLocusPoints(ReVal, ImVal, pCount, GrBetaType, largest);
    roots.Caption = RStr(txtRootLocus);
    AddCurve(*w, roots, false);
    if (GrBetaType && largest > 0 && !GrWindowKept) {
      const double step = fLASolver ? fLASolver->LAParameterData->BetaStep() : 0;
      for (const TRootLocusCurve& line : DampingRatioLines(std::sqrt(largest), step)) AddCurve(*w, line, false);
    }
  } else {
    w->SetDimMarkOrdinate(RStr(txtFrequencyAxis));
    w->SetDimMarkAbscissa(RStr(txtIdentifier));
    for (int k : numbers) {
      TRootLocusCurve c;
      c.Caption = RStr(txtFrequencyCurve) + " : " + std::to_string(k);
      for (int j = 1; j <= pCount && j <= int(Frequencies.size()); ++j) {
        c.X.push_back(StartValue + (j - 1) * dp);
        c.Y.push_back(Frequencies[size_t(j - 1)][size_t(k - 1)] / (2 * M_PI));
      }
      AddCurve(*w, c, true);
    }
  }
  w->Refresh();
  w->SetFullView(false);
  w->EndUpDate();
}

// ---------------------------------------------------------------- the marker

void TRootForm::SetAnimGrVar(graphs::TCustomGraphVar* Value) {
  if (!Value && FAnimGrVar && GrWindow) {
    graphs::TCustomGraphVar* v = FAnimGrVar;
    // Cleared before the delete so that the field does not point to a destroyed marker.
    FAnimGrVar = nullptr;
    delete v;  // leaves the window
    GrWindow->RefreshCanvasOnly(false);
    return;
  }
  FAnimGrVar = Value;
}

// Makes one marker point per root, all at the origin until Playback places them.
void TRootForm::MakeMarker() {
  if (!GrWindow) return;
  TRootLocusCurve c;
  c.Caption = Format(RStr(txtMarker), {std::string()});
  c.X.assign(size_t(std::max(EVsize, 0)), 0.0);
  c.Y.assign(size_t(std::max(EVsize, 0)), 0.0);
  c.Color = ui::clRed;
  c.MarkerIndex = 1;
  graphs::TCustomGraphVar* v = AddCurve(*GrWindow, c, false);
  v->SetMarkerIndex(3);
  FAnimGrVar = v;
  GrWindow->SetBottomSelected();
}

int TRootForm::Playback(int Position, int Step, bool SingleStep) {
  const int points = std::max(pCount, 1);
  int k = Position;
  while (!(KeyPressWaiting && KeyPressWaiting()) && AnimationPhase) {
    platform::ProcessMessages();
    k += Step;
    // Wraps past the end: with 10 points, 9 plus a step of 3 gives 12, which becomes 2.
    if (k > points) k = ((k - 1) % points) + 1;
    // Tested after the messages are processed, since the user may have closed the window there,
    // which clears both pointers.
    if (!GrWindow || !FAnimGrVar) break;
    const std::vector<double>& re = ReVal[size_t(k - 1)];
    const std::vector<double>& im = ImVal[size_t(k - 1)];
    graphs::TSingleArray x(re.size()), y(re.size());
    for (size_t r = 0; r < re.size() && r < im.size(); ++r) {
      x[r] = float(re[r]);
      // The absolute value puts both roots of a conjugate pair on the curve's upper half.
      y[r] = float(GrBetaType ? std::fabs(im[r]) / (2 * M_PI) : im[r]);
    }
    FAnimGrVar->XValues = std::move(x);
    FAnimGrVar->YValues = std::move(y);
    if (KeyPressWaiting && KeyPressWaiting()) break;
    FAnimGrVar->SetCaption(Format(RStr(txtMarker), {FloatToStrF(PointValue(k, StartValue), ffGeneral, 6, 0)}));
    GrWindow->RefreshCanvasOnly(false);
    if (SingleStep) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(AnimationRate * 10));
  }
  return k;
}

void TRootForm::btnAutoClick() {
  // A second click arrives while Playback, started by the first, processes messages. Dropping the
  // flag ends that loop, and the first call then removes the marker.
  if (AnimationPhase) {
    AnimationPhase = false;
    btnAuto->SetCaption(RStr(txtAuto));
    return;
  }
  AnimationPhase = true;
  btnAuto->SetCaption(RStr(txtStop));
  // Frees a marker left by single stepping, because MakeMarker overwrites the pointer.
  SetAnimGrVar(nullptr);
  MakeMarker();
  Playback(1, 1, false);
  SetAnimGrVar(nullptr);
  btnAuto->SetCaption(RStr(txtAuto));
  AnimationPhase = false;
}

void TRootForm::btnStepWiseClick() {
  // Playback's loop does not run without this flag, even for one step.
  AnimationPhase = true;
  if (!FAnimGrVar) MakeMarker();
  const int step = int(std::lround(seManualStep->Value()));
  Playback(iFreq, step, true);
  // iFreq grows unwrapped and Playback folds it: with 10 points and a step of 4 the marker shows
  // 5, 9, 3, 7.
  iFreq += step;
  AnimationPhase = false;
}

// The rate is a delay in units of 10 ms, so the scale is reversed: the far end gives 1, the
// shortest pause.
void TRootForm::TrackBarChange() { AnimationRate = TrackBar->Max() - TrackBar->Position() + 1; }

// Closing an older window leaves the current pointers alone but still stops the animation.
void TRootForm::GraphWindowClosed(ui::TCustomForm* Window) {
  if (Window == GrWindow) {
    FAnimGrVar = nullptr;
    GrWindow = nullptr;
    btnAuto->SetEnabled(false);
    btnStepWise->SetEnabled(false);
  }
  btnAuto->SetCaption(RStr(txtAuto));
  AnimationPhase = false;
}

}  // namespace zq::linan
