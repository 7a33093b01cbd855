#pragma once
// Configuration sets of a simulation model. A set is a group of files in
// the model folder that share one base name: ".par" (identifier values),
// ".sim" (external-library settings), ".fin" (finish conditions), ".xv"
// (initial conditions), ".icf" (the configuration text: solver settings and
// windows) and ".blt" (ballast layer); the model's "<model name>.chc" (the
// checked contact forces) lies beside them. The "last" set ("last.par",
// "last.icf", ...) is written when the model is closed and restored when it
// is opened again; named sets are loaded from the simulation window's
// configuration menu, which lists every name with both an ".icf" and a
// ".par" file.
//
// Every file is optional: a missing one is skipped without a message
// (except "last.par" on a restore, whose reader reports code 40), and each
// reader reports its own errors and the load goes on with the next file.
//
// The steps talk to the model, the readers and the dialogs through
// TConfigurationSteps, whose defaults call the simulation model and the
// file readers; the window layer adds its inspector, dialogs and windows.

#include <string>
#include <vector>

namespace zq::simshell {

// The start-up requests of the simulation window, names relative to the
// model folder (empty: not given), and what the last load did.
struct TConfigurationRequests {
  // Load this named set in place of the last set.
  std::string ConfigurationSetName;
  // Take these files in place of the last set's.
  std::string IcfFileName, ParFileName, XvFileName, FinFileName, SimFileName, BltFileName;
  // Result files (absolute or relative to the model folder) opened in
  // variable-list windows after a named set is loaded.
  std::vector<std::string> ResultFiles;
  // A desktop configuration came from a set.
  bool DesktopRestored = false;
  // The initial conditions came from a set's ".xv" or from XvFileName.
  bool InitialConditionsLoaded = false;
};

// One entry of the identifier comparison: an identifier whose value in
// "last.par" differs from the model text's.
struct TParDifference {
  std::string Line;       // "<full name>=<file value> (input.dat=<expression>)"
  std::string FileValue;  // the value text of the file
  void* Identifier = nullptr;  // the model::TIdentifier
};

class TConfigurationSteps {
 public:
  virtual ~TConfigurationSteps() = default;

  // ---- the model folder and mode
  virtual std::string ModelDirectory();
  virtual std::string ModelName();
  virtual void SetModel(const std::string& Directory, const std::string& Name);
  virtual bool BatchMode();
  // The simulation model has at least one subsystem.
  virtual bool ModelLoaded();

  // ---- the inspector
  virtual void BeginFullRefresh() {}
  virtual void EndFullRefresh() {}

  // ---- readers (FileName is a full path)
  virtual int ReadPar(const std::string& FileName);
  virtual bool HasExternalLibraries();
  virtual void ReadSim(const std::string& FileName);
  virtual bool HasBallast();
  virtual void ReadBlt(const std::string& FileName);
  virtual void LoadFin(const std::string& FileName);
  virtual void DefaultFin();
  virtual bool LoadXv(const std::string& FileName);
  virtual void ReadIcf(const std::string& FileName);
  virtual void ReadCheckedCFrc(const std::string& FileName);

  // ---- writers
  virtual void SaveIcf(const std::string& FileName);
  virtual void SavePar(const std::string& FileName);
  virtual void SaveXv(const std::string& Directory);
  virtual void SaveSim(const std::string& FileName);
  virtual void SaveBlt(const std::string& FileName);
  virtual void SaveFin(const std::string& FileName);

  // ---- the model after new values
  virtual void ComputeIdentControl();
  virtual void IdentifiersChanged();
  virtual void RefreshPosition();
  virtual void RequestParameters();
  virtual int TreeCount();
  virtual void ComputeTreeEquations(int Tree);
  virtual bool IsMaglev();
  virtual bool HasANCF();
  virtual void RefreshExpressions();
  virtual void OnReadInitials();
  virtual void UpdatePPStiffness();

  // ---- windows and dialogs (headless: nothing, or the preselected answer)
  virtual void ProcessMessages() {}
  virtual void FreeAnimationWindows() {}
  virtual void OpenResultFile(const std::string& FileName) { (void)FileName; }
  // The identifier check's question: 0 the model text, 1 "last.par", 2 a
  // comparison.
  virtual int AskIdentifierSource() { return 1; }
  // The entries of the comparison; the model object fills them from the
  // file (a missing file gives none).
  virtual std::vector<TParDifference> CompareWithLastPar(const std::string& FileName);
  // Shows the differences; false on Cancel, else Checked tells which apply.
  virtual bool ConfirmDifferences(const std::vector<TParDifference>& List, std::vector<bool>& Checked) {
    Checked.assign(List.size(), true);
    return true;
  }
  virtual void ApplyDifference(const TParDifference& Entry);
  // Message 2071: the files do not differ.
  virtual void ShowNoDifferences();
  // A last-set save failed: the message names the file (outside batch).
  virtual void ShowSaveFailure(const std::string& FileName, const std::string& Reason);
};

// The steps in use (the model's defaults until a window layer installs its
// own); never null.
TConfigurationSteps& ConfigurationSteps();
void SetConfigurationSteps(TConfigurationSteps* Steps);

// The names of the sets of Directory offered in the configuration menu:
// every "*.icf" (extension in any case) with a ".par" of the same name (any
// case), in listing order (sorted by name).
std::vector<std::string> ConfigurationSetNames(const std::string& Directory);

// The path of Name in Directory, matching the extension's case as found
// ("A.ICF" for "A.icf" when only that exists); Directory/Name when none.
std::string FileInDirectory(const std::string& Directory, const std::string& Name);

// Loads the set Name of the model folder; with PreferLastDesktop,
// "last.icf" wins over the set's ".icf".
void LoadConfigurationSet(TConfigurationRequests& Requests, const std::string& Name, bool PreferLastDesktop,
                          TConfigurationSteps& Steps = ConfigurationSteps());

// After the model was opened: the start-up requests, else the last set.
void RestoreLastConfiguration(TConfigurationRequests& Requests, TConfigurationSteps& Steps = ConfigurationSteps());

// The identifier check of a restore (the question, then nothing, "last.par"
// or the comparison).
void CheckLastIdentifiers(TConfigurationSteps& Steps = ConfigurationSteps());

// Filters the comparison's raw entries: an entry stays when its identifier
// is numeric, its file value a number, and that value differs from the
// current one (not equal and not within 1e-10 of its magnitude).
struct TRawParEntry {
  std::string FileValue;
  bool Numerical = false;
  double Current = 0;
};
std::vector<bool> KeepParEntries(const std::vector<TRawParEntry>& Entries);

// Writes the last set of the model Name in Directory (the model folder and
// name are put back afterwards, also when a writer fails). Nothing without a
// model or in batch mode. A failure is reported once, naming the file, and
// the remaining files are still written; true when every file was written.
bool SaveLastConfiguration(const std::string& Directory, const std::string& Name,
                           TConfigurationSteps& Steps = ConfigurationSteps());

// Which of the last set's files the options ask to be written.
struct TAutoSave {
  bool Desktop = true, Identifiers = true, Initial = true;
};
TAutoSave AutoSaveOptions();

}  // namespace zq::simshell
