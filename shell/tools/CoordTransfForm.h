#pragma once
// The coordinate transformation tool ("Преобразование координат"): the
// coordinates of a point, or the projections of a vector, from the frame of
// one body of the model into the frame of another, in either direction,
// with the bodies' current positions and orientations. The main window
// keeps one and binds it to the active model.

#include <memory>
#include <string>

#include "base/ui/ZQComps.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQCustomObject;
class TBody;
}  // namespace zq::model
namespace zq::forms {
class TElemListFrm;
}

namespace zq::shell {

// The numbers U in the frame of body A (origin RA, axes AA in global axes)
// taken into the frame of body B: a point (ConvertType 0) as
// AB^T (RA + AA U - RB), a vector (1) as AB^T AA U. Any other type gives no
// result (false).
bool TransformBetweenFrames(int ConvertType, const numerics::TVector3& RA, const numerics::TMatrix3& AA,
                            const numerics::TVector3& RB, const numerics::TMatrix3& AB, const numerics::TVector3& U,
                            numerics::TVector3& Result);

class TCoordTransfForm : public ui::TForm {
  ZQ_CLASS(TCoordTransfForm, ui::TForm)
 public:
  explicit TCoordTransfForm(ui::TComponent* Owner);
  ~TCoordTransfForm() override;

  ui::TRadioGroup* rgTransformationType;
  ui::TGroupBox *GroupBox1, *GroupBox2;
  ui::TComboEdit *ceBody1, *ceBody2;
  base::TZqEdit *edX1, *edY1, *edZ1, *edX2, *edY2, *edZ2;
  ui::TSpeedButton *SpeedButton1, *SpeedButton2;

  // The numbers of the first and of the second body's box.
  numerics::TVector3 Vector[2] = {numerics::TVector3(0.0), numerics::TVector3(0.0)};
  int ConvertType = 0;

  model::TZQCustomObject* ZQObject() const { return FZQObject; }
  // Binds the model: both bodies become "Base0" and the body list is taken
  // anew (for a multibody model); nothing for the model already bound.
  void SetZQObject(model::TZQCustomObject* Value);
  model::TBody* Body1() const { return FBody1; }
  model::TBody* Body2() const { return FBody2; }
  void SetBody1(model::TBody* Value);
  void SetBody2(model::TBody* Value);
  // The drop-down open now (null when none).
  forms::TElemListFrm* BodyList = nullptr;
  TStringList* BodyNameList() const { return fBodyNameList.get(); }

  // Fired with the form when it closes (it is freed then).
  ui::TNotifyEvent ONCloseTransformForm;
  // Fired with a body before its position is read, when set. The main
  // window never sets it: left empty on purpose.
  ui::TNotifyEvent ONComputeBodyPosition;

  void SpeedButtonClick(TObject* Sender);
  void rgTransformationTypeClick(TObject* Sender);
  void ceBody1ButtonClick(TObject* Sender);
  void SelectBody(TObject* Sender, bool& ShouldClose);

 private:
  void ShowBody(ui::TComboEdit* Combo, model::TBody*& Field, model::TBody* Value);
  void BodyPlacement(model::TBody* Body, numerics::TVector3& R, numerics::TMatrix3& A);
  void ShowVectors();
  model::TZQCustomObject* FZQObject = nullptr;
  model::TBody *FBody1 = nullptr, *FBody2 = nullptr;
  std::unique_ptr<TStringList> fBodyNameList;
  int sBodyIndex = 0;
};

}  // namespace zq::shell
