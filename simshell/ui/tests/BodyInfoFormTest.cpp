// The body information window: the edits against the formulas of rigid-body
// kinematics, the thirteen orientation forms rebuilding the rotation, the
// observer point, the two modes, and the record of the pendulum's link as
// its model gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ui/BodyInfoForm.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

// R_axis(t): the rotation by t about a coordinate axis, right-handed.
TMatrix3 R(int Axis, double t) {
  const double c = std::cos(t), s = std::sin(t);
  TMatrix3 m = TMatrix3::_1();
  const int i = Axis % 3 + 1, j = (Axis + 1) % 3 + 1;  // the other two axes in cyclic order
  m[i][i] = c, m[i][j] = -s, m[j][i] = s, m[j][j] = c;
  return m;
}

// Rodrigues' formula.
TMatrix3 AxisAngle(const TVector3& e, double t) {
  const double c = std::cos(t), s = std::sin(t);
  TMatrix3 m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m[i][j] = e[i] * e[j] * (1 - c) + (i == j ? c : 0);
  m[1][2] -= e[3] * s, m[2][1] += e[3] * s;
  m[1][3] += e[2] * s, m[3][1] -= e[2] * s;
  m[2][3] -= e[1] * s, m[3][2] += e[1] * s;
  return m;
}

TVector3 Cross(const TVector3& a, const TVector3& b) {
  return {a[2] * b[3] - a[3] * b[2], a[3] * b[1] - a[1] * b[3], a[1] * b[2] - a[2] * b[1]};
}

double Num(const ui::TControl* Edit) { return std::stod(Edit->Caption()); }

// Three edits (and the length) show V to the window's five digits.
void ExpectVector(std::initializer_list<const ui::TEdit*> Edits, const TVector3& V) {
  int i = 1;
  for (const ui::TEdit* e : Edits) {
    const double want = i <= 3 ? V[i] : std::sqrt(V[1] * V[1] + V[2] * V[2] + V[3] * V[3]);
    EXPECT_NEAR(Num(e), want, 1e-4 * std::max(1.0, std::fabs(want))) << e->Name();
    ++i;
  }
}

// A body turning and accelerating in space, its centre away from its
// origin; its body-to-global rotation is R_z(0.7) R_x(-0.4) R_y(1.1).
TInfoBody Moving() {
  TInfoBody b;
  b.mass = 3.5;
  b.Inert[1][1] = 0.4, b.Inert[2][2] = 0.5, b.Inert[3][3] = 0.6;
  b.Inert[1][2] = b.Inert[2][1] = -0.01;
  b.Inert[1][3] = b.Inert[3][1] = 0.02;
  b.Inert[2][3] = b.Inert[3][2] = -0.03;
  b.rc = {0.1, -0.2, 0.3};
  b.r0 = {1, 2, 3};
  b.Ai0 = (R(3, 0.7) * R(1, -0.4) * R(2, 1.1)).T();
  b.v0 = {0.5, -1, 2};
  b.om0 = {0.3, 0.2, -0.9};
  b.acc = {-1, 0.25, 4};
  b.acca = {2, -1, 0.5};
  return b;
}

TEST(BodyInfoForm, EditsFollowTheKinematicsOfARigidBody) {
  TInfoBody b = Moving();
  TBodyInfoForm form(nullptr);
  form.SetMode(infmFull);
  form.SetData(&b);
  const TMatrix3 At = b.Ai0.T();
  const TVector3 r = At * b.rc;
  EXPECT_EQ(form.edMass->Caption(), "3.5");
  EXPECT_EQ(Num(form.edIx), 0.4);
  EXPECT_EQ(Num(form.edIxy), -0.01);
  EXPECT_EQ(Num(form.edIxz), 0.02);
  EXPECT_EQ(Num(form.edIyz), -0.03);
  ExpectVector({form.edXl, form.edYl, form.edZl}, b.rc);
  ExpectVector({form.edX0, form.edY0, form.edZ0}, b.r0 + r);
  ExpectVector({form.edR0x, form.edR0y, form.edR0z}, b.r0);
  ExpectVector({form.edVcx, form.edVcy, form.edVcz, form.edVcm}, b.v0 + Cross(b.om0, r));
  ExpectVector({form.edV0x, form.edV0y, form.edV0z, form.edV0m}, b.v0);
  ExpectVector({form.edOmx, form.edOmy, form.edOmz, form.edOmm}, b.om0);
  ExpectVector({form.edAcx, form.edAcy, form.edAcz, form.edAcm},
               b.acc + Cross(b.om0, Cross(b.om0, r)) + Cross(b.acca, r));
  ExpectVector({form.edEx, form.edEy, form.edEz, form.edEm}, b.acca);
  // The observer starts at the origin.
  ExpectVector({form.edRo0x, form.edRo0y, form.edRo0z}, b.r0);
  ExpectVector({form.edRoAx, form.edRoAy, form.edRoAz, form.edRoAm}, b.acc);
  EXPECT_EQ(form.cbAngleType->ItemIndex(), 0);
  EXPECT_EQ(form.lbOrientation->Caption(), "Вектор поворота");

  // A point typed in body axes and Enter: its motion, the window stays.
  const TVector3 rho{0.4, -0.6, 0.8};
  form.ceRox->SetValue(rho[1]);
  form.ceRoy->SetValue(rho[2]);
  form.ceRoz->SetValue(rho[3]);
  uint16_t key = ui::VK_RETURN;
  form.ceRoxKeyDown(key);
  EXPECT_EQ(key, 0);
  const TVector3 p = At * rho;
  ExpectVector({form.edRo0x, form.edRo0y, form.edRo0z}, b.r0 + p);
  ExpectVector({form.edRoVx, form.edRoVy, form.edRoVz, form.edRoVm}, b.v0 + Cross(b.om0, p));
  ExpectVector({form.edRoAx, form.edRoAy, form.edRoAz, form.edRoAm},
               b.acc + Cross(b.om0, Cross(b.om0, p)) + Cross(b.acca, p));
  uint16_t other = 'A';
  form.ceRoxKeyDown(other);
  EXPECT_EQ(other, 'A');
  ui::testing::RenderToPng(form, "body_info_full");
  form.pcKinematics->SetActivePage(form.tsObserevr);
  form.pcMain->SetActivePage(form.tsKinematics);
  ui::testing::RenderToPng(form, "body_info_full_observer");
}

TEST(BodyInfoForm, EveryOrientationFormRebuildsTheRotation) {
  TInfoBody b = Moving();
  TBodyInfoForm form(nullptr);
  form.SetData(&b);
  const TMatrix3 At = b.Ai0.T();
  // The items' axes, as their captions name them.
  const int axes[13][3] = {{0, 0, 0}, {3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                           {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};
  for (int k = 0; k <= 12; ++k) {
    SCOPED_TRACE(form.cbAngleType->Items()[k]);
    double angle = -1;
    const TVector3 v = form.Orientation(k, angle);
    const TMatrix3 m = k == 0 ? AxisAngle(v, angle) : R(axes[k][0], v[1]) * R(axes[k][1], v[2]) * R(axes[k][2], v[3]);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m[i][j], At[i][j], 1e-9) << i << j;
    if (k > 0) EXPECT_EQ(angle, 0);
    // The edits show what the item gives, the angle only for the vector form.
    form.cbAngleType->SetItemIndex(k);
    form.cbAngleTypeChange();
    ExpectVector({form.edAngle1, form.edAngle2, form.edAngle3}, v);
    EXPECT_EQ(form.edAngle->Enabled(), k == 0);
    EXPECT_EQ(form.lbOrientation->Caption(), k == 0 ? "Вектор поворота" : "Углы ориентации");
  }
  // The identity as a vector and an angle: angle 0.
  TInfoBody still;
  form.SetData(&still);
  EXPECT_EQ(Num(form.edAngle), 0);
}

TEST(BodyInfoForm, ShortModeHidesTheAccelerations) {
  TInfoBody b = Moving();
  b.mass = 1.23456789;
  // A body whose centre of mass is its origin.
  b.rc = TVector3(0.0);
  TBodyInfoForm form(nullptr);
  form.SetMode(infmShort);
  form.SetData(&b);
  EXPECT_FALSE(form.tsAccelerations->TabVisible());
  EXPECT_FALSE(form.tsForces->TabVisible());
  EXPECT_FALSE(form.tsOthers->TabVisible());
  EXPECT_FALSE(form.gbAcceleration->Visible());
  for (const ui::TEdit* e : {form.edA0x, form.edAcx, form.edEx, form.edRoAx}) EXPECT_EQ(e->Caption(), "") << e->Name();
  EXPECT_EQ(form.edMass->Caption(), "1.2346");  // five significant digits
  for (auto [c, o] : {std::pair{form.edX0, form.edR0x}, {form.edY0, form.edR0y}, {form.edVcx, form.edV0x},
                      {form.edVcm, form.edV0m}})
    EXPECT_EQ(c->Caption(), o->Caption()) << c->Name();
  // Enter in short mode computes position and velocity only.
  form.ceRoy->SetValue(1);
  uint16_t key = ui::VK_RETURN;
  form.ceRoxKeyDown(key);
  EXPECT_EQ(form.edRoAx->Caption(), "");
  ExpectVector({form.edRo0x, form.edRo0y, form.edRo0z}, b.r0 + b.Ai0.T() * TVector3(0, 1, 0));
  // Read-only edits on the button face; the observer's edits are editable.
  EXPECT_EQ(form.edMass->Color(), ui::clBtnFace);
  EXPECT_FALSE(form.ceRox->ReadOnly());
  form.pcMain->SetActivePage(form.tsInertia);
  ui::testing::RenderToPng(form, "body_info_short");
}

// The pendulum's link, released 120 degrees from hanging: the record as the
// model's text gives it.
TEST(BodyInfoForm, TheRecordOfThePendulumsLink) {
  graphics::InstallModelGraphicObjects();
  sim::InstallModelRunPasses();
  const fs::path dir = fs::temp_directory_path() / ("zq-bodyinfo-" + std::to_string(::getpid())) / "Pendulum";
  fs::create_directories(dir);
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel" / "input.dat", dir / "input.dat",
                fs::copy_options::overwrite_existing);
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(dir.string(), error)) << error;
  auto* model = dynamic_cast<model::TZQMBSObject*>(sim::SimulationModelObject);
  ASSERT_NE(model, nullptr);
  model::TBody* link = model->GetBodyByName("Link");
  ASSERT_NE(link, nullptr);
  TInfoBody b;
  EXPECT_TRUE(FillInfoBody(link, false, b));
  EXPECT_FALSE(FillInfoBody(model, false, b));
  EXPECT_EQ(b.mass, 2);
  EXPECT_EQ(b.Inert[1][1], 0.2);
  EXPECT_EQ(b.Inert[2][2], 0.2);
  EXPECT_EQ(b.Inert[3][3], 0.01);
  EXPECT_EQ(b.Inert[1][2], 0);
  EXPECT_EQ(b.rc[3], -0.5);
  // At rest at the pivot; the centre 0.5 from the pivot, 120 degrees from
  // hanging: 0.25 above it.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(b.r0[i], 0, 1e-12);
    EXPECT_NEAR(b.v0[i], 0, 1e-12);
    EXPECT_NEAR(b.om0[i], 0, 1e-12);
  }
  const TVector3 centre = b.Ai0.T() * b.rc;
  EXPECT_NEAR(centre[3], 0.25, 1e-9);
  EXPECT_NEAR(std::fabs(centre[1]), 0.5 * std::sin(M_PI / 3), 1e-9);
  EXPECT_NEAR(centre[2], 0, 1e-12);
  sim::BatchRunHooks.FreeModel();
  fs::remove_all(dir.parent_path());
}

}  // namespace
