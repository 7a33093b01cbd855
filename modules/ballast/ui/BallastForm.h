#pragma once
// "Параметры балласта": the parameters of the current ballast layer edited
// in place while a run is open (filling, contact physics, box, compaction),
// the generation of the layer and the adding of particles, the ".blt"
// files, moving and colouring the selected particles, and the information
// and statistics windows. One window at a time (BallastForm); no OK or
// Cancel: every control edits the ballast directly.
#include <functional>
#include <string>
#include <vector>

#include "modules/ballast/SimBallast.h"
#include "platform/ui/ColorBox.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "sim/core/model/SimWindows.h"

namespace zq::modules::ballast {

class TBallastForm : public ui::TForm, public sim::IBallastWindow {
  ZQ_CLASS(TBallastForm, ui::TForm)
 public:
  explicit TBallastForm(ui::TComponent* Owner);
  ~TBallastForm() override;

  // The layer was changed and not generated again.
  bool BallastChange = false;
  // The ".blt" last opened or saved; empty until then.
  std::string BallastFileName;
  std::function<void(TObject* Window)> fOnDestroyWindow;
  // Told by the save of the layer's parameters, a handler that no control
  // of the window calls: nothing sets it, and it stays empty.
  std::function<void(TObject* Sender)> OnSave;

  ui::TToolBar* ToolBar;
  ui::TToolButton *tbtRefreshBallast, *tbtAddParticles, *tbtModeling, *tbtOpenBallast, *tbtSaveBallast,
      *tbtSaveAsBallast, *ToolButton7, *tbGenerateBeforeSimulationStart, *tbSaveParticleStat;
  ui::TPageControl* PageControl;
  ui::TTabSheet *tsFilling, *tsPhysics, *tsBox, *tsCompaction, *tsExtra;
  // "Заполнение"
  ui::TRadioGroup* rgMethod;
  ui::TPageControl* nbMethod;
  ui::TEdit *ebBallastWidth, *ebInitialHeight, *ebClearance, *ebYBallast;
  ui::TEdit *ebBallastWidth2, *ebInitialHeight2, *ebBallastWidthe, *ebBallastPeriod, *ebClearance2, *ebYBallast2;
  ui::TEdit* ebNumOfParticles;
  ui::TRadioGroup* rgBallastPlane;
  ui::TColorBox* clbColor;
  ui::TButton *btnStat, *btnStatNew;
  // "Физика контакта"
  ui::TEdit *ebViscousLayerHeight, *ebLayerViscosity, *ebDropHeight, *ebInitialVelocity, *ebLayerAngleViscosity,
      *ebDensity;
  ui::TPageControl* pcContact;
  ui::TEdit *ebVWPStiffness, *ebVWPDamping, *ebVWPFriction, *ebVWPFriction0;
  ui::TEdit *ebHWPStiffness, *ebHWPDamping, *ebHWPFriction, *ebHWPFriction0;
  ui::TRadioGroup* rgPP;
  ui::TPageControl* nbPP;
  ui::TEdit *ebFrequency, *ebDFraction, *ebPPStiffness, *ebPPDamping;
  ui::TEdit *ebAdhesionForceBB, *ebAdhesionStiffnessBB, *ebPPFriction, *ebPPFriction0;
  ui::TEdit *ebSPStiffness, *ebSPDamping, *ebSPFriction, *ebSPFriction0;
  // "Бокс"
  ui::TEdit *ebBoxWidth, *ebBoxHeight, *ebBoxDelta, *ebBoxHOffset;
  // "Уплотнение"
  ui::TEdit *ebVerticalAmplitude, *ebVerticalFrequency, *ebHorizontalAmplitude, *ebHorizontalFrequency;
  // "Дополнительно"
  ui::TButton *btnMoveUp, *btnMoveLeft, *btnMoveClockwise, *ClockWiseCounterClockwise, *btnMoveRight, *btnMoveDown;
  ui::TColorBox* cbSelectedColor;

  // Every control shows its value (nothing without a ballast).
  void Refresh();

  // ---- handlers
  // An edit of the table left (or Enter): its text stored, or refused
  // with the current value back and the focus kept. False when refused.
  bool NumberEditExit(ui::TEdit* Edit);
  void rgBallastPlaneClick();
  void rgMethodClick();
  void rgPPClick();
  void clbColorChange();
  void cbSelectedColorChange();
  // The six move buttons, told apart by their tab order 0 .. 5.
  void MoveSelectedParticles(int TabOrder);
  void sbRefreshBallastClick();
  void tbtAddParticlesClick();
  void tbtModelingClick();
  bool sbOpenBallastClick();
  bool sbSaveBallastClick();
  bool sbSaveBallastAsClick();
  void ToolButton7Click();
  void tbGenerateBeforeSimulationStartClick();
  void tbSaveParticleStatClick();
  // The statistics window shown modally on the ballast's statistics; its
  // modal result.
  int btnStatClick();
  void chkbCompactionChange();

  // sim::IBallastWindow
  bool IsOpen() const override { return true; }
  void DisableModelTools() override;

 private:
  struct TNumberEdit {
    ui::TEdit* Edit;
    std::function<double&(TSimBallast&)> Field;
    int Kind;  // 0 plain, 1 box, 2 compaction vertical, 3 compaction horizontal, 4 particle count
  };
  std::vector<TNumberEdit> fEdits;
  const TNumberEdit* FindEdit(const ui::TEdit* Edit) const;
  ui::TEdit* AddEdit(ui::TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                     std::function<double&(TSimBallast&)> Field, int Kind = 0);
  void RewriteWallExpressions(bool Vertical);
  void Generate(bool Adding);
};

// The open window, or null.
extern TBallastForm* BallastForm;

// Brings the open window to the front or makes one (owned by Owner). Null,
// with nothing made, without a ballast.
TBallastForm* ShowBallastForm(ui::TComponent* Owner);

// Generates the run's ballast layer anew (Adding: the present particles
// stay and NewBallastBodyCount are added); the window's generation and
// adding call it. InstallBallastWindows sets RegenerateLayerInRun; unset,
// the window's buttons change nothing.
extern std::function<void(TSimBallast& Ballast, bool Adding)> RegenerateBallastLayer;

// Puts "Параметры балласта..." into the simulation window's "Окна" menu.
void InstallBallastWindows();

}  // namespace zq::modules::ballast
