#pragma once
// Menus, pop-up menus and action lists.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QAction;
class QMenu;
class QMenuBar;

namespace zq::ui {

class TImageList;
class TAction;

// A shortcut: a virtual key with ssShift/ssCtrl/ssAlt.
struct TShortCut {
  uint16_t Key = 0;
  TShiftState Shift;
  bool operator==(const TShortCut&) const = default;
};
// "Ctrl+S", "F5", "Shift+Del" ...
TShortCut TextToShortCut(const std::string& Text);

class TMenuItem : public TComponent {
  ZQ_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* Owner);
  ~TMenuItem() override;

  // "-" makes a separator.
  const std::string& Caption() const { return fCaption; }
  void SetCaption(const std::string& Value);
  bool Checked() const { return fChecked; }
  void SetChecked(bool Value);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value);
  TShortCut ShortCut() const { return fShortCut; }
  void SetShortCut(TShortCut Value);
  // Radio items of one group exclude each other.
  bool RadioItem = false;
  int GroupIndex = 0;
  bool AutoCheck = false;
  int HelpContext = 0;
  std::string Hint;
  TNotifyEvent OnClick;

  TAction* Action() const { return fAction; }
  void SetAction(TAction* Value);

  int Count() const { return int(fItems.size()); }
  TMenuItem* Items(int Index) const { return fItems.at(size_t(Index)); }
  TMenuItem* Parent() const { return fParentItem; }
  // Adds an item (the menu item takes it when it has no owner).
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Remove(TMenuItem* Item);
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  // A new item with that caption and handler, owned by this item.
  TMenuItem* AddItem(const std::string& Caption, TNotifyEvent OnClick = {});

  // Runs the item as a user's choice (the action's or the item's handler).
  void Click();

  QAction* QtAction() const;
  // The images of the menu that holds the item.
  TImageList* Images() const;
  void UpdateQt();

 private:
  friend class TMenu;
  friend class TAction;
  void Rebuild();
  std::string fCaption;
  bool fChecked = false, fEnabled = true, fVisible = true;
  int fImageIndex = -1;
  TShortCut fShortCut;
  TAction* fAction = nullptr;
  std::vector<TMenuItem*> fItems;
  TMenuItem* fParentItem = nullptr;
  class TMenu* fMenu = nullptr;
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

// A new item below Parent (owned by it) with its name, caption, shortcut
// text ("Ctrl+S"; empty: none) and handler.
TMenuItem* AddMenuItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                       const std::string& Keys, TNotifyEvent Click = {});

// Copies the items below Source into Target (appended, owned by Target):
// captions, names, shortcuts, hints, check, enabled and visible states; a
// click on a copy runs the source item. The copies keep following nothing:
// copy again after the source changed.
void CloneMenuItems(const TMenuItem* Source, TMenuItem* Target);

class TMenu : public TComponent {
  ZQ_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* Owner);
  ~TMenu() override;
  TMenuItem* Items() const { return fItems; }
  TImageList* Images = nullptr;
  // Finds the item (at any depth) whose shortcut matches and runs it.
  bool IsShortCut(uint16_t Key, TShiftState Shift);
  // The item (at any depth) whose shortcut matches, or null.
  TMenuItem* FindShortCutItem(uint16_t Key, TShiftState Shift) const;
  // Runs the item whose shortcut matches when it or a menu above it is
  // hidden: hidden items keep their shortcuts (the visible ones run through
  // the window's shortcuts). True when one ran.
  bool IsHiddenShortCut(uint16_t Key, TShiftState Shift);

 protected:
  TMenuItem* fItems;
};

class TMainMenu : public TMenu {
  ZQ_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* Owner) : TMenu(Owner) {}
  void AttachTo(QMenuBar* Bar);
  void Rebuild();

 private:
  QMenuBar* fBar = nullptr;
};

class TPopupMenu : public TMenu {
  ZQ_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* Owner);
  ~TPopupMenu() override;
  // Shows the menu at the screen point (returns when it closes).
  void Popup(int X, int Y);
  // The control whose context menu opened the menu.
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
  QMenu* QtMenu() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
};

// An action: a command shared by menu items and buttons, which follow its
// caption, enabled and checked state.
class TAction : public TComponent {
  ZQ_CLASS(TAction, TComponent)
 public:
  explicit TAction(TComponent* Owner);
  ~TAction() override;
  const std::string& Caption() const { return fCaption; }
  void SetCaption(const std::string& Value);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  bool Checked() const { return fChecked; }
  void SetChecked(bool Value);
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value);
  std::string Hint;
  TShortCut ShortCut;
  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;  // no action of the program has one: left empty on purpose
  // Runs OnExecute; false when the action is disabled or has no handler.
  bool Execute();
  // Runs OnUpdate (the action list does it when the program is idle).
  void Update();

 private:
  friend class TMenuItem;
  void Changed();
  std::string fCaption;
  bool fEnabled = true, fChecked = false, fVisible = true;
  int fImageIndex = -1;
  std::vector<TMenuItem*> fClients;
};

class TActionList : public TComponent {
  ZQ_CLASS(TActionList, TComponent)
 public:
  explicit TActionList(TComponent* Owner) : TComponent(Owner) {}
  TImageList* Images = nullptr;
  // The actions owned by the list.
  int ActionCount() const;
  TAction* Actions(int Index) const;
  TAction* AddAction(const std::string& Caption, TNotifyEvent OnExecute = {});
  // Runs OnUpdate of every action.
  void UpdateActions();
};

}  // namespace zq::ui
