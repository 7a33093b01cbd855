#pragma once
// The windowing layer: components and controls in the program's own terms,
// over Qt 6 Widgets. A window is written against these classes only; each
// control wraps one Qt widget, which Widget() exposes for the rare case that
// needs Qt itself.
//
// Ownership: a component is destroyed by its owner; a windowed control also
// destroys every control placed on it (whatever their owner), as the
// window's children die with it. Positions are in pixels relative to the
// parent's client area.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Application.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"
#include "platform/ui/Graphics.h"

class QWidget;
class QEvent;
class QObject;

namespace zq::ui {

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TShiftStateMember { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateMember, 15>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Key handlers get the virtual key code (VK_...) and may set it to 0 to
// swallow the key.
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
// Character handlers get the typed character and may set it to 0.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Virtual key codes.
enum : uint16_t {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_ESCAPE = 27,
  VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38,
  VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112, VK_F2 = 113, VK_F3 = 114,
  VK_F4 = 115, VK_F5 = 116, VK_F10 = 121, VK_F12 = 123
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind, 7>;
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using platform::TCursor;
using platform::crDefault;
using platform::crHourGlass;
using platform::crArrow;
// The standard shapes of the screen's cursor table beyond the platform's.
constexpr TCursor crCross = TCursor(-3), crSizeNS = TCursor(-7), crSizeWE = TCursor(-9), crNo = TCursor(-18),
                  crHandPoint = TCursor(-21), crSizeAll = TCursor(-22);
// The program's own numbered cursors, drawn by the layer (any picture the
// program registers with TScreen::SetCursorImage replaces the drawn one).
constexpr int FirstOwnCursor = 1000, LastOwnCursor = 1017;

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControl;

// What a drag between controls carries; the source creates it and keeps it.
class TDragObject : public TObject {
  ZQ_CLASS(TDragObject, TObject)
};
// Runs a drag from Source carrying Object (not owned) until it is dropped
// or cancelled.
void BeginDrag(TControl* Source, TDragObject* Object);

enum TComponentStateMember { csLoading, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateMember, 7>;

class TComponent : public TObject {
  ZQ_CLASS(TComponent, TObject)
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return fOwner; }
  const std::string& Name() const { return fName; }
  virtual void SetName(const std::string& Name);
  int ComponentCount() const { return int(fComponents.size()); }
  TComponent* Components(int Index) const { return fComponents.at(size_t(Index)); }
  // The owned component of that name (ASCII case ignored), or null.
  TComponent* FindComponent(std::string_view Name) const;
  // Destroys every owned component, last first.
  void DestroyComponents();
  // Hands the component to another owner (null: no owner).
  void ChangeOwner(TComponent* NewOwner);

  TComponentState ComponentState() const { return fState; }
  int Tag = 0;

  // True once the destruction of the component, of one of its owners or
  // (for a control) of one of its parents has begun. From then on its events
  // reach no handler: a handler belongs to the owner, which may already be
  // half torn down when a part fires during its destruction.
  bool EventsStopped() const;

  // Deleting a component marks it and everything it owns as destroying
  // before the first destructor runs, the most derived one included, so no
  // event of its controls reaches a handler of a window whose own members
  // are already gone. The destructors then run as usual.
  void operator delete(TComponent* Component, std::destroying_delete_t);

 protected:
  // Marks the component and everything it owns, at any depth, as
  // destroying, so that events arriving while its parts are torn down are
  // not dispatched. Every destructor of the chain may call it again.
  void MarkDestroying();
  TComponentState fState;

 private:
  TComponent* fOwner = nullptr;
  std::string fName;
  std::vector<TComponent*> fComponents;
};

class TEventBridge;

class TControl : public TComponent {
  ZQ_CLASS(TControl, TComponent)
 public:
  // Takes the widget; the control destroys it.
  TControl(TComponent* Owner, QWidget* Widget);
  ~TControl() override;

  QWidget* Widget() const;
  // The widget that Left and Top place: the control's own, or the frame
  // around it (a form inside a multiple-document frame's area).
  virtual QWidget* FrameWidget() const { return Widget(); }

  TWinControl* Parent() const { return fParent; }
  virtual void SetParent(TWinControl* Parent);
  void SetName(const std::string& Name) override;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int Value);
  void SetTop(int Value);
  void SetWidth(int Value);
  void SetHeight(int Value);
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // The least width that shows the control's own content (its caption by
  // the font's metrics); 0 when any width will do. SetBounds and the
  // parent's anchoring never make a control narrower: a control held by its
  // right edge only grows to the left.
  virtual int ContentMinWidth() const { return 0; }
  virtual int ClientWidth() const { return Width(); }
  virtual int ClientHeight() const { return Height(); }
  virtual void SetClientWidth(int Value) { SetWidth(Value); }
  virtual void SetClientHeight(int Value) { SetHeight(Value); }
  TRect BoundsRect() const { return {Left(), Top(), Left() + Width(), Top() + Height()}; }
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  // The control's own visibility setting; Showing() is true when it and
  // every parent are visible.
  bool Visible() const { return fVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Showing() const;
  bool Enabled() const;
  virtual void SetEnabled(bool Value);

  virtual std::string Caption() const { return fCaption; }
  virtual void SetCaption(const std::string& Value);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& Value) { SetCaption(Value); }
  const std::string& Hint() const { return fHint; }
  void SetHint(const std::string& Value);
  bool ShowHint = false;

  TAlign Align() const { return fAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return fAnchors; }
  void SetAnchors(TAnchors Value);

  // Help context number: F1 on the control (or its nearest parent with one)
  // opens that topic through the application's help handler.
  int HelpContext = 0;

  TFont& Font() { return fFont; }
  const TFont& Font() const { return fFont; }
  TColor Color() const { return fColor; }
  virtual void SetColor(TColor Value);
  TCursor Cursor() const { return fCursor; }
  void SetCursor(TCursor Value);
  TPopupMenu* PopupMenu() const { return fPopupMenu; }
  void SetPopupMenu(TPopupMenu* Menu) { fPopupMenu = Menu; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  // Asked before the control takes a new size, whoever gives it (the code,
  // a splitter or the parent's layout): the handler may change the size, or
  // refuse it (Resize false keeps the old size).
  std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)> OnCanResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // The wheel over the control (Delta > 0 away from the user, X, Y in the
  // control's client coordinates); true when handled.
  std::function<bool(TObject* Sender, TShiftState Shift, int Delta, int X, int Y)> OnMouseWheel;

  // Drag and drop between controls of the program: the source's
  // OnStartDrag may hand out a drag object; a target accepts in OnDragOver
  // and receives it in OnDragDrop.
  std::function<void(TObject* Sender, TDragObject*& DragObject)> OnStartDrag;
  std::function<void(TObject* Sender, TObject* Source, int X, int Y, bool& Accept)> OnDragOver;
  std::function<void(TObject* Sender, TObject* Source, int X, int Y)> OnDragDrop;
  // Enables drops on the control once OnDragOver/OnDragDrop are set.
  void AcceptDrops(bool Value);

  // Fires OnClick as a user's click would.
  virtual void Click();
  void Invalidate();
  void Repaint();
  void BringToFront();
  void SendToBack();

  // The form the control stands on (itself for a form), or null.
  TCustomForm* GetParentForm() const;

  // Events of the widget, before the widget handles them; true stops them.
  virtual bool WidgetEvent(QObject* Watched, QEvent* Event);
  // Called after the size changed.
  virtual void Resized();
  // Sets the widget's bounds without the effects of SetBounds (used when a
  // parent arranges its children).
  void PlaceWidget(int ALeft, int ATop, int AWidth, int AHeight);
  // Asks OnCanResize about a new size (false: refused; the size may change).
  bool CheckNewSize(int& AWidth, int& AHeight);

 protected:
  void SetWidget(QWidget* Widget);  // replaces the widget (before any use)
  void ApplyFont();
  void WatchWidget(QObject* Object);  // routes its events to WidgetEvent
  void RememberAnchorDistances();
  friend class TWinControl;
  friend class TEventBridge;

  TWinControl* fParent = nullptr;
  std::string fCaption;
  std::string fHint;
  bool fVisible = true;
  TAlign fAlign = alNone;
  TAnchors fAnchors{akLeft, akTop};
  int fAnchorRight = 0, fAnchorBottom = 0;  // distances to the parent's client edges
  TFont fFont;
  TColor fColor = clDefault;
  TCursor fCursor = crDefault;
  TPopupMenu* fPopupMenu = nullptr;
  bool fInRealign = false;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

// What a form dragged to a dock site carries: the form and the rectangle
// (screen) it would take.
struct TDragDockObject {
  TControl* Control = nullptr;
  TRect DockRect;
};

class TWinControl : public TControl {
  ZQ_CLASS(TWinControl, TControl)
 public:
  TWinControl(TComponent* Owner, QWidget* Widget);
  ~TWinControl() override;

  int ControlCount() const { return int(fControls.size()); }
  TControl* Controls(int Index) const { return fControls.at(size_t(Index)); }
  // The widget that holds the children.
  virtual QWidget* ClientWidget() const;
  int ClientWidth() const override;
  int ClientHeight() const override;

  bool Focused() const;
  bool CanFocus() const;
  virtual void SetFocus();
  bool TabStop = true;
  int TabOrder() const { return fTabOrder; }
  void SetTabOrder(int Value) { fTabOrder = Value; }

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // Places the aligned and anchored children again.
  void Realign();
  // A child grew to show its content; a parent that lines its children up
  // moves the following ones.
  virtual void ChildWidened(TControl* /*Child*/) {}
  // Sends a key down (and its character) to the control as if typed; the
  // form's key preview and the control's handlers see it. True when the key
  // was not swallowed.
  bool SendKeyDown(uint16_t Key, TShiftState Shift = {});

  // Sends the key once the current event has been handled (as a key posted
  // to the control's window would arrive).
  void PostKeyDown(uint16_t Key, TShiftState Shift = {});

  // ---- a dock site: forms whose DragKind is dkDock dock into it
  bool DockSite() const { return fDockSite; }
  void SetDockSite(bool Value);
  // The docked forms among the children.
  int DockClientCount() const;
  TControl* DockClients(int Index) const;
  // Asked first while a form is dragged: whether the site takes it at all
  // and the screen rectangle in which it reacts (the site's own by
  // default).
  std::function<void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect, TPoint MousePos, bool& CanDock)>
      OnGetSiteInfo;
  // While the form is over the rectangle: whether a drop there is accepted
  // and where the docked form would go (DockRect, screen).
  std::function<void(TObject* Sender, TDragDockObject& Source, int X, int Y, bool& Accept)> OnDockOver;
  // After the form docked.
  std::function<void(TObject* Sender, TDragDockObject& Source, int X, int Y)> OnDockDrop;
  // Before a docked form leaves (NewTarget null: it floats).
  std::function<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)> OnUnDock;

  bool WidgetEvent(QObject* Watched, QEvent* Event) override;
  void Resized() override;
  // The focus arrived in / left the control (OnEnter / OnExit).
  virtual void DoEnter();
  virtual void DoExit();

 protected:
  friend class TControl;
  virtual void InsertControl(TControl* Control);
  virtual void RemoveControl(TControl* Control);
  // What the aligned children left of the client area, after each Realign
  // (a form that is a multiple-document frame puts its children's area
  // there).
  virtual void PlaceClientRemainder(const TRect& Rest) { (void)Rest; }
  // Handlers of the key events; they return true when the key is swallowed.
  virtual bool DoKeyDown(uint16_t& Key, TShiftState Shift);
  virtual bool DoKeyPress(char32_t& Key);

  std::vector<TControl*> fControls;
  int fTabOrder = -1;
  bool fDockSite = false;
};

// The dock sites of the program, in the order they became sites.
const std::vector<TWinControl*>& DockSites();

// A control without a widget of its own type: a plain container.
class TCustomControl : public TWinControl {
  ZQ_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* Owner);
};

// The non-visual component that raises OnTimer every Interval milliseconds
// while Enabled.
class TTimer : public TComponent {
  ZQ_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* Owner);
  ~TTimer() override;
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  int Interval() const { return fInterval; }
  void SetInterval(int Value);
  TNotifyEvent OnTimer;
  // Fires the timer's handler once, as a tick would.
  void Tick();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
  bool fEnabled = true;
  int fInterval = 1000;
};

// The application object.
class TApplication {
 public:
  // The program's title (the caption of dialogs of the custom type).
  std::string Title = "Kinemorph";
  // Opens a help topic. The program has no help viewer: it leaves it empty
  // on purpose, and F1 does nothing.
  std::function<void(int HelpContext, const std::string& HelpFile)> OnHelp;
  void HelpContext(int Context, const std::string& HelpFile = {});
  void ProcessMessages();
  // Processes pending messages unless that was done less than IntervalMs
  // milliseconds ago: what the logic layers' ProcessMessages does, so that
  // a computation that reports progress often is not slowed by the windows.
  void ProcessMessagesThrottled(int IntervalMs = 15);
  // The number of times pending messages were processed (tests measure
  // throttling with it).
  uint64_t ProcessMessagesCount() const { return fProcessCount; }
  // The font every window starts with.
  TFont DefaultFont;
  // Answers every exception that an event handler lets through; without
  // one the exception's text is shown as an error. The event that raised
  // it counts as handled.
  std::function<void(const std::exception& E)> OnException;
  void HandleException(const std::exception& E);

  // Whether the program is the active one on the desktop (one of its
  // windows has the focus).
  bool Active() const { return fActive; }
  // The program became the active one (true) or another program did
  // (false): every application-events object hears it, in the order they
  // were made. The desktop's changes of the application state call it;
  // tests call it to act as the desktop would.
  void ActivationChanged(bool Active);

 private:
  uint64_t fProcessCount = 0;
  int64_t fLastProcessNs = 0;
  bool fActive = false;
};
TApplication& Application();

// The application's events for a component that wants them: switching to
// the program (OnActivate) and away from it (OnDeactivate). Sender is the
// events object.
class TApplicationEvents : public TComponent {
  ZQ_CLASS(TApplicationEvents, TComponent)
 public:
  explicit TApplicationEvents(TComponent* Owner);
  ~TApplicationEvents() override;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
};

// The screen: size, cursor, forms.
class TScreen {
 public:
  int Width() const;
  int Height() const;
  TCursor Cursor() const { return fCursor; }
  void SetCursor(TCursor Value);
  // The mouse cursor's position on the screen.
  TPoint CursorPos() const;
  // The cursor table: the standard shapes, the program's numbered cursors
  // 1000..1017 and the pictures registered here (32-bit with alpha; the hot
  // spot in pixels of the picture).
  void SetCursorImage(TCursor Number, const TBitmap& Image, int HotX, int HotY);
  bool CursorKnown(TCursor Number) const;
  TCustomForm* ActiveForm() const;
  // The control that has the keyboard focus, or null.
  TWinControl* ActiveControl() const;
  int FormCount() const { return int(Forms.size()); }
  std::vector<TCustomForm*> Forms;

 private:
  TCursor fCursor = crDefault;
};
TScreen& Screen();

// Makes sure the Qt application exists (creates it inside a host that has
// none) and installs the layer's services: message processing and cursor
// for the logic layers, the message dialogs and the file dialogs. Safe to
// call more than once.
void InitWindowingLayer();
// Whether windows can be shown: an application exists already, or a display
// (or a Qt platform) is named. Without one, creating the application would
// end the process.
bool WindowingAvailable();
// Removes what InitWindowingLayer installed (the logic's hooks return to the
// console ones) and ends the application it created once no window is left,
// unless the program's exit has begun.
void DoneWindowingLayer();
// Says that the program's exit has begun: the application is then left to
// the exit, since program-wide objects of the toolkit made after it may be
// gone already.
void ProgramExitBegins();

// The control that wraps a widget (or one of its inner widgets), or null.
TControl* FindControl(QWidget* Widget);

}  // namespace zq::ui
