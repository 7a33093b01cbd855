/*
 * Stores simulation results as a flat little-endian file of singles or doubles: one header record,
 * then frames whose first value is the time. Writing appends at one position and reading follows
 * another, both as explicit offsets, so neither disturbs the other. A file is written in place
 * after Create, or under a temporary name after CreatePending; the latter needs Commit before
 * Close, or it is deleted. Values reach the file as whole frames or are gathered between
 * BeginFrame and EndFrame. LoadFrame fetches a frame that ReadValues then hands out in pieces.
 * Callers pass the frame length, which the layout computes from the model's counts.
 */
#include "sim/core/model/XvaFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/Messages.h"

namespace zq::sim {

bool WriteXVA = false;
std::string XVAFileName;
bool XVADouble = false;
bool XVAReadDouble = false;
bool XVAReactions = true;
bool ResultReplay = false;
// While this is null, WriteXvaValues throws and ReadXvaValues returns false.
TXvaFile* XvaFile = nullptr;

namespace {

// Lowest byte first, whatever the machine's own order: the single 1.0, bits 3F800000, becomes 00
// 00 80 3F.
void PutLE(char* p, uint64_t bits, int Size) {
  for (int i = 0; i < Size; ++i) {
    p[i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
}

uint64_t GetLE(const char* p, int Size) {
  uint64_t bits = 0;
  // The cast to uint8_t stops a byte of 80 or above from being sign-extended over the bits already
  // gathered.
  for (int i = Size - 1; i >= 0; --i) bits = (bits << 8) | static_cast<uint8_t>(p[i]);
  return bits;
}

// Whole writes and reads at an offset; a short transfer is continued.
bool WriteAll(int Handle, const char* Data, size_t Size, int64_t At) {
  while (Size > 0) {
    const ssize_t n = ::pwrite(Handle, Data, Size, At);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Data += n;
    Size -= size_t(n);
    At += n;
  }
  return true;
}

// Bytes read, or -1 on an error.
int64_t ReadAll(int Handle, char* Data, size_t Size, int64_t At) {
  size_t got = 0;
  while (got < Size) {
    const ssize_t n = ::pread(Handle, Data + got, Size - got, At + int64_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // End of file is no error: the count returned is then smaller than Size, which lets LoadFrame
    // tell an end from a partial frame.
    if (n == 0) break;
    got += size_t(n);
  }
  return int64_t(got);
}

// A pending file of FileName: "<name>.<digits>-<digits>.new" beside it.
bool IsPendingFileOf(std::string_view Name, std::string_view Base) {
  // The length test comes first, so the later index into Name stays in range. For the base
  // "run.xva", "run.xva.4711-0.new" leaves "4711-0" and passes, while "run.xva.bak" fails on its
  // ending.
  if (Name.size() <= Base.size() + 1 || Name.substr(0, Base.size()) != Base || Name[Base.size()] != '.') return false;
  std::string_view rest = Name.substr(Base.size() + 1);
  constexpr std::string_view ext = ".new";
  if (rest.size() <= ext.size() || rest.substr(rest.size() - ext.size()) != ext) return false;
  rest.remove_suffix(ext.size());
  const size_t dash = rest.find('-');
  auto digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// Removes the pending files of FileName that runs killed before their
// commit left. A pending file is locked while its run has it open, so a
// file that can be locked has no run behind it; one that cannot (a run of
// the same model in another process) stays.
void RemoveStalePendingFiles(const std::string& FileName) {
  const std::filesystem::path path(FileName);
  const std::string base = path.filename().string();
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::vector<std::string> stale;
  // Names are collected first and removed afterwards, since deleting entries during the walk could
  // upset the iteration.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (IsPendingFileOf(it->path().filename().string(), base)) stale.push_back(it->path().string());
  for (const std::string& name : stale) {
    // O_NOFOLLOW refuses symbolic links, and O_NONBLOCK keeps the open from hanging on a pipe that
    // happens to bear a matching name.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(name.c_str());
    ::close(fd);
  }
}

// Gives 0 when the handle is closed or its size cannot be read.
int64_t FileSize(int Handle) {
  struct stat st {};
  return Handle >= 0 && ::fstat(Handle, &st) == 0 ? int64_t(st.st_size) : 0;
}

}  // namespace

// Number of values in a frame, not bytes: the time, three per state, six per cut joint element if
// reactions are kept, four per contact point. State counts 10 and 2, one cut joint with reactions
// and two contact points give 1 + 30 + 6 + 6 + 8 = 51.
int64_t TXvaFrameLayout::Length() const {
  int64_t n = 1;
  for (int c : StateCounts)
    if (c > 0) n += 3 * int64_t(c);
  if (Reactions) n += 6 * int64_t(CutJointElements);
  return n + 4 * int64_t(ContactPoints);
}

// ---------------------------------------------------------------- TXvaFile

TXvaFile::~TXvaFile() { Close(); }

// Truncates an existing file at once, so the earlier results are lost even if the run fails;
// CreatePending keeps them until Commit.
bool TXvaFile::Create(const std::string& FileName, bool Double) {
  Close();
  fHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return StartWriting(FileName, Double);
}

bool TXvaFile::CreatePending(const std::string& FileName, bool Double) {
  Close();
  RemoveStalePendingFiles(FileName);
  // A name no other file has: the process number and a counter.
  const std::string stem = FileName + "." + std::to_string(::getpid()) + "-";
  // O_EXCL makes the open fail on a name already present, so no other run's file is overwritten.
  // Up to 100 names are tried.
  for (int k = 0; k < 100 && fHandle < 0; ++k) {
    const std::string name = stem + std::to_string(k) + ".new";
    fHandle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fHandle < 0) {
      // An error other than a taken name, such as a missing folder, would meet the next names too.
      if (errno != EEXIST) break;
      continue;
    }
    // Locked while this run has it open. Another run's clean-up may have
    // taken it for stale before the lock: then the next name.
    struct stat st {};
    // A link count of 0 means the file was unlinked between open and lock; writing would go to a
    // file that Commit could no longer rename.
    if (::flock(fHandle, LOCK_EX | LOCK_NB) != 0 || ::fstat(fHandle, &st) != 0 || st.st_nlink == 0) {
      ::close(fHandle);
      fHandle = -1;
      continue;
    }
    fPendingName = name;
  }
  return StartWriting(FileName, Double);
}

bool TXvaFile::Commit() {
  if (fHandle < 0) return false;
  if (fPendingName.empty()) return true;
  // The data is flushed before the rename, so the final name never comes to stand for unwritten
  // contents. On failure the pending name is still set, and Close deletes the file.
  if (::fsync(fHandle) != 0 || ::rename(fPendingName.c_str(), fFileName.c_str()) != 0) {
    Close();
    return false;
  }
  // From here Close keeps the file. The handle follows the renamed file, so writing can go on
  // after the commit.
  fPendingName.clear();
  return true;
}

bool TXvaFile::StartWriting(const std::string& FileName, bool Double) {
  if (fHandle < 0) return false;
  fFileName = FileName;
  // Must be set before the first RecordSize call, which sizes the header and both start positions.
  fDouble = Double;
  fWritten = true;
  const char* header = Double ? XvaDoubleHeader : XvaSingleHeader;
  if (!WriteAll(fHandle, header, size_t(RecordSize()), 0)) {
    Close();
    return false;
  }
  fWritePos = fReadPos = RecordSize();
  return true;
}

bool TXvaFile::Open(const std::string& FileName) {
  Close();
  fHandle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fHandle < 0) return false;
  fFileName = FileName;
  char header[8];
  const int64_t got = ReadAll(fHandle, header, sizeof header, 0);
  // The fourth header byte tells doubles from singles and so fixes the record size that the next
  // test relies on. With fewer than four bytes read, that test fails before the header is
  // compared.
  fDouble = got >= 4 && header[3] == 'd';
  if (got < RecordSize() || std::memcmp(header, "xva", 3) != 0) {
    Close();
    return false;
  }
  fWritePos = fReadPos = RecordSize();
  return true;
}

void TXvaFile::Close() {
  if (fHandle >= 0) {
    // Only a written file under its final name is worth flushing; a pending one is deleted just
    // below.
    if (fWritten && fPendingName.empty()) ::fsync(fHandle);
    ::close(fHandle);
  }
  // A pending file that was never put in place goes.
  if (!fPendingName.empty()) ::unlink(fPendingName.c_str());
  fPendingName.clear();
  fHandle = -1;
  fWritten = fInFrame = false;
  fPending.clear();
  fLoaded.clear();
  fTaken = 0;
}

// Counts the header as one record.
int64_t TXvaFile::SizeInRecords() const { return FileSize(fHandle) / RecordSize(); }

// Appends to Bytes, so that several calls can build up one frame. In a single-precision file each
// value is narrowed to float and comes back rounded.
void TXvaFile::Encode(const double* Values, int64_t Count, std::string& Bytes) const {
  const size_t start = Bytes.size();
  const int size = RecordSize();
  Bytes.resize(start + size_t(Count) * size_t(size));
  char* p = Bytes.data() + start;
  if (fDouble) {
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(p, Values, size_t(Count) * 8);
    else
      for (int64_t i = 0; i < Count; ++i, p += 8) PutLE(p, std::bit_cast<uint64_t>(Values[i]), 8);
  } else {
    for (int64_t i = 0; i < Count; ++i, p += 4)
      PutLE(p, std::bit_cast<uint32_t>(static_cast<float>(Values[i])), 4);
  }
}

void TXvaFile::WriteBytes(const std::string& Bytes) {
  if (fHandle < 0 || !fWritten) throw EInOutError("The result file is not open for writing");
  if (!WriteAll(fHandle, Bytes.data(), Bytes.size(), fWritePos)) {
    // Saved at once, because the truncation below may overwrite errno.
    const int err = errno;
    // Only whole frames stay in the file.
    if (::ftruncate(fHandle, fWritePos) != 0) {
    }
    throw EInOutError("Cannot write the result file " + fFileName + ": " + std::strerror(err));
  }
  // Moves only after the whole block is written, so it marks the end of the good data, to which a
  // failed write is cut back.
  fWritePos += int64_t(Bytes.size());
}

void TXvaFile::WriteFrame(const double* Values, int64_t Count) {
  std::string bytes;
  Encode(Values, Count, bytes);
  WriteBytes(bytes);
}

// Drops whatever an unfinished earlier frame had gathered.
void TXvaFile::BeginFrame() {
  fPending.clear();
  fInFrame = true;
}

void TXvaFile::WriteValues(const double* Values, int64_t Count) {
  if (fInFrame) {
    Encode(Values, Count, fPending);
    return;
  }
  // Outside BeginFrame and EndFrame the values go to the file at once.
  WriteFrame(Values, Count);
}

void TXvaFile::EndFrame() {
  fInFrame = false;
  std::string bytes;
  // The swap empties the gathered values before writing, so a write that throws leaves nothing
  // behind for the next frame.
  bytes.swap(fPending);
  WriteBytes(bytes);
}

int64_t TXvaFile::FrameCount(int64_t Length) const {
  if (fHandle < 0 || Length <= 0) return 0;
  // The division drops an unfinished last frame. With singles and 51 values a frame takes 204
  // bytes; a file of 1000 bytes has 996 after the header, hence 4 whole frames and 180 bytes over.
  return (FileSize(fHandle) - RecordSize()) / (Length * RecordSize());
}

bool TXvaFile::EndsInPartialFrame(int64_t Length) const {
  if (fHandle < 0 || Length <= 0) return false;
  return (FileSize(fHandle) - RecordSize()) % (Length * RecordSize()) != 0;
}

void TXvaFile::SeekFrame(int64_t Index, int64_t Length) {
  // Index counts from 0: frame 2 of 51 singles starts at 4 + 2 * 51 * 4 = 412. Only the position
  // is set; LoadFrame does the reading.
  fReadPos = RecordSize() + Index * Length * RecordSize();
}

TXvaFile::TFrameRead TXvaFile::LoadFrame(int64_t Length) {
  fLoaded.clear();
  fTaken = 0;
  if (fHandle < 0 || Length <= 0) return frFailed;
  const int size = RecordSize();
  const int64_t bytes = Length * size;
  fRaw.resize(size_t(bytes));
  const int64_t got = ReadAll(fHandle, fRaw.data(), fRaw.size(), fReadPos);
  if (got < 0) return frFailed;
  // The read position stays put, so a later call tries the same frame again, for instance once its
  // writer has completed it.
  if (got < bytes) return got == 0 ? frEnd : frPartial;
  fLoaded.resize(size_t(Length));
  const char* p = fRaw.data();
  if (fDouble) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(fLoaded.data(), p, size_t(bytes));
    } else {
      for (double& v : fLoaded) {
        v = std::bit_cast<double>(GetLE(p, 8));
        p += 8;
      }
    }
  } else {
    for (double& v : fLoaded) {
      v = std::bit_cast<float>(static_cast<uint32_t>(GetLE(p, 4)));
      p += 4;
    }
  }
  fReadPos += bytes;
  return frFrame;
}

bool TXvaFile::ReadValues(double* Values, int64_t Count) {
  // All or nothing: a request beyond the rest of the frame takes no values. fTaken never exceeds
  // the loaded size, so the unsigned difference cannot wrap.
  if (Count < 0 || fLoaded.size() - fTaken < size_t(Count)) return false;
  std::memcpy(Values, fLoaded.data() + fTaken, size_t(Count) * sizeof(double));
  fTaken += size_t(Count);
  return true;
}

// ------------------------------------------------------------ free routines

void WriteXvaValues(const double* Values, int Count) {
  if (!XvaFile) throw EInOutError("No result file is open");
  XvaFile->WriteValues(Values, Count);
}

bool ReadXvaValues(double* Values, int Count) { return XvaFile && XvaFile->ReadValues(Values, Count); }

void SaveXvaFrame(TXvaFile& File, const IXvaFrameSource& Source) {
  std::vector<double> values(size_t(Source.FrameLayout().Length()));
  // The source must fill exactly the number of values its layout announces.
  Source.GetFrame(values.data());
  File.WriteFrame(values.data(), int64_t(values.size()));
}

int ReadXvaFrame(TXvaFile& File, IXvaFrameSink& Sink, const std::string& Path) {
  const int64_t length = Sink.FrameLayout().Length();
  bool ok = File.IsOpen() && File.LoadFrame(length) == TXvaFile::frFrame;
  if (ok) {
    // Index 0 exists in every loaded frame, as a layout's length starts at 1 for the time.
    const double t = File.LoadedFrame()[0];
    ok = std::isfinite(t) && std::fabs(t) <= XvaMaxTime;
  }
  // A refused frame changes nothing in the model, not even its time: the
  // frame is checked whole before the sink sees any of it, so a replay that
  // stops here still shows the last frame it played.
  if (!ok) {
    // Copied before the file is closed; a given Path replaces the file's own name in the message.
    const std::string path = Path.empty() ? File.FileName() : Path;
    File.Close();
    ResultReplay = false;
    base::ShowSimulationError(XvaReadError, path, 1);
    return XvaReadError;
  }
  Sink.SetFrame(File.LoadedFrame().data());
  return 0;
}

}  // namespace zq::sim
