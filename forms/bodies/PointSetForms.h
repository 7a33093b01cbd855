#pragma once
// The oriented points and the vectors of a body. The body form creates one
// form of each, embeds their data panels in its pages and hands them the
// body's lists. Both take an element from the 3D view: a frame (origin and
// axes) or a normal at a point, which becomes a new element of the body
// (message 30021 first when the body already has a point there). The
// picking buttons of a form are one group: the 3D view builds the frame or
// normal from the user's clicks by the button's mouse operation.
//
// A picked frame becomes an oriented point by its turns: X, Y, Z with the
// Cardan angles while |M13| < 0.866, else X, Y, X, whose angles stay exact
// near the Cardan lock. A vector's direction is kept as typed and made a
// unit vector by Enter only.

#include <array>
#include <memory>
#include <vector>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "numerics/VecMat3D.h"

namespace zq::model {
class TBody;
class TZQ3dOrientedPoint;
class TZQ3dVector;
}  // namespace zq::model

namespace zq::forms {

// The turns (axes 1..3 and angles in degrees) that an oriented point takes
// from a frame's orientation matrix.
struct TFrameTurns {
  std::array<int, 3> Axes;
  std::array<double, 3> Degrees;
};
TFrameTurns FrameTurns(const numerics::TMatrix3& M);

// The common part of the two forms: the picking buttons and the answer.
class TPointSetForm : public TDataListForm {
  ZQ_CLASS(TPointSetForm, TDataListForm)
 public:
  explicit TPointSetForm(ui::TComponent* Owner);
  ~TPointSetForm() override;

  // The body of the owner form (null when its data is not a body).
  model::TBody* OwnerBody() const;
  // Answers of the 3D view: a frame, or nothing when the user cancelled.
  void OnGetPickedSC(const numerics::TVector3* Origin, const numerics::TMatrix3* Orientation);
  // A coordinate edit of the element's point (tags 1 to 3).
  void edConstExprExit(TObject* Sender) override;

  std::vector<ui::TSpeedButton*> moButtons;
  // The view's mouse operation of each button (TMouseOperation numbers).
  std::vector<int> moOperations;

 protected:
  // Whether the view answers Operation with a normal at a point (else a
  // frame), and that answer.
  virtual bool AnswersWithNormal(int /*Operation*/) const { return false; }
  virtual void TakePickedNormal(const numerics::TVector3&, const numerics::TVector3&, bool) {}
  // The button whose normal is turned round (-1: none).
  int ReversedButton = -1;
  // False once the form is gone (the view's answer checks it).
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
  // Releases the picking buttons; false when the pick goes no further
  // (cancelled, or Cancel on message 30021).
  bool StartAnswer(bool HasData, const numerics::TVector3& Place);
  // Adds a new element of the body at Place (the add button's road).
  model::TBasicElement* AddAt(const numerics::TVector3& Place);
  virtual void TakeFrame(const numerics::TVector3& Origin, const numerics::TMatrix3& M) = 0;
  void PickButtonClick(TObject* Sender);
  ui::TPanel* PanelPick = nullptr;
};

class TOrientedPointsForm : public TPointSetForm {
  ZQ_CLASS(TOrientedPointsForm, TPointSetForm)
 public:
  explicit TOrientedPointsForm(ui::TComponent* Owner);
  model::TZQ3dOrientedPoint* Point() const;

  void SetCurrentData(model::TBasicElement* Value) override;
  void SpinEditChanged(TObject* Sender) override;
  void cbRotChange(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;

  ui::TGroupBox* gbCoordinates;
  ui::TGroupBox* gbOrientation;
  base::TZqEdit* edPX1;
  base::TZqEdit* edPY1;
  base::TZqEdit* edPZ1;
  ui::TComboBox* cbRot1;
  ui::TComboBox* cbRot2;
  ui::TComboBox* cbRot3;
  base::TZqRXSpinEdit* seAngle1;
  base::TZqRXSpinEdit* seAngle2;
  base::TZqRXSpinEdit* seAngle3;

 protected:
  void TakeFrame(const numerics::TVector3& Origin, const numerics::TMatrix3& M) override;
};

class TVectorsForm : public TPointSetForm {
  ZQ_CLASS(TVectorsForm, TPointSetForm)
 public:
  explicit TVectorsForm(ui::TComponent* Owner);
  model::TZQ3dVector* Vector() const;

  void SetCurrentData(model::TBasicElement* Value) override;
  void edNumericExprExit(TObject* Sender) override;
  void cbVector1Change(TObject* Sender);
  // Enter in a component edit: the direction becomes a unit vector.
  void edComponentKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  // Answer of the 3D view: a normal at a point, nothing when cancelled.
  void OnGetPickedNormal(const numerics::TVector3& Normal, const numerics::TVector3& Point, bool HasData);

  ui::TGroupBox* gbPoint;
  ui::TGroupBox* gbVector;
  base::TZqEdit* edX1;
  base::TZqEdit* edY1;
  base::TZqEdit* edZ1;
  ui::TComboBox* cbVector1;
  base::TZqEdit* edEX1;
  base::TZqEdit* edEY1;
  base::TZqEdit* edEZ1;

 protected:
  void TakeFrame(const numerics::TVector3& Origin, const numerics::TMatrix3& M) override;
  bool AnswersWithNormal(int Operation) const override;
  void TakePickedNormal(const numerics::TVector3& Normal, const numerics::TVector3& Point, bool HasData) override {
    OnGetPickedNormal(Normal, Point, HasData);
  }

 private:
  void ShowAgain();
  void TakeNormal(const numerics::TVector3& Normal, const numerics::TVector3& Point);
};

}  // namespace zq::forms
