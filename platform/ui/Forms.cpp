#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSizeGrip>
#include <QUrl>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/ui/Internal.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::ui {

namespace {
TModalFormHandler& ModalHandler() {
  static TModalFormHandler h;
  return h;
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
};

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
  w->setParent(Parent ? Parent->Widget() : nullptr, w->windowFlags() | Qt::Window);
  w->move(at);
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
  return fBorderStyle == bsNone || fParent || ShowsDockCaption() ? 0 : kFrameWidth;
}
int TCustomForm::NonClientHeight() const {
  return fBorderStyle == bsNone || fParent || ShowsDockCaption() ? 0 : kFrameHeight;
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
  LayoutClient();
  Realign();
}

void TCustomForm::SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
void TCustomForm::SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  Widget()->move(ALeft, ATop);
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
  fFormStyle = Value;
  ApplyWindowFlags();
}

void TCustomForm::ApplyWindowFlags() {
  QWidget* w = Widget();
  // A docked form is a part of its site's window: its style and border
  // apply once it floats again.
  if (fParent) return;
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
  w->setWindowFlags(f);
  const bool fixed = fBorderStyle != bsSizeable && fBorderStyle != bsSizeToolWin;
  if (fixed)
    w->setFixedSize(w->size());
  else {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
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
    if (f && f->window() == Widget())
      if (auto* c = dynamic_cast<TWinControl*>(FindControl(f))) return c;
  }
  return fActiveControl;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  fActiveControl = Control;
  if (Control && Widget()->isVisible() && Control->CanFocus()) Control->SetFocus();
}

void TCustomForm::PlaceOnShow() {
  if (fPlaced) return;
  fPlaced = true;
  QWidget* w = Widget();
  QRect area(0, 0, Screen().Width(), Screen().Height());
  TCustomForm* ownerForm = dynamic_cast<TCustomForm*>(Owner());
  switch (Position) {
    case poScreenCenter:
    case poDesktopCenter:
      w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
      break;
    case poMainFormCenter:
    case poOwnerFormCenter:
      if (ownerForm && ownerForm->Widget()->isVisible())
        w->move(ownerForm->Widget()->geometry().center() - QPoint(w->width() / 2, w->height() / 2));
      else
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
      break;
    default:
      break;
  }
}

void TCustomForm::SetVisible(bool Value) {
  QWidget* w = Widget();
  if (Value == w->isVisible() && Value == fVisible) return;
  fVisible = Value;
  if (Value) {
    if (OnShow) OnShow(this);
    PlaceOnShow();
    LayoutClient();
    w->show();
    Realign();
    if (fActiveControl && fActiveControl->CanFocus()) {
      ActivateForFocus();
      fActiveControl->Widget()->setFocus(Qt::OtherFocusReason);
    }
  } else {
    w->hide();
    if (OnHide) OnHide(this);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  Widget()->raise();
}

void TCustomForm::ActivateForFocus() {
  QWidget* w = Widget();
  if (!w->isVisible()) return;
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
    case caMinimize: Widget()->showMinimized(); break;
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
    if (!guard) return mrCancel;
  }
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
    case QEvent::WindowActivate:
      if (Watched == Widget() && OnActivate) OnActivate(this);
      return false;
    case QEvent::WindowDeactivate:
      if (Watched == Widget() && OnDeactivate) OnDeactivate(this);
      return false;
    default:
      break;
  }
  return TWinControl::WidgetEvent(Watched, Event);
}

}  // namespace zq::ui
