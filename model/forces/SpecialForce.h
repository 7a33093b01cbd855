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

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/AVector.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/SymbolicPosition.h"
#include "model/forces/ScalarForce.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"

namespace zq::curves {
class TCustomContinuum;
}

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

// The base of the kind data of a special force: the owning element and the
// markers of the axle sections a data object may be handed.
class TSFrcData : public TBasicElement {
  ZQ_RW_CLASS(TSFrcData, TBasicElement)
 public:
  explicit TSFrcData(TObject* Owner);

  TBiLinkElement* Parent() const { return fParent; }
  virtual void SetParent(TBiLinkElement* Value) { fParent = Value; }
  void GetSimulationRefreshList(TStringList&) override {}

 protected:
  // The value of a text with the owner model's identifiers (0 when it does
  // not evaluate).
  double Evaluate(const std::string& Text) const;

  TBiLinkElement* fParent = nullptr;
};

// Gear pair data: the gear axes in the two bodies' axes ("e1x" ... "e2z"),
// the texts of the gear ratio r1/r2, backlash, contact stiffness and
// damping, pressure and friction angles, the numbers of the gear components
// ("ic_index1", "ic_index2") and internal gearing ("gearing=internal").
// The texts are written on one line in a fixed order. Other keys are
// refused. The pitch radii follow from the placement of the two centres
// (the parent's attachment points) and axes.
class TGearingFRC : public TSFrcData {
  ZQ_RW_CLASS(TGearingFRC, TSFrcData)
 public:
  explicit TGearingFRC(TObject* Owner);
  ~TGearingFRC() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // nGearRatio := the value of GearRatio.
  void RefreshNumeric() override;
  // The radii are computed; internal spur gears of ratio 1 are never
  // complete; else both axes, the ratio and both radii must be non-zero.
  bool Complete() override;
  // Text 237 for a zero axis, 238 for an empty or zero gear ratio.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // The pitch radii from the centres and axes in global axes; for parallel
  // axes the ratio r2/r1 is 1/|GearRatio|, for crossing axes (bevel gears)
  // it follows from the geometry. Without both bodies the radii are 0.
  void ComputeRadii();
  // The constraint set-up: radii, the contact directions ro1c, ro2c in the
  // bodies' axes, Plane, Normal, Ac20. Always true.
  bool InitGeometry();
  // The centre of gear Index in global axes (0 for another index).
  numerics::TVector3 GetCHcenter(int Index) const;
  // The arrow of gear Index's axis, or null without a parent or body
  // Index (or with the External body); owned by the data.
  virtual graphics::TAVector* GetAnimatedNormal(int Index);

  double PointsDistance = 0;
  int32_t Z1 = 0, Z2 = 0;
  double nGearRatio = 0;
  OneBased<double, 2> Radii{0, 0};
  OneBased<int32_t, 2> ZGear{0, 0};
  OneBased<numerics::TVector3, 2> Vectors{numerics::TVector3(1, 0, 0), numerics::TVector3(1, 0, 0)};
  std::string GearRatio = "1";
  std::string Clearance = "0";
  std::string cStiffness = "1.0e6";
  std::string cDamping = "1.0e4";
  bool ExternalGearing = true;
  bool ConeGearing = false;
  std::unique_ptr<graphics::TAVector> NormalImage;
  std::string FrictionAngle = "3";
  std::string GearAngle = "22.767";
  OneBased<int32_t, 2> GearComponentIndex{0, 0};

  // Filled by InitGeometry.
  double alpha10 = 0, alpha20 = 0;
  numerics::TMatrix3 Ac20 = numerics::TMatrix3(1.0);
  bool Plane = false;
  numerics::TVector3 Normal{0.0};
  numerics::TVector3 ro1c{0.0}, ro2c{0.0};
  // Kept for the gear laws.
  double alpha10h = 0, alpha20h = 0;
  numerics::TMatrix3 Ac10 = numerics::TMatrix3(1.0);
  numerics::TVector3 ro1ch{0.0}, ro2ch{0.0};

  // Gear component drop (GearDrop.cpp). The data is that of the first
  // special force of a gear component (its owner model, with one or two
  // gear bodies, a rotational joint per gear and the gear identifiers).
  // ComputeFromDrop places the gear bodies on the two dropped points (a
  // missing Point1: the first gear stays where body 1 is), measures the
  // distance of the centres across the first axis (PointsDistance) and turns
  // the gears so that their teeth mesh.
  void ComputeFromDrop(TZQ3DPoint* Point1, TZQ3DPoint* Point2);
  // After the component's identifiers got new names: tooth numbers, radii,
  // widths and cone proportions fitted to the measured distance are written
  // into the identifiers (found by their former names; values the user has
  // changed stay where the step keeps them), and the gear bodies get the
  // mass and inertia of steel rings.
  void CorrectFromDrop();
  int32_t ObjectDragType = 0;

 private:
  // The expression texts with their keys, in the order they are written.
  std::array<std::pair<const char*, std::string*>, 6> GearTexts();
};

// Chain drive data: the gear pair's, with the gear ratio and clearance texts
// taken as the two sprocket radii, and whether the chain is drawn
// ("visible=false" written only when it is not). Refreshing also sets the
// two strand directions.
class TChainGearFrc : public TGearingFRC {
  ZQ_RW_CLASS(TChainGearFrc, TGearingFRC)
 public:
  explicit TChainGearFrc(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void RefreshNumeric() override;
  bool Unilateral() const { return ExternalGearing; }

  numerics::TVector3 LocalEX{0.0}, LocalEY{0.0}, LocalEZ{0.0};
  double r12 = 0;
  double Alpha = 0;
  numerics::TVector3 eF1{0.0}, eF2{0.0};
  bool Visible = true;
};

// Rack and pinion data: the pinion axis in body 1's axes and the rack
// direction in body 2's axes ("e1x" ... "e2z"), and the texts of the pinion
// radius, backlash, contact stiffness and damping, pressure, friction and
// sector angles. Other keys are refused.
class TRackPinionForce : public TSFrcData {
  ZQ_RW_CLASS(TRackPinionForce, TSFrcData)
 public:
  explicit TRackPinionForce(TObject* Owner);
  ~TRackPinionForce() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  // The value of PinionRadius.
  double nRadius() const { return Evaluate(PinionRadius); }
  // The arrow of the pinion axis (1, red) or the rack direction (2, navy).
  graphics::TAVector* GetAnimatedNormal(int Index);

  std::string PinionRadius = "0.1";
  OneBased<numerics::TVector3, 2> Vectors{numerics::TVector3(1, 0, 0), numerics::TVector3(1, 0, 0)};
  std::string Clearance = "0";
  std::string cStiffness = "1.0e6";
  std::string cDamping = "1.0e4";
  std::string FrictionAngle = "3";
  std::string GearAngle = "22.767";
  std::string SectorAngle1 = "0", SectorAngle2 = "0";
  std::unique_ptr<graphics::TAVector> NormalImage;

 private:
  // The expression texts with their keys, in the order they are written.
  std::array<std::pair<const char*, std::string*>, 8> RackTexts();
};

// What the cam data asks of the graphics unit about a body's picture, which
// it fills: the elements of graphic object GOIndex of a model that can give
// a plane profile (in list order; none when the object does not exist), the
// object's placement (false when it does not exist) and the profile plane of
// such an element within its object.
struct TCamPictureServices {
  std::vector<TBasicElement*> (*ProfileElements)(TZQCustomObject* Model, int32_t GOIndex) = nullptr;
  bool (*PicturePlacement)(TZQCustomObject* Model, int32_t GOIndex, numerics::TVector3& Position,
                           numerics::TMatrix3& Orientation) = nullptr;
  void (*ProfilePlane)(const TBasicElement* Element, numerics::TVector3& Position,
                       numerics::TMatrix3& Orientation) = nullptr;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ProfileElements", ProfileElements);
    Visit("PicturePlacement", PicturePlacement);
    Visit("ProfilePlane", ProfilePlane);
  }
};
extern TCamPictureServices CamPictureServices;

enum TPistonType : int32_t { pistonRoller = 0, pistonPoint = 1, pistonPlane = 2 };

// Cam data: the cam profile on body 1 (an element of body 1's picture, or a
// curve of its own in the cam plane), the cam plane's normal on body 1 and
// its turn about that normal, the follower on body 2 (roller, point or
// plane with its normal, sliding or rolling) and the contact law's texts.
//
// The profile element is kept by reference only while it is among the
// profile elements of body 1's picture; a copy takes the element's number
// among them and finds the element of that number in its own body's
// picture, so a cam pasted into another model never refers to the source
// model's picture.
class TCamForce : public TSFrcData {
  ZQ_RW_CLASS(TCamForce, TSFrcData)
 public:
  explicit TCamForce(TObject* Owner);
  ~TCamForce() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // Text 240 for a zero normal in use, 211 for a missing or improper profile.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TPistonType PistonType() const { return fPistonType; }
  void SetPistonType(TPistonType Value) { fPistonType = Value; }
  const std::string& Radius() const { return fRadius; }
  // Stores the text; nRadius := its value.
  void SetRadius(const std::string& Value);
  double CamAngle() const { return fCamAngle; }
  // Stores the angle (degrees) and rebuilds A01Cam from Normal[1].
  void SetCamAngle(double Value);
  // The number of the profile element among the profile elements of body
  // 1's picture (from 0); -1, with the reference cleared, when there is none
  // or it is not among them. A number set while the picture had no such
  // element finds its element once the picture has it.
  int32_t ProfileIndex();
  // -1 clears the reference; else the element of that number, none while
  // there is no such element.
  void SetProfileIndex(int32_t Value);
  // The origin and rotation of the profile plane in body 1's axes, or in
  // global axes with RelativeSC0.
  void ProfilePosition(numerics::TVector3& Point, numerics::TMatrix3& A, bool RelativeSC0);
  // The arrow of the cam normal (1, red) or the follower plane's normal (2,
  // blue); null without a parent or body Index, or for the External body.
  graphics::TAVector* GetAnimatedNormal(int Index);

  std::unique_ptr<graphics::TAVector> NormalImage;
  numerics::TMatrix3 A01Cam = numerics::TMatrix3(1.0);
  double nRadius = 0;
  std::string f = "0.25";
  std::string F0 = "0.3";
  std::string cStiffness = "1.0e6";
  std::string cDamping = "1.0e4";
  bool Unilateral = true;
  OneBased<numerics::TVector3, 2> Normal{numerics::TVector3(1, 0, 0), numerics::TVector3(0, 0, 1)};
  std::unique_ptr<curves::TCustomContinuum> CamProfile;
  bool CamProfileFromBodyGo = true;
  TBasicElement* CamProfileRef = nullptr;  // not owned
  bool RollingType = false;

 private:
  // The profile elements of body 1's picture.
  std::vector<TBasicElement*> ProfileElements() const;

  // The number of a profile element not found yet (-1 none): it is looked
  // up again until body 1's picture has the element.
  int32_t fPendingProfileIndex = -1;
  TPistonType fPistonType = pistonPlane;
  std::string fRadius = "0.05";
  double fCamAngle = 0;
};

// Combined friction data: an axial force law of its own along the element
// axis (Normal[1]) with dry friction across it, optionally through a
// massless fictitious body and within a clearance box, the friction axis
// Normal[2] in use when Flat. Keys are offered to the force law's data first.
// The nested "scalarforce" record of the element is read into the own law.
class TComboFriction : public TSFrcData {
  ZQ_RW_CLASS(TComboFriction, TSFrcData)
 public:
  explicit TComboFriction(TObject* Owner);
  ~TComboFriction() override;

  // A nested force law record is read into the own law.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void RefreshNumeric() override;
  // At a nested tag the own law reads on.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  // Text 240 for a zero direction in use, 209 for directions that are not
  // perpendicular (both then stored as unit vectors), the law's checks or
  // 253 without a law.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // The law's entries under ParentName + ".force" (a force list adds its
  // members).
  void AddScalarFrc(const std::string& ParentName, TStringList& List);

  const std::string& LMax() const { return fLMax; }
  // Stores the text; nLMax := its value.
  void SetLMax(const std::string& Value);
  bool CanClearance() const { return Flat && FictitiousBody; }
  // The element's length along its axis between the attachment points, in
  // body 1's axes; -1 without both bodies, or for the External body without
  // automatic detection.
  double CurrentLength() const;
  // The arrow of the element axis (1, red) or the friction axis (2, blue).
  graphics::TAVector* GetAnimatedNormal(int Index);

  OneBased<numerics::TVector3, 2> Normal{numerics::TVector3(0, 0, 1), numerics::TVector3(0, 1, 0)};
  std::string f = "0.25";
  std::string F0 = "0.3";
  std::string cStiffness = "1.0e6";
  std::string cDamping = "1.0e4";
  bool Unilateral = false;
  bool FictitiousBody = false;
  std::unique_ptr<graphics::TAVector> NormalImage;
  TScalarForce* ScalarForce = nullptr;  // owned
  bool Flat = false;
  bool ClearancePresented = false;
  std::string ClearanceXMin = "-1", ClearanceXMax = "1";
  std::string ClearanceYMin = "-1", ClearanceYMax = "1";
  bool ClearanceForFictBody = false;
  bool ContactPointSecondBody = true;
  std::string ClearanceStiff = "1.0e6", ClearanceDiss = "1.0e4";
  double nLMax = 1;
  bool FirstBodySC = true;

 private:
  // The expression texts with their keys.
  std::array<std::pair<const char*, std::string*>, 10> FrictionTexts();
  // The way from point 1 to point 2 in body 1's axes (both bodies set):
  // Point2 - p1 when point 2 is given in body 1's axes (automatic detection
  // or the External body), else from the bodies' placements.
  numerics::TVector3 PointOneToTwo(const numerics::TVector3& Point2) const;
  std::string fLMax = "1";
};

enum TBushingType : int32_t { btLinear = 0, btPoints = 1, btGeneral = 2 };

// Bushing data: a six-component elastic-dissipative link between frame 1 on
// body 1 and frame 2 on body 2 (x, y, z, ax, ay, az in this order), linear
// (stiffness and damping per direction), by points (a stiffness curve per
// direction) or general (a force law per direction), with preloads and
// offsets for the first two forms. The expressions of the linear and points
// forms are also seen as one numbered list (DataCount, GetData, SetData).
// Nested "scalarforce" records fill GeneralForces in order through
// ForceIndex; PosIndex chooses the frame that position keys go to. Both
// start again when the element reads its kind key.
class TBushingForce : public TSFrcData {
  ZQ_RW_CLASS(TBushingForce, TSFrcData)
 public:
  static constexpr int GeneralForceCount = 6;
  explicit TBushingForce(TObject* Owner);
  ~TBushingForce() override;

  // Frame 1 evaluated; frame 2 put onto frame 1 with automatic detection, or
  // onto the external connection point of a link to the External body.
  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TBushingType BushingType() const { return fBushingType; }
  // The parameters, curves and laws of every form stay as they are.
  void SetBushingType(TBushingType Value) { fBushingType = Value; }
  // 24 (linear), 18 (points) or 1 (general, which has no numbered items).
  int32_t DataCount() const;
  // A number outside the list leaves Result as it is, or does nothing.
  void GetDataName(int32_t n, std::string& Result) const;
  void GetData(int32_t n, std::string& Result) const;
  void SetData(int32_t n, const std::string& Value);
  // Starts a record again: position keys to frame 1, laws from the first.
  void ResetReading() {
    PosIndex = 1;
    ForceIndex = 0;
  }

  int32_t PosIndex = 1;
  int32_t ForceIndex = 0;
  bool OldStyle = false;
  OneBased<std::unique_ptr<TSymbolicPosition>, 2> sPosition;
  std::array<std::string, 12> BushingParameters;
  std::array<std::unique_ptr<curves::TCustomContinuum>, 6> StiffnessCurves;
  std::array<int32_t, 6> Blocked{1, 1, 1, 1, 1, 1};
  OneBased<std::string, 3> Offset, OffsetA, F0, M0;
  std::array<TScalarForce*, GeneralForceCount> GeneralForces{};  // owned, 0-based

 private:
  // The text of numbered item n, or null.
  std::string* DataField(int32_t n);
  const std::string* DataField(int32_t n) const { return const_cast<TBushingForce*>(this)->DataField(n); }

  TBushingType fBushingType = btLinear;
};

enum TMagLevForceType : int32_t { mlftSuspensionMagnet = 0, mlftGuidingMagnet = 1 };

// Magnetic levitation data: one suspension or guiding magnet acting along
// an axis on body 1 at the element's point 1, the identifiers that stand for
// its force and torque components, and the variable that gives the
// acceleration used by its control. No kind of special force creates it
// yet; it is the data object such a kind would hold.
class TMagLevForce : public TSFrcData {
  ZQ_RW_CLASS(TMagLevForce, TSFrcData)
 public:
  explicit TMagLevForce(TObject* Owner);
  ~TMagLevForce() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // Text 2045 for a variable that does not exist (then forgotten), 2040
  // for a zero axis, 2041 for each force text naming no identifier.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TMagLevForceType MagLevForceType() const { return fMagLevForceType; }
  void SetMagLevForceType(TMagLevForceType Value) { fMagLevForceType = Value; }
  // The owner model's variable of full name AccVar, or null.
  TBasicElement* AccVarPtr() const;
  // AccVar := the variable's full name in the owner model (empty for null).
  void SetAccVarPtr(TBasicElement* Value);
  // Some force text is not blank.
  bool ForceIdentPresented() const;
  // The force arrow at point 1 along half the turned axis, or null without
  // a parent or body 1.
  graphics::TAVector* ForceVector();

  std::unique_ptr<graphics::TAVector> ForceImage;
  numerics::TVector3 Axis{0, 0, 1};
  // [1][1..3]: the force components x, y, z; [2][1..3]: the torque's.
  OneBased<OneBased<std::string, 3>, 2> Force;
  std::string AccVar;

 private:
  TMagLevForceType fMagLevForceType = mlftSuspensionMagnet;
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
