#pragma once
// The editor of a soil parameter set (TBekkerData): the generic display of
// its real parameters, a name for the set, a list of predefined terrains
// read from "TerrainValues.txt" in the library folder, and a plot of the
// soil's pressure against sinkage for a 0.1 wide plate.
//
// TerrainValues.txt: a heading line, then one terrain a line: a leading
// number (the moisture content in per cent; shown after the name when its
// size exceeds 1), one value per real parameter in the set's order and the
// terrain's name in double quotes.
//
// TCurveListDataForm edits a curve list (TCurveListData): the kind of its
// abscissa and its curves, in the curve editor.

#include <vector>

#include "model/data/DataSets.h"
#include "simshell/ui/CustomDataForm.h"

namespace zq::sim {
class TBekkerData;
}
namespace zq::graphs {
class TZQDragDropGraphs;
}

namespace zq::simshell {

class TTerrainDataForm : public TCustomDataForm {
  ZQ_CLASS(TTerrainDataForm, TCustomDataForm)
 public:
  explicit TTerrainDataForm(ui::TComponent* Owner);
  ~TTerrainDataForm() override;

  ui::TPanel* Panel1;
  ui::TLabel* lbDataName;
  ui::TEdit* edDataName;
  ui::TComboBox* cbTerrainList;
  ui::TSpeedButton* btnShowPlot;

  void SetData(model::TCustomDataSet* Value) override;
  // The terrain of entry Index becomes the set's name and parameters.
  void cbTerrainListClick();
  // Adds the pressure-sinkage curve of the set to the plot window.
  void btnShowPlotClick();
  void Panel1Resize();

  // The terrain list file (in the library folder unless set).
  static std::string TerrainFile;

  sim::TBekkerData* fBekkerData = nullptr;
  std::vector<std::vector<double>> DataArray;
  graphs::TZQDragDropGraphs* PlotWindow = nullptr;

 private:
  void ReadTerrainList();
};

class TCurveListDataForm : public TCustomToolDataForm {
  ZQ_CLASS(TCurveListDataForm, TCustomToolDataForm)
 public:
  explicit TCurveListDataForm(ui::TComponent* Owner);

  ui::TRadioGroup* rgAbscissaType;
  ui::TPanel* Panel1;
  ui::TLabel* Label3;
  ui::TComboEdit* ceNumericData;

  void SetToolData(model::TCustomToolData* Value) override;
  void RefreshData() override;
  void rgAbscissaTypeClick();
  void ceNumericDataButtonClick();

  model::TCurveListData* CurveListData = nullptr;
};

// A curve list read from its own file (".cvl": "title", "abscissa" and
// "data" statements); it knows no distance of its own.
class TFileCurveListData : public model::TCurveListData {
  ZQ_RW_CLASS(TFileCurveListData, model::TCurveListData)
 public:
  TFileCurveListData() { DataExt = "cvl"; }
  double GetDistance(int) override { return 0; }
};

// The two forms enter the form registry.
void RegisterTerrainAndCurveListForms();

}  // namespace zq::simshell
