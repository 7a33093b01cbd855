// Loaded into the stand-in host by its window tests (LD_PRELOAD). When the
// loaded library starts its windows, every window it shows is pictured to
// <ZQ_SHOT_PREFIX>-<n>.png (with a drawn title bar showing its caption), its
// caption and texts are printed, texts that are not plain English are
// flagged, and a modal window is answered with its default button so that
// the run goes on as if a person had clicked it. A file dialog is answered
// with the file $ZQ_SHOT_FILE (cancelled without it). With $ZQ_SHOT_JOINT
// and $ZQ_SHOT_BODY2 the model editor is acted on before it is closed: the
// joint of that name is double-clicked in its tree, the joint's page is
// pictured, and the body of that name is chosen in the drop-down of the
// joint's second body. With $ZQ_SHOT_COORDS ("fix" or "read") the editor
// switches to the simulation (Ctrl+M) and the coordinate editor is shown
// (on the CAD wizard's coordinates page, or on the inspector's page
// "Начальные условия"): row 1's fixation mark is reported; with
// "fix" the fixation cell of row 1 and the stepping cell of row 2 are
// clicked, the page is pictured and the fixation is saved through the
// coordinate editor's popup, its file dialog answered with $ZQ_SHOT_FIX.
// Then the editor closes. With $ZQ_SHOT_LINEAR=1 the linear-analysis
// window computes the equilibrium (RunLinearScript). With $ZQ_SHOT_GO_KIND (a kind's caption) the
// editor's graphic objects group is pressed with the right button, its
// menu adds an object with an element of that kind, the page is pictured
// and the group's nodes are printed before the editor closes. With
// $ZQ_SHOT_BODY and $ZQ_SHOT_MASS the body of that name is double-clicked
// in the editor's tree, the body page is pictured and the mass typed into
// its mass edit, which is then left; the editor closes. With
// $ZQ_SHOT_CONTACT (an element's name) and $ZQ_SHOT_POINTS (points "x y z"
// parted by ';') the contact element of that name is double-clicked in the
// tree, its geometry page opened, one row added per point and its cells
// typed, the page pictured; the editor closes. With $ZQ_SHOT_BFRC and
// $ZQ_SHOT_STIFFNESS the bipolar force of that name is double-clicked, the
// stiffness of its linear law typed and left, and with $ZQ_SHOT_LAW_FORMS
// (another force's name) that force's law is switched through every kind,
// each law form pictured, then the pages of the elements named in
// $ZQ_SHOT_ELEMENTS (parted by ';'); the editor closes. With
// $ZQ_SHOT_ADAMS (a dataset) and $ZQ_SHOT_ADAMS_CMD (its command file) the
// editor's Tools item "Import of an Adams model" opens the import window,
// the two files are typed into its edits, "Конвертировать" is pressed, the
// log and the editor's caption are told and both windows pictured; the
// editor closes.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QProgressBar>
#include <QTableWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/ui/testing/TitledPicture.h"

namespace {

int gShots = 0;
// The windows already pictured and answered, each with a guard that goes
// null when its window is destroyed: a window built later at the same
// address (a question asked again) is a new one. (The controls' widgets are
// deleted with their signals blocked, so no signal tells of it.)
std::map<QWidget*, QPointer<QWidget>> gSeen;

bool Seen(QWidget* W) {
  const auto it = gSeen.find(W);
  if (it == gSeen.end()) return false;
  if (!it->second) {
    gSeen.erase(it);
    return false;
  }
  return true;
}

bool PlainEnglish(const QString& Text) {
  for (QChar c : Text)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return false;
  return true;
}

// Captions and buttons come from the string file, which is English; the
// labels of pages are the pages' own texts and may name folders and files,
// so only they are reported without the language check.
void Report(const char* What, const QString& Text) {
  std::printf("zqshots: %s: %s\n", What, Text.toUtf8().constData());
  if (std::string(What) != "text" && !PlainEnglish(Text))
    std::printf("zqshots: NOT ENGLISH: %s\n", Text.toUtf8().constData());
}

std::string Picture(QWidget* W) {
  const char* prefix = std::getenv("ZQ_SHOT_PREFIX");
  if (!prefix || !*prefix) return {};
  QImage img = zq::ui::testing::TitledPicture(W->grab().toImage(), W->windowTitle());
  std::string path = std::string(prefix) + "-" + std::to_string(++gShots) + ".png";
  return img.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

QTreeWidgetItem* FindItem(QTreeWidgetItem* Item, const QString& Text) {
  if (Item->text(0) == Text) return Item;
  for (int i = 0; i < Item->childCount(); ++i)
    if (QTreeWidgetItem* found = FindItem(Item->child(i), Text)) return found;
  return nullptr;
}

QTreeWidgetItem* FindItem(QTreeWidget* Tree, const QString& Text) {
  for (int i = 0; Tree && i < Tree->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* found = FindItem(Tree->topLevelItem(i), Text)) return found;
  return nullptr;
}

// A double click on the item of that text; false when there is none.
bool DoubleClickItem(QTreeWidget* Tree, const QString& Text) {
  QTreeWidgetItem* item = FindItem(Tree, Text);
  if (!item) return false;
  Tree->setCurrentItem(item);
  emit Tree->itemDoubleClicked(item, 0);
  return true;
}

// A left click on the item of that text, as the mouse gives it; false when
// there is none.
bool ClickItem(QTreeWidget* Tree, const QString& Text) {
  QTreeWidgetItem* item = FindItem(Tree, Text);
  if (!item) return false;
  Tree->scrollToItem(item);
  const QPoint at = Tree->visualItemRect(item).center();
  const QPoint global = Tree->viewport()->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Tree->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(Tree->viewport(), &release);
  return true;
}

QString EditText(QWidget* W) {
  if (auto* e = qobject_cast<QLineEdit*>(W)) return e->text();
  if (auto* e = W ? W->findChild<QLineEdit*>() : nullptr) return e->text();
  return {};
}

// The CAD wizard's scripts. With $ZQ_SHOT_CAD_RUN=1 the wizard runs its
// model: Ctrl+M (simulation), Ctrl+R (run to the end time), the stop button,
// Ctrl+I (back to input), Ctrl+S (save), and each step is told. With
// $ZQ_SHOT_CAD_COORDINATES=1 the wizard shows its CAD coordinates page and
// prints its values.

// Presses the keys in the window's element tree, as a person does; the
// window's menu takes its shortcuts from there.
void PressKeys(QWidget* W, const char* Keys) {
  const QKeySequence seq(QString::fromLatin1(Keys));
  QWidget* target = W->findChild<QTreeWidget*>("ObjectView");
  if (!target) target = W;
  target->setFocus();
  const QKeyCombination key = seq[0];
  std::printf("zqshots: %s\n", Keys);
  std::fflush(stdout);
  QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
  QApplication::sendEvent(target, &release);
}

QWidget* Named(const char* Name) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (QWidget* w = top->objectName() == Name ? top : top->findChild<QWidget*>(Name)) return w;
  return nullptr;
}

// The run waits at its end time: full progress, Run reads "Continue".
bool CadRunAtItsEnd() {
  auto* gauge = qobject_cast<QProgressBar*>(Named("Gauge"));
  auto* start = qobject_cast<QAbstractButton*>(Named("tbtnRun"));
  return gauge && start && gauge->value() == 100 && start->text() == "Continue" && start->isEnabled();
}

// Waits for the run to reach its end, tells it and presses the stop button.
void WatchCadRun(QPointer<QWidget> W) {
  QTimer::singleShot(100, [W] {
    if (!W) return;
    if (!CadRunAtItsEnd()) {
      WatchCadRun(W);
      return;
    }
    auto* gauge = qobject_cast<QProgressBar*>(Named("Gauge"));
    const std::string path = Picture(W);
    std::printf("zqshots: run at its end time %s, progress %d, pictured in %s\n",
                EditText(Named("edSimulationTime")).toUtf8().constData(), gauge->value(), path.c_str());
    std::fflush(stdout);
    if (auto* stop = qobject_cast<QAbstractButton*>(Named("tbtnStop"))) stop->click();
  });
}

void RunCadScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(200, [w] {
    if (!w) return;
    std::printf("zqshots: CAD wizard in input mode pictured in %s\n", Picture(w).c_str());
    PressKeys(w, "Ctrl+M");
    QWidget* settings = w->findChild<QWidget*>("seSimulationTime");
    std::printf("zqshots: simulation mode %s the settings page, pictured in %s\n",
                settings && settings->isVisible() ? "on" : "without", Picture(w).c_str());
    std::fflush(stdout);
    WatchCadRun(w);
    PressKeys(w, "Ctrl+R");
    std::printf("zqshots: run stopped\n");
    PressKeys(w, "Ctrl+I");
    PressKeys(w, "Ctrl+S");
    std::printf("zqshots: saved\n");
    std::fflush(stdout);
    QTimer::singleShot(100, [w] {
      if (w) w->close();
    });
  });
}

// With $ZQ_SHOT_CAD_GRAPH=1: Ctrl+M, the main window's graph-window button,
// in the new graph window's wizard the group "Координаты" and a double click
// on its first joint; Ctrl+R runs; at the end time the window is pictured
// with its curve, the pendulum's rod is double-clicked in the tree and its
// element page pictured on both tabs; then stop, Ctrl+I and the close.
QListWidget* WizardList(QWidget* Window, const char* Name) { return Window->findChild<QListWidget*>(Name); }

void WatchCadGraphRun(QPointer<QWidget> W, QPointer<QWidget> Graph) {
  QTimer::singleShot(100, [W, Graph] {
    if (!W) return;
    if (!CadRunAtItsEnd()) {
      WatchCadGraphRun(W, Graph);
      return;
    }
    std::printf("zqshots: run at its end time %s\n", EditText(Named("edSimulationTime")).toUtf8().constData());
    if (Graph) std::printf("zqshots: graph window after the run pictured in %s\n", Picture(Graph).c_str());
    const QString body = QString::fromUtf8("Стержень");
    // The body of that name (a graphic object may share it).
    auto* tree = W->findChild<QTreeWidget*>("ObjectView");
    QTreeWidgetItem* bodies = tree ? FindItem(tree, "Bodies") : nullptr;
    QTreeWidgetItem* item = bodies ? FindItem(bodies, body) : nullptr;
    const bool chosen = item != nullptr;
    if (item) {
      tree->setCurrentItem(item);
      emit tree->itemDoubleClicked(item, 0);
    }
    std::printf("zqshots: body \"%s\" %s\n", body.toUtf8().constData(), chosen ? "chosen" : "not found");
    std::fflush(stdout);
    QTimer::singleShot(300, [W] {
      if (!W) return;
      auto* pages = W->findChild<QTabWidget*>("PageControl");
      std::printf("zqshots: element page %s, pictured in %s\n", pages && pages->isVisible() ? "shown" : "missing",
                  Picture(W).c_str());
      if (pages) pages->setCurrentIndex(1);
      QApplication::processEvents();
      std::printf("zqshots: current values pictured in %s\n", Picture(W).c_str());
      std::fflush(stdout);
      if (auto* stop = qobject_cast<QAbstractButton*>(Named("tbtnStop"))) stop->click();
    });
  });
}

// With $ZQ_SHOT_CAD_PARTS=1: the pendulum's rod chosen among the bodies of
// the converted assembly, its body page turned to "Детали" and pictured
// with the parts listed and ticked; then the close.
void RunCadPartsScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(200, [w] {
    if (!w) return;
    const QString body = QString::fromUtf8("Стержень");
    auto* tree = w->findChild<QTreeWidget*>("ObjectView");
    QTreeWidgetItem* bodies = tree ? FindItem(tree, "Bodies") : nullptr;
    QTreeWidgetItem* item = bodies ? FindItem(bodies, body) : nullptr;
    if (item) {
      tree->setCurrentItem(item);
      emit tree->itemDoubleClicked(item, 0);
    }
    std::printf("zqshots: body \"%s\" %s\n", body.toUtf8().constData(), item ? "chosen" : "not found");
    std::fflush(stdout);
    QTimer::singleShot(300, [w] {
      if (!w) return;
      auto* pages = w->findChild<QTabWidget*>("PageControl1");
      int parts = -1;
      for (int i = 0; pages && i < pages->count(); ++i)
        if (pages->tabText(i) == QString::fromUtf8("Детали") && pages->isTabVisible(i)) parts = i;
      std::string ticked;
      int rows = 0;
      if (parts >= 0) {
        pages->setCurrentIndex(parts);
        QApplication::processEvents();
        if (auto* list = w->findChild<QListWidget*>("clbPartList")) {
          rows = list->count();
          for (int r = 0; r < rows; ++r)
            if (list->item(r)->checkState() == Qt::Checked) ticked += " \"" + list->item(r)->text().toStdString() + "\"";
        }
      }
      std::printf("zqshots: parts page %s, pictured in %s, %d parts, ticked%s\n", parts >= 0 ? "shown" : "missing",
                  Picture(w).c_str(), rows, ticked.c_str());
      std::fflush(stdout);
      QTimer::singleShot(100, [w] {
        if (w) w->close();
      });
    });
  });
}

void RunCadGraphScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(200, [w] {
    if (!w) return;
    PressKeys(w, "Ctrl+M");
    auto* button = qobject_cast<QAbstractButton*>(Named("tbtnGrWindow"));
    std::printf("zqshots: graph-window button %s\n", button && button->isEnabled() ? "pressed" : "missing");
    if (button) button->click();
    QApplication::processEvents();
    QPointer<QWidget> graph;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "ZQCadGraphs" && top->isVisible()) graph = top;
    std::printf("zqshots: graph window %s \"%s\"\n", graph ? "open" : "missing",
                graph ? graph->windowTitle().toUtf8().constData() : "");
    if (graph) {
      QListWidget* groups = WizardList(graph, "lbVarType");
      QListWidget* elements = WizardList(graph, "lbVarElement");
      if (groups && groups->count() > 2) {
        groups->setCurrentRow(2);
        emit groups->itemClicked(groups->item(2));
      }
      if (elements && elements->count() > 0) {
        std::printf("zqshots: group \"%s\", element \"%s\"\n", groups->currentItem()->text().toUtf8().constData(),
                    elements->item(0)->text().toUtf8().constData());
        emit elements->itemDoubleClicked(elements->item(0));
      }
      std::printf("zqshots: graph window with its wizard pictured in %s\n", Picture(graph).c_str());
      std::fflush(stdout);
    }
    WatchCadGraphRun(w, graph);
    // The person comes back to the wizard to run.
    w->activateWindow();
    QApplication::processEvents();
    PressKeys(w, "Ctrl+R");
    std::printf("zqshots: run stopped\n");
    PressKeys(w, "Ctrl+I");
    std::fflush(stdout);
    QTimer::singleShot(100, [w] {
      if (w) w->close();
    });
  });
}

// Shows the CAD coordinates page (the last group of the tree) and prints
// its values; then the editor closes.
void ShowCadCoordinates(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(200, [w] {
    if (!w) return;
    auto* tree = w->findChild<QTreeWidget*>("ObjectView");
    QTreeWidgetItem* root = tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    if (root && root->childCount() > 0) tree->setCurrentItem(root->child(root->childCount() - 1));
    QTimer::singleShot(300, [w] {
      if (!w) return;
      std::printf("zqshots: CAD coordinates page pictured in %s\n", Picture(w).c_str());
      // The input model's coordinate editor (values in column 3), or the
      // page's plain table (values in column 1).
      QTableWidget* grid = w->findChild<QTableWidget*>("StringGrid1");
      const int column = grid ? 3 : 1;
      if (!grid) grid = w->findChild<QTableWidget*>("Grid");
      if (grid)
        for (int r = 1; r < grid->rowCount(); ++r)
          if (QTableWidgetItem* item = grid->item(r, column))
            std::printf("zqshots: initial coordinate %d = %s\n", r, item->text().toUtf8().constData());
      std::fflush(stdout);
      QTimer::singleShot(100, [w] {
        if (w) w->close();
      });
    });
  });
}

// With $ZQ_SHOT_LINEAR=1 the wizard enters the simulation (Ctrl+M), opens
// the linear-analysis window (Ctrl+L) and presses its "Выполнить расчет";
// the error label and the window are told, then both windows close.
void RunLinearScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(300, [w] {
    if (!w) return;
    w->activateWindow();
    PressKeys(w, "Ctrl+M");
    QTimer::singleShot(300, [w] {
      if (!w) return;
      PressKeys(w, "Ctrl+L");
      QTimer::singleShot(300, [w] {
        QWidget* form = Named("LinForm");
        auto* start = qobject_cast<QAbstractButton*>(Named("btnSteadyStart"));
        std::printf("zqshots: linear-analysis window %s\n", form && form->isVisible() ? "open" : "missing");
        std::fflush(stdout);
        if (start) start->click();
        auto* error = qobject_cast<QLabel*>(Named("lbError"));
        std::printf("zqshots: equilibrium error label \"%s\"\n", error ? error->text().toUtf8().constData() : "(none)");
        if (form) std::printf("zqshots: linear-analysis window pictured in %s\n", Picture(form).c_str());
        std::fflush(stdout);
        if (auto* close = qobject_cast<QAbstractButton*>(Named("btnClose"))) close->click();
        QTimer::singleShot(300, [w] {
          std::printf("zqshots: linear-analysis window %s\n", Named("LinForm") ? "still there" : "closed");
          std::fflush(stdout);
          if (w) w->close();
        });
      });
    });
  });
}

// The editor's joint, its page, the second body's drop-down; then the
// editor closes.
void RunJointScript(QWidget* Editor, const QString& Joint, const QString& Body) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(100, [w, Joint, Body] {
    if (!w) return;
    const bool chosen = DoubleClickItem(w->findChild<QTreeWidget*>("ObjectView"), Joint);
    std::printf("zqshots: joint \"%s\" %s\n", Joint.toUtf8().constData(), chosen ? "chosen" : "not found");
    std::fflush(stdout);
    QTimer::singleShot(300, [w, Body] {
      if (!w) return;
      QWidget* body2 = w->findChild<QWidget*>("ceBody2");
      const std::string path = Picture(w);
      std::printf("zqshots: joint page pictured in %s, body 2 \"%s\"\n", path.c_str(),
                  EditText(body2).toUtf8().constData());
      if (auto* button = body2 ? body2->findChild<QToolButton*>() : nullptr) button->click();
      QTimer::singleShot(300, [w, Body] {
        if (!w) return;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->objectName() == "BodyDropDown" && top->isVisible())
            ClickItem(top->findChild<QTreeWidget*>(), Body);
        std::printf("zqshots: body 2 is now \"%s\"\n", EditText(w->findChild<QWidget*>("ceBody2")).toUtf8().constData());
        std::fflush(stdout);
        QTimer::singleShot(100, [w] {
          if (w) w->close();
        });
      });
    });
  });
}

std::string Env(const char* Name);

// The line edit of that name (the edit itself, or the line edit inside a
// control of that name), a visible one first; null when there is none.
QLineEdit* LineEditNamed(QWidget* Window, const char* Name) {
  QLineEdit* hidden = nullptr;
  for (QWidget* w : Window->findChildren<QWidget*>(Name)) {
    QLineEdit* e = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w) : w->findChild<QLineEdit*>();
    if (e && w->isVisible()) return e;
    if (e && !hidden) hidden = e;
  }
  return hidden;
}

// A double click on the element of that name in the editor's tree, told as
// "<What> "<name>" chosen" (or "not found").
void ChooseElement(QWidget* Editor, const char* What, const QString& Name) {
  const bool chosen = DoubleClickItem(Editor->findChild<QTreeWidget*>("ObjectView"), Name);
  std::printf("zqshots: %s \"%s\" %s\n", What, Name.toUtf8().constData(), chosen ? "chosen" : "not found");
  std::fflush(stdout);
}

// Types the text into the edit as a person does and leaves it for Next,
// which stores it; tells the edit's text as "<What> is now "<text>"".
void TypeAndLeave(QWidget* Window, QLineEdit* Edit, const QString& Text, QLineEdit* Next, const char* What) {
  Window->activateWindow();
  Edit->setFocus();
  QApplication::processEvents();
  Edit->selectAll();
  QTest::keyClicks(Edit, Text);
  if (Next) Next->setFocus();
  QApplication::processEvents();
  std::printf("zqshots: %s is now \"%s\"\n", What, Edit->text().toUtf8().constData());
  std::fflush(stdout);
}

void CloseSoon(QPointer<QWidget> W) {
  QTimer::singleShot(100, [W] {
    if (W) W->close();
  });
}

// The body page: the body's node chosen, the mass typed and left.
void RunBodyScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(100, [w] {
    if (!w) return;
    ChooseElement(w, "body", QString::fromUtf8(Env("ZQ_SHOT_BODY").c_str()));
    QTimer::singleShot(300, [w] {
      if (!w) return;
      QLineEdit* edit = LineEditNamed(w, "edMass");
      std::printf("zqshots: body page pictured in %s, mass \"%s\"\n", Picture(w).c_str(),
                  edit ? edit->text().toUtf8().constData() : "(none)");
      std::fflush(stdout);
      if (edit) TypeAndLeave(w, edit, QString::fromUtf8(Env("ZQ_SHOT_MASS").c_str()), LineEditNamed(w, "edIx"), "mass");
      CloseSoon(w);
    });
  });
}

// The Adams import from the editor's Tools menu (see the top).
void RunAdamsScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(300, [w] {
    if (!w) return;
    QAction* item = nullptr;
    // The main window's menu, shown in the editor.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(top))
        for (QAction* a : menu->actions())
          if (a->text().remove('&') == "Import of an Adams model" && a->isVisible()) item = a;
    std::printf("zqshots: Tools item \"Import of an Adams model\" %s\n", item ? "chosen" : "not found");
    std::fflush(stdout);
    if (!item) return CloseSoon(w);
    item->trigger();
    QTimer::singleShot(300, [w] {
      QWidget* form = Named("AdamsForm");
      std::printf("zqshots: import window %s\n", form && form->isVisible() ? "open" : "missing");
      std::fflush(stdout);
      QLineEdit* adm = form ? LineEditNamed(form, "feADM") : nullptr;
      QLineEdit* cmd = form ? LineEditNamed(form, "feCMD") : nullptr;
      auto* convert = form ? form->findChild<QAbstractButton*>("Button1") : nullptr;
      if (!adm || !cmd || !convert) return CloseSoon(w);
      adm->setText(QString::fromUtf8(Env("ZQ_SHOT_ADAMS").c_str()));
      cmd->setText(QString::fromUtf8(Env("ZQ_SHOT_ADAMS_CMD").c_str()));
      convert->click();
      QPointer<QWidget> f = form;
      QTimer::singleShot(500, [w, f] {
        if (!w || !f) return;
        auto* memo = f->findChild<QPlainTextEdit*>();
        std::printf("zqshots: import log:\n%s\n", memo ? memo->toPlainText().toUtf8().constData() : "(none)");
        std::printf("zqshots: import window pictured in %s\n", Picture(f).c_str());
        std::printf("zqshots: editor \"%s\" pictured in %s\n", w->windowTitle().toUtf8().constData(),
                    Picture(w).c_str());
        std::fflush(stdout);
        CloseSoon(w);
      });
    });
  });
}

// The visible law combo of the bipolar force page (its 18 kinds).
QComboBox* LawCombo(QWidget* Editor) {
  for (QComboBox* c : Editor->findChildren<QComboBox*>("cbForceType"))
    if (c->isVisible() && c->count() == 18) return c;
  return nullptr;
}

// The pages of the elements named (parted by ';'), each chosen in the tree
// and pictured; then the editor closes.
void PictureElements(QPointer<QWidget> W, QStringList Names) {
  if (!W) return;
  if (Names.isEmpty()) {
    CloseSoon(W);
    return;
  }
  const QString name = Names.takeFirst();
  ChooseElement(W, "element", name);
  QTimer::singleShot(300, [W, Names, name] {
    if (!W) return;
    std::printf("zqshots: element \"%s\" page pictured in %s\n", name.toUtf8().constData(), Picture(W).c_str());
    std::fflush(stdout);
    PictureElements(W, Names);
  });
}

// The law forms of one bipolar force, kind after kind (the question of a
// replaced law is answered by the sweep); then the pages of the elements
// of $ZQ_SHOT_ELEMENTS are pictured and the editor closes.
void PictureLawForms(QPointer<QWidget> W, int Kind) {
  if (!W) return;
  QComboBox* combo = LawCombo(W);
  if (!combo || Kind >= combo->count()) {
    PictureElements(W, QString::fromUtf8(Env("ZQ_SHOT_ELEMENTS").c_str()).split(';', Qt::SkipEmptyParts));
    return;
  }
  combo->setCurrentIndex(Kind);
  QTimer::singleShot(300, [W, Kind] {
    if (!W) return;
    QComboBox* now = LawCombo(W);
    std::printf("zqshots: law kind %d \"%s\" pictured in %s\n", Kind,
                now ? now->currentText().toUtf8().constData() : "(none)", Picture(W).c_str());
    std::fflush(stdout);
    PictureLawForms(W, Kind + 1);
  });
}

// The bipolar force's page: the force chosen in the tree, the stiffness of
// its linear law typed and left, the page pictured; with
// $ZQ_SHOT_LAW_FORMS the law forms of that force (a second force) are
// pictured kind after kind; the editor closes.
void RunBipolarForceScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(100, [w] {
    if (!w) return;
    ChooseElement(w, "bipolar force", QString::fromUtf8(Env("ZQ_SHOT_BFRC").c_str()));
    QTimer::singleShot(300, [w] {
      if (!w) return;
      QLineEdit* edit = LineEditNamed(w, "edC");
      std::printf("zqshots: bipolar force page pictured in %s, stiffness \"%s\"\n", Picture(w).c_str(),
                  edit ? edit->text().toUtf8().constData() : "(none)");
      std::fflush(stdout);
      if (edit)
        TypeAndLeave(w, edit, QString::fromUtf8(Env("ZQ_SHOT_STIFFNESS").c_str()), LineEditNamed(w, "edD"),
                     "stiffness");
      const QString other = QString::fromUtf8(Env("ZQ_SHOT_LAW_FORMS").c_str());
      if (other.isEmpty()) {
        CloseSoon(w);
        return;
      }
      DoubleClickItem(w->findChild<QTreeWidget*>("ObjectView"), other);
      std::printf("zqshots: law forms of \"%s\"\n", other.toUtf8().constData());
      std::fflush(stdout);
      QTimer::singleShot(300, [w] { PictureLawForms(w, 1); });
    });
  });
}

// The graphic objects group's add menu: an object with an element of the
// kind; the page is pictured and the group's nodes told; then the editor
// closes.
void RunGraphicObjectScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(300, [w] {
    if (!w) return;
    auto* tree = w->findChild<QTreeWidget*>("ObjectView");
    QTreeWidgetItem* group = FindItem(tree, QString::fromUtf8("Graphic objects"));
    std::printf("zqshots: graphic objects group %s\n", group ? "found" : "not found");
    std::fflush(stdout);
    if (!group) {
      w->close();
      return;
    }
    tree->scrollToItem(group);
    const QPoint at = tree->visualItemRect(group).center();
    const QPoint global = tree->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
    // The menu opens (and waits) inside the event; the sweep answers it.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, global);
    QApplication::sendEvent(tree, &menu);
    QTimer::singleShot(300, [w] {
      if (!w) return;
      auto* tree = w->findChild<QTreeWidget*>("ObjectView");
      std::printf("zqshots: graphic object page pictured in %s\n", Picture(w).c_str());
      if (QTreeWidgetItem* group = FindItem(tree, QString::fromUtf8("Graphic objects")))
        for (int i = 0; i < group->childCount(); ++i)
          std::printf("zqshots: object \"%s\"\n", group->child(i)->text(0).toUtf8().constData());
      // The page's tabs: the objects, then the elements of the current one.
      for (QWidget* tabs : w->findChildren<QWidget*>("tcDataList"))
        if (auto* bar = tabs->isVisible() ? tabs->findChild<QTabBar*>() : nullptr) {
          std::printf("zqshots: tabs");
          for (int k = 0; k < bar->count(); ++k) std::printf(" \"%s\"", bar->tabText(k).toUtf8().constData());
          std::printf("\n");
        }
      if (auto* kind = w->findChild<QComboBox*>("cbGETypeEx"))
        std::printf("zqshots: element kind \"%s\"\n", kind->currentText().toUtf8().constData());
      std::fflush(stdout);
      QTimer::singleShot(100, [w] {
        if (w) w->close();
      });
    });
  });
}

QPointer<QWidget> gEditor;

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? v : "";
}

// A press of Button in the middle of the cell, as the mouse gives it.
void PressCell(QTableWidget* Grid, int Row, int Col, Qt::MouseButton Button) {
  Grid->scrollToItem(Grid->item(Row, Col));
  QWidget* viewport = Grid->viewport();
  const QPoint at = Grid->visualRect(Grid->model()->index(Row, Col)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Button, Button, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
}

QString CellText(QTableWidget* Grid, int Row, int Col) {
  QTableWidgetItem* item = Grid ? Grid->item(Row, Col) : nullptr;
  return item ? item->text() : QString();
}

// The contact element's points typed into its points table.
void RunContactScript(QWidget* Editor) {
  QPointer<QWidget> w = Editor;
  QTimer::singleShot(100, [w] {
    if (!w) return;
    const QString name = QString::fromUtf8(Env("ZQ_SHOT_CONTACT").c_str());
    const bool chosen = DoubleClickItem(w->findChild<QTreeWidget*>("ObjectView"), name);
    std::printf("zqshots: contact \"%s\" %s\n", name.toUtf8().constData(), chosen ? "chosen" : "not found");
    std::fflush(stdout);
    QTimer::singleShot(300, [w] {
      if (!w) return;
      w->activateWindow();
      for (QTabWidget* tabs : w->findChildren<QTabWidget*>("PageControl1"))
        for (int i = 0; tabs->isVisible() && i < tabs->count(); ++i)
          if (tabs->tabText(i) == QString::fromUtf8("Геометрия")) tabs->setCurrentIndex(i);
      QApplication::processEvents();
      QAbstractButton* add = nullptr;
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>("tbtnAdd"))
        if (b->isVisible()) add = b;
      const QStringList points = QString::fromUtf8(Env("ZQ_SHOT_POINTS").c_str()).split(';', Qt::SkipEmptyParts);
      for (const QString& point : points) {
        if (!add) break;
        add->click();
        QApplication::processEvents();
        QTableWidget* grid = nullptr;
        for (QTableWidget* g : w->findChildren<QTableWidget*>("StringGrid"))
          if (g->isVisible()) grid = g;
        if (!grid) break;
        const QStringList xyz = point.split(' ', Qt::SkipEmptyParts);
        const int row = grid->rowCount() - 1;
        for (int c = 0; c < 3 && c < xyz.size(); ++c) {
          grid->setFocus();
          grid->setCurrentCell(row, c);
          QApplication::processEvents();
          grid->edit(grid->model()->index(row, c));
          QApplication::processEvents();
          auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
          if (!editor) continue;
          editor->selectAll();
          QTest::keyClicks(editor, xyz[c]);
          QTest::keyClick(editor, Qt::Key_Return);
          QApplication::processEvents();
        }
        std::printf("zqshots: row %d \"%s\" \"%s\" \"%s\"\n", row + 1, CellText(grid, row, 0).toUtf8().constData(),
                    CellText(grid, row, 1).toUtf8().constData(), CellText(grid, row, 2).toUtf8().constData());
      }
      // Leaving the table writes what is left in it.
      if (auto* tree = w->findChild<QTreeWidget*>("ObjectView")) tree->setFocus();
      QApplication::processEvents();
      std::printf("zqshots: contact page pictured in %s\n", Picture(w).c_str());
      std::fflush(stdout);
      QTimer::singleShot(100, [w] {
        if (w) w->close();
      });
    });
  });
}

// The inspector's "leave" ends the simulation; then the editor closes.
QPointer<QWidget> gInspector;
void CloseEditor() {
  QTimer::singleShot(300, [] {
    std::fflush(stdout);
    if (gInspector && gInspector != gEditor) {
      if (auto* leave = gInspector->findChild<QAbstractButton*>("btnExitIntegration")) leave->click();
    } else if (gEditor) {
      PressKeys(gEditor, "Ctrl+M");  // the wizard leaves its simulation mode
    }
    QTimer::singleShot(500, [] {
      if (gEditor) gEditor->close();
    });
  });
}

// The inspector's coordinates page.
void RunCoordinatesScript(QWidget* Inspector) {
  QPointer<QWidget> w = Inspector;
  gInspector = Inspector;
  QTimer::singleShot(300, [w] {
    if (!w) return;
    if (auto* tabs = w->findChild<QTabWidget*>("pcIntegrator"))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QString::fromUtf8("Начальные условия")) tabs->setCurrentIndex(i);
    QTimer::singleShot(300, [w] {
      if (!w) return;
      auto* grid = w->findChild<QTableWidget*>("StringGrid1");
      std::printf("zqshots: coordinates page: %d rows, row 1 \"%s\" fixation \"%s\"\n", grid ? grid->rowCount() - 1 : -1,
                  CellText(grid, 1, 5).toUtf8().constData(), CellText(grid, 1, 1).toUtf8().constData());
      if (!grid || Env("ZQ_SHOT_COORDS") != "fix") {
        CloseEditor();
        return;
      }
      PressCell(grid, 1, 1, Qt::LeftButton);
      PressCell(grid, 2, 2, Qt::LeftButton);
      std::printf("zqshots: marks: row 1 \"%s\", row 2 \"%s\", row 4 \"%s\"\n",
                  CellText(grid, 1, 1).toUtf8().constData(), CellText(grid, 2, 2).toUtf8().constData(),
                  CellText(grid, 4, 1).toUtf8().constData());
      std::printf("zqshots: coordinates page pictured in %s\n", Picture(w).c_str());
      std::fflush(stdout);
      // The popup opens (and waits) inside the press; the sweep answers it.
      QPointer<QTableWidget> g = grid;
      QTimer::singleShot(100, [g] {
        if (g) PressCell(g, 1, 3, Qt::RightButton);
        std::printf("zqshots: fixation file %s\n",
                    QFileInfo::exists(QString::fromStdString(Env("ZQ_SHOT_FIX"))) ? "saved" : "missing");
        CloseEditor();
      });
    });
  });
}

// The coordinate editor's popup: its command that saves the fixation.
bool AnswerAddMenu(QMenu* Menu) {
  const QString kind = QString::fromUtf8(Env("ZQ_SHOT_GO_KIND").c_str());
  QPointer<QMenu> m = Menu;
  QTimer::singleShot(50, [m, kind] {
    if (!m) return;
    for (QAction* a : m->actions())
      if (a->menu())
        for (QAction* k : a->menu()->actions())
          if (k->text() == kind) {
            std::printf("zqshots: menu \"%s\" item \"%s\"\n", a->text().toUtf8().constData(),
                        k->text().toUtf8().constData());
            std::fflush(stdout);
            m->hide();
            k->trigger();
            return;
          }
    m->hide();
  });
  return true;
}

bool AnswerPopup(QWidget* W) {
  auto* menu = qobject_cast<QMenu*>(W);
  if (menu && !Env("ZQ_SHOT_GO_KIND").empty()) return AnswerAddMenu(menu);
  if (!menu || Env("ZQ_SHOT_COORDS").empty()) return false;
  QPointer<QMenu> m = menu;
  QTimer::singleShot(50, [m] {
    if (!m) return;
    for (QAction* a : m->actions())
      if (a->isVisible() && a->isEnabled() && a->text() == QString::fromUtf8("Сохранить фиксацию...")) {
        std::printf("zqshots: popup command \"%s\"\n", a->text().toUtf8().constData());
        std::fflush(stdout);
        m->hide();
        a->trigger();
        return;
      }
    m->hide();
  });
  return true;
}

void Sweep() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || Seen(w)) continue;
    gSeen[w] = w;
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
    if (AnswerPopup(w)) continue;
    if (auto* dialog = qobject_cast<QFileDialog*>(w)) {
      QPointer<QFileDialog> d = dialog;
      const char* file = std::getenv("ZQ_SHOT_FILE");
      if (dialog->nameFilters().join(" ").contains("*.fix") && !Env("ZQ_SHOT_FIX").empty())
        file = std::getenv("ZQ_SHOT_FIX");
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
    const QString joint = QString::fromUtf8(std::getenv("ZQ_SHOT_JOINT") ? std::getenv("ZQ_SHOT_JOINT") : "");
    const QString body = QString::fromUtf8(std::getenv("ZQ_SHOT_BODY2") ? std::getenv("ZQ_SHOT_BODY2") : "");
    if (!Env("ZQ_SHOT_COORDS").empty() && w->windowTitle().startsWith("Model editor")) {
      gEditor = w;
      QPointer<QWidget> editor = w;
      QTimer::singleShot(300, [editor] {
        if (!editor) return;
        editor->activateWindow();
        QTest::keyClick(editor, Qt::Key_M, Qt::ControlModifier);
        // In the CAD host the wizard's simulation mode holds the editor on
        // its coordinates page (the last group of the tree).
        QTimer::singleShot(300, [editor] {
          if (!editor || editor->findChild<QWidget*>("IntegrationForm")) return;
          auto* tree = editor->findChild<QTreeWidget*>("ObjectView");
          QTreeWidgetItem* root = tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
          // The group whose page holds the coordinate editor's grid (the
          // input model's coordinates share its caption).
          for (int i = root ? root->childCount() - 1 : -1; i >= 0; --i) {
            tree->setCurrentItem(root->child(i));
            QApplication::processEvents();
            auto* grid = editor->findChild<QTableWidget*>("StringGrid1");
            if (grid && grid->isVisible()) {
              std::printf("zqshots: CAD page \"%s\"\n", root->child(i)->text(0).toUtf8().constData());
              break;
            }
          }
          RunCoordinatesScript(editor);
        });
      });
      continue;
    }
    if (!Env("ZQ_SHOT_COORDS").empty() && w->objectName() == "IntegrationForm") {
      RunCoordinatesScript(w);
      continue;
    }
    if (!Env("ZQ_SHOT_GO_KIND").empty() && w->windowTitle().startsWith("Model editor")) {
      RunGraphicObjectScript(w);
      continue;
    }
    if (!Env("ZQ_SHOT_CONTACT").empty() && w->windowTitle().startsWith("Model editor")) {
      RunContactScript(w);
      continue;
    }
    if (!Env("ZQ_SHOT_ADAMS").empty() && w->windowTitle().startsWith("Model editor")) {
      RunAdamsScript(w);
      continue;
    }
    if (!Env("ZQ_SHOT_BODY").empty() && w->windowTitle().startsWith("Model editor")) {
      RunBodyScript(w);
      continue;
    }
    if (!Env("ZQ_SHOT_BFRC").empty() && w->windowTitle().startsWith("Model editor")) {
      RunBipolarForceScript(w);
      continue;
    }
    if (!joint.isEmpty() && w->windowTitle().startsWith("Model editor")) {
      RunJointScript(w, joint, body);
      continue;
    }
    if (std::getenv("ZQ_SHOT_LINEAR") && w->windowTitle().startsWith("Model editor")) {
      RunLinearScript(w);
      continue;
    }
    if (std::getenv("ZQ_SHOT_CAD_RUN") && w->windowTitle().startsWith("Model editor")) {
      RunCadScript(w);
      continue;
    }
    if (std::getenv("ZQ_SHOT_CAD_PARTS") && w->windowTitle().startsWith("Model editor")) {
      RunCadPartsScript(w);
      continue;
    }
    if (std::getenv("ZQ_SHOT_CAD_GRAPH") && w->windowTitle().startsWith("Model editor")) {
      RunCadGraphScript(w);
      continue;
    }
    if (std::getenv("ZQ_SHOT_CAD_COORDINATES") && w->windowTitle().startsWith("Model editor")) {
      ShowCadCoordinates(w);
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
