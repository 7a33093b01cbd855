#pragma once
// Forms: the program's windows. A form is built in its constructor (its
// controls created with the form as owner and parent, their handlers bound
// to the form's methods), shown modelessly with Show or modally with
// ShowModal, which returns the ModalResult that a button or the code set.

#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/ui/Controls.h"

namespace zq::ui {

using platform::TModalResult;
using platform::mrNone;
using platform::mrOk;
using platform::mrCancel;
using platform::mrAbort;
using platform::mrRetry;
using platform::mrIgnore;
using platform::mrYes;
using platform::mrNo;
using platform::mrClose;
using platform::mrAll;
using platform::mrNoToAll;
using platform::mrYesToAll;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
                 poOwnerFormCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, 7>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TDragKind { dkDrag, dkDock };

class TMainMenu;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TWinControl {
  ZQ_CLASS(TCustomForm, TWinControl)
 public:
  explicit TCustomForm(TComponent* Owner);
  ~TCustomForm() override;

  std::string Caption() const override;
  void SetCaption(const std::string& Value) override;
  // The window's own icon; an empty picture when it has none.
  const TBitmap& Icon() const { return fIcon; }
  void SetIcon(const TBitmap& Value);

  // Left and Top are the window's screen position; Width and Height include
  // the frame (NonClientWidth/Height pixels) around the client area.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int Value) override;
  void SetClientHeight(int Value) override;
  void SetClientSize(int W, int H);
  int NonClientWidth() const;
  int NonClientHeight() const;
  QWidget* ClientWidget() const override;

  TPosition Position = poDesigned;
  TFormBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return fBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  // fsMDIForm makes the form a multiple-document frame: its MDI children
  // live in the area its aligned controls leave free. fsMDIChild puts the
  // form into the area of a frame: the first frame among its owners, else
  // the frame made last; without a frame it stays a window of its own (and
  // enters one when the style is set again once a frame exists). Inside
  // the area Left and Top are relative to the area, and the child's frame
  // is the area's window frame (NonClientWidth/Height).
  TFormStyle FormStyle() const { return fFormStyle; }
  void SetFormStyle(TFormStyle Value);

  // ---- a multiple-document frame: its children, the front one first
  int MDIChildCount() const;
  TCustomForm* MDIChildren(int Index) const;
  // The child that is active in the area (also while another program is
  // the active one), or null.
  TCustomForm* ActiveMDIChild() const;
  // The arrangement of the children: overlapping from the top left, or
  // side by side filling the area.
  void Cascade();
  void Tile();
  // The frame whose area holds this form; null for a window of its own.
  TCustomForm* MDIParent() const;
  // Whether the form has the focus: a window of its own is the active
  // window; an MDI child is its frame's active child.
  bool Active() const;
  // The form sees every key first.
  bool KeyPreview = false;
  std::string HelpFile;

  // The window this one stays above; a window whose popup parent is the
  // modal window in force takes input as that window does (null: none).
  void SetPopupParent(TCustomForm* Parent);

  TMainMenu* Menu() const { return fMenu; }
  void SetMenu(TMainMenu* Menu);
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* Control);

  void SetVisible(bool Value) override;
  // Shows the window modelessly (placing it on its first showing).
  void Show();
  void Hide() { SetVisible(false); }
  // Asks OnCloseQuery, then OnClose decides: hide (default), free, nothing.
  // A modal form's Close ends its modal loop with mrCancel.
  void Close();
  bool CloseQuery();
  // Destroys the form once the current event has been handled.
  void Release();

  // Shows the form modally and returns its modal result. Setting ModalResult
  // to a value other than mrNone while it is shown ends the loop.
  int ShowModal();
  int ModalResult() const { return fModalResult; }
  void SetModalResult(int Value) { fModalResult = Value; }
  bool Modal() const { return fModal; }

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  // Files dropped on the window from the desktop, as local paths in drop
  // order; the window takes such drops only while a handler is set.
  using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<std::string>& Paths)>;
  void SetOnDropFiles(TDropFilesEvent Handler);

  // ---- docking: a form with DragKind dkDock docks into dock sites
  TDragKind DragKind = dkDrag;
  // Docks the form into Site, where Align places it (it becomes a part of
  // the site's window without a frame).
  void ManualDock(TWinControl* Site, TAlign Align = alClient);
  // Takes the form out of its site; it floats with its last floating size
  // at the screen point.
  void ManualFloat(int ALeft, int ATop);
  bool Floating() const { return fParent == nullptr; }
  TWinControl* HostDockSite() const { return fParent; }
  // The client size the form had when it last floated.
  int UndockWidth() const { return fUndockWidth; }
  int UndockHeight() const { return fUndockHeight; }
  // A drag of the form begins, and ends docked in Target or floating (null).
  TNotifyEvent OnStartDock;
  // The title strip that a dockable form shows while docked, and while it
  // floats as a tool window (then without a frame of the system's): its
  // caption and a close button. A person drags the form by it: over a dock
  // site that takes the form an outline shows where it would dock, and the
  // release docks it there; released elsewhere, the form floats there. Null
  // while the form shows none.
  QWidget* DockCaptionWidget() const;
  static constexpr int DockCaptionHeight = 18;
  std::function<void(TObject* Sender, TObject* Target, int X, int Y)> OnEndDock;

  // Makes the window the active one (so that focus changes take effect).
  void ActivateForFocus();
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;
  QWidget* FrameWidget() const override;
  bool DoKeyDown(uint16_t& Key, TShiftState Shift) override;
  using TWinControl::SetFocus;

 protected:
  virtual void DoClose(TCloseAction& Action);
  void ApplyWindowFlags();
  void PlaceOnShow();
  void LayoutClient();
  // Whether the form shows its own title strip (see DockCaptionWidget).
  bool ShowsDockCaption() const;
  // The rows above the client area: the menu bar and the title strip.
  int TopRowsHeight() const;
  void PlaceClientRemainder(const TRect& Rest) override;

  int fModalResult = mrNone;
  bool fModal = false;
  bool fPlaced = false;
  TFormBorderStyle fBorderStyle = bsSizeable;
  TBorderIcons fBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle fFormStyle = fsNormal;
  TMainMenu* fMenu = nullptr;
  TWinControl* fActiveControl = nullptr;
  TBitmap fIcon;
  TDropFilesEvent fOnDropFiles;
  int fUndockWidth = 0, fUndockHeight = 0;

 private:
  // Enters the frame's area; leaves it (a window of its own again, shown
  // when the form is visible and Show is set).
  void EnterMDIFrame(TCustomForm* Frame);
  void LeaveMDIFrame(bool Show);
  // The frame's active child changed: the old one's OnDeactivate, the new
  // one's OnActivate.
  void MDIChildActivated();
  // Whether the form's window (or its frame in an area) is shown.
  bool WindowShown() const;
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

class TForm : public TCustomForm {
  ZQ_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* Owner) : TCustomForm(Owner) {}
};

// What answers modal forms in tests and unattended runs: called once the
// form is shown modally; it may act on the form (type, click); a form still
// open afterwards is closed with mrCancel. Returns the previous handler.
using TModalFormHandler = std::function<void(TCustomForm& Form)>;
TModalFormHandler SetModalFormHandler(TModalFormHandler Handler);

// Drags a dockable form to the screen point as a person would drag it by its
// title: the dock sites are asked (OnGetSiteInfo, then OnDockOver); the
// first that accepts takes it (its old site's OnUnDock first, then
// OnDockDrop); without one the form floats there. The form's OnStartDock
// and OnEndDock bracket the drag. True when it docked.
// FloatAt, when given, is where the top-left corner of a form that floats
// goes (the screen point otherwise).
bool DockDragTo(TCustomForm& Client, TPoint ScreenPos, const TPoint* FloatAt = nullptr);

// The drag of a form by its title strip under way: the form (null: none),
// the dock site that would take it (null: it would float) and the outline
// (screen) shown where it would go.
struct TDockDragState {
  TCustomForm* Form = nullptr;
  TWinControl* Target = nullptr;
  TRect Outline;
};
TDockDragState CurrentDockDrag();

// A data module: a non-visual container of components.
class TDataModule : public TComponent {
  ZQ_CLASS(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* Owner) : TComponent(Owner) {}
};

}  // namespace zq::ui
