/*
 * Runs a Qt main window in which a person chooses a loaded library's commands, and makes the
 * application that window needs. StartHostApplication must come first; RunHostWindow then builds
 * the window, hooks it to the host's two callbacks and stays in the event loop. A menu choice goes
 * through a zero timer to Run, which calls the setup's RunCommand on the same thread, so a command
 * that opens windows can re-enter the event loop from inside Run. The fRunning flag covers that
 * stretch: it blocks a second command and the closing of the window.
 */
#include "apps/zqhost/HostWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/zqhost/HostDocument.h"

namespace zq::host {

namespace {

QString Q(const std::string& S) { return QString::fromUtf8(S.data(), int(S.size())); }

// The host's application. An error that escapes a library's event handler
// ends in the host, which tells it instead of ending the program.
class THostApplication : public QApplication {
 public:
  using QApplication::QApplication;
  // Exceptions must not travel through Qt's event loop, so they stop here and the event counts as
  // not handled.
  bool notify(QObject* Receiver, QEvent* Event) override {
    try {
      return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
      Tell(e.what());
    } catch (...) {
      Tell("unknown error");
    }
    return false;
  }

 private:
  static void Tell(const char* What) { std::fprintf(stderr, "zqhost: error in an event handler: %s\n", What); }
};

class THostWindow : public QMainWindow {
 public:
  THostWindow(THost& Host, const THostWindowSetup& Setup) : fHost(Host), fSetup(Setup) {
    setObjectName("HostWindow");
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* caption = new QLabel("Active document:");
    fDocument = new QLabel;
    fDocument->setObjectName("DocumentName");
    QFont big = fDocument->font();
    // QFontInfo gives the size really used, even for a font set in pixels, whose own pointSizeF()
    // is -1. A 10 point font becomes 14.
    big.setPointSizeF(QFontInfo(big).pointSizeF() * 1.4);
    big.setBold(true);
    fDocument->setFont(big);
    fPath = new QLabel;
    fPath->setObjectName("DocumentPath");
    fPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(caption);
    layout->addWidget(fDocument);
    layout->addWidget(fPath);
    layout->addStretch(1);
    setCentralWidget(central);

    QMenu* libraries = menuBar()->addMenu("&Libraries");
    libraries->setObjectName("LibrariesMenu");
    QMenu* library = libraries->addMenu(Q(Setup.LibraryName));
    library->setObjectName("LibraryMenu");
    for (const platform::TMenuItem& item : Setup.Commands) {
      QAction* a = library->addAction(Q(item.Text));
      a->setData(item.Id);
      // The lambda runs long after the constructor, so it holds copies and no reference into
      // Setup.
      const int id = item.Id;
      const QString text = Q(item.Text);
      // The command runs once the menu has closed.
      connect(a, &QAction::triggered, this, [this, id, text] {
        QTimer::singleShot(0, this, [this, id, text] { Run(id, text); });
      });
    }
    if (Setup.Commands.empty()) libraries->addAction("(the library has no commands)")->setEnabled(false);

    fStatus = new QLabel;
    fStatus->setObjectName("HostStatus");
    statusBar()->addWidget(fStatus, 1);
    ShowDocument();
    SetStatus("Ready: choose a command in Libraries");
    // At least 480 by 200: a hint of 300 by 220 gives 480 by 220.
    resize(sizeHint().expandedTo(QSize(480, 200)));
  }

  // Reads the name afresh from the host, so it can be called at any time. Once the window is
  // visible it only grows for a long path and does not shrink back.
  void ShowDocument() {
    const std::string file = fHost.ActiveFileName();
    if (file.empty()) {
      fDocument->setText("(no document)");
      fPath->clear();
      setWindowTitle("zqhost");
      return;
    }
    const QFileInfo info(Q(file));
    fDocument->setText(info.fileName());
    fPath->setText(info.absoluteFilePath());
    setWindowTitle("zqhost - " + info.fileName());
    // The whole path shows, as far as the screen allows.
    if (isVisible()) resize(size().expandedTo(sizeHint()));
  }

  // Blocks until the box is dismissed. During a command the status text set here lasts until Run
  // writes the outcome.
  void TellMessage(const std::string& Text) {
    SetStatus("Message: " + Q(Text));
    QMessageBox::information(this, "zqhost", Q(Text));
  }

 protected:
  void closeEvent(QCloseEvent* E) override {
    // A command's windows belong to it: the host stays until it returned.
    if (fRunning) {
      SetStatus("A command is running: close its windows first");
      E->ignore();
      return;
    }
    QMainWindow::closeEvent(E);
  }

 private:
  void SetStatus(const QString& Text) { fStatus->setText(Text); }

  void Run(int Id, const QString& Text) {
    if (fRunning) return;
    fRunning = true;
    menuBar()->setEnabled(false);
    const QString name = QString("Command %1 (%2)").arg(Id).arg(Text);
    SetStatus(name + " is running");
    // An exit code left by an earlier command must not be laid to this one: 0 before and 1 after
    // adds "exit code 1", while 1 before and after adds nothing.
    const int before = fHost.ExitCode();
    QString outcome;
    try {
      fSetup.RunCommand(unsigned(Id));
      outcome = name + " returned";
      if (fHost.ExitCode() != before) outcome += QString(", exit code %1").arg(fHost.ExitCode());
    } catch (const std::exception& e) {
      outcome = name + " failed: " + QString::fromUtf8(e.what());
    }
    fRunning = false;
    menuBar()->setEnabled(true);
    // The command may have changed the active document. The outcome comes last, so that it
    // replaces any message shown meanwhile.
    ShowDocument();
    SetStatus(outcome);
  }

  THost& fHost;
  THostWindowSetup fSetup;
  QLabel* fDocument = nullptr;
  QLabel* fPath = nullptr;
  QLabel* fStatus = nullptr;
  bool fRunning = false;
};

// A variable that is set but empty counts as not set.
bool Set(const char* Name) {
  const char* v = std::getenv(Name);
  return v && *v;
}

}  // namespace

bool HostHasDisplay() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) {
    const std::string p = platform;
    // Prefix tests, since a platform name may carry options: "offscreen:..." matches too. Other
    // platforms still need a display variable below.
    if (p.rfind("offscreen", 0) == 0 || p.rfind("minimal", 0) == 0 || p.rfind("vnc", 0) == 0) return false;
  }
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

std::shared_ptr<void> StartHostApplication() {
  // The library's 3D views draw with the fixed-function pipeline in
  // contexts that share their objects; both are chosen before the
  // application exists.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char arg0[] = "zqhost";
  static char* argv[] = {arg0, nullptr};
  return std::shared_ptr<void>(new THostApplication(argc, argv),
                               [](void* App) { delete static_cast<THostApplication*>(App); });
}

int RunHostWindow(THost& Host, const THostWindowSetup& Setup) {
  auto window = std::make_unique<THostWindow>(Host, Setup);
  // The callbacks hold a bare pointer to the window, so both are cleared before the window is
  // destroyed on return.
  Host.OnMessage = [w = window.get()](const std::string& Text) { w->TellMessage(Text); };
  Host.OnDocumentChanged = [w = window.get()] { w->ShowDocument(); };
  window->show();
  std::printf("Host window open\n");
  std::fflush(stdout);
  const int code = QApplication::exec();
  Host.OnMessage = nullptr;
  Host.OnDocumentChanged = nullptr;
  return code == 0 ? 0 : 1;
}

}  // namespace zq::host
