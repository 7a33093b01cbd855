#pragma once
// Variable lists: plotted variables on named pages, their list files and
// the result files a recording list writes.
//
// A list file (".var", and the result description ".tgr" written when a
// recording starts) is text:
//
//   var[<velocity>]
//   with page;
//     name="<caption>";
//     functional=<name>;
//     unit=<n>;
//     usefilter=true; visible=true; selected=true;   (each when set)
//     <the filter's keys>
//   <the "with grvar;" records of the page's variables>
//   ...
//   with end;
//
// A recording list appends one record of V + 1 single-precision values per
// instant to "<base>.igr": the abscissa (the model time), then the values
// of its variables in page and list order (V in all; a variable gives as
// many values as its value count). When recording ends the records turn
// into columns, "<base>.sgr": N abscissae, then for every variable its
// N x width values, record after record. Both binary files are little
// endian and have no header.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/CustomVariable.h"
#include "results/FilterParam.h"
#include "results/VariableInfo.h"

namespace zq::results {

enum TVariableListMode { vlMvc = 0, vlAuto = 1, vlFile = 2, vlSimple = 3, vlFileMvc = 4 };
enum TVariableListManager { lmNone = 0, lmIntManager = 1, lmPauseManager = 2 };

// The caption a new page of a variable list gets. Not a text of the
// program's string file: its number there is the message refusing an
// empty element name.
inline constexpr const char* DefaultPageCaption = "Page";

class TVarPageInfo {
 public:
  TVarPageInfo();

  // Wraps the descriptor (the page takes it) in a new variable named by its
  // identifier, with the standard events, at the page's end.
  TCustomVariable* AddVariable(std::unique_ptr<TVariableInfo> VariableInfo);
  // The "with page;" record, then (AndVariables) the variables' records.
  void Save(TStringList& Lines, bool AndVariables) const;
  // One key of the page record; false for a key neither the page nor its
  // filter takes.
  bool Read(const std::string& Key, const std::string& Value, int32_t& Err);
  // The settings, not the variables.
  void Assign(const TVarPageInfo& Source);
  bool EqualTo(const TVarPageInfo& Other) const;
  void AddPrefix(const std::string& Prefix);
  // From 0, -1 when no variable has the name (any case).
  int IndexOf(const std::string& VariableName) const;
  int VarCount() const { return int(VarsList.size()); }
  int PlotVarCount() const;

  std::string PageCaption;
  std::string DefaultFunctional = "RMS";
  int32_t DefaultUnit = 0;
  bool UseFrequencyFilter = false;
  TFilterParam pFilterParam;
  std::vector<std::unique_ptr<TCustomVariable>> VarsList;
  bool Visible = true;
  bool Selected = true;
};

class TVariableList {
 public:
  TVariableList();
  ~TVariableList();
  TVariableList(const TVariableList&) = delete;
  TVariableList& operator=(const TVariableList&) = delete;

  // One empty page again; OnClear follows.
  void Clear();
  bool EqualTo(const TVariableList& Other) const;

  // ---- positions: overall indices from 0, IndexOf positions from 1
  int TotalVarCount() const;
  bool Empty() const { return TotalVarCount() == 0; }
  TCustomVariable* GetVariable(int Index) const;
  TVariableInfo* GetVariableInfo(int Index) const;
  int IndexOf(TVariableInfo& VariableInfo) const;
  int IndexOf(const std::string& VariableName) const;
  int IndexOfPage(const std::string& Caption) const;
  TCustomVariable* GetCustomVariableByName(const std::string& Name) const;
  TVariableInfo* GetVariableByName(const std::string& Name) const;
  int GetCustomVariableTotalIndex(const TCustomVariable* Variable) const;
  // The values one variable puts into a record; V, their sum; the largest.
  static int ValueCount(const TCustomVariable& Variable);
  int GetVariableValueCount() const;
  int GetMaxPointCount() const;
  // A page of the caption, at the end.
  TVarPageInfo& AddPage(const std::string& Caption);
  // Adds the variables of Source: a source page's variables go to this
  // list's page of the same caption, those whose names it lacks; a page
  // this list lacks is added with the source page's settings and all its
  // variables. The added variables carry copies of the source's
  // descriptors (the source keeps its own).
  void Append(const TVariableList* aSource);
  // One group of settings of page Index given to every page: 0 the filter
  // switch and parameters, 1 the default unit, 2 the default functional.
  void AssignParams(int aType, int Index);
  // The list as an element tree: with IncludingRoot a first node of
  // localised text 3 (no descriptor); a node per page, its caption
  // followed by "$", holding a node per variable, its name followed by "#"
  // and its descriptor (not owned).
  struct TElementNode {
    std::string Text;
    TVariableInfo* Info = nullptr;
    std::vector<TElementNode> Children;
  };
  std::vector<TElementNode> GetElementList(bool IncludingRoot) const;

  // ---- settings handed to the descriptors
  void SetISubs(int ISubs);
  void SetAbscissaIndex(int Value);
  void SetFileAbscissaIndexForVariables(int NewAbscissaIndex);
  // Files, additional names and order sorted by order, then every
  // descriptor's file mode, files and its place in a record.
  void SetFilePropertiesForVariables(bool Value);
  void SetUseFilter(bool Value);
  std::string FileName() const { return Files.empty() ? std::string() : Files.front(); }
  void SetFileName(const std::string& Name);
  bool HasResults() const { return fHasResults; }
  void SetHasResults(bool Value) { fHasResults = Value; }

  // ---- values
  // V values into Values (sized by GetVariableValueCount).
  void Compute(float* Values);
  void ComputeDifference(float* Values, const float* Values0, double aScale);

  // ---- recording
  // Starts a recording: the description, an empty record file. An empty
  // list answers true and creates nothing. False (CanAppend false): the
  // user kept the old results, or a file could not be written.
  bool RewriteFiles(bool RewriteQuery);
  // One record at abscissa T (mode vlAuto, a list with variables).
  void AddDataToFile(double T);
  void SaveValues(const float* Values);
  void AppendFiles();
  // Closes the record file and turns it into columns.
  void CloseFiles();

  // ---- list files
  std::string SimpleSave() const;
  void SaveToLines(TStringList& Lines) const;
  // The list as a list file; false with message 48 (not created) or 47
  // (not written) when that fails.
  bool SaveToFile(const std::string& FileName) const;
  bool LoadFromFile(const std::string& FileName, int ISubs, bool DoVariableInitialization);

  TVariableListMode Mode = vlSimple;
  bool CanAppend = true;
  TVariableListManager ManagerMode = lmNone;
  bool UseFilter = false;
  float Filter_Min = 0, Filter_Max = 0;
  int AbscissaIndex = 0;
  bool ReadAllVariables = false;
  bool CheckOutCompability = true;
  // The reference velocity of SetV0, and the notice after Clear. Left
  // empty on purpose: no window of the program gives a list a reference
  // velocity or follows its clearing (they stay as seams for callers).
  std::function<double()> OnGetV0;
  std::function<void(TVariableList&)> OnClear;  // (left empty on purpose, as above)
  std::string AbscissaName = "t";
  std::vector<std::unique_ptr<TVarPageInfo>> Pages;
  std::vector<std::string> Files;
  std::vector<std::string> AdditionalInfo;
  std::vector<int> Order;

 private:
  template <class F>
  void ForEachInfo(F Fn) const;
  bool fHasResults = false;
  std::FILE* fAutoDatFile = nullptr;
};

// The shell's standard events of a page's variable; SetBasicVarEvents
// until the simulation shell installs its own.
extern std::function<void(TCustomVariable&)> SetStandardVarEvents;

// Writes the lines, each ended by CR LF, into a new file; message 48 when it
// cannot be created, 47 when it is not written whole, and false.
bool WriteLinesReporting(const std::string& FileName, const TStringList& Lines);

// Turns the record file beside a list file into its column file; the record
// file goes only when every column was written whole (message 47 and both
// files kept otherwise). False when nothing was converted.
bool ConvertIgrToSgr(const std::string& FileName);
// The abscissae and values of one variable of a stored list, by name or by
// position (from 1); false when there is no such variable.
bool ReadListVariableByName(const std::string& FileName, const std::string& VariableName, TSingleArray& X,
                            TSingleArray& Y);
bool ReadListVariableByIndex(const std::string& FileName, int Index, TSingleArray& X, TSingleArray& Y);

// The list file GetVariableDataByName reads; empty: none.
extern std::string ResultsListFileName;
// The callback routine of user libraries: Name is a narrow zero-terminated
// text; X and Y are buffers of Count singles the caller frees with free().
bool GetVariableDataByName(const char* Name, float** X, float** Y, int32_t* Count);
// Puts GetVariableDataByName into slot 53 of the callback table of user
// libraries, and free() into its memory slot (56) while that is empty.
void InstallVariableDataCallbacks();

// The program's global result list (made at the start-up of the results
// unit); nullptr before.
extern TVariableList* GlobalResultList;
// Start-up: the global result list (recording, run-managed), which a run
// opens at its beginning and closes at its end (RunModelPasses), and the
// callback slots of the variable data. FreeVariableListUnit undoes it.
void InitVariableListUnit();
void FreeVariableListUnit();

}  // namespace zq::results
