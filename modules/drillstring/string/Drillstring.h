#pragma once
// A drill string (or a bottom-hole assembly, the same class of another
// item kind): parts from the bit upward, part 0 at the bit. It edits its
// parts, numbers their units across the string, finds parts by distance,
// length, unit, caption and source, sums lengths, masses, inertia and
// buoyed weight, builds its outline and the step curves of allowed loads
// over the measured depth, and reads and writes its ".drs"/".bha" files.
// SI units.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/db/InfoItem.h"
#include "modules/drillstring/string/Part.h"

namespace zq::modules::drillstring {

enum TDrillstringType : uint8_t { dstRotary, dstPDM, dstRSS, dstMotorizedRSS, dstGP, dstPTB };
enum TDSParameterType : uint8_t { dspMaxAxialForce, dspMaxTorque, dspDSYieldStress, dspTMKYieldStress };

class TDrillstring : public TDSAInfoItem {
 public:
  explicit TDrillstring(TDSAInfoList* aOwner = nullptr);
  ~TDrillstring() override;
  TDrillstring(const TDrillstring&) = delete;
  TDrillstring& operator=(const TDrillstring&) = delete;

  std::string Filename;
  TDSPart* RSSUnit = nullptr;
  TDSPart* MudMotor = nullptr;

  int Count() const { return int(fParts.size()); }
  // Raises the list's index error outside 0..Count-1.
  TDSPart* Parts(int aIndex) const;
  TDSPart* GetPart(int aIndex) const { return Parts(aIndex); }

  void Clear();
  TDSPart* NewPart(bool aGenerateImages);
  void Append(const TDrillstring* aSource, bool aSetSourceLinks);
  void AppendSingleParts(const TDrillstring* aSource, bool aSetSourceLinks);
  void Assign(const TDSAInfoItem& aSource) override;
  bool DeletePartByIndex(int aPartIndex);
  bool DuplicatePartByIndex(int aPartIndex, bool aLoadImages);
  void MovePartUp(int aIndex1, int aIndex2 = -1);
  void MovePartDown(int aIndex1, int aIndex2 = -1);
  int PartIndex(const TDSPart* aPart) const;

  int FirstPartUnitIndex(const TDSPart* aPart) const;
  int GetFirstPartUnitIndex(const TDSPart* aPart) const { return FirstPartUnitIndex(aPart); }
  TDSPart* GetPartByGlobalUnitIndex(int aGlobalUnitIndex, int& aPartUnitIndex) const;
  TDSPart* GetPartByCaption(const std::string& aCaption) const;
  // The part covering that distance from the bit (a joint belongs to the
  // lower part); none below 0 or above TotalLength.
  TDSPart* GetPartByDFB(double aDFB) const;
  // The part of the first unit reaching strictly past aLocalLength, with the
  // unit's number; at or past the top, the top part with the top unit's
  // number (none and -1 for an empty string).
  TDSPart* GetPartByTotalLength(double aLocalLength, int& aPartGlobalIndex) const;
  TDSPart* GetPartBySource(const TDSPart* aSourcePart, int aUnitIndex) const;
  TDSPipeSection* GetLastShaftSectionBySource(const TDSPipeSection* aSource) const;

  // Sums over parts 0..aPartIndex; 0 below 0; the index error at or above Count.
  double GetLength(int aPartIndex) const;
  double GetMass(int aPartIndex) const;
  double GetAxialInertiaMoment(int aPartIndex) const;
  double TotalLength() const { return GetLength(Count() - 1); }
  double TotalMass() const { return GetMass(Count() - 1); }
  double TotalAxialInertiaMoment() const { return GetAxialInertiaMoment(Count() - 1); }
  double MaxOD() const;
  double GetBoyancedWeight(double aFluidDensity) const;
  double GetGabariteLength(int aPartIndex = -1) const;
  // The widest singular picture of the parts in the shared list; 0 without one.
  int GetMaximumPictureWidth() const;
  int GetMaximumPictureHeight() const { return 0; }

  int LinkCount() const;
  int FSSCount() const;
  int BladeSectionCount() const;
  int MudMotorConnectionCount() const;
  bool BladeSectionsDefined(std::vector<TDSPipeSection*>* aList, bool aCircleCylinderContactOnly) const;
  bool MudMotorUnitsDefined(std::vector<TDSPart*>* aList) const;
  // Resets RSSUnit and MudMotor; every part is a common one: dstRotary.
  TDrillstringType DrillstringType();

  void AppendUsedMaterialCaptionList(std::vector<std::string>& aStringList) const override;
  bool HasAnotherMaterials(const std::string& aMaterialCaption) const;
  void RenameMaterial(const std::string& aOldCaption, const std::string& aNewCaption);
  bool UpdateMaterial(const std::string& aNewMaterialCaption);
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors) const override;

  // The outline, rebuilt when it holds no segment.
  TDSProfile& DSProfile();
  void RebuildDSProfile();
  // Step curve of a limit over the measured depth: two points per interval,
  // from the bit (at aBitPosition) upward, depths clamped at 0.
  void InitDSParameterArrays(TDSParameterType aDSParameterType, double aBitPosition, std::vector<float>& aMDArray,
                             std::vector<float>& aOutputArray) const;

  static std::string SingleUnitCaption(const std::string& aCaption, int u);

  // --- Files ---
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) override;
  void LoadFromXMLNode(TXMLNode aRoot) override;
  void ImportComponentsFromXMLNode(TXMLNode aRoot);
  // Returns false, with the file error shown, when the file cannot be written.
  bool SaveToFile(const std::string& aFileName, bool aSaveAsBHA = false);
  // ".drs" (roots "DSCase", "BHACase") and ".bha" ("BHACase"; older "BHA",
  // "DSCase"), the extension's case ignored. False and the string unchanged
  // for a missing or unparsable file, an unknown root or extension; a value
  // that does not convert raises its error with the string unchanged.
  bool LoadFromFile(const std::string& aFileName);

 protected:
  TDrillstring(TDSAInfoList* aOwner, TDSAInfoType aType, int aCaption);

 private:
  std::vector<std::unique_ptr<TDSPart>> fParts;
  std::unique_ptr<TDSProfile> fDSProfile;
  void ReadComponents(TXMLNode aRoot, bool aOlder);
};

class TBHA : public TDrillstring {
 public:
  explicit TBHA(TDSAInfoList* aOwner = nullptr);
};

}  // namespace zq::modules::drillstring
