#pragma once
// The wellbore of a drill-string project: the hole down measured depth as a
// list of intervals, each open hole in a formation or a cased section
// (casing, riser, liner, blow-out preventer, fictive) of a material, with
// its inner diameter, overgauge and friction. It answers the hole diameter
// and friction at a depth, the hole volume and the last casing depth, checks
// itself, and is stored as the "Wellbore" element, in a project file or a
// file of its own with copies of the formations and materials it uses.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/db/InfoItem.h"
#include "modules/drillstring/db/Materials.h"

namespace zq::modules::drillstring {

enum TWellbore_IntervalType : uint8_t {
  witOpenHole = 0,
  witCasedHole = 1,
  witRiser = 2,
  witLiner = 3,
  witBOP = 4,
  witFictiveSection = 5
};
enum TWBSchemeType : uint8_t { wbsProfile = 0, wbsColumns = 1, wbsGraph = 2, wbsWorkScheme = 3 };

class TWellbore_Intervals;

class TWellbore_Interval {
 public:
  TWellbore_Interval();
  double MD = 0;  // bottom of the interval; it starts at the previous one's MD
  double ID = 1;
  double Overgauge = 0;
  TWellbore_IntervalType IntervalType = witOpenHole;
  std::string Name;
  double Friction = 0.4;
  std::string FormationCaption;
  TWellbore_Intervals* Owner = nullptr;
  int32_t SeriesIndex = -1;

  const std::string& MaterialCaption() const { return fMaterialCaption; }
  void SetMaterialCaption(const std::string& Value) {
    if (Value != fMaterialCaption) fMaterialCaption = Value;
  }
  static std::string GetTypeName(TWellbore_IntervalType aType);

  void Init();
  void Assign(const TWellbore_Interval& aSource);
  double FactualID() const { return ID + Overgauge; }
  // Found in the global databases by caption (any case) at each use.
  TFormation* Formation() const;
  TMaterial* Material() const;
  // Open hole: the formation's; cased hole: the material's; else 2e11 and 0.2.
  double ElasticModulus() const;
  double PoisonRatio() const;
  int Index() const;
  bool DescriptionIsCorrect(std::vector<std::string>* aWarnings, std::vector<std::string>* aErrors) const;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aParent) const;
  void LoadFromXMLNode(TXMLNode aNode);

 private:
  std::string fMaterialCaption;
};

class TWellbore_Intervals {
 public:
  int Count() const { return int(fItems.size()); }
  // EListError outside the list.
  TWellbore_Interval* Items(int Index) const;
  TWellbore_Interval* operator[](int Index) const { return Items(Index); }
  TWellbore_Interval* NewInterval(bool aInit);
  void InitInterval(int Index);
  // A first interval of an empty list lies at MD 30.48.
  TWellbore_Interval* InsertInterval(int aIndex);
  TWellbore_Interval* NewIntervalAtPosition(int aIndex);
  TWellbore_Interval* Append(const TWellbore_Interval& aSource);
  void Assign(const TWellbore_Intervals& aSource);
  void Clear() { fItems.clear(); }
  void Delete(int Index);
  int IndexOf(const TWellbore_Interval* aInterval) const;
  // The index of an interval that breaks the increasing MDs, or -1; -1 as
  // Index checks the whole list.
  int CheckMDMonotonous(int Index) const;
  bool DescriptionIsCorrect(std::vector<std::string>* aWarnings, std::vector<std::string>* aErrors) const;

 private:
  std::vector<std::unique_ptr<TWellbore_Interval>> fItems;
  void Move(int aFrom, int aTo);
};

class TWellbore : public TDSAInfoItem {
 public:
  TWellbore();
  TWellbore_Intervals Intervals;
  TWBSchemeType WBSchemeType = wbsProfile;
  std::vector<std::string> FormationList;

  int Count() const { return Intervals.Count(); }
  TWellbore_Interval* Items(int Index) const { return Intervals.Items(Index); }
  const std::string& FileName() const { return fFileName; }
  void SetFileName(const std::string& Value) { fFileName = Value; }

  void Assign(const TDSAInfoItem& aSource) override;
  void AssignIndexToIndex(int aDestIndex, int aSourceIndex);
  void InitDataPoint(int aIndex);
  TWellbore_Interval* GetSectionForMD(double aMD) const;
  double GetDHoleForMD(double aMD, bool aWithOvergauge) const;
  double GetFrictionForMD(double aMD) const;
  double TotalDepth() const;
  double LastCasingMD() const;
  double GetMaxFactualID() const;
  double MaxFactualID() const { return GetMaxFactualID(); }
  double MinFactualID() const;
  // The smallest ID from the top down to the interval that holds
  // aMDLimit, that one included; all intervals for a negative limit.
  double GetMinimumID(double aMDLimit) const;
  // The hole's volume from MD 0 down to aMD.
  double GetWellVolumeOnLength(double aMD) const;
  void GetUsedFormationCaptionList(std::vector<std::string>& aFormations) const;
  void AppendUsedFormationCaptionList(std::vector<std::string>& aFormations) const override;
  void GetUsedMaterialCaptionList(std::vector<std::string>& aMaterials) const;
  void AppendUsedMaterialCaptionList(std::vector<std::string>& aMaterials) const override;
  void RenameFormation(const std::string& aOldCaption, const std::string& aNewCaption);
  void RenameMaterial(const std::string& aOldCaption, const std::string& aNewCaption);
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const override;

  void LoadFromXMLNode(TXMLNode aRoot) override;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) override;
  // False, changing nothing, for a missing file; a file that does not load
  // shows "Cannot load %s!" and gives false too.
  bool LoadFromFile(const std::string& aFileName);
  bool SaveToFile(const std::string& aFileName);

 private:
  std::string fFileName;
};

}  // namespace zq::modules::drillstring
