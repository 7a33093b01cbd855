/*
 * Stores, compares and saves the hydraulic settings of a drill-string part. Times, table values
 * and nozzle diameters are held in SI and converted in the User accessors, with factors that
 * depend on the global module options. TDSPartHydParameters passes copying, comparing, saving and
 * loading on to its orifice and pressure-loss objects, and the latter passes them on to two time
 * tables. The XML elements nest the same way, and a child object whose element is absent is
 * skipped on load. In a table, times and values are parallel arrays that must keep equal length.
 */
#include "modules/drillstring/string/HydParameters.h"

#include <algorithm>
#include <cmath>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/DsaUtils.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {
int System() { return ModuleOptions ? ModuleOptions->UnitSystem : 1; }
const TUnitSettings* Settings() { return ModuleOptions ? ModuleOptions->UnitSettings.get() : nullptr; }
double ToUser(int D, int SI, int Imp) { return GetSIToUnitFactor(System(), D, SI, Imp, Settings()); }
double ToSI(int D, int SI, int Imp) { return GetUnitToSIFactor(System(), D, SI, Imp, Settings()); }
void Check(int Index, size_t Count) {
  if (Index < 0 || size_t(Index) >= Count) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}
std::string Number(float v) { return FloatToStr(double(v)); }
}  // namespace

// --- Time tables ---------------------------------------------------------------

void TTimeParArray::SetCount(int Value) {
  // A negative count is taken as 0. Both arrays are resized together, so points below the new
  // count survive and added ones are 0/0.
  const size_t n = size_t(Value < 0 ? 0 : Value);
  TimeArr.resize(n, 0.0f);
  ValueArr.resize(n, 0.0f);
}

void TTimeParArray::Delete(int Index) {
  // Checking one array covers both erases because the two have equal length. The check must come
  // first, as erasing at a bad position is undefined.
  Check(Index, TimeArr.size());
  TimeArr.erase(TimeArr.begin() + Index);
  ValueArr.erase(ValueArr.begin() + Index);
}

float TTimeParArray::GetUserTime(int Index) const {
  Check(Index, TimeArr.size());
  return float(double(TimeArr[size_t(Index)]) * ToUser(50, 391, 1351));
}
void TTimeParArray::SetUserTime(int Index, float Value) {
  Check(Index, TimeArr.size());
  TimeArr[size_t(Index)] = float(double(Value) * ToSI(50, 391, 1351));
}
float TTimeParArray::GetUserValue(int Index) const {
  Check(Index, ValueArr.size());
  return float(double(ValueArr[size_t(Index)]) * ToUser(Dimension, UnitsInSI, UnitsInImp));
}
void TTimeParArray::SetUserValue(int Index, float Value) {
  Check(Index, ValueArr.size());
  ValueArr[size_t(Index)] = float(double(Value) * ToSI(Dimension, UnitsInSI, UnitsInImp));
}

std::string TTimeParArray::GetParameterCaptionWithUnits() const {
  const std::string u = GetUnitCaption(System(), Dimension, UnitsInSI, UnitsInImp, Settings());
  return u.empty() ? Caption : Caption + ", " + u;
}

void TTimeParArray::ClearZeroPoints() {
  // One non-zero number keeps the whole table, zero points included: (0, 0), (10, 0) stays as two
  // points, while (0, 0), (0, 0) becomes empty.
  for (size_t i = 0; i < TimeArr.size(); ++i)
    if (TimeArr[i] != 0 || ValueArr[i] != 0) return;
  SetCount(0);
}

void TTimeParArray::Assign(const TTimeParArray& aSource) {
  // XMLTagName is not copied, so the target goes on saving and loading under its own element name.
  Caption = aSource.Caption;
  TimeArr = aSource.TimeArr;
  ValueArr = aSource.ValueArr;
  Dimension = aSource.Dimension;
  UnitsInSI = aSource.UnitsInSI;
  UnitsInImp = aSource.UnitsInImp;
}

bool TTimeParArray::EqualTo(const TTimeParArray& aSource) const {
  // Floats are compared exactly and the element name is left out, so tables with different tags
  // can be equal.
  return Caption == aSource.Caption && TimeArr == aSource.TimeArr && ValueArr == aSource.ValueArr &&
         Dimension == aSource.Dimension && UnitsInSI == aSource.UnitsInSI && UnitsInImp == aSource.UnitsInImp;
}

void TTimeParArray::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  // Saving can therefore change the table, which is why the method is not const. The element is
  // written even when no points are left, and loading that empty element empties the target table.
  ClearZeroPoints();
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement(XMLTagName));
  for (size_t i = 0; i < TimeArr.size(); ++i) {
    TXMLNode p = n.AppendChild(aDoc.CreateElement("TimePoint"));
    AddXMLString(aDoc, p, "Time", Number(TimeArr[i]));
    AddXMLString(aDoc, p, "Value", Number(ValueArr[i]));
  }
}

void TTimeParArray::LoadFromXMLNode(TXMLNode aRoot) {
  if (aRoot && SameText(aRoot.NodeName(), XMLTagName)) {
    int n = 0;
    // Slots are made in blocks of 20 ahead of the reads and cut to the real number afterwards: 25
    // points loaded into an empty table grow it to 20, then 40, and SetCount(25) trims it.
    if (Count() < 20) SetCount(20);
    for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling()) {
      if (c.NodeType() != ntElement) continue;
      // The first element of another name ends the list, so points after it are not read; nodes
      // that are not elements are merely skipped.
      if (c.NodeName() != "TimePoint") break;
      if (n >= Count()) SetCount(Count() + 20);
      ReadXMLSingle(TimeArr[size_t(n)], c, "Time");
      ReadXMLSingle(ValueArr[size_t(n)], c, "Value");
      ++n;
    }
    SetCount(n);
  }
  ClearZeroPoints();
}

// --- Orifice ------------------------------------------------------------------------

float THydOrificeData::GetNozzleID_UserValue(int Index) const {
  Check(Index, NozzleIDs.size());
  return float(double(NozzleIDs[size_t(Index)]) * ToUser(27, 53, 1012));
}

void THydOrificeData::SetNozzleID_UserValue(int Index, float Value) {
  Check(Index, NozzleIDs.size());
  NozzleIDs[size_t(Index)] = float(double(Value) * ToSI(27, 53, 1012));
}

bool THydOrificeData::EqualTo(const THydOrificeData& s) const {
  if (Enabled != s.Enabled || DescriptionMode != s.DescriptionMode || TFA != s.TFA || NozzleIDs != s.NozzleIDs)
    return false;
  const double a = DischargeCoeff, b = s.DischargeCoeff;
  // The tolerance is 1e-4 of the smaller magnitude but at least 1e-4. For 100 against 100.005 it
  // is 0.01, so they match; 0.5 against 0.501 do not.
  return std::abs(a - b) <= std::max(std::min(std::abs(a), std::abs(b)) * 1e-4, 1e-4);
}

void THydOrificeData::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement(XMLTagName));
  AddXMLBoolean(aDoc, n, "Enabled", Enabled);
  AddXMLString(aDoc, n, "DescriptionMode", DescriptionMode == odmNozzles ? "Nozzles" : "TFA");
  AddXMLSingle(aDoc, n, "TFA", TFA);
  std::string ids;
  for (size_t i = 0; i < NozzleIDs.size(); ++i) ids += (i ? ", " : "") + Number(NozzleIDs[i]);
  AddXMLString(aDoc, n, "NozzleIDs", ids);
  AddXMLSingle(aDoc, n, "DischargeCoeff", DischargeCoeff);
}

void THydOrificeData::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), XMLTagName)) return;
  ReadXMLBoolean(Enabled, aRoot, "Enabled");
  std::string t;
  // A word other than "nozzles", compared without regard to case, selects TFA.
  if (ReadXMLString(t, aRoot, "DescriptionMode")) DescriptionMode = SameText(t, "nozzles") ? odmNozzles : odmTFA;
  ReadXMLSingle(TFA, aRoot, "TFA");
  if (ReadXMLString(t, aRoot, "NozzleIDs")) {
    // The old list goes before the text is checked, so text that is not a number list leaves no
    // nozzles.
    NozzleIDs.clear();
    if (IsNumberListText(t)) TextToSingleArray(NozzleIDs, t, 0.0f);
  }
  // Efficiency wins when both are present. AddToXML writes DischargeCoeff, so its own output is
  // read by the second call.
  if (!ReadXMLSingle(DischargeCoeff, aRoot, "Efficiency")) ReadXMLSingle(DischargeCoeff, aRoot, "DischargeCoeff");
}

// --- Pressure loss ----------------------------------------------------------------

THydPressureLossData::THydPressureLossData() {
  // Only the pressure table gets a unit here; the factor table keeps Dimension -1 from its
  // declaration.
  TimeLossPressure.Dimension = 14;
  TimeLossPressure.UnitsInSI = 62;
  TimeLossPressure.UnitsInImp = 1021;
}

void THydPressureLossData::Assign(const THydPressureLossData& s) {
  Enabled = s.Enabled;
  DescriptionMode = s.DescriptionMode;
  TimeLossFactor.Assign(s.TimeLossFactor);
  TimeLossPressure.Assign(s.TimeLossPressure);
}

bool THydPressureLossData::EqualTo(const THydPressureLossData& s) const {
  return Enabled == s.Enabled && DescriptionMode == s.DescriptionMode && TimeLossFactor.EqualTo(s.TimeLossFactor) &&
         TimeLossPressure.EqualTo(s.TimeLossPressure);
}

void THydPressureLossData::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement(XMLTagName));
  AddXMLBoolean(aDoc, n, "Enabled", Enabled);
  AddXMLString(aDoc, n, "DescriptionMode", DescriptionMode == pldLossFactor ? "LossFactor" : "LossPressure");
  // Both tables are saved whichever mode is active, so the inactive one survives a round trip.
  TimeLossFactor.AddToXML(aDoc, n);
  TimeLossPressure.AddToXML(aDoc, n);
}

void THydPressureLossData::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), XMLTagName)) return;
  ReadXMLBoolean(Enabled, aRoot, "Enabled");
  std::string t;
  if (ReadXMLString(t, aRoot, "DescriptionMode"))
    DescriptionMode = SameText(t, "lossfactor") ? pldLossFactor : pldLossPressure;
  if (TXMLNode c = aRoot.SelectNode(TimeLossFactor.XMLTagName)) TimeLossFactor.LoadFromXMLNode(c);
  if (TXMLNode c = aRoot.SelectNode(TimeLossPressure.XMLTagName)) TimeLossPressure.LoadFromXMLNode(c);
}

// --- The part's data --------------------------------------------------------------

float TDSPartHydParameters::PartOD() const { return Part ? float(Part->MaxOD()) : 0.0f; }
float TDSPartHydParameters::PartID() const { return Part ? float(Part->MinID()) : 0.0f; }
float TDSPartHydParameters::PartLength() const { return Part ? float(Part->PartLength()) : 0.0f; }

void TDSPartHydParameters::Assign(const TDSPartHydParameters& s) {
  // Part is left alone, so the target keeps measuring its own part.
  OrificeData.Assign(s.OrificeData);
  PressureLossData.Assign(s.PressureLossData);
}

bool TDSPartHydParameters::EqualTo(const TDSPartHydParameters& s) const {
  return OrificeData.EqualTo(s.OrificeData) && PressureLossData.EqualTo(s.PressureLossData);
}

void TDSPartHydParameters::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("HydParameters"));
  OrificeData.AddToXML(aDoc, n);
  PressureLossData.AddToXML(aDoc, n);
}

void TDSPartHydParameters::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "HydParameters")) return;
  // The two names must equal the XMLTagName defaults in the header, which the savers write and the
  // called loaders test again.
  if (TXMLNode c = aRoot.SelectNode("OrificeData")) OrificeData.LoadFromXMLNode(c);
  if (TXMLNode c = aRoot.SelectNode("PressureLossModel")) PressureLossData.LoadFromXMLNode(c);
}

}  // namespace zq::modules::drillstring
