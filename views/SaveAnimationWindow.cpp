/*
 * Builds two special-purpose windows on top of the input animation window. SaveModelPicture
 * creates the first on a model, and WriteObjectPicture shows it, fits its paint box to a fixed
 * size, draws, waits for the progress bar and writes the captured view to a bitmap file. The
 * second draws at the size held in ButtonPictureHeight and ButtonPictureWidth. Its menu item opens
 * TPicSizeForm, and an accepted dialog updates those two globals, so a window built later starts
 * with the same size.
 */
#include "views/SaveAnimationWindow.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "model/object/ZQCustomObject.h"

namespace zq::views {

TSaveAnimationWindow::TSaveAnimationWindow(ui::TComponent* Owner) : TInpAnimationWindow(Owner) {
  SetName("SaveAnimationWindow");
  SetCaption("Запись...");
  SetBorderStyle(ui::bsSingle);
  ToolBarButtons->SetVisible(false);
  PanelProgressBar = new ui::TPanel(this);
  PanelProgressBar->SetParent(this);
  PanelProgressBar->SetAlign(ui::alBottom);
  PanelProgressBar->SetBounds(0, 0, 218, 18);
  ProgressBar = new ui::TProgressBar(this);
  ProgressBar->SetParent(PanelProgressBar);
  ProgressBar->SetAlign(ui::alClient);
  Timer1 = new ui::TTimer(this);
  // The bar moves only while messages are processed, which is why WriteObjectPicture pumps them as
  // it waits.
  Timer1->SetInterval(3);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  Timer1->SetEnabled(true);
  SetDrawObjectType(awtObject);
  // It draws the model being saved, whether or not an editor shows it.
  NeedObject = false;
}

void TSaveAnimationWindow::Timer1Timer(TObject*) {
  // The step is cut off at the maximum: with a maximum of 100, a bar at 99 goes to 100, not 102.
  // WriteObjectPicture stops waiting once the maximum is reached.
  if (ProgressBar->Position() < ProgressBar->Max())
    ProgressBar->SetPosition(std::min(ProgressBar->Max(), ProgressBar->Position() + 3));
}

// The window has no owner, so the unique_ptr alone frees it on return. The model is only referred
// to and must outlive the call.
bool SaveModelPicture(model::TZQCustomObject& Model, const std::string& Folder) {
  std::unique_ptr<TSaveAnimationWindow> w(new TSaveAnimationWindow(nullptr));
  w->SetZQSimpleObject(&Model);
  w->SetOwnerForm(w.get());
  return w->WriteObjectPicture(Folder);
}

bool TSaveAnimationWindow::WriteObjectPicture(const std::string& Folder) {
  Show();
  ui::Application().ProcessMessages();
  // The client area also holds the progress panel, so it is changed by what the paint box lacks: a
  // box 200 wide widens the client by 18. Pumping messages lets the new layout take effect before
  // it is measured again, and three tries bound the loop if the size cannot be reached.
  for (int k = 0; k < 3 && (PaintBox->Width() != 218 || PaintBox->Height() != 263); ++k) {
    SetClientSize(ClientWidth() + 218 - PaintBox->Width(), ClientHeight() + 263 - PaintBox->Height());
    ui::Application().ProcessMessages();
  }
  FormResize();
  FormPaint();
  FormPaint();
  while (ProgressBar->Position() < ProgressBar->Max()) ui::Application().ProcessMessages();
  ui::TBitmap picture;
  if (!CaptureView(picture)) return false;
  return picture.SaveToFile((std::filesystem::path(Folder) / "object.bmp").string());
}

int ButtonPictureHeight = 30, ButtonPictureWidth = 30;
TPicSizeForm* PicSizeForm = nullptr;

TPicSizeForm::TPicSizeForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  PicSizeForm = this;
  SetName("PicSizeForm");
  SetCaption("Размер изображения");
  SetClientSize(250, 130);
  auto* g = new ui::TGroupBox(this);
  g->SetParent(this);
  g->SetCaption("Размер изображения в пикселях");
  g->SetBounds(8, 6, 234, 80);
  auto spin = [&](const char* Label, int Top) {
    auto* l = new ui::TLabel(this);
    l->SetParent(g);
    l->SetCaption(Label);
    l->SetBounds(10, Top + 3, 70, 20);
    auto* s = new ui::TRxSpinEdit(this);
    s->SetParent(g);
    s->SetMinValue(10);
    s->SetMaxValue(200);
    s->SetBounds(90, Top, 80, 24);
    return s;
  };
  seHeight = spin("Высота:", 20);
  seWidth = spin("Ширина:", 48);
  auto button = [&](const char* Caption, int X, int Result) {
    auto* b = new ui::TButton(this);
    b->SetParent(this);
    b->SetCaption(Caption);
    b->SetBounds(X, 96, 76, 26);
    b->ModalResult = Result;
    return b;
  };
  Button1 = button("Принять", 8, ui::mrOk);
  // Result 0 leaves the closing to Button2Click, which must fill in the defaults first.
  Button2 = button("По умолчанию", 87, 0);
  Button2->OnClick = [this](TObject* s) { Button2Click(s); };
  Button3 = button("Отменить", 166, ui::mrCancel);
}

TPicSizeForm::~TPicSizeForm() {
  // A dialog created later takes over the global pointer, so only the dialog it still names may
  // clear it.
  if (PicSizeForm == this) PicSizeForm = nullptr;
}

void TPicSizeForm::Button2Click(TObject*) {
  seHeight->SetValue(30);
  seWidth->SetValue(30);
  SetModalResult(ui::mrOk);
}

TButtonAnumationWindow::TButtonAnumationWindow(ui::TComponent* Owner) : TInpAnimationWindow(Owner) {
  SetName("ButtonAnumationWindow");
  SetCaption("Изображение для кнопки");
  StatusBar->SetVisible(true);
  N11->SetVisible(false);
  miSmoothing->SetVisible(false);
  N16->SetVisible(false);
  N1 = new ui::TMenuItem(this);
  N1->SetName("N1");
  N1->SetCaption("Размеры области рисования...");
  N1->OnClick = [this](TObject* s) { N1Click(s); };
  PopupMenu->Items()->Add(N1);
  // Without alignment the box keeps the exact picture size instead of filling its parent.
  PaintBox->SetAlign(ui::alNone);
  PaintBox->SetBounds(20, 20, ButtonPictureWidth, ButtonPictureHeight);
  NeverShowIcons = true;
  SetCurrentGrid(nullptr);
  SetAxesVisible(false);
  SetGridType(0);
  ActivateElements = false;
  DrawSmallAxes = false;
  OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) { FormMouseDown(s, b, sh, x, y); };
}

void TButtonAnumationWindow::SingleAWindDraw() {
  TInpAnimationWindow::SingleAWindDraw();
  // The picture's frame is drawn by the form around the paint box.
}

void TButtonAnumationWindow::FormMouseDown(TObject*, ui::TMouseButton Button, ui::TShiftState, int X, int Y) {
  if (Button == ui::mbRight) {
    // The menu is placed in screen coordinates, while the mouse position arrives relative to the
    // window.
    const ui::TPoint p = ClientToScreen({X, Y});
    PopupMenu->Popup(p.X, p.Y);
  }
  SetGridType(0);
}

void TButtonAnumationWindow::N1Click(TObject*) {
  std::unique_ptr<TPicSizeForm> dialog(new TPicSizeForm(this));
  dialog->seHeight->SetValue(ButtonPictureHeight);
  dialog->seWidth->SetValue(ButtonPictureWidth);
  // Leaving here on cancel keeps both the stored size and the paint box unchanged.
  if (dialog->ShowModal() != ui::mrOk) return;
  ButtonPictureHeight = int(std::lround(dialog->seHeight->Value()));
  ButtonPictureWidth = int(std::lround(dialog->seWidth->Value()));
  PaintBox->SetBounds(PaintBox->Left(), PaintBox->Top(), ButtonPictureWidth, ButtonPictureHeight);
  FormResize();
}

}  // namespace zq::views
