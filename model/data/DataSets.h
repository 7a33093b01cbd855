#pragma once
// Parameter data sets: the base of every parameter set of the program
// (materials, tire and soil data, pneumatic tables, analysis settings). A set
// holds four ordered lists of items (identifier, real, table and curve
// parameters), reads them from key=value statements of its record, writes
// them back, binds its identifier parameters at simulation start and
// switches itself off when one of them stays unbound.
//
// A derived set sizes the lists in its constructor (NIdents, NReal,
// NTableData, NCurves); every new item goes to its InitData, which names it
// and sets its units, default and handlers. It may add a record header,
// extra keys (its own ReadParameter around the base one), retired keys
// (AddSkippedParameter) and extra saved data (SaveExtraData).
//
// The tool data objects (TCustomToolData, TCurveListData) are the lighter
// objects of the table and curve tools: a title, a file of their own and,
// for TCurveListData, a list of speed curves against time or distance.
//
// DataFormRef and FormRef name the editor forms; the forms register against
// these keys.

#include <cstdint>
#include <memory>
#include <string>

#include "base/ReadWriteElement.h"
#include "curves/ContinuumList.h"
#include "model/data/DataItems.h"
#include "model/data/TableData.h"

namespace zq::model {

class TIdentifier;

class TCustomDataSet : public base::TReadWriteElement {
  ZQ_RW_CLASS(TCustomDataSet, base::TReadWriteElement)
 public:
  // Unknown keys are reported and skipped (IgnoreUnknownParameters).
  explicit TCustomDataSet(TObject* Owner);
  ~TCustomDataSet() override;

  // "noname" and skipped keys are accepted and ignored; otherwise the first
  // item of the identifier, real, table and curve lists whose key matches
  // reads the value (the statement counts as read whatever the item says).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // Two blanks and the statement of each identifier, real (only with
  // ShouldSaveRealdata), table and curve parameter; then SaveExtraData. No
  // record header.
  void Save(TStringList& Lines) override;
  // The base read; on success DataPath is DirPath.
  bool ReadFromFile(const std::string& DirPath) override;

  // ---- virtual operations of sets
  virtual std::string GetIdentDisplayName(int Index);
  virtual void SetNTableData(int N);
  virtual void SaveExtraData(TStringList& Lines) {}
  virtual bool ReadSingleData(const std::string& Key, const std::string& Value, int32_t& ErrCode,
                              TSimDataList& List);
  // Names and initialises a new item at position Index of its list.
  virtual void InitData(int Index, TCustomData* Item) = 0;
  // True when some identifier parameter is unbound.
  virtual bool VerifyData();
  virtual void SetDefaultIdentifiers(TZQCustomObject* AOwner);
  // Enabled := not VerifyData.
  virtual void SimulationStart();

  // ---- sizes
  int NIdents() const { return IdentDataList.Count(); }
  int NReal() const { return RealDataList.Count(); }
  int NCurves() const { return CurveDataList.Count(); }
  int NTableData() const { return TableDataList.Count(); }
  // Rebuild the whole list with N new items.
  void SetNIdents(int N);
  void SetNReal(int N);
  // Keep the first items: drop from the end or append new ones.
  void SetNCurves(int N);
  bool ArrayDataOnly() const { return NReal() == 0 && NIdents() == 0 && NTableData() > 0; }
  bool RealDataOnly() const { return NReal() > 0 && NIdents() == 0 && NTableData() == 0; }
  bool IdentDataOnly() const { return NIdents() > 0 && NReal() == 0 && NTableData() == 0; }
  // The name part of DataPath.
  std::string DataFileName() const;

  // ---- items
  // Index must be valid.
  TIdentifierData* GetIdentifierData(int Index) const;
  TTableData* GetTData(int Index) const;
  // Null outside the list.
  TCurveData* GetCurve(int Index) const;
  TIdentifier* GetIdentifier(int Index) const;
  void SetIdentifier(int Index, TIdentifier* Value);
  TIdentifier* GetIdentifierBySaveName(const std::string& Name) const;
  // 0, or nothing, outside the list.
  double GetRealValues(int Index);
  void SetRealValues(int Index, double Value);
  void SetIdentDisplayName(int Index, const std::string& Value);
  void AddSkippedParameter(const std::string& Name);
  // Every table gets N columns, then N rows.
  void ClearTables(int N);

  TSimDataList IdentDataList, RealDataList, TableDataList, CurveDataList;
  TStringList SkippedParameters;
  std::string Comment;
  std::string DataFormRef = "TCustomDataForm";
  std::string SaveName;
  bool ChangeIdentValues = true;
  bool Enabled = true;
  bool ShouldSaveRealdata = true;

 private:
  bool fArrayDataPresented = false;
};

enum TAbscissaType : int { datTime = 0, datDistance = 1 };

class TCustomToolData : public base::TReadWriteElement {
  ZQ_RW_CLASS(TCustomToolData, base::TReadWriteElement)
 public:
  // No owner, no nested records; an unknown key ends the reading.
  TCustomToolData();

  // The data file DirPath (unquoted) as it stands, else in the library
  // folder, else in the current model's directory; false when there is no
  // such file. Otherwise FileName is the file, the object is cleared and
  // reads it; on success DataPath is the file.
  bool ReadFromFile(const std::string& DirPath) override;
  // "title".
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  virtual bool Verify() = 0;
  virtual void Clear() {}
  // " (*.<ext>)|*.<ext>".
  virtual std::string Filter();

  std::string FileName;
  std::string FormRef;
  std::string Comment;
  std::string Title;
  bool LocalData = false;
  std::string SaveName = "unknown";
};

class TCurveListData : public TCustomToolData {
  ZQ_RW_CLASS(TCurveListData, TCustomToolData)
 public:
  TCurveListData();
  ~TCurveListData() override;

  void Clear() override;
  // "title", "abscissa", "data".
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // False when a curve has no nodes.
  bool Verify() override;
  // Appends N new empty curves.
  void SetNCurves(int N);
  int NCurves() const { return fNCurves; }
  // The curve's value at the abscissa (time, or GetDistance); 0 without the
  // curve or its nodes; beyond the last node its Y.
  virtual double CurrentData(int Index);
  // The slope there; 0 without nodes or beyond the last node.
  double CurrentDataDeriv(int Index);
  // The distance a speed curve covers in Time (see the .cpp).
  double FullDistance(double Time, int Index);
  // The distance the descendant is at; supplied by whoever uses distances.
  virtual double GetDistance(int Index) = 0;

  TAbscissaType AbscissaType = datDistance;
  bool UseAbscissaType = true;
  curves::TContinuumList CurveList;

  // Steps of FullDistance over a speed against distance at most; the
  // distance reached then is the answer.
  static constexpr int64_t MaxDistanceSteps = 10'000'000;

 private:
  double Abscissa(int Index);
  int fNCurves = 0;
};

}  // namespace zq::model
