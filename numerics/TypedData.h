#pragma once
// Typed data items: a named, captioned value of one of 32 data kinds with a
// read/write mode and a byte-stream form, and the catalogue that makes,
// releases, writes and reads the value of each kind.
//
// Streams are little-endian. A string is an Int32 header L + 2^31 followed
// by L UTF-16 code units (a header with the high bit clear announces that
// many 8-bit characters in the ANSI code page). Loading checks every stored
// count, length and header against the bytes that remain and raises
// EReadError when the stream is short or cannot be what it claims; an item
// whose load fails keeps what it held before.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/Complex.h"
#include "numerics/DyxOArr.h"
#include "numerics/TypedArrays.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Stream.h"

namespace zq::numerics {

// Data kinds (the byte DataType of an item).
enum : uint8_t {
  dtReal = 0, dtInteger = 1, dtBoolean = 2, dtColor = 3, dtString = 4, dtArray = 5, dtBitmap = 6, dtFont = 7,
  dtText = 8, dtLineStyle = 9, dtFillStyle = 10, dtNumberFormat = 11, dtIntArray = 12, dtMatrix = 13, dtPoint = 14,
  dtEnum = 15, dtFileName = 16, dtDBFileName = 17, dtBytes = 18, dtCompound = 19, dtSet = 20, dtComplex = 21,
  dtComplexVector = 22, dtComplexMatrix = 23, dtExternal = 24, dtCommand = 25, dtPoints = 26, dtObject = 27,
  dtStrings = 28, dtForm = 29, dtStringRef = 30, dtVectorImage = 31
};
constexpr int DataKindCount = 32;

enum TDataMode : uint8_t { dmRead = 0, dmWrite = 1, dmReadWrite = 2 };

struct TMyPoint {
  double X;
  double Y;
};
static_assert(sizeof(TMyPoint) == 16);
using TPointArray = std::vector<TMyPoint>;

// An enumeration value: its ordinal and its text.
struct TEnum {
  int64_t Index = 0;
  std::string InfoStr;
};

class TData;
// The value of kind 19: a list of items, owned through the catalogue.
using TDataList = TListOf<TData>;

class TClonableObject : public TObject {
  ZQ_CLASS(TClonableObject, TObject)
 public:
  virtual void CopyFrom(TObject* aObject, int aCopyMode) {}
};

class TSavedObject : public TClonableObject {
  ZQ_CLASS(TSavedObject, TClonableObject)
 public:
  virtual void Load(TStream& Stream) {}
  virtual void Save(TStream& Stream) {}
};

class TNamedObject : public TSavedObject {
  ZQ_CLASS(TNamedObject, TSavedObject)
 public:
  std::string Name;
};

// A selection from a list of texts.
class TMultiSelect : public TSavedObject {
  ZQ_CLASS(TMultiSelect, TSavedObject)
 public:
  std::string Items;   // the choices
  TIntArray Selection;  // the chosen indexes

  // Items, the selection count, the entries. A stored count of 0 or less
  // leaves Selection as it was.
  void Load(TStream& Stream) override;
  void Save(TStream& Stream) override;
  // The same selection (Items are not compared).
  bool Compare(const TMultiSelect& ASrc) const;
};

// A value kept by a plug-in object; the defaults are what this base does.
class IDataInterface : public TObject {
  ZQ_CLASS(IDataInterface, TObject)
 public:
  bool MayEdit = false;
  virtual bool Edit() { return false; }
  virtual std::string GetText() { return ""; }
  virtual bool EvalText(const std::string& Text) { return true; }
  virtual std::string GetVariants() { return ""; }
  virtual bool SetVariant(int Index) { return true; }
  virtual void SaveData(TStream& Stream) {}
  virtual void LoadData(TStream& Stream, int Size) {}
  virtual void Assign(void* Data, uint8_t DataType) {}
  virtual void ExportData(void* Data, uint8_t DataType) {}
  virtual bool Compare(void* Data, uint8_t DataType) { return false; }
};

// An external value: the module name and the object that keeps it.
class TExtData : public TSavedObject {
  ZQ_CLASS(TExtData, TSavedObject)
 public:
  std::unique_ptr<IDataInterface> Data;  // owned, or none
  std::string ModulName;

  // ModulName, the payload size (Int32), the payload.
  void Load(TStream& Stream) override;
  void Save(TStream& Stream) override;
  // Releases Data and makes a new one for ModulName through CreateDataUnit.
  void LoadDataUnit();
  void ReleaseDataUnit();
  void Assign(void* Src, uint8_t SrcType);
  bool Compare(void* AData, uint8_t ADataType);
};

class TData : public TNamedObject {
  ZQ_CLASS(TData, TNamedObject)
 public:
  void* Data = nullptr;  // the value, by kind
  std::string Caption;
  uint8_t DataType = 0;
  TDataMode DataMode = dmReadWrite;
  int64_t DataTag = 0;

  TData() = default;
  // An item holding AData, taken as its own.
  TData(uint8_t ADataType, TDataMode ADataMode, std::string AName, std::string ACaption, void* AData);
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  // A fresh value of the item's kind when it has none.
  void FillData();
  // Releases the value; the item is left without one.
  void ClearData();
};

class TStData : public TData {
  ZQ_CLASS(TStData, TData)
 public:
  using TData::TData;
  bool fStaticData = false;  // the item does not own its value
};

class TVarData : public TStData {
  ZQ_CLASS(TVarData, TStData)
 public:
  using TStData::TStData;
  ~TVarData() override;
  // Name, Caption, DataMode, DataType, the value.
  void Load(TStream& Stream) override;
  void Save(TStream& Stream) override;
};

class TEvalData : public TStData {
  ZQ_CLASS(TEvalData, TStData)
 public:
  std::string StrValue;  // text form of the value
  std::string ActScript;
  uint8_t fConstant = 0;

  TEvalData() = default;
  TEvalData(uint8_t ADataType, TDataMode ADataMode, std::string AName, std::string ACaption, void* AData);
  ~TEvalData() override;
  // Name, Caption, ActScript, DataMode, DataType, fConstant, StrValue for the
  // kinds with a text form, the value.
  void Load(TStream& Stream) override;
  void Save(TStream& Stream) override;
  // The initial text form of the value by kind.
  void FillText();
};

// The value catalogue ---------------------------------------------------------

// Byte size of a fixed-size value, 0 for the others.
int DataTypeSize(uint8_t Kind);
// Whether the kind has a text form (streamed by TEvalData).
bool HasTextForm(uint8_t Kind);
// A new value of the kind (none for the kinds whose value the owner
// supplies, and above 25).
void NewDataValue(void*& Value, uint8_t Kind);
// Releases a value of kinds 0 to 25; nothing for an absent value or others.
void FreeDataValue(void* Value, uint8_t Kind);
// The value's stream form (nothing for kinds without one).
void WriteDataValue(void* Value, uint8_t Kind, TStream& Stream);
// Reads the stream form into the existing value. A value the owner supplies
// (kinds 26 to 31) that is absent is skipped where its form allows
// (26, 28, 29); kinds 27 and 31 then fail.
void ReadDataValue(void* Value, uint8_t Kind, TStream& Stream);
void WriteItemString(const std::string& S, TStream& Stream);
void ReadItemString(std::string& S, TStream& Stream);

// Hooks ------------------------------------------------------------------------

// The item classes by index: 0 TVarData, 1 TEvalData.
const TClass* DataClassTableEntry(int Index);
// Index -> item class (null when none); item class -> index (-1 when none).
extern const TClass* (*DataClassByIndex)(int Index);
extern int (*DataClassIndex)(const TClass* Class);
// A data file name made full (relative names against the current folder).
extern std::string (*ExpandDataFileName)(const std::string& FileName);
// Makes the object of an external value for a module name; nothing in the
// program installs it (no value classes come from modules): left empty on
// purpose, and a value read without it keeps no data.
extern std::function<std::unique_ptr<IDataInterface>(const std::string& ModulName)> CreateDataUnit;

// Texts of the unit ---------------------------------------------------------------

extern const char* const DataTypeNames[DataKindCount];
// The display names of kinds 0..25 (All false) or 0..31, separated by CR.
std::string DataTypeNamesText(bool All);
extern const char* const YesNoOptions;
extern const char* const LineStyleOptions;
extern const char* const FillStyleOptions;
extern const char* const NumberFormatOptions;
extern const char* const DirectionOptions;
extern const char* const ConstantOptions;
extern const char* const ReservedDeviceNames[23];
extern const char* const OperatorSymbols[30];

}  // namespace zq::numerics
