// Arbitrary bytes as a result file of a small fixed model (two subsystems of
// 2 and 0 coordinates, one cut joint with reactions, one contact point: 17
// values a frame). Every frame is either taken whole or refused with error
// 39, and a refusal leaves the model as it was; no read goes past the end.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "sim/core/model/XvaFile.h"

using namespace zq;
using namespace zq::sim;

namespace {

class TModel : public IXvaFrameSink {
 public:
  TXvaFrameLayout FrameLayout() const override { return TXvaFrameLayout{{2, 0}, 1, true, 1}; }
  void SetFrame(const double* Values) override { State.assign(Values, Values + State.size()); }
  std::vector<double> State = std::vector<double>(17, 0.0);
};

// The file the inputs are written to, in memory.
const std::string& FuzzFile() {
  static const std::string path = [] {
    platform::SetMessageHandler([](const platform::TMessageRequest& r) {
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
    const int h = ::memfd_create("xva_fuzz", 0);
    if (h < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(h);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& path = FuzzFile();
  const int h = std::stoi(path.substr(path.rfind('/') + 1));
  if (::ftruncate(h, 0) != 0 || (Size > 0 && ::pwrite(h, Data, Size, 0) != ssize_t(Size))) std::abort();
  TXvaFile file;
  if (!file.Open(path)) return 0;
  const int recordSize = file.RecordSize();
  const int64_t frames = file.FrameCount(17);
  TModel model;
  int64_t played = 0;
  for (;;) {
    const std::vector<double> before = model.State;
    const int answer = ReadXvaFrame(file, model);
    if (answer == 0) {
      ++played;
      continue;
    }
    // Bit for bit: a frame taken before may hold NaNs.
    if (answer != 39 || std::memcmp(model.State.data(), before.data(), 17 * sizeof(double)) != 0 || file.IsOpen())
      std::abort();
    break;
  }
  // Only whole frames that lie inside the input were taken.
  if (base::MessageLog) base::MessageLog->Clear();  // every refusal is logged
  if (played > frames || int64_t(recordSize) * (1 + 17 * played) > int64_t(Size)) std::abort();
  return 0;
}
