/*
 * Runs the histogram window's two modal dialogs and moves values between them, the window and its
 * variables. ShowParamDialog drives the settings dialog: InitParamForm fills it, the OK button
 * closes it once SelfCheck passes, and ReadParamForm writes the choices back inside an update
 * bracket that ShowParamDialog closes. EditSelectedVariables drives the variable dialog, either
 * through THistogramVar::Modify for one variable or by filling and reading the form itself for
 * several. Both dialogs use index -1 in the colour and fill style boxes for mixed values, and a
 * box still at -1 leaves the variables as they are.
 */
#include "graphs/histogram/HistParamForms.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "base/Messages.h"
#include "graphs/base/GraphImages.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/histogram/HistogramForm.h"
#include "graphs/variables/ParamFormBuilders.h"

namespace zq::graphs {

using namespace ui;
using namespace paramform;

namespace {

// The size is fixed at 90 by 26; the small colour buttons narrow theirs with SetWidth afterwards.
TButton* DialogButton(TWinControl* Parent, const std::string& Name, const std::string& Caption, int X, int Y) {
  auto* b = new TButton(Parent);
  b->SetName(Name);
  b->SetParent(Parent);
  b->SetCaption(Caption);
  b->SetBounds(X, Y, 90, 26);
  return b;
}

TEdit* Edit(TWinControl* Parent, const std::string& Name, int X, int Y, int W) {
  auto* e = new TEdit(Parent);
  e->SetName(Name);
  e->SetParent(Parent);
  e->SetBounds(X, Y, W, 24);
  return e;
}

// The picture of fill style Index: the image of the shared list inside a
// white square, on blue when the item is the chosen one.
QIcon BrushStyleIcon(int Index, bool Selected) {
  // Two nested rectangles make the frame: the outer one is filled with the selection colour, the
  // inner one is white with a black outline and leaves one pixel of the outer visible on each
  // side.
  QImage img(20, 20, QImage::Format_RGB32);
  TCanvas c(&img);
  c.Brush = TBrush{Selected ? clBlue : clWhite, bsSolid};
  c.Pen.Color = Selected ? clBlue : clWhite;
  c.Rectangle(0, 0, 20, 20);
  c.Brush.Color = clWhite;
  c.Pen.Color = clBlack;
  c.Rectangle(1, 1, 19, 19);
  TBitmap b;
  // When the shared list has no image for Index, the icon stays an empty white square, so the item
  // still has a picture of the right size.
  if (dmGraph().ImageListBrushStyles->GetBitmap(Index, b)) c.StretchDraw({3, 3, 17, 17}, b);
  // The canvas paints into img, so it is flushed before img is copied into the pixmap.
  c.Flush();
  return QIcon(QPixmap::fromImage(img));
}

}  // namespace

// Both dialogs build their fill style box here, so an item's position means the same in each: it
// is the number passed to SetBrushStyleIndex and later turned into a brush style by DrawBars.
TComboBox* NewBrushStyleBox(TWinControl* Parent, int X, int Y) {
  auto* b = new TComboBox(Parent);
  b->SetName("cbBrushStyle");
  b->SetParent(Parent);
  b->SetStyle(csOwnerDrawFixed);
  b->SetBounds(X, Y, 60, 26);
  b->Combo()->setIconSize(QSize(20, 20));
  for (int i = 0; i < 8; ++i) {
    // The item has to exist before its icon can be set at index i. Its text stays empty because
    // the picture alone identifies the style.
    b->Items().Add("");
    b->Combo()->setItemIcon(i, BrushStyleIcon(i, false));
  }
  // Nothing is chosen at first. The same -1 later stands for variables whose fill styles differ.
  b->SetItemIndex(-1);
  return b;
}

// ---- TGeneralHistParamFrm ---------------------------------------------------------

TGeneralHistParamFrm::TGeneralHistParamFrm(TComponent* Owner) : TForm(Owner) {
  SetCaption("Параметры окна");
  SetBorderStyle(bsDialog);
  Position = poOwnerFormCenter;
  SetClientSize(430, 380);
  auto* bottom = new TPanel(this);
  bottom->SetParent(this);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(40);
  bottom->SetBevelOuter(bvNone);
  ApplyBtn = DialogButton(bottom, "ApplyBtn", "OK", 230, 7);
  ApplyBtn->SetDefault(true);
  // The button gets a click handler instead of a ModalResult, so the dialog stays open when
  // SelfCheck refuses the input. The cancel button does have a ModalResult and closes without a
  // check.
  ApplyBtn->OnClick = [this](TObject*) {
    if (SelfCheck()) SetModalResult(mrOk);
  };
  CancelBtn = DialogButton(bottom, "CancelBtn", "Отменить", 330, 7);
  CancelBtn->Cancel = true;
  CancelBtn->ModalResult = mrCancel;
  // The two colour dialogs also hold the chosen colours while the window is open: InitParamForm
  // fills them, the samples are painted from them and ReadParamForm takes the result from them.
  ColorDialogBack = new TColorDialog(this);
  ColorDialogFont = new TColorDialog(this);

  PageControl = Pages(this, "PageControl");
  tsGeneral = PageControl->AddPage("Окно");
  Label(tsGeneral, "Заголовок", 10, 10);
  EditCaption = Edit(tsGeneral, "EditCaption", 10, 32, 390);
  gbVisibleArea = Group(tsGeneral, "Видимая область окна", 10, 70, 390, 60);
  YMin = Calc(gbVisibleArea, "YMin", 10, 25);
  Label(gbVisibleArea, "< Y <", 130, 25, 40);
  YMax = Calc(gbVisibleArea, "YMax", 180, 25);
  // The group is hidden, but its two fields still take part: InitParamForm fills them from the
  // axis, SelfCheck compares them and ReadParamForm passes them to SetRanges.
  gbVisibleArea->SetVisible(false);

  tsAxis = PageControl->AddPage("Оси");
  PageControlAxes = Pages(tsAxis, "PageControlAxes");
  TTabSheet* style = PageControlAxes->AddPage("Стиль");
  cbGrid = Check(style, "cbGrid", "Основные линии", 10, 10);
  sgGridStyle = new TRadioGroup(style);
  sgGridStyle->SetName("sgGridStyle");
  sgGridStyle->SetParent(style);
  sgGridStyle->SetCaption("Стиль основных линий");
  sgGridStyle->SetColumns(2);
  sgGridStyle->Items().Add("сплошные");
  sgGridStyle->Items().Add("пунктирные");
  sgGridStyle->SetBounds(10, 35, 370, 50);
  cbAdditionalGrid = Check(style, "cbAdditionalGrid", "Вспомогательные штрихи", 10, 95);
  cbScaleFactors = Check(style, "cbScaleFactors", "Показывать множители по осям ", 10, 120);
  TTabSheet* marks = PageControlAxes->AddPage("Разметка");
  Label(marks, "Подпись по оси ординат", 10, 5, 300);
  edNameY = Edit(marks, "edNameY", 10, 27, 370);
  TGroupBox* steps = Group(marks, "Шаг основных линий", 10, 60, 370, 80);
  cbAutoStepY = Check(steps, "cbAutoStepY", "Автоматический выбор шага по оси Y", 10, 22, 350);
  lbStepY = Label(steps, "Шаг по оси Y", 10, 47);
  ceStepY = Calc(steps, "ceStepY", 150, 47);
  TGroupBox* scales = Group(marks, "Масштабные множители", 10, 145, 370, 80);
  cbAutoScaleY = Check(scales, "cbAutoScaleY", "Автоматический выбор масштаба по Y", 10, 22, 350);
  lbScaleY = Label(scales, "Масштаб вдоль Y", 10, 47);
  ceScaleY = Calc(scales, "ceScaleY", 150, 47);
  // Both check boxes share one handler that sets the state of both pairs again, so it doesn't
  // matter which of them was clicked.
  cbAutoStepY->OnClick = [this](TObject*) { UpdateStepScaleControls(); };
  cbAutoScaleY->OnClick = [this](TObject*) { UpdateStepScaleControls(); };

  tsDesign = PageControl->AddPage("Оформление");
  PageControlDesign = Pages(tsDesign, "PageControlDesign");
  TTabSheet* general = PageControlDesign->AddPage("Общие");
  Label(general, "Размер шрифта", 10, 10);
  seFontSize = Spin(general, "seFontSize", 3, 30, 150, 10);
  // The font size shows in the example alone, so the two colour samples needn't be painted again.
  seFontSize->OnChange = [this](TObject*) { DrawExample(); };
  Label(general, "Цвет фона", 10, 45);
  imJustBackColor = Sample(general, "imJustBackColor", 150, 45);
  btnBackGroundColor = DialogButton(general, "btnBackGroundColor", "...", 220, 43);
  btnBackGroundColor->SetWidth(30);
  btnBackGroundColor->SetHint("Выбрать цвет фона");
  btnBackGroundColor->OnClick = [this](TObject*) {
    // Each colour appears both in its own sample and in the example picture, hence the refresh of
    // all three.
    if (ColorDialogBack->Execute()) RefreshSamples();
  };
  Label(general, "Цвет текста и линий", 10, 80);
  imJustFontColor = Sample(general, "imJustFontColor", 150, 80);
  btnTextColor = DialogButton(general, "btnTextColor", "...", 220, 78);
  btnTextColor->SetWidth(30);
  btnTextColor->SetHint("Выбрать цвет текста и линий");
  btnTextColor->OnClick = [this](TObject*) {
    if (ColorDialogFont->Execute()) RefreshSamples();
  };
  Label(general, "Образец", 270, 10);
  imExample = Sample(general, "imExample", 270, 35, 110, 80);
  Label(general, "Ширина рамки", 10, 120);
  seAxesWidth = Spin(general, "seAxesWidth", 1, 10, 150, 120);
  TTabSheet* margins = PageControlDesign->AddPage("Поля");
  TGroupBox* screen = Group(margins, "На экране", 10, 10, 370, 150);
  // Builds one margin row from a caption, a spin edit and the unit label, and returns the edit so
  // that it can be kept in its field.
  const auto margin = [&](const std::string& Name, const std::string& Caption, int Y) {
    Label(screen, Caption, 10, Y);
    // The limit of 1000 is provisional: InitParamForm replaces it with a quarter of the paint
    // box's height or width.
    TRxSpinEdit* s = Spin(screen, Name, 1, 1000, 120, Y);
    Label(screen, "точек", 200, Y, 60);
    return s;
  };
  seOfsTop = margin("seOfsTop", "Сверху", 22);
  seOfsBottom = margin("seOfsBottom", "Снизу", 52);
  seOfsLeft = margin("seOfsLeft", "Слева", 82);
  seOfsRight = margin("seOfsRight", "Справа", 112);
  TTabSheet* bars = PageControlDesign->AddPage("Параметры гистограмм");
  Label(bars, "Цвет:", 10, 10, 60);
  ColorBox = new TColorBox(bars);
  ColorBox->SetName("ColorBox");
  ColorBox->SetParent(bars);
  ColorBox->SetBounds(80, 10, 90, 24);
  // The caption has two lines, so the label is made 34 high.
  Label(bars, "Стиль\nзаливки:", 10, 45, 60)->SetHeight(34);
  cbBrushStyle = NewBrushStyleBox(bars, 80, 48);
  ExtremeCheck = Check(bars, "ExtremeCheck", "Отображать предельные значения", 10, 90);
  // Entering the design page paints the samples again from the current colours and font size.
  PageControl->OnChange = [this](TObject*) {
    if (PageControl->ActivePage() == tsDesign) RefreshSamples();
  };
}

// InitParamForm calls this last, because the enabled states depend on the check boxes and the
// samples on the colours and font size it has just set.
void TGeneralHistParamFrm::InternalInit() {
  PageControl->SetActivePageIndex(0);
  PageControlAxes->SetActivePageIndex(0);
  PageControlDesign->SetActivePageIndex(0);
  UpdateStepScaleControls();
  RefreshSamples();
}

bool TGeneralHistParamFrm::SelfCheck() {
  // Equal limits are refused too: 5 and 5 would leave a range of zero, and the drawing code
  // divides by the range.
  if (YMin->Value() >= YMax->Value()) {
    base::ShowProgramMessage(GraphResString(30001), base::mtError, {base::mbOK});
    return false;
  }
  return true;
}

void TGeneralHistParamFrm::RefreshSamples() {
  DrawColorSamples();
  DrawExample();
}

// Fills each sample with the colour held by its colour dialog. The image is told of the change
// after the canvas has been flushed.
void TGeneralHistParamFrm::DrawColorSamples() {
  const std::pair<TImage*, TColor> samples[] = {{imJustBackColor, ColorDialogBack->Color},
                                                 {imJustFontColor, ColorDialogFont->Color}};
  for (auto [image, color] : samples) {
    TBitmap& b = image->Picture();
    b.Canvas().Brush = TBrush{color, bsSolid};
    b.Canvas().FillRect({0, 0, b.Width(), b.Height()});
    b.Canvas().Flush();
    image->PictureChanged();
  }
}

// Draws a small preview with the chosen background, text colour and font size: the text at the
// bottom and a line near the top in the same colour as the text.
void TGeneralHistParamFrm::DrawExample() {
  TBitmap& b = imExample->Picture();
  TCanvas& c = b.Canvas();
  c.Brush = TBrush{ColorDialogBack->Color, bsSolid};
  c.FillRect({0, 0, b.Width(), b.Height()});
  c.Font.SetColor(ColorDialogFont->Color);
  // The size is rounded down as in ReadParamForm, so 7.9 previews as the 7 that will be applied.
  // The lower bound of 1 keeps the font size positive.
  c.Font.SetSize(std::max(1, int(std::floor(seFontSize->Value()))));
  // With a clear brush the text is drawn over the background without a box of its own.
  c.Brush.Style = bsClear;
  const int tw = c.TextWidth("123"), th = c.TextHeight("123");
  // The text is centred across the picture and ends 2 pixels above its lower edge. In a picture
  // 110 wide, a text 20 wide starts at 55 - 10 = 45.
  c.TextOut(b.Width() / 2 - tw / 2, b.Height() - th - 2, "123");
  c.Pen = TPen{ColorDialogFont->Color, 1, psSolid, pmCopy};
  c.MoveTo(5, 5);
  c.LineTo(b.Width() - 5, 5);
  c.Flush();
  imExample->PictureChanged();
}

// A manual step or scale can be edited only while its automatic choice is off. The value stays in
// the disabled field and is still read back by ReadParamForm.
void TGeneralHistParamFrm::UpdateStepScaleControls() {
  lbStepY->SetEnabled(!cbAutoStepY->Checked());
  ceStepY->SetEnabled(!cbAutoStepY->Checked());
  lbScaleY->SetEnabled(!cbAutoScaleY->Checked());
  ceScaleY->SetEnabled(!cbAutoScaleY->Checked());
}

// ---- THistPropertyForm ------------------------------------------------------------

THistPropertyForm::THistPropertyForm(TComponent* Owner) : TForm(Owner) {
  SetCaption("Переменная");
  SetBorderStyle(bsDialog);
  Position = poOwnerFormCenter;
  SetClientSize(260, 160);
  Label(this, "Цвет:", 10, 12, 60);
  ColorBox = new TColorBox(this);
  ColorBox->SetName("ColorBox");
  ColorBox->SetParent(this);
  ColorBox->SetBounds(80, 12, 90, 24);
  Label(this, "Стиль\nзаливки:", 10, 45, 60)->SetHeight(34);
  cbBrushStyle = NewBrushStyleBox(this, 80, 48);
  VisibleCheck = Check(this, "VisibleCheck", "Видна", 10, 90, 200);
  btnOk = DialogButton(this, "btnOk", "Применить", 60, 125);
  btnOk->SetDefault(true);
  btnOk->OnClick = [this](TObject*) { OkClick(); };
  btnCancel = DialogButton(this, "btnCancel", "Отменить", 160, 125);
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
}

// A null variable leaves the form unchanged. The variable's name is appended to the current
// caption, so a second call on the same form would add a second name; Modify creates a new form
// each time.
void THistPropertyForm::SetGraphVar(THistogramVar* Value) {
  if (!Value) return;
  SetCaption(Caption() + " - " + Value->Caption());
  fGraphVar = Value;
  VisibleCheck->SetChecked(Value->Visible());
  ColorBox->SetSelected(Value->Color());
  cbBrushStyle->SetItemIndex(Value->BrushStyleIndex());
}

// Without a variable this just closes the form with mrOk. EditSelectedVariables relies on that
// when it edits several variables and applies the choices itself.
void THistPropertyForm::OkClick() {
  if (fGraphVar) {
    // Visibility is applied before the question about white and doesn't depend on its answer.
    fGraphVar->SetVisible(VisibleCheck->Checked());
    const TColor c = ColorBox->Selected();
    // The mask compares the low 24 bits and ignores the top byte. A colour of 0xFFFFFF brings up
    // the question, while 0xFFFFFE is accepted at once because the condition stops at its first
    // part.
    const bool apply = (uint32_t(c) & 0xFFFFFFu) != 0xFFFFFFu ||
                       base::ShowProgramMessage(GraphResString(30021), base::mtConfirmation,
                                                {base::mbYes, base::mbNo}) == mrYes;
    // Answering no drops the new fill style together with the colour. The form closes with mrOk
    // all the same, so the caller still refreshes its picture.
    if (apply) {
      fGraphVar->SetColor(c);
      fGraphVar->SetBrushStyleIndex(cbBrushStyle->ItemIndex());
    }
  }
  SetModalResult(mrOk);
}

// ---- the transfers of the window --------------------------------------------------

bool THistogramVar::Modify() {
  // The form lives on the stack without an owner and is destroyed on return. The result tells
  // EditSelectedVariables whether to redraw the window.
  THistPropertyForm f(nullptr);
  f.SetGraphVar(this);
  const bool ok = f.ShowModal() == mrOk;
  f.Hide();
  return ok;
}

// Copies the window's state into the dialog before it is shown. ReadParamForm is the reverse, so a
// setting added here needs its counterpart there.
void THistogramForm::InitParamForm(TGeneralHistParamFrm* D) {
  D->EditCaption->SetText(fGraphCaption);
  D->YMin->SetValue(YAxis->Min());
  D->YMax->SetValue(YAxis->Max());
  D->cbAutoStepY->SetChecked(AutoStepY);
  D->ceStepY->SetValue(ManualStepY);
  D->cbAutoScaleY->SetChecked(AutoScaleY);
  D->ceScaleY->SetValue(ManualScaleY);
  D->seAxesWidth->SetValue(fAxesWidth);
  D->cbGrid->SetChecked(NetVisible);
  D->cbAdditionalGrid->SetChecked(AdditionalGrid);
  // Item 0 is the solid line and item 1 the dashed one; ReadParamForm tests for 0.
  D->sgGridStyle->SetItemIndex(fGridStyleSolid ? 0 : 1);
  D->seFontSize->SetValue(fFontSize);
  D->cbScaleFactors->SetChecked(ScaleFactors);
  D->ColorDialogBack->Color = fBackColor;
  D->ColorDialogFont->Color = fFontColor;
  // The limits are set before the values, so the margins are entered under the new bounds. A paint
  // box 400 high allows 100 at the top and 100 at the bottom, the same quarter that
  // PanelDrawResize enforces.
  D->seOfsTop->SetMaxValue(PaintBox->Height() / 4);
  D->seOfsBottom->SetMaxValue(PaintBox->Height() / 4);
  D->seOfsLeft->SetMaxValue(PaintBox->Width() / 4);
  D->seOfsRight->SetMaxValue(PaintBox->Width() / 4);
  D->seOfsTop->SetValue(fOfsTop);
  D->seOfsBottom->SetValue(fOfsBottom);
  D->seOfsLeft->SetValue(fOfsLeft);
  D->seOfsRight->SetValue(fOfsRight);
  D->edNameY->SetText(fDimMarkOrdinate);
  // Both flags start false for an empty list, which keeps fVars[0] below from being read when
  // there is no variable.
  bool sameColor = !fVars.empty(), sameBrush = !fVars.empty();
  for (const THistogramVar* v : fVars) {
    sameColor = sameColor && v->Color() == fVars[0]->Color();
    sameBrush = sameBrush && v->BrushStyleIndex() == fVars[0]->BrushStyleIndex();
  }
  // The box shows a colour only if the variables agree on it. Otherwise it shows none, and
  // ReadParamForm then leaves their different colours alone.
  if (sameColor)
    D->ColorBox->SetSelected(fVars[0]->Color());
  else
    D->ColorBox->SetItemIndex(-1);
  D->cbBrushStyle->SetItemIndex(sameBrush ? fVars[0]->BrushStyleIndex() : -1);
  D->ExtremeCheck->SetChecked(fExtremeChecked);
  D->InternalInit();
}

// On anything but mrOk this returns with Applied untouched and no bracket opened. On mrOk it
// leaves the bracket open, and the caller must close it with EndUpDate when Applied is true.
void THistogramForm::ReadParamForm(TGeneralHistParamFrm* D, bool& Applied) {
  if (D->ModalResult() != mrOk) return;
  // With the bracket open, the redraws requested by the font, margin and ordinate setters below
  // are skipped, and one redraw follows at the end.
  BeginUpdate();
  Applied = true;
  SetGraphCaption(D->EditCaption->Text());
  D->Hide();
  YAxis->SetRanges(D->YMin->Value(), D->YMax->Value());
  // The frame width and font size are rounded down, the margins and the manual scale to the
  // nearest integer.
  SetAxesWidth(int(std::floor(D->seAxesWidth->Value())));
  AdditionalGrid = D->cbAdditionalGrid->Checked();
  SetGridStyleSolid(D->sgGridStyle->ItemIndex() == 0);
  SetFontSize(int(std::floor(D->seFontSize->Value())));
  ScaleFactors = D->cbScaleFactors->Checked();
  NetVisible = D->cbGrid->Checked();
  AutoStepY = D->cbAutoStepY->Checked();
  ManualStepY = D->ceStepY->Value();
  AutoScaleY = D->cbAutoScaleY->Checked();
  // The manual scale is a power of ten: with 3, DrawAxisLabels divides the labels by 1000.
  ManualScaleY = int(std::nearbyint(D->ceScaleY->Value()));
  SetOfsTop(int(std::nearbyint(D->seOfsTop->Value())));
  SetOfsBottom(int(std::nearbyint(D->seOfsBottom->Value())));
  SetOfsLeft(int(std::nearbyint(D->seOfsLeft->Value())));
  SetOfsRight(int(std::nearbyint(D->seOfsRight->Value())));
  SetBackColor(D->ColorDialogBack->Color);
  SetFontColor(D->ColorDialogFont->Color);
  SetDimMarkOrdinate(D->edNameY->Text());
  SetExtremeChecked(D->ExtremeCheck->Checked());
  for (THistogramVar* v : fVars) {
    if (D->ColorBox->ItemIndex() != -1) v->SetColor(D->ColorBox->Selected());
    if (D->cbBrushStyle->ItemIndex() != -1) v->SetBrushStyleIndex(D->cbBrushStyle->ItemIndex());
  }
  // A manual step of zero, or one giving more than 200 intervals, switches the automatic step back
  // on. A range of 10 with a step of 0.01 gives 1000 and is replaced. The zero test comes first so
  // that the division isn't made with zero.
  if (ManualStepY == 0 || (YAxis->Max() - YAxis->Min()) / ManualStepY > 200) AutoStepY = true;
}

// The inner scope destroys the dialog before the window is rescaled and redrawn.
void THistogramForm::ShowParamDialog() {
  bool applied = false;
  {
    TGeneralHistParamFrm d(this);
    InitParamForm(&d);
    d.ShowModal();
    ReadParamForm(&d, applied);
  }
  if (applied) {
    // SetFullView opens and closes its own bracket inside the one from ReadParamForm, so the
    // picture is drawn once, by the EndUpDate below. With extremes shown, its range replaces the
    // one read from the dialog.
    if (fExtremeChecked) SetFullView();
    EndUpDate();
  }
}

// One selected variable is edited through its own Modify. Several share one form, where a value
// they don't agree on is shown as undecided and stays as it is unless the user chooses one.
void THistogramForm::EditSelectedVariables() {
  std::vector<THistogramVar*> sel;
  for (int i = 0; i < lvVariables->ItemCount(); ++i)
    if (lvVariables->Items(i)->Selected() && lvVariables->Items(i)->Data)
      sel.push_back(static_cast<THistogramVar*>(lvVariables->Items(i)->Data));
  if (lvVariables->SelCount() < 2) {
    if (sel.empty()) return;
    THistogramVar* v = sel[0];
    // Modify changes the variable itself; what remains here is the redraw, provided the variable
    // belongs to a window.
    if (v->Modify() && v->Window()) v->Window()->RefreshGraphField();
    return;
  }
  if (sel.empty()) return;
  // SetGraphVar is not called on this form, so its OK button only closes it and the loop below
  // does the applying.
  THistPropertyForm f(nullptr);
  // The first selected variable is the reference: the others are compared with it, and its values
  // are shown where all agree.
  THistogramVar* ref = sel[0];
  bool visDiff = false, colorDiff = false, brushDiff = false;
  for (const THistogramVar* v : sel) {
    visDiff = visDiff || v->Visible() != ref->Visible();
    colorDiff = colorDiff || v->Color() != ref->Color();
    brushDiff = brushDiff || v->BrushStyleIndex() != ref->BrushStyleIndex();
  }
  f.SetCaption(GraphResString(516));
  f.VisibleCheck->SetChecked(ref->Visible());
  // The grey state is set after the tick, since it has to replace the value just shown. If it is
  // still grey on OK, the visibility of the variables is not touched.
  if (visDiff) f.VisibleCheck->SetState(cbGrayed);
  if (colorDiff)
    f.ColorBox->SetItemIndex(-1);
  else
    f.ColorBox->SetSelected(ref->Color());
  f.cbBrushStyle->SetItemIndex(brushDiff ? -1 : ref->BrushStyleIndex());
  if (f.ShowModal() == mrOk) {
    // Each property is tested on its own, so a new colour can be given to all while their
    // different fill styles and visibility are kept.
    for (THistogramVar* v : sel) {
      if (f.ColorBox->ItemIndex() != -1) v->SetColor(f.ColorBox->Selected());
      if (f.VisibleCheck->State() != cbGrayed) v->SetVisible(f.VisibleCheck->Checked());
      if (f.cbBrushStyle->ItemIndex() != -1) v->SetBrushStyleIndex(f.cbBrushStyle->ItemIndex());
    }
    if (ref->Window()) ref->Window()->RefreshGraphField();
  }
  f.Hide();
}

}  // namespace zq::graphs
