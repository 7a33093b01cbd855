#include "shell/editor/CurveForm.h"

#include <algorithm>
#include <cstdlib>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "forms/EditorHost.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/JointFormServices.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::shell {

namespace {

template <class T>
T* NewControl(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Left, int Top, int Width,
              int Height) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

ui::TLabel* NewLabel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const std::string& Caption,
                     int Left, int Top) {
  auto* l = NewControl<ui::TLabel>(Owner, Parent, Name, Left, Top, 0, 0);
  l->SetCaption(Caption);
  l->SetAutoSize(true);
  return l;
}

const char* const TypeCaptions[6] = {"Выражение",    "Точки 2D",        "B-сплайн 3D",
                                     "Кубич. сплайн", "Интегр. по дуге", "Окружности MCM"};

// Reads a whole text as a decimal integer (blanks around it allowed).
bool ReadInteger(const std::string& Text, long& Value) {
  const std::string t = zq::Trim(Text);
  if (t.empty()) return false;
  char* end = nullptr;
  Value = std::strtol(t.c_str(), &end, 10);
  return end && *end == '\0';
}

model::TBasicElement* ElementAt(numerics::TOOList* List, int Index) {
  return List && Index >= 0 && Index < List->Count() ? dynamic_cast<model::TBasicElement*>(List->Get(Index)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- expression data

TCurveExpressionForm::TCurveExpressionForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("CurveExpressionForm");
  SetClientSize(320, 260);
  auto* heading = NewControl<ui::TLabel>(this, PanelData, "lbHeading", 10, 6, 300, 30);
  heading->SetCaption("3D координаты кривой\nкак функции параметра \"p\"");
  heading->SetAlignment(ui::taCenter);
  gbCoordinates = NewControl<ui::TGroupBox>(this, PanelData, "gbCoordinates", 4, 42, 312, 112);
  gbCoordinates->SetCaption("Координаты кривой");
  gbBounds = NewControl<ui::TGroupBox>(this, PanelData, "gbBounds", 4, 160, 312, 84);
  gbBounds->SetCaption("Границы изменения параметра");
  base::TZqEdit** edits[5] = {&edX, &edY, &edZ, &edPMin, &edPMax};
  static const char* const names[5] = {"edX", "edY", "edZ", "edPMin", "edPMax"};
  static const char* const captions[5] = {"X(P):", "Y(P):", "Z(P):", "Pmin:", "Pmax:"};
  for (int i = 0; i < 5; ++i) {
    ui::TGroupBox* box = i < 3 ? gbCoordinates : gbBounds;
    const int row = i < 3 ? i : i - 3;
    NewLabel(this, box, (std::string("lb") + names[i]).c_str(), captions[i], 8, 24 + 28 * row);
    auto* e = NewControl<base::TZqEdit>(this, box, names[i], 56, 20 + 28 * row, 248, 24);
    e->Tag = i + 1;
    WireExprEdit(e, i < 3 ? base::etCurveExpression : base::etAdvancedConst);
    e->OnExit = [this](TObject* s) { Guarded([&] { edConstExprExit(s); }); };
    *edits[i] = e;
  }
}

model::TZQCurveExpression* TCurveExpressionForm::Data() const {
  return dynamic_cast<model::TZQCurveExpression*>(cData());
}

void TCurveExpressionForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataForm::SetCurrentData(Value);
  model::TZQCurveExpression* d = Data();
  if (!d) return;
  edX->SetText(d->X);
  edY->SetText(d->Y);
  edZ->SetText(d->Z);
  edPMin->SetText(d->PMin());
  edPMax->SetText(d->PMax());
  SetCExprHint(edPMin);
  SetCExprHint(edPMax);
}

void TCurveExpressionForm::edConstExprExit(TObject* Sender) {
  const std::string entry = OldTextData;
  forms::TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  model::TZQCurveExpression* d = Data();
  // A refused text (the check reported it) stores none of the edits.
  if (!edit || !d || NewDataInit || expr::IdentifierCheckResult.Code != 0) return;
  if (edit->Text() == entry) return;
  d->X = edX->Text();
  d->Y = edY->Text();
  d->Z = edZ->Text();
  d->SetPMin(edPMin->Text());
  d->SetPMax(edPMax->Text());
  if (auto* curve = dynamic_cast<model::TZQCurve*>(d->Parent)) curve->Refresh();
  SetDataModification(true);
}

// ---------------------------------------------------------------- the curve list

TCurveForm::TCurveForm(ui::TComponent* Owner) : forms::TDataListForm(Owner) {
  SetName("CurveForm");
  SetClientSize(340, 520);
  DataClass = model::TZQCurve::StaticClass();
  StdName = "Curve";

  PanelForType = NewControl<ui::TPanel>(this, PanelForData, "PanelForType", 0, 0, 340, 32);
  PanelForType->SetAlign(ui::alTop);
  PanelForType->SetBevelOuter(ui::bvNone);
  PanelForType->SetCaption("");
  PanelForType->SetVisible(false);
  NewLabel(this, PanelForType, "lbType", "Тип:", 4, 8);
  cbCurveType = NewControl<ui::TComboBox>(this, PanelForType, "cbCurveType", 34, 4, 200, 24);
  cbCurveType->SetStyle(ui::csDropDownList);
  for (const char* c : TypeCaptions) cbCurveType->Items().Add(c);
  cbCurveType->OnChange = [this](TObject* s) { Guarded([&] { cbCurveTypeClick(s); }); };
  btnAnimate = NewControl<ui::TSpeedButton>(this, PanelForType, "btnAnimate", 240, 3, 26, 26);
  btnAnimate->SetHint("Показать 3D");
  btnCurvature = NewControl<ui::TSpeedButton>(this, PanelForType, "btnCurvature", 267, 3, 26, 26);
  btnCurvature->SetHint("График кривизны кривой");
  btnSave = NewControl<ui::TSpeedButton>(this, PanelForType, "btnSave", 294, 3, 26, 26);
  btnSave->SetHint("Сохранить в файл");
  for (ui::TSpeedButton* b : {btnAnimate, btnCurvature, btnSave}) {
    b->ShowHint = true;
    b->SetFlat(true);
  }
  btnAnimate->SetCaption("3D");
  btnCurvature->SetCaption("k");
  btnSave->SetCaption("S");
  btnCurvature->OnClick = [this](TObject* s) { Guarded([&] { btnCurvatureClick(s); }); };
  btnSave->OnClick = [this](TObject*) {
    Guarded([&] {
      if (model::TZQCurve* c = CurrentCurve()) c->SaveAsText();
    });
  };
  PanelForType->OnResize = [this](TObject*) {
    const int w = PanelForType->ClientWidth();
    btnSave->SetLeft(w - 3 - btnSave->Width());
    btnCurvature->SetLeft(btnSave->Left() - 1 - btnCurvature->Width());
    btnAnimate->SetLeft(btnCurvature->Left() - 1 - btnAnimate->Width());
    cbCurveType->SetWidth(std::max(20, btnAnimate->Left() - 1 - cbCurveType->Left()));
  };

  auto* npanel = NewControl<ui::TPanel>(this, PanelForData, "PanelForNPoints", 0, 32, 340, 30);
  npanel->SetAlign(ui::alTop);
  npanel->SetBevelOuter(ui::bvNone);
  npanel->SetCaption("");
  NewLabel(this, npanel, "lbNPoints", "Число точек на графике:", 4, 7);
  edNPoints = NewControl<ui::TEdit>(this, npanel, "edNPoints", 180, 3, 80, 24);
  edNPoints->OnExit = [this](TObject* s) { Guarded([&] { edNPointsExit(s); }); };
  edNPoints->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { edNPointsExit(s); });
  };

  PanelForLockedEnds = NewControl<ui::TPanel>(this, PanelForData, "PanelForLockedEnds", 0, 62, 340, 46);
  PanelForLockedEnds->SetAlign(ui::alTop);
  PanelForLockedEnds->SetBevelOuter(ui::bvNone);
  PanelForLockedEnds->SetCaption("");
  gbLockedEnds = NewControl<ui::TGroupBox>(this, PanelForLockedEnds, "gbLockedEnds", 0, 0, 340, 46);
  gbLockedEnds->SetAlign(ui::alClient);
  gbLockedEnds->SetCaption("Заблокированные концы кривой");
  chkLockedLeft = NewControl<ui::TCheckBox>(this, gbLockedEnds, "chkLockedLeft", 8, 20, 150, 20);
  chkLockedLeft->SetCaption("Начало");
  chkLockedRight = NewControl<ui::TCheckBox>(this, gbLockedEnds, "chkLockedRight", 176, 20, 150, 20);
  chkLockedRight->SetCaption("Конец");
  for (ui::TCheckBox* c : {chkLockedLeft, chkLockedRight})
    c->OnClick = [this](TObject* s) { Guarded([&] { chkLockedClick(s); }); };
  PanelForLockedEnds->OnResize = [this](TObject*) {
    chkLockedRight->SetLeft(PanelForLockedEnds->ClientWidth() / 2 + 6);
  };

  PageControl1 = NewControl<ui::TPageControl>(this, PanelForData, "PageControl1", 0, 108, 340, 380);
  PageControl1->SetAlign(ui::alClient);
  tsPosition = PageControl1->AddPage("Положение");
  tsPosition->SetName("tsPosition");
  tsData = PageControl1->AddPage("Описание");
  tsData->SetName("tsData");
  PageControl1->SetActivePageIndex(1);

  PositionForm = new forms::TPositionForm(this);
  PositionForm->PanelData->SetParent(tsPosition);
  PositionForm->PanelData->SetAlign(ui::alClient);
  PositionForm->btnFromImage->SetVisible(true);
  PositionForm->onRefresh = [this] {
    if (model::TZQCurve* c = CurrentCurve()) c->Refresh();
    SetDataModification(true);
  };
  OnDeleteElement = [this](model::TBasicElement* e, bool) { CurveDeleted(e); };
  TabsVisible = false;
  tcDataList->Tabs().Clear();
}

TCurveForm::~TCurveForm() {
  MarkDestroying();
  fDestroying = true;
  if (CurrentForm) {
    CurrentForm->SetDestroying(true);
    delete CurrentForm;
    CurrentForm = nullptr;
  }
}

model::TZQCurve* TCurveForm::CurrentCurve() const { return dynamic_cast<model::TZQCurve*>(cData()); }

int TCurveForm::TypeImageIndex(int Type) {
  switch (Type) {
    case model::ctExpression: return 206;
    case model::ct2DPoints: return 207;
    case model::ct3DPoints:
    case model::ct3DSpline:
    case model::ct3DArcInt:
    case model::ct3DMinCrv: return 161;
    default: return -1;
  }
}

int TCurveForm::GetChildType(int Index) {
  model::TZQCurve* c = DataList() ? dynamic_cast<model::TZQCurve*>(ElementAt(DataList(), Index)) : nullptr;
  return c ? TypeImageIndex(c->CurveType()) : -1;
}

void TCurveForm::SetNodeChildren() {
  forms::IEditorHost* editor = WizardForm();
  if (!editor || !DataList()) return;
  std::vector<std::pair<std::string, int>> children;
  for (int i = 0; i < DataList()->Count(); ++i)
    if (model::TBasicElement* e = ElementAt(DataList(), i)) children.emplace_back(e->Name(), GetChildType(i));
  editor->TreeSetChildren(0, 0, &children);
}

void TCurveForm::edNameExit(TObject* Sender) {
  forms::TDataListForm::edNameExit(Sender);
  SetNodeChildren();
}

void TCurveForm::SetLDataIndex(int Value) {
  forms::TDataListForm::SetLDataIndex(Value);
  if (Value >= 0 && DataList())
    if (model::TBasicElement* e = ElementAt(DataList(), Value)) ReplaceCurrentData(e);
  if (DataList()) DataList()->Tag = Value;
}

void TCurveForm::ShowEndsPanel() {
  model::TZQCurve* c = CurrentCurve();
  PanelForLockedEnds->SetVisible(c && !c->Closed());
}

void TCurveForm::SetCurrentData(model::TBasicElement* Value) {
  forms::TDataListForm::SetCurrentData(Value);
  model::TZQCurve* c = CurrentCurve();
  PanelForType->SetVisible(c != nullptr);
  if (c) {
    const bool old = NewDataInit;
    NewDataInit = true;
    ShowEndsPanel();
    PositionForm->SetPosition(c->sPosition.get());
    SetLCurveType(c->CurveType());
    if (CurrentForm && CurrentForm->cData() != c->CurveData.get()) {
      CurrentForm->NewDataInit = true;
      CurrentForm->SetCurrentData(c->CurveData.get());
      CurrentForm->NewDataInit = false;
    }
    chkLockedRight->SetChecked(c->LockedRight);
    chkLockedLeft->SetChecked(c->LockedLeft);
    edNPoints->SetText(zq::IntToStr(c->NPointsGO()));
    NewDataInit = old;
  }
  SetNodeChildren();
  if (forms::IEditorHost* editor = WizardForm(); editor && DataList() && c)
    editor->TreeSelectChild(DataList()->IndexOf(c));
}

void TCurveForm::SetLCurveType(model::TCurveType Value) {
  model::TZQCurve* c = CurrentCurve();
  if (!c) return;
  bool changed = false;
  if (Value != fLCurveType || !CurrentForm) {
    if (CurrentForm) {
      CurrentForm->SetDestroying(true);
      delete CurrentForm;
      CurrentForm = nullptr;
    }
    // Only the expression data has its own form here; the point kinds keep
    // their data and show the type, position and ends.
    if (Value == model::ctExpression) {
      auto* form = new TCurveExpressionForm(this);
      form->OwnerForm = this;
      form->SetWizardForm(WizardForm());
      form->SetDataOwner(DataOwner());
      form->PanelData->SetParent(tsData);
      form->PanelData->SetAlign(ui::alClient);
      CurrentForm = form;
    }
    fLCurveType = Value;
    if (c->CurveType() != Value) {
      c->SetCurveType(Value);
      changed = true;
    }
    if (CurrentForm) {
      const bool old = CurrentForm->NewDataInit;
      CurrentForm->NewDataInit = true;
      CurrentForm->SetCurrentData(c->CurveData.get());
      CurrentForm->NewDataInit = old;
    }
    if (changed) {
      c->Refresh();
      SetDataModification(true);
    }
  }
  if (cbCurveType->ItemIndex() != int(c->CurveType())) {
    const bool old = NewDataInit;
    NewDataInit = true;
    cbCurveType->SetItemIndex(int(c->CurveType()));
    NewDataInit = old;
  }
}

void TCurveForm::cbCurveTypeClick(TObject*) {
  if (NewDataInit || !CurrentCurve() || !CanOperate) {
    if (CurrentCurve() && cbCurveType->ItemIndex() != int(fLCurveType) && !NewDataInit) {
      const bool old = NewDataInit;
      NewDataInit = true;
      cbCurveType->SetItemIndex(int(fLCurveType));
      NewDataInit = old;
    }
    return;
  }
  const int i = cbCurveType->ItemIndex();
  if (i < 0) {
    cbCurveType->SetItemIndex(int(fLCurveType));
    return;
  }
  SetLCurveType(model::TCurveType(i));
}

void TCurveForm::chkLockedClick(TObject* Sender) {
  model::TZQCurve* c = CurrentCurve();
  if (!c || NewDataInit) return;
  bool& flag = Sender == chkLockedLeft ? c->LockedLeft : c->LockedRight;
  const bool state = static_cast<ui::TCheckBox*>(Sender)->Checked();
  if (state == flag) return;
  flag = state;
  SetDataModification(true);
}

void TCurveForm::edNPointsExit(TObject*) {
  model::TZQCurve* c = CurrentCurve();
  if (!c || NewDataInit) return;
  long n = 0;
  if (!ReadInteger(edNPoints->Text(), n)) {
    base::ShowProgramMessage(base::LocalisedStrings(682), base::mtError, {base::mbOK}, 0, false);
    if (edNPoints->CanFocus()) edNPoints->SetFocus();
    return;
  }
  n = std::labs(n);
  if (n < 2) {
    edNPoints->SetText("2");
    n = 2;
  }
  if (n != c->NPointsGO()) {
    c->SetNPointsGO(int32_t(n));
    SetDataModification(true);
  }
}

void TCurveForm::SetDataModification(bool Value) {
  if (model::TZQCurve* c = CurrentCurve()) {
    c->CreateGO(true);
    ShowEndsPanel();
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(DataOwner() ? DataOwner() : WizardProject())) mbs->RefreshGO();
  }
  forms::TDataListForm::SetDataModification(Value);
}

void TCurveForm::btnCurvatureClick(TObject*) {
  model::TZQCurve* c = CurrentCurve();
  if (!c) return;
  model::TSingleArray s, k;
  c->Curvature(s, k, c->NPointsGO());
  c->FreeLengthFunction();
  forms::TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(1761);
  plot.CurveWidth = 2;
  plot.SelectedWidth = 4;
  plot.Modal = true;
  forms::TPlotCurve curve;
  curve.Caption = base::LocalisedStrings(745);
  curve.Width = 2;
  curve.X.assign(s.begin(), s.end());
  curve.Y.assign(k.begin(), k.end());
  plot.Curves.push_back(std::move(curve));
  forms::ShowStaticPlot(this, plot);
}

void TCurveForm::CurveDeleted(model::TBasicElement* Curve) {
  auto* mbs = dynamic_cast<model::TZQMBSObject*>(DataOwner() ? DataOwner() : WizardProject());
  if (!mbs) return;
  mbs->OnDeleteCurve(Curve);
  mbs->RefreshGO();
}

}  // namespace zq::shell
