#pragma once
// The two-body form with the two attachment points of its element: three
// coordinate expressions per body in that body's axes, and a button per
// point that takes the point from a point picked in the 3D view.

#include "base/ui/ZQComps.h"
#include "forms/TwoBodyForm.h"

namespace zq::forms {

class TbiBdbiPtForm : public TTwoBodyForm {
  ZQ_CLASS(TbiBdbiPtForm, TTwoBodyForm)
 public:
  explicit TbiBdbiPtForm(ui::TComponent* Owner, numerics::TElementType Type = numerics::etNoType);
  ~TbiBdbiPtForm() override;

  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void cDataModified(TObject* Sender) override;
  void SetElementType(int Value) override;
  void RefreshBodyMenu() override;
  void puPointClick(TObject* Sender) override;

  // The view's pick while a picking mode is on: only points count.
  virtual void SelectPoint(TObject* Picked);
  virtual void RefreshFromImageButtons();
  // -1 off, 0 picking point 1, 1 picking point 2.
  virtual void SetFromImageMode(int Value);
  virtual void SetBodyNames();
  void btnFromImageClick(TObject* Sender);
  void PanelForPointsResize(TObject* Sender);
  // 1: only the first row of edits; 2: both.
  void SetPointsCount(int Value);
  int FromImageMode() const { return fFromImageMode; }

  // Fired with the picked point and the point's index (1 or 2); cleared
  // each time an element is shown.
  TSelectionPointEx onSelectPointEx;

  ui::TPanel* PanelForPoints;
  ui::TGroupBox* gbAttachmentPoints;
  ui::TLabel* lbBody1;
  ui::TLabel* lbBody2;
  base::TZqEdit* edX1;
  base::TZqEdit* edY1;
  base::TZqEdit* edZ1;
  base::TZqEdit* edX2;
  base::TZqEdit* edY2;
  base::TZqEdit* edZ2;
  ui::TSpeedButton* btnFromImage1;
  ui::TSpeedButton* btnFromImage2;
  ui::TPopupMenu* puSelectNodes;

 protected:
  int fFromImageMode = -1;
  int apHeight = 0;
};

}  // namespace zq::forms
