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

#include <memory>
#include <vector>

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
  // Draws one graphic element placed by Orientation and Centre (scene
  // units), its pick name that of ZQElement.
  void GLDraw(graphics::TGraphicElement& Element, const TMatrix3& Orientation, const TVector3& Centre,
              model::TBasicElement* ZQElement, bool Selected = false);
  // In feedback mode: a pass-through token with the value.
  void glPassThroughZQ(float Value);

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
  bool fContext = false;
};

}  // namespace zq::views
