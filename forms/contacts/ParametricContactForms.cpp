// The forms of parametric contacts.

#include "forms/contacts/ParametricContactForms.h"

#include <cmath>
#include <variant>

#include "expr/IdentifierNames.h"
#include "forms/joints/FormControls.h"
#include "forms/graphics/PositionForm.h"
#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;

namespace {

// Edits the surfaces of a parametric contact through nested forms. The contact form gives each of
// its two body pages the matching surface list, and a page passes the chosen surface on to the
// position form and the main surface form. The surface form reads and writes the formula record
// inside the element that the surface uses now; without such a record the lookup here gives null
// and the handlers do nothing to it. Filling runs with NewDataInit set, which keeps the change
// handlers from storing values. Switching between an own element and a reference can change the
// element, so the form then binds again.
graphics::IParRec* ParRec(graphics::TGraphicElement* GE) {
  return GE ? std::get_if<graphics::IParRec>(&GE->inpelem) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the surface's element

TParContMapForm::TParContMapForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("ParContMapForm");
  SetBounds(0, 0, 340, 330);
  gbSFDescription = Make<ui::TGroupBox>(this, PanelData, "gbSFDescription");
  gbSFDescription->SetCaption("Уравнение");
  gbSFDescription->SetBounds(4, 4, 330, 100);
  base::TZqEdit** edits[3] = {&edX, &edY, &edZ};
  for (int i = 0; i < 3; ++i) {
    auto* l = Make<ui::TLabel>(this, gbSFDescription, std::string("lb") + "XYZ"[i]);
    l->SetCaption(std::string(1, "xyz"[i]) + "=");
    l->SetBounds(8, 22 + 26 * i, 20, 16);
    auto* e = Make<base::TZqEdit>(this, gbSFDescription, std::string("ed") + "XYZ"[i]);
    // The tag is the place in the record plus one: edY has tag 2 and is stored in r[1] by
    // edParGOExprExit.
    e->Tag = i + 1;
    e->SetBounds(30, 18 + 26 * i, 292, 22);
    WireExprEdit(e, base::etParGoExpression);
    *edits[i] = e;
  }
  gbParValue = Make<ui::TGroupBox>(this, PanelData, "gbParValue");
  gbParValue->SetCaption("Область изменения параметров");
  gbParValue->SetBounds(4, 108, 330, 80);
  base::TZqRXSpinEdit** spins[6] = {&seP1Min, &seP1Max, &seNP1, &seP2Min, &seP2Max, &seNP2};
  const char* names[6] = {"seP1Min", "seP1Max", "seNP1", "seP2Min", "seP2Max", "seNP2"};
  for (int i = 0; i < 6; ++i) {
    auto* s = Make<base::TZqRXSpinEdit>(this, gbParValue, names[i]);
    // SpinEditChanged picks the record's field by this tag, so the order of the names here and the
    // cases there must stay in step.
    s->Tag = i + 1;
    // Places 2 and 5 are the grid counts, whole numbers up to 5000; the other four are range
    // limits with fractions.
    const bool count = i == 2 || i == 5;
    s->SetValueType(count ? ui::vtInteger : ui::vtFloat);
    if (count) {
      s->SetIncrement(5);
      s->SetMaxValue(5000);
      s->SetValue(10);
    } else {
      s->SetDecimal(4);
      s->SetIncrement(0.2);
    }
    // Three fields to a row, one row per parameter: seNP2 with i = 5 lands at left 230, top 46.
    s->SetBounds(30 + 100 * (i % 3), 18 + 28 * (i / 3), 96, 22);
    WireSpinEdit(s);
    *spins[i] = s;
  }
  for (int i = 0; i < 2; ++i) {
    auto* l = Make<ui::TLabel>(this, gbParValue, i == 0 ? "lbP1" : "lbP2");
    l->SetCaption(i == 0 ? "p1:" : "p2:");
    l->SetBounds(6, 22 + 28 * i, 24, 16);
  }
  chkReverseNormal = Make<ui::TCheckBox>(this, PanelData, "chkReverseNormal");
  chkReverseNormal->SetCaption("Обратить нормаль");
  chkReverseNormal->SetBounds(8, 194, 300, 20);
  chkReverseNormal->OnClick = [this](TObject* s) { Guarded([&] { chkReverseNormalClick(s); }); };
  chkDrawNormals = Make<ui::TCheckBox>(this, PanelData, "chkDrawNormals");
  chkDrawNormals->SetCaption("Рисовать нормали к центрам сфер");
  chkDrawNormals->SetBounds(8, 216, 300, 20);
  chkDrawNormals->OnClick = [this](TObject* s) { Guarded([&] { chkDrawNormalsClick(s); }); };
  rgSlidingP = Make<ui::TRadioGroup>(this, PanelData, "rgSlidingP");
  rgSlidingP->SetCaption("Скользящий параметр");
  rgSlidingP->SetColumns(2);
  rgSlidingP->Items().Add("p1");
  rgSlidingP->Items().Add("p2");
  rgSlidingP->SetBounds(4, 240, 330, 44);
  rgSlidingP->OnClick = [this](TObject* s) { Guarded([&] { rgSlidingPClick(s); }); };
}

// A null control leaves the last reported control as it is, yet the data still counts as modified.
void TParContMapForm::Changed(ui::TControl* Control) {
  if (Control) SetModifiedControl(Control);
  SetDataModification(true);
}

void TParContMapForm::ShowCounts() {
  graphics::IParRec* rec = ParRec(GE);
  if (!rec) return;
  // The earlier state is put back at the end instead of false, so a call made during a fill does
  // not end that fill's protection.
  const bool was = NewDataInit;
  NewDataInit = true;
  // Only a field that differs is set, which leaves one already showing the right count untouched.
  if (int(seNP1->Value()) != rec->np1) seNP1->SetValue(rec->np1);
  if (int(seNP2->Value()) != rec->np2) seNP2->SetValue(rec->np2);
  NewDataInit = was;
}

// The inherited binding runs first, then the surface and its element are looked up. A value that
// is not such a surface clears GE, and that alone makes the edit handlers return early.
void TParContMapForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  SingleParSf = dynamic_cast<graphics::TSingleParSf*>(Value);
  graphics::TSingleParSf* s = SingleParSf;
  if (!s) {
    GE = nullptr;
    return;
  }
  const bool was = NewDataInit;
  NewDataInit = true;
  chkReverseNormal->SetChecked(s->ReverseNormal);
  chkDrawNormals->SetChecked(s->DrawNormals);
  // The handlers write through this stored pointer, so it must be renewed whenever the surface
  // starts to use another element.
  GE = s->GE();
  // The contact data is reached through the surface's parent and stays null when there is no
  // parent or its data is of another kind.
  ContParametric = s->Parent() ? dynamic_cast<model::TContParametric*>(s->Parent()->CFrcData()) : nullptr;
  rgSlidingP->SetItemIndex(s->SlidingP1 ? 0 : 1);
  if (graphics::IParRec* rec = ParRec(GE)) {
    edX->SetText(rec->r[0]);
    edY->SetText(rec->r[1]);
    edZ->SetText(rec->r[2]);
    seP1Min->SetValue(rec->p1min);
    seP1Max->SetValue(rec->p1max);
    seP2Min->SetValue(rec->p2min);
    seP2Max->SetValue(rec->p2max);
    seNP1->SetValue(rec->np1);
    seNP2->SetValue(rec->np2);
  }
  NewDataInit = was;
}

// The inherited handler runs before IdentifierCheckResult is read. Text reaches the record only
// with code 0 and only if it differs from OldTextData, so leaving an unchanged field modifies
// nothing.
void TParContMapForm::edParGOExprExit(TObject* Sender) {
  if (!fData) return;
  TDataForm::edParGOExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  graphics::IParRec* rec = ParRec(GE);
  if (!e || !rec || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  if (e->Tag < 1 || e->Tag > 3) return;
  rec->r[size_t(e->Tag - 1)] = e->Text();
  GE->SetModified(true);
  // The counts are read back after the element has been marked modified, so the fields show what
  // the record holds at that point.
  ShowCounts();
  Changed(e);
}

// Stores a range limit or a count in the record. Nothing is stored during a fill or while the spin
// edit's ButtonUsed is false.
void TParContMapForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  graphics::IParRec* rec = ParRec(GE);
  if (!spin || !rec || !fData || NewDataInit || !spin->ButtonUsed) return;
  bool changed = false;
  auto setReal = [&](double& Field) {
    if (spin->Value() != Field) {
      Field = spin->Value();
      changed = true;
    }
  };
  auto setCount = [&](int32_t& Field) {
    // The count is parsed from the text, with the stored count as the fallback: with 10 stored, an
    // unreadable text gives 10 again and counts as no change.
    const int v = StrToIntDef(Trim(spin->Text()), Field);
    if (v != Field) {
      Field = v;
      changed = true;
    }
  };
  switch (spin->Tag) {
    case 1: setReal(rec->p1min); break;
    case 2: setReal(rec->p1max); break;
    case 3: setCount(rec->np1); break;
    case 4: setReal(rec->p2min); break;
    case 5: setReal(rec->p2max); break;
    case 6: setCount(rec->np2); break;
    default: break;
  }
  if (changed) {
    GE->SetModified(true);
    Changed(spin);
  }
  // This runs without a change too, so a count field whose value differs from the record goes back
  // to the record's number.
  ShowCounts();
}

void TParContMapForm::chkReverseNormalClick(TObject*) {
  graphics::TSingleParSf* s = SingleParSf;
  // The comparison with the stored flag also stops a click that brings no new state, which would
  // otherwise rebuild the spheres and mark the data modified.
  if (!s || NewDataInit || chkReverseNormal->Checked() == s->ReverseNormal) return;
  s->ReverseNormal = chkReverseNormal->Checked();
  // Called after the flag is stored, so the spheres are obtained with the new direction of the
  // normal.
  s->GetSphereArray();
  Changed(chkReverseNormal);
}

void TParContMapForm::chkDrawNormalsClick(TObject*) {
  graphics::TSingleParSf* s = SingleParSf;
  if (!s || NewDataInit) return;
  s->DrawNormals = chkDrawNormals->Checked();
  // Only the picture changes: the element is not marked modified.
  if (IEditorHost* view = aWindow()) view->RepaintView();
}

void TParContMapForm::rgSlidingPClick(TObject*) {
  graphics::TSingleParSf* s = SingleParSf;
  if (!s || NewDataInit) return;
  const bool p1 = rgSlidingP->ItemIndex() == 0;
  if (p1 == s->SlidingP1) return;
  s->SlidingP1 = p1;
  Changed(rgSlidingP);
}

void TParContMapForm::PanelDataResize(TObject*) {
  // 26 units at the left are kept for the p1 and p2 labels: a client width of 326 leaves 300 for
  // the three fields. With nothing left over, the layout stays as it is.
  const int w = gbParValue->ClientWidth() - 26;
  if (w <= 0) return;
  for (int row = 0; row < 2; ++row) {
    base::TZqRXSpinEdit* s[3] = {row == 0 ? seP1Min : seP2Min, row == 0 ? seP1Max : seP2Max,
                                 row == 0 ? seNP1 : seNP2};
    AlignHorz3(w, s[0], s[1], s[2]);
    // The fields are aligned without regard to the labels, so each is moved right by the width
    // held back above.
    for (auto* e : s) e->SetLeft(e->Left() + 26);
  }
}

// ---------------------------------------------------------------- own element or reference

TParContMapMainForm::TParContMapMainForm(ui::TComponent* Owner) : TParContMapForm(Owner) {
  SetName("ParContMapMainForm");
  // The base constructor has already placed these controls from the top. The type group takes 4 to
  // 48 and the list 52 to 74, so the equation group moves from 4 to 80 to clear both.
  for (ui::TControl* c : {static_cast<ui::TControl*>(gbSFDescription), static_cast<ui::TControl*>(gbParValue),
                          static_cast<ui::TControl*>(chkReverseNormal), static_cast<ui::TControl*>(chkDrawNormals),
                          static_cast<ui::TControl*>(rgSlidingP)})
    c->SetTop(c->Top() + 76);
  rgSFDescriptionType = Make<ui::TRadioGroup>(this, PanelData, "rgSFDescriptionType");
  rgSFDescriptionType->SetCaption("Тип задания:");
  rgSFDescriptionType->SetColumns(2);
  rgSFDescriptionType->Items().Add("явный");
  rgSFDescriptionType->Items().Add("ссылка");
  rgSFDescriptionType->SetBounds(4, 4, 330, 44);
  rgSFDescriptionType->OnClick = [this](TObject* s) { Guarded([&] { rgSFDescriptionTypeClick(s); }); };
  cbSFRef = Make<ui::TComboBox>(this, PanelData, "cbSFRef");
  cbSFRef->SetStyle(ui::csDropDownList);
  cbSFRef->SetBounds(4, 52, 330, 22);
  cbSFRef->OnChange = [this](TObject* s) { Guarded([&] { cbSFRefChange(s); }); };
  cbSFRef->SetVisible(false);
  // The counts of the main form are shown, not edited here.
  seNP1->OnChange = nullptr;
  seNP2->OnChange = nullptr;
}

TParContMapMainForm::~TParContMapMainForm() = default;

bool TParContMapMainForm::ReferenceGE() const { return SingleParSf && SingleParSf->ReferenceGE(); }

// Once GE and the surface agree this does nothing, so SetCurrentData, SetReferenceGE and
// RefreshContactBody can all end here without binding the form round and round.
void TParContMapMainForm::RebindWhenElementChanged() {
  if (SingleParSf && SingleParSf->GE() != GE) ReplaceCurrentData(SingleParSf);
}

void TParContMapMainForm::SetReferenceGE(bool Value) {
  graphics::TSingleParSf* s = SingleParSf;
  if (s) s->SetReferenceGE(Value);
  // The state is read back from the surface and not taken from Value, so the controls follow what
  // the surface really holds. A missing surface counts as having its own element.
  const bool refer = s && s->ReferenceGE();
  // With a reference the equations and ranges belong to the element referred to, so they are shown
  // but cannot be edited here.
  gbParValue->SetEnabled(!refer);
  gbSFDescription->SetEnabled(!refer);
  cbSFRef->SetVisible(refer);
  RebindWhenElementChanged();
}

void TParContMapMainForm::SetCurrentData(model::TBasicElement* Value) {
  TParContMapForm::SetCurrentData(Value);
  graphics::TSingleParSf* s = SingleParSf;
  if (!s) return;
  const bool was = NewDataInit;
  NewDataInit = true;
  // The choice is offered only if the contact data allows a reference for this surface's body;
  // SFIndex must therefore be set before the form is bound.
  rgSFDescriptionType->SetEnabled(ContParametric && ContParametric->GetCanRef(SFIndex));
  const bool refer = s->ReferenceGE();
  NewDataInit = was;
  // Applied again: a referring surface without a valid place takes place 0.
  SetReferenceGE(refer);
  // The call above can bind the form anew. If another surface or none is bound by now, the rest
  // would fill the controls for the wrong one.
  if (SingleParSf != s) return;
  NewDataInit = true;
  rgSFDescriptionType->SetItemIndex(s->ReferenceGE() ? 1 : 0);
  NewDataInit = was;
  // Comes last because it may still turn the reference off when the body offers no elements.
  RefreshContactBody();
}

void TParContMapMainForm::rgSFDescriptionTypeClick(TObject*) {
  if (!SingleParSf || NewDataInit) return;
  const bool refer = rgSFDescriptionType->ItemIndex() == 1;
  // A click on the kind already in use must not rebind the form or mark the data modified.
  if (refer == ReferenceGE()) return;
  SetReferenceGE(refer);
  Changed(rgSFDescriptionType);
}

void TParContMapMainForm::cbSFRefChange(TObject*) {
  graphics::TSingleParSf* s = SingleParSf;
  const int i = cbSFRef->ItemIndex();
  if (!s || NewDataInit || i < 0 || i == s->GEIndex()) return;
  s->SetGEIndex(i);
  s->GetSphereArray();
  Changed(cbSFRef);
  // The new place is stored and reported first; only then is the form filled from the element now
  // chosen.
  RebindWhenElementChanged();
}

void TParContMapMainForm::RefreshContactBody() {
  graphics::TSingleParSf* s = SingleParSf;
  // The old list is dropped before the new one is requested, so without contact data the list is
  // null and counts as empty.
  GEList.reset();
  if (ContParametric) GEList = ContParametric->GetGERefList(SFIndex);
  const bool was = NewDataInit;
  // Clearing and refilling the list may raise its change event, and cbSFRefChange would then store
  // a place the user never chose.
  NewDataInit = true;
  cbSFRef->Items().Clear();
  const int n = GEList ? GEList->Count() : 0;
  // The number shown is one above the stored place: the element at place 0 called A appears as
  // "1.A".
  for (int i = 0; i < n; ++i) cbSFRef->Items().Add(IntToStr(i + 1) + "." + (*GEList)[i]);
  rgSFDescriptionType->SetEnabled(n > 0);
  if (s && n > 0) {
    // A place that no longer exists falls back to the first: place 3 in a list of two becomes 0.
    if (s->fGEIndex >= n || s->fGEIndex < 0) s->SetGEIndex(0);
    cbSFRef->SetItemIndex(s->fGEIndex);
  } else if (s) {
    rgSFDescriptionType->SetItemIndex(0);
    // The flag is released for the nested call, which may rebind the form, and set again so that
    // the common end restores it in one way.
    NewDataInit = was;
    SetReferenceGE(false);
    NewDataInit = true;
  }
  NewDataInit = was;
  // Choosing place 0 or dropping the reference may have switched the element, so the binding is
  // checked once more.
  RebindWhenElementChanged();
}

// ---------------------------------------------------------------- the surfaces of a body

TParContSFForm::TParContSFForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  SetName("ParContSFForm");
  SetBounds(0, 0, 350, 460);
  DataClass = graphics::TSingleParSf::StaticClass();
  StdName = "SF";
  // A second name for the list form's own tab control; no other control is created.
  tcMapList = tcDataList;
  gbComments->SetEnabled(false);
  gbComments->SetVisible(false);
  pcMap = Make<ui::TPageControl>(this, PanelForData, "pcMap");
  pcMap->SetAlign(ui::alClient);
  auto page = [this](const std::string& Name, const std::string& Caption) {
    auto* sheet = new ui::TTabSheet(this);
    sheet->SetName(Name);
    sheet->SetPageControl(pcMap);
    sheet->SetCaption(Caption);
    return sheet;
  };
  tsPosition = page("tsPosition", "Положение");
  tsData = page("tsData", "Поверхность");
  tsDataPlus = page("tsDataPlus", "Поверхность+");
  tsDataPlus->SetTabVisible(false);
  PositionForm = new TPositionForm(this);
  // Only the panel moves into the page. The form object stays behind it and keeps the handlers and
  // the bound data, as with the two forms below.
  PositionForm->PanelData->SetParent(tsPosition);
  PositionForm->PanelData->SetAlign(ui::alClient);
  PositionForm->Panel1->SetVisible(false);
  // The position form knows nothing of the surface, so the element and the data are marked from
  // here. The surface is looked up at each call and so follows the chosen tab.
  PositionForm->onRefresh = [this] {
    if (SingleParSf && SingleParSf->GE()) SingleParSf->GE()->SetModified(true);
    SetDataModification(true);
  };
  ParContMapMainForm = new TParContMapMainForm(this);
  ParContMapMainForm->PanelData->SetParent(tsData);
  ParContMapMainForm->PanelData->SetAlign(ui::alClient);
  ParContMapPlusForm = new TParContMapPlusForm(this);
  ParContMapPlusForm->PanelData->SetParent(tsDataPlus);
  ParContMapPlusForm->PanelData->SetAlign(ui::alClient);
  pcMap->SetActivePage(tsData);
}

void TParContSFForm::SetSfIndex(int Value) {
  fSfIndex = Value;
  // The main form keeps its own copy because it asks the contact data for the references of that
  // body.
  ParContMapMainForm->SFIndex = Value;
}

void TParContSFForm::ReplaceData(numerics::TOOList* NewDataList) {
  // A surface's record keeps no name: read surfaces carry the default one.
  static const std::string unnamed = model::TBasicElement(nullptr).Name();
  // Naming precedes the inherited call, so the list form gets a list already named. Named surfaces
  // still count as places: an unnamed one after a named first becomes SF2.
  if (NewDataList)
    for (int i = 0; i < NewDataList->Count(); ++i)
      if (auto* e = dynamic_cast<model::TBasicElement*>(NewDataList->Get(i));
          e && (e->Name().empty() || e->Name() == unnamed))
        e->SetName(StdName + IntToStr(i + 1));
  TDataListForm::ReplaceData(NewDataList);
}

void TParContSFForm::InitData(model::TBasicElement* lData) {
  TDataListForm::InitData(lData);
  auto* s = dynamic_cast<graphics::TSingleParSf*>(lData);
  if (!s) return;
  s->SFIndex = fSfIndex;
  if (model::TContFrc* element = ContParametric ? ContParametric->Parent() : nullptr) {
    // The parent is set through a function pointer, which may be null; the surface then gets no
    // parent here.
    if (model::SetContactSurfaceParent) model::SetContactSurfaceParent(s, element);
  }
  // The spheres come last, once the body number and the parent are in place.
  s->GetSphereArray();
}

void TParContSFForm::SetCurrentData(model::TBasicElement* Value) {
  TDataListForm::SetCurrentData(Value);
  SingleParSf = dynamic_cast<graphics::TSingleParSf*>(Value);
  graphics::TGraphicElement* ge = SingleParSf ? SingleParSf->GE() : nullptr;
  // The position belongs to the element, not to the surface, and the position form gets a plain
  // pointer to it, or null to show none.
  PositionForm->SetPosition(ge ? ge->ElementPosition.get() : nullptr);
  // Must precede the binding below, which already uses the number to ask whether a reference is
  // possible.
  ParContMapMainForm->SFIndex = fSfIndex;
  ParContMapMainForm->ReplaceCurrentData(SingleParSf);
  pcMap->SetVisible(SingleParSf != nullptr);
}

void TParContSFForm::BodyChanged() { ParContMapMainForm->RefreshContactBody(); }

// ---------------------------------------------------------------- the contact

TParContForm::TParContForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("ParContForm");
  SetBounds(0, 0, 360, 480);
  pcParContPare = Make<ui::TPageControl>(this, PanelData, "pcParContPare");
  pcParContPare->SetAlign(ui::alClient);
  tsSF1 = new ui::TTabSheet(this);
  tsSF1->SetName("tsSF1");
  tsSF1->SetPageControl(pcParContPare);
  tsSF1->SetCaption("Поверхность 1");
  tsSF2 = new ui::TTabSheet(this);
  tsSF2->SetName("tsSF2");
  tsSF2->SetPageControl(pcParContPare);
  tsSF2->SetCaption("Поверхность 2");
  ParContSF1Form = new TParContSFForm(this);
  ParContSF2Form = new TParContSFForm(this);
  ParContSF1Form->SetSfIndex(1);
  // The number defaults to 1, so the second page needs its own or it would offer the first body's
  // elements.
  ParContSF2Form->SetSfIndex(2);
  ParContSF1Form->PanelData->SetParent(tsSF1);
  ParContSF1Form->PanelData->SetAlign(ui::alClient);
  ParContSF2Form->PanelData->SetParent(tsSF2);
  ParContSF2Form->PanelData->SetAlign(ui::alClient);
  pcParContPare->SetActivePage(tsSF1);
}

void TParContForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  ContParametric = dynamic_cast<model::TContParametric*>(Value);
  // Both pages receive the contact data before their lists, so anything the list change sets off
  // already finds it.
  ParContSF1Form->ContParametric = ContParametric;
  ParContSF2Form->ContParametric = ContParametric;
  // The pages work on the contact's own lists by address; no copy is made here.
  ParContSF1Form->ReplaceData(ContParametric ? &ContParametric->SF1List : nullptr);
  ParContSF2Form->ReplaceData(ContParametric ? &ContParametric->SF2List : nullptr);
}

// An index other than 1 or 2 is ignored.
void TParContForm::BodyChanched(int Index) {
  if (Index == 1) ParContSF1Form->BodyChanged();
  if (Index == 2) ParContSF2Form->BodyChanged();
}

}  // namespace zq::forms
