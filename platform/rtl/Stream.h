#pragma once
// Byte streams: files, memory and strings, with the position-based reads and
// writes the binary file formats use. Multi-byte values are little-endian.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Reads up to Count bytes; returns the number read (0 at the end).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes Count bytes; returns the number written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size() = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  // Raise EReadError / EWriteError when the bytes cannot be moved.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  void WriteString(std::string_view s) { WriteBuffer(s.data(), int64_t(s.size())); }
  // One byte, or -1 at the end.
  int ReadByte() {
    unsigned char c;
    return Read(&c, 1) == 1 ? c : -1;
  }

  template <class T>
  T ReadValue() {
    T v;
    ReadBuffer(&v, sizeof v);
    return v;
  }
  template <class T>
  void WriteValue(const T& v) {
    WriteBuffer(&v, sizeof v);
  }
};

enum TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

// A buffered file stream. Raises EInOutError when the file cannot be opened.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& FileName, TFileMode Mode);
  ~TFileStream() override;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  const std::string& FileName() const { return fFileName; }

 private:
  std::FILE* fFile = nullptr;
  std::string fFileName;
};

// A stream over bytes held in memory; DataString() gives them as a string.
class TStringStream : public TStream {
 public:
  TStringStream() = default;
  explicit TStringStream(std::string Data) : fData(std::move(Data)) {}
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return int64_t(fData.size()); }
  const std::string& DataString() const { return fData; }
  std::string& Data() { return fData; }

 private:
  std::string fData;
  int64_t fPos = 0;
};

using TMemoryStream = TStringStream;

ZQ_EXCEPTION(EStreamError, Exception);
ZQ_EXCEPTION(EReadError, EStreamError);
ZQ_EXCEPTION(EWriteError, EStreamError);

}  // namespace zq
