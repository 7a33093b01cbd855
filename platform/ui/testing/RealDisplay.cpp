/*
 * Runs a private X screen out of child processes and compares pictures taken from it. Start brings
 * up the server, learns its number through a pipe, starts the manager on it and only then changes
 * this process's environment. Grab and XDoTool each run one short-lived program to its end with
 * fName as its DISPLAY, so they need a successful Start first. The server and the manager stay as
 * process ids in the object until the destructor ends them.
 */
#include "platform/ui/testing/RealDisplay.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QWidget>

#include "platform/ui/testing/UiTesting.h"

extern char** environ;

namespace zq::ui::testing {

namespace {

// The pointers lead into the strings of Args, so Args must outlive the result and stay unchanged.
// The null at the end marks where the list stops for posix_spawnp.
std::vector<char*> Argv(std::vector<std::string>& Args) {
  std::vector<char*> argv;
  for (auto& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the program with DISPLAY set to Display (when given); Keep is a
// descriptor the child inherits, Out (when not negative) becomes its
// standard output. Returns the process id, -1 when it cannot start.
pid_t Spawn(std::vector<std::string> Args, const std::string& Display, int Out = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (Out >= 0) posix_spawn_file_actions_adddup2(&actions, Out, 1);
  // What the helpers say is no part of the test's output.
  if (Out < 0) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env;
  // An inherited DISPLAY is left out when a new one follows, so that the child finds a single
  // entry.
  for (char** e = environ; *e; ++e)
    if (Display.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  if (!Display.empty()) env.push_back("DISPLAY=" + Display);
  auto argv = Argv(Args);
  auto envp = Argv(env);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Runs the program to its end; its exit code, -1 when it did not run.
int Run(const std::vector<std::string>& Args, const std::string& Display, std::string* Output = nullptr) {
  int fds[2] = {-1, -1};
  if (Output && pipe(fds) != 0) return -1;
  const pid_t pid = Spawn(Args, Display, Output ? fds[1] : -1);
  // The parent's write end must be closed before reading: read reports the end only when no writer
  // is left, so the loop below would otherwise never finish.
  if (Output) close(fds[1]);
  if (pid < 0) {
    if (Output) close(fds[0]);
    return -1;
  }
  // The pipe is emptied before waitpid. A child that writes more than the pipe holds blocks until
  // someone reads, and waiting for it first would hang both.
  if (Output) {
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) Output->append(buf, size_t(n));
    close(fds[0]);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const char* Program) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t from = 0;
  while (from <= p.size()) {
    // Without a further colon, find gives npos and the part ends at the string's end. For "/bin"
    // to is 4, from becomes 5 and the loop stops.
    const size_t to = std::min(p.find(':', from), p.size());
    const std::string file = p.substr(from, to - from) + "/" + Program;
    if (access(file.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Asks with SIGTERM, polls for about two seconds (200 times 10 ms), then kills. The waitpid calls
// also reap the child, so no zombie stays. Ids of 0 and below are turned away because kill would
// take them for groups of processes; the -1 left behind makes a second call do nothing.
void End(pid_t& Pid) {
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
      Pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, nullptr, 0);
  Pid = -1;
}

}  // namespace

TRealDisplay::~TRealDisplay() {
  // The manager is a client of the server, so it goes first.
  End(fManager);
  End(fServer);
}

bool TRealDisplay::Start(std::string& Why, int Width, int Height) {
  for (const char* program : {"Xvfb", "openbox", "xdotool", "import", "xprop"})
    if (!OnPath(program)) {
      Why = std::string(program) + " is not installed (tools/deps.sh installs it)";
      return false;
    }
  // The server picks a free display number and writes it to the pipe.
  int fds[2];
  if (pipe(fds) != 0) {
    Why = "no pipe";
    return false;
  }
  // The child inherits the pipe's write end under the same descriptor number, which is why the
  // number can be passed as text.
  fServer = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(Width) + "x" + std::to_string(Height) + "x24", "-nolisten", "tcp"},
                  "");
  // With this copy closed, a server that exits without writing ends the read loop below instead of
  // blocking it.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // An empty number covers a server that was started but ended before it reported a display.
  if (fServer < 0 || number.empty()) {
    Why = "Xvfb did not start";
    End(fServer);
    return false;
  }
  fName = ":" + number;
  fManager = Spawn({"openbox", "--sm-disable"}, fName);
  // The manager runs once it has put its check window on the root.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The property is looked up before the deadline is checked, so at least one look is made. On
  // failure the server keeps running until the destructor ends it.
  for (;;) {
    std::string out;
    Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, fName, &out);
    if (out.find("window id") != std::string::npos) break;
    if (std::chrono::steady_clock::now() > until || fManager < 0) {
      Why = "openbox did not start on " + fName;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Set last, so a failed Start leaves the environment of this process as it was.
  setenv("DISPLAY", fName.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

QImage TRealDisplay::Grab() const {
  std::string png;
  if (Run({"import", "-window", "root", "png:-"}, fName, &png) != 0) return {};
  QImage img;
  img.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
  return img.convertToFormat(QImage::Format_RGB32);
}

bool TRealDisplay::XDoTool(const std::vector<std::string>& Args) const {
  std::vector<std::string> all{"xdotool"};
  all.insert(all.end(), Args.begin(), Args.end());
  return Run(all, fName) == 0;
}

bool TRealDisplay::Click(QPoint At, int Button) const {
  // With --sync xdotool waits for the pointer's move before it goes on to the click.
  return XDoTool({"mousemove", "--sync", std::to_string(At.x()), std::to_string(At.y()), "click",
                  std::to_string(Button)});
}

bool TRealDisplay::DoubleClick(QPoint At) const {
  return XDoTool({"mousemove", "--sync", std::to_string(At.x()), std::to_string(At.y()), "click", "--repeat",
                  "2", "--delay", "80", "1"});
}

bool TRealDisplay::Key(const std::string& Keys) const { return XDoTool({"key", "--delay", "40", Keys}); }

bool TRealDisplay::WaitFor(const std::function<bool()>& Test, int Ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Tested before the time is checked, so Test runs at least once even with Ms 0.
    if (Test()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

QRect ScreenRect(const QWidget& W) { return QRect(W.mapToGlobal(QPoint(0, 0)), W.size()); }

double DifferentPixels(const QImage& A, const QImage& B, int Tolerance) {
  // Two null pictures have equal sizes; they count as wholly different, which also keeps the
  // division below from having a zero divisor.
  if (A.size() != B.size() || A.isNull()) return 1;
  // Both are brought to 32 bits a pixel so that their scan lines can be read as QRgb.
  const QImage a = A.convertToFormat(QImage::Format_RGB32), b = B.convertToFormat(QImage::Format_RGB32);
  long bad = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if (std::abs(qRed(ra[x]) - qRed(rb[x])) > Tolerance || std::abs(qGreen(ra[x]) - qGreen(rb[x])) > Tolerance ||
          std::abs(qBlue(ra[x]) - qBlue(rb[x])) > Tolerance)
        ++bad;
  }
  return double(bad) / (double(a.width()) * a.height());
}

int TextRowsOn(const QImage& Image, const QRect& Strip, QRgb Background, int Tolerance) {
  // Clipping keeps pixel() inside the picture; a strip wholly outside it gives an empty rectangle
  // and 0 rows.
  const QRect r = Strip.intersected(Image.rect());
  int rows = 0;
  bool inRow = false;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    bool ink = false;
    for (int x = r.left(); x <= r.right() && !ink; ++x) {
      const QRgb p = Image.pixel(x, y);
      ink = std::abs(qRed(p) - qRed(Background)) > Tolerance || std::abs(qGreen(p) - qGreen(Background)) > Tolerance ||
            std::abs(qBlue(p) - qBlue(Background)) > Tolerance;
    }
    // A run is counted at its first row only: rows of plain, ink, ink, plain, ink give 2.
    if (ink && !inRow) ++rows;
    inRow = ink;
  }
  return rows;
}

std::string SaveShot(const QImage& Image, const std::string& Name) {
  const std::string path = ShotsDirectory() + "/" + Name + ".png";
  // An empty string tells the caller that the file could not be written.
  return Image.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

}  // namespace zq::ui::testing
