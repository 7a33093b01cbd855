// Loaded into the stand-in host by the session test (LD_PRELOAD). It acts
// on nothing: it only tells the test where things are on the screen and
// what they show, so that the test can give real input there (XTest) and
// read the screen through the X server. The test writes one question to
// $ZQ_PROBE_DIR/question (renamed into place, "<number> <verb> <args>" with
// arguments parted by tabs); the probe answers in $ZQ_PROBE_DIR/answer
// ("<number>\n" and the answer's lines), also renamed into place.
//
//   window TITLE         screen rectangle of the shown window whose caption
//                        starts with TITLE
//   rects NAME           of every shown control of that name, each with
//                        its window's caption after the rectangle
//   rect NAME [WINDOW]   of the shown control of that name (in the window
//                        whose caption starts with WINDOW)
//   menu TEXT            of the item TEXT in a shown menu or menu bar
//   button TEXT          of a shown button with that caption
//   item TREE TEXT       of the item TEXT of the shown tree control TREE
//                        (made visible first); "PARENT/TEXT" names the
//                        item TEXT under the item PARENT
//   row LIST TEXT        of the row TEXT of the shown list control LIST
//   rows LIST            the rows of the shown list or tree control LIST
//   tab TEXT             of the shown tab TEXT
//   cells NAME           the cells of the shown table NAME, a row a line,
//                        parted by tabs
//   state NAME           "enabled" or "disabled"
//   text NAME            the text the control shows (label, edit, button,
//                        combo box)
//   texts NAME           every caption and value shown under the control,
//                        one a line, "CUT " before one that does not fit
//   grab FILE NAME [WINDOW]  the control drawn by the program into FILE (PNG)
//   active               the caption of the active window
//   modal                the caption of the active modal window

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTableWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>
#include <QEvent>

namespace {

QString gDir;
QString gLast;

QString Plain(QString Text) { return Text.remove('&'); }

QString RectText(const QRect& R) {
  return QString("%1 %2 %3 %4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height());
}

QRect Global(const QWidget* W, const QRect& Local) { return QRect(W->mapToGlobal(Local.topLeft()), Local.size()); }

QList<QWidget*> Shown() {
  QList<QWidget*> all;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    all << top;
    for (QWidget* w : top->findChildren<QWidget*>())
      if (w->isVisible()) all << w;
  }
  return all;
}

QWidget* Named(const QString& Name, const QString& Window) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !top->windowTitle().startsWith(Window)) continue;
    if (top->objectName() == Name) return top;
    for (QWidget* w : top->findChildren<QWidget*>(Name))
      if (w->isVisible()) return w;
  }
  return nullptr;
}

QWidget* Named(const QString& Name) {
  // The active window's control first: a name may recur in other windows.
  if (QWidget* active = QApplication::activeWindow())
    for (QWidget* w : active->findChildren<QWidget*>(Name))
      if (w->isVisible()) return w;
  for (QWidget* w : Shown())
    if (w->objectName() == Name) return w;
  return nullptr;
}

QString TextOf(QWidget* W) {
  if (auto* l = qobject_cast<QLabel*>(W)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(W)) return e->text();
  if (auto* b = qobject_cast<QAbstractButton*>(W)) return Plain(b->text());
  if (auto* c = qobject_cast<QComboBox*>(W)) return c->currentText();
  if (auto* p = qobject_cast<QProgressBar*>(W)) return QString::number(p->value());
  if (auto* e = W->findChild<QLineEdit*>()) return e->text();
  return W->windowTitle();
}

// Whether a text of that width fits the width at hand (a pixel of slack
// for rounding).
QString Line(const QString& Kind, const QString& Name, const QString& Text, int Needs, int Has, int Hidden = 0) {
  if (Hidden > 0 && Needs > Has - Hidden + 1)
    return QString("CUT %1 %2: %3 (%4 px past its parents' edge)").arg(Kind, Name, Text).arg(Hidden);
  return QString("%1%2 %3: %4").arg(Needs > Has + 1 ? "CUT " : "", Kind, Name, Text);
}

QStringList Texts(QWidget* Root) {
  QStringList out;
  QList<QWidget*> all{Root};
  all += Root->findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (!w->isVisible() || w->visibleRegion().isEmpty()) continue;
    // A control partly hidden by its parents (past their edge) shows only
    // its visible part.
    const QRect seen = w->visibleRegion().boundingRect();
    const int hidden = w->width() - seen.width();
    const QFontMetrics fm = w->fontMetrics();
    const QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().isEmpty() || l->wordWrap() || l->textFormat() == Qt::RichText) continue;
      const QString t = l->text().split('\n').first();
      out << Line("label", name, t, fm.horizontalAdvance(Plain(t)), l->contentsRect().width() - 2 * l->margin(), hidden);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (e->text().isEmpty() || !e->hasFrame()) {
        if (!e->text().isEmpty())
          out << Line("edit", name, e->text(), fm.horizontalAdvance(e->text()), e->width() - 4, hidden);
        continue;
      }
      // The edit's frame and its text margins (as the line edit lays out).
      const int has = e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - 4 -
                      e->textMargins().left() - e->textMargins().right();
      out << Line("edit", name, e->text(), fm.horizontalAdvance(e->text()), has, hidden);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      const QString t = Plain(b->text());
      if (t.isEmpty()) continue;
      int needs = fm.horizontalAdvance(t);
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) needs += fm.height() + 6;
      else needs += 6;
      if (!b->icon().isNull()) needs += b->iconSize().width() + 4;
      out << Line("button", name, t, needs, b->width(), hidden);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      if (c->currentText().isEmpty()) continue;
      // The arrow takes about a line's height.
      out << Line("combo", name, c->currentText(), fm.horizontalAdvance(c->currentText()),
                  c->width() - fm.height() - 12, hidden);
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < t->count(); ++i) {
        const QRect r = t->tabRect(i);
        if (!t->rect().intersects(r)) continue;
        out << Line("tab", name, Plain(t->tabText(i)), fm.horizontalAdvance(Plain(t->tabText(i))), r.width() - 8);
      }
    }
  }
  return out;
}

QStringList Answer(const QString& Verb, const QStringList& A) {
  if (Verb == "window") {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->isWindow() && top->windowTitle().startsWith(A.value(0)))
        return {RectText(Global(top, top->rect()))};
    return {};
  }
  if (Verb == "rect") {
    QWidget* w = A.size() > 1 ? Named(A[0], A[1]) : Named(A.value(0));
    if (w) return {RectText(Global(w, w->rect()))};
    return {};
  }
  if (Verb == "rects") {
    QStringList out;
    for (QWidget* w : Shown())
      if (w->objectName() == A.value(0)) out << RectText(Global(w, w->rect())) + " " + w->window()->windowTitle();
    return out;
  }
  if (Verb == "row" || Verb == "rows") {
    for (QWidget* w : Shown()) {
      if (w->objectName() != A.value(0)) continue;
      if (auto* list = qobject_cast<QListWidget*>(w)) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) {
          QListWidgetItem* item = list->item(i);
          if (Verb == "rows") {
            rows << item->text();
          } else if (item->text() == A.value(1)) {
            list->scrollToItem(item);
            return {RectText(Global(list->viewport(), list->visualItemRect(item)))};
          }
        }
        if (Verb == "rows") return rows;
      } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        QStringList rows;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
          int depth = 0;
          for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
          rows << QString(depth * 2, ' ') + (*it)->text(0);
        }
        if (Verb == "rows") return rows;
      }
    }
    return {};
  }
  if (Verb == "menu") {
    for (QWidget* w : Shown()) {
      if (auto* m = qobject_cast<QMenu*>(w)) {
        for (QAction* a : m->actions())
          if (Plain(a->text()) == A.value(0)) return {RectText(Global(m, m->actionGeometry(a)))};
      } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        for (QAction* a : bar->actions())
          if (Plain(a->text()) == A.value(0)) return {RectText(Global(bar, bar->actionGeometry(a)))};
      }
    }
    return {};
  }
  if (Verb == "button") {
    QWidget* active = QApplication::activeWindow();
    QAbstractButton* found = nullptr;
    for (QWidget* w : Shown())
      if (auto* b = qobject_cast<QAbstractButton*>(w); b && Plain(b->text()) == A.value(0) && b->isEnabled())
        if (!found || (active && b->window() == active)) found = b;
    if (found) return {RectText(Global(found, found->rect()))};
    return {};
  }
  if (Verb == "item") {
    for (QWidget* w : Shown()) {
      auto* tree = qobject_cast<QTreeWidget*>(w);
      if (!tree || tree->objectName() != A.value(0)) continue;
      const QString parent = A.value(1).contains('/') ? A.value(1).section('/', 0, 0) : QString();
      const QString text = A.value(1).section('/', -1);
      QTreeWidgetItem* item = nullptr;
      for (QTreeWidgetItem* i : tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive))
        if (parent.isEmpty() || (i->parent() && i->parent()->text(0) == parent)) {
          item = i;
          break;
        }
      if (!item) continue;
      for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
      tree->scrollToItem(item);
      return {RectText(Global(tree->viewport(), tree->visualItemRect(item)))};
    }
    return {};
  }
  if (Verb == "tab") {
    for (QWidget* w : Shown())
      if (auto* bar = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < bar->count(); ++i)
          if (Plain(bar->tabText(i)) == A.value(0)) return {RectText(Global(bar, bar->tabRect(i)))};
    return {};
  }
  if (Verb == "cells") {
    for (QWidget* w : Shown())
      if (auto* t = qobject_cast<QTableWidget*>(w); t && t->objectName() == A.value(0)) {
        QStringList rows;
        for (int r = 0; r < t->rowCount(); ++r) {
          QStringList cells;
          for (int c = 0; c < t->columnCount(); ++c) cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
          rows << cells.join('\t');
        }
        return rows;
      }
    return {};
  }
  if (Verb == "state") {
    if (QWidget* w = Named(A.value(0))) return {w->isEnabled() ? "enabled" : "disabled"};
    return {};
  }
  if (Verb == "text") {
    if (QWidget* w = Named(A.value(0))) return {TextOf(w)};
    return {};
  }
  if (Verb == "texts") {
    if (QWidget* w = Named(A.value(0))) return Texts(w);
    return {};
  }
  if (Verb == "grab") {
    QWidget* w = A.size() > 2 ? Named(A[1], A[2]) : Named(A.value(1));
    if (w && w->grab().toImage().save(A.value(0), "PNG")) return {"saved"};
    return {};
  }
  if (Verb == "windows") {
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) out << top->objectName() + " \"" + top->windowTitle() + "\" " + RectText(Global(top, top->rect()));
    return out;
  }
  if (Verb == "controls") {
    // The shown controls of the window, with their classes and places.
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || !top->windowTitle().startsWith(A.value(0))) continue;
      for (QWidget* w : top->findChildren<QWidget*>())
        if (w->isVisible() && !w->objectName().isEmpty())
          out << w->objectName() + " " + w->metaObject()->className() + " " + RectText(Global(w, w->rect())) + " " +
                     TextOf(w).left(40);
    }
    return out;
  }
  if (Verb == "active") {
    if (QWidget* w = QApplication::activeWindow()) return {w->windowTitle()};
    return {};
  }
  if (Verb == "modal") {
    if (QWidget* w = QApplication::activeModalWidget()) return {w->windowTitle()};
    return {};
  }
  return {"unknown question " + Verb};
}

void Poll() {
  QFile q(gDir + "/question");
  if (!q.open(QIODevice::ReadOnly)) return;
  const QString text = QString::fromUtf8(q.readAll());
  q.close();
  QFile::remove(gDir + "/question");
  const QString head = text.section('\n', 0, 0);
  const QString number = head.section(' ', 0, 0);
  if (number == gLast) return;
  gLast = number;
  const QString verb = head.section(' ', 1, 1);
  const QStringList args = head.section(' ', 2).split('\t');
  const QStringList answer = Answer(verb, args);
  QFile out(gDir + "/answer.part");
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  QTextStream s(&out);
  s << number << '\n';
  for (const QString& l : answer) s << l << '\n';
  s.flush();
  out.close();
  QFile::remove(gDir + "/answer");
  QFile::rename(gDir + "/answer.part", gDir + "/answer");
}

struct TTracer : QObject {
  bool eventFilter(QObject* O, QEvent* E) override {
    if (O->objectName() == "ZQCadGraphs" && (E->type() == QEvent::Hide || E->type() == QEvent::Show || E->type() == QEvent::ParentChange || E->type() == QEvent::Move)) {
      fprintf(stderr, "TRACE %s event %d\n", O->objectName().toUtf8().constData(), int(E->type()));
      void* b[40];
      int n = backtrace(b, 40);
      backtrace_symbols_fd(b, n, 2);
    }
    return false;
  }
};

void Started() {
  if (std::getenv("ZQ_PROBE_TRACE")) qApp->installEventFilter(new TTracer);
  const char* dir = std::getenv("ZQ_PROBE_DIR");
  if (!dir || !*dir) return;
  gDir = QString::fromUtf8(dir);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(30);
        QObject::connect(timer, &QTimer::timeout, [] { Poll(); });
        timer->start();
      },
      Qt::QueuedConnection);
}

__attribute__((constructor)) void Install() { qAddPreRoutine(&Started); }

}  // namespace
