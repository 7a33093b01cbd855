#include "simshell/ui/VectorScaleForm.h"

#include "platform/rtl/Numbers.h"

namespace zq::simshell {

namespace {

constexpr const char* Captions[10] = {"Скорость, м/с",          "Ускорение, м/с^2",   "Угол, рад",
                                      "Угловая скорость, рад/с", "Угловое ускорение, рад/с^2", "Сила, Н",
                                      "Момент, Н*м",            "Длина стрелки",      "Радиус стрелки",
                                      "Радиус вектора"};

std::array<double*, 10> Fields(views::TVectorScales& S) {
  return {&S.ScaleV, &S.ScaleA, &S.ScaleAng, &S.ScaleOM, &S.ScaleE,
          &S.ScaleF, &S.ScaleM, &S.ArrowLength, &S.ArrowRad, &S.VectorRad};
}

}  // namespace

ui::TButton* DialogButton(ui::TForm& Form, const char* Name, const char* Caption, int ModalResult, int Left, int Top) {
  auto* b = new ui::TButton(&Form);
  b->SetName(Name);
  b->SetParent(&Form);
  b->SetCaption(Caption);
  b->Default = ModalResult == ui::mrOk;
  b->Cancel = ModalResult == ui::mrCancel;
  b->ModalResult = ModalResult;
  b->SetBounds(Left, Top, 80, 26);
  return b;
}

TVectorScaleFrm::TVectorScaleFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("VectorScaleFrm");
  SetCaption("Масштаб векторов");
  SetBorderStyle(ui::bsDialog);
  Position = ui::poOwnerFormCenter;
  SetClientSize(330, 10 * 28 + 56);
  for (int i = 0; i < 10; ++i) {
    auto* l = new ui::TLabel(this);
    l->SetParent(this);
    l->SetCaption(Captions[i]);
    l->SetBounds(10, 14 + 28 * i, 200, 16);
    Edits[size_t(i)] = new ui::TEdit(this);
    Edits[size_t(i)]->SetName("edScale" + std::to_string(i + 1));
    Edits[size_t(i)]->SetParent(this);
    Edits[size_t(i)]->SetBounds(220, 10 + 28 * i, 100, 22);
  }
  btnOK = DialogButton(*this, "btnOK", "OK", ui::mrOk, 154, 10 * 28 + 20);
  btnOK->OnClick = [this](TObject*) { btnOKClick(); };
  btnCancel = DialogButton(*this, "btnCancel", "Отменить", ui::mrCancel, 240, 10 * 28 + 20);
}

void TVectorScaleFrm::SetVectorScales(views::TVectorScales* Value) {
  fVectorScales = Value;
  if (!Value) return;
  const auto f = Fields(*Value);
  for (size_t i = 0; i < f.size(); ++i) Edits[i]->SetCaption(FloatToStr(*f[i]));
}

void TVectorScaleFrm::btnOKClick() {
  if (!fVectorScales) return;
  const auto f = Fields(*fVectorScales);
  for (size_t i = 0; i < f.size(); ++i) {
    const double v = StrToFloatDef(Edits[i]->Caption(), -1);
    if (v > 0) *f[i] = v;
  }
}

}  // namespace zq::simshell
