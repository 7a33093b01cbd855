#pragma once
// A drill-string part: Quantity identical units, each a stack of pipes (pipe
// 0 the shaft, further pipes beside or around it). The part sums what its
// pipes and sections know (length, mass, inertia, linear mass, stiffness,
// diameters, buoyed weight), spreads a given mass or linear mass back onto
// the sections whose linear mass the user gives, adds its outline to the
// drill string's diameter profile and checks its own description. SI units.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/SAXUtils.h"
#include "modules/drillstring/string/HydParameters.h"
#include "modules/drillstring/string/Link.h"
#include "modules/drillstring/string/PartImages.h"
#include "modules/drillstring/string/Pipe.h"
#include "modules/drillstring/string/Profile.h"
#include "modules/drillstring/string/ToolJoint.h"

namespace zq::modules::drillstring {

class TDrillstring;
class TDSPart;

// What a part asks of the part-database category that holds it: its place
// in the database's tree and the part's index in the category's list.
class IDSPartCategory {
 public:
  virtual ~IDSPartCategory() = default;
  virtual std::string GetLocationString() const = 0;
  virtual int IndexOfPart(const TDSPart* aPart) const = 0;
};

enum TDSPipeSectionOrder : uint8_t { dsoFromBit = 0, dsoFromTop = 1 };
enum TDSPartType : uint8_t { dptCommon = 0, dptRSS = 1, dptPDM = 2, dptSpecial = 3 };

class TDSPart : public IDSPart {
 public:
  explicit TDSPart(bool aGenerateImages = false);
  ~TDSPart() override = default;
  TDSPart(const TDSPart&) = delete;
  TDSPart& operator=(const TDSPart&) = delete;

  std::string fCaption;
  std::string Description, FileName;
  std::string SingularImageFileName, PluralImageFileName, SingularImageFileName_H, PluralImageFileName_H;
  int SingularImage_Index = -1, PluralImage_Index = -1, SingularImage_H_Index = -1, PluralImage_H_Index = -1;
  TDSPipeSectionOrder SectionOrder = dsoFromBit;
  double MaxAllowableForce = 0, MaxAllowableTorque = 0;
  double MaxAllowableAxialGForce = 1000, MaxAllowableLateralGForce = 1000;
  double LocalFrictionCoefficient = 0.2;
  bool UseLocalFrictionCoefficient = false;
  const TDSPart* SourcePart = nullptr;
  TDSPipeLinkList Links{this};
  TDSPartHydParameters HydParameters{this};
  // Created after the first pipe, so both start on pipe 0.
  std::unique_ptr<TDSLowerToolJoint> LowerToolJoint;
  std::unique_ptr<TDSUpperToolJoint> UpperToolJoint;

  // IDSPart
  std::string Caption() const override { return fCaption; }
  // Empty without drill string; else the index in it + 1.
  std::string IndexString() const override;
  std::string ZQName() const override;
  // Sum of the total lengths of the parts below; 0 without drill string.
  double DistanceFromBit() const override;
  int IndexInDrillstring() const override { return Index(); }
  int DrillstringPartCount() const override;
  IDSPart* DrillstringPart(int aIndex) const override;
  double PartLength() const override;
  int Quantity() const override { return fQuantity; }
  TDSPipeList& Pipes() const override { return fPipes; }
  void DeletePipeProcess(TDSPipe* aPipe) override { Links.DeletePipeProcess(aPipe); }
  int LinkCount() const { return Links.Count(); }

  TDrillstring* Drillstring() const { return fDS; }
  void SetDrillstring(TDrillstring* Value) { fDS = Value; }
  IDSPartCategory* Category() const { return fCategory; }
  void SetCategory(IDSPartCategory* Value) { fCategory = Value; }
  // Index in the drill string / in the category's list; -1 without one.
  int Index() const;
  int IndexInDBCategory() const { return fCategory ? fCategory->IndexOfPart(this) : -1; }
  // The drill string's number of the part's first unit; -1 without one.
  int FirstUnitIndex() const;
  // The caption; in a database, the category's location, " \ " and the caption.
  std::string GetLocationInDatabaseString() const;
  // Chart series of the part in its drill string: 1 + the series of the
  // parts below, and that + SeriesTotalCount when the shaft has sections.
  int StartSerieIndex() const;
  int LastSerieIndex() const;
  bool ExpandedNode() const;
  void SetExpandedNode(bool Value);
  // True when every pipe has the flag (true without pipes); setting one
  // sets it on every pipe.
  bool AutoLinearMass() const;
  bool AutoAxialStiffness() const;
  bool AutoBendingStiffness() const;
  bool AutoTorsionStiffness() const;
  void SetAutoLinearMass(bool Value);
  void SetAutoAxialStiffness(bool Value);
  void SetAutoBendingStiffness(bool Value);
  void SetAutoTorsionStiffness(bool Value);
  // Each pipe's computation; true when any pipe changed.
  bool ComputeLinearMass();
  bool ComputeAxialStiffness();
  bool ComputeBendingStiffness();
  bool ComputeTorsionStiffness();

  // The "Component" element: appended to aRoot and returned.
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot);
  // Reads a "Component" element (name case ignored); other names do nothing.
  void LoadFromXMLNode(TXMLNode aRoot);
  // Part files: one "Component" as the document element. Saving returns
  // false (file error shown) when the file cannot be written; loading
  // returns false and keeps the part for a missing or unparsable file.
  bool SaveToFile(const std::string& aFileName);
  bool LoadFromFile(const std::string& aFileName);
  // Parts are read from a document tree only.
  void LoadFromXMLBySAX(const std::string&) {}
  // The hooks a streaming reader drives with its element and section names
  // (lower case): in the "component" section they fill the part's own
  // values (caption to friction and the image names); pipes, links, tool
  // joints and hydraulic data are read from a document tree only. A number
  // that does not convert raises the conversion error naming it.
  void OnStartElement(TSAXContext& aContext, const std::string& aName);
  void OnCharacters(TSAXContext& aContext, const std::string& aText);
  void OnEndElement(TSAXContext& aContext, const std::string& aName);
  // An older part description ("PartType" and its block of geometry).
  void ImportFromXMLNode(TXMLNode aRoot);

  // Below 1 stores 1.
  void SetQuantity(int Value) { fQuantity = Value < 1 ? 1 : Value; }
  TDSPartType PartType() const { return dptCommon; }
  int PipeCount() const { return fPipes.Count(); }
  TDSPipe* Shaft() const { return fPipes.GetPipe(0); }
  int ShaftSectionCount() const { return Shaft()->Count(); }
  TDSPipeSection* GetShaftSection(int Index) const { return Shaft()->GetSection(Index); }
  int SectionCount() const;
  TDSAJoint* UpperJoint() const;
  bool AutoCalculateLinearMass() const { return fAutoCalculateLinearMass; }
  void SetAutoCalculateLinearMass(bool Value);

  double PartMass() const;
  double PartAxialInertiaMoment() const;
  double TotalLength() const { return PartLength() * fQuantity; }
  double TotalMass() const { return PartMass() * fQuantity; }
  double TotalAxialInertiaMoment() const { return PartAxialInertiaMoment() * fQuantity; }
  double AccumLength() const { return DistanceFromBit() + TotalLength(); }
  double GabariteLength() const;
  // Mass of one unit per metre; 0 without length.
  double AverageWeight() const;
  // Mass of one unit without the pipes of the external-subsystem kind.
  double Mass() const;
  // Spreads the mass of one unit over the user-given sections in proportion
  // to their volumes; sections without volume in total stay as they are.
  void SetMass(double Value);
  double LinearMass() const;
  void SetLinearMass(double Value);
  double AutoCalcMass() const;
  double LinearAxialStiffness() const;
  double LinearBendingStiffness() const;
  double LinearTorsionStiffness() const;
  double MaxOD() const { return fPipes.MaxOD(); }
  double MaxCD() const { return fPipes.MaxCD(); }
  double MinID() const { return fPipes.MinID(); }
  int SeriesCount() const;
  int SeriesTotalCount() const { return SeriesCount() * fQuantity; }

  // Buoyed weight of all units in a fluid of that density.
  double GetBoyancedWeight(double aFluidDensity) const;
  bool IsDrillPipe() const;
  double ConnectionOD() const;
  double ConnectionID() const;
  double PipeBodyOD() const;
  double PipeBodyID() const;
  TDSPipeSection* GetSectionByLocalLength(double aLocalLength) const;
  TDSPipeSection* NewSection(int aPipeIndex) { return fPipes.GetPipe(aPipeIndex)->NewSection(); }
  void DeleteSection(int aSectionIndex, int aPipeIndex);
  int PipeIndex(const TDSPipe* aPipe) const { return fPipes.IndexOf(aPipe); }

  std::string MaterialCaption() const;
  void SetMaterialCaption(const std::string& Value);
  bool HasAnotherMaterials(const std::string& aMaterialCaption) const;
  bool UpdateMaterial(const std::string& aNewMaterialCaption);
  void AppendUsedMaterialCaptionList(std::vector<std::string>& aStringList) const;
  std::string GetModelTypeString() const;
  static std::string GetPictureNameWith_H(const std::string& aString);

  void AddToDSProfile(TDSProfile* aDSProfile, bool aAllUnits) const;
  virtual void AddUnitToDSProfile(TDSProfile& aDSProfile) const;

  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                            const std::string& aMessagePrefix, bool aIgnoreAutoPars) const;
  void Clear() {
    fPipes.Clear();
    Links.Clear();
  }
  // Copies pipes, tool joints and settings; not the drill string, the
  // category, the source part or the image indexes.
  void Assign(const TDSPart& aSource, bool aInitOwnerSections, bool aLoadImages = false);
  // The four picture indexes from the shared list, when one is installed.
  void LoadSchemeImages();
  void InitImageIndexes() { LoadSchemeImages(); }
  // The shared list's pictures at the four indexes (its empty default for
  // an index without one); none without a list. Picture and Picture_H are
  // the singular ones for one unit, else the plural ones.
  const ui::TBitmap* SingularImage() const;
  const ui::TBitmap* PluralImage() const;
  const ui::TBitmap* SingularImage_H() const;
  const ui::TBitmap* PluralImage_H() const;
  const ui::TBitmap* Picture() const { return fQuantity == 1 ? SingularImage() : PluralImage(); }
  const ui::TBitmap* Picture_H() const { return fQuantity == 1 ? SingularImage_H() : PluralImage_H(); }
  // FileName is not compared.
  bool EqualTo(const TDSPart& aSource) const;

 private:
  int fQuantity = 1;
  TDrillstring* fDS = nullptr;
  IDSPartCategory* fCategory = nullptr;
  bool fAutoCalculateLinearMass = false;
  mutable TDSPipeList fPipes{this};
  // Steps 1 to 3 of spreading a target mass M over the user-given sections.
  void SpreadMass(double M, bool aLinear);
};

}  // namespace zq::modules::drillstring
