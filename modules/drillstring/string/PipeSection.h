#pragma once
// A pipe section: one length of a pipe with a constant cross-section, of one
// of four kinds (uniform, blade, reamer, profiled). It yields the area and
// moments, the three stiffnesses and the linear mass (each computed from
// geometry and material, or given by the user), the mass, volume, effective
// density, buoyed weight and mass moments, and reads and writes its
// "Section" element. Every section owns its upper joint and a blade and a
// reamer geometry (the one in force follows the kind).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/string/Joint.h"

namespace zq::modules::drillstring {

class TMaterial;
class TDSPipe;
class TDSPipeSection;
class IDSPart;

enum TDSPipeSectionType : uint8_t { pstUniform = 0, pstBlade = 1, pstReamer = 2, pstProfiled = 3 };
enum TBladeContactType : uint8_t { bctCircleCylinder = 0, bctPointCylinder = 1 };
enum TTwistDirection : uint8_t { tdrClockwise = 0, tdrAntiClockwise = 1 };
enum TDSReamerType : uint8_t { drtRollerReamer = 0, drtExpandableReamer = 1, drtFixedBlades = 2, drtHoleOpener = 3 };
enum TReamingDirection : uint8_t { rdrForward = 0, rdrBackward = 1 };

// The reamer and reaming-direction words of the files. All four reamer types
// have a word; a word that is none of them reads as a roller reamer.
std::string ReamerTypeToString(TDSReamerType aType);
TDSReamerType StringToReamerType(const std::string& aText);
std::string ReamingDirectionToString(TReamingDirection aDirection);
TReamingDirection StringToReamingDirection(const std::string& aText);

// "&", blanks and double quotes become "_"; "#" is removed.
std::string ReplaceInvalidNameChars(const std::string& aText);

// Blade data of a section: what stands out of its body and how it touches
// the wall.
class TDSABladeSectionGeometry {
 public:
  explicit TDSABladeSectionGeometry(TDSPipeSection* aSection) : Section(aSection) {}
  virtual ~TDSABladeSectionGeometry() = default;

  std::string XMLTagName = "BladeGeometry";
  TDSPipeSection* Section;
  TBladeContactType ContactType = bctCircleCylinder;
  double MaxDiameter = 0;
  int32_t CircleCount = 1;
  float LateralRadii = 100.0f;
  int32_t BladeCount = 4;
  float BladeWidth = 0;
  int32_t ContactOnBladeCount = 1;
  float TwistRate = 0;
  TTwistDirection TwistDirection = tdrClockwise;

  virtual float MaxContactDiameter() const { return float(MaxDiameter); }
  float MaxContactRadii() const { return MaxContactDiameter() * 0.5f; }
  float InnerDiameter() const;
  double Length() const;
  int TwistDirectionFactor() const;

  virtual TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  virtual void LoadFromXML(TXMLNode aRoot);
  virtual void Assign(const TDSABladeSectionGeometry& aSource);
  virtual bool EqualTo(const TDSABladeSectionGeometry& aSource) const;

  // The contact radius at aPosition along the section the geometry's
  // section was copied from (the section itself when it is no copy), from
  // its lower end. Outside the arc of the blade edge the arc is clamped at
  // its ends (radius R - LateralRadii).
  float GetContactRadii(float aPosition) const;

 protected:
  void WriteBladeValues(TXMLDocument& aDoc, TXMLNode aNode) const;
};

class TDSAReamerSectionGeometry : public TDSABladeSectionGeometry {
 public:
  explicit TDSAReamerSectionGeometry(TDSPipeSection* aSection) : TDSABladeSectionGeometry(aSection) {
    XMLTagName = "ReamerGeometry";
  }
  TDSReamerType ReamerType = drtRollerReamer;
  bool BladesActivated = true;
  TReamingDirection ReamingDirection = rdrForward;

  float MaxContactDiameter() const override;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const override;
  void LoadFromXML(TXMLNode aRoot) override;
  void Assign(const TDSABladeSectionGeometry& aSource) override;
  bool EqualTo(const TDSABladeSectionGeometry& aSource) const override;
};

class TDSPipeSection {
 public:
  explicit TDSPipeSection(TDSPipe* aOwner);
  ~TDSPipeSection();
  TDSPipeSection(const TDSPipeSection&) = delete;
  TDSPipeSection& operator=(const TDSPipeSection&) = delete;

  std::string Caption;
  std::string Description;
  double OD = 0, ID = 0, Length = 0;
  double MaxAllowableTorque = 0, MaxAllowableForce = 0;
  int32_t SeriesCountPerUnit = 0;
  int32_t StartSerieIndex = -1;
  std::string ZQSubs_Name, ZQSubs_BodyName;
  int32_t ZQSubs_Index = -1, ZQSubs_SectionIndex = -1;
  double ZQSubs_SectionAlignment = 0;
  TDSPipeSection* ZQSubs_OwnerSection = nullptr;
  double ZQSubs_OwnerSectionPosition = 0;
  bool ZQSubs_BelowMM = false;

  TDSAJoint& UpperJoint() const { return *fUpperJoint; }
  TDSABladeSectionGeometry& BladeGeometry() const { return *fBladeGeometry; }
  TDSAReamerSectionGeometry& ReamerGeometry() const { return *fReamerGeometry; }

  TDSPipe* Pipe() const { return fOwner; }
  IDSPart* Part() const;

  TDSPipeSectionType SectionType() const { return fSectionType; }
  void SetSectionType(TDSPipeSectionType Value);

  const std::string& MaterialCaption() const { return fMaterialCaption; }
  void SetMaterialCaption(const std::string& Value) { fMaterialCaption = Value; }
  // The material of the module's database with this caption (letter case
  // ignored, the first match), or none.
  TMaterial* Material() const;

  bool AutoLinearMass() const { return fAutoLinearMass; }
  bool AutoAxialStiffness() const { return fAutoAxialStiffness; }
  bool AutoBendingStiffness() const { return fAutoBendingStiffness; }
  bool AutoTorsionStiffness() const { return fAutoTorsionStiffness; }
  // Switching a flag off keeps the value in force as the user's value.
  void SetAutoLinearMass(bool Value);
  void SetAutoAxialStiffness(bool Value);
  void SetAutoBendingStiffness(bool Value);
  void SetAutoTorsionStiffness(bool Value);

  double LinearMass() const;
  double LinearAxialStiffness() const;
  double LinearBendingStiffness() const;
  double LinearTorsionStiffness() const;
  void SetLinearMass(double Value) { fUserDefLinearMass = Value; }
  void SetLinearAxialStiffness(double Value) { fUserDefAxialStiffness = Value; }
  void SetLinearBendingStiffness(double Value) { fUserDefBendingStiffness = Value; }
  void SetLinearTorsionStiffness(double Value) { fUserDefTorsionStiffness = Value; }
  double UserDefLinearMass() const { return fUserDefLinearMass; }
  double UserDefAxialStiffness() const { return fUserDefAxialStiffness; }
  double UserDefBendingStiffness() const { return fUserDefBendingStiffness; }
  double UserDefTorsionStiffness() const { return fUserDefTorsionStiffness; }

  double Mass() const;
  void SetMass(double Value);
  double CSArea() const;
  double Jx() const;
  double Jy() const { return Jx(); }
  double Jp() const;
  double Geom_CSArea() const;
  double Geom_InertiaMoment() const;
  double Geom_InertiaMomentPolar() const;
  double Volume() const;
  double Density() const;
  bool CanGetMassByDensity() const;
  double CD() const;
  double AxialInertiaMoment() const;
  double LateralInertiaMoment() const;
  double Alignment() const;
  double DistanceFromBit() const;
  TDSAJoint* LowerJoint() const;

  std::string FullName() const;
  std::string IndexString() const;
  int GlobalIndex() const;
  // The name in a generated model; it first rewrites Caption (an empty one
  // becomes "S.<index>", the default caption's text "S.<index + 1>").
  std::string ZQName();

  int Index() const;
  void Assign(const TDSPipeSection& aSource, bool aInitOwnerSection);
  bool EqualTo(const TDSPipeSection& aSource) const;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);

  std::string SectionTypeString() const;
  std::string SectionTypeStringForXML() const;
  static TDSPipeSectionType GetSectionTypeByString(const std::string& aString);

  TDSPipeSection* GetUpperSection() const;
  TDSPipeSection* GetLowerSection() const;
  double GetMassByDensity() const;
  double GetLinearMassByDensity() const;
  // Weight in a fluid of density aFluidDensity (kg/m3), N.
  double GetBoyancedWeight(double aFluidDensity) const;
  bool ComputeLinearMass();
  bool ComputeAxialStiffness();
  bool ComputeBendingStiffness();
  bool ComputeTorsionStiffness();
  bool UpdateMaterial(const std::string& aNewMaterialCaption);
  void UpdateAutoCalculatedPars() {}
  void AppendUsedMaterialCaptionList(std::vector<std::string>& aStringList) const;
  // Adds one line per failed check to aErrors; never throws.
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                            bool aIgnoreAutoPars) const;

 private:
  std::string fMaterialCaption = "Steel";
  bool fAutoLinearMass = true, fAutoAxialStiffness = true, fAutoBendingStiffness = true,
       fAutoTorsionStiffness = true;
  TDSPipeSectionType fSectionType = pstUniform;
  double fUserDefLinearMass = 0, fUserDefAxialStiffness = 0, fUserDefBendingStiffness = 0,
         fUserDefTorsionStiffness = 0;
  TDSPipe* fOwner;
  std::unique_ptr<TDSAJoint> fUpperJoint;
  std::unique_ptr<TDSABladeSectionGeometry> fBladeGeometry;
  std::unique_ptr<TDSAReamerSectionGeometry> fReamerGeometry;
  void SetDefaultDimensions();
};

}  // namespace zq::modules::drillstring
