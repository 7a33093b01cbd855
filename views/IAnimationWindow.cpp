/*
 * Sets up the input program's view and copies a model object's scene settings into it. The
 * constructor takes the view out of the shared window list; binding an object later overwrites its
 * rotation, picking, colours, axes and scale.
 */
#include "views/IAnimationWindow.h"

#include <algorithm>

#include "model/object/ZQCustomObject.h"

namespace zq::views {

TIAnimationWindow::TIAnimationWindow(ui::TComponent* Owner) : TAnimationWindow(Owner) {
  SetName("IAnimationWindow");
  fZQSimpleObject = nullptr;
  fDrawFull = false;
  SelectionMode = smElement;
  // The input program's view is repainted by its editor, not by the runs.
  auto& list = AnimationWindowList();
  list.erase(std::remove(list.begin(), list.end(), static_cast<TAnimationWindow*>(this)), list.end());
  fOnSetFocus = [this](TObject*) {
    if (EditFocus && EditFocus->Visible()) EditFocus->SetFocus();
  };
  FCompDragMode = false;
}

void TIAnimationWindow::SetZQSimpleObject(model::TZQCustomObject* Value) {
  fZQSimpleObject = Value;
  // Unbinding stops here, so the view keeps the last object's settings and is not repainted.
  if (!Value) return;
  BeginUpDate();
  SetMouseRotationStyle(TMouseRotationStyle(Value->MouseRotationStyle()));
  SetMousePickMode(Value->MousePickMode);
  SetAxeSaturation(Value->AxesSaturation());
  SetGridColor(Value->GridColor());
  SetBgColor(Value->BackGroundColor());
  SetGridStep(Value->GridStep());
  for (int k = 1; k <= 3; ++k) SetAxeLength(k, Value->GetAxeLength(k));
  SetSelectionStyle(TSelectionStyle(Value->SelectionStyle()));
  // A size of 0 or less becomes 1, because frame drawing divides positions by the scene size.
  SetCharactSize(Value->ObjectSize() > 0 ? Value->ObjectSize() : 1);
  SetSimplifiedMovements(Value->fSimplifiedMovements);
  EndUpDate();
  FormPaint();
}

}  // namespace zq::views
