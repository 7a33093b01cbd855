#pragma once
// The special force element: a two-body element whose physics lives in a
// data object of its kind (gear pair, chain gear, combined friction, cam,
// spring, rack and pinion, bushing, air spring). The element owns exactly
// one data object of its kind; a kind change frees it and creates the new
// one. Reading, saving, copying, naming, verification and refreshing are
// passed on to it.
//
// Record: "with sfrc<n>; name=\"...\"; type=<keyword>; bd1=...; bd2=...;
// igrobj=...;", the two-body lines, then the data object's lines. Nested
// "with scalarforce" records go to the combined friction's force law, to
// the bushing's next general force law, and are read and discarded for the
// other kinds. From a "with axlefrc" or "with axletrq" header on, the rest of
// the record is read by the data object.
//
// A key that neither the element nor its data object knows is refused (read
// error 3) and the kind stays as it was, so that the element keeps its kind
// and data at the next save when unknown keys are skipped.
//
// The data classes of gear pairs, chain gears, racks, cams, combined
// friction and bushings keep the key/value pairs they do not model yet
// (TSFrcKeptData), so their records survive a save.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/elements/BiLinkElement.h"
#include "model/forces/ScalarForce.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"

namespace zq::model {

enum TSpecialForceType : uint8_t {
  sfrcNone = 0,
  sfrcGearing = 1,
  sfrcChainGear = 2,
  sfrcComboFriction = 3,
  sfrcCam = 4,
  sfrcSpring = 5,
  sfrcRack = 6,
  sfrcBushing = 7,
  sfrcAirSpring = 8
};
constexpr int SpecialForceTypeCount = 9;

// The keyword of a kind in the record ("notype" for sfrcNone and any other
// value).
std::string SpecialForceKeyword(int Kind);

// A gear sketch of the CAD host as a gear drop reads it: the model object
// that holds it, its CAD part, the centre, radius, axis and tooth number of
// its circle. The CAD conversion's gear sketch implements it.
class ICadGearSketch {
 public:
  virtual ~ICadGearSketch() = default;
  virtual TObject* SketchParent() const = 0;
  virtual std::string SketchPartName() const = 0;
  virtual numerics::TVector3 GearCentre() const = 0;
  virtual double GearRadius() const = 0;
  virtual numerics::TVector3 GearNormal() const = 0;
  virtual int32_t GearTeeth() const = 0;
};

// What a model object built from a CAD assembly answers about its parts:
// the body that stands for a CAD part, or null. A plain model object does
// not implement it and has no body for any part.
class ICadPartBodies {
 public:
  virtual ~ICadPartBodies() = default;
  virtual TBody* GetBodyForPartName(const std::string& PartName) = 0;
};

// The base of the kind data that keeps its key/value pairs: the pairs read
// (in order, written back on one line), and the headers of nested sections
// it was handed, written back as they were read.
class TSFrcKeptData : public TBasicElement {
  ZQ_RW_CLASS(TSFrcKeptData, TBasicElement)
 public:
  explicit TSFrcKeptData(TObject* Owner);

  TBiLinkElement* Parent() const { return fParent; }
  virtual void SetParent(TBiLinkElement* Value) { fParent = Value; }

  // A handed-over section header is kept before the statements that follow.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void GetSimulationRefreshList(TStringList&) override {}

  // Pairs with an empty key are section headers.
  std::vector<std::pair<std::string, std::string>> Pairs;

 protected:
  TBiLinkElement* fParent = nullptr;
};

// Gear pair data: the gear axes in the two bodies' axes ("e1x" ... "e2z"),
// the radii and tooth numbers taken from CAD gear sketches, the texts of
// the gear ratio, backlash, contact stiffness and damping, pressure and
// friction angles, the numbers of the gear components ("ic_index1",
// "ic_index2") and internal gearing ("gearing=internal"); other keys are
// kept. The texts are written on one line in a fixed order, with their
// defaults when the record did not give them.
class TGearingFRC : public TSFrcKeptData {
  ZQ_RW_CLASS(TGearingFRC, TSFrcKeptData)
 public:
  explicit TGearingFRC(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  OneBased<double, 2> Radii{0, 0};
  OneBased<int32_t, 2> ZGear{0, 0};
  OneBased<numerics::TVector3, 2> Vectors{numerics::TVector3(1, 0, 0), numerics::TVector3(1, 0, 0)};
  std::string GearRatio = "1";
  std::string Clearance = "0";
  std::string cStiffness = "1.0e6";
  std::string cDamping = "1.0e4";
  std::string GearAngle = "22.767";
  std::string FrictionAngle = "3";
  OneBased<int32_t, 2> GearComponentIndex{0, 0};
  bool ExternalGearing = true;

  // The gear axes (a vector's direction, an oriented point's third axis)
  // and centres (the points' coordinates in their bodies' axes) of the two
  // points a gear drag was dropped on; a missing point changes nothing.
  void ComputeFromDrop(TZQ3DPoint* Point1, TZQ3DPoint* Point2);
  // After the drop's identifiers were renamed; nothing to correct here.
  void CorrectFromDrop() {}
  numerics::TVector3 ro1c{0.0}, ro2c{0.0};
  int32_t ObjectDragType = 0;

 private:
  // The expression texts with their keys, in the order they are written.
  std::array<std::pair<const char*, std::string*>, 6> GearTexts();
};

// Chain drive data: the gear pair's, with the gear ratio and clearance texts
// taken as the two sprocket radii, and whether the chain is drawn
// ("visible=false" written only when it is not).
class TChainGearFrc : public TGearingFRC {
  ZQ_RW_CLASS(TChainGearFrc, TGearingFRC)
 public:
  explicit TChainGearFrc(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  bool Visible = true;
};

// Rack and pinion data: the pinion axis and the rack direction ("e1x" ...
// "e2z"); other keys are kept.
class TRackPinionForce : public TSFrcKeptData {
  ZQ_RW_CLASS(TRackPinionForce, TSFrcKeptData)
 public:
  explicit TRackPinionForce(TObject* Owner) : TSFrcKeptData(Owner) {}

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  OneBased<numerics::TVector3, 2> Vectors{numerics::TVector3(1, 0, 0), numerics::TVector3(1, 0, 0)};
};

class TCamForce : public TSFrcKeptData {
  ZQ_RW_CLASS(TCamForce, TSFrcKeptData)
 public:
  explicit TCamForce(TObject* Owner) : TSFrcKeptData(Owner) {}
};

// Combined friction data: its own force law, written after the pairs as a
// nested "with scalarforce" record.
class TComboFriction : public TSFrcKeptData {
  ZQ_RW_CLASS(TComboFriction, TSFrcKeptData)
 public:
  explicit TComboFriction(TObject* Owner);
  ~TComboFriction() override;

  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  TScalarForce* ScalarForce = nullptr;  // owned
};

// Bushing data: six general force laws, written after the pairs up to the
// last one with a kind. ForceIndex counts the nested "with scalarforce"
// records read so far.
class TBushingForce : public TSFrcKeptData {
  ZQ_RW_CLASS(TBushingForce, TSFrcKeptData)
 public:
  static constexpr int GeneralForceCount = 6;
  explicit TBushingForce(TObject* Owner);
  ~TBushingForce() override;

  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  std::array<TScalarForce*, GeneralForceCount> GeneralForces{};  // owned, 0-based
  int32_t ForceIndex = 0;
};

class TSpecialFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TSpecialFrc, TBiLinkElement)
 public:
  explicit TSpecialFrc(TObject* Owner);
  ~TSpecialFrc() override;

  TSpecialForceType SFrcType() const { return fSFrcType; }
  // The kind's data object (null for sfrcNone); owned.
  TBasicElement* SFrcData() const { return fSFrcData; }

  // The ordinal of the kind; writing it changes the kind (setting the kind
  // it already has keeps the data object).
  int32_t GetElementType() const override { return int32_t(fSFrcType); }
  void SetElementType(int32_t Value) override;
  bool GetCanAutoDetection() const override;

  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void RefreshNumeric() override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  bool Complete() override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // One entry (text 970) whose object is the list of result names; the
  // caller owns both lists.
  TStringList* ResultVariableList() override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                          const std::string& Comment) override;
  bool AcceptElement(TObject* Element, std::string& aMessage) override;
  void Refresh() override;
  void SetPoints(int Index, const numerics::TVector3& Value) override;
  void AddScalarFrc(TStringList& List) override;
  void RemoveScalarFrc(TObject*) override {}
  void GetSimulationRefreshList(TStringList& List) override;

 private:
  // The drop of a CAD gear sketch on a gear element.
  TZQDragEvents CadGearDrop(ICadGearSketch* Sketch);

  TSpecialForceType fSFrcType = sfrcNone;
  TBasicElement* fSFrcData = nullptr;
  // A nested force law record of a kind that keeps none: read, then
  // discarded.
  std::unique_ptr<TScalarForce> fDiscardedForce;
};

}  // namespace zq::model
