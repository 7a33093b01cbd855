#pragma once
// The rolling bearing: a sub-model built from a template model of the
// library (<library>/Bearing/<template folder>/input.dat). A bearing data
// object takes the template apart into its named pieces (bodies commented
// "cup", "innerrace", "retainer", "RollingBody", and the joint from the
// retainer to the rolling body), binds the bearing's data items to the
// template's identifiers, and rebuilds the model with Z rolling bodies,
// each a copy of the pattern body on a copy of the pattern joint, placed
// at the front of the body and joint lists.
//
// Its lines in the owner's "with subs" record, ahead of its model:
//   bearingtype = tapered_roller;
//   enabled_dof=1,1,1,1,1,1,;     (the six flags, a trailing comma)

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"

namespace zq::model {

class TBody;
class TJoint;
class TIdentifier;

enum TBearingType : uint8_t { btNone = 0, btTaperedRollerBearing = 1, btTaperedRollerBearingDblRow = 2 };

// The data of a bearing kind: the data items (identifier names and their
// comment texts), the six enabled degrees of freedom of the rolling
// bodies' joints, and the template's pieces.
class TBearingData : public TBasicElement {
  ZQ_RW_CLASS(TBearingData, TBasicElement)
 public:
  explicit TBearingData(TObject* Owner);
  ~TBearingData() override;

  // The model the data object edits (its owner bearing).
  TZQMBSObject* Model() const;

  // Value of data item Index (its template identifier); 0 for an index
  // without an identifier.
  virtual double GetDataValue(int32_t Index);
  // Sets the identifier's value; nothing for an index without one.
  virtual void SetDataValue(int32_t Index, double Value);
  // The number of items each class adds: 1, 4 and 6.
  virtual int32_t OwnDataCount() const { return 1; }
  // Replaces the rolling bodies and their joints by Count copies of the
  // pattern, at the front of the lists.
  virtual void SetNRollingBodies(int32_t Count);
  // The number of data items: 1, 5 and 11.
  virtual int32_t DataCount() const { return int32_t(DataNickName.Count()); }
  // Takes the model apart into its pieces and rebuilds it; false (the
  // model as it was) when a piece, the joint or an identifier is missing.
  virtual bool InitBearing();

  int32_t GetNRollingBodies() const;
  TBody* GetRollingBody(int32_t Index) const;
  bool GetEnabledDOF(int32_t Index) const { return Index >= 0 && Index < 6 && fEnabledDOF[size_t(Index)]; }
  // Stores the flag and enables or disables the mapped degree of freedom of
  // the pattern joint and of every rolling body's joint (flags 3 and 5 go
  // to degrees 5 and 3).
  void SetEnabledDOF(int32_t Index, bool Value);
  static std::string RemoveTailDigits(const std::string& aName);
  // The degree of freedom of the joints that flag Index drives.
  static int32_t MappedDOF(int32_t Index) { return Index == 3 ? 5 : Index == 5 ? 3 : Index; }
  static bool IsRollingBody(const TBody* Body);

  int32_t Z = 0;
  std::array<bool, 6> fEnabledDOF{true, true, true, true, true, true};
  TStringList DataComments;
  TStringList DataNickName;
  bool DoubleRow = false;
  int32_t NParameters = 1;
  std::string SourceObjectName;
  TBody* CupBody = nullptr;
  TBody* InnerRaceBody = nullptr;
  TBody* RetainerBody = nullptr;
  TBody* SingleRollingBody = nullptr;  // owned
  TJoint* RollingBodyJoint = nullptr;  // owned once taken out of the joint list
  std::vector<TIdentifier*> IdentList;

 protected:
  void AddItem(const char* NickName, int Comment);
  // Deletes the rolling bodies and the joints that carry them.
  void DeleteRollingBodies();
  void FreePattern();
};

class TCustomRadialAxialBearing : public TBearingData {
  ZQ_RW_CLASS(TCustomRadialAxialBearing, TBearingData)
 public:
  explicit TCustomRadialAxialBearing(TObject* Owner);
  int32_t OwnDataCount() const override { return 4; }

  double DBore = 0, DOuter = 0, DRollingBodyCenter = 0, BearingWidth = 0;
};

class TTaperedRollerBearing : public TCustomRadialAxialBearing {
  ZQ_RW_CLASS(TTaperedRollerBearing, TCustomRadialAxialBearing)
 public:
  explicit TTaperedRollerBearing(TObject* Owner);
  int32_t OwnDataCount() const override { return 6; }
  // The inherited rebuild, then roller i's second transformation (a
  // rotation by a time function) gets "i*2*pi/Z".
  void SetNRollingBodies(int32_t Count) override;

  double CupAngle = 0, RollerDMedium = 0, LRoller = 0, CupWidth = 0, ConeWidth = 0, RollerTMedium = 0;
};

class TBearing : public TMBSSubsystem {
  ZQ_RW_CLASS(TBearing, TMBSSubsystem)
 public:
  explicit TBearing(TObject* Owner = nullptr);
  ~TBearing() override;

  TBearingType BearingType() const { return fBearingType; }
  // Clears the bearing and loads the kind's template; a template that
  // cannot be taken apart leaves btNone and an empty model.
  void SetBearingType(TBearingType Value);
  TBearingData* Data() const { return BearingData.get(); }
  // The template folder of a kind's data object.
  static std::string TemplateFolder(const std::string& SourceObjectName);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;

  std::array<bool, 6> hEnabledDOF{true, true, true, true, true, true};
  TStringList BearingNameList;

 private:
  void NewDataObject();
  TBearingType fBearingType = btNone;
  std::unique_ptr<TBearingData> BearingData;
};

}  // namespace zq::model
