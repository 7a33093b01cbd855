/*
 * Holds a plotted variable: its points, texts, filter and an owned data object, with event
 * handlers supplying whatever is not stored. Texts such as the name come from the field or from a
 * handler that is given the data object. Points come from XValues and YValues, or from the
 * fOnGetValues handler in file mode. Assign copies the source's points and handlers first and
 * creates the new data object last, through the handler just copied.
 */
#include "results/CustomVariable.h"

#include "base/WriteUtil.h"
#include "platform/rtl/Strings.h"

namespace zq::results {

TCustomVariable::TCustomVariable(TObject*) : base::TReadWriteElement(nullptr) {}

// Takes ownership of the data object.
TCustomVariable::TCustomVariable(std::unique_ptr<TObject> aData)
    : base::TReadWriteElement(nullptr), fData(std::move(aData)) {}

TCustomVariable::~TCustomVariable() {
  // The data object is destroyed while DataList still has its contents; the list is emptied after
  // it.
  fData.reset();
  DataList.Clear();
}

// The previous data object is destroyed here, so pointers obtained from Data() before the call
// become invalid.
void TCustomVariable::SetData(std::unique_ptr<TObject> Value) { fData = std::move(Value); }

void TCustomVariable::Notice(TVariableNotice Kind, const std::string& Text) {
  // Data objects without a handler of the notice ignore it.
  if (TVariableInfo* i = Info()) i->Dispatch(int(Kind), Text);
}

std::string TCustomVariable::GetName() const {
  // A name set explicitly wins over the handler; setting it to an empty string brings the
  // handler's name back. Comment and abscissa name follow the same rule.
  if (!fName.empty()) return fName;
  return fOnGetName ? fOnGetName(Data()) : std::string();
}

std::string TCustomVariable::GetComment() const {
  if (!fComment.empty()) return fComment;
  return fOnGetComment ? fOnGetComment(Data()) : std::string();
}

std::string TCustomVariable::GetAbscissaName() const {
  if (!fAbscissaName.empty()) return fAbscissaName;
  return fOnGetAbscissaName ? fOnGetAbscissaName(Data()) : std::string();
}

void TCustomVariable::SetName(const std::string& Value) {
  fName = Value;
  // The field is set first, so the data object is notified when the new name is already in force.
  Notice(vnName, fName);
}

void TCustomVariable::SetComment(const std::string& Value) {
  fComment = Value;
  Notice(vnComment, fComment);
}

std::string TCustomVariable::GetUnitsString() const {
  // The order is the reverse of the names: a handler wins, and the stored text is used only
  // without one.
  return fOnGetUnitsString ? fOnGetUnitsString(Data()) : fUnitsString;
}

std::string TCustomVariable::GetNameWithUnits() const {
  const std::string u = fOnGetUnitsString ? fOnGetUnitsString(Data()) : std::string();
  // Name "Fx" with units "N" gives "Fx, N"; empty units leave the bare name without a comma.
  return u.empty() ? GetName() : GetName() + ", " + u;
}

std::string TCustomVariable::GetAbsUnitsString() const {
  return fOnGetAbsUnitsString ? fOnGetAbsUnitsString(Data()) : std::string();
}

std::string TCustomVariable::GetAbsNameWithUnits() const {
  const std::string u = GetAbsUnitsString();
  return u.empty() ? GetAbscissaName() : GetAbscissaName() + ", " + u;
}

TAvailDropTarget TCustomVariable::GetAvailDropTargets() const {
  if (!fOnGetAvailDropTargets) return fAvailDropTargets;
  // The handler works on a copy that starts from the stored targets, so its changes reach the
  // caller but not the field.
  TAvailDropTarget t = fAvailDropTargets;
  fOnGetAvailDropTargets(Data(), t);
  return t;
}

void TCustomVariable::SetUseFilter(bool Value) {
  fUseFilter = Value;
  ChangeFilter();
}

void TCustomVariable::SetFilter_Min(float Value) {
  fFilter_Min = Value;
  ChangeFilter();
}

void TCustomVariable::SetFilter_Max(float Value) {
  fFilter_Max = Value;
  ChangeFilter();
}

void TCustomVariable::GetXYValues(TSingleArray& X, TSingleArray& Y) const {
  // With no stored points X and Y are not cleared but keep what the caller passed in.
  if (XValues.empty()) return;
  X = XValues;
  Y = YValues;
}

void TCustomVariable::GetValues(TSingleArray& X, TSingleArray& Y) {
  if (GetFileMode()) {
    // In file mode without a handler X and Y also stay as they were.
    if (fOnGetValues) fOnGetValues(Data(), X, Y);
  } else {
    GetXYValues(X, Y);
  }
}

namespace {
// The points of (X, Y) whose x lies in [Lo, Hi], in order (up to the shorter
// array).
void SelectInRange(const TSingleArray& X, const TSingleArray& Y, float Lo, float Hi, TSingleArray& OutX,
                   TSingleArray& OutY) {
  // The outputs are cleared before the inputs are read, so they must not be the same arrays as X
  // and Y.
  OutX.clear();
  OutY.clear();
  const size_t n = std::min(X.size(), Y.size());
  for (size_t i = 0; i < n; ++i)
    if (X[i] >= Lo && X[i] <= Hi) {
      OutX.push_back(X[i]);
      OutY.push_back(Y[i]);
    }
}
}  // namespace

void TCustomVariable::GetFilteredValues(TSingleArray& X, TSingleArray& Y) {
  // The filter does not apply in file mode; the handler's points are passed on whole.
  if (GetFileMode())
    GetValues(X, Y);
  else if (fUseFilter)
    SelectInRange(XValues, YValues, fFilter_Min, fFilter_Max, X, Y);
  else
    GetXYValues(X, Y);
}

void TCustomVariable::ClearArrays() {
  XValues.clear();
  YValues.clear();
}

void TCustomVariable::Assign(const TCustomVariable& Source, int Index) {
  // Without this test, assigning a filtered variable to itself would discard its points outside
  // the range for good.
  if (&Source == this) return;
  // 1. Points.
  if (Source.fUseFilter) {
    // Only the points within the source's filter are copied, so widening the filter of the copy
    // later does not bring the others back.
    TSingleArray x, y;
    SelectInRange(Source.XValues, Source.YValues, Source.fFilter_Min, Source.fFilter_Max, x, y);
    XValues = std::move(x);
    YValues = std::move(y);
  } else {
    XValues = Source.XValues;
    YValues = Source.YValues;
  }
  // 2. Events. The last-value, simulation-start, linear-parameter, set-file-
  // mode, hint-comment and abscissa-units events stay as they are.
  fOnGetName = Source.fOnGetName;
  fOnGetComment = Source.fOnGetComment;
  fOnGetAbscissaName = Source.fOnGetAbscissaName;
  fOnGetCount = Source.fOnGetCount;
  fOnAddXY = Source.fOnAddXY;
  // Must be copied before the last step, which calls this handler to make the new data object;
  // without a handler the data becomes null.
  fOnAssign = Source.fOnAssign;
  fOnGetAvailDropTargets = Source.fOnGetAvailDropTargets;
  fOnSaveData = Source.fOnSaveData;
  fOnFileMode = Source.fOnFileMode;
  fOnGetValues = Source.fOnGetValues;
  fChangeFilter = Source.fChangeFilter;
  fChangeAbscissaName = Source.fChangeAbscissaName;
  OnAddXArrayYArray = Source.OnAddXArrayYArray;
  fOnScaleXYArraysByUnits = Source.fOnScaleXYArraysByUnits;
  fOnGetPlotVarCount = Source.fOnGetPlotVarCount;
  fGetAutoUpdateArray = Source.fGetAutoUpdateArray;
  fSetAutoUpdateArray = Source.fSetAutoUpdateArray;
  fOnHistogramMode = Source.fOnHistogramMode;
  fOnGetOutputFormat = Source.fOnGetOutputFormat;
  fOnGetUnitSystem = Source.fOnGetUnitSystem;
  fOnGetUnitsString = Source.fOnGetUnitsString;
  fOnGetT = Source.fOnGetT;
  fOnGetDataPath = Source.fOnGetDataPath;
  // 3. Texts: the fields; the abscissa name as the source reads it.
  fHintComment = Source.fHintComment;
  // The fields are set directly, not through SetName and SetComment, so the old data object, about
  // to be replaced, gets no notice.
  fName = Source.fName;
  fComment = Source.fComment;
  // This fixes the name as it reads now: if the source took it from its handler, the copy holds a
  // stored text, which then wins over the copied handler.
  fAbscissaName = Source.GetAbscissaName();
  // 4. Filter through the setters, drop targets, static flag.
  SetUseFilter(Source.fUseFilter);
  // Each of the three setters calls ChangeFilter, so the first calls run while the limits are
  // still partly the old ones.
  SetFilter_Min(Source.fFilter_Min);
  SetFilter_Max(Source.fFilter_Max);
  fAvailDropTargets = Source.fAvailDropTargets;
  fStatic = Source.fStatic;
  // 5. The data object.
  SetData(fOnAssign ? fOnAssign(Source.Data(), Index) : nullptr);
}

void TCustomVariable::Save(TStringList& Lines, int SpaceCount) {
  if (!CanSave()) return;
  // Here SpaceCount is a nesting level of two blanks, so 2 gives four blanks, and a negative level
  // counts as 0. SaveDataInfo takes it as a plain number of blanks.
  Lines.Add(std::string(size_t(2 * std::max(0, SpaceCount)), ' ') + "with grwindowvar;");
  SaveVarParameters(Lines, SpaceCount + 1);
  if (fOnSaveData) fOnSaveData(Data(), Lines, SpaceCount + 1);
}

void TCustomVariable::SaveDataInfo(TStringList& Lines, int SpaceCount) {
  // A handler replaces the whole default record, so the name and comment lines below are not
  // written.
  if (fOnSaveData) {
    fOnSaveData(Data(), Lines, SpaceCount);
    return;
  }
  // The name is written bare: a ';' in it would end the statement, so such a
  // name goes in quotes; a '"' would end a quoted text early and is written
  // as '\''.
  const std::string in(size_t(std::max(0, SpaceCount)), ' ');
  Lines.Add(in + "with grvar;");
  // Quotes are replaced before the semicolon test, so text that ends up quoted has no inner '"':
  // a"b;c is first turned into a'b;c and then quoted.
  Lines.Add(in + "  name=" + base::QuoteIfSemicolon(StringReplaceAll(GetName(), "\"", "'")) + ";");
  Lines.Add(in + "  comment=\"" + StringReplaceAll(GetComment(), "\"", "'") + "\";");
}

}  // namespace zq::results
