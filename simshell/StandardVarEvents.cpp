/*
 * Answers the questions a plotted variable asks about its data object and loads curves from files
 * into graph windows. Each handler gets the data object as a plain TObject, casts it to a variable
 * descriptor and falls back to a neutral answer when that fails. SetStandardVarEvents ties the
 * handlers to one variable, and InstallStandardVarEvents makes that binding available to the
 * results code. The loaders take new variables from the window, fill them and hand their ownership
 * back.
 */
#include "simshell/StandardVarEvents.h"

#include "base/LocalisedStrings.h"
#include "base/ReadWriteElement.h"
#include "platform/rtl/Files.h"
#include "results/Curve2DPlotVarInfo.h"
#include "results/VarValues.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"

namespace zq::simshell {

namespace {

constexpr int LinearAnalysisParameterKind = 1001;
enum : int { txtNoAbscissaUnit = 30007 };

// Gives null for a null pointer and also for an object of another class, so one test in each
// handler covers both cases.
results::TVariableInfo* InfoOf(TObject* Data) { return dynamic_cast<results::TVariableInfo*>(Data); }
results::T2DPlotVarInfo* Plot2DOf(TObject* Data) { return dynamic_cast<results::T2DPlotVarInfo*>(Data); }

void Scale(TSingleArray& A, double Factor) {
  // The product is formed in double and rounded to float once per value.
  for (float& v : A) v = float(v * Factor);
}

}  // namespace

std::function<bool(const std::string&, int, TSingleArray&, TSingleArray&)> ReadTGRVariable =
    results::ReadListVariableByIndex;
std::function<bool(const std::string&, TSingleArray&, TSingleArray&)> ReadWPFCurve =
    [](const std::string&, TSingleArray&, TSingleArray&) { return false; };
std::function<bool(const std::string&, TSingleArray&, TSingleArray&)> ReadRPFCurve =
    [](const std::string&, TSingleArray&, TSingleArray&) { return false; };

// The descriptor goes to SafeGetVarValue before it is tested, so that call has to accept null. The
// vector and point it fills are not used here. A Dimension of -1 means no unit, and the value
// stays as it is; otherwise a nominal 0.5 with a factor of 1000 gives Y = 500. X is not scaled.
void VarXYValue(TObject* Data, double& X, double& Y) {
  results::Coordin vector, point;
  results::TVariableInfo* info = InfoOf(Data);
  Y = results::SafeGetVarValue(info, vector, point);
  if (info && info->Dimension != -1) Y *= info->NominalToUserFactor();
  X = sim::MainObject ? sim::MainObject->GetMOTime() : 0.0;
}

std::unique_ptr<TObject> VarInfoAssign(TObject* Source, int Index) {
  results::TVariableInfo* source = InfoOf(Source);
  if (!source) return nullptr;
  // Index 100 has this meaning only for the three-dimensional plot class, which is recognised by
  // its class name. For other descriptors it goes to MakeInfoCopy like any other index.
  if (Index == 100 && source->ClassName() == "T3DPlotVarInfo") {
    auto plot = std::make_unique<results::T2DPlotVarInfo>(nullptr);
    plot->Assign(source, -1);
    return plot;
  }
  return source->MakeInfoCopy(Index);
}

void VarChangeAbscissaName(TObject* Data, const std::string& NewAbscissaName) {
  if (results::TVariableInfo* i = InfoOf(Data)) i->v_AbscissaName = NewAbscissaName;
}

void VarChangeFilter(TObject* Data, TObject* Sender) {
  auto* variable = dynamic_cast<results::TCustomVariable*>(Sender);
  results::TVariableInfo* i = InfoOf(Data);
  // Both objects are needed; if either is missing or of another class, the descriptor keeps its
  // old filter.
  if (!i || !variable) return;
  i->v_UseFilter = variable->UseFilter();
  i->v_Filter_Min = variable->Filter_Min();
  i->v_Filter_Max = variable->Filter_Max();
}

bool VarFileMode(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i && i->v_FileMode;
}

void VarSetFileMode(TObject* Data, bool Value) {
  if (results::TVariableInfo* i = InfoOf(Data)) i->v_FileMode = Value;
}

void VarAvailDropTargets(TObject* Data, results::TAvailDropTarget& AAvailDropTargets) {
  results::TVariableInfo* i = InfoOf(Data);
  AAvailDropTargets = i ? i->AvailDropTargets() : results::DropSet({results::dtGRAPHIC_WINDOW});
}

std::string VarGetComment(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i ? i->v_comment : std::string();
}

std::string VarGetName(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i ? i->v_ident : std::string();
}

std::string VarGetAbscissaName(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i ? i->v_AbscissaName : std::string();
}

int VarGetCount(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i ? int(i->v_Files.size()) : 0;
}

void VarGetValues(TObject* Data, TSingleArray& X, TSingleArray& Y) {
  results::TVariableInfo* i = InfoOf(Data);
  // The caller's arrays stay untouched when there is no descriptor, so they may still hold earlier
  // values.
  if (!i) return;
  i->ReadDataFromFile(X, Y);
  // Without abscissae there is no curve, and the unit factors are not asked for.
  if (X.empty()) return;
  if (i->Dimension != -1) Scale(Y, i->NominalToUserFactor());
  // The ordinates and abscissae are scaled independently, because each has its own dimension. With
  // factors 1000 for Y and 1 for X, the point (2, 0.005) becomes (2, 5). Only a two-dimensional
  // plot carries a unit for its abscissa.
  if (results::T2DPlotVarInfo* plot = Plot2DOf(Data); plot && plot->AbsDimension != -1)
    Scale(X, plot->AbsNominalToUserFactor());
}

void VarSave(TObject* Data, TStringList& Lines, int SpaceCount) {
  results::TVariableInfo* i = InfoOf(Data);
  if (!i) return;
  // The indentation is stored in the descriptor before Save is called, and it stays there
  // afterwards.
  i->SpaceCount = SpaceCount;
  i->Save(Lines);
}

void VarGetXArrayYArray(TObject* Data, bool aScaleArrays, TSingleArray& XArray, TSingleArray& YArray) {
  results::TVariableInfo* i = InfoOf(Data);
  if (!i) return;
  i->GetXArrayYArray(XArray, YArray);
  // The caller chooses between nominal and user units here, whereas VarGetValues converts whenever
  // there is a dimension.
  if (aScaleArrays) i->ScaleXYArraysByUnits(XArray, YArray);
}

void VarScaleXYArraysByUnits(TObject* Data, TSingleArray& XArray, TSingleArray& YArray) {
  if (results::TVariableInfo* i = InfoOf(Data)) i->ScaleXYArraysByUnits(XArray, YArray);
}

int VarGetPlotVarCount(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i ? i->GetPlotVarCount() : 0;
}

bool VarGetAutoUpdateArray(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i && i->GetAutoUpdateArray();
}

void VarSetAutoUpdateArray(TObject* Data, bool Value) {
  if (results::TVariableInfo* i = InfoOf(Data)) i->SetAutoUpdateArray(Value);
}

void VarGetOutputFormat(TObject* Data, bool& Param1, bool& Param2) {
  // Without a descriptor both flags keep what the caller put in, so they should be initialised
  // before the call.
  if (results::TVariableInfo* i = InfoOf(Data)) i->GetOutputFormat(Param1, Param2);
}

std::string VarGetUnitCaption(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i && i->Dimension != -1 ? i->ShortUnitCaption() : std::string();
}

std::string VarGetAbsUnitCaption(TObject* Data) {
  if (results::T2DPlotVarInfo* plot = Plot2DOf(Data); plot && plot->AbsDimension != -1)
    return plot->ShortAbsUnitCaption();
  return base::LocalisedStrings(txtNoAbscissaUnit);
}

std::string VarGetDataPath() {
  auto* model = dynamic_cast<base::TReadWriteElement*>(sim::SimulationModelObject);
  return model ? ExtractFilePath(model->DataPath()) : std::string();
}

double VarGetTime() { return sim::ModelTime; }

bool VarDefaultHistogramMode(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i && i->DefaultHistogramMode;
}

bool VarGetHasLinParType(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return !i || i->v_type == LinearAnalysisParameterKind;
}

std::string VarGetHintComment(TObject* Data) {
  results::TVariableInfo* i = InfoOf(Data);
  return i ? i->HintComment : std::string();
}

// Overwrites whatever these events held before. The handlers are plain functions without captured
// state and receive the data object at each call, so the binding need not be repeated when the
// variable's data changes.
void SetStandardVarEvents(results::TCustomVariable& V) {
  V.fOnAddXY = VarXYValue;
  V.fOnAssign = VarInfoAssign;
  V.fChangeAbscissaName = VarChangeAbscissaName;
  V.fChangeFilter = VarChangeFilter;
  V.fOnFileMode = VarFileMode;
  V.fOnGetAvailDropTargets = VarAvailDropTargets;
  V.fOnGetComment = VarGetComment;
  V.fOnGetCount = VarGetCount;
  V.fOnGetName = VarGetName;
  V.fOnGetAbscissaName = VarGetAbscissaName;
  V.fOnGetValues = VarGetValues;
  V.fOnSaveData = VarSave;
  V.OnAddXArrayYArray = VarGetXArrayYArray;
  V.fOnScaleXYArraysByUnits = VarScaleXYArraysByUnits;
  V.fOnGetPlotVarCount = VarGetPlotVarCount;
  V.fGetAutoUpdateArray = VarGetAutoUpdateArray;
  V.fSetAutoUpdateArray = VarSetAutoUpdateArray;
  V.fOnGetOutputFormat = VarGetOutputFormat;
  V.fOnGetUnitsString = VarGetUnitCaption;
  V.fOnGetAbsUnitsString = VarGetAbsUnitCaption;
  V.fOnGetDataPath = VarGetDataPath;
  V.fOnGetT = VarGetTime;
  V.fOnHistogramMode = VarDefaultHistogramMode;
  V.fOnGetHasLinParType = VarGetHasLinParType;
  V.fSetFileMode = VarSetFileMode;
}

void InstallStandardVarEvents() {
  // The unqualified name inside the lambda is this namespace's function. Written with results:: it
  // would name the very variable being assigned, and the call would run into itself without end.
  results::SetStandardVarEvents = [](results::TCustomVariable& V) { SetStandardVarEvents(V); };
}

void OnChangeAbscissa(IStandardVarWindow& Sender, const std::string& NewAbscissaName) {
  for (int k = 0; k < Sender.VarCount(); ++k) {
    results::TCustomVariable* v = Sender.Var(k);
    results::TVariableInfo* i = v ? v->Info() : nullptr;
    // Variables in file mode keep their abscissa name, and slots without a variable or descriptor
    // are passed over.
    if (i && !i->v_FileMode) i->v_AbscissaName = NewAbscissaName;
  }
}

// The list is loaded for the number, names and comments of the variables; the values come
// separately from the file through ReadTGRVariable. The list is local, so texts are taken from it
// while it lives and no pointer to its variables is passed on.
void VarLoadTGRfile(IStandardVarWindow& Sender, const std::string& FileName) {
  TSingleArray x, y;
  results::TVariableList list;
  list.LoadFromFile(FileName, 1, true);
  const int total = list.TotalVarCount();
  for (int k = 0; k < total; ++k) {
    results::TCustomVariable* source = list.GetVariable(k);
    std::unique_ptr<results::TCustomVariable> v = Sender.NewGraphVar();
    // A window that makes no variable for this entry does not stop the loop; the next entry is
    // tried.
    if (!v) continue;
    if (source) {
      v->SetName(source->GetName());
      v->SetComment(source->GetComment());
    }
    v->SetStatic(true);
    // The arrays are shared by all passes and emptied first, so that values of the previous curve
    // cannot slip into this one.
    x.clear();
    y.clear();
    // The reader counts from 1, so k = 0 asks for variable 1. When reading fails, the new variable
    // is destroyed at the end of this pass and never reaches the window.
    if (!ReadTGRVariable || !ReadTGRVariable(FileName, k + 1, x, y)) continue;
    Sender.SetCurveValues(*v, x, y);
    // Adds the graph window to the targets the variable already has, instead of replacing them.
    v->SetAvailDropTargets(v->GetAvailDropTargets() | results::DropSet({results::dtGRAPHIC_WINDOW}));
    Sender.AddGraphVar(std::move(v));
  }
}

namespace {

// Reads the curve before asking for a variable, so a missing or failing reader leaves the window
// unchanged. For "/data/a.wpf" the variable is named "a.wpf" and its comment is "/data".
void LoadCurveFile(IStandardVarWindow& Sender, const std::string& FileName,
                   const std::function<bool(const std::string&, TSingleArray&, TSingleArray&)>& Reader,
                   bool GraphWindowsOnly) {
  TSingleArray x, y;
  if (!Reader || !Reader(FileName, x, y)) return;
  std::unique_ptr<results::TCustomVariable> v = Sender.NewGraphVar();
  if (!v) return;
  v->SetName(ExtractFileName(FileName));
  // The folder without its separator, except for the root.
  std::string folder = ExtractFileDir(FileName);
  // "/a.wpf" gets the comment "/", while a bare "a.wpf" keeps an empty one.
  if (folder.empty() && !FileName.empty() && FileName.front() == '/') folder = "/";
  v->SetComment(folder);
  if (GraphWindowsOnly) v->SetAvailDropTargets(results::DropSet({results::dtGRAPHIC_WINDOW}));
  v->SetStatic(true);
  // Taken before ownership moves to the window, since v is null afterwards. The object itself
  // stays in place, so the reference holds as long as the window keeps the variable.
  results::TCustomVariable& added = *v;
  Sender.AddGraphVar(std::move(v));
  Sender.SetCurveValues(added, x, y);
  Sender.SetSquare(true);
}

}  // namespace

void VarLoadWPFfile(IStandardVarWindow& Sender, const std::string& FileName) {
  // WPF curves are limited to graph windows, while RPF curves below keep the drop targets their
  // new variable came with.
  LoadCurveFile(Sender, FileName, ReadWPFCurve, true);
}

void VarLoadRPFfile(IStandardVarWindow& Sender, const std::string& FileName) {
  LoadCurveFile(Sender, FileName, ReadRPFCurve, false);
}

}  // namespace zq::simshell
