#pragma once
// The contact force element: a two-body element that makes its bodies touch
// (points, a sphere or a circle of body 1 against a plane, a Z-surface, a
// sphere, a curve or a cylinder of body 2, or parametric surfaces against
// each other). The contact kind is the element's ElementType; the element
// owns exactly one contact data object of that kind (none for -1, 10 and
// numbers outside the kind table). A kind change frees the old data object
// and creates a fresh one with its class's defaults; setting the kind the
// element already has keeps it. Reading, saving, copying, naming, scanning,
// verification and refreshing are passed on to the data object.
//
// Record: "  with cfrc; name=\"...\"; type=<keyword>; bd1=\"...\";
// bd2=\"...\"; reverse=true; ", the two-body lines, then the data object's
// lines (the ten contact law texts of TBasicContact first). A record read
// without "reverse=true" has its two bodies exchanged after reading. Nested
// "with parsf" records are surfaces of a parametric contact: they are handed
// to the data object.
//
// Every data class derives from TBasicContact, which holds the element
// (Parent) and the ten texts of the normal contact law and of friction.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/elements/BiLinkElement.h"

namespace zq::model {

class TContFrc;

// The contact kinds; 10, 12 and 13 have no record keyword (12 and 13 are
// only made in code).
enum TContactKind : int32_t {
  ckNone = -1,
  ckPlanePoint = 0,
  ckPlaneSphere = 1,
  ckPlaneCircle = 2,
  ckSphereSphere = 3,
  ckZPoints = 4,
  ckZSphere = 5,
  ckZCircle = 6,
  ckPointCurve = 7,
  ckCylinderCircle = 8,
  ckPointsCylinder = 9,
  ckParametric = 11,
  ckPointSphere = 12,
  ckPointCylinder = 13
};
constexpr int ContactKindCount = 14;

// The base of every contact data object: the element that holds it and the
// contact law texts. Each text is an expression over the owner model's
// identifiers, kept as text only; an empty text counts as 0.
class TBasicContact : public TBasicElement {
  ZQ_RW_CLASS(TBasicContact, TBasicElement)
 public:
  explicit TBasicContact(TObject* Owner);
  ~TBasicContact() override;

  TContFrc* Parent() const { return fParent; }
  virtual void SetParent(TContFrc* Value) { fParent = Value; }

  // The ten law keys, checked as expressions of the owner model (a failed
  // check sets Err; the text is kept). No common element keys.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The common element keys, then one line of the ten law texts.
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void GetSimulationRefreshList(TStringList&) override {}
  // Whether a nested surface handed over by the element was kept by this
  // data object (which then owns it); the element keeps the others.
  virtual bool KeepsSurface(const TBasicElement*) const { return false; }
  // After a drop of a sphere pair: the spheres from the bodies' pictures.
  virtual void TakeSpheresFromImages() {}
  // A curve of the model is going: references to it are dropped.
  virtual void CurveDeleted(const TObject*) {}

  std::string f = "0.25";          // sliding friction coefficient
  std::string F0 = "0.3";          // friction coefficient at rest
  std::string cStiff = "1E6";      // normal stiffness, N/m
  std::string cDiss = "1e4";       // normal damping, N s/m
  std::string kRoll;               // rolling resistance
  std::string kSpin;               // spin resistance
  std::string V_Stribeck;          // Stribeck velocity, m/s
  std::string FormFactor = "1";    // exponent of the Stribeck law
  std::string DissFactor;          // viscous friction factor, s/m
  std::string vStar = "0.01";      // regularisation velocity, m/s

 protected:
  // Reads an expression value into Target (the check's failure goes to Err).
  void ReadExpression(const std::string& Value, std::string& Target, int32_t& Err) const;
  // The value of an expression text over the owner model's identifiers.
  double Evaluate(const std::string& Text) const;

  TContFrc* fParent = nullptr;

 private:
  std::array<std::pair<const char*, std::string*>, 10> LawTexts();
};

// One row of the kind table: the record keyword (null: none), the data
// class's creator (null: no data object) and what reading the keyword
// resets on the new data object (null: nothing).
struct TContactKindInfo {
  const char* Keyword;
  TBasicContact* (*Create)(TObject* Owner);
  void (*ResetForRecord)(TBasicContact& Data);
};
// The row of a kind; kinds outside the table have an empty row.
const TContactKindInfo& ContactKindInfo(int32_t Kind);
// "notype" for every kind without a keyword.
std::string ContactKeyword(int32_t Kind);
// The kind of a record keyword (compared lower-cased); -1 when none.
int32_t ContactKindOfKeyword(const std::string& Word);

// Texts of the drop defaults: 3 significant digits, fixed notation up to
// three digits before the point and down to 0.00001, otherwise scientific
// with an exponent sign and at least three exponent digits ("1.78E+005").
std::string ContactDropNumber(double Value);

// The class that "with parsf" records inside a contact record read into, and
// how such a surface learns its element; both supplied by the graphics
// library (no "parsf" records are taken until then).
extern const base::TReadWriteElementClass* ContactSurfaceRecordClass;
extern void (*SetContactSurfaceParent)(TBasicElement* Surface, TContFrc* Element);

class TContFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TContFrc, TBiLinkElement)
 public:
  explicit TContFrc(TObject* Owner);
  ~TContFrc() override;

  // The data object of the kind; null for kinds without data. Owned.
  TBasicElement* CFrcData() const { return fCFrcData; }
  TBasicContact* ContactData() const;

  // Stores the kind, frees the old data object and creates the new kind's
  // (named as the element, with the element as basic owner and parent);
  // nothing when the kind is unchanged.
  void SetElementType(int32_t Value) override;

  // Nested "parsf" surfaces go to the data object; surfaces it does not
  // keep are kept (unused) by the element.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // The base read, resumed after every "with localend" at this level (it
  // ends nested surface records, not the element's record); then the
  // close-contact plane of a point-set contact;
  // then, without "reverse=true" in the record, body 1 and body 2 change
  // places (the attachment points stay).
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  // Two-body keys, "type" (keyword: kind and its reset; other words leave
  // the kind), "reverse", then the data object's keys.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  // The two-body copy (which builds the source's kind), then the data.
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // Contact law defaults from the larger body mass (a 30 Hz oscillation,
  // 0.3 of its critical damping) and spheres from the bodies' pictures.
  void RefreshFromDrop() override;
  void Refresh() override;
  void GetSimulationRefreshList(TStringList& List) override { TBiLinkElement::GetSimulationRefreshList(List); }

  bool ReverseBodySequence = false;
  // Set when the element's picture must be rebuilt by the 3D view.
  bool NeedToForcedUpdateGO = false;

 private:
  TBasicElement* fCFrcData = nullptr;
  // Nested surfaces that no data object kept.
  std::vector<std::unique_ptr<base::TReadWriteElement>> fUnkeptSurfaces;
};

}  // namespace zq::model
