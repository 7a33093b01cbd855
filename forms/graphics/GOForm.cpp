// The graphic object form: objects, their elements and placement, the
// two-body picture's length and stretch zone, and graphic object files.

#include "forms/graphics/GOForm.h"

#include <vector>

#include "base/FileDialogs.h"
#include "base/Startup.h"
#include "base/ui/IconsUnit.h"
#include "expr/IdentifierNames.h"
#include "forms/graphics/GrEForm.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/FormControls.h"
#include "graphics/GraphicObject.h"
#include "model/elements/SymbolicPosition.h"
#include "model/object/ZQCustomObject.h"
#include "platform/ui/Cursors.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;
using graphics::TGraphicElement;
using graphics::TGraphicObject;

namespace {

// Indices into ilGeneralColorless for the two-body switch: 104 is drawn while the button is up,
// 109 while it is down.
constexpr int ImageBilinkUp = 104;
constexpr int ImageBilinkDown = 109;

// The hourglass while a file is read.
struct THourglass {
  // The old cursor is saved before the hourglass is set, and the destructor puts it back, also
  // when reading ends in an exception.
  THourglass() : Old(ui::Screen().Cursor()) { ui::Screen().SetCursor(ui::crHourGlass); }
  ~THourglass() { ui::Screen().SetCursor(Old); }
  ui::TCursor Old;
};

// Fills in the default only while the folder is empty, so a folder chosen in an earlier dialog is
// kept. Import and export call it before they read the folder.
void StartFolder() {
  if (GraphicObjectFolder().empty()) GraphicObjectFolder() = base::LibraryDirectory + "/graph";
}

}  // namespace

// One string for the whole program: every object form shares it, and the returned reference lets
// import and export store the folder chosen last.
std::string& GraphicObjectFolder() {
  static std::string folder;
  return folder;
}

TGOForm::TGOForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  SetName("GOForm");
  SetCaption("GOForm");
  SetBounds(0, 0, 380, 640);
  HelpContext = 2140;
  tbtnAdd->SetHint("Добавить новый графический объект");
  tbtnCopy->SetHint("Скопировать текущий графический объект");
  tbtnDelete->SetHint("Удалить текущий графический объект");
  tbtnGoForBilink = ToolBar->AddButton("tbtnGoForBilink", "", "Графический образ для биполярного элемента");
  // A group of its own together with AllowAllUp makes a single speed button a switch that stays
  // down and can be released again.
  tbtnGoForBilink->ShowHint = true;
  tbtnGoForBilink->GroupIndex = 2;
  tbtnGoForBilink->AllowAllUp = true;
  tbtnGoForBilink->OnClick = [this](TObject* s) { Guarded([&] { btnGoForBilinkClick(s); }); };
  if (base::IconsDataModule) tbtnGoForBilink->SetImage(base::IconsDataModule->ilGeneralColorless, ImageBilinkUp);
  PanelForToolBar->SetWidth(PanelForToolBar->Width() + 31);

  PageControl1 = Make<ui::TPageControl>(this, PanelForData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  TabSheet1 = PageControl1->AddPage("Описание");
  TabSheet1->SetName("TabSheet1");
  TabSheet2 = PageControl1->AddPage("Положение ГО");
  TabSheet2->SetName("TabSheet2");
  tsGOLength = PageControl1->AddPage("Биполярный ГО");
  tsGOLength->SetName("tsGOLength");
  PanelForGE = Make<ui::TPanel>(this, TabSheet1, "PanelForGE");
  PanelForGE->SetCaption("");
  PanelForGE->SetBevelOuter(ui::bvNone);
  PanelForGE->SetAlign(ui::alClient);

  const char* captions[3] = {"Длина:", "Низ:", "Верх:"};
  const char* hints[3] = {"Длина биполярного элемента", "Координата начала зоны растяжения/сжатия",
                          "Координата конца зоны растяжения/сжатия"};
  // Addresses of the member pointers, in the same order as captions, hints and names, so one loop
  // can build the three rows and fill the members. The rows start at heights 8, 36 and 64.
  base::TZqEdit** edits[3] = {&edGOLength, &edBottom, &edTop};
  const char* names[3] = {"edGOLength", "edBottom", "edTop"};
  for (int i = 0; i < 3; ++i) {
    // Adding 2 skips the "ed" prefix, so "edBottom" gives the label name "lbBottom".
    MakeLabel(this, tsGOLength, std::string("lb") + (names[i] + 2), captions[i], 8, 11 + 28 * i, 60);
    auto* e = Make<base::TZqEdit>(this, tsGOLength, names[i]);
    e->SetBounds(72, 8 + 28 * i, 200, 21);
    e->SetHint(hints[i]);
    e->ShowHint = true;
    WireExprEdit(e, base::etAdvancedConst);
    *edits[i] = e;
  }
  tsGOLength->OnResize = [this](TObject* s) { tsGOLengthResize(s); };

  // FormCreate
  CreateGEForm();
  StdName = "GO";
  DataClass = TGraphicObject::StaticClass();
  PageControl1->SetActivePageIndex(0);
  // Just the data panel of the position form is shown, moved onto the second page. The form object
  // still handles that panel's input and reports changes through onRefresh, which ends in
  // PositionRefreshed.
  PositionForm = new TPositionForm(this);
  PositionForm->PanelData->SetParent(TabSheet2);
  PositionForm->PanelData->SetAlign(ui::alClient);
  PositionForm->Panel1->SetVisible(false);
  PositionForm->onRefresh = [this] { PositionRefreshed(); };
  MoveBilinkButtonFirst();
}

TGOForm::~TGOForm() {
  MarkDestroying();
  fDestroying = true;
  // The members are cleared before the delete, so code that runs while the element form goes down,
  // and the base destructor after it, finds no pointer to a dying form in them.
  if (GrEForm) {
    TGrEForm* form = GrEForm;
    GrEForm = nullptr;
    CurrentForm = nullptr;
    form->SetDestroying(true);
    delete form;
  }
}

// Null when nothing is shown or the shown element is of another class, so callers test the result
// before use.
TGraphicObject* TGOForm::GO() const { return dynamic_cast<TGraphicObject*>(fData); }

void TGOForm::MoveBilinkButtonFirst() {
  // The two-body switch stands before the list buttons.
  int left = 0;
  tbtnGoForBilink->SetLeft(left);
  left += tbtnGoForBilink->Width();
  for (ui::TSpeedButton* b : {tbtnAdd, tbtnCopy, tbtnDelete}) {
    b->SetLeft(left);
    left += b->Width();
  }
}

// Creates the element form and moves its data panel into the first page, so PanelForGE must exist
// before the call. It is also called when an object is shown or an element added after the
// previous element form has gone.
void TGOForm::CreateGEForm() {
  GrEForm = new TGrEForm(this);
  GrEForm->OwnerForm = this;
  GrEForm->PanelData->SetParent(PanelForGE);
  GrEForm->PanelData->SetAlign(ui::alClient);
  CurrentForm = GrEForm;
  ChildForm = GrEForm;
}

// ---------------------------------------------------------------- showing

void TGOForm::SetCurrentData(model::TBasicElement* Value) {
  // The base call stores Value in fData, which GO() reads, so it has to come before the object is
  // fetched.
  TDataListForm::SetCurrentData(Value);
  if (!GrEForm) CreateGEForm();
  TGraphicObject* go = GO();
  // Set before the null test, so that with no object the element form also lets go of the previous
  // one.
  GrEForm->fGrObject = go;
  tbtnGoForBilink->SetEnabled(go != nullptr);
  if (!go) {
    GrEForm->ReplaceData(nullptr);
    return;
  }
  // Marks the filling of the controls as not being user input. The old value is put back instead
  // of false, because ShowAgain calls this method with the flag already set.
  const bool was = NewDataInit;
  NewDataInit = true;
  try {
    // Tag holds the position of the element to show, -1 for none. A list that has elements but no
    // position yet starts with its first one.
    if (go->GEList.Tag == -1 && go->GEList.Count() > 0) go->GEList.Tag = 0;
    PositionForm->SetPosition(go->sPosition.get());
    tsGOLength->SetTabVisible(go->goForBiLink);
    edGOLength->SetText(go->goLength());
    SetCExprHint(edGOLength);
    edTop->SetText(go->StretchTop());
    SetCExprHint(edTop);
    edBottom->SetText(go->StretchBottom());
    SetCExprHint(edBottom);
    tbtnGoForBilink->SetDown(go->goForBiLink);
    if (base::IconsDataModule)
      tbtnGoForBilink->SetImage(base::IconsDataModule->ilGeneralColorless,
                                go->goForBiLink ? ImageBilinkDown : ImageBilinkUp);
    // The element form gets its list first and the two-body state after it, so the state applies
    // to the elements now shown.
    GrEForm->ReplaceData(&go->GEList);
    GrEForm->SetGeForBilink(go->goForBiLink);
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
}

// Needed after the element list of the object has changed: the object itself is the same, so an
// ordinary SetCurrentData would not show the new contents.
void TGOForm::ShowAgain() {
  model::TBasicElement* go = fData;
  if (!go) return;
  const bool was = NewDataInit;
  NewDataInit = true;
  try {
    fData = nullptr;  // the list form shows only another element
    SetCurrentData(go);
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
}

// ---------------------------------------------------------------- list operations

void TGOForm::AddElementStart() {
  if (!GrEForm) CreateGEForm();
  GrEForm->cbGETypeEx->SetVisible(false);
  GrEForm->lbName->SetVisible(false);
}

void TGOForm::btnDeleteClick(TObject* Sender) {
  TDataListForm::btnDeleteClick(Sender);
  // The base deletion frees the element form with the last object; the
  // next object shown gets a new one.
  if (!DataList() || DataList()->Count() == 0) {
    // CurrentForm no longer matching GrEForm tells that the base deletion has freed the element
    // form. The pointer is then dropped without a delete, and SetCurrentData or AddElementStart
    // creates a new form when needed.
    if (CurrentForm != GrEForm) GrEForm = nullptr;
    ChildForm = nullptr;
  }
}

// Goes the way of a user who presses the add button and then picks a kind: the add handler runs
// first, and the change handler is called directly once the index is set. Nothing happens without
// an object or an element form.
void TGOForm::SetElementTypeByIndex(int Index) {
  if (!GrEForm || !GO()) return;
  GrEForm->btnAddClick(GrEForm->tbtnAdd);
  GrEForm->cbGETypeEx->SetItemIndex(Index);
  GrEForm->cbGETypeChange(GrEForm->cbGETypeEx);
}

// ---------------------------------------------------------------- changes

void TGOForm::SetDataModification(bool Value) {
  // The object is refreshed before the base class handles the change, so whatever that call
  // triggers works with the updated object.
  if (TGraphicObject* go = GO()) go->Refresh();
  TDataListForm::SetDataModification(Value);
  // The buttons are laid out again after the base call, which keeps the two-body switch in front
  // of the list buttons.
  MoveBilinkButtonFirst();
}

void TGOForm::PositionRefreshed() {
  SetModifiedControl(TabSheet2);
  SetDataModification(true);
}

void TGOForm::btnGoForBilinkClick(TObject*) {
  const bool down = tbtnGoForBilink->Down();
  // The picture follows the button even when the handler returns below without changing the
  // object.
  if (base::IconsDataModule)
    tbtnGoForBilink->SetImage(base::IconsDataModule->ilGeneralColorless, down ? ImageBilinkDown : ImageBilinkUp);
  TGraphicObject* go = GO();
  // A click that leaves the object's state as it was does not mark the model as modified.
  if (!go || down == go->goForBiLink) return;
  go->goForBiLink = down;
  tsGOLength->SetTabVisible(down);
  SetModifiedControl(tbtnGoForBilink);
  SetDataModification(true);
  if (GrEForm) GrEForm->SetGeForBilink(down);
}

void TGOForm::edConstExprExit(TObject* Sender) {
  TDataListForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  TGraphicObject* go = GO();
  // The check result is read after the base handler has run. A nonzero code, or a text equal to
  // the last accepted one, leaves the object untouched.
  if (!edit || !go || expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  bool stored = false;
  // All three fields are compared with the object, whichever edit was left. If just the length
  // went from "2" to "3", one setter runs and the change is reported once.
  if (edGOLength->Text() != go->goLength()) {
    go->SetgoLength(edGOLength->Text());
    stored = true;
  }
  if (edTop->Text() != go->StretchTop()) {
    go->SetStretchTop(edTop->Text());
    stored = true;
  }
  if (edBottom->Text() != go->StretchBottom()) {
    go->SetStretchBottom(edBottom->Text());
    stored = true;
  }
  // Remembers the accepted text, so leaving the same edit again without typing stops at the test
  // above.
  OldTextData = edit->Text();
  if (stored) SetDataModification(true);
}

// ---------------------------------------------------------------- files

void TGOForm::btnOpenClick(TObject*) {
  TGraphicObject* go = GO();
  if (!go) return;
  StartFolder();
  // The dialog works on a copy of the folder, so cancelling it leaves the shared folder unchanged.
  std::string dir = GraphicObjectFolder(), name;
  if (!base::SelectFileToOpen(dir, name, "*.zqi", "", true, 0)) return;
  GraphicObjectFolder() = dir;
  {
    THourglass hourglass;
    // The object's elements are taken aside while the file is read and go
    // back in front of what it brought, also when it brought nothing.
    std::vector<TGraphicElement*> aside;
    while (go->GEList.Count() > 0) aside.push_back(go->GEList.Extract(go->GEList[0]));
    // While the file is read, the elements are held by nothing but the local vector, so they have
    // to go back on failure too. Inserting at 0, 1 and so on keeps their order: with A and B aside
    // and C read from the file, the list becomes A, B, C.
    try {
      go->ReadFromFile(dir + "/" + name);
    } catch (...) {
      for (size_t i = 0; i < aside.size(); ++i) go->GEList.Insert(int(i), aside[i]);
      throw;
    }
    for (size_t i = 0; i < aside.size(); ++i) go->GEList.Insert(int(i), aside[i]);
    // If reading left new identifiers in the model's list, the model's handler is told before the
    // object is shown again.
    if (model::TZQCustomObject* model = go->ElOwner())
      if (model->IdentifierList && model->IdentifierList->NewIdentifiers.Count() > 0 && model->OnAddNewIdentifiers)
        model->OnAddNewIdentifiers(model);
  }
  // The file's record names the object: its tab and node follow.
  const int index = DataIndex();
  // The tab is renamed only if the index lies within the tabs that exist.
  if (TabsVisible && index >= 0 && index < tcDataList->Tabs().Count()) tcDataList->Tabs().Put(index, go->Name());
  if (HaveExplorerNodes && index >= 0)
    if (IEditorHost* editor = OwnerEditor()) editor->TreeSetNodeName(IdentData, index, go->Name());
  // The element form is detached from the list whose contents have changed; ShowAgain attaches it
  // again through ReplaceData.
  if (GrEForm) GrEForm->SetDataList(nullptr);
  go->GEList.Tag = go->GEList.Count() > 0 ? 0 : -1;
  SetModifiedControl(tbtnAdd);
  SetDataModification(true);
  // Comes last, so the pages show the final element list, position and name. A plain
  // SetCurrentData would not do, as the object is still the same one.
  ShowAgain();
}

void TGOForm::btnSaveClick(TObject*) {
  TGraphicObject* go = GO();
  // An object without elements is not exported, and the dialog does not open for it.
  if (!go || go->GEList.Count() == 0) return;
  StartFolder();
  std::string dir = GraphicObjectFolder(), name = "UserGO";
  if (!base::SelectFileToSave(dir, name, "*.zqi", 0)) return;
  GraphicObjectFolder() = dir;
  // The file stands alone: imported meshes go into its text, since no side
  // file of binary meshes goes with it.
  struct TMeshesInText {
    // The initializer saves the setting before the constructor body changes it. The destructor
    // restores it even if saving throws, so later saves of the model are not affected.
    bool Old = graphics::SaveASCAsText;
    TMeshesInText() { graphics::SaveASCAsText = true; }
    ~TMeshesInText() { graphics::SaveASCAsText = Old; }
  } inText;
  go->SaveToFile(dir + "/" + name);
}

// ---------------------------------------------------------------- layout

void TGOForm::tsGOLengthResize(TObject*) {
  const int right = tsGOLength->ClientWidth() - 1;
  for (base::TZqEdit* e : {edGOLength, edBottom, edTop}) {
    e->SetLeft(edGOLength->Left());
    // Stretches the edits to the right edge but keeps them at least 40 wide. With a client width
    // of 300 and a left edge of 72 the width is 299 - 72 = 227.
    e->SetWidth(std::max(40, right - edGOLength->Left()));
  }
}

}  // namespace zq::forms
