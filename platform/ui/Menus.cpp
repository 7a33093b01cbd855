/*
 * Keeps a tree of TMenuItem objects in step with Qt's actions and menus. Each item owns a QAction,
 * and a QMenu while it has children; the setters store a value and UpdateQt passes the whole state
 * on to Qt. An item tied to a TAction shows that action's state instead of its own, and the action
 * refreshes its items through fClients. Changes to the children go through Rebuild, which at the
 * root also refills a main menu's bar, while a popup menu is filled when it opens. Clicks return
 * from Qt through TMenuItem::Click.
 */
#include "platform/ui/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "platform/rtl/Strings.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Internal.h"

namespace zq::ui {

TShortCut TextToShortCut(const std::string& Text) {
  // Modifiers are taken off the front one by one and the rest must name a key. "Ctrl+Shift+F5"
  // leaves "f5", which gives VK_F1 + 5 - 1 with both flags set. An unknown key gives an empty
  // shortcut, without the modifiers read so far.
  TShortCut sc;
  std::string rest = Text;
  for (;;) {
    size_t plus = rest.find('+');
    // A plus with nothing behind it separates nothing: "Ctrl+" stays whole, matches no key and
    // gives an empty shortcut.
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    std::string mod = LowerCase(rest.substr(0, plus));
    if (mod == "ctrl") sc.Shift.Include(ssCtrl);
    else if (mod == "shift") sc.Shift.Include(ssShift);
    else if (mod == "alt") sc.Shift.Include(ssAlt);
    else break;
    rest = rest.substr(plus + 1);
  }
  std::string k = LowerCase(rest);
  if (k.size() == 1 && ((k[0] >= 'a' && k[0] <= 'z') || (k[0] >= '0' && k[0] <= '9')))
    sc.Key = uint16_t(std::toupper(static_cast<unsigned char>(k[0])));
  else if (k.size() >= 2 && k[0] == 'f' && std::all_of(k.begin() + 1, k.end(), ::isdigit))
    sc.Key = uint16_t(VK_F1 + std::stoi(k.substr(1)) - 1);
  else if (k == "del" || k == "delete") sc.Key = VK_DELETE;
  else if (k == "ins" || k == "insert") sc.Key = VK_INSERT;
  else if (k == "enter") sc.Key = VK_RETURN;
  else if (k == "esc") sc.Key = VK_ESCAPE;
  else if (k == "space") sc.Key = VK_SPACE;
  else if (k == "home") sc.Key = VK_HOME;
  else if (k == "end") sc.Key = VK_END;
  else sc = {};
  return sc;
}

static QKeySequence ToQt(TShortCut sc) {
  int key = QtKeyFromVirtual(sc.Key);
  // The empty sequence removes any shortcut the Qt action had.
  if (!key) return {};
  int mods = 0;
  if (sc.Shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
  if (sc.Shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
  if (sc.Shift.Contains(ssAlt)) mods |= Qt::AltModifier;
  return QKeySequence(key | mods);
}

// ---- TMenuItem -------------------------------------------------------------

struct TMenuItem::TImpl {
  std::unique_ptr<QAction> Action;
  std::unique_ptr<QMenu> Menu;
  // Expires with the item: a click handler may free the item it runs for.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

TMenuItem::TMenuItem(TComponent* Owner) : TComponent(Owner), fImpl(std::make_unique<TImpl>()) {
  fImpl->Action = std::make_unique<QAction>();
  ConnectEvent(this, fImpl->Action.get(), &QAction::triggered, [this](bool) { Click(); });
}

TMenuItem::~TMenuItem() {
  // Marked first, so that a Remove called on this item from now on does not rebuild its menu.
  MarkDestroying();
  if (fAction) {
    auto& v = fAction->fClients;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  // The owned children outlive this body; with their parent pointer still set, their destructors
  // would call Remove on an item that is already gone.
  for (TMenuItem* c : fItems) c->fParentItem = nullptr;
  // Owned children are destroyed by the component base after this.
  fItems.clear();
  // The parent rebuilds its menu without this item's action, unless it is being destroyed itself.
  if (fParentItem) fParentItem->Remove(this);
  if (fImpl->Action) fImpl->Action->disconnect();
  // The action lets go of the submenu before that is freed, and the action itself goes last.
  if (fImpl->Action) fImpl->Action->setMenu(nullptr);
  fImpl->Menu.reset();
  fImpl->Action.reset();
}

QAction* TMenuItem::QtAction() const { return fImpl->Action.get(); }

TImageList* TMenuItem::Images() const {
  // Only the root item has fMenu set, so the climb ends there. An item not yet in a menu finds no
  // images; Rebuild updates it again once it is added.
  const TMenuItem* i = this;
  while (i->fParentItem) i = i->fParentItem;
  return i->fMenu ? i->fMenu->Images : nullptr;
}

void TMenuItem::UpdateQt() {
  QAction* a = fImpl->Action.get();
  // While an action is set, the item's own fields are kept but not shown.
  const std::string& cap = fAction ? fAction->Caption() : fCaption;
  a->setSeparator(cap == "-");
  // A divider shows its line only (styles draw a separator's text beside it).
  a->setText(cap == "-" ? QString() : Q(cap));
  a->setEnabled(fAction ? fAction->Enabled() : fEnabled);
  a->setVisible(fAction ? fAction->Visible() : fVisible);
  bool checked = fAction ? fAction->Checked() : fChecked;
  // Qt shows a mark only on a checkable action. A plain item is therefore checkable just as long
  // as it is checked, or Qt would toggle it at a click.
  a->setCheckable(checked || AutoCheck || RadioItem);
  a->setChecked(checked);
  a->setShortcut(ToQt(fAction ? fAction->ShortCut : fShortCut));
  int img = fAction ? fAction->ImageIndex() : fImageIndex;
  TImageList* images = Images();
  a->setIcon(images && img >= 0 ? images->Icon(img) : QIcon());
}

void TMenuItem::SetCaption(const std::string& Value) { fCaption = Value; UpdateQt(); }
void TMenuItem::SetEnabled(bool Value) { fEnabled = Value; UpdateQt(); }
void TMenuItem::SetVisible(bool Value) { fVisible = Value; UpdateQt(); }
void TMenuItem::SetImageIndex(int Value) { fImageIndex = Value; UpdateQt(); }
void TMenuItem::SetShortCut(TShortCut Value) { fShortCut = Value; UpdateQt(); }

void TMenuItem::SetChecked(bool Value) {
  fChecked = Value;
  if (Value && RadioItem && fParentItem) {
    // Only siblings with the same GroupIndex lose their mark. Their field is written directly,
    // followed by an update of their own; unchecking an item marks no other in its place.
    for (TMenuItem* s : fParentItem->fItems)
      if (s != this && s->RadioItem && s->GroupIndex == GroupIndex && s->fChecked) {
        s->fChecked = false;
        s->UpdateQt();
      }
  }
  UpdateQt();
}

void TMenuItem::SetAction(TAction* Value) {
  // Leaving the old list first also keeps an item from standing twice when the same action is set
  // again. fClients must match the items' pointers, since TAction's destructor clears them through
  // it.
  if (fAction) {
    auto& v = fAction->fClients;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  fAction = Value;
  if (Value) Value->fClients.push_back(this);
  UpdateQt();
}

void TMenuItem::Rebuild() {
  if (fItems.empty()) {
    fImpl->Action->setMenu(nullptr);
    if (!fMenu) fImpl->Menu.reset();
    return;
  }
  if (!fImpl->Menu) fImpl->Menu = std::make_unique<QMenu>();
  QMenu* m = fImpl->Menu.get();
  // The actions belong to the items and have no Qt parent, so clearing the menu only takes them
  // out and does not delete them.
  m->clear();
  for (TMenuItem* c : fItems) {
    c->UpdateQt();
    m->addAction(c->QtAction());
  }
  // The root item is never shown itself: its children go to the bar of the main menu instead of a
  // submenu.
  if (!fMenu) fImpl->Action->setMenu(m);
  if (fMenu)
    if (auto* mm = dynamic_cast<TMainMenu*>(fMenu)) mm->Rebuild();
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  // Leaving the old parent comes first, so Index counts without the item: in A, B, C, inserting A
  // at 2 gives B, C, A.
  if (Item->fParentItem) Item->fParentItem->Remove(Item);
  // An item without an owner is destroyed with this one from now on; an item that has an owner
  // keeps it.
  if (!Item->Owner()) Item->ChangeOwner(this);
  Item->fParentItem = this;
  fItems.insert(fItems.begin() + std::clamp(Index, 0, Count()), Item);
  Rebuild();
}

void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(fItems.begin(), fItems.end(), Item);
  if (it == fItems.end()) return;
  fItems.erase(it);
  Item->fParentItem = nullptr;
  if (!fState.Contains(csDestroying)) Rebuild();
}

void TMenuItem::Clear() {
  // A copy is needed because Remove erases from fItems during the loop.
  std::vector<TMenuItem*> items = fItems;
  for (TMenuItem* i : items) {
    Remove(i);
    // Items owned elsewhere are only detached. The parent pointer is already null here, so the
    // destructor does not call Remove again.
    if (i->Owner() == this) delete i;
  }
  Rebuild();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(fItems.begin(), fItems.end(), Item);
  return it == fItems.end() ? -1 : int(it - fItems.begin());
}

TMenuItem* TMenuItem::AddItem(const std::string& Caption, TNotifyEvent Handler) {
  auto* item = new TMenuItem(this);
  item->fCaption = Caption;
  item->OnClick = std::move(Handler);
  // Added last, so that the rebuild already finds the caption.
  Add(item);
  return item;
}

void TMenuItem::Click() {
  if (!(fAction ? fAction->Enabled() : fEnabled)) return;
  // Flipped before the handler runs, which therefore sees the new state.
  if (AutoCheck) SetChecked(!fChecked);
  // Kept on the stack, since after the handler even fImpl may be gone.
  const std::weak_ptr<bool> alive = fImpl->Alive;
  if (fAction)
    fAction->Execute();
  else if (OnClick)
    OnClick(this);
  // The handler freed the item (a page that went away with its menu).
  if (alive.expired()) return;
  // Qt toggles a checkable action before it reports the click; this sets the mark back to the
  // item's own state.
  UpdateQt();
}

// ---- TMenu -----------------------------------------------------------------

TMenu::TMenu(TComponent* Owner) : TComponent(Owner), fItems(new TMenuItem(this)) { fItems->fMenu = this; }

TMenu::~TMenu() { MarkDestroying(); }

static TMenuItem* FindShortCut(TMenuItem* Root, TShortCut sc) {
  // The search goes depth first in menu order and the first match wins, whether enabled or not.
  // Items without a key never match.
  for (int i = 0; i < Root->Count(); ++i) {
    TMenuItem* it = Root->Items(i);
    TShortCut own = it->Action() ? it->Action()->ShortCut : it->ShortCut();
    if (own.Key != 0 && own == sc) return it;
    if (TMenuItem* deeper = FindShortCut(it, sc)) return deeper;
  }
  return nullptr;
}

TMenuItem* TMenu::FindShortCutItem(uint16_t Key, TShiftState Shift) const {
  // The comparison is for equality, so any other flag in Shift would prevent a match.
  TShiftState mods;
  for (auto m : {ssShift, ssCtrl, ssAlt})
    if (Shift.Contains(m)) mods.Include(m);
  return FindShortCut(fItems, {Key, mods});
}

bool TMenu::IsShortCut(uint16_t Key, TShiftState Shift) {
  TMenuItem* it = FindShortCutItem(Key, Shift);
  if (!it) return false;
  it->Click();
  return true;
}

// Handles shortcuts of items that are hidden, themselves or through a hidden parent. A visible
// item gives false, because its own QAction carries the shortcut.
bool TMenu::IsHiddenShortCut(uint16_t Key, TShiftState Shift) {
  TMenuItem* it = FindShortCutItem(Key, Shift);
  if (!it) return false;
  bool hidden = false;
  for (TMenuItem* i = it; i; i = i->Parent())
    if (!i->Visible()) hidden = true;
  if (!hidden || !it->Enabled()) return false;
  it->Click();
  return true;
}

void TMainMenu::AttachTo(QMenuBar* Bar) {
  // The root item's action lives as long as the menu: it carries the watch
  // on the bar, which its window may free first (another menu set, the
  // window gone); the menu then lets the bar go.
  QObject* watcher = fItems->QtAction();
  // Otherwise the old bar's destruction would later clear fBar while it already points to the new
  // bar.
  if (fBar) QObject::disconnect(fBar, nullptr, watcher, nullptr);
  fBar = Bar;
  if (fBar) QObject::connect(fBar, &QObject::destroyed, watcher, [this] { fBar = nullptr; });
  Rebuild();
}

void TMainMenu::Rebuild() {
  if (!fBar) return;
  fBar->clear();
  for (int i = 0; i < fItems->Count(); ++i) {
    TMenuItem* it = fItems->Items(i);
    it->UpdateQt();
    fBar->addAction(it->QtAction());
  }
}

struct TPopupMenu::TImpl {
  QMenu Menu;
};

TPopupMenu::TPopupMenu(TComponent* Owner) : TMenu(Owner), fImpl(std::make_unique<TImpl>()) {}

TPopupMenu::~TPopupMenu() { MarkDestroying(); }

QMenu* TPopupMenu::QtMenu() const { return &fImpl->Menu; }

void TPopupMenu::Popup(int X, int Y) {
  // Called before the menu is filled, so the handler can still add, remove or change items.
  if (OnPopup) OnPopup(this);
  QMenu& m = fImpl->Menu;
  m.clear();
  for (int i = 0; i < fItems->Count(); ++i) {
    TMenuItem* it = fItems->Items(i);
    it->UpdateQt();
    m.addAction(it->QtAction());
  }
  // Blocks until the menu is closed.
  m.exec(QPoint(X, Y));
}

// ---- TAction ---------------------------------------------------------------

TAction::TAction(TComponent* Owner) : TComponent(Owner) {}

TAction::~TAction() {
  MarkDestroying();
  // The items go on with their own fields and hold no pointer to a freed action.
  for (TMenuItem* c : fClients) c->fAction = nullptr;
}

void TAction::Changed() {
  for (TMenuItem* c : fClients) c->UpdateQt();
}

void TAction::SetCaption(const std::string& Value) { fCaption = Value; Changed(); }
void TAction::SetEnabled(bool Value) { fEnabled = Value; Changed(); }
void TAction::SetChecked(bool Value) { fChecked = Value; Changed(); }
void TAction::SetVisible(bool Value) { fVisible = Value; Changed(); }
void TAction::SetImageIndex(int Value) { fImageIndex = Value; Changed(); }

bool TAction::Execute() {
  // OnUpdate may enable or disable the action, so it has to run before the test.
  Update();
  if (!fEnabled || !OnExecute) return false;
  OnExecute(this);
  return true;
}

void TAction::Update() {
  if (OnUpdate) OnUpdate(this);
}

int TActionList::ActionCount() const {
  int n = 0;
  for (int i = 0; i < ComponentCount(); ++i)
    if (dynamic_cast<TAction*>(Components(i))) ++n;
  return n;
}

// Index counts actions only. With an action, another component and an action, index 1 gives the
// third component; an index out of range gives null.
TAction* TActionList::Actions(int Index) const {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* a = dynamic_cast<TAction*>(Components(i)))
      if (Index-- == 0) return a;
  return nullptr;
}

TAction* TActionList::AddAction(const std::string& Caption, TNotifyEvent OnExecute) {
  auto* a = new TAction(this);
  a->SetCaption(Caption);
  a->OnExecute = std::move(OnExecute);
  return a;
}

void TActionList::UpdateActions() {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* a = dynamic_cast<TAction*>(Components(i))) a->Update();
}

TMenuItem* AddMenuItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                       const std::string& Keys, TNotifyEvent Click) {
  TMenuItem* i = Parent->AddItem(Caption, std::move(Click));
  i->SetName(Name);
  if (!Keys.empty()) i->SetShortCut(TextToShortCut(Keys));
  return i;
}

void CloneMenuItems(const TMenuItem* Source, TMenuItem* Target) {
  for (int i = 0; i < Source->Count(); ++i) {
    TMenuItem* src = Source->Items(i);
    TMenuItem* copy = Target->AddItem(src->Caption());
    copy->SetName(src->Name());
    copy->SetShortCut(src->ShortCut());
    copy->Hint = src->Hint;
    copy->HelpContext = src->HelpContext;
    copy->SetChecked(src->Checked());
    copy->SetEnabled(src->Enabled());
    copy->SetVisible(src->Visible());
    copy->SetImageIndex(src->ImageIndex());
    // The copy passes its click to the source, so a handler set there later still runs; the source
    // item must outlive the copy. An item with children gets no handler, as it only opens its
    // submenu.
    if (src->Count() == 0) copy->OnClick = [src](TObject*) { src->Click(); };
    CloneMenuItems(src, copy);
  }
}

}  // namespace zq::ui
