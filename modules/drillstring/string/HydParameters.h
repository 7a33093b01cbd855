#pragma once
// The hydraulic data of a drill-string part: an orifice (total flow area or
// nozzle diameters, with a discharge coefficient) and an extra pressure-loss
// model (a loss factor or a loss pressure against time), each switched on or
// off, and their "HydParameters" element.

#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"

namespace zq::modules::drillstring {

class TDSPart;

enum TOrificeDescriptionMode : uint8_t { odmTFA = 0, odmNozzles = 1 };
enum TPressureLossDescriptionMode : uint8_t { pldLossFactor = 0, pldLossPressure = 1 };

// Points (time in s, value in the SI unit of Dimension).
class TTimeParArray {
 public:
  TTimeParArray(const std::string& aXMLTagName, const std::string& aCaption)
      : XMLTagName(aXMLTagName), Caption(aCaption) {}
  std::string XMLTagName;
  std::string Caption;
  std::vector<float> TimeArr, ValueArr;
  int Dimension = -1, UnitsInSI = 50, UnitsInImp = 1000;

  int Count() const { return int(TimeArr.size()); }
  void SetCount(int Value);
  void Delete(int Index);
  float GetUserTime(int Index) const;
  void SetUserTime(int Index, float Value);
  float GetUserValue(int Index) const;
  void SetUserValue(int Index, float Value);
  std::string GetParameterCaptionWithUnits() const;
  // Empties a table whose times and values are all exactly 0.
  void ClearZeroPoints();
  void Assign(const TTimeParArray& aSource);
  bool EqualTo(const TTimeParArray& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot);
  void LoadFromXMLNode(TXMLNode aRoot);
};

class THydOrificeData {
 public:
  std::string XMLTagName = "OrificeData";
  bool Enabled = false;
  TOrificeDescriptionMode DescriptionMode = odmTFA;
  float TFA = 0;
  std::vector<float> NozzleIDs;  // m
  float DischargeCoeff = 100;

  int NozzleCount() const { return int(NozzleIDs.size()); }
  void SetNozzleCount(int Value) { NozzleIDs.resize(size_t(Value < 0 ? 0 : Value), 0.0f); }
  float GetNozzleID_UserValue(int Index) const;
  void SetNozzleID_UserValue(int Index, float Value);
  void Assign(const THydOrificeData& aSource) { *this = aSource; }
  bool EqualTo(const THydOrificeData& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);
};

class THydPressureLossData {
 public:
  THydPressureLossData();
  std::string XMLTagName = "PressureLossModel";
  bool Enabled = false;
  TPressureLossDescriptionMode DescriptionMode = pldLossFactor;
  TTimeParArray TimeLossFactor{"FactorVsTimeData", "Loss Factor"};
  TTimeParArray TimeLossPressure{"PressureVsTimeData", "Loss Pressure"};

  void Assign(const THydPressureLossData& aSource);
  bool EqualTo(const THydPressureLossData& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot);
  void LoadFromXMLNode(TXMLNode aRoot);
};

class TDSPartHydParameters {
 public:
  explicit TDSPartHydParameters(const TDSPart* aPart) : Part(aPart) {}
  const TDSPart* Part;
  THydOrificeData OrificeData;
  THydPressureLossData PressureLossData;

  // 0 without part.
  float PartOD() const;
  float PartID() const;
  float PartLength() const;
  void Assign(const TDSPartHydParameters& aSource);
  bool EqualTo(const TDSPartHydParameters& aSource) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot);
  void LoadFromXMLNode(TXMLNode aRoot);
};

}  // namespace zq::modules::drillstring
