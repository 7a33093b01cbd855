// Recording a frame at every step of a run: the view's framebuffer read
// back and saved as a numbered bitmap file (CopyAFile), beside drawing the
// same frame, at 640 x 480, for scenes of 10k and 100k triangles. The
// counters: "ours" the recording, "ref" the drawing (ms a frame), "ratio"
// recording / drawing; the recording should cost at most twice the drawing.
// Needs a display with OpenGL (run under xvfb-run).

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "graphics/GraphicObject.h"
#include "platform/ui/testing/UiTesting.h"
#include "views/CopyAnimationWindow.h"
#include "bench/MeshScene.h"
#include "bench/PairTiming.h"

using namespace zq;
using namespace zq::views;

namespace {

class TRecordingWindow : public TCopyAnimationWindow {
 public:
  TRecordingWindow() : TCopyAnimationWindow(nullptr) { SetOwnerForm(this); }
  graphics::TGraphicObject* GO = nullptr;
  void SingleAWindDraw() override { DrawGO(GO, numerics::TMatrix3::_1(), numerics::TVector3(0.0), false, false, nullptr); }
};

void RecordFrame(benchmark::State& State) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) {
    State.SkipWithError(("OpenGL is not available: " + why).c_str());
    return;
  }
  bench::TMeshScene scene(int(State.range(0)));
  TRecordingWindow w;
  w.GO = &scene.GO;
  w.SetClientSize(640, 480);
  w.Show();
  ui::testing::Settle();
  w.CameraView(w.miFront);
  w.FormResize();
  const std::filesystem::path temp =
      std::filesystem::temp_directory_path() / ("zq-recording-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(temp);
  w.PathToTemp = temp.string();
  w.AnimType = atAVI;
  w.AnimEnabled = true;
  w.CopyEveryStep = true;
  w.FormPaint();
  glFinish();
  bench::TimePair(
      State,
      [&](bench::TLap& Lap) {
        Lap.Start();
        w.CopyAFile();
      },
      [&](bench::TLap& Lap) {
        Lap.Start();
        w.FormPaint();
        glFinish();
      });
  DeleteFrameFiles(w.BMPNameList);
  w.BMPNameList.Clear();
  w.AnimEnabled = false;
  std::filesystem::remove_all(temp);
}
BENCHMARK(RecordFrame)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunGLBenchmarks(argc, argv); }
