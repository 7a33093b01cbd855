// A person's session with the stand-in host on a screen of the test's own
// (Xvfb with openbox): the host is started as a person starts it, every
// step is real input through the X server's XTest extension (xdotool), and
// what the test checks on the screen is read back through the X server.
// The host carries a probe (SessionProbe.cpp) that only tells where things
// are and what they show. The pictures go to the session's shots folder.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QStringList>

#include "platform/ui/testing/RealDisplay.h"

namespace uit = zq::ui::testing;

extern char** environ;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

std::string ShotsDir() { return ZQ_SESSION_SHOTS; }

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Sleep(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// The host's process, its output in a log file.
class THostProcess {
 public:
  ~THostProcess() { Kill(); }
  bool Start(const std::vector<std::string>& Args, const std::string& Log) {
    fLog = Log;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own: the isolating shell and the host end together.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> args = Args;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&fPid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
  }
  std::string Output() const { return ReadFile(fLog); }
  // Waits for the end; its exit code, -1 while it runs on or when killed.
  int Wait(int Ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (fPid > 0) {
      int status = 0;
      const pid_t r = waitpid(fPid, &status, WNOHANG);
      if (r == fPid) {
        fPid = -1;
        fCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > until) return -1;
      Sleep(50);
    }
    return fCode;
  }
  bool Running() { return Wait(0) == -1 && fPid > 0; }
  void Kill() {
    if (fPid <= 0) return;
    // The host runs under the isolating shell: its group goes with it.
    const pid_t group = fPid;
    kill(-group, SIGTERM);
    if (Wait(3000) == -1 && fPid > 0) {
      kill(-group, SIGKILL);
      waitpid(fPid, nullptr, 0);
      fPid = -1;
    }
  }

 private:
  pid_t fPid = -1;
  int fCode = -1;
  std::string fLog;
};

// Questions to the probe in the host.
class TProbe {
 public:
  explicit TProbe(std::string Dir) : fDir(std::move(Dir)) {}
  // The answer's lines; empty when the host gives none within Ms.
  QStringList Ask(const QString& Verb, const QStringList& Args = {}, int Ms = 3000) {
    const QString number = QString::number(++fNumber);
    {
      QFile part(Q(fDir + "/question.part"));
      if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
      part.write((number + " " + Verb + " " + Args.join('\t') + "\n").toUtf8());
    }
    QFile::remove(Q(fDir + "/question"));
    QFile::rename(Q(fDir + "/question.part"), Q(fDir + "/question"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < until) {
      QFile a(Q(fDir + "/answer"));
      if (a.open(QIODevice::ReadOnly)) {
        QStringList lines = QString::fromUtf8(a.readAll()).split('\n');
        if (!lines.isEmpty() && lines.first() == number) {
          lines.removeFirst();
          while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
          return lines;
        }
      }
      Sleep(20);
    }
    return {};
  }
  // A rectangle the probe tells, asked until it is there (at most Ms).
  QRect WaitRect(const QString& Verb, const QStringList& Args, int Ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    do {
      const QStringList a = Ask(Verb, Args);
      if (!a.isEmpty()) {
        const QStringList n = a.first().split(' ');
        if (n.size() == 4) return QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
      }
      Sleep(100);
    } while (std::chrono::steady_clock::now() < until);
    return {};
  }
  static QString Q(const std::string& S) { return QString::fromStdString(S); }

 private:
  std::string fDir;
  int fNumber = 0;
};

QImage Grab(const QRect& R) { return gDisplay->Grab().copy(R); }

void Shot(const QImage& I, const std::string& Name) { I.save(QString::fromStdString(ShotsDir() + "/" + Name + ".png"), "PNG"); }

// The share of the picture's pixels that differ from its most frequent
// colour: a black or empty field has next to none.
double NotBackground(const QImage& I) {
  if (I.isNull()) return 0;
  std::map<QRgb, long> count;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) ++count[I.pixel(x, y) & 0xFFFFFF];
  long most = 0;
  for (const auto& [c, n] : count) most = std::max(most, n);
  return 1.0 - double(most) / (double(I.width()) * I.height());
}

QRect RectOf(const QString& Line) {
  const QStringList n = Line.split(' ');
  if (n.size() < 4) return {};
  return QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
}

// The pixels that changed from Before to After into one colour, the most
// frequent one among the changed (Colour); how many took it.
long ChangedInOneColour(const QImage& Before, const QImage& After, QRgb& Colour) {
  if (Before.size() != After.size()) return 0;
  std::map<QRgb, long> count;
  for (int y = 0; y < After.height(); ++y)
    for (int x = 0; x < After.width(); ++x)
      if ((Before.pixel(x, y) & 0xFFFFFF) != (After.pixel(x, y) & 0xFFFFFF)) ++count[After.pixel(x, y) & 0xFFFFFF];
  long most = 0;
  for (const auto& [c, n] : count)
    if (n > most) most = n, Colour = c;
  return most;
}

class HostSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
    QDir().mkpath(QString::fromStdString(ShotsDir()));
    probeDir = ShotsDir() + "/probe";
    QDir(QString::fromStdString(probeDir)).removeRecursively();
    QDir().mkpath(QString::fromStdString(probeDir));
    setenv("ZQ_PROBE_DIR", probeDir.c_str(), 1);
    probe = std::make_unique<TProbe>(probeDir);
  }
  void TearDown() override {
    if (HasFailure() && gDisplay) Shot(gDisplay->Grab(), "session_failed");
    host.Kill();
  }
  bool Click(const QRect& R, int Button = 1) { return !R.isEmpty() && gDisplay->Click(R.center(), Button); }
  // The rectangle once it stays put: a window the manager is still placing
  // moves after it was first shown.
  QRect Settled(const QString& Verb, const QStringList& Args, int Ms = 10000) {
    QRect last = probe->WaitRect(Verb, Args, Ms);
    for (int i = 0; i < 20 && !last.isEmpty(); ++i) {
      Sleep(150);
      const QRect now = probe->WaitRect(Verb, Args, 1000);
      if (now == last) break;
      last = now;
    }
    return last;
  }
  // Answers the question in the window whose caption starts with Window by
  // a click on its button, again while the window stays.
  bool Answer(const QString& Window, const QString& Button) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (probe->WaitRect("window", {Window}, 1000).isEmpty()) return attempt > 0;
      if (!Click(Settled("button", {Button}))) return false;
      if (uit::TRealDisplay::WaitFor([&] { return probe->Ask("window", {Window}).isEmpty(); }, 3000)) return true;
    }
    return false;
  }
  bool DoubleClick(const QRect& R) { return !R.isEmpty() && gDisplay->DoubleClick(R.center()); }
  // Waits until the host's output holds the text.
  bool WaitOutput(const std::string& Text, int Ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (host.Output().find(Text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until || !host.Running()) return host.Output().find(Text) != std::string::npos;
      Sleep(100);
    }
    return true;
  }

  std::string probeDir;
  std::unique_ptr<TProbe> probe;
  THostProcess host;
};

TEST_F(HostSession, APersonBuildsRunsAndAnalysesThePendulumFromTheHostWindow) {
  ASSERT_TRUE(host.Start({"sh", ZQ_RUN_ISOLATED, "--display", gDisplay->Name(), "--preload", ZQ_SESSION_PROBE, ZQ_HOST,
                          "--doc", ZQ_PENDULUM_DOCUMENT, ZQ_HOST_LIBRARY},
                         ShotsDir() + "/host.log"));

  // The library, as it loads, warns that this new user has no settings
  // yet; the person reads it and presses OK.
  const QRect warning = probe->WaitRect("window", {"Warning"}, 20000);
  ASSERT_FALSE(warning.isEmpty()) << host.Output();
  Shot(Grab(warning), "session_00_startup_warning");
  ASSERT_TRUE(Answer("Warning", "OK"));

  // The host's window: the document's name, the library's menu.
  ASSERT_FALSE(probe->WaitRect("window", {"zqhost - Маятник.a3d"}, 20000).isEmpty()) << host.Output();
  const QRect hostWindow = Settled("window", {"zqhost - Маятник.a3d"});
  ASSERT_FALSE(hostWindow.isEmpty()) << host.Output();
  EXPECT_EQ(probe->Ask("text", {"DocumentName"}), QStringList{"Маятник.a3d"});
  Shot(Grab(hostWindow), "session_01_host_window");
  ASSERT_TRUE(Click(Settled("menu", {"Libraries"})));
  const std::string out = host.Output();
  const size_t at = out.find("Library: ");
  ASSERT_NE(at, std::string::npos) << out;
  const QString libraryName = QString::fromStdString(out.substr(at + 9, out.find('\n', at) - at - 9));
  ASSERT_TRUE(Click(Settled("menu", {libraryName})));
  const QRect command2 = Settled("menu", {"Создать динамический объект"});
  Shot(gDisplay->Grab(), "session_02_libraries_menu");
  ASSERT_TRUE(Click(command2));

  // A first start asks whether to use the program's number separators:
  // the person says Yes.
  ASSERT_FALSE(probe->WaitRect("button", {"Yes"}, 20000).isEmpty()) << host.Output();
  Shot(gDisplay->Grab(), "session_02_separators_question");
  ASSERT_TRUE(Answer("Warning", "Yes"));

  // Command 2 converts the assembly and opens the model's editor.
  ASSERT_FALSE(probe->WaitRect("window", {"Model editor"}, 60000).isEmpty()) << host.Output();
  const QRect editor = Settled("window", {"Model editor"});
  if (std::getenv("ZQ_SESSION_DUMP")) {
    for (const QString& l : probe->Ask("controls", {"Model editor"})) std::printf("%s\n", l.toUtf8().constData());
    for (const QString& l : probe->Ask("windows")) std::printf("%s\n", l.toUtf8().constData());
  }

  // The editor's 3D view on the screen is the view's own render of it.
  const QRect view = probe->WaitRect("rect", {"PaintBox", "Model editor"});
  ASSERT_FALSE(view.isEmpty());
  const std::string own = ShotsDir() + "/session_04_view_own.png";
  QImage onScreen, rendered;
  double diff = 1;
  uit::TRealDisplay::WaitFor(
      [&] {
        onScreen = Grab(view);
        if (probe->Ask("grab", {QString::fromStdString(own), "PaintBox", "Model editor"}) != QStringList{"saved"})
          return false;
        rendered = QImage(QString::fromStdString(own)).convertToFormat(QImage::Format_RGB32);
        diff = uit::DifferentPixels(onScreen, rendered, 8);
        return diff < 0.01;
      },
      10000);
  Shot(onScreen, "session_04_view_screen");
  EXPECT_LT(diff, 0.01) << "the view on the screen is not what it renders";
  std::printf("session: view on the screen against its own render: %.4f of the pixels differ\n", diff);
  // The view shows a model, not an empty or black field.
  EXPECT_GT(NotBackground(onScreen), 0.01);
  Shot(gDisplay->Grab(), "session_03_editor");

  // A double click on the rod in the element tree shows its body form; its
  // texts are whole.
  ASSERT_TRUE(DoubleClick(probe->WaitRect("item", {"ObjectView", "Bodies/Стержень"})));
  QStringList texts;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor(
      [&] {
        texts = probe->Ask("texts", {"InspectorForm"});
        return texts.join('\n').contains("edMass");
      },
      10000))
      << "no body form in the inspector";
  Shot(Grab(probe->WaitRect("rect", {"InspectorForm"})), "session_05_body_form");
  if (std::getenv("ZQ_SESSION_DUMP"))
    for (const QString& t : texts) std::printf("%s\n", t.toUtf8().constData());
  // Any cut text fails; a known one that has become whole is told so that
  // it can leave the list (which may only shrink, and is empty now).
  const QStringList knownCut = {};
  QStringList stillCut;
  for (const QString& t : texts) {
    if (!t.startsWith("CUT ")) continue;
    const QString name = t.section(' ', 2, 2).chopped(1);
    if (knownCut.contains(name))
      stillCut << name;
    else
      ADD_FAILURE() << t.toUtf8().constData();
  }
  for (const QString& name : knownCut)
    if (!stillCut.contains(name)) std::printf("session: %s is whole now: take it off the known list\n", name.toUtf8().constData());

  // Ctrl+M: the simulation; the graph window's button opens a graph
  // window, whose variable wizard takes the rod's angle by clicks.
  ASSERT_TRUE(gDisplay->Key("ctrl+m"));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return probe->Ask("state", {"tbtnGrWindow"}) == QStringList{"enabled"}; }, 15000))
      << "Ctrl+M did not switch to the simulation";
  ASSERT_TRUE(Click(probe->WaitRect("rect", {"tbtnGrWindow"})));
  ASSERT_FALSE(probe->WaitRect("window", {"Graph window"}).isEmpty());
  const QRect graph = Settled("window", {"Graph window"});
  ASSERT_FALSE(graph.isEmpty());
  if (std::getenv("ZQ_SESSION_DUMP")) {
    for (const QString& l : probe->Ask("controls", {"Graph window"})) std::printf("%s\n", l.toUtf8().constData());
    for (const QString& l : probe->Ask("rows", {"lbVarType"})) std::printf("type: %s\n", l.toUtf8().constData());
  }
  ASSERT_TRUE(Click(probe->WaitRect("row", {"lbVarType", "Координаты"})));
  QStringList elements;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !(elements = probe->Ask("rows", {"lbVarElement"})).isEmpty(); }));
  QString angle;
  for (const QString& e : elements)
    if (e.contains("Стержень")) angle = e;
  ASSERT_FALSE(angle.isEmpty()) << elements.join(" | ").toUtf8().constData();
  ASSERT_TRUE(DoubleClick(probe->WaitRect("row", {"lbVarElement", angle})));
  Shot(Grab(graph), "session_06_graph_wizard");

  // The graph window came up over the editor's tool bar and the buttons
  // the person uses next (run, stop, linear analysis): the person drags it
  // down by its title bar.
  const QRect run = probe->WaitRect("rect", {"tbtnRun"});
  const QRect buttons =
      run.united(probe->WaitRect("rect", {"tbtnStop"})).united(probe->WaitRect("rect", {"tbtnLinearAnalysis"}));
  if (graph.intersects(buttons.adjusted(-2, -2, 2, 2))) {
    const int x = graph.center().x(), y = std::max(2, graph.top() - 10);
    const int down = std::min(buttons.bottom() + 30 - graph.top() + 30, 1024 - graph.bottom() - 5);
    const std::string sx = std::to_string(x);
    ASSERT_TRUE(gDisplay->XDoTool({"mousemove", "--sync", sx, std::to_string(y), "sleep", "0.2", "mousedown", "1",
                                   "sleep", "0.2", "mousemove", "--sync", sx, std::to_string(y + 15), "sleep", "0.1",
                                   "mousemove", "--sync", sx, std::to_string(y + down / 2), "sleep", "0.1",
                                   "mousemove", "--sync", sx, std::to_string(y + down), "sleep", "0.2", "mouseup", "1"}));
    ASSERT_TRUE(uit::TRealDisplay::WaitFor(
        [&] { return !probe->WaitRect("window", {"Graph window"}, 1000).intersects(buttons.adjusted(-2, -2, 2, 2)); }))
        << "the graph window cannot be moved away";
  }
  const QRect graphPlaced = probe->WaitRect("window", {"Graph window"});
  const QImage graphBefore = Grab(graphPlaced);

  // Run.
  ASSERT_TRUE(Click(run));
  // The run animates the model: in an animation window of its own when it
  // opened one, else in the editor's view. The pendulum's run takes a couple
  // of seconds: the view is looked for only until the run is seen to go.
  const auto gauge = [&] {
    const QStringList g = probe->Ask("text", {"Gauge"});
    return g.size() == 1 ? g.front().toInt() : -1;
  };
  QRect animation;
  uit::TRealDisplay::WaitFor(
      [&] {
        for (const QString& l : probe->Ask("rects", {"PaintBox"}))
          if (!l.contains("Model editor")) animation = RectOf(l);
        return !animation.isEmpty() || gauge() > 0;
      },
      3000);
  if (std::getenv("ZQ_SESSION_DUMP"))
    for (const QString& l : probe->Ask("windows")) std::printf("%s\n", l.toUtf8().constData());
  if (animation.isEmpty()) animation = probe->WaitRect("rect", {"PaintBox", "Model editor"});
  // Only what the graph window leaves of it is seen.
  if (animation.intersects(graphPlaced)) animation.setTop(std::max(animation.top(), graphPlaced.bottom() + 12));
  ASSERT_GT(animation.height(), 100);
  // Grabs a quarter of a second apart (about a fifth of the swing's period)
  // while the run goes: the first against the one that differs most. A grab
  // counts only when the run still went after it (an ended run may show the
  // model as it stood before).
  const QImage swing1 = Grab(animation);
  ASSERT_LT(gauge(), 100) << "the run ended before the animation could be grabbed";
  QImage swing2;
  double moved = 0;
  for (int i = 0; i < 40; ++i) {
    Sleep(250);
    const QImage later = Grab(animation);
    if (gauge() == 100) break;
    const double d = uit::DifferentPixels(swing1, later, 8);
    if (swing2.isNull() || d > moved) swing2 = later, moved = d;
  }
  ASSERT_FALSE(swing2.isNull()) << "the run ended before the animation could be grabbed twice";
  Shot(swing1, "session_07_animation_1");
  Shot(swing2, "session_08_animation_2");
  EXPECT_GT(NotBackground(swing1), 0.01) << "the animation window shows nothing";
  EXPECT_GT(moved, 0.002) << "the pendulum does not move on the screen";
  std::printf("session: grabs of the animation while the run goes: at most %.4f of the pixels differ\n", moved);
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return probe->Ask("text", {"Gauge"}) == QStringList{"100"}; }, 60000))
      << "the run did not reach its end";
  Sleep(500);
  const QImage graphAfter = Grab(probe->WaitRect("window", {"Graph window"}));
  Shot(graphAfter, "session_09_graph_after_run");
  QRgb curve = 0;
  const long drawn = ChangedInOneColour(graphBefore, graphAfter, curve);
  EXPECT_GT(drawn, 150) << "no curve drawn";
  std::printf("session: the run drew %ld pixels in colour #%06x\n", drawn, unsigned(curve));
  // That is the variable's colour: its mark in the window's variable list
  // (there before the run) has it.
  long mark = 0;
  for (int y = 0; y < graphBefore.height(); ++y)
    for (int x = 0; x < graphBefore.width(); ++x)
      if ((graphBefore.pixel(x, y) & 0xFFFFFF) == curve) ++mark;
  EXPECT_GE(mark, 40) << "the curve's colour is not the variable's";

  // Linear: the linear-analysis window's "Выполнить расчет" linearises the
  // model about its equilibrium; the frequency shown is the one of a rigid
  // rod swinging about the axle: the rod (a box 0.04 x 0.52 x 0.02 m whose
  // centre lies 0.24 m from the axle) has f = sqrt(g d / (k² + d²)) / 2π
  // with k² = (a² + b²) / 12 its inertia radius squared about the centre.
  // The finished run waits to be continued: Stop ends it.
  ASSERT_TRUE(Click(probe->WaitRect("rect", {"tbtnStop"})));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor(
      [&] { return probe->Ask("state", {"tbtnLinearAnalysis"}) == QStringList{"enabled"}; }, 10000))
      << "Linear stays disabled after the run";
  ASSERT_TRUE(Click(probe->WaitRect("rect", {"tbtnLinearAnalysis"})));
  ASSERT_FALSE(probe->WaitRect("window", {"Linear analysis"}).isEmpty());
  const QRect linear = Settled("window", {"Linear analysis"});
  ASSERT_TRUE(Click(Settled("button", {"Выполнить расчет"})));
  if (std::getenv("ZQ_SESSION_DUMP")) {
    Sleep(2000);
    for (const QString& l : probe->Ask("controls", {"Linear analysis"})) std::printf("%s\n", l.toUtf8().constData());
    for (const QString& l : probe->Ask("windows")) std::printf("%s\n", l.toUtf8().constData());
  }
  // The equilibrium is found and told.
  ASSERT_FALSE(probe->WaitRect("window", {"Information"}, 20000).isEmpty());
  Shot(gDisplay->Grab(), "session_10_equilibrium_found");
  ASSERT_TRUE(Answer("Information", "OK"));
  ASSERT_TRUE(Click(probe->WaitRect("tab", {"Частоты"})));
  if (std::getenv("ZQ_SESSION_DUMP")) {
    Sleep(1500);
    for (const QString& l : probe->Ask("controls", {"Linear analysis"})) std::printf("%s\n", l.toUtf8().constData());
    for (const QString& l : probe->Ask("windows")) std::printf("%s\n", l.toUtf8().constData());
  }
  QStringList rows;
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return (rows = probe->Ask("cells", {"FreqGrid"})).size() > 1; }, 20000));
  const QRect linearShown = probe->WaitRect("window", {"Linear analysis"});
  const QImage linearOnScreen = Grab(linearShown);
  Shot(linearOnScreen, "session_11_frequencies");
  // The graph window kept above leaves the linear-analysis window no place
  // clear of it on this screen: the new window is in front of it, whole,
  // its tab row too. The screen shows it as it draws itself.
  const std::string linearOwn = ShotsDir() + "/session_11_frequencies_own.png";
  ASSERT_EQ(probe->Ask("grab", {QString::fromStdString(linearOwn), "LinForm", "Linear analysis"}), QStringList{"saved"});
  const QImage linearRendered = QImage(QString::fromStdString(linearOwn)).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(linearRendered.size(), linearOnScreen.size());
  EXPECT_LT(uit::DifferentPixels(linearOnScreen, linearRendered, 24), 0.01)
      << "the linear-analysis window is partly hidden on the screen";
  const double g = 9.81, a = 0.04, b = 0.52, d = 0.24;
  const double f = std::sqrt(g * d / ((a * a + b * b) / 12 + d * d)) / (2 * std::acos(-1.0));
  bool found = false;
  for (const QString& r : rows)
    for (const QString& c : r.split('\t')) {
      bool ok = false;
      const double v = c.toDouble(&ok);
      if (ok && std::abs(v - f) < 1e-3 * f) found = true;
    }
  std::printf("session: closed form %.6f Hz; frequency page: %s\n", f, rows.join(" | ").toUtf8().constData());
  EXPECT_TRUE(found) << "frequency " << f << " Hz not among " << rows.join(" | ").toUtf8().constData();

  // The editor closes; asked to save, the person answers No; the host's
  // window comes back and closing it ends the host with 0.
  ASSERT_TRUE(Click(probe->WaitRect("button", {"Закрыть"})));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return probe->Ask("window", {"Linear analysis"}).isEmpty(); }));
  ASSERT_TRUE(Click(probe->WaitRect("item", {"ObjectView", "Bodies/Опора"})));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return probe->Ask("active").value(0).startsWith("Model editor"); }));
  ASSERT_TRUE(gDisplay->Key("alt+F4"));
  ASSERT_FALSE(probe->WaitRect("button", {"No"}, 10000).isEmpty());
  Shot(gDisplay->Grab(), "session_12_save_question");
  ASSERT_TRUE(Answer("Warning", "No"));
  ASSERT_TRUE(WaitOutput("Command 2 returned", 20000)) << host.Output();
  ASSERT_TRUE(Click(probe->WaitRect("window", {"zqhost"})));
  ASSERT_TRUE(gDisplay->Key("alt+F4"));
  EXPECT_EQ(host.Wait(20000), 0) << host.Output();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
