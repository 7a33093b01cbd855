/*
 * Keeps the plotted variables on pages, records their values during a run and turns the records
 * into column files. A list file is parsed into pages of variables, each with a descriptor.
 * RewriteFiles then writes the description (.tgr) and opens the record file (.igr), AddDataToFile
 * or SaveValues adds a row of singles per moment, and CloseFiles has ConvertIgrToSgr transpose the
 * rows into .sgr. Every step depends on the same column order: time first, then the variables page
 * by page, each as wide as ValueCount says. The last part finds stored curves by name and installs
 * the callbacks for external libraries and the run driver.
 */
#include "results/VariableList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "extlib/CallbackTable.h"
#include "extlib/GetVarsProc.h"
#include "extlib/RelativeKinematics.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "results/SymbolVarInfo.h"
#include "results/VarValues.h"
#include "platform/rtl/Files.h"
#include "sim/core/MainObject.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::results {

// Replaceable hook that AddVariable runs on each new variable. This default connects the basic
// events with no owner object, and an empty function is allowed.
std::function<void(TCustomVariable&)> SetStandardVarEvents = [](TCustomVariable& V) {
  SetBasicVarEvents(nullptr, V);
};
std::string ResultsListFileName;
// Created by InitVariableListUnit and deleted by FreeVariableListUnit. The run hooks read it at
// each call, so it may be null between the two.
TVariableList* GlobalResultList = nullptr;

namespace {

namespace fs = std::filesystem;

// Fallback serves when the string table has no text under N, so a message is not shown blank.
std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// The error_code overload makes an unreadable path count as absent instead of raising.
bool Exists(const std::string& Path) {
  std::error_code ec;
  return fs::is_regular_file(Path, ec);
}

// Cuts only the last extension, so "run/a.b.var" gives "run/a.b". The .tgr, .igr and .sgr files of
// a list are all found beside it through this name.
std::string BaseName(const std::string& FileName) {
  const fs::path p(FileName);
  return (p.parent_path() / p.stem()).string();
}

void LogLine(const std::string& Line) {
  if (base::MessageLog) base::MessageLog->Add(Line);
  if (base::OnMessageLogged) base::OnMessageLogged(Line);
}

// Blanks around either name are ignored here, unlike in the IndexOf searches, which compare the
// names as they stand.
bool SameName(const std::string& A, const std::string& B) { return SameText(Trim(A), Trim(B)); }

// Descriptors of the registered kinds give their point count; any other
// data its variable's time curves.
int WidthOf(const TCustomVariable& V) {
  // With no descriptor at all the cast gives null as well, and the time curves decide the width.
  if (auto* oo = dynamic_cast<TVariableInfoOO*>(V.Info())) return oo->GetPointCount();
  return V.GetTimeCurveCount();
}

// The values of one variable at its place in a record, Width of them. A
// two-dimensional plot gives its abscissae, then its ordinates, cut to the
// width or padded with zeros; any other variable its value, then zeros.
// A difference record takes differences of the values From to To only
// (the ordinates, or the value).
struct TRecordPart {
  std::vector<double> Values;
  size_t From = 0, To = 0;
};
// With width 6, abscissae 1 2 and ordinates 5 7, the values are 1 2 5 7 0 0, From is 2 and To is
// 6. The padding thus falls in the difference range, but the abscissae do not. For a single value
// the range is 0 to 1, and with width 0 it is empty.
TRecordPart RecordPart(TCustomVariable& V, size_t Width) {
  TRecordPart r;
  r.Values.assign(Width, 0.0);
  if (V.GetPlotVarCount() == 1 && V.OnAddXArrayYArray) {
    TSingleArray x, y;
    V.OnAddXArrayYArray(V.Data(), false, x, y);
    x.insert(x.end(), y.begin(), y.end());
    std::copy_n(x.begin(), std::min(Width, x.size()), r.Values.begin());
    r.From = x.size() - y.size();
    r.To = Width;
  } else if (Width > 0) {
    Coordin vec, pt;
    r.Values[0] = SafeGetVarValue(V.Info(), vec, pt);
    r.To = 1;
  }
  return r;
}

// Writes Count singles; false on a short write.
bool WriteSingles(std::FILE* F, const float* Values, size_t Count) {
  return std::fwrite(Values, sizeof(float), Count, F) == Count;
}

}  // namespace

// ------------------------------------------------------------- TVarPageInfo

TVarPageInfo::TVarPageInfo() : PageCaption(DefaultPageCaption), pFilterParam(DefaultFilterParam) {}

// The name is copied first because the descriptor is moved into the variable on the next line. The
// page owns the variable, and the returned pointer survives later additions since the vector holds
// pointers. A null descriptor is accepted and gives an empty name.
TCustomVariable* TVarPageInfo::AddVariable(std::unique_ptr<TVariableInfo> VariableInfo) {
  const std::string name = VariableInfo ? VariableInfo->v_ident : std::string();
  auto v = std::make_unique<TCustomVariable>(std::move(VariableInfo));
  v->SetName(name);
  if (SetStandardVarEvents) SetStandardVarEvents(*v);
  VarsList.push_back(std::move(v));
  return VarsList.back().get();
}

// The three switches are written only when on, so the reader has to start from "off" for those it
// wants to restore. Without AndVariables only the page's own settings are written.
void TVarPageInfo::Save(TStringList& Lines, bool AndVariables) const {
  Lines.Add("with page;");
  Lines.Add("  name=\"" + PageCaption + "\";");
  Lines.Add("  functional=" + DefaultFunctional + ";");
  Lines.Add("  unit=" + std::to_string(DefaultUnit) + ";");
  if (UseFrequencyFilter) Lines.Add("  usefilter=true;");
  if (Visible) Lines.Add("  visible=true;");
  if (Selected) Lines.Add("  selected=true;");
  SaveFilterParam(pFilterParam, Lines);
  if (!AndVariables) return;
  for (const auto& v : VarsList)
    if (TVariableInfo* i = v->Info()) i->Save(Lines);
}

// Keys must arrive in lower case, and any switch value other than "true" means off. A bad unit
// returns true but leaves Err set and the old unit in place, so the caller has to look at both. A
// key not known here is offered to the filter parameters, whose answer is the result.
bool TVarPageInfo::Read(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "name") {
    PageCaption = base::UnquoteValue(Value);
  } else if (Key == "functional") {
    DefaultFunctional = Trim(Value);
  } else if (Key == "unit") {
    const int32_t n = base::ReadIntegerValue(Value, Err);
    if (Err == 0) DefaultUnit = n;
  } else if (Key == "usefilter") {
    UseFrequencyFilter = Value == "true";
  } else if (Key == "visible") {
    Visible = Value == "true";
  } else if (Key == "selected") {
    Selected = Value == "true";
  } else {
    return ReadFilterParam(pFilterParam, Key, Value, Err);
  }
  return true;
}

// Copies the settings but not the variables; Append adds those itself, one copy at a time.
void TVarPageInfo::Assign(const TVarPageInfo& Source) {
  PageCaption = Source.PageCaption;
  DefaultFunctional = Source.DefaultFunctional;
  DefaultUnit = Source.DefaultUnit;
  UseFrequencyFilter = Source.UseFrequencyFilter;
  pFilterParam = Source.pFilterParam;
  Visible = Source.Visible;
  Selected = Source.Selected;
}

// Compares the processing settings only: caption, visibility, selection and the variables play no
// part.
bool TVarPageInfo::EqualTo(const TVarPageInfo& Other) const {
  return DefaultFunctional == Other.DefaultFunctional && DefaultUnit == Other.DefaultUnit &&
         UseFrequencyFilter == Other.UseFrequencyFilter && SameFilterParams(pFilterParam, Other.pFilterParam);
}

void TVarPageInfo::AddPrefix(const std::string& Prefix) {
  PageCaption = Prefix + PageCaption;
  for (const auto& v : VarsList)
    if (TVariableInfo* i = v->Info()) i->v_ident = Prefix + i->v_ident;
}

// Zero-based, first match, -1 for none. The list's own IndexOf counts from 1.
int TVarPageInfo::IndexOf(const std::string& VariableName) const {
  for (size_t i = 0; i < VarsList.size(); ++i)
    if (SameText(VarsList[i]->GetName(), VariableName)) return int(i);
  return -1;
}

int TVarPageInfo::PlotVarCount() const {
  int n = 0;
  for (const auto& v : VarsList) n += v->GetPlotVarCount();
  return n;
}

// ------------------------------------------------------------ TVariableList

TVariableList::TVariableList() { Pages.push_back(std::make_unique<TVarPageInfo>()); }

// The global reference is dropped first so that the run hooks do not reach a deleted list. A
// record file still open is closed but not converted.
TVariableList::~TVariableList() {
  if (GlobalResultList == this) GlobalResultList = nullptr;
  if (fAutoDatFile) std::fclose(fAutoDatFile);
}

// One default page is put back at once, because LoadFromFile adds variables to Pages.back() even
// before it has met a page record. OnClear therefore already sees the fresh page.
void TVariableList::Clear() {
  Pages.clear();
  Pages.push_back(std::make_unique<TVarPageInfo>());
  if (OnClear) OnClear(*this);
}

bool TVariableList::EqualTo(const TVariableList& Other) const {
  if (TotalVarCount() != Other.TotalVarCount() || Pages.size() != Other.Pages.size()) return false;
  for (size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i]->PageCaption != Other.Pages[i]->PageCaption && Pages[i]->VarCount() != Other.Pages[i]->VarCount())
      return false;
  return true;
}

// Visits the descriptors in column order and skips variables that have none.
template <class F>
void TVariableList::ForEachInfo(F Fn) const {
  for (const auto& p : Pages)
    for (const auto& v : p->VarsList)
      if (TVariableInfo* i = v->Info()) Fn(*i);
}

int TVariableList::TotalVarCount() const {
  int n = 0;
  for (const auto& p : Pages) n += p->VarCount();
  return n;
}

// Counts through the pages as if they were one row. With pages of 3 and 2 variables, index 4
// becomes 4 - 3 = 1 on the second page, its last variable. A negative or too large index gives
// null.
TCustomVariable* TVariableList::GetVariable(int Index) const {
  if (Index < 0) return nullptr;
  for (const auto& p : Pages) {
    if (Index < p->VarCount()) return p->VarsList[size_t(Index)].get();
    Index -= p->VarCount();
  }
  return nullptr;
}

TVariableInfo* TVariableList::GetVariableInfo(int Index) const {
  TCustomVariable* v = GetVariable(Index);
  return v ? v->Info() : nullptr;
}

// The result counts from 1. EqualTo is called on the argument and is not const, so the search may
// change the argument.
int TVariableList::IndexOf(TVariableInfo& VariableInfo) const {
  for (int i = 0, n = TotalVarCount(); i < n; ++i)
    if (TVariableInfo* v = GetVariableInfo(i); v && VariableInfo.EqualTo(*v)) return i + 1;
  return -1;
}

// The result counts from 1, as ReadListVariableByIndex expects it; -1 means not found.
int TVariableList::IndexOf(const std::string& VariableName) const {
  for (int i = 0, n = TotalVarCount(); i < n; ++i)
    if (SameText(GetVariable(i)->GetName(), VariableName)) return i + 1;
  return -1;
}

// Zero-based, unlike the variable searches, because the result is used directly as an index into
// Pages.
int TVariableList::IndexOfPage(const std::string& Caption) const {
  for (size_t i = 0; i < Pages.size(); ++i)
    if (AnsiSameText(Pages[i]->PageCaption, Caption)) return int(i);
  return -1;
}

TCustomVariable* TVariableList::GetCustomVariableByName(const std::string& Name) const {
  for (int i = 0, n = TotalVarCount(); i < n; ++i)
    if (SameName(GetVariable(i)->GetName(), Name)) return GetVariable(i);
  return nullptr;
}

TVariableInfo* TVariableList::GetVariableByName(const std::string& Name) const {
  TCustomVariable* v = GetCustomVariableByName(Name);
  return v ? v->Info() : nullptr;
}

// Compares addresses, not names, and counts from 0, so the result fits GetVariable.
int TVariableList::GetCustomVariableTotalIndex(const TCustomVariable* Variable) const {
  for (int i = 0, n = TotalVarCount(); i < n; ++i)
    if (GetVariable(i) == Variable) return i;
  return -1;
}

// Both recording and conversion take their widths from here. The list read back from the
// description must give the same widths as the running one, or the columns would be cut at the
// wrong places.
int TVariableList::ValueCount(const TCustomVariable& Variable) { return WidthOf(Variable); }

// The number of singles in a record without the leading time; buffers for a whole record need one
// more.
int TVariableList::GetVariableValueCount() const {
  int n = 0;
  for (const auto& p : Pages)
    for (const auto& v : p->VarsList) n += ValueCount(*v);
  return n;
}

int TVariableList::GetMaxPointCount() const {
  int n = 0;
  for (const auto& p : Pages)
    for (const auto& v : p->VarsList) n = std::max(n, ValueCount(*v));
  return n;
}

// Pages are held by pointer, so the returned reference stays valid when further pages are added.
TVarPageInfo& TVariableList::AddPage(const std::string& Caption) {
  Pages.push_back(std::make_unique<TVarPageInfo>());
  Pages.back()->PageCaption = Caption;
  return *Pages.back();
}

// Pages are matched by caption. On a matching page the settings stay and variables whose name is
// already there are skipped; a page not found is created with the source's settings.
void TVariableList::Append(const TVariableList* aSource) {
  if (!aSource || aSource->Empty()) return;
  for (const auto& from : aSource->Pages) {
    const int at = IndexOfPage(from->PageCaption);
    TVarPageInfo* to = nullptr;
    if (at >= 0) {
      to = Pages[size_t(at)].get();
    } else {
      to = &AddPage(from->PageCaption);
      to->Assign(*from);
    }
    for (const auto& v : from->VarsList) {
      // For a newly made page at is still -1, so this test is passed over and equal names within
      // the source page are all copied.
      if (at >= 0 && to->IndexOf(v->GetName()) >= 0) continue;
      TVariableInfo* info = v->Info();
      to->AddVariable(info ? info->MakeInfoCopy(-1) : nullptr);
    }
  }
}

// Spreads one group of settings from page Index to the other pages: 0 the filter, 1 the unit, 2
// the functional. Another type or an index out of range changes nothing.
void TVariableList::AssignParams(int aType, int Index) {
  if (Index < 0 || Index >= int(Pages.size())) return;
  const TVarPageInfo& from = *Pages[size_t(Index)];
  for (auto& p : Pages) {
    if (p.get() == &from) continue;
    switch (aType) {
      case 0:
        p->UseFrequencyFilter = from.UseFrequencyFilter;
        p->pFilterParam = from.pFilterParam;
        break;
      case 1:
        p->DefaultUnit = from.DefaultUnit;
        break;
      case 2:
        p->DefaultFunctional = from.DefaultFunctional;
        break;
      default:
        break;
    }
  }
}

// The result is flat at page level: the root, if asked for, is merely the first entry and has no
// children. Captions get "$" and variable names "#" at the end. The descriptor pointers are
// borrowed and hold only while the list keeps its variables.
std::vector<TVariableList::TElementNode> TVariableList::GetElementList(bool IncludingRoot) const {
  std::vector<TElementNode> nodes;
  if (IncludingRoot) nodes.push_back({Text(3, "List of variables"), nullptr, {}});
  for (const auto& p : Pages) {
    TElementNode page{p->PageCaption + "$", nullptr, {}};
    for (const auto& v : p->VarsList) page.Children.push_back({v->GetName() + "#", v->Info(), {}});
    nodes.push_back(std::move(page));
  }
  return nodes;
}

void TVariableList::SetISubs(int ISubs) {
  ForEachInfo([&](TVariableInfo& i) { i.v_isubs = ISubs; });
}

// The name goes back to "t" only for index 0. For another abscissa AbscissaName must be set before
// this call, since it is copied into the descriptors here.
void TVariableList::SetAbscissaIndex(int Value) {
  AbscissaIndex = Value;
  if (Value == 0) AbscissaName = "t";
  SetFileAbscissaIndexForVariables(AbscissaIndex);
}

void TVariableList::SetFileAbscissaIndexForVariables(int NewAbscissaIndex) {
  ForEachInfo([&](TVariableInfo& i) {
    i.v_AbscissaName = AbscissaName;
    i.v_FileAbscissaIndex = NewAbscissaIndex;
  });
}

// Sorts the files by Order, then tells each descriptor where its values lie. Variables of widths
// 1, 3 and 1 get the file indices 1, 2 and 5 and a total of 5; the index counts values, not
// variables, and leaves out the time.
void TVariableList::SetFilePropertiesForVariables(bool Value) {
  // Adjacent exchanges by ascending order: equal keys keep their places.
  Order.resize(Files.size(), 0);
  // Both side arrays are brought to the length of Files, so the swaps below stay in range.
  AdditionalInfo.resize(Files.size());
  // As many passes as files are enough for any order. Order 2 1 1 with files a b c becomes 1 1 2
  // with b c a, and the additional names move along.
  for (size_t pass = 0; pass < Files.size(); ++pass)
    for (size_t i = 0; i + 1 < Files.size(); ++i)
      if (Order[i] > Order[i + 1]) {
        std::swap(Order[i], Order[i + 1]);
        std::swap(Files[i], Files[i + 1]);
        std::swap(AdditionalInfo[i], AdditionalInfo[i + 1]);
      }
  const int total = GetVariableValueCount();
  int index = 1;
  for (const auto& p : Pages)
    for (const auto& v : p->VarsList) {
      if (TVariableInfo* i = v->Info()) {
        i->v_FileMode = Value;
        i->v_Files = Files;
        i->v_AddNames = AdditionalInfo;
        i->v_Order = Order;
        i->v_FileIndex = index;
        i->v_FileVarTotal = total;
      }
      // Advances for a variable without a descriptor too, because it also takes up room in the
      // record.
      index += ValueCount(*v);
    }
}

// Filter_Min and Filter_Max are copied at this moment; limits changed later reach the descriptors
// only through another call.
void TVariableList::SetUseFilter(bool Value) {
  UseFilter = Value;
  ForEachInfo([&](TVariableInfo& i) {
    i.v_UseFilter = Value;
    i.v_Filter_Min = Filter_Min;
    i.v_Filter_Max = Filter_Max;
  });
}

// An empty name leaves the list without a file, and RewriteFiles then makes up one from the model
// name.
void TVariableList::SetFileName(const std::string& Name) {
  Files.clear();
  AdditionalInfo.clear();
  if (!Name.empty()) Files.push_back(Name);
}

// ---- values

void TVariableList::Compute(float* Values) {
  // Values must have room for GetVariableValueCount() singles; the time is not among them. The
  // running index k moves by each variable's full width, padding included.
  size_t k = 0;
  for (const auto& p : Pages)
    for (const auto& v : p->VarsList) {
      const TRecordPart part = RecordPart(*v, size_t(ValueCount(*v)));
      for (size_t i = 0; i < part.Values.size(); ++i) Values[k + i] = float(part.Values[i]);
      k += part.Values.size();
    }
}

// Values0 is a reference record in the same layout, also without the time. With ordinates 5 7,
// reference 4 4 and scale 2, a plot with abscissae 1 2 gives 1 2 2 6: abscissae are passed on
// unscaled so the curve keeps its axis.
void TVariableList::ComputeDifference(float* Values, const float* Values0, double aScale) {
  size_t k = 0;
  for (const auto& p : Pages)
    for (const auto& v : p->VarsList) {
      const TRecordPart part = RecordPart(*v, size_t(ValueCount(*v)));
      for (size_t i = 0; i < part.Values.size(); ++i)
        Values[k + i] = i >= part.From && i < part.To ? float((part.Values[i] - Values0[k + i]) * aScale)
                                                      : float(part.Values[i]);
      k += part.Values.size();
    }
}

// ---- recording

bool TVariableList::RewriteFiles(bool RewriteQuery) {
  // Nothing to record counts as success, and no file or state is touched.
  if (Empty()) return true;
  try {
    CanAppend = true;
    fHasResults = true;
    Mode = vlAuto;
    if (FileName().empty()) {
      // For the data directory "/d" and the model "car" this gives "/d/car/car.var"; the other
      // files take the same base name.
      const std::string model = sim::SimulationModelName;
      SetFileName(IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(base::DataDirectory) + model) + model +
                  ".var");
    }
    const std::string base = BaseName(FileName());
    // The question comes only if the caller wants it, converted columns exist and the run mode is
    // not 1.
    if (RewriteQuery && Exists(base + ".sgr") && base::RunMode != 1) {
      if (base::ShowProgramMessage(Text(458, "The results exist already. Overwrite them?"), base::mtConfirmation,
                                   base::TMsgDlgButtons{base::mbYes, base::mbNo}, 0, false) != platform::mrYes) {
        // With CanAppend off, AppendFiles and CloseFiles do nothing, so the results that were kept
        // are not touched.
        CanAppend = false;
        return false;
      }
    }
    // Without its description the record file could never be read.
    if (!SaveToFile(base + ".tgr")) {
      CanAppend = false;
      return false;
    }
    std::error_code ec;
    // The old columns belong to the previous description and would be misread with the new one. A
    // missing file is no error here.
    fs::remove(base + ".sgr", ec);
    // A record file left open by an earlier run is closed before the same member takes the new
    // one.
    if (fAutoDatFile) std::fclose(fAutoDatFile);
    fAutoDatFile = std::fopen((base + ".igr").c_str(), "w+b");
    if (!fAutoDatFile) {
      base::ShowProgramMessage(Format(Text(459, "Cannot create the file %s."), {base + ".igr"}), base::mtError,
                               base::TMsgDlgButtons{base::mbOK}, 0, false);
      CanAppend = false;
      return false;
    }
    return true;
  } catch (const EFatalError&) {
    // Handlers are tried in order, so this one must stand before the general one, which turns an
    // exception into a plain false.
    throw;
  } catch (const Exception&) {
    CanAppend = false;
    return false;
  }
}

// A record is the time followed by all the values as singles. Variables of widths 1 and 3 make 5
// singles, 20 bytes. Outside automatic mode, or with no file open, the call does nothing.
void TVariableList::AddDataToFile(double T) {
  if (Mode != vlAuto || Empty() || !fAutoDatFile) return;
  std::vector<float> record(size_t(GetVariableValueCount()) + 1);
  record[0] = float(T);
  Compute(record.data() + 1);
  if (!WriteSingles(fAutoDatFile, record.data(), record.size()))
    throw EInOutError("Cannot write the file " + BaseName(FileName()) + ".igr");
}

// Takes a record computed elsewhere: Values[0] must be the time, followed by
// GetVariableValueCount() values in column order.
void TVariableList::SaveValues(const float* Values) {
  if (!fAutoDatFile) return;
  if (!WriteSingles(fAutoDatFile, Values, size_t(GetVariableValueCount()) + 1))
    throw EInOutError("Cannot write the file " + BaseName(FileName()) + ".igr");
}

void TVariableList::AppendFiles() {
  if (Mode != vlAuto || !CanAppend || Empty()) return;
  if (fAutoDatFile) std::fclose(fAutoDatFile);
  fAutoDatFile = std::fopen((BaseName(FileName()) + ".igr").c_str(), "r+b");
}

void TVariableList::CloseFiles() {
  if (Mode != vlAuto || !CanAppend || Empty()) return;
  const std::string base = BaseName(FileName());
  if (fAutoDatFile) {
    // Records still in the stream buffer may reach the file only now, so a full disk can show here
    // first. The pointer is cleared before the throw, which keeps the destructor from closing the
    // stream twice.
    const int closed = std::fclose(fAutoDatFile);
    fAutoDatFile = nullptr;
    if (closed != 0) throw EInOutError("Cannot close the file " + base + ".igr");
  }
  base::FlushFile(base + ".tgr");
  base::FlushFile(base + ".igr");
  // The converter opens the files by name and reads them directly, so the stream has to be closed
  // by now.
  ConvertIgrToSgr(FileName());
}

// ---- list files

void TVariableList::SaveToLines(TStringList& Lines) const {
  for (const auto& p : Pages) p->Save(Lines, true);
}

std::string TVariableList::SimpleSave() const {
  TStringList lines;
  SaveToLines(lines);
  return lines.Text();
}

// The header is written without a velocity, so LoadFromFile takes its default of 20 for such a
// file. "with end;" is the section at which reading stops.
bool TVariableList::SaveToFile(const std::string& FileName) const {
  TStringList lines;
  lines.Add("var");
  SaveToLines(lines);
  lines.Add("with end;");
  return WriteLinesReporting(FileName, lines);
}

// The stream is binary, so the line ends are CR LF on every platform.
bool WriteLinesReporting(const std::string& FileName, const TStringList& Lines) {
  std::ofstream f(FileName, std::ios::binary | std::ios::trunc);
  if (!f) {
    base::ShowSimulationError(48, FileName, 1);
    return false;
  }
  for (int i = 0; i < Lines.Count(); ++i) f << Lines[i] << "\r\n";
  // Written lines may still be in the buffer; only after the flush does the stream state tell
  // whether they all went out. A failure in any earlier line is still set at this point.
  f.flush();
  if (!f) {
    base::ShowSimulationError(47, FileName, 1);
    return false;
  }
  return true;
}

// The old contents go first, even if the file then cannot be opened. After a parse error the pages
// read so far remain and the result is false; after an exception the list is emptied.
bool TVariableList::LoadFromFile(const std::string& FileName, int ISubs, bool DoVariableInitialization) {
  Clear();
  const bool description = LowerCase(Trim(fs::path(FileName).extension().string())) == ".tgr";
  std::ifstream in(FileName, std::ios::binary);
  if (!in) {
    base::ShowSimulationError(167, FileName, 1);
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), {});
  try {
    // The header line: "var", then the velocity of the run (20 without one).
    const size_t eol = text.find_first_of("\r\n");
    std::string header = text.substr(0, eol);
    double velocity = 20;
    // The first three characters are skipped without a check. "var 35" gives 35, while a rest that
    // is no number leaves 20.
    if (header.size() > 3) {
      int32_t err = 0;
      const std::string v = Trim(header.substr(3));
      const double x = base::ReadRealValue(v, err);
      if (err == 0 && !v.empty()) velocity = x;
    }
    size_t start = eol == std::string::npos ? text.size() : eol;
    // Takes exactly one line end, be it CR LF, LF or CR, so the reader starts on the second line.
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
    auto reader = base::TReadUtil::CreateFromString(std::string_view(text).substr(start));
    // Variables of a .tgr description are not checked against the model: dropping one would shift
    // the columns of all that follow it.
    const bool check = CheckOutCompability && !description && sim::SimulationModelObject;
    TVarPageInfo* page = nullptr;
    std::string s;
    // The loop always works on a header read ahead into s and cmd. A branch that goes on must
    // leave the next header there.
    int cmd = base::ReadSectionHeader(*reader, s);
    while (reader->Err_Code == 0 && !reader->FlagEnd) {
      // Case and blanks are dropped before comparing, so "With Page" is taken as "withpage".
      const std::string name = LowerCase(base::RemoveBlanks(s));
      if (cmd == 0 && !StartsStr("with", name)) {
        // A key outside a page: nothing takes it.
        reader->Err_Code = 7;
        break;
      }
      if (name == "withpage") {
        Pages.push_back(std::make_unique<TVarPageInfo>());
        page = Pages.back().get();
        // A page record names the switches that are on: a hidden or
        // unselected page is saved without its key and reads back so.
        page->Visible = false;
        page->Selected = false;
        for (;;) {
          cmd = base::ReadSectionHeader(*reader, s);
          // The header that ends the page stays in s and cmd for the outer loop.
          if (cmd != 0 || reader->FlagEnd || StartsStr("with", LowerCase(base::RemoveBlanks(s)))) break;
          std::string key, value;
          base::SplitParameter(s, key, value, *reader);
          if (reader->Err_Code != 0) break;
          int32_t err = 0;
          if (!page->Read(key, value, err)) err = 7;
          if (err != 0) {
            reader->Err_Code = err;
            break;
          }
        }
        // No new header is read here, since the next one is already waiting. An error or the end
        // of the text is caught by the loop condition.
        continue;
      }
      if (name == "withgrvar" || name == "withoprlist") {
        std::unique_ptr<TVariableInfo> owned = ReadVariableAfterHeader(name == "withoprlist", *reader, ISubs);
        owned->DoVariableInitialization = DoVariableInitialization;
        owned->v_v0 = velocity;
        if (reader->Err_Code != 0) break;
        bool keep = true;
        // A removed variable is dropped. One to be ignored, or whose question was cancelled, stays
        // in the list with Ignored set and keeps its place among the columns.
        if (check) {
          const TVarWhatDo what = owned->CompatibleWithCurrentObject(ReadAllVariables);
          if (what == vwdRemove) keep = false;
          if (what == vwdIgnore || what == vwdCancel) owned->Ignored = true;
        }
        if (keep) {
          // The message appears only in run modes 1 to 4, and not when the caller asked for all
          // variables.
          if (owned->Ignored && !ReadAllVariables && base::RunMode >= 1 && base::RunMode <= 4)
            LogLine(Format(Text(1887, "The variable %s (%s) is ignored."), {owned->v_ident, owned->v_comment}));
          Pages.back()->AddVariable(std::move(owned));
        }
        // After the last variable of a text without "with end;" there is no further header to
        // read.
        if (reader->FlagEnd) break;
        cmd = base::ReadSectionHeader(*reader, s);
        continue;
      }
      if (name == "withend") break;
      // An unknown section.
      reader->Err_Code = 8;
      break;
    }
    // The reader takes an unknown section for a bad statement.
    if (reader->Err_Code == base::rcBadStatement && StartsStr("with ", s)) reader->Err_Code = 8;
    if (reader->Err_Code != 0) {
      base::ShowProgramMessage(Text(347, "Error in the model text: ") + s, base::mtError,
                               base::TMsgDlgButtons{base::mbOK}, 0, false);
      return false;
    }
    // The page left by Clear stands in front of those from the file and goes when there are any. A
    // file without page records keeps its variables on that default page.
    if (Pages.size() > 1) Pages.erase(Pages.begin());
    return true;
  } catch (const EFatalError&) {
    throw;
  } catch (const std::exception&) {
    base::ShowProgramMessage(Format(Text(1815, "The variable list %s cannot be read."), {FileName}), base::mtError,
                             base::TMsgDlgButtons{base::mbOK}, 0, false);
    Clear();
    return false;
  }
}

// ---------------------------------------------------------------- converting

bool ConvertIgrToSgr(const std::string& FileName) {
  // Turns rows into columns using nothing but the two files, so the running list is not needed. A
  // missing input, an unreadable description or a file without a whole record gives false before
  // any output is opened.
  const std::string base = BaseName(FileName);
  if (!Exists(base + ".igr") || !Exists(base + ".tgr")) return false;
  TVariableList list;
  // The leading 1 is the time column, which is not a variable of the list.
  std::vector<size_t> widths{1};
  try {
    if (!list.LoadFromFile(base + ".tgr", 1, true)) return false;
    for (int i = 0; i < list.TotalVarCount(); ++i) widths.push_back(size_t(TVariableList::ValueCount(*list.GetVariable(i))));
  } catch (const EFatalError&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
  if (widths.size() < 2) return false;
  size_t R = 0;
  for (size_t w : widths) R += w;
  std::error_code ec;
  const uintmax_t size = fs::file_size(base + ".igr", ec);
  // The division drops an incomplete last record: 50 bytes with R = 4 make 3 records, and the last
  // 2 bytes are left out. A failed size query counts as no records.
  const size_t N = ec ? 0 : size_t(size / (R * 4));
  if (N == 0) return false;
  const int in = ::open((base + ".igr").c_str(), O_RDONLY);
  // The output is opened only after the input, so an unreadable record file does not truncate an
  // existing column file.
  const int out = in >= 0 ? ::open((base + ".sgr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  bool ok = in >= 0 && out >= 0;
  // The progress window (not in batch runs) goes from 0 to the number of
  // columns, in step with the records read.
  const int columns = int(widths.size());
  std::unique_ptr<base::TWaitIndicator> progress;
  if (ok && !base::BatchMode)
    progress = base::CreateProgressWaitForm(Text(915, "Please wait..."),
                                            Text(1928, "Converting the results into columns"), columns, true);
  int shown = 0;
  // The column file's blocks are reserved at once: the columns are written at
  // places all over the file, and a full disk shows here before any work.
  // (A file system that cannot reserve is written as it comes.)
  if (ok) {
    // This call returns the error number itself and does not set errno. Once it succeeds the file
    // has its full length, so a later write failure shows in ok and not in the size.
    const int e = ::posix_fallocate(out, 0, off_t(uint64_t(N) * R * 4));
    if (e == ENOSPC || e == EFBIG || e == EIO) ok = false;
  }
  // One pass over the records, a block of 100 at a time; each column
  // gathers its values in a buffer of its own and writes them at its place
  // in the column file (column k begins at N times the widths before it),
  // so memory does not grow with the number of records.
  constexpr size_t Block = 100;
  // A column is flushed as soon as it holds 4096 singles, so it enters a block with at most 4095.
  // The extra Block * width in its buffer therefore always suffices: for width 3, 4095 + 300 fits
  // in 4396.
  const size_t Buffered = 4096;
  std::vector<float> block(R * Block);
  std::vector<std::vector<float>> buffers(widths.size());
  std::vector<size_t> fill(widths.size(), 0);
  std::vector<uint64_t> place(widths.size()), offset(widths.size());
  // With widths 1, 1, 2 and N = 10 the offsets in a record are 0, 1, 2 singles and the columns
  // start at bytes 0, 40 and 80. The increment uses widths[k] before k moves on, and that order
  // must stay.
  for (size_t k = 0, at = 0; k < widths.size(); at += widths[k], ++k) {
    offset[k] = at;
    place[k] = uint64_t(at) * N * 4;
    buffers[k].resize(Buffered + Block * widths[k]);
  }
  // pwrite may take only part of the data, hence the loop. place[k] moves on with every piece, so
  // the column's next flush continues where this one ended. Once ok is false nothing more is
  // written, but the buffer is still emptied so that it cannot overrun.
  const auto flush = [&](size_t k) {
    const char* p = reinterpret_cast<const char*>(buffers[k].data());
    size_t left = fill[k] * 4;
    while (ok && left > 0) {
      const ssize_t n = ::pwrite(out, p, left, off_t(place[k]));
      if (n <= 0) {
        ok = false;
        break;
      }
      p += n;
      left -= size_t(n);
      place[k] += uint64_t(n);
    }
    fill[k] = 0;
  };
  // The records are read straight into the block (no stream buffer between).
  const auto readBlock = [&](size_t n) {
    // read may deliver less than asked for, so it is repeated until n whole records are in. The
    // end of the file before that is a failure.
    char* p = reinterpret_cast<char*>(block.data());
    size_t left = n * R * 4;
    while (left > 0) {
      const ssize_t got = ::read(in, p, left);
      if (got <= 0) return false;
      p += got;
      left -= size_t(got);
    }
    return true;
  };
  for (size_t done = 0; ok && done < N;) {
    // The last block may be shorter: 250 records go as 100, 100 and 50.
    const size_t n = std::min(Block, N - done);
    if (!readBlock(n)) {
      ok = false;
      break;
    }
    for (size_t k = 0; k < widths.size(); ++k) {
      const size_t w = widths[k];
      float* to = buffers[k].data() + fill[k];
      const float* from = block.data() + offset[k];
      // Each step of R goes to the same column in the next record. A wide column keeps its values
      // together record by record, so it is not split into single curves.
      if (w == 1) {
        for (size_t r = 0; r < n; ++r, from += R) *to++ = *from;
      } else {
        for (size_t r = 0; r < n; ++r, from += R)
          for (size_t c = 0; c < w; ++c) *to++ = from[c];
      }
      fill[k] += n * w;
      if (fill[k] >= Buffered) flush(k);
    }
    done += n;
    if (progress) {
      // With 5 columns and 400 of 1000 records done the position is 400 * 5 / 1000 = 2. The
      // product is taken in 64 bits, and the window is touched only when the position changes.
      const int at = int(uint64_t(done) * uint64_t(columns) / N);
      if (at != shown) base::ShowWaitFormPosition(shown = at, progress.get());
    }
  }
  // Writes what each column still holds below the flush limit; without this the end of every
  // column would be missing.
  for (size_t k = 0; k < widths.size(); ++k) flush(k);
  if (progress) {
    base::ShowWaitFormPosition(columns, progress.get());
    progress->SetVisible(false);
    progress.reset();
  }
  // A delayed write error may be reported only by close, so it counts before the record file is
  // deleted.
  if (out >= 0 && ::close(out) != 0) ok = false;
  if (in >= 0) ::close(in);
  // The record file goes only when the columns are all there.
  const uintmax_t written = fs::file_size(base + ".sgr", ec);
  if (ok && !ec && written == uintmax_t(N) * R * 4) {
    fs::remove(base + ".igr", ec);
    return true;
  }
  // The record file is still there at this point, so its data is not lost with the failed
  // conversion.
  base::ShowSimulationError(47, base + ".sgr", 1);
  return false;
}

// Index counts from 1. The arrays are emptied first, so they hold no old curve on failure. True
// says only that the index exists: both arrays may still be empty if the stored results cannot be
// read.
bool ReadListVariableByIndex(const std::string& FileName, int Index, TSingleArray& X, TSingleArray& Y) {
  X.clear();
  Y.clear();
  TVariableList list;
  list.LoadFromFile(FileName, 1, true);
  if (Index < 1 || Index > list.TotalVarCount()) return false;
  TVariableInfo v(nullptr);
  v.SetFileName(FileName);
  v.v_FileMode = true;
  v.v_FileIndex = Index;
  v.v_FileVarTotal = list.TotalVarCount();
  v.ReadDataFromFile(X, Y);
  return true;
}

bool ReadListVariableByName(const std::string& FileName, const std::string& VariableName, TSingleArray& X,
                            TSingleArray& Y) {
  X.clear();
  Y.clear();
  int index = -1;
  {
    // The list is released at the end of this block, before ReadListVariableByIndex loads the same
    // file again.
    TVariableList list;
    list.LoadFromFile(FileName, 1, true);
    index = list.IndexOf(VariableName);
  }
  return index >= 1 && ReadListVariableByIndex(FileName, index, X, Y);
}

// The outputs are set to null and zero before anything can fail, so a caller may look at them
// after false too. Without a list file name or a variable name nothing is read.
bool GetVariableDataByName(const char* Name, float** X, float** Y, int32_t* Count) {
  *X = *Y = nullptr;
  *Count = 0;
  if (ResultsListFileName.empty() || !Name) return false;
  TSingleArray x, y;
  if (!ReadListVariableByName(ResultsListFileName, Name, x, y)) return false;
  // Only the length both arrays share is handed out. With no values the blocks still have room for
  // one single, so a request for zero bytes is not made.
  const size_t n = std::min(x.size(), y.size());
  // Blocks the library releases through ZQExtFreeMem.
  *X = static_cast<float*>(extlib::HandOutBlock(std::max<size_t>(n, 1) * sizeof(float)));
  *Y = static_cast<float*>(extlib::HandOutBlock(std::max<size_t>(n, 1) * sizeof(float)));
  if (n > 0) {
    std::memcpy(*X, x.data(), n * sizeof(float));
    std::memcpy(*Y, y.data(), n * sizeof(float));
  }
  *Count = int32_t(n);
  return true;
}

void InstallVariableDataCallbacks() {
  // The relative kinematics of the running model for user code.
  extlib::StoreRelativeKinematicsCallbacks(extlib::GetVarsProc);
  // The slot's text is narrow; nothing raises into the library.
  extlib::GetVarsProc.GetVariableDataByName = [](extlib::PAnsiChar Name, extlib::VectSPtr* X, extlib::VectSPtr* Y,
                                                 int32_t* Count) noexcept -> int32_t {
    // The lambda is noexcept, so an exception leaving it would end the program; each one becomes
    // the answer 0 instead.
    try {
      return GetVariableDataByName(Name, X, Y, Count) ? 1 : 0;
    } catch (...) {
      return 0;
    }
  };
  // A release function that is already installed is kept. The one set here belongs to
  // HandOutBlock, which made the blocks of GetVariableDataByName.
  if (!extlib::GetVarsProc.ZQExtFreeMem) extlib::GetVarsProc.ZQExtFreeMem = extlib::ReleaseHandedOutBlock;
}

void InitVariableListUnit() {
  // A repeated call keeps the existing list and its variables and only sets the hooks again.
  if (!GlobalResultList) {
    GlobalResultList = new TVariableList;
    GlobalResultList->Mode = vlAuto;
    GlobalResultList->ManagerMode = lmIntManager;
  }
  // The hooks capture nothing and look the list up at each call. With no list the rewrite reports
  // success, as it does for an empty one.
  sim::RunModelPasses.RewriteVariableFiles = [](bool Query) {
    return !GlobalResultList || GlobalResultList->RewriteFiles(Query);
  };
  sim::RunModelPasses.CloseVariableFiles = [] {
    if (GlobalResultList) GlobalResultList->CloseFiles();
  };
  InstallVariableDataCallbacks();
}

// May be called without a list, as deleting null does nothing. The hooks are cleared so that a
// later run does not call into this unit.
void FreeVariableListUnit() {
  delete GlobalResultList;  // the list clears the global reference
  sim::RunModelPasses.RewriteVariableFiles = nullptr;
  sim::RunModelPasses.CloseVariableFiles = nullptr;
  // With the name empty GetVariableDataByName answers false, so the installed callback finds no
  // data from here on.
  ResultsListFileName.clear();
}

}  // namespace zq::results
