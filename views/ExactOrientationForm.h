#pragma once
// The exact orientation dialog of an animation window: a shift of the
// camera's target and a turn about a given axis by a given angle, in the
// object's axes (the coloured axes) or the screen's (right, up).

#include "numerics/VecMat3D.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::views {

class TAnimationWindow;

// The dialog's values, kept from one opening to the next.
struct TExactOrientationValues {
  numerics::TVector3 Shift{0.1, 0, 0};
  numerics::TVector3 Rotation{0, 0, 1};
  double Angle = 10;  // degrees
};
TExactOrientationValues& ExactOrientationValues();

// The three buttons' steps on a camera (orientation AViewR, target point
// in view axes); ObjectAxes: the vectors are in model axes, which read
// (y, z, x) in view axes.
void ExactMove(const numerics::TMatrix3& AViewR, numerics::TVector3& Target, const numerics::TVector3& S,
               bool ObjectAxes);
void ExactSetPosition(const numerics::TMatrix3& AViewR, numerics::TVector3& Target, const numerics::TVector3& S,
                      bool ObjectAxes);
void ExactRotate(numerics::TMatrix3& AViewR, const numerics::TVector3& R, double AngleDegrees, bool ObjectAxes);

class TExactOrientationForm : public ui::TForm {
  ZQ_CLASS(TExactOrientationForm, ui::TForm)
 public:
  explicit TExactOrientationForm(ui::TComponent* Owner);

  ui::TGroupBox *gbShift, *gbRotation;
  ui::TEdit *edTranslX, *edTranslY, *edTranslZ, *edAngleX, *edAngleY, *edAngleZ, *edAngle;
  ui::TButton *btnMove, *btnSetPos, *btnRotate, *btnSetRotation;
  ui::TComboBox* cbRot1;
  ui::TRadioGroup* rgCoordSystem;
  TAnimationWindow* fAnWin = nullptr;

  // Binds the window and shows the kept values.
  void SetAnimWin(TAnimationWindow* Window);
  // A text that converts as a number goes to the value of the edit's tag;
  // any other text changes nothing.
  void edConstExprExit(TObject* Sender);
  void cbRot1Change(TObject* Sender);
  void btnMoveClick(TObject* Sender);
  void btnSetPosClick(TObject* Sender);
  void btnRotateClick(TObject* Sender);

 private:
  void ShowValues();
  bool ObjectAxes() const { return rgCoordSystem->ItemIndex() == 0; }
  template <class F>
  void CameraStep(F Step);
};

}  // namespace zq::views
