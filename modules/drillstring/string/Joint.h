#pragma once
// The joint at the upper end of a pipe section: its connection to the
// section above (rigid joint, hinge, constant-velocity joint, bend, bushing,
// mud motor, with the parameters of each) and its contact with the wellbore
// (none, contact, offset, pad, fixation). A rigid joint with a plain contact
// is the standard joint, which the section does not write. For a generated
// model the joint gives the connection stiffnesses, the largest mass and
// inertia moments of the two sections and the steering identifiers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/string/Parameters.h"

namespace zq::modules::drillstring {

class TDSPipeSection;
class TDSAJoint;

enum TDSAConnectionType : uint8_t { cntJoint, cntHinge, cntCVJoint, cntBend, cntBushing, cntMudMotor };
enum TDSAPipeContactType : uint8_t { cttNone, cttContact, cttOffset, cttPad, cttFixation };

// The multiple of the adjoining sections' stiffness a default bushing takes.
inline constexpr double BushingStiffnessFactor = 30;

class TDSAConnection : public IDSParameterOwner {
 public:
  explicit TDSAConnection(TDSAJoint* aOwner);
  TDSAConnection(const TDSAConnection&) = delete;
  TDSAConnection& operator=(const TDSAConnection&) = delete;

  TDSAJoint* Owner;
  std::unique_ptr<TDSParameter> ToolFace, BendAngle, UserDef_AxialStiffness, UserDef_JointStiffness,
      UserDef_BendStiffness, UserDef_TorsionStiffness, UserDef_AxialDampingRatio, UserDef_JointDampingRatio,
      UserDef_BendDampingRatio, UserDef_TorsionDampingRatio;
  double MinLinearStiffness = 5e7, MaxLinearStiffness = 1e12;
  double MinAngularStiffness = 100, MaxAngularStiffness = 1e12;
  TMudMotorParameters MudMotorParameters;
  int32_t SeriesIndex = -1, ActiveSerieIndex = -1;
  bool ToolfaceControlEnabled = true;

  TDSAConnectionType ConnectionType() const { return fConnectionType; }
  // A new kind; a bushing derives its default parameters at once.
  void SetConnectionType(TDSAConnectionType Value);
  std::string ConnectionTypeAsString() const;
  static TDSAConnectionType GetConnectionTypeByString(const std::string& aText);
  bool StandardConnection() const { return fConnectionType == cntJoint; }
  TDSPipeSection* LowerSection() const;
  TDSPipeSection* UpperSection() const;
  double MaxMass() const;
  double MaxLateralInertiaMoment() const;
  double MaxAxialInertiaMoment() const;
  bool SteeringElement() const;
  bool IsFSSConnection() const;

  void Assign(const TDSAConnection& aSource);
  bool EqualTo(const TDSAConnection& aSource) const;
  bool DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&, const std::string&) const {
    return true;
  }
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXML(TXMLNode aRoot);
  void SetDefaultBushingParameters();
  void SetToolJointBushing() { SetConnectionType(cntBushing); }
  void AddSteeringIdents(std::vector<std::string>& aIdentifiers, std::string& aIdentGroupString) const;
  double GetAxialStiffness(bool aCheckRange) const;
  double GetJointStiffness(bool aCheckRange) const;
  double GetBendingStiffness(bool aCheckRange) const;
  double GetTorsionStiffness(bool aCheckRange) const;

  std::string ZQIdentSuffix() const override;
  bool ParameterSteeringAvailable(const TDSParameter&) const override { return true; }

 private:
  TDSAConnectionType fConnectionType = cntJoint;
  std::vector<TDSParameter*> Parameters() const;
  double Stiffness(double (TDSPipeSection::*PerLength)() const, double aFactor) const;
};

class TDSAPipeContact : public IDSParameterOwner {
 public:
  explicit TDSAPipeContact(TDSAJoint* aOwner);
  TDSAPipeContact(const TDSAPipeContact&) = delete;
  TDSAPipeContact& operator=(const TDSAPipeContact&) = delete;

  TDSAJoint* Owner;
  TDSAPipeContactType ContactType = cttContact;
  std::unique_ptr<TDSParameter> ContactRadius, Toolface, Pad, Offset, Shift;
  int32_t SeriesIndex = -1, ActiveSerieIndex = -1;
  bool ToolfaceControlEnabled = true;

  std::string ContactTypeAsString() const;
  static TDSAPipeContactType GetContactTypeByString(const std::string& aText);
  bool StandardContact() const { return ContactType == cttContact; }
  bool SteeringElement() const;
  void Assign(const TDSAPipeContact& aSource);
  bool EqualTo(const TDSAPipeContact& aSource) const;
  bool DescriptionIsCorrect(std::vector<std::string>&, std::vector<std::string>&, const std::string&) const {
    return true;
  }
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXML(TXMLNode aRoot);
  void AddSteeringIdents(std::vector<std::string>& aIdentifiers, std::string& aIdentGroupString) const;
  // Whether a parameter may steer: the radius not for a plain contact or a
  // pad (it follows from the sections).
  bool ParameterSteeringAvalable(const TDSParameter& aParameter) const;
  float GetContactRadiusFromConnectingParts() const;

  std::string ZQIdentSuffix() const override;
  bool ParameterSteeringAvailable(const TDSParameter& p) const override { return ParameterSteeringAvalable(p); }

 private:
  std::vector<TDSParameter*> Parameters() const;
};

class TDSAJoint {
 public:
  explicit TDSAJoint(TDSPipeSection* aLowerSection = nullptr);
  TDSAJoint(const TDSAJoint&) = delete;
  TDSAJoint& operator=(const TDSAJoint&) = delete;

  TDSAConnection& Connection() { return *fConnection; }
  const TDSAConnection& Connection() const { return *fConnection; }
  TDSAPipeContact& Contact() { return *fContact; }
  const TDSAPipeContact& Contact() const { return *fContact; }

  TDSPipeSection* LowerSection() const { return fLowerSection; }
  void SetLowerSection(TDSPipeSection* Value) { fLowerSection = Value; }
  TDSPipeSection* UpperSection() const;
  TDSAConnectionType ConnectionType() const { return fConnection->ConnectionType(); }
  void SetConnectionType(TDSAConnectionType Value) { fConnection->SetConnectionType(Value); }
  TDSAPipeContactType ContactType() const { return fContact->ContactType; }
  void SetContactType(TDSAPipeContactType Value) { fContact->ContactType = Value; }
  bool StandardJoint() const { return fConnection->StandardConnection() && fContact->StandardContact(); }
  // Any value makes the joint standard.
  void SetStandardJoint(bool);

  void Assign(const TDSAJoint& aSource);
  bool EqualTo(const TDSAJoint& aSource) const;
  void InitDefaultParameters();
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                            const std::string& aMessagePrefix) const;
  // The part's name inside a part; both parts' names between two parts;
  // "Joint" without sections.
  std::string ZQName() const;
  // "UpperJoint" into the section's element, only for a joint that is not
  // standard.
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXML(TXMLNode aRoot);

 private:
  TDSPipeSection* fLowerSection;
  std::unique_ptr<TDSAConnection> fConnection;
  std::unique_ptr<TDSAPipeContact> fContact;
};

}  // namespace zq::modules::drillstring
