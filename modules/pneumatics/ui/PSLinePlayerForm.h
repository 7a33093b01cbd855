#pragma once
// The pneumatic line test player: a window over TPSLinePlayer with the
// graph of the drawn characteristics on the left and the parameters in
// three tabs on the right (static lines, static orifices, the dynamic
// line's response). The window exists at most once in the program.

#include <string>

#include "modules/pneumatics/ui/PSLinePlayer.h"
#include "platform/ui/Forms.h"

namespace zq::ui {
class TPanel;
class TSplitter;
class TButton;
class TPageControl;
class TTabSheet;
class TStringGrid;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
}  // namespace zq::ui

namespace zq::graphs {
class TZQDragDropGraphs;
class TCustomGraphVar;
}  // namespace zq::graphs

namespace zq::modules::pneumatics {

class TPSLinePlayerForm : public ui::TForm {
  ZQ_CLASS(TPSLinePlayerForm, ui::TForm)
 public:
  explicit TPSLinePlayerForm(ui::TComponent* Owner);
  ~TPSLinePlayerForm() override;

  TPSLinePlayer Bench;

  // The button: a stop request during a run; otherwise the static
  // characteristics of the tab shown, or a dynamic run on the third tab.
  void btnDrawClick();
  // A tab change (the user's): as the button.
  void TabChanged();
  void DrawStaticCharacteristics();
  void DrawDynamic();
  // The rows of the test type chosen (8 always, then 1 or 3), their
  // texts from the fields.
  void RebuildTestTypeRows();
  // A typed entry of a grid's value cell (the cell keeps its text).
  void GridEntry(ui::TStringGrid* Grid, int Row, const std::string& Text);
  // A dynamic drawing is under way (also while it prepares its run).
  bool IsProcess() const { return fDrawing || Bench.IsProcess(); }

  ui::TPanel *pLeft, *pRight;
  ui::TSplitter* Splitter;
  ui::TButton* btnDraw;
  ui::TPageControl* PageControl;
  ui::TTabSheet *tsLines, *tsOrifices, *tsDynamic;
  ui::TStringGrid *sgLinePar, *sgOrificePar, *sgDynamicLinePar, *sgSolver;
  ui::TCheckBox* cbNikuradse;
  ui::TGroupBox *gbDynamic, *gbSolver;
  ui::TLabel* lbTestType;
  ui::TComboBox* cbDLTestType;
  graphs::TZQDragDropGraphs* GrWindow;

 private:
  void BuildControls();
  void FillGrids();
  void SetStaticAxisLabels();
  void SetTestAxisLabels();
  bool fCloseAfterRun = false;
  bool fDrawing = false;
};

// The one open player (null when none).
extern TPSLinePlayerForm* PSLinePlayerForm;
// Opens the player (owner Owner) or brings the open one to the front.
TPSLinePlayerForm* ShowPSLinePlayer(ui::TComponent* Owner);

}  // namespace zq::modules::pneumatics
