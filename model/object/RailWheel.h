#pragma once
// The rail wheelset: a sub-model of a rail vehicle built from a wheelset
// template of the library (<library>/rw/wset/<kind file>) and adjusted to
// its own wheel radius, semi-base, axle length and gear. It can pull a
// track template (<library>/rw/TrackTemplates/<name>.mtt) into itself as
// track elements.
//
// Its lines in the vehicle's "with subs" record, ahead of its model:
//   wtype=<kind word>; go=<picture word>;semibase=<x>; radius=<r>;
//   track_template="<display name>";
//   left_roller="<body>"; right_roller="<body>";   (test rig only)

#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"

namespace zq::model {

class TBody;

enum TRWheelType : uint8_t {
  rwtNoType = 0,
  rwtStandard = 1,
  rwtIndependent = 2,
  rwtSingleLeft = 3,
  rwtSingleRight = 4,
  rwtFlexible = 5
};

// The kind words of the record and the template files ("" for none).
extern const char* const RWheelTypeWords[6];
extern const char* const RWheelTemplateFiles[6];

// Display names of the track templates (index 0: none) and their files.
std::vector<std::string>& TrackTemplateNameList();
std::vector<std::string>& TrackTemplateFileList();

// What the wheelset asks of the graphic elements of its picture: their
// primitive kind (5 cylinder, 7 profiled body; -1 unknown) and the text of
// one of their parameters ("h", "r1", "r2", "pscaley", "p1y"). The
// graphics layer fills these; parameters are written through the
// element's own key reader.
struct TRailWheelPictureServices {
  int (*ElementKind)(const TBasicElement* GE) = nullptr;
  std::string (*ParameterText)(const TBasicElement* GE, const std::string& Key) = nullptr;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ElementKind", ElementKind);
    Visit("ParameterText", ParameterText);
  }
};
extern TRailWheelPictureServices RailWheelPictureServices;

class TRailWheel : public TMBSSubsystem {
  ZQ_RW_CLASS(TRailWheel, TMBSSubsystem)
 public:
  explicit TRailWheel(TObject* Owner = nullptr);

  virtual double GetRadius() const { return fRadius; }
  virtual double GetSemiBase() const { return fSemiBase; }

  // ---- dimensions: the field, the picture and the template identifiers
  void SetRadius(double x);
  void SetSemiBase(double x);
  double GetAxleLength();
  void SetAxleLength(double x);
  void SetGearPosition(double p);
  void SetGearRadius(double r);
  void SetGearPresented(bool On);
  bool GetGearPresented();
  void SetDoubleGear(bool On);
  bool GetDoubleGear();
  double GearPosition() const { return fGearPosition; }
  double GearRadius() const { return fGearRadius; }
  void SetRadiusByIdent();
  TIdentifier* GetRWheelIdent() const;

  // ---- kind and track
  TRWheelType RWheelType() const { return fRWheelType; }
  // Loads the kind's template; a missing file shows 10399 and keeps the
  // wheelset as it was.
  void SetRWheelType(TRWheelType Value);
  int32_t RWheelGOType() const { return fRWheelGOType; }
  int32_t TrackTemplate() const { return fTrackTemplate; }
  // A track template that cannot be loaded (389) keeps the previous index.
  void SetTrackTemplate(int32_t Index);
  bool LoadTrackTemplate();
  void MarkRailsAsTrackElements();
  bool InertialRail() const { return fInertialRail; }
  // Rebuilds the wheelset from its template with the new setting; the
  // vehicle's elements on its bodies are tied to the new bodies, and every
  // other wheelset of the vehicle takes the same setting.
  void SetInertialRail(bool Value);
  static int32_t TrackTypeFromName(const std::string& aName);

  TBody* WheelSimple() const;
  TBody* GetWheelRight() const;
  TBody* LeftRoller();
  TBody* RightRoller();
  void SetLeftRoller(TBody* B) { fLeftRoller = B; }
  void SetRightRoller(TBody* B) { fRightRoller = B; }
  void AddBaseBodyConnectionPoint();

  // ---- record
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  void RWSave(TStringList& Lines);
  // The wheelset's own lines, then its model.
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Verify(TStringList& Lists, const std::string& ElName, TObject* Element) override;

  std::string LeftRollerName, RightRollerName;

 private:
  TBasicElement* PictureElement(int32_t GOIndex, int32_t Index, int Kind) const;
  std::string ParamText(TBasicElement* GE, const std::string& Key) const;
  void SetParam(TBasicElement* GE, const std::string& Key, const std::string& Value);
  double ParamValue(TBasicElement* GE, const std::string& Key);
  void RefreshPicture(int32_t GOIndex);
  bool StandardLike() const { return fRWheelType == rwtStandard || fRWheelType == rwtIndependent; }
  bool SingleKind() const { return fRWheelType == rwtSingleLeft || fRWheelType == rwtSingleRight; }
  TBody* RollerByName(const std::string& Name);

  double fRadius = 0.525;
  double fSemiBase = 0.79;
  double fGearPosition = 0.55;
  double fGearRadius = 0.45;
  bool fInertialRail = false;
  TBody* fLeftRoller = nullptr;
  TBody* fRightRoller = nullptr;
  int32_t fTrackTemplate = 0;
  TRWheelType fRWheelType = rwtNoType;
  int32_t fRWheelGOType = -1;
};

// The wheelsets of a model, its sub-models' included, in list order.
std::vector<TRailWheel*> RailWheelsOf(TZQMBSObject& Model);
// The track template a rail vehicle runs on: that of its first wheelset
// (0 for a model without wheelsets).
int32_t RailwayTrackTemplate(TZQMBSObject& Model);

}  // namespace zq::model
