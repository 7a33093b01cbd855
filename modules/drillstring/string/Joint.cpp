/*
 * Models the joint between a pipe section and the one above it. A TDSAJoint owns one
 * TDSAConnection and one TDSAPipeContact, which reach the neighbouring sections back through it to
 * derive stiffnesses and the contact radius. Both keep their TDSParameter objects in a fixed-order
 * list, used to copy, compare, save and load them. The connection type is set before its
 * parameters, because switching to a bushing fills in defaults that loaded or copied values must
 * overwrite. Default types are left out of the XML, and loading without an element leaves the
 * current state.
 */
#include "modules/drillstring/string/Joint.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/string/Pipe.h"
#include "modules/drillstring/string/PipeSection.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

constexpr double Pi = 3.141592653589793;

// Indexed by the connection type's value, so the order must follow the enum. The same words are
// written to XML and looked up on load, so renaming one makes files saved with the old word load
// as a plain joint.
const char* const ConnectionWords[] = {"Joint", "Hinge", "CVJoint", "Bend", "Bushing", "MudMotor"};
const char* const ContactWords[] = {"None", "Contact", "Offset", "Pad", "Fixation"};

std::unique_ptr<TDSParameter> Make(IDSParameterOwner* aOwner, int aCaption, const char* aTag, float aValue,
                                   int aDimension, int aSI, int aImp) {
  return std::make_unique<TDSParameter>(aOwner, base::LocalisedStrings(aCaption), aTag, aValue, aDimension, aSI,
                                        aImp, false, -1);
}

// Angle, linear stiffness, angular stiffness, small length, none.
std::unique_ptr<TDSParameter> Angle(IDSParameterOwner* o, int c, const char* t) { return Make(o, c, t, 0, 17, 92, 1051); }
std::unique_ptr<TDSParameter> Linear(IDSParameterOwner* o, int c, const char* t) { return Make(o, c, t, 0, 20, 142, 1102); }
std::unique_ptr<TDSParameter> Angular(IDSParameterOwner* o, int c, const char* t) { return Make(o, c, t, 0, 39, 293, 1251); }
std::unique_ptr<TDSParameter> Small(IDSParameterOwner* o, int c, const char* t) { return Make(o, c, t, 0, 27, 53, 1012); }
// Starts at 0.3, until SetDefaultBushingParameters puts 5 in its place.
std::unique_ptr<TDSParameter> Ratio(IDSParameterOwner* o, int c, const char* t) { return Make(o, c, t, 0.3f, -1, 50, 1000); }

// A section's share of the default bushing: its stiffnesses per unit of
// deflection (axial, bending, torsion, lateral); false when it gives none.
bool SectionBushing(const TDSPipeSection* s, double& axial, double& bending, double& torsion, double& lateral) {
  if (!s) return false;
  if (s->Pipe() && s->Pipe()->ModelType() == pmtZQ_FSS) return false;
  double D;
  switch (s->SectionType()) {
    case pstUniform: D = s->OD; break;
    // The mean of the two diameters serves as one equivalent cylinder: OD 0.2 and CD 0.16 give
    // 0.18. A reamer is treated this way only with its blades activated.
    case pstBlade: D = (s->OD + s->CD()) / 2; break;
    case pstReamer: D = s->ReamerGeometry().BladesActivated ? (s->OD + s->CD()) / 2 : s->OD; break;
    default: return false;  // a profiled section has no defined share
  }
  TMaterial* m = s->Material();
  if (!m) return false;
  const double d = s->ID, L = s->Length, E = m->GetEE(1), nu = m->GetNu(1);
  const double A = Pi * (D * D - d * d) / 4;
  const double I = Pi * (std::pow(D / 2, 4.0) - std::pow(d / 2, 4.0)) / 4;
  const double J = 2 * I;
  // Stiffnesses of a beam of length L: EA/L in tension, 4EI/L for turning one end with the other
  // held, GJ/L in twist with G = E / (2(1 + nu)), and 12EI/L^3 for shifting one end sideways
  // without rotation. For the numbers above with E 2e11, L 10 and nu 0.3 they are about 4.71e8,
  // 5.89e6, 1.13e6 and 1.77e5.
  axial = E * A / L;
  bending = 4 * E * I / L;
  torsion = E * J / (2 * L * (1 + nu));
  lateral = 12 * E * I / (L * L * L);
  return true;
}

}  // namespace

// --- Connection -----------------------------------------------------------------

TDSAConnection::TDSAConnection(TDSAJoint* aOwner) : Owner(aOwner) {
  ToolFace = Angle(this, 183606, "Toolface");
  BendAngle = Angle(this, 183611, "BendAngle");
  UserDef_AxialStiffness = Linear(this, 181283, "AxialStiffness");
  UserDef_JointStiffness = Linear(this, 181284, "JointStiffness");
  UserDef_BendStiffness = Angular(this, 181285, "BendStiffness");
  UserDef_TorsionStiffness = Angular(this, 181286, "TorsionStiffness");
  UserDef_AxialDampingRatio = Ratio(this, 181287, "AxialDampingRatio");
  UserDef_JointDampingRatio = Ratio(this, 181288, "JointDampingRatio");
  UserDef_BendDampingRatio = Ratio(this, 181289, "BendDampingRatio");
  UserDef_TorsionDampingRatio = Ratio(this, 181290, "TorsionDampingRatio");
}

std::vector<TDSParameter*> TDSAConnection::Parameters() const {
  // The order is relied on: Assign and EqualTo pair entries by index, and the steering code skips
  // the first two to reach the bushing parameters. An entry inserted before the axial stiffness
  // shifts both of those offsets.
  return {ToolFace.get(),
          BendAngle.get(),
          UserDef_AxialStiffness.get(),
          UserDef_JointStiffness.get(),
          UserDef_BendStiffness.get(),
          UserDef_TorsionStiffness.get(),
          UserDef_AxialDampingRatio.get(),
          UserDef_JointDampingRatio.get(),
          UserDef_BendDampingRatio.get(),
          UserDef_TorsionDampingRatio.get()};
}

void TDSAConnection::SetConnectionType(TDSAConnectionType Value) {
  // Setting the same type again returns early, so a bushing's edited stiffnesses are kept; a
  // change to bushing from another type overwrites them.
  if (Value == fConnectionType) return;
  fConnectionType = Value;
  if (Value == cntBushing) SetDefaultBushingParameters();
}

std::string TDSAConnection::ConnectionTypeAsString() const {
  return fConnectionType <= cntMudMotor ? ConnectionWords[fConnectionType] : "";
}

TDSAConnectionType TDSAConnection::GetConnectionTypeByString(const std::string& aText) {
  for (int i = 0; i <= cntMudMotor; ++i)
    if (aText == ConnectionWords[i]) return TDSAConnectionType(i);
  // Matching is exact, including case; anything else, even an empty word, becomes a plain joint.
  return cntJoint;
}

TDSPipeSection* TDSAConnection::LowerSection() const { return Owner ? Owner->LowerSection() : nullptr; }
TDSPipeSection* TDSAConnection::UpperSection() const { return Owner ? Owner->UpperSection() : nullptr; }

namespace {
double MaxOfSections(const TDSPipeSection* lower, const TDSPipeSection* upper,
                     double (TDSPipeSection::*Value)() const) {
  double v = lower ? (lower->*Value)() : 0;
  if (upper && (upper->*Value)() >= v) v = (upper->*Value)();
  return v;
}
}  // namespace

double TDSAConnection::MaxMass() const { return MaxOfSections(LowerSection(), UpperSection(), &TDSPipeSection::Mass); }
double TDSAConnection::MaxLateralInertiaMoment() const {
  return MaxOfSections(LowerSection(), UpperSection(), &TDSPipeSection::LateralInertiaMoment);
}
double TDSAConnection::MaxAxialInertiaMoment() const {
  return MaxOfSections(LowerSection(), UpperSection(), &TDSPipeSection::AxialInertiaMoment);
}

// Tells whether a parameter that matters for the current type is steered. Steering flags on others
// are ignored, for instance BendAngle on a hinge. A mud motor counts as steering without a look at
// its parameters.
bool TDSAConnection::SteeringElement() const {
  switch (fConnectionType) {
    case cntHinge: return ToolFace->Steering;
    case cntBend: return ToolFace->Steering || BendAngle->Steering;
    case cntBushing: {
      auto p = Parameters();
      return std::any_of(p.begin() + 2, p.end(), [](TDSParameter* x) { return x->Steering; });
    }
    case cntMudMotor: return true;
    default: return false;
  }
}

bool TDSAConnection::IsFSSConnection() const {
  const TDSPipeSection* l = LowerSection();
  const TDSPipeSection* u = UpperSection();
  return (l && l->Pipe() && l->Pipe()->ModelType() == pmtZQ_FSS) ||
         (u && u->Pipe() && u->Pipe()->ModelType() == pmtZQ_FSS);
}

void TDSAConnection::Assign(const TDSAConnection& s) {
  // Must precede the copy: a change to bushing writes defaults computed from this joint's own
  // sections, which the copied values then replace. Owner is not copied.
  SetConnectionType(s.fConnectionType);
  auto mine = Parameters(), theirs = s.Parameters();
  for (size_t i = 0; i < mine.size(); ++i) mine[i]->Assign(*theirs[i]);
  MudMotorParameters.Assign(s.MudMotorParameters);
  ToolfaceControlEnabled = s.ToolfaceControlEnabled;
}

bool TDSAConnection::EqualTo(const TDSAConnection& s) const {
  if (fConnectionType != s.fConnectionType) return false;
  auto mine = Parameters(), theirs = s.Parameters();
  for (size_t i = 0; i < mine.size(); ++i)
    if (!mine[i]->EqualTo(*theirs[i])) return false;
  return MudMotorParameters.EqualTo(s.MudMotorParameters) && ToolfaceControlEnabled == s.ToolfaceControlEnabled;
}

void TDSAConnection::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  // A plain joint writes nothing, so its parameter values are not saved.
  if (fConnectionType == cntJoint) return;
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("Connection"));
  AddXMLString(aDoc, n, "ConnectionType", ConnectionTypeAsString());
  for (TDSParameter* p : Parameters()) p->AddToXML(aDoc, n);
  MudMotorParameters.AddToXML(aDoc, n);
  AddXMLBoolean(aDoc, n, "ToolfaceControlEnabled", ToolfaceControlEnabled);
}

void TDSAConnection::LoadFromXML(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "connection")) return;
  std::string word;
  ReadXMLString(word, aRoot, "ConnectionType");
  // The type comes first so that bushing defaults cannot overwrite loaded stiffnesses. If the word
  // stays empty, the type becomes a plain joint.
  SetConnectionType(GetConnectionTypeByString(word));
  for (TDSParameter* p : Parameters()) p->LoadFromXML(aRoot);
  MudMotorParameters.LoadFromXMLNode(aRoot);
  ReadXMLBoolean(ToolfaceControlEnabled, aRoot, "ToolfaceControlEnabled");
}

void TDSAConnection::SetDefaultBushingParameters() {
  double axial = 0, bending = 0, torsion = 0, lateral = 0;
  for (const TDSPipeSection* s : {LowerSection(), UpperSection()}) {
    double a, b, t, l;
    if (!SectionBushing(s, a, b, t, l)) continue;
    // Each stiffness takes its own maximum, so the four can come from different sections. If
    // neither section gives a share, all stay 0.
    axial = std::max(axial, a);
    bending = std::max(bending, b);
    torsion = std::max(torsion, t);
    lateral = std::max(lateral, l);
  }
  UserDef_AxialStiffness->Value = float(BushingStiffnessFactor * axial);
  UserDef_BendStiffness->Value = float(BushingStiffnessFactor * bending);
  UserDef_TorsionStiffness->Value = float(BushingStiffnessFactor * torsion);
  UserDef_JointStiffness->Value = float(BushingStiffnessFactor * lateral);
  for (TDSParameter* r : {UserDef_AxialDampingRatio.get(), UserDef_JointDampingRatio.get(),
                          UserDef_BendDampingRatio.get(), UserDef_TorsionDampingRatio.get()})
    r->Value = 5;
}

void TDSAConnection::AddSteeringIdents(std::vector<std::string>& aIdentifiers, std::string& aGroup) const {
  if (!SteeringElement()) return;
  std::vector<const TDSParameter*> visit;
  // These lists mirror the cases of SteeringElement and must change with them: a parameter tested
  // there but not visited here would be left out of the identifiers.
  switch (fConnectionType) {
    case cntHinge: visit = {ToolFace.get()}; break;
    case cntBend: visit = {ToolFace.get(), BendAngle.get()}; break;
    case cntBushing: {
      auto p = Parameters();
      visit.assign(p.begin() + 2, p.end());
      break;
    }
    case cntMudMotor: {
      const TMudMotorParameters& m = MudMotorParameters;
      visit = {m.RotorLobeCount};
      // Only the parameters of the active input type are visited: RPM alone, or speed ratio with
      // flow rate.
      if (m.MudMotorInputType == mitMMRPM)
        visit.push_back(m.MudMotorRPM);
      else
        visit.insert(visit.end(), {m.SpeedRatio, m.FlowRate});
      visit.insert(visit.end(), {m.MudMotorRPMControl_I, m.MudMotorRPMControl_P});
      break;
    }
    default: break;
  }
  for (const TDSParameter* p : visit) AddSteeringIdent(*p, aIdentifiers, aGroup);
}

double TDSAConnection::Stiffness(double (TDSPipeSection::*PerLength)() const, double aFactor) const {
  const TDSPipeSection* l = LowerSection();
  const TDSPipeSection* u = UpperSection();
  // Each section's value is multiplied by its length and the larger product is scaled: products of
  // 3 and 5 with factor 100 give 500. Without sections the result is 0, which the getters clamp
  // into their range when asked to check it.
  double k = l ? (l->*PerLength)() * l->Length : 0;
  if (u) k = std::max(k, (u->*PerLength)() * u->Length);
  return aFactor * k;
}

namespace {
double Clamp(double v, bool check, double lo, double hi) { return check ? std::clamp(v, lo, hi) : v; }
}  // namespace

double TDSAConnection::GetAxialStiffness(bool aCheckRange) const {
  // A bushing returns the user's value unclamped, even when a range check is asked for; the other
  // stiffness getters do the same.
  if (fConnectionType == cntBushing) return UserDef_AxialStiffness->Value;
  return Clamp(Stiffness(&TDSPipeSection::LinearAxialStiffness, 100), aCheckRange, MinLinearStiffness,
               MaxLinearStiffness);
}

double TDSAConnection::GetBendingStiffness(bool aCheckRange) const {
  if (fConnectionType == cntBushing) return UserDef_BendStiffness->Value;
  return Clamp(Stiffness(&TDSPipeSection::LinearBendingStiffness, 100), aCheckRange, MinAngularStiffness,
               MaxAngularStiffness);
}

double TDSAConnection::GetTorsionStiffness(bool aCheckRange) const {
  if (fConnectionType == cntBushing) return UserDef_TorsionStiffness->Value;
  return Clamp(Stiffness(&TDSPipeSection::LinearTorsionStiffness, 100), aCheckRange, MinAngularStiffness,
               MaxAngularStiffness);
}

double TDSAConnection::GetJointStiffness(bool aCheckRange) const {
  if (fConnectionType == cntBushing) return UserDef_JointStiffness->Value;
  // With an upper section the estimate comes from bending, otherwise from axial stiffness, and the
  // factor is 1000 where the other getters use 100. The linear limits apply in both cases.
  const double k = UpperSection() ? Stiffness(&TDSPipeSection::LinearBendingStiffness, 1000)
                                  : Stiffness(&TDSPipeSection::LinearAxialStiffness, 1000);
  return Clamp(k, aCheckRange, MinLinearStiffness, MaxLinearStiffness);
}

std::string TDSAConnection::ZQIdentSuffix() const {
  return "CN_" + ConnectionTypeAsString() + "_" + (Owner ? Owner->ZQName() : std::string());
}

// --- Contact --------------------------------------------------------------------

TDSAPipeContact::TDSAPipeContact(TDSAJoint* aOwner) : Owner(aOwner) {
  ContactRadius = Small(this, 183604, "ContactRadius");
  Toolface = Angle(this, 183606, "Toolface");
  Pad = Small(this, 183608, "Pad");
  Offset = Small(this, 183605, "Offset");
  Shift = Small(this, 183607, "Shift");
}

std::vector<TDSParameter*> TDSAPipeContact::Parameters() const {
  return {ContactRadius.get(), Toolface.get(), Pad.get(), Offset.get(), Shift.get()};
}

std::string TDSAPipeContact::ContactTypeAsString() const {
  return ContactType <= cttFixation ? ContactWords[ContactType] : "";
}

TDSAPipeContactType TDSAPipeContact::GetContactTypeByString(const std::string& aText) {
  for (int i = 0; i <= cttFixation; ++i)
    if (aText == ContactWords[i]) return TDSAPipeContactType(i);
  // An unmatched word gives Contact, the same type that AddToXML leaves out.
  return cttContact;
}

bool TDSAPipeContact::SteeringElement() const {
  // The tested parameters depend on the type: the contact radius counts for an offset but not for
  // a pad or a fixation.
  switch (ContactType) {
    case cttOffset: return ContactRadius->Steering || Offset->Steering || Toolface->Steering;
    case cttPad: return Pad->Steering || Toolface->Steering;
    case cttFixation: return Offset->Steering || Shift->Steering || Toolface->Steering;
    default: return false;
  }
}

void TDSAPipeContact::Assign(const TDSAPipeContact& s) {
  ContactType = s.ContactType;
  auto mine = Parameters(), theirs = s.Parameters();
  for (size_t i = 0; i < mine.size(); ++i) mine[i]->Assign(*theirs[i]);
  ToolfaceControlEnabled = s.ToolfaceControlEnabled;
}

bool TDSAPipeContact::EqualTo(const TDSAPipeContact& s) const {
  if (ContactType != s.ContactType) return false;
  auto mine = Parameters(), theirs = s.Parameters();
  for (size_t i = 0; i < mine.size(); ++i)
    if (!mine[i]->EqualTo(*theirs[i])) return false;
  return ToolfaceControlEnabled == s.ToolfaceControlEnabled;
}

void TDSAPipeContact::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  // Only this default type is skipped. None is written, as its absence could not be told from
  // Contact.
  if (ContactType == cttContact) return;
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("Contact"));
  AddXMLString(aDoc, n, "ContactType", ContactTypeAsString());
  for (TDSParameter* p : Parameters()) p->AddToXML(aDoc, n);
  AddXMLBoolean(aDoc, n, "ToolFaceControlEnabled", ToolfaceControlEnabled);
}

void TDSAPipeContact::LoadFromXML(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "contact")) return;
  std::string word;
  ReadXMLString(word, aRoot, "ContactType");
  ContactType = GetContactTypeByString(word);
  for (TDSParameter* p : Parameters()) p->LoadFromXML(aRoot);
  ReadXMLBoolean(ToolfaceControlEnabled, aRoot, "ToolFaceControlEnabled");
}

void TDSAPipeContact::AddSteeringIdents(std::vector<std::string>& aIdentifiers, std::string& aGroup) const {
  if (!SteeringElement()) return;
  std::vector<const TDSParameter*> visit;
  switch (ContactType) {
    case cttOffset: visit = {ContactRadius.get(), Offset.get(), Toolface.get()}; break;
    case cttPad: visit = {Pad.get(), Toolface.get()}; break;
    case cttFixation: visit = {Offset.get(), Shift.get(), Toolface.get()}; break;
    default: break;
  }
  for (const TDSParameter* p : visit) AddSteeringIdent(*p, aIdentifiers, aGroup);
}

bool TDSAPipeContact::ParameterSteeringAvalable(const TDSParameter& aParameter) const {
  // The test is by address, so the argument must be this contact's own parameter; a copy of the
  // radius would get true. For the radius itself the answer is false for Contact and Pad.
  if (&aParameter != ContactRadius.get()) return true;
  return ContactType != cttContact && ContactType != cttPad;
}

float TDSAPipeContact::GetContactRadiusFromConnectingParts() const {
  if (!Owner) return 0;
  const TDSPipeSection* u = Owner->UpperSection();
  const TDSPipeSection* l = Owner->LowerSection();
  // The wider neighbour decides: ODs of 0.2 and 0.16 give a radius of 0.1. With no section it is
  // 0.
  double d = u ? u->OD : 0;
  if (l) d = std::max(d, l->OD);
  return float(d / 2);
}

std::string TDSAPipeContact::ZQIdentSuffix() const {
  return "CT_" + ContactTypeAsString() + "_" + (Owner ? Owner->ZQName() : std::string());
}

// --- Joint ------------------------------------------------------------------------

TDSAJoint::TDSAJoint(TDSPipeSection* aLowerSection)
    : fLowerSection(nullptr),
      fConnection(std::make_unique<TDSAConnection>(this)),
      fContact(std::make_unique<TDSAPipeContact>(this)) {
  // Runs while the lower section is still null, so no section data is read: the stiffnesses come
  // out as 0 and the damping ratios as 5. The zero stiffnesses let a later InitDefaultParameters
  // call fill in real values once the sections are known.
  InitDefaultParameters();
  fLowerSection = aLowerSection;
}

TDSPipeSection* TDSAJoint::UpperSection() const { return fLowerSection ? fLowerSection->GetUpperSection() : nullptr; }

void TDSAJoint::SetStandardJoint(bool) {
  // Only the two types change; parameter values stay as they were.
  fConnection->SetConnectionType(cntJoint);
  fContact->ContactType = cttContact;
}

void TDSAJoint::Assign(const TDSAJoint& s) {
  // Set before the connection is assigned, since switching to a bushing reads the sections. The
  // pointer is shared, so both joints then refer to the same section.
  fLowerSection = s.fLowerSection;
  fConnection->Assign(*s.fConnection);
  fContact->Assign(*s.fContact);
}

bool TDSAJoint::EqualTo(const TDSAJoint& s) const {
  return fConnection->EqualTo(*s.fConnection) && fContact->EqualTo(*s.fContact);
}

void TDSAJoint::InitDefaultParameters() {
  TDSAConnection& c = *fConnection;
  // All three at 0 is taken to mean not set yet, and one non-zero value protects the lot. The
  // joint stiffness is not part of the test but is refilled with the rest.
  if (c.UserDef_AxialStiffness->Value == 0 && c.UserDef_TorsionStiffness->Value == 0 &&
      c.UserDef_BendStiffness->Value == 0)
    c.SetDefaultBushingParameters();
  const float r = fContact->GetContactRadiusFromConnectingParts();
  // A plain contact's radius follows the sections on each call, a pad's is filled in only while it
  // is 0, and other types keep theirs.
  if (fContact->ContactType == cttContact)
    fContact->ContactRadius->Value = r;
  else if (fContact->ContactType == cttPad && fContact->ContactRadius->Value == 0)
    fContact->ContactRadius->Value = r;
}

bool TDSAJoint::DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                                     const std::string& aMessagePrefix) const {
  // Returns at the first failing half, so contact messages do not appear until the connection is
  // correct.
  if (!fConnection->DescriptionIsCorrect(aWarnings, aErrors,
                                         aMessagePrefix + ": " + base::LocalisedStrings(185163)))
    return false;
  return fContact->DescriptionIsCorrect(aWarnings, aErrors, aMessagePrefix + ": " + base::LocalisedStrings(185164));
}

std::string TDSAJoint::ZQName() const {
  auto partName = [](const TDSPipeSection* s) {
    IDSPart* p = s ? s->Part() : nullptr;
    return p ? p->ZQName() : std::string();
  };
  const std::string a = fLowerSection ? partName(fLowerSection) : std::string();
  const TDSPipeSection* upper = UpperSection();
  const std::string b = partName(upper);
  // Equal names are used once: "A" and "A" give "A", while "A" and "B" give "A_B". Without an
  // upper section "A" becomes "A_", and two empty names give "Joint".
  std::string r = a != b ? a + "_" + b : b;
  return r.empty() ? "Joint" : r;
}

TXMLNode TDSAJoint::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const {
  // A standard joint yields an empty node and no element, so a caller must test the result before
  // adding to it.
  if (StandardJoint()) return {};
  TXMLNode n = aRoot.AppendChild(aDoc.CreateElement("UpperJoint"));
  fConnection->AddToXML(aDoc, n);
  fContact->AddToXML(aDoc, n);
  return n;
}

void TDSAJoint::LoadFromXML(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "upperjoint")) return;
  // A missing child leaves that half unchanged; it is not reset to its default type.
  if (TXMLNode c = aRoot.SelectNode("Connection")) fConnection->LoadFromXML(c);
  if (TXMLNode c = aRoot.SelectNode("Contact")) fContact->LoadFromXML(c);
}

}  // namespace zq::modules::drillstring
