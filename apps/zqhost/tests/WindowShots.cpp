// Loaded into the stand-in host by its window tests (LD_PRELOAD). When the
// loaded library starts its windows, every window it shows is pictured to
// <ZQ_SHOT_PREFIX>-<n>.png (with a drawn title bar showing its caption), its
// caption and texts are printed, texts that are not plain English are
// flagged, and a modal window is answered with its default button so that
// the run goes on as if a person had clicked it. A file dialog is answered
// with the file $ZQ_SHOT_FILE (cancelled without it).

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/ui/testing/TitledPicture.h"

namespace {

int gShots = 0;
std::set<QWidget*> gSeen;

bool PlainEnglish(const QString& Text) {
  for (QChar c : Text)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return false;
  return true;
}

void Report(const char* What, const QString& Text) {
  std::printf("zqshots: %s: %s\n", What, Text.toUtf8().constData());
  if (!PlainEnglish(Text)) std::printf("zqshots: NOT ENGLISH: %s\n", Text.toUtf8().constData());
}

std::string Picture(QWidget* W) {
  const char* prefix = std::getenv("ZQ_SHOT_PREFIX");
  if (!prefix || !*prefix) return {};
  QImage img = zq::ui::testing::TitledPicture(W->grab().toImage(), W->windowTitle());
  std::string path = std::string(prefix) + "-" + std::to_string(++gShots) + ".png";
  return img.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

void Sweep() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || gSeen.count(w)) continue;
    gSeen.insert(w);
    std::string path = Picture(w);
    std::printf("zqshots: window \"%s\" pictured in %s\n", w->windowTitle().toUtf8().constData(), path.c_str());
    Report("caption", w->windowTitle());
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->isVisible() && !l->text().isEmpty()) Report("text", l->text());
    QAbstractButton* answer = nullptr;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (!b->isVisible()) continue;
      Report("button", b->text());
      auto* push = qobject_cast<QPushButton*>(b);
      if (push && push->isDefault()) answer = b;
    }
    std::fflush(stdout);
    if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
      QPointer<QFileDialog> d = dialog;
      const char* file = std::getenv("ZQ_SHOT_FILE");
      const QString chosen = file ? QString::fromUtf8(file) : QString();
      QTimer::singleShot(50, [d, chosen] {
        if (!d) return;
        if (chosen.isEmpty()) {
          d->reject();
          return;
        }
        std::printf("zqshots: file dialog answered with %s\n", chosen.toUtf8().constData());
        std::fflush(stdout);
        const QFileInfo info(chosen);
        d->setDirectory(info.absolutePath());
        if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) edit->setText(info.fileName());
        QMetaObject::invokeMethod(d.data(), "accept", Qt::QueuedConnection);
      });
      continue;
    }
    if (QApplication::activeModalWidget() == w || w->isModal()) {
      QPointer<QAbstractButton> target = answer;
      QPointer<QWidget> window = w;
      QTimer::singleShot(50, [target, window] {
        if (target)
          target->click();
        else if (window)
          window->close();
      });
    }
  }
}

void Started() {
  std::printf("zqshots: windows started\n");
  std::fflush(stdout);
  // The application is still being built: the sweeping starts with its
  // first event loop.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(100);
        QObject::connect(timer, &QTimer::timeout, [] { Sweep(); });
        timer->start();
      },
      Qt::QueuedConnection);
}

__attribute__((constructor)) void Install() { qAddPreRoutine(&Started); }

}  // namespace
