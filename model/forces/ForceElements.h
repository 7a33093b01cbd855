#pragma once
// Force and contact element definitions, as far as the element framework
// uses them: the force element classes on the two-body base, and the tag
// counter of non-regular Z-surface cells.

#include <cstdint>
#include <string>

#include "model/elements/BiLinkElement.h"
#include "model/elements/SymbolicPosition.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ContactForce.h"
#include "model/forces/LinearForce.h"
#include "model/forces/ScalarForce.h"
#include "model/forces/SpecialForce.h"

namespace zq::model {

// Each new cell of a non-regular Z-surface takes this tag and increments
// it; the element framework's start-up resets it.
extern int32_t NRZSCellTagCounter;

// A bipolar force: a force between two bodies along the line through one
// attachment point in each, whose magnitude is a scalar force law of the
// element's length, its rate and the time, held by BipolarForce.
//
// Record: "with bfrc; name=\"...\"; bd1=\"...\"; bd2=\"...\"; igrobj=n; ", the
// two-body lines, then the holder's nested "with scalarforce" record. An
// older flat record with "type"/"ftype" and the law's keys in the element's
// own record reads into the holder as well.
class TBFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TBFrc, TBiLinkElement)
 public:
  explicit TBFrc(TObject* Owner);
  ~TBFrc() override;

  // The law object of the holder; null while the kind is sftNone.
  TBasicElement* BFrcData() const { return BipolarForce->Force(); }

  void AddClassVariable(base::TReadWriteElement*& Element) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // One entry with an empty text whose object is the list of the three
  // result names; the caller owns both lists.
  TStringList* ResultVariableList() override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void RefreshFromDrop() override {}
  bool GetCanAutoDetection() const override { return true; }
  // The ordinal of the holder's kind.
  int32_t GetElementType() const override { return BipolarForce ? int32_t(BipolarForce->ForceType()) : 0; }
  void AddScalarFrc(TStringList& List) override;
  void RemoveScalarFrc(TObject* Law) override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;

  std::string DataFileName = "bfrc";
  TScalarForce* BipolarForce = nullptr;  // owned

 protected:
  // The lines a torque writes between the two-body lines and the holder.
  virtual void SavePositions(TStringList&) {}
};

// A scalar torque: the bipolar force turned into a torque about an axis
// given by position 1 in body 1 and position 2 in body 2. The key
// "position=1" or "position=2" sends the position keys that follow to that
// position.
class TSTrq : public TBFrc {
  ZQ_RW_CLASS(TSTrq, TBFrc)
 public:
  explicit TSTrq(TObject* Owner);
  ~TSTrq() override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string&, const std::string&) override { return 0; }
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  // With automatic detection and two bodies (body 2 not "External"),
  // position 2 is placed on position 1 in the input configuration.
  void Refresh() override;

  int32_t PosIndex = 0;
  OneBased<TSymbolicPosition*, 2> Position{};  // owned

 protected:
  void SavePositions(TStringList& Lines) override;
};

}  // namespace zq::model
