#pragma once
// "Геометрия частиц": the particle-shape statistics of the ballast edited
// on a working copy (variants with vertex count, share and density; per
// variant its irregularity, convexity, circle flag, the size classes along
// x and y and the table of their weights). "OK" writes the copy back;
// "Cancel" or the frame leaves the ballast's statistics as they were. The
// copy can be written to and read from a ".bst" file.
#include <memory>

#include "modules/ballast/BallastStatistic.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::ballast {

class TStatisticForm : public ui::TForm {
  ZQ_CLASS(TStatisticForm, ui::TForm)
 public:
  explicit TStatisticForm(ui::TComponent* Owner);
  ~TStatisticForm() override;

  ui::TRxSpinEdit* rxsenNum;
  ui::TSpeedButton *sbOpen, *sbSave;
  ui::TButton *bOK, *bCancel;
  ui::TStringGrid* sgN;
  ui::TLabel* lbNumOfVertices;
  ui::TEdit* ebIrregularity;
  ui::TCheckBox *cbConvex, *cbCircle;
  ui::TComboBox* cbR;
  ui::TRxSpinEdit* rxseRNum;
  ui::TStringGrid* sgOverallDimensionR;
  ui::TStringGrid* sgOverallDimension;

  // The statistics being edited (not owned) and the working copy.
  TBallastStatistic* fBallastStatistic = nullptr;
  std::unique_ptr<TBallastStatistic> sBallastStatistic;
  int fCurrentNumOfVertex = -1;
  bool Updating = false;

  // The copy taken from Statistic, variant 0 selected, the grids filled.
  void SetBallastStatistic(TBallastStatistic* Statistic);
  void Update();
  void UpdateNumOfVerices();
  void UpdateOverallDimension();

  // ---- handlers
  void rxsenNumChange();
  // The variant grid read back; the selection follows its current column.
  void SelectNumOfVertices();
  void ReadVariants();
  void rxseRNumChange();
  void ReadClassSizes();
  void ReadWeights();
  void ebIrregularityExit();
  void cbConvexClick();
  void cbCircleClick();
  void bOKClick();
  void bCancelClick();
  // Save and open the working copy through the ".bst" dialogs; true when
  // a file was written or read.
  bool sbSaveClick();
  bool sbOpenClick();

 private:
  T2DHistogram* Current();
};

// Made on first use by the parameters window (its owner) and kept.
extern TStatisticForm* StatisticForm;

}  // namespace zq::modules::ballast
