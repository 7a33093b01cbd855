#pragma once
// Functionals: procedures of plug-in libraries that reduce a curve (X, Y of
// equal length) to one number, such as the largest absolute value or the
// root mean square. The program keeps one list of them, loaded at start-up
// from the folder "functionals" of the installation's library folder; each
// is known by its export name, names compared without case. The first
// library that exports a name keeps it.
//
// A functional is a C function:
//   void F(const double* X, const double* Y, int32_t N, double* Value,
//          uint8_t* Success);
// Value comes in with its start value; Value counts only when the function
// sets Success to 1.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "results/VariableInfo.h"

namespace zq::results {

using TFunctional = void (*)(const double* X, const double* Y, int32_t N, double* Value, uint8_t* Success);

class TFunctionalList {
 public:
  TFunctionalList() = default;
  // Frees the entries, then unloads the libraries.
  ~TFunctionalList();
  TFunctionalList(const TFunctionalList&) = delete;
  TFunctionalList& operator=(const TFunctionalList&) = delete;

  int Count() const { return int(fList.size()); }
  const std::string& Names(int Index) const { return fList.at(size_t(Index)).Name; }
  const std::string& DLLNames(int Index) const { return fList.at(size_t(Index)).DLLName; }
  TFunctional Procs(int Index) const { return fList.at(size_t(Index)).Proc; }
  // The first entry of the name (any case), -1 when none.
  int FindByName(const std::string& aName) const;
  // Every shared library of the folder, in name order.
  void LoadFunctionalsFromDir(const std::string& aDir);
  // The library's exported functions (its data is left out) become
  // functionals; a missing, unloadable or export-less library is skipped
  // without a message. The library stays loaded while the list lives.
  void LoadFunctionalsFromDll(const std::string& aDLLName);
  // The index of the new entry; -1 and message 66 (a warning in batch
  // runs) when the name is taken.
  int RegisterFunctional(const std::string& aName, TFunctional Proc, const std::string& aDLLName);
  // Drops the entry (its library stays loaded); nothing for an index out of
  // range.
  void RemoveFunctional(int Index);

 private:
  struct TEntry {
    std::string Name;
    TFunctional Proc = nullptr;
    std::string DLLName;
  };
  std::vector<TEntry> fList;
  std::vector<void*> fHandles;
};

// The program's list (empty until InitFunctionalsUnit loads it).
TFunctionalList& FunctionalList();

// The named functional over the curve, starting from Start; 0 and Success
// unchanged for an empty name or curve, curves of different lengths or an
// unknown name.
double ApplyFunctional(const std::string& Name, const TSingleArray& X, const TSingleArray& Y, bool& Success,
                       double Start);
// The names of the loaded functionals, in loading order.
void GetFunctionalNames(TStringList& List);
// The callback routine of user code: FunctionalName is a narrow text;
// BufferSize values of X and Y; Functional gets the result (0 first),
// Success 1 or 0.
void GetFunctional(const char* FunctionalName, const float* X, const float* Y, int32_t BufferSize,
                   double* Functional, int32_t* Success);

// The output settings of a two-dimensional plot variable: which records are
// plotted and the functionals computed over the kept records.
class T2DPlotOutputSettings {
 public:
  bool PlotAllValues = false;
  bool PlotCurrentValue = true;
  bool HistogramMode = false;
  std::vector<std::string> FunctionalNames;

  int FunctionalCount() const { return int(FunctionalNames.size()); }
  void Assign(const T2DPlotOutputSettings& aSource) { *this = aSource; }
  bool EqualTo(const T2DPlotOutputSettings& aSource) const;
  // True when the name (any case) was not there and is appended.
  bool AddFunctional(const std::string& aName);
  // True when the name (any case) was there and is deleted.
  bool RemoveFunctional(const std::string& aName);
  void ClearFunctionals() { FunctionalNames.clear(); }
  int GetFunctionalIndexByName(const std::string& aName) const;
  // The loaded functional of the Index-th name; null for an index out of
  // range or a name no library has.
  TFunctional GetFunctional(int Index) const;
  // "plotcurrentvalue=...;", "plotallvalues=true;" when set, and the names
  // joined by tabs, each line after SpaceCount times two blanks.
  void InternalSave(TStringList& Lines, int SpaceCount) const;
  // The names of a saved text: split at tabs, or at commas when the text
  // has no tab (braces around the list dropped). Error code 1 and no names
  // when the text cannot be split.
  void Get2DPlot_FunctionalNamesFromString(const std::string& aStr, int32_t& aErr_Code);
};

// Start-up: the functionals of "<library folder>/functionals" and slot 54
// of the callback table; FreeFunctionalsUnit unloads them.
void InitFunctionalsUnit();
void FreeFunctionalsUnit();

}  // namespace zq::results
