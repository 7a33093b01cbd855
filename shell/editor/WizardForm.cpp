#include "shell/editor/WizardForm.h"

#include "base/LocalisedStrings.h"
#include "model/object/ZQMBSObject.h"
#include "shell/editor/IdentifierDock.h"

namespace zq::shell {

TInputViewStandIn::TInputViewStandIn(ui::TComponent* Owner) : ui::TPanel(Owner) {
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
  // The explorer's tree and the inspector's data panel, fixed in their docks.
  ObjectView = new ui::TTreeView(this);
  ObjectView->SetName("ObjectView");
  ObjectView->SetParent(DockPanelL);
  ObjectView->SetAlign(ui::alClient);
  PanelForData = new ui::TPanel(this);
  PanelForData->SetName("PanelForData");
  PanelForData->SetParent(DockPanelR);
  PanelForData->SetCaption("");
  PanelForData->SetAlign(ui::alClient);
  AllAnimationWindow = new TInputViewStandIn(this);
  AllAnimationWindow->SetName("DrawPaintBox");
  AllAnimationWindow->SetParent(this);
  AllAnimationWindow->SetAlign(ui::alClient);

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
  OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = FormCloseQuery(); };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  Created = true;
}

TWizardForm::~TWizardForm() {
  MarkDestroying();
  if (fWizardProject) {
    fWizardProject->OnModified = nullptr;
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject)) mbs->OnShowActiveElement = nullptr;
  }
}

model::TZQMBSObject* TWizardForm::ActiveModel() const {
  return Models ? Models->ActiveMBSProject() : dynamic_cast<model::TZQMBSObject*>(fWizardProject);
}

void TWizardForm::FormDataModified(model::TBasicElement*) {
  if (fWizardProject) fWizardProject->SetModified(true);
}

void TWizardForm::SetWizardProject(model::TZQCustomObject* Value) {
  if (fWizardProject && fWizardProject != Value) fWizardProject->OnModified = nullptr;
  fWizardProject = Value;
  ShowModelIdentifiers(*this, Value);
  if (!Value) return;
  Value->OnModified = [this](bool Modified) { ObjectDataModified(Modified); };
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Value)) {
    mbs->OnShowActiveElement = [this](TObject* Sender) {
      ShowActiveElement(dynamic_cast<model::TBasicElement*>(Sender));
    };
    AllAnimationWindow->SetColor(ui::TColor(mbs->FBackGroundColor));
  }
  AllAnimationWindow->Call("SetModel");
}

void TWizardForm::ObjectDataModified(bool Value) {
  AllAnimationWindow->Call(Value ? "Modified" : "Saved");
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
  return group ? group->AddChild(Name) : nullptr;
}

void TWizardForm::ReplaceAllData() {
  ObjectView->BeginUpdate();
  for (int g = 0; g < TabCount(); ++g) {
    ui::TTreeNode* group = GroupNode(g);
    if (!group) continue;
    group->DeleteChildren();
    numerics::TOOList* list = ElementLists[size_t(g)];
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      auto* e = dynamic_cast<model::TBasicElement*>(list->Get(i));
      group->AddChild(e ? e->Name() : std::string());
    }
    // Groups that hold elements show them.
    if (list->Count() > 0) group->SetExpanded(true);
  }
  ObjectView->EndUpdate();
  AllAnimationWindow->Call("Repaint");
}

void TWizardForm::SetWActiveTab(int Value) {
  if (!Created) return;
  if (Value < 0 || Value >= TabCount()) Value = 0;
  if (Value == fWActiveTab) return;
  const int old = fWActiveTab;
  if (old >= 0 && old < TabCount() && DataFormSet[size_t(old)] && DataFormSet[size_t(old)]->CanClose) {
    DataFormSet[size_t(old)]->SetDestroying(true);
    delete DataFormSet[size_t(old)];
    DataFormSet[size_t(old)] = nullptr;
  }
  fWActiveTab = FormReferenceList[size_t(Value)] ? Value : 0;
  forms::TDataForm* form = DataFormSet[size_t(fWActiveTab)];
  if (!form && FormReferenceList[size_t(fWActiveTab)]) {
    form = FormReferenceList[size_t(fWActiveTab)](this);
    DataFormSet[size_t(fWActiveTab)] = form;
  }
  if (!form) return;  // a kind without its editor form: the page stays empty
  form->NewDataInit = true;
  form->PanelData->SetParent(PanelForData);
  if (auto* list = dynamic_cast<forms::TDataListForm*>(form)) {
    list->HaveExplorerNodes = true;
    list->IdentData = fWActiveTab;
    list->ReplaceData(ElementLists[size_t(fWActiveTab)]);
  } else {
    form->ReplaceCurrentData(nullptr);
  }
  form->NewDataInit = false;
}

void TWizardForm::ObjectViewChange(ui::TTreeNode* Node) {
  if (!Node) return;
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
      if (numerics::TOOList* list = ElementLists[size_t(group->Index())]) list->Tag = element;
      SetWActiveTab(group->Index());
      if (auto* form = dynamic_cast<forms::TDataListForm*>(DataFormSet[size_t(fWActiveTab)]))
        form->SetActiveData(element);
      break;
    }
  }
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
  for (forms::TDataForm*& f : DataFormSet) {
    if (!f) continue;
    f->SetDestroying(true);
    delete f;
    f = nullptr;
  }
  model::TZQCustomObject* m = fWizardProject;
  SetWizardProject(nullptr);
  Models->CloseProject(m, false, true);
}

}  // namespace zq::shell
