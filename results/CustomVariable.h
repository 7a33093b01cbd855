#pragma once
// The base of graph variables: a name, a comment, the descriptor it stands
// for (owned), the event fields through which the descriptor answers for
// it, the file mode and its values as Single arrays. Graph windows derive
// their variables from it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "results/VariableInfo.h"

namespace zq::results {

class TCustomVariable {
 public:
  explicit TCustomVariable(std::unique_ptr<TObject> aData = nullptr) : fData(std::move(aData)) {}
  virtual ~TCustomVariable() = default;

  TObject* Data() const { return fData.get(); }
  void SetData(std::unique_ptr<TObject> Value) { fData = std::move(Value); }
  // The descriptor when the data object is one.
  TVariableInfo* Info() const { return dynamic_cast<TVariableInfo*>(fData.get()); }

  // The stored name, else the one the name event gives.
  std::string GetName() const { return !fName.empty() || !fOnGetName ? fName : fOnGetName(); }
  std::string GetComment() const { return !fComment.empty() || !fOnGetComment ? fComment : fOnGetComment(); }
  // Also passed to the descriptor (message 0 and 1).
  void SetName(const std::string& Value) {
    fName = Value;
    if (TVariableInfo* i = Info()) i->Dispatch(0, Value);
  }
  void SetComment(const std::string& Value) {
    fComment = Value;
    if (TVariableInfo* i = Info()) i->Dispatch(1, Value);
  }
  bool GetFileMode() const { return fOnFileMode && fOnFileMode(); }
  TAvailDropTarget GetAvailDropTargets() const {
    return fOnGetAvailDropTargets ? fOnGetAvailDropTargets() : DropSet({dtGRAPHIC_WINDOW});
  }
  std::string GetUnitsString() const { return fOnGetUnitsString ? fOnGetUnitsString() : std::string(); }
  std::string GetNameWithUnits() const {
    const std::string u = GetUnitsString();
    return u.empty() ? GetName() : GetName() + ", " + u;
  }
  // The values; in file mode read from the variable's file.
  virtual void GetValues(TSingleArray& X, TSingleArray& Y) {
    if (fOnGetValues) {
      fOnGetValues(X, Y);
    } else {
      X = XValues;
      Y = YValues;
    }
  }
  void AddXY() {
    float x = 0, y = 0;
    if (fOnAddXY) fOnAddXY(x, y);
    XValues.push_back(x);
    YValues.push_back(y);
  }
  int GetCount() const { return fOnGetCount ? fOnGetCount() : 0; }
  // The plot sub-variables (a two-dimensional plot has one) and the time
  // curves of the variable.
  int GetPlotVarCount() const { return fOnGetPlotVarCount ? fOnGetPlotVarCount() : 0; }
  int GetTimeCurveCount() const { return 1; }
  void SaveData(TStringList& Lines) const {
    if (fOnSaveData) fOnSaveData(Lines);
  }
  void SetAbscissaName(const std::string& Name) {
    if (fChangeAbscissaName) fChangeAbscissaName(Name);
  }
  void ChangeFilter() {
    if (fChangeFilter) fChangeFilter();
  }

  // Events.
  std::function<void(float& X, float& Y)> fOnAddXY;
  std::function<std::unique_ptr<TObject>()> fOnAssign;  // a copy of the data object
  std::function<void(const std::string&)> fChangeAbscissaName;
  std::function<void()> fChangeFilter;
  std::function<bool()> fOnFileMode;
  std::function<TAvailDropTarget()> fOnGetAvailDropTargets;
  std::function<std::string()> fOnGetComment, fOnGetName, fOnGetUnitsString;
  std::function<int()> fOnGetCount;
  std::function<void(TSingleArray&, TSingleArray&)> fOnGetValues;
  std::function<void(TStringList&)> fOnSaveData;
  std::function<int()> fOnGetPlotVarCount;
  // A two-dimensional plot's abscissae and ordinates now.
  std::function<void(TObject* Data, bool Flag, TSingleArray& X, TSingleArray& Y)> OnAddXArrayYArray;

  bool fUseFilter = false;
  float fFilter_Min = 0, fFilter_Max = 1;
  TSingleArray XValues, YValues;

 private:
  std::string fName, fComment;
  std::unique_ptr<TObject> fData;
};

// Binds the events of a graph variable whose data object is a descriptor to
// it (Owner only names the binding's owner).
void SetBasicVarEvents(TObject* Owner, TCustomVariable& Variable);

}  // namespace zq::results
