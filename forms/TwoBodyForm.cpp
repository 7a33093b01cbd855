// The two-body element form: the body edits with their drop-down trees, the
// pick menu of the 3D view, the reference bodies of automatic detection, the
// type combo and the graphic-object combo.

#include "forms/TwoBodyForm.h"

#include "forms/ElemListWidth.h"

#include <QComboBox>
#include <QCursor>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/IconsUnit.h"
#include "expr/Interpreter.h"
#include "forms/ElementTypeCombo.h"
#include "forms/TwoBodyControls.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

// Shows Text whether or not it is an entry of the list. An entry is selected; any other text
// becomes the placeholder of the Qt combo box, which Qt shows while no item is current, so the
// index must be -1. Such a text is thus visible without being something the user can choose.
void SetComboShownText(ui::TComboBox* Combo, const std::string& Text) {
  const int i = Combo->Items().IndexOf(Text);
  if (i >= 0) {
    Combo->SetItemIndex(i);
    return;
  }
  Combo->SetItemIndex(-1);
  Combo->Combo()->setPlaceholderText(QString::fromStdString(Text));
}

// Reads back what SetComboShownText displayed. The index is tested first because an old
// placeholder stays set after an entry is selected.
std::string ComboShownText(ui::TComboBox* Combo) {
  if (Combo->ItemIndex() >= 0) return Combo->Items()[Combo->ItemIndex()];
  return Combo->Combo()->placeholderText().toStdString();
}

namespace {

std::string Localised(int Number, const std::string& Argument) { return expr::LocalisedText(Number, Argument); }

}  // namespace

// ---------------------------------------------------------------- creation

TTwoBodyForm::TTwoBodyForm(ui::TComponent* Owner, numerics::TElementType Type)
    : TDataListForm(Owner), eType(Type) {
  SetName("TwoBodyForm");
  // The Top values given to the header panels only set their stacking order, since alignment
  // places them: height + 0, + 100, + 200 and + 300 put bodies, reference bodies, automatic
  // detection and graphic object one below the other.
  PanelForBodies = MakeTopPanel(this, PanelHeader, "PanelForBodies", PanelHeader->Height(), 54);
  lbElementType = MakeControl<ui::TLabel>(this, PanelForBodies, "lbElementType");
  lbElementType->SetCaption("Тип:");
  lbElementType->SetBounds(6, 4, 40, 13);
  PanelForLabel = MakeControl<ui::TPanel>(this, PanelForBodies, "PanelForLabel");
  PanelForLabel->SetCaption("");
  PanelForLabel->SetBevelOuter(ui::bvNone);
  PanelForLabel->SetBounds(0, 4, 300, 16);
  lbBody_1 = MakeControl<ui::TLabel>(this, PanelForLabel, "lbBody_1");
  lbBody_1->SetCaption("Тело1:");
  lbBody_1->SetBounds(6, 0, 60, 13);
  lbBody_2 = MakeControl<ui::TLabel>(this, PanelForLabel, "lbBody_2");
  lbBody_2->SetCaption("Тело2:");
  lbBody_2->SetBounds(150, 0, 60, 13);
  ceBody1 = MakeControl<ui::TComboEdit>(this, PanelForBodies, "ceBody1");
  ceBody2 = MakeControl<ui::TComboEdit>(this, PanelForBodies, "ceBody2");
  for (ui::TComboEdit* e : {ceBody1, ceBody2}) {
    // The Tag tells the shared handlers which edit called: 0 and 1 for the bodies here, 4 and 5
    // for the reference bodies below. ceBody1ButtonClick copies it to sBodyIndex, and SelectBody
    // decides by it which body to set.
    e->Tag = e == ceBody1 ? 0 : 1;
    e->SetReadOnly(true);
    e->HelpContext = 4047;
    e->ShowHint = true;
    e->SetBounds(e == ceBody1 ? 4 : 150, 22, 140, 21);
    e->OnButtonClick = [this](TObject* s) { Guarded([&] { ceBody1ButtonClick(s); }); };
    e->OnClick = [this](TObject* s) { Guarded([&] { ceBody1ButtonClick(s); }); };
    e->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { Guarded([&] { ceBody1KeyDown(s, k, sh); }); };
    e->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      Guarded([&] { ceBody1MouseDown(s, b, sh, x, y); });
    };
  }
  cbElementTypeEx = MakeControl<base::TZQComboBoxEx>(this, PanelForBodies, "cbElementTypeEx");
  cbElementTypeEx->SetStyle(ui::csDropDownList);
  cbElementTypeEx->SetHint("Выбор типа элемента");
  cbElementTypeEx->ShowHint = true;
  cbElementTypeEx->SetBounds(46, 0, 240, 22);
  if (base::IconsDataModule) cbElementTypeEx->SetImages(base::IconsDataModule->InputMainMenuList);
  cbElementTypeEx->OnChange = [this](TObject* s) { Guarded([&] { cbElementTypeChange(s); }); };
  cbElementTypeEx->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { cbElementTypeExKeyDown(s, k, sh); };

  PanelForRefBodies = MakeTopPanel(this, PanelHeader, "PanelForRefBodies", PanelHeader->Height() + 100, 44);
  PanelForRefBodies->HelpContext = 151;
  PanelForRefBodies->SetVisible(false);
  lbBody3 = MakeControl<ui::TLabel>(this, PanelForRefBodies, "lbBody3");
  lbBody3->SetBounds(6, 2, 130, 13);
  lbBody4 = MakeControl<ui::TLabel>(this, PanelForRefBodies, "lbBody4");
  lbBody4->SetBounds(150, 2, 130, 13);
  ceBodyRef1 = MakeControl<ui::TComboEdit>(this, PanelForRefBodies, "ceBodyRef1");
  ceBodyRef2 = MakeControl<ui::TComboEdit>(this, PanelForRefBodies, "ceBodyRef2");
  for (ui::TComboEdit* e : {ceBodyRef1, ceBodyRef2}) {
    e->Tag = e == ceBodyRef1 ? 4 : 5;
    e->SetReadOnly(true);
    e->ShowHint = true;
    e->SetBounds(e == ceBodyRef1 ? 4 : 150, 18, 140, 21);
    e->OnButtonClick = [this](TObject* s) { Guarded([&] { ceBody1ButtonClick(s); }); };
    e->OnClick = [this](TObject* s) { Guarded([&] { ceBody1ButtonClick(s); }); };
    e->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { Guarded([&] { ceBody1KeyDown(s, k, sh); }); };
  }

  PanelForAutodetection = MakeTopPanel(this, PanelHeader, "PanelForAutodetection", PanelHeader->Height() + 200, 24);
  PanelForAutodetection->SetVisible(false);
  chkAutoDetection = MakeControl<ui::TCheckBox>(this, PanelForAutodetection, "chkAutoDetection");
  chkAutoDetection->SetCaption("Автоопределение");
  chkAutoDetection->HelpContext = 4048;
  chkAutoDetection->SetBounds(6, 3, 200, 17);
  chkAutoDetection->OnClick = [this](TObject* s) { Guarded([&] { chkAutoDetectionClick(s); }); };

  PanelForGO = MakeTopPanel(this, PanelHeader, "PanelForGO", PanelHeader->Height() + 300, 28);
  PanelForGO->HelpContext = 4027;
  PanelForGO->SetVisible(false);
  lbElementGO = MakeControl<ui::TLabel>(this, PanelForGO, "lbElementGO");
  lbElementGO->SetCaption("ГО:");
  lbElementGO->SetBounds(6, 6, 30, 13);
  cbElementGO = MakeControl<ui::TComboBox>(this, PanelForGO, "cbElementGO");
  cbElementGO->SetStyle(ui::csDropDownList);
  cbElementGO->SetHint("Выбор графического образа элемента");
  cbElementGO->ShowHint = true;
  cbElementGO->SetBounds(46, 3, 240, 22);
  WireComboBox(cbElementGO);
  cbElementGO->OnChange = [this](TObject* s) { Guarded([&] { cDataModified(s); }); };

  puSelectBody = new ui::TPopupMenu(this);
  puSelectBody->SetName("puSelectBody");
  // Tags 1 and 2 are what puPointClick tests to choose the body to replace; the empty captions are
  // filled in by RefreshBodyMenu before OnSelectPoint shows the menu.
  miBody1 = puSelectBody->Items()->AddItem("");
  miBody1->SetName("miBody1");
  miBody1->Tag = 1;
  miBody2 = puSelectBody->Items()->AddItem("");
  miBody2->SetName("miBody2");
  miBody2->Tag = 2;
  miPoint = puSelectBody->Items()->AddItem("");
  miPoint->SetName("miPoint");
  miPoint->Tag = 3;
  miPoint->SetVisible(false);
  for (ui::TMenuItem* item : {miBody1, miBody2, miPoint})
    item->OnClick = [this](TObject* s) { Guarded([&] { puPointClick(s); }); };

  puToBody = new ui::TPopupMenu(this);
  puToBody->SetName("puToBody");
  miGoToBody = puToBody->Items()->AddItem("Перейти к телу", [this](TObject* s) { Guarded([&] { miGoToBodyClick(s); }); });
  miGoToBody->SetName("miGoToBody");

  puGO = new ui::TPopupMenu(this);
  puGO->SetName("puGO");
  miRemoveGOAssignment = puGO->Items()->AddItem(
      "Удалить назначение ГО", [this](TObject* s) { Guarded([&] { miRemoveGOAssignmentClick(s); }); });
  miRemoveGOAssignment->SetName("miRemoveGOAssignment");
  miToGO = puGO->Items()->AddItem("Перейти к ГО", [this](TObject* s) { Guarded([&] { miToGOClick(s); }); });
  miToGO->SetName("miToGO");
  puGO->OnPopup = [this](TObject* s) { puGOPopup(s); };
  cbElementGO->SetPopupMenu(puGO);

  PanelForData->SetAlign(ui::alClient);
  PanelHeader->OnResize = [this](TObject* s) { Panel2Resize(s); };

  // FormCreate
  CanRefBody = false;
  MustRefVisible = false;
  fElementType = -1;
  for (int i = 0; i < 2; ++i) {
    ui::TComboEdit* e = i == 0 ? ceBody1 : ceBody2;
    e->SetText(Localised(334, i == 0 ? "1" : "2"));
    e->SetHint(base::LocalisedStrings(i == 0 ? 671 : 672) + "\n\r" + e->Text());
    ui::TComboEdit* r = i == 0 ? ceBodyRef1 : ceBodyRef2;
    r->SetText(Localised(334, i == 0 ? "1" : "2"));
    r->SetHint(Format(base::LocalisedStrings(902), {i + 1}));
  }
  if (model::TZQMBSObject* m = Model()) {
    std::vector<model::TBasicElement*> gos;
    for (int i = 0; i < m->GOList.Count(); ++i) gos.push_back(dynamic_cast<model::TBasicElement*>(m->GOList.Get(i)));
    AddComboItems(cbElementGO, gos, "");
  }
  // This extra first entry stands for no graphic object and shifts the rest by one: combo index =
  // GOIndex + 1, so GOIndex -1 is entry 0 and GOIndex 2 is entry 3. ShowGO and cDataModified rely
  // on it, so it must stay first.
  cbElementGO->Items().Insert(0, base::LocalisedStrings(110));
  SelectedPoint = nullptr;
  SelectedBody = nullptr;
  BuildBodyLists();
  lbElementType->SetVisible(false);
  cbElementTypeEx->SetVisible(false);
  PanelForGO->SetVisible(false);
  tbtnAdd->SetVisible(false);
  chkAutoDetection->SetVisible(false);
  // The name edit takes over the room of the add button hidden just above.
  edName->SetWidth(edName->Width() + tbtnAdd->Width());
  if (eType != numerics::etNoType) FillElementTypeCombo(cbElementTypeEx, int(eType));
  // Comes last, because only panels visible at this moment count toward the header's height.
  FitToTopControls(PanelHeader);
}

TTwoBodyForm::~TTwoBodyForm() {
  MarkDestroying();
  fDestroying = true;
  DeleteLists();
  // The view's pick handler goes with the form that installed it.
  ReleasePickHandler(this, fWizardForm);
}

// ---------------------------------------------------------------- helpers

model::TBiLinkElement* TTwoBodyForm::Element() const { return dynamic_cast<model::TBiLinkElement*>(fData); }

model::TZQMBSObject* TTwoBodyForm::Model() const { return MBSOwner(); }

// The model names the body when there is one, and is also given a null Body. Without a model the
// result is the body's own name, or localised string 334 for null.
std::string TTwoBodyForm::BodyFullName(const model::TBody* Body) {
  if (model::TZQMBSObject* m = Model()) return m->GetBodyFullName(Body);
  return Body ? Body->Name() : base::LocalisedStrings(334);
}

void TTwoBodyForm::ShowBodyEdit(ui::TComboEdit* Edit, const model::TBody* Body, int Caption) {
  const std::string name = BodyFullName(Body);
  Edit->SetText(name);
  Edit->SetHint(base::LocalisedStrings(Caption) + "\n\r" + name);
}

void TTwoBodyForm::ShowPopup(ui::TPopupMenu* Menu) {
  // A set OnPopupMenu takes over showing the menu completely; otherwise it opens at the mouse
  // pointer.
  if (OnPopupMenu) {
    OnPopupMenu(Menu);
    return;
  }
  const QPoint at = QCursor::pos();
  Menu->Popup(at.x(), at.y());
}

// Makes the four name lists afresh from the current model. The old ones go first, so with no model
// all four stay null. Each edit has its own list because the contents may differ: only the list of
// body 2 gets the external body.
void TTwoBodyForm::BuildBodyLists() {
  DeleteLists();
  model::TZQMBSObject* m = Model();
  if (!m) return;
  auto make = [m] { return m->GetElementNameList(numerics::etBody, false, true, true); };
  BodyNameList1 = make();
  BodyNameList2 = make();
  BodyRefNameList1 = make();
  BodyRefNameList2 = make();
  // "External" follows "Base0" in the list of body 2.
  if (BodyNameList2 && model::ExternalBody) {
    // Stays 0 when Base0 is missing, which puts the entry first; with Base0 at index 0 the entry
    // goes to index 1.
    int at = 0;
    for (int i = 0; i < BodyNameList2->Count(); ++i)
      if ((*BodyNameList2)[i] == "Base0#") at = i + 1;
    BodyNameList2->InsertObject(at, "External#", model::ExternalBody);
  }
}

void TTwoBodyForm::DeleteLists() {
  // The lists own their nested lists.
  BodyNameList1.reset();
  BodyNameList2.reset();
  BodyRefNameList1.reset();
  BodyRefNameList2.reset();
}

void TTwoBodyForm::ShowGO() {
  model::TBiLinkElement* e = Element();
  if (!e) return;
  const int i = e->GOIndex() + 1;
  cbElementGO->SetItemIndex(i >= 0 && i < cbElementGO->Items().Count() ? i : -1);
}

// ---------------------------------------------------------------- showing an element

void TTwoBodyForm::SetCurrentData(model::TBasicElement* Value) {
  // Compared before the base class takes Value over; afterwards fData could no longer tell a newly
  // chosen element from the one already shown. For a repeated one the panels below keep their
  // places.
  const bool same = Value && Value == fData;
  TDataListForm::SetCurrentData(Value);
  if (DataList()) {
    if (DataList()->Count() > 0 && !same) {
      PanelForBodies->SetVisible(true);
      PanelForComments->SetTop(PanelForName->Top() + 2);
      PanelForBodies->SetTop(PanelForComments->Top() + 2);
    }
  }
  model::TBiLinkElement* e = Element();
  if (e) {
    ShowBodyEdit(ceBody1, e->Body1(), 671);
    ShowBodyEdit(ceBody2, e->Body2(), 672);
    ceBodyRef1->SetText(BodyFullName(e->AutoDetectionRefBody1()));
    ceBodyRef2->SetText(BodyFullName(e->AutoDetectionRefBody2()));
    // ShowGO changes the combo, and cDataModified could take that for a user's choice; NewDataInit
    // keeps it from writing to the element. The old value is restored rather than false, since the
    // flag may already have been set on entry.
    const bool was = NewDataInit;
    NewDataInit = true;
    ShowGO();
    NewDataInit = was;
    SetElementType(e->ElementType());
    // If this raises OnClick, chkAutoDetectionClick finds the box equal to the element's value and
    // returns, so showing an element does not mark it as modified.
    chkAutoDetection->SetChecked(e->AutoDetection());
    SethAutodetection(e->CanAutoDetection());
  } else {
    SetElementType(-1);
    if (!DataList() || DataList()->Count() == 0) PanelForBodies->SetVisible(false);
    SethAutodetection(false);
    SetComboShownText(cbElementTypeEx, base::LocalisedStrings(723));
    PanelForGO->SetVisible(false);
  }
  if (cbElementGO->ItemIndex() == 0) SetComboShownText(cbElementGO, base::LocalisedStrings(724));
  FitToTopControls(PanelHeader);
}

void TTwoBodyForm::SetElementType(int Value) {
  fElementType = Value;
  // Only the form's copy and the combo change here, not the element. A value outside the list,
  // such as -1 for no element, shows string 723.
  if (Value < 0 || Value >= cbElementTypeEx->Items().Count())
    SetComboShownText(cbElementTypeEx, base::LocalisedStrings(723));
  else
    cbElementTypeEx->SetItemIndex(Value);
}

// Unlike a choice in the combo, this asks no question and leaves the data panel and child nodes
// alone; besides the type only the icon is marked as changed.
void TTwoBodyForm::SetElementTypeByIndex(int Value) {
  SetElementType(Value);
  SetDataIconModified(true);
}

void TTwoBodyForm::SetDataModification(bool Value) { TDataListForm::SetDataModification(Value); }

void TTwoBodyForm::btnAddClick(TObject* Sender) {
  TDataListForm::btnAddClick(Sender);
  PanelForBodies->SetVisible(true);
  FitToTopControls(PanelHeader);
}

// ---------------------------------------------------------------- the type combo

void TTwoBodyForm::cbElementTypeChange(TObject*) {
  model::TBiLinkElement* e = Element();
  if (!e) return;
  const int chosen = cbElementTypeEx->ItemIndex();
  // There are four outcomes: a lost selection is put back, the present type needs nothing,
  // replacing an existing type asks first, and a choice for an element still without a type falls
  // through to the last line.
  if (chosen < 0 && chosen != e->ElementType()) {
    SetElementType(e->ElementType());
  } else if (chosen == e->ElementType()) {
    return;
  } else if (e->ElementType() >= 0) {
    const int answer = base::ShowProgramMessage(base::LocalisedStrings(720), base::mtConfirmation,
                                                {base::mbYes, base::mbNo}, 0, false);
    if (answer == platform::mrYes) {
      PanelForData->SetVisible(false);
      SetElementType(chosen);
      // Lets the hidden state reach the screen before the panel is shown again; without it both
      // changes could fold into a single repaint.
      ui::Application().ProcessMessages();
      PanelForData->SetVisible(true);
      ClearChildNodes();
      SetDataIconModified(true);
      SetDataModification(true);
    } else {
      SetElementType(e->ElementType());
    }
  }
  // An element without a type keeps it: SetElementTypeByIndex gives one.
  SethAutodetection(e->CanAutoDetection());
}

// Swallows every key, so that arrow keys or typed letters cannot change the type while the combo
// has the focus.
void TTwoBodyForm::cbElementTypeExKeyDown(TObject*, uint16_t& Key, ui::TShiftState) { Key = 0; }

void TTwoBodyForm::DropType() {
  // Opens the list of types only for a form with a data list whose Tag is not negative. A combo
  // that already has the focus is left alone, so repeated calls do not drop it again.
  if (!DataList() || DataList()->Tag < 0) return;
  if (cbElementTypeEx->Focused() || !cbElementTypeEx->CanFocus()) return;
  cbElementTypeEx->SetFocus();
  cbElementTypeEx->DropDown();
}

// ---------------------------------------------------------------- body edits

void TTwoBodyForm::ceBody1ButtonClick(TObject* Sender) {
  // Shared by the button, click and key handlers of all four body edits. It rebuilds the lists,
  // creates a new drop-down, passes it the edit's present body and places it under the edit; the
  // choice comes back later through SelectBody.
  auto* edit = dynamic_cast<ui::TComboEdit*>(Sender);
  if (!edit) return;
  // The lists are made anew at each opening, so that bodies added since the
  // form was made can be chosen.
  BuildBodyLists();
  delete BodyList;
  BodyList = MakeBodyDropDown ? MakeBodyDropDown(this) : new TBodyDropDown(this);
  BodyList->SetWidth(edit->Width());
  BodyList->OnSelect = [this](ui::TTreeView* Tree, bool& ShouldClose) { Guarded([&] { SelectBody(Tree, ShouldClose); }); };
  // Remembered in a field because SelectBody gets the tree, not the edit.
  sBodyIndex = int(edit->Tag);
  model::TBiLinkElement* e = Element();
  switch (sBodyIndex) {
    case 0: BodyList->ShowList(BodyNameList1.get(), e ? e->Body1() : nullptr); break;
    case 1: BodyList->ShowList(BodyNameList2.get(), e ? e->Body2() : nullptr); break;
    case 3: BodyList->ShowList(BodyNameList1.get(), nullptr); break;
    case 4: BodyList->ShowList(BodyRefNameList1.get(), e ? e->AutoDetectionRefBody1() : nullptr); break;
    case 5: BodyList->ShowList(BodyRefNameList2.get(), e ? e->AutoDetectionRefBody2() : nullptr); break;
    default: BodyList->ShowList(nullptr, nullptr); break;
  }
  // The names show whole, however narrow the edit.
  FitElemListWidth(*BodyList, edit->Width());
  // The drop-down is placed in screen coordinates. An edit at (100, 200) with height 21 puts the
  // list at (98, 219), overlapping the edit's lower border by 2 pixels.
  const ui::TPoint at = edit->ClientToScreen({0, 0});
  BodyList->SetLeft(at.X - 2);
  BodyList->SetTop(at.Y + edit->Height() - 2);
  BodyList->Show();
}

void TTwoBodyForm::ceBody1KeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState) {
  if (Key == ui::VK_RETURN || Key == ui::VK_DOWN) ceBody1ButtonClick(Sender);
  Key = 0;
}

void TTwoBodyForm::SelectBody(ui::TTreeView* Sender, bool& ShouldClose) {
  model::TBiLinkElement* e = Element();
  // A node without a body gives null: nothing is set and ShouldClose keeps the caller's value.
  auto* body = Sender ? dynamic_cast<model::TBody*>(TBodyDropDown::NodeElement(Sender->Selected())) : nullptr;
  if (body && e) {
    switch (sBodyIndex) {
      case 0:
        if (body != e->Body1()) {
          // The element is changed first, since the steps after it read it back: the edit shows
          // e->Body1(), and both reference edits are read again in case the new body 1 altered
          // them. An unchanged body skips all of this, so picking it again marks nothing as
          // modified.
          e->SetBody1(body);
          ShowBodyEdit(ceBody1, e->Body1(), 671);
          SetModifiedControl(ceBody1);
          SetDataIconModified(true);
          if (OnBody1Changed) OnBody1Changed(this);
          SetDataModification(true);
          cDataModified(nullptr);
          ceBodyRef1->SetText(BodyFullName(e->AutoDetectionRefBody1()));
          ceBodyRef2->SetText(BodyFullName(e->AutoDetectionRefBody2()));
        }
        break;
      case 1:
        if (body != e->Body2()) {
          e->SetBody2(body);
          ShowBodyEdit(ceBody2, e->Body2(), 672);
          cDataModified(nullptr);
          ceBodyRef2->SetText(BodyFullName(e->AutoDetectionRefBody2()));
          SetModifiedControl(ceBody2);
          SetDataIconModified(true);
          if (OnBody2Changed) OnBody2Changed(this);
          SetDataModification(true);
        }
        break;
      case 4:
      case 5: {
        const bool first = sBodyIndex == 4;
        if (body != (first ? e->AutoDetectionRefBody1() : e->AutoDetectionRefBody2())) {
          if (first)
            e->SetAutoDetectionRefBody1(body);
          else
            e->SetAutoDetectionRefBody2(body);
          ui::TComboEdit* edit = first ? ceBodyRef1 : ceBodyRef2;
          edit->SetText(BodyFullName(body));
          SetModifiedControl(edit);
          SetDataModification(true);
          cDataModified(nullptr);
        }
        break;
      }
      default: break;
    }
    // A body was chosen, so the list closes even if it is the one already set.
    ShouldClose = true;
    SethAutodetection(e->CanAutoDetection());
  }
  if (e) e->Refresh();
}

void TTwoBodyForm::ceBody1MouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState, int, int) {
  model::TBiLinkElement* e = Element();
  if (!e) return;
  // Stored for miGoToBodyClick, which runs later from the menu. The menu appears only for a right
  // click on a body that belongs to the model being edited: Base0, the external body and bodies
  // owned by another model are left out.
  BodyTo = Sender == ceBody1 ? e->Body1() : Sender == ceBody2 ? e->Body2() : nullptr;
  if (Button != ui::mbRight || !BodyTo) return;
  if (BodyTo == model::Base0Body || BodyTo == model::ExternalBody) return;
  if (BodyTo->ElOwner() != fDataOwner) return;
  miGoToBody->SetCaption(Localised(939, BodyTo->Name()));
  ShowPopup(puToBody);
}

void TTwoBodyForm::miGoToBodyClick(TObject*) {
  model::TZQMBSObject* m = Model();
  if (!m || !BodyTo || !fWizardForm) return;
  // The first argument goes with the kind of index: 3 with an index into BodyList here, 2 with a
  // graphic object's index in miToGOClick.
  fWizardForm->TreeSelectNode(3, m->BodyList.IndexOf(BodyTo));
}

// Sets a body on behalf of the caller without marking the data as modified; a null body or an
// Index other than 1 or 2 does nothing.
void TTwoBodyForm::SetBody(model::TBody* Body, int Index) {
  model::TBiLinkElement* e = Element();
  if (!Body || !e) return;
  if (Index == 1) {
    ShowBodyEdit(ceBody1, Body, 671);
    e->SetBody1(Body);
  } else if (Index == 2) {
    ShowBodyEdit(ceBody2, Body, 672);
    e->SetBody2(Body);
  }
}

model::TBody* TTwoBodyForm::TaggedBody(const ui::TMenuItem* Item) const {
  model::TZQMBSObject* m = Model();
  // The menu item's Tag is an index into BodyList. It is checked against the present count, so an
  // item that no longer fits gives null rather than a read past the end.
  if (!m || Item->Tag < 0 || Item->Tag >= m->BodyList.Count()) return nullptr;
  return m->BodyList[Item->Tag];
}

void TTwoBodyForm::BodyItemClick(TObject* Sender, int Index) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  model::TBiLinkElement* e = Element();
  if (!item || !e) return;
  item->SetChecked(true);
  model::TBody* body = TaggedBody(item);
  if (!body || body == (Index == 1 ? e->Body1() : e->Body2())) return;
  ui::TComboEdit* edit = Index == 1 ? ceBody1 : ceBody2;
  if (Index == 1)
    e->SetBody1(body);
  else
    e->SetBody2(body);
  ShowBodyEdit(edit, body, Index == 1 ? 671 : 672);
  SetModifiedControl(edit);
  if (Index == 1) SetDataIconModified(true);
  SetDataModification(true);
  cDataModified(nullptr);
}

void TTwoBodyForm::Body1ItemClick(TObject* Sender) { BodyItemClick(Sender, 1); }

void TTwoBodyForm::Body2ItemClick(TObject* Sender) { BodyItemClick(Sender, 2); }

// ---------------------------------------------------------------- the graphic-object combo

void TTwoBodyForm::cDataModified(TObject* Sender) {
  TDataListForm::cDataModified(Sender);
  model::TBiLinkElement* e = Element();
  // Writes back only a choice made by the user. NewDataInit excludes changes made while an element
  // is being shown, and other controls share this handler, so the sender is checked too.
  if (!NewDataInit && e && Sender == cbElementGO) {
    const int i = cbElementGO->ItemIndex();
    // Entry 3 sets GOIndex 2 and entry 0 sets -1, which removes the assignment. An index of -1
    // means that only the placeholder is shown and sets nothing.
    if (i >= 0 && i != e->GOIndex() + 1) {
      e->SetGOIndex(i - 1);
      SetModifiedControl(cbElementGO);
      SetDataModification(true);
    }
  }
  if (cbElementGO->ItemIndex() <= 0) SetComboShownText(cbElementGO, base::LocalisedStrings(724));
}

void TTwoBodyForm::ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  // Delete removes the assignment, as miRemoveGOAssignmentClick does from the menu. With no entry
  // selected there is nothing to remove and the key goes to the base class; otherwise it is
  // consumed here.
  if (Sender == cbElementGO && Key == ui::VK_DELETE && cbElementGO->ItemIndex() >= 0) {
    SetComboShownText(cbElementGO, base::LocalisedStrings(724));
    if (model::TBiLinkElement* e = Element()) {
      e->SetGOIndex(-1);
      SetDataModification(true);
    }
    Key = 0;
    return;
  }
  TDataListForm::ComboBoxKeyDown(Sender, Key, Shift);
}

void TTwoBodyForm::puGOPopup(TObject*) {
  model::TBiLinkElement* e = Element();
  const bool has = e && e->GOIndex() >= 0;
  miRemoveGOAssignment->SetEnabled(has);
  miToGO->SetEnabled(has);
}

void TTwoBodyForm::miToGOClick(TObject*) {
  if (model::TBiLinkElement* e = Element(); e && fWizardForm) fWizardForm->TreeSelectNode(2, e->GOIndex());
}

void TTwoBodyForm::miRemoveGOAssignmentClick(TObject*) {
  SetComboShownText(cbElementGO, base::LocalisedStrings(724));
  if (model::TBiLinkElement* e = Element()) {
    e->SetGOIndex(-1);
    SetDataModification(true);
  }
}

// ---------------------------------------------------------------- picking in the 3D view

void TTwoBodyForm::OnSelectPoint(TObject* Picked) {
  if (!Element()) return;
  // A picked point brings its body along when its parent is one; a picked body leaves
  // SelectedPoint null. A pick without a body ends without a menu. Both fields stay set
  // afterwards, because RefreshBodyMenu and puPointClick read them.
  SelectedPoint = nullptr;
  SelectedBody = nullptr;
  if (auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked)) {
    SelectedPoint = point;
    SelectedBody = dynamic_cast<model::TBody*>(point->Parent());
  } else if (auto* body = dynamic_cast<model::TBody*>(Picked)) {
    SelectedBody = body;
  }
  if (!SelectedBody) return;
  RefreshBodyMenu();
  ShowPopup(puSelectBody);
  platform::FlushKeyboardMessages();
}

void TTwoBodyForm::RefreshPointItem() {
  model::TBiLinkElement* e = Element();
  const std::string name = BodyFullName(SelectedBody);
  // The point item is offered only for a point on one of the element's two bodies.
  const bool onBody = e && SelectedBody && (SelectedBody == e->Body1() || SelectedBody == e->Body2());
  miPoint->SetVisible(SelectedPoint && onBody);
  if (miPoint->Visible()) miPoint->SetCaption(Localised(695, name));
}

void TTwoBodyForm::RefreshBodyMenu() {
  model::TBiLinkElement* e = Element();
  const std::string name = BodyFullName(SelectedBody);
  // A body already in place is not offered for that same place, but can still be offered for the
  // other one.
  miBody1->SetVisible(!(e && SelectedBody == e->Body1()));
  if (miBody1->Visible()) miBody1->SetCaption(Localised(693, name));
  miBody2->SetVisible(!(e && SelectedBody == e->Body2()));
  if (miBody2->Visible()) miBody2->SetCaption(Localised(694, name));
  RefreshPointItem();
}

void TTwoBodyForm::puPointClick(TObject* Sender) {
  auto* item = dynamic_cast<ui::TComponent*>(Sender);
  model::TBiLinkElement* e = Element();
  if (!item || !e) return;
  if (item->Tag == 1 && SelectedBody) {
    ceBody1->SetText(BodyFullName(SelectedBody));
    e->SetBody1(SelectedBody);
    SetModifiedControl(ceBody1);
    SetDataModification(true);
  } else if (item->Tag == 2 && SelectedBody) {
    ceBody2->SetText(BodyFullName(SelectedBody));
    e->SetBody2(SelectedBody);
    SetModifiedControl(ceBody2);
    SetDataModification(true);
  }
  SethAutodetection(e->CanAutoDetection());
}

// ---------------------------------------------------------------- automatic detection

void TTwoBodyForm::chkAutoDetectionClick(TObject*) {
  model::TBiLinkElement* e = Element();
  // Acts only on a real change by the user: while an element is being shown, or when the box
  // already agrees with the element, there is nothing to store.
  if (!e || NewDataInit || chkAutoDetection->Checked() == e->AutoDetection()) return;
  e->SetAutoDetection(chkAutoDetection->Checked());
  SethAutodetection(e->CanAutoDetection());
  if (e->AutoDetection()) {
    if (!e->AutoDetectionRefBody1()) e->SetAutoDetectionRefBody1(e->Body1());
    if (!e->AutoDetectionRefBody2()) e->SetAutoDetectionRefBody2(e->Body1());
    ceBodyRef1->SetText(BodyFullName(e->AutoDetectionRefBody1()));
    ceBodyRef2->SetText(BodyFullName(e->AutoDetectionRefBody2()));
  }
  SetDataModification(true);
}

void TTwoBodyForm::SethAutodetection(bool Value) {
  if (Value) {
    // Top-aligned panels are ordered by Top, so one pixel more than the panel above places this
    // one directly below it.
    ui::TPanel* above = PanelForGO->Visible() ? PanelForGO : PanelForBodies;
    PanelForAutodetection->SetTop(above->Top() + 1);
  }
  // The panel stays hidden in any case.
  PanelForAutodetection->SetVisible(false);
}

// ---------------------------------------------------------------- layout

void TTwoBodyForm::Panel2Resize(TObject*) {
  const int w = PanelHeader->ClientWidth();
  // For w = 300, h is 147: body 2 starts at 152 and ends at 299, and the type combo at left 46
  // becomes 253 wide.
  const int h = w / 2 - 3;
  // The body captions stand above their edits, across the header's width.
  PanelForLabel->SetWidth(w);
  ceBody1->SetWidth(h);
  for (ui::TControl* c : {static_cast<ui::TControl*>(ceBody2), static_cast<ui::TControl*>(lbBody_2),
                          static_cast<ui::TControl*>(ceBodyRef1), static_cast<ui::TControl*>(ceBodyRef2)})
    c->SetLeft(w / 2 + 2);
  for (ui::TComboEdit* e : {ceBody2, ceBodyRef1, ceBodyRef2}) e->SetWidth(h);
  const int right = ceBody2->Left() + ceBody2->Width();
  // Both combos end flush with the second body edit, so its place must be set first; in a very
  // narrow header, where the difference could turn negative, 20 pixels remain.
  cbElementTypeEx->SetWidth(std::max(20, right - cbElementTypeEx->Left()));
  cbElementGO->SetWidth(std::max(20, right - cbElementGO->Left()));
}

}  // namespace zq::forms
