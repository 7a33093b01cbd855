#pragma once
// A model for the input-time view: two bodies with a box picture (a unit
// cube centred on its picture's origin), "B1" at (3, 0, 0) and "B2" at
// (0, 3, 0), a point "P" of B1 at (0.5, 0, 0), a rotational joint "J"
// between them, a bipolar force "F" with a thin bar picture, and a picture
// "Mesh" of one imported triangle mesh; the view in object mode without a
// wizard (NeedObject off), its own host recording what the view tells it,
// and a picker that answers by script.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ParameterLists.h"
#include "model/forces/ForceElements.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "views/InpAnimationWindow.h"

namespace zq::views::testing {

// The host that records the calls of the view.
class TRecordingHost : public IInpViewHost {
 public:
  model::TDragElement* Drag = nullptr;
  std::vector<std::string> Calls;
  std::vector<model::TBasicElement*> MovedElements;
  std::vector<TVector3> Drops;
  model::TDragElement* DragElement() override { return Drag; }
  void btnCancelDragClick() override { Calls.push_back("btnCancelDragClick"); }
  void OnBodyMove() override { Calls.push_back("OnBodyMove"); }
  void OnGEMove(model::TBasicElement* Element) override {
    Calls.push_back("OnGEMove");
    MovedElements.push_back(Element);
  }
  void RefreshBodyState(model::TBody*) override { Calls.push_back("RefreshBodyState"); }
  void ObjectDataModified(bool) override { Calls.push_back("ObjectDataModified"); }
  void AddFromDrop(const TVector3& Point) override {
    Calls.push_back("AddFromDrop");
    Drops.push_back(Point);
  }
  void ObjectViewKeyDown(uint16_t&, ui::TShiftState) override { Calls.push_back("ObjectViewKeyDown"); }
};

// The program's vertex mark for a test (when the unit has none).
class TVertexMark {
 public:
  TVertexMark() {
    if (!PickedVertexPoint) PickedVertexPoint = fOwn = new TSinglePoint(nullptr);
  }
  ~TVertexMark() {
    if (fOwn && PickedVertexPoint == fOwn) PickedVertexPoint = nullptr;
    delete fOwn;
  }
  TVertexMark(const TVertexMark&) = delete;
  TVertexMark& operator=(const TVertexMark&) = delete;

 private:
  TSinglePoint* fOwn = nullptr;
};

// A gear sketch of a CAD part: a circle of Radius about Centre, its axis
// along x.
class TGearSketch : public model::TBasicElement, public model::ICadGearSketch {
 public:
  explicit TGearSketch(TObject* Owner) : model::TBasicElement(Owner) {}
  TObject* SketchParent() const override { return nullptr; }
  std::string SketchPartName() const override { return Part; }
  TVector3 GearCentre() const override { return Centre; }
  double GearRadius() const override { return Radius; }
  TVector3 GearNormal() const override { return TVector3(1, 0, 0); }
  int32_t GearTeeth() const override { return 20; }
  void GetSimulationRefreshList(TStringList&) override {}
  std::string Part;
  TVector3 Centre{0.0};
  double Radius = 1;
};

// What the scripted picker answers at a pixel.
struct TPickAnswer {
  TObject* Object = nullptr;
  TVector3 Point{0.0};
  TVector3 Normal{0.0};
};

class TTestInpWindow : public TInpAnimationWindow {
 public:
  TTestInpWindow() : TInpAnimationWindow(nullptr) {}
  // The answer of the animation window's picking (none: nothing there).
  std::function<TPickAnswer(int X, int Y)> Picker;
  int Picks = 0;
  int Popups = 0;
  using TInpAnimationWindow::CalcGridPoint;
  using TInpAnimationWindow::DrawSpecialForceData;
  using TInpAnimationWindow::fOnAdditionalDraw;
  using TInpAnimationWindow::LastObject;
  using TInpAnimationWindow::SelectedElement;

 protected:
  TObject* PickObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid, bool NeedNormal) override {
    ++Picks;
    CalcGridPoint(X, Y, Grid);
    if (!Picker) return TInpAnimationWindow::PickObject(X, Y, P, N, Grid, NeedNormal);
    const TPickAnswer a = Picker(X, Y);
    P = a.Point;
    N = a.Normal;
    return a.Object;
  }
  void ShowPopupMenu(int, int) override { ++Popups; }
};

struct TInpModel : protected TGlobalBodies {
  model::TZQMBSObject Model;
  graphics::TGraphicObject *Box = nullptr, *Rod = nullptr, *Mesh = nullptr;
  graphics::TGraphicElement *BoxBar = nullptr, *MeshElement = nullptr;
  model::TBody *B1 = nullptr, *B2 = nullptr;
  model::TZQ3DPoint* P = nullptr;
  model::TJoint* J = nullptr;
  model::TBFrc* F = nullptr;

  static graphics::TGraphicElement* Bar(model::TZQMBSObject& M, const char* a, const char* c, uint32_t Colour,
                                        bool Centred) {
    auto* bar = new graphics::TGraphicElement(&M);
    bar->SetGrElementType(graphics::TGrElementKind::BAR);
    std::get<graphics::IBarRec>(bar->inpelem).box = {a, a, c};
    // Lit by the default light as the flat colour's own half.
    bar->SetMaterial(Colour, 0, 0, Colour, 10, 100);
    if (Centred) bar->SetPosition(TVector3(0, 0, -0.5));
    bar->GetDataGraphElem(true);
    return bar;
  }

  TInpModel() {
    Model.SetName("M");
    Box = new graphics::TGraphicObject(&Model);
    Box->SetName("Box");
    BoxBar = Bar(Model, "1", "1", 0x0000FF, true);
    Box->GEList.Add(BoxBar);
    Model.GOList.Add(Box);
    Rod = new graphics::TGraphicObject(&Model);
    Rod->SetName("Rod");
    Rod->GEList.Add(Bar(Model, "0.05", "1", 0x00FF00, false));
    Model.GOList.Add(Rod);
    Mesh = new graphics::TGraphicObject(&Model);
    Mesh->SetName("Mesh");
    MeshElement = new graphics::TGraphicElement(&Model);
    MeshElement->SetGrElementType(graphics::TGrElementKind::ASC);
    auto& asc = std::get<graphics::IASCRec>(MeshElement->inpelem);
    asc.VertexArray = {TVector3(0, -1, -1), TVector3(0, 1, -1), TVector3(0, 0, 1)};
    asc.AscVertexCount = 3;
    asc.TriangleArray = {{1, 2, 3}};
    asc.AscFaceCount = 1;
    MeshElement->GetDataGraphElem(true);
    Mesh->GEList.Add(MeshElement);
    Model.GOList.Add(Mesh);

    B1 = Model.AddBody("B1");
    B1->SetGOIndex(0);
    B1->Position = TVector3(3, 0, 0);
    B1->InTree = true;
    B2 = Model.AddBody("B2");
    B2->SetGOIndex(0);
    B2->Position = TVector3(0, 3, 0);
    B2->InTree = true;
    P = new model::TZQ3DPoint(&Model);
    P->SetName("P");
    P->comment = "tip";
    P->SetParent(B1);
    P->SetFromNumeric(TVector3(0.5, 0, 0));
    B1->Points.Add(P);
    J = Model.AddJoint("J");
    J->SetBody1(B1);
    J->SetBody2(B2);
    J->SetJointTypeSimple(1);
    F = new model::TBFrc(&Model);
    F->SetName("F");
    F->SetBody1(B1);
    F->SetBody2(B2);
    F->SetGOIndex(1);
    Model.BFrcList.Add(F);
    Model.SetModified(false);
  }
};

}  // namespace zq::views::testing
