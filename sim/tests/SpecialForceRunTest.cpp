// Gear pairs, the rack and pinion, the bushing and the combined friction in
// whole runs: model directories written here, opened and integrated by the
// batch runner, their result frames compared with the closed-form motion.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "sim/tests/ContactRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

const char* const Head = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
)";

std::string Body(int n, const std::string& Name, double m, double Izz) {
  return "with body" + std::to_string(n) + "; name=\"" + Name + "\"; ppjoint=0; \n  m=" + std::to_string(m) +
         "; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=" + std::to_string(Izz) + "; rcx=; rcy=; rcz=; \n";
}

// A torque T about z on Body from the base.
std::string Torque(int n, const std::string& Name, const std::string& Body, double T) {
  return "with afrc" + std::to_string(n) + "; name=\"" + Name + "\"; bd1=\"Base0\"; bd2=\"" + Body +
         "\"; bdref=\"Base0\"; \n    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  afrctype=expression;\n"
         "  fx=; fy=; fz=; tx=; ty=; tz=" +
         std::to_string(T) + ";\n";
}

// A push F along x on Body from the base.
std::string Push(int n, const std::string& Body, double F) {
  return "with afrc" + std::to_string(n) + "; name=\"Push\"; bd1=\"Base0\"; bd2=\"" + Body +
         "\"; bdref=\"Base0\"; \n    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  afrctype=expression;\n"
         "  fx=" + std::to_string(F) + "; fy=; fz=; tx=; ty=; tz=;\n";
}

// The record of a special force built through the model's own classes, so
// the text is the one the editor saves.
std::string SpecialForceText(model::TSpecialFrc& f) {
  TStringList lines;
  f.Save(lines);
  std::string s;
  for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\n";
  // Outside a model the record has no number of its own.
  static int number = 0;
  const std::string loose = "with sfrc-1;";
  if (s.compare(0, loose.size(), loose) == 0) s.replace(0, loose.size(), "with sfrc" + std::to_string(++number) + ";");
  return s;
}

class SpecialForceRun : public fixtures::ContactRunFixture {
 protected:
  SpecialForceRun() : ContactRunFixture("zq-sfrc") {}
  void SetUp() override {
    ContactRunFixture::SetUp();
    for (const char* n : {"Block", "Wheel"}) {
      bodies.emplace_back(std::make_unique<model::TBody>());
      bodies.back()->SetName(n);
    }
  }
  std::vector<std::vector<double>> Run(const std::string& Name, const std::string& Text, int Coordinates,
                                       double End, double Step = 0.01, double Tolerance = 1e-8) {
    const fs::path d = Write(Name, Text);
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(d, "park", Tolerance, End, Step, summary), 0) << summary << Shown() << Text;
    auto frames = fixtures::Frames(d / (Name + ".xva"), Coordinates);
    EXPECT_FALSE(frames.empty()) << summary;
    if (!frames.empty()) EXPECT_GE(frames.back()[0], End - 1e-9) << summary;
    return frames;
  }
  model::TSpecialFrc* NewForce(const std::string& Name, model::TBody* b1, model::TBody* b2, int Kind) {
    forces.emplace_back(std::make_unique<model::TSpecialFrc>(&input));
    model::TSpecialFrc* f = forces.back().get();
    f->SetName(Name);
    f->SetBody1(b1);
    f->SetBody2(b2);
    f->SetElementType(Kind);
    return f;
  }

  model::TZQMBSObject input;
  std::vector<std::unique_ptr<model::TBody>> bodies;
  std::vector<std::unique_ptr<model::TSpecialFrc>> forces;
};

// Two spur gears about z at 0.3 apart with the ratio 0.5 (pitch radii 0.1
// and 0.2), the pinion driven by the torque T: the pair accelerates as one
// body of inertia J1 + J2 (r1/r2)^2 referred to the pinion, the wheel
// turning back at r1/r2 of the pinion's angle. The tooth deflection
// F/k = J2 e2/(r2 k) is 5e-6 m, 2.5e-5 rad on the wheel.
TEST_F(SpecialForceRun, ATorqueDrivenGearPairTurnsAtItsRatio) {
  const double J1 = 0.02, J2 = 0.1, r1 = 0.1, r2 = 0.2, T = 0.9;
  const std::string text = std::string(Head) + Body(1, "Pinion", 1, J1) + Body(2, "Wheel", 2, J2) + R"(with joint1; name="J1"; type=rotat; bd1="Base0"; bd2="Pinion"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=0; 
with joint2; name="J2"; type=rotat; bd1="Base0"; bd2="Wheel"; 
  with jnt1dof; 
    ro1x=0.3; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  e1z=1; e2z=1; 
  x0=0; 
with sfrc1; name="Pair"; type=gear; bd1="Pinion"; bd2="Wheel"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
    e1x=0; e1y=0; e1z= 1.; e2x=0; e2y=0; e2z= 1.; 
    gearratio=0.5; clearance=0; cstiff=1.0e6; cdiss=1.0e3; gearangle=20; frictionangle=3; 
)" + Torque(1, "Drive", "Pinion", T) +
                           "with end;\n";
  const auto frames = Run("Gears", text, 2, 1.0);
  const double e1 = T / (J1 + J2 * (r1 / r2) * (r1 / r2));
  ASSERT_GE(frames.size(), 50u);
  for (size_t i = 10; i < frames.size(); i += 10) {
    const auto& f = frames[i];
    const double t = f[0];
    SCOPED_TRACE(t);
    EXPECT_NEAR(f[1], e1 * t * t / 2, 1e-4 * e1 * t * t / 2 + 1e-4);
    EXPECT_NEAR(f[2], -f[1] * r1 / r2, 1e-4);
    EXPECT_NEAR(f[4], -f[3] * r1 / r2, 1e-3);
  }
}

// The pinion of radius 0.05 on a revolute joint about z drives a rack on a
// slide along x: x = r theta throughout, and the torque T moves the pair as
// one of inertia J + m r^2.
TEST_F(SpecialForceRun, TheRackFollowsThePinion) {
  const double J = 0.01, m = 2, r = 0.05, T = 0.2;
  model::TSpecialFrc* f = NewForce("Rack", bodies[1].get(), bodies[0].get(), model::sfrcRack);
  auto* rack = dynamic_cast<model::TRackPinionForce*>(f->SFrcData());
  ASSERT_NE(rack, nullptr);
  rack->Vectors[1] = numerics::TVector3(0, 0, 1);
  rack->Vectors[2] = numerics::TVector3(1, 0, 0);
  rack->PinionRadius = "0.05";
  rack->Clearance = "0";
  rack->cStiffness = "1e6";
  rack->cDamping = "1e3";
  f->SetPoints(1, numerics::TVector3(0, 0, 0));
  f->SetPoints(2, numerics::TVector3(0, 0, 0));
  const std::string text = std::string(Head) + Body(1, "Wheel", 1, J) + Body(2, "Block", m, 0.1) + R"(with joint1; name="Axle"; type=rotat; bd1="Base0"; bd2="Wheel"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=0; 
with joint2; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
    ro1x=; ro1y=-0.05; ro1z=; ro2x=; ro2y=; ro2z=; 
  e1x=1; e2x=1; 
  x0=0; 
)" + SpecialForceText(*f) + Torque(1, "Drive", "Wheel", T) +
                           "with end;\n";
  const auto frames = Run("Rack", text, 2, 1.0);
  const double eps = T / (J + m * r * r);
  ASSERT_GE(frames.size(), 50u);
  for (size_t i = 10; i < frames.size(); i += 10) {
    const auto& q = frames[i];
    const double t = q[0];
    SCOPED_TRACE(t);
    EXPECT_NEAR(q[1], eps * t * t / 2, 1e-4 * eps * t * t / 2 + 1e-4);
    // The rack moves with the pitch line: -x along the tooth line's sense
    // when the pinion turns positively about z above it.
    EXPECT_NEAR(std::fabs(q[2]), r * std::fabs(q[1]), 1e-5);
  }
}

// A block on a slide along x and a wheel on an axle about z, each tied to
// the base by a linear bushing (stiffnesses 1000..6000, no damping): the
// block oscillates at sqrt(k1/m), the wheel at sqrt(k6/Izz). A preload F0
// along x moves the block's rest point to F0/k1, so released at 0 it swings
// as x = F0/k1 (1 - cos w t).
TEST_F(SpecialForceRun, ABushingHoldsAMassAtItsFrequenciesAndAPreloadMovesItsRest) {
  const double m = 2, Izz = 0.05, F0 = 5, k1 = 1000, k6 = 6000, x0 = 0.01, a0 = 2;  // a0 in degrees
  auto bushing = [&](const std::string& Name, model::TBody* b, bool Preload) {
    model::TSpecialFrc* f = NewForce(Name, &Base0, b, model::sfrcBushing);
    auto* d = dynamic_cast<model::TBushingForce*>(f->SFrcData());
    EXPECT_NE(d, nullptr);
    d->SetBushingType(model::btLinear);
    for (int k = 0; k < 6; ++k) {
      d->BushingParameters[size_t(k)] = std::to_string(1000 * (k + 1));
      d->BushingParameters[size_t(k + 6)] = "0";
    }
    for (int i = 1; i <= 2; ++i) {
      d->sPosition[i]->SetMode(model::spDirect);
      d->sPosition[i]->SetPosition(numerics::TVector3(0.0));
      d->sPosition[i]->SetOrientation(numerics::TMatrix3(1.0));
    }
    for (int k = 1; k <= 3; ++k) d->Offset[k] = d->OffsetA[k] = d->F0[k] = d->M0[k] = "0";
    if (Preload) d->F0[1] = std::to_string(F0);
    return SpecialForceText(*f);
  };
  for (bool preload : {false, true}) {
    SCOPED_TRACE(preload);
    const std::string text = std::string(Head) + Body(1, "Block", m, 0.1) + Body(2, "Wheel", 1, Izz) +
                             R"(with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=)" + std::to_string(preload ? 0.0 : x0) +
                             R"(; 
with joint2; name="Axle"; type=rotat; bd1="Base0"; bd2="Wheel"; 
  with jnt1dof; 
  e1z=1; e2z=1; 
  x0=)" + std::to_string(preload ? 0.0 : a0) +
                             "; \n" + bushing("B1", bodies[0].get(), preload) + bushing("B2", bodies[1].get(), false) +
                             "with end;\n";
    const auto frames = Run(preload ? "Preload" : "Bushing", text, 2, 0.5, 0.001, 1e-10);
    ASSERT_GE(frames.size(), 400u);
    const double w1 = std::sqrt(k1 / m), w6 = std::sqrt(k6 / Izz);
    // The period from the crossings of the middle line, interpolated
    // linearly between frames.
    auto period = [&](int Coordinate, double Middle) {
      std::vector<double> crossings;
      for (size_t i = 1; i < frames.size(); ++i) {
        const double a = frames[i - 1][size_t(Coordinate)] - Middle, b = frames[i][size_t(Coordinate)] - Middle;
        if ((a < 0) != (b < 0))
          crossings.push_back(frames[i - 1][0] + (frames[i][0] - frames[i - 1][0]) * a / (a - b));
      }
      return crossings.size() < 3 ? 0.0 : 2 * (crossings.back() - crossings.front()) / double(crossings.size() - 1);
    };
    double lo = 1e9, hi = -1e9;
    for (const auto& q : frames) lo = std::min(lo, q[1]), hi = std::max(hi, q[1]);
    if (preload) {
      EXPECT_NEAR(period(1, F0 / k1), 2 * M_PI / w1, 2e-3 * 2 * M_PI / w1);
      EXPECT_NEAR(lo, 0, 1e-3 * F0 / k1);
      EXPECT_NEAR(hi, 2 * F0 / k1, 1e-2 * F0 / k1);
      for (const auto& q : frames) EXPECT_NEAR(q[2], 0, 1e-12);
    } else {
      EXPECT_NEAR(period(1, 0), 2 * M_PI / w1, 2e-3 * 2 * M_PI / w1);
      EXPECT_NEAR(period(2, 0), 2 * M_PI / w6, 2e-3 * 2 * M_PI / w6);
      EXPECT_NEAR(hi, x0, 1e-3 * x0);
      EXPECT_NEAR(lo, -x0, 1e-2 * x0);
    }
  }
}

// A block of mass m on a slide along x held by a linear bushing with
// stiffness k and damping c along x, released 0.01 off its rest: the run
// counts the bushing's work (no part of it is a stored potential) as it
// goes, so the balance the summary reports keeps still, and that work is
// what the damped oscillator's energy k x^2/2 + m v^2/2 has lost, in the
// closed form of its motion as in the last frame.
TEST_F(SpecialForceRun, ADampedBushingsWorkIsTheEnergyItTook) {
  const double m = 2, k = 1000, c = 4, x0 = 0.01, T = 0.5;
  model::TSpecialFrc* f = NewForce("B1", &Base0, bodies[0].get(), model::sfrcBushing);
  auto* d = dynamic_cast<model::TBushingForce*>(f->SFrcData());
  ASSERT_NE(d, nullptr);
  d->SetBushingType(model::btLinear);
  for (int i = 0; i < 6; ++i) {
    d->BushingParameters[size_t(i)] = std::to_string(k * (i + 1));
    d->BushingParameters[size_t(i + 6)] = i == 0 ? std::to_string(c) : "0";
  }
  for (int i = 1; i <= 2; ++i) {
    d->sPosition[i]->SetMode(model::spDirect);
    d->sPosition[i]->SetPosition(numerics::TVector3(0.0));
    d->sPosition[i]->SetOrientation(numerics::TMatrix3(1.0));
  }
  for (int i = 1; i <= 3; ++i) d->Offset[i] = d->OffsetA[i] = d->F0[i] = d->M0[i] = "0";
  const std::string text = std::string(Head) + Body(1, "Block", m, 0.1) +
                           R"(with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=)" + std::to_string(x0) + "; \n" + SpecialForceText(*f) + "with end;\n";
  // The closed form: x = x0 e^(-g t) (cos wt + g/w sin wt), and the energy
  // lost by the time t.
  const double g = c / (2 * m), w = std::sqrt(k / m - g * g), E0 = 0.5 * k * x0 * x0;
  auto lostBy = [&](double t) {
    const double x = x0 * std::exp(-g * t) * (std::cos(w * t) + g / w * std::sin(w * t));
    const double v = -x0 * std::exp(-g * t) * (g * g / w + w) * std::sin(w * t);
    return E0 - (0.5 * k * x * x + 0.5 * m * v * v);
  };
  for (const char* method : {"park", "bdf"})
    for (double tol : {1e-6, 1e-9}) {
      SCOPED_TRACE(std::string(method) + " tol " + std::to_string(tol));
      const fs::path dir = Write(std::string("Damped") + method + (tol < 1e-6 ? "9" : "6"), text);
      std::string summary;
      ASSERT_EQ(fixtures::RunDirectory(dir, method, tol, T, 0.001, summary), 0) << summary << Shown();
      const auto F = fixtures::Frames(dir / (dir.filename().string() + ".xva"), 1);
      ASSERT_FALSE(F.empty());
      ASSERT_NEAR(F.back()[0], T, 1e-3);
      const double lost = lostBy(F.back()[0]);
      const double left = 0.5 * k * F.back()[1] * F.back()[1] + 0.5 * m * F.back()[2] * F.back()[2];
      auto number = [&summary](const std::string& Label) {
        const size_t at = summary.find(Label);
        return at == std::string::npos ? std::nan("") : std::stod(summary.substr(at + Label.size()));
      };
      const double work = number("work of the force elements without a stored potential: ");
      const double drift = number("energy drift: ");
      ASSERT_TRUE(std::isfinite(work)) << summary;
      // Park's fixed steps at 1e-6 keep the energy to some 2e-3 of it.
      const double bound = (tol < 1e-6 ? 1e-3 : 4e-3) * lost;
      EXPECT_NEAR(-work, lost, bound) << summary;
      EXPECT_NEAR(work, left - E0, bound) << summary;
      EXPECT_NEAR(drift, 0, bound) << summary;
      EXPECT_EQ(summary.find("not counted"), std::string::npos) << summary;
    }
}

// A block of mass 4 on a slide along x, held 0.01 into a flat combined
// friction contact with the base whose normal law has stiffness 1e4 (N =
// 100), f = 0.25: pushed by P = 40 it accelerates at (P - f N)/m; pushed
// by P = 20, below f N, it stays: after the stick spring's first swing
// (whose overshoot may let the anchor slip once) it does not move again
// and lies within the spring's stretch at the sliding limit, 2 f N / c.
TEST_F(SpecialForceRun, CombinedFrictionResistsAPushWithfN) {
  const double m = 4, N = 100, k = 1e4, fk = 0.25, c = 1e6;
  for (double P : {40.0, 20.0}) {
    SCOPED_TRACE(P);
    forces.clear();
    model::TSpecialFrc* f = NewForce("Friction", &Base0, bodies[0].get(), model::sfrcComboFriction);
    auto* d = dynamic_cast<model::TComboFriction*>(f->SFrcData());
    ASSERT_NE(d, nullptr);
    d->Flat = true;
    d->FictitiousBody = false;
    d->Unilateral = true;
    d->Normal[1] = numerics::TVector3(0, 0, 1);
    d->Normal[2] = numerics::TVector3(1, 0, 0);
    d->f = "0.25";
    d->F0 = "0.25";
    d->cStiffness = "1e6";
    d->cDamping = "1e3";
    d->ScalarForce->SetForceType(model::sftLinear);
    auto* law = dynamic_cast<model::TBFrcLinear*>(d->ScalarForce->Force());
    ASSERT_NE(law, nullptr);
    law->cStiff = std::to_string(k);
    law->cDiss = "0";
    law->x0 = "0";
    const std::string text = std::string(Head) + Body(1, "Block", m, 0.1) +
                             R"(with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
    ro1x=; ro1y=; ro1z=-0.01; ro2x=; ro2y=; ro2z=; 
  e1x=1; e2x=1; 
  x0=0; 
)" + SpecialForceText(*f) + Push(1, "Block", P) +
                             "with end;\n";
    const auto frames = Run(P > fk * N ? "Sliding" : "Sticking", text, 1, 1.0, 0.01, 1e-9);
    ASSERT_GE(frames.size(), 50u);
    const double a = (P - fk * N) / m;
    for (size_t i = 20; i < frames.size(); i += 10) {
      const auto& q = frames[i];
      SCOPED_TRACE(q[0]);
      if (P > fk * N) {
        EXPECT_NEAR(q[3], a, 1e-3 * a);
      } else {
        EXPECT_NEAR(q[1], frames[20][1], 1e-9);
        EXPECT_GT(q[1], 0);
        EXPECT_LT(q[1], 2 * fk * N / c);
      }
    }
  }
}

}  // namespace
