#pragma once
// The scalar force holder: a force (or torque) of one scalar coordinate x of
// an element, its rate v and the time t. Bipolar forces, scalar torques,
// force-driven transformations, combined friction and bushings hold their
// law through a TScalarForce, which keeps the kind of the law and exactly one
// law object of that kind.
//
// Record: "with scalarforce; name=\"...\"; type=<keyword>;" followed by the
// law's lines. The law object is created when "type" is read, so the law's
// keys must follow "type"; keys before it are refused. A force-list law
// ("frclist") writes its members as nested "with scalarforce" records between
// "  with frclist;" and "  with listend;".
//
// Changing the kind frees the old law and creates a law of the new kind with
// its defaults; changing to the force list keeps the old law as the list's
// first member "sbFrc1".

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/elements/BasicElement.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/LibraryForce.h"
#include "model/forces/PointLaws.h"
#include "numerics/OOList.h"
#include "platform/rtl/Set.h"

namespace zq::model {

// The kinds of scalar force laws; the ordinals are exchanged with the
// simulation-time laws, the editor forms and the owner elements.
enum TScalarForceType : uint8_t {
  sftNone = 0,
  sftLinear = 1,
  sftFriction = 2,
  sftEFriction = 3,
  sftFriction2 = 4,
  sftEPlast = 5,
  sftEPlastNonL = 6,
  sftPoints = 7,
  sftPointsS = 8,
  sftExpression = 9,
  sftExternal = 10,
  sftLineList = 11,
  sftHyster = 12,
  sftFancher = 13,
  sftImpact = 14,
  sftRetchet = 15,
  sftLibrary = 16,
  sftForceList = 17
};
constexpr int ScalarForceTypeCount = 18;
using TScalarForceTypeSet = TSet<TScalarForceType>;

class TScalarForce : public TBasicElement {
  ZQ_RW_CLASS(TScalarForce, TBasicElement)
 public:
  explicit TScalarForce(TObject* Owner);
  ~TScalarForce() override;

  TScalarForceType ForceType() const { return fForceType; }
  // Setting the kind it already has keeps the law; see the unit comment.
  void SetForceType(TScalarForceType Value);
  // The keyword of the current kind.
  std::string StrForceType() const { return TypeForSave(fForceType); }
  // The kind whose keyword equals Value exactly (case-sensitive); sftNone
  // for any other text.
  void SetStrForceType(const std::string& Value);
  // The law object (null for sftNone); owned by the holder.
  TBasicElement* Force() const { return fForce; }

  // The keyword of a kind; "none" for sftNone and for values out of range.
  static std::string TypeForSave(int Kind);
  // The law class of a kind; null for sftNone and for values out of range.
  static const base::TReadWriteElementClass* GetBFrcRefTypeByIndex(int Kind);

  // A nested "frclist" record is read into the law the holder already has.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // Only the law is visited.
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  // Only the law's checks, with the holding element's name and object.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // The nested record goes to AddClassVariable, never to the base.
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;

 private:
  TScalarForceType fForceType = sftNone;
  TBasicElement* fForce = nullptr;
};

class TBFrcSingle;

// The force-list law: several scalar forces whose results the simulation
// adds.
class TBFrcList : public TBasicElement {
  ZQ_RW_CLASS(TBFrcList, TBasicElement)
 public:
  explicit TBFrcList(TObject* Owner);
  ~TBFrcList() override;

  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // Ends the list at its "listend" header (result -1, the header consumed).
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  void Save(TStringList& Lines) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  // Appends "ParentName.member" for each member, with the member's law
  // object (null for a member of kind none).
  void AddScalarFrc(const std::string& ParentName, TStringList& List);
  // A law that is a member of a list stays in it.
  void RemoveScalarFrc(TBasicElement* Law);

  numerics::TOOListOf<TBFrcSingle> DataList;
};

// One member of a force list; saved as a complete "with scalarforce" record.
class TBFrcSingle : public TBasicElement {
  ZQ_RW_CLASS(TBFrcSingle, TBasicElement)
 public:
  explicit TBFrcSingle(TObject* Owner);
  ~TBFrcSingle() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // A member that is itself a force list reads its nested list as its
  // holder does.
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void Save(TStringList& Lines) override;
  void SetName(const std::string& Value) override;
  std::string GetName() const override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  TScalarForce* SingleForce = nullptr;  // owned
  int32_t LevelType = 0;
};

}  // namespace zq::model
