/*
 * Keeps one process-wide list of functionals, functions exported by shared libraries that turn an
 * x and a y curve into one number, and applies them by name. InitFunctionalsUnit fills the list
 * from the "functionals" directory below the library directory and puts GetFunctional into a slot
 * of extlib::GetVarsProc; FreeFunctionalsUnit undoes both. ApplyFunctional looks the name up and
 * calls the stored address, which is valid only while the list holds its library open. The plot
 * settings store names, not addresses, so they are looked up in the list at each request.
 */
#include "results/Functionals.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "extlib/GetVarsProc.h"
#include "numerics/MathFunc.h"
#include "platform/DynLib.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::results {

namespace fs = std::filesystem;

namespace {

// Built by the first FunctionalList() call and dropped by FreeFunctionalsUnit; a call after that
// builds a new, empty list.
std::unique_ptr<TFunctionalList> gList;

// Exports that are never functionals.
const char* const Excluded[] = {"TMethodImplementationIntercept", "__dbk_fcall_wrapper", "dbkFCallWrapperAddr"};

std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

}  // namespace

// The entries point into the libraries, so they go before the handles are closed. An address taken
// from Procs earlier must not be called after this.
TFunctionalList::~TFunctionalList() {
  fList.clear();
  for (void* h : fHandles) ::dlclose(h);
}

// Ignores case. RegisterFunctional refuses a name already found here, so a match is unique.
int TFunctionalList::FindByName(const std::string& aName) const {
  for (size_t i = 0; i < fList.size(); ++i)
    if (SameText(fList[i].Name, aName)) return int(i);
  return -1;
}

void TFunctionalList::LoadFunctionalsFromDir(const std::string& aDir) {
  std::error_code ec;
  std::vector<std::string> files;
  for (fs::directory_iterator it(aDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == platform::SharedLibrarySuffix && it->is_regular_file(ec))
      files.push_back(it->path().filename().string());
  }
  // Directory order is unspecified, and the first library to register a name keeps it. Sorting
  // makes the winner the same on each run: if a and b both export "Peak", the one from a stays.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) LoadFunctionalsFromDll((fs::path(aDir) / f).string());
}

void TFunctionalList::LoadFunctionalsFromDll(const std::string& aDLLName) {
  std::error_code ec;
  if (!fs::exists(aDLLName, ec)) return;
  void* module = nullptr;
  // Only functions: a library's data would be called as a functional.
  const TStringList exports = numerics::ListDllExports(aDLLName, &module, true);
  // From here on the open handle belongs to this method: it is either closed at once, when there
  // are no exports, or handed to fHandles.
  if (!module) return;
  if (exports.Empty()) {
    ::dlclose(module);
    return;
  }
  for (int i = 0; i < exports.Count(); ++i) {
    const std::string& name = exports[i];
    if (std::find(std::begin(Excluded), std::end(Excluded), name) != std::end(Excluded)) continue;
    if (void* address = exports.Objects(i)) RegisterFunctional(name, reinterpret_cast<TFunctional>(address), aDLLName);
  }
  // Kept even if no export was registered; the destructor closes it.
  fHandles.push_back(module);
}

// Drops just the entry. Its library stays open, and the indices behind it move down by one.
void TFunctionalList::RemoveFunctional(int Index) {
  if (Index >= 0 && Index < Count()) fList.erase(fList.begin() + Index);
}

// Returns the new index, or -1 for a duplicate, which is reported and leaves the earlier entry in
// place.
int TFunctionalList::RegisterFunctional(const std::string& aName, TFunctional Proc, const std::string& aDLLName) {
  const int found = FindByName(aName);
  if (found >= 0) {
    base::ShowProgramMessage(
        Format(Text(66, "The functional %s of the library %s is already loaded from the library %s."),
               {aName, aDLLName, fList[size_t(found)].DLLName}),
        base::BatchMode ? base::mtWarning : base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
    return -1;
  }
  fList.push_back({aName, Proc, aDLLName});
  return int(fList.size()) - 1;
}

TFunctionalList& FunctionalList() {
  if (!gList) gList = std::make_unique<TFunctionalList>();
  return *gList;
}

// Success goes both ways: its incoming value is passed to the functional, and the early returns of
// 0 leave it untouched. Callers therefore set it to false first to recognise a failure.
double ApplyFunctional(const std::string& Name, const TSingleArray& X, const TSingleArray& Y, bool& Success,
                       double Start) {
  if (Name.empty() || X.empty() || X.size() != Y.size()) return 0;
  const TFunctionalList& list = FunctionalList();
  const int i = list.FindByName(Name);
  if (i < 0) return 0;
  const std::vector<double> x(X.begin(), X.end()), y(Y.begin(), Y.end());
  // Start is what comes back if the functional writes no value.
  double value = Start;
  uint8_t success = Success ? 1 : 0;
  list.Procs(i)(x.data(), y.data(), int32_t(x.size()), &value, &success);
  Success = success != 0;
  return value;
}

void GetFunctionalNames(TStringList& List) {
  List.Clear();
  const TFunctionalList& list = FunctionalList();
  for (int i = 0; i < list.Count(); ++i) List.Add(list.Names(i));
}

// A null name becomes an empty one, and a null array or a size below 1 leaves both curves empty;
// either way the result is 0 with Success 0.
void GetFunctional(const char* FunctionalName, const float* X, const float* Y, int32_t BufferSize,
                   double* Functional, int32_t* Success) {
  *Functional = 0;
  bool success = false;
  TSingleArray x, y;
  if (BufferSize > 0 && X && Y) {
    x.assign(X, X + BufferSize);
    y.assign(Y, Y + BufferSize);
  }
  *Functional = ApplyFunctional(FunctionalName ? FunctionalName : "", x, y, success, 0);
  *Success = success ? 1 : 0;
}

// ---------------------------------------------------------------- settings

bool T2DPlotOutputSettings::EqualTo(const T2DPlotOutputSettings& aSource) const {
  // The order and the case of the names count here, although lookups by name ignore case.
  return PlotAllValues == aSource.PlotAllValues && PlotCurrentValue == aSource.PlotCurrentValue &&
         HistogramMode == aSource.HistogramMode && FunctionalNames == aSource.FunctionalNames;
}

int T2DPlotOutputSettings::GetFunctionalIndexByName(const std::string& aName) const {
  for (size_t i = 0; i < FunctionalNames.size(); ++i)
    if (SameText(FunctionalNames[i], aName)) return int(i);
  return -1;
}

bool T2DPlotOutputSettings::AddFunctional(const std::string& aName) {
  if (GetFunctionalIndexByName(aName) >= 0) return false;
  FunctionalNames.push_back(aName);
  return true;
}

bool T2DPlotOutputSettings::RemoveFunctional(const std::string& aName) {
  const int i = GetFunctionalIndexByName(aName);
  if (i < 0) return false;
  FunctionalNames.erase(FunctionalNames.begin() + i);
  return true;
}

// Null for an index out of range and also for a name that no loaded library provides, so callers
// test the result.
TFunctional T2DPlotOutputSettings::GetFunctional(int Index) const {
  if (Index < 0 || Index >= FunctionalCount()) return nullptr;
  const TFunctionalList& list = FunctionalList();
  const int i = list.FindByName(FunctionalNames[size_t(Index)]);
  return i < 0 ? nullptr : list.Procs(i);
}

// Each SpaceCount step indents by two blanks. The current-value flag is written either way, the
// all-values flag only when true, and the names only when there are some.
void T2DPlotOutputSettings::InternalSave(TStringList& Lines, int SpaceCount) const {
  std::string prefix;
  for (int i = 0; i < SpaceCount; ++i) prefix += "  ";
  Lines.Add(prefix + (PlotCurrentValue ? "plotcurrentvalue=true;" : "plotcurrentvalue=false;"));
  if (PlotAllValues) Lines.Add(prefix + "plotallvalues=true;");
  if (FunctionalNames.empty()) return;
  std::string names;
  for (size_t i = 0; i < FunctionalNames.size(); ++i) names += (i ? "\t" : "") + FunctionalNames[i];
  Lines.Add(prefix + "plot_functionals=" + names + ";");
}

// Replaces the old names. aErr_Code is set to 1 on an exception, with the list left empty, and is
// otherwise not touched.
void T2DPlotOutputSettings::Get2DPlot_FunctionalNamesFromString(const std::string& aStr, int32_t& aErr_Code) {
  // Names are saved joined by tabs; a text without a tab is split at commas
  // (a list typed by hand).
  FunctionalNames.clear();
  try {
    const char separator = aStr.find('\t') != std::string::npos ? '\t' : ',';
    std::string text = aStr;
    if (separator == '\t') {
      // Blanks around the list go, the tabs between the names stay.
      size_t b = 0, e = text.size();
      while (b < e && (text[b] == ' ' || text[b] == '\r' || text[b] == '\n')) ++b;
      while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
      text = text.substr(b, e - b);
      if (!text.empty() && text.front() == '{') text.erase(0, 1);
      if (!text.empty() && text.back() == '}') text.pop_back();
      // Empty items are dropped: "Peak", two tabs and "Mean" give two names. The item after the
      // last tab is taken before the loop ends.
      size_t from = 0;
      for (;;) {
        const size_t tab = text.find('\t', from);
        const std::string item = Trim(text.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (!item.empty()) FunctionalNames.push_back(item);
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
    } else {
      const auto items = base::SplitToStringList(text, ',');
      for (int i = 0; i < items->Count(); ++i) {
        const std::string name = Trim((*items)[i]);
        if (!name.empty()) FunctionalNames.push_back(name);
      }
    }
  } catch (const std::exception&) {
    FunctionalNames.clear();
    aErr_Code = 1;
  }
}

// ---------------------------------------------------------------- unit

void InitFunctionalsUnit() {
  // A list that already has entries is not loaded again, which would report each name as a
  // duplicate.
  TFunctionalList& list = FunctionalList();
  if (list.Count() == 0 && !base::LibraryDirectory.empty())
    list.LoadFunctionalsFromDir((fs::path(base::LibraryDirectory) / "functionals").string());
  // The slot's text is narrow; nothing raises into the caller.
  extlib::GetVarsProc.GetFunctional = [](extlib::PAnsiChar Name, extlib::VectSPtr X, extlib::VectSPtr Y,
                                         int32_t BufferSize, double* Functional, int32_t* Success) noexcept {
    try {
      GetFunctional(Name, X, Y, BufferSize, Functional, Success);
    } catch (...) {
      *Functional = 0;
      *Success = 0;
    }
  };
}

// The slot is cleared before the libraries are closed, so callers can no longer enter through it.
void FreeFunctionalsUnit() {
  extlib::GetVarsProc.GetFunctional = nullptr;
  gList.reset();
}

}  // namespace zq::results
