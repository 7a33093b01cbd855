#pragma once
// The air-spring table window: the force and volume tables of one ".ast"
// file in a grid (table chosen above it), opened and saved through the tool
// bar, their unit system (converted on request) and pressure type, column
// smoothing, the volume increment of a one-column volume table, the
// evaluation plots (effective area, equivalent cylinder, dF/dP*h, V
// evaluation) and the table generator. One window for the program; the
// pneumatic editor opens it on a file of its list.
//
// The window counts its edits (a generation, smoothing, a conversion, a
// pressure type, typed cells); closing it then asks whether to save them
// and stays open when the save is cancelled.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modules/pneumatics/airspring/AirSpringTableGenerator.h"
#include "platform/ui/Forms.h"

namespace zq::curves {
class TCustomContinuum;
}
namespace zq::graphs {
class TZQFilterGraphs;
}
namespace zq::ui {
class TButton;
class TComboBox;
class TComboEdit;
class TCustomComboEdit;
class TEdit;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TRadioGroup;
class TStringGrid;
class TToolBar;
class TToolButton;
}  // namespace zq::ui

namespace zq::modules::pneumatics {

class TAirSpringSimTable;
class TASTGeneratorForm;



class TAirSpringTableForm : public ui::TForm {
  ZQ_CLASS(TAirSpringTableForm, ui::TForm)
 public:
  explicit TAirSpringTableForm(ui::TComponent* Owner);
  ~TAirSpringTableForm() override;

  TAirSpringSimTable& Data() const { return *fData; }
  // The radio groups and the grid from the data set (never asks).
  void SetData();
  // Reads the file into the set; the caption stays.
  void SetFromFile(const std::string& Name);
  void btnOpenClick();
  void btnSaveClick();
  void rgUnitSystemClick();
  void rgPressureTypeClick();
  void bntSmoothClick();
  // False (message 682, focus back) when edDV is not a number.
  bool edDVExit();
  // The table selected in cbTableName into the grid.
  void ShowTableData();
  // The generation handler of the generator: both tables made anew.
  void Generate(TASTGeneratorForm& Generator);
  void btnGenerateModelClick();
  graphs::TZQFilterGraphs* EvaluationPlot(TAirSpringEvaluation Kind);
  // The row and column plot factors of the tables by the unit system.
  void SetPlotFactors();
  bool Modified() const { return fModified; }

  ui::TToolBar* ToolBar;
  ui::TToolButton* btnOpen;
  ui::TToolButton* btnSave;
  ui::TToolButton* btnGenerateModel;
  ui::TToolButton* btnDrawData;
  ui::TRadioGroup* rgUnitSystem;
  ui::TRadioGroup* rgPressureType;
  ui::TGroupBox* gbSmothing;
  ui::TEdit* edDeltaN;
  ui::TButton* bntSmooth;
  ui::TGroupBox* gbVolumeExtrapolation;
  ui::TEdit* edDV;
  ui::TComboBox* cbTableName;
  ui::TStringGrid* sgTable;
  ui::TPopupMenu* puTablePlot;
  ui::TMenuItem* miEffArea;
  ui::TMenuItem* N1;
  ui::TMenuItem* miDF2DPH;
  ui::TMenuItem* miVEnaluation;

  std::string Path;
  std::string aCaption;
  bool InitProcess = false;
  // Called from the destructor; left empty on purpose: the window clears the shared reference itself.
  std::function<void(TAirSpringTableForm*)> OnDestroyWindow;

 private:
  void CellEdited(int Col, int Row, const std::string& Text);
  // Each column as wide as its widest text, its head among them.
  void FitColumns();
  void SaveTo(const std::string& File);
  std::unique_ptr<TAirSpringSimTable> fData;
  bool fModified = false;
};

class TASTGeneratorForm : public ui::TForm {
  ZQ_CLASS(TASTGeneratorForm, ui::TForm)
 public:
  explicit TASTGeneratorForm(ui::TComponent* Owner);
  ~TASTGeneratorForm() override;

  // The counts of the two curves into their edits (message 667 or 722).
  void ShowCurveCounts();
  // Reads the pressure list; the first failing check is reported (2276,
  // 2277, 2278) and nothing is generated; otherwise OnGenerate.
  void Button1Click();
  // The combo edit's button (tag 0: the area, 1: the volume): the curve
  // editor on a copy of the curve, for a single-valued function of lines and
  // splines; OK takes the drawn curve, and the edit shows its node count.
  void ceEffAreaButtonClick(ui::TCustomComboEdit* Edit);

  std::unique_ptr<curves::TCustomContinuum> EffArea;
  std::unique_ptr<curves::TCustomContinuum> Volume;
  std::vector<double> PressureList;
  std::function<void(TASTGeneratorForm&)> OnGenerate;

  ui::TLabel* Label1;
  ui::TComboEdit* ceEffArea;
  ui::TLabel* Label2;
  ui::TComboEdit* ceVolume;
  ui::TLabel* Label3;
  ui::TEdit* edPressureList;
  ui::TButton* Button1;
};

// The program's table window, made (hidden) when there is none.
TAirSpringTableForm* AirSpringTableWindow();
// The window shown on File (read by SetFromFile).
TAirSpringTableForm* ShowAirSpringTable(const std::string& File);

}  // namespace zq::modules::pneumatics
