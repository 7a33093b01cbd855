#pragma once
// "Состояние балласта": the figures of the running ballast layer (particle
// count, mass, motion figures, porosity, level and shrinkage), the rules by
// which its particles are coloured, and what the layer reads while it runs:
// which porosities to compute, the rectangle of the local porosity, the
// colour constants and scaling bounds. One window at a time
// (BallastInfoForm); the layer reads it through BallastInfoSettings while
// it is open.
#include <memory>
#include <string>
#include <vector>

#include "base/ui/DragUtil.h"
#include "modules/ballast/SimBallast.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"
#include "results/CustomVariable.h"

namespace zq::modules::ballast {

class TBallastInfoForm : public ui::TForm {
  ZQ_CLASS(TBallastInfoForm, ui::TForm)
 public:
  explicit TBallastInfoForm(ui::TComponent* Owner);
  ~TBallastInfoForm() override;

  // The constant of each channel and its scaling bounds.
  double r = 0.1, g = 0.1, b = 0.1;
  double minr = 0, ming = 0, minb = 0;
  double maxr = 2, maxg = 2, maxb = 2;

  ui::TPageControl* PageControl;
  ui::TTabSheet *tsKinematics, *tsStructure, *tsColors, *tsStatistics, *tsVariables, *tsExtra;
  // "Кинематика"
  ui::TCheckBox *cbKineticEnergy, *cbMedVelocity, *cbMaxVelocity, *cbMaxAcceleration;
  ui::TLabel *lblKineticEnergy, *lblMedVelocity, *lblMaxVelocity, *lblMaxAcceleration;
  // "Структура"
  ui::TCheckBox *cbPorosity, *cbShrinkage, *cbLocalPorosity;
  ui::TLabel *lblPorosity, *lblShrinkage, *lblLocalPorosity;
  ui::TEdit *ebLevel, *ebLevel0, *ebXb, *ebYb, *ebXe, *ebYe;
  ui::TButton* btnLevel0;
  ui::TTrackBar *sbHorSize, *sbVerSize, *sbHorPos, *sbVerPos;
  // "Цвета": red, green, blue.
  ui::TComboBox* cbColoration[3];
  ui::TEdit* ebConstant[3];
  ui::TEdit* ebMin[3];
  ui::TEdit* ebMax[3];
  // "Статистика"
  ui::TLabel *lblMass, *lblNumOfBody;
  // "Переменные" (tab hidden): the six plotted figures, owned here.
  base::TZQListView* lvBalastVars;
  std::vector<std::unique_ptr<results::TCustomVariable>> Variables;
  // "Дополнительно" (tab hidden).
  ui::TCheckBox *cbDrawShell, *cbDrawSensitivityCells, *cbDrawPenitrations;

  // Fills the window from the current ballast (nothing without one).
  void RefreshData();
  // The rectangle of the ballast in the edits and the sliders; the
  // animation windows are drawn anew.
  void LocalPorosityRefresh();

  // ---- handlers
  void SliderChange(ui::TTrackBar* Slider);
  // A rectangle edit left (or Enter): a number becomes that edge, anything
  // else is put back and the edit keeps the focus.
  void RectEditExit(ui::TEdit* Edit);
  void ebLevel0Exit();
  void btnLevel0Click();
  void ColorationChange(int Channel);
  void ChannelEditChange(ui::TEdit* Edit);
  void cbPorosityClick();

  // What the layer reads of the window.
  const TBallastInfoSettings& Settings() const { return fSettings; }

 private:
  TBallastInfoSettings fSettings;
  bool fSettingSliders = false;
  void SyncSettings();
  void ShowComputedFigures();
  void EditKeyDown(ui::TEdit* Edit, uint16_t& Key);
};

// The open window, or null.
extern TBallastInfoForm* BallastInfoForm;

// Gives the open window the focus, or makes one (owned by Owner),
// registers and fills it. Null, with nothing made, without a ballast.
TBallastInfoForm* ShowBallastInfoForm(ui::TComponent* Owner);

}  // namespace zq::modules::ballast
