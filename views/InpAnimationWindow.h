#pragma once
// The input-time view: the 3D view of the model while it is edited, docked
// in the model wizard and in the editor forms. It draws the whole model
// object (object mode) or the element under edit with what belongs to it
// (element mode), element icons on demand and the points that can be
// picked; the user picks, selects and drags bodies, graphic elements and
// points in it. Every scene setting changed in the view (colours, grid step,
// axis lengths, rotation style, pick mode, selection style, simplified
// movements) is written through to the model object at once and marks it
// modified, so that it is saved with the model.
//
// The window (InpAnimationWindow.cpp), its frame (InpAnimationDraw.cpp) and
// its mouse and keys (InpAnimationMouse.cpp). What it asks of the main
// window and the wizard goes through InpViewHost().

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "views/IAnimationWindow.h"
#include "views/InpViewHost.h"

namespace zq::model {
class TBiLinkElement;
class TContFrc;
class TContPointCurve;
class TGearingFRC;
class TSpecialFrc;
class TZQCurve;
class TGrid;
class TJoint;
class TSubsystem;
class TVisualPoint;
class TZQMBSObject;
}  // namespace zq::model
namespace zq::graphics {
class TGraphicElement;
class TGraphicObject;
}  // namespace zq::graphics

namespace zq::views {

// The file of the scalar-torque icon picture, below the library folder.
std::string STrqPictureFile();

// One part of the part set the CAD link shows: the file its picture was
// made from (or the picture's index), its placement (model units), whether
// it is selected, and the object a click on it returns.
struct TPartSetEntry {
  std::string FileName;
  TVector3 Position{0.0};
  TMatrix3 Orientation = TMatrix3::_1();
  bool Selected = false;
  TObject* Part = nullptr;
  // The picture's index among the model's graphic objects when known (-1:
  // the picture made from FileName).
  int GOIndex = -1;
};

class TInpAnimationWindow : public TIAnimationWindow {
  ZQ_CLASS(TInpAnimationWindow, TIAnimationWindow)
 public:
  explicit TInpAnimationWindow(ui::TComponent* Owner);
  ~TInpAnimationWindow() override;

  // ---- components (the design's names)
  ui::TMenuItem *N12, *miShowJoint, *miShowAFrc, *miShowLFrc, *miConnectionPoints, *miShowSFrc, *miShowSTrq1,
      *miShowCenterMass, *miShowDisconnectedExternalElements;
  ui::TMenuItem *N16, *miObjectMode, *miElementMode, *miFix, *Topology1, *ASC1, *miBothSide, *miFrontSide,
      *miBackSide, *miBodyvisible, *miBodyWired, *Refresh1, *miSeparatorFEM, *miSelectFENodes;
  ui::TToolButton *tbtnFullSingle, *tbtnShowIcons, *ToolButton6, *tbtnCloseLoops, *tbtnMBSDescriptionOn;
  ui::TPopupMenu* puShowIcons;
  ui::TMenuItem *miShowJoint1, *miShowAfrc1, *miShowLfrc1, *miShowSFrc1, *miShowSTrq, *miConnectionPoints1,
      *miShowCenterMass1, *miShowDisconnectedExternalElements1, *miHideAllIcons, *miShowAll;

  // ---- the model and what is drawn
  void SetZQSimpleObject(model::TZQCustomObject* Value) override;
  void SetDrawObject(model::TBasicElement* Value) override;
  void SetDrawObjectType(TInpAWindType Value) override;
  void SetDrawFull(bool Value) override;
  void btnFull_SingleClick(TObject* Sender) override;
  // The host every call to the main window and the wizard goes to (the
  // program's host unless a window is given its own).
  IInpViewHost& Host() const { return fHost ? *fHost : InpViewHost(); }
  void SetHost(IInpViewHost* Value) { fHost = Value; }

  // ---- written through to the model object
  void SetAxeSaturation(float Value) override;
  void SetBgColor(TColor Value) override;
  void SetGridColor(TColor Value) override;
  void SetSelectionStyle(TSelectionStyle Value) override;
  void SetAxeLength(int Index, double Value) override;
  void SetGridStep(double Value) override;
  void SetMousePickMode(bool Value) override;
  void SetMouseRotationStyle(TMouseRotationStyle Value) override;
  void SetSimplifiedMovements(bool Value) override;

  // ---- other settings
  void SetMouseOperation(TMouseOperation Value) override;
  bool GetEconomDrawMode() const override { return TAnimationWindow::GetEconomDrawMode(); }
  bool GetSimplifiedDrawMode() const override { return fDrawFull && TAnimationWindow::GetSimplifiedDrawMode(); }
  double GetMaxGESize() const override;
  void SetShowDisconnectedExternalElements(bool Value) override;
  void SetonGetNormal(decltype(FOnGetNormal) Value) override { TAnimationWindow::SetonGetNormal(std::move(Value)); }

  // ---- icon switches (the getters give what a frame draws)
  bool ShowJointIcons() const { return fShowJointIcons && !FOnSelectPoint; }
  bool ShowAFrcIcons() const { return fShowAFrcIcons && !FOnSelectPoint; }
  bool ShowLFrcIcons() const { return fShowLFrcIcons && !FOnSelectPoint; }
  bool ShowSFrcIcons() const { return fShowSFrcIcons && !FOnSelectPoint; }
  bool ShowSTrqIcons() const { return fShowSTrqIcons; }
  bool ShowConnIcons() const { return fShowConnIcons || bool(FOnSelectPoint); }
  bool ShowCenterMassIcons() const { return fShowCenterMassIcons; }
  void SetShowJointIcons(bool Value);
  void SetShowAFrcIcons(bool Value);
  void SetShowLFrcIcons(bool Value);
  void SetShowSFrcIcons(bool Value);
  void SetShowSTrqIcons(bool Value);
  void SetShowCenterMassIcons(bool Value);
  void SetShowConnIcons(bool Value) { fShowConnIcons = Value; }

  // ---- modes
  bool ObjectAllowsDragBody() const;
  bool MouseDragBodyMode() const { return fMouseDragBodyMode; }
  void SetMouseDragBodyMode(bool Value);
  model::TBody* DragBody() const { return fDragBody; }
  void SetDragBody(model::TBody* Value);
  model::TGrid* DragGrid() const { return fDragGrid.get(); }
  bool CadMode() const { return FCadMode; }
  void SetCadMode(bool Value);
  // True while no element is being dropped from a component library.
  bool CanDrawSelected() const;
  void SetOperationHints(const std::string& Value);
  void SetPicture(const std::string&) {}
  void SetonDrawModeChanged(ui::TNotifyEvent Value) { fonDrawModeChanged = std::move(Value); }
  const ui::TNotifyEvent& onDrawModeChanged() const { return fonDrawModeChanged; }
  // The parts drawn for awtPartSet (the CAD link installs it).
  std::function<std::vector<TPartSetEntry>()> GetPartSet;
  bool MBSDescriptionOn = false;
  // Ends a body drag by putting the body back where it started, and any
  // mouse operation.
  void CancelOperations();
  void UNDO() {}

  // ---- commands of the menus and buttons
  void miShowJointClick(TObject* Sender);
  void miShowAFrcClick(TObject* Sender);
  void miShowLFrcClick(TObject* Sender);
  void miShowSFrcClick(TObject* Sender);
  void miShowSTrqClick(TObject* Sender);
  void miConnectionPointsClick(TObject* Sender);
  void miShowCenterMassClick(TObject* Sender);
  void miShowDisconnectedExternalElementsClick(TObject* Sender);
  void miHideAllIconsClick(TObject* Sender);
  void tbtnShowIconsClick(TObject* Sender);
  void puShowIconsPopup(TObject* Sender);
  void miModeClick(TObject* Sender);
  void PopupMenuPopup(TObject* Sender);
  void miFixClick(TObject* Sender);
  void miBackSideClick(TObject* Sender);
  void miBodyvisibleClick(TObject* Sender);
  void miBodyWiredClick(TObject* Sender);
  void Refresh1Click(TObject* Sender);
  void BackColorClick(TObject* Sender);
  void tbtnCloseLoopsClick(TObject* Sender);
  void miSelectFENodesClick(TObject*) {}
  void tbtnMBSDescriptionOnClick(TObject*) {}

  // ---- drawing (InpAnimationDraw.cpp)
  void SingleAWindDraw() override;
  // Points of a body (Element) from the list Points, or, without a list,
  // the vertices of the picture GO; points of a graphic element.
  void DrawPoints(model::TBasicElement* Element, numerics::TOOList* Points, bool Connection,
                  graphics::TGraphicObject* GO);
  void DrawPartSet();
  // Frames that an exception ended (each is logged once).
  int FailedFrames = 0;

  // ---- interaction (InpAnimationMouse.cpp)
  using TAnimationWindow::GetNearestObject;
  TObject* GetNearestObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid, bool NeedNormal) override;
  void PaintBoxMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
  void PaintBoxMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void PaintBoxMouseUp(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void FormKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  // Puts the drag plane through Point, normal to the beam of the screen
  // point; the beam's length before normalising.
  double SetDragPlane(int X, int Y, const TVector3& Point);
  // The cursor of the paint box.
  void SetpbCursor(int Value);
  int pbCursor() const { return fpbCursor; }
  // Called before the right-button menu opens (the CAD link's window
  // prepares its own item).
  virtual void PreparePopupMenu() {}

  // Receives (and then owns) a point picked with the left button in element
  // mode on something that is neither a point nor a graphic element.
  std::function<void(model::TVisualPoint* Point)> OnGetPoint;
  bool NeedObject = true;
  bool NeedWizard = true;
  bool DrawSensors = false, DrawLSC = false;
  graphics::TGraphicElement* DragGE = nullptr;
  TVector3 DragStartPoint{0.0}, BodyStartPoint{0.0};
  bool MustAddUndo = false;
  bool DragProcessComputation = false;
  graphics::TGraphicObject *GoRotationalDOF = nullptr, *GoTranslationalDOF = nullptr,
                           *GoSphericalJoint = nullptr, *GoBushing = nullptr, *GoSTrq = nullptr;

 protected:
  // The animation window's picking, which GetNearestObject refines.
  virtual TObject* PickObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid, bool NeedNormal) {
    return TAnimationWindow::GetNearestObject(X, Y, P, N, Grid, NeedNormal);
  }
  // Opens the view's menu at the screen point.
  virtual void ShowPopupMenu(int X, int Y) { PopupMenu->Popup(X, Y); }

  // ---- forces and CAD gears (InpAnimationForces.cpp)
  // What a contact or a special force under edit shows by the kind of its
  // data object (Data: the special force's own, or one handed to it).
  void DrawContactData(model::TContFrc* Element);
  void DrawSpecialForceData(model::TSpecialFrc* Force, model::TBasicElement* Data);
  // A rod joint's picture between its two bodies.
  void DrawRodJoint(model::TJoint* Joint);
  // A body's oriented points, and with Vectors its points and vectors.
  void DrawBodyPoints(model::TBody* Body, bool Vectors);
  // A frame that an exception ended: counted, and logged the first time.
  void NoteFrameFailure(const std::string& What);
  // The curve and tube pictures of a contact, placed by its body 2.
  void DrawContactPictures(model::TContFrc* Element);
  // A chain drive's chain and sprocket circles.
  void DrawChainGear(model::TSpecialFrc* Force);
  // The circles of the CAD gears whose parts map to bodies.
  void DrawCadGears(model::TZQMBSObject* Obj);

  TObject* SelectedElement = nullptr;
  TVector3 SelectedPoint{0.0};
  TAWinStoreParams AWParams;
  TObject* LastObject = nullptr;

 private:
  void BuildInputLayout();
  void InpFormCreate();
  // The icon switch of a kind with its two menu items.
  void SetIconSwitch(bool& Switch, bool Value, ui::TMenuItem* A, ui::TMenuItem* B, bool AlwaysRepaint);
  model::TZQMBSObject* MBSObject() const;
  model::TZQCustomObject* ObjectOfView() const { return fZQSimpleObject; }
  // Writes a scene setting through when the object's value differs.
  template <class Get, class Set>
  void WriteThrough(Get Stored, Set Store);

  // ---- drawing
  void DrawModelObject(model::TZQCustomObject* Obj);
  void DrawModelBody(model::TZQCustomObject* Obj, model::TBody* Body);
  void DrawSingleGO(graphics::TGraphicObject* GO);
  void DrawSingleBody(model::TBody* Body);
  void DrawSingleJoint(model::TJoint* Joint);
  void DrawSingleTwoBodyElement(model::TBiLinkElement* Element);
  void DrawSingleSubsystem(model::TSubsystem* Subsystem);
  // The sub-model of a subsystem element: its scene at its base placement,
  // its model object, its after-draw event.
  void DrawSubModel(model::TSubsystem* Subsystem);
  void DrawJointIcon(model::TJoint* Joint, bool InElement);
  void DrawMeshVertices(graphics::TGraphicElement* GE, graphics::TGraphicObject* GO);
  void DrawElementIcon(int Icon, model::TBasicElement* Element, double Value);
  void DrawScene(model::TZQCustomObject* Obj, model::TBasicElement* Pick);
  void DrawIconPicture(graphics::TGraphicObject* GO, const TVector3& At, const TVector3& Axis, TObject* Pick);
  // Short axes of a six-freedom joint's frames on both sides.
  void DrawSixDofFrames(model::TJoint* Joint, bool InElement);
  // The points of a polygon under edit (its vertex marks).
  void DrawPolygonPoints(graphics::TGraphicElement* GE, graphics::TGraphicObject* GO);

  // ---- interaction
  void PopupBranch(int X, int Y);
  void StartBodyDrag(model::TBody* Body, int X, int Y);
  void BodyDragStep(ui::TShiftState Shift, int X, int Y);
  void GEDragStep(int X, int Y);
  void DropPress(ui::TMouseButton Button, ui::TShiftState Shift, TObject* Picked, const TVector3& Point);
  void MoveStatus(TObject* Picked, ui::TShiftState Shift, int X, int Y, const TVector3& Point, const TVector3& Normal);
  void SetPanel(int Index, const std::string& Text);
  bool ToolBarOutside() const;
  // The window's model drawn in its own axes (a body in element mode).
  bool BodyInOwnAxes() const;

  IInpViewHost* fHost = nullptr;
  ui::TNotifyEvent fonDrawModeChanged;
  bool fShowAFrcIcons = false, fShowJointIcons = false, fShowLFrcIcons = false, fShowConnIcons = false,
       fShowSFrcIcons = false, fShowSTrqIcons = false, fShowCenterMassIcons = false;
  bool fMouseDragBodyMode = false;
  model::TBody* fDragBody = nullptr;
  std::unique_ptr<model::TGrid> fDragGrid;
  bool FCadMode = false;
  int fpbCursor = 0;
  // Whether a frame has already logged its exception.
  bool fFailureLogged = false;
};

}  // namespace zq::views
