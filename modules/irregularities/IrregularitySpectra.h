#pragma once
// Spectral densities of track and road irregularities: the six FRA track
// classes, the ERRI good and bad track, the maglev power law A/w^m, the band
// integrals of the FRA densities, the tabulation of a density into a spectrum
// curve on a logarithmic grid, the spectrum curve of a user formula of "w",
// and the maglev spectrum curves of the library.
//
// Frequencies are circular spatial frequencies in rad/m; densities are
// one-sided, in m² per rad/m. A spectrum curve is a continuum of straight
// segments whose node X is the frequency and node Y the density.
//
// Nothing here reads window fields: every density takes the generator's
// settings as a record.

#include <string>

#include "curves/Continuum.h"

namespace zq::modules::irregularities {

// The generator's vehicle kind; it chooses the spectra offered, the file
// formats and the library folders.
enum TVehicleTypeIrr : int { vtiLoco = 0, vtiCar = 1, vtiMonorail = 2, vtiTrackedVehicle = 3, vtiNone = 4 };

// FRA classes 1 to 6 (index 0 to 5): A in cm²·rad/m, frequencies in rad/m.
inline constexpr double FRA_Av[6] = {1.2107, 1.0181, 0.6816, 0.5376, 0.2095, 0.0339};
inline constexpr double FRA_Aa[6] = {3.3634, 1.2107, 0.4128, 0.3027, 0.0762, 0.0339};
inline constexpr double FRA_Ws[6] = {0.6046, 0.9308, 0.852, 1.1312, 0.8209, 0.438};
inline constexpr double FRA_Wc[6] = {0.8245, 0.8245, 0.8245, 0.8245, 0.8245, 0.8245};

// ERRI track: index 0 bad, 1 good.
inline constexpr double ERRI_Wc = 0.8246;
inline constexpr double ERRI_Wr = 0.0206;
inline constexpr double ERRI_Ws = 0.438;
inline constexpr double ERRI_b = 0.75;
inline constexpr double ERRI_Av[2] = {1.08e-6, 4.032e-7};
inline constexpr double ERRI_Aa[2] = {6.125e-7, 2.119e-7};

inline constexpr double DefaultWMax = 2 * 3.14159265358979323846;
inline constexpr double DefaultWMin = 2 * 3.14159265358979323846 / 300;

// Nodes of a tabulated density: 1001, from w_min to w_max.
inline constexpr int SpectrumTableIntervals = 1000;

// Spectrum choices of the spectrum page.
enum TSpectrumChoice : int { scFRA = 0, scERRI = 1, scPoints = 2, scFormula = 3 };

// The generator's spectrum settings as the window holds them.
struct TSpectrumSettings {
  TVehicleTypeIrr VehicleType = vtiLoco;
  int SpectrumType = scFRA;   // spectrum choice s
  int FRAClass = 2;           // class radio index 0..5 (class 1..6)
  int FRAType = 0;            // "Z+", "Z-", "Y+", "Y-"
  int ERRICondition = 1;      // 0 bad ("Плохой"), 1 good ("Хороший")
  int ERRIType = 0;           // "Z+", "Z-", "Y"
  int MaglevLevel = 0;        // 0 levitation, 1 guidance
  double Lmin = 1, Lmax = 300;  // wavelength limits, metres
  int NHarmonics = 3000;
  bool CircularFrequency = true;      // the points curve's X is w (else 1/L)
  bool CircularFrequencyExpr = true;  // the formula's w is circular (else 1/L)
  double FRAFactor = 1.0;
  double MagLevA = 1.5e-6;
  double MaglevM = 2;
  // Where the maglev curves are read from; empty: the program's library
  // folder.
  std::string LibraryFolder;
};

// The density of one generation: what the enclosing generator call fixes.
struct TDensityContext {
  TVehicleTypeIrr VehicleType = vtiLoco;
  int SpectrumType = scFRA;
  int ClassIndex = 0;
  int TypeIndex = 0;
  double WMin = DefaultWMin, WMax = DefaultWMax;
  double FRAFactor = 1.0;
  double MagLevA = 1.5e-6, MaglevM = 2;
};

// The standard density at w > 0 (FRA, ERRI or the maglev law A/w^m).
double StandardSpectralDensity(const TDensityContext& Ctx, double w);
// Antiderivative of A·Wc²/(w²(w²+Wc²)); 1e21 for w <= 0.
double FRASumIntegral(double A, double Wc, double w);
// Antiderivative of 4·A·Wc²/((w²+Wc²)(w²+Ws²)).
double FRADiffIntegral(double A, double Wc, double Ws, double w);
// The FRA density integrated over [wk - width/2, wk + width/2] cut to
// [WMin, WMax].
double FRABandPower(const TDensityContext& Ctx, double wk, double width);

// Tabulates the standard density of Ctx into Curve on 1001 logarithmic nodes
// from 2π/|Lmax| to 2π/|Lmin| (Ctx's WMin and WMax are set to them). False,
// with nothing changed, when |Lmin| < 0.01 or |Lmin| > |Lmax|.
bool TabulateStandardDensity(TDensityContext& Ctx, double Lmin, double Lmax, curves::TCustomContinuum& Curve);

// The outcome of a formula density.
enum TSpectrumExprResult : int {
  serDone = 0,          // 1001 nodes tabulated
  serLimitsRejected,    // limits out of order or too short: nothing changed, no message
  serBadLimits,         // a limit text is no number: message 286
  serFormulaError,      // the interpreter's message; the curve emptied
  serNegativeDensity    // message 115100; the curve emptied
};
// Tabulates the formula Text of "w" into Curve on the logarithmic grid from
// c/|Lmax| to c/|Lmin| (c = 2π when Circular, else 1); shows the messages
// named above.
TSpectrumExprResult ComputeSpectrumFromExpression(const std::string& Text, const std::string& LminText,
                                                  const std::string& LmaxText, bool Circular,
                                                  curves::TCustomContinuum& Curve);

// The frequency limits that the formula page shows beside "Wmin:" and
// "Wmax:": c/Lmax and c/Lmin with 5 significant digits, a blank and the unit
// (text 115102 circular, 115101 otherwise); a limit text that is no number
// counts as 0.001.
void SpectrumExprLimits(const std::string& LminText, const std::string& LmaxText, bool Circular, std::string& WMinText,
                        std::string& WMaxText);

// The maglev curve file of a level (0 levitation, 1 guidance) below Folder
// (empty: the program's library folder).
std::string MaglevCurveFileName(const std::string& Folder, int Level);
// Reads a maglev curve file into Curve and rescales every node to
// (X·2π, Y·1e-6). A file that cannot be read gives message 39 with its name
// and false, Curve unchanged.
bool ReadMaglevCurve(const std::string& FileName, curves::TCustomContinuum& Curve);

// The example formulas of the spectrum formula box: caption and formula.
struct TSpectrumFormula {
  const char* Caption;
  const char* Formula;
};
extern const TSpectrumFormula StandardSpectraFormulas[7];

}  // namespace zq::modules::irregularities
