/*
 * Keeps a growing series of records, each a time with an X and a Y curve, either in vectors or in
 * a record file, and reads them back by index, in sequence or by time. AddXArrayYArray decides
 * whether a record is accepted and appends it; the readers all go through GetRecordByIndex, which
 * hides where the records lie. The writing position (fIndexCurrentRecord) and the playback
 * position (fIndexCurrentPlayRecord) are independent, so playing back does not disturb keeping. In
 * file keeping, fRecordArray holds the last record's time between calls, because the time step
 * test needs it.
 */
#include "results/ResultsKeeper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace zq::results {

namespace {
constexpr int Growth = 10000;
}

TResultsKeeper::TResultsKeeper() = default;

TResultsKeeper::~TResultsKeeper() { DeleteRecords(); }

std::string TResultsKeeper::FilePath() const {
  if (fDirectory.empty() || fDirectory.back() == '/') return fDirectory + fFileName;
  return fDirectory + "/" + fFileName;
}

int TResultsKeeper::OpenFile() {
  if (fFileName.empty()) return 1;
  if (fRecordLength <= 0) return 3;
  CloseFile();
  // The opened path is remembered because the name or directory may change while the file is open;
  // closing and deleting must still reach the old file.
  fOpenPath = FilePath();
  // This mode empties a file already at that path and allows both writing and reading back.
  fFile = std::fopen(fOpenPath.c_str(), "w+b");
  return fFile ? 0 : 2;
}

void TResultsKeeper::CloseFile() {
  if (!fFile) return;
  std::fclose(fFile);
  fFile = nullptr;
  if (DeleteFileAfterClose) {
    std::error_code ec;
    std::filesystem::remove(fOpenPath, ec);
  }
}

// Deletes every kept record: the memory arrays, or the record file.
void TResultsKeeper::DeleteRecords() {
  // The keeping place decides what is released, so it must still name the old place when this
  // runs. The record file is removed here whatever DeleteFileAfterClose says.
  if (fKeepingPlace == kpMemory) {
    fT.clear();
    fT.shrink_to_fit();
    fXArray.clear();
    fXArray.shrink_to_fit();
    fYArray.clear();
    fYArray.shrink_to_fit();
    fCurrentArraysSize = 0;
  } else if (fFile) {
    std::fclose(fFile);
    fFile = nullptr;
    std::error_code ec;
    std::filesystem::remove(fOpenPath, ec);
  }
  fNRecords = 0;
  fIndexCurrentRecord = -1;
}

void TResultsKeeper::Clear() { fIndexCurrentRecord = -1; }

void TResultsKeeper::StartProcess() {
  Clear();
  fFlagStart = true;
}

bool TResultsKeeper::WriteRecord(int Index, float aT, const float* X, const float* Y) {
  if (!fFile) return false;
  // One record is a single block of floats. With a record length of 3 it has 7: the time at 0, X
  // at 1 to 3, Y at 4 to 6; that is 28 bytes, so record 2 starts at byte 56.
  fRecordArray.resize(size_t(2 * fRecordLength + 1));
  fRecordArray[0] = aT;
  std::copy_n(X, fRecordLength, fRecordArray.begin() + 1);
  std::copy_n(Y, fRecordLength, fRecordArray.begin() + 1 + fRecordLength);
  // Records are appended at their own place, whatever a reading did to the
  // file's position.
  if (std::fseek(fFile, long(Index) * RecordBytes(), SEEK_SET) != 0) return false;
  // Flushing makes a failed disk write show up in this call's result instead of at some later one.
  return std::fwrite(fRecordArray.data(), sizeof(float), fRecordArray.size(), fFile) == fRecordArray.size() &&
         std::fflush(fFile) == 0;
}

bool TResultsKeeper::ReadRecord(int Index, float& aT, TSingleArray& X, TSingleArray& Y) {
  if (!fFile) return false;
  std::vector<float> buffer(size_t(2 * fRecordLength + 1));
  if (std::fseek(fFile, long(Index) * RecordBytes(), SEEK_SET) != 0) return false;
  // A short read counts as failure, and the outputs are filled only after the whole record has
  // arrived.
  if (std::fread(buffer.data(), sizeof(float), buffer.size(), fFile) != buffer.size()) return false;
  aT = buffer[0];
  X.assign(buffer.begin() + 1, buffer.begin() + 1 + fRecordLength);
  Y.assign(buffer.begin() + 1 + fRecordLength, buffer.end());
  return true;
}

// The checks run in order: keeping on, position and time step, then lengths. A refused record does
// not advance fNRecords or the current index.
int TResultsKeeper::AddXArrayYArray(float aT, const TSingleArray& X, const TSingleArray& Y) {
  if (!fKeepData) return ksKeepingOff;
  if (fIndexCurrentRecord >= 0) {
    const float last = fKeepingPlace == kpMemory ? fT[size_t(fIndexCurrentRecord)] : fRecordArray[0];
    // The distance is absolute, so time may also run backwards, and the small tolerance absorbs
    // rounding. With a TimeStep of 0.1 and a last time of 1.0, 1.05 is refused and 1.1 is kept. A
    // TimeStep of 0 keeps every record.
    if (TimeStep != 0 && !(std::fabs(double(aT) - double(last)) - TimeStep > -1e-6)) return ksTooSoon;
  } else if (fNRecords > 0) {
    // Old records exist but the keeper is not positioned: only StartProcess permits discarding
    // them, so a plain Clear cannot lose a history.
    if (!fFlagStart) return ksNoNewProcess;
    DeleteRecords();
  }
  if (fNRecords == 0) {
    if (int(X.size()) != fRecordLength) SetRecordLength(int(X.size()));
  } else if (int(X.size()) != fRecordLength) {
    return ksLengthDiffers;
  }
  // The values are read for the length of X; a shorter Y is refused.
  if (Y.size() != X.size()) return ksLengthDiffers;
  if (fKeepingPlace == kpMemory) {
    // Room grows in blocks of 10000 records: the 10001st raises it from 10000 to 20000.
    if (fNRecords + 1 > fCurrentArraysSize) {
      fCurrentArraysSize += Growth;
      fT.reserve(size_t(fCurrentArraysSize));
      fXArray.reserve(size_t(fCurrentArraysSize));
      fYArray.reserve(size_t(fCurrentArraysSize));
    }
    fT.push_back(aT);
    fXArray.emplace_back(X.begin(), X.begin() + fRecordLength);
    fYArray.emplace_back(Y.begin(), Y.begin() + fRecordLength);
  } else {
    // The file is made lazily, with the first record, because OpenFile needs a record length above
    // 0.
    if (!fFile && OpenFile() != 0) return ksWriteError;
    if (!WriteRecord(fNRecords, aT, X.data(), Y.data())) return ksWriteError;
  }
  ++fNRecords;
  fIndexCurrentRecord = fNRecords - 1;
  fFlagStart = false;
  return ksKept;
}

void TResultsKeeper::StoreCurrentValues(const TSingleArray& X, const TSingleArray& Y) {
  fStoreXArray = X;
  fStoreYArray.assign(Y.begin(), Y.begin() + std::min(X.size(), Y.size()));
}

// Y comes back with X's length, filled up if a shorter one was stored; a longer one was already
// cut when stored.
void TResultsKeeper::ReStoreCurrentValues(TSingleArray& X, TSingleArray& Y) const {
  X = fStoreXArray;
  Y = fStoreYArray;
  Y.resize(X.size());
}

float TResultsKeeper::GetEndTime() {
  if (fNRecords <= 0) return 0;
  if (fKeepingPlace == kpMemory) return fT[size_t(fNRecords - 1)];
  float t = 0;
  TSingleArray x, y;
  return ReadRecord(fNRecords - 1, t, x, y) ? t : 0;
}

int TResultsKeeper::GetRecordByIndex(int aIndex, float& aT, TSingleArray& X, TSingleArray& Y) {
  if (aIndex < 0 || aIndex >= fNRecords) return -2;
  if (fKeepingPlace == kpMemory) {
    aT = fT[size_t(aIndex)];
    X = fXArray[size_t(aIndex)];
    Y = fYArray[size_t(aIndex)];
    return aIndex;
  }
  if (fFile && ReadRecord(aIndex, aT, X, Y)) return aIndex;
  return -1;
}

int TResultsKeeper::GetFirstRecord(float& aT, TSingleArray& X, TSingleArray& Y) {
  fIndexCurrentPlayRecord = -1;
  return GetNextRecord(aT, X, Y);
}

int TResultsKeeper::GetNextRecord(float& aT, TSingleArray& X, TSingleArray& Y) {
  ++fIndexCurrentPlayRecord;
  const int r = GetRecordByIndex(fIndexCurrentPlayRecord, aT, X, Y);
  // Any index outside the records, a negative one too, leaves the play index at the last record,
  // or at -1 when there is none.
  if (r == -2) fIndexCurrentPlayRecord = std::max(fNRecords - 1, -1);
  return r;
}

int TResultsKeeper::GetPlayRecordByIndex(int aIndex, float& aT, TSingleArray& X, TSingleArray& Y) {
  try {
    // GetNextRecord advances before it reads, so the index is set one lower.
    fIndexCurrentPlayRecord = aIndex - 1;
    return GetNextRecord(aT, X, Y);
  } catch (const std::exception&) {
    return -1;
  }
}

// Relies on times that do not decrease. With times 0, 1, 2: 1.5 gives 1, 3 gives 2 and -1 gives 0.
// Among equal times the first match wins.
int TResultsKeeper::GetRecordIndexByTime(float aT) {
  if (fNRecords <= 0) return 0;
  std::vector<float> times;
  if (fKeepingPlace == kpMemory) {
    times.assign(fT.begin(), fT.begin() + fNRecords);
  } else {
    // Only the time at the head of each record is read.
    for (int i = 0; fFile && i < fNRecords; ++i) {
      float t = 0;
      if (std::fseek(fFile, long(i) * RecordBytes(), SEEK_SET) != 0 || std::fread(&t, sizeof t, 1, fFile) != 1) break;
      times.push_back(t);
    }
    // If reading stopped early, the search goes on among the times read so far.
    if (times.empty()) return 0;
  }
  const int n = int(times.size());
  if (times[size_t(n - 1)] < aT) return n - 1;
  int i = 0;
  while (i < n && times[size_t(i)] < aT) ++i;
  if (i < n && times[size_t(i)] == aT) return i;
  return std::max(i - 1, 0);
}

int TResultsKeeper::GetPlayRecordByTime(float& aT, TSingleArray& X, TSingleArray& Y) {
  if (fNRecords <= 0) return -1;
  // The index is found from the wanted time before aT is overwritten with the record's own time.
  const int r = GetPlayRecordByIndex(GetRecordIndexByTime(aT), aT, X, Y);
  return r;
}

// Makes keeping resumable after Clear: with the last record current again, AddXArrayYArray appends
// to the old records without needing StartProcess.
int TResultsKeeper::SetEndFileRecord() {
  fIndexCurrentRecord = fNRecords - 1;
  if (fKeepingPlace == kpFile) {
    if (!fFile) return -1;
    if (fIndexCurrentRecord >= 0) {
      float t = 0;
      TSingleArray x, y;
      // The file buffer holds the last record again (its time is what the
      // next offered record is measured from).
      if (ReadRecord(fIndexCurrentRecord, t, x, y)) {
        fRecordArray.assign(size_t(2 * fRecordLength + 1), 0.0f);
        fRecordArray[0] = t;
      }
    }
  }
  return fIndexCurrentRecord;
}

bool TResultsKeeper::GetFunctionals(const T2DPlotOutputSettings& Settings, std::vector<TSingleArray>& Results) {
  const int F = Settings.FunctionalCount();
  if (F == 0) return false;
  Results.assign(size_t(F + 1), {});
  float t0 = 0;
  TSingleArray x0, y0;
  // Record 0 supplies the abscissae and the number of points for every result curve.
  if (fNRecords <= 0 || GetRecordByIndex(0, t0, x0, y0) != 0) return false;
  const size_t L = x0.size();
  Results[0] = x0;
  for (int k = 1; k <= F; ++k) Results[size_t(k)].assign(L, 0.0f);
  const int N = fNRecords;
  std::vector<double> times(static_cast<size_t>(N));
  // All Y curves are loaded first, since each functional needs one point's values across all
  // records while the records are stored per instant.
  std::vector<TSingleArray> ys(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) {
    float t = 0;
    TSingleArray x;
    if (GetRecordByIndex(i, t, x, ys[size_t(i)]) != i) ys[size_t(i)].assign(L, 0.0f);
    times[size_t(i)] = t;
  }
  std::vector<double> values(static_cast<size_t>(N));
  for (size_t j = 0; j < L; ++j) {
    // A curve shorter than record 0 contributes 0 at the points it lacks.
    for (int i = 0; i < N; ++i) values[size_t(i)] = j < ys[size_t(i)].size() ? ys[size_t(i)][j] : 0.0;
    for (int k = 0; k < F; ++k) {
      TFunctional f = Settings.GetFunctional(k);
      if (!f) continue;
      double value = 0;
      uint8_t success = 0;
      f(times.data(), values.data(), N, &value, &success);
      Results[size_t(k + 1)][j] = success ? float(value) : 0.0f;
    }
  }
  return true;
}

void TResultsKeeper::SetKeepData(bool Value) {
  fKeepData = Value;
  if (!Value) Clear();
}

// fKeepingPlace changes only at the end, so each early return leaves the old place and its records
// in force.
void TResultsKeeper::SetKeepingPlace(TKeepingPlace Value) {
  if (Value == fKeepingPlace) return;
  if (Value == kpFile) {
    // Nothing kept yet: the file is made with the first record.
    if (fNRecords > 0) {
      if (OpenFile() != 0) return;
      for (int i = 0; i < fNRecords; ++i)
        if (!WriteRecord(i, fT[size_t(i)], fXArray[size_t(i)].data(), fYArray[size_t(i)].data())) {
          // The records stay in memory.
          std::fclose(fFile);
          fFile = nullptr;
          std::error_code ec;
          std::filesystem::remove(fOpenPath, ec);
          return;
        }
      // From now on the time step test reads the last time from the buffer, not from fT.
      if (fIndexCurrentRecord >= 0) {
        fRecordArray.assign(size_t(2 * fRecordLength + 1), 0.0f);
        fRecordArray[0] = fT[size_t(fIndexCurrentRecord)];
      }
      fT.clear();
      fT.shrink_to_fit();
      fXArray.clear();
      fXArray.shrink_to_fit();
      fYArray.clear();
      fYArray.shrink_to_fit();
      fCurrentArraysSize = 0;
    }
  } else if (fFile) {
    // Everything is read into local arrays first; a failed read then leaves the members and the
    // open file untouched.
    std::vector<float> t(static_cast<size_t>(fNRecords));
    std::vector<TSingleArray> xs(static_cast<size_t>(fNRecords)), ys(static_cast<size_t>(fNRecords));
    for (int i = 0; i < fNRecords; ++i)
      if (!ReadRecord(i, t[size_t(i)], xs[size_t(i)], ys[size_t(i)])) return;  // the file stays in force
    fT = std::move(t);
    fXArray = std::move(xs);
    fYArray = std::move(ys);
    // The room equals the record count here, so the next record kept extends it by a full block.
    fCurrentArraysSize = fNRecords;
    CloseFile();
  }
  fKeepingPlace = Value;
}

void TResultsKeeper::SetFileName(const std::string& Value) {
  if (Value == fFileName) return;
  fFileName = Value;
  // An open file keeps its old path. After Clear, a new process is needed; its first record
  // removes that file and opens one under the new name.
  if (fKeepingPlace == kpFile) Clear();
}

void TResultsKeeper::SetDirectory(const std::string& Value) {
  if (Value == fDirectory) return;
  fDirectory = Value;
  if (fKeepingPlace == kpFile) Clear();
}

void TResultsKeeper::SetRecordLength(int Value) {
  if (Value == fRecordLength) return;
  Clear();
  fRecordLength = Value;
  fRecordArray.assign(size_t(2 * Value + 1), 0.0f);
}

}  // namespace zq::results
