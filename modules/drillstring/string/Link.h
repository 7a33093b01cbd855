#pragma once
// Links between the pipes of a part (a shaft and a housing around it, say):
// bearings, a manifold, an eccentric ring, a bushing or a progressive-cavity
// pump at one position along the part, with their parameters, names, checks
// and the "Link" and "Links" elements. Bushing stiffnesses are N/m and
// N·m/rad, dampings N·s/m and N·m·s/rad.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/string/Parameters.h"

namespace zq::modules::drillstring {

class TDSPart;
class TDSPipe;
class TDSPipeLinkList;

enum TDSPipeLinkType : uint8_t {
  pltRadialBearing = 0,
  pltRadialAxialBearing = 1,
  pltAxialBearing = 2,
  pltManifold = 3,
  pltEccentricRing = 4,
  pltBushing = 5,
  pltProgressiveCavityPump = 6
};

class TDSPipeLink : public IDSParameterOwner {
 public:
  explicit TDSPipeLink(TDSPipeLinkList* aOwner);
  TDSPipeLink(const TDSPipeLink&) = delete;
  TDSPipeLink& operator=(const TDSPipeLink&) = delete;

  std::string Comment;
  TDSPipe* Pipe1 = nullptr;
  TDSPipe* Pipe2 = nullptr;
  double Alignment = 0;
  TDSPipeLinkType LinkType = pltRadialBearing;
  std::unique_ptr<TDSParameter> MaxDeflection, DeflectionPercent, Toolface, MaxDisplacement;
  double BushingStiffness[6] = {};  // X, Y, Z linear; X, Y, Z angular
  double BushingDamping[6] = {};
  TMudMotorParameters MudMotorParameters;
  int ChartSerieIndex = -1;

  // An empty caption becomes the automatic one, for good, when first read.
  std::string Caption();
  void SetCaption(const std::string& Value) { fCaption = Value; }
  void SetAutoCaption();
  std::string DetailedCaption() const;
  TDSPart* Part() const;
  int Index() const;
  std::string IndexString() const;
  bool SteeringElement() const;
  // The identifier lines of the steering Toolface and DeflectionPercent of
  // a steering element, their names added to aIdentGroupString.
  void AddSteeringIdents(std::vector<std::string>& aIdentifiers, std::string& aIdentGroupString) const;
  // "LN_" + the kind's word + "_" + the short name limited to 15 characters.
  std::string ZQIdentSuffix() const override;
  std::string LinkTypeAsString() const { return GetLinkTypeString(LinkType); }
  std::string ZQName() const;
  std::string GetShortZQName(int aNameLengthLimit) const;
  // 1 to 6; empty otherwise.
  std::string GetBushingStiffnessString(int Index) const;
  std::string GetBushingDampingString(int Index) const;

  static std::string GetLinkTypeString(TDSPipeLinkType aLinkType);
  // False for a word of no kind.
  static bool GetLinkTypeByString(const std::string& aString, TDSPipeLinkType& aLinkType);

  void InitDefaultParameters();
  void Assign(TDSPipeLink& aSource);
  bool EqualTo(TDSPipeLink& aSource);
  bool DescriptionIsCorrect(std::vector<std::string>& aWarnings, std::vector<std::string>& aErrors,
                            bool aIgnoreAutoPars) const;
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot);
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  TDSPipeLinkList* fOwner;
  std::string fCaption;
  int PipeIndexOf(const TDSPipe* aPipe) const;
};

class TDSPipeLinkList {
 public:
  explicit TDSPipeLinkList(TDSPart* aOwner) : fOwner(aOwner) {}
  TDSPart* Owner() const { return fOwner; }
  int Count() const { return int(fLinks.size()); }
  TDSPipeLink* GetLink(int Index) const;
  void SetLink(int Index, std::unique_ptr<TDSPipeLink> Value);
  TDSPipeLink* NewLink();
  void Delete(int Index);
  void Clear() { fLinks.clear(); }
  int IndexOf(const TDSPipeLink* aLink) const;
  void DeletePipeProcess(const TDSPipe* aPipe);
  bool EqualTo(const TDSPipeLinkList& aSource) const;
  void Assign(const TDSPipeLinkList& aSource);
  void AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) const;
  void LoadFromXMLNode(TXMLNode aRoot);

 private:
  TDSPart* fOwner;
  std::vector<std::unique_ptr<TDSPipeLink>> fLinks;
};

}  // namespace zq::modules::drillstring
