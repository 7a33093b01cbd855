#pragma once
// The user's options of the simulation environment and their place in the
// registry (the current user's hive, under one key). Registry access is of the INI
// kind: integers are stored as decimal text, Booleans as "0" or "1", strings
// as text; a value that is missing, unreadable or out of its range leaves
// the field as it is. The rail-wheel wear lengths are stored as values of
// eight raw bytes (a little-endian double) in the sub-key "WearParameters".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"
#include "sim/core/model/FilterParam.h"

namespace zq::model {
class TBody;
}

namespace zq::sim {

using numerics::TNotifyEvent;

// Colour value $00BBGGRR.
using TColor = int32_t;

// Options of the export of graph variables to spreadsheets.
class TXLSOptions : public TObject {
  ZQ_CLASS(TXLSOptions, TObject)
 public:
  TXLSOptions();
  void Assign(const TXLSOptions& Source);

  bool xlsTitle = false;
  bool xlsLegend = true;
  bool xlsName = true;
  bool xlsComment = false;
  bool xlsDeleteSeries = true;
  std::string xlsTemplateFile;      // <working directory>/templates/template1.xlsx
  std::string xlsHistTemplateFile;  // <working directory>/templates/histogram1.xlsx
};

// The current spreadsheet export options (not owned; the options object
// installs its own at construction and withdraws them when freed).
extern TXLSOptions* XLSOptions;

// The two-column switch of the text export of graph variables.
extern bool TwoColumnExport;

// The folder lists of the options' three list sections: the simulation
// model paths and the wheel-wear and rail-wear result folders. The unit
// start-up creates them; a list that does not exist is neither read nor
// written.
extern std::unique_ptr<TStringList> ZQSimulModelPaths;
extern std::unique_ptr<TStringList> ZQWheelWearResultDirs;
extern std::unique_ptr<TStringList> ZQRailWearResultDirs;

// Parameters of the rail-wheel wear evaluation.
struct TRWWearParameters {
  double L1 = 0, L2 = 0, L3 = 0, L4 = 0, H = 0, Alpha = 0;
  std::string Sd, Sh, qR, Tw, St, dSd, dSt, W1, W2, W3, W4;
  bool Sd_Visible = true, Sh_Visible = true, qR_Visible = true, dSd_Visible = true, Tw_Visible = true,
       St_Visible = true, dSt_Visible = true;
  // Lengths 5, 70, 10, 20, 12, 45; the captions from the string file; every
  // measure shown.
  void Init();
  bool operator==(const TRWWearParameters&) const = default;
};

// One tool bar of the simulation window as the options store it.
struct TToolBarPlacement {
  bool Visible = true;
  int32_t Left = 0;
  int32_t Top = 0;
};

// The simulation window's tool bars, as the window offers them to the
// options. Bar names are "ToolBar1" ... "ToolBar8", "ToolBarTrain",
// "ToolBarFEM", "ToolBarWindows", "ToolBarSpeedUnit".
class ISimToolBars {
 public:
  virtual ~ISimToolBars() = default;
  // False while the bar does not exist.
  virtual bool GetToolBar(const std::string& Name, TToolBarPlacement& Placement) const = 0;
  virtual void SetToolBar(const std::string& Name, const TToolBarPlacement& Placement) = 0;
  // The open model has a ballast layer (its bar "ToolBar8" is read only then).
  virtual bool BallastLayerPresent() const = 0;
};

// The simulation window while it exists (installed and withdrawn by the
// window); nil otherwise.
extern ISimToolBars* SimToolBars;

// The graph settings that a graph window or the graph parameter dialog
// gives back as new defaults.
struct TGraphWindowSettings {
  int32_t AxesWidth = 2;
  int32_t FrameWidth = 2;
  bool Grid = true;
  bool AdditionalGrid = true;
  bool GridStyleSolid = false;
  int32_t FontSize = 7;
};

// Reads the settings of a form when it is a graph window or the graph
// parameter dialog (true), else false. The graph windows install it.
using TGraphSettingsOfForm = std::function<bool(TObject* Form, TGraphWindowSettings& Settings)>;
extern TGraphSettingsOfForm GraphSettingsOfForm;

class TSimulatorOptions : public TObject {
  ZQ_CLASS(TSimulatorOptions, TObject)
 public:
  explicit TSimulatorOptions(const std::string& lZQRegistryDirectory);
  ~TSimulatorOptions() override;
  TSimulatorOptions(const TSimulatorOptions&) = delete;
  TSimulatorOptions& operator=(const TSimulatorOptions&) = delete;

  // Copies every persisted field but the seven es fields.
  void Assign(const TSimulatorOptions& ASimulatorOptions);
  void ReadFromRegistry();
  void SaveToRegistry();
  // The placement of the simulation window's tool bars; reading needs the
  // window, saving does nothing without it.
  void ReadToolPanelParameters();
  void SaveToolPanelParameters();
  // Takes a graph window's settings as the new defaults and saves the options.
  void GraphWindowOptionsAreChanged(TObject* AZQGraphs);
  // r in the export format, with '.' whatever the locale.
  std::string ZQFloatToStrF(double r) const;

  bool TwoColumns() const { return TwoColumnExport; }
  void SetTwoColumns(bool Value) { TwoColumnExport = Value; }
  void SetV_kmph_Property(bool Value);
  TNotifyEvent OnSetV_kmph;  // nothing in the program follows it: left empty on purpose

  const std::string& ZQRegistryDirectory() const { return fZQRegistryDirectory; }

  bool AutoOpenLastObject = false;
  bool AutoSaveDesktop = true;
  bool AutoSaveInitial = true;
  bool AutoSaveIdentifiers = true;
  bool AutoSaveRWCfg = true;
  bool AutoSaveTire = true;
  bool AutoSaveMR = true;
  bool AutoSaveTV = true;
  bool AutoSaveZQD = true;  // stored as "AutoSaveWD"
  bool AutoSaveWD = false;  // neither stored nor copied
  bool AutoSaveBR = true;
  bool AutoDeleteVars = false;
  std::string LastObjectPathes;
  std::string LastMVCPathes;
  std::string LastOptPathes;
  std::string LastApproxPathes;
  std::string DefaultTemporaryFilesPath;  // stored as "TemporaryPathes"
  std::string CommentPrefix;
  TFloatFormat ExportFloatFormat = ffGeneral;
  int32_t effPrecision = 8;  // stored as "Precision"
  int32_t effDigits = 4;     // stored as "Digits"
  std::unique_ptr<TXLSOptions> XLSOptions;
  bool DropDownGraph = true;
  int32_t gwAxesWidth = 2;
  int32_t gwFrameWidth = 2;
  int32_t gwGraphsWidth = 1;
  int32_t gwSelectedWidth = 2;
  bool gwGrid = true;
  bool gwAdditionalGrid = true;
  bool gwGridStyleSolid = false;
  int32_t gwFontSize = 7;
  TColor gwBackColor = 0xFFFFFF;
  TColor gwFontColor = 0xFF0000;
  int32_t esExportMode = 0;
  bool esAddComments = true;
  bool esAutoDigitFormat = true;
  std::string esSeparator = "\t";
  TFloatFormat esFormat = ffGeneral;
  int32_t esPrecision = 8;
  int32_t esDigits = 4;
  bool ZDown = false;
  bool V_km_per_hour = false;
  bool V_kmph_Default = false;
  bool SRTCalc = false;  // neither stored nor copied
  bool PBSCalc = false;  // neither stored nor copied
  bool brPermitToAttachModelFiles = false;
  bool brPermitToAttachCompInfo = true;
  bool brPermitToAttachUserInfo = true;
  TRWWearParameters RWWearParameters;

 private:
  void ReadPathValues();
  std::string fZQRegistryDirectory;
};

// The program's options (created and read by the unit start-up).
extern std::unique_ptr<TSimulatorOptions> SimulatorOptions;

// The global position of Point, given in the axes of the input body Body,
// as the simulation puts it: the simulation body that stands for Body in
// the subsystem of its top model object. Index is handed on unread. Point
// itself when Body has no simulation body (no model open).
numerics::TVector3 SimBodyPointPosition(model::TBody* Body, const numerics::TVector3& Point, int& Index);

// Unit start-up and unload: the folder lists and the options read from the
// program's user key; unload frees them.
void InitSimulatorOptionsUnit();
void FreeSimulatorOptionsUnit();

}  // namespace zq::sim
