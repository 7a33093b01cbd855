#pragma once
// TRotationForm ("Преобразование"): transforms the nodes of one plane
// curve in place — rotation about a point, shift, mirroring, ordering by
// increasing abscissa, scaling with optional unit conversions, thinning and
// two smoothing filters. The curve editor opens it modally for the curve
// being edited; each "Применить" acts at once on the curve and then calls
// OnChangeProfile. The form keeps no copy to undo from.
//
// Every numeric control carries in its Tag the number of the value it
// supplies, every operation button the number of its operation; the nine
// buttons share btnRotateClick.

#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs {

class TRotationForm : public ui::TForm {
  ZQ_CLASS(TRotationForm, ui::TForm)
 public:
  explicit TRotationForm(ui::TComponent* Owner);
  ~TRotationForm() override;

  // Operations by button tag.
  enum TOperation {
    opRotate = 0,
    opShift = 1,
    opMirrorY = 2,
    opIncreasingX = 3,
    opMirrorX = 4,
    opThinOut = 5,
    opHamming = 6,
    opGauss = 7,
    opScaling = 8
  };

  ui::TPageControl* PageControl1;
  ui::TTabSheet* tsCommon;
  ui::TTabSheet* tsSmoothing;
  ui::TGroupBox* gbRotation;
  ui::TRxSpinEdit* seAngle;
  ui::TEdit* edX0;
  ui::TEdit* edY0;
  ui::TButton* btnRotate;
  ui::TGroupBox* gbShift;
  ui::TEdit* edDX;
  ui::TEdit* edDY;
  ui::TButton* btnShift;
  ui::TButton* btnMirrorY;
  ui::TButton* btnIncreasingX;
  ui::TButton* btnMirrorX;
  ui::TGroupBox* gbScaling;
  ui::TRxCalcEdit* ceFactorX;
  ui::TRxCalcEdit* ceFactorY;
  ui::TComboBox* cmbUnitConversionX;
  ui::TComboBox* cmbUnitConversionY;
  ui::TButton* btnScaling;
  ui::TGroupBox* gbThinOut;
  ui::TEdit* edDeltaX;
  ui::TComboBox* cmbCoordType;
  ui::TButton* btnThinOut;
  ui::TGroupBox* gbHamming;
  ui::TEdit* edX1;
  ui::TEdit* edX2;
  ui::TEdit* edX3;
  ui::TButton* btnHammingFilter;
  ui::TGroupBox* gbGauss;
  ui::TComboBox* cmbCountPoints;
  ui::TEdit* edSigma;
  ui::TComboBox* cmbTypeWeight;
  ui::TButton* btnGaussFilter;
  ui::TButton* btnClose;

  curves::TCustomContinuum* Continuum() const { return fContinuum; }
  void SetContinuum(curves::TCustomContinuum* Value) { fContinuum = Value; }
  ui::TNotifyEvent OnChangeProfile;

  // The conversions of both boxes: caption and factor.
  struct TUnitConversion {
    std::string Caption;
    double Factor;
  };
  const std::vector<TUnitConversion>& UnitConversion() const { return fUnitConversion; }

  // The values as last read from the controls.
  double Angle() const { return fAngle; }
  double Step() const { return fStep; }
  double Sigma() const { return fSigma; }
  double FactorX() const { return fFactorX; }
  double FactorY() const { return fFactorY; }
  int CountPoints() const { return fCountPoints; }
  // The kept nodes of the last thinning.
  const curves::TCustomContinuum& SelectedProfileData() const { return fSelectedProfileData; }

  // The one handler of the operation buttons (the sender's Tag).
  void btnRotateClick(TObject* Sender);
  void cmbUnitConversionXChange(TObject* Sender);
  void cmbUnitConversionYChange(TObject* Sender);
  void btnCloseClick(TObject* Sender) { Close(); }
  // Escape closes; Enter in the rotation, shift or thinning inputs runs
  // their operation.
  bool DoKeyDown(uint16_t& Key, ui::TShiftState Shift) override;

 private:
  // Reads the text of the control into the value of its tag; false, with
  // message 189 and the focus on the control, when it is not a number.
  bool ReadInput(ui::TWinControl* Control);
  void RunOperation(int Tag);
  void ConversionChosen(ui::TComboBox* Box, ui::TRxCalcEdit* Edit, double& Factor);

  curves::TCustomContinuum* fContinuum = nullptr;
  curves::TCustomContinuum fSelectedProfileData;
  std::vector<TUnitConversion> fUnitConversion;
  double fAngle = 0, fX0 = 0, fY0 = 0, fDX = 0, fDY = 0, fStep = 1;
  double fW1 = 0.25, fW2 = 0.5, fW3 = 0.25, fSigma = 0.5, fFactorX = 1, fFactorY = 1;
  int fCountPoints = 3;
};

}  // namespace zq::graphs
