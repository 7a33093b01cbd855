#pragma once
// A file mapped into memory. Mode 0 maps it read-only; the mode
// MemMapCreate creates the file (of Size bytes); any other mode maps it for
// reading and writing. Size 0 maps the whole file.

#include <cstdint>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Object.h"

namespace zq::cad {

ZQ_EXCEPTION(EMMFError, Exception);

inline constexpr int32_t MemMapCreate = 0xFF00;

class TMemMapFile : public TObject {
 public:
  // Raises EMMFError "Failed to open or create file", "Failed to create file
  // mapping" (an empty file cannot be mapped either) or "Failed to map view
  // of file".
  TMemMapFile(const std::string& FileName, int32_t FileMode, int64_t Size, bool MapNow);
  ~TMemMapFile() override;
  TMemMapFile(const TMemMapFile&) = delete;
  TMemMapFile& operator=(const TMemMapFile&) = delete;

  // Unmaps the view.
  void FreeMapping();
  // The size asked for, or the file's size when none was.
  int64_t GetSize() const { return FSize != 0 ? FSize : FFileSize; }
  const uint8_t* Data() const { return FData; }
  uint8_t* MutableData() { return FFileMode != 0 ? FData : nullptr; }
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
  int64_t FSize = 0;
  int64_t FFileSize = 0;
  int32_t FFileMode = 0;
  int FFileHandle = -1;
  uint8_t* FData = nullptr;
  int64_t FMappedSize = 0;
  bool FMapNow = false;
};

}  // namespace zq::cad
