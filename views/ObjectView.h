#pragma once
// The OpenGL view every 3D window draws through: it renders into the OpenGL
// canvas its owner gives it (DrawForm), with the owner's viewport, the
// projection and camera of TViewGeometry, and the lights. Every frame
// operation makes the canvas's context current first; nothing touches
// OpenGL before a canvas is given. A canvas that cannot have a context
// reports message 916 once and the view then draws nothing.
//
// A frame: ViewClear, the drawing operations, FinishDraw (which presents
// the picture in the canvas; pictures are read from the canvas's
// framebuffer).

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/rtl/Object.h"
#include "views/GLEnvir.h"
#include "views/ViewMath.h"

namespace zq::graphics {
class TGraphicElement;
}
namespace zq::model {
class TBasicElement;
}
namespace zq::ui {
class TGLCanvas;
}

namespace zq::views {

// How elements are drawn: wire, white faces with black edges, lit faces with
// black CAD edges, lit faces.
enum TGraphicsType { gtWireFrame = 0, gtHiddenLineRemoved = 1, gtShadedWithEdges = 2, gtShaded = 3 };

// An object that names itself in picking (objects other than model
// elements and vertex points).
class IPickNamed {
 public:
  virtual ~IPickNamed() = default;
  virtual int64_t GLPickName() const = 0;
};

// One entry of a picking frame's table: the object, its pick name (a model
// element's GL handle, 100001..100003 for the coordinate axes, 0 for none)
// and, for a vertex point, the vertex index (-1 otherwise).
struct TPickEntry {
  TObject* Object = nullptr;
  int64_t Name = 0;
  int Vertex = -1;
};

// The pick names of the three coordinate axes.
constexpr int64_t AxisPickNameX = 100001;

// What a view asks of the window that owns it.
class IViewOwner {
 public:
  virtual ~IViewOwner() = default;
  // Model units per scene unit.
  virtual double ViewCharactSize() const = 0;
  // The window draws hidden-line pictures (white background).
  virtual bool ViewHiddenLineMode() const = 0;
  // The projection type changed while a context exists: repaint and show
  // the perspective state.
  virtual void ViewProjectionChanged(bool HasContext) = 0;
  // The drawing form's colour follows the background colour.
  virtual void ViewBackgroundChanged(TColor Color) {}
  // How the elements are drawn.
  virtual TGraphicsType ViewGraphicsType() const { return gtShaded; }
};

// The pixel format index chosen last by any view (-1 before the first).
extern int PixelFormatIndex;

class TObjectView : public TViewGeometry {
 public:
  TObjectView();
  ~TObjectView() override;
  TObjectView(const TObjectView&) = delete;
  TObjectView& operator=(const TObjectView&) = delete;

  IViewOwner* Owner = nullptr;
  ui::TGLCanvas* DrawForm = nullptr;
  bool NeedSetup = true;
  bool FeedBackMode = false;
  bool Smoothing = true;
  TColor FBackgroundColor = 0;
  TGLColor BackgroundGLColor{0, 0, 0, 1};
  TLight* DefaultLight = nullptr;
  std::vector<std::unique_ptr<TLight>> Lights;

  double OwnerCharactSize() const override { return Owner ? Owner->ViewCharactSize() : 1; }

  // Builds the lights and the context (message 916 once when the canvas
  // cannot have one).
  void SetupGLContext();
  // True once a context exists for the canvas.
  bool HasContext() const;
  void InitScene();
  void RefreshView(bool Full = true);
  void ViewClear();
  void SetEnvironment();
  void FinishDraw();
  // Multiplies the current matrix by the placement: v -> Orientation v + Shift.
  void Transform(const TMatrix3& Orientation, const TVector3& Shift);
  // Draws one graphic element whose mesh (model units, graphic-object
  // axes) is placed by Orientation and Centre (model axes, scene units; the
  // view's base matrix is applied here), in the owner's graphics type; its
  // pick name is that of ZQElement. Every OpenGL state it changes is put
  // back, also when drawing throws. Tessellated and non-convex faces are
  // compiled into a display list each on first use.
  void GLDraw(graphics::TGraphicElement& Element, const TMatrix3& Orientation, const TVector3& Centre,
              TObject* ZQElement, bool Selected = false);
  // In feedback mode: a pass-through token with the value.
  void glPassThroughZQ(float Value);

  // ---- picking
  // A pass-through value cannot carry a 64-bit pick name: each frame drawn
  // in feedback mode keeps a table of its pick objects and the token carries
  // the object's entry number (1, 2, ...; 0 is no object), exact as a float
  // below 2^24. The table starts empty with every cleared feedback frame.
  std::vector<TPickEntry> PickTable;
  // In feedback mode: the token of the object (Vertex >= 0 for a vertex
  // point), entered in the table on first use.
  void EmitPickName(TObject* Object, int Vertex = -1);
  // In feedback mode: the token of coordinate axis Axis (1..3).
  void EmitAxisPickName(int Axis);
  // The entry a token stands for; null for 0, fractions and numbers beyond
  // the table.
  const TPickEntry* DecodePickToken(float Token) const;
  // The pick name of an object: a model element's GL handle, a vertex
  // point's vertex index, an IPickNamed's own name, else 0.
  static int64_t PickNameOf(TObject* Object);

  double ViewField() const { return FViewField; }
  void SetViewField(double Value);
  TProjectionType ProjectionType() const { return fTProjectionType; }
  void SetProjectionType(TProjectionType Value);
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor Value);
  // Left, bottom, width and height of the viewport (from the canvas's lower
  // left corner); then InitScene.
  void SetViewPort(int Left, int Bottom, int Width, int Height);
  const TMatrix3& Orientation() const { return fOrientation; }
  void SetOrientation(const TMatrix3& M) { SetOrientationMatrix(M); }
  void RefreshFRC() {}

  // Counts of what reached OpenGL (tests): context setups, 916 reports.
  int SetupCount = 0;
  int NoContextReports = 0;

 private:
  // Makes the context current (a setup first when needed); false without one.
  bool MakeCurrent();
  void SetupProjection(bool WithMuv);
  float PickToken(TObject* Object, int64_t Name, int Vertex);
  bool fContext = false;
  std::map<std::tuple<TObject*, int64_t, int>, uint32_t> fPickIndex;
};

}  // namespace zq::views
