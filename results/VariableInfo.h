#pragma once
// The plotted-variable descriptor: which quantity of the model a variable
// stands for, how it is written as a "with grvar;" record, its value during
// a run and its stored history in the result files of a variable file.
//
// Concrete quantities are classes derived from TVariableInfoOO; they are
// created by the type word of the record through the class registry below
// (names compared without case, and a table by kind code 0..65 in which a
// code without a class of its own stands for TVariableInfo).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "numerics/OOList.h"
#include "sim/core/model/InitialConstraints.h"

namespace zq::results {

using Coordin = std::array<double, 3>;
using TMatrix3 = std::array<std::array<double, 3>, 3>;
using TSingleArray = std::vector<float>;

enum TDropTarget { dtANIMATION_WINDOW, dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtVANALYSIS_WINDOW, dtEXPRESSION_VAR };
using TAvailDropTarget = uint8_t;  // a set of TDropTarget in one byte: bit (1 << target)
constexpr TAvailDropTarget DropSet(std::initializer_list<TDropTarget> Targets) {
  TAvailDropTarget s = 0;
  for (TDropTarget t : Targets) s |= 1u << t;
  return s;
}

// The vector kinds of plotted variables.
enum TVectorType {
  vtNoType = 0,
  vtPoint = 1,
  vtVelocity = 2,
  vtAcceleration = 3,
  vtRotation = 4,
  vtAngularVelocity = 5,
  vtAngularAcceleration = 6,
  vtForce = 7,
  vtMoment = 8,
  vtVectorSet = 9,
  vtRadiusVector = 10,
  vtUserType = 11,
  vtPaintSolution = 12,
  vtVectorList = 13,
};

// What a compatibility check decided.
enum TVarWhatDo { vwdNothing = 0, vwdRemove = 1, vwdIgnore = 2, vwdCancel = 3, vwdIncompatible = 4 };

// Kind codes that are not classes of their own.
constexpr int FixedValueKind = 13;
constexpr int BallastStatisticKind = 1000;
constexpr int BoundProviderKind = 1001;

class TVariableInfoList;

class TVariableInfo : public sim::TVariableDescriptor {
  ZQ_RW_CLASS(TVariableInfo, sim::TVariableDescriptor)
 public:
  static bool IsVariableOnRead() { return true; }
  explicit TVariableInfo(TObject* Owner);
  ~TVariableInfo() override;

  // ---- copying
  // Copies Source (nothing for nil). Index -1 copies the file list whole;
  // an index >= 0 takes that file (and its additional name before the
  // comment).
  virtual void Assign(const TVariableInfo* Source, int Index);
  void PublicAssign(const TVariableInfo* Source) { Assign(Source, -1); }
  std::unique_ptr<sim::TVariableDescriptor> MakeCopy(int Index) const override;
  std::unique_ptr<TVariableInfo> MakeInfoCopy(int Index) const;
  // Replaces Variable by an object of Class assigned from it (nothing when
  // it already is of that class).
  static void ChangeClassType(std::unique_ptr<TVariableInfo>& Variable, const base::TReadWriteElementClass* Class);

  // ---- the record
  // The type word the class is registered under; empty: not registered.
  virtual std::string GetTypeName() const { return {}; }
  // Reads one record into Variable, which may be replaced by an object of
  // the class its type word names (a replacement is made with new; Original,
  // the object the caller owns, is never freed here, a replaced one that
  // Read made itself is). Returns the number of the section header that
  // ended the record, 0 when the text ended; the header is left unread.
  static int Read(TVariableInfo*& Variable, const TVariableInfo* Original, std::string& S, base::TReadUtil& Reader,
                  int ISubs);
  int ReadClassParametersEx(base::TReadWriteElement*& Element, base::TReadUtil& Reader, std::string& S) override;
  // One key of the record; false with Err 7 for a key no class takes.
  virtual bool ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err);
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    return ReadParameter_(Key, Value, Err);
  }
  // The record (SaveKeys), then its sub-variables after "with subvectors;",
  // one level deeper, so that a record reads back whole.
  void Save(TStringList& Lines) final;
  // The record's own lines; classes of the kinds add theirs after these.
  virtual void SaveKeys(TStringList& Lines);
  std::string GetIndent() const { return std::string(size_t(2 * SpaceCount), ' '); }
  std::string GetBodyRefText() const;
  virtual std::string GetComponentText() const;
  virtual std::string GetComponentSuffix(int Component) const;
  virtual std::string GetComponentComment(int Component) const;

  // ---- comparison
  // Takes Other's value provider, then compares the fields that identify
  // the variable.
  virtual bool EqualTo(TVariableInfo& Other);

  // ---- values
  // The current value (both outputs zero): 0 when ignored, else the value
  // provider's (stored as the run-wide GlobalParameterValue), scaled to the
  // shown unit.
  virtual double GetVarValue(Coordin& Vector, Coordin& Point);
  virtual void GetVectValue(Coordin& Vector, Coordin& Point);
  double CurrentValue() const override;
  virtual int GetPointCount() const { return fOnGetPointCount ? fOnGetPointCount() : 1; }
  // Two output flags of the graph windows; nothing here.
  virtual void GetOutputFormat(bool& Parameter1, bool& Parameter2) {}
  // The stored history of the variable from the result files of its
  // variable file; both arrays empty when it cannot be read.
  virtual void ReadDataFromFile(TSingleArray& Abscissae, TSingleArray& Values);
  // The velocity of the run that wrote the result files (".tgr"), else 1.
  double GetVelocity() const;
  int UnitSystem() const { return fOnGetUnitSystem ? fOnGetUnitSystem() : -1; }
  double NominalToUserFactor() const;
  std::string ShortUnitCaption() const;
  void UpdateCaptionByUnitSystem(std::string& Caption, int aUnitSystem) const;
  // 0 time, 1 distance, -1 anything else.
  int AbscissaType() const;

  // A curve-valued variable's abscissae and values now, scaled by units;
  // nothing here.
  virtual void GetXArrayYArray(TSingleArray& XArray, TSingleArray& YArray) {}
  virtual void ScaleXYArraysByUnits(TSingleArray& XArray, TSingleArray& YArray) {}
  virtual int GetPlotVarCount() const { return 0; }
  virtual bool GetAutoUpdateArray() const { return false; }
  virtual void SetAutoUpdateArray(bool Value) {}

  // ---- names, kinds and targets
  virtual bool GetIs2DPlot() const { return false; }
  virtual TVectorType GetVectorType() const { return vtNoType; }
  virtual bool GetIsAcceleration() const { return false; }
  // A distance along a track (the finish conditions' distance kind).
  virtual bool IsDistance() const { return false; }
  virtual int GetElementType() const { return 0; }
  virtual void InitTargets();
  TAvailDropTarget AvailDropTargets();
  virtual std::string GetFullName() const;
  virtual void SetElementName(const std::string& Name) { fElementName = Name; }
  const std::string& ElementName() const { return fElementName; }
  std::string v_FileName() const { return v_Files.empty() ? std::string() : v_Files.front(); }
  void SetFileName(const std::string& Name) { v_Files.assign(1, Name); }
  void SetA01(const TMatrix3& M);
  const TMatrix3* A01() const { return fA01.get(); }
  // Message 0 sets the name, message 1 the comment.
  void Dispatch(int Message, const std::string& Text);

  // ---- checks against the open model
  // True: compatible. The base class is always compatible.
  virtual bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible);
  // No reference body, or one of a simulation subsystem that has that many
  // bodies.
  bool CheckRefBody() const;
  TVarWhatDo CompatibleWithCurrentObject(bool IgnoreNonCompatible);
  // The element named ElementName looked up by kind (FindElementIndexByName):
  // found, it gives v_nr and v_isubs. Not found: vwdIgnore when ignoring or
  // unattended, else the correction dialog decides (message 23); a name
  // chosen there is looked up again; vwdIgnore marks the variable ignored.
  // While the answer is vwdNothing the reference body and the second body
  // follow.
  TVarWhatDo CheckElementByName(int ElementKind, bool IgnoreNonCompatible);
  // The same for a body name (kind 1); an empty name is vwdNothing.
  TVarWhatDo CheckBodyByName(std::string& Name, int32_t& Index, int32_t& ISubs, bool IgnoreNonCompatible);
  // ---- names from indices and back
  // Reference-body name from v_bdref (empty for 0), then
  // InitElementNameByIndex.
  virtual void SetNames();
  // BodyRefName, Body2Name and the element name (kind GetElementType) from
  // their indices; empty where an index names nothing.
  void InitElementNameByIndex();
  // With a model open: v_nr and v_isubs of the element ElementName names.
  void SetElementIndexByName();
  // The standard name and comment of the kind for the given element names;
  // empty here.
  virtual std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const { return {}; }
  virtual std::string GetStandardComment(int Kind, const std::string& ElementNames) const { return {}; }
  void SetStandardIdentifier() { v_ident = GetStandardIdentifier(v_type, std::string()); }
  void SetStandardComment() { v_comment = GetStandardComment(v_type, std::string()); }
  void SetStandardIdentifierAndComment() {
    SetStandardIdentifier();
    SetStandardComment();
  }
  std::string SetAndGetName(const std::string& ElementNames) {
    v_ident = GetStandardIdentifier(v_type, ElementNames);
    return v_ident;
  }
  std::string SetAndGetComment(const std::string& ElementNames) {
    v_comment = GetStandardComment(v_type, ElementNames);
    return v_comment;
  }

  void CorrectSubs(int ISubsNew) override;

  // ---- fields
  bool fDelayedCalculation = false;
  std::function<double()> fOnGetRealValue;
  std::function<int()> fOnGetUnitSystem;
  // The number of points (1 while unset). Left empty on purpose: no
  // descriptor of the program has a provider of its own.
  std::function<int()> fOnGetPointCount;
  TAvailDropTarget fTargets = 0;
  double fStoredValue = 0;
  std::string Body2Name;
  std::string BodyRefName;
  bool Ignored = false;
  double v_v0 = 1.0;
  int32_t v_index = 1;
  int32_t v_body2 = 0;
  int32_t v_bdref = 0;
  int32_t v_component = 0;
  Coordin v_ro{0, 0, 0};
  Coordin v_ro2{0, 0, 0};
  int32_t v_loctype_adv = 0;
  double v_value = 0;
  double v_hvalue = 0;
  double v_xoffset = 0;
  Coordin vv_value{0, 0, 0};
  int32_t v_restype = 0;
  int32_t vf_ivar = 0;
  int32_t vf_iabscis = 0;
  int32_t vf_groupindex = 0;
  bool v_group = false;
  bool v_FileMode = false;
  std::vector<std::string> v_Files{std::string()};
  std::vector<std::string> v_AddNames;
  std::vector<int> v_Order;
  int32_t v_FileIndex = -1;
  int32_t v_FileVarTotal = -1;
  int32_t v_FileAbscissaIndex = 0;
  std::string v_AbscissaName = "t";
  bool v_UseFilter = false;
  float v_Filter_Min = 0;
  float v_Filter_Max = 1.0f;
  bool v_checked = false;
  bool DoVariableInitialization = true;
  std::unique_ptr<TVariableInfoList> SubVarInfoList;
  int32_t Dimension = -1;
  int32_t UnitsInSi = -1;
  int32_t UnitsInImp = -1;
  std::string HintComment;
  bool DefaultHistogramMode = false;

 protected:
  // Every statement of the record as Read met it (kept-record classes keep
  // the ones they cannot write themselves).
  virtual void NoteStatement(const std::string& Key, const std::string& Value) {}
  std::string fElementName;
  std::unique_ptr<TMatrix3> fA01;
};

// A descriptor of a registered kind: its v_type is the code its class is
// registered under; Assign keeps it.
class TVariableInfoOO : public TVariableInfo {
  ZQ_RW_CLASS(TVariableInfoOO, TVariableInfo)
 public:
  explicit TVariableInfoOO(TObject* Owner);
  void Assign(const TVariableInfo* Source, int Index) override;
  int GetOwnTypeCode() const;

 protected:
  // Classes of the kinds pass their own class: v_type := its code.
  TVariableInfoOO(TObject* Owner, const base::TReadWriteElementClass* OwnClass);
};

// A registered kind whose own class is not built yet: it keeps the record's
// statements it does not write itself and writes them back as read.
class TKeptVarInfo : public TVariableInfoOO {
  ZQ_RW_CLASS(TKeptVarInfo, TVariableInfoOO)
 public:
  explicit TKeptVarInfo(TObject* Owner) : TVariableInfoOO(Owner) {}
  std::string GetTypeName() const override { return fTypeName; }
  bool ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void SaveKeys(TStringList& Lines) override;
  void Assign(const TVariableInfo* Source, int Index) override;

  std::string fTypeName;
  std::vector<std::pair<std::string, std::string>> fKept;  // key, value as read

 protected:
  void NoteStatement(const std::string& Key, const std::string& Value) override;
};

// An owning list of descriptors.
class TVariableInfoList {
 public:
  int Count() const { return int(fItems.size()); }
  TVariableInfo* GetItem(int Index) const { return fItems[size_t(Index)].get(); }
  void SetItem(int Index, std::unique_ptr<TVariableInfo> Item) { fItems[size_t(Index)] = std::move(Item); }
  void Add(std::unique_ptr<TVariableInfo> Item) { fItems.push_back(std::move(Item)); }
  void Delete(int Index) { fItems.erase(fItems.begin() + Index); }
  void Clear() { fItems.clear(); }
  void Assign(const TVariableInfoList& Source);
  bool EqualTo(const TVariableInfoList& Other) const;

 private:
  std::vector<std::unique_ptr<TVariableInfo>> fItems;
};

// An owning list of operations with a name and a comment (the operations of
// computed variables implement it).
class TBasicOprList : public numerics::TOOList {
 public:
  std::string lName;
  std::string lComment;
  virtual void OprListSave(TStringList& Lines, int Level) = 0;
  // The number of the section header that ended the list.
  virtual int OprListRead(base::TReadUtil& Reader, int ISubs) = 0;
  virtual std::unique_ptr<TBasicOprList> Copy(int RowCount) = 0;
};

// ---- the class registry
constexpr int VarInfoTableSize = 66;
// Registers Class under its type word (nothing for an empty word) and, for
// a code 0..64, in the table. Factory makes an object of the class.
void RegisterVarInfoClass(const base::TReadWriteElementClass* Class, int Code, const std::string& TypeName);
// The class under a type word (any case), or nullptr.
const base::TReadWriteElementClass* FindVarInfoClass(const std::string& TypeName, std::string* RegisteredName = nullptr,
                                                     int* Code = nullptr);
const base::TReadWriteElementClass* GetVarInfoRefs(int Code);
void SetVarInfoRefs(int Code, const base::TReadWriteElementClass* Class);
// The start-up of the descriptors: the coordinate class, the kept-record
// classes of the other type words, the empty table entries, and the class
// the initial constraints read their records into.
void InitVariableInfoUnit();
void FreeVariableInfoUnit();

// The answer of the variable correction dialog: what to do and the element
// chosen.
struct TVarCorrectAnswer {
  TVarWhatDo WhatDo = vwdIgnore;
  std::string ElementName;
};
// The variable correction dialog as a request: element kind and the text of
// the question. Empty: no dialog (the answer is vwdIgnore).
using TVarCorrectRequest = std::function<TVarCorrectAnswer(int ElementKind, const std::string& Text)>;
TVarCorrectRequest SetVarCorrectRequest(TVarCorrectRequest Request);
// The dialog's answer; vwdIgnore without a dialog or in an unattended run.
TVarCorrectAnswer AskVarCorrection(int ElementKind, const std::string& Text);

// Finds an element of a kind by its full name; true with its index and
// subsystem. Filled by the layer that knows the open model.
using TElementByName = std::function<bool(int ElementKind, const std::string& Name, int32_t& Index, int32_t& ISubs)>;
extern TElementByName FindElementIndexByName;
// The full names of the open model's elements of a kind, in the model's
// order (empty without a model). Filled like FindElementIndexByName.
using TElementNames = std::function<std::vector<std::string>(int ElementKind)>;
extern TElementNames ModelElementNames;
// The full name (in the simulated model) of element Index (1-based) of a
// kind of subsystem ISubs's input model; empty when there is none.
std::string ElementFullNameByIndex(int ElementKind, int Index, int ISubs);

}  // namespace zq::results
