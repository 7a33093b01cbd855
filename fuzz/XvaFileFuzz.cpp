// Arbitrary bytes as a result file of a small fixed simulation model (a tree
// of two subsystems of 2 and 0 coordinates, one cut joint with reactions,
// one contact element of one point: 17 values a frame), read frame by frame
// through the model's reader as the replay does. Every frame is either
// taken whole or refused with error 39, and a refusal leaves the model as it
// was and the file closed; no read goes past the end of the input.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/Dialogs.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/XvaRun.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;

namespace {

class TContact : public TObject, public IXvaContactPoints {
 public:
  int XvaPointCount() const override { return 1; }
  void SaveXVA(double* Values, bool) const override { std::memcpy(Values, P, sizeof P); }
  void ReadXVA(const double* Values) override { std::memcpy(P, Values, sizeof P); }
  double P[4] = {0, 0, 0, 0};
};

struct TModel {
  TModel() {
    platform::SetMessageHandler([](const platform::TMessageRequest& r) {
      return platform::TMessageAnswer{platform::DismissResult(r.Buttons), false};
    });
    InitMainObjectUnit();
    SimSubsystems.assign(1, nullptr);
    for (int n : {2, 0}) {
      auto* ss = new TSimSubsystem;
      ss->ssIndex = int(Subs.size()) + 1;
      ss->SetTreeCounts(0, 0, n, n);
      ss->SubsInitialAllocMem();
      SimSubsystems.push_back(ss);
      Subs.push_back(ss);
    }
    Cut = new TSimCutJoint;
    Subs[0]->CutJointList.Add(Cut);
    Contact = new TContact;
    Subs[0]->PointsPlaneList.Add(Contact);
    TTreeInfo* tree = MainObject->AddTree(new TTreeInfo);
    tree->SetSubsystems({1, 2});
    tree->ANIntern = 1;
    XVAReactions = true;
    const int h = ::memfd_create("xva_fuzz", 0);
    if (h < 0) std::abort();
    Handle = h;
    Path = "/proc/self/fd/" + std::to_string(h);
  }
  // Everything a frame can change, bit for bit.
  std::vector<double> State() const {
    std::vector<double> v{MainObject->GetMOTime()};
    TSimSubsystem& ss = *Subs[0];
    for (const numerics::VectRPtr& p : {ss.xss[1], ss.xss[2], ss.IntegrSet.dx[3], ss.IntegrSet.pred_[1],
                                        ss.IntegrSet.pred_[2]})
      for (int i = 1; i <= 2; ++i) v.push_back(p[i]);
    for (int k = 1; k <= 3; ++k) v.push_back(Cut->Force[k]);
    for (int k = 1; k <= 3; ++k) v.push_back(Cut->Moments[2][k]);
    for (double p : Contact->P) v.push_back(p);
    return v;
  }
  std::vector<TSimSubsystem*> Subs;
  TSimCutJoint* Cut = nullptr;
  TContact* Contact = nullptr;
  int Handle = -1;
  std::string Path;
};

TModel& Model() {
  static TModel* m = new TModel;  // lives for the whole run
  return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TModel& m = Model();
  if (::ftruncate(m.Handle, 0) != 0 || (Size > 0 && ::pwrite(m.Handle, Data, Size, 0) != ssize_t(Size)))
    std::abort();
  const bool opens = OpenResultFileForReading(m.Path) == 0;
  if (base::MessageLog) base::MessageLog->Clear();  // every refusal is logged
  if (!opens) {
    if (XvaFile || ResultReplay) std::abort();
    return 0;
  }
  ResultReplay = true;
  const int recordSize = XvaFile->RecordSize();
  int64_t played = 0;
  for (;;) {
    const std::vector<double> before = m.State();
    int count = 1 + 3 * 2;
    const int answer = MainObject->ReadObjectXVA(count, m.Path);
    if (answer == 0) {
      if (count != 17) std::abort();
      ++played;
      continue;
    }
    // Bit for bit: a frame taken before may hold NaNs.
    const std::vector<double> after = m.State();
    if (answer != 39 || std::memcmp(after.data(), before.data(), after.size() * sizeof(double)) != 0 ||
        XvaFile->IsOpen() || ResultReplay || count != 7)
      std::abort();
    break;
  }
  if (base::MessageLog) base::MessageLog->Clear();
  // Only whole frames that lie inside the input were taken.
  if (int64_t(recordSize) * (1 + 17 * played) > int64_t(Size)) std::abort();
  CloseRunResultFile();
  return 0;
}
