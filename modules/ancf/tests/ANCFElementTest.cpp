// The floating frame and the forces of the rectangular shell element.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// Clears the run-wide values the element reads.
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

// The elastic energy 1/2 sum w^2 u^2 of the modal coordinates.
double ElasticEnergy(const TCustomANCFElement& E, const TANCFElementTemplate& T) {
  double s = 0;
  for (int c = 7; c <= E.QSize; ++c) {
    const double w = T.cbOmega[size_t(c - 7)];
    s += 0.5 * w * w * E.cbU[size_t(c)] * E.cbU[size_t(c)];
  }
  return s;
}

double MaxElastic(const TCustomANCFElement& E) {
  double m = 0;
  for (int c = 7; c <= E.QSize; ++c) m = std::max(m, std::fabs(E.cbU[size_t(c)]));
  return m;
}

double MaxNodal(const TVector6Array& Q) {
  double m = 0;
  for (const TVector6& q : Q)
    for (int k = 1; k <= 6; ++k) m = std::max(m, std::fabs(q[k]));
  return m;
}

// A rubber-like plate (E 1e6 Pa, density 1000 kg/m^3, 1 cm thick).
const TMaterial SoftPlate{1e6, 0.45, 1000, 0.01};

TEST(ANCFElement, RigidMotionLeavesNoModalCoordinatesAndNoElasticForces) {
  TRunValues run;
  struct TCase {
    TVector3 Axis;
    double Degrees;
    TVector3 Shift;
  };
  const TCase cases[] = {{TVector3(1, 0, 0), 0, TVector3(0.0)},        {TVector3(1, 0, 0), 30, TVector3(1, 2, 3)},
                         {TVector3(0, 1, 0), 90, TVector3(-2, 0, 1)},  {TVector3(0, 0, 1), 135, TVector3(0, 5, 0)},
                         {TVector3(1, 1, 1), 170, TVector3(3, -1, 2)}, {TVector3(-0.3, 0.8, 0.5), 170, TVector3(0.0)},
                         {TVector3(0.2, -1, 0.1), 120, TVector3(7, 7, -7)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "axis " << c.Axis._[1] << " " << c.Axis._[2] << " " << c.Axis._[3]
                                      << " angle " << c.Degrees);
    // A soft plate with a low drilling frequency: the elastic forces are
    // w^2 times modal coordinates that are zero up to rounding, so their
    // size follows the highest w^2.
    TOneElementBody b(1.0, 0.8, 0.2, 4, SoftPlate);
    SetGeneralOption(b.Body, "fict_freq", 10);
    b.Body.Init();
    const TMatrix3 R = AxisRotation(c.Axis, c.Degrees * M_PI / 180);
    b.Place(c.Shift, R);
    b.E->ComputeInternalForces();
    EXPECT_LT(MaxElastic(*b.E), 1e-10);
    EXPECT_LT(MaxNodal(b.E->QNodes), 1e-10);
    // The frame sits at the moved reference: the nodes' centre and R.
    EXPECT_LT(MaxAbsDiff(b.E->Rf, c.Shift), 1e-12);
    EXPECT_LT(MaxAbsDiff(b.E->A0f, R), 1e-12);
    EXPECT_EQ(sim::SimulationErrorCode, 0);
  }
}

TEST(ANCFElement, TheIterationFollowsARigidMotionFromThePreviousFrame) {
  TRunValues run;
  TOneElementBody b;
  b.Place(TVector3(0.0), TMatrix3(1.0));
  b.E->AbsoluteToCB(true);
  // Each step starts from the frame of the step before.
  for (int step = 1; step <= 12; ++step) {
    const TMatrix3 R = AxisRotation(TVector3(0.3, -0.5, 1), 0.25 * step);
    const TVector3 T(0.1 * step, -0.05 * step, 0.02 * step);
    b.Place(T, R);
    b.E->nCountX = 0;
    b.E->AbsoluteToCB(false);
    EXPECT_GE(b.E->nCountX, 1) << step;
    EXPECT_LT(MaxAbsDiff(b.E->A0f, R), 1e-12) << step;
    EXPECT_LT(MaxAbsDiff(b.E->Rf, T), 1e-12) << step;
    EXPECT_LT(MaxElastic(*b.E), 1e-12) << step;
  }
}

TEST(ANCFElement, ElasticForcesAreTheGradientOfTheElasticEnergy) {
  TRunValues run;
  for (int seq : {1, 4, 6}) {
    SCOPED_TRACE(seq);
    TOneElementBody b(1.0, 0.8, 0.2, seq);
    // A deformed element with relative rotations far below 1e-3, turned and
    // moved as a whole.
    const TVector3 d[4] = {TVector3(1e-6, -2e-6, 3e-6), TVector3(-2e-6, 1e-6, -1e-6), TVector3(0, 2e-6, 2e-6),
                           TVector3(1e-6, 0, -3e-6)};
    const TVector3 dr[4] = {TVector3(2e-6, -1e-6, 1e-6), TVector3(0, 3e-6, -2e-6), TVector3(-1e-6, 0, 2e-6),
                            TVector3(1e-6, 1e-6, 0)};
    const TMatrix3 R = AxisRotation(TVector3(1, 2, -1), 0.6);
    b.Place(TVector3(0.5, -0.2, 1), R, d, dr);
    b.E->ComputeInternalForces();
    const TVector6Array forces = b.E->QNodes;
    double scale = MaxNodal(forces);
    ASSERT_GT(scale, 0);
    const double h = 1e-9;
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 6; ++k) {
        TANCFNode& n = b.Body.Nodes[size_t(i)];
        const double x0 = n.X[k];
        auto energy = [&](double x) {
          n.X[k] = x;
          b.Kinematics();
          b.E->AbsoluteToCB(true);
          return ElasticEnergy(*b.E, *b.T);
        };
        const double g = (energy(x0 + h) - energy(x0 - h)) / (2 * h);
        n.X[k] = x0;
        EXPECT_NEAR(forces[size_t(i)][k + 1], g, 1e-5 * scale) << "node " << i << " coordinate " << k + 1;
      }
  }
}

TEST(ANCFElement, KineticEnergyOfARigidMotion) {
  TRunValues run;
  // A rectangle (taper 0) has its centre of mass at the frame origin.
  TOneElementBody b(1.2, 0.7, 0.0);
  ASSERT_LT(b.T->roc.abs(), 1e-14);
  const TMatrix3 R = AxisRotation(TVector3(0.4, -1, 0.3), 1.1);
  const TVector3 R0(1, -2, 0.5), v(0.3, -0.7, 1.1), w(0.9, 0.4, -1.3);
  b.Place(R0, R);
  b.SetRigidVelocities(R0, v, w);
  b.E->AbsoluteToCB(true);
  const TVector3 wf = R.T() * w;
  const double expected = 0.5 * b.T->Mass * v.mul(v) + 0.5 * wf.mul(b.T->ITensor * wf);
  EXPECT_NEAR(b.E->KE(), expected, 1e-10 * expected);
  EXPECT_NEAR(b.Body.KineticEnergy(), expected, 1e-10 * expected);
  EXPECT_LT(MaxAbsDiff(b.E->Vf, v), 1e-12);
  EXPECT_LT(MaxAbsDiff(b.E->Omf, w), 1e-12);
}

TEST(ANCFElement, StoredForcesComeBackBitForBit) {
  TRunValues run;
  TOneElementBody b;
  SetGeneralOption(b.Body, "pressure", 2000);
  const TVector3 d[4] = {TVector3(1e-4, 0, 2e-4), TVector3(0.0), TVector3(0, -1e-4, 0), TVector3(0, 0, 3e-4)};
  b.Place(TVector3(0.2, 0.1, 0), AxisRotation(TVector3(0, 1, 1), 0.3), d);
  b.E->ComputeInternalForces();
  b.E->StoreLAState();
  const TVector6Array stored = b.E->QNodes;
  const TVector6 pressure = b.E->PressureForce;
  b.Body.Nodes[2].X[2] += 1e-3;
  b.Kinematics();
  b.E->ComputeInternalForces();
  ASSERT_NE(MaxNodal(b.E->QNodes), MaxNodal(stored));
  b.E->RestoreLAState();
  for (int i = 0; i < 4; ++i)
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(b.E->QNodes[size_t(i)][k], stored[size_t(i)][k]);
  EXPECT_EQ(b.E->PressureForce.t, pressure.t);
  EXPECT_EQ(b.E->PressureForce.r, pressure.r);
}

TEST(ANCFElement, FrameCasesOfTheIteration) {
  struct TCase {
    std::string Name;
    std::function<void(TOneElementBody&)> Check;
  };
  const TVector3 d[4] = {TVector3(1e-4, 0, 2e-4), TVector3(0.0), TVector3(0, -1e-4, 0), TVector3(0, 0, 3e-4)};
  const TCase cases[] = {
      {"a first pass within the tolerance keeps the count",
       [](TOneElementBody& b) {
         b.Place(TVector3(0.0), TMatrix3(1.0));
         b.E->nCountX = 77;
         b.E->nCountV = 55;
         b.E->AbsoluteToCB(true);
         EXPECT_EQ(b.E->nCountX, 77);
         EXPECT_EQ(b.E->nCountV, 55);
       }},
      {"ReInit rebuilds the frame whatever came before",
       [](TOneElementBody& b) {
         b.Place(TVector3(1, 1, 1), TMatrix3(1.0));
         b.E->Rf = TVector3(50.0);
         b.E->A0f = AxisRotation(TVector3(0, 0, 1), 2.5);
         b.E->cbU[9] = 0.3;
         b.E->AbsoluteToCB(true);
         EXPECT_LT(MaxAbsDiff(b.E->Rf, TVector3(1, 1, 1)), 1e-12);
         EXPECT_LT(MaxAbsDiff(b.E->A0f, TMatrix3(1.0)), 1e-12);
         EXPECT_LT(MaxElastic(*b.E), 1e-12);
       }},
      {"without ReInit the previous frame is the start",
       [](TOneElementBody& b) {
         b.Place(TVector3(1, 1, 1), TMatrix3(1.0));
         b.E->AbsoluteToCB(true);
         b.E->nCountX = 0;
         b.Place(TVector3(1, 1, 1.001), TMatrix3(1.0));
         b.E->AbsoluteToCB(false);
         EXPECT_GE(b.E->nCountX, 1);
         EXPECT_LT(MaxAbsDiff(b.E->Rf, TVector3(1, 1, 1.001)), 1e-12);
       }},
      {"a linear analysis iterates to 1e-12 and leaves the velocities",
       [&d](TOneElementBody& b) {
         SetGeneralOption(b.Body, "i_error", 1e-2);
         b.Place(TVector3(0.0), TMatrix3(1.0));
         b.E->AbsoluteToCB(true);
         b.Place(TVector3(0.0), TMatrix3(1.0), d);
         TOneElementBody ref;
         ref.Place(TVector3(0.0), TMatrix3(1.0), d);
         ref.E->AbsoluteToCB(true);
         sim::LinearizationMode = 2;
         b.E->Vf = TVector3(4.0);
         b.E->Omf = TVector3(-3.0);
         b.E->cbvU[8] = 0.25;
         b.E->AbsoluteToCB(false);
         sim::LinearizationMode = 0;
         for (int c = 7; c <= b.E->QSize; ++c) EXPECT_NEAR(b.E->cbU[size_t(c)], ref.E->cbU[size_t(c)], 1e-12);
         EXPECT_EQ(b.E->Vf, TVector3(4.0));
         EXPECT_EQ(b.E->Omf, TVector3(-3.0));
         EXPECT_EQ(b.E->cbvU[8], 0.25);
       }},
      {"pressure 0 leaves the pressure force",
       [](TOneElementBody& b) {
         b.Place(TVector3(0.0), TMatrix3(1.0));
         b.E->PressureForce = TVector6(TVector3(1, 2, 3), TVector3(4, 5, 6));
         b.E->PressureForceValue = 9;
         b.E->ComputeInternalForces();
         EXPECT_EQ(b.E->PressureForce.t, TVector3(1, 2, 3));
         EXPECT_EQ(b.E->PressureForce.r, TVector3(4, 5, 6));
         EXPECT_EQ(b.E->PressureForceValue, 9);
       }},
      {"the node pressure model adds nothing in the element",
       [](TOneElementBody& b) {
         SetGeneralOption(b.Body, "pressure", 1000);
         b.Body.SetPressureModelType(pmtNode);
         b.Place(TVector3(0.0), TMatrix3(1.0));
         b.E->ComputeInternalForces();
         EXPECT_EQ(b.E->PressureForce.t, TVector3(0.0));
         EXPECT_LT(MaxNodal(b.E->QNodes), 1e-9);
         EXPECT_NEAR(b.E->PressureForceValue, 1000 * b.T->Area, 1e-9);
       }},
      {"the frame pressure model loads the nodes with -p*Area along the normal",
       [](TOneElementBody& b) {
         SetGeneralOption(b.Body, "pressure", 1000);
         const TMatrix3 R = AxisRotation(TVector3(1, 0, 0), 0.5);
         b.Place(TVector3(0.0), R);
         b.E->ComputeInternalForces();
         // The normal of the turned plate is R's third column.
         const TVector3 n(R._[1][3], R._[2][3], R._[3][3]);
         EXPECT_LT(MaxAbsDiff(b.E->PressureForce.t, n * (-1000 * b.T->Area)), 1e-9);
         TVector3 sum(0.0);
         for (const TVector6& q : b.E->QNodes) sum += q.t;
         EXPECT_LT(MaxAbsDiff(sum, n * (-1000 * b.T->Area)), 1e-8);
       }},
      {"a node on a rigid body moves the moment by v x force",
       [](TOneElementBody& b) {
         b.Body.UseGravity = false;
         SetGeneralOption(b.Body, "pressure", 1000);
         sim::IntegrationMethod = 9;
         b.Place(TVector3(0.0), TMatrix3(1.0));
         b.E->ComputeInternalForces();
         const TVector6Array free = b.E->QNodes;
         sim::TSimRigidBody rb;
         rb.Ri0 = b.Body.Nodes[1].Position - TVector3(0.1, 0.2, 0.3);
         rb.Ai0 = TMatrix3(1.0);
         rb.Vi0 = rb.Omi0 = rb.Acc0 = rb.Eps0 = TVector3(0.0);
         rb.Ai0Presented = rb.Ri0Presented = rb.Omi0Presented = rb.Vi0Presented = rb.Wi0Presented =
             rb.Ei0Presented = true;
         TANCFNode& n = b.Body.Nodes[1];
         n.RigidBody = &rb;
         n.LocalPosition = TVector3(0.1, 0.2, 0.3);
         n.ComputeKinematics();
         b.E->ComputeInternalForces();
         sim::IntegrationMethod = 0;
         EXPECT_LT(MaxAbsDiff(b.E->QNodes[1].t, free[1].t), 1e-12);
         EXPECT_LT(MaxAbsDiff(b.E->QNodes[1].r, free[1].r + TVector3(0.1, 0.2, 0.3).x(free[1].t)), 1e-12);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRunValues run;
    TOneElementBody b;
    c.Check(b);
  }
}

TEST(ANCFElement, ADisabledElementHasNoForces) {
  TRunValues run;
  TOneElementBody b;
  SetGeneralOption(b.Body, "pressure", 1000);
  b.Place(TVector3(0.0), TMatrix3(1.0));
  b.E->ComputeInternalForces();
  ASSERT_GT(MaxNodal(b.E->QNodes), 0);
  b.Body.Nodes[0].SetActive(false);
  EXPECT_FALSE(b.E->Enabled());
  EXPECT_EQ(MaxNodal(b.E->QNodes), 0);
  b.E->ComputeInternalForces();
  EXPECT_EQ(MaxNodal(b.E->QNodes), 0);
}

TEST(ANCFElement, FrameForcesReachTheNodesAsTheirResultant) {
  TRunValues run;
  TOneElementBody b;
  b.Place(TVector3(0.0), TMatrix3(1.0));
  b.E->AbsoluteToCB(true);
  // A frame force and moment distributed to the nodes keep their resultant
  // about the frame origin.
  const TVector6 F(TVector3(1, -2, 3), TVector3(0.5, 0.25, -1));
  TVector6Array nodal(4, TVector6(0.0));
  b.E->FrameForceToNodes(F, nodal);
  TVector3 f(0.0), m(0.0);
  for (int i = 0; i < 4; ++i) {
    f += nodal[size_t(i)].t;
    m += nodal[size_t(i)].r + b.T->RoiNodes[size_t(i)].x(nodal[size_t(i)].t);
  }
  EXPECT_LT(MaxAbsDiff(f, F.t), 1e-12);
  EXPECT_LT(MaxAbsDiff(m, F.r), 1e-12);
  // The inertia loads of a unit acceleration along axis a sum to Mass*e_a.
  TDoubleArray P, R;
  b.E->GetInertiaLoadMatrices(P, R);
  ASSERT_EQ(P.size(), 36u);
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) {
      double s = 0;
      for (int j = 0; j < 4; ++j) s += P[size_t(9 * j + 3 * k + a)];
      EXPECT_NEAR(s, a == k ? b.T->Mass : 0.0, 1e-12 * b.T->Mass);
    }
}

TEST(ANCFElement, TheIterationMatrixTurnsTheTemplatesIntoNodeCoordinates) {
  TRunValues run;
  TOneElementBody b;
  b.T->ComputeSystemMatrixLocal(false);
  const TMatrix3 R = AxisRotation(TVector3(1, -1, 2), 0.7);
  b.Place(TVector3(0.3, 0, 0), R);
  b.E->AbsoluteToCB(true);
  struct TCase {
    int Method;
    const char* Name;
  };
  for (const TCase& c : {TCase{9, "moments at the nodes"}, TCase{0, "angle coordinates"}}) {
    SCOPED_TRACE(c.Name);
    sim::IntegrationMethod = c.Method;
    b.E->ComputeSystemMatrix0();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const numerics::TMatrix6x6& P = b.T->SystemMatrixLocal[size_t(i)][size_t(j)];
        const numerics::TMatrix6x6& M = b.E->M0[size_t(i)][size_t(j)];
        // Rotation blocks map angle rates: B of node i on the left, of node
        // j on the right (B = R^T-turned axes; moments: the identity).
        const TMatrix3 Bi = c.Method == 9 ? TMatrix3(1.0) : b.Body.Nodes[size_t(i)].B;
        const TMatrix3 Bj = c.Method == 9 ? TMatrix3(1.0) : b.Body.Nodes[size_t(j)].B;
        EXPECT_LT(MaxAbsDiff(M.m11, R * P.m11 * R.T()), 1e-9) << i << j;
        EXPECT_LT(MaxAbsDiff(M.m12, R * P.m12 * R.T() * Bj.T()), 1e-9) << i << j;
        EXPECT_LT(MaxAbsDiff(M.m21, Bi * R * P.m21 * R.T()), 1e-9) << i << j;
        EXPECT_LT(MaxAbsDiff(M.m22, Bi * R * P.m22 * R.T() * Bj.T()), 1e-9) << i << j;
      }
  }
}

// The factors of the element's frame map (LU of Phi^T with row
// interchanges), read for the reference below.
struct TFrameMapFactors : TCustomANCFElement {
  static const std::vector<double>& LU(const TCustomANCFElement& E) { return E.*(&TFrameMapFactors::fJT); }
  static const std::vector<int>& Pivots(const TCustomANCFElement& E) { return E.*(&TFrameMapFactors::fPivot); }
};

// The inverse of the n x n row-major matrix A by Gauss-Jordan elimination
// with partial pivoting, in long double.
std::vector<long double> DenseInverse(std::vector<long double> A, int n) {
  std::vector<long double> X(size_t(n) * size_t(n), 0.0L);
  auto at = [n](std::vector<long double>& M, int r, int c) -> long double& { return M[size_t(r) * size_t(n) + size_t(c)]; };
  for (int r = 0; r < n; ++r) at(X, r, r) = 1;
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(at(A, r, k)) > std::fabs(at(A, p, k))) p = r;
    for (int c = 0; c < n; ++c) std::swap(at(A, k, c), at(A, p, c)), std::swap(at(X, k, c), at(X, p, c));
    const long double d = at(A, k, k);
    for (int c = 0; c < n; ++c) at(A, k, c) /= d, at(X, k, c) /= d;
    for (int r = 0; r < n; ++r) {
      if (r == k) continue;
      const long double f = at(A, r, k);
      if (f == 0) continue;
      for (int c = 0; c < n; ++c) at(A, r, c) -= f * at(A, k, c), at(X, r, c) -= f * at(X, k, c);
    }
  }
  return X;
}

TEST(ANCFElement, TheIterationMatrixOfADeformedElementIsTheFrameAndFormMatrixThroughTheInverseFrameMap) {
  TRunValues run;
  // Elements bent and twisted by tenths of a radian, so that the frame map
  // is far from the template's; the matrix holds mass, stiffness and
  // damping of the forms.
  const TVector3 d[4] = {TVector3(0.01, -0.02, 0.05), TVector3(-0.02, 0.01, -0.04), TVector3(0, 0.02, 0.03),
                         TVector3(0.01, 0, -0.06)};
  const TVector3 dr[4] = {TVector3(0.2, -0.1, 0.05), TVector3(0, 0.3, -0.2), TVector3(-0.1, 0, 0.2),
                          TVector3(0.15, -0.25, 0)};
  struct TCase {
    int Method;
    int AnglesType;
    const char* Name;
  };
  for (const TCase& c : {TCase{9, 4, "moments at the nodes"}, TCase{0, 4, "angle coordinates"},
                         TCase{0, 1, "other angles"}}) {
    SCOPED_TRACE(c.Name);
    TOneElementBody b(1.0, 0.8, 0.2, c.AnglesType);
    b.T->ComputeSystemMatrixLocal(false);
    b.T->SystemStiffnessWeight = 0.25;
    b.T->SystemDampingWeight = 0.5;
    const TMatrix3 R = AxisRotation(TVector3(1, -1, 2), 0.7);
    b.Place(TVector3(0.3, -0.1, 0.2), R, d, dr);
    b.E->AbsoluteToCB(true);
    ASSERT_EQ(sim::SimulationErrorCode, 0);
    sim::IntegrationMethod = c.Method;
    b.E->ComputeSystemMatrix0();
    // Phi^T = P^T L U from the factors, Phi^-1 by Gauss-Jordan.
    const int n = b.E->QSize;
    const std::vector<double>& LU = TFrameMapFactors::LU(*b.E);
    const std::vector<int>& piv = TFrameMapFactors::Pivots(*b.E);
    ASSERT_EQ(LU.size(), size_t(n) * size_t(n));
    std::vector<long double> PhiT(size_t(n) * size_t(n), 0.0L);
    for (int r = 0; r < n; ++r)
      for (int col = 0; col < n; ++col) {
        long double s = 0;
        for (int k = 0; k <= std::min(r, col); ++k)
          s += (k == r ? 1.0L : (long double)LU[size_t(r) * size_t(n) + size_t(k)]) * LU[size_t(k) * size_t(n) + size_t(col)];
        PhiT[size_t(r) * size_t(n) + size_t(col)] = s;
      }
    for (int k = n - 1; k >= 0; --k)
      for (int col = 0; col < n; ++col)
        std::swap(PhiT[size_t(k) * size_t(n) + size_t(col)], PhiT[size_t(piv[size_t(k)] - 1) * size_t(n) + size_t(col)]);
    std::vector<long double> Phi(size_t(n) * size_t(n));
    for (int r = 0; r < n; ++r)
      for (int col = 0; col < n; ++col) Phi[size_t(r) * size_t(n) + size_t(col)] = PhiT[size_t(col) * size_t(n) + size_t(r)];
    const std::vector<long double> X = DenseInverse(Phi, n);
    // M = Phi^-T (W + D) Phi^-1, D the forms' weighted stiffness and damping.
    std::vector<long double> WX(size_t(n) * size_t(n), 0.0L), M(size_t(n) * size_t(n), 0.0L);
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const long double w = b.T->FrameFormMass(j + 1, k + 1) + (j == k ? b.E->WeightedFormStiffness(j + 1) : 0.0);
        for (int col = 0; col < n; ++col) WX[size_t(j) * size_t(n) + size_t(col)] += w * X[size_t(k) * size_t(n) + size_t(col)];
      }
    for (int r = 0; r < n; ++r)
      for (int col = 0; col < n; ++col) {
        long double s = 0;
        for (int j = 0; j < n; ++j) s += X[size_t(j) * size_t(n) + size_t(r)] * WX[size_t(j) * size_t(n) + size_t(col)];
        M[size_t(r) * size_t(n) + size_t(col)] = s;
      }
    double largest = 0;
    for (long double m : M) largest = std::max(largest, double(std::fabs(m)));
    ASSERT_GT(largest, 0);
    // In node coordinates: the frame's axes A0f, and on the rotations the
    // nodes' angle-rate axes B (moments: the identity), as for the template.
    const TMatrix3 A = b.E->A0f;
    double worst = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        numerics::TMatrix6x6 P;
        for (int a = 0; a < 6; ++a)
          for (int e = 0; e < 6; ++e)
            P.Block(a / 3 + 1, e / 3 + 1)._[a % 3 + 1][e % 3 + 1] = double(M[size_t(6 * i + a) * size_t(n) + size_t(6 * j + e)]);
        const TMatrix3 Bi = c.Method == 9 ? TMatrix3(1.0) : b.Body.Nodes[size_t(i)].B;
        const TMatrix3 Bj = c.Method == 9 ? TMatrix3(1.0) : b.Body.Nodes[size_t(j)].B;
        const numerics::TMatrix6x6& G = b.E->M0[size_t(i)][size_t(j)];
        worst = std::max({worst, MaxAbsDiff(G.m11, A * P.m11 * A.T()), MaxAbsDiff(G.m12, A * P.m12 * A.T() * Bj.T()),
                          MaxAbsDiff(G.m21, Bi * A * P.m21 * A.T()), MaxAbsDiff(G.m22, Bi * A * P.m22 * A.T() * Bj.T())});
      }
    EXPECT_LT(worst, 1e-12 * largest) << "largest entry " << largest;
  }
}

TEST(ANCFElement, ShellPointsFollowTheFrameAndTheNodalDisplacements) {
  TRunValues run;
  TOneElementBody b(1.0, 0.8, 0.0);
  const TMatrix3 R = AxisRotation(TVector3(0, 0, 1), 0.4);
  b.Place(TVector3(1, 2, 3), R);
  b.E->AbsoluteToCB(true);
  // Undeformed: the point of the mid-plane, turned and moved with the frame.
  for (const TVector3& p : {TVector3(0.1, -0.2, 0), TVector3(-0.5, 0.4, 0), TVector3(0.0)})
    EXPECT_LT(MaxAbsDiff(b.E->GetPoint0(p._[1], p._[2]), TVector3(1, 2, 3) + R * p), 1e-12);
  // A relative deflection w of node 1 shows at node 1 and nowhere at the
  // other nodes.
  b.E->Q[0].t = TVector3(0.002, -0.001, 0.01);
  for (int i = 0; i < 4; ++i) {
    const TVector3& r = b.T->RoiNodes[size_t(i)];
    const TVector3 u = b.E->GetU(r._[1], r._[2]);
    EXPECT_LT(MaxAbsDiff(u, i == 0 ? b.E->Q[0].t : TVector3(0.0)), 1e-12) << i;
  }
}

TEST(ANCFElement, TwoThreadsFailingAtOnceSetTheCodeOnce) {
  TRunValues run;
  // A tolerance of 0 cannot be met: both frame iterations give up after
  // 100 passes.
  TOneElementBody a, b;
  for (TOneElementBody* x : {&a, &b}) {
    SetGeneralOption(x->Body, "i_error", 0);
    const TVector3 d[4] = {TVector3(1e-3, 0, 0), TVector3(0.0), TVector3(0.0), TVector3(0.0)};
    x->Place(TVector3(0.0), TMatrix3(1.0), d);
  }
  TMessages shown;
  std::thread t1([&] { a.E->AbsoluteToCB(true); });
  std::thread t2([&] { b.E->AbsoluteToCB(true); });
  t1.join();
  t2.join();
  EXPECT_EQ(sim::SimulationErrorCode, FloatingFrameErrorCode);
  // No message from the elements; the run control takes the text once.
  EXPECT_TRUE(shown.Shown.empty());
  EXPECT_EQ(sim::TakeRunErrorText(), TextFloatingFrameFails);
  EXPECT_EQ(sim::TakeRunErrorText(), 0);
  // While the code stays set, the iteration returns at once.
  a.E->nCountX = -4;
  a.E->AbsoluteToCB(true);
  EXPECT_EQ(a.E->nCountX, -4);
}

// The angular velocity (first frame's components) of R(t) from R' R^T by
// central differences; R by Rodrigues' formula of the turn by |r| about r.
TVector3 TurnRate(const std::function<TVector3(double)>& r, double t, double h) {
  auto R = [&](double x) {
    const TVector3 v = r(x);
    return v.abs() > 0 ? AxisRotation(v, v.abs()) : TMatrix3(1.0);
  };
  const TMatrix3 dR = (R(t + h) - R(t - h)) * (1 / (2 * h));
  const TMatrix3 W = dR * R(t).T();
  return TVector3(0.5 * (W._[3][2] - W._[2][3]), 0.5 * (W._[1][3] - W._[3][1]), 0.5 * (W._[2][1] - W._[1][2]));
}

TEST(ANCFElement, ANodesTurnAgainstTheFrameItsRatesAndTheirProducts) {
  // Along paths r(t) = r0 + v t + a t^2 / 2: small turns (the series), a
  // radian, past a right angle and past a half turn.
  struct TCase {
    TVector3 r0, v, a;
  };
  const TCase cases[] = {{TVector3(0.0), TVector3(0.3, -0.2, 0.5), TVector3(1, 2, -1)},
                         {TVector3(0.01, -0.03, 0.02), TVector3(0.3, -0.2, 0.5), TVector3(-1, 0.5, 2)},
                         {TVector3(0.4, -0.7, 0.5), TVector3(1.5, 0.7, -0.4), TVector3(0.5, -2, 1)},
                         {TVector3(0.0, 2.0, 0.3), TVector3(-0.6, 2.5, 0.1), TVector3(3, 1, -2)},
                         {TVector3(1.8, -2.1, 0.9), TVector3(0.2, 0.9, -1.7), TVector3(-1, 1, 1)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.r0.abs());
    auto r = [&](double t) { return c.r0 + c.v * t + c.a * (0.5 * t * t); };
    const double l = c.r0.abs();
    EXPECT_LT(MaxAbsDiff(TCustomANCFElement::NodeTurn(c.r0), l > 0 ? AxisRotation(c.r0, l) : TMatrix3(1.0)), 1e-15);
    TVector3 g1, g2, g3;
    TCustomANCFElement::AngleRateAxes(c.r0, g1, g2, g3);
    const TVector3 w = g1 * c.v._[1] + g2 * c.v._[2] + g3 * c.v._[3];
    EXPECT_LT(MaxAbsDiff(w, TurnRate(r, 0, 1e-6)), 1e-9);
    // The angular acceleration: the rate map times r'' and the products of
    // the rates.
    const double h = 1e-3;
    const TVector3 dw = (TurnRate(r, h, 1e-6) - TurnRate(r, -h, 1e-6)) * (1 / (2 * h));
    const TVector3 e = g1 * c.a._[1] + g2 * c.a._[2] + g3 * c.a._[3] + TCustomANCFElement::AngleRateProducts(c.r0, c.v);
    EXPECT_LT(MaxAbsDiff(e, dw), 2e-5 * std::max(1.0, dw.abs()));
  }
}

TEST(ANCFElement, AnElementBentUntilItsNodesStandPastARightAngleToItsFrame) {
  TRunValues run;
  // The nodes at x- turned by +b about the frame's y, those at x+ by -b,
  // in steps of 5 degrees to 120, each step from the frame before: the
  // frame stays, the forms hold the nodes' turns.
  TOneElementBody b(1.0, 0.8, 0.0, 4, SoftPlate);
  b.Place(TVector3(0.0), TMatrix3(1.0));
  b.E->AbsoluteToCB(true);
  const double deg = 3.141592653589793 / 180;
  for (int k = 1; k <= 24; ++k) {
    const double beta = 5 * k * deg;
    TVector3 dr[4];
    for (int i = 0; i < 4; ++i) dr[i] = TVector3(0, b.T->RoiNodes[size_t(i)]._[1] < 0 ? beta : -beta, 0);
    b.Place(TVector3(0.0), TMatrix3(1.0), nullptr, dr);
    b.E->AbsoluteToCB(false);
    ASSERT_EQ(sim::SimulationErrorCode, 0) << 5 * k << " degrees";
    EXPECT_LT(MaxAbsDiff(b.E->A0f, TMatrix3(1.0)), 1e-9) << 5 * k;
    for (int i = 0; i < 4; ++i) {
      const TMatrix3 turn = b.E->A0f.T() * b.Body.Nodes[size_t(i)].Orientation;
      EXPECT_LT(MaxAbsDiff(TCustomANCFElement::NodeTurn(b.E->Q[size_t(i)].r), turn), 1e-10) << 5 * k << " node " << i;
      EXPECT_NEAR(b.E->Q[size_t(i)].r._[2], dr[i]._[2], 1e-8) << 5 * k << " node " << i;
    }
  }
  // There the nodal forces are the gradient of the elastic energy: the
  // frame map's rows of the angles are the derivative of the turn.
  const TVector3 d[4] = {TVector3(0.01, -0.02, 0.03), TVector3(-0.02, 0.01, 0.0), TVector3(0.0, 0.02, -0.01),
                         TVector3(0.01, 0.0, 0.02)};
  TVector3 dr[4];
  for (int i = 0; i < 4; ++i)
    dr[i] = TVector3(0.1 * i - 0.15, b.T->RoiNodes[size_t(i)]._[1] < 0 ? 2.0 : -2.0, 0.05 * i);
  b.Place(TVector3(0.0), TMatrix3(1.0), d, dr);
  b.E->ComputeInternalForces();
  ASSERT_EQ(sim::SimulationErrorCode, 0);
  const TVector6Array forces = b.E->QNodes;
  const double scale = MaxNodal(forces);
  ASSERT_GT(scale, 0);
  const double h = 1e-7;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 6; ++k) {
      TANCFNode& n = b.Body.Nodes[size_t(i)];
      const double x0 = n.X[k];
      auto energy = [&](double x) {
        n.X[k] = x;
        b.Kinematics();
        b.E->AbsoluteToCB(false);
        return ElasticEnergy(*b.E, *b.T);
      };
      const double g = (energy(x0 + h) - energy(x0 - h)) / (2 * h);
      n.X[k] = x0;
      b.Kinematics();
      b.E->AbsoluteToCB(false);
      EXPECT_NEAR(forces[size_t(i)][k + 1], g, 1e-6 * scale) << "node " << i << " coordinate " << k + 1;
    }
}

}  // namespace

namespace {

// The element's follower-pressure load stiffness (protected).
struct TPressureStiffnessOf : TRectangleANCFElement {
  static bool Of(TRectangleANCFElement& E, double P, std::vector<double>& K) {
    return (E.*(&TPressureStiffnessOf::SurfacePressureStiffness))(P, K);
  }
};

}  // namespace

// The pressure's load stiffness of a bent and twisted element: over the
// surface's points, each node coordinate c turns and stretches the area
// vector n dA = ra x rb W by (ra x Db_c - rb x Da_c) W, and coordinate r's
// force -P D_r . n dA changes by -P D_r . that: K[r][c] is the sum of these
// over the points, with ra, rb the tangents at the present forms (the
// template's plus Da, Db times the element's relative coordinates). Summed
// here in long double from the template's surface data; the coordinates no
// form moves the tangents with have columns of exact zeros.
TEST(ANCFElement, ThePressuresLoadStiffnessSumsTheAreaVectorsChangeOverTheSurfacesPoints) {
  TRunValues run;
  const TVector3 d[4] = {TVector3(0.01, -0.02, 0.05), TVector3(-0.02, 0.01, -0.04), TVector3(0, 0.02, 0.03),
                         TVector3(0.01, 0, -0.06)};
  const TVector3 dr[4] = {TVector3(0.2, -0.1, 0.05), TVector3(0, 0.3, -0.2), TVector3(-0.1, 0, 0.2),
                          TVector3(0.15, -0.25, 0)};
  TOneElementBody b(1.0, 0.8, 0.2);
  b.Place(TVector3(0.3, -0.1, 0.2), AxisRotation(TVector3(1, -1, 2), 0.7), d, dr);
  b.E->AbsoluteToCB(true);
  ASSERT_EQ(sim::SimulationErrorCode, 0);
  const auto& points = b.T->SurfacePoints;
  ASSERT_FALSE(points.empty());
  constexpr int n = 24;
  long double q[n];
  for (int i = 0; i < 4; ++i)
    for (int a = 1; a <= 3; ++a) {
      q[6 * i + a - 1] = b.E->Q[size_t(i)].t._[a];
      q[6 * i + 2 + a] = b.E->Q[size_t(i)].r._[a];
    }
  const double P = 2e5;
  std::vector<long double> want(size_t(n) * n, 0.0L);
  bool moves[n] = {};
  auto cross = [](const long double* u, const TVector3& v, long double* w) {
    w[0] = u[1] * v._[3] - u[2] * v._[2];
    w[1] = u[2] * v._[1] - u[0] * v._[3];
    w[2] = u[0] * v._[2] - u[1] * v._[1];
  };
  for (const auto& sp : points) {
    long double ra[3], rb[3];
    for (int k = 0; k < 3; ++k) {
      ra[k] = sp.Xa._[k + 1];
      rb[k] = sp.Xb._[k + 1];
      for (int c = 0; c < n; ++c) {
        ra[k] += q[c] * sp.Da[size_t(c)]._[k + 1];
        rb[k] += q[c] * sp.Db[size_t(c)]._[k + 1];
      }
    }
    for (int c = 0; c < n; ++c) {
      long double u[3], v[3];
      cross(ra, sp.Db[size_t(c)], u);
      cross(rb, sp.Da[size_t(c)], v);
      for (int k = 0; k < 3; ++k) moves[c] = moves[c] || sp.Da[size_t(c)]._[k + 1] != 0 || sp.Db[size_t(c)]._[k + 1] != 0;
      for (int r = 0; r < n; ++r)
        for (int k = 0; k < 3; ++k)
          want[size_t(r) * n + size_t(c)] += -(long double)P * sp.W * sp.D[size_t(r)]._[k + 1] * (u[k] - v[k]);
    }
  }
  std::vector<double> K;
  ASSERT_TRUE(TPressureStiffnessOf::Of(*b.E, P, K));
  ASSERT_EQ(K.size(), size_t(n) * n);
  long double largest = 0;
  for (long double w : want) largest = std::max(largest, std::fabs(w));
  ASSERT_GT(largest, 1e3);
  double worst = 0;
  int still = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      worst = std::max(worst, double(std::fabs(K[size_t(r) * n + size_t(c)] - want[size_t(r) * n + size_t(c)]) / largest));
      if (!moves[c]) {
        ++still;
        EXPECT_TRUE(K[size_t(r) * n + size_t(c)] == 0 && !std::signbit(K[size_t(r) * n + size_t(c)])) << r << " " << c;
      }
    }
  EXPECT_LT(worst, 1e-13);
  // Some columns see no form move the tangents (the tests of exact zeros
  // above ran).
  EXPECT_GT(still, 0);
}
