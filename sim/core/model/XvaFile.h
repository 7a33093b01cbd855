#pragma once
// The result file (".xva"): the state of the whole model at successive
// instants of a run.
//
// An untyped file of fixed-size records without any length field, index or
// trailer. Every value is a little-endian IEEE 754 number, binary32 (records
// of 4 bytes) or binary64 (records of 8 bytes), one precision per file.
// Record 0 is the header: "xva." (4 bytes) for singles, "xvad####" (8 bytes)
// for doubles; the fourth byte tells the precision ('d' doubles, anything
// else singles). Frames of equal length follow back to back, each holding
// the time, then for every subsystem with n coordinates its n coordinates,
// n velocities and n accelerations, then 6 reaction values per cut-joint
// element (when the frame carries reactions) and 4 values per contact point.
//
// Each frame goes to the file in one write and comes back in one read. A
// frame is read whole and checked, by the magnitude of its time only, before
// any of it reaches the model: the frames before a damaged one play, the
// damaged one is refused with error 39 and leaves the model as it was, and
// nothing after it is read. Times that decrease are read as they stand. A
// file cut off inside a frame (a run stopped while writing) plays its whole
// frames; the cut is reported once, when the partial frame is reached.
// A frame that cannot be written completely is cut off again, so the file
// keeps only whole frames, before the write error is raised.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"

namespace zq::sim {

// --- Globals that govern the result file -------------------------------------

extern bool WriteXVA;          // a run creates the result file
extern std::string XVAFileName;  // the file's base name
extern bool XVADouble;         // a new file is written in double precision
extern bool XVAReadDouble;     // the file being read is in double precision
// Frames of a constrained model carry the reactions block. Every run sets
// it at its start, and it starts set, so that a replay before any run reads
// the frames as runs write them.
extern bool XVAReactions;
extern bool ResultReplay;      // a result file is being played back

// The error code of a result file that cannot be read.
inline constexpr int XvaReadError = 39;
// Frames whose time exceeds this magnitude are refused.
inline constexpr double XvaMaxTime = 100000;

inline constexpr char XvaSingleHeader[4] = {'x', 'v', 'a', '.'};
inline constexpr char XvaDoubleHeader[8] = {'x', 'v', 'a', 'd', '#', '#', '#', '#'};

// The make-up of one frame of a model.
struct TXvaFrameLayout {
  // Coordinate count of each subsystem in tree order (0 contributes nothing).
  std::vector<int> StateCounts;
  // Elements of the cut-joint lists (6 values each when Reactions is set).
  int CutJointElements = 0;
  bool Reactions = false;
  // Contact points of the point-contact lists (4 values each).
  int ContactPoints = 0;

  // Values in the frame: 1 + 3 * sum(n) + 6 * reaction elements + 4 * points.
  int64_t Length() const;
};

// What writes one frame: the model's current state as the frame's values.
class IXvaFrameSource {
 public:
  virtual ~IXvaFrameSource() = default;
  virtual TXvaFrameLayout FrameLayout() const = 0;
  // Fills Values (FrameLayout().Length() of them) in the file's order.
  virtual void GetFrame(double* Values) const = 0;
};

// What takes one frame read: the frame's values become the model's state.
class IXvaFrameSink {
 public:
  virtual ~IXvaFrameSink() = default;
  virtual TXvaFrameLayout FrameLayout() const = 0;
  // Called only with a whole, checked frame.
  virtual void SetFrame(const double* Values) = 0;
};

// An open result file.
class TXvaFile {
 public:
  TXvaFile() = default;
  ~TXvaFile();
  TXvaFile(const TXvaFile&) = delete;
  TXvaFile& operator=(const TXvaFile&) = delete;

  // Creates the file anew (replacing one that exists) with the header of the
  // precision. False, with the file closed, when it cannot be created or its
  // header cannot be written.
  bool Create(const std::string& FileName, bool Double);
  // As Create, but the file is made under a temporary name beside FileName
  // ("<name>.<process>-<n>.new", locked while open), so that a file of that
  // name stays as it is until Commit puts this one in its place. Closing
  // without Commit removes the temporary file; those of runs killed before
  // that are removed here, at the next run of the model (a locked one
  // belongs to a run still going and stays).
  bool CreatePending(const std::string& FileName, bool Double);
  // Puts a pending file in place of FileName (flushed to disk first). False,
  // with the file closed and the temporary file removed, when it cannot;
  // true at once for an open file that is not pending.
  bool Commit();
  bool IsPending() const { return !fPendingName.empty(); }
  // Opens a file for reading: false, with the file closed, when it cannot be
  // opened or does not begin with a whole header of either precision.
  bool Open(const std::string& FileName);
  // Closes the file; one that was written is flushed to disk first.
  void Close();

  bool IsOpen() const { return fHandle >= 0; }
  bool IsDouble() const { return fDouble; }
  int RecordSize() const { return fDouble ? 8 : 4; }
  const std::string& FileName() const { return fFileName; }
  // The file's size in records (the header included), whole records only.
  int64_t SizeInRecords() const;

  // --- Writing
  // Appends one frame of Count values in one write. When the write fails the
  // file is cut back to its whole frames and EInOutError is raised.
  void WriteFrame(const double* Values, int64_t Count);
  // A frame built in several writes: BeginFrame, any number of WriteValues,
  // EndFrame (one write, as WriteFrame). WriteValues outside a frame writes
  // the values at once.
  void BeginFrame();
  void WriteValues(const double* Values, int64_t Count);
  void EndFrame();

  // --- Reading
  // Whole frames of Length values in the file, and whether a partial frame
  // follows them.
  int64_t FrameCount(int64_t Length) const;
  bool EndsInPartialFrame(int64_t Length) const;
  // Places the reading position at the start of frame Index (0-based).
  void SeekFrame(int64_t Index, int64_t Length);
  enum TFrameRead : int { frFrame, frEnd, frPartial, frFailed };
  // Reads the next Length values whole (one read) into the loaded frame;
  // frEnd at the end of the file, frPartial when the file ends inside the
  // frame, frFailed when the read fails. The position moves only past a
  // whole frame.
  TFrameRead LoadFrame(int64_t Length);
  const std::vector<double>& LoadedFrame() const { return fLoaded; }
  // Takes the next Count values of the loaded frame; false (Values
  // untouched) when fewer are left.
  bool ReadValues(double* Values, int64_t Count);

 private:
  bool StartWriting(const std::string& FileName, bool Double);
  void Encode(const double* Values, int64_t Count, std::string& Bytes) const;
  void WriteBytes(const std::string& Bytes);

  int fHandle = -1;
  bool fDouble = false;
  bool fWritten = false;
  bool fInFrame = false;
  std::string fFileName;
  std::string fPendingName;  // the temporary name of a pending file
  int64_t fWritePos = 0;  // bytes: the end of the last whole frame written
  int64_t fReadPos = 0;   // bytes: the start of the next frame to read
  std::string fPending;   // encoded values of the frame being built
  std::string fRaw;       // bytes of the frame last read
  std::vector<double> fLoaded;
  size_t fTaken = 0;
};

// The open result file that WriteXvaValues and ReadXvaValues use (not
// owned); nil when none is open.
extern TXvaFile* XvaFile;

// Count values to the open result file, as doubles or narrowed to singles
// by the file's precision. Raises EInOutError when no file is open or the
// write fails.
void WriteXvaValues(const double* Values, int Count);
// Count values of the frame last loaded from the open result file, widened
// to doubles; false when there are fewer.
bool ReadXvaValues(double* Values, int Count);

// Appends one frame taken from Source (one write).
void SaveXvaFrame(TXvaFile& File, const IXvaFrameSource& Source);

// Reads the frame at the file's position into Sink. 0 on success. 39 when
// the file is not open, the file ends (or is cut off) before the frame is
// whole, or the frame's time is not a number of magnitude 100000 at most:
// then message 388 is shown with Path (the file's own path when Path is
// empty), the file is closed, ResultReplay is cleared and Sink is not
// touched. Only the frame itself is checked: the frames before it have
// played, and a time below the one before it is read as it stands.
int ReadXvaFrame(TXvaFile& File, IXvaFrameSink& Sink, const std::string& Path = {});

}  // namespace zq::sim
