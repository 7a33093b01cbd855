#pragma once
// The histogram window: one vertical bar per visible variable, the bar's
// height the variable's newest value (or the value at the player's
// position) above the zero level of one ordinate, with optional marks of the
// smallest and largest values seen. The list of variables stands left, the
// drawing surface right, the tool panel above, a status bar below.
//
// A player replays the stored values one position per tick of a timer, so
// that Pause, Stop, keys and closing the window act between two frames.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/DragUtil.h"
#include "graphs/histogram/HistogramVar.h"
#include "graphs/variables/GraphWindowLists.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/TrackBar.h"

namespace zq::sim {
class TXLSOptions;
}

namespace zq::graphs {

class TAnimationWriter;
class TGeneralHistParamFrm;

enum TPlayerState { psStop, psPause, psPlay };

struct THistRectRec {
  // Top is the zero row and bottom the value's row: top may lie below bottom.
  ui::TRect HistRect;
  int HistNum = 0;
};
using THistRectArray = std::vector<THistRectRec>;

// One series of the chart that the Excel copy sends (one point each); the
// fields are those the office export reads of its series records.
struct THistogramChartSeries {
  std::string TitleX, TitleY, SeriesName;
  results::TSingleArray x, y;
};
// The Excel chart of a histogram window through the histogram template:
// series, the window's caption, two empty texts and the export options.
// Filled by the office export; unset, the Excel copy does nothing.
using THistogramExcelExport =
    std::function<void(const std::vector<THistogramChartSeries>& Series, const std::string& Caption,
                       const std::string& Text1, const std::string& Text2, sim::TXLSOptions* Options)>;
THistogramExcelExport& HistogramExcelExport();

class THistogramForm : public ui::TForm, public IHistogramRunWindow {
  ZQ_CLASS(THistogramForm, ui::TForm)
 public:
  explicit THistogramForm(TComponent* Owner);
  ~THistogramForm() override;

  // ---- controls
  ui::TPanel* PanelParent;
  ui::TPanel* PanelSencetive;
  base::TZQListView* lvVariables;
  ui::TSplitter* Splitter1;
  ui::TPanel* PanelDraw;
  ui::TPaintBox* PaintBox;
  ui::TStatusBar* StatusBar;
  ui::TPanel* PanelTools;
  ui::TControlBar* cbHist;
  ui::TToolBar* tbStandard;
  ui::TToolButton* tbLocked;
  ui::TToolButton* tbCopyToClipboard;
  ui::TToolButton* tbFullView;
  ui::TToolButton* tbParameters;
  ui::TToolBar* tbPlayerButtons;
  ui::TToolButton* tbPlay;
  ui::TToolButton* tbPause;
  ui::TToolButton* tbStop;
  ui::TLabel* lTime;
  ui::TToolBar* ToolBar2;
  ui::TTrackBar* tbPlayer;
  ui::TRxSpinEdit* sePause;
  ui::TTimer* TimerPullUp;
  // Moves the player one position per tick (interval: the delay).
  ui::TTimer* TimerPlay;
  ui::TImageList* ImageListColors;
  ui::TPopupMenu* pmVarList;
  ui::TMenuItem *miParameters, *miEdit, *miDeleteSelected, *miCopyAsText, *miCopyAsExcelDiagram, *miShowExtreme,
      *miDeleteAll, *miSelectAll, *N1, *miHideSelected, *miHideAll, *miShowSelected, *miShowAll;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem *miGraphParameters, *miCopyToClipBoard, *miLockPanelTools, *miGraphSeparator, *miGraphEdit,
      *miGraphDeleteSelected;
  ui::TPopupMenu* PopupCopy;
  ui::TMenuItem *miClipboard, *miFile, *miAnimation;

  // ---- variables
  THistogramVar* Vars(int Index) const { return fVars.at(size_t(Index)); }
  THistogramVar* GetVars(int Index) const { return Vars(Index); }
  int Count() const { return int(fVars.size()); }
  int IndexOf(const THistogramVar* GraphVar) const;
  // Takes the variable (the window owns it from then on); always -1.
  int AddHistogramVar(THistogramVar* HistogramVar, bool UseDefaultColorAssignment);
  // A histogram variable copied from the variable (nothing in file mode).
  void AddVariableFromDrop(results::TCustomVariable* CustomVariable);
  // A variable leaves the window (its destructor calls this).
  void RemoveVar(THistogramVar* Var);

  // ---- the run
  void RaiseAddPoints();
  void ClearVars();
  void ClearVars(bool) override { ClearVars(); }
  void RaiseAddPoints(bool) override { RaiseAddPoints(); }

  // ---- update protocol and drawing
  virtual void ReadParamForm(TGeneralHistParamFrm* Dialog, bool& Applied);
  virtual void BeginUpdate();
  virtual void EndUpDate();
  virtual void Refresh();
  virtual void RefreshGraphField();
  int UpdateCount() const { return fUpdateCount; }
  // Draws the histogram at Position (-1: the newest values) into the buffer
  // when something changed, then copies it onto Target.
  void DrawGraphField(ui::TCanvas* Target, int Height, int Width, int Position);
  void DrawAxesAndGrid(ui::TCanvas& Canvas);
  void DrawBars(ui::TCanvas& Canvas, int Position);
  void DrawAxisLabels(ui::TCanvas& Canvas);
  // The last bar whose rectangle holds the pixel (borders included).
  bool FindBarAt(int X, int Y, int& Index) const;
  // The ordinate value at pixel row Y, one decade finer than a pixel; 0
  // when the plot has no height or the axis no span.
  void CoordFromClientToReal(int Y, double& YR) const;
  const ui::TBitmap& Buffer() const { return *fBitMap; }

  // ---- full view
  void GetFullView(double& nMinY, double& nMaxY, bool& SetY) const;
  void SetFullView();

  // ---- settings
  int AxesWidth() const { return fAxesWidth; }
  void SetAxesWidth(int V);
  ui::TColor BackColor() const { return fBackColor; }
  void SetBackColor(ui::TColor V);
  ui::TColor FontColor() const { return fFontColor; }
  void SetFontColor(ui::TColor V);
  int FontSize() const { return fFontSize; }
  void SetFontSize(int V);
  bool GridStyleSolid() const { return fGridStyleSolid; }
  void SetGridStyleSolid(bool V);
  int OfsTop() const { return fOfsTop; }
  int OfsBottom() const { return fOfsBottom; }
  int OfsLeft() const { return fOfsLeft; }
  int OfsRight() const { return fOfsRight; }
  void SetOfsTop(int V);
  void SetOfsBottom(int V);
  void SetOfsLeft(int V);
  void SetOfsRight(int V);
  const std::string& DimMarkOrdinate() const { return fDimMarkOrdinate; }
  void SetDimMarkOrdinate(const std::string& V);
  bool ExtremeChecked() const { return fExtremeChecked; }
  void SetExtremeChecked(bool V);
  const std::string& GraphCaption() const { return fGraphCaption; }
  void SetGraphCaption(const std::string& V);
  bool PanelLocked() const { return fPanelLocked; }
  void SetPanelLocked(bool V);

  // ---- player
  TPlayerState PlayerState() const { return fPlayerState; }
  void SetPlayerState(TPlayerState V);
  int CurrentPos() const { return fCurrentPos; }
  void SetCurrentPos(int V) { fCurrentPos = V; }
  int PauseVal() const { return fPauseVal; }
  void SetPauseVal(int V);
  void EnablePlayer();
  void DisablePlayer();
  // Starts (or resumes) the replay; the frames follow on the timer.
  void Play();
  // One frame of the replay (a tick of TimerPlay).
  void PlayStep();
  // The track bar moved (by the person or the code).
  void TrackBarChange();
  // The player's keys (the form sees them first).
  bool DoKeyDown(uint16_t& Key, ui::TShiftState Shift) override;

  // ---- outputs
  void CopyToClipboardAsPicture();
  // The snapshot file of the picture (a BMP file the person names).
  void SaveSnapshot();
  void AddAnimationFrame();
  void SaveAnimation();
  // The text table of the selected variables, or null when none is selected.
  std::unique_ptr<TStringList> GetVariablesValuesAsText() const;
  // The table to the clipboard, else message 544.
  void CopyValuesAsText();
  // The chart of the selected variables in the active Excel workbook.
  void CopyAsExcelDiagram();

  // ---- dialogs and list commands
  void InitParamForm(TGeneralHistParamFrm* Dialog);
  // The window dialog: fill, show, apply, full view.
  void ShowParamDialog();
  void EditSelectedVariables();
  void DeleteSelected();
  void DeleteSelectedFromGraph();
  void DeleteAll();
  void SelectAll(bool Value);
  void CheckItems(bool OnlySelected, bool Value);

  // ---- mouse and drag
  void PaintBoxMouseMove(int X, int Y);
  void PaintBoxMouseDown(ui::TShiftState Shift, int X, int Y);
  void ObjectDragOver(TObject* Sender, TObject* Source, int X, int Y, bool& Accept);
  void ObjectDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void PanelSencetiveMouseMove();
  void TimerPullUpTimer();
  // The drawing panel was resized: buffer size and margins.
  void PanelDrawResize();

  // ---- public fields
  bool SomethingChanged() const { return fSomethingChanged; }
  void SetSomethingChanged(bool V) { fSomethingChanged = V; }
  std::string CommentPrefix;
  TFloatFormat ExportFormat = ffGeneral;
  int ffPrecision = 16;
  int ffDigits = 9;
  ui::TNotifyEvent onCaptionChanged, OnCloseEx, OnDestroyWindow;
  sim::TXLSOptions* xlsOptions = nullptr;

  THistRectArray HistRectArray;
  bool AdditionalGrid = true;
  ui::TPen AxePen, RectPen, NetPen;
  ui::TBrush BackBrush;
  ui::TFont SymbFont;
  std::unique_ptr<THistogramAxis> YAxis;
  bool NetVisible = true;
  bool ScaleFactors = true;
  bool AutoStepY = true;
  bool AutoScaleY = true;
  double ManualStepY = 0.1;
  int ManualScaleY = 0;
  int y_inside = 5;
  std::unique_ptr<TAnimationWriter> AnimationWriter;
  std::unique_ptr<ui::TBitmap> TmpBitmap;
  int OldHistIndex() const { return fOldHistIndex; }
  int DrawWidthEx() const { return fDrawWidthEx; }
  int DrawHeightEx() const { return fDrawHeightEx; }

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void BuildControls();
  void BuildMenus();
  void ListItemChanged(ui::TListItem* Item);
  std::string TimeText(const std::string& Prefix, int Position) const;
  void ShowFrame(int Position);
  // The carrier of a drag that may go here, else null.
  base::TZQCustomDragObject* Carrier(TObject* Sender, TObject* Source) const;
  void SetOfs(int& Field, int V);

  std::unique_ptr<ui::TBitmap> fBitMap;
  bool fSomethingChanged = true;
  ui::TColor fBackColor = ui::clWhite;
  ui::TColor fFontColor = ui::clBlue;
  int fAxesWidth = 1;
  bool fGridStyleSolid = false;
  int fFontSize = 7;
  int fOfsRight = 15, fOfsLeft = 30, fOfsTop = 15, fOfsBottom = 15;
  std::string fDimMarkOrdinate;
  bool fExtremeChecked = true;
  bool fPanelLocked = true;
  std::string fGraphCaption;
  TPlayerState fPlayerState = psStop;
  int fCurrentPos = 0;
  int fPauseVal = 0;
  int fUpdateCount = 0;
  int fDrawWidthEx = 0, fDrawHeightEx = 0;
  std::vector<THistogramVar*> fVars;
  int fOldHistIndex = -1;
  bool fDestroying = false;
  bool fSyncingList = false;
  // The next position the replay shows.
  int fPlayNext = 0;
};

struct TGraphWindowShell;

// A histogram window owned by Owner: the shell's handlers (close, destroy,
// caption, the shell's window list), the simulator's Excel options, and
// the entry into the histogram-window list, which it leaves when destroyed.
THistogramForm* CreateHistogramWindow(ui::TComponent* Owner);
// The same with Handlers bound as they are at the call (the histogram's
// close is Handlers.HistogramWindowClose).
THistogramForm* CreateHistogramWindow(ui::TComponent* Owner, const TGraphWindowShell& Handlers);

}  // namespace zq::graphs
