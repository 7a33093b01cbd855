// The multibody editor's tree icons and the explorer's two popup menus: the
// element menu (with a body's visibility and wire toggles) and the menu that
// adds elements to a group.

#include <QMouseEvent>
#include <QTreeWidget>

#include "base/LocalisedStrings.h"
#include "base/ui/IconsUnit.h"
#include "expr/Interpreter.h"
#include "model/bodies/Body.h"
#include "model/elements/ElementCatalogues.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/CommonDialogs.h"
#include "shell/editor/ZQWizardForm.h"

namespace zq::shell {

namespace {

// Tells of right presses in the tree's viewport (where the mouse goes).
class TRightPressFilter : public QObject {
 public:
  TRightPressFilter(QObject* Parent, std::function<void(const QPoint&)> OnPress)
      : QObject(Parent), fOnPress(std::move(OnPress)) {}
  // Runs before the viewport gets the event, so the callback can set the node and the popup menu
  // first. Returning false lets the press travel on, and the tree still handles it itself.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonPress) {
      auto* press = static_cast<QMouseEvent*>(Event);
      if (press->button() == Qt::RightButton) fOnPress(press->position().toPoint());
    }
    return false;
  }

 private:
  std::function<void(const QPoint&)> fOnPress;
};

// The item belongs to Owner but shows in no menu until the caller adds it to one. Tag is what
// ExplorerAddElement later reads to learn the chosen element type.
ui::TMenuItem* NewItem(ui::TComponent* Owner, const std::string& Caption, int Tag, int Image,
                       ui::TNotifyEvent OnClick) {
  auto* item = new ui::TMenuItem(Owner);
  item->SetCaption(Caption);
  item->Tag = Tag;
  item->SetImageIndex(Image);
  item->OnClick = std::move(OnClick);
  return item;
}

}  // namespace

// Wires both popup menus to the tree. ElementMenu, ObjectView and ExplorerForm must exist by now,
// since they are used without a null check.
void TZQWizardForm::InitExplorerMenus() {
  PopupMenuCreate = new ui::TPopupMenu(this);
  PopupMenuCreate->SetName("PopupMenuCreate");
  if (base::IconsDataModule) PopupMenuCreate->Images = base::IconsDataModule->InputMainMenuList;
  miAddElement = NewItem(this, "", 0, -1, {});
  miAddElement->SetName("miAddElement");
  PopupMenuCreate->Items()->Add(miAddElement);
  // Filled again at each opening, so the entries follow the model's present state, such as whether
  // a body is hidden at that moment.
  PopupMenuCreate->OnPopup = [this](TObject*) { FillAddElementMenu(NodeAtCursor); };
  // The explorer's own events of a group's menu: a right press on a group
  // builds its add-element menu, a click of the explorer's add item adds.
  ExplorerForm->ShouldPopup = [this](ui::TTreeNode* Node) { FillAddElementMenu(Node); };
  ExplorerForm->onAddElement = [this](TObject* Sender) { ExplorerAddElement(Sender); };
  miCopyToClipboard = ElementMenu->Items()->AddItem("Копировать в буфер обмена", [this](TObject*) {
    if (model::TBasicElement* e = ElementOfNode(ObjectView->Selected())) {
      TStringList lines;
      e->Save(lines);
      ui::Clipboard().SetAsText(lines.Text());
    }
  });
  miCopyToClipboard->SetName("miCopyToClipboard");
  // A handler set in OnSaveElementToFile takes precedence over the explorer's copy command; with
  // neither set the click does nothing.
  miSaveToFile = ElementMenu->Items()->AddItem("Сохранить в файл...", [this](TObject*) {
    if (OnSaveElementToFile)
      OnSaveElementToFile(ElementOfNode(ObjectView->Selected()));
    else if (ExplorerForm->OnMainCopyCommand)
      ExplorerForm->OnMainCopyCommand(true);
  });
  miSaveToFile->SetName("miSaveToFile");
  // Marks the end of the permanent entries. RefreshExplorerMenu deletes whatever stands after this
  // count, so a new permanent entry has to be added above this line.
  FixedElementMenuItems = ElementMenu->Items()->Count();
  auto basePopup = ElementMenu->OnPopup;
  // The handler that was there before still runs first; replacing it without the saved copy would
  // lose its work.
  ElementMenu->OnPopup = [this, basePopup](TObject* Sender) {
    if (basePopup) basePopup(Sender);
    // With no node under the last right press, or no press at all, the menu speaks for the
    // selected node.
    if (!NodeAtCursor) NodeAtCursor = ObjectView->Selected();
    RefreshExplorerMenu(Sender);
  };
  // A right press chooses the node the menu is for: a group that can add
  // elements offers its add menu, any other node the element menu.
  QTreeWidget* tree = ObjectView->Tree();
  // The filter is a child of the viewport, which deletes it together with itself.
  tree->viewport()->installEventFilter(new TRightPressFilter(tree->viewport(), [this](const QPoint& At) {
    SetNodeAtCursor(ObjectView->NodeOf(ObjectView->Tree()->itemAt(At)));
  }));
}

// A null node, as from a press on empty space, gets the element menu.
void TZQWizardForm::SetNodeAtCursor(ui::TTreeNode* Node) {
  NodeAtCursor = Node;
  ObjectView->SetPopupMenu(Node && AddMenuKind(Node) >= 0 ? PopupMenuCreate : ElementMenu);
}

// Groups are the nodes of level 1, and their index is the tab number. Gives the kind of a group
// that offers an add menu, else -1; a tab without an element list counts as -1 too.
int TZQWizardForm::AddMenuKind(ui::TTreeNode* Node) const {
  if (!Node || Node->Level() != 1) return -1;
  const int tab = Node->Index();
  if (tab >= TabCount() || !ElementLists[size_t(tab)]) return -1;
  const int kind = getTabToIndex(tab);
  return kind == zkGraphicObjects || kind == zkBodies ? kind : -1;
}

// ---------------------------------------------------------------- icons

bool TZQWizardForm::ModifyIcon(int Index, int Tab) {
  // Sets icons from GetIconIndex and tells whether one really changed. A negative Tab means the
  // active one. Outside the joints group just the node at Index is looked at, and an index out of
  // range gives false.
  if (Tab < 0) Tab = fWActiveTab;
  ui::TTreeNode* group = GroupNode(Tab);
  if (!group) return false;
  if (getTabToIndex(Tab) != zkJoints) {
    if (Index < 0 || Index >= group->Count()) return false;
    ui::TTreeNode* n = group->Item(Index);
    const int icon = GetIconIndex(Tab, Index);
    if (n->ImageIndex() == icon) return false;
    n->SetImageIndex(icon);
    return true;
  }
  // A joint's change can change the icons of the others (cut joints).
  bool changed = false;
  // Index plays no part for joints, so callers may pass -1. The update bracket lets the tree
  // redraw once for the whole pass.
  ObjectView->BeginUpdate();
  for (int i = 0; i < group->Count(); ++i) {
    const int icon = GetIconIndex(Tab, i);
    if (group->Item(i)->ImageIndex() == icon) continue;
    group->Item(i)->SetImageIndex(icon);
    changed = true;
  }
  ObjectView->EndUpdate();
  return changed;
}

void TZQWizardForm::RefreshBodyState(model::TBody* Body) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!mbs || !Body) return;
  // A body that is not in the list yields index -1, which ModifyIcon turns away without touching a
  // node.
  ModifyIcon(mbs->BodyList.IndexOf(Body), getIndexToTab(zkBodies));
}

void TZQWizardForm::RefreshElementTree() {
  // The base refresh comes first; the joint icons are then checked against the nodes it leaves
  // behind.
  TWizardForm::RefreshElementTree();
  ModifyIcon(-1, getIndexToTab(zkJoints));
}

// ---------------------------------------------------------------- the add menu of a group

bool TZQWizardForm::FillAddElementMenu(ui::TTreeNode* Node) {
  // Rebuilds the add menu for one group. On false the menu keeps its former content.
  const int kind = AddMenuKind(Node);
  if (kind < 0 || !PopupMenuCreate) return false;
  miAddElement->Clear();
  miAddElement->SetCaption(base::LocalisedStrings(1291) + " \"" + Node->Text() + "\"");
  miAddElement->SetVisible(true);
  ui::TMenuItem* items = PopupMenuCreate->Items();
  // Item 0 is miAddElement, a field that must survive; the others stem from the last filling. Each
  // is removed before it is deleted, so the menu holds no pointer to a dead item.
  while (items->Count() > 1) {
    ui::TMenuItem* last = items->Items(items->Count() - 1);
    items->Remove(last);
    delete last;
  }
  auto add = [this](TObject* Sender) { ExplorerAddElement(Sender); };
  if (kind == zkGraphicObjects) {
    const std::vector<model::TCatalogueEntry> entries = model::ElementTypeCatalogue(int(numerics::etGO));
    // The tag is the position in the catalogue: the third entry carries 2, and ExplorerAddElement
    // hands that 2 to SetElementTypeByIndex.
    for (size_t i = 0; i < entries.size(); ++i)
      miAddElement->Add(NewItem(miAddElement, entries[i].Caption, int(i), entries[i].Icon, add));
    // Here the item is just the parent of the type entries, so a click handler left from a bodies
    // group has to go.
    miAddElement->OnClick = nullptr;
  } else {
    // Bodies have no list of types, so the submenu parent is hidden and a plain entry takes its
    // place. Its tag -1 makes ExplorerAddElement leave out btnAddClick and pass -1 on as the type.
    miAddElement->SetVisible(false);
    miAddElement->OnClick = add;
    items->Add(NewItem(PopupMenuCreate, base::LocalisedStrings(1310), -1, 141, add));
    auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
    // Showing all bodies is offered just while at least one is hidden.
    if (mbs && mbs->HaveInvisibleBodies())
      items->Add(NewItem(PopupMenuCreate, base::LocalisedStrings(1407), -1, -1,
                         [this](TObject* Sender) { ShowAllBodiesClick(Sender); }));
  }
  return true;
}

// Serves the group menu and the explorer's own add event alike. The sender must be a component,
// because its Tag selects the type.
void TZQWizardForm::ExplorerAddElement(TObject* Sender) {
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  if (!item) return;
  // The group the menu was opened on is the active page.
  if (NodeAtCursor && NodeAtCursor->Level() == 1) SetWActiveTab(NodeAtCursor->Index());
  forms::TDataListForm* page = ActiveListForm();
  if (!page) return;
  // The add click precedes the type, so that the type is applied to the element just added.
  if (item->Tag >= 0) page->btnAddClick(this);
  page->SetElementTypeByIndex(int(item->Tag));
  SetIdentFromSubsystems();
  if (ObjectView->CanFocus()) ObjectView->SetFocus();
}

// ---------------------------------------------------------------- the element menu

model::TBody* TZQWizardForm::BodyAtCursor() const {
  // Body nodes are of level 2 below the bodies group, in list order: the third node has index 2
  // and stands for BodyList[2]. Any other node, or an index beyond the list, gives null.
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!mbs || !NodeAtCursor || NodeAtCursor->Level() != 2 || !NodeAtCursor->Parent()) return nullptr;
  if (getTabToIndex(NodeAtCursor->Parent()->Index()) != zkBodies) return nullptr;
  const int i = NodeAtCursor->Index();
  return i >= 0 && i < mbs->BodyList.Count() ? mbs->BodyList[i] : nullptr;
}

void TZQWizardForm::RefreshExplorerMenu(TObject*) {
  ui::TMenuItem* items = ElementMenu->Items();
  // Takes off the toggles of the last opening. With five permanent entries and two toggles the
  // count runs 7, 6, 5 and stops; without this the toggles would pile up.
  while (items->Count() > FixedElementMenuItems) {
    ui::TMenuItem* last = items->Items(items->Count() - 1);
    items->Remove(last);
    delete last;
  }
  const bool element = ElementOfNode(NodeAtCursor) != nullptr;
  // A hook, if set, decides alone; otherwise the entry depends on whether the node holds an
  // element.
  miCopyToClipboard->SetEnabled(CanCopyToClipboard ? CanCopyToClipboard() : element);
  miSaveToFile->SetEnabled(CanCopyToFile ? CanCopyToFile()
                                          : element && (OnSaveElementToFile || ExplorerForm->OnMainCopyCommand));
  model::TBody* body = BodyAtCursor();
  if (!body) return;
  // The toggles are made anew for the body at the cursor, so caption and check mark show its flags
  // as they are now.
  ui::TMenuItem* visible = NewItem(ElementMenu, expr::LocalisedText(1393, body->Name()), 0, -1,
                                   [this](TObject* Sender) { ToggleBodyVisibleClick(Sender); });
  visible->SetChecked(body->BodyVisible);
  items->Add(visible);
  ui::TMenuItem* wired = NewItem(ElementMenu, base::LocalisedStrings(1406) + " \"" + body->Name() + "\"", 0, -1,
                                 [this](TObject* Sender) { ToggleBodyWiredClick(Sender); });
  wired->SetChecked(body->Wired);
  items->Add(wired);
}

// Flips one flag of the body at the cursor, Visibility choosing which. A found body also proves
// that fWizardProject is set, which the lines below rely on.
void TZQWizardForm::ToggleBody(bool Visibility) {
  model::TBody* body = BodyAtCursor();
  if (!body) return;
  if (Visibility)
    body->BodyVisible = !body->BodyVisible;
  else
    body->Wired = !body->Wired;
  RepaintView();
  fWizardProject->SetModified(true);
  ObjectDataModified(true);
  // Comes after the flip, as the icon is worked out from the body's new state.
  ModifyIcon(NodeAtCursor->Index(), NodeAtCursor->Parent()->Index());
}

void TZQWizardForm::ToggleBodyVisibleClick(TObject*) { ToggleBody(true); }
void TZQWizardForm::ToggleBodyWiredClick(TObject*) { ToggleBody(false); }

void TZQWizardForm::ShowAllBodiesClick(TObject*) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  if (!mbs) return;
  mbs->AllBodyVisible(true);
  RepaintView();
  const int tab = getIndexToTab(zkBodies);
  // Each body may have changed, so each node is checked. Without a group node the icons are
  // skipped, but the model still counts as modified.
  if (ui::TTreeNode* group = GroupNode(tab)) {
    ObjectView->BeginUpdate();
    for (int i = 0; i < group->Count(); ++i) ModifyIcon(i, tab);
    ObjectView->EndUpdate();
  }
  mbs->SetModified(true);
  ObjectDataModified(true);
}

}  // namespace zq::shell
