#pragma once
// The orientation calculator window ("Калькулятор 3D ориентации"): one
// orientation with its angular velocity shown at once as three angles of a
// chosen sequence with their rates, a quaternion with its rates, an axis
// with an angle and the angular velocity, and the rotation matrix. Every
// edit (arrows, Enter or leaving the edit) recomputes the other forms from
// the matrix and the angular velocity (TAngCalculator). The linear
// analysis reaches it through base/OrientationCalculator.h, which
// InstallAngCalculator fills.

#include <memory>

#include "base/ui/ZQComps.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "shell/tools/AngCalc.h"

namespace zq::shell {

class TAngCalculatorForm : public ui::TForm {
  ZQ_CLASS(TAngCalculatorForm, ui::TForm)
 public:
  explicit TAngCalculatorForm(ui::TComponent* Owner);
  ~TAngCalculatorForm() override;

  ui::TRadioGroup* rgRadian;
  ui::TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
  ui::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11;
  ui::TComboBox* cbAngleTypes;
  base::TZqRXSpinEdit *seAngle1, *seAngle2, *seAngle3, *sedAngle1, *sedAngle2, *sedAngle3;
  base::TZqRXSpinEdit *seEx, *seEy, *seEz, *seOMx, *seOMy, *seOMz, *seAngle;
  base::TZqRXSpinEdit *seQ0, *seQ1, *seQ2, *seQ3, *sedQ0, *sedQ1, *sedQ2, *sedQ3;
  ui::TStringGrid* StringGrid1;
  ui::TButton* btnAccept;

  // The state behind the controls.
  TAngCalculator& Calculator() { return fCalc; }
  const TMatrix3& RotationMatrix() const { return fCalc.RotationMatrix; }
  void SetRotationMatrix(const TMatrix3& Value) { fCalc.RotationMatrix = Value; }
  const TQuaternion& Quaternion() const { return fCalc.Quaternion; }
  // Takes the quaternion and shows the orientation in every form.
  void SetQuaternion(const TQuaternion& Value);
  const TOrientationAngles& OrientationAngles() const { return fCalc.OrientationAngles; }
  void SetOrientationAngles(const TOrientationAngles& Value) { fCalc.OrientationAngles = Value; }
  const TVectorAngleOrientation& VectorAngle() const { return fCalc.VectorAngle; }
  void SetVectorAngle(const TVectorAngleOrientation& Value) { fCalc.VectorAngle = Value; }
  TVector3& Omega() { return fCalc.Omega; }
  bool RefreshMode = false;
  bool AnglesInRadian() const { return fCalc.AnglesInRadian; }
  double AngleFactor() const { return fCalc.AngleFactor; }

  // Fills every control from the matrix and the angular velocity.
  void Refresh();

  ui::TNotifyEvent OnOrientationFormDestroy;
  ui::TNotifyEvent OnAcceptData;

  void seOrientationAngleChange(TObject* Sender);
  void seVectorChange(TObject* Sender);
  void seQuaternionChange(TObject* Sender);
  void rgRadianClick(TObject* Sender);
  void btnAcceptClick(TObject* Sender);

 private:
  // The range of the middle angle for the chosen sequence.
  void SetMiddleAngleRange();
  // An edit of a spin edit through the calculator's setter, then Refresh.
  void ApplyEdit(TObject* Sender, void (TAngCalculator::*Set)(int, double));
  // Exit and Enter run the change handler as a committed change.
  void WireEdit(base::TZqRXSpinEdit* Edit, void (TAngCalculatorForm::*Change)(TObject*));
  TAngCalculator fCalc;
};

// A new calculator window, shown (freed when closed, registered with the
// simulation's window list while it is open).
TAngCalculatorForm* CreateAngCalculator(ui::TComponent* Owner);
// Puts the calculator window behind base::OpenOrientationCalculator.
void InstallAngCalculator();

}  // namespace zq::shell
