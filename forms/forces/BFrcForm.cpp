/*
 * Builds the editors for two kinds of two-body element: the bipolar force, whose law is edited in
 * an embedded scalar force form, and the scalar torque, which reuses that form but puts two
 * position forms on pages in place of the attachment points. An element enters through
 * SetCurrentData: the base form stores it in fData, then its BipolarForce goes to the embedded
 * form and, for a torque, its two frames go to the position forms. Changes in the position forms
 * come back through SetDataModification, which also refreshes the length row. The torque form runs
 * the force form's steps first and then hides the rows it does not use, so that order matters.
 */
#include "forms/forces/BFrcForm.h"

#include "base/LocalisedStrings.h"
#include "forms/TwoBodyControls.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/FormControls.h"
#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

TBFrcForm::TBFrcForm(ui::TComponent* Owner, numerics::TElementType Type) : TbiBdbiPtForm(Owner, Type) {
  SetName("BFrcForm");
  CanRefBody = false;
  StdName = "bFrc";
  DataClass = model::TBFrc::StaticClass();
  Panel1 = controls::Make<ui::TPanel>(this, PanelHeader, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alBottom);
  Panel1->SetHeight(20);
  Panel1->SetVisible(false);
  lbL = controls::MakeLabel(this, Panel1, "lbL", "Длина", 6, 2, 60);
  lbLength = controls::MakeLabel(this, Panel1, "lbLength", base::LocalisedStrings(728), 70, 2, 200);
  lbLength->SetHint("Длина элемента при текущем положении тел");
  lbLength->ShowHint = true;
  cbElementGO->SetHint("Графический образ силового элемента\n(размер 1 м вдоль оси Z)");

  // The embedded form is never shown as a window: only its PanelData is moved into PanelForData.
  // Its type change marks the data icon as modified.
  ScalarForceForm = new TScalarForceForm(this);
  ScalarForceForm->ONTypeChanged = [this](TObject*) { SetDataIconModified(true); };
  ScalarForceForm->PanelData->SetParent(PanelForData);
  ScalarForceForm->PanelData->SetAlign(ui::alClient);
  ScalarForceForm->OwnerForm = this;
  // The law is chosen in the embedded form, not in the type row.
  lbElementType->SetVisible(false);
  cbElementTypeEx->SetVisible(false);
}

// The embedded form is flagged as being destroyed and deleted here, while the members and base
// part of this form still exist.
TBFrcForm::~TBFrcForm() {
  MarkDestroying();
  fDestroying = true;
  if (ScalarForceForm) {
    ScalarForceForm->SetDestroying(true);
    delete ScalarForceForm;
    ScalarForceForm = nullptr;
  }
}

void TBFrcForm::SetCurrentData(model::TBasicElement* Value) {
  // Has to be worked out before the base call, because fData still holds the previous element only
  // until then. A null Value never counts as the same element.
  const bool same = Value && Value == fData;
  // The graphic-object row shows before the header is arranged.
  if (Value && !same) PanelForGO->SetVisible(true);
  TbiBdbiPtForm::SetCurrentData(Value);
  auto* element = dynamic_cast<model::TBFrc*>(fData);
  ScalarForceForm->SetWizardForm(WizardForm());
  if (element) {
    ScalarForceForm->SetDataOwner(DataOwner());
    // Runs even when the same element is set again, so the law is reloaded; only the row
    // arrangement below is limited to a new element.
    ScalarForceForm->ReplaceCurrentData(element->BipolarForce);
    if (!same) {
      // One pixel below the bodies panel: with Top 0 and Height 50 the graphic-object row goes to
      // 51.
      PanelForGO->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 1);
      PanelForGO->SetVisible(true);
    }
  } else {
    ScalarForceForm->ReplaceCurrentData(nullptr);
  }
  ShowLength();
}

void TBFrcForm::ShowLength() {
  // A torque has no length between points.
  auto* element = dynamic_cast<model::TSTrq*>(fData) ? nullptr : dynamic_cast<model::TBFrc*>(fData);
  Panel1->SetVisible(element != nullptr);
  lbL->SetVisible(element != nullptr);
  lbLength->SetVisible(element != nullptr);
  // -1 stands for "no length", so a missing element and a negative result both show text 728,
  // while a length of 0 is still shown as a number.
  const double length = element ? element->NumericLength() : -1;
  lbLength->SetCaption(length >= 0 ? FloatToStrGeneral(length, 6) : base::LocalisedStrings(728));
  // The length row takes its own room below the body and graphic-object rows.
  FitToTopControls(PanelHeader);
}

// The length is recomputed for both values of the flag, so setting and clearing the modified state
// each refresh the row.
void TBFrcForm::SetDataModification(bool Value) {
  TbiBdbiPtForm::SetDataModification(Value);
  ShowLength();
}

void TBFrcForm::SetElementTypeByIndex(int Type) { ScalarForceForm->SetElementTypeByIndex(Type); }

void TBFrcForm::DropType() {
  if (DataIndex() < 0) return;
  ScalarForceForm->DropType();
}

// ---------------------------------------------------------------- scalar torque

TsTrqForm::TsTrqForm(ui::TComponent* Owner) : TBFrcForm(Owner, numerics::etSTrq) {
  // The base constructor has already run with the force's settings; the name, StdName and
  // DataClass are overwritten here for the torque.
  SetName("sTrqForm");
  StdName = "sTrq";
  DataClass = model::TSTrq::StaticClass();
  PanelForPoints->SetVisible(false);
  // With alNone the hidden panel also leaves the aligned layout of its parent.
  PanelForPoints->SetAlign(ui::alNone);
  PageControl = controls::Make<ui::TPageControl>(this, tcDataList, "PageControl");
  PageControl->SetAlign(ui::alClient);
  PageControl->HelpContext = 4064;
  PageControl->SetVisible(false);
  auto page = [this](ui::TPageControl* Pages, const std::string& Name, const std::string& Caption) {
    auto* sheet = new ui::TTabSheet(this);
    sheet->SetName(Name);
    sheet->SetPageControl(Pages);
    sheet->SetCaption(Caption);
    return sheet;
  };
  tsPosition = page(PageControl, "tsPosition", "Положение");
  pcPosition = controls::Make<ui::TPageControl>(this, tsPosition, "pcPosition");
  pcPosition->SetAlign(ui::alClient);
  tsBody1 = page(pcPosition, "tsBody1", "Тело 1");
  tsBody2 = page(pcPosition, "tsBody2", "Тело 2");
  tsData = page(PageControl, "tsData", "Описание");
  // PanelForData already hosts the embedded law form, so moving it puts the law on the data page
  // as well.
  PanelForData->SetParent(tsData);
  PanelForData->SetAlign(ui::alClient);
  TPositionForm* forms[2];
  for (int i = 0; i < 2; ++i) {
    forms[i] = new TPositionForm(this);
    forms[i]->OwnerForm = this;
    forms[i]->btnFromImage->SetVisible(true);
    forms[i]->PanelData->SetParent(i == 0 ? tsBody1 : tsBody2);
    forms[i]->PanelData->SetAlign(ui::alClient);
    forms[i]->onRefresh = [this] { SetDataModification(true); };
    forms[i]->OnSelectionEx = [this](TObject* Picked) { Guarded([&] { PositionPicked(Picked); }); };
  }
  PositionForm0 = forms[0];
  PositionForm1 = forms[1];
  PageControl->SetActivePage(tsPosition);
  pcPosition->SetActivePage(tsBody1);
  PanelForGO->SetVisible(false);
  CanRefBody = false;
  ScalarForceForm->SetTorqueType(true);
}

void TsTrqForm::SetCurrentData(model::TBasicElement* Value) {
  TBFrcForm::SetCurrentData(Value);
  // The base call shows the graphic-object row again for a new element, so the hiding must follow
  // it, and the header is fitted once more to the rows that are left.
  PanelForGO->SetVisible(false);
  PanelForPoints->SetVisible(false);
  Panel1->SetVisible(false);
  FitToTopControls(PanelHeader);
  auto* torque = dynamic_cast<model::TSTrq*>(fData);
  for (TPositionForm* f : {PositionForm0, PositionForm1}) {
    f->SetWizardForm(WizardForm());
    f->SetDataOwner(DataOwner());
  }
  if (torque) {
    // The frames are indexed from 1 and the forms from 0: Position[1] belongs to PositionForm0 and
    // body 1, Position[2] to PositionForm1 and body 2.
    PositionForm0->SetPosition(torque->Position[1]);
    PositionForm1->SetPosition(torque->Position[2]);
    PageControl->SetVisible(true);
  } else {
    PageControl->SetVisible(false);
  }
}

// The body is the parent of the picked point. A pick that is not a 3D point, or whose parent is
// not a body, changes nothing.
void TsTrqForm::PositionPicked(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  auto* torque = dynamic_cast<model::TSTrq*>(fData);
  auto* body = point ? dynamic_cast<model::TBody*>(point->Parent()) : nullptr;
  if (!torque || !body) return;
  // The page shown decides the body, whichever position form reported.
  model::TZQMBSObject* m = Model();
  const std::string name = m ? m->GetElementFullName(body, false) : body->Name();
  if (pcPosition->ActivePage() == tsBody2) {
    torque->SetBody2(body);
    ceBody2->SetText(name);
  } else {
    torque->SetBody1(body);
    ceBody1->SetText(name);
  }
}

void TsTrqForm::SetLocalListFocus() { PageControl->SetActivePage(tsData); }

void TsTrqForm::cbElementTypeChange(TObject* Sender) {
  TBFrcForm::cbElementTypeChange(Sender);
  PageControl->SetActivePage(tsData);
}

}  // namespace zq::forms
