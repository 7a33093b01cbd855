#include "platform/ui/EditToolTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include "platform/ui/StdCtrls.h"

namespace zq::ui {

namespace {

bool CutsItsText(const QLineEdit* E) {
  if (!E || E->echoMode() != QLineEdit::Normal || E->text().isEmpty()) return false;
  QStyleOptionFrame opt;
  opt.initFrom(E);
  opt.rect = E->rect();
  opt.lineWidth = E->hasFrame() ? E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, E) : 0;
  const QMargins tm = E->textMargins();
  // The line edit keeps 2 pixels on each side of its text.
  const int room =
      E->style()->subElementRect(QStyle::SE_LineEditContents, &opt, E).width() - tm.left() - tm.right() - 4;
  return E->fontMetrics().horizontalAdvance(E->text()) > room;
}

// The whole text, then the hint (the control's widget holds it).
QString WholeTextTip(const QLineEdit* E, const QWidget* Control) {
  const QString hint = Control->toolTip();
  return hint.isEmpty() ? E->text() : E->text() + "\n" + hint;
}

// Shows the whole text above the hint when the edit cuts its text; the
// edit's own tool tip otherwise. It lives with the control's widget and
// reads only widgets.
class TWholeTextToolTip : public QObject {
 public:
  TWholeTextToolTip(QLineEdit* Edit, QWidget* Control) : QObject(Control), fEdit(Edit), fControl(Control) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::ToolTip || !fEdit || !CutsItsText(fEdit)) return false;
    auto* help = static_cast<QHelpEvent*>(Event);
    QToolTip::showText(help->globalPos(), WholeTextTip(fEdit, fControl), qobject_cast<QWidget*>(Watched));
    return true;
  }

 private:
  QPointer<QLineEdit> fEdit;
  QWidget* fControl;
};

}  // namespace

bool EditCutsItsText(const TEdit& Edit) { return CutsItsText(Edit.LineEdit()); }

std::string EditToolTip(const TEdit& Edit) {
  if (!EditCutsItsText(Edit)) return Edit.Hint();
  return WholeTextTip(Edit.LineEdit(), Edit.Widget()).toStdString();
}

void ShowWholeTextInToolTip(TEdit& Edit) {
  QWidget* w = Edit.Widget();
  w->installEventFilter(new TWholeTextToolTip(Edit.LineEdit(), w));
}

}  // namespace zq::ui
