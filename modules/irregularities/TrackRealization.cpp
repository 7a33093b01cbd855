/*
 * Turns a spectral density into a sampled profile by summing harmonics with random phases, and
 * reads single points back from such a profile. ComputeFromSpectrum picks the curve, class, type
 * and frequency convention from the settings, then GenerateRealization tabulates the standard
 * densities and hands over to the band method or the curve method. Both methods first build a
 * THarmonics and then evaluate it over the abscissae in blocks. The samples reach the realization
 * at the very end, so a refused run leaves its old profile in place. Seeds and the band width
 * convention come from two globals, PhaseSeedSource and DivideBy2Pi.
 */
#include "modules/irregularities/TrackRealization.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/WaitForm.h"
#include "expr/Interpreter.h"
#include "modules/irregularities/TrackGenerator.h"
#include "platform/rtl/Numbers.h"

namespace zq::modules::irregularities {

namespace {
constexpr double TwoPi = 2 * 3.14159265358979323846;

// Works in blocks of 256 so that progress can move during a long sum. Each block advances by its
// fraction n/M, so the blocks together add up to Share. A zero or negative M leaves Samples empty.
void FillSamples(const THarmonics& H, int M, double Start, double Step, TSingleArray& Samples,
                 TSynthesisProgress* Progress, double Share) {
  Samples.assign(size_t(std::max(M, 0)), 0.0f);
  constexpr int Row = 256;
  for (int j = 0; j < M; j += Row) {
    const int n = std::min(Row, M - j);
    H.SumRow(Start, Step, j, n, Samples.data() + j);
    if (Progress) Progress->Advance(Share * n / M);
  }
}
}  // namespace

// The negated comparison also catches NaN, which fails every ordering test, so 0/0 gives 0 as
// well.
int RoundHalfEven(double v) {
  // Beyond the int range (a zero step, say) the count is 0.
  if (!(std::fabs(v) < 2e9)) return 0;
  // Relies on the default rounding mode of the floating-point environment: 2.5 gives 2 and 3.5
  // gives 4.
  return int(std::nearbyint(v));
}

// ---- TTrackRealization

void TTrackRealization::Assign(const TTrackRealization& Source) {
  if (&Source == this) return;
  AssignParameters(Source);
  Track = Source.Track;
}

void TTrackRealization::AssignParameters(const TTrackRealization& Source) {
  Start = Source.Start;
  Finish = Source.Finish;
  Step = Source.Step;
  Multiplier = Source.Multiplier;
}

float TTrackRealization::GetPoint(double x) const {
  if (x > Finish || Step == 0) return 0;
  // With Start 0 and Step 0.1, x = 0.26 gives 2.6 and so sample 3. An x less than half a step
  // before Start still rounds to sample 0. The index stays a double until the range test has
  // passed, because converting a negative or huge value to size_t would not give a usable index.
  const double i = std::nearbyint((x - Start) / Step);
  if (i < 0 || i >= double(Track.size())) return 0;
  return Track[size_t(i)];
}

TVehicleTypeIrr TTrackRealization::VehicleType() const { return ParentForm ? ParentForm->VehicleType : vtiNone; }

// ---- random phases

TSeedSource PhaseSeedSource;
// GenerateRealization passes the current value down as an argument; the synthesis functions below
// it do not read the global themselves.
bool DivideBy2Pi = true;

uint32_t NextPhaseSeed() {
  if (PhaseSeedSource) return PhaseSeedSource();
  // The narrowing keeps the low, fastest changing bits of the count, so runs started at different
  // moments normally get different phases.
  return uint32_t(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// ---- harmonics

double THarmonics::Sum(double x) const {
  // c and s hold the cosine and sine of the current harmonic's angle, starting at W0·x; cd and sd
  // are the fixed rotation by DW·x that leads to the next harmonic.
  double c = std::cos(W0 * x), s = std::sin(W0 * x);
  const double cd = std::cos(DW * x), sd = std::sin(DW * x);
  double sum = 0;
  const size_t n = C.size();
  for (size_t k = 0; k < n; ++k) {
    sum += C[k] * c - D[k] * s;
    // The new cosine waits in c1 because the sine update on the next line still needs the old one.
    const double c1 = c * cd - s * sd;
    s = s * cd + c * sd;
    c = c1;
  }
  return sum;
}

// Takes four abscissae at a time, with the harmonics in the outer loop and the lanes in the inner
// one. For 5001 samples the last block from FillSamples has 137 abscissae: 34 groups of four, and
// one left over for Sum.
void THarmonics::SumRow(double Start, double Step, int First, int Count, float* Out) const {
  constexpr int Lanes = 4;
  const size_t n = C.size();
  int j = 0;
  for (; j + Lanes <= Count; j += Lanes) {
    double c[Lanes], s[Lanes], cd[Lanes], sd[Lanes], sum[Lanes];
    for (int l = 0; l < Lanes; ++l) {
      // Computed from the overall sample index, not by adding Step repeatedly, so rounding does
      // not build up along the profile and the block boundaries do not shift any abscissa.
      const double x = Start + (First + j + l) * Step;
      c[l] = std::cos(W0 * x);
      s[l] = std::sin(W0 * x);
      cd[l] = std::cos(DW * x);
      sd[l] = std::sin(DW * x);
      sum[l] = 0;
    }
    for (size_t k = 0; k < n; ++k) {
      const double ck = C[k], dk = D[k];
      for (int l = 0; l < Lanes; ++l) {
        sum[l] += ck * c[l] - dk * s[l];
        const double c1 = c[l] * cd[l] - s[l] * sd[l];
        s[l] = s[l] * cd[l] + c[l] * sd[l];
        c[l] = c1;
      }
    }
    for (int l = 0; l < Lanes; ++l) Out[j + l] = float(sum[l]);
  }
  for (; j < Count; ++j) Out[j] = float(Sum(Start + (First + j) * Step));
}

// Each angle is computed afresh, so no rounding error carries over from one harmonic to the next,
// at the cost of two trigonometric calls per term.
double THarmonics::SumDirect(double x) const {
  double sum = 0;
  for (size_t k = 0; k < C.size(); ++k) {
    const double w = W0 + double(k) * DW;
    sum += C[k] * std::cos(w * x) - D[k] * std::sin(w * x);
  }
  return sum;
}

double THarmonics::Variance() const {
  double v = 0;
  for (double a : A) v += a * a / 2;
  return v;
}

// Ctx is taken by value, so setting its limits here leaves the caller's context alone. With N
// below 2 the vectors stay empty, which the caller tests through C.empty().
THarmonics FRAHarmonics(TDensityContext Ctx, double WMax, double WMin, int N, TPhaseRandom& Random,
                        bool ADivideBy2Pi) {
  THarmonics H;
  if (N < 2) return H;
  Ctx.WMin = WMin;
  Ctx.WMax = WMax;
  H.W0 = WMin;
  // N harmonics span N - 1 intervals, so k = 0 falls on WMin and k = N - 1 on WMax.
  H.DW = (WMax - WMin) / (N - 1);
  const double width = ADivideBy2Pi ? H.DW / TwoPi : H.DW;
  H.A.resize(size_t(N));
  H.C.resize(size_t(N));
  H.D.resize(size_t(N));
  for (int k = 0; k < N; ++k) {
    const double phi = TwoPi * Random.Next();
    const double wk = H.W0 + k * H.DW;
    // A negative band power counts as 0, since the square root would otherwise give NaN and spoil
    // every sample. A power of 0.5 gives amplitude 1.
    const double a = std::sqrt(2 * std::max(0.0, FRABandPower(Ctx, wk, width)));
    H.A[size_t(k)] = a;
    H.C[size_t(k)] = a * std::cos(phi);
    H.D[size_t(k)] = a * std::sin(phi);
  }
  return H;
}

THarmonics CurveHarmonics(curves::TCustomContinuum& Curve, int N, bool Circular, TPhaseRandom& Random,
                          bool ADivideBy2Pi) {
  THarmonics H;
  if (N < 2 || Curve.Count() < 2) return H;
  // The first and last nodes are taken as the ends of the frequency band, so the nodes must be in
  // order of X.
  const double xf = Curve.GetItem(0)->X(), xl = Curve.GetItem(Curve.Count() - 1)->X();
  if (Circular) {
    H.DW = (xl - xf) / (N - 1);
    H.W0 = xf;
  } else {
    // Here the curve's X is in cycles per unit length, while the harmonics need angular frequency.
    // A first node at 0.05 gives W0 = 0.314, and the lookup below divides by 2π to return to 0.05.
    H.DW = TwoPi * (xl - xf) / (N - 1);
    H.W0 = TwoPi * xf;
  }
  const double width = ADivideBy2Pi ? H.DW / TwoPi : H.DW;
  H.A.resize(size_t(N));
  H.C.resize(size_t(N));
  H.D.resize(size_t(N));
  for (int k = 0; k < N; ++k) {
    const double phi = TwoPi * Random.Next();
    const double wk = H.W0 + k * H.DW;
    const double S = Curve.Derivation_dYdX(0, Circular ? wk : wk / TwoPi);
    // The absolute value keeps the root real where the curve dips below zero.
    const double a = std::sqrt(2 * std::fabs(S * width));
    H.A[size_t(k)] = a;
    H.C[size_t(k)] = a * std::cos(phi);
    H.D[size_t(k)] = a * std::sin(phi);
  }
  return H;
}

void SynthesizeFRA(const TDensityContext& Ctx, double WMax, double WMin, int N, double Start, double Finish,
                   double Step, TSingleArray& Samples, TSynthesisProgress* Progress, double ProgressRange,
                   bool ADivideBy2Pi) {
  // The finish point included, as in the curve method: a profile saved to
  // its full length has a real last sample, not 0.
  const int M = RoundHalfEven((Finish - Start) / Step) + 1;
  TPhaseRandom random(NextPhaseSeed());
  const THarmonics H = FRAHarmonics(Ctx, WMax, WMin, N, random, ADivideBy2Pi);
  // Without harmonics the count is forced to 0, so the result is an empty array and not a row of
  // zeros.
  FillSamples(H, H.C.empty() ? 0 : M, Start, Step, Samples, Progress, ProgressRange);
}

void SynthesizeFromCurve(curves::TCustomContinuum& Curve, int N, bool Circular, double Start, double Finish,
                         double Step, TSingleArray& Samples, TSynthesisProgress* Progress, double ProgressRange,
                         bool ADivideBy2Pi) {
  Samples.clear();
  if (Curve.Count() < 2) return;
  const int M = RoundHalfEven((Finish - Start) / Step) + 1;
  TPhaseRandom random(NextPhaseSeed());
  const THarmonics H = CurveHarmonics(Curve, N, Circular, random, ADivideBy2Pi);
  FillSamples(H, H.C.empty() ? 0 : M, Start, Step, Samples, Progress, ProgressRange);
}

bool GenerateRealization(const TSpectrumSettings& Settings, int SpectrumType, int ClassIndex, int TypeIndex,
                         curves::TCustomContinuum& Curve, double Lmin, double Lmax, int N, bool Circular,
                         TTrackRealization& Realization, TSynthesisProgress* Progress, double ProgressRange) {
  // Both methods divide by N - 1.
  if (N < 2) {
    base::ShowProgramMessage(expr::LocalisedText(115103, IntToStr(N)), base::mtError, {base::mbOK});
    return false;
  }
  // Checked before anything is built, so a points spectrum with too few nodes keeps the existing
  // samples.
  if (SpectrumType == scPoints && Curve.Count() < 2) return false;
  TDensityContext ctx;
  ctx.VehicleType = Settings.VehicleType;
  ctx.SpectrumType = SpectrumType;
  ctx.ClassIndex = ClassIndex;
  ctx.TypeIndex = TypeIndex;
  ctx.FRAFactor = Settings.FRAFactor;
  ctx.MagLevA = std::fabs(Settings.MagLevA);
  ctx.MaglevM = std::fabs(Settings.MaglevM);
  bool circular = Circular;
  double share = ProgressRange;
  if (SpectrumType == scFRA || SpectrumType == scERRI) {
    if (!TabulateStandardDensity(ctx, Lmin, Lmax, Curve)) return false;
    // The tabulated standard density is read in angular frequency, whatever convention the caller
    // passed.
    circular = true;
    if (Progress) Progress->Advance(0.1 * ProgressRange);
    // Tabulation has taken a tenth of the range and synthesis gets the rest: of 100, first 10 and
    // then 90.
    share = std::ceil(0.9 * ProgressRange);
  }
  TSingleArray samples;
  // The shortest wavelength gives the highest frequency, so Lmin supplies WMax: 2 m gives 3.14 and
  // 50 m gives 0.126. This branch does not read Curve, although it was tabulated above.
  if (SpectrumType == scFRA && Settings.VehicleType == vtiLoco)
    SynthesizeFRA(ctx, TwoPi / std::fabs(Lmin), TwoPi / std::fabs(Lmax), N, Realization.Start, Realization.Finish,
                  Realization.Step, samples, Progress, share, DivideBy2Pi);
  else
    SynthesizeFromCurve(Curve, N, circular, Realization.Start, Realization.Finish, Realization.Step, samples,
                        Progress, share, DivideBy2Pi);
  // Replaces the samples alone; Start, Finish and Step were inputs and stay as they are.
  Realization.Track = std::move(samples);
  return true;
}

// ---- the wait window

struct TWaitWindowIndicator::TImpl {
  // Null while no window is shown; Close relies on this.
  std::unique_ptr<base::TWaitFormUndefinedTime> Form;
};

TWaitWindowIndicator::TWaitWindowIndicator() : fImpl(new TImpl) {}
TWaitWindowIndicator::~TWaitWindowIndicator() {
  Close();
  delete fImpl;
}

void TWaitWindowIndicator::Show(const std::string& Caption, const std::string& Description) {
  fImpl->Form = std::make_unique<base::TWaitFormUndefinedTime>(Caption, Description);
  fImpl->Form->Show();
}

void TWaitWindowIndicator::Close() {
  // Makes a second Close harmless, as when the destructor follows an explicit call.
  if (!fImpl->Form) return;
  fImpl->Form->Close();
  fImpl->Form.reset();
}

bool ComputeFromSpectrum(const TSpectrumSettings& Settings, curves::TCustomContinuum& SpectrumProfile,
                         curves::TCustomContinuum& SpectrumExprProfile, TTrackRealization& Realization,
                         TWaitIndicator* Wait) {
  curves::TCustomContinuum* curve = &SpectrumProfile;
  bool circular = Settings.CircularFrequency;
  int s = Settings.SpectrumType, c = 0, t = 0;
  const bool monorail = Settings.VehicleType == vtiMonorail;
  if (Settings.SpectrumType == scFRA) {
    if (monorail) {
      // The maglev curve of the level; a file that cannot be read stops here
      // rather than generating from the previous curve.
      if (!ReadMaglevCurve(MaglevCurveFileName(Settings.LibraryFolder, Settings.MaglevLevel), SpectrumProfile))
        return false;
      // The curve has just been read from the file, so the choice is switched to one for which
      // GenerateRealization does no tabulation that would overwrite it.
      s = scFormula;
      circular = true;
    } else {
      // Road and tracked vehicles take the railway class and type too.
      c = Settings.FRAClass;
      t = Settings.FRAType;
    }
  } else if (Settings.SpectrumType == scERRI) {
    if (!monorail) {
      c = Settings.ERRICondition;
      t = Settings.ERRIType;
    }
  } else if (Settings.SpectrumType == scFormula) {
    // A formula brings its own curve and its own frequency flag; a choice matching none of these
    // branches keeps SpectrumProfile and the general flag.
    curve = &SpectrumExprProfile;
    circular = Settings.CircularFrequencyExpr;
  }
  // Closes the wait window on leaving the function, whether generation succeeds, is refused or
  // throws. It is declared before Show, so a failure there is covered too.
  struct TCloser {
    TWaitIndicator* W;
    ~TCloser() {
      if (W) W->Close();
    }
  } closer{Wait};
  if (Wait) Wait->Show(base::LocalisedStrings(915), base::LocalisedStrings(10506));
  return GenerateRealization(Settings, s, c, t, *curve, Settings.Lmin, Settings.Lmax, Settings.NHarmonics, circular,
                             Realization, nullptr, 0);
}

}  // namespace zq::modules::irregularities
