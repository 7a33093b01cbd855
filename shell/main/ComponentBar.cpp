// The component bar of the main window: a tab per component list of the
// current model kind, a picture button per component, and the adding of a
// component at once or by dragging it into the editor's 3D view.

#include <algorithm>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ParameterLists.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Format.h"
#include "shell/editor/ToolWindows.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/files/InpOptionsForm.h"
#include "shell/main/MainForm.h"
#include "views/SaveAnimationWindow.h"

namespace zq::shell {

namespace {

// Null both without an active project and when its wizard form is of another class, so callers
// must test the result.
TZQWizardForm* ActiveEditor(const TMainForm& Main) {
  return Main.ActiveProject() ? dynamic_cast<TZQWizardForm*>(Main.ActiveProject()->GetWizardForm()) : nullptr;
}

// The first character of a UTF-8 text (empty for an empty text).
std::string FirstLetter(const std::string& Text) {
  // Bytes after the first are taken while they look like 10xxxxxx. For "Вал" (D0 92 D0 ...) n goes
  // from 1 to 2 because 92 is such a byte, then the next D0 stops the loop and "В" is returned.
  size_t n = Text.empty() ? 0 : 1;
  while (n < Text.size() && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) ++n;
  return Text.substr(0, n);
}

}  // namespace

// The toolbars, the Tools menu and the two tool buttons must exist before this runs.
// SetComponentAddMode comes near the end because it uses PanelForDragCancel and
// miVisualComponentAdd, both made here. The tabs start hidden and disabled until SetVCControl
// finds a library with lists.
void TMainForm::BuildComponentBar() {
  ZQComponents = new ui::TTabControl(this);
  ZQComponents->SetName("ZQComponents");
  ZQComponents->Tag = 0;
  ZQComponents->SetWidth(400);
  ZQComponents->SetHeight(64);
  ZQComponents->OnChange = [this](TObject*) { ShowComponentButtons(ZQComponents->TabIndex()); };
  ToolBarComponents->AddControl(ZQComponents);
  PanelForButtons = new ui::TPanel(this);
  PanelForButtons->SetName("PanelForButtons");
  PanelForButtons->SetBevelOuter(ui::bvNone);
  PanelForButtons->SetParent(ZQComponents);
  PanelForButtons->SetBounds(0, 0, 400, 36);
  btnFirst = new ui::TSpeedButton(this);
  btnFirst->SetName("btnFirst");
  btnFirst->SetParent(PanelForButtons);
  btnFirst->SetBounds(1, 1, 34, 34);
  // Stays hidden: it serves as the template from which ShowComponentButtons takes the place and
  // size of the real buttons.
  btnFirst->SetVisible(false);
  PanelForDragCancel = new ui::TPanel(this);
  PanelForDragCancel->SetName("PanelForDragCancel");
  PanelForDragCancel->SetBevelOuter(ui::bvNone);
  PanelForDragCancel->SetWidth(36);
  ToolBarComponents->AddControl(PanelForDragCancel);
  // The bar is as high as its tabs with the row of buttons under them.
  ZQComponents->SetHeight(64);
  PanelForDragCancel->SetHeight(36);
  ToolBarComponents->SetHeight(ZQComponents->Height() + 2);
  ControlBarMain->AdjustHeight();
  btnCancelDrag = new ui::TSpeedButton(this);
  btnCancelDrag->SetName("btnCancelDrag");
  btnCancelDrag->SetParent(PanelForDragCancel);
  btnCancelDrag->SetBounds(1, 1, 34, 34);
  // The pointer: back to selecting, no element being added.
  btnCancelDrag->SetIconName("edit-select", 22);
  btnCancelDrag->SetHint("Сбросить операцию добавления элемента");
  btnCancelDrag->ShowHint = true;
  // A group of its own lets the button stay pressed, and AllowAllUp lets it be released again: it
  // is down while nothing is being added and up during a drag.
  btnCancelDrag->GroupIndex = 1;
  btnCancelDrag->AllowAllUp = true;
  btnCancelDrag->OnClick = [this](TObject* Sender) { btnCancelDragClick(Sender); };
  puComponents = new ui::TPopupMenu(this);
  puComponents->SetName("puComponents");
  miVisualComponentAdd =
      ui::AddMenuItem(puComponents->Items(), "miVisualComponentAdd", "Визуальное добавление", "",
                      [this](TObject*) { miVisualComponentAddClick(); });
  ZQComponents->SetPopupMenu(puComponents);
  miCompList = ui::AddMenuItem(miTools, "miCompList", "Список компонент", "", [this](TObject*) { btnCompListClick(); });
  miCompWizard =
      ui::AddMenuItem(miTools, "miCompWizard", "Мастер компонент", "", [this](TObject*) { miCompWizardClick(); });
  miButtonGO = ui::AddMenuItem(miTools, "miButtonGO", "ГО для кнопки...", "", [this](TObject*) { miButtonGOClick(); });
  miButtonGO->SetEnabled(false);
  tbtnCompList->OnClick = [this](TObject*) { btnCompListClick(); };
  tbtnCompWizard->OnClick = [this](TObject*) { miCompWizardClick(); };
  SetComponentAddMode(1);
  ZQComponents->SetEnabled(false);
  ZQComponents->SetVisible(false);
  ComponentLibraryHooks.ReadLibraries = [this](int Kind) { ReadLibraries(Kind); };
  ComponentLibraryHooks.CurrentKind = [this] { return int(fzqotCurrent); };
  // Calls SetVCControl directly, because SetzqotCurrent would return at once for an unchanged kind
  // and leave the old buttons in place.
  ComponentLibraryHooks.RebuildComponentBar = [this] { SetVCControl(fzqotCurrent); };
}

// Replaces the whole library of one kind. The empty library is put in place first, so a kind
// without a file list ends up empty rather than null. The old components are destroyed here, so
// pointers to them must not be used afterwards, and the bar has to be rebuilt with SetVCControl to
// show the new ones. A kind out of range, such as 255, is ignored.
void TMainForm::ReadLibraries(int Kind) {
  if (Kind < 0 || Kind >= int(Components.size())) return;
  Components[size_t(Kind)] = std::make_unique<TComponents>(nullptr);
  const TStringList* files = model::ComponentLibraryLists[size_t(Kind)];
  if (!files) return;
  for (int i = 0; i < files->Count(); ++i) {
    auto* lib = new TComponents(nullptr);
    lib->ReadFromFile((*files)[i]);
    // Done before the lists are joined, so a list with no model file found gives no tab. Append
    // then takes over lib, which is why no delete follows.
    lib->RemoveIncomplete();
    Components[size_t(Kind)]->Append(lib);
  }
}

void TMainForm::SetzqotCurrent(uint8_t Kind) {
  // Setting the same kind again keeps the tab the user has chosen; SetVCControl would go back to
  // the first one.
  if (Kind == fzqotCurrent) return;
  fzqotCurrent = Kind;
  SetVCControl(Kind);
}

// Hides the tabs first and shows them again only when the kind has at least one list; otherwise
// the component list window is emptied too. Kind should equal fzqotCurrent, because
// ShowComponentButtons picks its library by fzqotCurrent and not by this argument.
void TMainForm::SetVCControl(int Kind) {
  ZQComponents->SetEnabled(false);
  ZQComponents->SetVisible(false);
  TComponents* lib = Kind >= 0 && Kind < int(Components.size()) ? Components[size_t(Kind)].get() : nullptr;
  if (!lib || lib->Lists.Count() == 0) {
    if (CompListForm) CompListForm->SetComponents(nullptr);
    return;
  }
  ZQComponents->Tabs().Clear();
  for (TZQComponentList* l : lib->Lists) ZQComponents->Tabs().Add(l->Name());
  ZQComponents->SetTabIndex(0);
  // Called outright, so the buttons are filled without relying on SetTabIndex to raise OnChange.
  ShowComponentButtons(0);
  ZQComponents->SetEnabled(true);
  ZQComponents->SetVisible(true);
  if (CompListForm) CompListForm->SetComponents(lib);
}

// Fits the pool of buttons to one tab. With 5 buttons made and 7 components, buttons 5 and 6 are
// added; a later tab with 3 components reuses 0 to 2 and hides 3 to 6. An index outside the lists
// changes nothing.
void TMainForm::ShowComponentButtons(int TabIndex) {
  TComponents* lib = fzqotCurrent < Components.size() ? Components[fzqotCurrent].get() : nullptr;
  if (!lib || TabIndex < 0 || TabIndex >= lib->Lists.Count()) return;
  const auto& list = lib->Lists[TabIndex]->ComponentList;
  const int n = list.Count();
  // Buttons are made once: a tab with more components than ever shown
  // makes only the missing ones, the others are reused.
  for (int i = int(cButtons.size()); i < n; ++i) {
    auto* b = new ui::TSpeedButton(this);
    b->SetName("btnComponent" + std::to_string(i));
    b->SetFlat(true);
    b->SetVisible(false);
    b->SetParent(PanelForButtons);
    // With the template at left 1 and width 34, the buttons start at 1, 36, 71 and so on, one
    // pixel apart.
    b->SetBounds(i * (btnFirst->Width() + 1) + btnFirst->Left(), btnFirst->Top(), btnFirst->Width(),
                 btnFirst->Height());
    b->ShowHint = true;
    // The tag is the component's index in the current tab. The button holds no component pointer,
    // so it can outlive a reload of the libraries.
    b->Tag = i;
    b->OnClick = [this, b](TObject*) { btnFirstClick(b); };
    cButtons.push_back(b);
  }
  for (int i = n; i < int(cButtons.size()); ++i) cButtons[size_t(i)]->SetVisible(false);
  ZQComponents->Tag = n;
  for (int i = 0; i < n; ++i) {
    TZQComponent* c = list[i];
    // ButtonGlyph must not be null even for a component without a picture; such a component holds
    // an empty bitmap, which the caption below tests for.
    cButtons[size_t(i)]->SetGlyph(*c->ButtonGlyph);
    // A component without a picture shows the first letter of its title.
    cButtons[size_t(i)]->SetCaption(c->ButtonGlyph->Empty() ? FirstLetter(c->ButtonHint.empty() ? c->Name() : c->ButtonHint)
                                                            : std::string());
    cButtons[size_t(i)]->SetHint(c->ButtonHint);
  }
  for (int i = 0; i < n; ++i) cButtons[size_t(i)]->SetVisible(true);
}

// Finds the component again from the current kind, tab and tag at the time of the click. The range
// checks are needed because the buttons live longer than the lists they were filled from.
void TMainForm::btnFirstClick(ui::TSpeedButton* Button) {
  TComponents* lib = fzqotCurrent < Components.size() ? Components[fzqotCurrent].get() : nullptr;
  const int t = ZQComponents->TabIndex();
  if (!lib || !Button || t < 0 || t >= lib->Lists.Count()) return;
  const auto& list = lib->Lists[t]->ComponentList;
  if (Button->Tag < 0 || Button->Tag >= list.Count()) return;
  TZQComponent* c = list[Button->Tag];
  AddComponent(c->FileName(), Button->Hint(), t, Button->Tag, c->AutoPositioning);
}

void TMainForm::ComponentFromList(TZQComponent* Component, const std::string& Text, int ListIndex, int Index) {
  if (Component) AddComponent(Component->FileName(), Text, ListIndex, Index, Component->AutoPositioning);
}

// In mode 0 the file goes straight to the editor. In the other mode the file is read into a
// temporary model, ZQDragObject, which supplies DragElement; the active model must accept that
// element before either a direct append or a drag begins.
void TMainForm::AddComponent(const std::string& FileName, const std::string& Hint, int, int, bool AutoPos) {
  TZQWizardForm* editor = ActiveEditor(*this);
  if (fComponentAddMode == 0) {
    if (editor) editor->DirectComponentAppend(true, FileName, Hint, true);
    return;
  }
  // Drops the element and the information window of an earlier drag, so a second click starts
  // afresh.
  DragCancel();
  model::TZQCustomObject* active = ActiveProject();
  if (active) {
    base::TReadWriteElement* made = active->ElementClass()->Create(nullptr);
    // The temporary model has the same class as the active one. When the created object is not a
    // TZQCustomObject the cast gives null and nothing owns it, hence the delete.
    ZQDragObject.reset(dynamic_cast<model::TZQCustomObject*>(made));
    if (!ZQDragObject) delete made;
  }
  if (ZQDragObject) {
    ZQDragObject->DataFile.clear();
    ZQDragObject->ReadFromFile(FileName);
    // The model must have been read by now; GetDragType precedes GetDragElement, which supplies
    // the element to drag.
    ZQDragObject->GetDragType(FileName);
    DragElement.reset(ZQDragObject->GetDragElement());
  }
  // Reached also without an active project, since no temporary model was made then. DragCancel
  // puts the pointer button back down.
  if (!DragElement || !DragElement->Element()) {
    base::ShowProgramMessage(TextWithName(30018, FileName), base::mtError, {base::mbOK}, 0, false);
    DragCancel();
    return;
  }
  // An element that does not suit the active model is dropped without a message.
  if (!active || !active->CanDragElement(DragElement->Element())) {
    DragElement.reset();
    ZQDragObject.reset();
    return;
  }
  ComponentHint = Hint;
  DragElement->SetAutoPos(AutoPos);
  model::TBasicDragElement* e = DragElement->Element();
  // Elements of type etGO or etSubsystem and whole models are appended without a drag. A model
  // whose Comments read "gear_component", in any letter case, is dragged instead, unless its type
  // is one of those two.
  const bool atOnce = e->BasicElementType == numerics::etGO || e->BasicElementType == numerics::etSubsystem ||
                      (dynamic_cast<model::TZQCustomObject*>(e) && AnsiLowerCase(e->Comments) != "gear_component");
  if (atOnce) {
    // The editor gets the file name, not ZQDragObject, so the temporary model can be freed right
    // after.
    if (editor) editor->DirectComponentAppend(true, FileName, Hint, true);
    DragCancel();
    return;
  }
  StartComponentDrag();
  // Tested again because the editor has handled deDrag in between; if the element is gone, its
  // model is released as well.
  if (DragElement) {
    ComponentDragInfoForm = new TComponentDragInfoForm(this);
    ComponentDragInfoForm->SetCaption(base::LocalisedStrings(1598));
    ComponentDragInfoForm->Show();
    ComponentDragInfoForm->onDragCancel = [this](TObject* Sender) { btnCancelDragClick(Sender); };
    TComponentDragInfoForm* info = ComponentDragInfoForm;
    // The callback keeps a bare pointer to the window, so DragElement must not send text after the
    // window is gone. DragCancel keeps to this by releasing the element before it closes the
    // window.
    DragElement->SetonSendInfo([info](const std::string& S) { info->AddLine(S); });
    for (int i = 0; i < DragElement->OperationHints.Count(); ++i) info->AddLine(DragElement->OperationHints[i]);
    ComponentDragInfoForm->SetFormStyle(ui::fsStayOnTop);
  } else {
    ZQDragObject.reset();
  }
}

void TMainForm::btnCompListClick() {
  if (CompListForm) return;
  CompListForm = new TCompListForm(this);
  // Clearing the pointer when the window is freed lets the next click open a new one; while it is
  // set, a click does nothing.
  CompListForm->OnFreed = [this] { CompListForm = nullptr; };
  if (fzqotCurrent < Components.size()) CompListForm->SetComponents(Components[fzqotCurrent].get());
  TCompListForm* form = CompListForm;
  form->TreeView->OnDblClick = [this, form](TObject*) {
    ui::TTreeNode* n = form->TreeView->Selected();
    // Relies on a component's node lying under its list's node: the parent's index is the list and
    // the node's own index the component.
    if (TZQComponent* c = form->SelectedComponent())
      ComponentFromList(c, n->Text(), n->Parent()->Index(), n->Index());
  };
  CompListForm->Show();
}

void TMainForm::miCompWizardClick() {
  if (ComponentWizard) {
    ComponentWizard->BringToFront();
    return;
  }
  ComponentWizard = new TComponentWizard(this);
  ComponentWizard->OnFreed = [this] { ComponentWizard = nullptr; };
  ComponentWizard->Show();
}

void TMainForm::miButtonGOClick() {
  model::TZQCustomObject* model = ActiveProject();
  if (!model) return;
  std::unique_ptr<views::TButtonAnumationWindow> w(new views::TButtonAnumationWindow(this));
  w->SetZQSimpleObject(model);
  w->SetOwnerForm(w.get());
  // The editor's view as it stands, on white.
  TZQWizardForm* editor = ActiveEditor(*this);
  if (views::TInpAnimationWindow* view = editor ? editor->AllAnimationWindow->View : nullptr) {
    // The parameters are a local copy, so the white background, the missing grid and the hidden
    // axes affect only the new window and not the editor's view.
    views::TAWinStoreParams p;
    view->StoreParameters(p);
    p.BackgroundColor = 0xFFFFFF;
    p.CurrentGrid = nullptr;
    p.AxesVisible = false;
    w->RestoreParameters(p);
    w->GridMaterial = view->GridMaterial;
    w->AxeMaterial = view->AxeMaterial;
    w->SetDrawObjectType(view->DrawObjectType());
  }
  w->ShowModal();
}

void TMainForm::HideComponentToolsForCad() {
  for (ui::TMenuItem* i : {miButtonGO, miCompWizard, miCompList}) i->SetVisible(false);
  for (ui::TSpeedButton* b : {tbtnCompList, tbtnCompWizard}) b->SetVisible(false);
  ToolBarTools->Arrange();
}

void TMainForm::StartComponentDrag() {
  if (TZQWizardForm* editor = ActiveEditor(*this)) editor->SetDragEvent(deDrag);
  btnCancelDrag->SetDown(false);
}

void TMainForm::DragCancel() {
  // The element comes from ZQDragObject, so it is released before the model.
  DragElement.reset();
  ZQDragObject.reset();
  if (ComponentDragInfoForm) {
    TComponentDragInfoForm* info = ComponentDragInfoForm;
    // The pointer and the callback are cleared before Close, so closing the window cannot lead
    // back into btnCancelDragClick.
    ComponentDragInfoForm = nullptr;
    info->onDragCancel = nullptr;
    info->Close();
  }
  btnCancelDrag->SetDown(true);
}

// Ends a drag at the user's wish, from the pointer button or from the information window. The
// editor is told first; the window pointer is tested only after that, so a window already cleared
// by DragCancel is skipped. When the window itself is the sender it is merely forgotten, not
// closed a second time.
void TMainForm::btnCancelDragClick(TObject* Sender) {
  if (TZQWizardForm* editor = ActiveEditor(*this)) editor->SetDragEvent(deDragCancel);
  if (ComponentDragInfoForm) {
    ComponentDragInfoForm->onDragCancel = nullptr;
    if (Sender != ComponentDragInfoForm) {
      TComponentDragInfoForm* info = ComponentDragInfoForm;
      ComponentDragInfoForm = nullptr;
      info->Close();
    } else {
      ComponentDragInfoForm = nullptr;
    }
  }
}

// 0 appends a component at once, any other value drags it. The pointer button has a use only for
// dragging, so its panel is shown and hidden with the mode.
void TMainForm::SetComponentAddMode(int Value) {
  fComponentAddMode = Value;
  PanelForDragCancel->SetVisible(Value != 0);
  miVisualComponentAdd->SetChecked(Value != 0);
}

void TMainForm::miVisualComponentAddClick() {
  miVisualComponentAdd->SetChecked(!miVisualComponentAdd->Checked());
  SetComponentAddMode(miVisualComponentAdd->Checked() ? 1 : 0);
}

void TMainForm::AddSubsPath(const std::string& Path) {
  auto& libs = model::SubsystemLibraryPaths;
  // Paths that differ only in letter case count as the same. An open options window is told of the
  // path even when it was already listed.
  if (std::none_of(libs.begin(), libs.end(), [&](const std::string& p) { return AnsiSameText(p, Path); }))
    libs.push_back(Path);
  if (InpOptionsForm) InpOptionsForm->AddSubsPath(Path);
}

void TMainForm::CorrectDriveline() {
  if (model::TZQMBSObject* mbs = ActiveMBSProject()) mbs->CorrectTVDriveline();
}

// Tag is the index into Names, so the order here must match the tags of the menu items. The texts
// are also file names: tag 0 gives "caterpillar/driveline/Clutch - Brake.dat" below the data
// directory, so rewording one breaks the lookup.
void TMainForm::miTVDrivelineClick(int Tag) {
  static const char* const Names[] = {"Clutch - Brake",
                                      "Planetary steering",
                                      "Controlled differential steering",
                                      "Maybach double differential",
                                      "Double differential steering",
                                      "Double differential steering SU",
                                      "Triple differential steering",
                                      "Double differential steering HSD"};
  if (Tag < 0 || Tag >= int(std::size(Names))) return;
  const std::string file =
      IncludeTrailingPathDelimiter(base::DataDirectory) + "caterpillar/driveline/" + Names[Tag] + ".dat";
  if (!FileExists(file)) {
    base::ShowProgramMessage(TextWithName(40021, file), base::mtError, {base::mbOK}, 0, false);
    return;
  }
  TZQWizardForm* editor = ActiveEditor(*this);
  if (!editor) return;
  // Set for this one append only and cleared right after, so later appends do not correct the
  // driveline. CorrectDriveline does nothing when the active project is not an MBS one.
  editor->onAppendAction = [this](TObject*) { CorrectDriveline(); };
  editor->DirectComponentAppend(true, file, "", true);
  editor->onAppendAction = nullptr;
  editor->RepaintView();
  editor->SetWActiveTab(0);
}

}  // namespace zq::shell
