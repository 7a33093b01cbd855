/*
 * Opens or creates a regular file and, when asked, maps it from offset 0 in the constructor;
 * FreeMapping and the destructor undo that. Each failure after the open closes the descriptor
 * before throwing, because the destructor does not run for an object whose constructor throws.
 */
#include "cad/converter/MemMapFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zq::cad {

TMemMapFile::TMemMapFile(const std::string& FileName, int32_t FileMode, int64_t Size, bool MapNow)
    : FFileName(FileName), FSize(Size), FFileMode(FileMode), FMapNow(MapNow) {
  const int flags = FileMode == 0 ? O_RDONLY : (FileMode == MemMapCreate ? O_RDWR | O_CREAT : O_RDWR);
  FFileHandle = ::open(FileName.c_str(), flags | O_CLOEXEC, 0644);
  if (FFileHandle < 0) throw EMMFError("Failed to open or create file");
  struct stat st {};
  if (::fstat(FFileHandle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(FFileHandle);
    FFileHandle = -1;
    throw EMMFError("Failed to open or create file");
  }
  FFileSize = st.st_size;
  // A mapping of nothing, or larger than a read-only file, cannot be made.
  const int64_t want = FSize != 0 ? FSize : FFileSize;
  bool mappable = want > 0 && FSize >= 0;
  if (mappable && FileMode == 0 && want > FFileSize) mappable = false;
  // A writable file shorter than the view is grown first, as touching pages beyond a file's end
  // raises SIGBUS: 100 bytes asked of a 40-byte file extend it to 100.
  if (mappable && FileMode != 0 && want > FFileSize && ::ftruncate(FFileHandle, want) != 0) mappable = false;
  if (!mappable) {
    ::close(FFileHandle);
    FFileHandle = -1;
    throw EMMFError("Failed to create file mapping");
  }
  if (FMapNow) {
    const int prot = FileMode == 0 ? PROT_READ : PROT_READ | PROT_WRITE;
    const int share = FileMode == 0 ? MAP_PRIVATE : MAP_SHARED;
    void* p = ::mmap(nullptr, size_t(want), prot, share, FFileHandle, 0);
    if (p == MAP_FAILED) {
      ::close(FFileHandle);
      FFileHandle = -1;
      throw EMMFError("Failed to map view of file");
    }
    FData = static_cast<uint8_t*>(p);
    FMappedSize = want;
  }
}

TMemMapFile::~TMemMapFile() {
  // A mapping outlives its descriptor, so closing before unmapping is allowed.
  if (FFileHandle >= 0) ::close(FFileHandle);
  FreeMapping();
}

void TMemMapFile::FreeMapping() {
  // FData is null after the first call, which makes a second one, such as the destructor's, do
  // nothing.
  if (FData) ::munmap(FData, size_t(FMappedSize));
  FData = nullptr;
  FMappedSize = 0;
}

}  // namespace zq::cad
