#pragma once
// A screen of its own for tests of what a person sees and does: an X server
// (Xvfb) with a window manager (openbox) that the test starts, input given
// as real events through the server's XTest extension (xdotool), and
// pictures of the screen as the X server holds it (ImageMagick's import),
// not as the program renders its windows offscreen.
//
// Start it before the windowing layer is made: Start points DISPLAY at the
// new server and asks Qt for its X11 platform.

#include <functional>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>
#include <sys/types.h>
#include <vector>

class QWidget;

namespace zq::ui::testing {

class TRealDisplay {
 public:
  TRealDisplay() = default;
  TRealDisplay(const TRealDisplay&) = delete;
  TRealDisplay& operator=(const TRealDisplay&) = delete;
  // Ends the window manager and the server (by their process ids).
  ~TRealDisplay();

  // Starts the server and the window manager and waits until the manager
  // runs; false with Why when a program is missing or does not start.
  bool Start(std::string& Why, int Width = 1280, int Height = 1024);
  // ":N" of the running server.
  const std::string& Name() const { return fName; }

  // The whole screen as the X server holds it.
  QImage Grab() const;
  // Runs xdotool with the arguments on this display; true when it exits 0.
  bool XDoTool(const std::vector<std::string>& Args) const;
  // A real click of Button at the screen point, and keys in xdotool's
  // names ("ctrl+m", "Return") to the window that has the input focus.
  bool Click(QPoint At, int Button = 1) const;
  bool DoubleClick(QPoint At) const;
  bool Key(const std::string& Keys) const;
  // Waits until Test holds, processing the program's events meanwhile;
  // false after Ms milliseconds.
  static bool WaitFor(const std::function<bool()>& Test, int Ms = 5000);

 private:
  std::string fName;
  pid_t fServer = -1;
  pid_t fManager = -1;
};

// The widget's rectangle on the screen (device pixels of a screen at ratio 1).
QRect ScreenRect(const QWidget& W);
// The share of pixels in the two equally sized pictures whose colour
// differs by more than Tolerance in a channel; 1 for pictures of other sizes.
double DifferentPixels(const QImage& A, const QImage& B, int Tolerance);
// The lines of text in the Strip of the picture on a plain Background: the
// runs of pixel rows holding a pixel unlike the background (a channel off
// by more than Tolerance), separated by rows of background only. The value
// labels beside a graph's axis give one run per label.
int TextRowsOn(const QImage& Image, const QRect& Strip, QRgb Background, int Tolerance);
// Writes the picture under <ShotsDirectory>/<Name>.png for a person to see;
// returns the path.
std::string SaveShot(const QImage& Image, const std::string& Name);

}  // namespace zq::ui::testing
