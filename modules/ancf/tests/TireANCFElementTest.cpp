// The tire element's floating frame relative to the rim.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tire/TireANCFElement.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/core/tree/SimBody.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

struct TRunValues {
  TRunValues() { Reset(); }
  ~TRunValues() { Reset(); }
  static void Reset() {
    sim::SimulationErrorCode = 0;
    (void)sim::TakeRunErrorText();
    sim::LinearizationMode = 0;
    sim::IntegrationMethod = 0;
  }
};

// A rim whose state the test sets: orientation A maps global components into
// rim components (global = A^T * local).
struct TRim : sim::TSimRigidBody {
  void Set(const TVector3& R, const TMatrix3& A, const TVector3& V, const TVector3& Om) {
    Ri0 = R;
    Ai0 = A;
    Vi0 = V;
    Omi0 = Om;
    Ri0Presented = Ai0Presented = Vi0Presented = Omi0Presented = true;
  }
};

// A one-element body whose element is the tire element.
struct TTireElementBody : TOneElementBody {
  TTireANCFElement* E = nullptr;
  TTireElementBody() {
    Body.ElementRef = [](TCustomANCFBody* b) { return std::make_unique<TTireANCFElement>(b); };
    Body.Elements.clear();
    Body.SetNElements(1);
    E = dynamic_cast<TTireANCFElement*>(Body.GetElement(0));
    E->SetETemplate(T);
    for (int i = 0; i < 4; ++i) E->ENodes[size_t(i)] = &Body.Nodes[size_t(i)];
    Body.InitNodeTopology();
    TOneElementBody::E = E;
  }
  // The element at offset d and orientation B in the rim's axes, moving
  // rigidly with the rim.
  void PlaceOnRim(const TRim& Rim, const TVector3& d, const TMatrix3& B) {
    const TMatrix3 At = Rim.Ai0.T();
    const TVector3 R = Rim.Ri0 + At * d;
    Place(R, At * B);
    SetRigidVelocities(Rim.Ri0, Rim.Vi0, Rim.Omi0);
  }
};

TEST(TireANCFElement, TheElementBelongsToItsTire) {
  TTireElementBody b;
  ASSERT_NE(b.E, nullptr);
  EXPECT_EQ(b.E->Tire, &b.Body);
  EXPECT_EQ(b.E->Rim, nullptr);
}

TEST(TireANCFElement, RimFrameOfAnElementMovingWithTheRim) {
  // Rim-relative values of a frame that moves rigidly with the rim: the
  // frame's place in the rim and no relative motion. Without a rim the rim
  // frame is the global frame.
  TRunValues run;
  struct TCase {
    TVector3 R, V, Om;
    TVector3 Axis;
    double Angle;
    bool WithRim;
  };
  const TCase cases[] = {{TVector3(0.0), TVector3(0.0), TVector3(0.0), TVector3(0, 0, 1), 0, false},
                         {TVector3(1, -2, 0.5), TVector3(3, 0, -1), TVector3(0, 50, 0), TVector3(0, 1, 0), 0.7, true},
                         {TVector3(0.0), TVector3(0.0), TVector3(2, -1, 3), TVector3(1, 1, 1), 2.5, true},
                         {TVector3(-4, 0, 2), TVector3(0.0), TVector3(0.0), TVector3(0.3, -0.2, 1), -1.9, true}};
  const TVector3 d(0.1, 0.3, -0.35);
  const TMatrix3 B = AxisRotation(TVector3(1, 0.2, 0), 0.4);
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "angle " << c.Angle);
    TTireElementBody b;
    TRim rim;
    rim.Set(c.R, AxisRotation(c.Axis, c.Angle), c.V, c.Om);
    if (c.WithRim) b.E->Rim = &rim;
    if (c.WithRim) {
      b.PlaceOnRim(rim, d, B);
    } else {
      b.Place(d, B);
    }
    b.E->AbsoluteToCB(true);
    b.E->SimulationStart();
    EXPECT_LT(MaxAbsDiff(b.E->Arf, B), 1e-12);
    EXPECT_LT(MaxAbsDiff(b.E->Rrf, d), 1e-12);
    // Velocities scale with |Om| |d| ~ 25: relative tolerance.
    EXPECT_LT(MaxAbsDiff(b.E->Omrf, TVector3(0.0)), 1e-12 * (1 + c.Om.abs()));
    EXPECT_LT(MaxAbsDiff(b.E->Vrf, TVector3(0.0)), 1e-12 * (1 + c.Om.abs() + c.V.abs()));
    EXPECT_EQ(b.E->PressureForce.t.abs(), 0.0);
  }
}

TEST(TireANCFElement, RimFrameAndAbsoluteFrameAreTheSameMotion) {
  // An arbitrary relative motion: the conversion there and back gives the
  // frame it started from, and the relative velocity is the frame's
  // velocity less the rim point's, in rim components.
  TTireElementBody b;
  TRim rim;
  const TMatrix3 A = AxisRotation(TVector3(0.2, 1, -0.4), 1.1);
  const TVector3 R(1, 2, 3), V(-0.5, 0.25, 4), Om(3, -7, 1);
  rim.Set(R, A, V, Om);
  b.E->Rim = &rim;
  const TMatrix3 A0f = AxisRotation(TVector3(1, -1, 2), 2.2);
  const TVector3 Rf(0.4, -0.3, 0.9), Vf(1, 2, -3), Omf(0.5, 6, -2);
  b.E->A0f = A0f;
  b.E->Rf = Rf;
  b.E->Vf = Vf;
  b.E->Omf = Omf;
  b.E->AbsoluteToRimFrame();
  const TVector3 rimPointVelocity = V + Om.x(Rf - R);
  EXPECT_LT(MaxAbsDiff(b.E->Vrf, A * (Vf - rimPointVelocity)), 1e-12);
  EXPECT_LT(MaxAbsDiff(b.E->Omrf, A * (Omf - Om)), 1e-12);
  EXPECT_LT(MaxAbsDiff(b.E->Arf * b.E->Arf.T(), TMatrix3(1.0)), 1e-14);
  b.E->A0f = TMatrix3(1.0);
  b.E->Rf = b.E->Vf = b.E->Omf = TVector3(0.0);
  b.E->RimFrameToAbsolute();
  EXPECT_LT(MaxAbsDiff(b.E->A0f, A0f), 1e-14);
  EXPECT_LT(MaxAbsDiff(b.E->Rf, Rf), 1e-14);
  EXPECT_LT(MaxAbsDiff(b.E->Vf, Vf), 1e-13);
  EXPECT_LT(MaxAbsDiff(b.E->Omf, Omf), 1e-13);
}

TEST(TireANCFElement, TheFrameTurnsWithTheRim) {
  // The rim turns by large steps between two frame iterations and the
  // element with it: each iteration starts where the rim has carried the
  // frame, so it converges at once, and the frame keeps its place in the
  // rim.
  TRunValues run;
  TTireElementBody b;
  TRim rim;
  const TVector3 d(0.0, 0.2, -0.6);
  const TMatrix3 B = AxisRotation(TVector3(1, 0, 0), 0.3);
  const TVector3 Om(0, 20, 0);
  rim.Set(TVector3(0.0), TMatrix3(1.0), TVector3(0.0), Om);
  b.E->Rim = &rim;
  b.PlaceOnRim(rim, d, B);
  b.E->AbsoluteToCB(true);
  b.E->SimulationStart();
  for (int step = 1; step <= 8; ++step) {
    SCOPED_TRACE(step);
    // The rim's axes turn by 0.8 rad a step about y, it moves along x.
    const TMatrix3 A = AxisRotation(TVector3(0, 1, 0), 0.8 * step).T();
    rim.Set(TVector3(0.5 * step, 0, 0.1), A, TVector3(5, 0, 0), Om);
    b.PlaceOnRim(rim, d, B);
    // nCountX counts the correction steps of an iteration that needed any.
    b.E->nCountX = 0;
    b.E->AbsoluteToCB(false);
    EXPECT_EQ(b.E->nCountX, 0);
    EXPECT_LT(MaxAbsDiff(b.E->Arf, B), 1e-12);
    EXPECT_LT(MaxAbsDiff(b.E->Rrf, d), 1e-12);
    EXPECT_LT(MaxAbsDiff(b.E->A0f, A.T() * B), 1e-12);
    EXPECT_LT(MaxAbsDiff(b.E->Omf, Om), 1e-10);
    EXPECT_LT(MaxAbsDiff(b.E->Omrf, TVector3(0.0)), 1e-10);
    EXPECT_LT(MaxAbsDiff(b.E->Vrf, TVector3(0.0)), 1e-10);
    EXPECT_EQ(sim::SimulationErrorCode, 0);
  }
  // The same element without its rim starts from the frame of the step
  // before and has to iterate.
  b.E->Rim = nullptr;
  const TMatrix3 A = AxisRotation(TVector3(0, 1, 0), 0.8 * 9).T();
  rim.Set(TVector3(4.5, 0, 0.1), A, TVector3(5, 0, 0), Om);
  b.PlaceOnRim(rim, d, B);
  b.E->nCountX = 0;
  b.E->AbsoluteToCB(false);
  EXPECT_GE(b.E->nCountX, 1);
  EXPECT_LT(MaxAbsDiff(b.E->A0f, A.T() * B), 1e-12);
}

}  // namespace
