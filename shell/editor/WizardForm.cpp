#include "shell/editor/WizardForm.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/ErrorMessages.h"
#include "forms/TwoBodyForm.h"
#include "base/LocalisedStrings.h"
#include "platform/rtl/Strings.h"
#include "model/bodies/Body.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/ui/Constraints.h"
#include "shell/editor/EditorView.h"
#include "shell/editor/IdentifierDock.h"
#include "views/InpAnimationWindow.h"

namespace zq::shell {

TInputViewPanel::TInputViewPanel(ui::TComponent* Owner) : ui::TPanel(Owner) {
  SetBevelOuter(ui::bvNone);
  SetCaption("");
}

TWizardForm::TWizardForm(ui::TComponent* Owner, const std::vector<std::string>& TabCaptions)
    : ui::TForm(Owner), TabList(TabCaptions) {
  SetName("WizardForm");
  SetCaption("Model editor");
  SetClientSize(740, 668);
  KeyPreview = true;
  PanelForTabs = new ui::TPanel(this);
  PanelForTabs->SetName("PanelForTabs");
  PanelForTabs->SetParent(this);
  PanelForTabs->SetCaption("");
  PanelForTabs->SetBevelOuter(ui::bvNone);
  PanelForTabs->SetAlign(ui::alTop);
  PanelForTabs->SetHeight(43);
  TabControl = new ui::TTabControl(this);
  TabControl->SetName("TabControl");
  TabControl->SetParent(PanelForTabs);
  TabControl->SetAlign(ui::alClient);
  DockPanelL = new ui::TPanel(this);
  DockPanelL->SetName("DockPanelL");
  DockPanelL->SetParent(this);
  DockPanelL->SetCaption("");
  DockPanelL->SetAlign(ui::alLeft);
  DockPanelL->SetWidth(210);
  DockPanelR = new ui::TPanel(this);
  DockPanelR->SetName("DockPanelR");
  DockPanelR->SetParent(this);
  DockPanelR->SetCaption("");
  DockPanelR->SetAlign(ui::alRight);
  DockPanelR->SetWidth(179);
  // The explorer's tree and the inspector's data panel, in their docks.
  CreateToolWindows();
  AllAnimationWindow = new TInputViewPanel(this);
  AllAnimationWindow->SetName("DrawPaintBox");
  AllAnimationWindow->SetParent(this);
  AllAnimationWindow->SetAlign(ui::alClient);
  if (EditorsMakeViews) MakeEditorView(*this);

  // The tree: the root, then one group per tab.
  ObjectView->BeginUpdate();
  ui::TTreeNode* root = ObjectView->AddRoot(base::LocalisedStrings(260));
  for (const std::string& caption : TabList) {
    root->AddChild(caption);
    TabControl->Tabs().Add(caption);
    DataFormSet.push_back(nullptr);
    FormReferenceList.emplace_back();
    ElementLists.push_back(nullptr);
  }
  root->SetExpanded(true);
  ObjectView->EndUpdate();
  ObjectView->OnChange = [this](TObject*, ui::TTreeNode* Node) { ObjectViewChange(Node); };
  ObjectView->SetReadOnly(false);
  ObjectView->OnEdited = [this](TObject*, ui::TTreeNode* Node, std::string& S) { ObjectViewEdited(Node, S); };
  ObjectView->OnExit = [this](TObject*) {
    // A page shown for a chosen node may take the focus for a moment.
    if (fChoosingNode) return;
    fSelList.clear();
    fShiftState = false;
  };
  ElementMenu = new ui::TPopupMenu(this);
  ElementMenu->SetName("ElementMenu");
  miRename = ElementMenu->Items()->AddItem("Переименовать", [this](TObject*) { RenameSelectedElement(); });
  miRename->SetName("miRename");
  ElementMenu->OnPopup = [this](TObject*) { miRename->SetEnabled(ElementOfNode(ObjectView->Selected()) != nullptr); };
  ObjectView->SetPopupMenu(ElementMenu);
  ObjectView->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { ObjectViewKeyDown(Key, Shift); };
  ObjectView->OnDblClick = [this](TObject*) { OVDblClick(); };
  OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnKeyUp = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { FormKeyUp(Key, Shift); };
  OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = FormCloseQuery(); };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  Created = true;
}

TWizardForm::~TWizardForm() {
  MarkDestroying();
  // A pinned identifier list comes home before its window goes.
  UnpinModelIdentifiers(*this);
  // The pages go first, while the window is whole and marked as going, so
  // that they reach no editor. Freed among the window's components, they
  // would go after its controls (the view among them) and without an owner,
  // and take for alive the editor whose view they tell to stop picking.
  for (forms::TDataForm* page : fLeftPages) page->SetWizardForm(nullptr);
  FreeLeftPages();
  for (forms::TDataForm*& page : DataFormSet) {
    delete page;
    page = nullptr;
  }
  if (fWizardProject) {
    UnbindModelEvents(fWizardProject);
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject)) mbs->OnShowActiveElement = nullptr;
  }
}

void TWizardForm::UnbindModelEvents(model::TZQCustomObject* Model) {
  Model->OnModified = nullptr;
  Model->OnAddNewIdentifiers = nullptr;
  Model->FonShowIdentInfo = nullptr;
  Model->FonShowUnusedIdent = nullptr;
  Model->SaveDesktop = nullptr;
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Model)) mbs->OnSizeChanged = nullptr;
}

void TWizardForm::ObjectSizeChanged(double Size) {
  views::TInpAnimationWindow* v = AllAnimationWindow ? AllAnimationWindow->View : nullptr;
  if (!v) return;
  v->SetCharactSize(Size > 0 ? Size : 1);
  v->FormPaint();
}

model::TZQMBSObject* TWizardForm::ActiveModel() const {
  return Models ? Models->ActiveMBSProject() : dynamic_cast<model::TZQMBSObject*>(fWizardProject);
}

void TWizardForm::FormDataModified(model::TBasicElement*) {
  if (fWizardProject) fWizardProject->SetModified(true);
}

void TWizardForm::SetWizardProject(model::TZQCustomObject* Value) {
  if (fWizardProject && fWizardProject != Value) {
    UnbindModelEvents(fWizardProject);
    // The pages' copies for their undo steps belong to the model that goes
    // (it may be freed next): they go first.
    for (forms::TDataForm* f : DataFormSet)
      if (f) f->SetUnDoCopy(nullptr);
  }
  fWizardProject = Value;
  if (AllAnimationWindow) AllAnimationWindow->BindModel(Value);
  ShowModelIdentifiers(*this, Value);
  if (!Value) return;
  Value->OnModified = [this](bool Modified) { ObjectDataModified(Modified); };
  // Identifiers that an edit's expression created are given their values
  // here; the list of new identifiers is emptied afterwards.
  Value->OnAddNewIdentifiers = [this](TObject*) { AddNewIdentifiers(true, false, {}); };
  // The identifier window's "where used" and "unused identifiers"
  // commands, and the view's camera in the model's text.
  Value->FonShowIdentInfo = [this](TObject* Sender) { ShowIdentInfo(Sender); };
  Value->FonShowUnusedIdent = [this](TObject*) { ShowUnusedIdentifiers(); };
  Value->SaveDesktop = [this](TStringList& Lines) {
    if (AllAnimationWindow) AllAnimationWindow->SaveDesktopView(Lines);
  };
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Value)) {
    mbs->OnShowActiveElement = [this](TObject* Sender) {
      ShowActiveElement(dynamic_cast<model::TBasicElement*>(Sender));
    };
    AllAnimationWindow->SetColor(ui::TColor(mbs->FBackGroundColor));
  }
  AllAnimationWindow->Call("SetModel");
}

namespace {
void RefreshInspectorRange(TInspectorForm* Inspector);
}  // namespace

void TWizardForm::ObjectDataModified(bool Value) {
  if (Models && !AncestorObject) Models->MainModelDataModified(Value);
  AllAnimationWindow->Call(Value ? "Modified" : "Saved");
  // A change of the data may have swapped part of the page (another kind or
  // law): the inspector takes the page's new size.
  if (Value) RefreshInspectorRange(InspectorForm);
}

void TWizardForm::IdentifiersChanged() {
  // The page shows the new values.
  if (fWActiveTab >= 0 && fWActiveTab < TabCount() && DataFormSet[size_t(fWActiveTab)])
    DataFormSet[size_t(fWActiveTab)]->RefreshData();
  AllAnimationWindow->Call("IdentifiersChanged");
  AllAnimationWindow->Call("Repaint");
}

void TWizardForm::SetObjectName(const std::string& Value) {
  fObjectName = Value;
  SetCaption(Value);
}

ui::TTreeNode* TWizardForm::RootNode() const { return ObjectView->Count() > 0 ? ObjectView->Roots(0) : nullptr; }

ui::TTreeNode* TWizardForm::GroupNode(int Group) const {
  ui::TTreeNode* root = RootNode();
  return root && Group >= 0 && Group < root->Count() ? root->Item(Group) : nullptr;
}

ui::TTreeNode* TWizardForm::AddZQNode(int Group, const std::string& Name) {
  ui::TTreeNode* group = GroupNode(Group);
  if (!group) return nullptr;
  ui::TTreeNode* n = group->AddChild(Name);
  n->SetImageIndex(GetIconIndex(Group, n->Index()));
  return n;
}

void TWizardForm::RefreshElementTree() {
  ui::TTreeNode* root = RootNode();
  if (!root) return;
  platform::ProcessMessages();
  ObjectView->BeginUpdate();
  // Elements appended to a list behind the window's back.
  for (int g = 0; g < root->Count() && g < TabCount(); ++g) {
    numerics::TOOList* list = ElementLists[size_t(g)];
    ui::TTreeNode* group = root->Item(g);
    const int n = group->Count();
    if (!list || list->Count() <= n) continue;
    for (int i = n; i < list->Count(); ++i) {
      auto* e = dynamic_cast<model::TBasicElement*>(list->Get(i));
      if (!e) {
        group->AddChild(std::string());
        continue;
      }
      if (fWizardProject) e->SetName(fWizardProject->GetStdName(e->BasicElementType, e->Name(), n));
      group->AddChild(e->Name());
    }
  }
  root->SetImageIndex(GetIconIndex(-1, -1));
  for (int g = 0; g < root->Count(); ++g) {
    ui::TTreeNode* group = root->Item(g);
    group->SetImageIndex(GetIconIndex(g, -1));
    for (int i = 0; i < group->Count(); ++i) group->Item(i)->SetImageIndex(GetIconIndex(g, i));
  }
  ObjectView->EndUpdate();
}

void TWizardForm::ReplaceGroupData(int Group) {
  ui::TTreeNode* group = GroupNode(Group);
  if (!group || Group >= TabCount()) return;
  numerics::TOOList* list = ElementLists[size_t(Group)];
  if (!list) {
    ReplaceOwnNodes(Group);
    return;
  }
  ObjectView->BeginUpdate();
  // Selected nodes of the group go with their nodes.
  std::erase_if(fSelList, [group](ui::TTreeNode* n) { return n->Parent() == group; });
  group->DeleteChildren();
  for (int i = 0; i < list->Count(); ++i) {
    auto* e = dynamic_cast<model::TBasicElement*>(list->Get(i));
    group->AddChild(e ? e->Name() : std::string())->SetImageIndex(GetIconIndex(Group, i));
  }
  // Groups that hold elements show them.
  if (list->Count() > 0) group->SetExpanded(true);
  ObjectView->EndUpdate();
}

void TWizardForm::ReplaceOwnNodes(int Group) {
  ui::TTreeNode* group = GroupNode(Group);
  if (!group) return;
  ObjectView->BeginUpdate();
  std::erase_if(fSelList, [group](ui::TTreeNode* n) { return n->Parent() == group; });
  group->DeleteChildren();
  ObjectView->EndUpdate();
}

void TWizardForm::ReplaceAllData() {
  fSelList.clear();
  for (int g = 0; g < TabCount(); ++g) ReplaceGroupData(g);
  AllAnimationWindow->Call("Repaint");
}

void TWizardForm::RebindActivePage() {
  if (fWActiveTab < 0 || fWActiveTab >= TabCount()) return;
  forms::TDataForm* page = DataFormSet[size_t(fWActiveTab)];
  if (!page) return;
  if (auto* list = dynamic_cast<forms::TDataListForm*>(page))
    list->ReplaceData(ElementLists[size_t(fWActiveTab)]);
  else
    page->ReplaceCurrentData(nullptr);
}

namespace {

// The width left to the 3D view between the window's side panels.
int ViewAreaWidth(const TWizardForm& W) {
  int sides = 0;
  for (int i = 0; i < W.ControlCount(); ++i) {
    const ui::TControl* c = W.Controls(i);
    if (c->Visible() && (c->Align() == ui::alLeft || c->Align() == ui::alRight)) sides += c->Width();
  }
  return W.ClientWidth() - sides;
}

// The inspector's range follows its page: now, and once controls that the
// page swapped in (another kind's or law's form) are laid out.
void RefreshInspectorRange(TInspectorForm* Inspector) {
  if (!Inspector) return;
  Inspector->SetScrollData();
  QPointer<QWidget> alive = Inspector->Widget();
  QTimer::singleShot(0, alive.data(), [alive, Inspector] {
    if (alive) Inspector->SetScrollData();
  });
}

// The inspector's dock widens to the page's least width as far as the 3D
// view keeps its share of the window (InspectorViewShare); the inspector
// scrolls the rest sideways.
void FitInspectorToPage(TWizardForm& W, forms::TDataForm* Page) {
  TInspectorForm* inspector = W.InspectorForm;
  if (!inspector) return;
  const int needed = ui::Constraints(*Page->PanelData).MinWidth;
  const int shown = static_cast<QScrollArea*>(inspector->ScrollBox->Widget())->viewport()->width();
  if (needed > shown && !inspector->Floating() && inspector->Parent() == W.DockPanelR) {
    const int dock = W.DockPanelR->Width();
    const int viewLeast = int(std::ceil(W.ClientWidth() * InspectorViewShare));
    const int spare = std::max(0, ViewAreaWidth(W) - viewLeast);
    const int width = std::min(dock + needed - shown, dock + spare);
    if (width > dock) {
      W.DockPanelR->SetWidth(width);
      W.FormResize();
    }
  }
  RefreshInspectorRange(inspector);
}
}  // namespace

void TWizardForm::SetWActiveTab(int Value) {
  if (!Created) return;
  if (Value < 0 || Value >= TabCount()) Value = 0;
  if (Value == fWActiveTab) return;
  const int old = fWActiveTab;
  // Pages that left on a page's request are done with their handlers once
  // anything else chooses a page.
  if (!fPageNavigation) FreeLeftPages();
  if (old >= 0 && old < TabCount() && DataFormSet[size_t(old)] && DataFormSet[size_t(old)]->CanClose) {
    forms::TDataForm* page = DataFormSet[size_t(old)];
    DataFormSet[size_t(old)] = nullptr;
    page->SetDestroying(true);
    if (fPageNavigation) {
      // The page's own button or menu item asked for the new page and its
      // handler goes on after this returns: the page leaves the window now
      // and is freed when the request is over (see TreeSelectNode).
      page->PanelData->SetParent(page);
      fLeftPages.push_back(page);
    } else {
      delete page;
    }
  }
  fWActiveTab = FormReferenceList[size_t(Value)] ? Value : 0;
  forms::TDataForm* form = DataFormSet[size_t(fWActiveTab)];
  if (!form && FormReferenceList[size_t(fWActiveTab)]) {
    form = FormReferenceList[size_t(fWActiveTab)](this);
    DataFormSet[size_t(fWActiveTab)] = form;
  }
  if (!form) return;  // a kind without its editor form: the page stays empty
  form->NewDataInit = true;
  // The page is never narrower than the form was laid out for: the dock
  // widens to it where the window has room, else the inspector scrolls.
  if (ui::Constraints(*form->PanelData).MinWidth == 0) ui::SetConstraints(*form->PanelData, {form->ClientWidth(), 0});
  form->PanelData->SetParent(PanelForData);
  FitInspectorToPage(*this, form);
  if (auto* list = dynamic_cast<forms::TDataListForm*>(form)) {
    list->HaveExplorerNodes = true;
    list->IdentData = fWActiveTab;
    // An element deleted through the page: what is attached to it lets go
    // first, and a graphic object's references are renumbered once it left.
    if (!list->OnStartDeleting)
      list->OnStartDeleting = [this](model::TBasicElement* Element, bool) {
        fDeletedGOIndex = Element && fWizardProject && Element->BasicElementType == numerics::etGO
                              ? fWizardProject->GOList.IndexOf(static_cast<model::TModelGraphicObject*>(
                                    static_cast<TObject*>(Element)))
                              : -1;
        StartDeleting(Element);
      };
    if (!list->OnDeleteElement)
      list->OnDeleteElement = [this](model::TBasicElement*, bool) {
        if (fDeletedGOIndex >= 0 && fWizardProject) {
          fWizardProject->OnDestroyGO(fDeletedGOIndex);
          for (int i = 0; i < fWizardProject->GOList.Count(); ++i) fWizardProject->GOList[i]->IndexInList = i;
        }
        fDeletedGOIndex = -1;
        if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject)) mbs->OnBodyListChanged();
      };
    list->ReplaceData(ElementLists[size_t(fWActiveTab)]);
  } else {
    form->ReplaceCurrentData(nullptr);
  }
  form->NewDataInit = false;
  // The data may have brought parts of their own (a law's form): the
  // inspector's range follows the page as it now stands.
  FitInspectorToPage(*this, form);
}

void TWizardForm::SetShiftState(bool Value) {
  if (!ObjectView->Focused() || Value == fShiftState) return;
  fShiftState = Value;
  if (!Value) {
    ObjectView->Invalidate();
    return;
  }
  ui::TTreeNode* n = ObjectView->Selected();
  if (ElementOfNode(n) && std::find(fSelList.begin(), fSelList.end(), n) == fSelList.end()) fSelList.push_back(n);
}

void TWizardForm::RenameSelectedElement() {
  ui::TTreeNode* n = ObjectView->Selected();
  if (!ElementOfNode(n)) return;
  platform::ProcessMessages();
  n->EditText();
}

namespace {
constexpr uint16_t KeyF6 = 117, KeyF9 = 120;
}  // namespace

void TWizardForm::FormKeyDown(uint16_t& Key, ui::TShiftState Shift) {
  if (!AllAnimationWindow || ObjectView->IsEditing()) return;
  if (ObjectView->Focused()) SetShiftState(Shift.Contains(ui::ssShift));
  if (Key == ui::VK_ESCAPE) AllAnimationWindow->Call("Key Esc");
  if (Key == 0) return;
  if (Key == KeyF9) {
    AllAnimationWindow->Call("FullView");
    return;
  }
  // Ctrl+Z undoes, Ctrl+Shift+Z redoes (when no menu key took them first).
  if (Key == 'Z' && Shift.Contains(ui::ssCtrl) && !Shift.Contains(ui::ssAlt)) {
    const bool undo = !Shift.Contains(ui::ssShift);
    if (OnUndoKey)
      OnUndoKey(undo);
    else if (fWizardProject && (undo ? fWizardProject->UnDoExists() : fWizardProject->ReDoExists()))
      MakeUnDo(undo, 1);
    Key = 0;
    return;
  }
  if ((Key == ui::VK_SPACE && Shift.Contains(ui::ssCtrl)) || Key == KeyF6) {
    if (!Models || model::OpenObjectList.Count() < 2) return;
    const int i = model::OpenObjectList.IndexOf(Models->ActiveProject());
    const int next = (i + 1) % model::OpenObjectList.Count();
    Models->SetActiveProject(static_cast<model::TZQCustomObject*>(model::OpenObjectList.Get(next)));
    return;
  }
  if (!Shift.Contains(ui::ssCtrl) || !Shift.Contains(ui::ssAlt)) return;
  if (Key >= 'A' && Key <= 'Z') {
    const size_t pos = TabHotKeys.find(char(Key));
    if (pos != std::string::npos) {
      SetWActiveTab(int(pos));
      Key = 0;
      return;
    }
  }
  auto* listForm = fWActiveTab >= 0 && fWActiveTab < TabCount()
                       ? dynamic_cast<forms::TDataListForm*>(DataFormSet[size_t(fWActiveTab)])
                       : nullptr;
  switch (Key) {
    case ui::VK_LEFT:
      if (listForm && listForm->DataList() && listForm->DataList()->Tag > 0) {
        numerics::TOOList* list = listForm->DataList();
        listForm->SetCurrentData(dynamic_cast<model::TBasicElement*>(list->Get(list->Tag - 1)));
        Key = 0;
      }
      break;
    case 'W':
      AllAnimationWindow->Call("Focus");
      Key = 0;
      break;
    // A two-body page: its body trees and its type list.
    case '1':
    case '2':
      if (auto* page = dynamic_cast<forms::TTwoBodyForm*>(listForm)) {
        page->ceBody1ButtonClick(Key == '1' ? page->ceBody1 : page->ceBody2);
        Key = 0;
      }
      break;
    case 'T':
      if (auto* page = dynamic_cast<forms::TTwoBodyForm*>(listForm)) {
        page->DropType();
        Key = 0;
      }
      break;
    case 'X':
      if (ObjectView->CanFocus()) ObjectView->SetFocus();
      break;
    default:
      break;
  }
}

void TWizardForm::SetOnSelectPoint(std::function<void(TObject*)> Handler, const void* Installer) {
  fOnSelectPoint = std::move(Handler);
  fSelectPointInstaller = fOnSelectPoint ? Installer : nullptr;
  AllAnimationWindow->Call(fOnSelectPoint ? "OnSelectPoint set" : "OnSelectPoint cleared");
}

void TWizardForm::SetOnGetPoint(std::function<void(model::TVisualPoint*)> Handler, const void* Installer) {
  fOnGetPoint = std::move(Handler);
  fGetPointInstaller = fOnGetPoint ? Installer : nullptr;
  AllAnimationWindow->Call(fOnGetPoint ? "OnGetPoint set" : "OnGetPoint cleared");
}

bool TWizardForm::PickSurfaceInView(model::TVisualPoint* Point) {
  if (!fOnGetPoint) {
    delete Point;
    return false;
  }
  auto handler = fOnGetPoint;
  handler(Point);
  return true;
}

void TWizardForm::DoDrawFullClick() {
  fDrawFull = !fDrawFull;
  AllAnimationWindow->Call(fDrawFull ? "DrawFull" : "DrawElement");
  // The handler may replace itself: it runs from a copy.
  if (auto handler = fOnDrawModeChanged) handler();
}

void TWizardForm::SetConnectionMode(bool Value) {
  if (Value == fConnectionMode) return;
  fConnectionMode = Value;
  AllAnimationWindow->Call(Value ? "ConnectionMode on" : "ConnectionMode off");
}

bool TWizardForm::PickInView(TObject* Picked) {
  if (!fOnSelectPoint) return false;
  // The handler may remove itself: it runs from a copy.
  auto handler = fOnSelectPoint;
  handler(Picked);
  return true;
}

void TWizardForm::FormKeyUp(uint16_t&, ui::TShiftState Shift) {
  if (ObjectView->Focused()) SetShiftState(Shift.Contains(ui::ssShift));
}

void TWizardForm::ObjectViewChange(ui::TTreeNode* Node) {
  if (!Node || fSelectingChild) return;
  // While Shift selects in the tree, the page's name edit does not take the
  // focus (and with it the selection) away from the tree.
  const bool treeFocused = fShiftState && ObjectView->Focused();
  fChoosingNode = true;
  ShowNodeChoice(Node);
  fChoosingNode = false;
  if (treeFocused && !ObjectView->Focused() && ObjectView->CanFocus()) ObjectView->SetFocus();
}

void TWizardForm::ShowNodeChoice(ui::TTreeNode* Node) {
  // With Shift held each newly chosen element joins or leaves the selection.
  if (fShiftState && ElementOfNode(Node)) {
    auto it = std::find(fSelList.begin(), fSelList.end(), Node);
    if (it == fSelList.end())
      fSelList.push_back(Node);
    else
      fSelList.erase(it);
  }
  switch (Node->Level()) {
    case 0:
      SetWActiveTab(DefaultTab);
      break;
    case 1:
      SetWActiveTab(Node->Index());
      break;
    default: {
      ui::TTreeNode* group = Node->Level() == 2 ? Node->Parent() : Node->Parent()->Parent();
      const int element = Node->Level() == 2 ? Node->Index() : Node->Parent()->Index();
      const int child = Node->Level() == 2 ? -1 : Node->Index();
      if (numerics::TOOList* list = ElementLists[size_t(group->Index())]) list->Tag = element;
      SetWActiveTab(group->Index());
      forms::TDataForm* page = DataFormSet[size_t(fWActiveTab)];
      if (auto* form = dynamic_cast<forms::TDataListForm*>(page)) {
        form->SetActiveData(element);
        // A child node: the element's own list shows that child.
        if (child >= 0) form->SetLDataIndex(child);
        // Another element may bring parts of its own (another law's form).
        FitInspectorToPage(*this, form);
      } else if (page) {
        // A page without an element list shows the part of the node and,
        // for a child node, that child (the object page: a curve).
        page->SelectDataByIndices(element, child);
      }
      break;
    }
  }
}

model::TBasicElement* TWizardForm::ElementOfNode(ui::TTreeNode* Node) const {
  if (!Node || Node->Level() != 2) return nullptr;
  const int group = Node->Parent()->Index();
  numerics::TOOList* list = group < TabCount() ? ElementLists[size_t(group)] : nullptr;
  if (!list || Node->Index() >= list->Count()) return nullptr;
  return dynamic_cast<model::TBasicElement*>(list->Get(Node->Index()));
}

void TWizardForm::ObjectViewEdited(ui::TTreeNode* Node, std::string& S) {
  if (!Node || !Node->Parent()) return;
  const std::string text = AnsiLowerCase(Trim(S));
  ui::TTreeNode* parent = Node->Parent();
  for (int i = 0; i < parent->Count(); ++i) {
    ui::TTreeNode* other = parent->Item(i);
    if (other == Node || AnsiLowerCase(Trim(other->Text())) != text) continue;
    base::ShowErrorByCode(206, S, 1);
    S = Node->Text();
    return;
  }
  // The page's name check renames its current element or refuses the name.
  model::TBasicElement* e = ElementOfNode(Node);
  forms::TDataListForm* page = ActiveListForm();
  if (e && page && page->cData() == e) {
    page->edName->SetText(S);
    page->edNameExit(page->edName);
    S = e->Name();
    return;
  }
  RenameElement(Node, S);
}

void TWizardForm::RenameElement(ui::TTreeNode* Node, std::string& S) {
  model::TBasicElement* e = ElementOfNode(Node);
  if (!e) {
    // Only elements carry names of their own.
    S = Node->Text();
    return;
  }
  if (S.find('"') != std::string::npos) {
    base::ShowErrorByCode(221, "\"", 1);
    S = e->Name();
    return;
  }
  if (Trim(S).empty()) {
    base::ShowErrorByCode(208, S, 1);
    S = e->Name();
    return;
  }
  if (e->Name() == S) return;
  const std::string old = e->Name();
  e->SetName(S);
  if (fWizardProject) fWizardProject->ElementRenamed(e, old);
  FormDataModified(e);
}

void TWizardForm::ShowActiveElement(model::TBasicElement* Element) {
  if (!Element) return;
  for (int g = 0; g < TabCount(); ++g) {
    numerics::TOOList* list = ElementLists[size_t(g)];
    const int i = list ? list->IndexOf(Element) : -1;
    ui::TTreeNode* group = GroupNode(g);
    if (i < 0 || !group || i >= group->Count()) continue;
    ObjectView->SetSelected(group->Item(i));
    return;
  }
}

bool TWizardForm::FormCloseQuery() {
  if (!Models || Models->QuitProcess) return true;
  return Models->EditorCloseQuery(fWizardProject, CloseKey);
}

void TWizardForm::FormClose(ui::TCloseAction& Action) {
  Action = ui::caHide;
  QuitProcess = true;
  if (!Models || Models->QuitProcess) return;
  DeletePages();
  model::TZQCustomObject* m = fWizardProject;
  SetWizardProject(nullptr);
  Models->CloseProject(m, false, true);
}

void TWizardForm::FreeLeftPages() {
  std::vector<forms::TDataForm*> pages;
  pages.swap(fLeftPages);
  for (forms::TDataForm* page : pages) delete page;
}

void TWizardForm::DeletePages() {
  for (forms::TDataForm*& f : DataFormSet) {
    if (!f) continue;
    f->SetDestroying(true);
    delete f;
    f = nullptr;
  }
  FreeLeftPages();
}

}  // namespace zq::shell
