#include "platform/ui/testing/LayoutAudit.h"

#include "platform/ui/ArrowOnly.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <sstream>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace zq::ui::testing {

namespace {

std::string WindowOf(const TControl& C) {
  const TCustomForm* f = C.GetParentForm();
  if (!f) return "(no window)";
  return f->Name().empty() ? f->ClassName() : f->Name();
}

std::string NameOf(const TControl& C) { return C.Name().empty() ? C.ClassName() : C.Name(); }

// The text a button or tab shows: '&' marks the mnemonic, "&&" is one '&'.
QString Shown(const QString& Text) {
  QString s;
  for (int i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      if (i + 1 < Text.size() && Text[i + 1] == u'&') {
        s += u'&';
        ++i;
      }
      continue;
    }
    s += Text[i];
  }
  return s;
}

// A text as one line of the list: a line break shows as "\n".
std::string Str(const QString& S) {
  QString one = S;
  one.remove(u'\r');
  one.replace(u'\n', QStringLiteral("\\n"));
  return one.toStdString();
}

// The width of the widest line of a text.
int TextWidth(const QFontMetrics& Metrics, const QString& Text) {
  int widest = 0;
  for (QString line : Text.split(u'\n')) widest = std::max(widest, Metrics.horizontalAdvance(line.remove(u'\r')));
  return widest;
}

// True when the widget is the scrolled content of a scroll area (it may be
// larger than the area's viewport).
bool IsScrolledContent(const QWidget* W) {
  const QWidget* p = W->parentWidget();
  if (!p) return false;
  const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
  return area && area->viewport() == p;
}

class TAuditor {
 public:
  std::vector<TLayoutOffence> Offences;

  void Walk(TControl& C) {
    if (!C.Showing()) return;
    Check(C);
    if (auto* w = dynamic_cast<TWinControl*>(&C))
      for (int i = 0; i < w->ControlCount(); ++i) Walk(*w->Controls(i));
  }

 private:
  void Add(const TControl& C, const std::string& Problem) { Offences.push_back({WindowOf(C), NameOf(C), Problem}); }

  void Check(TControl& C) {
    QWidget* w = C.Widget();
    if (!w || w->isWindow()) return;
    // A control of no size at all shows nothing (a focus holder).
    if (w->width() == 0 && w->height() == 0) return;
    QWidget* p = w->parentWidget();
    if (p && !IsScrolledContent(w)) {
      const QRect g = w->geometry();
      if (!p->rect().contains(g)) {
        std::ostringstream s;
        s << "extends past its parent's visible area: " << g.x() << ',' << g.y() << ' ' << g.width() << 'x'
          << g.height() << " in " << p->width() << 'x' << p->height();
        Add(C, s.str());
      }
    }
    if (auto* l = qobject_cast<QLabel*>(w)) CheckLabel(C, l);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) CheckButton(C, b);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) CheckEdit(C, e);
    else if (auto* cb = qobject_cast<QComboBox*>(w)) CheckCombo(C, cb);
    else if (auto* t = qobject_cast<QTabWidget*>(w)) CheckTabs(C, t->tabBar());
    else if (auto* tc = dynamic_cast<TTabControl*>(&C)) CheckTabs(C, tc->Bar());
    else if (auto* g = dynamic_cast<TStringGrid*>(&C)) CheckGridHeads(C, *g);
    // The edit inside a composite control (a spin or button edit); an edit
    // that is a control of its own is audited as such.
    if (auto* e = w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        e && !qobject_cast<QComboBox*>(w) && FindControl(e) == &C)
      CheckEdit(C, e);
  }

  void CheckLabel(const TControl& C, QLabel* L) {
    const QString text = L->text();
    if (text.isEmpty() || Qt::mightBeRichText(text)) return;
    if (L->wordWrap()) {
      // A wrapped text is cut where its lines need more height than the
      // label has.
      const QRect room = L->contentsRect().adjusted(L->margin(), L->margin(), -L->margin(), -L->margin());
      const QRect lines = L->fontMetrics().boundingRect(QRect(0, 0, std::max(1, room.width()), 100000),
                                                        int(Qt::TextWordWrap), Shown(text));
      if (lines.height() > room.height() + 1) {
        std::ostringstream s;
        s << "wrapped caption cut: \"" << Str(text) << "\" needs " << lines.height() << " px high, has "
          << room.height();
        Add(C, s.str());
      }
      return;
    }
    const int needed = TextWidth(L->fontMetrics(), Shown(text));
    const int room = L->contentsRect().width() - 2 * L->margin();
    if (needed > room) Cut(C, text, needed, room);
  }

  void CheckButton(const TControl& C, QAbstractButton* B) {
    const QString text = Shown(B->text());
    if (text.isEmpty()) return;
    QStyle* st = B->style();
    const int needed = TextWidth(B->fontMetrics(), text);
    int room = 0;
    if (qobject_cast<QCheckBox*>(B) || qobject_cast<QRadioButton*>(B)) {
      QStyleOptionButton opt;
      opt.initFrom(B);
      opt.rect = B->rect();
      opt.text = B->text();
      const bool check = qobject_cast<QCheckBox*>(B) != nullptr;
      room = st->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, B).width();
    } else if (qobject_cast<QToolButton*>(B)) {
      if (!B->icon().isNull()) return;
      room = B->width() - 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, B);
    } else {
      QStyleOptionButton opt;
      opt.initFrom(B);
      opt.rect = B->rect();
      opt.text = B->text();
      room = st->subElementRect(QStyle::SE_PushButtonContents, &opt, B).width() -
             (B->icon().isNull() ? 0 : B->iconSize().width() + 4);
    }
    if (needed > room) Cut(C, text, needed, room);
  }

  void CheckEdit(const TControl& C, QLineEdit* E) {
    QStyleOptionFrame opt;
    opt.initFrom(E);
    opt.rect = E->rect();
    opt.lineWidth = E->hasFrame() ? E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, E) : 0;
    const QMargins tm = E->textMargins();
    // The line edit keeps 2 pixels on each side of its text.
    const int room = E->style()->subElementRect(QStyle::SE_LineEditContents, &opt, E).width() - tm.left() -
                     tm.right() - 4;
    const QFontMetrics fm = E->fontMetrics();
    if (room < 4 * fm.averageCharWidth()) {
      // An arrow-only control at its arrow's width is a button.
      if (ArrowOnly(C.Widget())) return;
      std::ostringstream s;
      s << "too narrow to show a value: " << std::max(room, 0) << " px";
      Add(C, s.str());
      return;
    }
    const QString text = E->echoMode() == QLineEdit::Normal ? E->text() : QString();
    if (text.isEmpty()) return;
    const int needed = fm.horizontalAdvance(text);
    if (needed > room) Cut(C, text, needed, room);
  }

  void CheckCombo(const TControl& C, QComboBox* B) {
    QStyleOptionComboBox opt;
    opt.initFrom(B);
    opt.editable = B->isEditable();
    opt.currentText = B->currentText();
    opt.rect = B->rect();
    const int room =
        B->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, B).width() - 4;
    const QFontMetrics fm = B->fontMetrics();
    // Room for a value: four characters, or the widest item of a list of
    // short ones.
    int widest = 0;
    QString widestItem;
    for (int i = 0; i < B->count(); ++i)
      if (const int w = fm.horizontalAdvance(B->itemText(i)); w > widest) {
        widest = w;
        widestItem = B->itemText(i);
      }
    const int least = B->count() > 0 && !B->isEditable() ? std::min(widest, 4 * fm.averageCharWidth())
                                                          : 4 * fm.averageCharWidth();
    if (room < least) {
      if (ArrowOnly(C.Widget())) return;
      std::ostringstream s;
      s << "too narrow to show a value: " << std::max(room, 0) << " px";
      Add(C, s.str());
      return;
    }
    const QString text = B->currentText();
    if (!text.isEmpty() && fm.horizontalAdvance(text) > room) {
      Cut(C, text, fm.horizontalAdvance(text), room);
      return;
    }
    // Every item shows whole when chosen.
    if (widest > room) Cut(C, "item " + widestItem, widest, room);
  }

  void CheckTabs(const TControl& C, QTabBar* Bar) {
    if (!Bar || !Bar->isVisible()) return;
    const int space = Bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, Bar);
    for (int i = 0; i < Bar->count(); ++i) {
      if (!Bar->isTabVisible(i)) continue;
      const QRect r = Bar->tabRect(i);
      const QString text = Shown(Bar->tabText(i));
      if (!Bar->rect().contains(r)) {
        // A row of tabs wider than its bar scrolls: the bar's buttons bring
        // every tab into view. Without them the tab cannot be reached.
        // A tab wider than the room beside the buttons never shows whole.
        const int buttons = 2 * Bar->style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, Bar);
        const bool scrolls = Bar->usesScrollButtons() && r.height() > 0 && Bar->rect().height() >= r.height() &&
                             r.width() <= Bar->width() - buttons;
        if (!scrolls) Add(C, "tab \"" + Str(text) + "\" lies outside its tab bar");
        continue;
      }
      const int needed = Bar->fontMetrics().horizontalAdvance(text);
      const int room = r.width() - space - (Bar->tabIcon(i).isNull() ? 0 : Bar->iconSize().width() + 4);
      if (needed > room) Cut(C, "tab " + text, needed, room);
    }
  }

  // The heads of a grid's columns (its fixed rows) show whole: the cell
  // elides a text wider than its column less the cell's margins (a grid's
  // own cell painting comes over the text drawn so).
  void CheckGridHeads(const TControl& C, TStringGrid& G) {
    const QFontMetrics fm(G.Table()->font());
    for (int row = 0; row < std::min(G.FixedRows(), G.RowCount()); ++row)
      for (int col = 0; col < G.ColCount(); ++col) {
        const int width = G.ColWidths(col);
        const QString text = QString::fromStdString(G.Cells(col, row));
        if (width <= 0 || text.isEmpty()) continue;
        const int needed = TextWidth(fm, text);
        const int room = width - 6;
        if (needed > room) Cut(C, "column head " + text, needed, room);
      }
  }

  void Cut(const TControl& C, const QString& Text, int Needed, int Room) {
    std::ostringstream s;
    s << "caption cut: \"" << Str(Text) << "\" needs " << Needed << " px, has " << Room;
    Add(C, s.str());
  }
};

// The page controls below C that no other page control below C holds.
void CollectPageControls(TControl& C, std::vector<TPageControl*>& Out) {
  if (auto* p = dynamic_cast<TPageControl*>(&C)) {
    Out.push_back(p);
    return;
  }
  if (auto* w = dynamic_cast<TWinControl*>(&C))
    for (int i = 0; i < w->ControlCount(); ++i) CollectPageControls(*w->Controls(i), Out);
}

void AddNew(std::vector<TLayoutOffence>& All, const std::vector<TLayoutOffence>& More) {
  for (const TLayoutOffence& o : More) {
    const bool seen = std::any_of(All.begin(), All.end(), [&o](const TLayoutOffence& x) {
      return x.Window == o.Window && x.Control == o.Control && x.Problem == o.Problem;
    });
    if (!seen) All.push_back(o);
  }
}

// Shows each page of every page control below Under in turn (and the pages
// of the page controls on them) and audits it; the active pages are
// restored.
void VisitPages(TControl& Under, std::vector<TLayoutOffence>& All) {
  std::vector<TPageControl*> pages;
  if (auto* w = dynamic_cast<TWinControl*>(&Under))
    for (int i = 0; i < w->ControlCount(); ++i) CollectPageControls(*w->Controls(i), pages);
  for (TPageControl* pc : pages) {
    if (!pc->Showing()) continue;
    const int active = pc->ActivePageIndex();
    for (int i = 0; i < pc->PageCount(); ++i) {
      if (!pc->Pages(i)->TabVisible() && i != active) continue;
      if (i != active) {
        pc->SetActivePageIndex(i);
        AddNew(All, AuditLayout(*pc->Pages(i)));
      }
      VisitPages(*pc->Pages(i), All);
    }
    if (active >= 0) pc->SetActivePageIndex(active);
  }
}

}  // namespace

std::vector<TLayoutOffence> AuditLayout(TControl& Root) {
  TAuditor a;
  a.Walk(Root);
  return std::move(a.Offences);
}

std::vector<TLayoutOffence> AuditEveryPage(TControl& Root) {
  std::vector<TLayoutOffence> all = AuditLayout(Root);
  VisitPages(Root, all);
  return all;
}

std::string DescribeOffences(const std::vector<TLayoutOffence>& Offences) {
  std::string s;
  for (const TLayoutOffence& o : Offences) s += o.Window + " / " + o.Control + ": " + o.Problem + "\n";
  return s;
}

}  // namespace zq::ui::testing
