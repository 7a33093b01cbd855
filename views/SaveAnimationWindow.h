#pragma once
// The hidden-purpose views of the input program: the window that draws a
// whole model while the model is saved, so that its picture becomes the
// model's "object.bmp", and the window that draws a graphic object as a
// button picture, with the dialog of the picture's size.

#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "views/InpAnimationWindow.h"

namespace zq::views {

class TSaveAnimationWindow : public TInpAnimationWindow {
  ZQ_CLASS(TSaveAnimationWindow, TInpAnimationWindow)
 public:
  explicit TSaveAnimationWindow(ui::TComponent* Owner);
  ui::TPanel* PanelProgressBar;
  ui::TProgressBar* ProgressBar;
  ui::TTimer* Timer1;
  // Every 3 ms: the bar grows by 3 up to its maximum.
  void Timer1Timer(TObject* Sender);
  // Shows the window with a paint box of 218 x 263 pixels, draws, waits
  // until the bar is full and writes the view's picture as "object.bmp"
  // into Folder; false when it cannot be written.
  bool WriteObjectPicture(const std::string& Folder);
  // The picture is never simplified.
  void SetSimplifiedMovements(bool Value) override {}
};

// What the model saving does: a save window on the model with its view
// settings writes the model's picture (WriteObjectPicture).
bool SaveModelPicture(model::TZQCustomObject& Model, const std::string& Folder);

// The picture size of button pictures, kept while the program runs.
extern int ButtonPictureHeight, ButtonPictureWidth;

class TPicSizeForm : public ui::TForm {
  ZQ_CLASS(TPicSizeForm, ui::TForm)
 public:
  explicit TPicSizeForm(ui::TComponent* Owner);
  ~TPicSizeForm() override;
  ui::TRxSpinEdit *seHeight, *seWidth;
  ui::TButton *Button1, *Button2, *Button3;
  // "По умолчанию": 30 x 30, closing with OK.
  void Button2Click(TObject* Sender);
};
// The dialog while it is open (null otherwise).
extern TPicSizeForm* PicSizeForm;

class TButtonAnumationWindow : public TInpAnimationWindow {
  ZQ_CLASS(TButtonAnumationWindow, TInpAnimationWindow)
 public:
  explicit TButtonAnumationWindow(ui::TComponent* Owner);
  ui::TMenuItem* N1;
  // The picture, then its frame one pixel outside the paint box.
  void SingleAWindDraw() override;
  void FormMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // The size dialog; OK sizes the paint box.
  void N1Click(TObject* Sender);
};

}  // namespace zq::views
