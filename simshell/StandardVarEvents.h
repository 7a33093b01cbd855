#pragma once
// The standard answers of the simulation shell for plotted variables. A
// graph, histogram or trajectory variable computes nothing itself: it asks
// its data object (as a rule a variable descriptor) for names, units,
// values and files through its events. SetStandardVarEvents binds the
// handlers below to a variable; every place that makes plotted variables
// for the simulation calls it (through results::SetStandardVarEvents once
// InstallStandardVarEvents has run).
//
// The graph-window services (the abscissa rename and the file loaders of a
// graph window's "load" menu) reach their window through IStandardVarWindow,
// which the graph windows' side implements.

#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "results/CustomVariable.h"

namespace zq::simshell {

using results::TSingleArray;

// ---- the handlers; Data is the variable's data object and may be nil.
// Y: the current value (zero for nil or ignored descriptors), in the user's
// unit unless the descriptor has no dimension; X: the model time.
void VarXYValue(TObject* Data, double& X, double& Y);
// Nil for a nil Source. Index 100 turns a "T3DPlotVarInfo" into a
// two-dimensional plot variable of all its data; otherwise the copy of
// component Index.
std::unique_ptr<TObject> VarInfoAssign(TObject* Source, int Index);
void VarChangeAbscissaName(TObject* Data, const std::string& NewAbscissaName);
// The filter of Sender (the variable) into the descriptor.
void VarChangeFilter(TObject* Data, TObject* Sender);
bool VarFileMode(TObject* Data);
void VarSetFileMode(TObject* Data, bool Value);
// The descriptor's drop targets; only the graph windows for nil.
void VarAvailDropTargets(TObject* Data, results::TAvailDropTarget& AAvailDropTargets);
std::string VarGetComment(TObject* Data);
std::string VarGetName(TObject* Data);
std::string VarGetAbscissaName(TObject* Data);
// The number of the descriptor's files.
int VarGetCount(TObject* Data);
// The stored values from the result file, in the user's units (the
// abscissae too for a two-dimensional plot whose abscissa has a dimension).
void VarGetValues(TObject* Data, TSingleArray& X, TSingleArray& Y);
// The descriptor's record at the given indentation.
void VarSave(TObject* Data, TStringList& Lines, int SpaceCount);
void VarGetXArrayYArray(TObject* Data, bool aScaleArrays, TSingleArray& XArray, TSingleArray& YArray);
void VarScaleXYArraysByUnits(TObject* Data, TSingleArray& XArray, TSingleArray& YArray);
int VarGetPlotVarCount(TObject* Data);
bool VarGetAutoUpdateArray(TObject* Data);
void VarSetAutoUpdateArray(TObject* Data, bool Value);
void VarGetOutputFormat(TObject* Data, bool& Param1, bool& Param2);
// The short unit caption; empty for nil or a descriptor without dimension.
std::string VarGetUnitCaption(TObject* Data);
// The abscissa's short unit caption of a two-dimensional plot whose
// abscissa has a dimension; text 30007 otherwise.
std::string VarGetAbsUnitCaption(TObject* Data);
// The folder (with its separator) of the open model's data path; empty
// without a model.
std::string VarGetDataPath();
double VarGetTime();
bool VarDefaultHistogramMode(TObject* Data);
// True for nil and for the linear-analysis parameter kind (1001).
bool VarGetHasLinParType(TObject* Data);
// Not bound by SetStandardVarEvents.
std::string VarGetHintComment(TObject* Data);

// Binds the 25 standard events; the last-value, unit-system and hint
// events stay as they are.
void SetStandardVarEvents(results::TCustomVariable& Variable);
// Makes SetStandardVarEvents the one every page, window and builder of
// plotted variables calls (results::SetStandardVarEvents).
void InstallStandardVarEvents();

// ---- graph-window services
// What the services need of a variable graph window.
class IStandardVarWindow {
 public:
  virtual ~IStandardVarWindow() = default;
  virtual int VarCount() const = 0;
  virtual results::TCustomVariable* Var(int Index) const = 0;
  // A new graph variable of the window's kind, not yet in it.
  virtual std::unique_ptr<results::TCustomVariable> NewGraphVar() = 0;
  // The arrays become the variable's curve.
  virtual void SetCurveValues(results::TCustomVariable& Var, const TSingleArray& X, const TSingleArray& Y) = 0;
  // The window takes the variable and refreshes.
  virtual void AddGraphVar(std::unique_ptr<results::TCustomVariable> Var) = 0;
  // Equal scaling of both axes.
  virtual void SetSquare(bool Value) = 0;
};

// Every variable whose descriptor is not in file mode takes the name.
void OnChangeAbscissa(IStandardVarWindow& Sender, const std::string& NewAbscissaName);
// Every variable of the variable file whose values can be read becomes a
// fixed curve of the window; the others are left out.
void VarLoadTGRfile(IStandardVarWindow& Sender, const std::string& FileName);
// A WPF or RPF curve as one fixed variable. No reader of these formats
// exists, so they add nothing.
void VarLoadWPFfile(IStandardVarWindow& Sender, const std::string& FileName);
void VarLoadRPFfile(IStandardVarWindow& Sender, const std::string& FileName);

// The readers the loaders use: the values of variable Index (from 1) of a
// variable file, and the WPF and RPF curves (which answer false). Tests may
// replace them.
extern std::function<bool(const std::string& FileName, int Index, TSingleArray& X, TSingleArray& Y)> ReadTGRVariable;
extern std::function<bool(const std::string& FileName, TSingleArray& X, TSingleArray& Y)> ReadWPFCurve;
extern std::function<bool(const std::string& FileName, TSingleArray& X, TSingleArray& Y)> ReadRPFCurve;

}  // namespace zq::simshell
