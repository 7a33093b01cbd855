#pragma once
// The animation window: the form every 3D window is built on. It owns an
// OpenGL view drawing in its canvas (PaintBox), a tool bar and pop-up menus
// of camera and display commands, the camera orientation, the grid and
// axes settings, the scales of animation vectors, and the reader and
// writer of its settings as a "with animwindow;" record.
//
// Painting is synchronous: FormPaint draws a frame into the canvas's
// framebuffer and presents it. The window's own marks (the axis triad, the
// XOR mark under the mouse, the rubber band) are kept as state and drawn
// over each frame.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "model/elements/BasicElement.h"
#include "numerics/MathFunc.h"
#include "numerics/OOList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "views/CameraControl.h"
#include "views/ObjectView.h"

namespace zq::model {
class TGrid;
class TBiLinkElement;
class TChainGearFrc;
class TContFrc;
class TContPointCurve;
class TGearingFRC;
class TSpecialFrc;
class TZQCurve;
}
namespace zq::graphics {
class TGraphicObject;
class TFace;
class TAVector;
}
namespace zq::curves {
class TCustomContinuum;
}

namespace zq::views {

enum TMouseOperation {
  moNone, moShift, moZoomInOut, moRotate, moSCByNormalAndPoint, moSCBy3Point, moSCBy4Point, moDragBody,
  moSetComponent, moGetNormal, moGetSC, moVectorByNormal, moVectorBy2Points, moPointBy2Points, moSinglePoint,
  moPointByCircleCenter, moVectorByCircleCenter
};
enum TDrawMode { dmSimpleDraw = 0, dmGabariteComputation = 1 };
enum TSelectionStyle { ssGabarites, ssContour };
enum TMouseRotationStyle { mrsX, mrsY, mrsZ, mrsSphere };

class TAnimationWindow;

// The camera and display settings a window saves and restores as a whole.
struct TAWinStoreParams {
  TMatrix3 AviewR = TMatrix3::_1();
  TProjectionType ProjectionType = ptPerspective;
  TVector3 TargetPnt{0.0};
  TColor BackgroundColor = 0xFFFFFF;
  double CharactSize = 1;
  model::TGrid* CurrentGrid = nullptr;  // not owned
  bool AxesVisible = true;
  bool RotateWithBody = false;
};

// The XOR mark that follows the mouse over the canvas.
struct TSelection {
  bool Shown = false;
  std::function<void(int X, int Y, int Image)> OnDraw;
  int Image = -2;  // 0 small cross, 1 full-size cross lines, -2 none
  int X = 0, Y = 0;
  void SetShown(bool Value) {
    if (!Value && Shown && OnDraw) OnDraw(0, 0, -2);
    Shown = Value;
  }
};

// Feeds a "with animwindow;" record to its window: every key and value
// goes to the window's ReadParameter.
class TAWindowReadDriver : public base::TReadWriteElement {
  ZQ_RW_CLASS(TAWindowReadDriver, base::TReadWriteElement)
 public:
  explicit TAWindowReadDriver(TObject* Owner);
  TAnimationWindow* AWindow() const { return Parent; }
  // A nested record the window reads (its ClassList entries) goes to the
  // window, which keeps it or refuses it.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void AfterReadElement(base::TReadWriteElement*& Element) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  TAnimationWindow* Parent = nullptr;
};

// A vertex of a graphic object in picking: SimulationElement is the object
// whose vertices are drawn, Index the vertex picked last.
class TSinglePoint : public model::TBasicElement {
 public:
  explicit TSinglePoint(TObject* Owner) : model::TBasicElement(Owner) {}
  int Index = -1;
};

// The percentage of the camera distance that one perspective camera step
// moves (registry value AnWinPercentCameraMove; 0 in batch runs).
extern int PercentCameraMove;
// The duration of the last FormPaint in milliseconds.
extern double LastDrawTime;
inline double& LastFrameDrawTime = LastDrawTime;
// The vertex of picking (null outside InitAnimationWindowsUnit ..
// FinalizeAnimationWindowsUnit).
extern TSinglePoint* PickedVertexPoint;
// The registry path of PercentCameraMove.
std::string PercentCameraMoveRegistryPath();
// Unit start and end: reads and writes PercentCameraMove (not in batch
// runs), creates and frees PickedVertexPoint, installs and removes the
// graphics library of the graphic elements (display lists, textures).
void InitAnimationWindowsUnit();
void FinalizeAnimationWindowsUnit();

// The open animation windows; each adds itself at creation and leaves at
// destruction.
std::vector<TAnimationWindow*>& AnimationWindowList();
// FormPaint of every open animation window.
void RedrawAnimationWindows();

// An icon as RGBA bytes for drawing with the graphics library: rows from the
// bottom, each channel halved, alpha 0 where the pixel has the top-left
// pixel's colour and 127 elsewhere; one spare byte at the end.
std::vector<uint8_t> IconImageBytes(const ui::TBitmap& Icon);

class TAnimationWindow : public ui::TForm, public IViewOwner {
  ZQ_CLASS(TAnimationWindow, ui::TForm)
 public:
  explicit TAnimationWindow(ui::TComponent* Owner);
  ~TAnimationWindow() override;

  // ---- components (the design's names)
  ui::TToolBar* ToolBarButtons;
  ui::TToolButton *tbtnCopy, *tbtnZoomByRectangle, *tbtnFullView, *tbtnZoomPoint, *tbtnShift, *tbtnZoomInOut,
      *tbtnRotate, *tbtnSimpleRotation, *btnMousePickMode, *tbtnDrawTime, *tbtnWireFrame, *tbtnHiddenRemoved,
      *tbtbShadedWithEdges, *tbtnShaded, *tbtnPerspective, *tbtnStdView, *tbtnZoom, *tbtnRotX, *tbtnRotY, *tbtnRotZ,
      *tbtnUndo, *tbtnRedo;
  ui::TGLCanvas* PaintBox;
  ui::TPanel* LeftPanel;
  ui::TStatusBar* StatusBar;
  ui::TEdit* EditFocus;
  ui::TTimer *Timer1, *TimerHint, *CopyBmpTimer;
  ui::TColorDialog* cdColors;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem *miView, *miFront, *XZ1, *N3, *N4, *N5, *miFromBelow, *miIzometryXYZ, *miIzometryYZX, *miIzometryZXY,
      *miDimetry, *miExactOrientation2;
  ui::TMenuItem *N8, *N9, *miGridXY, *miGridYZ, *miGridXZ;
  ui::TMenuItem *miRotationStyle, *miRotX, *miRotY, *miRotZ, *miRotSphere;
  ui::TMenuItem *N11, *sItemGabarites, *sItemContour;
  ui::TMenuItem *itAxes, *miSmoothing, *itProjection, *miContourMode, *miSimplifiedMovements, *BackColor, *N10;
  ui::TPopupMenu* PopupCopy;
  ui::TMenuItem *miClipboard, *miFile;
  ui::TPopupMenu* puStdPosition;
  ui::TMenuItem *Cgthtlb1, *miRearView, *miRightView, *N7, *miUP, *miDown, *miIzoXYZ, *miIzoYZX, *miIsoZXY,
      *miDimetr, *miExactOrientation;

  // ---- fields
  int FGridType = 1;
  TSelectionStyle FSelectionStyle = ssContour;
  ui::TNotifyEvent FOnSelectPoint, FOnAddWindow, FOnDestroyWindow;  // FOnAddWindow: left empty on purpose
  bool fAxesVisible = true;
  float FAxeSaturation = 100;
  TColor FGridColor = 0x004040;
  TColor FBgColor = 0xFFFFFF;
  bool ShiftState = false, CtrlState = false;
  ui::TNotifyEvent fOnSetFocus;
  std::array<double, 3> FAxeLength{3, 3, 3};
  double FGridStep = 0.5;
  ui::TNotifyEvent fOnSelectElement;
  bool FAutoMouseDetection = false;
  ui::TCustomForm* fOwnerForm = nullptr;
  ui::TGLCanvas* fViewPort = nullptr;
  model::TGrid* fGrid = nullptr;
  numerics::TOOList* fGridList = nullptr;
  ui::TPoint MousePos0;
  bool MoveStatusPanels = false;
  int StatusBarPanelWidth0 = 0;
  bool MessageFromKeyDown = false;
  std::function<void(const TVector3& aNormal, const TVector3& aPoint, TObject* Sender)> FOnGetNormal;
  TMouseOperation fMouseOperation = moNone;
  bool fZoomMode = false;
  TDrawMode fDrawMode = dmSimpleDraw;
  bool fZoomByRectangle = false, fRectDrawMode = false;
  std::function<void(model::TGrid* Grid)> fOnGetSC;
  std::unique_ptr<model::TGrid> SCGrid;
  int MouseOperationCount = 0;
  bool FCompDragMode = false;
  TMouseRotationStyle fMouseRotationStyle = mrsZ;
  ui::TNotifyEvent fOnMouseOperation, fOnEndMouseOperation;
  std::function<void(const std::string&)> fonSendInfo;
  bool fRotationMode = false, fSimplifiedMovements = false;
  ui::TPen AxisPen;
  bool fVerticesVisible = false, fMousePickMode = false;
  ui::TNotifyEvent fOnAdditionalDraw;
  // A pick name (an element's 64-bit GL handle) to the object it names.
  std::function<void*(int64_t)> fGetElementByGLHandle;
  ui::TNotifyEvent fonExitSizeMove, fonEnterSizeMove;  // no owner follows them: left empty on purpose
  std::vector<std::vector<uint8_t>> IconsArray;
  double fCharactSize = 1;
  bool CanDeleteGLView = true;
  bool CanRotate = true, NeverShowIcons = false, ActivateElements = true;
  double fMaxGESize = 0;
  bool ShouldClearRect = false;
  // The earlier cameras (orientation and target point).
  TCameraUndoList CameraUndo;
  bool fShowDisconnectedExternalElements = true;
  TVector3 CameraTranslation{0.0};
  int UpDateLevel = 0;
  int WindEvent = 0;
  TObjectView* GLView = nullptr;
  TMatrix3 AViewR = TMatrix3::_1();
  numerics::TMiniMaxer SizeX, SizeY, SizeZ;
  bool ConnectionMode = false;
  TMaterial GridMaterial, AxeMaterial;
  bool UpdateBuffer = true;
  TVectorScales VectorScales;
  TSelection Selection;
  ui::TPen SelectionPen;
  int ActX = 0, ActY = 0, PrevX = 0, PrevY = 0;
  bool CanDrag = false;
  int GrigDiscretization = 2;
  bool ReverseNormal = false;
  double SensitivityThreshold = 0.05;
  bool CanDraw = true;
  // Objects of this class met on a line win a pick over the nearest object.
  const TClass* NearAllClass = nullptr;
  std::unique_ptr<TAWindowReadDriver> ReadDriver;
  TGraphicsType fGraphicsType = gtShaded;
  bool DrawSmallAxes = false;
  bool CanClose = true;

  // ---- the view's owner
  double ViewCharactSize() const override { return fCharactSize; }
  bool ViewHiddenLineMode() const override { return fGraphicsType == gtHiddenLineRemoved; }
  TGraphicsType ViewGraphicsType() const override { return fGraphicsType; }
  void ViewProjectionChanged(bool HasContext) override;
  void ViewBackgroundChanged(TColor Color) override;

  // ---- life cycle and painting
  void FormCreate();
  void FormDestroy();
  void FormResize();
  void BeginUpDate() { ++UpDateLevel; }
  void EndUpDate() { UpDateLevel = UpDateLevel > 0 ? UpDateLevel - 1 : 0; }
  virtual void FormPaint();
  // Draws one frame of the scene (nothing in the base window).
  virtual void SingleAWindDraw() {}
  virtual void GetMemWinVars() {}
  // Puts the element's pick token (its entry in the pick table) into the
  // picking stream.
  void AWinGLPathThrough(model::TBasicElement* Element);

  // ---- drawing of the scene (AnimationDraw.cpp)
  // Frame begin and end of the derived windows; nothing while extents are
  // gathered.
  void ClearDrawing();
  void FinishDrawing();
  // A graphic object placed by Aoi and Rcenter (model units): its
  // references to objects earlier in the model's list, its elements, the
  // selection mark (ShowGabarits), brackets and axes. eLength stretches the
  // object along its z axis (two-point elements). Every flag, width,
  // material and vertex height changed for the drawing is put back, also
  // when the drawing throws.
  void DrawGO(graphics::TGraphicObject* GO, const TMatrix3& Aoi, const TVector3& Rcenter, bool ShowGabarits,
              bool ShowAxes, TObject* ZQElement, double eLength = 1);
  // The same with one pick object per element (none beyond the array).
  void DrawGO(graphics::TGraphicObject* GO, const TMatrix3& Aoi, const TVector3& Rcenter, bool ShowGabarits,
              bool ShowAxes, const std::vector<TObject*>& ZQElements, double eLength = 1);
  // One element of GO at A01 and Rc (scene units, camera translation
  // taken off); identy = activ marks the active element.
  void DrawElemNew(graphics::TGraphicObject& GO, graphics::TGraphicElement& GrElement, int identy, int activ,
                   const TMatrix3& A01, const TVector3& Rc, TObject* ZQElement, double eLength, bool Wired = false);
  // The triangles of a CAD face of an imported mesh element in one colour,
  // as primitives of LineType (GL_TRIANGLES, GL_LINE_LOOP ...).
  void DrawFace(unsigned LineType, graphics::TGraphicElement& GE, const graphics::TFace& Face, TColor Color,
                int lWidth, bool Wired);
  // GO stretched between r1 and r1 + r12 (model units) for a two-point
  // element; A01 the orientation of the first body.
  void ShowElement(graphics::TGraphicObject* GO, const TVector3& r1, const TVector3& r12, TObject* Element,
                   bool Active, const TMatrix3& A01);
  // The picture of a joint or force element stretched between its two
  // attachment points (selected elements marked); an external element that
  // is not connected is drawn (in the input program) to its second point
  // taken in body 1, with the marker of its kind when disconnected elements
  // are shown.
  void DrawBiLinkElement(model::TBiLinkElement* Element, bool Active);
  // The ends of that picture in global axes: a combined friction's second
  // end along its axis by its length, an external element's through its
  // connection point (a rod joint's through its joint's); MarkerIcon is the
  // icon of the disconnected marker (-1 for none). False when nothing is
  // drawn.
  bool BiLinkElementEnds(model::TBiLinkElement& Element, TVector3& P1, TVector3& P2, int& MarkerIcon) const;
  // A linear force's end point B1 with its line from point 1, the axes of
  // both, and point 2 with its frame.
  void DrawElementEndPoint(model::TBiLinkElement* Element);
  // The placement ShowElement gives the object: false when nothing is drawn.
  bool StretchedPlacement(const graphics::TGraphicObject& GO, const TVector3& r12, const TMatrix3& A01,
                          TMatrix3& P, double& k) const;
  // The extents of one paint in view axes and scene units (zero vectors
  // when nothing was drawn).
  void GetObjectGabarites(TVector3& vMin, TVector3& vMax);
  // Short axes (0.2 scene units) of frame A at r (scene units): axis AxIndex
  // only, all for -1; without depth test unless DepthTest.
  void DrawShortAxes(const TVector3& r, const TMatrix3& A, int AxIndex, bool DepthTest, int Width);
  // The same at the model point r (converted to scene), x only when XOnly.
  void DrawShortAxesEx(const TVector3& r, const TMatrix3& A, bool XOnly, bool DepthTest, int Width);
  // Elements drawn through GLDraw (tests and the drawing-time report).
  int ElementsDrawn = 0;

  // ---- markers, lines, polygons and axes (AnimationMarkers.cpp)
  // Model points are sent as GLBaseMatrix p / CharactSize (no camera
  // translation taken off); each operation puts back the line width, point
  // size and depth test it changes.
  // The grid of the chosen plane and the three coordinate axes.
  void DrawAxes();
  // A coloured point marker (ImageIndex -2: a 1-pixel dot, else 5 pixels,
  // with a black rim outside picking) or the icon ImageIndex; r becomes the
  // scene point.
  void DrawSinglePoint(TVector3& r, TObject* Point, int ImageIndex, bool DepthTest, TColor Color);
  void DrawColorSinglePoint(TVector3& r, TObject* Point, int ImageIndex, bool DepthTest, TColor ColorIn,
                            TColor ColorOut, int PointSize);
  void DrawSingleOrientedPoint(const TVector3& r, const TMatrix3& A, TObject* Point, int ImageIndex, bool DepthTest);
  void DrawSingleVector(const TVector3& r, const TVector3& Vector, TObject* Point, bool DepthTest, bool ShowPoint,
                        int AxIndex);
  void DrawPoint(TVector3& r, int pSize, TColor Color);
  void DrawPoints(const std::vector<TVector3>& Points, int pSize, TColor Color);
  void DrawElementPoint(const TVector3& Point, bool Active, TObject* Element, TColor Color, const TVector3& Position,
                        int PtWidth);
  void DrawElementPointSimple(const TVector3& Point, TObject* Element, const TVector3& Position);
  void DrawSensibleIcon(const TVector3& r, int IconIndex, int szx, int szy, int dx, int dy, bool PutToFront,
                        TObject* Element);
  void DrawBitMap(const TVector3& r, const ui::TBitmap& BitMap);
  void DrawLine(const TVector3& r1, const TVector3& r2, TColor Color, int lWidth);
  void DrawSingleLine(const TVector3& r1, const TVector3& r2, TColor Color, int lWidth);
  void DrawElementLine(const TVector3& r1, const TVector3& r2, TColor Color, int Width, bool Active,
                       TObject* Element);
  void DrawPoly(unsigned LineType, const std::vector<TVector3>& Points, TColor Color, int lWidth, bool Wired);
  void DrawArrayOfPoints(const std::vector<std::vector<TVector3>>& Arrays, TColor Color);
  void DrawSinglePolyLine(const std::vector<TVector3>& Points, bool Line, TColor Color, int lWidth) {}
  // A filled polygon of any shape (odd rule), lit along the plane normal of
  // its points.
  void DrawNonConvexPoly(const std::vector<TVector3>& Points, TColor Color);
  void DrawBox(const std::array<TVector3, 8>& Corners, TColor Color, int lWidth);
  // Stores the mark under the mouse (drawn over each frame); a mark shown
  // before is forgotten.
  void DrawSelection(int X, int Y, int SelectionImage);
  // The view's centre lies strictly inside the projected triangle of the
  // model points.
  bool BeamInTriangle(const TVector3& a, const TVector3& b, const TVector3& c) const;
  // The axes triad in the lower left corner, with the direction G (model
  // axes) when it is not zero, drawn over the frames while DrawSmallAxes.
  void DrawStdAxes(const TVector3& G);
  TVector3 StdAxesDirection{0.0};
  // Paints that passed the update lock, and frames that reached OpenGL.
  int PaintRequests = 0;
  int FramesDrawn = 0;

  // ---- placement of the view
  virtual void SetOwnerForm(ui::TCustomForm* Value);
  ui::TCustomForm* OwnerForm() const { return fOwnerForm; }
  void SetViewPort(ui::TGLCanvas* Value) { fViewPort = Value; }
  void SetExternalGLView(TObjectView* View);
  ui::TRect GetViewRect() const;

  // ---- settings as a whole
  virtual void StoreParameters(TAWinStoreParams& P) const;
  virtual void RestoreParameters(const TAWinStoreParams& P);
  void AssignParameters(const TAnimationWindow& Other);

  // ---- display settings
  double CharactSize() const { return fCharactSize; }
  virtual void SetCharactSize(double Value) { fCharactSize = Value; }
  bool AxesVisible() const { return fAxesVisible; }
  virtual void SetAxesVisible(bool Value);
  TSelectionStyle SelectionStyle() const { return FSelectionStyle; }
  virtual void SetSelectionStyle(TSelectionStyle Value);
  virtual void SetAxeSaturation(float Value);
  virtual void SetGridColor(TColor Value);
  TColor BgColor() const { return FBgColor; }
  virtual void SetBgColor(TColor Value);
  double GetAxeLength(int Index) const { return FAxeLength.at(size_t(Index - 1)); }
  virtual void SetAxeLength(int Index, double Value) { FAxeLength.at(size_t(Index - 1)) = Value; }
  double GridStep() const { return FGridStep; }
  virtual void SetGridStep(double Value) { FGridStep = Value; }
  int GridType() const { return FGridType; }
  void SetGridType(int Value);
  model::TGrid* CurrentGrid() const { return fGrid; }
  void SetCurrentGrid(model::TGrid* Grid);
  void SetGridList(numerics::TOOList* List) { fGridList = List; }
  bool GetSmoothing() const { return GLView ? GLView->Smoothing : true; }
  void SetSmoothing(bool Value) {
    if (GLView) GLView->Smoothing = Value;
  }
  void SetVerticesVisible(bool Value);
  virtual void SetSimplifiedMovements(bool Value);
  virtual void SetMousePickMode(bool Value);
  bool MousePickMode() const { return fMousePickMode; }
  virtual void SetShowDisconnectedExternalElements(bool Value) { fShowDisconnectedExternalElements = Value; }
  bool GetShowDisconnectedExternalElements() const { return fShowDisconnectedExternalElements; }
  void SetAutoMouseDetection(bool Value) { FAutoMouseDetection = Value; }
  void SetDrawMode(TDrawMode Value) { fDrawMode = Value; }
  TGraphicsType GraphicsType() const { return fGraphicsType; }
  // Stores the type, shows its button down and repaints.
  void SetGraphicsType(TGraphicsType Value);
  virtual void SetMouseRotationStyle(TMouseRotationStyle Value);
  virtual bool GetEconomDrawMode() const { return fZoomMode || fRotationMode; }
  virtual bool GetSimplifiedDrawMode() const { return GetEconomDrawMode() && fSimplifiedMovements; }
  virtual double GetMaxGESize() const { return 0; }
  virtual void SetOnSelectPoint(ui::TNotifyEvent Value) { FOnSelectPoint = std::move(Value); }
  void SetOnSelectElement(ui::TNotifyEvent Value) { fOnSelectElement = std::move(Value); }
  const ui::TNotifyEvent& OnSelectElement() const { return fOnSelectElement; }
  virtual void SetonGetNormal(decltype(FOnGetNormal) Value) { FOnGetNormal = std::move(Value); }
  void SetonSendInfo(std::function<void(const std::string&)> Value) { fonSendInfo = std::move(Value); }

  // ---- command handlers
  void btnGraphSwitchClick(TObject* Sender);
  void itProjectionClick(TObject* Sender);
  void itAxesClick(TObject* Sender);
  void miSmoothingClick(TObject* Sender);
  void miSimplifiedMovementsClick(TObject* Sender);
  void btnMousePickModeClick(TObject* Sender);
  void GetSelectionStyle(TObject* Sender);
  void SetStandardGrid(TObject* Sender);
  void miRotSphereClick(TObject* Sender);
  void BackColorClick(TObject* Sender);
  // The parameters dialog (a new one, owned by the window) and the exact
  // orientation dialog, both modal (SmallWindows.cpp).
  virtual void SetAWndParams(TObject* Sender);
  void PerspectiveChanged(int Value);
  void miExactOrientationClick(TObject* Sender);
  void btnCopyClick(TObject* Sender);
  void tbtnStdViewClick(TObject* Sender);
  void tbtnDrawTimeClick(TObject* Sender);
  void PopupMenuPopup(TObject* Sender);
  void EditFocusExit(TObject* Sender) { EditFocus->SetText(""); }
  void StatusBarMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void StatusBarMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void StatusBarMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // Standard views by the sender's tag (the dimetric view for tag 10).
  void CameraView(TObject* Sender);
  // Camera commands, mouse operations and pictures: entry points whose
  // work comes with the camera control, picking and pictures.
  // Pushes the current camera onto the list of earlier cameras.
  virtual void StoreCameraToUndoList();
  // Carries out the camera step WindEvent (CameraControl.h) and repaints.
  void MoveWindow();
  void FormKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void FormKeyUp(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  // Press-and-hold buttons: the step of the button's tag (the opposite one
  // for the right button) repeats on Timer1 until the release.
  void btnLeftRightMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void btnLeftRightMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void Timer1Timer(TObject* Sender) { MoveWindow(); }
  void tbtnUndoClick(TObject* Sender);
  void tbtnReDoClick(TObject* Sender);
  void btnResetClick(TObject* Sender);
  // The wheel at a point of the paint box's client area (zoom in for up);
  // false, doing nothing, outside it.
  bool PaintBoxWheel(bool Up, int X, int Y);
  // Fits the whole scene into the view (not stored in the undo list).
  void tbtnFullViewClick(TObject* Sender);
  void tbtnZoomByRectangleClick(TObject* Sender) { SetZoomByRectangle(!fZoomByRectangle); }
  void SetZoomByRectangle(bool Value);
  bool ZoomByRectangle() const { return fZoomByRectangle; }
  // Ends (false) or starts the rubber band; ending it with zoom by
  // rectangle armed zooms to the band.
  void SetRectDrawMode(bool Value);
  bool RectDrawMode() const { return fRectDrawMode; }
  void SetRotationMode(bool Value);
  bool RotationMode() const { return fRotationMode; }
  // Arms the zoom to the point of the next press (no mouse operation running).
  void btnZoomPointClick(TObject* Sender);
  // Zoom to a point armed (cursor 1012) or not; switching off during a
  // simplified drawing repaints the full picture first.
  void SetZoomMode(bool Value);
  bool ZoomMode() const { return fZoomMode; }
  // The ten steps that turn the beam of (X, Y) onto the view axis and move
  // the target to it, each also one zoom step in (out for the right button).
  void ZoomToPoint(int X, int Y, bool Out);
  // The paint box's cursor; the camera cursors 1009..1012 get their
  // pictures on first use.
  void SetPaintBoxCursor(int Cursor);
  // The mouse operation of the sender's tag (1 move, 2 zoom, 3 turn), or
  // none when it is the current one; zoom to a point only without one.
  void btnShiftClick(TObject* Sender);
  virtual void PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void PaintBoxMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void PaintBoxMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // ---- mouse operations and constructions (MouseOperations.cpp)
  TMouseOperation MouseOperation() const { return fMouseOperation; }
  // Enters the operation: buttons, cursor, graphics type, a pending request
  // cancelled for none and the camera drags, a construction started with its
  // first prompt.
  virtual void SetMouseOperation(TMouseOperation Value);
  // SetMouseOperation(moNone) when an operation runs.
  void EndMouseOperation();
  // The name of a construction shown above its prompts (empty for others).
  std::string MouseOperationName(TMouseOperation Op) const;
  // Whether an editor form may start the operation now.
  bool CanDoOperation(TMouseOperation Op) const;
  bool CompDragMode() const { return FCompDragMode; }
  void SetCompDragMode(bool Value);
  // A prompt: to onSendInfo when set, else into status panel 1.
  void SendInfo(const std::string& Info);
  void SetOnGetSC(std::function<void(model::TGrid* Grid)> Value) { fOnGetSC = std::move(Value); }
  // One click of a frame construction, and of a point or vector
  // construction: the picked object (or nil), its point and normal.
  void SCBuildingProcess(TObject* Object, const TVector3& Point, const TVector3& Normal);
  void NormalBuildingProcess(TObject* Object, const TVector3& Point, const TVector3& Normal);

  // ---- picking (Picking.cpp)
  // The object under the paint-box pixel (X, Y) or nil; P the picked point
  // (in body axes for a body), N the normal of the picked face when
  // NeedNormal; Grid, when given, gets the beam's intersection.
  virtual TObject* GetNearestObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid, bool NeedNormal);
  // The object of a pick name the element look-up does not know.
  virtual TObject* GetWindowObjectByGLHandle(int64_t Handle) { return nullptr; }
  // The beam through the pixel met with the grid's plane (Intersect,
  // GridPoint).
  void CalcGridPoint(int X, int Y, model::TGrid* Grid);
  // The current grid's last intersection snapped to the grid's step;
  // Point unchanged without one.
  void GetGridNearestPoint(TVector3& Point) const;
  // The paint-box pixel of a model point, and its offset from the
  // viewport's centre.
  void PointToMouse(const TVector3& r, int& X, int& Y) const;
  void PointToViewPort(const TVector3& r, int& X, int& Y) const;

  // ---- vectors and temporary shapes (TempShapes.cpp)
  // The vector's arrow reshaped for its drawn length and drawn.
  void DrawVector(graphics::TAVector* AVector, TObject* vObject, bool DepthTest);
  void DrawSphere(const TVector3& Position, double Radius, model::TBasicElement* Owner, bool DepthTest, TColor AColor,
                  int aLineWidth, bool Wired);
  void DrawCircle(const TVector3& Position, const TVector3& Normal, double Radius, model::TBasicElement* Owner,
                  bool DepthTest, TObject* Element, TColor Color, int Width);
  void DrawZSurface(const TVector3& Position, const TMatrix3& Orientation, const std::string& Surface,
                    model::TBasicElement* Owner);
  void DrawContinuum(curves::TCustomContinuum* Curve, const TVector3& Point, const TMatrix3& A01, int nPoints,
                     TColor Color, bool yz);
  void DrawChain(model::TChainGearFrc* Element);

  // ---- pictures of contacts and gears (ContactPictures.cpp), drawn through
  // the operations below
  // A point-curve contact's curve on body 2, through the picture the curve
  // builds and keeps (rebuilt when missing or when the element asks for
  // it), with the locked ends of an open curve in red. Nothing without a
  // curve or a body 2.
  void DrawContactCurve(model::TContFrc* Element, model::TContPointCurve* Contact);
  // The tube about a contact's axis curve on body 2, through the picture
  // the curve keeps: rebuilt when missing, when the element asks for it or
  // when of another radius; a tube of variable radii (Radii) is rebuilt each
  // time, since its radii curve may have changed.
  void DrawCurveTube(model::TContFrc* Element, model::TZQCurve* Axis, double Radius, model::TZQCurve* Radii);
  // The circles of a gear pair (or chain drive) in red: one for each body
  // with a radius other than 0, about its centre across the body's turned
  // axis.
  void DrawGearCircles(model::TSpecialFrc* Force, model::TGearingFRC* Gear, model::TBasicElement* Owner,
                       bool DepthTest, int Width);
  // A picture at its placement (model units), Body its pick object.
  virtual void DrawBodyPicture(graphics::TGraphicObject* GO, const TMatrix3& Orientation, const TVector3& Position,
                               model::TBasicElement* Body);
  // A marker point at At (global axes), no element.
  virtual void DrawExtraPoint(const TVector3& At, TColor Color, bool DepthTest);
  virtual void DrawExtraCircle(const TVector3& At, const TVector3& Normal, double Radius, model::TBasicElement* Owner,
                               TColor Color, TObject* Element, bool DepthTest, int Width);
  // ---- copies of the picture (CopyCommands.cpp)
  // Copy to the clipboard (CopyBmpTimer's tag 0) or to a bitmap file the
  // user names (tag 1), once the menu has closed (the timer's 200 ms).
  void miClipboardClick(TObject* Sender);
  void miFileClick(TObject* Sender);
  void CopyBmpTimerTimer(TObject* Sender);
  // The view's picture as it is on the screen: the canvas's framebuffer, or
  // the control's own picture where there is no OpenGL. False when empty.
  bool CaptureView(ui::TBitmap& Bitmap);

  // ---- the settings record
  // The window's size with its frame (what the record stores).
  int OuterWidth() const;
  int OuterHeight() const;
  virtual void SaveParameters(TStringList& Lines);
  virtual bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err);
  virtual void AddClassVariable(base::TReadWriteElement*& Element) {}
  virtual void AfterReadElement(base::TReadWriteElement*& Element) {}

 protected:
  void DoClose(ui::TCloseAction& Action) override;
  // Draws the window's marks over the frame (axis triad, XOR mark, rubber
  // band) from their stored state.
  virtual void DrawOverlay();

 private:
  void BuildLayout();
  void DrawGOPicks(graphics::TGraphicObject* GO, const TMatrix3& Aoi, const TVector3& Rcenter, bool ShowGabarits,
                   bool ShowAxes, TObject* Single, const std::vector<TObject*>* Many, double eLength);
};

}  // namespace zq::views
