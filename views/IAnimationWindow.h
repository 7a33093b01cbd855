#pragma once
// The 3D window of the input program: an animation window bound to a model
// object being edited, drawing it whole (object mode) or only the element
// under edit (element mode). It stays out of the list of animation windows
// that runs repaint. TInpAnimationWindow builds the view on it.

#include "views/AnimationWindow.h"

namespace zq::model {
class TZQCustomObject;
}

namespace zq::views {

// What element mode draws of the element under edit.
enum TInpAWindType : int {
  awtNoObject = 0, awtGO = 1, awtBody = 2, awtJoint = 3, awt2Bodies = 4, awtObject = 5, awtSubsystem = 6,
  awtWFrc = 7, awtResistance = 8, awtInductance = 9, awtCondenser = 10, awtSource = 11, awtWire = 12,
  awtESElement = 13, awtPartSet = 14
};
// How a click selects: the element a picture belongs to, or the picture's
// own parts.
enum TSelectionMode : int { smObject = 0, smElement = 1 };

class TIAnimationWindow : public TAnimationWindow {
  ZQ_CLASS(TIAnimationWindow, TAnimationWindow)
 public:
  explicit TIAnimationWindow(ui::TComponent* Owner);

  model::TZQCustomObject* ZQSimpleObject() const { return fZQSimpleObject; }
  // Binds the object (null unbinds) and, for an object, takes over its
  // scene settings in one update lock, then repaints.
  virtual void SetZQSimpleObject(model::TZQCustomObject* Value);
  bool DrawFull() const { return fDrawFull; }
  virtual void SetDrawFull(bool Value) { fDrawFull = Value; }
  model::TBasicElement* DrawObject() const { return fDrawObject; }
  virtual void SetDrawObject(model::TBasicElement* Value) { fDrawObject = Value; }
  TInpAWindType DrawObjectType() const { return fDrawObjectType; }
  virtual void SetDrawObjectType(TInpAWindType Value) { fDrawObjectType = Value; }
  // Toggles DrawFull.
  virtual void btnFull_SingleClick(TObject* Sender) { SetDrawFull(!fDrawFull); }
  // Component-drag mode: an element of a component library is being
  // dropped into the model.
  bool CompDragMode() const { return FCompDragMode; }

  TSelectionMode SelectionMode = smElement;
  int OldX = -1, OldY = -1;

 protected:
  model::TZQCustomObject* fZQSimpleObject = nullptr;
  bool fDrawFull = false;
  model::TBasicElement* fDrawObject = nullptr;
  TInpAWindType fDrawObjectType = awtNoObject;
};

}  // namespace zq::views
