#include "platform/ui/Forms.h"
#include "platform/ui/WindowPlaces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSizeGrip>
#include <QStyle>
#include <QUrl>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ui/Constraints.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::ui {

namespace {
TModalFormHandler& ModalHandler() {
  static TModalFormHandler h;
  return h;
}

// The forms whose modal loop runs, the innermost last.
std::vector<TCustomForm*>& RunningModalForms() {
  static std::vector<TCustomForm*> forms;
  return forms;
}

void LeaveModalForms(TCustomForm* Form) {
  auto& forms = RunningModalForms();
  forms.erase(std::remove(forms.begin(), forms.end(), Form), forms.end());
}

// The top-level window: its close button asks the form.
class TFormWindow : public QWidget {
 public:
  TCustomForm* Form = nullptr;
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (Form) Form->Close();
  }
};

constexpr int kFrameWidth = 16;    // two borders of 8 pixels
constexpr int kFrameHeight = 39;   // caption and borders

void FindButtons(TWinControl* Root, TButton*& Default, TButton*& Cancel) {
  for (int i = 0; i < Root->ControlCount(); ++i) {
    TControl* c = Root->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (b->Default && !Default) Default = b;
      if (b->Cancel && !Cancel) Cancel = b;
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) FindButtons(w, Default, Cancel);
  }
}
}  // namespace

TModalFormHandler SetModalFormHandler(TModalFormHandler Handler) {
  TModalFormHandler old = std::move(ModalHandler());
  ModalHandler() = std::move(Handler);
  return old;
}

// ---------------------------------------------------------------- dragging a form by its title strip

namespace {

TDockDragState& DockDrag() {
  static TDockDragState state;
  return state;
}

// The outline of the place a dragged form would take.
QRubberBand* DockOutline() {
  static QPointer<QRubberBand> band;
  if (!band) band = new QRubberBand(QRubberBand::Rectangle);
  return band;
}

// The first dock site that takes the form dropped at the screen point;
// Source.DockRect is where it would go there.
TWinControl* FindDockTarget(TCustomForm& Client, TPoint ScreenPos, TDragDockObject& Source) {
  for (TWinControl* site : DockSites()) {
    if (!site->Showing() || site == &Client) continue;
    // A site inside the dragged form cannot take it.
    if (Client.Widget()->isAncestorOf(site->Widget())) continue;
    const TPoint o = site->ClientToScreen({0, 0});
    TRect influence{o.X, o.Y, o.X + site->Width(), o.Y + site->Height()};
    bool canDock = true;
    if (site->OnGetSiteInfo) site->OnGetSiteInfo(site, &Client, influence, ScreenPos, canDock);
    if (!canDock || !influence.Contains(ScreenPos)) continue;
    const TPoint local = site->ScreenToClient(ScreenPos);
    bool accept = true;
    Source.DockRect = influence;
    if (site->OnDockOver) site->OnDockOver(site, Source, local.X, local.Y, accept);
    if (accept) return site;
  }
  return nullptr;
}

// The drag moves on: a floating form follows the mouse, and the outline
// shows the dock site's rectangle, or the floating form's place.
void MoveDockDrag(TCustomForm& Client, TPoint ScreenPos, TPoint FloatAt) {
  QWidget* w = Client.Widget();
  if (Client.Floating()) w->move(FloatAt.X, FloatAt.Y);
  TDragDockObject source{&Client, {}};
  TDockDragState& state = DockDrag();
  state.Form = &Client;
  state.Target = FindDockTarget(Client, ScreenPos, source);
  if (state.Target)
    state.Outline = source.DockRect;
  else
    state.Outline = Bounds(FloatAt.X, FloatAt.Y, w->width(), w->height());
  QRubberBand* band = DockOutline();
  // A floating form shows its place itself.
  if (state.Target || !Client.Floating()) {
    band->setGeometry(state.Outline.Left, state.Outline.Top, state.Outline.Width(), state.Outline.Height());
    band->show();
    band->raise();
  } else {
    band->hide();
  }
}

void EndDockDrag(TCustomForm& Client, TPoint ScreenPos, TPoint FloatAt) {
  DockOutline()->hide();
  DockDrag() = {};
  DockDragTo(Client, ScreenPos, &FloatAt);
}

// The title strip of a dockable form: its caption and a close button; the
// form is dragged by it.
class TDockCaption : public QWidget {
 public:
  TDockCaption(TCustomForm* Form, QWidget* Parent) : QWidget(Parent), fForm(Form) {
    setObjectName("DockCaption");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::SizeAllCursor);
  }
  QRect CloseBox() const { return QRect(width() - height(), 0, height(), height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const bool active = window()->isActiveWindow();
    p.fillRect(rect(), active ? QColor(0x99, 0xB4, 0xD1) : QColor(0xD4, 0xD0, 0xC8));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(4, 0, width() - height() - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromStdString(fForm->Caption()));
    const QRect box = CloseBox().adjusted(4, 4, -5, -5);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.bottomLeft(), box.topRight());
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    fPressed = true;
    fDragging = false;
    fOnClose = CloseBox().contains(e->position().toPoint());
    fPressAt = e->globalPosition().toPoint();
    // The press point inside the form, whose top-left follows the mouse.
    fGrab = fPressAt - fForm->Widget()->mapToGlobal(QPoint(0, 0));
    fStartPos = fForm->Widget()->pos();
    e->accept();
  }
  // Escape while the button is held ends the drag where it began: a
  // floating form goes back, a docked one stays, and the release that
  // follows does nothing.
  bool eventFilter(QObject* Watched, QEvent* e) override {
    if (fDragging && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      CancelDrag();
      return true;
    }
    return QWidget::eventFilter(Watched, e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!fPressed || fOnClose) return;
    const QPoint at = e->globalPosition().toPoint();
    if (!fDragging && (at - fPressAt).manhattanLength() < QApplication::startDragDistance()) return;
    if (!fDragging) qApp->installEventFilter(this);
    fDragging = true;
    const QPoint tl = at - fGrab;
    MoveDockDrag(*fForm, {at.x(), at.y()}, {tl.x(), tl.y()});
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !fPressed) return;
    fPressed = false;
    const QPoint at = e->globalPosition().toPoint();
    if (fDragging) {
      fDragging = false;
      qApp->removeEventFilter(this);
      const QPoint tl = at - fGrab;
      EndDockDrag(*fForm, {at.x(), at.y()}, {tl.x(), tl.y()});
    } else if (fOnClose && CloseBox().contains(e->position().toPoint())) {
      fForm->Close();
    }
  }

 private:
  void CancelDrag() {
    qApp->removeEventFilter(this);
    fDragging = false;
    fPressed = false;
    DockOutline()->hide();
    DockDrag() = {};
    if (fForm->Floating()) fForm->Widget()->move(fStartPos);
  }

  TCustomForm* fForm;
  bool fPressed = false, fDragging = false, fOnClose = false;
  QPoint fPressAt, fGrab, fStartPos;
};

}  // namespace

TDockDragState CurrentDockDrag() { return DockDrag(); }

struct TCustomForm::TImpl {
  QWidget* Client = nullptr;
  QMenuBar* MenuBar = nullptr;
  TDockCaption* DockCaption = nullptr;
  QSizeGrip* Grip = nullptr;
  // A frame's area of MDI children, and the child active in it last.
  QMdiArea* MdiArea = nullptr;
  QPointer<QMdiSubWindow> LastActiveChild;
  // An MDI child's window frame in its frame's area, and that frame.
  QMdiSubWindow* MdiWindow = nullptr;
  TCustomForm* MdiFrame = nullptr;
  // The child was given a place of its own in the area (else the area
  // places it when it first shows).
  bool MdiPlaceGiven = false;
  // A window of its own was given a place by its code (SetBounds, Left,
  // Top) before it first showed.
  bool PlaceGiven = false;
};

namespace {
TCustomForm* FormOfMDIWindow(QMdiSubWindow* Window) {
  return Window ? dynamic_cast<TCustomForm*>(FindControl(Window->widget())) : nullptr;
}

// The frame an MDI child enters: the first frame among its owners, else
// the frame made last.
TCustomForm* FindMDIFrame(TCustomForm* Child) {
  const auto isFrame = [Child](TCustomForm* f) {
    return f && f != Child && f->FormStyle() == fsMDIForm && !f->ComponentState().Contains(csDestroying);
  };
  for (TComponent* o = Child->Owner(); o; o = o->Owner())
    if (auto* f = dynamic_cast<TCustomForm*>(o); isFrame(f)) return f;
  const std::vector<TCustomForm*>& forms = Screen().Forms;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (isFrame(*it)) return *it;
  return nullptr;
}
}  // namespace

TCustomForm::TCustomForm(TComponent* Owner) : TWinControl(Owner, new TFormWindow), fImpl(std::make_unique<TImpl>()) {
  InitWindowingLayer();
  auto* w = static_cast<TFormWindow*>(Widget());
  w->Form = this;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  fImpl->Client = new QWidget(w);
  fImpl->Client->setAutoFillBackground(true);
  WatchWidget(fImpl->Client);
  fVisible = false;
  w->setVisible(false);
  SetClientSize(300, 200);
  ApplyWindowFlags();
  Screen().Forms.push_back(this);
}

TCustomForm::~TCustomForm() {
  MarkDestroying();
  LeaveModalForms(this);
  // The children of a frame live on as windows of their own; a child
  // leaves its frame before its window goes.
  if (fImpl->MdiArea) {
    QObject::disconnect(fImpl->MdiArea, nullptr, nullptr, nullptr);
    for (QMdiSubWindow* sub : fImpl->MdiArea->subWindowList())
      if (TCustomForm* child = FormOfMDIWindow(sub)) child->LeaveMDIFrame(true);
  }
  LeaveMDIFrame(false);
  auto& forms = Screen().Forms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  // Windows that took this one as their popup parent live on by themselves.
  if (QWidget* own = Widget())
    for (QWidget* child : own->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->isWindow())
        if (auto* form = dynamic_cast<TCustomForm*>(FindControl(child)); form && form != this) form->SetPopupParent(nullptr);
  if (DockDrag().Form == this) {
    DockOutline()->hide();
    DockDrag() = {};
  }
  if (auto* w = static_cast<TFormWindow*>(Widget())) w->Form = nullptr;
}

QWidget* TCustomForm::ClientWidget() const { return fImpl->Client; }

void TCustomForm::SetPopupParent(TCustomForm* Parent) {
  QWidget* w = Widget();
  const bool shown = w->isVisible();
  const QPoint at = w->pos();
  // A window that was never placed is left for the window manager to place.
  const bool placed = w->testAttribute(Qt::WA_Moved);
  w->setParent(Parent ? Parent->Widget() : nullptr, w->windowFlags() | Qt::Window);
  if (placed) w->move(at);
  if (shown) w->show();
}

std::string TCustomForm::Caption() const { return S(Widget()->windowTitle()); }
void TCustomForm::SetCaption(const std::string& Value) {
  fCaption = Value;
  Widget()->setWindowTitle(Q(Value));
  if (fImpl->DockCaption) fImpl->DockCaption->update();
}

void TCustomForm::SetIcon(const TBitmap& Value) {
  fIcon.Assign(Value);
  Widget()->setWindowIcon(fIcon.Empty() ? QIcon() : QIcon(QPixmap::fromImage(fIcon.Image())));
}

int TCustomForm::NonClientWidth() const {
  if (QMdiSubWindow* sub = fImpl->MdiWindow) return sub->contentsMargins().left() + sub->contentsMargins().right();
  return fBorderStyle == bsNone || fParent || ShowsDockCaption() ? 0 : kFrameWidth;
}
int TCustomForm::NonClientHeight() const {
  if (QMdiSubWindow* sub = fImpl->MdiWindow) return sub->contentsMargins().top() + sub->contentsMargins().bottom();
  return fBorderStyle == bsNone || fParent || ShowsDockCaption() ? 0 : kFrameHeight;
}

QWidget* TCustomForm::FrameWidget() const {
  return fImpl && fImpl->MdiWindow ? static_cast<QWidget*>(fImpl->MdiWindow) : Widget();
}

bool TCustomForm::ShowsDockCaption() const {
  if (DragKind != dkDock) return false;
  return fParent || fBorderStyle == bsToolWindow || fBorderStyle == bsSizeToolWin;
}

QWidget* TCustomForm::DockCaptionWidget() const {
  return fImpl->DockCaption && ShowsDockCaption() ? fImpl->DockCaption : nullptr;
}

int TCustomForm::TopRowsHeight() const {
  return (fImpl->MenuBar ? fImpl->MenuBar->sizeHint().height() : 0) + (ShowsDockCaption() ? DockCaptionHeight : 0);
}

int TCustomForm::ClientWidth() const { return fImpl->Client->width(); }
int TCustomForm::ClientHeight() const { return fImpl->Client->height(); }

void TCustomForm::LayoutClient() {
  QWidget* w = Widget();
  int top = 0;
  if (fImpl->MenuBar) {
    top = fImpl->MenuBar->sizeHint().height();
    fImpl->MenuBar->setGeometry(0, 0, w->width(), top);
  }
  if (ShowsDockCaption()) {
    if (!fImpl->DockCaption) fImpl->DockCaption = new TDockCaption(this, w);
    fImpl->DockCaption->setGeometry(0, top, w->width(), DockCaptionHeight);
    fImpl->DockCaption->show();
    fImpl->DockCaption->raise();
    top += DockCaptionHeight;
  } else if (fImpl->DockCaption) {
    fImpl->DockCaption->hide();
  }
  fImpl->Client->setGeometry(0, top, w->width(), std::max(0, w->height() - top));
  // A floating tool window without the system's frame is sized by its
  // corner.
  const bool grip = ShowsDockCaption() && !fParent && fBorderStyle == bsSizeToolWin;
  if (grip && !fImpl->Grip) fImpl->Grip = new QSizeGrip(w);
  if (fImpl->Grip) {
    fImpl->Grip->setVisible(grip);
    if (grip) {
      const QSize g = fImpl->Grip->sizeHint();
      fImpl->Grip->setGeometry(w->width() - g.width(), w->height() - g.height(), g.width(), g.height());
      fImpl->Grip->raise();
    }
  }
}

void TCustomForm::SetClientSize(int W, int H) {
  QWidget* w = Widget();
  const int top = TopRowsHeight();
  const bool fixed = fBorderStyle != bsSizeable && fBorderStyle != bsSizeToolWin;
  if (fixed) w->setFixedSize(W, H + top);
  w->resize(W, H + top);
  // Inside a frame's area the window frame takes the size.
  if (QMdiSubWindow* sub = fImpl->MdiWindow) sub->resize(W + NonClientWidth(), H + top + NonClientHeight());
  LayoutClient();
  Realign();
}

void TCustomForm::SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
void TCustomForm::SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (QMdiSubWindow* sub = fImpl->MdiWindow; sub && sub->pos() != QPoint(ALeft, ATop)) fImpl->MdiPlaceGiven = true;
  if (!fImpl->MdiWindow && Widget()->pos() != QPoint(ALeft, ATop)) fImpl->PlaceGiven = true;
  FrameWidget()->move(ALeft, ATop);
  const int top = TopRowsHeight();
  SetClientSize(std::max(0, AWidth - NonClientWidth()), std::max(0, AHeight - NonClientHeight() - top));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  fBorderStyle = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  fBorderIcons = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  const TFormStyle old = fFormStyle;
  if (old == fsMDIForm && Value != fsMDIForm && fImpl->MdiArea) {
    for (QMdiSubWindow* sub : fImpl->MdiArea->subWindowList())
      if (TCustomForm* child = FormOfMDIWindow(sub)) child->LeaveMDIFrame(true);
    delete fImpl->MdiArea;
    fImpl->MdiArea = nullptr;
  }
  if (old == fsMDIChild && Value != fsMDIChild) LeaveMDIFrame(true);
  fFormStyle = Value;
  if (Value == fsMDIForm && !fImpl->MdiArea) {
    auto* area = new QMdiArea(fImpl->Client);
    area->setObjectName("MDIClient");
    // Children beyond the area's edges are reached by scrolling.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fImpl->MdiArea = area;
    ConnectEvent(this, area, &QMdiArea::subWindowActivated, [this](QMdiSubWindow*) { MDIChildActivated(); });
    area->lower();
    area->show();
    Realign();
  }
  if (Value == fsMDIChild && !fImpl->MdiWindow && !fParent)
    if (TCustomForm* frame = FindMDIFrame(this)) EnterMDIFrame(frame);
  ApplyWindowFlags();
}

void TCustomForm::PlaceClientRemainder(const TRect& Rest) {
  if (fImpl && fImpl->MdiArea)
    fImpl->MdiArea->setGeometry(Rest.Left, Rest.Top, std::max(0, Rest.Width()), std::max(0, Rest.Height()));
}

void TCustomForm::EnterMDIFrame(TCustomForm* Frame) {
  QWidget* w = Widget();
  // The child keeps its outer size.
  const QSize inner = w->size();
  const int outerWidth = w->width() + NonClientWidth(), outerHeight = w->height() + NonClientHeight();
  const bool moved = w->testAttribute(Qt::WA_Moved);
  const QPoint at = w->pos();
  auto* sub = new QMdiSubWindow;
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setWidget(w);
  // A form without an icon of its own shows none (not the toolkit's).
  if (fIcon.Empty()) {
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    sub->setWindowIcon(QIcon(none));
  }
  w->resize(inner);
  w->show();
  Frame->fImpl->MdiArea->addSubWindow(sub);
  // A place given before keeps its numbers, now inside the area.
  if (moved) sub->move(at);
  fImpl->MdiPlaceGiven = moved;
  fImpl->MdiWindow = sub;
  fImpl->MdiFrame = Frame;
  sub->hide();
  ApplyWindowFlags();
  // The hidden window frame lays nothing out: both get their sizes here.
  const QMargins m = sub->contentsMargins();
  const int nw = m.left() + m.right(), nh = m.top() + m.bottom();
  const bool fixed = fBorderStyle != bsSizeable && fBorderStyle != bsSizeToolWin;
  const QSize size = fixed ? inner : QSize(std::max(0, outerWidth - nw), std::max(0, outerHeight - nh));
  w->resize(size);
  sub->resize(size.width() + nw, size.height() + nh);
  LayoutClient();
  Realign();
  if (fVisible) {
    sub->show();
    Frame->fImpl->MdiArea->setActiveSubWindow(sub);
  }
}

void TCustomForm::LeaveMDIFrame(bool Show) {
  QMdiSubWindow* sub = fImpl->MdiWindow;
  if (!sub) return;
  TCustomForm* frame = fImpl->MdiFrame;
  QWidget* w = Widget();
  if (frame && frame->fImpl->LastActiveChild == sub) frame->fImpl->LastActiveChild = nullptr;
  fImpl->MdiWindow = nullptr;
  fImpl->MdiFrame = nullptr;
  const QPoint at = sub->pos();
  w->hide();
  sub->setWidget(nullptr);
  if (w->parentWidget()) w->setParent(nullptr);
  delete sub;
  if (!Show) return;
  ApplyWindowFlags();
  if (frame) w->move(frame->Widget()->mapToGlobal(at));
  w->setVisible(fVisible);
}

void TCustomForm::MDIChildActivated() {
  if (!fImpl->MdiArea || ComponentState().Contains(csDestroying)) return;
  QMdiSubWindow* now = fImpl->MdiArea->currentSubWindow();
  QMdiSubWindow* before = fImpl->LastActiveChild;
  if (now == before) return;
  fImpl->LastActiveChild = now;
  if (TCustomForm* f = FormOfMDIWindow(before); f && f->OnDeactivate) f->OnDeactivate(f);
  if (TCustomForm* f = FormOfMDIWindow(now); f && f->OnActivate) f->OnActivate(f);
}

int TCustomForm::MDIChildCount() const { return fImpl->MdiArea ? int(fImpl->MdiArea->subWindowList().size()) : 0; }

TCustomForm* TCustomForm::MDIChildren(int Index) const {
  if (!fImpl->MdiArea) return nullptr;
  const QList<QMdiSubWindow*> list = fImpl->MdiArea->subWindowList(QMdiArea::StackingOrder);
  if (Index < 0 || Index >= list.size()) return nullptr;
  return FormOfMDIWindow(list[list.size() - 1 - Index]);
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
  return fImpl->MdiArea ? FormOfMDIWindow(fImpl->MdiArea->currentSubWindow()) : nullptr;
}

void TCustomForm::Cascade() {
  if (fImpl->MdiArea) fImpl->MdiArea->cascadeSubWindows();
}

void TCustomForm::Tile() {
  if (fImpl->MdiArea) fImpl->MdiArea->tileSubWindows();
}

TCustomForm* TCustomForm::MDIParent() const { return fImpl->MdiFrame; }

bool TCustomForm::Active() const {
  if (QMdiSubWindow* sub = fImpl->MdiWindow)
    return fImpl->MdiFrame->fImpl->MdiArea && fImpl->MdiFrame->fImpl->MdiArea->currentSubWindow() == sub;
  return Widget()->isActiveWindow();
}

bool TCustomForm::WindowShown() const {
  if (QMdiSubWindow* sub = fImpl->MdiWindow) return !sub->isHidden();
  return Widget()->isVisible();
}

void TCustomForm::ApplyWindowFlags() {
  QWidget* w = Widget();
  // A docked form is a part of its site's window: its style and border
  // apply once it floats again.
  if (fParent) return;
  const bool fixed = fBorderStyle != bsSizeable && fBorderStyle != bsSizeToolWin;
  const auto limitSize = [w, fixed] {
    if (fixed)
      w->setFixedSize(w->size());
    else {
      w->setMinimumSize(0, 0);
      w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
  };
  if (QMdiSubWindow* sub = fImpl->MdiWindow) {
    // Inside a frame's area: the border icons go to the window frame there.
    Qt::WindowFlags f = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (fBorderIcons.Contains(biSystemMenu)) {
      f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (fBorderIcons.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
      if (fBorderIcons.Contains(biMaximize)) f |= Qt::WindowMaximizeButtonHint;
    }
    const bool shown = !sub->isHidden();
    sub->setWindowFlags(f);
    limitSize();
    sub->setVisible(shown);
    return;
  }
  Qt::WindowFlags f;
  if (ShowsDockCaption()) f = Qt::Tool | Qt::FramelessWindowHint;
  else switch (fBorderStyle) {
    case bsNone: f = Qt::Window | Qt::FramelessWindowHint; break;
    case bsDialog: f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    case bsToolWindow:
    case bsSizeToolWin: f = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
    default: f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint; break;
  }
  if (fBorderStyle != bsNone && !ShowsDockCaption() && fBorderIcons.Contains(biSystemMenu)) {
    f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (fBorderStyle == bsSizeable || fBorderStyle == bsSingle) {
      if (fBorderIcons.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
      if (fBorderIcons.Contains(biMaximize)) f |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (fFormStyle == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  const bool visible = w->isVisible();
  // A shown window that only steps back from the top or comes back there
  // (as while a message box is up) is told so through its window: made anew
  // it would be hidden and placed again by the window manager, away from
  // where the person put it.
  QWindow* handle = w->windowHandle();
  if (visible && w->isWindow() && handle && (w->windowFlags() ^ f) == Qt::WindowStaysOnTopHint) {
    w->overrideWindowFlags(f);
    handle->setFlags(f);
    return;
  }
  w->setWindowFlags(f);
  limitSize();
  if (visible) w->show();
}

void TCustomForm::SetMenu(TMainMenu* Menu) {
  const int cw = ClientWidth(), ch = ClientHeight();
  fMenu = Menu;
  if (fImpl->MenuBar) {
    delete fImpl->MenuBar;
    fImpl->MenuBar = nullptr;
  }
  if (Menu) {
    fImpl->MenuBar = new QMenuBar(Widget());
    Menu->AttachTo(fImpl->MenuBar);
    fImpl->MenuBar->show();
  }
  SetClientSize(cw, ch);
}

TWinControl* TCustomForm::ActiveControl() const {
  if (Widget()->isActiveWindow() || Widget()->isVisible()) {
    QWidget* f = QApplication::focusWidget();
    if (f && f->window() == Widget() && !fImpl->MdiArea)
      if (auto* c = dynamic_cast<TWinControl*>(FindControl(f))) return c;
    // A frame's or an MDI child's own control (the children's controls
    // share the frame's window).
    if (f && (fImpl->MdiArea || fImpl->MdiWindow))
      if (auto* c = dynamic_cast<TWinControl*>(FindControl(f)); c && c != this && c->GetParentForm() == this) return c;
  }
  return fActiveControl;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  fActiveControl = Control;
  if (Control && Widget()->isVisible() && Control->CanFocus()) Control->SetFocus();
}

// A new child opens inside the visible part of its frame's area. Larger
// than the part, it shrinks to it, but not below what its content needs to
// show whole (the area's scroll bars reach the rest of such a child).
// Centred there when its position asks so; at a place given to it, moved in
// to the nearest place inside where that lies outside; else one step (a
// title bar's height) right and down from the children shown before it,
// starting again at the corner where the next step would leave the part.
namespace {
void PlaceInFramesArea(TCustomForm& F, QMdiSubWindow* Sub, bool Given) {
  const QWidget* viewport = Sub->parentWidget();
  auto* area = viewport ? qobject_cast<QMdiArea*>(viewport->parentWidget()) : nullptr;
  if (!area) return;
  const QSize room = viewport->size();
  const TSizeConstraints least = ContentLeastSize(F);
  const int extraW = Sub->width() - F.ClientWidth(), extraH = Sub->height() - F.ClientHeight();
  // A frame not shown has no laid-out area yet: its size says nothing of
  // the room a child will have, so the child keeps its own size then.
  const bool laidOut = area->isVisible();
  const int cw = laidOut ? std::min(F.ClientWidth(), std::max(room.width() - extraW, least.MinWidth)) : F.ClientWidth();
  const int ch =
      laidOut ? std::min(F.ClientHeight(), std::max(room.height() - extraH, least.MinHeight)) : F.ClientHeight();
  if (cw != F.ClientWidth() || ch != F.ClientHeight()) {
    F.SetClientSize(cw, ch);
    // A window frame kept at the size of a fixed child follows it.
    const QSize outer(cw + extraW, ch + extraH);
    if (Sub->size() != outer) {
      if (Sub->minimumSize() == Sub->maximumSize()) Sub->setFixedSize(outer);
      else Sub->resize(outer);
    }
  }
  const int maxX = std::max(0, room.width() - Sub->width()), maxY = std::max(0, room.height() - Sub->height());
  QPoint at;
  const TPosition p = F.Position;
  if (p == poScreenCenter || p == poDesktopCenter || p == poMainFormCenter || p == poOwnerFormCenter) {
    at = QPoint(maxX / 2, maxY / 2);
  } else if (Given) {
    at = Sub->pos();
  } else {
    int shown = 0;
    for (QMdiSubWindow* other : area->subWindowList())
      if (other != Sub && !other->isHidden()) ++shown;
    const int step = std::max(8, Sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Sub));
    const int k = shown % (std::min(maxX, maxY) / step + 1);
    at = QPoint(k * step, k * step);
  }
  Sub->move(std::clamp(at.x(), 0, maxX), std::clamp(at.y(), 0, maxY));
}
}  // namespace

namespace {

// Where a window of its own opens. A window opens where a person sees it
// and can still reach what they were working in: wholly on the screen and,
// unless its code gave it a place, not over the buttons of the window it
// was opened from (the active window, else its owner): beside that window
// where the screen has room, else at the first place of a cascade over the
// screen (then of a grid over it) that leaves those buttons free, lies
// under no window kept above the others and over no window kept clear
// (KeepClearOnScreen), else where the least of it is hidden, the least of
// those it covers and the fewest buttons are.
// A place its code gave is kept as it was given: the code knows the
// screen (a list moved up to the screen's bottom, a window read back from
// a configuration).
// Where no place on the screen lies clear of the windows kept above the
// others (a large graph window kept above in the middle of the screen),
// the window goes where the rule above puts it and is kept above as well:
// it opens in front of them, wholly seen, and a click on one of them
// brings that one forward again.
void PlaceWindowOfItsOwn(TCustomForm& F, bool Given) {
  QWidget* w = F.Widget();
  if (!w->isWindow()) return;
  QWidget* opener = QApplication::activeWindow();
  if (opener == w || (opener && !opener->isVisible())) opener = nullptr;
  if (!opener)
    if (auto* owner = dynamic_cast<TCustomForm*>(F.Owner()); owner && owner->Widget()->isVisible())
      opener = owner->Widget()->window();
  QScreen* screen = opener ? opener->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QSize outer(w->width() + F.NonClientWidth(), w->height() + F.NonClientHeight());
  const auto onScreen = [&](QPoint At) {
    return QPoint(std::clamp(At.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
                  std::clamp(At.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
  };
  if (Given || !opener) return;
  std::vector<QRect> buttons;
  for (QAbstractButton* b : opener->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->window() == opener && b->width() > 0 && b->height() > 0)
      buttons.push_back(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
  // A window kept above the others hides the new one where they meet: the
  // area it would hide counts, a covered button as a square of 64 pixels.
  std::vector<QRect> above;
  if (F.FormStyle() != fsStayOnTop)
    for (TCustomForm* other : Screen().Forms)
      if (other != &F && other->FormStyle() == fsStayOnTop && other->Widget()->isWindow() &&
          other->Widget()->isVisible())
        above.push_back(other->Widget()->frameGeometry());
  // A window kept clear (an animation window a person watches) counts as
  // one kept above does: the area of it the new window would cover.
  std::vector<QRect> watched;
  for (TCustomForm* other : Screen().Forms)
    if (other != &F && KeptClearOnScreen(*other) && other->Widget()->isWindow() && other->Widget()->isVisible())
      watched.push_back(other->Widget()->frameGeometry());
  const auto hidden = [&](QPoint At) {
    const QRect r(At, outer);
    long long n = 64 * 64 * std::count_if(buttons.begin(), buttons.end(), [&](const QRect& b) { return r.intersects(b); });
    for (const std::vector<QRect>* list : {&above, &watched})
      for (const QRect& a : *list)
        if (const QRect both = r.intersected(a); !both.isEmpty()) n += (long long)both.width() * both.height();
    return n;
  };
  const QRect o = opener->frameGeometry();
  std::vector<QPoint> places = {{o.right() + 1, o.top()},
                                {o.left() - outer.width(), o.top()},
                                {o.left(), o.bottom() + 1},
                                {o.left(), o.top() - outer.height()}};
  const int step = 30;
  places.push_back(o.topLeft() + QPoint(step, step));
  for (int k = 0; k * step < std::max(room.width(), room.height()); ++k)
    places.push_back(room.topLeft() + QPoint(k * step, k * step));
  // Then every place of a grid over the screen, row by row.
  for (int y = 0; y < room.height(); y += step)
    for (int x = 0; x < room.width(); x += step) places.push_back(room.topLeft() + QPoint(x, y));
  QPoint best = onScreen(places.front());
  long long least = hidden(best);
  for (QPoint p : places) {
    if (least == 0) break;
    p = onScreen(p);
    if (const long long n = hidden(p); n < least) best = p, least = n;
  }
  const QRect placed(best, outer);
  if (std::any_of(above.begin(), above.end(), [&](const QRect& a) { return a.intersects(placed); }))
    F.SetFormStyle(fsStayOnTop);
  w->move(best);
}

// A window that opens centred over a window kept clear (an animation
// window a person watches) goes to the nearest place on the screen that
// leaves every such window free; where none does, to the nearest place
// that hides the least of them.
QPoint AsideOfWindowsKeptClear(TCustomForm& F, QPoint At) {
  QWidget* w = F.Widget();
  const QSize outer(w->width() + F.NonClientWidth(), w->height() + F.NonClientHeight());
  std::vector<QRect> clear;
  for (TCustomForm* other : Screen().Forms)
    if (other != &F && KeptClearOnScreen(*other) && other->Widget()->isWindow() && other->Widget()->isVisible())
      clear.push_back(other->Widget()->frameGeometry());
  const auto covered = [&](QPoint P) {
    long long n = 0;
    for (const QRect& c : clear)
      if (const QRect both = QRect(P, outer).intersected(c); !both.isEmpty()) n += (long long)both.width() * both.height();
    return n;
  };
  if (clear.empty() || covered(At) == 0) return At;
  QScreen* screen = QGuiApplication::screenAt(At + QPoint(outer.width() / 2, outer.height() / 2));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return At;
  const QRect room = screen->availableGeometry();
  const int right = std::max(room.left(), room.right() + 1 - outer.width());
  const int bottom = std::max(room.top(), room.bottom() + 1 - outer.height());
  QPoint best = At;
  long long least = covered(At), nearest = 0;
  const int step = 10;
  for (int y = room.top(); y <= bottom + step - 1; y += step)
    for (int x = room.left(); x <= right + step - 1; x += step) {
      const QPoint p(std::min(x, right), std::min(y, bottom));
      const long long n = covered(p);
      const long long d = (long long)(p - At).x() * (p - At).x() + (long long)(p - At).y() * (p - At).y();
      if (n < least || (n == least && d < nearest)) best = p, least = n, nearest = d;
    }
  return best;
}

}  // namespace

void KeepClearOnScreen(TCustomForm& F) { F.Widget()->setProperty("zqKeptClearOnScreen", true); }

bool KeptClearOnScreen(const TCustomForm& F) { return F.Widget()->property("zqKeptClearOnScreen").toBool(); }

void TCustomForm::PlaceOnShow() {
  if (fPlaced) return;
  fPlaced = true;
  QWidget* w = Widget();
  if (QMdiSubWindow* sub = fImpl->MdiWindow) {
    PlaceInFramesArea(*this, sub, fImpl->MdiPlaceGiven);
    return;
  }
  QRect area(0, 0, Screen().Width(), Screen().Height());
  TCustomForm* ownerForm = dynamic_cast<TCustomForm*>(Owner());
  switch (Position) {
    case poScreenCenter:
    case poDesktopCenter:
      w->move(AsideOfWindowsKeptClear(*this, area.center() - QPoint(w->width() / 2, w->height() / 2)));
      break;
    case poMainFormCenter:
    case poOwnerFormCenter:
      if (ownerForm && ownerForm->Widget()->isVisible())
        w->move(AsideOfWindowsKeptClear(
            *this, ownerForm->Widget()->geometry().center() - QPoint(w->width() / 2, w->height() / 2)));
      else
        w->move(AsideOfWindowsKeptClear(*this, area.center() - QPoint(w->width() / 2, w->height() / 2)));
      break;
    default:
      PlaceWindowOfItsOwn(*this, fImpl->PlaceGiven);
      break;
  }
}

namespace {

// A window opens at least as large as its children need to show whole
// (ContentLeastSize), within the screen; it never shrinks here.
void GrowToContent(TCustomForm& F) {
  const TSizeConstraints least = ContentLeastSize(F);
  const int maxW = Screen().Width() - F.NonClientWidth();
  const int maxH = Screen().Height() - F.NonClientHeight() - (F.Height() - F.ClientHeight());
  const int w = std::max(F.ClientWidth(), std::min(least.MinWidth, maxW));
  const int h = std::max(F.ClientHeight(), std::min(least.MinHeight, maxH));
  if (w != F.ClientWidth() || h != F.ClientHeight()) F.SetClientSize(w, h);
}

}  // namespace

void TCustomForm::SetVisible(bool Value) {
  QWidget* w = Widget();
  QMdiSubWindow* sub = fImpl->MdiWindow;
  if (Value == WindowShown() && Value == fVisible) return;
  fVisible = Value;
  if (Value) {
    // A window opened while a modal window runs is owned by it, so that it
    // takes input beside it (as windows made after the modal one began
    // do) and stays above it; the modal window's own loop is untouched.
    if (!sub && !fParent && !fModal && !w->parentWidget() && !RunningModalForms().empty())
      if (TCustomForm* owner = RunningModalForms().back(); owner != this) SetPopupParent(owner);
    if (OnShow) OnShow(this);
    if (!sub && !fParent) GrowToContent(*this);
    const bool firstShow = !fPlaced;
    PlaceOnShow();
    LayoutClient();
    w->show();
    if (sub) {
      sub->show();
      // Shown, the window frame has its real margins: the place is made
      // again with them.
      if (firstShow) PlaceInFramesArea(*this, sub, fImpl->MdiPlaceGiven);
    }
    Realign();
    if (fActiveControl && fActiveControl->CanFocus()) {
      ActivateForFocus();
      fActiveControl->Widget()->setFocus(Qt::OtherFocusReason);
    }
  } else {
    if (sub)
      sub->hide();
    else
      w->hide();
    if (OnHide) OnHide(this);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  FrameWidget()->raise();
  if (QMdiSubWindow* sub = fImpl->MdiWindow) {
    fImpl->MdiFrame->fImpl->MdiArea->setActiveSubWindow(sub);
    // A child shown from another window (a table window's plot command)
    // brings its frame to the front: it opens where the person sees it,
    // not behind the window they clicked in.
    QWidget* frame = fImpl->MdiFrame->Widget()->window();
    if (frame->isVisible() && QApplication::activeWindow() && QApplication::activeWindow() != frame) {
      frame->raise();
      frame->activateWindow();
    }
  }
}

void TCustomForm::ActivateForFocus() {
  QWidget* w = Widget();
  if (!w->isVisible()) return;
  if (QMdiSubWindow* sub = fImpl->MdiWindow) {
    fImpl->MdiFrame->ActivateForFocus();
    fImpl->MdiFrame->fImpl->MdiArea->setActiveSubWindow(sub);
    return;
  }
  w->activateWindow();
  if (QApplication::activeWindow() != w) QApplication::setActiveWindow(w);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  if (fModal) {
    fModalResult = mrCancel;
    return;  // the modal loop asks and closes
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caHide: Hide(); break;
    case caFree: Hide(); Release(); break;
    case caMinimize: FrameWidget()->showMinimized(); break;
    case caNone: break;
  }
}

void TCustomForm::Release() {
  QPointer<QWidget> guard = Widget();
  TCustomForm* self = this;
  QTimer::singleShot(0, [guard, self] {
    if (guard) delete self;
  });
}

int TCustomForm::ShowModal() {
  if (fModal) return mrNone;
  QWidget* w = Widget();
  fModalResult = mrNone;
  fModal = true;
  RunningModalForms().push_back(this);
  w->setWindowModality(Qt::ApplicationModal);
  Show();
  ActivateForFocus();
  QPointer<QWidget> guard = w;
  std::unique_ptr<QTimer> watchdog;
  if (TModalFormHandler handler = ModalHandler()) {
    // Scripted runs never wait for a person: a window that stays open for
    // five seconds after its script is closed with Cancel.
    watchdog = std::make_unique<QTimer>();
    watchdog->setInterval(100);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(watchdog.get(), &QTimer::timeout, [this, ticks] {
      if (++*ticks >= 50 && fModal && fModalResult == mrNone) {
        std::fprintf(stderr, "zq: modal window \"%s\" did not close; closed with Cancel\n", Caption().c_str());
        fModalResult = mrCancel;
      }
    });
    watchdog->start();
    QTimer::singleShot(0, w, [this, handler, guard] {
      handler(*this);
      if (guard && fModal && fModalResult == mrNone) {
        std::fprintf(stderr, "zq: modal window \"%s\" left unanswered; closed with Cancel\n", Caption().c_str());
        fModalResult = mrCancel;
      }
    });
  }
  for (;;) {
    if (fModalResult != mrNone) {
      // Closing asks OnCloseQuery and OnClose; a refusal keeps the loop.
      TCloseAction action = caNone;
      if (CloseQuery()) {
        action = caHide;
        DoClose(action);
      }
      if (action == caNone) {
        fModalResult = mrNone;
      } else {
        if (action == caFree) Release();
        break;
      }
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    if (!guard) {
      LeaveModalForms(this);
      return mrCancel;
    }
  }
  LeaveModalForms(this);
  fModal = false;
  w->hide();
  fVisible = false;
  w->setWindowModality(Qt::NonModal);
  if (OnHide) OnHide(this);
  return fModalResult;
}

void TCustomForm::ManualDock(TWinControl* Site, TAlign Align) {
  if (!Site) return;
  QWidget* w = Widget();
  if (!fParent) {
    fUndockWidth = ClientWidth();
    fUndockHeight = ClientHeight();
  }
  const bool visible = fVisible;
  SetParent(Site);
  // A part of the site's window: no frame of its own.
  w->setWindowFlags(Qt::Widget);
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  SetAlign(Align);
  Site->Realign();
  w->setVisible(visible);
  LayoutClient();
}

void TCustomForm::ManualFloat(int ALeft, int ATop) {
  QWidget* w = Widget();
  const bool visible = fVisible;
  if (fParent) {
    fAlign = alNone;
    TWinControl* site = fParent;
    SetParent(nullptr);
    site->Realign();
  }
  ApplyWindowFlags();
  const int cw = fUndockWidth > 0 ? fUndockWidth : ClientWidth();
  const int ch = fUndockHeight > 0 ? fUndockHeight : ClientHeight();
  w->move(ALeft, ATop);
  SetClientSize(cw, ch);
  w->setVisible(visible);
  if (visible) w->raise();
}

bool DockDragTo(TCustomForm& Client, TPoint ScreenPos, const TPoint* FloatAt) {
  if (Client.OnStartDock) Client.OnStartDock(&Client);
  TDragDockObject source{&Client, {}};
  TWinControl* target = FindDockTarget(Client, ScreenPos, source);
  if (TWinControl* old = Client.HostDockSite(); old && old != target) {
    bool allow = true;
    if (old->OnUnDock) old->OnUnDock(old, &Client, target, allow);
    if (!allow) target = old;
  }
  if (target) {
    if (Client.HostDockSite() != target) Client.ManualDock(target, alClient);
    const TPoint local = target->ScreenToClient(ScreenPos);
    if (target->OnDockDrop) target->OnDockDrop(target, source, local.X, local.Y);
  } else {
    const TPoint at = FloatAt ? *FloatAt : ScreenPos;
    Client.ManualFloat(at.X, at.Y);
  }
  if (Client.OnEndDock) Client.OnEndDock(&Client, target, ScreenPos.X, ScreenPos.Y);
  return target != nullptr;
}

bool TCustomForm::DoKeyDown(uint16_t& Key, TShiftState Shift) { return TWinControl::DoKeyDown(Key, Shift); }

void TCustomForm::SetOnDropFiles(TDropFilesEvent Handler) {
  fOnDropFiles = std::move(Handler);
  Widget()->setAcceptDrops(bool(fOnDropFiles));
}

bool TCustomForm::WidgetEvent(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* de = static_cast<QDropEvent*>(Event);
      if (Watched != Widget() || !fOnDropFiles || !de->mimeData() || !de->mimeData()->hasUrls()) break;
      de->acceptProposedAction();
      if (Event->type() != QEvent::Drop) return true;
      std::vector<std::string> paths;
      for (const QUrl& url : de->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
      if (!paths.empty()) fOnDropFiles(this, paths);
      return true;
    }
    case QEvent::Resize:
      if (Watched == Widget()) LayoutClient();
      if (Watched == ClientWidget()) {
        Realign();
        TControl::Resized();
        return false;
      }
      return false;
    case QEvent::KeyPress:
      if (Watched == Widget() && FindControl(QApplication::focusWidget()) != this) {
        // A key that no control took: Enter clicks the default button and
        // Escape the cancel button.
        auto* ke = static_cast<QKeyEvent*>(Event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Escape) {
          TButton* def = nullptr;
          TButton* cancel = nullptr;
          FindButtons(this, def, cancel);
          TButton* b = ke->key() == Qt::Key_Escape ? cancel : def;
          if (b) {
            b->Click();
            return true;
          }
        }
        return false;
      }
      break;
    // An MDI child hears the change of its frame's active child instead.
    case QEvent::WindowActivate:
      if (Watched == Widget() && !fImpl->MdiWindow && OnActivate) OnActivate(this);
      return false;
    case QEvent::WindowDeactivate:
      if (Watched == Widget() && !fImpl->MdiWindow && OnDeactivate) OnDeactivate(this);
      return false;
    default:
      break;
  }
  return TWinControl::WidgetEvent(Watched, Event);
}

}  // namespace zq::ui
