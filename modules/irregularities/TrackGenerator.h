#pragma once
// The irregularity generator's state without its window: the vehicle kind,
// the seven page realizations, the resultant list with its length, the
// curves of the pages and the page operations (formula, points, bump,
// spectrum, left and right rails, the four railway irregularities) and the
// file writers and reader. The window shows this state and hands its radio
// and edit values to the operations as arguments.
//
// Pages: 0 formula, 1 points, 2 file, 3 single bump (20 to 40 m), 4 spectrum,
// 5 track (first or left rail), 6 second or right rail.

#include <memory>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "modules/irregularities/IrregularitySpectra.h"
#include "modules/irregularities/TrackRealization.h"

namespace zq::modules::irregularities {

enum TTrackPage : int { tpFormula = 0, tpPoints = 1, tpFile = 2, tpBump = 3, tpSpectrum = 4, tpTrack = 5, tpTrack2 = 6 };
inline constexpr int TrackPageCount = 7;

// One row of the resultant list: a copy of a page realization (its Visible is
// the row's check box) with the row's caption and selection.
struct TResultComponent {
  std::string Caption;
  bool Selected = false;
  TTrackRealization Realization;
};

// The example formulas of the formula page with the interval they set.
struct TStandardFormula {
  const char* Caption;
  const char* Formula;
  double Start, Finish;
};
extern const TStandardFormula StandardFormulas[3];

class TTrackGenerator {
 public:
  explicit TTrackGenerator(TVehicleTypeIrr AVehicleType = vtiLoco);
  TTrackGenerator(const TTrackGenerator&) = delete;
  TTrackGenerator& operator=(const TTrackGenerator&) = delete;

  TVehicleTypeIrr VehicleType = vtiLoco;
  TTrackRealization Pages[TrackPageCount];
  std::vector<std::unique_ptr<TResultComponent>> ResultProfile;
  double ProfileLength = 500;
  bool AutoCorrectLength = false;  // "Автокоррекция длины"

  curves::TCustomContinuum PointProfile;          // X metres, Y millimetres
  curves::TCustomContinuum SpectrumPlusProfile;   // semi-sum spectrum of the track page
  curves::TCustomContinuum SpectrumMinusProfile;  // semi-difference spectrum
  curves::TCustomContinuum SpectrumProfile;       // the spectrum page's curve
  curves::TCustomContinuum SpectrumExprProfile;   // the formula density

  TSpectrumSettings Settings;  // the spectrum page
  int NHarmonics2 = 3000;      // the track page
  bool CircularFrequency2 = true;
  int OutputRail = 0;  // "Первая / Левая" 0, "Вторая / Правая" 1
  // The spectrum page's result caption (the hidden caption edit).
  std::string SpectrumCaption = "Спектр";

  // The flags the window shows.
  bool AddEnabled = false;  // the "add" button
  int CurrentPage = -1;     // the realization shown in the separate-profile graph
  bool RefreshMode = false;

  // ---- page operations

  // Page Index from a formula of "x" in millimetres (x local: 0 at the first
  // sample): Round((Finish - Start)/Step) samples in metres. An interpreter
  // error shows its message and empties the page (false).
  bool ComputeFromFormula(int Index, const std::string& Text);
  // Example formula Item (-1: none): the formula page's interval and formula;
  // the formula text, empty for none.
  std::string ApplyStandardFormula(int Item);
  // The single bump "0.5*(1-cos(2*pi*x/(L)))" on page 3, L = Finish - Start;
  // L <= 0 gives message 10143 and changes nothing.
  bool BuildSingleBump();
  // Samples PointProfile (millimetres) into page 1, zero outside its nodes.
  void SamplePointProfile();
  // Left = P + D and right = P - D into pages 5 and 6, from two independent
  // syntheses of the semi-sum and semi-difference spectra; nothing without
  // two nodes in each.
  bool ComputeFromPlusMinusSpectrum(TWaitIndicator* Wait = nullptr);
  // Generates the spectrum page (page 4) from Settings.
  bool ComputeSpectrumPage(TWaitIndicator* Wait = nullptr);
  // The formula density of the spectrum page: tabulates Text into
  // SpectrumExprProfile between the limits of the edits; when all nodes are
  // in, SpectrumExpression takes Text and the page is generated again.
  TSpectrumExprResult ApplySpectrumExpression(const std::string& Text, const std::string& LminText,
                                              const std::string& LmaxText, TWaitIndicator* Wait = nullptr);
  std::string SpectrumExpression;

  // The four railway irregularities from the FRA or ERRI spectrum, added to
  // the resultant list unchecked in the order Z_Left, Z_Right, Y_Left,
  // Y_Right. False, with nothing added, for another spectrum choice or when
  // a generation is refused.
  bool BuildZYIrregularities(TWaitIndicator* Wait = nullptr);

  // ---- the resultant list

  // Adds a copy of page Page (on the track pages the rail of OutputRail) with
  // Multiplier as a row; the caption gets "m*" before it when m is not 1.
  TResultComponent& AddToResult(int Page, const std::string& Caption, bool Checked, float Multiplier = 1.0f);
  int SelectedCount() const;
  // Value of the resultant profile at x: the checked rows' GetPoint × their
  // multipliers, summed in single precision.
  float ResultValue(double x) const;

  // ---- files (IrregularityFiles.cpp)

  // The library folder of the vehicle kind.
  std::string KindFolder() const;
  // The resultant profile 0 … ProfileLength at 0.1: binary for vtiLoco,
  // text otherwise. A write failure gives message 47 and keeps the old file.
  bool SaveResultProfile(const std::string& Path) const;
  // The one selected row's profile over the same abscissae.
  bool SaveSelectedRealization(const std::string& Path) const;
  // The row Index's profile over the same abscissae.
  bool SaveComponent(int Index, const std::string& Path) const;
  // The group of the first four rows: a folder named after Path without
  // ".tig" holding four ".way" files, and Path listing their paths.
  bool SaveTIG(const std::string& Path);
  // Reads a ".irr" or ".way" file into the file page (page 2).
  bool LoadProfileFile(const std::string& FileName);

  // What the save command offers: folder, filter and default name by the
  // vehicle kind and the command's tag (1 resultant, 2 page, 3 selected row,
  // 4 group).
  struct TSaveDefaults {
    std::string Folder, Filter, Name;
  };
  TSaveDefaults SaveDefaults(int Tag) const;

  // The save command after its dialog, by its tag: 1 the resultant profile
  // (when the list has rows), 2 the active page's profile (when it has
  // samples), 3 the selected row (when exactly one is selected), 4 the group
  // (when the list holds exactly four rows, else the message "TIG should
  // include 4 irregularities"). False when nothing was written.
  bool RunSaveCommand(int Tag, int ActivePage, const std::string& Path);

  // Writes the realization the save command's tag 2 takes (page Page, on the
  // track pages the rail of OutputRail); false when it has no samples.
  bool SavePageProfile(int Page, const std::string& Path) const;
};

// target[i] += source[i] × Factor for every sample of the target (the
// source's missing samples count as 0).
void AddScaledRealization(TTrackRealization& Target, const TTrackRealization& Source, double Factor);

}  // namespace zq::modules::irregularities
