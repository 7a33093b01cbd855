#pragma once
// The filter graph window: the drag-drop variable window that the
// simulation shell opens, with
//   - the filter command (Ctrl+F in the variable list): filtered static
//     copies of the selected variables (Filters.h);
//   - the interval statistics: a functional evaluated over sliding
//     intervals of each selected variable, shown as points at the
//     intervals' centres, as bars, or both;
//   - the filter and statistics pages of its parameter dialog;
//   - the window-parameter text "with graphwindow;" (FilterGraphsText.cpp),
//     which the pop-up menu writes to and reads from a text file and whose
//     reader object TGrWindowReadDriver reads it inside the model text.

#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "graphs/variables/DragDropGraphs.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Menus.h"
#include "sim/core/model/FilterParam.h"

namespace zq::graphs {

class TZQFilterGraphs;

// How the results of the interval statistics are shown.
enum TStatisticalDataRepresentation { sdPointPerInterval = 0, sdHistogram = 1, sdBoth = 2 };

// The registry key of the filter and statistics defaults (below the user's
// key), with a trailing backslash.
std::string StatisticsRegistryKey();

// The reader of a window's record: its statements go to the window's
// ReadWindowParameter, its nested "with grwindowvar;" records become graph
// variables that join the window once the record is read.
class TGrWindowReadDriver : public base::TReadWriteElement {
  ZQ_RW_CLASS(TGrWindowReadDriver, base::TReadWriteElement)
 public:
  // Owner: the window (Parent).
  explicit TGrWindowReadDriver(TObject* Owner);

  TZQFilterGraphs* Parent = nullptr;
  // The variables of the record being read (not owned).
  std::vector<results::TCustomVariable*> TempList;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // A variable gets the shell's standard events and waits in TempList;
  // other elements are let go.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // The record, then every variable with a data object joins the window
  // (its own colours kept); the others are freed. The abscissa read last.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
};

class TZQFilterGraphs : public TZQDragDropGraphs {
  ZQ_CLASS(TZQFilterGraphs, TZQDragDropGraphs)
 public:
  // The filter and statistics settings from the registry, the commands of
  // the variable list and of the pop-up menu, the filter dialog as the
  // window's parameter dialog.
  explicit TZQFilterGraphs(TComponent* Owner);
  ~TZQFilterGraphs() override;

  // ---- controls
  ui::TToolButton* btnColorScheme = nullptr;
  ui::TMenuItem *miDivider = nullptr, *miSaveParameters = nullptr, *miReadParameters = nullptr;
  // The pop-up menu of the variable list and its two commands (the
  // statistics item only when a functional is loaded).
  ui::TPopupMenu* PopupMenuList = nullptr;
  ui::TMenuItem *msiFilter = nullptr, *msiStatistic = nullptr;
  ui::TOpenDialog* OpenTextFileDialog = nullptr;
  ui::TSaveDialog* SaveDialogText = nullptr;

  // ---- settings
  sim::TFilterType FilterType = sim::Low_Pass;
  double LowFreq = 0;
  double HighFreq = 10;
  sim::TPassType PassType = sim::AbsoluteValue;
  int FilterOrder = 12;
  std::unique_ptr<TGrWindowReadDriver> ReadDriver;
  int AbscissaInd = 0;
  bool Filter20Hz = true;
  bool NotToSaveCfg = false;
  // Index of the statistics functional in the program's list; -1: none.
  int StatisticsFuntionalIndex = -1;
  // Distance between the starts of successive intervals, and their width.
  double StatisticA = 1;
  double StatisticB = 1;
  TStatisticalDataRepresentation StatisticalDataRepresentation = sdPointPerInterval;

  // ---- the window-parameter text (FilterGraphsText.cpp)
  // One statement; false for a key it does not know. A value that does not
  // convert sets Err to 1 and changes nothing.
  virtual bool ReadWindowParameter(const std::string& Key, const std::string& Value, int32_t& Err);
  // The settings of a parameter file, up to its first faulty statement
  // (hence up to its first variable); nothing when the file is missing.
  virtual void ReadWindowParameters(const std::string& FileName);
  // The record in its short form (also for a static window).
  virtual void SaveParameters(TStringList& List);
  // The lines of Save as a text file; nothing for a blank name.
  virtual void SaveWindowParameters(const std::string& FileName);
  // Appends the "with graphwindow;" record; nothing for a static window.
  void Save(TStringList& Lines);

  // ---- commands
  // Filtered static copies of the selected variables.
  void DoFiltering();
  // The statistics functional over the intervals of the selected
  // variables; nothing without a functional or without a, b > 0.
  void DoStatistic();
  void msiFilterClick(TObject*) { DoFiltering(); }
  // Variables 0 and 1 black, 2 and 3 red, 4 and 5 green, 6 and 7 fuchsia.
  void btnColorSchemeClick(TObject* Sender);
  void miSaveParametersClick(TObject* Sender);
  void miReadParametersClick(TObject* Sender);
  // A new filter window (through CreateFilterGraphWindow when the
  // simulation window exists) with this one's settings, without or with
  // its variables.
  TZQFilterGraphs* btnDuplicateClick(TObject* Sender);
  TZQFilterGraphs* btnDuplicateWithPlotsClick(TObject* Sender);

  // ---- overrides
  void SetDefaultDir(const std::string& Value) override;
  // Nothing unless the source is a filter window; the statistics settings
  // are not copied.
  void AssignGr(TObject* aSource, bool AWithPlots, bool aAsStatic) override;
  using TZQVarGraphs::AssignGr;
  void InitParamForm(TGeneralGrParamFrm* AForm) override;
  void ReadParamForm(TGeneralGrParamFrm* AForm, bool& NeedEndUpdate, bool& NeedFullView) override;

 private:
  TZQFilterGraphs* Duplicate(bool WithPlots);
};

}  // namespace zq::graphs
