// The reference, link and plate sub-forms of the graphic element form.

#include "forms/graphics/GORefForms.h"

#include <memory>
#include <variant>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/graphics/GOForm.h"
#include "forms/joints/FormControls.h"
#include "graphics/GraphicObject.h"
#include "model/elements/SymbolicPosition.h"
#include "model/object/ZQCustomObject.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;
using graphics::TGraphicElement;
using graphics::TGraphicObject;
using graphics::TGrElementKind;

namespace {

// Index of the localised string that becomes the hint of the reference form's label.
constexpr int TextUndefined = 722;

// Places the copy by the reference element E: the copy's shift becomes
// E's rotation applied to it plus E's shift, its rotation E's rotation
// times its own.
void PlaceByReference(TGraphicElement& Copy, const TGraphicElement& E) {
  // A copy may come without a position of its own. One is created here, because the results are
  // stored in it at the end.
  if (!Copy.ElementPosition) Copy.ElementPosition = std::make_unique<model::TSymbolicPosition>(Copy.ElOwner());
  const numerics::TMatrix3 A = E.Orientation();
  const numerics::TVector3 r = E.Position();
  // A point q of the copy lies at C*q + s in its object, and E takes that to A*(C*q + s) + r,
  // hence the shift A*s + r and the rotation A*C. With A a quarter turn about Z, r = (1,0,0) and s
  // = (2,0,0), the shift is (0,2,0) + (1,0,0) = (1,2,0). Both results are computed before either
  // is stored, so neither setter can affect the other's input.
  const numerics::TVector3 shift = A * Copy.Position() + r;
  const numerics::TMatrix3 turn = A * Copy.Orientation();
  Copy.ElementPosition->SetOrientation(turn);
  Copy.ElementPosition->SetPosition(shift);
  Copy.SetModified(true);
}

// The placed copies of the object that E refers to; none without one.
std::vector<std::unique_ptr<TGraphicElement>> PlacedCopies(const TGraphicObject& Holder, const TGraphicElement& E) {
  std::vector<std::unique_ptr<TGraphicElement>> copies;
  const TGraphicObject* target = Holder.IncludedObject(E);
  if (!target) return copies;
  // The copies belong to the returned vector, so PlaceByReference changes them and not the
  // referenced object's elements. Those that the caller does not release are freed with the
  // vector.
  copies = target->GetCopyIncuded();
  for (auto& c : copies) PlaceByReference(*c, E);
  return copies;
}

// Accepts a null element and gives -1 for it, as for an element of another kind, so callers need a
// single test for a reference.
int ReferenceOf(const TGraphicElement* E) {
  const auto* r = E && E->GrElementType() == TGrElementKind::GO ? std::get_if<graphics::IGORec>(&E->inpelem) : nullptr;
  return r ? r->Index : -1;
}

}  // namespace

// ---------------------------------------------------------------- TGeGoForm

TGeGoForm::TGeGoForm(ui::TComponent* Owner) : TGESubForm(Owner) {
  SetName("GeGoForm");
  SetBounds(0, 0, 320, 80);
  lbGO = MakeLabel(this, PanelData, "lbGO", "Элемент - графический объект", 8, 8, 250);
  cbgo = Make<ui::TComboBox>(this, PanelData, "cbgo");
  cbgo->SetStyle(ui::csDropDownList);
  cbgo->SetBounds(8, 28, 240, 22);
  cbgo->OnChange = [this](TObject* s) {
    // Selections made while the form is being filled are not the user's and must not reach the
    // element.
    if (!NewDataInit) Guarded([&] { cbgoChange(s); });
  };
  WireComboBox(cbgo);
  btnToGo = Make<ui::TBitBtn>(this, PanelData, "btnToGo");
  btnToGo->SetCaption("→");
  btnToGo->SetHint("Переход к порождающему ГО");
  btnToGo->ShowHint = true;
  btnToGo->SetBounds(252, 28, 26, 22);
  btnToGo->OnClick = [this](TObject* s) { Guarded([&] { btnToGoClick(s); }); };
  btnInclude = Make<ui::TBitBtn>(this, PanelData, "btnInclude");
  btnInclude->SetCaption("+");
  btnInclude->SetHint("Включить ГЭ в ГО");
  btnInclude->ShowHint = true;
  btnInclude->SetBounds(282, 28, 26, 22);
  puInclude = new ui::TPopupMenu(this);
  puInclude->SetName("puInclude");
  // Both menu items run miAllClick, which tells them apart by Tag: 0 for the current element, 1
  // for all.
  miCurrent = puInclude->Items()->AddItem("Текущий ГЭ", [this](TObject* s) { Guarded([&] { miAllClick(s); }); });
  miCurrent->SetName("miCurrent");
  miCurrent->Tag = 0;
  miAll = puInclude->Items()->AddItem("Все ГЭ", [this](TObject* s) { Guarded([&] { miAllClick(s); }); });
  miAll->SetName("miAll");
  miAll->Tag = 1;
  btnInclude->OnMouseUp = [this](TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
    const ui::TPoint p = ui::Screen().CursorPos();
    puInclude->Popup(p.X, p.Y);
  };
  cbgo->Combo();
  cbgo->SetItemIndex(-1);
  lbGO->SetHint(base::LocalisedStrings(TextUndefined));
}

TGeGoForm::~TGeGoForm() = default;

int TGeGoForm::ReferenceIndex() const { return ReferenceOf(GE()); }

void TGeGoForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  TGrEForm* owner = GrEForm();
  cbgo->Items().Clear();
  TGraphicObject* edited = owner ? owner->GO() : nullptr;
  model::TZQCustomObject* model = fDataOwner ? fDataOwner : (edited ? edited->ElOwner() : nullptr);
  if (model) {
    // Only objects standing before the edited one are offered, so a choice made here can refer
    // neither to the object itself nor to a later one, which rules out circles. For the object at
    // index 3 the list holds objects 0, 1 and 2. An edited object that is not in the model's list
    // gives -1, and then every object is listed.
    const int limit = edited ? model->GOList.IndexOf(edited) : model->GOList.Count();
    for (int i = 0; i < model->GOList.Count() && (limit < 0 || i < limit); ++i)
      if (auto* go = dynamic_cast<TGraphicObject*>(model->GOList.GetItem(i))) cbgo->Items().Add(go->Name());
  }
  const int index = ReferenceIndex();
  btnToGo->SetEnabled(index >= 0);
  // An index with no matching item shows an empty selection; the element's stored index stays as
  // it is.
  cbgo->SetItemIndex(index >= 0 && index < cbgo->Items().Count() ? index : -1);
  // The colour controls are switched off for a reference, whose material comes from the chosen
  // object in cbgoChange.
  if (owner) owner->SetColorEnabled(false);
}

void TGeGoForm::cbgoChange(TObject*) {
  TGraphicElement* ge = GE();
  auto* rec = ge ? std::get_if<graphics::IGORec>(&ge->inpelem) : nullptr;
  const int item = cbgo->ItemIndex();
  // Choosing the item that is already stored changes nothing and does not mark the model.
  if (!rec || item == rec->Index) return;
  // The position in the combo box is stored directly as the object's index, so the items must
  // stand in the order of the model's GOList, starting from its first object.
  rec->Index = item;
  ge->SetMaterialFromGO(item);
  // Follows SetMaterialFromGO, so the owner shows the colour the element has just taken over.
  if (TGrEForm* owner = GrEForm()) owner->SetColorData();
  SetModifiedControl(cbgo);
  SetDataModification(true);
  btnToGo->SetEnabled(true);
}

void TGeGoForm::btnToGoClick(TObject*) {
  ui::Application().ProcessMessages();
  // Read after the waiting messages have been handled, since they may change the element shown.
  const int index = ReferenceIndex();
  TGrEForm* owner = GrEForm();
  if (index >= 0 && owner)
    if (auto* goForm = dynamic_cast<TDataListForm*>(owner->OwnerForm)) goForm->SetActiveData(index);
  ui::Application().ProcessMessages();
}

void TGeGoForm::miAllClick(TObject* Sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  TGraphicElement* current = GE();
  TGrEForm* owner = GrEForm();
  TGraphicObject* go = owner ? owner->GO() : nullptr;
  // Checked for both menu items: even the command for all references needs the element shown to be
  // a reference.
  if (!item || !current || !go || ReferenceIndex() < 0) return;
  // This form goes with the element it shows: the owner keeps it until the
  // handler has returned.
  TBusy busy(this);
  if (item->Tag == 1) {
    // The copies of every reference are made first, because PlacedCopies still needs the reference
    // elements that are deleted next.
    std::vector<std::unique_ptr<TGraphicElement>> collected;
    for (TGraphicElement* e : go->GEList)
      if (ReferenceOf(e) >= 0)
        for (auto& c : PlacedCopies(*go, *e)) collected.push_back(std::move(c));
    // Runs backwards so that a deletion does not shift the elements still to be visited. The
    // copies join afterwards, so this loop sees just the object's former elements. For a reference
    // with copies a and b, a box, and a reference with copy c, the list ends as box, a, b, c.
    for (int i = go->GEList.Count() - 1; i >= 0; --i)
      if (go->GEList[i]->GrElementType() == TGrElementKind::GO) go->GEList.Delete(i);
    for (auto& c : collected) go->GEList.Add(c.release());
  } else {
    auto copies = PlacedCopies(*go, *current);
    // Each insertion pushes the reference one place back and moves the index along with it, so at
    // the end the index points at the reference again. In the list A, ref, B with two copies it
    // goes 1, 2, 3, the element at 3 is deleted, and A, c1, c2, B remain. The list takes over each
    // released copy.
    int at = go->GEList.IndexOf(current);
    for (auto& c : copies) go->GEList.Insert(at++, c.release());
    go->GEList.Delete(at);
  }
  // Keeps the position inside the changed list: position 4 in a list that now has 3 elements
  // becomes 2, and an empty list gives -1.
  go->GEList.Tag = std::min(go->GEList.Tag, go->GEList.Count() - 1);
  go->Refresh();
  if (model::TZQCustomObject* model = go->ElOwner()) model->SetModified(true);
  // The object form reloads the whole object, as it is still the same one with other elements.
  // Under a different owner form, the element form just gets the list again.
  if (auto* goForm = dynamic_cast<TGOForm*>(owner->OwnerForm)) goForm->ShowAgain();
  else owner->ReplaceData(&go->GEList);
}

void TGeGoForm::PanelDataResize(TObject*) {
  const int w = PanelData->ClientWidth();
  // Laid out from the right edge inwards, each control using the place of the one before. At a
  // width of 320, with both buttons 26 wide and the combo box starting at 8, the buttons stand at
  // 292 and 264 and the combo box is 253 wide.
  btnInclude->SetLeft(w - btnInclude->Width() - 2);
  btnToGo->SetLeft(btnInclude->Left() - btnToGo->Width() - 2);
  cbgo->SetWidth(std::max(40, btnToGo->Left() - 3 - cbgo->Left()));
}

// ---------------------------------------------------------------- TGeLinkForm

base::TZqEdit* TGeLinkForm::MakeCoordinate(const std::string& Name, const std::string& Hint, int Tag, int Left,
                                           int Top) {
  auto* e = Make<base::TZqEdit>(this, gbPoints, Name);
  e->SetBounds(Left, Top, 90, 21);
  // The tag is the field index that ShowField and edConstExprExit pass on, so it has to match the
  // numbering in GetDataString and SetDataString.
  e->Tag = Tag;
  e->SetHint(Hint);
  e->ShowHint = true;
  WireExprEdit(e, base::etAdvancedConst);
  return e;
}

TGeLinkForm::TGeLinkForm(ui::TComponent* Owner) : TGESubForm(Owner) {
  SetName("GeLinkForm");
  SetBounds(0, 0, 320, 200);
  gbPoints = Make<ui::TGroupBox>(this, PanelData, "gbPoints");
  gbPoints->SetCaption("Точки");
  gbPoints->SetAlign(ui::alTop);
  gbPoints->SetHeight(72);
  edX1 = MakeCoordinate("edX1", "Координата X1", 1, 8, 18);
  edY1 = MakeCoordinate("edY1", "Координата Y1", 2, 104, 18);
  edZ1 = MakeCoordinate("edZ1", "Координата Z1", 3, 200, 18);
  edX2 = MakeCoordinate("edX2", "Координата X2", 4, 8, 44);
  edY2 = MakeCoordinate("edY2", "Координата Y2", 5, 104, 44);
  edZ2 = MakeCoordinate("edZ2", "Координата Z2", 6, 200, 44);
  Panel1 = Make<ui::TPanel>(this, PanelData, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alTop);
  // Controls aligned to the top are stacked by their Top value, so a large one puts this panel
  // below the group of points.
  Panel1->SetTop(500);
  Panel1->SetHeight(80);
  MakeLabel(this, Panel1, "lbRadius", "Радиус:", 8, 7, 90);
  edRadius = Make<base::TZqEdit>(this, Panel1, "edRadius");
  edRadius->SetBounds(104, 4, 186, 21);
  // Tags 10 and 11 leave 7 to 9 free for the third point that the plate form adds.
  edRadius->Tag = 10;
  edRadius->SetHint("Радиус скругления");
  MakeLabel(this, Panel1, "lbWidth", "Толщина:", 8, 33, 90);
  edWidth = Make<base::TZqEdit>(this, Panel1, "edWidth");
  edWidth->SetBounds(104, 30, 186, 21);
  edWidth->Tag = 11;
  edWidth->SetHint("Толщина звена");
  for (base::TZqEdit* e : {edRadius, edWidth}) {
    e->ShowHint = true;
    WireExprEdit(e, base::etAdvancedConst);
  }
  chkAdditionalLinkRotation = Make<ui::TCheckBox>(this, Panel1, "chkAdditionalLinkRotation");
  chkAdditionalLinkRotation->SetCaption("Дополнительный поворот");
  chkAdditionalLinkRotation->SetBounds(8, 56, 250, 18);
  chkAdditionalLinkRotation->OnClick = [this](TObject* s) { Guarded([&] { chkAdditionalLinkRotationClick(s); }); };
  GeType = TGrElementKind::LINK;
}

std::string TGeLinkForm::GetDataString(int Index) {
  TGraphicElement* ge = GE();
  auto* r = ge ? std::get_if<graphics::ILinkRec>(&ge->inpelem) : nullptr;
  if (!r) return {};
  // Fields count from 1 and the array from 0, so Y2 with tag 5 is read from Points[4].
  if (Index >= 1 && Index <= 6) return r->Points[size_t(Index - 1)];
  if (Index == 10) return r->Radius;
  if (Index == 11) return r->GeWidth;
  return {};
}

void TGeLinkForm::SetDataString(int Index, const std::string& Text) {
  TGraphicElement* ge = GE();
  auto* r = ge ? std::get_if<graphics::ILinkRec>(&ge->inpelem) : nullptr;
  if (!r) return;
  if (Index >= 1 && Index <= 6) r->Points[size_t(Index - 1)] = Text;
  else if (Index == 10) r->Radius = Text;
  else if (Index == 11) r->GeWidth = Text;
  else return;
  // Reached only after a field has been stored; an unknown index or an element without a link
  // record returns earlier and marks nothing.
  SetDataModification(true);
}

void TGeLinkForm::ShowField(base::TZqEdit* Edit) {
  // GetDataString is virtual, so in the plate form the same call reads the plate's record.
  Edit->SetText(GetDataString(Edit->Tag));
  SetCExprHint(Edit);
}

void TGeLinkForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  for (base::TZqEdit* e : {edX1, edY1, edZ1, edX2, edY2, edZ2, edRadius, edWidth}) ShowField(e);
  // The plate form comes through here as well, but its element has no link record and its check
  // box is hidden, so this part is skipped for it.
  if (GeType == TGrElementKind::LINK) {
    TGraphicElement* ge = GE();
    auto* r = ge ? std::get_if<graphics::ILinkRec>(&ge->inpelem) : nullptr;
    chkAdditionalLinkRotation->SetChecked(r && r->LocationPlane == 3);
  }
}

void TGeLinkForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = nullptr;
  // Goes on only with a change that AcceptedChange confirms; it also gives the edit concerned. The
  // edit's tag then selects the field, so this one handler serves the plate's extra edits too.
  if (!AcceptedChange(Sender, e)) return;
  SetDataString(e->Tag, e->Text());
}

void TGeLinkForm::chkAdditionalLinkRotationClick(TObject*) {
  TGraphicElement* ge = GE();
  auto* r = ge ? std::get_if<graphics::ILinkRec>(&ge->inpelem) : nullptr;
  // Clicks that come from filling the form, or that agree with the record already, are ignored.
  if (NewDataInit || !r || chkAdditionalLinkRotation->Checked() == (r->LocationPlane == 3)) return;
  // The box stands for plane 3, and any other value shows it unchecked. Clearing it stores 1,
  // whatever value was there before it was checked.
  r->LocationPlane = chkAdditionalLinkRotation->Checked() ? 3 : 1;
  SetModifiedControl(chkAdditionalLinkRotation);
  SetDataModification(true);
}

void TGeLinkForm::PanelDataResize(TObject*) {
  const int cw = gbPoints->ClientWidth();
  AlignHorz3(cw, edX1, edY1, edZ1);
  AlignHorz3(cw, edX2, edY2, edZ2);
  AlignHorz1(Panel1->ClientWidth(), 2, edRadius);
  AlignHorz1(Panel1->ClientWidth(), 2, edWidth);
}

// ---------------------------------------------------------------- TGEPlateForm

TGEPlateForm::TGEPlateForm(ui::TComponent* Owner) : TGeLinkForm(Owner) {
  SetName("GEPlateForm");
  // Room for a third row of coordinates, which starts at 70, 26 below the second one.
  gbPoints->SetHeight(98);
  edX3 = MakeCoordinate("edX3", "Координата X3", 7, 8, 70);
  edY3 = MakeCoordinate("edY3", "Координата Y3", 8, 104, 70);
  edZ3 = MakeCoordinate("edZ3", "Координата Z3", 9, 200, 70);
  chkAdditionalLinkRotation->SetVisible(false);
  // Replaces the LINK set by the base constructor, which keeps the base SetCurrentData away from
  // the rotation box.
  GeType = TGrElementKind::PLATE;
}

std::string TGEPlateForm::GetDataString(int Index) {
  TGraphicElement* ge = GE();
  // The plate has its own record type, for which the base version would find nothing and return
  // empty text. Here indices 7 to 9 are the third point, so Z3 with tag 9 is Points[8].
  auto* r = ge ? std::get_if<graphics::IPlateRec>(&ge->inpelem) : nullptr;
  if (!r) return {};
  if (Index >= 1 && Index <= 9) return r->Points[size_t(Index - 1)];
  if (Index == 10) return r->Radius;
  if (Index == 11) return r->GeWidth;
  return {};
}

void TGEPlateForm::SetDataString(int Index, const std::string& Text) {
  TGraphicElement* ge = GE();
  auto* r = ge ? std::get_if<graphics::IPlateRec>(&ge->inpelem) : nullptr;
  if (!r) return;
  if (Index >= 1 && Index <= 9) r->Points[size_t(Index - 1)] = Text;
  else if (Index == 10) r->Radius = Text;
  else if (Index == 11) r->GeWidth = Text;
  else return;
  // As in the link form, the change is reported only after a field of the plate has really been
  // written.
  SetDataModification(true);
}

void TGEPlateForm::SetCurrentData(model::TBasicElement* Value) {
  // The base call fills the first two points, the radius and the thickness through the overridden
  // GetDataString; the third point is left to this method.
  TGeLinkForm::SetCurrentData(Value);
  for (base::TZqEdit* e : {edX3, edY3, edZ3}) ShowField(e);
}

void TGEPlateForm::PanelDataResize(TObject* Sender) {
  // The base lays out the first two rows and the lower panel; the third row then gets the same
  // alignment from the same group width.
  TGeLinkForm::PanelDataResize(Sender);
  AlignHorz3(gbPoints->ClientWidth(), edX3, edY3, edZ3);
}

}  // namespace zq::forms
