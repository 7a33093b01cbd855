#pragma once
// Byte streams: the abstract stream with position and size, and a stream in
// memory. Values are read and written in the machine's little-endian order.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq {

static_assert(std::endian::native == std::endian::little, "streams are written little-endian");

ZQ_EXCEPTION(EStreamError, Exception);
// A stream ended before the bytes a reader needed, or holds bytes that
// cannot be what the reader expects.
ZQ_EXCEPTION(EReadError, EStreamError);
ZQ_EXCEPTION(EWriteError, EStreamError);

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
  ZQ_CLASS(TStream, TObject)
 public:
  // Up to Count bytes; returns how many were read or written.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // The new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  // Bytes between the position and the end.
  int64_t Remaining() { return Size() - Position(); }

  // Exactly Count bytes, or EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Count bytes of Source from its position (all of it from its start when
  // Count is 0); returns the number copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);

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

class TMemoryStream : public TStream {
  ZQ_CLASS(TMemoryStream, TStream)
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view Bytes) : fData(Bytes.begin(), Bytes.end()) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return int64_t(fData.size()); }
  void SetSize(int64_t NewSize) override;

  void Clear();
  const uint8_t* Memory() const { return fData.data(); }
  std::string Bytes() const { return std::string(fData.begin(), fData.end()); }

 private:
  std::vector<uint8_t> fData;
  int64_t fPosition = 0;
};

}  // namespace zq
