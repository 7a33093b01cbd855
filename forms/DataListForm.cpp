// The element list form: tabs, name and comment, add, copy and delete with
// their undo steps, and the element's nodes in the editor's tree.

#include <QImage>
#include <algorithm>

#include "base/ErrorMessages.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/IconsUnit.h"
#include "expr/Interpreter.h"
#include "forms/DataForm.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::forms {

namespace {

// Returns null for a missing list, an index outside 0 to Count() - 1, or an entry that is not a
// TBasicElement. Callers pass a Tag or index of -1 straight in and rely on that null.
model::TBasicElement* ElementAt(numerics::TOOList* List, int Index) {
  return List && Index >= 0 && Index < List->Count() ? dynamic_cast<model::TBasicElement*>(List->Get(Index)) : nullptr;
}

// Shows a control while the operation runs hidden and shows it again.
struct THiddenWhile {
  // With Hide false the pointer stays null, so neither the constructor nor the destructor touches
  // the control. Because the destructor does the showing, an early return from the enclosing block
  // still brings the control back.
  THiddenWhile(ui::TControl* C, bool Hide) : Control(Hide ? C : nullptr) {
    if (Control) Control->SetVisible(false);
  }
  ~THiddenWhile() {
    if (Control) Control->SetVisible(true);
  }
  ui::TControl* Control;
};

}  // namespace

TDataListForm::TDataListForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("DataListForm");
  SetCaption("DataListForm");
  tcDataList = new ui::TTabControl(this);
  tcDataList->SetName("tcDataList");
  tcDataList->SetParent(PanelData);
  tcDataList->SetAlign(ui::alClient);
  tcDataList->OnChange = [this](TObject* s) { Guarded([&] { tcDataListChange(s); }); };
  tcDataList->OnChanging = [this](TObject* s, bool& allow) { Guarded([&] { tcDataListChanging(s, allow); }); };
  tcDataList->OnResize = [this](TObject* s) { tcDataListResize(s); };

  PanelHeader = new ui::TPanel(this);
  PanelHeader->SetName("PanelHeader");
  PanelHeader->SetParent(tcDataList);
  PanelHeader->SetCaption("");
  PanelHeader->SetBevelOuter(ui::bvNone);
  PanelHeader->SetAlign(ui::alTop);
  // 82 is the sum of the two stacked panels below, 34 for the name row and 48 for the comment box.
  // Change the three heights together.
  PanelHeader->SetHeight(82);

  PanelForName = new ui::TPanel(this);
  PanelForName->SetName("PanelForName");
  PanelForName->SetParent(PanelHeader);
  PanelForName->SetCaption("");
  PanelForName->SetBevelOuter(ui::bvNone);
  PanelForName->SetAlign(ui::alTop);
  PanelForName->SetHeight(34);
  // With the tool bar panel at 300 and the edit at 40, the width becomes 300 - 40 - 6 = 254. The
  // floor of 20 keeps the edit from collapsing or going negative when the form is very narrow.
  PanelForName->OnResize = [this](TObject* s) {
    // The name edit stretches up to the tool bar.
    edName->SetWidth(std::max(20, PanelForToolBar->Left() - edName->Left() - 6));
    PanelForNameResize(s);
  };
  lbName = new ui::TLabel(this);
  lbName->SetName("lbName");
  lbName->SetParent(PanelForName);
  lbName->SetCaption("Имя:");
  lbName->SetBounds(6, 10, 28, 13);
  PanelForToolBar = new ui::TPanel(this);
  PanelForToolBar->SetName("PanelForToolBar");
  PanelForToolBar->SetParent(PanelForName);
  PanelForToolBar->SetCaption("");
  PanelForToolBar->SetBevelOuter(ui::bvNone);
  PanelForToolBar->SetAlign(ui::alRight);
  PanelForToolBar->SetWidth(99);
  edName = new ui::TEdit(this);
  edName->SetName("edName");
  edName->SetParent(PanelForName);
  edName->SetBounds(40, 6, 120, 21);
  edName->SetHint("Имя элемента ");
  edName->ShowHint = true;
  edName->HelpContext = 51;
  edName->OnChange = [this](TObject* s) { edNameChange(s); };
  edName->OnExit = [this](TObject* s) { Guarded([&] { edNameExit(s); }); };
  edName->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { Guarded([&] { edNameKeyDown(s, k, sh); }); };

  ToolBar = new ui::TToolBar(this);
  ToolBar->SetName("ToolBar");
  ToolBar->SetParent(PanelForToolBar);
  ToolBar->SetAlign(ui::alClient);
  tbtnAdd = ToolBar->AddButton("tbtnAdd", "", "Добавить новый элемент");
  tbtnCopy = ToolBar->AddButton("tbtnCopy", "", "Создать копию текущего элемента");
  tbtnDelete = ToolBar->AddButton("tbtnDelete", "", "Удалить текущий элемент");
  // Paired with buttons by position: image 7 belongs to add, 9 to copy and 10 to delete, so both
  // arrays must keep the same order.
  const int images[3] = {7, 9, 10};
  ui::TSpeedButton* buttons[3] = {tbtnAdd, tbtnCopy, tbtnDelete};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->SetBounds(buttons[i]->Left(), 0, 31, 30);
    buttons[i]->ShowHint = true;
    // Without the icon module the buttons still work and simply carry no image.
    if (base::IconsDataModule) buttons[i]->SetImage(base::IconsDataModule->ilGeneralColorless, images[i]);
  }
  tbtnAdd->OnClick = [this](TObject* s) { Guarded([&] { btnAddClick(s); }); };
  tbtnCopy->OnClick = [this](TObject* s) { Guarded([&] { btnCopyClick(s); }); };
  tbtnDelete->OnClick = [this](TObject* s) { Guarded([&] { btnDeleteClick(s); }); };

  PanelForComments = new ui::TPanel(this);
  PanelForComments->SetName("PanelForComments");
  PanelForComments->SetParent(PanelHeader);
  PanelForComments->SetCaption("");
  PanelForComments->SetBevelOuter(ui::bvNone);
  PanelForComments->SetAlign(ui::alTop);
  // Equal to the height of PanelForName, so the comment row starts right beneath the name row.
  PanelForComments->SetTop(34);
  PanelForComments->SetHeight(48);
  PanelForComments->OnResize = [this](TObject* s) { PanelForCommentsResize(s); };
  gbComments = new ui::TGroupBox(this);
  gbComments->SetName("gbComments");
  gbComments->SetParent(PanelForComments);
  gbComments->SetCaption("Комментарий/Текстовый атрибут C");
  gbComments->SetAlign(ui::alClient);
  edComment = new ui::TEdit(this);
  edComment->SetName("edComment");
  edComment->SetParent(gbComments);
  edComment->SetBounds(4, 18, 100, 21);
  edComment->HelpContext = 52;
  edComment->OnExit = [this](TObject* s) { Guarded([&] { edCommentExit(s); }); };
  edComment->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { edCommentKeyDown(s, k, sh); });
  };

  PanelForData = new ui::TPanel(this);
  PanelForData->SetName("PanelForData");
  PanelForData->SetParent(tcDataList);
  PanelForData->SetCaption("");
  PanelForData->SetBevelOuter(ui::bvNone);
  PanelForData->SetAlign(ui::alClient);

  PopupMenuCopy = new ui::TPopupMenu(this);
  miToFile = new ui::TMenuItem(PopupMenuCopy);
  miToFile->SetCaption("В файл");
  miToFile->Tag = 0;
  miToClipboard = new ui::TMenuItem(PopupMenuCopy);
  miToClipboard->SetCaption("В буфер обена");
  miToClipboard->Tag = 1;
  // Both items share one handler, which tells them apart by the Tag set above, where 1 stands for
  // the clipboard.
  for (ui::TMenuItem* item : {miToFile, miToClipboard}) {
    PopupMenuCopy->Items()->Add(item);
    item->OnClick = [this](TObject* s) { Guarded([&] { miToClipboardClick(s); }); };
  }

  // -1 stands for no current element, as IndexOf reports it.
  fActiveData = -1;
  fData = nullptr;
  DrawObjectType = awtNoObject;
  tbtnDelete->SetEnabled(false);
  tbtnCopy->SetEnabled(false);
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    if (CurrentForm) {
      CurrentForm->SetDestroying(true);
      // Focus moves to the name box before the nested form is deleted, so that it does not rest on
      // a control that is about to disappear.
      if (edName->CanFocus() && WizardVisible()) edName->SetFocus();
      delete CurrentForm;
      CurrentForm = nullptr;
    }
    Action = ui::caFree;
    SetDestroying(true);
  };
}

TDataListForm::~TDataListForm() {
  MarkDestroying();
  // edNameExit tests this flag first, so a loss of focus during teardown neither validates nor
  // renames anything.
  fDestroying = true;
}

// ---------------------------------------------------------------- helpers

IEditorHost* TDataListForm::OwnerEditor() const {
  // The wizard form of the data owner is preferred. The form's own wizard is the fallback, and
  // only when it edits that same owner. The result can be null, so callers test it before touching
  // the tree.
  if (!fWizardForm) return nullptr;
  auto* host = fDataOwner ? dynamic_cast<IEditorHost*>(fDataOwner->GetWizardForm()) : nullptr;
  if (!host && fWizardForm->EditedModel() == fDataOwner) host = fWizardForm;
  return host;
}

// Counts list forms only: the outermost list is level 1, and a list inside a plain form inside
// another list is level 2. Deletion and the child nodes both depend on this number.
int TDataListForm::ListLevel() const {
  int level = 1;
  for (TDataForm* f = OwnerForm; f; f = f->OwnerForm)
    if (f->Is<TDataListForm>()) ++level;
  return level;
}

int TDataListForm::DataIndex() const { return FDataList ? FDataList->IndexOf(fData) : -1; }

// Unlike DataIndex, this also stores the position it finds in fActiveData. Without a list it
// returns 0 and leaves the stored index alone.
int TDataListForm::ActiveData() {
  if (!FDataList) return 0;
  fActiveData = FDataList->IndexOf(fData);
  return fActiveData;
}

// Copying adds an element just as adding does, so the NMaxElements limit closes both buttons,
// while deleting depends only on the element's own CanDelete. Call this again whenever the count
// or the current element changes.
void TDataListForm::ApplyButtonRule() {
  const int count = FDataList ? FDataList->Count() : 0;
  if (count < NMaxElements) {
    tbtnAdd->SetEnabled(true);
    tbtnCopy->SetEnabled(fData && fData->CanCopy && tbtnAdd->Enabled());
  } else {
    tbtnAdd->SetEnabled(false);
    tbtnCopy->SetEnabled(false);
  }
  tbtnDelete->SetEnabled(fData && fData->CanDelete);
}

void TDataListForm::FocusName() {
  if (edName->CanFocus()) edName->SetFocus();
}

// ---------------------------------------------------------------- binding

void TDataListForm::SetCurrentData(model::TBasicElement* Value) {
  // Only an outermost form keeps an undo copy, and not for whole model objects. This stands before
  // the test for an unchanged element, so setting the same element again still renews the copy.
  if (!OwnerForm && !dynamic_cast<model::TZQCustomObject*>(Value)) SetUnDoCopy(Value);
  IEditorHost* editor = OwnerEditor();
  if (Value) {
    if (Value == fData) return;
    // Assigned before the calls below because ApplyButtonRule reads fData, as does the child node
    // update when this is the main form.
    fData = Value;
    SetNodeChildren();
    PanelForData->SetVisible(true);
    edName->SetVisible(CanNameVisible);
    lbName->SetVisible(CanNameVisible);
    if (gbComments->Enabled()) gbComments->SetVisible(true);
    edComment->SetText(Value->Comments);
    ApplyButtonRule();
    // A freshly added element has no tab yet. With 3 tabs and 4 elements one tab is appended and
    // index 3 selected. Only one tab is added per call; larger differences are left to MatchTabs.
    if (TabsVisible && tcDataList->Tabs().Count() < (FDataList ? FDataList->Count() : 0)) {
      tcDataList->Tabs().Add(Value->Name());
      tcDataList->SetTabIndex(tcDataList->Tabs().Count() - 1);
    }
    edName->SetText(Value->Name());
    fActiveData = FDataList ? FDataList->IndexOf(Value) : -1;
    // In explorer mode the tree selection is left as it is. Elsewhere the node is addressed by the
    // list's IdentData together with the index just computed.
    if (HaveExplorerNodes && editor && !editor->IsExplorerMode()) editor->TreeSelectNode(IdentData, fActiveData);
  } else {
    fData = nullptr;
    gbComments->SetVisible(false);
    tbtnDelete->SetEnabled(false);
    tbtnCopy->SetEnabled(false);
    if (HaveExplorerNodes && editor) editor->TreeSelectNode(IdentData, -1);
    edName->SetVisible(false);
    lbName->SetVisible(false);
    PanelForData->SetVisible(false);
  }
  // Reached with null as well, so the drawn object is cleared along with the page.
  if (HaveExplorerNodes && fWizardForm) fWizardForm->SetDrawnObject(fData);
}

void TDataListForm::RefreshData() {
  // The flag works once: it must be set before each call that is to reload the page, and it is
  // cleared at the end whether or not anything was reloaded.
  if (NewDataInit) {
    TDataForm::RefreshData();
    if (CurrentForm) {
      // The nested form gets the flag only for the length of this call, and is handed its own
      // current element again so that it reloads it.
      CurrentForm->NewDataInit = true;
      CurrentForm->SetCurrentData(CurrentForm->cData());
      CurrentForm->NewDataInit = false;
    }
  }
  NewDataInit = false;
}

void TDataListForm::SetDataModification(bool Value) {
  TDataForm::SetDataModification(Value);
  // The child nodes are rebuilt first and the selected one is set afterwards, since the selection
  // refers to the rebuilt nodes.
  SetNodeChildren();
  SyncChildNode();
}

// ---------------------------------------------------------------- names

int TDataListForm::NameIndex(const std::string& dName) const {
  // Gives the number behind the standard name, ignoring case and outer spaces. With StdName
  // "Body", " body12 " gives 12, while "Body" and "Wheel3" give -1. "Body-5" gives -5, so a caller
  // that needs a positive number must test for it.
  if (StdName.empty()) return -1;
  const std::string name = LowerCase(Trim(dName));
  const std::string stem = LowerCase(StdName);
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return -1;
  int32_t n = 0;
  return TryStrToInt(name.substr(stem.size()), n) ? n : -1;
}

// True means the name is free, compared without regard to case. The current element is not left
// out, so its own name counts as taken.
bool TDataListForm::VerifiName(const std::string& dName) const {
  if (!FDataList) return true;
  const std::string name = LowerCase(dName);
  for (int i = 0; i < FDataList->Count(); ++i)
    if (model::TBasicElement* e = ElementAt(FDataList, i); e && LowerCase(e->Name()) == name) return false;
  return true;
}

// Expects the new element to be in the list already, as its last entry. The owner is set even when
// there is no standard name; in that case the element keeps the name it has.
void TDataListForm::InitData(model::TBasicElement* lData) {
  if (OwnerForm && OwnerForm->cData() && lData) lData->SetBasicOwner(OwnerForm->cData());
  if (StdName.empty() || !lData) return;
  const int n = FDataList ? FDataList->Count() : 0;
  std::vector<bool> taken(size_t(n) + 2, false);
  // Stops one short of the end to leave out the new element itself, whose present name must not
  // reserve a number. Numbers above n are ignored because the search below never needs them.
  for (int i = 0; i + 1 < n; ++i)
    if (model::TBasicElement* e = ElementAt(FDataList, i)) {
      const int k = NameIndex(e->Name());
      if (k > 0 && k <= n) taken[size_t(k)] = true;
    }
  // Takes the lowest free number. With Body1, Body2, Body4 and the new element, n is 4 and the
  // result is Body3. The n - 1 other elements can occupy at most n - 1 numbers, so if 1 to n - 1
  // are all taken, n itself is free.
  int i = 1;
  while (i < n && taken[size_t(i)]) ++i;
  lData->SetName(StdName + IntToStr(i));
}

// Only the tab caption follows the typing. The element keeps its old name until edNameExit accepts
// the text, which is why a refusal there has to restore the caption too.
void TDataListForm::edNameChange(TObject*) {
  const int i = FDataList ? FDataList->IndexOf(fData) : -1;
  if (TabsVisible && i >= 0 && i < tcDataList->Tabs().Count()) tcDataList->Tabs().Put(i, edName->Text());
}

void TDataListForm::edNameKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  // Enter commits the name through the same checks as leaving the box.
  if (Key == ui::VK_RETURN) edNameExit(Sender);
  if (Key == ui::VK_SPACE) Key = 0;
}

void TDataListForm::edNameExit(TObject*) {
  if (fDestroying) return;
  const std::string text = edName->Text();
  int refusal = 0;
  // The quote test comes before the test for a current element and applies to every name,
  // including those of elements that need not be unique.
  if (text.find('"') != std::string::npos) {
    base::ShowErrorByCode(221, "\"", 1);
    refusal = 221;
  } else if (!fData) {
    return;
  } else if (fData->UniqueName) {
    if (Trim(text).empty()) {
      base::ShowErrorByCode(208, text, 1);
      refusal = 208;
    } else if (FDataList) {
      for (int i = 0; i < FDataList->Count() && !refusal; ++i) {
        model::TBasicElement* e = ElementAt(FDataList, i);
        // Leaving out fData lets a name change in case only, for example from body1 to Body1,
        // without colliding with itself.
        if (e && e != fData && LowerCase(e->Name()) == LowerCase(text)) {
          base::ShowErrorByCode(206, text, 1);
          refusal = 206;
        }
      }
    }
  }
  // The old name goes back into both the edit and the tab, since edNameChange has already copied
  // the refused text to the tab. The focus then returns for another try.
  if (refusal) {
    const std::string old = fData ? fData->Name() : std::string();
    edName->SetText(old);
    const int i = FDataList ? FDataList->IndexOf(fData) : -1;
    if (TabsVisible && i >= 0 && i < tcDataList->Tabs().Count()) tcDataList->Tabs().Put(i, old);
    FocusName();
    return;
  }
  // fData cannot be null here, because a missing element has either returned above or been refused
  // for the quote. An unchanged name stops here, so merely leaving the box does not mark the data
  // as modified.
  if (fData->Name() == text) return;
  // The step records the page's copy of the element with its old name; the
  // copy kept for the next step then holds the new one.
  fData->SetName(text);
  SetDataModification(true);
  if (HaveExplorerNodes)
    if (IEditorHost* editor = OwnerEditor()) editor->TreeSetNodeName(IdentData, fActiveData, text);
}

// ---------------------------------------------------------------- comments and clipboard

void TDataListForm::edCommentExit(TObject*) {
  // Comparing first keeps a mere pass through the box from marking the element as changed.
  if (!fData || fData->Comments == edComment->Text()) return;
  fData->Comments = edComment->Text();
  SetSimpleModified(true);
}

void TDataListForm::edCommentKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  if (Key == ui::VK_RETURN) edCommentExit(Sender);
}

void TDataListForm::miToClipboardClick(TObject* Sender) {
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  if (!item || item->Tag != 1 || !fData) return;
  TStringList lines;
  // The clipboard receives the same text lines that the element's Save writes.
  fData->Save(lines);
  ui::Clipboard().SetAsText(lines.Text());
}

// ---------------------------------------------------------------- adding, copying, deleting

void TDataListForm::RecordListStep(model::TModifyEvent TopKind, model::TBasicElement* Element) {
  if (!fDataOwner) return;
  // A nested list is part of its owner's element, so the step is recorded as a change of that
  // parent. Only an outermost list records the element itself under TopKind.
  if (OwnerForm) {
    // A control already noted is kept, otherwise the active one is used. It is cleared after the
    // step so that the next one does not inherit it.
    if (!ModifiedControl()) SetModifiedControl(DataActiveControl());
    if (fWizardForm) fWizardForm->AddModifyEvent(model::meElement, DataParent(), ModifiedControl());
    SetModifiedControl(nullptr);
  } else if (fWizardForm) {
    fWizardForm->AddModifyEvent(TopKind, Element, nullptr);
  }
  SetDataModifiedWithoutStep();
}

void TDataListForm::btnAddClick(TObject*) {
  if (!DataClass || !FDataList) return;
  model::TBasicElement* element = nullptr;
  {
    // An empty page stays hidden while its first element is bound, and shows
    // whole before the tree selects the element: the inspector takes the
    // page's size at that selection.
    THiddenWhile hidden(tcDataList, !fData);
    // A click on the tool bar need not take the focus from the edit, so a pending name is
    // committed here while the old element is still current.
    if (edName->Focused()) edNameExit(edName);
    model::TZQCustomObject* owner = fWizardForm ? fWizardForm->EditedModel() : nullptr;
    element = dynamic_cast<model::TBasicElement*>(DataClass->Create(owner));
    if (!element) return;
    // Added before it is named, because InitData treats the last entry of the list as the new one.
    FDataList->Add(element);
    AddElementStart();
    if (OnAddElement) OnAddElement(element, true);
    FocusName();
    ui::Application().ProcessMessages();
    InitData(element);
    // Skipped when the element has already become current during the calls above.
    if (fData != element) ReplaceCurrentData(element);
    PanelForData->SetVisible(true);
    edName->SetVisible(CanNameVisible);
    lbName->SetVisible(CanNameVisible);
  }
  if (HaveExplorerNodes)
    if (IEditorHost* editor = OwnerEditor()) editor->TreeAddNode(IdentData, element->Name());
  // The list's Tag remembers the current position, and ReplaceData reads it to choose which
  // element to show.
  FDataList->Tag = FDataList->Count() - 1;
  ApplyButtonRule();
  // Recorded last, once the element has its final name and is bound to the page.
  RecordListStep(model::meAdd, element);
  if (HaveExplorerNodes) {
    if (IEditorHost* editor = OwnerEditor()) editor->TreeRefreshIcons();
  } else {
    SetNodeChildren();
  }
}

void TDataListForm::btnCopyClick(TObject*) {
  if (edName->Focused()) edNameExit(edName);
  if (fData && fData->CanCopy && FDataList) {
    FocusName();
    // ElCopy may yield null, in which case the list and the undo steps stay untouched.
    model::TBasicElement* copy = fData->ElCopy();
    if (copy) {
      FDataList->Add(copy);
      AddElementStart();
      if (OnAddElement) OnAddElement(copy, true);
      // Gives the copy a free number of its own: copying Body1 in a list of Body1 and Body2
      // produces Body3.
      InitData(copy);
      ReplaceCurrentData(copy);
      if (HaveExplorerNodes)
        if (IEditorHost* editor = OwnerEditor()) editor->TreeAddNode(IdentData, copy->Name());
      PanelForData->SetVisible(true);
      edName->SetVisible(CanNameVisible);
      lbName->SetVisible(CanNameVisible);
      FDataList->Tag = FDataList->Count() - 1;
      RecordListStep(model::meAdd, copy);
      ApplyButtonRule();
    }
  }
  if (HaveExplorerNodes)
    if (IEditorHost* editor = OwnerEditor()) editor->TreeRefreshIcons();
  // The nested list now belongs to the copy, so its child nodes are built again.
  if (auto* list = dynamic_cast<TDataListForm*>(CurrentForm)) list->SetNodeChildren();
}

void TDataListForm::btnDeleteClick(TObject* Sender) {
  // A null Sender means a deletion from code: no question is asked and no step is recorded here
  // for an outermost list. When DeleteIntoStep is set, the element joins that step, again without
  // a question.
  ElementDeleting = true;
  model::TBasicElement* element = fData;
  bool confirmed = element && FDataList;
  if (confirmed && Sender && !DeleteIntoStep)
    confirmed = base::ShowProgramMessage(expr::LocalisedText(651, element->Name()), base::mtConfirmation,
                                         {base::mbYes, base::mbNo}, 0, false) == platform::mrYes;
  if (confirmed) {
    tcDataList->SetVisible(false);
    PanelForData->SetVisible(false);
    IEditorHost* editor = OwnerEditor();
    // At level 1 the undo step keeps the deleted element; without a step
    // (a deletion from code, or no editor) nothing would, and it goes like
    // the elements of deeper lists.
    // A form inside another one records a change of its owner's element
    // instead, except for a curve: the model object's page holds the
    // curves' list, and a curve is kept by a step of its own as well, with
    // the contacts that followed it.
    const bool ownStep = !DeleteIntoStep && (!OwnerForm || element->Is<model::TZQCurve>()) && Sender && fWizardForm &&
                         ListLevel() == 1;
    // Decides ownership. A kept element lives on in the undo step and must not be deleted below;
    // any other is deleted once the handlers have run.
    const bool kept = DeleteIntoStep || ownStep;
    if (DeleteIntoStep)
      DeleteIntoStep->AddToList(model::meDelete, element, nullptr);
    else if (kept)
      fWizardForm->AddModifyEvent(model::meDelete, element, nullptr);
    if (OnStartDeleting) OnStartDeleting(element, true);
    // Looked up after OnStartDeleting, since a handler may have altered the list and moved the
    // element.
    int i = FDataList->IndexOf(element);
    if (TabsVisible && i >= 0 && i < tcDataList->Tabs().Count()) tcDataList->Tabs().Delete(i);
    // Released, when no undo step keeps it, after the tree and the events
    // have seen it.
    FDataList->Extract(element);
    if (HaveExplorerNodes && editor) editor->TreeRemoveNode(IdentData, fActiveData);
    // Tested now because the element may already be deleted when the result is used further down.
    const bool connected = element->Is<model::TBody>() || element->Is<model::TBiLinkElement>() ||
                           element->Is<model::TSubsystem>();
    if (OnDeleteElement) OnDeleteElement(element, true);
    // Cleared before the element can be deleted, so that ReplaceCurrentData does not work with a
    // dangling pointer.
    if (fData == element) fData = nullptr;
    if (!kept) delete element;
    element = nullptr;
    if (FDataList->Count() > 0) {
      // The following element takes the place of the deleted one. Deleting index 1 of 3 leaves i
      // at 1, the former third element; deleting index 2 leaves a count of 2 and moves i back to
      // 1.
      if (i >= FDataList->Count()) i = FDataList->Count() - 1;
      if (TabsVisible && i < tcDataList->Tabs().Count()) tcDataList->SetTabIndex(i);
      ReplaceCurrentData(ElementAt(FDataList, i));
      if (HaveExplorerNodes && editor && fData) editor->TreeSelectNode(IdentData, i);
    } else {
      PanelForData->SetVisible(false);
      ReplaceCurrentData(nullptr);
      edName->SetVisible(false);
      lbName->SetVisible(false);
      // With no element left there is nothing for the nested form to edit, so it goes too.
      if (CurrentForm) {
        CurrentForm->SetDestroying(true);
        delete CurrentForm;
        CurrentForm = nullptr;
      }
      fActiveData = -1;
    }
    // Runs after the list has shrunk, so the connections are worked out without the deleted
    // element.
    if (connected)
      if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(WizardProject())) mbs->RecalcConnection();
    // A nested deletion is recorded as a change of the owner's element, unless the curve case
    // above has already made its own step.
    if (OwnerForm && fWizardForm && !ownStep)
      fWizardForm->AddModifyEvent(model::meElement, DataParent(), DataActiveControl());
    SetCancelModify(true);
    // On failure the cancel flag, the deleting flag and the hidden tabs are all put back before
    // the exception goes on; otherwise the page would stay invisible.
    try {
      if (Sender) SetDataModification(true);
    } catch (...) {
      SetCancelModify(false);
      ElementDeleting = false;
      tcDataList->SetVisible(true);
      throw;
    }
    SetCancelModify(false);
    // i has been adjusted by now, so the Tag points at the element shown, or is -1 for an empty
    // list.
    FDataList->Tag = FDataList->Count() > 0 ? i : -1;
  }
  ApplyButtonRule();
  if (fWizardForm) fWizardForm->RefreshCopyButtons();
  ElementDeleting = false;
  tcDataList->SetVisible(true);
  if (fData) PanelForData->SetVisible(true);
}

// ---------------------------------------------------------------- tabs

void TDataListForm::tcDataListChanging(TObject*, bool& AllowChange) {
  if (!fData) return;
  // A false result from GetCurrentData keeps the user on the present tab.
  AllowChange = GetCurrentData(fData);
  FocusName();
}

void TDataListForm::tcDataListChange(TObject*) {
  if (!FDataList) return;
  const int index = tcDataList->TabIndex();
  FDataList->Tag = index;
  // An index of -1, no tab selected, is stored in the Tag but leaves the current element bound.
  if (index >= 0) ReplaceCurrentData(ElementAt(FDataList, index));
  if (tcDataList->CanFocus()) tcDataList->SetFocus();
  SyncChildNode();
}

void TDataListForm::tcDataListResize(TObject*) {
  edComment->SetLeft(4);
  // 12 is the left offset of 4 plus 8 on the right: in a group box 200 wide the edit runs from 4
  // to 192.
  edComment->SetWidth(gbComments->Width() - 12);
}

void TDataListForm::SetActiveData(int N) {
  // A request for the present index or one outside the list is ignored, so callers need not check
  // the range.
  if (N == fActiveData || !FDataList || N >= FDataList->Count() || N < 0) return;
  fActiveData = N;
  model::TBasicElement* element = ElementAt(FDataList, N);
  if (element != fData) FocusName();
  ReplaceCurrentData(element);
  FDataList->Tag = N;
  if (TabsVisible && N < tcDataList->Tabs().Count()) tcDataList->SetTabIndex(N);
}

void TDataListForm::MatchTabs(bool CorrectCaptions) {
  // Surplus tabs go from the end and missing ones are appended. With CorrectCaptions false every
  // caption is rewritten, as suits another list; with true only captions that differ are written.
  ui::TStrings& tabs = tcDataList->Tabs();
  const int n = FDataList ? FDataList->Count() : 0;
  while (tabs.Count() > n) tabs.Delete(tabs.Count() - 1);
  if (!CorrectCaptions) {
    for (int i = 0; i < tabs.Count(); ++i)
      if (model::TBasicElement* e = ElementAt(FDataList, i)) tabs.Put(i, e->Name());
  }
  while (tabs.Count() < n) {
    model::TBasicElement* e = ElementAt(FDataList, tabs.Count());
    // In correcting mode new tabs start blank, and the last loop fills them because their captions
    // differ from the names.
    tabs.Add(CorrectCaptions ? std::string() : (e ? e->Name() : std::string()));
  }
  if (CorrectCaptions)
    for (int i = n - 1; i >= 0; --i)
      if (model::TBasicElement* e = ElementAt(FDataList, i); e && tabs[i] != e->Name()) tabs.Put(i, e->Name());
}

void TDataListForm::ReplaceData(numerics::TOOList* NewDataList) {
  if (NewDataList != FDataList) {
    FDataList = NewDataList;
    if (TabsVisible) MatchTabs(false);
    if (NewDataList && NewDataList->Count() > 0) {
      // A Tag left out of range, such as -1 or 5 in a list of 3, falls back to the first element.
      if (NewDataList->Tag < 0 || NewDataList->Tag >= NewDataList->Count()) NewDataList->Tag = 0;
      // Another list: the element at the same index may be another one.
      fData = nullptr;
      ReplaceCurrentData(ElementAt(NewDataList, NewDataList->Tag));
      PanelForData->SetVisible(true);
      edName->SetVisible(CanNameVisible);
      lbName->SetVisible(CanNameVisible);
    } else {
      ReplaceCurrentData(nullptr);
      PanelForData->SetVisible(false);
    }
  } else {
    // The list object is the same but its contents may have changed, so tabs and position are
    // matched again.
    if (TabsVisible) MatchTabs(true);
    if (FDataList) {
      // An empty list brings the Tag to -1. ElementAt then gives null twice, and the page is bound
      // to nothing.
      if (FDataList->Tag >= FDataList->Count()) FDataList->Tag = FDataList->Count() - 1;
      model::TBasicElement* current = ElementAt(FDataList, FDataList->Tag);
      if (!current) current = ElementAt(FDataList, 0);
      ReplaceCurrentData(current);
    } else {
      ReplaceCurrentData(nullptr);
    }
  }
  // Done last, when the tabs match the list and the Tag has been brought into range.
  if (TabsVisible && FDataList && FDataList->Tag != -1) tcDataList->SetTabIndex(FDataList->Tag);
}

// ---------------------------------------------------------------- child nodes

void TDataListForm::SetNodeChildren() {
  auto* main = dynamic_cast<TDataListForm*>(MainOwnerForm());
  if (!main) return;
  // Only a second-level list shows its tabs as nodes, placed under the main form's current
  // element. For the main list itself, or a deeper one, the link to a local list is dropped.
  if (main != this && ListLevel() < 3 && VisibleChildren) {
    main->SetLocalListForm(this);
    std::vector<std::pair<std::string, int>> children;
    // Captions come from the tabs rather than the elements, so the tabs must be up to date before
    // this runs.
    for (int i = 0; i < tcDataList->Tabs().Count(); ++i) children.emplace_back(tcDataList->Tabs()[i], GetChildType(i));
    if (IEditorHost* editor = OwnerEditor()) editor->TreeSetChildren(main->IdentData, main->DataIndex(), &children);
  } else {
    main->SetLocalListForm(nullptr);
  }
}

void TDataListForm::SyncChildNode() {
  auto* main = dynamic_cast<TDataListForm*>(MainOwnerForm());
  // Uses the same conditions as SetNodeChildren, so a node is selected only where child nodes are
  // built.
  if (!main || main == this || ListLevel() >= 3 || !VisibleChildren) return;
  main->SetLocalListForm(this);
  if (IEditorHost* editor = OwnerEditor()) editor->TreeSelectChild(tcDataList->TabIndex());
}

void TDataListForm::ClearChildNodes() {
  if (!VisibleChildren) return;
  auto* main = dynamic_cast<TDataListForm*>(MainOwnerForm());
  if (!main) return;
  if (IEditorHost* editor = OwnerEditor()) editor->TreeSetChildren(main->IdentData, main->DataIndex(), nullptr);
}

void TDataListForm::SetLDataIndex(int Value) {
  fLDataIndex = Value;
  if (!fLocalListForm || !FDataList) return;
  fLocalListForm->tcDataList->SetTabIndex(Value);
  FDataList->Tag = tcDataList->TabIndex();
  // Switched off while the nested list changes its tab, so that this form does not answer by
  // selecting nodes in the tree. Both the normal path and the exception path switch it on again.
  HaveExplorerNodes = false;
  try {
    fLocalListForm->tcDataListChange(fLocalListForm->tcDataList);
    fLocalListForm->SetLocalListFocus();
  } catch (...) {
    HaveExplorerNodes = true;
    throw;
  }
  HaveExplorerNodes = true;
}

void TDataListForm::ChildDelete(int) {
  // Passing this as Sender makes it count as a user's deletion, with the question and the undo
  // recording that a null Sender would skip.
  if (ChildForm) ChildForm->btnDeleteClick(this);
}

void TDataListForm::ChildCopy(int) {
  if (ChildForm) ChildForm->btnCopyClick(this);
}

void TDataListForm::SetDataIconModified(bool) {
  // The owner is marked as modified even when there is no editor or tree whose icon could show it.
  if (fDataOwner) fDataOwner->SetModified(true);
  auto* main = dynamic_cast<TDataListForm*>(MainOwnerForm());
  IEditorHost* editor = OwnerEditor();
  if (main && editor && main->DataList()) editor->TreeModifyIcon(main->DataList()->IndexOf(main->cData()), -1);
}

}  // namespace zq::forms
