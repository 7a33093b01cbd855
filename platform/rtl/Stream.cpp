#include "platform/rtl/Stream.h"

#include <algorithm>
#include <cstring>

namespace zq {

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  char buffer[65536];
  int64_t done = 0;
  while (done < Count) {
    const int64_t n = std::min<int64_t>(Count - done, int64_t(sizeof buffer));
    Source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    done += n;
  }
  return done;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || fPosition >= int64_t(fData.size())) return 0;
  const int64_t n = std::min(Count, int64_t(fData.size()) - fPosition);
  std::memcpy(Buffer, fData.data() + fPosition, size_t(n));
  fPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (fPosition + Count > int64_t(fData.size())) fData.resize(size_t(fPosition + Count));
  std::memcpy(fData.data() + fPosition, Buffer, size_t(Count));
  fPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == soBeginning ? 0 : (Origin == soCurrent ? fPosition : int64_t(fData.size()));
  fPosition = std::max<int64_t>(0, base + Offset);
  return fPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  fData.resize(size_t(std::max<int64_t>(NewSize, 0)));
  if (fPosition > int64_t(fData.size())) fPosition = int64_t(fData.size());
}

void TMemoryStream::Clear() {
  fData.clear();
  fData.shrink_to_fit();
  fPosition = 0;
}

}  // namespace zq
