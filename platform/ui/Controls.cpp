/*
 * Builds an ownership tree of components and, on top of it, controls that each wrap a Qt widget.
 * An event filter passes the widget's Qt events to WidgetEvent, which turns them into key, mouse,
 * drag, focus and size handlers; it falls silent once an owner of the control or of one of its
 * parents is being destroyed. Layout runs downward: SetBounds or a resize leads to Realign, which
 * puts the children in place through PlaceWidget, and flags keep a placing parent from being asked
 * to align again. The rest serves the whole program: timers, cursors, drags, focus changes and the
 * application object. InitWindowingLayer has to run before widgets are made, and
 * DoneWindowingLayer takes its hooks and services out again.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/Cursors.h"

#include "platform/HeldInput.h"
#include "platform/ui/InputQueue.h"

#include <QApplication>
#include <QWheelEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Menus.h"

namespace zq::ui {

// ---- TComponent ------------------------------------------------------------

TComponent::TComponent(TComponent* Owner) {
  // The owner lists its components in the order they were made. FindComponent searches in that
  // order, and DestroyComponents deletes from the other end.
  if (Owner) {
    fOwner = Owner;
    Owner->fComponents.push_back(this);
  }
}

// The whole subtree is marked before the first component in it goes, so handlers that run
// meanwhile find EventsStopped true. When DestroyComponents of the owner started this, the
// component is off the list already and the erase removes nothing.
TComponent::~TComponent() {
  MarkDestroying();
  DestroyComponents();
  if (fOwner) {
    auto& v = fOwner->fComponents;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

// A destroying delete runs before any destructor, while the object is still complete. So the mark
// is set before the most derived destructor starts, and the cast can still find the start of the
// block; after the destructor call neither would work.
void TComponent::operator delete(TComponent* Component, std::destroying_delete_t) {
  Component->MarkDestroying();
  // The block that new gave: the start of the most derived object.
  void* block = dynamic_cast<void*>(Component);
  Component->~TComponent();
  ::operator delete(block);
}

// Components that already carry the mark are not descended into again, so the repeated calls from
// the destructors of derived classes cost just one look over the direct components.
void TComponent::MarkDestroying() {
  fState.Include(csDestroying);
  for (TComponent* c : fComponents)
    if (!c->fState.Contains(csDestroying)) c->MarkDestroying();
}

namespace {
// The walk starts with the component itself, so its own mark counts as well as those of the owners
// above it.
bool OwnersDestroying(const TComponent* c) {
  for (; c; c = c->Owner())
    if (c->ComponentState().Contains(csDestroying)) return true;
  return false;
}
}  // namespace

// Owner and parent can differ: a button owned by a form may sit on a panel that something else
// owns. Therefore the owner chain is checked for the control and then again for each parent above
// it.
bool TComponent::EventsStopped() const {
  if (OwnersDestroying(this)) return true;
  if (auto* control = dynamic_cast<const TControl*>(this))
    for (const TControl* p = control->Parent(); p; p = p->Parent())
      if (OwnersDestroying(p)) return true;
  return false;
}

void TComponent::SetName(const std::string& Name) { fName = Name; }

// Looks through the direct components, not through theirs, and gives the first match. An empty
// name finds nothing, as otherwise it would match a component that was never named.
TComponent* TComponent::FindComponent(std::string_view Name) const {
  if (Name.empty()) return nullptr;
  for (TComponent* c : fComponents)
    if (SameText(c->fName, Name)) return c;
  return nullptr;
}

void TComponent::DestroyComponents() {
  // A component keeps its owner while it is deleted: its destructor can
  // still see that an owner above it is going away (it leaves a list that
  // no longer holds it).
  while (!fComponents.empty()) {
    // The last one made goes first, and it leaves the list before it is deleted. The loop looks at
    // the list afresh each round, so a destructor that deletes or adds other components of this
    // owner does not upset it.
    TComponent* c = fComponents.back();
    fComponents.pop_back();
    delete c;
  }
}

// Moves the component from one owner's list to the end of the other's. With null it belongs to
// nobody, and whoever holds it has to delete it.
void TComponent::ChangeOwner(TComponent* NewOwner) {
  if (fOwner) {
    auto& v = fOwner->fComponents;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  fOwner = NewOwner;
  if (NewOwner) NewOwner->fComponents.push_back(this);
}

// ---- event routing ---------------------------------------------------------

namespace {
// The widget property that holds the control's address as a number. SetWidget writes it,
// FindControl reads it and the control's destructor clears it.
const char* const kControlProperty = "zqControl";

}  // namespace

// The filter between Qt and one control. It may be installed on several objects (see WatchWidget),
// so WidgetEvent is told which one the event was for. A true result keeps the event from the
// widget; false lets the widget handle it as usual.
class TEventBridge : public QObject {
 public:
  explicit TEventBridge(TControl* Control) : fControl(Control) {}
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (fControl->EventsStopped()) return false;
    return fControl->WidgetEvent(Watched, Event);
  }

 private:
  TControl* fControl;
};

struct TControl::TImpl {
  // Qt deletes a widget together with its parent widget; the guarded pointer then turns null, and
  // the control's destructor does not delete it a second time.
  QPointer<QWidget> Widget;
  std::unique_ptr<TEventBridge> Bridge;
  // The control's own setting. Qt also counts a widget as disabled while a parent is, which must
  // not show up in Enabled().
  bool Enabled = true;
};

// Goes up from the widget to the nearest one that carries a control's address, so an inner part
// such as the viewport of a list leads to the control around it. Null when nothing on the way
// belongs to a control.
TControl* FindControl(QWidget* Widget) {
  for (QWidget* w = Widget; w; w = w->parentWidget()) {
    QVariant v = w->property(kControlProperty);
    if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
  }
  return nullptr;
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) {
  TShiftState s;
  if (Mods & Qt::ShiftModifier) s.Include(ssShift);
  if (Mods & Qt::ControlModifier) s.Include(ssCtrl);
  if (Mods & Qt::AltModifier) s.Include(ssAlt);
  if (Buttons & Qt::LeftButton) s.Include(ssLeft);
  if (Buttons & Qt::RightButton) s.Include(ssRight);
  if (Buttons & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

// Gives the virtual key code for a Qt key, or 0 where there is none; a caller that gets 0 sends no
// key down. Letters and digits have the codes of their characters, and F5 becomes VK_F1 + 4.
uint16_t VirtualKeyFromQt(int Key, bool Keypad) {
  // The numeric pad's plus and minus are keys of their own (the views zoom
  // with them).
  constexpr uint16_t AddKey = 107, SubtractKey = 109;
  // Asked before the switch, which knows the minus of the main keyboard: that one gives 189, the
  // one of the numeric pad 109.
  if (Keypad && Key == Qt::Key_Plus) return AddKey;
  if (Keypad && Key == Qt::Key_Minus) return SubtractKey;
  if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return uint16_t('A' + (Key - Qt::Key_A));
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return uint16_t('0' + (Key - Qt::Key_0));
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return uint16_t(VK_F1 + (Key - Qt::Key_F1));
  switch (Key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as a key of its own. Both become VK_TAB, and the shift state tells them
    // apart.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Comma: return 188;
    default: return 0;
  }
}

// The way back from VirtualKeyFromQt for letters, digits, function keys and the editing and arrow
// keys. Modifier keys, punctuation and the numeric pad's signs give 0.
int QtKeyFromVirtual(uint16_t Key) {
  if (Key >= 'A' && Key <= 'Z') return Qt::Key_A + (Key - 'A');
  if (Key >= '0' && Key <= '9') return Qt::Key_0 + (Key - '0');
  if (Key >= VK_F1 && Key <= VK_F1 + 23) return Qt::Key_F1 + (Key - VK_F1);
  switch (Key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
  }
}

// ---- TControl --------------------------------------------------------------

TControl::TControl(TComponent* Owner, QWidget* Widget) : TComponent(Owner), fImpl(std::make_unique<TImpl>()) {
  SetWidget(Widget);
  // A change to any part of the font then reaches the widget without the caller asking for it.
  fFont.OnChange = [this] { ApplyFont(); };
}

// Gives the control its widget or exchanges it. A former widget is deleted along with the Qt
// widgets inside it, so anything to be kept has to be moved out first. The event filter is made
// once and serves each widget that follows.
void TControl::SetWidget(QWidget* Widget) {
  if (fImpl->Widget && fImpl->Widget != Widget) delete fImpl->Widget.data();
  fImpl->Widget = Widget;
  if (!Widget) return;
  Widget->setProperty(kControlProperty, QVariant::fromValue(quintptr(this)));
  if (!fImpl->Bridge) fImpl->Bridge = std::make_unique<TEventBridge>(this);
  Widget->installEventFilter(fImpl->Bridge.get());
}

// For further objects whose events the control wants to see, such as an inner client widget. They
// arrive at the same WidgetEvent with Watched set to the object; the address property is not
// written to them.
void TControl::WatchWidget(QObject* Object) {
  if (!fImpl->Bridge) fImpl->Bridge = std::make_unique<TEventBridge>(this);
  Object->installEventFilter(fImpl->Bridge.get());
}

// The control leaves its parent first, so that no alignment still reaches it. Then the widget is
// cut off (filter, connections, signals, address) before it is deleted, because Qt still sends
// events during the deletion and the control is half gone by then.
TControl::~TControl() {
  MarkDestroying();
  if (fParent) fParent->RemoveControl(this);
  if (QWidget* w = fImpl->Widget) {
    w->removeEventFilter(fImpl->Bridge.get());
    w->disconnect();
    w->blockSignals(true);
    w->setProperty(kControlProperty, QVariant());
    delete w;
  }
}

QWidget* TControl::Widget() const { return fImpl->Widget; }

void TControl::SetName(const std::string& Name) {
  TComponent::SetName(Name);
  if (Widget()) Widget()->setObjectName(QString::fromStdString(Name));
}

// The widget goes into the new parent's ClientWidget, and the control joins the end of the
// parent's list. Null takes the control out and leaves its widget as a hidden window without a
// parent.
void TControl::SetParent(TWinControl* NewParent) {
  if (NewParent == fParent) return;
  if (fParent) fParent->RemoveControl(this);
  fParent = nullptr;
  QWidget* w = Widget();
  if (NewParent) {
    NewParent->InsertControl(this);
    fParent = NewParent;
    if (w) {
      // Qt moves a widget to 0,0 and hides it when its parent changes, so its place is saved
      // before and its visibility set again after.
      QRect g = w->geometry();
      w->setParent(NewParent->ClientWidget());
      w->setGeometry(g);
      w->setVisible(fVisible);
    }
    // The font builds on the font of the parent widget and the anchor distances are measured to
    // the parent's edges, so both have to be taken anew under the new parent.
    ApplyFont();
    RememberAnchorDistances();
    if (fAlign != alNone) NewParent->Realign();
  } else if (w) {
    w->setParent(nullptr);
  }
}

// The position is that of FrameWidget, while the size below is that of Widget(). Where a frame
// surrounds the widget the two do not describe one rectangle; BoundsSize adds the missing part for
// forms.
int TControl::Left() const { return FrameWidget()->x(); }
int TControl::Top() const { return FrameWidget()->y(); }
int TControl::Width() const { return Widget()->width(); }
int TControl::Height() const { return Widget()->height(); }
namespace {
// The size SetBounds takes for the control as it is: a form's includes its
// frame, which its Width and Height leave out.
void BoundsSize(const TControl& Control, int& W, int& H) {
  W = Control.Width();
  H = Control.Height();
  if (auto* f = dynamic_cast<const TCustomForm*>(&Control)) {
    W += f->NonClientWidth();
    H += f->NonClientHeight();
  }
}
}  // namespace

// The size goes through BoundsSize so that a move leaves it alone. With a client width of 400 and
// 8 of frame, SetBounds has to get 408; with a plain Width() the form would lose 8 at each move.
// The three setters below do the same.
void TControl::SetLeft(int Value) {
  int w, h;
  BoundsSize(*this, w, h);
  SetBounds(Value, Top(), w, h);
}
void TControl::SetTop(int Value) {
  int w, h;
  BoundsSize(*this, w, h);
  SetBounds(Left(), Value, w, h);
}
void TControl::SetWidth(int Value) {
  int w, h;
  BoundsSize(*this, w, h);
  SetBounds(Left(), Top(), Value, h);
}
void TControl::SetHeight(int Value) {
  int w, h;
  BoundsSize(*this, w, h);
  SetBounds(Left(), Top(), w, Value);
}

// Asks OnCanResize about a new size. It is not called for a size that stays the same, with
// negative values counted as 0. The handler works on copies: if it refuses, the caller's values
// are unchanged and the caller goes back to the old size, though it still moves the control.
bool TControl::CheckNewSize(int& AWidth, int& AHeight) {
  const QSize old = Widget()->size();
  if (!OnCanResize || (std::max(0, AWidth) == old.width() && std::max(0, AHeight) == old.height())) return true;
  int w = AWidth, h = AHeight;
  bool resize = true;
  OnCanResize(this, w, h, resize);
  if (!resize) return false;
  AWidth = w;
  AHeight = h;
  return true;
}

namespace {

// The controls whose parents place them now (TControl::PlaceWidget).
std::vector<const TControl*>& BeingPlaced() {
  // Used as a stack: placing a control can make it place its own children, which are added behind
  // it and taken off again before it is.
  static std::vector<const TControl*> list;
  return list;
}

}  // namespace

// Sets the bounds by hand, by the program or the person. Unlike PlaceWidget it measures the anchor
// distances again and has the parent realign, since the control's new place is now the one to
// keep.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  QSize old = Widget()->size();
  if (fAlign == alNone) {
    const int least = ContentMinWidth();
    if (AWidth < least) {
      // A control held by its right edge alone grows to the left. Asked for left 100 and width 50
      // with a least width of 80, it gets left 70, and its right edge stays at 150.
      if (fAnchors.Contains(akRight) && !fAnchors.Contains(akLeft)) ALeft -= least - AWidth;
      AWidth = least;
    }
  }
  if (!CheckNewSize(AWidth, AHeight)) {
    AWidth = old.width();
    AHeight = old.height();
  }
  Widget()->setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
  // Compared with what the widget really took, which its own minimum or maximum size may have
  // changed. A hidden widget gets no resize event yet, so the children are arranged from here.
  if (Widget()->size() != old)
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->Realign();
  // While the parent places this control, its distances must stay as they were: measured now,
  // against a parent that is changing size, they would lose the place they stand for. Calling the
  // parent's Realign from here would also be pointless, as it is already running.
  if (fInRealign || std::find(BeingPlaced().begin(), BeingPlaced().end(), this) != BeingPlaced().end()) return;
  RememberAnchorDistances();
  // An aligned control keeps the part of its size that its alignment leaves free, such as the
  // height of a top row, and the neighbours close up to it.
  if (fParent && fAlign != alNone) fParent->Realign();
}

// Sets the bounds on behalf of the parent's alignment. The least width and OnCanResize are
// respected as in SetBounds, but neither the anchor distances nor the parent's layout are touched.
void TControl::PlaceWidget(int ALeft, int ATop, int AWidth, int AHeight) {
  QSize old = Widget()->size();
  if (fAlign == alNone) {
    const int least = ContentMinWidth();
    if (AWidth < least) {
      if (fAnchors.Contains(akRight) && !fAnchors.Contains(akLeft)) ALeft -= least - AWidth;
      AWidth = least;
    }
  }
  if (!CheckNewSize(AWidth, AHeight)) {
    AWidth = old.width();
    AHeight = old.height();
  }
  auto* win = dynamic_cast<TWinControl*>(this);
  {
    // A control that holds others hears its new size as from the window
    // system: its children are aligned to it before its OnResize runs (a
    // handler that sizes children by their own children sees their new
    // sizes); meanwhile its bounds are not taken as set by hand. A control
    // without children is marked as in its alignment (no sizing of its own).
    if (win)
      BeingPlaced().push_back(this);
    else
      fInRealign = true;
    // For a visible widget Qt delivers the resize event within this call, so the control's own
    // alignment and its OnResize run while the mark set above is in force.
    Widget()->setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
    if (win)
      BeingPlaced().pop_back();
    else
      fInRealign = false;
  }
  // Hidden widgets get no resize events: arrange the children here.
  if (Widget()->size() != old && win) win->Realign();
}

// Keeps the gaps to the parent's right and bottom edges, from which Realign works out the place.
// In a parent 400 wide, a control at 300 with width 80 has a gap of 20; once the parent is 500
// wide, an anchor on the right alone puts it at 500 - 20 - 80 = 400. Since alignment does not
// measure again, rounding and clamping do not add up over many resizes.
void TControl::RememberAnchorDistances() {
  if (!fParent) return;
  fAnchorRight = fParent->ClientWidth() - (Left() + Width());
  fAnchorBottom = fParent->ClientHeight() - (Top() + Height());
}

TPoint TControl::ClientToScreen(TPoint P) const {
  QPoint g = Widget()->mapToGlobal(QPoint(P.X, P.Y));
  return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  QPoint l = Widget()->mapFromGlobal(QPoint(P.X, P.Y));
  return {l.x(), l.y()};
}

namespace {

// One pass from the control down: the control hears its size again as
// from the window system (its alignment, its own layout and OnResize
// follow), then each visible child.
void RelayoutPass(TWinControl& C) {
  // The event goes straight to WidgetEvent and not through Qt, so the handlers run while the
  // widget itself does not take it for a real change. Old and new size are equal on purpose.
  QWidget* w = C.Widget();
  QResizeEvent e(w->size(), w->size());
  C.WidgetEvent(w, &e);
  // Where the children sit in a separate client widget, their alignment hangs on that widget's
  // resize, so it gets an event of its own.
  if (QWidget* client = C.ClientWidget(); client && client != w) {
    QResizeEvent ce(client->size(), client->size());
    C.WidgetEvent(client, &ce);
  }
  for (int i = 0; i < C.ControlCount(); ++i)
    if (auto* child = dynamic_cast<TWinControl*>(C.Controls(i)); child && child->Visible()) RelayoutPass(*child);
}

// The window system tells a hidden widget its new size only when it shows,
// parents first: a handler that placed children by the sizes of their own
// children saw the old ones. Once a form, a page or a control shows, the
// layout is gone through again from it down, twice, so that every handler
// sees the sizes that the first pass settled.
void SettleShownLayout(TWinControl& C) {
  // Below a hidden parent the sizes are not final yet, so there is nothing to settle.
  if (C.EventsStopped() || !C.Widget()->isVisible()) return;
  RelayoutPass(C);
  RelayoutPass(C);
}

}  // namespace

// fVisible is the wish, Widget()->isVisible() whether the control really shows, which also depends
// on its parents. The wish is stored before the parent realigns, because Realign reads it to
// decide whether the control takes room. The layout settles only on a change from not showing to
// showing.
void TControl::SetVisible(bool Value) {
  const bool wasShowing = Widget()->isVisible();
  fVisible = Value;
  Widget()->setVisible(Value);
  if (fParent && fAlign != alNone) fParent->Realign();
  if (Value && !wasShowing)
    if (auto* w = dynamic_cast<TWinControl*>(this)) SettleShownLayout(*w);
}

bool TControl::Showing() const { return Widget()->isVisible(); }

// The control's own setting, even when a disabled parent makes it unusable; CanFocus asks the
// widget and so takes the parents into account.
bool TControl::Enabled() const { return fImpl->Enabled; }

void TControl::SetEnabled(bool Value) {
  fImpl->Enabled = Value;
  Widget()->setEnabled(Value);
}

void TControl::SetCaption(const std::string& Value) { fCaption = Value; }

void TControl::SetHint(const std::string& Value) {
  fHint = Value;
  Widget()->setToolTip(QString::fromStdString(Value));
}

// The parent lays out all its children again, as the change frees room on one side and takes it on
// another.
void TControl::SetAlign(TAlign Value) {
  if (fAlign == Value) return;
  fAlign = Value;
  if (fParent) fParent->Realign();
}

// The distances are measured from the current place, so changing the anchors moves nothing by
// itself; they take effect when the parent next aligns.
void TControl::SetAnchors(TAnchors Value) {
  fAnchors = Value;
  RememberAnchorDistances();
}

// Without an assigned font the widget keeps what it inherits from its Qt parent. The colour goes
// into three palette roles because labels, edit fields and buttons each draw their text with a
// different one.
void TControl::ApplyFont() {
  QWidget* w = Widget();
  if (!w || !fFont.Assigned()) return;
  QFont base = w->parentWidget() ? w->parentWidget()->font() : QApplication::font();
  w->setFont(fFont.ToQFont(base));
  QPalette p = w->palette();
  QColor c = QColor::fromRgba(ColorToArgb(fFont.Color()));
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
}

// The same idea as with the font colour: plain widgets, edit fields and buttons take their
// background from different palette roles. A plain widget paints its background only with the
// automatic fill on, which clDefault turns off.
void TControl::SetColor(TColor Value) {
  fColor = Value;
  QWidget* w = Widget();
  if (Value == clDefault) {
    w->setAutoFillBackground(false);
    return;
  }
  QPalette p = w->palette();
  QColor c = QColor::fromRgba(ColorToArgb(Value));
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Button, c);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

namespace {

// Pictures registered for cursor numbers.
struct TCursorImage {
  QImage Image;
  int HotX = 0, HotY = 0;
};
// Pictures found here take precedence over the built-in shapes in QtCursor. Registering a number
// again replaces its picture.
std::map<int, TCursorImage>& CursorImages() {
  static std::map<int, TCursorImage> images;
  return images;
}

// The program's numbered cursors: a cross hair with the hot spot in its
// middle and a small mark of its own number in the lower right corner, so
// that each one is told apart.
QCursor DrawnCursor(int Number) {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  // A wide white stroke lies under the thin black one, so the cross stays visible on dark ground
  // as well as on light.
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(15, 2, 15, 28);
  p.drawLine(2, 15, 28, 15);
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(15, 2, 15, 28);
  p.drawLine(2, 15, 28, 15);
  // The mark shows the number in binary, one bar for each bit set. The number FirstOwnCursor + 5
  // gives k = 5, bits 0 and 2, and so bars at x 19 and 23; the first number has no bar. Five bits
  // tell 32 numbers apart.
  const int k = Number - FirstOwnCursor;
  for (int bit = 0; bit < 5; ++bit)
    if (k & (1 << bit)) p.fillRect(19 + 2 * bit, 27, 2, 4, Qt::black);
  p.end();
  return QCursor(QPixmap::fromImage(img), 15, 15);
}

}  // namespace

// Looks first for a registered picture, then a standard shape, then the range of drawn cursors.
// Anything else, crDefault included, becomes the arrow.
QCursor QtCursor(TCursor C) {
  auto it = CursorImages().find(int(C));
  if (it != CursorImages().end()) return QCursor(QPixmap::fromImage(it->second.Image), it->second.HotX, it->second.HotY);
  switch (int(C)) {
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    case crNone: return QCursor(Qt::BlankCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    default: break;
  }
  if (int(C) >= FirstOwnCursor && int(C) <= LastOwnCursor) return DrawnCursor(int(C));
  return QCursor(Qt::ArrowCursor);
}

// The picture is copied into the register in a format with transparency. A control whose cursor
// was set before keeps the picture it had, until SetCursor is called on it again.
void TScreen::SetCursorImage(TCursor Number, const TBitmap& Image, int HotX, int HotY) {
  CursorImages()[int(Number)] = TCursorImage{Image.Image().convertToFormat(QImage::Format_ARGB32), HotX, HotY};
}

void RemoveCursorImage(TCursor Number) { CursorImages().erase(int(Number)); }

bool TScreen::CursorKnown(TCursor Number) const {
  switch (int(Number)) {
    case crDefault: case crArrow: case crHourGlass: case crCross: case crSizeNS: case crSizeWE: case crNo:
    case crHandPoint: case crSizeAll:
      return true;
    default:
      return CursorImages().count(int(Number)) > 0 ||
             (int(Number) >= FirstOwnCursor && int(Number) <= LastOwnCursor);
  }
}

// For crDefault the widget's own cursor is removed, not set to an arrow, so that the cursor of the
// widget around it shows through.
void TControl::SetCursor(TCursor Value) {
  fCursor = Value;
  if (Value == crDefault)
    Widget()->unsetCursor();
  else
    Widget()->setCursor(QtCursor(Value));
}

// Qt sends drag events only to widgets that accept drops, so OnDragOver and OnDragDrop depend on
// this switch.
void TControl::AcceptDrops(bool Value) { Widget()->setAcceptDrops(Value); }

void TControl::Click() {
  if (OnClick) OnClick(this);
}

// Update asks for a paint that comes later from the event loop, and several requests are merged
// into one; repaint below paints before it returns.
void TControl::Invalidate() { Widget()->update(); }
void TControl::Repaint() { Widget()->repaint(); }
void TControl::BringToFront() { Widget()->raise(); }
void TControl::SendToBack() { Widget()->lower(); }

// Goes up to the topmost parent, so a control on a docked form gets the outer form, and a form
// without a parent gets itself. Null when the top is not a form.
TCustomForm* TControl::GetParentForm() const {
  const TControl* c = this;
  while (c->fParent) c = c->fParent;
  return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

void TControl::Resized() {
  if (OnResize) OnResize(this);
}

// Turns mouse and drag events into the control's handlers. The result says whether the event was
// of this kind, Consumed whether the widget must not see it any more. DX and DY are added to the
// position, for events of an inner widget that is offset from the control.
bool PointerEvent(TControl& C, QEvent* Event, int DX, int DY, bool& Consumed) {
  Consumed = false;
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(Event);
      TMouseButton b = me->button() == Qt::RightButton ? mbRight : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
      // On a release Qt no longer lists the released button among those held down; it is added so
      // that OnMouseUp sees it in the shift state too.
      TShiftState s = ShiftFromQt(me->modifiers(), me->buttons() | me->button());
      QPoint pos = me->position().toPoint() + QPoint(DX, DY);
      if (Event->type() == QEvent::MouseButtonPress) {
        if (C.OnMouseDown) C.OnMouseDown(&C, b, s, pos.x(), pos.y());
      } else if (C.OnMouseUp) {
        C.OnMouseUp(&C, b, s, pos.x(), pos.y());
      }
      return true;
    }
    // Qt sends this in place of the second press, so a double click gives one OnMouseDown, and
    // then OnDblClick.
    case QEvent::MouseButtonDblClick:
      if (C.OnDblClick) C.OnDblClick(&C);
      return true;
    case QEvent::MouseMove:
      if (C.OnMouseMove) {
        auto* me = static_cast<QMouseEvent*>(Event);
        QPoint pos = me->position().toPoint() + QPoint(DX, DY);
        C.OnMouseMove(&C, ShiftFromQt(me->modifiers(), me->buttons()), pos.x(), pos.y());
      }
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* de = static_cast<QDragMoveEvent*>(Event);
      // Null for a drag that comes from elsewhere, which is then refused.
      TDragObject* obj = CurrentDragObject(de->mimeData());
      bool accept = false;
      if (obj && C.OnDragOver) {
        QPoint p = de->position().toPoint() + QPoint(DX, DY);
        // The handler starts from yes and refuses by clearing the flag. Without a handler the
        // answer is no.
        accept = true;
        C.OnDragOver(&C, obj, p.x(), p.y(), accept);
      }
      if (accept)
        de->acceptProposedAction();
      else
        de->ignore();
      // Consumed even when refused, so that the widget's own handling, such as that of a text
      // field, does not take the drag over.
      Consumed = true;
      return true;
    }
    case QEvent::Drop: {
      auto* de = static_cast<QDropEvent*>(Event);
      TDragObject* obj = CurrentDragObject(de->mimeData());
      if (obj && C.OnDragDrop) {
        QPoint p = de->position().toPoint() + QPoint(DX, DY);
        C.OnDragDrop(&C, obj, p.x(), p.y());
        de->acceptProposedAction();
      }
      Consumed = true;
      return true;
    }
    default:
      return false;
  }
}

bool TControl::WidgetEvent(QObject* Watched, QEvent* Event) {
  // Events of other watched objects are not handled at this level; a class that watches them deals
  // with them in its own WidgetEvent.
  if (Watched != Widget()) return false;
  switch (Event->type()) {
    case QEvent::Resize:
      Resized();
      break;
    case QEvent::Wheel:
      if (OnMouseWheel) {
        auto* we = static_cast<QWheelEvent*>(Event);
        const QPoint pos = we->position().toPoint();
        // A handler that returns true has used the wheel, and the widget then does not scroll by
        // itself.
        if (OnMouseWheel(this, ShiftFromQt(we->modifiers(), we->buttons()), we->angleDelta().y(), pos.x(), pos.y()))
          return true;
      }
      break;
    case QEvent::ContextMenu:
      if (fPopupMenu) {
        auto* ce = static_cast<QContextMenuEvent*>(Event);
        // Set before the menu opens, so that its handlers can tell which of several controls
        // sharing the menu it was called for.
        fPopupMenu->PopupComponent = this;
        fPopupMenu->Popup(ce->globalPos().x(), ce->globalPos().y());
        return true;
      }
      break;
    default: {
      bool consumed = false;
      if (PointerEvent(*this, Event, 0, 0, consumed)) return consumed;
      break;
    }
  }
  return false;
}

// ---- TWinControl -----------------------------------------------------------

TWinControl::TWinControl(TComponent* Owner, QWidget* Widget) : TControl(Owner, Widget) {}

// The children are deleted whoever owns them. The loop ends because each child's destructor takes
// it out of fControls through RemoveControl. It has to happen here, while this control's widget,
// the Qt parent of theirs, still exists.
TWinControl::~TWinControl() {
  MarkDestroying();
  SetDockSite(false);
  while (!fControls.empty()) delete fControls.back();
}

// The widget that the children are put into and aligned within. Where it is not Widget() itself,
// its resizes are handled separately in WidgetEvent.
QWidget* TWinControl::ClientWidget() const { return Widget(); }
int TWinControl::ClientWidth() const { return ClientWidget()->width(); }
int TWinControl::ClientHeight() const { return ClientWidget()->height(); }

void TWinControl::InsertControl(TControl* Control) { fControls.push_back(Control); }

// Changes the list and the back pointer alone. The Qt widget is left to the caller, which moves it
// to another parent or deletes it.
void TWinControl::RemoveControl(TControl* Control) {
  fControls.erase(std::remove(fControls.begin(), fControls.end(), Control), fControls.end());
  Control->fParent = nullptr;
}

// The focus may sit on an inner widget, which counts for the control around it. A container is not
// focused while a control inside it is.
bool TWinControl::Focused() const {
  QWidget* f = QApplication::focusWidget();
  return f && FindControl(f) == this;
}

bool TWinControl::CanFocus() const { return Widget()->isVisible() && Widget()->isEnabled(); }

void TWinControl::SetFocus() {
  // The control is named the window's focus first: activating the window
  // then hands the focus to it straight away. Activated without one, the
  // window would give the focus to the first control of its tab order on
  // the way (a tree then makes its first item current, which opens that
  // item's page and lays the window out anew).
  Widget()->setFocus(Qt::OtherFocusReason);
  if (TCustomForm* f = GetParentForm()) f->ActivateForFocus();
  Widget()->setFocus(Qt::OtherFocusReason);
}

// Stacks the aligned children against the edges, then moves or stretches the anchored ones. In a
// client area of 300 by 200, a top row of 30, a bottom row of 20 and a left column of 50 leave the
// client child 250 by 150 at 50,30. The flag stops calls that come back from the children's
// resizes and handlers while this runs.
void TWinControl::Realign() {
  if (fInRealign) return;
  fInRealign = true;
  TRect r{0, 0, ClientWidth(), ClientHeight()};
  auto place = [](TControl* c, int l, int t, int w, int h) { c->PlaceWidget(l, t, w, h); };
  // Rows come before columns, so top and bottom rows span the full width and the side columns fit
  // between them. The client child is last because it takes what remains.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : fControls)
      if (c->fAlign == a) list.push_back(c);
    // Controls on one side stand in the order of their present positions, so moving one past its
    // neighbour changes their order at the next alignment. The stable sort leaves equal positions
    // in the order the controls were added.
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->Top() < y->Top();
        case alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
        case alLeft: return x->Left() < y->Left();
        case alRight: return x->Left() + x->Width() > y->Left() + y->Width();
        default: return false;
      }
    });
    for (TControl* c : list) {
      if (!c->fVisible) {
        // Hidden: it takes no room, but keeps the size of the place it
        // shows in, so that whoever sizes its children by it meanwhile
        // sizes them for where they will show.
        switch (a) {
          case alTop:
          case alBottom:
            place(c, c->Left(), c->Top(), r.Width(), c->Height());
            break;
          case alLeft:
          case alRight:
            place(c, c->Left(), c->Top(), c->Width(), r.Height());
            break;
          default:
            place(c, c->Left(), c->Top(), r.Width(), r.Height());
            break;
        }
        continue;
      }
      switch (a) {
        case alTop:
          place(c, r.Left, r.Top, r.Width(), c->Height());
          // Read after placing, because OnCanResize or a least size may have given the control
          // another height than before; the next row starts below the real one.
          r.Top += c->Height();
          break;
        case alBottom:
          place(c, r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
          r.Bottom -= c->Height();
          break;
        case alLeft:
          place(c, r.Left, r.Top, c->Width(), r.Height());
          r.Left += c->Width();
          break;
        case alRight:
          place(c, r.Right - c->Width(), r.Top, c->Width(), r.Height());
          r.Right -= c->Width();
          break;
        default:
          // The remaining rectangle is not reduced, so several client children cover the same
          // area, and PlaceClientRemainder below receives it whole as well.
          place(c, r.Left, r.Top, r.Width(), r.Height());
          break;
      }
    }
  }
  PlaceClientRemainder(r);
  // Read again, since handlers that ran during the placing may have changed the control's size.
  const int cw = ClientWidth(), ch = ClientHeight();
  for (TControl* c : fControls) {
    if (c->fAlign != alNone) continue;
    TAnchors an = c->fAnchors;
    // Controls held at the left and top alone stay where they are when the parent changes size.
    if (!an.Contains(akRight) && !an.Contains(akBottom)) continue;
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    // With both sides held the control stretches: at left 10 with a gap of 20, a client width of
    // 500 gives a width of 470. With the right side alone it keeps its width and moves.
    if (an.Contains(akRight)) {
      if (an.Contains(akLeft))
        w = cw - l - c->fAnchorRight;
      else
        l = cw - c->fAnchorRight - w;
    }
    if (an.Contains(akBottom)) {
      if (an.Contains(akTop))
        h = ch - t - c->fAnchorBottom;
      else
        t = ch - c->fAnchorBottom - h;
    }
    place(c, l, t, w, h);
  }
  fInRealign = false;
}

// The children are aligned first, so an OnResize handler finds them at their new sizes.
void TWinControl::Resized() {
  Realign();
  TControl::Resized();
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// A handler uses up a key by setting it to 0, and the result is then true. It may also put another
// key in its place, which later steps go on with. DoKeyPress works the same way with the
// character.
bool TWinControl::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  return Key == 0;
}

bool TWinControl::DoKeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
  return Key == 0;
}

static int NearestHelpContext(TControl* c) {
  for (; c; c = c->Parent())
    if (c->HelpContext != 0) return c->HelpContext;
  return 0;
}

// Offers a key to the form when it previews keys, then to the shortcuts of hidden menu items, then
// to the control itself. False means that one of them used it and the widget must not get it. F1
// left unused asks for the nearest help context going up the parents, and still goes on to the
// widget.
bool TWinControl::SendKeyDown(uint16_t Key, TShiftState Shift) {
  TCustomForm* form = GetParentForm();
  if (form && form != this && form->KeyPreview) {
    if (form->DoKeyDown(Key, Shift)) return false;
  }
  // Hidden menu items keep their shortcuts.
  if (form && form->Menu() && Key != 0 && form->Menu()->IsHiddenShortCut(Key, Shift)) return false;
  if (DoKeyDown(Key, Shift)) return false;
  if (Key == VK_F1) {
    int ctx = NearestHelpContext(this);
    if (ctx != 0) Application().HelpContext(ctx);
  }
  return true;
}

// Sends the key from the event loop, after the current handler has returned. The timer is tied to
// the widget, and the guard is tested before the control is touched, so nothing happens if the
// control is gone by then.
void TWinControl::PostKeyDown(uint16_t Key, TShiftState Shift) {
  QPointer<QWidget> guard = Widget();
  QTimer::singleShot(0, Widget(), [this, guard, Key, Shift] {
    if (guard && !ComponentState().Contains(csDestroying)) SendKeyDown(Key, Shift);
  });
}

namespace {
std::vector<TWinControl*>& DockSiteList() {
  static std::vector<TWinControl*> list;
  return list;
}
}  // namespace

const std::vector<TWinControl*>& DockSites() { return DockSiteList(); }

// The early return keeps a control from being listed twice. The destructor passes false, so the
// list holds no deleted control.
void TWinControl::SetDockSite(bool Value) {
  if (Value == fDockSite) return;
  fDockSite = Value;
  auto& list = DockSiteList();
  if (Value)
    list.push_back(this);
  else
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int TWinControl::DockClientCount() const {
  int n = 0;
  for (TControl* c : fControls) n += dynamic_cast<TCustomForm*>(c) ? 1 : 0;
  return n;
}

// The index counts the forms among the children and passes over the rest: with a panel, form A and
// form B, index 1 is form B. Null when there are not that many.
TControl* TWinControl::DockClients(int Index) const {
  for (TControl* c : fControls)
    if (dynamic_cast<TCustomForm*>(c) && Index-- == 0) return c;
  return nullptr;
}

bool TWinControl::WidgetEvent(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress: {
      // Only the control that has the focus sees the key, not its parents
      // that the unhandled key travels through.
      if (FindControl(QApplication::focusWidget()) != this) break;
      auto* ke = static_cast<QKeyEvent*>(Event);
      uint16_t key = VirtualKeyFromQt(ke->key(), ke->modifiers().testFlag(Qt::KeypadModifier));
      TShiftState shift = ShiftFromQt(ke->modifiers(), Qt::NoButton);
      // A key without a virtual code skips this step, but the character it types still goes to
      // OnKeyPress below.
      if (key != 0 && !SendKeyDown(key, shift)) return true;
      QString text = ke->text();
      // Of the control characters only Enter, Escape and Backspace count as typed characters; a
      // Tab or what Ctrl with a letter produces does not reach OnKeyPress.
      if (!text.isEmpty() && (text[0].isPrint() || text[0] == QChar('\r') || text[0] == QChar('\x1b') ||
                              text[0] == QChar('\b'))) {
        char32_t ch = text.toUcs4().value(0);
        if (DoKeyPress(ch)) return true;
      }
      break;
    }
    case QEvent::KeyRelease: {
      if (FindControl(QApplication::focusWidget()) != this) break;
      auto* ke = static_cast<QKeyEvent*>(Event);
      uint16_t key = VirtualKeyFromQt(ke->key(), ke->modifiers().testFlag(Qt::KeypadModifier));
      if (key != 0 && OnKeyUp) {
        OnKeyUp(this, key, ShiftFromQt(ke->modifiers(), Qt::NoButton));
        if (key == 0) return true;
      }
      break;
    }
    case QEvent::Resize:
      // The inner client widget changed size, for instance because a scroll bar appeared. The
      // children are aligned, but OnResize does not run, as the control itself kept its size.
      if (Watched == ClientWidget() && Watched != Widget()) {
        Realign();
        return false;
      }
      break;
    case QEvent::Show:
      // A form or a page of a page control shows: its layout settles.
      if (Watched == Widget() && (dynamic_cast<TCustomForm*>(this) || dynamic_cast<TTabSheet*>(this)))
        SettleShownLayout(*this);
      break;
    default:
      break;
  }
  return TControl::WidgetEvent(Watched, Event);
}

// ---- TCustomControl --------------------------------------------------------

TCustomControl::TCustomControl(TComponent* Owner) : TWinControl(Owner, new QWidget) {}

// ---- TTimer ----------------------------------------------------------------

struct TTimer::TImpl {
  QTimer Timer;
};

TTimer::TTimer(TComponent* Owner) : TComponent(Owner), fImpl(std::make_unique<TImpl>()) {
  fImpl->Timer.setInterval(fInterval);
  // The timer is part of the object and the connection ends with it, so no tick can arrive after
  // the destructor.
  QObject::connect(&fImpl->Timer, &QTimer::timeout, [this] { Tick(); });
  fImpl->Timer.start();
}

TTimer::~TTimer() {
  MarkDestroying();
  fImpl->Timer.stop();
}

// With an interval of 0 or less the timer stands still although fEnabled stays true; a later
// SetInterval with a positive value then starts it. Setting either property while it runs begins a
// full interval anew.
void TTimer::SetEnabled(bool Value) {
  fEnabled = Value;
  if (Value && fInterval > 0)
    fImpl->Timer.start(fInterval);
  else
    fImpl->Timer.stop();
}

void TTimer::SetInterval(int Value) {
  fInterval = Value;
  SetEnabled(fEnabled);
}

void TTimer::Tick() {
  if (EventsStopped()) return;
  if (OnTimer) OnTimer(this);
}

// ---- TApplication, TScreen -------------------------------------------------

TApplication& Application() {
  static TApplication app;
  return app;
}

namespace {
std::vector<TApplicationEvents*>& ApplicationEventsObjects() {
  static std::vector<TApplicationEvents*> list;
  return list;
}
}  // namespace

TApplicationEvents::TApplicationEvents(TComponent* Owner) : TComponent(Owner) {
  ApplicationEventsObjects().push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  auto& list = ApplicationEventsObjects();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TApplication::ActivationChanged(bool Active) {
  // Stored before the handlers run, so they see the new state in Active().
  fActive = Active;
  // A copy: a handler may make or free events objects.
  const std::vector<TApplicationEvents*> list = ApplicationEventsObjects();
  for (TApplicationEvents* e : list) {
    // Looked up again for each object, since the handler before may have freed this one.
    const auto& live = ApplicationEventsObjects();
    if (std::find(live.begin(), live.end(), e) == live.end()) continue;
    // Called through a copy, so the handler may free its own events object or set another handler
    // while it runs.
    const TNotifyEvent handler = Active ? e->OnActivate : e->OnDeactivate;
    if (handler) handler(e);
  }
}

void TApplication::HelpContext(int Context, const std::string& HelpFile) {
  if (OnHelp) OnHelp(Context, HelpFile);
}

// A program's own handler replaces the message box entirely; without one the text of the exception
// is shown with an OK button.
void TApplication::HandleException(const std::exception& E) {
  if (OnException) {
    OnException(E);
    return;
  }
  platform::TMessageRequest r;
  r.Text = E.what();
  r.Type = platform::mtError;
  r.Buttons = {platform::mbOK};
  platform::ShowMessageRequest(r);
}

void TApplication::ProcessMessages() {
  // Counted even when there is no application object yet and nothing can be processed.
  ++fProcessCount;
  if (!QCoreApplication::instance()) return;
  // During long work that looks for keys the keys are kept for it.
  ProcessHoldingKeys([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

void TApplication::ProcessMessagesThrottled(int IntervalMs) {
  // A steady clock, so that setting the computer's time neither blocks the calls nor lets them all
  // through.
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // The first call goes through, as the stored time is still 0. The product is taken in 64 bits:
  // in nanoseconds, 2148 ms would already exceed a 32-bit int.
  if (fLastProcessNs != 0 && now - fLastProcessNs < int64_t(IntervalMs) * 1000000) return;
  // Stored before processing, so a throttled call made by a handler in the meantime returns at
  // once.
  fLastProcessNs = now;
  ProcessMessages();
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

TPoint TScreen::CursorPos() const {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

// Without a screen, width and height fall back to 1024 by 768.
int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 768;
}

// Qt keeps override cursors on a stack, and this holds at most one entry there. Going from default
// to hourglass sets it, to cross changes it, and back to default removes it; setting it twice
// would leave one behind after a single restore. Without an application only the number is kept.
void TScreen::SetCursor(TCursor Value) {
  if (Value == fCursor) return;
  const bool wasSet = fCursor != crDefault;
  fCursor = Value;
  if (!QGuiApplication::instance()) return;
  if (Value == crDefault) {
    if (wasSet) QGuiApplication::restoreOverrideCursor();
  } else if (wasSet) {
    QGuiApplication::changeOverrideCursor(QtCursor(Value));
  } else {
    QGuiApplication::setOverrideCursor(QtCursor(Value));
  }
}

TCustomForm* TScreen::ActiveForm() const {
  QWidget* w = QApplication::activeWindow();
  return w ? dynamic_cast<TCustomForm*>(FindControl(w)) : nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  return dynamic_cast<TWinControl*>(FindControl(QApplication::focusWidget()));
}

// ---- focus and drags --------------------------------------------------------

static TWinControl* FindWinControl(QWidget* Widget) {
  for (TControl* c = FindControl(Widget); c; c = c->Parent())
    if (auto* w = dynamic_cast<TWinControl*>(c)) return w;
  return nullptr;
}

static bool ContainsControl(const TControl* Container, const TControl* C) {
  for (; C; C = C->Parent())
    if (C == Container) return true;
  return false;
}

// Focus moving between controls of one window: every control that loses
// it (up to the one that holds both) gets OnExit, then every control that
// gains it gets OnEnter, outermost first. A window change is no exit.
void DispatchFocusChange(QWidget* Old, QWidget* Now) {
  if (!Old || !Now || Old->window() != Now->window()) return;
  TWinControl* a = FindWinControl(Old);
  TWinControl* b = FindWinControl(Now);
  // The focus moved between inner widgets of one control, which is no change for its handlers.
  if (a == b) return;
  // Both lists are complete before the first handler runs. From a field on panel A to a field on
  // panel B of one form, the exits are the first field and then A, the enters B and then the
  // second field. Forms themselves are left out.
  std::vector<TWinControl*> exits, enters;
  for (TWinControl* c = a; c && !ContainsControl(c, b); c = c->Parent())
    if (!dynamic_cast<TCustomForm*>(c)) exits.push_back(c);
  for (TWinControl* c = b; c && !ContainsControl(c, a); c = c->Parent())
    if (!dynamic_cast<TCustomForm*>(c)) enters.insert(enters.begin(), c);
  for (TWinControl* c : exits)
    if (!c->EventsStopped()) c->DoExit();
  // An exit handler that moved the focus elsewhere has the last word.
  if (QApplication::focusWidget() != Now) return;
  for (TWinControl* c : enters)
    if (!c->EventsStopped()) c->DoEnter();
}

namespace {
const char* const kDragMime = "application/x-kinemorph-drag";
TDragObject* gDragObject = nullptr;
}  // namespace

// The format marks a drag as one of this layer's; its bytes are not read back into a pointer. The
// object comes from gDragObject, which is null when no drag is under way here.
TDragObject* CurrentDragObject(const QMimeData* Data) {
  return Data && Data->hasFormat(kDragMime) ? gDragObject : nullptr;
}

QMimeData* NewDragMimeData(TDragObject* Object) {
  auto* mime = new QMimeData;
  mime->setData(kDragMime, QByteArray::number(quintptr(Object)));
  return mime;
}

void SetCurrentDragObject(TDragObject* Object) { gDragObject = Object; }

namespace {
std::map<const TDragObject*, TCursor>& DragCursors() {
  static std::map<const TDragObject*, TCursor> cursors;
  return cursors;
}

// The picture of a cursor with its hot spot in the middle, as the toolkit
// places a drag cursor's picture; null for the screen's built-in shapes.
QPixmap CenteredCursorPicture(TCursor C) {
  const QCursor cursor = QtCursor(C);
  const QPixmap picture = cursor.pixmap();
  if (picture.isNull()) return {};
  const QPoint hot = cursor.hotSpot();
  // The picture becomes twice as wide as the longer side of the hot spot. For 32 pixels with the
  // hot spot at 15 that is 2 * 17 = 34, the picture is drawn from 17 - 15 = 2, and the hot spot
  // lands on 17, the middle.
  const int w = 2 * std::max(hot.x(), picture.width() - hot.x()), h = 2 * std::max(hot.y(), picture.height() - hot.y());
  QPixmap centred(std::max(w, 2), std::max(h, 2));
  centred.fill(Qt::transparent);
  QPainter p(&centred);
  p.drawPixmap(centred.width() / 2 - hot.x(), centred.height() / 2 - hot.y(), picture);
  return centred;
}
}  // namespace

void SetDragCursor(const TDragObject* Object, TCursor Cursor) {
  if (!Object) return;
  if (Cursor == crDefault)
    DragCursors().erase(Object);
  else
    DragCursors()[Object] = Cursor;
}

TCursor DragCursor(const TDragObject* Object) {
  auto it = DragCursors().find(Object);
  return it == DragCursors().end() ? crDefault : it->second;
}

// Returns when the drag has ended. The QDrag is made with new and not deleted here because Qt
// disposes of it itself; it also takes over the mime data.
void BeginDrag(TControl* Source, TDragObject* Object) {
  if (!Source || !Object) return;
  auto* drag = new QDrag(Source->Widget());
  drag->setMimeData(NewDragMimeData(Object));
  if (const TCursor c = DragCursor(Object); c != crDefault) {
    const QPixmap picture = CenteredCursorPicture(c);
    if (!picture.isNull())
      for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) drag->setDragCursor(picture, a);
  }
  // Set before exec, which runs its own event loop: the controls under the pointer get the object
  // from there through CurrentDragObject.
  gDragObject = Object;
  drag->exec(Qt::CopyAction | Qt::MoveAction);
  gDragObject = nullptr;
}

namespace {
// Every event passes here: an exception that a handler lets through goes to
// the application's exception handler instead of unwinding through the
// toolkit.
class TGuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* Event) override {
    try {
      return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
      AnswerException(e);
    } catch (...) {
      // Something thrown that is no std::exception carries no text, so a general one stands in for
      // it.
      AnswerException(std::runtime_error("Unknown error"));
    }
    return false;
  }

 private:
  static void AnswerException(const std::exception& E) {
    try {
      Application().HandleException(E);
    } catch (...) {
      // The handler itself failed: nothing more can be told.
    }
  }
};

QApplication* gOwnApplication = nullptr;  // the application this layer created
QMetaObject::Connection gFocusHook;
QMetaObject::Connection gStateHook;
bool gServicesInstalled = false;
}  // namespace

// Tells whether an application can be started without Qt ending the program for lack of a display.
// An existing application settles it; otherwise one of the variables has to be set and not empty.
bool WindowingAvailable() {
  if (QCoreApplication::instance()) return true;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// May be called again: each part checks whether it is already in place. An application made by
// somebody else is used as it is, and gOwnApplication stays null, so that DoneWindowingLayer does
// not delete it.
void InitWindowingLayer() {
  // Static because QApplication keeps references to the argument count and list for as long as it
  // lives.
  static int argc = 1;
  static char arg0[] = "kinemorph";
  static char* argv[] = {arg0, nullptr};
  if (!QCoreApplication::instance()) {
    // The 3D views draw with the fixed-function pipeline.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    // This attribute must be set before the application object is made; later it has no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    gOwnApplication = new TGuardedApplication(argc, argv);
  }
  if (!gFocusHook) {
    gFocusHook = QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* Old, QWidget* Now) {
      DispatchFocusChange(Old, Now);
    });
  }
  if (!gStateHook) {
    // The desktop's switching between programs.
    gStateHook = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState S) {
      const bool active = S == Qt::ApplicationActive;
      // Qt has several states besides active, and changes among those are no news to the program.
      if (active != Application().Active()) Application().ActivationChanged(active);
    });
  }
  if (gServicesInstalled) return;
  gServicesInstalled = true;
  TFont& f = Application().DefaultFont;
  // A default font that the program chose before this call is left as it is.
  if (!f.Assigned()) {
    f.SetName("DejaVu Sans");
    f.SetHeight(11);
  }
  QApplication::setFont(f.ToQFont(QApplication::font()));
  // Code below the user interface reaches it through these functions. Its ProcessMessages is the
  // throttled one, so long loops can call it at every step.
  platform::TApplicationServices services;
  services.ProcessMessages = [] { Application().ProcessMessagesThrottled(); };
  services.SetCursor = [](TCursor c) { Screen().SetCursor(c); };
  services.GetCursor = [] { return Screen().Cursor(); };
  services.GetScreenSize = [](int& W, int& H) {
    W = Screen().Width();
    H = Screen().Height();
  };
  services.PeekKeyPressed = [] { return ui::PeekKeyPressed(); };
  services.PeekKeyCode = [](bool Remove) { return ui::PeekKeyCode(Remove); };
  services.FlushKeyboardMessages = [] { ui::FlushKeyboardMessages(); };
  platform::SetApplicationServices(std::move(services));
  platform::SetHeldInputServices({[] { ui::BeginHeldInput(); }, [] { ui::EndHeldInput(); },
                                  [] { ui::SuspendHeldInput(); }, [] { ui::ResumeHeldInput(); }});
  InstallDialogHandlers();
}

namespace {
bool gProgramExiting = false;
}

// From then on DoneWindowingLayer leaves the application object undeleted.
void ProgramExitBegins() { gProgramExiting = true; }

// The services go first, so that lower code no longer calls into the user interface, then the
// hooks. Clearing the connections and the flag lets a later InitWindowingLayer install everything
// again.
void DoneWindowingLayer() {
  if (gServicesInstalled) {
    platform::SetApplicationServices({});
    platform::SetHeldInputServices({});
    platform::SetMessageHandler(nullptr);
    platform::SetFileDialogHandler(nullptr);
    gServicesInstalled = false;
  }
  if (gFocusHook) QObject::disconnect(gFocusHook);
  gFocusHook = {};
  if (gStateHook) QObject::disconnect(gStateHook);
  gStateHook = {};
  // The application goes with the code that made it, once no window is left.
  if (gOwnApplication && !gProgramExiting && QApplication::topLevelWidgets().isEmpty()) {
    delete gOwnApplication;
    gOwnApplication = nullptr;
  }
}

}  // namespace zq::ui
