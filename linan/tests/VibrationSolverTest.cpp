// Forced vibrations: the excitation force's values and record, and the
// frequency response of the linearised model against closed forms (one
// mass on springs and dampers, a prescribed motion of the chain's first
// mass) and against LAPACK's complex solve zgesv.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "linan/ExcitationApplForce.h"
#include "linan/ExcitationForce.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/VibrationSolver.h"
#include "linan/tests/LinearModelSupport.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/DyxInp.h"
#include "numerics/LinMatr.h"
#include "platform/rtl/Format.h"
#include "results/VariableInfo.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/RunSettings.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/integrators/TreeSteps.h"

extern "C" void zgesv_(const int* n, const int* nrhs, std::complex<double>* a, const int* lda, int* ipiv,
                       std::complex<double>* b, const int* ldb, int* info);

namespace zq::linan::testing {
namespace {

using numerics::TMatrixProfiled;
using numerics::TVector3;
using TProfiled = std::unique_ptr<TMatrixProfiled>;

// ------------------------------------------------------------- the excitation force

TEST(ExcitationForce, ValuesOfTheElement) {
  TExcitationForce e(nullptr);
  EXPECT_EQ(e.Amplitude, 10);
  EXPECT_EQ(e.FrequencyFactor, 1);
  EXPECT_EQ(e.Phase, 0);
  EXPECT_EQ(e.ForceComponent(), fcFX);
  EXPECT_EQ(e.FunctionType(), exftHarmonic);
  EXPECT_EQ(e.ExcPhaseType, eptConstant);
  EXPECT_TRUE(e.Enabled());

  // The component derived from the direction.
  struct TAxisCase {
    TVector3 e;
    TForceComponent Force, Torque;
  };
  for (const TAxisCase& c : {TAxisCase{{0, 0.5, 0}, fcFY, fcTY}, TAxisCase{{1e-11, 0, 2}, fcFZ, fcTZ},
                             TAxisCase{{1, 1, 0}, fcF, fcT}, TAxisCase{{0, 0, 0}, fcFX, fcTX}}) {
    e.SetForceComponent(fcFX);
    e.EVector = c.e;
    EXPECT_EQ(e.ForceComponent(), c.Force);
    e.SetForceComponent(fcT);
    e.EVector = c.e;
    EXPECT_EQ(e.ForceComponent(), c.Torque);
  }
  // An unbalance on a torque about z: the force along z, order 1.
  e.SetForceComponent(fcTZ);
  e.FrequencyFactor = 3;
  e.SetExcitationType(exctInertia);
  EXPECT_EQ(e.ForceComponent(), fcFZ);
  EXPECT_EQ(e.FrequencyFactor, 1);

  // The phase folded into [-pi, pi], halves to even.
  TExcitationForce p(nullptr);
  struct TPhaseCase {
    double Frequency, t, Expected;
  };
  for (const TPhaseCase& c :
       {TPhaseCase{1, 1.5 * M_PI, -M_PI / 2}, TPhaseCase{1, M_PI, M_PI}, TPhaseCase{2, 0.25, 0.5}}) {
    p.Frequency = c.Frequency;
    EXPECT_NEAR(p.PhaseValueAt(c.t), c.Expected, 1e-12) << c.t;
  }

  // A prescribed motion: mm along an axis, degrees otherwise.
  TExcitationForce k(nullptr);
  k.SetExcitationType(exctKinematic);
  k.Amplitude = 5;
  k.SetForceComponent(fcFZ);
  EXPECT_NEAR(k.KinemFactor(), 0.005, 1e-15);
  k.SetForceComponent(fcF);
  k.EVector = TVector3(1, 1, 0);
  EXPECT_NEAR(k.KinemFactor(), 0.0872664626, 1e-10);
}

TEST(ExcitationForce, TheTable) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zq-exc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string full = (dir / "long.txt").string(), shorter = (dir / "short.txt").string();
  std::ofstream(full) << "0 0\nheader line\n2\t4\n4 0\n6 8\n";
  std::ofstream(shorter) << "0 0\n2 4\n";
  TExcitationForce e(nullptr);
  e.SetFilename(full);
  EXPECT_EQ(e.File_XValues.size(), 4u);
  struct TCase {
    double t, Expected;
  };
  for (const TCase& c : {TCase{1, 2}, TCase{0, 0}, TCase{5, 4}, TCase{3, 2}, TCase{6.5, 0}, TCase{1, 2}})
    EXPECT_NEAR(e.CurrentFileValueAt(c.t), c.Expected, 1e-6) << c.t;
  // A shorter table read after the cursor went far: no read past its end.
  e.CurrentFileValueAt(5.5);
  e.SetFilename(shorter);
  EXPECT_NEAR(e.CurrentFileValueAt(1), 2, 1e-6);
  EXPECT_EQ(e.CurrentFileValueAt(2.5), 0);
  // A missing file: no points, no load.
  e.SetFilename((dir / "none.txt").string());
  EXPECT_EQ(e.File_XValues.size(), 0u);
  EXPECT_EQ(e.CurrentFileValueAt(1), 0);
  std::filesystem::remove_all(dir);
}

// Records read back as they were written; a name with ';' quoted, an
// unknown component a bad value that keeps the component, a file function
// keeps its file.
TEST(ExcitationForce, RecordsRoundTrip) {
  auto body = [](const std::string& Record) {
    // The statements after the record's own "with" line.
    return Record.substr(Record.find('\n') + 1);
  };
  TExcitationForce a(nullptr);
  a.SetName("Shaker; left, front");
  a.Point = TVector3(0.1, -2.5, 1e-7);
  a.SetForceComponent(fcTY);
  a.Amplitude = 12.345678901234;
  a.FrequencyFactor = 2;
  a.Phase = -33.3;
  a.SetExcitationType(exctKinematic);
  a.SetFunctionType(exftFile);
  a.File_ScaleFactor = 0.5;
  a.SetEnabled(false);
  const std::string first = a.SaveAsString();
  EXPECT_NE(first.find("name=\"Shaker; left, front\";"), std::string::npos) << first;
  EXPECT_NE(first.find("excfunction=file;"), std::string::npos) << first;
  TExcitationForce b(nullptr);
  ASSERT_TRUE(b.ReadFromString(body(first)));
  EXPECT_EQ(b.GetName(), "Shaker; left, front");
  EXPECT_EQ(b.FunctionType(), exftFile);
  EXPECT_FALSE(b.Enabled());
  EXPECT_EQ(b.SaveAsString(), first);

  // Every kind, harmonic and from a file, each component.
  for (TExcitationType type : {exctForce, exctKinematic, exctInertia})
    for (TExcitationFunctionType function : {exftHarmonic, exftFile})
      for (TForceComponent component : {fcFY, fcF, fcTX, fcT}) {
        TExcitationForce x(nullptr);
        x.SetName("E");
        x.SetForceComponent(component);
        if (component == fcF || component == fcT) x.EVector = TVector3(0.6, -0.8, 1e-3);
        x.SetExcitationType(type);
        x.SetFunctionType(function);
        x.Phase = 1.0 / 3;
        x.Amplitude = 7e-12;
        const std::string text = x.SaveAsString();
        TExcitationForce y(nullptr);
        ASSERT_TRUE(y.ReadFromString(body(text)));
        EXPECT_EQ(y.SaveAsString(), text) << type << function << component;
        EXPECT_EQ(y.ExcitationType(), type);
        EXPECT_EQ(y.ForceComponent(), x.ForceComponent());
      }

  TExcitationForce c(nullptr);
  c.SetForceComponent(fcFZ);
  int32_t err = 0;
  EXPECT_TRUE(c.ReadParameter("fcomponent", "fcq", err));
  EXPECT_EQ(err, 1);
  EXPECT_EQ(c.StoredComponent(), fcFZ);
  EXPECT_TRUE(c.IsForce());
}

TEST(ExcitationForce, AnimationCaptionsAndArrows) {
  struct TCase {
    TExcitationType Type;
    TForceComponent Component;
    double A, P;
    const char* Caption;
  };
  const TCase cases[] = {
      {exctForce, fcFX, 10, 0, "Силовое возмущение: FX; A=10; P=0"},
      {exctForce, fcTZ, 2.5, -45, "Силовое возмущение: TZ; A=2.5; P=-45"},
      {exctKinematic, fcFY, 3, 90, "Кинематическое возмущение: FY; A=3; P=90"},
      {exctInertia, fcFZ, 0.25, 12.5, "Инерционное возмущение: FZ; A=0.25; P=12.5"},
  };
  TLASolver solver(nullptr);
  solver.VibrationSolver->ForceList.clear();
  for (const TCase& c : cases) {
    auto e = std::make_unique<TExcitationForce>(nullptr);
    e->SetForceComponent(c.Component);
    e->SetExcitationType(c.Type);
    e->Amplitude = c.A;
    e->Phase = c.P;
    solver.VibrationSolver->ForceList.push_back(std::move(e));
  }
  solver.VibrationSolver->ForceList[1]->SetEnabled(false);
  solver.StartAnimateVibrations();
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(solver.VibrationSolver->ForceList[i]->Arrow.Caption, i == 1 ? "" : cases[i].Caption) << i;

  // The arrows at a cycle phase (no body: global axes).
  auto& list = solver.VibrationSolver->ForceList;
  list[0]->Amplitude = 2;
  list[0]->Phase = 30;
  list[0]->ComputeAV(M_PI / 3);
  EXPECT_NEAR(list[0]->Arrow.Vector[1], 2000, 1e-9);
  EXPECT_EQ(list[0]->Arrow.Tag, 0);
  list[1]->ComputeAV(0);
  EXPECT_EQ(list[1]->Arrow.Tag, 1);
  list[2]->ComputeAV(1);
  EXPECT_EQ(list[2]->Arrow.Vector[1], 0);
  EXPECT_EQ(list[2]->Arrow.Vector[2], 0);
  list[3]->Phase = 0;
  list[3]->Frequency = 3;
  list[3]->ComputeAV(0);  // along the first vector across z: x
  EXPECT_NEAR(list[3]->Arrow.Vector[1], 0.25 * 9, 1e-12);
  EXPECT_NEAR(list[3]->Arrow.Vector[2], 0, 1e-12);
  // The end clears every arrow, enabled or not.
  solver.FinishAnimateVibrations();
  for (const auto& e : list) EXPECT_EQ(e->Arrow.Vector.abs(), 0);
}

// ------------------------------------------------------------- the solver alone

TEST(VibrationSolver, FrequenciesAndGroups) {
  TVibrationSolver v;
  ASSERT_TRUE(v.ParseFrequencies());
  EXPECT_EQ(v.excFrequencyCount(), 11);
  EXPECT_EQ(v.MinExcFrequency(), 0);
  EXPECT_EQ(v.MaxExcFrequency(), 10);
  v.FrequencyList = "0,1,2";
  ASSERT_TRUE(v.ParseFrequencies());
  struct TCase {
    double f;
    int Expected;
  };
  for (const TCase& c : {TCase{0.5, 0}, TCase{1.4, 1}, TCase{1.6, 2}, TCase{-3, 0}, TCase{7, 2}})
    EXPECT_EQ(v.GetNearestFrequencyIndex(c.f), c.Expected) << c.f;
  // Orders within 1e-10 form one group.
  v.ForceList.push_back(std::make_unique<TExcitationForce>(nullptr));
  for (double second : {1 + 1e-12, 2.0}) {
    v.ForceList[1]->FrequencyFactor = second;
    v.InitLinearVibrations();
    EXPECT_EQ(v.MultipleFrequenciesCount(), second == 2 ? 2 : 1);
    EXPECT_EQ(v.excForMultipleFrequencyCount(0), second == 2 ? 1 : 2);
  }
  const auto texts = v.FrequencyStringList(2);
  ASSERT_EQ(texts->Count(), 3);
  EXPECT_EQ((*texts)[1], "2");
  EXPECT_EQ((*texts)[2], "4");
  // An animation index outside the list changes nothing.
  v.ForceList[0]->Frequency = 7;
  v.SetAnimationFrequency(3);
  v.SetAnimationFrequency(-1);
  EXPECT_EQ(v.ForceList[0]->Frequency, 7);
  v.SetAnimationFrequency(2);
  EXPECT_NEAR(v.ForceList[0]->Frequency, 4 * M_PI, 1e-14);
}

TEST(VibrationSolver, OneCoordinate) {
  TVibrationSolver v;
  TProfiled M = std::make_unique<TMatrixProfiled>(1, numerics::MatrRPtr(), true, 0.0, false, 2);
  TProfiled C = std::make_unique<TMatrixProfiled>(1, numerics::MatrRPtr(), false, 0.0, false, 2);
  TProfiled D = std::make_unique<TMatrixProfiled>(1, numerics::MatrRPtr(), false, 0.0, false, 2);
  M->Matrix[1][1] = 1;
  C->Matrix[1][1] = 4;
  v.M = M.get();
  v.C = C.get();
  v.D = D.get();
  v.SetMatrixSize(1);
  struct TCase {
    double d, w, GC, GS;
  };
  for (const TCase& c : {TCase{0, 1, 1.0 / 3, 0}, TCase{1, 2, 0, 0.5}}) {
    D->Matrix[1][1] = c.d;
    std::vector<double> gc{1}, gs{0};
    double fc = 0, fs = 0;
    ASSERT_TRUE(v.GetSingleExcitation(c.w, 0, 0, true, gc, gs, fc, fs));
    EXPECT_NEAR(gc[0], c.GC, 1e-15);
    EXPECT_NEAR(gs[0], c.GS, 1e-15);
  }
  // The response at a cycle phase: position, velocity, acceleration.
  v.ForceList[0]->SetVectorSize(1);
  v.ForceList[0]->ExcVectorC = {2};
  v.ForceList[0]->ExcVectorS = {1};
  std::vector<double> x(1), xv(1), xa(1);
  const double phi = 0.3, w = 2 * M_PI * 1.5;
  v.GetVibrationPositionVector(x, phi);
  v.GetVibrationVelocityVector(xv, phi, 1.5);
  v.GetVibrationAccelerationVector(xa, phi, 1.5);
  EXPECT_NEAR(x[0], 2 * std::cos(phi) + std::sin(phi), 1e-14);
  EXPECT_NEAR(xv[0], (-2 * std::sin(phi) + std::cos(phi)) * w, 1e-12);
  EXPECT_NEAR(xa[0], -x[0] * w * w, 1e-10);
  // A prescribed motion of no amplitude: no force, no response.
  std::vector<double> gc{1}, gs{0};
  double fc = 9, fs = 9;
  ASSERT_TRUE(v.GetSingleExcitation(1, 0, 0, false, gc, gs, fc, fs));
  EXPECT_EQ(fc, 0);
  EXPECT_EQ(fs, 0);
  EXPECT_EQ(gc[0], 0);
  EXPECT_EQ(gs[0], 0);
  // The undamped resonance hit exactly: singular, NaN.
  D->Matrix[1][1] = 0;
  gc = {1};
  gs = {0};
  EXPECT_FALSE(v.GetSingleExcitation(2, 0, 0, true, gc, gs, fc, fs));
  EXPECT_TRUE(std::isnan(gc[0]));
}

// ------------------------------------------------------------- the model

class ForcedVibration : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ResetLAOptions();
    sim::ModelFlag1 = sim::ModelFlag2 = sim::ModelFlag3 = sim::ModelFlag4 = sim::ModelFlag5 = false;
    sim::LinearizationMode = 0;
  }
  void TearDown() override {
    Vibration.reset();
    ActiveLASolver = nullptr;
    Solver.reset();
    sim::LinearizationMode = 0;
    ResetLAOptions();
    CoordinateModel::TearDown();
  }
  // The model at its equilibrium with its matrices, and a vibration solver
  // with one force excitation on the first body.
  bool Prepare(const std::string& Text) {
    Vibration.reset();
    Solver.reset();
    if (!Open("Model", Text)) return false;
    Solver = std::make_unique<TLASolver>(nullptr);
    ActiveLASolver = Solver.get();
    if (!Solver->ComputeEquilibrium(false) || !Solver->ComputeSelectedMatricies(M, D, C, Cc, true, true, false))
      return false;
    Vibration = std::make_unique<TVibrationSolver>();
    Vibration->M = M.get();
    Vibration->D = D.get();
    Vibration->C = C.get();
    return true;
  }
  TExcitationForce& First() { return *Vibration->ForceList[0]; }

  std::unique_ptr<TLASolver> Solver;
  std::unique_ptr<TVibrationSolver> Vibration;
  TProfiled M, D, C, Cc;
};

// One mass between two springs k and dampers c (stiffness 2k, damping 2c):
// amplitude F / sqrt((K - m w^2)^2 + (D w)^2) and the lag atan2(D w,
// K - m w^2) behind the load F sin(w t).
TEST_F(ForcedVibration, TheOscillatorsAmplitudeAndPhase) {
  const double m = 2, k = 500, c = 3;
  ASSERT_TRUE(Prepare(ChainText(1, m, k, c)));
  Vibration->FrequencyList = "0.1,6[50]";
  const int method = sim::IntegrationMethod;
  sim::LinearizationMode = 3;
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  EXPECT_EQ(sim::LinearizationMode, 3);
  EXPECT_EQ(sim::IntegrationMethod, method);
  ASSERT_EQ(Vibration->excFrequencyCount(), 50);
  EXPECT_TRUE(Vibration->SkippedFrequencies().empty());
  const double F = 10 * 1000, K = 2 * k, Dd = 2 * c;
  for (int j = 0; j < 50; ++j) {
    Vibration->ReadexcResult(j);
    const double w = 2 * M_PI * Vibration->excFrequency(j);
    const double C1 = First().ExcVectorC[0], S1 = First().ExcVectorS[0];
    const double amplitude = F / std::hypot(K - m * w * w, Dd * w);
    EXPECT_NEAR(std::hypot(C1, S1), amplitude, 1e-6 * amplitude) << j;
    EXPECT_NEAR(std::atan2(-C1, S1), std::atan2(Dd * w, K - m * w * w), 1e-6) << j;
  }
}

// The responses of the first excitation at every frequency of the analysis
// are (K - w^2 M + i w D)^-1 of its load, from zgesv (1e-10).
void ExpectResponsesOfZgesv(TVibrationSolver& V, const TMatrixProfiled& M, const TMatrixProfiled& D,
                            const TMatrixProfiled& C) {
  const int n = M.Size;
  TExcitationForce& e = *V.ForceList[0];
  const std::vector<double> gc = e.GEVectorC, gs = e.GEVectorS;
  for (int j = 0; j < V.excFrequencyCount(); ++j) {
    V.ReadexcResult(j);
    const double w = 2 * M_PI * V.excFrequency(j);
    std::vector<std::complex<double>> a(static_cast<size_t>(n * n)), b(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
      b[size_t(r)] = {gc[size_t(r)], -gs[size_t(r)]};
      for (int q = 0; q < n; ++q)
        a[size_t(q * n + r)] = {C.Matrix[r + 1][q + 1] - w * w * M.Matrix[r + 1][q + 1], w * D.Matrix[r + 1][q + 1]};
    }
    int nrhs = 1, info = 0;
    std::vector<int> ipiv(static_cast<size_t>(n));
    zgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info);
    ASSERT_EQ(info, 0);
    for (int r = 0; r < n; ++r) {
      const double scale = std::abs(b[size_t(r)]);
      EXPECT_NEAR(e.ExcVectorC[size_t(r)], b[size_t(r)].real(), 1e-10 * scale) << j << r;
      EXPECT_NEAR(e.ExcVectorS[size_t(r)], -b[size_t(r)].imag(), 1e-10 * scale) << j << r;
    }
  }
}

TEST_F(ForcedVibration, TheChainAgainstZgesv) {
  ASSERT_TRUE(Prepare(WithConstant(SampleText("SpringChainModel"), "c", 2)));
  First().Phase = 40;
  Vibration->FrequencyList = "0.5,3[6]";
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  ASSERT_EQ(Vibration->excFrequencyCount(), 6);
  ExpectResponsesOfZgesv(*Vibration, *M, *D, *C);
}

// A tracked-vehicle model solves its dense system in reversed numbering,
// unless the profiled storage of the first model kind is on; the responses
// of a damped three-mass chain are those of zgesv in every case. The last
// mass is heavier, so that the chain read backwards is another chain.
TEST_F(ForcedVibration, ReversedNumberingGivesTheSameResponses) {
  std::string text = ChainText(3, 1.5, 200, 4);
  const std::string last = "name=\"B3\"; ppjoint=0;\n  m=";
  const size_t at = text.find(last);
  ASSERT_NE(at, std::string::npos);
  text.replace(at + last.size(), text.find(';', at + last.size()) - at - last.size(), "4");
  ASSERT_TRUE(Prepare(text));
  ASSERT_NEAR(M->Matrix[3][3], 4, 1e-6);
  First().Phase = 25;
  Vibration->FrequencyList = "0.7,4[4]";
  struct TCase {
    bool Flag1, Flag2, Reversed;
  };
  for (const TCase& c : {TCase{false, false, false}, TCase{false, true, true}, TCase{true, true, false}}) {
    SCOPED_TRACE(std::to_string(c.Flag1) + std::to_string(c.Flag2));
    sim::ModelFlag1 = c.Flag1;
    sim::ModelFlag2 = c.Flag2;
    ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
    EXPECT_EQ(Vibration->ReversedNumbering(), c.Reversed);
    ASSERT_EQ(M->Size, 3);
    ExpectResponsesOfZgesv(*Vibration, *M, *D, *C);
  }
  sim::ModelFlag1 = sim::ModelFlag2 = false;
}

// Undamped, the first mass moved with amplitude a moves the second with
// a k / (2k - m w^2).
TEST_F(ForcedVibration, APrescribedMotionOfTheFirstMass) {
  const double m = 1, k = 100, a = 3;  // mm
  ASSERT_TRUE(Prepare(SampleText("SpringChainModel")));
  First().SetExcitationType(exctKinematic);
  First().Amplitude = a;
  Vibration->FrequencyList = "0.3,2.5[5]";
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  for (int j = 0; j < 5; ++j) {
    Vibration->ReadexcResult(j);
    const double w = 2 * M_PI * Vibration->excFrequency(j);
    const double x1 = std::hypot(First().ExcVectorC[0], First().ExcVectorS[0]);
    const double x2 = std::hypot(First().ExcVectorC[1], First().ExcVectorS[1]);
    EXPECT_NEAR(x1, a / 1000, 1e-9) << j;
    EXPECT_NEAR(x2, std::fabs(a / 1000 * k / (2 * k - m * w * w)), 1e-9) << j;
    // The force that moves the first mass: (2k - m w^2) a - k x2.
    const double d = 2 * k - m * w * w, force = std::fabs(d * a / 1000 - k * k * a / 1000 / d);
    EXPECT_NEAR(std::hypot(First().KinFc[size_t(j)], First().KinFs[size_t(j)]), force, 1e-6 * force) << j;
  }
}

// The result file: "$" in the temporary folder, the blocks of the layout,
// replaced by the next analysis and gone with the solver.
TEST_F(ForcedVibration, TheResultFile) {
  ASSERT_TRUE(Prepare(SampleText("SpringChainModel")));
  Vibration->ForceList.push_back(std::make_unique<TExcitationForce>(nullptr));
  Vibration->ForceList[1]->SetForceComponent(fcFX);
  Vibration->ForceList[1]->Amplitude = 3;
  Vibration->FrequencyList = "1,2,3";
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  const std::string first = Vibration->ResultFileName();
  const std::filesystem::path path(first);
  EXPECT_EQ(path.parent_path(), std::filesystem::temp_directory_path());
  EXPECT_EQ(path.filename().string()[0], '$');
  EXPECT_EQ(std::filesystem::file_size(path), 3u * 2 * 2 * 2 * sizeof(double));
  // Frequency 2, excitation 2, its sine vector: doubles 8 + 4 + 2, two.
  Vibration->ReadexcResult(1);
  const std::vector<double> s2 = Vibration->ForceList[1]->ExcVectorS;
  std::ifstream in(first, std::ios::binary);
  in.seekg(std::streamoff((8 + 4 + 2) * sizeof(double)));
  double raw[2];
  in.read(reinterpret_cast<char*>(raw), sizeof raw);
  EXPECT_EQ(raw[0], s2[0]);
  EXPECT_EQ(raw[1], s2[1]);
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  EXPECT_FALSE(std::filesystem::exists(first));
  const std::string second = Vibration->ResultFileName();
  EXPECT_TRUE(std::filesystem::exists(second));
  Vibration.reset();
  EXPECT_FALSE(std::filesystem::exists(second));
}

// A free mass at 0 Hz: that frequency is skipped with one warning, its
// block NaN; the others are computed.
TEST_F(ForcedVibration, AFreeMassAtZeroHertz) {
  ASSERT_TRUE(Prepare(ChainText(1, 2, 0, 0)));
  Vibration->FrequencyList = "0,1,2";
  Shown.clear();
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  EXPECT_EQ(Vibration->SkippedFrequencies(), std::vector<double>{0});
  EXPECT_EQ(Count(Format(base::LocalisedStrings(12641), {std::string("0")})), 1);
  EXPECT_EQ(Shown.size(), 1u);
  Vibration->ReadexcResult(0);
  EXPECT_TRUE(std::isnan(First().ExcVectorC[0]));
  Vibration->ReadexcResult(2);
  const double w = 4 * M_PI;
  EXPECT_NEAR(std::hypot(First().ExcVectorC[0], First().ExcVectorS[0]), 10000 / (2 * w * w), 1e-9);
}

// A force on the crank-slider's slider: the response over every coordinate
// keeps the loop closed to first order.
TEST_F(ForcedVibration, TheCrankSlidersResponseKeepsTheConstraint) {
  ASSERT_TRUE(Prepare(CrankSliderText(100, 80)));
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  First().SetSimBody(ss.ArrayOfBody.GetItem(3));
  Vibration->FrequencyList = "0.5,1";
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  const int G = Vibration->ResponseSize();
  ASSERT_EQ(G, ss.SizeCount());
  ASSERT_GT(G, M->Size);
  // The closed-form loop: crank angle t, rod angle b relative, slider s:
  // r cos t + l cos(t + b) = s, r sin t + l sin(t + b) = 0 (the first
  // three coordinates in the joints' order, angles turning x towards -z).
  for (int j = 0; j < 2; ++j) {
    Vibration->ReadexcResult(j);
    for (const std::vector<double>* v : {&First().ExcVectorC, &First().ExcVectorS}) {
      ASSERT_EQ(int(v->size()), G);
      const double t = ss.xss[1][1], b = ss.xss[1][2], r = 0.1, l = 0.3;
      const double dt = (*v)[0], db = (*v)[1], ds = (*v)[2];
      const double gx = -r * std::sin(t) * dt - l * std::sin(t + b) * (dt + db) - ds;
      const double gz = r * std::cos(t) * dt + l * std::cos(t + b) * (dt + db);
      const double scale = std::max({std::fabs(dt), std::fabs(db), std::fabs(ds)});
      // Undamped and in phase with the load, the cosine part is zero.
      if (v == &First().ExcVectorS) EXPECT_GT(scale, 0);
      EXPECT_LE(std::fabs(gx), 1e-5 * scale) << j;
      EXPECT_LE(std::fabs(gz), 1e-5 * scale) << j;
    }
  }
}

// The responses of plotted variables: the amplitudes of the two masses'
// coordinates at every frequency, and their phases against the first; the
// model back at its equilibrium with the modes as they were.
TEST_F(ForcedVibration, TheResponsesOfPlottedVariables) {
  ASSERT_TRUE(Prepare(WithConstant(SampleText("SpringChainModel"), "c", 2)));
  results::TVariableList list;
  list.SetFileName((Dir / "responses.dat").string());
  results::TVarPageInfo& page = *list.Pages.front();
  for (int i = 1; i <= 2; ++i) {
    auto v = std::make_unique<results::TVariableInfo>(nullptr);
    v->v_type = 5;
    v->fOnGetRealValue = [i] { return sim::GetSimSubsystem(1)->xss[1][i]; };
    page.AddVariable(std::move(v));
  }
  ASSERT_EQ(list.GetVariableValueCount(), 2);
  Vibration->VariableList = &list;
  Vibration->FrequencyList = "0.5,2.5[3]";
  ASSERT_TRUE(Vibration->Verify());
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  const std::vector<double> entry = State();
  sim::LinearizationMode = 0;
  Vibration->ComputeVariables(nullptr);
  EXPECT_EQ(State(), entry);
  EXPECT_EQ(sim::LinearizationMode, 0);
  EXPECT_EQ(Vibration->GeometryScaleFactor, 1);
  ASSERT_EQ(Vibration->ResponseRecords.size(), 3u);
  std::vector<std::vector<double>> phases;
  for (int k = 0; k < 3; ++k) {
    Vibration->ReadexcResult(k);
    const std::vector<float>& r = Vibration->ResponseRecords[size_t(k)];
    EXPECT_FLOAT_EQ(r[0], float(Vibration->excFrequency(k)));
    std::vector<double> p;
    for (int i = 0; i < 2; ++i) {
      const double c = First().ExcVectorC[size_t(i)], s = First().ExcVectorS[size_t(i)];
      EXPECT_NEAR(r[size_t(i) + 1], std::hypot(c, s), 1e-4 * std::hypot(c, s)) << k << i;
      // c cos + s sin rises through zero where the phase is -atan2(c, s).
      p.push_back(-std::atan2(c, s) * 180 / M_PI);
    }
    phases.push_back(p);
  }
  Vibration->vaType = TVibrationSolver::vatPhase;
  Vibration->ComputeVariables(nullptr);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 2; ++i) {
      double expected = phases[size_t(k)][size_t(i)] - phases[0][size_t(i)];
      double got = Vibration->ResponseRecords[size_t(k)][size_t(i) + 1];
      const double turn = std::remainder(got - expected, 360.0);
      EXPECT_NEAR(turn, 0, 0.05) << k << i;
    }
}

// A single prescribed motion plots the force that produces it: its
// amplitude record is that force in kN; other lists get nothing.
TEST_F(ForcedVibration, TheForceOfAPrescribedMotion) {
  ASSERT_TRUE(Prepare(SampleText("SpringChainModel")));
  results::TVariableList list;
  list.SetFileName((Dir / "force.dat").string());
  Vibration->VariableList = &list;
  // The list's window is refreshed when the variable is added, only then.
  int refreshed = 0;
  Vibration->OnRefreshVariableWindow = [&] { ++refreshed; };
  // A force excitation, then two excitations: nothing.
  Vibration->AddForceForKinematics();
  EXPECT_EQ(list.TotalVarCount(), 0);
  First().SetExcitationType(exctKinematic);
  First().Amplitude = 2;
  Vibration->ForceList.push_back(std::make_unique<TExcitationForce>(nullptr));
  Vibration->AddForceForKinematics();
  EXPECT_EQ(list.TotalVarCount(), 0);
  Vibration->ForceList.pop_back();
  Vibration->AddForceForKinematics();
  Vibration->AddForceForKinematics();  // already there
  ASSERT_EQ(list.TotalVarCount(), 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(list.GetVariableInfo(0)->v_ident, "F(excitation)");
  Vibration->FrequencyList = "0.5,1.5[3]";
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  Vibration->ComputeVariables(nullptr);
  ASSERT_EQ(Vibration->ResponseRecords.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const double force = std::hypot(First().KinFc[size_t(k)], First().KinFs[size_t(k)]) / 1000;
    EXPECT_NEAR(Vibration->ResponseRecords[size_t(k)][1], force, 1e-4 * force) << k;
  }
}

// The accelerations a run starts with at the current state.
std::vector<double> StartAccelerations() {
  const bool starting = sim::SimulationStarting;
  sim::ComputeInitialAccelerations();
  sim::SimulationStarting = starting;
  sim::SimulationErrorCode = 0;
  std::vector<double> a;
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem& ss = *sim::GetSimSubsystem(i);
    for (int j = 1; j <= ss.SizeCount(); ++j) a.push_back(ss.IntegrSet.dx[3][j]);
  }
  return a;
}

// After an analysis and the variables' responses the model computes as it
// did before: the linearisation mode 0, the element-parallel method kept,
// the accelerations of a state bit for bit.
TEST_F(ForcedVibration, ARunAfterTheAnalysisIsARunWithoutIt) {
  ASSERT_TRUE(Prepare(WithConstant(SampleText("SpringChainModel"), "c", 2)));
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  ss.xss[1][1] += 0.05;
  ss.xss[2][2] = 0.3;
  const std::vector<double> state = State();
  const std::vector<double> before = StartAccelerations();
  results::TVariableList list;
  list.SetFileName((Dir / "run.dat").string());
  auto v = std::make_unique<results::TVariableInfo>(nullptr);
  v->v_type = 5;
  v->fOnGetRealValue = [] { return sim::GetSimSubsystem(1)->xss[1][2]; };
  list.Pages.front()->AddVariable(std::move(v));
  Vibration->VariableList = &list;
  Vibration->FrequencyList = "1,2";
  const int method = sim::IntegrationMethod;
  sim::IntegrationMethod = sim::ElementParallelSolverMode;
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  EXPECT_EQ(sim::LinearizationMode, 0);
  EXPECT_EQ(sim::IntegrationMethod, sim::ElementParallelSolverMode);
  Vibration->ComputeVariables(nullptr);
  EXPECT_EQ(sim::LinearizationMode, 0);
  EXPECT_EQ(sim::IntegrationMethod, sim::ElementParallelSolverMode);
  sim::IntegrationMethod = method;
  // The same state again.
  size_t at = 0;
  for (int v2 = 1; v2 <= 2; ++v2)
    for (int j = 1; j <= ss.VarCount(); ++j) ss.xss[v2][j] = state[at++];
  const std::vector<double> after = StartAccelerations();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(double)), 0);
}

// A new excitation sits on the model's first body; without a name of its
// own it is saved under its default name, which reads back whole; a body
// name the model lacks keeps the body.
TEST_F(ForcedVibration, TheDefaultNameAndTheBody) {
  ASSERT_TRUE(Prepare(SampleText("SpringChainModel")));
  TExcitationForce e(nullptr);
  ASSERT_EQ(e.SimBody(), sim::MainObject->GetSimBody(0));
  e.Point = TVector3(0.5, 0, -0.25);
  const std::string name = e.GetName();
  EXPECT_EQ(name, "Block1, Point = (0.500; 0.000; -0.250); Amplitude = 10");
  const std::string record = e.SaveAsString();
  EXPECT_NE(record.find("    name=\"" + name + "\";"), std::string::npos) << record;
  EXPECT_NE(record.find("    body="), std::string::npos) << record;
  TExcitationForce back(nullptr);
  back.SetSimBody(sim::MainObject->GetSimBody(1));
  ASSERT_TRUE(back.ReadFromString(record.substr(record.find('\n') + 1)));
  EXPECT_EQ(back.GetName(), name);
  EXPECT_EQ(back.SimBody(), e.SimBody());
  EXPECT_EQ(back.SaveAsString(), record);
  int32_t err = 0;
  EXPECT_TRUE(back.ReadParameter("body", "NoSuchBody", err));
  EXPECT_EQ(back.SimBody(), e.SimBody());
}

// The applied force of an excitation in a run: the value as a force in
// global axes, or as a torque on the body; nothing without a body, while a
// linear analysis computes or when disabled; not put on the bodies under
// the element-parallel method.
TEST_F(ForcedVibration, TheAppliedForce) {
  ASSERT_TRUE(Prepare(SampleText("SpringChainModel")));
  std::vector<std::pair<TVector3, TVector3>> loads;
  const auto saved = sim::SimBodyLoads.AddLoad;
  sim::SimBodyLoads.AddLoad = [&](sim::TSimCustomBody&, const TVector3& F, const TVector3& M, bool, bool) {
    loads.emplace_back(F, M);
  };
  TExcitationForce e(nullptr);
  ASSERT_TRUE(e.ApplForce);
  e.Amplitude = 2;
  e.Phase = 90;
  e.Refresh();
  sim::MainObject->SetMOTime(0);
  TExcitationApplForce& f = *e.ApplForce;
  f.Compute();
  EXPECT_NEAR(f.Force[1], 2000, 1e-9);
  EXPECT_EQ(f.Moments[2].abs(), 0);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_NEAR(loads[0].first[1], 2000, 1e-9);
  // A torque about z: no force, the value on body 2, nothing on body 1.
  e.SetForceComponent(fcTZ);
  f.Compute();
  EXPECT_EQ(f.Force.abs(), 0);
  EXPECT_NEAR(f.Moments[2][3], 2000, 1e-9);
  EXPECT_EQ(f.Moments[1].abs(), 0);
  EXPECT_EQ(loads.size(), 2u);
  // The element-parallel method computes it, the bodies do not get it.
  const int method = sim::IntegrationMethod;
  sim::IntegrationMethod = sim::ElementParallelSolverMode;
  e.SetForceComponent(fcFY);
  f.Compute();
  sim::IntegrationMethod = method;
  EXPECT_NEAR(f.Force[2], 2000, 1e-9);
  EXPECT_EQ(loads.size(), 2u);
  // While a linear analysis computes (equilibrium, matrices, responses)
  // nothing changes and the bodies get nothing.
  for (const uint8_t mode : {uint8_t(1), uint8_t(3), uint8_t(5)}) {
    sim::LinearizationMode = mode;
    e.SetForceComponent(fcFX);
    f.Compute();
    f.AddForceWithoutComputing();
    EXPECT_NEAR(f.Force[2], 2000, 1e-9) << int(mode);
    EXPECT_EQ(loads.size(), 2u) << int(mode);
  }
  sim::LinearizationMode = 0;
  // Without a body nothing changes.
  f.SimBody2 = nullptr;
  e.SetForceComponent(fcFZ);
  f.Compute();
  EXPECT_NEAR(f.Force[2], 2000, 1e-9);
  EXPECT_EQ(loads.size(), 2u);
  // Disabled, the force drops its loads and puts nothing on the bodies.
  f.SimBody2 = e.SimBody();
  e.SetEnabled(false);
  EXPECT_EQ(f.Force.abs(), 0);
  f.Compute();
  EXPECT_EQ(loads.size(), 2u);
  sim::SimBodyLoads.AddLoad = saved;
}

// The excitation's force joins the run from its own input element, from
// "External" to its body, in the excitation list of that body's subsystem;
// a run then settles at the steady amplitude of the one-mass oscillator,
// F / sqrt((k - m w^2)^2 + (c w)^2) (0.5 %), which the analysis gives too.
// Disabled, the run stays at rest; a freed excitation leaves the list.
TEST_F(ForcedVibration, ARunUnderTheExcitationsForceReachesTheSteadyAmplitude) {
  const double m = 1, k = 100, c = 5, f = 1.2, F = 10;
  ASSERT_TRUE(Prepare(WithConstant(SampleText("OscillatorModel"), "c", c)));
  TExcitationForce& e = First();
  e.SetForceComponent(fcFZ);
  e.Amplitude = F / 1000;
  sim::TSimSubsystem& ss = *sim::GetSimSubsystem(1);
  ASSERT_TRUE(e.ApplForce);
  TExcitationApplForce& force = *e.ApplForce;
  EXPECT_EQ(force.RunList(), &ss.ExcitationFrcList);
  EXPECT_GE(ss.ExcitationFrcList.IndexOf(&force), 0);
  const int listed = ss.ExcitationFrcList.Count();
  ASSERT_TRUE(force.InputElement());
  EXPECT_EQ(force.InputElement()->Body1(), model::ExternalBody);
  ASSERT_TRUE(sim::MainObject->GetSimBody(0));
  EXPECT_EQ(force.InputElement()->Body2(),
            dynamic_cast<sim::TSimRigidBody*>(sim::MainObject->GetSimBody(0))->ParentBody);
  EXPECT_EQ(force.SimBody2, sim::MainObject->GetSimBody(0));
  // It is not one of the model's named forces, which the analysis windows
  // switch on and off.
  std::vector<std::pair<std::string, sim::TSimForce*>> named;
  sim::MainObject->GetForceList(named, false);
  for (const auto& [name, f] : named) EXPECT_NE(f, &force) << name;

  const double w = 2 * M_PI * f, steady = F / std::hypot(k - m * w * w, c * w);
  Vibration->FrequencyList = "1.2";
  ASSERT_TRUE(Vibration->DoVibrationAnalysis(nullptr));
  Vibration->ReadexcResult(0);
  EXPECT_NEAR(std::hypot(e.ExcVectorC[0], e.ExcVectorS[0]), steady, 1e-6 * steady);

  // A run of 7 s: the slider's coordinate sampled at every output point of
  // the last 2 s, after the start has died away (exp(-c t / 2m)).
  e.Frequency = w;
  e.Refresh();
  const auto savedStop = sim::RunModelPasses.LinearAnalysisStopRequested;
  const double savedEnd = sim::Tout, savedStep = sim::OutputStep;
  auto run = [&] {
    double lo = 1e300, hi = -1e300;
    sim::RunModelPasses.LinearAnalysisStopRequested = [&] {
      if (sim::GetTreeInfo(1)->Time() > 5) {
        lo = std::min(lo, sim::GetSimSubsystem(1)->xss[1][1]);
        hi = std::max(hi, sim::GetSimSubsystem(1)->xss[1][1]);
      }
      return false;
    };
    sim::Tout = 7;
    sim::OutputStep = 0.001;
    sim::IntegrateModel(0);
    return (hi - lo) / 2;
  };
  EXPECT_NEAR(run(), steady, 0.005 * steady);
  e.SetEnabled(false);
  sim::MainObject->SetAllEnabled(0, nullptr);
  EXPECT_FALSE(force.Enabled());
  EXPECT_LT(run(), 1e-3 * steady);
  sim::RunModelPasses.LinearAnalysisStopRequested = savedStop;
  sim::Tout = savedEnd;
  sim::OutputStep = savedStep;

  // A second excitation on the same body joins the list and leaves it with
  // itself.
  {
    TExcitationForce second(nullptr);
    EXPECT_EQ(ss.ExcitationFrcList.Count(), listed + 1);
  }
  EXPECT_EQ(ss.ExcitationFrcList.Count(), listed);
}

TEST_F(ForcedVibration, BadInput) {
  ASSERT_TRUE(Prepare(SampleText("SpringChainModel")));
  struct TCase {
    std::string List;
    bool Enabled;
    int Message;
  };
  for (const TCase& c : {TCase{"", true, 1999}, TCase{"1,2", false, 2002}}) {
    Vibration->FrequencyList = c.List;
    First().SetEnabled(c.Enabled);
    Shown.clear();
    EXPECT_FALSE(Vibration->DoVibrationAnalysis(nullptr));
    EXPECT_TRUE(Vibration->ResultFileName().empty());
    EXPECT_EQ(sim::LinearizationMode, 0);
  }
  // Verify: no frequency, no variable, no excitation in that order.
  Vibration->FrequencyList = "";
  Shown.clear();
  EXPECT_FALSE(Vibration->Verify());
  EXPECT_EQ(Count(base::LocalisedStrings(1999)), 1);
  Vibration->FrequencyList = "1";
  EXPECT_FALSE(Vibration->Verify());
  EXPECT_EQ(Count(base::LocalisedStrings(2001)), 1);
}

}  // namespace
}  // namespace zq::linan::testing
