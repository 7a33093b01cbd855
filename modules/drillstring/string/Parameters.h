#pragma once
// Drill-string parameters: one named single-precision setting of a joint
// connection, a pipe contact, a pipe link or a mud motor, kept in SI units
// with its dimension, its display units and a steering flag. A steering
// parameter becomes an identifier of the generated model ("stp_" names,
// one "cnst=(...)" line each). The mud-motor parameter set is a list of
// them written into its owner's element.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"

namespace zq::modules::drillstring {

class TDSParameter;
class TDSParameterGroup;

// What a parameter asks of the element that holds it.
class IDSParameterOwner {
 public:
  virtual ~IDSParameterOwner() = default;
  // The part of the identifier name after "stp_<tag>_" (before cleaning).
  virtual std::string ZQIdentSuffix() const { return {}; }
  virtual bool ParameterSteeringAvailable(const TDSParameter&) const { return false; }
};

class TDSParameter {
 public:
  TDSParameter(IDSParameterOwner* aOwner, const std::string& aName, const std::string& aTagName, float aValue,
               int aDimension, int aUnitsInSI, int aUnitsInImp, bool aSteering, int aZQIdentUnit);

  IDSParameterOwner* Owner;
  std::string Name;
  std::string Comment;
  std::string TagName;
  bool Steering;
  float Value;
  int Dimension;
  int UnitsInSI;
  int UnitsInImp;
  int ZQIdentUnit;  // -1: the identifier holds the SI value
  bool Available = true;
  bool ReadOnly = false;
  TDSParameterGroup* Group = nullptr;

  // The value in the unit of the module's unit system.
  float UserValue() const;
  void SetUserValue(float aValue);
  std::string UnitCaption() const;
  std::string GetNameWithUnit() const;
  std::string GetShortNominalUnitCaption() const;
  float ZQIdentValue() const;
  std::string ZQUnitCaption() const;
  std::string ZQIdentName() const;
  // The identifier name for a steering parameter, else the value as text.
  std::string ZQParString() const;
  bool SteeringAvailable() const { return Owner && Owner->ParameterSteeringAvailable(*this); }

  void Assign(const TDSParameter& aSource);
  bool EqualTo(const TDSParameter& aSource) const;
  void SetValue(float aNewValue, bool& aModified);
  // Into / from the owner's element: <Tag>value</Tag>, or for a steering
  // parameter <Tag_SteeringParameter><Value>value</Value></...>.
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXML(TXMLNode aRoot);
};

// The declaration line of a steering parameter's identifier, appended to
// aIdentifiers, and its name to the comma-separated aIdentGroupString;
// nothing for a parameter that does not steer.
void AddSteeringIdent(const TDSParameter& aParameter, std::vector<std::string>& aIdentifiers,
                      std::string& aIdentGroupString);
// "." becomes "p", then only ASCII letters, digits and "_" stay.
std::string CleanIdentifierName(const std::string& aText);

class TDSParameterList;

class TDSParameterGroup {
 public:
  TDSParameterGroup(TDSParameterList* aList, const std::string& aName) : Name(aName), ParameterList(aList) {}
  std::string Name;
  int Append(TDSParameter* aParameter);
  TDSParameter* NewParameter(IDSParameterOwner* aOwner, const std::string& aName, const std::string& aTagName,
                             float aValue, int aDimension, int aUnitsInSI, int aUnitsInImp);
  TDSParameter* GetParameter(int Index) const { return fItems.at(size_t(Index)); }
  int Count() const { return int(fItems.size()); }

 private:
  TDSParameterList* ParameterList;
  std::vector<TDSParameter*> fItems;
};

class TDSParameterGroups {
 public:
  explicit TDSParameterGroups(TDSParameterList* aOwner) : fOwner(aOwner) {}
  TDSParameterGroup* NewGroup(const std::string& aName);
  int Count() const { return int(fItems.size()); }
  TDSParameterGroup* GetGroup(int Index) const { return fItems.at(size_t(Index)).get(); }

 private:
  TDSParameterList* fOwner;
  std::vector<std::unique_ptr<TDSParameterGroup>> fItems;
};

// A list of parameters; it keeps the parameters it makes.
class TDSParameterList : public IDSParameterOwner {
 public:
  TDSParameterList() : Groups(this) {}
  virtual ~TDSParameterList() = default;
  TDSParameterGroups Groups;

  int Count() const { return int(fItems.size()); }
  TDSParameter* GetDSParameter(int Index) const;
  TDSParameter* NewParameter(IDSParameterOwner* aOwner, const std::string& aName, const std::string& aTagName,
                             float aValue, int aDimension, int aUnitsInSI, int aUnitsInImp, bool aSteering,
                             int aZQIdentUnit);
  TDSParameter* NewParameter(IDSParameterOwner* aOwner, const std::string& aName, const std::string& aTagName,
                             const std::string& aComment, float aValue, int aDimension, int aUnitsInSI,
                             int aUnitsInImp, bool aSteering, int aZQIdentUnit);
  // By the tag or the tag + "_SteeringParameter", letter case ignored.
  TDSParameter* GetParameterByTagName(const std::string& aTagName) const;
  void InitParameterByNode(TXMLNode aNode);

  virtual bool EqualTo(const TDSParameterList& aSource) const;
  virtual void Assign(const TDSParameterList& aSource);
  virtual void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  virtual void LoadFromXMLNode(TXMLNode aRoot);

 private:
  std::vector<std::unique_ptr<TDSParameter>> fItems;
};

enum TDSAMudMotorInputType : uint8_t { mitMMRPM = 0, mitFlowRate = 1 };

// The parameters of a mud motor or a progressive-cavity pump.
class TMudMotorParameters : public TDSParameterList {
 public:
  TMudMotorParameters();
  TDSAMudMotorInputType MudMotorInputType = mitMMRPM;
  TDSParameter* MudMotorRPM;
  TDSParameter* FlowRate;
  TDSParameter* SpeedRatio;
  TDSParameter* RotorLobeCount;
  TDSParameter* Eccentricity;
  TDSParameter* MudMotorRPMControl_I;
  TDSParameter* MudMotorRPMControl_P;

  // The defaults of a pump link.
  void InitDefaultParameters();
  bool ParameterSteeringAvailable(const TDSParameter&) const override { return true; }
  bool EqualTo(const TDSParameterList& aSource) const override;
  void Assign(const TDSParameterList& aSource) override;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const override;
  void LoadFromXMLNode(TXMLNode aRoot) override;
};

}  // namespace zq::modules::drillstring
