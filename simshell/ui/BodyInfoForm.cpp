/*
 * Collects the state of one simulated body and displays it in a stay-on-top dialog with tabs.
 * ShowBodyInfo drives the sequence: FillInfoBody copies the state into a TInfoBody record, SetMode
 * decides which tabs and groups are visible, SetData writes the numbers, and ShowModal waits for
 * the user. The form keeps only a pointer to the record, and later handlers (the angle list, the
 * observer edits and button) read it again, so the record has to outlive the dialog. Velocities
 * and accelerations of points other than the body's origin are worked out here with the rigid-body
 * formulas.
 */
#include "simshell/ui/BodyInfoForm.h"

#include <cmath>
#include <memory>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/NewControl.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"

namespace zq::simshell {

namespace {

using ui::NewControl;

// Every group starts at x = 8, so a caller chooses only its vertical place and size; positions
// inside the group are relative to the group.
ui::TGroupBox* Group(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const std::string& Caption,
                     int Top, int Height, int Width = 420) {
  auto* g = NewControl<ui::TGroupBox>(Owner, Parent, Name, 8, Top, Width, Height);
  g->SetCaption(Caption);
  return g;
}

void Label(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Caption, int Left, int Top) {
  auto* l = new ui::TLabel(Owner);
  l->SetParent(Parent);
  l->SetCaption(Caption);
  l->SetBounds(Left, Top, 90, 16);
}

ui::TEdit* ReadOnlyEdit(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Left, int Top) {
  auto* e = NewControl<ui::TEdit>(Owner, Parent, Name, Left, Top, 95, 21);
  e->SetReadOnly(true);
  return e;
}

// A row of edits X, Y, Z (and |V|) in a group, under column captions.
void Row(ui::TComponent* Owner, ui::TWinControl* Parent, std::initializer_list<std::pair<ui::TEdit**, const char*>> Edits,
         bool Captions) {
  // With Captions on, a row can hold at most four edits, since a fifth would read past the end of
  // this table.
  static const char* const columns[] = {"X", "Y", "Z", "|V|"};
  int i = 0;
  // Each pair holds the address of a form member, which the loop fills with the new edit. Edits
  // are 100 pixels apart: the third (i = 2) lands at x = 210, at y = 34 below a caption or y = 20
  // without one.
  for (const auto& [edit, name] : Edits) {
    if (Captions) Label(Owner, Parent, columns[i], 10 + 100 * i, 16);
    *edit = ReadOnlyEdit(Owner, Parent, name, 10 + 100 * i, Captions ? 34 : 20);
    ++i;
  }
}

// Every control below Parent, nested containers included.
void ForEachControl(ui::TWinControl& Parent, const std::function<void(ui::TControl&)>& Do) {
  // A control is handed to Do before its children are visited, and containers are handed over too,
  // so Do has to filter by type itself.
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    ui::TControl* c = Parent.Controls(i);
    Do(*c);
    if (auto* w = dynamic_cast<ui::TWinControl*>(c)) ForEachControl(*w, Do);
  }
}

// Factor order matters: swapping the arguments flips the sign, so callers pass the angular vector
// first and the offset second.
TVector3 Cross(const TVector3& a, const TVector3& b) { return a.x(b); }

}  // namespace

// ---- the frame ------------------------------------------------------------------------

TZQInfoForm::TZQInfoForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ZQInfoForm");
  SetFormStyle(ui::fsStayOnTop);
  SetBorderIcons({});
  SetClientSize(440, 420);
  Panel1 = NewControl<ui::TPanel>(this, this, "Panel1", 0, 380, 440, 40);
  Panel1->SetAlign(ui::alBottom);
  Button1 = NewControl<ui::TButton>(this, Panel1, "Button1", 180, 8, 80, 25);
  Button1->SetCaption("OK");
  // Default and Cancel make Enter and Esc act as this button.
  Button1->Default = true;
  Button1->Cancel = true;
  Button1->ModalResult = ui::mrOk;
  InfoPanel = NewControl<ui::TPanel>(this, this, "InfoPanel", 0, 0, 440, 380);
  InfoPanel->SetAlign(ui::alClient);
  // Closing frees the form, so a pointer to it must not be used once the close has taken effect.
  OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
}

// This constructor does not run it: a derived form calls it after creating its own controls,
// because edits added later would keep their colour.
void TZQInfoForm::FormCreate() {
  ForEachControl(*this, [](ui::TControl& c) {
    // Plain edits only: the number edits with buttons keep their look.
    auto* e = dynamic_cast<ui::TEdit*>(&c);
    if (!e || dynamic_cast<ui::TCustomComboEdit*>(e) || !e->ReadOnly()) return;
    e->SetColor(ui::clBtnFace);
  });
}

void TZQInfoForm::ShowValue(ui::TControl* Control, double Value) {
  if (Control) Control->SetCaption(FloatToStrF(Value, ffGeneral, 8, 8));
}

// ---- the body window -------------------------------------------------------------------

TBodyInfoForm::TBodyInfoForm(ui::TComponent* Owner) : TZQInfoForm(Owner) {
  SetName("BodyInfoForm");
  SetBorderStyle(ui::bsDialog);
  Position = ui::poOwnerFormCenter;
  pcMain = NewControl<ui::TPageControl>(this, InfoPanel, "pcMain", 0, 0, 440, 380);
  pcMain->SetAlign(ui::alClient);
  tsInertia = pcMain->AddPage("Параметры");
  tsInertia->SetName("tsInertia");
  tsKinematics = pcMain->AddPage("Кинематика");
  tsKinematics->SetName("tsKinematics");
  tsForces = pcMain->AddPage("Силы");
  tsForces->SetName("tsForces");
  tsOthers = pcMain->AddPage("Прочее");
  tsOthers->SetName("tsOthers");
  // These two tabs stay hidden until SetMode is called with infmFull.
  tsForces->SetTabVisible(false);
  tsOthers->SetTabVisible(false);

  // Parameters.
  Label(this, tsInertia, "Масса", 16, 12);
  edMass = ReadOnlyEdit(this, tsInertia, "edMass", 110, 8);
  auto* inertia = Group(this, tsInertia, "gbInertia", "Тензор инерции", 40, 90);
  edIx = ReadOnlyEdit(this, inertia, "edIx", 10, 20);
  edIy = ReadOnlyEdit(this, inertia, "edIy", 110, 20);
  edIz = ReadOnlyEdit(this, inertia, "edIz", 210, 20);
  edIxy = ReadOnlyEdit(this, inertia, "edIxy", 10, 50);
  edIxz = ReadOnlyEdit(this, inertia, "edIxz", 110, 50);
  edIyz = ReadOnlyEdit(this, inertia, "edIyz", 210, 50);
  auto* local = Group(this, tsInertia, "gbLocal", "Координаты центра масс в СК тела", 136, 70);
  Row(this, local, {{&edXl, "edXl"}, {&edYl, "edYl"}, {&edZl, "edZl"}}, true);
  auto* global = Group(this, tsInertia, "gbGlobal", "Координаты центра масс в СК0", 212, 70);
  Row(this, global, {{&edX0, "edX0"}, {&edY0, "edY0"}, {&edZ0, "edZ0"}}, true);

  // Kinematics.
  pcKinematics = NewControl<ui::TPageControl>(this, tsKinematics, "pcKinematics", 0, 0, 436, 350);
  pcKinematics->SetAlign(ui::alClient);
  tsPosition = pcKinematics->AddPage("Положение");
  tsPosition->SetName("tsPosition");
  TabSheet2 = pcKinematics->AddPage("Скорости");
  TabSheet2->SetName("TabSheet2");
  tsAccelerations = pcKinematics->AddPage("Ускорения");
  tsAccelerations->SetName("tsAccelerations");
  tsObserevr = pcKinematics->AddPage("Наблюдатель");
  tsObserevr->SetName("tsObserevr");

  auto* origin = Group(this, tsPosition, "gbOrigin", "Начало отсчета", 8, 70);
  Row(this, origin, {{&edR0x, "edR0x"}, {&edR0y, "edR0y"}, {&edR0z, "edR0z"}}, true);
  auto* orientation = Group(this, tsPosition, "gbOrientation", "Ориентация", 84, 160);
  Label(this, orientation, "Вектор и угол поворота/три поворота", 10, 18);
  cbAngleType = NewControl<ui::TComboBox>(this, orientation, "cbAngleType", 10, 38, 200, 22);
  // The order is a contract with Orientation: item 0 is the axis and angle, and items 1 to 12 are
  // passed on as sequence numbers 0 to 11. Inserting or moving an item changes which angles are
  // shown under each text.
  for (const char* item : {"Вектор-угол", "Euler (3,1,3)", "Cardan (1,2,3)", "1,3,2", "3,2,1", "3,1,2", "2,1,3",
                           "2,3,1", "1,2,1", "1,3,1", "2,1,2", "2,3,2", "3,2,3"})
    cbAngleType->Items().Add(item);
  cbAngleType->OnChange = [this](TObject*) { cbAngleTypeChange(); };
  lbOrientation = NewControl<ui::TLabel>(this, orientation, "lbOrientation", 10, 68, 200, 16);
  edAngle1 = ReadOnlyEdit(this, orientation, "edAngle1", 10, 88);
  edAngle2 = ReadOnlyEdit(this, orientation, "edAngle2", 110, 88);
  edAngle3 = ReadOnlyEdit(this, orientation, "edAngle3", 210, 88);
  lbAngle = NewControl<ui::TLabel>(this, orientation, "lbAngle", 10, 122, 60, 16);
  lbAngle->SetCaption("Угол");
  edAngle = ReadOnlyEdit(this, orientation, "edAngle", 110, 118);

  auto* vc = Group(this, TabSheet2, "gbVc", "Центр масс", 8, 70);
  Row(this, vc, {{&edVcx, "edVcx"}, {&edVcy, "edVcy"}, {&edVcz, "edVcz"}, {&edVcm, "edVcm"}}, true);
  auto* v0 = Group(this, TabSheet2, "gbV0", "Начало отсчета", 84, 70);
  Row(this, v0, {{&edV0x, "edV0x"}, {&edV0y, "edV0y"}, {&edV0z, "edV0z"}, {&edV0m, "edV0m"}}, true);
  auto* om = Group(this, TabSheet2, "gbOm", "Угловая скорость", 160, 70);
  Row(this, om, {{&edOmx, "edOmx"}, {&edOmy, "edOmy"}, {&edOmz, "edOmz"}, {&edOmm, "edOmm"}}, true);

  auto* ac = Group(this, tsAccelerations, "gbAc", "Центр масс", 8, 70);
  Row(this, ac, {{&edAcx, "edAcx"}, {&edAcy, "edAcy"}, {&edAcz, "edAcz"}, {&edAcm, "edAcm"}}, true);
  auto* a0 = Group(this, tsAccelerations, "gbA0", "Начало отсчета", 84, 70);
  Row(this, a0, {{&edA0x, "edA0x"}, {&edA0y, "edA0y"}, {&edA0z, "edA0z"}, {&edA0m, "edA0m"}}, true);
  auto* ep = Group(this, tsAccelerations, "gbE", "Угловое ускорение", 160, 70);
  Row(this, ep, {{&edEx, "edEx"}, {&edEy, "edEy"}, {&edEz, "edEz"}, {&edEm, "edEm"}}, true);

  auto* observer = Group(this, tsObserevr, "gbObserver", "Наблюдатель (точка в СК тела)", 8, 60);
  int x = 10;
  // These three edits are the form's input and are not made read-only, so FormCreate leaves their
  // colour alone. Leaving one, pressing Enter in it or clicking Button2 all lead to
  // ComputeObserver.
  for (auto [edit, name] : {std::pair{&ceRox, "ceRox"}, {&ceRoy, "ceRoy"}, {&ceRoz, "ceRoz"}}) {
    *edit = NewControl<ui::TRxCalcEdit>(this, observer, name, x, 24, 95, 21);
    (*edit)->DecimalPlaces = 8;
    (*edit)->OnExit = [this](TObject*) { ComputeObserver(); };
    (*edit)->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { ceRoxKeyDown(Key); };
    x += 100;
  }
  Button2 = NewControl<ui::TButton>(this, observer, "Button2", 310, 22, 100, 25);
  Button2->SetCaption("Рассчитать");
  Button2->OnClick = [this](TObject*) { ComputeObserver(); };
  auto* ro = Group(this, tsObserevr, "gbRo", "Положение относительно СК0", 72, 64);
  Row(this, ro, {{&edRo0x, "edRo0x"}, {&edRo0y, "edRo0y"}, {&edRo0z, "edRo0z"}}, false);
  auto* rv = Group(this, tsObserevr, "gbRoV", "Скорость", 140, 64);
  Row(this, rv, {{&edRoVx, "edRoVx"}, {&edRoVy, "edRoVy"}, {&edRoVz, "edRoVz"}, {&edRoVm, "edRoVm"}}, false);
  gbAcceleration = Group(this, tsObserevr, "gbAcceleration", "Ускорение", 208, 64);
  Row(this, gbAcceleration, {{&edRoAx, "edRoAx"}, {&edRoAy, "edRoAy"}, {&edRoAz, "edRoAz"}, {&edRoAm, "edRoAm"}},
      false);

  // FormCreate of the body window.
  FormCreate();
  // A starting choice only; SetData switches the list to item 0.
  cbAngleType->SetItemIndex(1);
  // With edIxz at x = 110 and 95 wide, this gives 110 + 95 + 25 + 210 = 440 pixels, the width of
  // the pages.
  SetClientWidth(edIxz->Left() + edIxz->Width() + 25 + 210);
  pcMain->SetActivePageIndex(0);
  pcKinematics->SetActivePageIndex(0);
}

void TBodyInfoForm::ShowValue(ui::TControl* Control, double Value) {
  if (Control) Control->SetCaption(FloatToStrF(Value, ffGeneral, 5, 5));
}

// Call this before SetData, which reads the mode to decide whether to fill the acceleration edits.
void TBodyInfoForm::SetMode(TInfoMode Value) {
  TZQInfoForm::SetMode(Value);
  const bool full = Value == infmFull;
  tsForces->SetTabVisible(full);
  tsOthers->SetTabVisible(full);
  tsAccelerations->SetTabVisible(full);
  gbAcceleration->SetVisible(full);
}

// Vector components are indexed from 1, hence the start at i = 1. The fourth edit gets the length;
// a list of three simply shows no length.
void TBodyInfoForm::ShowVector(std::initializer_list<ui::TEdit*> Edits, const TVector3& V) {
  int i = 1;
  for (ui::TEdit* e : Edits) {
    ShowValue(e, i <= 3 ? V[i] : V.abs());
    ++i;
  }
}

// Data that is not a TInfoBody, null included, is stored but leaves the edits as they were.
void TBodyInfoForm::SetData(TObject* Value) {
  TZQInfoForm::SetData(Value);
  TInfoBody* b = Body();
  if (!b) return;
  const TMatrix3& A = b->Ai0;
  // The centre of mass is stored in body axes; the transposed product turns it into an offset from
  // the body's origin in global axes. All centre-of-mass values below use this r.
  const TVector3 r = A.T_mul(b->rc);
  ShowValue(edMass, b->mass);
  ShowValue(edIx, b->Inert[1][1]);
  ShowValue(edIy, b->Inert[2][2]);
  ShowValue(edIz, b->Inert[3][3]);
  // Only the three elements above the diagonal are shown, one for each pair of axes.
  ShowValue(edIxy, b->Inert[1][2]);
  ShowValue(edIxz, b->Inert[1][3]);
  ShowValue(edIyz, b->Inert[2][3]);
  ShowVector({edXl, edYl, edZl}, b->rc);
  ShowVector({edX0, edY0, edZ0}, b->r0.add(r));
  ShowVector({edR0x, edR0y, edR0z}, b->r0);
  cbAngleType->SetItemIndex(0);
  // Called directly so that the angle edits are filled from the new record even if item 0 was
  // already selected.
  cbAngleTypeChange();
  ShowVector({edV0x, edV0y, edV0z, edV0m}, b->v0);
  // Velocity of the centre of mass is v0 + om0 x r. For v0 = (3, 0, 0), om0 = (0, 0, 2) and r =
  // (1, 0, 0) the cross product is (0, 2, 0), giving (3, 2, 0) and a length of about 3.6056.
  ShowVector({edVcx, edVcy, edVcz, edVcm}, b->v0.add(Cross(b->om0, r)));
  ShowVector({edOmx, edOmy, edOmz, edOmm}, b->om0);
  // The observer starts at the origin.
  for (ui::TRxCalcEdit* e : {ceRox, ceRoy, ceRoz}) e->SetValue(0);
  const std::pair<ui::TEdit*, ui::TEdit*> same[] = {{edRo0x, edR0x}, {edRo0y, edR0y}, {edRo0z, edR0z},
                                                   {edRoVx, edV0x}, {edRoVy, edV0y}, {edRoVz, edV0z},
                                                   {edRoVm, edV0m}};
  // A zero observer offset makes the observer coincide with the origin, so the texts already
  // formatted for the origin can be copied. The origin's edits must therefore be filled first.
  for (const auto& [to, from] : same) to->SetCaption(from->Caption());
  // In short mode the record's accelerations are not filled in, so nothing is derived from them.
  if (Mode() != infmFull) return;
  ShowVector({edA0x, edA0y, edA0z, edA0m}, b->acc);
  // Origin acceleration plus the centripetal and the tangential term. With om0 = (0, 0, 2) and r =
  // (1, 0, 0), the inner product is (0, 2, 0) and the outer one (-4, 0, 0), pointing back towards
  // the origin.
  const TVector3 a = b->acc.add(Cross(b->om0, Cross(b->om0, r))).add(Cross(b->acca, r));
  ShowVector({edAcx, edAcy, edAcz, edAcm}, a);
  ShowVector({edEx, edEy, edEz, edEm}, b->acca);
  const std::pair<ui::TEdit*, ui::TEdit*> acc[] = {{edRoAx, edA0x}, {edRoAy, edA0y}, {edRoAz, edA0z}, {edRoAm, edA0m}};
  for (const auto& [to, from] : acc) to->SetCaption(from->Caption());
}

// Without a body, or for an item outside 0 to 12, the result is a zero vector and a zero angle. As
// an example, item 4 ("3,2,1") asks for sequence 3.
TVector3 TBodyInfoForm::Orientation(int Item, double& Angle) const {
  Angle = 0;
  TInfoBody* b = Body();
  if (!b || Item < 0 || Item > 12) return TVector3(0.0);
  // Both conversions work on the body-to-global matrix, so they describe how the body is turned
  // relative to the global axes.
  const TMatrix3 At = b->Ai0.T();
  if (Item > 0) return At.GetAnglesVector(Item - 1);
  TVector3 axis;
  model::MatrixToAxisAngle(At, Angle, axis);
  return axis;
}

void TBodyInfoForm::cbAngleTypeChange() {
  const int k = cbAngleType->ItemIndex();
  if (!Body() || k < 0) return;
  double angle = 0;
  const TVector3 v = Orientation(k, angle);
  lbOrientation->SetCaption(k == 0 ? "Вектор поворота" : "Углы ориентации");
  // A rotation sequence has no single angle: the edit is greyed and shows the 0 that Orientation
  // returns.
  lbAngle->SetEnabled(k == 0);
  edAngle->SetEnabled(k == 0);
  ShowVector({edAngle1, edAngle2, edAngle3}, v);
  ShowValue(edAngle, angle);
}

// Uses the formulas of SetData with the typed point in place of the centre of mass. The record is
// only read, so it can run any number of times, and each run starts from the same state.
void TBodyInfoForm::ComputeObserver() {
  TInfoBody* b = Body();
  if (!b) return;
  const TVector3 rho{ceRox->Value(), ceRoy->Value(), ceRoz->Value()};
  const TVector3 p = b->Ai0.T_mul(rho);
  ShowVector({edRo0x, edRo0y, edRo0z}, b->r0.add(p));
  ShowVector({edRoVx, edRoVy, edRoVz, edRoVm}, b->v0.add(Cross(b->om0, p)));
  if (Mode() != infmFull) return;
  ShowVector({edRoAx, edRoAy, edRoAz, edRoAm},
             b->acc.add(Cross(b->om0, Cross(b->om0, p))).add(Cross(b->acca, p)));
}

void TBodyInfoForm::ceRoxKeyDown(uint16_t& Key) {
  if (Key != ui::VK_RETURN) return;
  ComputeObserver();
  Key = 0;
}

// ---- the run's handler -----------------------------------------------------------------

sim::TSimRigidBody* SimBodyOf(const TObject* Body) {
  // Linear search over the bodies of all subsystems, matching by object identity and returning the
  // first hit. Subsystems and bodies are numbered from 1, and the second bound on k keeps the
  // index inside the array when it is shorter than BodyCount suggests.
  if (!Body) return nullptr;
  for (int j = 1; j <= sim::SimSubsystemCount(); ++j)
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(j))
      for (int k = 1; k <= ss->BodyCount() && k < ss->ArrayOfBody.Count(); ++k)
        if (auto* s = dynamic_cast<sim::TSimRigidBody*>(ss->ArrayOfBody.Get(k)); s && s->ParentBody == Body) return s;
  return nullptr;
}

// On false, Info is untouched. When Full is false the acceleration fields keep what the caller had
// in them, which is zero for a fresh record.
bool FillInfoBody(TObject* Body, bool Full, TInfoBody& Info) {
  sim::TSimRigidBody* s = SimBodyOf(Body);
  if (!s) return false;
  Info.mass = s->Mass();
  Info.Inert = s->FInertiaTensor;
  Info.rc = s->rc;
  Info.r0 = s->GetRi0Body();
  Info.Ai0 = s->GetAi0Body();
  Info.v0 = s->GetVi0Body();
  Info.om0 = s->GetOmi0Body();
  if (Full) {
    Info.acc = s->GetAcc0Body();
    Info.acca = s->GetEps0Body();
  }
  return true;
}

void ShowBodyInfo(ui::TComponent* Owner, TObject* Body) {
  // At model time 0, or without a main object, the window opens in short mode and leaves the
  // accelerations out.
  const bool full = sim::MainObject && sim::MainObject->GetMOTime() > 0;
  TInfoBody info;
  // Also filters null and objects without a simulation body, so the cast below is reached only for
  // an object that some simulation body names as its ParentBody.
  if (!FillInfoBody(Body, full, info)) return;
  auto* b = static_cast<model::TBody*>(Body);
  std::string name = b->Name();
  // The body's own name is the fallback when no simulation model of this type is loaded.
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject)) name = m->GetElementFullName(b, false);
  // The window frees itself when it closes.
  auto* form = new TBodyInfoForm(Owner);
  form->SetCaption(base::LocalisedStrings(262) + " \"" + name + "\"");
  form->SetMode(full ? infmFull : infmShort);
  form->SetData(&info);
  // The form points at the local record, which stays alive because this call returns only when the
  // dialog has ended.
  form->ShowModal();
  form->Close();
}

}  // namespace zq::simshell
