#pragma once
// The base of plotted variables: its texts (name, comment, units, abscissa
// name, hint comment), its own points as two Single arrays, a filter by x,
// the static flag, the window kinds it may be dropped on, the data object
// that knows how its values are obtained (owned), and the events through
// which the owner of that data object answers for it. Graph and histogram
// variables derive from it.
//
// Every event takes the data object as its first argument and captures
// nothing of the variable, so that Assign can copy the events of one variable
// into another and they then answer for the other's data object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "numerics/OOList.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "results/VariableInfo.h"

namespace zq::results {

using PSingleArray = TSingleArray*;

using TAssignEvent = std::function<std::unique_ptr<TObject>(TObject* Source, int Index)>;
using TAddXYEvent = std::function<void(TObject* Data, double& X, double& Y)>;
using TGetStringEvent = std::function<std::string(TObject* Data)>;
using TDropTargetsEvent = std::function<void(TObject* Data, TAvailDropTarget& AAvailDropTargets)>;
using TSaveDataEvent = std::function<void(TObject* Data, TStringList& Lines, int SpaceCount)>;
using TFileModeEvent = std::function<bool(TObject* Data)>;
using TGetValuesEvent = std::function<void(TObject* Data, TSingleArray& X, TSingleArray& Y)>;
using TGetLastValueEvent = std::function<int(TObject* Data)>;
using TGetIntegerEvent = std::function<int(TObject* Data)>;
// A two-dimensional plot's whole arrays now (scaled to the user's units
// when aScaleArrays).
using TAddXArrayYArrayEvent =
    std::function<void(TObject* Data, bool aScaleArrays, TSingleArray& XArray, TSingleArray& YArray)>;
using TChangeFilter = std::function<void(TObject* Data, TObject* Sender)>;
using TChangeAbscissaNameEvent = std::function<void(TObject* Data, const std::string& NewAbscissaName)>;
using TGetOutputFormatEvent = std::function<void(TObject* Data, bool& aParameter1, bool& aParameter2)>;
using TDataBooleanFunction = std::function<bool(TObject* Data)>;
using TSetBoolValue = std::function<void(TObject* Data, bool Value)>;
using TIntegerFunction = std::function<int()>;
using TDoubleFunction = std::function<double()>;
using TStringFunction = std::function<std::string()>;
using TScaleXYArraysByUnitsEvent = std::function<void(TObject* Data, TSingleArray& XArray, TSingleArray& YArray)>;

// The name and comment notice a variable sends its data object.
enum TVariableNotice { vnName = 0, vnComment = 1 };

class TCustomVariable : public base::TReadWriteElement {
  ZQ_RW_CLASS(TCustomVariable, base::TReadWriteElement)
 public:
  // The virtual constructor: the variable keeps no owner and reads no nested
  // records of its own.
  explicit TCustomVariable(TObject* Owner = nullptr);
  // A variable standing for the data object (owned).
  explicit TCustomVariable(std::unique_ptr<TObject> aData);
  // Frees the data object, then DataList.
  ~TCustomVariable() override;

  // ---- the data object
  TObject* Data() const { return fData.get(); }
  // Takes the object; the one held before is freed (a caller that still
  // needs it takes it out with ReleaseData first).
  virtual void SetData(std::unique_ptr<TObject> Value);
  std::unique_ptr<TObject> ReleaseData() { return std::move(fData); }
  // The descriptor when the data object is one.
  TVariableInfo* Info() const { return dynamic_cast<TVariableInfo*>(fData.get()); }

  // ---- texts
  // The stored text when not empty, else the event's for the data object.
  std::string GetName() const;
  std::string GetComment() const;
  std::string GetAbscissaName() const;
  // Stored, then noticed to the data object (kinds 0 and 1).
  void SetName(const std::string& Value);
  void SetComment(const std::string& Value);
  // The units event's text whenever it is assigned (even an empty one), else
  // the stored text.
  std::string GetUnitsString() const;
  std::string GetVariableUnitsString() const { return GetUnitsString(); }
  void SetUnitsString(const std::string& Value) { fUnitsString = Value; }
  // Name and the units event's text (the stored units are not consulted).
  std::string GetNameWithUnits() const;
  std::string GetAbsUnitsString() const;
  std::string GetAbsNameWithUnits() const;
  const std::string& HintComment() const { return fHintComment; }
  void SetHintComment(const std::string& Value) { fHintComment = Value; }
  // The stored hint comment (its event is not consulted).
  std::string GetHintComment() const { return fHintComment; }
  // Passes a new abscissa name to the data object.
  void SetAbscissaName(const std::string& Name) {
    if (fChangeAbscissaName) fChangeAbscissaName(Data(), Name);
  }

  // ---- properties answered by events
  int GetCount() const { return fOnGetCount ? fOnGetCount(Data()) : 0; }
  int PointCount() const { return int(YValues.size()); }
  bool Empty() const { return YValues.empty(); }
  bool GetFileMode() const { return fOnFileMode ? fOnFileMode(Data()) : false; }
  // Nothing is stored.
  void SetFileMode(bool Value) {
    if (fSetFileMode) fSetFileMode(Data(), Value);
  }
  TAvailDropTarget GetAvailDropTargets() const;
  void SetAvailDropTargets(TAvailDropTarget Value) { fAvailDropTargets = Value; }
  int GetPlotVarCount() const { return fOnGetPlotVarCount ? fOnGetPlotVarCount(Data()) : 0; }
  // 1 for a time curve, else the length of XValues.
  int GetTimeCurveCount() const { return GetPlotVarCount() == 0 ? 1 : int(XValues.size()); }
  bool CanSave() const { return GetCanSave(); }
  virtual bool GetCanSave() const { return true; }
  bool Static() const { return fStatic; }
  virtual void SetStatic(bool Value) { fStatic = Value; }

  // ---- the filter: each write tells the data object
  bool UseFilter() const { return fUseFilter; }
  float Filter_Min() const { return fFilter_Min; }
  float Filter_Max() const { return fFilter_Max; }
  void SetUseFilter(bool Value);
  void SetFilter_Min(float Value);
  void SetFilter_Max(float Value);
  void ChangeFilter() {
    if (fChangeFilter) fChangeFilter(Data(), this);
  }

  // ---- values
  // Copies of the stored points; X and Y stay untouched when there are none.
  void GetXYValues(TSingleArray& X, TSingleArray& Y) const;
  // In file mode the data object's values (nothing without the event), else
  // the stored points.
  virtual void GetValues(TSingleArray& X, TSingleArray& Y);
  // GetValues in file mode; else, with the filter on, the stored points whose
  // x lies in [Filter_Min, Filter_Max]; else the stored points.
  void GetFilteredValues(TSingleArray& X, TSingleArray& Y);
  virtual void ClearArrays();

  // ---- copying and the record
  // Points (filtered by the source's filter), the events named in the .cpp,
  // texts, filter (through the setters), drop targets and the static flag,
  // then the data object copied by the copied OnAssign for Index.
  virtual void Assign(const TCustomVariable& Source, int Index);
  // "with grwindowvar;" after SpaceCount levels of two blanks, the keys
  // (SaveVarParameters) and the data object's record one level deeper.
  virtual void Save(TStringList& Lines, int SpaceCount);
  void Save(TStringList& Lines) override { Save(Lines, 0); }
  virtual void SaveVarParameters(TStringList& Lines, int SpaceCount) {}
  // The data object's record (OnSaveData), else a "with grvar;" record of the
  // name and comment indented one blank per level. A name holding ';' is
  // quoted, and a '"' inside name or comment is written as '\''.
  virtual void SaveDataInfo(TStringList& Lines, int SpaceCount);

  // ---- events
  TAssignEvent fOnAssign;
  TAddXYEvent fOnAddXY;
  TGetStringEvent fOnGetComment;
  TGetStringEvent fOnGetName;
  TDropTargetsEvent fOnGetAvailDropTargets;
  TSaveDataEvent fOnSaveData;
  TFileModeEvent fOnFileMode;
  TGetValuesEvent fOnGetValues;
  // Kept for callers: nothing here calls it, and the shell's standard
  // events leave it empty on purpose (as fOnGetHintComment).
  TGetLastValueEvent fOnGetLastValue;
  TGetIntegerEvent fOnGetCount;
  TAddXArrayYArrayEvent OnAddXArrayYArray;
  TChangeFilter fChangeFilter;
  TChangeAbscissaNameEvent fChangeAbscissaName;
  TGetOutputFormatEvent fOnGetOutputFormat;
  TGetIntegerEvent fOnGetPlotVarCount;
  TDataBooleanFunction fGetAutoUpdateArray;
  TSetBoolValue fSetAutoUpdateArray;
  TIntegerFunction fOnGetUnitSystem;
  TDataBooleanFunction fOnHistogramMode;
  TGetStringEvent fOnGetUnitsString;
  TStringFunction fOnGetDataPath;
  TDoubleFunction fOnGetT;
  TIntegerFunction fOnSimulationStart;
  TDataBooleanFunction fOnGetHasLinParType;
  TGetStringEvent fOnGetAbscissaName;
  TSetBoolValue fSetFileMode;
  // Kept for callers; nothing here calls it (left empty on purpose).
  TGetStringEvent fOnGetHintComment;
  TScaleXYArraysByUnitsEvent fOnScaleXYArraysByUnits;
  TGetStringEvent fOnGetAbsUnitsString;

  // ---- public fields
  // Point i is (XValues[i], YValues[i]); both have the same length.
  TSingleArray XValues, YValues;
  // Objects owned by the variable.
  numerics::TOOList DataList;

 protected:
  std::string fName, fComment;
  bool fUseFilter = false;
  float fFilter_Min = 0, fFilter_Max = 1.0f;
  bool fStatic = false;
  TAvailDropTarget fAvailDropTargets = 0;
  std::string fHintComment;
  std::string fUnitsString;
  std::string fAbscissaName;

 private:
  void Notice(TVariableNotice Kind, const std::string& Text);
  std::unique_ptr<TObject> fData;
};

// Binds the events of a variable whose data object is a descriptor to
// answer from it (Owner only names the binding's owner).
void SetBasicVarEvents(TObject* Owner, TCustomVariable& Variable);

}  // namespace zq::results
