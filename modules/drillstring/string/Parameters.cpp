/*
 * Holds model values in SI units and converts them only for display, for input and for identifiers
 * with a unit of their own. In the generated model a steering parameter stands as a named
 * identifier, with a suffix supplied by its owner, and a plain one as a number. Lists own their
 * parameters while groups only point to them; lists are compared and assigned by position but
 * loaded by tag name. The mud motor set is a list that is also the owner of its parameters and
 * adds the choice of input.
 */
#include "modules/drillstring/string/Parameters.h"

#include <libxml/tree.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// Without module options the unit system is 1 and there are no user unit settings, so parameters
// can be used before the options exist.
int CurrentUnitSystem() { return ModuleOptions ? ModuleOptions->UnitSystem : 1; }
const TUnitSettings* CurrentSettings() { return ModuleOptions ? ModuleOptions->UnitSettings.get() : nullptr; }

// The general number format of the model text: up to 15 significant digits.
std::string GeneralText(double v) { return FloatToStrGeneral(v, 15); }

}  // namespace

// The default comment is chosen from the initial steering flag and does not follow later changes
// of Steering.
TDSParameter::TDSParameter(IDSParameterOwner* aOwner, const std::string& aName, const std::string& aTagName,
                           float aValue, int aDimension, int aUnitsInSI, int aUnitsInImp, bool aSteering,
                           int aZQIdentUnit)
    : Owner(aOwner),
      Name(aName),
      Comment(base::LocalisedStrings(aSteering ? 185165 : 664)),
      TagName(aTagName),
      Steering(aSteering),
      Value(aValue),
      Dimension(aDimension),
      UnitsInSI(aUnitsInSI),
      UnitsInImp(aUnitsInImp),
      ZQIdentUnit(aZQIdentUnit) {}

// The product is formed in double, so the result is rounded to float only once.
float TDSParameter::UserValue() const {
  return float(double(Value) *
               GetSIToUnitFactor(CurrentUnitSystem(), Dimension, UnitsInSI, UnitsInImp, CurrentSettings()));
}

void TDSParameter::SetUserValue(float aValue) {
  Value = float(double(aValue) *
                GetUnitToSIFactor(CurrentUnitSystem(), Dimension, UnitsInSI, UnitsInImp, CurrentSettings()));
}

std::string TDSParameter::UnitCaption() const {
  return GetUnitCaption(CurrentUnitSystem(), Dimension, UnitsInSI, UnitsInImp, CurrentSettings());
}

std::string TDSParameter::GetNameWithUnit() const {
  const std::string u = UnitCaption();
  return u.empty() ? Name : Name + ", " + u;
}

std::string TDSParameter::GetShortNominalUnitCaption() const { return GetNominalUnitCaption(Dimension); }

// With -1 the stored SI value is given as it is; otherwise it is divided by the SI size of the
// identifier's unit. ZQUnitCaption must make the same choice, as AddSteeringIdent prints the two
// side by side.
float TDSParameter::ZQIdentValue() const {
  if (ZQIdentUnit == -1) return Value;
  return float(double(Value) / GetUnitSIFactor(ZQIdentUnit));
}

std::string TDSParameter::ZQUnitCaption() const {
  if (ZQIdentUnit != -1) return GetUnitCaptionByCode(ZQIdentUnit);
  // Unit system 1 is passed instead of the user's choice, because the value beside this caption is
  // not converted to the user's units.
  return GetUnitCaption(1, Dimension, UnitsInSI, UnitsInImp, CurrentSettings());
}

// Keeps ASCII letters, digits and underscores, turns a point into "p" so that decimals stay
// readable, and drops the rest: "12.5 m-A" becomes "12p5mA".
std::string CleanIdentifierName(const std::string& aText) {
  std::string r;
  for (char c : aText) {
    if (c == '.') c = 'p';
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_') r += c;
  }
  return r;
}

std::string TDSParameter::ZQIdentName() const {
  return CleanIdentifierName("stp_" + TagName + "_" + (Owner ? Owner->ZQIdentSuffix() : std::string()));
}

// A float is widened to double before printing, so 0.1 appears with its binary remainder, as
// 0.100000001490116.
std::string TDSParameter::ZQParString() const { return Steering ? ZQIdentName() : GeneralText(double(Value)); }

// Copies the state only. Tag, units, name, comment and owner stay, so a parameter assigned from
// one with another tag or dimension is still not equal to it.
void TDSParameter::Assign(const TDSParameter& s) {
  Value = s.Value;
  Steering = s.Steering;
  Available = s.Available;
  ReadOnly = s.ReadOnly;
}

bool TDSParameter::EqualTo(const TDSParameter& s) const {
  return TagName == s.TagName && Value == s.Value && Dimension == s.Dimension && UnitsInSI == s.UnitsInSI &&
         UnitsInImp == s.UnitsInImp && SteeringAvailable() == s.SteeringAvailable() && Steering == s.Steering &&
         Available == s.Available && ReadOnly == s.ReadOnly;
}

// The flag is set but never cleared, so one variable can collect changes over several calls.
void TDSParameter::SetValue(float aNewValue, bool& aModified) {
  // Any difference counts; a not-a-number never equals anything.
  if (aNewValue == Value) return;
  Value = aNewValue;
  aModified = true;
}

// The element's name carries the steering flag: a steering parameter gets an element with the
// "_SteeringParameter" ending and its number in a "Value" child, a plain one puts the number
// directly under its tag.
void TDSParameter::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  if (Steering) {
    TXMLNode n = aRoot.AppendChild(aDoc.CreateElement(TagName + "_SteeringParameter"));
    AddXMLSingle(aDoc, n, "Value", Value);
  } else {
    AddXMLSingle(aDoc, aRoot, TagName, Value);
  }
}

void TDSParameter::LoadFromXML(TXMLNode aRoot) {
  if (!aRoot) return;
  TXMLNode steering = aRoot.SelectNode(TagName + "_SteeringParameter");
  // The file alone decides: a parameter created as steering becomes plain when its steering
  // element is absent. If that element has no "Value", the number is looked for under the plain
  // tag.
  Steering = static_cast<bool>(steering);
  if (steering && steering.SelectNode("Value"))
    ReadXMLSingle(Value, steering, "Value");
  else
    ReadXMLSingle(Value, aRoot, TagName);
}

// Adds one constant definition and puts its name in the comma-separated group. Both use the same
// ZQIdentName that ZQParString returns, which ties the definition to its uses in the model.
void AddSteeringIdent(const TDSParameter& aParameter, std::vector<std::string>& aIdentifiers,
                      std::string& aIdentGroupString) {
  if (!aParameter.Steering) return;
  const std::string name = aParameter.ZQIdentName();
  aIdentifiers.push_back("  cnst=(" + name + "# " + GeneralText(double(aParameter.ZQIdentValue())) + "# \"" +
                         aParameter.ZQUnitCaption() + "\");");
  if (!aIdentGroupString.empty()) aIdentGroupString += ",";
  aIdentGroupString += name;
}

// --- Groups and lists -----------------------------------------------------------

int TDSParameterGroup::Append(TDSParameter* aParameter) {
  // The group does not own the parameter. A parameter appended to a second group stays listed in
  // the first, but its Group points to the second.
  fItems.push_back(aParameter);
  aParameter->Group = this;
  return int(fItems.size()) - 1;
}

// The parameter is created in and owned by ParameterList, which must be set; the group keeps a
// pointer. Such parameters start as not steering.
TDSParameter* TDSParameterGroup::NewParameter(IDSParameterOwner* aOwner, const std::string& aName,
                                              const std::string& aTagName, float aValue, int aDimension,
                                              int aUnitsInSI, int aUnitsInImp) {
  TDSParameter* p =
      ParameterList->NewParameter(aOwner, aName, aTagName, aValue, aDimension, aUnitsInSI, aUnitsInImp, false, -1);
  Append(p);
  return p;
}

TDSParameterGroup* TDSParameterGroups::NewGroup(const std::string& aName) {
  // Groups are allocated singly, so the returned pointer stays valid when the vector grows.
  fItems.push_back(std::make_unique<TDSParameterGroup>(fOwner, aName));
  return fItems.back().get();
}

TDSParameter* TDSParameterList::GetDSParameter(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fItems[size_t(Index)].get();
}

TDSParameter* TDSParameterList::NewParameter(IDSParameterOwner* aOwner, const std::string& aName,
                                             const std::string& aTagName, float aValue, int aDimension,
                                             int aUnitsInSI, int aUnitsInImp, bool aSteering, int aZQIdentUnit) {
  // The list owns the parameter; the pointer returned stays valid as more are added and ends with
  // the list's entry.
  fItems.push_back(std::make_unique<TDSParameter>(aOwner, aName, aTagName, aValue, aDimension, aUnitsInSI,
                                                  aUnitsInImp, aSteering, aZQIdentUnit));
  return fItems.back().get();
}

TDSParameter* TDSParameterList::NewParameter(IDSParameterOwner* aOwner, const std::string& aName,
                                             const std::string& aTagName, const std::string& aComment,
                                             float aValue, int aDimension, int aUnitsInSI, int aUnitsInImp,
                                             bool aSteering, int aZQIdentUnit) {
  TDSParameter* p =
      NewParameter(aOwner, aName, aTagName, aValue, aDimension, aUnitsInSI, aUnitsInImp, aSteering, aZQIdentUnit);
  p->Comment = aComment;
  return p;
}

// Matches either form of the tag that AddToXML can write, ignoring case. The first match wins, so
// tags should be unique within a list.
TDSParameter* TDSParameterList::GetParameterByTagName(const std::string& aTagName) const {
  for (auto& p : fItems)
    if (AnsiSameText(p->TagName, aTagName) || AnsiSameText(p->TagName + "_SteeringParameter", aTagName))
      return p.get();
  return nullptr;
}

void TDSParameterList::InitParameterByNode(TXMLNode aNode) {
  if (!aNode) return;
  if (TDSParameter* p = GetParameterByTagName(aNode.NodeName())) {
    // LoadFromXML searches below the node it is given, so it gets the parent of the matched
    // element, not the element itself.
    p->LoadFromXML(TXMLNode(aNode.Handle()->parent));
  }
}

bool TDSParameterList::EqualTo(const TDSParameterList& aSource) const {
  if (Count() != aSource.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!fItems[size_t(i)]->EqualTo(*aSource.fItems[size_t(i)])) return false;
  return true;
}

void TDSParameterList::Assign(const TDSParameterList& aSource) {
  // Values are paired by position, so lists of different length are left alone. Tags are not
  // compared: both lists must have been built in the same order.
  if (Count() != aSource.Count()) return;
  for (int i = 0; i < Count(); ++i) fItems[size_t(i)]->Assign(*aSource.fItems[size_t(i)]);
}

void TDSParameterList::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  for (auto& p : fItems) p->AddToXML(aDoc, aRoot);
}

// Driven by the elements present, so a parameter without an element keeps both its value and its
// steering flag.
void TDSParameterList::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  for (TXMLNode c = aRoot.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == ntElement) InitParameterByNode(c);
}

// --- Mud motor ----------------------------------------------------------------

TMudMotorParameters::TMudMotorParameters() {
  // The order of creation fixes the positions used by EqualTo and Assign and the order in the XML.
  // The pointers are shortcuts to parameters the list owns. Speed and flow rate start as steering,
  // the rest as plain numbers.
  auto L = [](int n) { return base::LocalisedStrings(n); };
  MudMotorRPM = NewParameter(this, L(183720), "MM_RPM", 0.0f, 45, 351, 1311, true, 351);
  FlowRate = NewParameter(this, L(183721), "MM_FlowRate", 350.0f, 30, 204, 1161, true, -1);
  SpeedRatio = NewParameter(this, L(183719), "SpeedRatio", 0.4f, 58, 422, 1392, false, -1);
  RotorLobeCount = NewParameter(this, L(183718), "RotorLobeCount", 3.0f, -1, 50, 1000, false, -1);
  Eccentricity = NewParameter(this, L(185201), "Eccentricity", 0.01f, 27, 53, 1012, false, -1);
  MudMotorRPMControl_I = NewParameter(this, L(183722), "RPM_Control_I", 15000.0f, 39, 291, 1252, false, -1);
  MudMotorRPMControl_P = NewParameter(this, L(183723), "RPM_Control_P", 200000.0f, 44, 302, 1263, false, -1);
}

// Sets the input type and values but not the steering flags. Eccentricity keeps the value it has.
void TMudMotorParameters::InitDefaultParameters() {
  MudMotorInputType = mitMMRPM;
  MudMotorRPM->Value = 0;
  FlowRate->Value = 0;
  RotorLobeCount->Value = 3;
  SpeedRatio->Value = 0.01f;
  MudMotorRPMControl_I->Value = 1.5e6f;
  MudMotorRPMControl_P->Value = 2e7f;
}

bool TMudMotorParameters::EqualTo(const TDSParameterList& aSource) const {
  // The argument has the base type, so the cast finds out whether it is a mud motor set; a plain
  // list gives null and compares as unequal.
  auto* m = dynamic_cast<const TMudMotorParameters*>(&aSource);
  return TDSParameterList::EqualTo(aSource) && m && MudMotorInputType == m->MudMotorInputType;
}

void TMudMotorParameters::Assign(const TDSParameterList& aSource) {
  // The input type is taken only from another mud motor set; the values follow the rule of the
  // base list.
  if (auto* m = dynamic_cast<const TMudMotorParameters*>(&aSource)) MudMotorInputType = m->MudMotorInputType;
  TDSParameterList::Assign(aSource);
}

void TMudMotorParameters::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  AddXMLString(aDoc, aRoot, "MudMotorInputType", MudMotorInputType == mitMMRPM ? "MMRPM" : "FlowRate");
  TDSParameterList::AddToXML(aDoc, aRoot);
}

void TMudMotorParameters::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot) return;
  std::string t;
  // The comparison is exact, case included: any word read other than "MMRPM" selects the flow
  // rate. If no word is read, the type stays as it was.
  if (ReadXMLString(t, aRoot, "MudMotorInputType")) MudMotorInputType = t == "MMRPM" ? mitMMRPM : mitFlowRate;
  TDSParameterList::LoadFromXMLNode(aRoot);
}

}  // namespace zq::modules::drillstring
