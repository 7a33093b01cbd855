// A C library of the pendulum sample that calls the program back through
// the callback table during a run (extlib/tests/callbacklibs): its torsion
// spring, added through AddForceToBodyAtPoint and read by its equations from
// the connection record's moment table, gives the period of the closed form;
// what it reads through the table's kinematic slots agrees with the result
// file; refused numbers are reported once each and end the run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "expr/Parser.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "extlib/CallbackTable.h"
#include "extlib/GetVarsProc.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimulationServices.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
namespace fs = std::filesystem;

namespace {

constexpr double M = 2, D = 0.5, IO = 0.7, G = 9.81, K = 30;

std::string SampleText() {
  std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "PendulumModel" / "input.dat");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Replace(std::string& Text, const std::string& From, const std::string& To) {
  const size_t at = Text.find(From);
  ASSERT_NE(at, std::string::npos) << From;
  Text.replace(at, From.size(), To);
}

// The sample on its library, the library computing the weight itself, with
// the spring's identifier.
std::string LibraryText() {
  std::string t = SampleText();
  Replace(t, "symbolic = false;", "symbolic = true;");
  Replace(t, "autogravity=true;", "autogravity=false;");
  Replace(t, "with egravity;", "with const;\n  cnst=(kspring# 0);\nwith egravity;");
  return t;
}

// The period of I q'' = -m g d sin q - k q from rest at Q0: four times the
// quarter swing, integral of dq / sqrt(2 (V(Q0) - V(q)) / I), with q = Q0
// sin(phi) taking the end point's singularity away.
double ClosedFormPeriod(double Q0) {
  const auto V = [](double q) { return M * G * D * (1 - std::cos(q)) + K * q * q / 2; };
  const int n = 20000;
  const double h = std::numbers::pi / 2 / n;
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double phi = i * h, q = Q0 * std::sin(phi);
    const double dV = V(Q0) - V(q);
    double f = 0;
    if (i < n)
      f = Q0 * std::cos(phi) / std::sqrt(2 * dV / IO);
    else  // the limit at phi = pi/2: Q0 cos / sqrt(V'(Q0) Q0 cos^2 ...) -> sqrt(I / (Q0 V'(Q0))) Q0
      f = std::sqrt(IO * Q0 / (M * G * D * std::sin(Q0) + K * Q0));
    sum += (i == 0 || i == n ? 1 : i % 2 ? 4 : 2) * f;
  }
  return 4 * sum * h / 3;
}

std::vector<std::vector<double>> ReadRecords(const fs::path& File) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(File);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::vector<double> row;
    double v;
    while (s >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// The period of the frames (time, q, q') from the far-side turning points
// (rate from - to +); 0 with fewer than Turns of them.
double Period(const std::vector<std::vector<double>>& Frames, size_t Turns) {
  std::vector<double> turns;
  for (size_t k = 1; k < Frames.size(); ++k) {
    const double v0 = Frames[k - 1][2], v1 = Frames[k][2];
    if (v0 < 0 && v1 >= 0) turns.push_back(Frames[k - 1][0] + (Frames[k][0] - Frames[k - 1][0]) * (-v0) / (v1 - v0));
  }
  if (turns.size() < Turns || turns.size() < 2) return 0;
  return (turns.back() - turns.front()) / double(turns.size() - 1);
}

int Occurrences(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

class CallbackRun : public sim::fixtures::LibraryModelRunFixture {
 protected:
  CallbackRun() : LibraryModelRunFixture("zq-callbacks", "PendulumModel", fs::path()) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    SavedTable = extlib::GetVarsProc;
    SavedHook = expr::UnknownSymbolHook;
    extlib::InitCallbackTable();
  }
  void TearDown() override {
    extlib::FreeCallbackTable();
    extlib::GetVarsProc = SavedTable;
    expr::UnknownSymbolHook = SavedHook;
    sim::CallbackTableAddress = nullptr;
    LibraryModelRunFixture::TearDown();
  }
  fs::path Dir(const std::string& Variant) {
    Library = fs::path(ZQ_EQLIB_DIR) / Variant / "ZqTask64.so";
    EXPECT_TRUE(fs::exists(Library)) << Library;
    return ModelDir(Variant, LibraryText(), true);
  }
  extlib::TGetVarsProc SavedTable{};
  expr::TUnknownSymbolHook SavedHook = nullptr;
};

TEST_F(CallbackRun, TheSpringOfTheLibraryGivesTheClosedFormPeriodAndItsReadingsAgreeWithTheResultFile) {
  const fs::path dir = Dir("spring");
  std::string log;
  ASSERT_EQ(sim::fixtures::RunDirectory(dir, "bdf", 1e-10, 6, 0.005, log), 0) << log;
  // The library's message at the run's start reaches the log.
  EXPECT_EQ(Occurrences(log, "the torsion spring library takes part"), 1) << log;

  const auto frames = sim::fixtures::Frames(dir / "PendulumModel.xva", 1);
  const auto records = ReadRecords(dir / "callbacks.txt");
  ASSERT_GT(frames.size(), 100u);
  ASSERT_EQ(records.size(), frames.size());

  const double period = Period(frames, 4);
  ASSERT_GT(period, 0);
  const double q0 = frames[0][1];
  EXPECT_NEAR(q0, 2 * std::numbers::pi / 3, 1e-12);
  EXPECT_NEAR(period, ClosedFormPeriod(q0), 2e-4 * period);

  for (size_t k = 0; k < records.size(); ++k) {
    const std::vector<double>& r = records[k];
    const std::vector<double>& f = frames[k];
    ASSERT_EQ(r.size(), 53u) << k;
    SCOPED_TRACE("frame " + std::to_string(k) + " at " + std::to_string(f[0]));
    const double q = f[1], qd = f[2], qdd = f[3], c = std::cos(q), s = std::sin(q);
    const double tol = 1e-9;
    // Written at the output point of the frame's time.
    EXPECT_NEAR(r[0], f[0], 1e-12);
    // Slot 1: the coordinate, its rate and acceleration of the frame.
    EXPECT_NEAR(r[1], q, tol);
    EXPECT_NEAR(r[2], qd, tol);
    EXPECT_NEAR(r[3], qdd, 1e-7 * (1 + std::fabs(qdd)));
    // The identifier the library set and reads back from the record.
    EXPECT_EQ(r[4], K);
    // Slot 2: the centre of mass (0, 0, -d) of the link turned by Ry(q).
    const double px = -D * s, pz = -D * c;
    EXPECT_NEAR(r[5], px, tol);
    EXPECT_NEAR(r[6], 0, tol);
    EXPECT_NEAR(r[7], pz, tol);
    // Slot 3: its velocity (0, q', 0) x p.
    EXPECT_NEAR(r[8], qd * pz, tol);
    EXPECT_NEAR(r[9], 0, tol);
    EXPECT_NEAR(r[10], -qd * px, tol);
    // Slot 4: A = Ry(q) transposed; slot 5: (A23, -A13, A12).
    const double A[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[11 + i], A[i], tol) << i;
    EXPECT_NEAR(r[20], 0, tol);
    EXPECT_NEAR(r[21], s, tol);
    EXPECT_NEAR(r[22], 0, tol);
    // Slot 6: the angular velocity.
    EXPECT_NEAR(r[23], 0, tol);
    EXPECT_NEAR(r[24], qd, tol);
    EXPECT_NEAR(r[25], 0, tol);
    // Slot 8: from the base's point (1, 0, 0) to the centre of mass.
    const double dx = px - 1, dz = pz, L = std::hypot(dx, dz);
    EXPECT_NEAR(r[26], dx, tol);
    EXPECT_NEAR(r[27], 0, tol);
    EXPECT_NEAR(r[28], dz, tol);
    // Slot 9: the rate of that distance, and the rate along the unit vector.
    const double vx = qd * pz, vz = -qd * px;
    const double rate = (dx * vx + dz * vz) / L;
    EXPECT_NEAR(r[32], rate, tol);
    EXPECT_NEAR(r[29], rate * dx / L, tol);
    EXPECT_NEAR(r[31], rate * dz / L, tol);
    // Slot 10: the second rate: (d.a + |v|^2 - rate^2) / L.
    const double ax = qdd * pz - qd * qd * px, az = -qdd * px - qd * qd * pz;
    const double rate2 = (dx * ax + dz * az + vx * vx + vz * vz - rate * rate) / L;
    EXPECT_NEAR(r[36], rate2, 1e-7 * (1 + std::fabs(rate2)));
    EXPECT_NEAR(r[33], rate2 * dx / L, 1e-7 * (1 + std::fabs(rate2)));
    // Slots 11 and 12: the point's velocity and acceleration (base frame).
    EXPECT_NEAR(r[37], vx, tol);
    EXPECT_NEAR(r[39], vz, tol);
    EXPECT_NEAR(r[40], ax, 1e-7 * (1 + std::fabs(ax)));
    EXPECT_NEAR(r[42], az, 1e-7 * (1 + std::fabs(az)));
    // Slot 13: the rotation, |q| about y.
    EXPECT_NEAR(r[46], std::fabs(q), tol);
    EXPECT_NEAR(std::fabs(r[44]), std::fabs(q), tol);
    EXPECT_NEAR(r[43], 0, tol);
    EXPECT_NEAR(r[45], 0, tol);
    // Slots 14 and 15: angular velocity and acceleration.
    EXPECT_NEAR(r[47], 0, tol);
    EXPECT_NEAR(r[48], qd, tol);
    EXPECT_NEAR(r[49], 0, tol);
    EXPECT_NEAR(r[51], qdd, 1e-7 * (1 + std::fabs(qdd)));
  }
}

// Under the tree Park step with the parallel-forces switch the element-wise
// model computes the forces of the model's elements, and the library's own
// force routine still adds its spring: the run is the run without the
// switch, at the closed-form period.
TEST_F(CallbackRun, TheLibrarySpringTakesPartWithTheParallelForcesSwitch) {
  const bool saved = sim::ParallelForces;
  std::vector<std::vector<double>> runs[2];
  for (int on = 0; on < 2; ++on) {
    SCOPED_TRACE(on ? "switch on" : "switch off");
    const fs::path dir = Dir("spring");
    sim::ParallelForces = on == 1;
    std::string log;
    EXPECT_EQ(sim::fixtures::RunDirectory(dir, "park", 1e-10, 3, 0.005, log), 0) << log;
    sim::ParallelForces = saved;
    runs[on] = sim::fixtures::Frames(dir / "PendulumModel.xva", 1);
    ASSERT_GT(runs[on].size(), 500u);
  }
  ASSERT_EQ(runs[1].size(), runs[0].size());
  for (size_t k = 0; k < runs[0].size(); ++k) {
    ASSERT_EQ(runs[1][k][0], runs[0][k][0]);
    EXPECT_NEAR(runs[1][k][1], runs[0][k][1], 1e-9 * 2 * std::numbers::pi / 3) << "at " << runs[0][k][0];
  }
  const double period = Period(runs[1], 3);
  ASSERT_GT(period, 0);
  EXPECT_NEAR(period, ClosedFormPeriod(runs[1][0][1]), 2e-4 * period);
}

TEST_F(CallbackRun, RefusedNumbersAreReportedOnceEachAndEndTheRun) {
  const fs::path dir = Dir("badindices");
  std::string log;
  EXPECT_NE(sim::fixtures::RunDirectory(dir, "bdf", 1e-8, 1, 0.01, log), 0) << log;
  EXPECT_EQ(Occurrences(log, "run error: 1000"), 1) << log;
  EXPECT_EQ(Occurrences(log, "Simulation error 1001: GetPoint"), 1) << log;
  EXPECT_EQ(Occurrences(log, "Invalid body or subsystem number: GetCoord"), 1) << log;
  EXPECT_EQ(Occurrences(log, "Invalid number in the computation of GetCoord"), 1) << log;
  EXPECT_EQ(Occurrences(log, "Simulation error 1004: GetJointCoordIndex"), 1) << log;
}

// A block on a slide pulled back by the applied force "-k*x1_1", which
// reads the slide's coordinate by name: it oscillates at sqrt(k/m).
const char* const OscillatorText = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with const;
  cnst=(k# 50);
with body1; name="Block"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
    opoints={
      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'
    };
with joint1; name="Slide"; type=transl; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2y=1; 
  x0=0.1; 
with afrc1; name="Spring"; bd1="Base0"; bd2="Block"; bdref="Base0"; 
    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; 
  afrctype=expression;
  fx=-k*x1_1; fy=; fz=; tx=; ty=; tz=; 
with end;
)";

TEST_F(CallbackRun, AnAppliedForceOfTheCoordinateByNameOscillatesAtItsFrequency) {
  ModelName = "Oscillator";
  const fs::path dir = ModelDir("oscillator", OscillatorText, false);
  std::string log;
  ASSERT_EQ(sim::fixtures::RunDirectory(dir, "bdf", 1e-10, 3, 0.005, log), 0) << log;
  EXPECT_EQ(Occurrences(log, "Unknown name"), 0) << log;
  const auto frames = sim::fixtures::Frames(dir / "Oscillator.xva", 1);
  ASSERT_GT(frames.size(), 500u);
  // The period from the downward zero crossings; the swing keeps its
  // amplitude (the formula reads the accepted state, a step behind the
  // iterate, which costs a little phase, not the frequency).
  const double omega = std::sqrt(50.0 / 2);
  std::vector<double> crossings;
  for (size_t k = 1; k < frames.size(); ++k) {
    const double x0 = frames[k - 1][1], x1 = frames[k][1];
    if (x0 > 0 && x1 <= 0) crossings.push_back(frames[k - 1][0] + (frames[k][0] - frames[k - 1][0]) * x0 / (x0 - x1));
  }
  ASSERT_GE(crossings.size(), 3u);
  const double period = (crossings.back() - crossings.front()) / double(crossings.size() - 1);
  EXPECT_NEAR(period, 2 * std::numbers::pi / omega, 1e-4 * period);
  for (const auto& f : frames) EXPECT_NEAR(std::hypot(f[1], f[2] / omega), 0.1, 1e-4) << f[0];
}

// The connection record of an opened model read back at its offsets: the
// table, the user-variable block and the per-subsystem body tables.
TEST_F(CallbackRun, TheConnectionRecordCarriesTheTableAndTheBodyTables) {
  ASSERT_TRUE(Open(Dir("spring"))) << Shown();
  const auto* rec = reinterpret_cast<const unsigned char*>(&sim::DllConnection);
  const auto pointer = [rec](size_t Offset) {
    const void* p;
    std::memcpy(&p, rec + Offset, sizeof p);
    return p;
  };
  EXPECT_EQ(pointer(64), static_cast<const void*>(&extlib::GetVarsProc));
  EXPECT_EQ(pointer(24), static_cast<const void*>(&sim::MainObject->UserVariables));
  EXPECT_EQ(pointer(32), nullptr);
  EXPECT_EQ(pointer(40), nullptr);
  EXPECT_EQ(rec[72], 0);
  // Entry 0 of each array is subsystem 1: element 1 of a body table is body 1.
  const auto first = [&](size_t Offset) { return static_cast<double* const*>(pointer(Offset))[0]; };
  EXPECT_EQ(first(80), &sim::bForce[1][1]._[1]);
  EXPECT_EQ(first(88), &sim::bMoment[1][1]._[1]);
  EXPECT_EQ(first(112), &sim::MainObject->GlobalMass[1][1]);
  EXPECT_EQ(first(120), &sim::MainObject->GlobalRCenter[1][1]._[1]);
  EXPECT_EQ(first(128), &sim::MainObject->GlobalInertia[1][1]._[1][1]);
  // The pendulum has no fictitious joint: no quaternion blocks.
  EXPECT_EQ(first(96), nullptr);
  EXPECT_EQ(first(104), nullptr);
  // The library's own masses are the model's: 2 for the link.
  EXPECT_EQ(first(112)[0], 2);
  sim::MainObject->FreeObject();
}

// Look-ups over an opened model of sub-models: those of one parent folder,
// in ascending order, in a block the library gives back; elements by name.
TEST_F(CallbackRun, SubModelsOfAParentAndElementsByName) {
  auto* m = new model::TZQMBSObject();
  m->SetName("main");
  m->AddBody("b1")->CreateBodyJoint();
  m->IdentifierList->AddIdentifier("kk", 2, true, model::posLast, "");
  const char* const parents[][2] = {{"w1", "Wheel"}, {"w2", "Wheel"}, {"ax", "Axle"}, {"w3", "WHEEL"}};
  for (const auto& p : parents) {
    auto* sub = new model::TMBSSubsystem();
    sub->SetName(p[0]);
    sub->ParentName = p[1];
    sub->AddBody("s1")->CreateBodyJoint();
    m->AddSubsystem(p[0], sub, model::ssMBSExternal)->OwnsSubSystem = true;
  }
  ASSERT_TRUE(sim::MainObject->OpenObject(m, "", false)) << Shown();
  ASSERT_EQ(sim::SimSubsystemCount(), 5);
  numerics::VectIPtr found;
  const size_t blocks = extlib::HandedOutBlockCount();
  ASSERT_EQ(extlib::GetVarsProc.GetSubsystemByParentName(u" wheel ", &found), 3);
  ASSERT_TRUE(found);
  EXPECT_EQ((std::vector<int>{found[1], found[2], found[3]}), (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(extlib::HandedOutBlockCount(), blocks + 1);
  extlib::GetVarsProc.ZQExtFreeMem(found.data());
  EXPECT_EQ(extlib::HandedOutBlockCount(), blocks);
  EXPECT_EQ(extlib::GetVarsProc.GetSubsystemByParentName(u"tyre", &found), 0);
  EXPECT_FALSE(found);

  int32_t index = 0, isubs = 0;
  EXPECT_EQ(extlib::GetVarsProc.GetElementIndexByName(numerics::etIdentifier, "kk", &index, &isubs), 0);
  EXPECT_EQ(isubs, 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(extlib::GetVarsProc.GetElementIndexByName(numerics::etSubsystem, "w2", &index, &isubs), 0);
  EXPECT_EQ(index, isubs);
  EXPECT_EQ(extlib::GetVarsProc.GetElementIndexByName(numerics::etInterface, "any", &index, &isubs), -1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(isubs, -1);
  // The dotted name of a sub-model below the top model.
  char16_t name[64];
  extlib::GetVarsProc.GetSubsNameInObject(3, name);
  EXPECT_EQ(std::u16string(name), u"w2");
  sim::MainObject->FreeObject();
}

// The force of an element by its kind and index: the applied force of the
// oscillator at its initial state, -k x = -5 along x.
TEST_F(CallbackRun, TheForceOfAnElementByKindAndIndex) {
  ModelName = "Oscillator";
  ASSERT_TRUE(Open(ModelDir("force", OscillatorText, false))) << Shown();
  TObject* element = sim::InputObject->GetElement(0, numerics::etAFrc, false);
  ASSERT_NE(element, nullptr);
  auto* force = dynamic_cast<sim::TSimAppliedForce*>(dynamic_cast<model::TBasicElement*>(element)->SimulationElement);
  ASSERT_NE(force, nullptr);
  force->Compute();
  numerics::Coordin f, m;
  extlib::GetVarsProc.GetForce(numerics::etAFrc, 1, 1, &f, &m);
  EXPECT_DOUBLE_EQ(f[1], -5);
  EXPECT_EQ(f[2], 0);
  EXPECT_EQ(m[3], 0);
  // Another index or kind: zeros.
  extlib::GetVarsProc.GetForce(numerics::etAFrc, 2, 1, &f, &m);
  EXPECT_EQ(f[1], 0);
  extlib::GetVarsProc.GetForce(numerics::etLFrc, 1, 1, &f, &m);
  EXPECT_EQ(f[1], 0);
  sim::MainObject->FreeObject();
}

}  // namespace

