/*
 * Holds a drilling fluid with its density and rheology data, and the database of such fluids. A
 * TFluid owns one object of each kind of data, and both point back to it; the rheology data
 * follows that link to copy the fluid's viscosity when the model is Newtonian, so after a copy the
 * link must be set to the new owner. Assigning, comparing, writing and reading run from the fluid
 * down through its data to the point lists. The database first defines its parameters from the
 * file, then lets the common reader load the values. One global database serves the module, and
 * lookups in it give null until it is loaded.
 */
#include "modules/drillstring/fluid/Fluid.h"

#include "modules/drillstring/db/InfoItem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

// The tolerance is relative to the smaller magnitude, with a floor of 1e-12 that takes over below
// 1. Two densities near 1400 may differ by about 1.4e-9 and still count as equal. A NaN is equal
// to nothing, not even to itself.
bool FluidValuesEqual(double a, double b) {
  return std::fabs(a - b) <= std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
}

namespace {

// Looks at direct children only and takes the first whose name matches exactly, case included. The
// empty node returned otherwise tests as false, which is how the callers notice a missing element.
TXMLNode ChildElement(TXMLNode aNode, std::string_view aName) {
  for (TXMLNode c = aNode.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement && c.NodeName() == aName) return c;
  return TXMLNode();
}

// The hook lives in a function-local static, so it is constructed on first use and may be set
// while other static objects are still being initialised.
TPVTDataEditorHook& PVTHook() {
  static TPVTDataEditorHook h;
  return h;
}

TRheologyDataEditorHook& RheologyHook() {
  static TRheologyDataEditorHook h;
  return h;
}

}  // namespace

// --- Density points ----------------------------------------------------------------

void TDensityPVTPoint::Assign(const TDensityPVTPoint& aSource) {
  Temperature = aSource.Temperature;
  Pressure = aSource.Pressure;
  Density = aSource.Density;
}

// The owning list does not count, so points of two different lists can be equal.
bool TDensityPVTPoint::EqualTo(const TDensityPVTPoint& aSource) const {
  return FluidValuesEqual(Temperature, aSource.Temperature) && FluidValuesEqual(Pressure, aSource.Pressure) &&
         FluidValuesEqual(Density, aSource.Density);
}

void TDensityPVTPoint::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("Point"));
  AddXMLFloat(aDoc, e, "Temperature", Temperature);
  AddXMLFloat(aDoc, e, "Pressure", Pressure);
  AddXMLFloat(aDoc, e, "Density", Density);
}

void TDensityPVTPoint::LoadFromXMLNode(TXMLNode aRoot) {
  ReadXMLFloat(Temperature, aRoot, "Temperature");
  ReadXMLFloat(Pressure, aRoot, "Pressure");
  ReadXMLFloat(Density, aRoot, "Density");
}

// The list owns the point. The pointer stays valid while the list grows, because the vector moves
// only the unique_ptrs; it ends when the point is deleted or the list is cleared.
TDensityPVTPoint* TDensityPVTPointList::NewPoint() {
  fItems.push_back(std::make_unique<TDensityPVTPoint>(this));
  return fItems.back().get();
}

TDensityPVTPoint* TDensityPVTPointList::NewPoint(double aTemperature, double aPressure, double aDensity) {
  TDensityPVTPoint* p = NewPoint();
  p->Temperature = aTemperature;
  p->Pressure = aPressure;
  p->Density = aDensity;
  return p;
}

void TDensityPVTPointList::Delete(int Index) {
  // An index outside 0 to Count() - 1 is ignored. Erasing destroys the point and moves the later
  // ones down by one.
  if (Index >= 0 && Index < Count()) fItems.erase(fItems.begin() + Index);
}

void TDensityPVTPointList::Assign(const TDensityPVTPointList& aSource) {
  // Without this test, Clear would empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (auto& p : aSource.fItems) NewPoint()->Assign(*p);
}

// Points are compared pairwise by position, so the same points in another order are not equal.
bool TDensityPVTPointList::EqualTo(const TDensityPVTPointList& aSource) const {
  if (Count() != aSource.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->EqualTo(*aSource.GetItem(i))) return false;
  return true;
}

void TDensityPVTPointList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("DensityPVTPointList"));
  for (auto& p : fItems) p->AddToXML(aDoc, e);
}

void TDensityPVTPointList::LoadFromXML(TXMLNode aRoot) {
  // Cleared before the search, so data without a point list ends with no points rather than with
  // the old ones.
  Clear();
  TXMLNode list = ChildElement(aRoot, "DensityPVTPointList");
  if (!list) return;
  for (TXMLNode c = list.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement) NewPoint()->LoadFromXMLNode(c);
}

// --- Density data ------------------------------------------------------------------

std::string TDensityPVTData::PressureBoundsMessage() { return base::LocalisedStrings(92771); }
std::string TDensityPVTData::TemperatureBoundsMessage() { return base::LocalisedStrings(92772); }

// A fluid does not keep these three points: its constructor ends in SetDefaultData, which clears
// them through SetDefaultValues. They stay only in data made on its own, until something is
// assigned or loaded.
TDensityPVTData::TDensityPVTData(TFluid* aFluid) : Fluid(aFluid) {
  Points.NewPoint(10, 2, 1);
  Points.NewPoint(20, 4, 2);
  Points.NewPoint(30, 6, 3);
}

// Quadratic in P, with each of the three coefficients linear in T. With the default values, P =
// 1e7 and T = 30 give 1606.453 + 11.134 - 0.141 = 1617.446. Only the coefficients enter:
// InputType, the points and the limits are not consulted, so a caller that needs them must look at
// them first.
double TDensityPVTData::Density(double P, double T) const {
  return (D_A1 + D_A2 * T) + (D_B1 + D_B2 * T) * P + (D_C1 + D_C2 * T) * P * P;
}

void TDensityPVTData::SetDefaultValues() {
  InputType = ditQuadratic;
  D_A1 = 1617.65676877811;
  D_B1 = 1.07751994417683e-06;
  D_C1 = -1.34603360328101e-15;
  D_A2 = -0.373459031804328;
  D_B2 = 1.1972443824187e-09;
  D_C2 = -2.26859596058597e-18;
  PMin = 0;
  PMax = 207000000;
  TMin = 3;
  TMax = 260;
  Points.Clear();
}

void TDensityPVTData::Assign(const TDensityPVTData& aSource) {
  if (&aSource == this) return;
  // The link is copied too and now names the source's fluid; a fluid that takes over data this way
  // must set it back to itself, as TFluid::Assign does.
  Fluid = aSource.Fluid;
  InputType = aSource.InputType;
  D_A1 = aSource.D_A1;
  D_B1 = aSource.D_B1;
  D_C1 = aSource.D_C1;
  D_A2 = aSource.D_A2;
  D_B2 = aSource.D_B2;
  D_C2 = aSource.D_C2;
  PMin = aSource.PMin;
  PMax = aSource.PMax;
  TMin = aSource.TMin;
  TMax = aSource.TMax;
  Points.Assign(aSource.Points);
}

// The Fluid link is left out, so equal data of two fluids compare as equal.
bool TDensityPVTData::EqualTo(const TDensityPVTData& aSource) const {
  return InputType == aSource.InputType && FluidValuesEqual(D_A1, aSource.D_A1) &&
         FluidValuesEqual(D_B1, aSource.D_B1) && FluidValuesEqual(D_C1, aSource.D_C1) &&
         FluidValuesEqual(D_A2, aSource.D_A2) && FluidValuesEqual(D_B2, aSource.D_B2) &&
         FluidValuesEqual(D_C2, aSource.D_C2) && FluidValuesEqual(PMin, aSource.PMin) &&
         FluidValuesEqual(PMax, aSource.PMax) && FluidValuesEqual(TMin, aSource.TMin) &&
         FluidValuesEqual(TMax, aSource.TMax) && Points.EqualTo(aSource.Points);
}

// Equal limits are an error as well, because a range must have some width: PMin = PMax = 0 yields
// the pressure message. Both ranges are tested, so up to two texts come back.
std::vector<std::string> TDensityPVTData::BoundaryErrors() const {
  std::vector<std::string> r;
  if (PMin >= PMax) r.push_back(PressureBoundsMessage());
  if (TMin >= TMax) r.push_back(TemperatureBoundsMessage());
  return r;
}

bool TDensityPVTData::CheckBoundaries() const {
  const std::vector<std::string> errors = BoundaryErrors();
  // Shows one message for each violated range instead of stopping at the first.
  for (const std::string& e : errors) base::ShowProgramMessage(e, base::mtInformation, {base::mbOK}, 0, false);
  return errors.empty();
}

void TDensityPVTData::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("DensityPVTData"));
  // LoadFromXML recognises exactly these two words, apart from case; a new input type needs a word
  // in both places.
  AddXMLString(aDoc, e, "InputType", InputType == ditList ? "List" : "Quadratic");
  AddXMLFloat(aDoc, e, "Pmin", PMin);
  AddXMLFloat(aDoc, e, "Pmax", PMax);
  AddXMLFloat(aDoc, e, "Tmin", TMin);
  AddXMLFloat(aDoc, e, "Tmax", TMax);
  AddXMLFloat(aDoc, e, "D_A1", D_A1);
  AddXMLFloat(aDoc, e, "D_A2", D_A2);
  AddXMLFloat(aDoc, e, "D_B1", D_B1);
  AddXMLFloat(aDoc, e, "D_B2", D_B2);
  AddXMLFloat(aDoc, e, "D_C1", D_C1);
  AddXMLFloat(aDoc, e, "D_C2", D_C2);
  Points.AddToXML(aDoc, e);
}

void TDensityPVTData::LoadFromXML(TXMLNode aRoot) {
  TXMLNode e = ChildElement(aRoot, "DensityPVTData");
  // Without the element nothing changes, and the points are kept too, since their list is cleared
  // only further down.
  if (!e) return;
  std::string t;
  // An unknown word leaves InputType as it was.
  if (ReadXMLString(t, e, "InputType")) {
    if (SameText(t, "Quadratic"))
      InputType = ditQuadratic;
    else if (SameText(t, "List"))
      InputType = ditList;
  }
  ReadXMLFloat(PMin, e, "Pmin");
  ReadXMLFloat(PMax, e, "Pmax");
  ReadXMLFloat(TMin, e, "Tmin");
  ReadXMLFloat(TMax, e, "Tmax");
  ReadXMLFloat(D_A1, e, "D_A1");
  ReadXMLFloat(D_A2, e, "D_A2");
  ReadXMLFloat(D_B1, e, "D_B1");
  ReadXMLFloat(D_B2, e, "D_B2");
  ReadXMLFloat(D_C1, e, "D_C1");
  ReadXMLFloat(D_C2, e, "D_C2");
  Points.LoadFromXML(e);
}

// --- Rheology points ---------------------------------------------------------------

void TRheologyPoint::Assign(const TRheologyPoint& aSource) {
  RPM = aSource.RPM;
  DynViscousity = aSource.DynViscousity;
}

bool TRheologyPoint::EqualTo(const TRheologyPoint& aSource) const {
  return FluidValuesEqual(RPM, aSource.RPM) && FluidValuesEqual(DynViscousity, aSource.DynViscousity);
}

void TRheologyPoint::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("Point"));
  AddXMLFloat(aDoc, e, "RPM", RPM);
  AddXMLFloat(aDoc, e, "DynViscousity", DynViscousity);
}

void TRheologyPoint::LoadFromXMLNode(TXMLNode aRoot) {
  ReadXMLFloat(RPM, aRoot, "RPM");
  ReadXMLFloat(DynViscousity, aRoot, "DynViscousity");
}

// Ownership and lifetime are as in the density list: the list keeps the point, and the caller gets
// a pointer that lasts until Delete or Clear.
TRheologyPoint* TRheologyPointList::NewPoint() {
  fItems.push_back(std::make_unique<TRheologyPoint>(this));
  return fItems.back().get();
}

TRheologyPoint* TRheologyPointList::NewPoint(double aRPM, double aDynViscousity) {
  TRheologyPoint* p = NewPoint();
  p->RPM = aRPM;
  p->DynViscousity = aDynViscousity;
  return p;
}

void TRheologyPointList::Delete(int Index) {
  if (Index >= 0 && Index < Count()) fItems.erase(fItems.begin() + Index);
}

void TRheologyPointList::Assign(const TRheologyPointList& aSource) {
  // Assigning a list to itself must not reach Clear, which would destroy the points about to be
  // copied.
  if (&aSource == this) return;
  Clear();
  for (auto& p : aSource.fItems) NewPoint()->Assign(*p);
}

bool TRheologyPointList::EqualTo(const TRheologyPointList& aSource) const {
  if (Count() != aSource.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!GetItem(i)->EqualTo(*aSource.GetItem(i))) return false;
  return true;
}

void TRheologyPointList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("RheologyPointList"));
  for (auto& p : fItems) p->AddToXML(aDoc, e);
}

// As with the density points, a missing element leaves an empty list.
void TRheologyPointList::LoadFromXML(TXMLNode aRoot) {
  Clear();
  TXMLNode list = ChildElement(aRoot, "RheologyPointList");
  if (!list) return;
  for (TXMLNode c = list.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement) NewPoint()->LoadFromXMLNode(c);
}

// --- Rheology data -----------------------------------------------------------------

void TRheologyModelData::SetRheologyModelType(TRheologyModelType aType) {
  // Each model is a special case of ty + k * rate^n, so choosing one overwrites the coefficients
  // it fixes. Their former values are lost: going back to Herschel-Bulkley does not restore them.
  // Code that sets both must therefore set the type with this rule in mind.
  fRheologyModelType = aType;
  switch (aType) {
    case rmtNewtonian:
      Rh_n = 1;
      Rh_ty = 0;
      // The viscosity is copied at this moment, not linked. Data without a fluid keeps its present
      // Rh_k.
      if (Fluid) Rh_k = Fluid->DynViscousity;
      break;
    case rmtPowerLaw: Rh_ty = 0; break;
    case rmtBinghamPlastic: Rh_n = 1; break;
    case rmtHerschelBulkley: break;
  }
}

// The general law covers all four models because SetRheologyModelType fixes the unused
// coefficients. With ty = 2, k = 0.5 and n = 1, a rate of 10 gives 7. The rate must not be
// negative: std::pow returns NaN for a negative base with a fractional exponent.
double TRheologyModelData::ShearStress(double aShearRate) const {
  return Rh_ty + Rh_k * std::pow(aShearRate, Rh_n);
}

void TRheologyModelData::SetDefaultValues() {
  InputType = ritCoefficients;
  // Herschel-Bulkley fixes no coefficient, so the values set below stand whatever the model was
  // before.
  SetRheologyModelType(rmtHerschelBulkley);
  Rh_ty = 0;
  Rh_k = 0.00088909;
  Rh_n = 1;
  Pref = 120000;
  Tref = 30;
  RegularizationVelocity = 0.003;
  DerivativeStep = 0.01;
  LowReCutoff = 0.5;
  Points.Clear();
  Points.NewPoint(0.314159265, 0.01);
  Points.NewPoint(0.62831853, 0.013);
  Points.NewPoint(10.4719755, 0.02);
  Points.NewPoint(20.943951, 0.025);
  Points.NewPoint(31.4159265, 0.03);
}

void TRheologyModelData::Assign(const TRheologyModelData& aSource) {
  if (&aSource == this) return;
  Fluid = aSource.Fluid;
  InputType = aSource.InputType;
  Rh_ty = aSource.Rh_ty;
  Rh_k = aSource.Rh_k;
  Rh_n = aSource.Rh_n;
  Pref = aSource.Pref;
  Tref = aSource.Tref;
  RegularizationVelocity = aSource.RegularizationVelocity;
  DerivativeStep = aSource.DerivativeStep;
  LowReCutoff = aSource.LowReCutoff;
  // Comes after the link and the coefficients: for a Newtonian source the call reads the viscosity
  // through the Fluid link just copied, that is, from the source's fluid.
  SetRheologyModelType(aSource.fRheologyModelType);
  Points.Assign(aSource.Points);
}

// The coefficients are compared exactly, while the points go through FluidValuesEqual and its
// tolerance. The Fluid link does not count.
bool TRheologyModelData::EqualTo(const TRheologyModelData& aSource) const {
  return InputType == aSource.InputType && Rh_ty == aSource.Rh_ty && Rh_k == aSource.Rh_k &&
         Rh_n == aSource.Rh_n && Pref == aSource.Pref && Tref == aSource.Tref &&
         RegularizationVelocity == aSource.RegularizationVelocity && DerivativeStep == aSource.DerivativeStep &&
         LowReCutoff == aSource.LowReCutoff && fRheologyModelType == aSource.fRheologyModelType &&
         Points.EqualTo(aSource.Points);
}

std::string TRheologyModelData::GetModelTypeAsString(TRheologyModelType aModelType) {
  switch (aModelType) {
    case rmtPowerLaw: return "PowerLaw";
    case rmtBinghamPlastic: return "BinghamPlastic";
    case rmtHerschelBulkley: return "HerschelBulkley";
    // Newtonian is the fallback here and in GetModelTypeFromString, so the two functions agree on
    // it.
    default: return "Newtonian";
  }
}

std::string RheologyModelCaption(TRheologyModelType aModelType) {
  const int i = int(aModelType);
  // The four texts must stand in the string file in the order of the enumerators; the one with
  // value 2 takes text 92777. A value outside 0 to 3 gives an empty caption.
  return i >= 0 && i < 4 ? base::LocalisedStrings(92775 + i) : std::string();
}

TRheologyModelType TRheologyModelData::GetModelTypeFromString(const std::string& aText) {
  // Compares with the words GetModelTypeAsString writes, ignoring case, so there is one table of
  // names to maintain. Any other text gives Newtonian.
  for (TRheologyModelType t : {rmtNewtonian, rmtPowerLaw, rmtBinghamPlastic, rmtHerschelBulkley})
    if (SameText(aText, GetModelTypeAsString(t))) return t;
  return rmtNewtonian;
}

void TRheologyModelData::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TXMLNode e = aRoot.AppendChild(aDoc.CreateElement("RheologyModelData"));
  AddXMLString(aDoc, e, "InputType", InputType == ritList ? "List" : "Coefficients");
  AddXMLFloat(aDoc, e, "Rh_ty", Rh_ty);
  AddXMLFloat(aDoc, e, "Rh_k", Rh_k);
  AddXMLFloat(aDoc, e, "Rh_n", Rh_n);
  AddXMLFloat(aDoc, e, "Pref", Pref);
  AddXMLFloat(aDoc, e, "Tref", Tref);
  AddXMLFloat(aDoc, e, "RegularizationVelocity", RegularizationVelocity);
  AddXMLFloat(aDoc, e, "DerivativeStep", DerivativeStep);
  AddXMLFloat(aDoc, e, "LowReCutoff", LowReCutoff);
  AddXMLString(aDoc, e, "ModelType", GetModelTypeAsString(fRheologyModelType));
  Points.AddToXML(aDoc, e);
}

void TRheologyModelData::LoadFromXML(TXMLNode aRoot) {
  TXMLNode e = ChildElement(aRoot, "RheologyModelData");
  // Returns before anything is touched, so data without this element keeps its model, coefficients
  // and points.
  if (!e) return;
  std::string t;
  if (ReadXMLString(t, e, "InputType")) {
    if (SameText(t, "Coefficients"))
      InputType = ritCoefficients;
    else if (SameText(t, "List"))
      InputType = ritList;
  }
  ReadXMLFloat(Rh_ty, e, "Rh_ty");
  ReadXMLFloat(Rh_k, e, "Rh_k");
  ReadXMLFloat(Rh_n, e, "Rh_n");
  ReadXMLFloat(Pref, e, "Pref");
  ReadXMLFloat(Tref, e, "Tref");
  ReadXMLFloat(RegularizationVelocity, e, "RegularizationVelocity");
  ReadXMLFloat(DerivativeStep, e, "DerivativeStep");
  ReadXMLFloat(LowReCutoff, e, "LowReCutoff");
  // After the coefficients: the model overrides those it fixes.
  if (ReadXMLString(t, e, "ModelType")) SetRheologyModelType(GetModelTypeFromString(t));
  Points.LoadFromXML(e);
}

// --- Viscometer readings ------------------------------------------------------------

namespace {

constexpr int kPoundPer100SquareFeet = 1024;  // lbf/100 ft²
constexpr int kPoundSecondsPer100SquareFeet = 1241;  // lbf·sⁿ/100 ft²
constexpr int kCentipoise = 1091;

// Keeps both conversions defined: theta300 > 0 avoids a division by zero, and theta600 >= theta300
// keeps the plastic viscosity and the power-law exponent from going negative. A NaN or infinite
// reading is refused.
bool ReadingsUsable(double aTheta600, double aTheta300) {
  return std::isfinite(aTheta600) && std::isfinite(aTheta300) && aTheta300 > 0 && aTheta600 >= aTheta300;
}

}  // namespace

// Readings of 60 and 40 give a plastic viscosity of 20 cP and a yield point of 20 lbf/100 ft²,
// stored in SI units. Refused readings return false and leave aData unchanged.
bool SetBinghamFromFannReadings(TRheologyModelData& aData, double aTheta600, double aTheta300) {
  if (!ReadingsUsable(aTheta600, aTheta300)) return false;
  const double plasticViscosity = aTheta600 - aTheta300;  // cP
  const double yieldPoint = aTheta300 - plasticViscosity;  // lbf/100 ft²
  aData.InputType = ritCoefficients;
  // The type is set before the coefficients, so that the model's own rule cannot overwrite the
  // values computed from the readings.
  aData.SetRheologyModelType(rmtBinghamPlastic);
  aData.Rh_k = plasticViscosity * GetUnitSIFactor(kCentipoise);
  aData.Rh_ty = yieldPoint * GetUnitSIFactor(kPoundPer100SquareFeet);
  aData.Rh_n = 1;
  return true;
}

bool SetPowerLawFromFannReadings(TRheologyModelData& aData, double aTheta600, double aTheta300) {
  if (!ReadingsUsable(aTheta600, aTheta300)) return false;
  // 3.32 is about 1 / log10(2), which makes n nearly the base-2 logarithm of the ratio of the
  // readings, taken at speeds that differ by a factor of two. Readings of 60 and 40 give n = 3.32
  // * 0.1761 = 0.585; a ratio of 2 gives 0.9994.
  const double n = 3.32 * std::log10(aTheta600 / aTheta300);
  // Chosen so that k * 511^n returns theta300, with 511 1/s as the shear rate of that reading. For
  // 60 and 40, k = 40 / 38.32 = 1.044.
  const double k = aTheta300 / std::pow(511.0, n);  // lbf·sⁿ/100 ft²
  aData.InputType = ritCoefficients;
  aData.SetRheologyModelType(rmtPowerLaw);
  aData.Rh_n = n;
  aData.Rh_k = k * GetUnitSIFactor(kPoundSecondsPer100SquareFeet);
  aData.Rh_ty = 0;
  return true;
}

// --- The fluid -----------------------------------------------------------------------

TFluid::TFluid()
    : DensityPVTData(std::make_unique<TDensityPVTData>(this)),
      RheologyModelData(std::make_unique<TRheologyModelData>(this)) {
  // Both data objects must exist by now, because SetDefaultData dereferences them. Called from a
  // constructor, it runs TFluid's own version even when a derived class is being built.
  SetDefaultData();
}

// The pointers lead straight into the fluid, so writing through them skips the rules of
// SetRheologyModelType. Indexes 6 and 10 have no number: GetStringValue shows "(...)" for them and
// ShowParameterEditorForm opens their editors. These numbers must agree with the "Index" values in
// the database file.
double* TFluid::GetNumericValueRef(const TCustomDBParameter& aParameter) {
  switch (aParameter.Index) {
    case 4: return &Density;
    case 5: return &DynViscousity;
    case 7: return &RheologyModelData->Rh_ty;
    case 8: return &RheologyModelData->Rh_k;
    case 9: return &RheologyModelData->Rh_n;
    case 11: return &HeatTransferCoefficient;
    default: return nullptr;
  }
}

TColor* TFluid::GetColorValueRef(const TCustomDBParameter& aParameter) {
  return aParameter.Index == 3 ? &Color : nullptr;
}

std::string TFluid::GetStringValue(const TCustomDBParameter& aParameter) const {
  switch (aParameter.Index) {
    case 6:
    case 10: return "(...)";
    default: return NameOrCommentValue(aParameter);
  }
}

bool TFluid::SetStringValue(const TCustomDBParameter& aParameter, const std::string& aValue) {
  return SetNameOrComment(aParameter, aValue);
}

void TFluid::Assign(const TCustomDBItem& aSource) {
  TCustomDBItem::Assign(aSource);
  const auto* s = dynamic_cast<const TFluid*>(&aSource);
  // A source that is not a fluid passes on only what the base class copies.
  if (!s || s == this) return;
  Color = s->Color;
  Density = s->Density;
  DynViscousity = s->DynViscousity;
  HeatTransferCoefficient = s->HeatTransferCoefficient;
  DensityPVTData->Assign(*s->DensityPVTData);
  // During this call the link names the source, whose viscosity equals the one copied above, so a
  // Newtonian Rh_k agrees with this fluid.
  RheologyModelData->Assign(*s->RheologyModelData);
  // The copied links would name the source, which may be freed before this
  // fluid next applies the Newtonian rule.
  DensityPVTData->Fluid = this;
  RheologyModelData->Fluid = this;
}

bool TFluid::EqualTo(const TCustomDBItem& aSource) const {
  const auto* s = dynamic_cast<const TFluid*>(&aSource);
  return s && EqualTo(*s, 0, false);
}

// The tolerance and the flag are ignored. The fluid's own numbers must match exactly; only the
// density data and the rheology points allow FluidValuesEqual's small difference.
bool TFluid::EqualTo(const TFluid& aSource, double, bool) const {
  return TCustomDBItem::EqualTo(aSource) && Color == aSource.Color && Density == aSource.Density &&
         DynViscousity == aSource.DynViscousity && HeatTransferCoefficient == aSource.HeatTransferCoefficient &&
         DensityPVTData->EqualTo(*aSource.DensityPVTData) && RheologyModelData->EqualTo(*aSource.RheologyModelData);
}

void TFluid::AddDataToXMLNode(TXMLDocument& aDoc, TXMLNode aRoot) const {
  TCustomDBItem::AddDataToXMLNode(aDoc, aRoot);
  AddXMLInteger(aDoc, aRoot, "Color", int32_t(Color));
  AddXMLFloat(aDoc, aRoot, "Density", Density);
  AddXMLFloat(aDoc, aRoot, "DynViscousity", DynViscousity);
  AddXMLFloat(aDoc, aRoot, "HeatTransferCoefficient", HeatTransferCoefficient);
  DensityPVTData->AddToXML(aDoc, aRoot);
  RheologyModelData->AddToXML(aDoc, aRoot);
}

// The viscosity is read before the rheology data, whose Newtonian rule
// copies it.
void TFluid::LoadDataFromXMLDOMNode(TXMLNode aRoot) {
  TCustomDBItem::LoadDataFromXMLDOMNode(aRoot);
  ReadXMLColor(Color, aRoot, "Color");
  ReadXMLFloat(Density, aRoot, "Density");
  ReadXMLFloat(DynViscousity, aRoot, "DynViscousity");
  ReadXMLFloat(HeatTransferCoefficient, aRoot, "HeatTransferCoefficient");
  DensityPVTData->LoadFromXML(aRoot);
  RheologyModelData->LoadFromXML(aRoot);
}

// The old format names the density and viscosity differently, and no heat transfer coefficient,
// density data or rheology is read from it here.
void TFluid::ImportFromXMLOld(TXMLNode aRoot) {
  TCustomDBItem::ImportFromXMLOld(aRoot);
  ReadXMLColor(Color, aRoot, "Color");
  ReadXMLFloat(Density, aRoot, "MudDensity");
  ReadXMLFloat(DynViscousity, aRoot, "MudViscosity");
}

void TFluid::SetDefaultData() {
  TCustomDBItem::SetDefaultData();
  SetCaption(base::LocalisedStrings(92773));
  Comment = base::LocalisedStrings(92774);
  Density = 1400;
  // Set before the rheology defaults, as a Newtonian default model would copy it from here.
  DynViscousity = 0.07;
  Color = 128;
  DensityPVTData->SetDefaultValues();
  RheologyModelData->SetDefaultValues();
}

// True means the fluid was changed. A parameter without an editor, a cancelled editor and an
// accepted one without changes all give false.
bool TFluid::ShowParameterEditorForm(const TCustomDBParameter& aParameter, void* aOwnerForm, bool aReadOnlyMode) {
  if (aParameter.Index == 6) return ShowPVTDataEditor(aOwnerForm, aReadOnlyMode);
  if (aParameter.Index == 10) return ShowRheologyDataEditor(aOwnerForm, aReadOnlyMode);
  return false;
}

bool TFluid::DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&) const { return true; }

bool TFluid::ShowPVTDataEditor(void* aOwnerForm, bool aReadOnlyMode) {
  // Works on its own copy of the hook, so replacing the hook while the editor is open does not
  // affect the running call.
  TPVTDataEditorHook hook = PVTHook();
  if (!hook) return false;
  TDensityPVTData copy;
  // The editor gets a copy, so cancelling needs no undo.
  copy.Assign(*DensityPVTData);
  if (!hook(copy, aOwnerForm, aReadOnlyMode) || copy.EqualTo(*DensityPVTData)) return false;
  DensityPVTData->Assign(copy);
  // The link came back with the copy the hook had in hand; this makes it name the owner again in
  // any case.
  DensityPVTData->Fluid = this;
  return true;
}

bool TFluid::ShowRheologyDataEditor(void* aOwnerForm, bool aReadOnlyMode) {
  TRheologyDataEditorHook hook = RheologyHook();
  if (!hook) return false;
  TRheologyModelData copy;
  // Also copies the link to this fluid, so choosing the Newtonian model in the editor takes this
  // fluid's viscosity.
  copy.Assign(*RheologyModelData);
  if (!hook(copy, aOwnerForm, aReadOnlyMode) || copy.EqualTo(*RheologyModelData)) return false;
  RheologyModelData->Assign(copy);
  RheologyModelData->Fluid = this;
  return true;
}

// Returns the previous hook so that the caller can put it back later.
TPVTDataEditorHook SetPVTDataEditorHook(TPVTDataEditorHook aHook) {
  TPVTDataEditorHook old = std::move(PVTHook());
  PVTHook() = std::move(aHook);
  return old;
}

TRheologyDataEditorHook SetRheologyDataEditorHook(TRheologyDataEditorHook aHook) {
  TRheologyDataEditorHook old = std::move(RheologyHook());
  RheologyHook() = std::move(aHook);
  return old;
}

// --- The fluid database ------------------------------------------------------------

TFluidDatabase::TFluidDatabase(const TUnitSettings* aUnitSettings) {
  Name = "Fluids";
  ItemName = "Fluid";
  ItemXMLTagName = "fluid";
  ItemNameFor = "Fluid";
  DBType = dbtFluids;
  SetUnitSettings(aUnitSettings);
}

// Every "Parameter" of every "Category" (directly under "CategoryList", or
// under its first child in older files) defines the parameter of its
// "Index" once; a category lists the parameters it names. The values are
// then read by the common reader, paired by "Index".
void TFluidDatabase::DefineParametersFromFile(const std::string& aFileName) {
  std::error_code ec;
  // With ReadBySAX, or when the file is missing, no definitions are taken here. The error code
  // keeps is_regular_file from throwing.
  if (ReadBySAX || !std::filesystem::is_regular_file(aFileName, ec)) return;
  TXMLDocument doc;
  if (!doc.LoadFromFile(aFileName)) return;  // the common reader names the fault
  TXMLNode root = doc.DocumentElement();
  if (!AnsiSameText(root.NodeName(), GetXMLTagName())) return;
  TXMLNode list;
  for (TXMLNode c = root.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement && SameText(c.NodeName(), Categories.XMLTagName)) list = c;
  if (!list) return;
  auto categoriesOf = [](TXMLNode n) {
    std::vector<TXMLNode> r;
    for (TXMLNode c = n.FirstChild(); c; c = c.NextSibling())
      if (c.NodeType() == ntElement && SameText(c.NodeName(), "Category")) r.push_back(c);
    return r;
  };
  std::vector<TXMLNode> elements = categoriesOf(list);
  if (elements.empty())
    for (TXMLNode c = list.FirstChild(); c; c = c.NextSibling())
      if (c.NodeType() == ntElement) {
        // Only the first child element is searched, even when it holds no category.
        elements = categoriesOf(c);
        break;
      }
  // Numbers categories that carry no "Index". Starting from an empty database, categories with no
  // index, 5 and no index become 1, 5 and 6.
  int nextCategory = Categories.Count() + 1;
  for (TXMLNode ce : elements) {
    int32_t index = nextCategory;
    ReadXMLInteger(index, ce, "Index");
    nextCategory = std::max(nextCategory, index + 1);
    TCustomDBCategory* category = Categories.ItemByIndex(index);
    if (!category) {
      category = Categories.NewItem();
      category->Index = index;
    }
    for (TXMLNode pe = ce.FirstChild(); pe; pe = pe.NextSibling()) {
      if (pe.NodeType() != ntElement || !SameText(pe.NodeName(), "Parameter")) continue;
      int32_t pIndex = 0;
      // Without an index a parameter cannot be paired with its values, so it is skipped.
      if (!ReadXMLInteger(pIndex, pe, "Index")) continue;
      TCustomDBParameter* p = Parameters.ItemByIndex(pIndex);
      // A parameter named in several categories, or known from an earlier load, is reused rather
      // than defined twice.
      if (!p) {
        p = Parameters.NewItem();
        p->Index = pIndex;
        p->UnitSettings = UnitSettings();
      }
      // Keeps a second load from listing the parameter twice in its category.
      if (!category->GetParameterByIndex(pIndex)) AddParToCategoryByIndex(category, pIndex);
    }
  }
}

void TFluidDatabase::LoadFromFile(const std::string& aFileName, bool aShowWarningIfFileNotExists) {
  // Must come first: the common reader pairs values with parameters by index and needs them
  // defined. An empty name stands for the database's own file name.
  DefineParametersFromFile(aFileName.empty() ? FileName() : aFileName);
  TCustomDB::LoadFromFile(aFileName, aShowWarningIfFileNotExists);
}

bool TFluidDatabase::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) {
  bool ok = true;
  // The call stands before "&& ok", so every fluid is checked and can add its messages even after
  // one has failed.
  for (int i = 0; i < Count(); ++i) ok = Fluid(i)->DescriptionIsCorrect(aWarnings, aErrors) && ok;
  return ok;
}

namespace {
std::unique_ptr<TFluidDatabase> gFluids;
}

TFluidDatabase* FluidDB() { return gFluids.get(); }

void LoadGlobalFluidDatabase(const std::string& Folder, const std::string& UserFolder) {
  namespace fs = std::filesystem;
  // Destroys the database loaded before; pointers to it or its fluids are invalid from here on.
  gFluids = std::make_unique<TFluidDatabase>();
  // The project items that use fluids carry copies of them from here.
  UsedFluidDatabase = [] { return static_cast<TCustomDB*>(FluidDB()); };
  // An empty folder must stay an empty name; joined as a path it would give "fluids.db" in the
  // current directory.
  const std::string user = UserFolder.empty() ? std::string() : (fs::path(UserFolder) / "fluids.db").string();
  const std::string installed = (fs::path(Folder) / "fluids.db").string();
  std::error_code ec;
  // The user's copy takes precedence over the installed one. If neither exists, no file is read.
  if (!user.empty() && fs::exists(user, ec))
    gFluids->LoadFromFile(user, false);
  else if (fs::exists(installed, ec))
    gFluids->LoadFromFile(installed, false);
  // Set after loading, so that later saving goes to the user's copy even when the installed file
  // was read.
  gFluids->SetFileName(user);
}

std::string InstalledFluidDatabaseFile() {
  return ModuleFolder.empty() ? std::string() : IncludeTrailingPathDelimiter(ModuleFolder) + "fluids.db";
}

std::string UserFluidDatabaseFile() {
  const std::string folder = UserDrillingFolder();
  return folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder) + "fluids.db";
}

// Redirects a write aimed at the installed file to the user's copy and leaves other names alone.
// The result is empty when there is no user folder.
std::string FluidDatabaseWriteFile(const std::string& FileName) {
  const std::string installed = InstalledFluidDatabaseFile();
  // Both names are expanded first, so a relative and an absolute form of the same path can match.
  if (!installed.empty() && ExpandFileName(FileName) == ExpandFileName(installed)) return UserFluidDatabaseFile();
  return FileName;
}

// FluidDB and GetFluidByCaption return null afterwards, and fluid pointers obtained earlier must
// no longer be used.
void FreeGlobalFluidDatabase() { gFluids.reset(); }

// The fluid still belongs to the global database. Null means that no database is loaded or that no
// fluid was found under the caption.
TFluid* GetFluidByCaption(const std::string& aCaption) {
  return gFluids ? dynamic_cast<TFluid*>(gFluids->GetItemByCaption(aCaption)) : nullptr;
}

}  // namespace zq::modules::drillstring
