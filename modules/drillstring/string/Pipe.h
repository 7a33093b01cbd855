#pragma once
// A pipe: one tubular body of a drill-string part, its sections stacked from
// the lower end upward. Pipe 0 of a part is its shaft. The pipe sums its
// sections (length, mass, polar mass moment), gives the equivalent stiffness
// of its sections in series, spreads a given stiffness or mass over the
// sections whose value is the user's, finds and cuts sections, recognises a
// drill pipe (body between two short tool joints) and replaces it by one
// section, checks itself and reads and writes its "Pipe" element. The pipe
// list of a part writes the pipes as "Pipes".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/string/PipeSection.h"

namespace zq::modules::drillstring {

class TDSPipeList;

// What pipes ask of the part that holds them (and of its drill string).
class IDSPart {
 public:
  virtual ~IDSPart() = default;
  virtual std::string Caption() const = 0;
  virtual std::string IndexString() const = 0;
  virtual std::string ZQName() const = 0;
  virtual double DistanceFromBit() const = 0;
  // The length of one unit of the part.
  virtual double PartLength() const = 0;
  virtual int Quantity() const = 0;
  virtual TDSPipeList& Pipes() const = 0;
  // The part's place in its drill string: its index (-1 without one), the
  // count of parts and a part by index.
  virtual int IndexInDrillstring() const { return -1; }
  virtual int DrillstringPartCount() const { return 0; }
  virtual IDSPart* DrillstringPart(int) const { return nullptr; }
  // Lets the part's pipe links drop what refers to aPipe.
  virtual void DeletePipeProcess(TDSPipe*) {}
};

enum TDSPipeModelType : uint8_t { pmtFlexible = 0, pmtRigid = 1, pmtZQ_FSS = 2, pmtZQExternalSubs = 3 };

class TDSPipe {
 public:
  explicit TDSPipe(TDSPipeList* aOwner);
  ~TDSPipe();
  TDSPipe(const TDSPipe&) = delete;
  TDSPipe& operator=(const TDSPipe&) = delete;

  bool ExpandedNode = false;
  std::string Description;
  double Alignment = 0;
  std::string ZQ_FSS_FileName;
  std::string ZQGO_ImageName;

  int Count() const { return int(fSections.size()); }
  // Raise EListError for an index outside the list.
  TDSPipeSection* GetSection(int Index) const;
  void SetSection(int Index, std::unique_ptr<TDSPipeSection> Value);
  TDSPipeSection* operator[](int Index) const { return GetSection(Index); }
  TDSPipeSection* NewSection();
  TDSPipeSection* InsertNewSection(int aIndex);
  void DeleteSection(int aIndex);
  void ClearSections() { fSections.clear(); }
  int SectionIndex(const TDSPipeSection* aSection) const;
  int Index() const;
  TDSPipeList* Owner() const { return fOwner; }
  IDSPart* Part() const;

  std::string Caption() const;
  void SetCaption(const std::string& Value) { fCaption = Value; }
  TDSPipeModelType ModelType() const { return fModelType; }
  void SetModelType(TDSPipeModelType Value);
  uint32_t Color() const { return fColor; }
  void SetColor(uint32_t Value) { fColor = Value; }
  bool IsShaft() const { return Index() == 0; }

  double PipeLength() const;
  double Mass() const;
  void SetMass(double Value);
  // Length-weighted mean; 0 for a pipe of no length.
  double LinearMass() const;
  void SetLinearMass(double Value);
  double LinearAxialStiffness() const;
  double LinearBendingStiffness() const;
  double LinearTorsionStiffness() const;
  // The setters change only the sections whose value is the user's, so that
  // the sections in series give Value; the shares follow the geometric
  // areas (axial) or moments (bending, torsion).
  void SetLinearAxialStiffness(double Value);
  void SetLinearBendingStiffness(double Value);
  void SetLinearTorsionStiffness(double Value);
  double AutoCalcMass() const;
  double AutoCalcAxialStiff() const;
  double AutoCalcBendStiff() const;
  double AutoCalcTorsionStiff() const;
  bool AutoLinearMass() const;
  bool AutoAxialStiffness() const;
  bool AutoBendingStiffness() const;
  bool AutoTorsionStiffness() const;
  void SetAutoLinearMass(bool Value);
  void SetAutoAxialStiffness(bool Value);
  void SetAutoBendingStiffness(bool Value);
  void SetAutoTorsionStiffness(bool Value);
  bool AutoInertiaMoments() const { return true; }
  std::string MaterialCaption() const;
  void SetMaterialCaption(const std::string& Value);
  double MaxOD() const;
  double MaxCD() const;
  double MinID() const;
  double Jp() const;
  double Jx() const { return 0; }
  double Jy() const { return 0; }
  double Jz() const { return 0; }
  double rCx() const { return 0; }
  double rCy() const { return 0; }
  double rCz() const { return 0; }
  double DistanceFromBit() const;
  double AccumLength() const;
  std::string IndexString() const;
  std::string FullName() const;
  std::string ZQName() const;
  std::string ZQLocalName() const;
  std::string ZQ_FSS_SubsName() const;
  std::string ZQGO_Filename() const;
  bool Use_ZQImage() const { return false; }
  int StartSerieIndex() const;
  int LastSerieIndex() const;
  int SeriesCount() const;

  void Assign(const TDSPipe& aSource, bool aInitOwnerSections);
  bool EqualTo(const TDSPipe& aSource) const;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);

  double GetLength(int aSectionIndex) const;
  double GetMass(int aSectionIndex) const;
  double GetAccumulatedLength(int aSectionIndex) const;
  double GetAccumulatedMass(int aSectionIndex) const;
  double GetPipeMass() const { return Mass(); }
  double GetBoyancedWeight(double aFluidDensity) const;
  bool HasAnotherMaterials(const std::string& aMaterialCaption) const;
  TDSPipeSection* GetSectionByPoint(double aPoint) const;
  TDSPipeSection* GetSectionByAlignment(double aAlignment, double& aPosition) const;
  // Cuts section aIndex at aLength from its lower end; false (nothing
  // changed) unless 0 < aLength < its length (1e-10 kept from both ends).
  bool DivideSectionByLength(int aIndex, double aLength);
  // Cuts section aIndex into pieces of the given lengths and the rest; true
  // when every cut was made or the lengths fill the section exactly.
  bool DivideSectionByLengths(int aIndex, const std::vector<double>& aLengths);
  bool DivideSectionsAtPoint(double aPoint);
  bool UpdateMaterial(const std::string& aNewMaterialCaption);
  void AppendUsedMaterialCaptionList(std::vector<std::string>& aStringList) const;
  bool ComputeLinearMass();
  bool ComputeAxialStiffness();
  bool ComputeBendingStiffness();
  bool ComputeTorsionStiffness();
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                            bool aIgnoreAutoPars) const;
  std::string GetModelTypeString() const;
  void SetDefaultColor();
  bool IsDrillPipe() const;
  void ConvertToSimplifiedDrillPipe();

  // What the pipe list sets when it takes the pipe.
  void SetOwner(TDSPipeList* aOwner) { fOwner = aOwner; }

 private:
  std::string fCaption;
  TDSPipeModelType fModelType = pmtFlexible;
  uint32_t fColor = 0;
  TDSPipeList* fOwner;
  std::vector<std::unique_ptr<TDSPipeSection>> fSections;
  double EquivalentStiffness(double (TDSPipeSection::*Stiffness)() const) const;
  void SpreadStiffness(double Value, bool (TDSPipeSection::*Auto)() const,
                       double (TDSPipeSection::*Stiffness)() const, void (TDSPipeSection::*Set)(double),
                       double (TDSPipeSection::*Weight)() const);
};

class TDSPipeList {
 public:
  explicit TDSPipeList(IDSPart* aOwner = nullptr) : fOwner(aOwner) {}
  IDSPart* Owner() const { return fOwner; }
  void SetOwner(IDSPart* Value) { fOwner = Value; }

  int Count() const { return int(fPipes.size()); }
  TDSPipe* GetPipe(int Index) const;
  void SetPipe(int Index, std::unique_ptr<TDSPipe> Value);
  TDSPipe* operator[](int Index) const { return GetPipe(Index); }
  int IndexOf(const TDSPipe* aPipe) const;
  TDSPipe* NewPipe();
  void DeletePipe(TDSPipe* aPipe);
  void Clear() { fPipes.clear(); }
  void Assign(const TDSPipeList& aSource, bool aInitOwnerSections);
  bool EqualTo(const TDSPipeList& aSource) const;
  void SetAutoCalculateLinearMass(bool Value);
  double MaxOD() const;
  double MaxCD() const;
  double MinID() const;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  IDSPart* fOwner;
  std::vector<std::unique_ptr<TDSPipe>> fPipes;
};

}  // namespace zq::modules::drillstring
