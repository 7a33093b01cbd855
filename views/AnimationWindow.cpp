/*
 * Builds the animation window, keeps its settings and turns menus, buttons and saved settings into
 * repaints. The constructor makes the controls first; FormCreate then creates the view and sets
 * the defaults, for which the controls must exist. Many setters store a value and call FormPaint,
 * which does nothing while UpDateLevel is above zero, so grouped changes are enclosed in
 * BeginUpDate and EndUpDate. SaveParameters writes the settings as text and ReadParameter takes
 * them back one key at a time. The window list and the last draw time are shared by all windows.
 */
#include "views/AnimationWindow.h"

#include "platform/ui/InputQueue.h"
#include "platform/ui/WindowPlaces.h"
#include "views/CameraControl.h"
#include "views/LabelledIcons.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QImage>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "base/ui/IconsUnit.h"
#include "graphics/gl/Textures.h"
#include "model/elements/ParameterLists.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/ui/ImgList.h"

namespace zq::views {

int PercentCameraMove = 2;
// In milliseconds, written by FormPaint of whichever window painted last.
double LastDrawTime = 0;
// One object for all windows, made by InitAnimationWindowsUnit and deleted by
// FinalizeAnimationWindowsUnit; null outside that span.
TSinglePoint* PickedVertexPoint = nullptr;

// Reading and writing share this path, so the value saved at the end is the one found at the next
// start.
std::string PercentCameraMoveRegistryPath() {
  return std::string(base::EditionKey) + "\\AnimationWindows\\AnWinPercentCameraMove";
}

void InitAnimationWindowsUnit() {
  // Graphic elements delete their display lists and load their textures
  // through the views' OpenGL contexts.
  graphics::gl::InstallGraphicsLibrary();
  // Batch mode leaves the registry alone and uses 0; otherwise 2 is the value when none is stored.
  PercentCameraMove = base::BatchMode ? 0 : base::RegReadInteger(PercentCameraMoveRegistryPath(), 2);
  // The check lets the method run twice without losing the first object.
  if (!PickedVertexPoint) {
    PickedVertexPoint = new TSinglePoint(nullptr);
    PickedVertexPoint->Index = -1;
  }
}

// Batch mode writes nothing, so its 0 does not replace the value the person has stored.
void FinalizeAnimationWindowsUnit() {
  if (!base::BatchMode) base::RegWriteInteger(PercentCameraMoveRegistryPath(), PercentCameraMove);
  delete PickedVertexPoint;
  PickedVertexPoint = nullptr;
  graphics::gl::RemoveGraphicsLibrary();
}

// The list is made at its first use, so it is ready whatever the order in which static objects
// start. It does not own the windows: FormCreate enters each one and FormDestroy takes it out.
std::vector<TAnimationWindow*>& AnimationWindowList() {
  static std::vector<TAnimationWindow*> list;
  return list;
}

void RedrawAnimationWindows() {
  // A copy: a window's paint may open or close windows.
  const std::vector<TAnimationWindow*> windows = AnimationWindowList();
  for (TAnimationWindow* w : windows) w->FormPaint();
}

// Gives a picture in the form glDrawPixels expects with GL_BYTE: four signed bytes a pixel, the
// bottom row first. The colour of the top left pixel counts as transparent wherever it occurs.
std::vector<uint8_t> IconImageBytes(const ui::TBitmap& Icon) {
  const int w = Icon.Width(), h = Icon.Height();
  // The extra byte keeps the vector from being empty, so data() can be passed on even for a
  // picture without pixels.
  std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4 + 1, 0);
  if (w <= 0 || h <= 0) return bytes;
  const QImage& img = Icon.Image();
  // The alpha byte is masked off, so that only the colour is compared.
  const QRgb transparent = img.pixel(0, 0) & 0xFFFFFF;
  size_t k = 0;
  // A picture of two rows starts with its lower left pixel and ends with its upper right one.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = img.pixel(x, y);
      // Halving fits 0 to 255 into the positive range of a signed byte: 255 becomes 127 and 200
      // becomes 100.
      bytes[k++] = uint8_t(qRed(p) >> 1);
      bytes[k++] = uint8_t(qGreen(p) >> 1);
      bytes[k++] = uint8_t(qBlue(p) >> 1);
      bytes[k++] = (p & 0xFFFFFF) == transparent ? 0 : 127;
    }
  return bytes;
}

// ---------------------------------------------------------------------------
// The read driver

TAWindowReadDriver::TAWindowReadDriver(TObject* Owner) : base::TReadWriteElement(Owner) {
  // Null when the owner is not an animation window; the methods below then do nothing, and
  // ReadParameter reports the key as not taken.
  Parent = dynamic_cast<TAnimationWindow*>(Owner);
  ClassList = std::make_unique<base::TClassList>();
}

// This and the next two methods pass the reader's calls on to the window, which does the work. The
// driver keeps no settings itself.
void TAWindowReadDriver::AddClassVariable(base::TReadWriteElement*& Element) {
  if (Parent) Parent->AddClassVariable(Element);
}

void TAWindowReadDriver::AfterReadElement(base::TReadWriteElement*& Element) {
  if (Parent) Parent->AfterReadElement(Element);
}

// False means that the key is unknown. A number that does not read is reported through Err
// instead.
bool TAWindowReadDriver::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  return Parent && Parent->ReadParameter(Key, Value, Err);
}

// ---------------------------------------------------------------------------
// Layout

namespace {

// The localised texts of the window's fixed captions and hints.
enum : int {
  txtCaption = 1548,
  txtDrawTime = 1764,
  txtHintFirst = 170101,  // the tool-button hints, in button order
  txtMenuFirst = 170130,  // the pop-up menu captions, in the order of MenuTexts
};

std::string T(int N) { return base::LocalisedStrings(N); }

}  // namespace

TAnimationWindow::TAnimationWindow(ui::TComponent* Owner) : ui::TForm(Owner) {
  // The person watches its picture through runs and replays: the progress,
  // pause and end windows that open centred go aside from it.
  ui::KeepClearOnScreen(*this);
  // FormCreate uses the paint box, the buttons and the menu items, so they must be there before it
  // runs.
  BuildLayout();
  FormCreate();
}

// FormDestroy runs while the window's members still exist, though the parts of a derived class are
// already gone.
TAnimationWindow::~TAnimationWindow() {
  MarkDestroying();
  FormDestroy();
}

// Creates the controls, the menus and the handlers. Captions, hints and pictures come from running
// counters, so the order of the calls below is part of the data.
void TAnimationWindow::BuildLayout() {
  SetName("AnimationWindow");
  SetClientSize(1025, 557);
  // The form sees the keys before the control that has the focus.
  KeyPreview = true;
  SetCursor(ui::crCross);

  ToolBarButtons = new ui::TToolBar(this);
  ToolBarButtons->SetName("ToolBarButtons");
  ToolBarButtons->SetParent(this);
  ToolBarButtons->SetAlign(ui::alTop);
  ToolBarButtons->SetButtonSize(31, 30);
  if (base::IconsDataModule) ToolBarButtons->SetImages(base::IconsDataModule->ilIconsAnimationWindowColorfull);
  // Each button takes the next hint and the next picture, hidden buttons included; dividers take
  // none. tbtnCopy gets 170101 and picture 0, and tbtnWireFrame, the eleventh, gets 170111 and
  // picture 10. A button put in between shifts all that follow.
  int hint = txtHintFirst, image = 0;
  auto button = [&](const char* name, ui::TToolButtonStyle style, int tag, bool visible = true) {
    ui::TToolButton* b = ToolBarButtons->AddToolButton(name, T(hint++), style, image++, tag);
    b->SetVisible(visible);
    return b;
  };
  auto divider = [&] { ToolBarButtons->AddToolButton("", "", ui::tbsDivider); };
  tbtnCopy = button("tbtnCopy", ui::tbsDropDown, 0);
  divider();
  tbtnZoomByRectangle = button("tbtnZoomByRectangle", ui::tbsCheck, 0);
  tbtnFullView = button("tbtnFullView", ui::tbsButton, 0);
  tbtnZoomPoint = button("tbtnZoomPoint", ui::tbsCheck, 0);
  // The three share one click handler and differ by their tags 1 to 3.
  tbtnShift = button("tbtnShift", ui::tbsCheck, 1);
  tbtnZoomInOut = button("tbtnZoomInOut", ui::tbsCheck, 2);
  tbtnRotate = button("tbtnRotate", ui::tbsCheck, 3);
  // Grouped makes the three exclusive, so that one mouse mode at a time is down.
  tbtnShift->Grouped = tbtnZoomInOut->Grouped = tbtnRotate->Grouped = true;
  tbtnSimpleRotation = button("tbtnSimpleRotation", ui::tbsCheck, 0);
  btnMousePickMode = button("btnMousePickMode", ui::tbsCheck, 0);
  tbtnDrawTime = button("tbtnDrawTime", ui::tbsButton, 0, false);
  divider();
  // Tags 0 to 3 are turned into TGraphicsType by btnGraphSwitchClick, so they must follow the
  // order of that type.
  tbtnWireFrame = button("tbtnWireFrame", ui::tbsButton, 0);
  tbtnHiddenRemoved = button("tbtnHiddenRemoved", ui::tbsButton, 1);
  tbtbShadedWithEdges = button("tbtbShadedWithEdges", ui::tbsButton, 2);
  tbtnShaded = button("tbtnShaded", ui::tbsButton, 3);
  divider();
  tbtnPerspective = button("tbtnPerspective", ui::tbsButton, 0);
  tbtnStdView = button("tbtnStdView", ui::tbsDropDown, 0);
  tbtnZoom = button("tbtnZoom", ui::tbsButton, 5, false);
  tbtnRotX = button("tbtnRotX", ui::tbsButton, 7, false);
  tbtnRotY = button("tbtnRotY", ui::tbsButton, 9, false);
  tbtnRotZ = button("tbtnRotZ", ui::tbsButton, 11, false);
  divider();
  tbtnUndo = button("tbtnUndo", ui::tbsButton, 0);
  tbtnRedo = button("tbtnRedo", ui::tbsButton, 0);
  ToolBarButtons->Arrange();

  StatusBar = new ui::TStatusBar(this);
  StatusBar->SetName("StatusBar");
  StatusBar->SetParent(this);
  StatusBar->SetAlign(ui::alBottom);
  // Hidden in a window of its own; FormResize shows it once the view lies in another paint box.
  StatusBar->SetVisible(false);
  LeftPanel = new ui::TPanel(this);
  LeftPanel->SetName("LeftPanel");
  LeftPanel->SetParent(this);
  LeftPanel->SetAlign(ui::alLeft);
  LeftPanel->SetWidth(0);
  LeftPanel->SetCaption("");
  PaintBox = new ui::TGLCanvas(this);
  PaintBox->SetName("PaintBox");
  PaintBox->SetParent(this);
  PaintBox->SetAlign(ui::alClient);
  PaintBox->SetColor(ui::clWhite);
  EditFocus = new ui::TEdit(this);
  EditFocus->SetName("EditFocus");
  EditFocus->SetParent(this);
  // An edit of no size, so it never shows.
  EditFocus->SetBounds(0, 0, 0, 0);

  Timer1 = new ui::TTimer(this);
  Timer1->SetInterval(1);
  Timer1->SetEnabled(false);
  TimerHint = new ui::TTimer(this);
  TimerHint->SetEnabled(false);
  CopyBmpTimer = new ui::TTimer(this);
  CopyBmpTimer->SetInterval(200);
  CopyBmpTimer->SetEnabled(false);
  cdColors = new ui::TColorDialog(this);
  cdColors->FullOpen = true;

  // The counter runs on through all three menus below, and separators take no text. miView gets
  // 170130 and miFront 170131, so an item added in between shifts the captions of the later menus
  // too.
  int text = txtMenuFirst;
  auto item = [&](ui::TMenuItem* parent, const char* name, int tag, ui::TNotifyEvent click) {
    auto* m = new ui::TMenuItem(this);
    m->SetName(name);
    m->SetCaption(T(text++));
    m->Tag = tag;
    m->OnClick = std::move(click);
    parent->Add(m);
    return m;
  };
  auto separator = [&](ui::TMenuItem* parent) {
    auto* m = new ui::TMenuItem(this);
    m->SetCaption("-");
    parent->Add(m);
  };
  // One handler for all standard views: CameraView reads the item's tag and asks for the matrix of
  // that number. The same views in puStdPosition can therefore share it.
  auto view = [this](TObject* s) { CameraView(s); };
  PopupMenu = new ui::TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  PopupMenu->OnPopup = [this](TObject* s) { PopupMenuPopup(s); };
  ui::TMenuItem* root = PopupMenu->Items();
  miView = item(root, "miView", 0, {});
  miFront = item(miView, "miFront", 1, view);
  XZ1 = item(miView, "XZ1", 2, view);
  N3 = item(miView, "N3", 3, view);
  N4 = item(miView, "N4", 4, view);
  N5 = item(miView, "N5", 5, view);
  miFromBelow = item(miView, "miFromBelow", 6, view);
  separator(miView);
  miIzometryXYZ = item(miView, "miIzometryXYZ", 7, view);
  miIzometryYZX = item(miView, "miIzometryYZX", 8, view);
  miIzometryZXY = item(miView, "miIzometryZXY", 9, view);
  miDimetry = item(miView, "miDimetry", 10, view);
  separator(miView);
  miExactOrientation2 = item(miView, "miExactOrientation2", 0, [this](TObject* s) { miExactOrientationClick(s); });
  N8 = item(root, "N8", 0, {});
  // The tag is the grid type of DrawAxes: 0 for none, 1 for XY, 2 for YZ and 3 for XZ.
  auto grid = [this](TObject* s) { SetStandardGrid(s); };
  N9 = item(N8, "N9", 0, grid);
  miGridXY = item(N8, "miGridXY", 1, grid);
  miGridYZ = item(N8, "miGridYZ", 2, grid);
  miGridXZ = item(N8, "miGridXZ", 3, grid);
  // Radio items of one group, where checking one clears the others. SetStandardGrid relies on this
  // and checks only the chosen item.
  for (ui::TMenuItem* m : {N9, miGridXY, miGridYZ, miGridXZ}) m->RadioItem = true, m->GroupIndex = 1;
  // Agrees with the grid type 1 that FormCreate sets.
  miGridXY->SetChecked(true);
  miRotationStyle = item(root, "miRotationStyle", 0, {});
  // The tags 0 to 3 are turned into TMouseRotationStyle and must follow its order.
  auto style = [this](TObject* s) { miRotSphereClick(s); };
  miRotX = item(miRotationStyle, "miRotX", 0, style);
  miRotY = item(miRotationStyle, "miRotY", 1, style);
  miRotZ = item(miRotationStyle, "miRotZ", 2, style);
  miRotSphere = item(miRotationStyle, "miRotSphere", 3, style);
  N11 = item(root, "N11", 0, {});
  auto selection = [this](TObject* s) { GetSelectionStyle(s); };
  sItemGabarites = item(N11, "sItemGabarites", 0, selection);
  sItemContour = item(N11, "sItemContour", 1, selection);
  itAxes = item(root, "itAxes", 0, [this](TObject* s) { itAxesClick(s); });
  itAxes->SetChecked(true);
  miSmoothing = item(root, "miSmoothing", 0, [this](TObject* s) { miSmoothingClick(s); });
  miSmoothing->SetChecked(true);
  itProjection = item(root, "itProjection", 0, [this](TObject* s) { itProjectionClick(s); });
  miContourMode = item(root, "miContourMode", 0, {});
  // Hidden, but it still uses up a caption number.
  miContourMode->SetVisible(false);
  miSimplifiedMovements =
      item(root, "miSimplifiedMovements", 0, [this](TObject* s) { miSimplifiedMovementsClick(s); });
  BackColor = item(root, "BackColor", 0, [this](TObject* s) { BackColorClick(s); });
  N10 = item(root, "N10", 0, [this](TObject* s) { SetAWndParams(s); });
  PaintBox->SetPopupMenu(PopupMenu);

  PopupCopy = new ui::TPopupMenu(this);
  PopupCopy->SetName("PopupCopy");
  miClipboard = item(PopupCopy->Items(), "miClipboard", 0, [this](TObject* s) { miClipboardClick(s); });
  miFile = item(PopupCopy->Items(), "miFile", 0, [this](TObject* s) { miFileClick(s); });
  puStdPosition = new ui::TPopupMenu(this);
  puStdPosition->SetName("puStdPosition");
  ui::TMenuItem* std = puStdPosition->Items();
  Cgthtlb1 = item(std, "Cgthtlb1", 0, view);
  miRearView = item(std, "miRearView", 2, view);
  miRightView = item(std, "miRightView", 3, view);
  N7 = item(std, "N7", 4, view);
  miUP = item(std, "miUP", 5, view);
  miDown = item(std, "miDown", 6, view);
  separator(std);
  miIzoXYZ = item(std, "miIzoXYZ", 7, view);
  miIzoYZX = item(std, "miIzoYZX", 8, view);
  miIsoZXY = item(std, "miIsoZXY", 9, view);
  miDimetr = item(std, "miDimetr", 10, view);
  separator(std);
  miExactOrientation = item(std, "miExactOrientation", 0, [this](TObject* s) { miExactOrientationClick(s); });

  // Handlers of the controls.
  tbtnCopy->OnClick = [this](TObject* s) { btnCopyClick(s); };
  tbtnZoomByRectangle->OnClick = [this](TObject* s) { tbtnZoomByRectangleClick(s); };
  tbtnFullView->OnClick = [this](TObject* s) { tbtnFullViewClick(s); };
  tbtnZoomPoint->OnClick = [this](TObject* s) { btnZoomPointClick(s); };
  for (ui::TToolButton* b : {tbtnShift, tbtnZoomInOut, tbtnRotate})
    b->OnClick = [this](TObject* s) { btnShiftClick(s); };
  tbtnSimpleRotation->OnClick = [this](TObject* s) { miSimplifiedMovementsClick(s); };
  btnMousePickMode->OnClick = [this](TObject* s) { btnMousePickModeClick(s); };
  tbtnDrawTime->OnClick = [this](TObject* s) { tbtnDrawTimeClick(s); };
  for (ui::TToolButton* b : {tbtnWireFrame, tbtnHiddenRemoved, tbtbShadedWithEdges, tbtnShaded})
    b->OnClick = [this](TObject* s) { btnGraphSwitchClick(s); };
  tbtnPerspective->OnClick = [this](TObject* s) { itProjectionClick(s); };
  tbtnStdView->OnClick = [this](TObject* s) { tbtnStdViewClick(s); };
  // These four act on press and release instead of on a click.
  for (ui::TToolButton* b : {tbtnZoom, tbtnRotX, tbtnRotY, tbtnRotZ}) {
    b->OnMouseDown = [this](TObject* s, ui::TMouseButton mb, ui::TShiftState sh, int x, int y) {
      btnLeftRightMouseDown(s, mb, sh, x, y);
    };
    b->OnMouseUp = [this](TObject* s, ui::TMouseButton mb, ui::TShiftState sh, int x, int y) {
      btnLeftRightMouseUp(s, mb, sh, x, y);
    };
  }
  tbtnUndo->OnClick = [this](TObject* s) { tbtnUndoClick(s); };
  tbtnRedo->OnClick = [this](TObject* s) { tbtnReDoClick(s); };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  CopyBmpTimer->OnTimer = [this](TObject* s) { CopyBmpTimerTimer(s); };
  PaintBox->OnPaint = [this](TObject*) { FormPaint(); };
  // A change of the canvas and one of the form both lead to FormResize, since either can move the
  // viewport.
  PaintBox->OnResizeGL = [this](TObject*, int, int) { FormResize(); };
  PaintBox->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    PaintBoxMouseDown(s, b, sh, x, y);
  };
  PaintBox->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { PaintBoxMouseMove(s, sh, x, y); };
  PaintBox->OnMouseUp = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    PaintBoxMouseUp(s, b, sh, x, y);
  };
  // Returns true only when PaintBoxWheel has taken the turn; a delta of zero or a refused turn is
  // left to others. A positive delta is passed on as true.
  PaintBox->OnMouseWheel = [this](TObject*, ui::TShiftState, int delta, int x, int y) {
    if (delta == 0 || !PaintBoxWheel(delta > 0, x, y)) return false;
    ui::FlushKeyboardMessages();
    ui::FlushMouseWheelMessages();
    return true;
  };
  StatusBar->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    StatusBarMouseDown(s, b, sh, x, y);
  };
  StatusBar->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { StatusBarMouseMove(s, sh, x, y); };
  StatusBar->OnMouseUp = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    StatusBarMouseUp(s, b, sh, x, y);
  };
  EditFocus->OnExit = [this](TObject* s) { EditFocusExit(s); };
  KeyPreview = true;
  OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { FormKeyDown(s, k, sh); };
  OnKeyUp = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { FormKeyUp(s, k, sh); };
  OnResize = [this](TObject*) { FormResize(); };
}

// ---------------------------------------------------------------------------
// Life cycle

void TAnimationWindow::FormCreate() {
  DrawSmallAxes = false;
  fGridList = nullptr;
  // The view comes first, because the setters further down work through it.
  GLView = new TObjectView;
  GLView->Owner = this;
  GLView->SetBackgroundColor(FBgColor);
  // Marks the view as the window's own, to be deleted with it. SetExternalGLView clears the mark.
  CanDeleteGLView = true;
  // No owner form yet, so the view has no control to draw in and FormResize sets no viewport until
  // one is given.
  SetOwnerForm(nullptr);
  fAxesVisible = true;
  UpDateLevel = 0;
  CameraTranslation = TVector3(0.0);
  FSelectionStyle = ssContour;
  SetCharactSize(1);
  // The step depends on the characteristic size, so it is set after it.
  SetGridStep(CharactSize() / 2);
  // In scene units: three characteristic sizes along each axis.
  for (int k = 1; k <= 3; ++k) SetAxeLength(k, 3);
  FGridType = 1;
  SetViewPort(PaintBox);
  AViewR = TMatrix3::_1();
  SetGraphicsType(gtShaded);
  // From here RedrawAnimationWindows reaches this window.
  AnimationWindowList().push_back(this);
  FOnSelectPoint = nullptr;
  fOnSelectElement = nullptr;
  FOnDestroyWindow = nullptr;
  // The labelled icons come with the program's pictures (none without
  // them): our own drawings in place of the image module's tiles.
  if (base::IconsDataModule)
    for (int i = 0; i < LabelledIconCount; ++i) IconsArray.push_back(IconImageBytes(LabelledIcon(i)));
  // The setters for the grid colour and the axis saturation each repaint; the pair holds those
  // frames back.
  BeginUpDate();
  SetGridColor(0x004040);
  InitDefMaterial(GridMaterial);
  SetMaterialColors(GridMaterial, 0, 0, 0, 1);
  // The colour goes into the emission again, because the material has been reset since
  // SetGridColor put it there.
  ColorToGLColor(GridMaterial.Emission, FGridColor);
  InitDefMaterial(AxeMaterial);
  SetMaterialColors(AxeMaterial, 0, 0, 0, 1);
  SetAxeSaturation(100);
  EndUpDate();
  SetBgColor(FBgColor);
  UpdateBuffer = true;
  ShiftState = false;
  fOnSetFocus = nullptr;
  FAutoMouseDetection = false;
  VectorScales.Init();
  MoveStatusPanels = false;
  // The cursor for moving the divider makes sense only where there are panels to resize.
  if (StatusBar->PanelCount() > 0) StatusBar->SetCursor(ui::crSizeWE);
  SelectionPen = ui::TPen{ui::clWhite, 1, ui::psSolid};
  Selection.SetShown(false);
  Selection.OnDraw = [this](int, int, int image) { Selection.Image = image; };
  MessageFromKeyDown = false;
  CanDrag = false;
  fZoomMode = false;
  CanRotate = true;
  NeverShowIcons = false;
  ActivateElements = true;
  GrigDiscretization = 2;
  // Sets the starting view as if the menu item had been chosen, which also stores a camera state
  // in the undo list.
  CameraView(miDimetry);
  FOnGetNormal = nullptr;
  fMouseOperation = moNone;
  tbtnPerspective->SetDown(GLView->ProjectionType() == ptPerspective);
  // Without a sender the style stays as it is and only the check marks are brought into line.
  GetSelectionStyle(nullptr);
  btnGraphSwitchClick(nullptr);
  // The marker methods draw in this mode only.
  fDrawMode = dmSimpleDraw;
  fOnGetSC = nullptr;
  SCGrid = std::make_unique<model::TGrid>();
  MouseOperationCount = 0;
  ReverseNormal = false;
  fMouseRotationStyle = mrsZ;
  fOnMouseOperation = nullptr;
  fonSendInfo = nullptr;
  SetSimplifiedMovements(false);
  SensitivityThreshold = 0.05;
  CanDraw = true;
  AxisPen = ui::TPen{ui::clWhite, 2, ui::psSolid};
  fVerticesVisible = false;
  NearAllClass = nullptr;
  ReadDriver = std::make_unique<TAWindowReadDriver>(this);
  SetMousePickMode(false);
  fShowDisconnectedExternalElements = true;
  CanClose = true;
  SetCaption(T(txtCaption));
}

// Undoes FormCreate. A view that came from outside is left to its owner, and the pointer is
// cleared in both cases so that a late FormPaint returns at once.
void TAnimationWindow::FormDestroy() {
  if (CanDeleteGLView) delete GLView;
  GLView = nullptr;
  auto& list = AnimationWindowList();
  // Taken off the list before the handler is called, so that a redraw of all windows from there no
  // longer reaches this one.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (FOnDestroyWindow) FOnDestroyWindow(this);
  IconsArray.clear();
  SCGrid.reset();
  ReadDriver.reset();
}

// Overrides the action chosen by the base class: the window is freed on closing, or stays open
// while CanClose is false.
void TAnimationWindow::DoClose(ui::TCloseAction& Action) {
  ui::TForm::DoClose(Action);
  Action = CanClose ? ui::caFree : ui::caNone;
}

// The one way to a new picture. It returns at once during a grouped change, while drawing is
// forbidden or without a view, so callers need not check.
void TAnimationWindow::FormPaint() {
  if (UpDateLevel > 0 || !CanDraw || !GLView) return;
  // Counts accepted requests; FramesDrawn counts the frames that reached the screen. The two
  // differ in extents mode and without a context.
  ++PaintRequests;
  const auto start = std::chrono::steady_clock::now();
  // AViewR is the orientation that counts. Code that changes it need only repaint, as the view
  // gets it anew each time.
  GLView->SetOrientation(AViewR);
  if (fDrawMode == dmGabariteComputation) {
    // Extents only: the scene is walked without OpenGL.
    SingleAWindDraw();
    return;
  }
  GLView->RefreshView(true);
  if (GLView->HasContext()) {
    GLView->ViewClear();
    SingleAWindDraw();
    // After the scene, so that the marks lie on top, and before the frame is finished.
    DrawOverlay();
    GLView->FinishDraw();
    ++FramesDrawn;
  }
  // Covers the whole frame including FinishDraw. The extents mode above returns earlier and leaves
  // the last time as it was.
  LastDrawTime = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void TAnimationWindow::AWinGLPathThrough(model::TBasicElement* Element) {
  // The token is the element's entry in the frame's pick table.
  if (GLView && Element) GLView->EmitPickName(Element);
}

void TAnimationWindow::FormResize() {
  // Docked in another window (the editor's pane) or over another form's
  // paint box, the bar wraps its buttons into rows where the view is
  // narrower than the bar, so that every button stays within reach; a
  // window of its own keeps one row, and its view the size asked of it
  // (recorded frames).
  ToolBarButtons->SetWrapable(Parent() != nullptr || (fViewPort && fViewPort != PaintBox));
  ToolBarButtons->SetButtonSize(ToolBarButtons->ButtonWidthNow(), 25);
  // Without an owner form or a paint box there is no canvas to fit the viewport to; only the tool
  // bar has been adjusted.
  if (!GLView || !fOwnerForm || !fViewPort) return;
  // The viewport in the canvas's own framebuffer, from its lower left corner.
  int bottom = 0;
  int height = fViewPort->ClientHeight();
  if (fViewPort != PaintBox) {
    // The bars lie over the paint box of the hosting form.
    StatusBar->SetBounds(fViewPort->Left(), fViewPort->Top() + fViewPort->Height() - StatusBar->Height(),
                         fViewPort->Width(), StatusBar->Height());
    StatusBar->SetVisible(true);
    // Both bars cover part of the foreign paint box, so the viewport shrinks to what is left. With
    // 600 pixels, a status bar of 20 and a tool bar of 30, it starts at 20 and is 550 high.
    ToolBarButtons->SetBounds(fViewPort->Left(), fViewPort->Top(), fViewPort->Width(), ToolBarButtons->Height());
    StatusBar->BringToFront();
    ToolBarButtons->BringToFront();
    bottom += StatusBar->Height();
    height -= StatusBar->Height() + ToolBarButtons->Height();
  }
  GLView->SetViewPort(0, bottom, fViewPort->ClientWidth(), height);
}

// ---------------------------------------------------------------------------
// The view's owner

void TAnimationWindow::ViewProjectionChanged(bool HasContext) {
  // The button is set even when there is no context and so no repaint.
  if (HasContext) FormPaint();
  tbtnPerspective->SetDown(GLView && GLView->ProjectionType() == ptPerspective);
}

// The control behind the view takes the same colour, so that no other one shows where the view has
// not painted yet.
void TAnimationWindow::ViewBackgroundChanged(TColor Color) {
  if (GLView && GLView->DrawForm) GLView->DrawForm->SetColor(Color);
}

// ---------------------------------------------------------------------------
// Placement of the view

void TAnimationWindow::SetOwnerForm(ui::TCustomForm* Value) {
  // Stored even without a view.
  fOwnerForm = Value;
  if (!GLView) return;
  // The view draws in the paint box the window was given (its own unless a
  // derived window hosts the view in another form's canvas).
  GLView->DrawForm = Value ? (fViewPort ? fViewPort : PaintBox) : nullptr;
  // Null only detaches the view from its canvas; the controls stay where they are.
  if (!Value) return;
  GLView->NeedSetup = true;
  Value->SetColor(GLView->BackgroundColor());
  SetColor(GLView->BackgroundColor());
  // Another form is to show the view, so the paint box, the focus edit and both bars move there.
  // The bars lose their alignment because FormResize places them by hand over the paint box.
  if (Value != this) {
    PaintBox->SetParent(Value);
    EditFocus->SetParent(Value);
    ToolBarButtons->SetAlign(ui::alNone);
    StatusBar->SetAlign(ui::alNone);
    ToolBarButtons->SetParent(Value);
    StatusBar->SetParent(Value);
  }
}

// Replaces the view with one owned by someone else, who must keep it alive as long as the window
// uses it. The window's own view is deleted here, so pointers to it are no longer valid.
void TAnimationWindow::SetExternalGLView(TObjectView* View) {
  if (CanDeleteGLView) delete GLView;
  GLView = View;
  CanDeleteGLView = false;
}

// The picture's rectangle in screen coordinates, or an empty one without a paint box.
ui::TRect TAnimationWindow::GetViewRect() const {
  if (!fViewPort) return {};
  const ui::TCustomForm* host = fOwnerForm ? fOwnerForm : this;
  ui::TPoint a, b;
  // In its own window the paint box holds nothing but the picture. In another form the bars lie
  // over it, so the picture runs from below the tool bar to the top of the status bar.
  if (fViewPort == PaintBox && host == this) {
    a = {fViewPort->Left(), fViewPort->Top()};
    b = {fViewPort->Left() + fViewPort->Width(), fViewPort->Top() + fViewPort->Height()};
  } else {
    a = {fViewPort->Left(), fViewPort->Top() + ToolBarButtons->Height()};
    b = {fViewPort->Left() + fViewPort->Width(), StatusBar->Top()};
  }
  a = host->ClientToScreen(a);
  b = host->ClientToScreen(b);
  return {a.X, a.Y, b.X, b.Y};
}

// ---------------------------------------------------------------------------
// Settings as a whole

void TAnimationWindow::StoreParameters(TAWinStoreParams& P) const {
  // Takes a snapshot for RestoreParameters. The grid is kept as a pointer only, so it must still
  // exist when the snapshot is used.
  P.AviewR = AViewR;
  P.ProjectionType = GLView->ProjectionType();
  P.TargetPnt = GLView->TargetPnt;
  P.BackgroundColor = GLView->BackgroundColor();
  P.CharactSize = fCharactSize;
  P.CurrentGrid = fGrid;
  P.AxesVisible = fAxesVisible;
}

void TAnimationWindow::RestoreParameters(const TAWinStoreParams& P) {
  // Several of the setters below repaint, and each would show a half restored state.
  BeginUpDate();
  AViewR = P.AviewR;
  GLView->SetProjectionType(P.ProjectionType);
  GLView->TargetPnt = P.TargetPnt;  // after the type: a switch resets the target
  GLView->SetBackgroundColor(P.BackgroundColor);
  SetCharactSize(P.CharactSize);
  SetCurrentGrid(P.CurrentGrid);
  // Position 0 in the list is type 1. A grid that is not found gives -1 and so type 0, no grid.
  if (fGridList) SetGridType(1 + fGridList->IndexOf(P.CurrentGrid));
  SetAxesVisible(P.AxesVisible);
  EndUpDate();
}

// Copies the camera, the colours and the scales from another window, but not its grid or the
// visibility of its axes. The projection comes before the target for the same reason as in
// RestoreParameters. Both windows need a view.
void TAnimationWindow::AssignParameters(const TAnimationWindow& Other) {
  AViewR = Other.AViewR;
  GLView->SetProjectionType(Other.GLView->ProjectionType());
  GLView->TargetPnt = Other.GLView->TargetPnt;
  GLView->SetBackgroundColor(Other.GLView->BackgroundColor());
  SetCharactSize(Other.fCharactSize);
  SetGridStep(Other.FGridStep);
  for (int k = 1; k <= 3; ++k) SetAxeLength(k, Other.GetAxeLength(k));
  VectorScales = Other.VectorScales;
}

// ---------------------------------------------------------------------------
// Display settings

void TAnimationWindow::SetAxesVisible(bool Value) {
  // Does not repaint, unlike its neighbours: the caller does so, as in itAxesClick.
  fAxesVisible = Value;
  itAxes->SetChecked(Value);
}

// The check marks are not touched here; PopupMenuPopup sets them each time the menu opens.
void TAnimationWindow::SetSelectionStyle(TSelectionStyle Value) {
  if (Value == FSelectionStyle) return;
  FSelectionStyle = Value;
  FormPaint();
}

// A percentage, turned into the paleness of the axes in DrawAxes.
void TAnimationWindow::SetAxeSaturation(float Value) {
  FAxeSaturation = Value;
  FormPaint();
}

void TAnimationWindow::SetGridColor(TColor Value) {
  FGridColor = Value;
  // The material has its own copy of the colour, and the grid is drawn from that one.
  ColorToGLColor(GridMaterial.Emission, Value);
  FormPaint();
}

void TAnimationWindow::SetBgColor(TColor Value) {
  FBgColor = Value;
  if (!GLView) return;
  GLView->SetBackgroundColor(Value);
  FormPaint();
}

// An unchanged type costs no repaint.
void TAnimationWindow::SetGridType(int Value) {
  if (Value == FGridType) return;
  FGridType = Value;
  FormPaint();
}

// The first three grids of the list stand for the types 1 to 3. A grid further on, or one not in
// the list, leaves the type as it is. Without a list the pointer is only stored.
void TAnimationWindow::SetCurrentGrid(model::TGrid* Grid) {
  fGrid = Grid;
  if (!fGridList) return;
  const int index = fGridList->IndexOf(Grid);
  if (index >= 0 && index <= 2) SetGridType(index + 1);
  FormPaint();
}

void TAnimationWindow::SetVerticesVisible(bool Value) {
  if (Value == fVerticesVisible) return;
  fVerticesVisible = Value;
  FormPaint();
}

// The setting shows both in the menu and on a button, and this is where the two are kept alike.
void TAnimationWindow::SetSimplifiedMovements(bool Value) {
  fSimplifiedMovements = Value;
  miSimplifiedMovements->SetChecked(Value);
  tbtnSimpleRotation->SetDown(Value);
}

void TAnimationWindow::SetMousePickMode(bool Value) {
  fMousePickMode = Value;
  btnMousePickMode->SetDown(Value);
}

// The order of the buttons is that of the type's values and of the tags in BuildLayout, so that
// exactly the chosen one is down.
void TAnimationWindow::SetGraphicsType(TGraphicsType Value) {
  fGraphicsType = Value;
  ui::TToolButton* buttons[4] = {tbtnWireFrame, tbtnHiddenRemoved, tbtbShadedWithEdges, tbtnShaded};
  for (int k = 0; k < 4; ++k) buttons[k]->SetDown(k == int(Value));
  if (GLView) GLView->InitScene();  // the clear colour follows the hidden-line mode
  FormPaint();
}

// Turning about one axis brings up the grid across it and a view that suits it: X goes with YZ, Y
// with XZ and Z with XY. The sphere keeps grid and view.
void TAnimationWindow::SetMouseRotationStyle(TMouseRotationStyle Value) {
  fMouseRotationStyle = Value;
  // SetStandardGrid and CameraView each repaint; the person is to see only the final state.
  BeginUpDate();
  switch (Value) {
    case mrsX:
      SetStandardGrid(miGridYZ);
      CameraView(miIzometryZXY);
      break;
    case mrsY:
      SetStandardGrid(miGridXZ);
      CameraView(miIzometryXYZ);
      break;
    case mrsZ:
      SetStandardGrid(miGridXY);
      CameraView(miIzometryYZX);
      break;
    case mrsSphere:
      break;
  }
  EndUpDate();
  FormPaint();
}

// ---------------------------------------------------------------------------
// Command handlers

void TAnimationWindow::btnGraphSwitchClick(TObject* Sender) {
  // Only a component carries a tag. A call without a sender changes nothing.
  auto* component = dynamic_cast<ui::TComponent*>(Sender);
  if (!component) return;
  const auto requested = TGraphicsType(component->Tag);
  // Choosing the active mode again goes back to shaded: two clicks on the wire frame button show
  // it and leave it. When shaded is already active its button is just put down again, since the
  // click may have raised it.
  if (requested == fGraphicsType) {
    if (fGraphicsType != gtShaded) {
      SetGraphicsType(gtShaded);
    } else if (auto* b = dynamic_cast<ui::TToolButton*>(Sender)) {
      b->SetDown(true);
    }
    return;
  }
  SetGraphicsType(requested);
}

void TAnimationWindow::itProjectionClick(TObject*) {
  GLView->SetProjectionType(GLView->ProjectionType() == ptOrtho ? ptPerspective : ptOrtho);
  // Read back from the view, so that the menu and the button show what is really in force.
  const bool perspective = GLView->ProjectionType() == ptPerspective;
  itProjection->SetChecked(perspective);
  tbtnPerspective->SetDown(perspective);
  FormPaint();
}

void TAnimationWindow::itAxesClick(TObject*) {
  // The menu item is switched first and the window follows it. If the two already agree, nothing
  // is redrawn.
  itAxes->SetChecked(!itAxes->Checked());
  if (itAxes->Checked() != fAxesVisible) {
    SetAxesVisible(itAxes->Checked());
    FormPaint();
  }
}

void TAnimationWindow::miSmoothingClick(TObject*) {
  SetSmoothing(!GetSmoothing());
  miSmoothing->SetChecked(GetSmoothing());
  FormPaint();
}

void TAnimationWindow::miSimplifiedMovementsClick(TObject*) {
  miSimplifiedMovements->SetChecked(!miSimplifiedMovements->Checked());
  SetSimplifiedMovements(miSimplifiedMovements->Checked());
}

void TAnimationWindow::btnMousePickModeClick(TObject*) { SetMousePickMode(!fMousePickMode); }

void TAnimationWindow::GetSelectionStyle(TObject* Sender) {
  // A tool button switches between the two styles and a menu item names one by its tag. The button
  // must be tested first, because it is a component as well and its tag would be taken for a
  // style. Without a sender only the check marks are refreshed.
  if (dynamic_cast<ui::TToolButton*>(Sender)) {
    FSelectionStyle = FSelectionStyle == ssGabarites ? ssContour : ssGabarites;
  } else if (auto* c = dynamic_cast<ui::TComponent*>(Sender)) {
    FSelectionStyle = TSelectionStyle(c->Tag);
  }
  sItemGabarites->SetChecked(FSelectionStyle == ssGabarites);
  sItemContour->SetChecked(FSelectionStyle == ssContour);
  FormPaint();
}

void TAnimationWindow::SetStandardGrid(TObject* Sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!item) return;
  // Comes first, because the test below compares the length of the list with the type just set.
  SetGridType(item->Tag);
  // Type 2 takes the grid at position 1, and the list must hold at least two for that. Type 0 or a
  // list that is too short leaves the window without a current grid, though the type still
  // applies.
  if (item->Tag > 0 && fGridList && fGridList->Count() >= FGridType)
    SetCurrentGrid(static_cast<model::TGrid*>(fGridList->Get(item->Tag - 1)));
  else
    SetCurrentGrid(nullptr);
  item->SetChecked(true);
}

void TAnimationWindow::miRotSphereClick(TObject* Sender) {
  if (auto* c = dynamic_cast<ui::TComponent*>(Sender)) SetMouseRotationStyle(TMouseRotationStyle(c->Tag));
}

void TAnimationWindow::BackColorClick(TObject*) {
  // The dialog starts from the present colour, and cancelling it leaves that colour unchanged.
  cdColors->Color = GLView->BackgroundColor();
  if (cdColors->Execute()) GLView->SetBackgroundColor(cdColors->Color);
  FormResize();
}

void TAnimationWindow::PerspectiveChanged(int Value) {
  GLView->SetViewField(Value);
  FormPaint();
}

void TAnimationWindow::btnCopyClick(TObject*) {
  // The lower left corner of the button in screen coordinates, so that the menu drops down from
  // it.
  const ui::TPoint p = tbtnCopy->ClientToScreen({0, tbtnCopy->Height()});
  PopupCopy->Popup(p.X, p.Y);
}

void TAnimationWindow::tbtnStdViewClick(TObject*) {
  const ui::TPoint p = tbtnStdView->ClientToScreen({0, tbtnStdView->Height()});
  puStdPosition->Popup(p.X, p.Y);
}

void TAnimationWindow::tbtnDrawTimeClick(TObject*) {
  // Draws a fresh frame, so that the time shown belongs to the present scene.
  FormPaint();
  base::ShowProgramMessage(Format(T(txtDrawTime), {FloatToStrF(LastDrawTime, ffFixed, 15, 2)}),
                           base::mtInformation, {base::mbOK}, 0, false);
}

// Brings the marks up to date when the menu opens, as some of these settings can change without
// touching their items.
void TAnimationWindow::PopupMenuPopup(TObject*) {
  sItemGabarites->SetChecked(FSelectionStyle == ssGabarites);
  sItemContour->SetChecked(FSelectionStyle != ssGabarites);
  const bool perspective = GLView->ProjectionType() == ptPerspective;
  itProjection->SetEnabled(true);
  itProjection->SetChecked(perspective);
  miSmoothing->SetChecked(GetSmoothing());
  ui::TMenuItem* styles[4] = {miRotX, miRotY, miRotZ, miRotSphere};
  for (int k = 0; k < 4; ++k) styles[k]->SetChecked(k == int(fMouseRotationStyle));
}

void TAnimationWindow::StatusBarMouseDown(TObject*, ui::TMouseButton, ui::TShiftState, int X, int) {
  // Without panels there is no divider to drag.
  if (StatusBar->PanelCount() < 1) return;
  MoveStatusPanels = true;
  // Kept in screen coordinates together with the width at the press, so that each move is measured
  // from the start and rounding cannot add up.
  MousePos0 = StatusBar->ClientToScreen({X, 0});
  StatusBarPanelWidth0 = StatusBar->PanelWidth(0);
}

void TAnimationWindow::StatusBarMouseMove(TObject*, ui::TShiftState, int X, int) {
  if (!MoveStatusPanels) return;
  // A panel of 100 pixels pressed at 300 and dragged to 340 becomes 140 wide.
  const int width = StatusBarPanelWidth0 + StatusBar->ClientToScreen({X, 0}).X - MousePos0.X;
  // A width outside the bar is ignored and the last good one stays.
  if (width > 0 && width < StatusBar->Width()) StatusBar->SetPanelWidth(0, width);
}

void TAnimationWindow::StatusBarMouseUp(TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
  MoveStatusPanels = false;
}

void TAnimationWindow::CameraView(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComponent*>(Sender);
  // A sender that is not a component counts as view 0.
  const int tag = c ? c->Tag : 0;
  // Must come before the new matrix is set, or the undo list would hold the new view instead of
  // the one left.
  StoreCameraToUndoList();
  AViewR = StandardViewMatrix(tag);
  GLView->SetOrientation(AViewR);
  FormPaint();
}

// ---------------------------------------------------------------------------
// The settings record

namespace {

// Six significant digits, used for the vector scales.
std::string R6(double v) { return FloatToStrF(v, ffGeneral, 6, 0); }
// Fifteen digits for the camera, so that a saved orientation comes back almost exactly.
std::string R15(double v) { return FloatToStrF(v, ffGeneral, 15, 0); }
// Rounds to the nearest whole number, halves away from zero.
std::string N(double v) { return std::to_string(int64_t(std::lround(v))); }

}  // namespace

// Writes the record that ReadParameter understands: a heading line, then key and value pairs ended
// by semicolons. It needs a view.
void TAnimationWindow::SaveParameters(TStringList& Lines) {
  // Places and sizes are saved free of the screen's scale and multiplied by it again on reading:
  // 1500 pixels at 1.5 are stored as 1000. A scale of zero or less counts as 1, which avoids the
  // division by zero.
  const double sx = base::ScreenScaleX > 0 ? base::ScreenScaleX : 1;
  const double sy = base::ScreenScaleY > 0 ? base::ScreenScaleY : 1;
  Lines.Add("with animwindow;");
  Lines.Add("  caption=" + Caption() + ";");
  Lines.Add("  left=" + N(Left() / sx) + "; top=" + N(Top() / sy) + "; ");
  Lines.Add("  width=" + N(OuterWidth() / sx) + "; height=" + N(OuterHeight() / sy) + "; ");
  // Written only when the axes are hidden, since a new window shows them.
  if (!fAxesVisible) Lines.Add("  axesvisible=false; ");
  if (!GetSmoothing()) Lines.Add("  smoothing=false;");
  Lines.Add("  gridtype=" + std::to_string(FGridType) + ";");
  Lines.Add("  bgcolor=" + std::to_string(GLView->BackgroundColor()) + ";");
  const TVectorScales& s = VectorScales;
  Lines.Add("  scalev=" + R6(s.ScaleV) + "; " + "  scalea=" + R6(s.ScaleA) + "; " + "  scaleang=" + R6(s.ScaleAng) +
            "; ");
  Lines.Add("  scaleom=" + R6(s.ScaleOM) + "; " + "  scalee=" + R6(s.ScaleE) + "; " + "  scalef=" + R6(s.ScaleF) +
            "; " + "  scalem=" + R6(s.ScaleM) + "; ");
  Lines.Add("  arrowl=" + R6(s.ArrowLength) + "; " + "  arrowr=" + R6(s.ArrowRad) + "; " + "  vectorr=" +
            R6(s.VectorRad) + "; ");
  // Nine keys, a11 to a33, with the row first and then the column.
  for (int r = 1; r <= 3; ++r) {
    const std::string row = std::to_string(r);
    Lines.Add("  a" + row + "1=" + R15(AViewR[r][1]) + "; a" + row + "2=" + R15(AViewR[r][2]) + "; a" + row +
              "3=" + R15(AViewR[r][3]) + "; ");
  }
  // Only the orthogonal projection is written; without this key, reading leaves the projection as
  // it is. The line must come before the target, because switching the projection resets it.
  if (GLView->ProjectionType() == ptOrtho) Lines.Add("  perspective=ortho; clipleft=" + R15(GLView->clipLeft) + ";");
  const TVector3& t = GLView->TargetPnt;
  Lines.Add("  tpx=" + R15(t[1]) + "; " + "tpy=" + R15(t[2]) + "; " + "tpz=" + R15(t[3]) + "; ");
}

// The size including the frame, which is what SetBounds gets in ReadParameter.
int TAnimationWindow::OuterWidth() const { return ClientWidth() + NonClientWidth(); }
int TAnimationWindow::OuterHeight() const {
  return ClientHeight() + NonClientHeight();
}

// Returns whether the key is known, not whether its value was good: a bad number still gives true
// and sets Err. Err is not cleared on success, so an earlier error stays for the caller to see.
bool TAnimationWindow::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // A number that does not read sets the error code and leaves its target
  // as it was.
  auto real = [&](double& Target) {
    int32_t e = 0;
    const double v = base::ReadRealValue(Value, e);
    if (e != 0)
      Err = e;
    else
      Target = v;
  };
  // The action runs only with a number that was read, so a bad value does not reach a setter.
  auto integer = [&](auto apply) {
    int32_t e = 0;
    const int32_t v = base::ReadIntegerValue(Value, e);
    if (e != 0)
      Err = e;
    else
      apply(v);
  };
  const double sx = base::ScreenScaleX > 0 ? base::ScreenScaleX : 1;
  const double sy = base::ScreenScaleY > 0 ? base::ScreenScaleY : 1;
  if (Key == "caption") {
    SetCaption(Value);
  } else if (Key == "left") {
    // Each of the four keys changes one bound and takes the other three from the window, so they
    // may come in any order or be missing.
    integer([&](int32_t v) { SetBounds(int(std::lround(v * sx)), Top(), OuterWidth(), OuterHeight()); });
  } else if (Key == "width") {
    integer([&](int32_t v) { SetBounds(Left(), Top(), int(std::lround(v * sx)), OuterHeight()); });
  } else if (Key == "top") {
    integer([&](int32_t v) { SetBounds(Left(), int(std::lround(v * sy)), OuterWidth(), OuterHeight()); });
  } else if (Key == "height") {
    integer([&](int32_t v) { SetBounds(Left(), Top(), OuterWidth(), int(std::lround(v * sy))); });
  } else if (Key == "scalev") {
    real(VectorScales.ScaleV);
  } else if (Key == "scalea") {
    real(VectorScales.ScaleA);
  } else if (Key == "scaleang") {
    real(VectorScales.ScaleAng);
  } else if (Key == "scaleom") {
    real(VectorScales.ScaleOM);
  } else if (Key == "scalee") {
    real(VectorScales.ScaleE);
  } else if (Key == "scalef") {
    real(VectorScales.ScaleF);
  } else if (Key == "scalem") {
    real(VectorScales.ScaleM);
  } else if (Key == "arrowl") {
    real(VectorScales.ArrowLength);
  } else if (Key == "arrowr") {
    real(VectorScales.ArrowRad);
  } else if (Key == "vectorr") {
    real(VectorScales.VectorRad);
  } else if (Key.size() == 3 && Key[0] == 'a' && Key[1] >= '1' && Key[1] <= '3' && Key[2] >= '1' && Key[2] <= '3') {
    // The characters are the indices: a23 goes to AViewR[2][3]. Only digits 1 to 3 pass the test,
    // so no index can leave the matrix.
    real(AViewR[Key[1] - '0'][Key[2] - '0']);
  } else if (Key == "glgraphics") {
    // accepted and ignored
  } else if (Key == "tpx" || Key == "tpy" || Key == "tpz") {
    // The letters x, y and z follow each other, so y gives 2.
    real(GLView->TargetPnt[Key[2] - 'x' + 1]);
  } else if (Key == "perspective" || Key == "persvective") {
    // The value is not looked at: the key alone means the orthogonal projection. A second spelling
    // is accepted as well.
    GLView->SetProjectionType(ptOrtho);
  } else if (Key == "clipleft") {
    // Starts from the present value, so a number that does not read keeps its size. The sign is
    // dropped in either case.
    double v = GLView->clipLeft;
    real(v);
    GLView->clipLeft = std::fabs(v);
  } else if (Key == "axesvisible") {
    // Anything but false shows the axes, whereas smoothing below is on only for exactly true.
    SetAxesVisible(Value != "false");
  } else if (Key == "gridtype") {
    integer([&](int32_t v) { SetGridType(v); });
  } else if (Key == "smoothing") {
    SetSmoothing(Value == "true");
  } else if (Key == "bgcolor") {
    integer([&](int32_t v) { GLView->SetBackgroundColor(v); });
  } else {
    // Tells the reader that the key does not belong to this window.
    return false;
  }
  return true;
}

}  // namespace zq::views
