// The special force form: the kind list, the embedded form of the kind and
// what the kinds change in the two-point form around it.

#include "forms/forces/SFrcForm.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/Interpreter.h"
#include "forms/TwoBodyControls.h"
#include "forms/forces/SFrcTypeForms.h"
#include "model/elements/DyxInp.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/rtl/Numbers.h"

namespace zq::forms {

using model::TSpecialFrc;

namespace {

// The two-point form shows the special force bound to it and swaps an embedded form to match the
// force's kind. Binding an element and picking from the type list both end in SetElementType,
// which writes the kind to the element, closes the embedded form when the position changes, builds
// another from the factory table and binds it to the element's kind data. CurrentForm is the one
// embedded form at a time, and a flag tells SetElementType whether it gets an ordinal or a list
// position. Changes of bodies, focus and modification state are passed on to the embedded form.
template <class T>
TDataFormFactory Factory() {
  return [](ui::TComponent* Owner) -> TDataForm* { return new T(Owner); };
}

}  // namespace

// The shifts are relative, so each call adds another 24: an edit at top 4 moves to 28, and a
// second call would move it to 52.
void MakeTypeRow(TTwoBodyForm* Form) {
  // The type list gets a row of its own above the body labels.
  Form->PanelForBodies->SetHeight(Form->PanelForBodies->Height() + 24);
  Form->PanelForLabel->SetTop(Form->PanelForLabel->Top() + 24);
  for (ui::TComboEdit* e : {Form->ceBody1, Form->ceBody2}) e->SetTop(e->Top() + 24);
  FitToTopControls(Form->PanelHeader);
}

TsFrcForm::TsFrcForm(ui::TComponent* Owner) : TbiBdbiPtForm(Owner, numerics::etSFrc) {
  SetName("sFrcForm");
  SetCaption("sFrcForm");
  StdName = "sFrc";
  DataClass = TSpecialFrc::StaticClass();
  // The slot order must match the type list, because a list position indexes this table directly.
  sFrcForms[0] = Factory<TGearForm>();
  sFrcForms[1] = Factory<TChainGearForm>();
  sFrcForms[2] = Factory<TComboFrictionForm>();
  sFrcForms[3] = Factory<TCamForm>();
  sFrcForms[4] = Factory<TSpringForm>();
  sFrcForms[5] = Factory<TsfrcRackForm>();
  sFrcForms[6] = Factory<TBushingForm>();
  sFrcForms[7] = Factory<TAirSpringForm>();
  CanRefBody = false;
  // The body edits stay disabled until SetElementType sees a position other than -1.
  ceBody1->SetEnabled(false);
  ceBody2->SetEnabled(false);
  cbElementTypeEx->HelpContext = 4078;
  cbElementGO->SetHint("Графический образ");
  cbElementGO->SetEnabled(false);
  gbAttachmentPoints->SetCaption("Характерные точки");
  lbElementType->SetVisible(true);
  cbElementTypeEx->SetVisible(true);
  MakeTypeRow(this);
}

// The embedded form is deleted here, while this form's own members still exist for it to reach
// through OwnerForm.
TsFrcForm::~TsFrcForm() {
  MarkDestroying();
  fDestroying = true;
  CloseTypeForm();
}

// Null both when nothing is bound and when the bound data is of another class, so callers test the
// result.
TSpecialFrc* TsFrcForm::SFrc() const { return dynamic_cast<TSpecialFrc*>(fData); }

int TsFrcForm::LSfrcType() const {
  TSpecialFrc* e = SFrc();
  return e ? int(e->SFrcType()) : int(model::sfrcNone);
}

void TsFrcForm::CloseTypeForm() {
  if (!CurrentForm) return;
  TDataForm* form = CurrentForm;
  // Cleared before the delete, so code that runs during destruction and tests CurrentForm no
  // longer finds the dying form.
  CurrentForm = nullptr;
  form->SetDestroying(true);
  delete form;
}

// ---------------------------------------------------------------- binding

void TsFrcForm::SetCurrentData(model::TBasicElement* Value) {
  fBinding = true;
  // Must be back to false before the list handler runs below, since that passes list positions;
  // hence also the reset in the catch block.
  fOrdinalType = true;
  try {
    TbiBdbiPtForm::SetCurrentData(Value);
  } catch (...) {
    fOrdinalType = false;
    fBinding = false;
    throw;
  }
  fOrdinalType = false;
  const int type = LSfrcType();
  const bool go = type == model::sfrcComboFriction || type == model::sfrcSpring;
  PanelForGO->SetVisible(go && SFrc());
  cbElementGO->SetEnabled(go);
  lbElementType->SetVisible(false);
  PanelForRefBodies->SetVisible(false);
  PanelHeader->SetHeight(PanelHeader->Height() + 1);
  // Runs the list handler as if the user had picked; when the list already stands on the element's
  // kind, no question is asked. It also sets the graphic panel again, this time counting the air
  // spring.
  cbElementTypeChange(cbElementTypeEx);
  fBinding = false;
}

void TsFrcForm::SetDataModification(bool Value) {
  TbiBdbiPtForm::SetDataModification(Value);
  if (CurrentForm) CurrentForm->ParentDataModifiedNotification();
}

void TsFrcForm::SetLocalListFocus() {
  TbiBdbiPtForm::SetLocalListFocus();
  if (CurrentForm) CurrentForm->SetLocalListFocus();
}

// ---------------------------------------------------------------- the kind

void TsFrcForm::cbElementTypeChange(TObject*) {
  TSpecialFrc* e = SFrc();
  const int chosen = cbElementTypeEx->ItemIndex();
  if (e) {
    // Ordinal to list position: the gear pair, ordinal 1, is position 0.
    const int current = int(e->SFrcType()) - 1;
    if (e->SFrcData()) {
      if (chosen == current || chosen < 0) {
        cbElementTypeEx->SetItemIndex(current);
      } else {
        // A new kind discards the existing kind data, so the user must confirm; any answer but yes
        // puts the list back on the current kind.
        const int answer = base::ShowProgramMessage(base::LocalisedStrings(720), base::mtConfirmation,
                                                    {base::mbYes, base::mbNo}, 0, false);
        if (answer == platform::mrYes) {
          SetElementType(chosen);
          SetDataIconModified(true);
          SetDataModification(true);
          ui::Application().ProcessMessages();
        } else {
          cbElementTypeEx->SetItemIndex(current);
        }
      }
    } else if (chosen >= 0) {
      // A new element takes its first kind without a question.
      tcDataList->SetVisible(false);
      // The element gets its kind first, so the base class code run by the next call already finds
      // it set.
      e->SetElementType(chosen + 1);
      SetElementType(chosen);
      SetDataIconModified(true);
    }
    SethAutodetection(e->CanAutoDetection());
    // The former value is restored instead of false, so an initialisation already under way is not
    // ended early.
    const bool was = NewDataInit;
    NewDataInit = true;
    ShowGO();
    NewDataInit = was;
  } else {
    tcDataList->SetVisible(false);
    SetElementType(chosen);
  }
  const int type = LSfrcType();
  const bool go = type == model::sfrcComboFriction || type == model::sfrcSpring || type == model::sfrcAirSpring;
  PanelForGO->SetVisible(go);
  cbElementGO->SetEnabled(go);
  if (go) PanelForGO->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 1);
  FitToTopControls(PanelHeader);
  RefreshFromImageButtons();
  tcDataList->SetVisible(true);
}

void TsFrcForm::SetElementType(int Value) {
  // During binding, ordinal 5 becomes position 4, the spring slot, and ordinal 0 becomes -1.
  if (fOrdinalType) Value = Value > 0 ? Value - 1 : -1;
  const int old = fElementType;
  TbiBdbiPtForm::SetElementType(Value);
  // Closing comes before the element changes its kind, so the old form is gone when its data
  // object is replaced.
  if (old >= 0 && (Value != old || !CurrentForm)) CloseTypeForm();
  if (TSpecialFrc* e = SFrc()) {
    // The same kind keeps the data object; another kind replaces it.
    e->SetElementType(Value + 1);
    const int index = int(e->SFrcType()) - 1;
    bool made = false;
    if (index >= 0) {
      // A position beyond the table or with an empty slot leaves the element with its kind but
      // without an embedded form.
      if ((Value != old || !CurrentForm) && !CurrentForm && index < FormSlots && sFrcForms[size_t(index)]) {
        CurrentForm = sFrcForms[size_t(index)](this);
        CurrentForm->OwnerForm = this;
        CurrentForm->PanelData->SetParent(PanelForData);
        CurrentForm->PanelData->SetAlign(ui::alClient);
        made = true;
      }
      if (CurrentForm) {
        // Wizard state and data owner are set ahead of the data, on re-binding as well as for a
        // new form. OwnerForm is needed by then too, because kind forms may install their pick
        // handler on it while binding.
        CurrentForm->SetWizardForm(WizardForm());
        CurrentForm->SetDataOwner(DataOwner());
        CurrentForm->ReplaceCurrentData(e->SFrcData());
        if (made) ShowKindBodyNames();
      }
    }
  }
  if (Value >= 0 && CurrentForm) CurrentForm->SetDataHide(false);
  ceBody1->SetEnabled(fElementType != -1);
  ceBody2->SetEnabled(fElementType != -1);
  // Comes after the kind is set, because the body-2 list depends on it.
  BuildBodyLists();
  PanelForPoints->SetVisible(LSfrcType() != model::sfrcBushing);
}

void TsFrcForm::BuildBodyLists() {
  TbiBdbiPtForm::BuildBodyLists();
  if (LSfrcType() != model::sfrcGearing || !BodyNameList2) return;
  const int at = BodyNameList2->IndexOf("External#");
  if (at >= 0) BodyNameList2->Delete(at);
}

// ---------------------------------------------------------------- body names

void TsFrcForm::SetBodyNames() {
  TbiBdbiPtForm::SetBodyNames();
  TSpecialFrc* e = SFrc();
  if (!e) return;
  model::TZQMBSObject* m = Model();
  auto name = [&](model::TBody* b, int missing) {
    if (!b) return base::LocalisedStrings(missing);
    return m ? m->GetBodyName(b) : b->Name();
  };
  // Gear pair and chain gear are finished by this call. The air spring form derives from the
  // spring form and takes that branch; a rack matches none and keeps its labels.
  if (ShowKindBodyNames()) {
  } else if (auto* spring = dynamic_cast<TSpringForm*>(CurrentForm)) {
    // The spring follows the element's bodies; the change that brought the
    // new bodies has recorded its own undo step already.
    e->Refresh();
    SetDataModifiedWithoutStep();
    spring->gbSecondPoint->SetCaption(expr::LocalisedText(794, name(e->Body1(), 726)));
    spring->gbOrientation->SetCaption(expr::LocalisedText(795, name(e->Body2(), 727)));
  } else if (auto* cam = dynamic_cast<TCamForm*>(CurrentForm)) {
    cam->SetCam();
  }
}

// The rack form derives from the gear form, so the cast alone would accept it and it is excluded
// explicitly.
bool TsFrcForm::ShowKindBodyNames() {
  TSpecialFrc* e = SFrc();
  auto* gear = dynamic_cast<TGearForm*>(CurrentForm);
  // The rack keeps its fixed labels.
  if (!e || !gear || dynamic_cast<TsfrcRackForm*>(gear)) return false;
  model::TZQMBSObject* m = Model();
  auto name = [&](model::TBody* b, int missing) {
    if (!b) return base::LocalisedStrings(missing);
    return m ? m->GetBodyName(b) : b->Name();
  };
  gear->lbBody1->SetCaption(name(e->Body1(), 726));
  gear->lbBody2->SetCaption(name(e->Body2(), 727));
  return true;
}

void TsFrcForm::SetBody2Position(const numerics::TVector3& P) {
  TSpecialFrc* e = SFrc();
  if (!e) return;
  base::TZqEdit* edits[3] = {edX2, edY2, edZ2};
  for (int i = 0; i < 3; ++i) {
    // P counts from 1: i = 0 takes P[1] into edX2 and into coordinate 1 of point 2.
    const std::string text = FloatToStrGeneral(P[i + 1], 12);
    edits[i]->SetText(text);
    e->SetAttachmentPoint(2, i + 1, text);
  }
  SetDataModification(true);
}

}  // namespace zq::forms
