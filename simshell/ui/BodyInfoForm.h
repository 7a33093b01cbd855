#pragma once
// The body information window: the inertia data and the current kinematics
// of a body picked in a trajectory window at the start of a run or in a
// pause, and the motion of an observer point typed in body axes.
//
// TZQInfoForm is the frame of information windows (the OK button, read-only
// edits drawn flat, number display, Data and Mode); TBodyInfoForm shows a
// TInfoBody. ShowBodyInfo fills the record from the simulation body of an
// input body and shows the window modally.

#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::sim {
class TSimRigidBody;
}

namespace zq::simshell {

using numerics::TMatrix3;
using numerics::TVector3;

class TInfo : public TObject {
 public:
  std::string Caption;
};

// A body's data in SI units and global axes unless said otherwise.
class TInfoBody : public TInfo {
 public:
  double mass = 0;
  TMatrix3 Inert = TMatrix3(0.0);  // inertia tensor
  TVector3 rc{0.0};                // centre of mass, body axes
  TVector3 r0{0.0};                // the body's origin
  // The orientation: its transpose turns body-axis vectors into global ones.
  TMatrix3 Ai0 = TMatrix3::_1();
  TVector3 v0{0.0};    // velocity of the origin
  TVector3 om0{0.0};   // angular velocity
  TVector3 acc{0.0};   // acceleration of the origin (full mode)
  TVector3 acca{0.0};  // angular acceleration (full mode)
};

// Positions and velocities; also accelerations.
enum TInfoMode { infmShort = 0, infmFull = 1 };

class TZQInfoForm : public ui::TForm {
  ZQ_CLASS(TZQInfoForm, ui::TForm)
 public:
  explicit TZQInfoForm(ui::TComponent* Owner);
  ui::TPanel* InfoPanel;
  ui::TPanel* Panel1;
  ui::TButton* Button1;

  TObject* Data() const { return FData; }
  TInfoMode Mode() const { return FMode; }
  virtual void SetData(TObject* Value) { FData = Value; }
  virtual void SetMode(TInfoMode Value) { FMode = Value; }
  // The control's text: the number in general format, 8 significant digits.
  virtual void ShowValue(ui::TControl* Control, double Value);
  // Every read-only plain edit of the form, nested ones included, on the
  // button face.
  void FormCreate();

 protected:
  TObject* FData = nullptr;
  TInfoMode FMode = infmShort;
};

class TBodyInfoForm : public TZQInfoForm {
  ZQ_CLASS(TBodyInfoForm, TZQInfoForm)
 public:
  explicit TBodyInfoForm(ui::TComponent* Owner);

  ui::TPageControl *pcMain, *pcKinematics;
  ui::TTabSheet *tsInertia, *tsKinematics, *tsPosition, *TabSheet2, *tsAccelerations, *tsObserevr, *tsForces,
      *tsOthers;
  ui::TEdit *edMass, *edIx, *edIy, *edIz, *edIxy, *edIxz, *edIyz, *edXl, *edYl, *edZl, *edX0, *edY0, *edZ0;
  ui::TEdit *edR0x, *edR0y, *edR0z, *edAngle1, *edAngle2, *edAngle3, *edAngle;
  ui::TComboBox* cbAngleType;
  ui::TLabel *lbOrientation, *lbAngle;
  ui::TEdit *edVcx, *edVcy, *edVcz, *edVcm, *edV0x, *edV0y, *edV0z, *edV0m, *edOmx, *edOmy, *edOmz, *edOmm;
  ui::TEdit *edAcx, *edAcy, *edAcz, *edAcm, *edA0x, *edA0y, *edA0z, *edA0m, *edEx, *edEy, *edEz, *edEm;
  ui::TRxCalcEdit *ceRox, *ceRoy, *ceRoz;
  ui::TButton* Button2;
  ui::TEdit *edRo0x, *edRo0y, *edRo0z, *edRoVx, *edRoVy, *edRoVz, *edRoVm, *edRoAx, *edRoAy, *edRoAz, *edRoAm;
  ui::TGroupBox* gbAcceleration;

  void SetMode(TInfoMode Value) override;
  void SetData(TObject* Value) override;
  // 5 significant digits.
  void ShowValue(ui::TControl* Control, double Value) override;
  // The orientation in the chosen form: the rotation vector and angle, or
  // the angles of a rotation sequence.
  void cbAngleTypeChange();
  // What item Item of cbAngleType shows, at full precision: the unit axis
  // and the angle (item 0), or the three angles of rotation sequence
  // Item - 1 and angle 0; radians.
  TVector3 Orientation(int Item, double& Angle) const;
  // The observer point's position, velocity and (full mode) acceleration.
  void ComputeObserver();
  // Enter in an observer edit computes, and the key is consumed.
  void ceRoxKeyDown(uint16_t& Key);

 private:
  TInfoBody* Body() const { return dynamic_cast<TInfoBody*>(FData); }
  // Three edits and the length edit of a vector (the last may be null).
  void ShowVector(std::initializer_list<ui::TEdit*> Edits, const TVector3& V);
};

// The simulation body of an input body; null when it has none.
sim::TSimRigidBody* SimBodyOf(const TObject* Body);
// The record of an input body's simulation body at the current state;
// false when the body has none. Full: also the accelerations.
bool FillInfoBody(TObject* Body, bool Full, TInfoBody& Info);
// The window of the body, modal, owned by Owner: caption text 262 and the
// body's full name in double quotes; full mode when the model time is above
// 0. Nothing for an object that is not a simulated body.
void ShowBodyInfo(ui::TComponent* Owner, TObject* Body);

}  // namespace zq::simshell
