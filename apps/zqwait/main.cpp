// zqwait: the wait window of the library's long work, in a process of its
// own so that it keeps drawing while its caller computes without pumping
// window messages. Started with the window's state as arguments; its
// standard input brings one command per line and every command is answered
// on standard output ("ok" or "fail", one line) once it has been applied.
// The end of the input, or "close", ends the window. A close that arrives
// before the window appears ends the program without ever showing it.
//
// Commands: caption TEXT, description TEXT, mode 0|1 (marquee, stepped),
// marquee-time MS, min N, max N, position N, image FILE, state (answers the
// shown state as tab-separated key=value pairs), picture FILE (a PNG of the
// window), close. Texts escape backslash, line feed and carriage return.

#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/WaitWindowProtocol.h"

namespace {

// The bar: a marquee block that moves one pixel every marquee interval, or
// the stepped fill of position within the full 32-bit range.
class TWaitBar : public QWidget {
 public:
  explicit TWaitBar(QWidget* Parent) : QWidget(Parent) {
    fClock.start();
    QObject::connect(&fTimer, &QTimer::timeout, this, [this] { update(); });
  }
  bool Marquee = true;
  int MarqueeTime = 8;
  long long Min = 0, Max = 100, Position = 0;
  void Apply() {
    // The picture follows the clock; the timer only asks for repaints.
    if (Marquee)
      fTimer.start(std::max(MarqueeTime, 15));
    else
      fTimer.stop();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), QColor(230, 230, 230));
    p.setPen(QColor(188, 188, 188));
    p.drawRect(r);
    const QColor fill(6, 176, 37);
    const int inner = width() - 2;
    if (Marquee) {
      const int block = std::max(inner / 4, 1);
      const long long step = fClock.elapsed() / std::max(MarqueeTime, 1);
      const int x = int(step % (inner + block)) - block;
      p.fillRect(QRect(1 + std::max(x, 0), 1, std::min(x + block, inner) - std::max(x, 0), height() - 2), fill);
    } else if (Max > Min) {
      const double f = std::clamp(double(Position - Min) / double(Max - Min), 0.0, 1.0);
      p.fillRect(QRect(1, 1, int(inner * f), height() - 2), fill);
    }
  }

 private:
  QElapsedTimer fClock;
  QTimer fTimer;
};

class TWaitWindow : public QWidget {
 public:
  TWaitWindow() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // 400 x 98 with the frame: the client area below a title bar.
    const int w = 394, h = 70;
    setFixedSize(w, h);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(pal);
    setAutoFillBackground(true);
    setCursor(Qt::WaitCursor);
    Bar = new TWaitBar(this);
    Bar->setGeometry(3, h - 24, w - 6, 20);
    Label = new QLabel(this);
    Label->setObjectName("ST_U");
    Label->setGeometry(3, 7, w - 6, h - 24 - 9);
    Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font("Tahoma");
    font.setPixelSize(13);
    Label->setFont(font);
    Image = new QLabel(this);
    Image->setObjectName("ST_P");
    Image->setGeometry(Label->geometry());
    Image->hide();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect g = s->geometry();
      move(g.x() + (g.width() - 400) / 2, g.y() + (g.height() - 98) / 2);
    }
  }
  TWaitBar* Bar;
  QLabel* Label;
  QLabel* Image;
  std::string Caption, Description, ImageFile;
};

TWaitWindow* Window = nullptr;
bool Closing = false;

void Answer(bool Ok) {
  const char* line = Ok ? "ok\n" : "fail\n";
  (void)!::write(1, line, std::char_traits<char>::length(line));
}

void AnswerText(const std::string& Text) {
  const std::string line = "ok " + Text + "\n";
  (void)!::write(1, line.data(), line.size());
}

long long Number(const std::string& s, bool& Ok) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  Ok = end && end != s.c_str() && *end == '\0';
  return v;
}

void SetImage(const std::string& File) {
  Window->ImageFile = File;
  QPixmap pm;
  if (!File.empty() && pm.load(QString::fromStdString(File))) {
    Window->Image->setPixmap(pm);
    Window->Image->show();
  } else {
    Window->Image->hide();
  }
}

void Handle(const std::string& Line) {
  const size_t space = Line.find(' ');
  const std::string cmd = Line.substr(0, space);
  const std::string arg = space == std::string::npos ? std::string() : zq::base::UnescapeWaitLine(Line.substr(space + 1));
  TWaitWindow& w = *Window;
  bool ok = true;
  if (cmd == "caption") {
    w.Caption = arg;
    w.setWindowTitle(QString::fromStdString(arg));
  } else if (cmd == "description") {
    w.Description = arg;
    w.Label->setText(QString::fromStdString(arg));
  } else if (cmd == "mode") {
    const long long v = Number(arg, ok);
    if (ok) w.Bar->Marquee = v == 0;
    w.Bar->Apply();
  } else if (cmd == "marquee-time") {
    const long long v = Number(arg, ok);
    if (ok) w.Bar->MarqueeTime = int(v);
    w.Bar->Apply();
  } else if (cmd == "min" || cmd == "max" || cmd == "position") {
    const long long v = Number(arg, ok);
    if (ok) (cmd == "min" ? w.Bar->Min : cmd == "max" ? w.Bar->Max : w.Bar->Position) = v;
    w.Bar->update();
  } else if (cmd == "image") {
    SetImage(arg);
  } else if (cmd == "state") {
    AnswerText("caption=" + zq::base::EscapeWaitLine(w.Caption) + "\tdescription=" + zq::base::EscapeWaitLine(w.Description) +
               "\tmode=" + std::to_string(w.Bar->Marquee ? 0 : 1) + "\tmarquee-time=" +
               std::to_string(w.Bar->MarqueeTime) + "\tmin=" + std::to_string(w.Bar->Min) +
               "\tmax=" + std::to_string(w.Bar->Max) + "\tposition=" + std::to_string(w.Bar->Position) +
               "\tvisible=" + std::to_string(w.isVisible() ? 1 : 0));
    return;
  } else if (cmd == "picture") {
    ok = w.grab().save(QString::fromStdString(arg), "PNG");
  } else if (cmd == "close") {
    Closing = true;
  } else {
    ok = false;
  }
  Answer(ok);
}

std::string Input;

// Reads what standard input holds now (Wait: block until something comes);
// false at its end.
bool ReadInput(bool Wait) {
  pollfd p{0, POLLIN, 0};
  if (::poll(&p, 1, Wait ? -1 : 0) <= 0) return true;
  char buf[4096];
  const ssize_t n = ::read(0, buf, sizeof buf);
  if (n <= 0) return false;
  Input.append(buf, size_t(n));
  return true;
}

void HandleLines() {
  size_t nl;
  while (!Closing && (nl = Input.find('\n')) != std::string::npos) {
    const std::string line = Input.substr(0, nl);
    Input.erase(0, nl + 1);
    Handle(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TWaitWindow window;
  Window = &window;
  window.Bar->MarqueeTime = 8;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    bool ok = true;
    if (key == "--caption") {
      window.Caption = value;
      window.setWindowTitle(QString::fromStdString(value));
    } else if (key == "--description") {
      window.Description = value;
      window.Label->setText(QString::fromStdString(value));
    } else if (key == "--mode") {
      window.Bar->Marquee = Number(value, ok) == 0;
    } else if (key == "--marquee-time") {
      const long long v = Number(value, ok);
      if (ok) window.Bar->MarqueeTime = int(v);
    } else if (key == "--min") {
      const long long v = Number(value, ok);
      if (ok) window.Bar->Min = v;
    } else if (key == "--max") {
      const long long v = Number(value, ok);
      if (ok) window.Bar->Max = v;
    } else if (key == "--position") {
      const long long v = Number(value, ok);
      if (ok) window.Bar->Position = v;
    } else if (key == "--image") {
      SetImage(value);
    }
  }
  window.Bar->Apply();
  // What came while the program started is applied before the window shows;
  // a close among it ends the program with no window shown.
  if (!ReadInput(false)) return 0;
  if (Input.find("close\n") == 0 || Input.find("\nclose\n") != std::string::npos) {
    HandleLines();
    return 0;
  }
  window.show();
  HandleLines();
  if (Closing) return 0;
  QSocketNotifier notifier(0, QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    if (!ReadInput(false)) {
      app.quit();
      return;
    }
    HandleLines();
    if (Closing) app.quit();
  });
  return app.exec();
}
