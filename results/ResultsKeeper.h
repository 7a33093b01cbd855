#pragma once
// The history of a two-dimensional plot variable: one record per kept
// instant, the time and the curve's X and Y arrays, in memory or in a record
// file. The kept records are played back after the run, plotted all at once
// and reduced point by point over time by functionals.
//
// Record file: fixed-size records without header, 4 + 8 x RecordLength
// bytes each: the time, then RecordLength X values, then RecordLength Y
// values, all little-endian IEEE singles; record n starts at byte
// n x (4 + 8 x RecordLength). The path is Directory, a '/' when it does not
// end with one, and FileName (both kept as given).
//
// States: not positioned (current record -1: new, cleared, started) ->
// keeping (current record = last record) -> not positioned after Clear
// (records kept) -> keeping again only after StartProcess, whose next
// offered record discards the old ones.

#include <cstdio>
#include <string>
#include <vector>

#include "results/Functionals.h"
#include "results/VariableInfo.h"

namespace zq::results {

enum TKeepingPlace { kpMemory = 1, kpFile = 2 };

// Status codes of AddXArrayYArray.
enum TKeepStatus {
  ksKept = 0,
  ksWriteError = 1,
  ksKeepingOff = 2,
  ksLengthDiffers = 3,
  ksTooSoon = 4,
  ksNoNewProcess = 5,
};

class TResultsKeeper {
 public:
  TResultsKeeper();
  // Deletes every kept record, the record file too.
  ~TResultsKeeper();
  TResultsKeeper(const TResultsKeeper&) = delete;
  TResultsKeeper& operator=(const TResultsKeeper&) = delete;

  // Keeps one record (a TKeepStatus). The first record of a process fixes
  // RecordLength; X and Y must both have that length.
  int AddXArrayYArray(float aT, const TSingleArray& X, const TSingleArray& Y);
  // Un-positions the keeper; the records stay.
  void Clear();
  // Clear, and the next offered record discards the kept ones.
  void StartProcess();
  void StoreCurrentValues(const TSingleArray& X, const TSingleArray& Y);
  void ReStoreCurrentValues(TSingleArray& X, TSingleArray& Y) const;
  // The time of the last record; 0 without records or on a read error.
  float GetEndTime();

  // Readers: fill aT, X and Y; the record's index, -2 for an index outside
  // the records, -1 on a file error.
  int GetRecordByIndex(int aIndex, float& aT, TSingleArray& X, TSingleArray& Y);
  int GetFirstRecord(float& aT, TSingleArray& X, TSingleArray& Y);
  // The next record of playback; past the end (-2) the play index stays
  // at the last record.
  int GetNextRecord(float& aT, TSingleArray& X, TSingleArray& Y);
  int GetPlayRecordByIndex(int aIndex, float& aT, TSingleArray& X, TSingleArray& Y);
  // The record at or before aT (the first before the first time, the last
  // after the last); aT receives its time. -1 without records.
  int GetPlayRecordByTime(float& aT, TSingleArray& X, TSingleArray& Y);
  int GetRecordIndexByTime(float aT);
  void SetFirstPlayRecord() { fIndexCurrentPlayRecord = 0; }
  // The last kept record becomes current (-1 when there is none, or when
  // the record file is not open in file keeping).
  int SetEndFileRecord();
  // For each named functional, its value at every abscissa point of the
  // time history of that point's values: Results[0] the abscissae of
  // record 0, Results[k] the curve of the k-th name (0 where the functional
  // fails or is not loaded). False without names or records.
  bool GetFunctionals(const T2DPlotOutputSettings& Settings, std::vector<TSingleArray>& Results);

  bool KeepData() const { return fKeepData; }
  // Off also clears.
  void SetKeepData(bool Value);
  TKeepingPlace KeepingPlace() const { return fKeepingPlace; }
  // To the file: the memory records are written into the record file (the
  // place stays memory when the file cannot be made); to memory: the file's
  // records are read back and the file closed.
  void SetKeepingPlace(TKeepingPlace Value);
  const std::string& FileName() const { return fFileName; }
  void SetFileName(const std::string& Value);
  const std::string& Directory() const { return fDirectory; }
  void SetDirectory(const std::string& Value);
  std::string FilePath() const;
  int RecordLength() const { return fRecordLength; }
  void SetRecordLength(int Value);
  double TimeStep = 0;
  bool DeleteFileAfterClose = false;
  int NRecords() const { return fNRecords; }
  int IndexCurrentRecord() const { return fIndexCurrentRecord; }
  int IndexCurrentPlayRecord() const { return fIndexCurrentPlayRecord; }
  // The memory arrays' room, in records.
  int Capacity() const { return fCurrentArraysSize; }
  bool FileOpen() const { return fFile != nullptr; }

 private:
  // 0 opened; 1 no file name; 2 not created; 3 no record length.
  int OpenFile();
  void CloseFile();
  void DeleteRecords();
  bool WriteRecord(int Index, float aT, const float* X, const float* Y);
  bool ReadRecord(int Index, float& aT, TSingleArray& X, TSingleArray& Y);
  long RecordBytes() const { return 4 + 8L * fRecordLength; }

  bool fKeepData = false;
  TKeepingPlace fKeepingPlace = kpMemory;
  std::string fDirectory, fFileName;
  int fCurrentArraysSize = 0;
  int fIndexCurrentRecord = -1;
  int fIndexCurrentPlayRecord = -1;
  int fNRecords = 0;
  int fRecordLength = 0;
  std::vector<float> fT;
  std::vector<TSingleArray> fXArray, fYArray;
  std::vector<float> fRecordArray;
  TSingleArray fStoreXArray, fStoreYArray;
  std::FILE* fFile = nullptr;
  std::string fOpenPath;  // the path the record file was opened at
  bool fFlagStart = false;
};

}  // namespace zq::results
