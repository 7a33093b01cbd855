// The two-point form: the attachment points of a two-body element, typed
// or taken from a point picked in the 3D view.

#include "forms/TwoPointForm.h"

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "forms/TwoBodyControls.h"
#include "model/elements/BiLinkElement.h"
#include "model/object/ZQMBSObject.h"

namespace zq::forms {

// The rows built by MakePointRows are unpacked in a fixed order: edits 0 to 2 are X, Y, Z of point
// 1, edits 3 to 5 those of point 2, with one label and one button per point. Later code relies on
// this order when it turns an index or tag into a point and a coordinate.
TbiBdbiPtForm::TbiBdbiPtForm(ui::TComponent* Owner, numerics::TElementType Type) : TTwoBodyForm(Owner, Type) {
  SetName("biBdbiPtForm");
  PanelForPoints = new ui::TPanel(this);
  PanelForPoints->SetName("PanelForPoints");
  PanelForPoints->SetParent(tcDataList);
  PanelForPoints->SetCaption("");
  PanelForPoints->SetBevelOuter(ui::bvNone);
  PanelForPoints->SetAlign(ui::alTop);
  PanelForPoints->SetTop(PanelHeader->Top() + PanelHeader->Height() + 1);
  PanelForPoints->SetHeight(100);
  PanelForPoints->OnResize = [this](TObject* s) { PanelForPointsResize(s); };
  gbAttachmentPoints = new ui::TGroupBox(this);
  gbAttachmentPoints->SetName("gbAttachmentPoints");
  gbAttachmentPoints->SetParent(PanelForPoints);
  gbAttachmentPoints->SetCaption("Точки прикрепления");
  gbAttachmentPoints->SetAlign(ui::alClient);
  const TPointRows rows = MakePointRows(this, gbAttachmentPoints, [this](TObject* s) { Guarded([&] { btnFromImageClick(s); }); });
  lbBody1 = rows.Labels[0];
  lbBody2 = rows.Labels[1];
  edX1 = rows.Edits[0];
  edY1 = rows.Edits[1];
  edZ1 = rows.Edits[2];
  edX2 = rows.Edits[3];
  edY2 = rows.Edits[4];
  edZ2 = rows.Edits[5];
  btnFromImage1 = rows.Buttons[0];
  btnFromImage2 = rows.Buttons[1];
  puSelectNodes = new ui::TPopupMenu(this);
  puSelectNodes->SetName("puSelectNodes");
  for (const char* caption : {"Выбрать узел в окне", "Выбрать интерфейсный узел...", "Выбрать из ближайших...",
                              "Найти узел..."})
    puSelectNodes->Items()->AddItem(caption);
  // The rows follow the box they stand in, also when it is laid out while
  // hidden and shown later at another width.
  gbAttachmentPoints->OnResize = [this](TObject* s) { PanelForPointsResize(s); };
  // The full two-row height, 100 here, is the base from which SetPointsCount works out both of its
  // heights, so it is taken after SetHeight.
  apHeight = PanelForPoints->Height();
  gbAttachmentPoints->SetVisible(false);
}

TbiBdbiPtForm::~TbiBdbiPtForm() {
  MarkDestroying();
  fDestroying = true;
}

// With apHeight 100, one point gives 100 / 2 + 10 = 60 and two points give 100 again. Another
// count leaves the height as it is.
void TbiBdbiPtForm::SetPointsCount(int Value) {
  if (Value == 1)
    PanelForPoints->SetHeight(apHeight / 2 + 10);
  else if (Value == 2)
    PanelForPoints->SetHeight(apHeight);
  lbBody2->SetVisible(Value > 0);
}

void TbiBdbiPtForm::SetCurrentData(model::TBasicElement* Value) {
  // Dropped before the new element is loaded, so a subscriber has to set it again after this call,
  // also for the same element.
  onSelectPointEx = nullptr;
  TTwoBodyForm::SetCurrentData(Value);
  model::TBiLinkElement* e = Element();
  if (!e) {
    gbAttachmentPoints->SetVisible(false);
    return;
  }
  gbAttachmentPoints->SetVisible(true);
  base::TZqEdit* edits[6] = {edX1, edY1, edZ1, edX2, edY2, edZ2};
  for (int i = 0; i < 6; ++i) {
    // For example, i = 4 gives point 4 / 3 + 1 = 2 and coordinate 4 % 3 + 1 = 2, which is edY2.
    edits[i]->SetText(e->GetAttachmentPoint(i / 3 + 1, i % 3 + 1));
    edits[i]->SetHint(base::LocalisedStrings(i < 3 ? 626 : 627));
    SetCExprHint(edits[i]);
  }
  SetBodyNames();
  chkAutoDetection->SetChecked(e->AutoDetection());
  RefreshFromImageButtons();
  // Picking does not carry over to the next element: both buttons come up, the pick handler is
  // released and the mode goes back to -1.
  btnFromImage1->SetDown(false);
  btnFromImage2->SetDown(false);
  ReleasePickHandler(this, fWizardForm);
  fFromImageMode = -1;
  // The two changes cancel out, so the header keeps its height; what remains is the layout pass
  // that a size change sets off.
  PanelHeader->SetHeight(PanelHeader->Height() + 1);
  PanelHeader->SetHeight(PanelHeader->Height() - 1);
}

void TbiBdbiPtForm::SetBodyNames() {
  model::TBiLinkElement* e = Element();
  model::TZQMBSObject* m = Model();
  if (!e) return;
  // An absent body shows the localised text alone, without the colon. Without a model the body's
  // own name stands in for the model's name of it.
  auto name = [&](model::TBody* b, int missing) {
    if (!b) return base::LocalisedStrings(missing);
    return (m ? m->GetBodyName(b) : b->Name()) + ":";
  };
  lbBody1->SetCaption(name(e->Body1(), 726));
  lbBody2->SetCaption(name(e->Body2(), 727));
}

void TbiBdbiPtForm::RefreshFromImageButtons() {
  if (model::TBiLinkElement* e = Element()) {
    btnFromImage1->SetVisible(e->fCanPointsFromImage);
    btnFromImage2->SetVisible(e->fCanPointsFromImage);
  }
}

void TbiBdbiPtForm::cDataModified(TObject* Sender) {
  TTwoBodyForm::cDataModified(Sender);
  SetBodyNames();
  RefreshFromImageButtons();
}

void TbiBdbiPtForm::SetElementType(int Value) {
  TTwoBodyForm::SetElementType(Value);
  RefreshFromImageButtons();
}

void TbiBdbiPtForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  model::TBiLinkElement* e = Element();
  if (!edit || !e || edit->Tag < 1 || edit->Tag > 6) return;
  // Read only after the base handler has run. A failed check or an unchanged text leaves the
  // element untouched and unmodified.
  if (expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  // Tag 5 gives point (5 - 1) / 3 + 1 = 2 and coordinate (5 - 1) % 3 + 1 = 2, the Y of point 2.
  e->SetAttachmentPoint((edit->Tag - 1) / 3 + 1, (edit->Tag - 1) % 3 + 1, edit->Text());
  SetDataModification(true);
}

void TbiBdbiPtForm::btnFromImageClick(TObject* Sender) {
  auto* b = dynamic_cast<ui::TSpeedButton*>(Sender);
  if (!b) return;
  // A click on the button of the running mode turns picking off; a click on the other button
  // switches straight to its point.
  SetFromImageMode(fFromImageMode == b->Tag ? -1 : b->Tag);
}

void TbiBdbiPtForm::SetFromImageMode(int Value) {
  SwitchPickingMode(this, fWizardForm, fFromImageMode, Value, btnFromImage1, btnFromImage2,
                    [this](TObject* Picked) { Guarded([&] { SelectPoint(Picked); }); }, false);
}

// A pick that is not a point returns early and leaves the mode on, so the user can pick again. The
// mode is reset last, because the event index and puPointClick both still read it.
void TbiBdbiPtForm::SelectPoint(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  if (!point) return;
  SelectedPoint = point;
  if (onSelectPointEx) onSelectPointEx(point, fFromImageMode + 1);
  puPointClick(fFromImageMode == 0 ? btnFromImage1 : btnFromImage2);
  SetFromImageMode(-1);
}

// Serves two callers: SelectPoint passes a picking button, whose tag gives the point, while a menu
// item goes through the base handler first and finds the point by SelectedBody.
void TbiBdbiPtForm::puPointClick(TObject* Sender) {
  auto* button = dynamic_cast<ui::TSpeedButton*>(Sender);
  if (!button) TTwoBodyForm::puPointClick(Sender);
  model::TBiLinkElement* e = Element();
  if (!SelectedPoint || !e) return;
  int index;
  if (button) {
    index = button->Tag + 1;
    // The body that owns the picked point becomes the element's body, since the coordinates are in
    // that body's axes. If the parent is not a body, the element keeps the one it has.
    auto* owner = dynamic_cast<model::TBody*>(SelectedPoint->Parent());
    if (owner && fFromImageMode == 0)
      e->SetBody1(owner);
    else if (owner && fFromImageMode == 1)
      e->SetBody2(owner);
  } else {
    // Anything other than body 1 counts as body 2; this holds because RefreshPointItem offers the
    // item only for a point of one of the two.
    index = SelectedBody == e->Body1() ? 1 : 2;
  }
  // Comes before the coordinates are copied, as their expressions may use identifiers. An element
  // without an owner falls back to fDataOwner.
  TakePointIdentifiers(SelectedPoint, e->ElOwner() ? e->ElOwner() : fDataOwner);
  for (int c = 1; c <= 3; ++c) e->SetAttachmentPoint(index, c, SelectedPoint->GetPoint(c));
  SetDataModification(true);
  ReplaceCurrentData(e);
}

void TbiBdbiPtForm::RefreshBodyMenu() {
  TTwoBodyForm::RefreshBodyMenu();
  RefreshPointItem();
}

void TbiBdbiPtForm::PanelForPointsResize(TObject*) {
  // Of the 30 pixels held back, 26 go to the left of the edits through the shift below and 4
  // remain on the right.
  const int cw = gbAttachmentPoints->ClientWidth() - 30;
  if (cw <= 0) return;
  AlignHorz3(cw, edX1, edY1, edZ1);
  AlignHorz3(cw, edX2, edY2, edZ2);
  // The shift adds to the current Left, so it must follow a fresh AlignHorz3; alone, it would push
  // the edits 26 pixels further at each resize.
  for (base::TZqEdit* e : {edX1, edY1, edZ1, edX2, edY2, edZ2}) e->SetLeft(e->Left() + 26);
}

}  // namespace zq::forms
