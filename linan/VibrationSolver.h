#pragma once
// The steady-state response of the linearised model to harmonic
// excitations: for every excitation frequency of its list and every enabled
// excitation, the complex system ((C - w^2 M) + i w D) x = load is solved
// and the response kept as a cosine and a sine vector, the responses of all
// frequencies in a temporary file ("$" in the system's temporary folder)
// from which any frequency is read back. The file goes with the solver or
// with the next analysis. A frequency whose system is singular (an
// undamped resonance hit exactly, a free motion at 0 Hz) is skipped: its
// block holds NaN and one warning names the frequencies skipped.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linan/ExcitationForce.h"
#include "numerics/DyxOArr.h"
#include "platform/rtl/StringList.h"

namespace zq::base {
class TProcessIndicator;
}
namespace zq::numerics {
class TMatrixProfiled;
}
namespace zq::results {
class TVariableList;
}

namespace zq::linan {

class TLASolver;

class TVibrationSolver {
 public:
  // One default excitation, the frequencies "0,10[11]".
  TVibrationSolver();
  // Closes and deletes the result file.
  ~TVibrationSolver();
  TVibrationSolver(const TVibrationSolver&) = delete;
  TVibrationSolver& operator=(const TVibrationSolver&) = delete;

  // ---- record: "flist" and the excitations
  bool ReadParameter(const std::string& Key, const std::string& Value);
  void Save(TStringList& Lines) const;
  // A read keeps the present excitations (otherwise it replaces them).
  bool AppendByRead = false;
  // The excitation file (".exc"): the frequency list, then a "with
  // excitation;" record per excitation, as a model text. A missing file
  // reads as an empty text (the list is emptied unless AppendByRead); true
  // when the read ended without error. Any other top-level key is an error;
  // a failed read leaves the excitations and the frequency list as they were.
  bool SaveToFile(const std::string& Path);
  bool ReadFromFile(const std::string& Path);

  // ---- checks: 1999 no frequency, 2001 no variable value, 2002 no enabled
  // excitation (an error box each); true when all is there.
  bool Verify();
  // The frequency list parsed into excFrequencyArray; false when it holds
  // none.
  bool ParseFrequencies();
  void InitLinearVibrations();
  void SetMatrixSize(int Value);
  int MatrixSize() const { return fMatrixSize; }

  // ---- analysis over every frequency. False (nothing computed, no file)
  // without frequencies or enabled excitations, or without M, C and the
  // active linear-analysis solver. The linearisation mode, the integration
  // method and the model's run state are as they were afterwards.
  bool DoVibrationAnalysis(base::TProcessIndicator* ProcessF);
  // The response of one excitation at the angular frequency Frequency: GC,
  // GS carry the generalized load in and the response out (expanded over
  // every coordinate of a constrained tree). False when the system is
  // singular: GC and GS then hold NaN.
  bool GetSingleExcitation(double Frequency, double Sc, double Ss, bool ForceExcitation, std::vector<double>& GC,
                           std::vector<double>& GS, double& Fc, double& Fs);

  // ---- result file: per frequency, per enabled excitation, ExcVectorC then
  // ExcVectorS (ResponseSize doubles each).
  const std::string& ResultFileName() const { return fResultFileName; }
  void ReadexcResult(int Index);
  // The length of the response vectors: the generalized coordinates, or
  // every coordinate of the tree when it is constrained.
  int ResponseSize() const { return fResponseSize; }
  // The frequencies (Hz) skipped in the last analysis.
  const std::vector<double>& SkippedFrequencies() const { return fSkipped; }

  // ---- frequencies and excitations
  int excFrequencyCount() const { return int(excFrequencyArray.size()); }
  double excFrequency(int Index) const { return excFrequencyArray[size_t(Index)]; }
  double MinExcFrequency() const { return excFrequencyArray.empty() ? 0 : excFrequencyArray.front(); }
  double MaxExcFrequency() const { return excFrequencyArray.empty() ? 0 : excFrequencyArray.back(); }
  int GetNearestFrequencyIndex(double aFreq) const;
  // One item per frequency, times aScale, in the program's general number
  // format.
  std::unique_ptr<TStringList> FrequencyStringList(double aScale) const;
  int MultipleFrequenciesCount() const { return int(MultipleFrequencies.size()); }
  int excEnabledCount() const;
  int excForMultipleFrequencyCount(int Index) const;
  TExcitationForce* ExcitationByFrequency(int Index1, int Index2) const;
  TExcitationForce* ExcitationForce(int Index) const { return ForceList[size_t(Index)].get(); }

  // ---- responses of the plotted variables: per frequency, the amplitude
  // (vatAmplitude) or the phase in degrees against the first frequency
  // (vatPhase) of every value of VariableList, from 29 samples along one
  // cycle of the model put at equilibrium + 0.01 x the vibration. Written
  // to the list's result file and kept in ResponseRecords (entry 0 the
  // frequency, Hz). The model is back at its equilibrium afterwards, and
  // the linearisation mode, method and run state as they were.
  void ComputeVariables(base::TProcessIndicator* ProcessF);
  // The model at equilibrium + Scale x the vibration at cycle phase Phi of
  // the base frequency Freq (Hz), its accelerations and forces computed.
  void ApplyVibrationState(double Phi, double Scale, double Freq);
  // With a single excitation, a prescribed motion: the plotted variable of
  // the force that produces it ("F(excitation)", kind 1001) on the list's
  // first page, unless the list has it. The variable reads the first
  // prescribed motion of the list as it is then (0 without one): it must not
  // outlive the solver.
  void AddForceForKinematics();
  static constexpr int ExcitationForceVariable = 1001;
  enum TVAType : int { vatAmplitude = 0, vatPhase = 1 };
  TVAType vaType = vatAmplitude;
  std::vector<std::vector<float>> ResponseRecords;

  // ---- the response at cycle phase Phi (rad of the base frequency Freq,
  // Hz); Index from 1.
  double GetVibraionCoordinate(int Index, double Phi) const;
  double GetVibraionVelocity(int Index, double Phi, double Freq) const;
  double GetVibraionAcceleration(int Index, double Phi, double Freq) const;
  void GetVibrationPositionVector(std::vector<double>& V, double Phi) const;
  void GetVibrationVelocityVector(std::vector<double>& V, double Phi, double Freq) const;
  void GetVibrationAccelerationVector(std::vector<double>& V, double Phi, double Freq) const;
  void SetAnimationFrequency(int hIndex);

  std::string FrequencyList = "0,10[11]";
  numerics::TDoubleArray excFrequencyArray;
  numerics::TDoubleArray MultipleFrequencies;
  std::vector<std::unique_ptr<TExcitationForce>> ForceList;
  numerics::TMatrixProfiled* M = nullptr;
  numerics::TMatrixProfiled* D = nullptr;
  numerics::TMatrixProfiled* C = nullptr;
  results::TVariableList* VariableList = nullptr;
  // Told each frequency before it is solved. No window of the program sets
  // it: left empty on purpose.
  std::function<void(double Frequency, numerics::TMatrixProfiled* M, numerics::TMatrixProfiled* D)>
      OnSetExcitationFrequency;
  // Told the end (the start is stored only, never called). No window of
  // the program sets them: left empty on purpose.
  std::function<void(TVibrationSolver*)> OnEndAnalysis, OnStartAnalysis;
  // Refreshes the window that shows VariableList (set by that window);
  // called when AddForceForKinematics adds its variable.
  std::function<void()> OnRefreshVariableWindow;
  bool ComputedForPP = false;
  double GeometryScaleFactor = 1;
  // The complex system of the last frequency solved numbered its
  // coordinates in reverse (a tracked-vehicle model, ModelFlag2, without the
  // profiled storage of ModelFlag1): its profile follows the reversed
  // order, the response is given in the model's own.
  bool ReversedNumbering() const { return fReversed; }

 private:
  void OpenResultFile();
  void CloseResultFile();
  void WriteResults();
  // The response of the generalized coordinates over every coordinate of
  // the tree (global numbering), by the constraints' correction of a small
  // move in its direction.
  void ExpandOverConstraints(std::vector<double>& V);
  bool Constrained() const;

  int fMatrixSize = -1;
  int fResponseSize = 0;
  std::string fResultFileName;
  std::FILE* fFile = nullptr;
  std::vector<double> fSkipped;
  bool fReversed = false;
  // The complex system, its profiles and work vectors for one analysis.
  struct TComplexSystem;
  std::unique_ptr<TComplexSystem> fSystem;
};

}  // namespace zq::linan
