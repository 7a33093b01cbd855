/*
 * Moves bytes between callers and either a C file or a string held in memory. ReadBuffer and
 * WriteBuffer turn a short count from a stream's own Read or Write into an exception; direct
 * callers of those must check the count themselves. Each stream has one position, which reads and
 * writes share and advance.
 */
#include "platform/rtl/Stream.h"

#include <cerrno>
#include <cstring>

#include "platform/rtl/Exception.h"

namespace zq {

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : fFileName(FileName) {
  const char* mode = Mode == fmOpenRead ? "rb" : Mode == fmOpenReadWrite ? "r+b" : "w+b";
  fFile = std::fopen(FileName.c_str(), mode);
  if (!fFile) {
    const char* what = Mode == fmCreate ? "Cannot create file" : "Cannot open file";
    throw EInOutError(std::string(what) + " \"" + FileName + "\". " + std::strerror(errno));
  }
}

TFileStream::~TFileStream() {
  if (fFile) std::fclose(fFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return int64_t(std::fread(Buffer, 1, size_t(Count), fFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return int64_t(std::fwrite(Buffer, 1, size_t(Count), fFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  // Position() asks with offset 0 from the current place; skipping fseek then keeps the
  // end-of-file state, which fseek would clear.
  if (!(Origin == soCurrent && Offset == 0)) std::fseek(fFile, long(Offset), whence);
  return int64_t(std::ftell(fFile));
}

int64_t TFileStream::Size() {
  long pos = std::ftell(fFile);
  std::fseek(fFile, 0, SEEK_END);
  long size = std::ftell(fFile);
  std::fseek(fFile, pos, SEEK_SET);
  return int64_t(size);
}

int64_t TStringStream::Read(void* Buffer, int64_t Count) {
  // Negative when Seek has gone past the end; Count then drops below zero and the read returns 0.
  int64_t left = int64_t(fData.size()) - fPos;
  if (Count > left) Count = left;
  if (Count <= 0) return 0;
  std::memcpy(Buffer, fData.data() + fPos, size_t(Count));
  fPos += Count;
  return Count;
}

int64_t TStringStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Overwrites in place and grows only as needed. With 3 bytes held and position 5, writing 2
  // gives 7 bytes, and resize fills bytes 3 and 4 with zeros.
  if (fPos + Count > int64_t(fData.size())) fData.resize(size_t(fPos + Count));
  std::memcpy(fData.data() + fPos, Buffer, size_t(Count));
  fPos += Count;
  return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? fPos : int64_t(fData.size());
  int64_t p = base + Offset;
  if (p < 0) p = 0;
  fPos = p;
  return fPos;
}

}  // namespace zq
