#pragma once
// One sampled irregularity profile (TTrackRealization) and its synthesis from
// a spectral density as a sum of harmonics with random phases: the FRA band
// method (the density integrated over each harmonic's band) and the curve
// method (a tabulated spectrum curve read at each harmonic's frequency).
//
// Amplitudes: a_k = sqrt(2 P_k) with P_k the power of harmonic k's band, so
// the profile's variance is sum a_k²/2. With DivideBy2Pi set (the program's
// default) the band width that enters P_k is Δω/2π: the variance is then
// (1/2π) times the integral of the density over the band of frequencies.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "modules/irregularities/IrregularitySpectra.h"

namespace zq::modules::irregularities {

using TSingleArray = std::vector<float>;

class TTrackGenerator;

class TTrackRealization {
 public:
  // Start 0, Finish 500, Step 0.1, no samples, Multiplier 1, Visible.
  explicit TTrackRealization(const TTrackGenerator* AParent = nullptr) : ParentForm(AParent) {}

  TSingleArray Track;  // sample i at Start + i·Step (metres)
  double Start = 0;
  double Finish = 500;  // the profile is zero beyond it
  double Step = 0.1;
  float Multiplier = 1.0f;  // applied when summed into or saved from the resultant list
  bool Visible = true;      // takes part in the resultant sum
  const TTrackGenerator* ParentForm = nullptr;  // its vehicle kind chooses the file format

  // Start, Finish, Step, the samples and Multiplier; Visible and ParentForm
  // stay.
  void Assign(const TTrackRealization& Source);
  // Start, Finish, Step and Multiplier only.
  void AssignParameters(const TTrackRealization& Source);
  // Sample Round((x - Start)/Step) (halves to even); 0 before the first
  // sample, past the last and beyond Finish.
  float GetPoint(double x) const;
  // The owner's vehicle kind (vtiNone without an owner).
  TVehicleTypeIrr VehicleType() const;
  // Writes the raw samples as the owner's vehicle kind asks (binary ".way"
  // for vtiLoco, else two-column text); see IrregularityFiles.h.
  bool SaveToFile(const std::string& FileName) const;
};

// Delphi's Round: to nearest, halves to even.
int RoundHalfEven(double v);

// ---- random phases

// Gives the 32-bit seed of each synthesis. Empty: the low 32 bits of the
// steady clock's nanosecond count. Tests install a fixed sequence.
using TSeedSource = std::function<uint32_t()>;
extern TSeedSource PhaseSeedSource;
uint32_t NextPhaseSeed();

// The phase generator: seed <- seed·134775813 + 1 (mod 2^32); each draw is
// seed/2^32 in [0, 1).
class TPhaseRandom {
 public:
  explicit TPhaseRandom(uint32_t Seed) : fSeed(Seed) {}
  double Next() {
    fSeed = fSeed * 134775813u + 1u;
    return fSeed / 4294967296.0;
  }
  uint32_t Seed() const { return fSeed; }

 private:
  uint32_t fSeed;
};

// The program-wide "divide by 2π" switch of the band widths (true at start).
extern bool DivideBy2Pi;

// Progress of a long synthesis: Advance adds a share of the range given.
class TSynthesisProgress {
 public:
  virtual ~TSynthesisProgress() = default;
  virtual void Advance(double Amount) = 0;
};

// The harmonics of one synthesis: a_k cos(ω_k x + φ_k) with
// ω_k = W0 + k·DW, kept as C_k = a_k cos φ_k and D_k = a_k sin φ_k.
struct THarmonics {
  double W0 = 0, DW = 0;
  std::vector<double> A, C, D;
  // Σ_k (C_k cos ω_k x − D_k sin ω_k x) by the rotation recurrence: four
  // trigonometric evaluations per abscissa.
  double Sum(double x) const;
  // Sum at the Count abscissae Start + j·Step, j = First, First + 1 ...,
  // into Out, the same values as Sum; several abscissae run side by side so
  // that their recurrences overlap.
  void SumRow(double Start, double Step, int First, int Count, float* Out) const;
  // The same sum with cos and sin evaluated per term (the reference).
  double SumDirect(double x) const;
  // Σ a_k²/2: the variance of the profile.
  double Variance() const;
};

// The harmonics of the FRA band method on [WMin, WMax] (Ctx gives the class,
// type and factor; its WMin and WMax are set); N >= 2.
THarmonics FRAHarmonics(TDensityContext Ctx, double WMax, double WMin, int N, TPhaseRandom& Random,
                        bool ADivideBy2Pi);
// The harmonics of the curve method; empty with fewer than two nodes.
THarmonics CurveHarmonics(curves::TCustomContinuum& Curve, int N, bool Circular, TPhaseRandom& Random,
                          bool ADivideBy2Pi);

// Round((Finish-Start)/Step) + 1 samples (the finish point included) by the
// FRA band method, reseeded from the seed source. N >= 2.
void SynthesizeFRA(const TDensityContext& Ctx, double WMax, double WMin, int N, double Start, double Finish,
                   double Step, TSingleArray& Samples, TSynthesisProgress* Progress, double ProgressRange,
                   bool ADivideBy2Pi);
// Round((Finish-Start)/Step) + 1 samples by the curve method (none with fewer
// than two nodes), reseeded from the seed source. N >= 2.
void SynthesizeFromCurve(curves::TCustomContinuum& Curve, int N, bool Circular, double Start, double Finish,
                         double Step, TSingleArray& Samples, TSynthesisProgress* Progress, double ProgressRange,
                         bool ADivideBy2Pi);

// Fills Realization from the spectrum choice (Settings gives the vehicle
// kind, FRAFactor and the maglev law): standard densities are
// tabulated into Curve first (nothing changes when the limits are refused);
// vtiLoco with FRA uses the band method, everything else the curve method.
// With fewer than 2 harmonics it shows message 115103 and changes nothing.
// False when nothing changed.
bool GenerateRealization(const TSpectrumSettings& Settings, int SpectrumType, int ClassIndex, int TypeIndex,
                         curves::TCustomContinuum& Curve, double Lmin, double Lmax, int N, bool Circular,
                         TTrackRealization& Realization, TSynthesisProgress* Progress = nullptr,
                         double ProgressRange = 0);

// The wait window of a synthesis.
class TWaitIndicator {
 public:
  virtual ~TWaitIndicator() = default;
  virtual void Show(const std::string& Caption, const std::string& Description) = 0;
  virtual void Close() = 0;
};
// The program's wait window (texts 915 and 10506).
class TWaitWindowIndicator : public TWaitIndicator {
 public:
  TWaitWindowIndicator();
  ~TWaitWindowIndicator() override;
  void Show(const std::string& Caption, const std::string& Description) override;
  void Close() override;

 private:
  struct TImpl;
  TImpl* fImpl = nullptr;
};

// The spectrum page's driver: chooses curve, class, type and frequency
// convention from Settings and the vehicle kind and generates Realization
// (the spectrum page's realization). SpectrumProfile receives the tabulated
// standard density or, for a monorail with choice 0, the maglev curve of the
// level; SpectrumExprProfile is the formula curve. Wait, when given, is shown
// around the generation. False when nothing changed (a maglev file that
// cannot be read gives message 39 and no generation).
bool ComputeFromSpectrum(const TSpectrumSettings& Settings, curves::TCustomContinuum& SpectrumProfile,
                         curves::TCustomContinuum& SpectrumExprProfile, TTrackRealization& Realization,
                         TWaitIndicator* Wait);

}  // namespace zq::modules::irregularities
