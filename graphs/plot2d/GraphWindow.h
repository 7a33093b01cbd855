#pragma once
// TGraphWindow: the plain two-dimensional plot window. Its paint box shows a
// rectangular region of the plane inside fixed pixel margins, with the
// frame, axes, ticks, grid and labels that FormPaint draws. Everything is
// drawn into a memory bitmap first and then copied to the paint box in one
// block; XOR drawing (the zoom frame, the point editor's rubber band) goes
// onto the picture the paint box shows (DrawCanvas) and stays until the
// next copy.
//
// The window converts between plane coordinates and paint-box pixels,
// clips segments to the plot area, zooms and scrolls while one of its
// press-and-hold buttons is held (a 30 ms timer steps until the button is
// released), zooms to a frame drawn with the mouse, marks a target point,
// and edits its region and grid in a small dialog (TGrWinParamFrm).
//
// The point-curve editor (TPlotWindow) is built on it.

#include <string>
#include <vector>

#include "base/ui/ZQComps.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ComCtrls.h"

namespace zq::graphs {

enum TGraphWindowMode { grTargetPoint, grFrame };

// The dialog of the region and the grid.
class TGrWinParamFrm : public ui::TForm {
  ZQ_CLASS(TGrWinParamFrm, ui::TForm)
 public:
  explicit TGrWinParamFrm(ui::TComponent* Owner);
  ui::TGroupBox* GroupBox2;
  ui::TRxCalcEdit* XMin;
  ui::TRxCalcEdit* XMax;
  ui::TRxCalcEdit* YMin;
  ui::TRxCalcEdit* YMax;
  ui::TLabel* LabelX;
  ui::TLabel* LabelY;
  ui::TCheckBox* Grid;
  ui::TButton* ApplyBtn;
  ui::TButton* CancelBtn;
  // XMin < XMax and YMin < YMax; each violated pair focuses its minimum and
  // shows text 760.
  bool SelfCheck();
  void ApplyBtnClick(TObject* Sender);
};

class TGraphWindow : public ui::TForm {
  ZQ_CLASS(TGraphWindow, ui::TForm)
 public:
  explicit TGraphWindow(ui::TComponent* Owner);
  ~TGraphWindow() override;

  // ---- controls
  ui::TStatusBar* StatusBar1;
  base::TZQPanel* ZQPanel1;
  ui::TPaintBox* PaintBox;
  ui::TPanel* PanelTools;
  ui::TSpeedButton* VScaleSpeedButton;
  ui::TSpeedButton* HScaleSpeedButton;
  ui::TSpeedButton* HVScaleSpeedButton;
  ui::TSpeedButton* HMoveSpeedButton;
  ui::TSpeedButton* VMoveSpeedButton;
  ui::TSpeedButton* LeftMoveSpeedButton;
  ui::TSpeedButton* OptionsSpeedButton;
  ui::TSpeedButton* CopySpeedButton;
  ui::TSpeedButton* Mode2SpeedButton;
  ui::TSpeedButton* ShowAllSpeedButton;
  // Steps the held navigation button every 30 ms.
  ui::TTimer* HoldTimer;

  // ---- the region, the margins and the look
  double minx() const { return fminx; }
  double maxx() const { return fmaxx; }
  double miny() const { return fminy; }
  double maxy() const { return fmaxy; }
  void SetMinX(double V) { SetRange(V, fmaxx, fminy, fmaxy, true); }
  void SetMaxX(double V) { SetRange(fminx, V, fminy, fmaxy, true); }
  void SetMinY(double V) { SetRange(fminx, fmaxx, V, fmaxy, false); }
  void SetMaxY(double V) { SetRange(fminx, fmaxx, fminy, V, false); }
  // Stores the four limits as given (no ordering, no check).
  void SetRange(double X1, double X2, double Y1, double Y2, bool Horizontal);

  int OfsTop = 10, OfsBottom = 10, OfsLeft = 40, OfsRight = 5;
  int npix_x = 0, npix_y = 0;
  bool net = true;
  int inside = 5;
  std::string subscr;
  bool use00 = false;
  int x00 = 0, y00 = 0;
  bool AxeMove = false;
  bool Deleted = false;

  ui::TBrush BackBrush{ui::clWhite, ui::bsSolid};
  ui::TPen AxePen{ui::clBlue, 1, ui::psSolid, ui::pmCopy};
  ui::TPen NetPen{ui::clBlue, 1, ui::psDot, ui::pmCopy};
  ui::TFont SymbFont;
  ui::TPen CrossPen{ui::clRed, 1, ui::psSolid, ui::pmCopy};
  // The picture every paint draws into.
  ui::TBitmap MemBitMap;
  ui::TCanvas& MemCanvas() { return MemBitMap.Canvas(); }
  // What the paint box shows: the last copy of MemBitMap with what was
  // drawn over it since.
  ui::TBitmap ScreenBitMap;

  // The texts the last paint wrote, with their positions (for a look at
  // the labels without reading glyphs).
  struct TPaintedText {
    int X, Y;
    std::string Text;
  };
  std::vector<TPaintedText> PaintedTexts;

  // ---- the paint box
  ui::TCanvas& DrawCanvas() { return ScreenBitMap.Canvas(); }
  int DrawWidth() const { return PaintBox->Width(); }
  int DrawHeight() const { return PaintBox->Height(); }

  TGraphWindowMode TargetMode() const { return fTargetMode; }
  void SetTargetMode(TGraphWindowMode Value);

  void CoordFromRealToClient(double xr, double yr, int& x, int& y) const;
  void CoordFromClientToReal(int x, int y, double& xr, double& yr) const;
  bool ClippingPoint(int x, int y) const;
  // Clips the segment (x1, y1)-(x2, y2) to the plot area; both x first.
  bool ClippingLine(int& x1, int& x2, int& y1, int& y2) const;

  // ---- virtual operations
  virtual void FormPaint(TObject* Sender);
  virtual void FormResize(TObject* Sender);
  virtual void CopySpeedButtonClick(TObject* Sender);
  virtual void FormCreate(TObject* Sender);
  virtual void BeginUpdate();
  virtual void DrawFullLine() {}
  virtual void EndUpdate();
  virtual void SetNodeRangeParameters() {}

  void SetFullView() {}
  void ShowAllSpeedButtonClick(TObject* Sender);
  void Mode1SpeedButtonClick(TObject*) { SetTargetMode(grTargetPoint); }
  void Mode2SpeedButtonClick(TObject*) { SetTargetMode(grFrame); }
  void OptionsSpeedButtonClick(TObject* Sender);

  // The press-and-hold navigation: a press of Button with the mouse
  // button Btn starts the stepping (the middle button only repaints), the
  // release stops it.
  void NavigationMouseDown(ui::TSpeedButton* Button, ui::TMouseButton Btn);
  void NavigationMouseUp();
  // One step of the held button (what each timer tick does).
  void NavigationStep(ui::TSpeedButton* Button, ui::TMouseButton Btn);
  ui::TSpeedButton* HeldButton() const { return fHeldButton; }

  // The paint box's mouse handlers of the window itself (target point and
  // zoom frame).
  void GraphMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void GraphMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void GraphMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);

  int UpdateCount() const { return fUpdateCount; }
  bool Updating() const { return fUpdate; }
  bool DrawingFrame() const { return fDrawingFrame; }
  ui::TRect FrameRect() const { return fFrameRect; }

 protected:
  // Draws the background, frame, axes and cross into MemBitMap; false when
  // nothing is drawn (deleted window, y span below 1e-20).
  bool DrawAxes();
  // Copies MemBitMap to what the paint box shows.
  void CopyToScreen();
  // Makes both bitmaps the paint box's size.
  void SizeBitmaps();
  void ScaleRange(bool Horizontal, double a);
  void DrawFrameXor();

  double fminx = 0, fmaxx = 11, fminy = -1, fmaxy = 1;
  TGraphWindowMode fTargetMode = grTargetPoint;
  bool fDrawingFrame = false;
  bool fFirstDraw = false;
  ui::TRect fFrameRect;
  bool fUpdate = false;
  int fUpdateCount = 0;
  // The paint box's picture waits for a paint since the last resize.
  bool fScreenStale = true;
  ui::TSpeedButton* fHeldButton = nullptr;
  ui::TMouseButton fHeldMouse = ui::mbLeft;

 private:
  void TextOut(int X, int Y, const std::string& Text);
  void DrawHorizontalTicks(int Ay, double Sx);
  void DrawVerticalTicks(int Ax, double Sy);
};

}  // namespace zq::graphs
