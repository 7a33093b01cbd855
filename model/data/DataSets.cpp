/*
 * Moves parameter values between key=value statements, the item lists of a set and the code that
 * uses them. A derived set sizes its lists first, because InitData gives each new item the
 * SaveName that ReadParameter later matches; ReadSingleData then hands the text to the matching
 * item, and Save writes the lists back in the order identifiers, reals, tables, curves.
 * Identifiers must be bound before SimulationStart, which sets Enabled from VerifyData. The tool
 * data classes read a file of their own into a title and curves, which are evaluated at the model
 * time or at a distance the descendant supplies.
 */
#include "model/data/DataSets.h"

#include "model/data/DataItems.h"

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "expr/ParameterReaders.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// Common form for comparing keys: " Mass " and "mass" give the same text, so blanks around a
// SaveName and its letter case do not matter.
std::string KeyOf(const std::string& Name) { return AnsiLowerCase(Trim(Name)); }

}  // namespace

// -------------------------------------------------------------- TCustomDataSet

TCustomDataSet::TCustomDataSet(TObject* Owner) : base::TReadWriteElement(Owner) { IgnoreUnknownParameters = true; }

TCustomDataSet::~TCustomDataSet() = default;

bool TCustomDataSet::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "noname") return true;
  const std::string key = KeyOf(Key);
  // A skipped key wins over an item of the same name, since this test comes before the lists are
  // searched.
  if (SkippedParameters.IndexOf(key) >= 0) return true;
  for (TSimDataList* list : {&IdentDataList, &RealDataList, &TableDataList, &CurveDataList})
    if (ReadSingleData(Key, Value, Err, *list)) return true;
  return false;
}

bool TCustomDataSet::ReadSingleData(const std::string& Key, const std::string& Value, int32_t& Err,
                                    TSimDataList& List) {
  // Only SaveName is normalised here, so Key has to arrive trimmed and in lower case to match. The
  // first match ends the search, which hides a later item with the same name.
  for (TCustomData* item : List)
    if (KeyOf(item->SaveName) == Key) {
      // A value whose text is malformed (a number that does not convert
      // whole, an identifier item without its "name,value" comma) fails
      // the read at its place; the item keeps its old value. An identifier
      // name the model lacks is no malformed text and stays silent.
      double number = 0;
      bool malformed = false;
      if (dynamic_cast<TRealData*>(item)) {
        malformed = !ReadDataNumber(Value, number);
      } else if (dynamic_cast<TIdentifierData*>(item)) {
        // For "abc,2.5" the part checked is "2.5"; the name before the first comma is left to the
        // item.
        const size_t comma = Value.find(',');
        malformed = comma == std::string::npos || !ReadDataNumber(Value.substr(comma + 1), number);
      }
      if (malformed) {
        // True goes back together with the error: the key was recognised, so ReadParameter must
        // not try the remaining lists.
        Err = base::rcBadValue;
        return true;
      }
      item->SetValueFromString(Value);
      return true;
    }
  return false;
}

void TCustomDataSet::Save(TStringList& Lines) {
  for (TCustomData* item : IdentDataList) Lines.Add("  " + item->GetSaveData());
  if (ShouldSaveRealdata)
    for (TCustomData* item : RealDataList) Lines.Add("  " + item->GetSaveData());
  for (TCustomData* item : TableDataList) Lines.Add("  " + item->GetSaveData());
  for (TCustomData* item : CurveDataList) Lines.Add("  " + item->GetSaveData());
  SaveExtraData(Lines);
}

bool TCustomDataSet::ReadFromFile(const std::string& DirPath) {
  if (!base::TReadWriteElement::ReadFromFile(DirPath)) return false;
  SetDataPath(DirPath);
  return true;
}

std::string TCustomDataSet::GetIdentDisplayName(int Index) {
  return Index >= 0 && Index < NIdents() ? IdentDataList.Get(Index)->DisplayName : std::string();
}

void TCustomDataSet::SetIdentDisplayName(int Index, const std::string& Value) {
  if (Index >= 0 && Index < NIdents()) IdentDataList.Get(Index)->DisplayName = Value;
}

void TCustomDataSet::SetNIdents(int N) {
  IdentDataList.Clear();
  for (int i = 0; i < N; ++i) {
    auto* item = new TIdentifierData(this);
    IdentDataList.Add(item);
    InitData(i, item);
  }
}

void TCustomDataSet::SetNReal(int N) {
  RealDataList.Clear();
  for (int i = 0; i < N; ++i) {
    auto* item = new TRealData(this);
    RealDataList.Add(item);
    InitData(i, item);
  }
}

void TCustomDataSet::SetNCurves(int N) {
  if (N < 0) N = 0;
  while (CurveDataList.Count() > N) CurveDataList.Delete(CurveDataList.Count() - 1);
  // Existing items keep their values and get no second InitData: growing from 3 to 5 initialises
  // just positions 3 and 4.
  while (CurveDataList.Count() < N) {
    auto* item = new TCurveData(this);
    CurveDataList.Add(item);
    InitData(CurveDataList.Count() - 1, item);
  }
}

void TCustomDataSet::SetNTableData(int N) {
  if (N < 0) N = 0;
  while (TableDataList.Count() > N) TableDataList.Delete(TableDataList.Count() - 1);
  while (TableDataList.Count() < N) {
    auto* item = new TTableData();
    TableDataList.Add(item);
    InitData(TableDataList.Count() - 1, item);
  }
}

std::string TCustomDataSet::DataFileName() const {
  std::string folder, name, ext;
  base::SplitFileName(DataPath(), folder, name, ext);
  return name;
}

TIdentifierData* TCustomDataSet::GetIdentifierData(int Index) const {
  // The cast is unchecked. It holds because SetNIdents fills the list with TIdentifierData; code
  // that adds to this public list must keep to that type.
  return static_cast<TIdentifierData*>(IdentDataList.Get(Index));
}

TTableData* TCustomDataSet::GetTData(int Index) const { return static_cast<TTableData*>(TableDataList.Get(Index)); }

TCurveData* TCustomDataSet::GetCurve(int Index) const {
  return Index >= 0 && Index < NCurves() ? static_cast<TCurveData*>(CurveDataList.Get(Index)) : nullptr;
}

TIdentifier* TCustomDataSet::GetIdentifier(int Index) const {
  return Index >= 0 && Index < NIdents() ? GetIdentifierData(Index)->Identifier() : nullptr;
}

void TCustomDataSet::SetIdentifier(int Index, TIdentifier* Value) {
  if (Index >= 0 && Index < NIdents()) GetIdentifierData(Index)->SetIdentifier(Value);
}

TIdentifier* TCustomDataSet::GetIdentifierBySaveName(const std::string& Name) const {
  const std::string key = KeyOf(Name);
  for (TCustomData* item : IdentDataList)
    if (KeyOf(item->SaveName) == key) return static_cast<TIdentifierData*>(item)->Identifier();
  return nullptr;
}

double TCustomDataSet::GetRealValues(int Index) {
  return Index >= 0 && Index < NReal() ? RealDataList.Get(Index)->Value() : 0;
}

void TCustomDataSet::SetRealValues(int Index, double Value) {
  if (Index >= 0 && Index < NReal()) RealDataList.Get(Index)->SetValue(Value);
}

void TCustomDataSet::AddSkippedParameter(const std::string& Name) {
  const std::string key = KeyOf(Name);
  if (SkippedParameters.IndexOf(key) < 0) SkippedParameters.Add(key);
}

void TCustomDataSet::ClearTables(int N) {
  // Both calls resize and nothing else: cells within the first N rows and columns keep their
  // numbers, and N of 0 or less changes nothing.
  for (TCustomData* item : TableDataList) {
    auto* table = static_cast<TTableData*>(item);
    table->SetDataColCount(N);
    table->SetDataRowCount(N);
  }
}

void TCustomDataSet::SetDefaultIdentifiers(TZQCustomObject* AOwner) {
  for (TCustomData* item : IdentDataList) static_cast<TIdentifierData*>(item)->SetDefaultIdentifier(AOwner);
}

// True reports a problem here, the reverse of TCurveListData::Verify, where true means that no
// curve is empty. A set without identifiers gives false and so is enabled.
bool TCustomDataSet::VerifyData() {
  for (TCustomData* item : IdentDataList)
    if (!static_cast<TIdentifierData*>(item)->Identifier()) return true;
  return false;
}

void TCustomDataSet::SimulationStart() { Enabled = !VerifyData(); }

// ------------------------------------------------------------- TCustomToolData

TCustomToolData::TCustomToolData() : base::TReadWriteElement(nullptr), Title(base::LocalisedStrings(2)) {}

bool TCustomToolData::ReadFromFile(const std::string& DirPath) {
  std::string modelDir;
  if (!base::ActiveModelFolder.empty() || !base::ActiveModelName.empty())
    modelDir = base::ActiveModelFolder + "/" + base::ActiveModelName;
  const std::string path = expr::ResolveDataFilePath(DirPath, std::string(), modelDir);
  if (path.empty() || !FileExists(path)) return false;
  // FileName and Clear come before the read, so a failed read leaves the new name in place and
  // does not bring the old content back; SetDataPath is reached only on success.
  FileName = path;
  Clear();
  if (!base::TReadWriteElement::ReadFromFile(path)) return false;
  SetDataPath(path);
  return true;
}

bool TCustomToolData::ReadParameter(const std::string& Key, const std::string& Value, int32_t&) {
  if (Key != "title") return false;
  Title = Value;
  return true;
}

void TCustomToolData::Save(TStringList& Lines) { Lines.Add("  title=" + Title + ";"); }

std::string TCustomToolData::Filter() { return " (*." + DataExt + ")|*." + DataExt; }

// -------------------------------------------------------------- TCurveListData

TCurveListData::TCurveListData() { FormRef = "TCurveListDataForm"; }

TCurveListData::~TCurveListData() = default;

void TCurveListData::Clear() { CurveList.Clear(); }

bool TCurveListData::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TCustomToolData::ReadParameter(Key, Value, Err)) return true;
  if (Key == "abscissa") {
    AbscissaType = AnsiLowerCase(Value) == "time" ? datTime : datDistance;
    return true;
  }
  if (Key == "data") {
    CurveList.ReadFromString(Value);
    return true;
  }
  return false;
}

void TCurveListData::Save(TStringList& Lines) {
  TCustomToolData::Save(Lines);
  Lines.Add(AbscissaType == datDistance ? " abscissa=distance;" : "  abscissa=time;");
  TStringStream stream;
  CurveList.WriteToStream(stream, 4);
  Lines.SetText(Lines.Text() + "  data={" + "\r\n" + stream.DataString() + "  };");
}

bool TCurveListData::Verify() {
  for (int i = 0; i < CurveList.Count(); ++i)
    if (CurveList.GetItem(i)->Count() == 0) return false;
  return true;
}

void TCurveListData::SetNCurves(int N) {
  fNCurves = N;
  for (int i = 0; i < N; ++i) CurveList.AddNew();
}

double TCurveListData::Abscissa(int Index) {
  // Index matters for distance alone; time is common to the curves and counts as 0 while
  // ModelTimeCell is null.
  return AbscissaType == datDistance ? GetDistance(Index) : (ModelTimeCell ? *ModelTimeCell : 0.0);
}

double TCurveListData::CurrentData(int Index) {
  if (Index < 0 || Index >= CurveList.Count()) return 0;
  curves::TCustomContinuum* curve = CurveList.GetItem(Index);
  if (curve->Count() == 0) return 0;
  const double x = Abscissa(Index);
  curves::TCurve* last = curve->GetItem(curve->Count() - 1);
  // The last Y is held beyond the end, so the curve is not extrapolated there; CurrentDataDeriv
  // returns a slope of 0 for the same range to agree with it.
  if (x > last->X()) return last->Y();
  return curve->Derivation_dYdX(0, x);
}

double TCurveListData::CurrentDataDeriv(int Index) {
  if (Index < 0 || Index >= CurveList.Count()) return 0;
  curves::TCustomContinuum* curve = CurveList.GetItem(Index);
  if (curve->Count() == 0) return 0;
  const double x = Abscissa(Index);
  if (x > curve->GetItem(curve->Count() - 1)->X()) return 0;
  return curve->Derivation_dYdX(1, x);
}

double TCurveListData::FullDistance(double Time, int Index) {
  if (Index < 0 || Index >= CurveList.Count()) return 0;
  curves::TCustomContinuum* curve = CurveList.GetItem(Index);
  if (AbscissaType == datTime) {
    double sum = 0;
    // Sum of 100 equal steps, each taking the speed at its right end: Time 10 gives samples at
    // 0.1, 0.2 and so on up to 10, and a constant speed of 2 gives 20.
    for (int i = 1; i <= 100; ++i) sum += curve->Derivation_dYdX(0, i * Time / 100) * Time / 100;
    return sum;
  }
  if (curve->Count() > 0 && curve->GetItem(0)->Y() == 0) return 10;
  // From here time is summed over steps of distance, 0.01 / v for each. At a constant speed of 2 a
  // step adds 0.005, so Time 1 needs about 200 steps and s ends near 2.01. Because s starts at
  // 0.01, a Time of 0 returns 0.01.
  double s = 0.01, t = 0;
  // A speed that grows fast enough never lets the time reach Time: the steps
  // are capped.
  for (int64_t step = 0; t < Time && step < MaxDistanceSteps; ++step) {
    const double v = curve->Derivation_dYdX(0, s);
    // A speed of zero would divide by zero and a negative one would run time backwards; the
    // distance reached so far is returned.
    if (v <= 0) break;
    t += 0.01 / v;
    s += 0.01;
  }
  return s;
}

}  // namespace zq::model
