// The flexible body's generalised forces, external loads, iteration matrix,
// its profile and the rebuild rules of the templates' system matrices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "numerics/DyxSt.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/LASolverLink.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

constexpr double g = 9.81;

// Gravity along -z through a first simulation subsystem; the run-wide
// switches cleared before and after.
struct TGravityRun {
  sim::TSimSubsystem Subsystem;
  std::vector<sim::TSimSubsystem*> SavedList;
  TGravityRun() {
    Reset();
    SavedList = sim::SimSubsystems;
    Subsystem.IGravitation = TVector3(0, 0, -1);
    sim::SimSubsystems = {nullptr, &Subsystem};
  }
  ~TGravityRun() {
    sim::SimSubsystems = SavedList;
    Reset();
  }
  static void Reset() {
    sim::LinearizationMode = 0;
    sim::SimulationStarting = false;
    sim::IntegrationMethod = 0;
  }
};

// A plate NA x NB cells of one shared rectangular template, the mesh
// numbered as the rectangular plate numbers it: node (k, j) is k + j(NA + 1),
// the element of cell (i, a) has the nodes (i, a), (i, a+1), (i+1, a+1),
// (i+1, a).
struct TMeshBody {
  TANCFBodyHost Host;
  TPlateBody Body{&Host};
  TANCFRectangleTemplate* T = nullptr;
  int NA, NB;

  TMeshBody(int na, int nb, double A, double B, const TMaterial& m = {}) : NA(na), NB(nb) {
    auto t = std::make_unique<TANCFRectangleTemplate>(&Body);
    SetPlate(*t, A / NA, B / NB, 0.0, m);
    T = t.get();
    Body.TemplateList.push_back(std::move(t));
    Body.SetcbElementStyle(true);
    SetGeneralOption(Body, "dratio", 0);
    SetGeneralOption(Body, "i_error", 1e-13);
    Body.Init();
    Body.SetNBodyNodes((NA + 1) * (NB + 1));
    Body.SetNElements(NA * NB);
    for (int j = 0; j <= NB; ++j)
      for (int k = 0; k <= NA; ++k)
        Node(k, j).LocalPosition = TVector3(-A / 2 + k * A / NA, -B / 2 + j * B / NB, 0);
    for (int a = 0; a < NB; ++a)
      for (int i = 0; i < NA; ++i) {
        TCustomANCFElement* e = Body.GetElement(i + a * NA);
        e->SetETemplate(T);
        e->ENodes = {&Node(i, a), &Node(i, a + 1), &Node(i + 1, a + 1), &Node(i + 1, a)};
      }
    Body.InitNodeTopology();
  }

  TANCFNode& Node(int k, int j) { return Body.Nodes[size_t(k + j * (NA + 1))]; }
  int Size() const { return 6 * (NA + 1) * (NB + 1); }

  // Every node at rest at R + its local position, axes parallel to global.
  void PlaceFlat(const TVector3& R) {
    for (TANCFNode& n : Body.Nodes) {
      const TVector3 p = R + n.LocalPosition;
      const TVector3 a = TMatrix3(1.0).GetAnglesVector(n.AnglesType);
      for (int k = 0; k < 3; ++k) {
        n.X[k] = p._[k + 1];
        n.X[k + 3] = a._[k + 1];
        n.V[k] = n.V[k + 3] = n.A[k] = n.A[k + 3] = 0;
      }
    }
    Body.ComputeKinematics(false);
  }
};

// A 1-based square matrix as row pointers over its own storage.
struct TRowMatrix {
  int n;
  std::vector<double> Data;
  std::vector<numerics::VectRPtr> Rows;
  explicit TRowMatrix(int n_) : n(n_), Data(size_t(n_) * size_t(n_), 0.0) {
    for (int i = 0; i < n; ++i) Rows.emplace_back(Data.data() + size_t(i) * size_t(n));
  }
  numerics::MatrRPtr Ptr() { return numerics::MatrRPtr(Rows.data()); }
  double operator()(int i, int j) const { return Data[size_t(i - 1) * size_t(n) + size_t(j - 1)]; }
  // The symmetric matrix whose lower triangle this is.
  double Sym(int i, int j) const { return i >= j ? (*this)(i, j) : (*this)(j, i); }
  double Quadratic(const std::vector<double>& u) const {
    double s = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) s += u[size_t(i - 1)] * Sym(i, j) * u[size_t(j - 1)];
    return s;
  }
};

std::vector<double> GForces(TCustomANCFBody& Body, int n) {
  std::vector<double> b(size_t(n), 0.0);
  Body.GetGForces(numerics::VectRPtr(b.data()));
  return b;
}

// ---------------------------------------------------------------------------
// Generalised forces and loads
// ---------------------------------------------------------------------------

// At rest, undeformed and parallel to the global axes, the nodal forces of
// a free plate are minus its weight: their sum is -m*g (the generalised
// forces carry the sign of the residual M*a - F), and their moment about
// the global origin is that of -m*g at the plate's centre. The node axes B
// turn moments into angle forces.
TEST(ANCFBodyForces, AFreePlatesGravityForcesSumToItsWeight) {
  TGravityRun run;
  const TMaterial mat;  // steel, h = 0.01
  const double A = 1.2, B = 0.6;
  const double m = mat.rho * mat.h * A * B;
  for (auto [na, nb] : {std::pair{1, 1}, std::pair{3, 2}}) {
    TMeshBody b(na, nb, A, B, mat);
    b.Body.UseGravity = true;
    const TVector3 R(0.3, -0.2, 0.5);
    b.PlaceFlat(R);
    EXPECT_NEAR(b.Body.GetTotalMass(), m, 1e-9 * m);
    const std::vector<double> q = GForces(b.Body, b.Size());
    TVector3 F(0.0), M(0.0);
    for (const TANCFNode& n : b.Body.Nodes) {
      const size_t c = size_t(n.CoordIndex);
      const TVector3 f(q[c], q[c + 1], q[c + 2]);
      const TVector3 ang(q[c + 3], q[c + 4], q[c + 5]);
      F += f;
      M += n.Position.x(f) + n.B.T_mul(ang);
    }
    const TVector3 W(0, 0, m * g);
    EXPECT_LT(MaxAbsDiff(F, W), 1e-9 * m * g) << na << "x" << nb;
    EXPECT_LT(MaxAbsDiff(M, R.x(W)), 1e-9 * m * g) << na << "x" << nb;
  }
}

// A load on a node enters with a minus sign: the force on the node's
// translations, the torque (global axes, kept in the body's axes) as B times
// it on the node's angles. A point that is no node takes nothing.
TEST(ANCFBodyForces, ExternalLoadsOnNodes) {
  TGravityRun run;
  TOneElementBody b(1.0, 0.8, 0.0);
  const TVector3 d[4] = {TVector3(0.0), TVector3(0.0), TVector3(0.0), TVector3(0.0)};
  const TVector3 dr[4] = {TVector3(0.0), TVector3(0.0), TVector3(0.3, -0.2, 0.4), TVector3(0.0)};
  b.Place(TVector3(0.0), AxisRotation(TVector3(1, 1, 0), 0.5), d, dr);
  b.Body.ComputeKinematics(false);
  const std::vector<double> q0 = GForces(b.Body, 24);

  const TANCFNode& n2 = b.Body.Nodes[2];
  ASSERT_GT(MaxAbsDiff(n2.B, TMatrix3(1.0)), 0.1);
  const TVector3 F(1, -2, 3), Tq(0.5, 0.25, -1);
  int index = -1;
  b.Body.AddForce(F, Tq, n2.LocalPosition, index);
  EXPECT_EQ(index, 2);
  // A second load on the same node adds.
  b.Body.AddForce(F, Tq, TVector3(0.0), index);
  int none = -1;
  b.Body.AddForce(F, Tq, TVector3(0.123, 0.456, 0), none);
  EXPECT_EQ(none, -2);
  int negative = -2;
  b.Body.AddForce(F, Tq, n2.LocalPosition, negative);
  EXPECT_EQ(negative, -2);

  const std::vector<double> q1 = GForces(b.Body, 24);
  const TVector3 tb = n2.B * (b.Body.GetAi0Body().T_mul(Tq) * 2);
  for (int k = 0; k < 24; ++k) {
    double expected = q0[size_t(k)];
    if (k >= 12 && k < 15) expected -= 2 * F._[k - 11];
    if (k >= 15 && k < 18) expected -= tb._[k - 14];
    EXPECT_NEAR(q1[size_t(k)], expected, 1e-12) << k;
  }
  // The kinematics start every evaluation without loads.
  b.Body.ComputeKinematics(false);
  const std::vector<double> q2 = GForces(b.Body, 24);
  for (int k = 0; k < 24; ++k) EXPECT_NEAR(q2[size_t(k)], q0[size_t(k)], 1e-12) << k;
}

// An inactive node and the nodes of a disabled element take none of its
// forces.
TEST(ANCFBodyForces, InactiveNodesAndDisabledElementsGiveNothing) {
  TGravityRun run;
  TMeshBody b(2, 1, 1.0, 0.5);
  b.Body.UseGravity = true;
  b.PlaceFlat(TVector3(0.0));
  b.Body.GetElement(1)->SetEnabled(false);
  b.Body.ComputeKinematics(false);
  std::vector<double> q = GForces(b.Body, b.Size());
  // Nodes (2, 0) and (2, 1) belong to element 1 only.
  for (int node : {2, 5})
    for (int k = 0; k < 6; ++k) EXPECT_EQ(q[size_t(6 * node + k)], 0.0) << node;
  // What is left is the weight of element 0.
  double fz = 0;
  for (int i = 0; i < 6; ++i) fz += q[size_t(6 * i + 2)];
  EXPECT_NEAR(fz, b.T->Mass * g, 1e-9 * b.T->Mass * g);
  b.Body.Nodes[0].SetActive(false);
  q = GForces(b.Body, b.Size());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(q[size_t(k)], 0.0);
}

// ---------------------------------------------------------------------------
// Iteration matrix
// ---------------------------------------------------------------------------

// Without a step weight the iteration matrix is the mass matrix: a rigid
// translation's quadratic form is the plate's mass exactly; a rigid turn
// about the normal through the centre (the node angles turning with it)
// approaches the polar moment m(A^2 + B^2)/12 as the mesh is refined, the
// error falling with the square of the cell size.
TEST(ANCFBodyForces, TheMassMatrixGivesMassAndMomentOfTheRigidPlate) {
  TGravityRun run;
  const TMaterial mat;
  const double A = 1.0, B = 0.4;
  const double m = mat.rho * mat.h * A * B;
  double lastError = 0;
  for (auto [na, nb] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{4, 4}}) {
    TMeshBody b(na, nb, A, B, mat);
    b.PlaceFlat(TVector3(0.0));
    TRowMatrix M(b.Size());
    b.Body.GetMassMatrix(M.Ptr());
    for (int dir = 1; dir <= 3; ++dir) {
      std::vector<double> u(size_t(b.Size()), 0.0);
      for (const TANCFNode& n : b.Body.Nodes) u[size_t(n.CoordIndex + dir - 1)] = 1;
      EXPECT_NEAR(M.Quadratic(u), m, 1e-9 * m) << na << "x" << nb << " dir " << dir;
    }
    std::vector<double> u(size_t(b.Size()), 0.0);
    for (const TANCFNode& n : b.Body.Nodes) {
      const TVector3 v = TVector3(0, 0, 1).x(n.Position);
      double a1, a2, a3;
      n.GetAngleRates(TVector3(0, 0, 1), a1, a2, a3);
      const double r[6] = {v._[1], v._[2], v._[3], a1, a2, a3};
      for (int k = 0; k < 6; ++k) u[size_t(n.CoordIndex + k)] = r[k];
    }
    const double J = m * (A * A + B * B) / 12;
    const double error = std::fabs(M.Quadratic(u) - J) / J;
    EXPECT_LT(error, 0.015) << na << "x" << nb;
    if (lastError > 0) {
      EXPECT_LT(error, lastError / 3.5) << na << "x" << nb;
    }
    lastError = error;
    // Only the lower triangle is written.
    for (int i = 1; i <= M.n; ++i)
      for (int j = i + 1; j <= M.n; ++j) ASSERT_EQ(M(i, j), 0.0) << i << "," << j;
  }
}

// The solution of the dense system K x = r by Gaussian elimination with
// partial pivoting (K n x n, row-major).
std::vector<double> SolveDense(std::vector<double> K, std::vector<double> r) {
  const size_t n = r.size();
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t i = c + 1; i < n; ++i)
      if (std::fabs(K[i * n + c]) > std::fabs(K[p * n + c])) p = i;
    for (size_t j = 0; j < n; ++j) std::swap(K[c * n + j], K[p * n + j]);
    std::swap(r[c], r[p]);
    for (size_t i = c + 1; i < n; ++i) {
      const double f = K[i * n + c] / K[c * n + c];
      for (size_t j = c; j < n; ++j) K[i * n + j] -= f * K[c * n + j];
      r[i] -= f * r[c];
    }
  }
  std::vector<double> x(n, 0.0);
  for (size_t i = n; i-- > 0;) {
    double s = r[i];
    for (size_t j = i + 1; j < n; ++j) s -= K[i * n + j] * x[j];
    x[i] = s / K[i * n + i];
  }
  return x;
}

// A free plate at rest falls at g: the accelerations that make the residual
// M*a + Q vanish are g downwards on every node, the angles unaccelerated.
TEST(ANCFBodyForces, AFreePlateFallsAtG) {
  TGravityRun run;
  TMeshBody b(3, 2, 1.2, 0.8);
  b.Body.UseGravity = true;
  const TMatrix3 A = AxisRotation(TVector3(1, 2, 0.5), 0.4);
  b.PlaceFlat(TVector3(0.0));
  // Turn the whole plate rigidly, so that node axes are not the global ones.
  for (TANCFNode& n : b.Body.Nodes) {
    const TVector3 p = A * n.LocalPosition;
    const TVector3 ang = A.GetAnglesVector(n.AnglesType);
    for (int k = 0; k < 3; ++k) n.X[k] = p._[k + 1], n.X[k + 3] = ang._[k + 1];
  }
  b.Body.ComputeKinematics(false);
  const int n = b.Size();
  TRowMatrix M(n);
  b.Body.GetMassMatrix(M.Ptr());
  std::vector<double> K(size_t(n) * size_t(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) K[size_t(i - 1) * size_t(n) + size_t(j - 1)] = M.Sym(i, j);
  std::vector<double> q = GForces(b.Body, n);
  for (double& x : q) x = -x;
  const std::vector<double> a = SolveDense(K, q);
  for (const TANCFNode& nd : b.Body.Nodes) {
    const size_t c = size_t(nd.CoordIndex);
    EXPECT_NEAR(a[c], 0, 1e-7 * g) << nd.Index;
    EXPECT_NEAR(a[c + 1], 0, 1e-7 * g) << nd.Index;
    EXPECT_NEAR(a[c + 2], -g, 1e-7 * g) << nd.Index;
    // The angles' small rotary inertia makes the system stiff: their
    // accelerations are zero to 1e-7 of g over the plate's length.
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(a[c + size_t(k)], 0, 1e-7 * g / 1.2) << nd.Index << " angle " << k;
  }
}

// The profile holds every entry the assembly writes, and the assembled lower
// triangle equals the dense sum of the elements' full matrices.
TEST(ANCFBodyForces, ProfileAssemblyEqualsADenseOne) {
  TGravityRun run;
  TMeshBody b(3, 2, 1.5, 0.8);
  const TVector3 dr[4] = {TVector3(0.05, 0, 0), TVector3(0, 0.04, 0), TVector3(0, 0, 0.03), TVector3(0.02, 0.01, 0)};
  b.PlaceFlat(TVector3(0.0));
  // Bend the plate a little so that the blocks are not those of a flat one.
  for (int i = 0; i < b.Body.NBodyNodes(); ++i) {
    b.Body.Nodes[size_t(i)].X[2] += 0.01 * std::sin(1.0 + i);
    b.Body.Nodes[size_t(i)].X[3] += dr[i % 4]._[1];
    b.Body.Nodes[size_t(i)].X[4] += dr[i % 4]._[2];
  }
  b.Body.ComputeKinematics(false);
  const int n = b.Size();
  TRowMatrix M(n);
  b.Body.GetMassMatrix(M.Ptr());

  TDense D(n);
  for (const auto& e : b.Body.Elements)
    for (size_t p = 0; p < e->ENodes.size(); ++p)
      for (size_t q = 0; q < e->ENodes.size(); ++q)
        for (int r = 1; r <= 6; ++r)
          for (int s = 1; s <= 6; ++s)
            D(e->ENodes[p]->CoordIndex + r, e->ENodes[q]->CoordIndex + s) +=
                numerics::Matrix6x6Element(e->M0[p][q], r, s);
  double scale = D.MaxAbs();
  ASSERT_GT(scale, 0);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) ASSERT_NEAR(M(i, j), D(i, j), 1e-12 * scale) << i << "," << j;

  std::vector<int32_t> hor(size_t(n), 0);
  b.Body.SetMassIndexHorizon(numerics::VectIPtr(hor.data()));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j < hor[size_t(i - 1)]; ++j) ASSERT_EQ(D(i, j), 0.0) << i << "," << j;
}

// The first stored column of each row: the first coordinate of the
// lowest-numbered node that shares an element with the row's node, or the
// node's own first coordinate. Mesh 3 x 2 cells, node (k, j) = k + 4j.
TEST(ANCFBodyForces, MassIndexHorizonOfTheMesh) {
  TMeshBody b(3, 2, 1.5, 0.8);
  std::vector<int32_t> hor(size_t(b.Size()), -7);
  b.Body.SetMassIndexHorizon(numerics::VectIPtr(hor.data()));
  const struct {
    int node, lowest;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 0}, {6, 1}, {7, 2}, {8, 4}, {9, 4}, {11, 6}};
  for (const auto& c : cases)
    for (int k = 1; k <= 6; ++k)
      EXPECT_EQ(hor[size_t(6 * c.node + k - 1)], 6 * c.lowest + 1) << "node " << c.node << " coordinate " << k;
  // A disabled element links nothing: node 3 then shares no element with a
  // lower node and keeps its own first coordinate.
  b.Body.GetElement(2)->SetEnabled(false);
  b.Body.SetMassIndexHorizon(numerics::VectIPtr(hor.data()));
  EXPECT_EQ(hor[size_t(6 * 3)], 6 * 3 + 1);
  EXPECT_EQ(hor[size_t(6 * 7)], 6 * 6 + 1);
}

// The templates' system matrices are rebuilt only when the step weight moves
// by 1e-12 or more, on every call during a linear analysis (mass only), and
// mass only while the run computes its initial state.
TEST(ANCFBodyForces, SystemMatrixRebuildRules) {
  TGravityRun run;
  if (!sim::TreeList) sim::TreeList = std::make_unique<sim::TTreeList>();
  auto* tree = new sim::TTreeInfo;
  sim::TreeList->Insert(0, tree);
  struct TRemove {
    sim::TTreeInfo* t;
    ~TRemove() { sim::TreeList->Remove(t); }
  } remove{tree};
  tree->Set_GAlpha(0.5);
  tree->Set_GAlpha(0.5);
  tree->Set_GAlpha2(0.25);

  TMeshBody b(1, 1, 1.0, 0.5);
  SetGeneralOption(b.Body, "beta", 0);
  TANCFRectangleTemplate& T = *b.T;
  const double mass00 = T.MassMatrixLocalFa[0][0].m11._[3][3];
  const double full00 = mass00 + 0.25 * T.JKMatrix[0][0].m11._[3][3];
  ASSERT_GT(std::fabs(full00 - mass00), 1e-6 * std::fabs(mass00));
  auto Entry = [&] { return T.SystemMatrixLocal[0][0].m11._[3][3]; };
  auto Mark = [&] { T.SystemMatrixLocal[0][0].m11._[3][3] = -1; };

  // The first call builds with stiffness.
  b.Body.ComputeSystemMatrix();
  EXPECT_NEAR(Entry(), full00, 1e-12 * std::fabs(full00));
  const struct {
    const char* what;
    double galpha;
    bool rebuilt;
  } steps[] = {{"same weight", 0.5, false},
               {"moved by 1e-13", 0.5 + 1e-13, false},
               {"moved by 1e-11", 0.5 + 1e-13 + 1e-11, true}};
  for (const auto& s : steps) {
    Mark();
    tree->Set_GAlpha(s.galpha);
    b.Body.ComputeSystemMatrix();
    EXPECT_EQ(Entry() != -1, s.rebuilt) << s.what;
  }
  tree->Set_GAlpha(tree->_GAlpha());

  // A linear analysis: mass only, on every call.
  sim::LinearizationMode = 2;
  for (int i = 0; i < 2; ++i) {
    Mark();
    b.Body.ComputeSystemMatrix();
    EXPECT_NEAR(Entry(), mass00, 1e-12 * std::fabs(mass00)) << i;
  }
  sim::LinearizationMode = 0;
  // Back in the run with an unchanged weight the stiffness comes back.
  b.Body.ComputeSystemMatrix();
  EXPECT_NEAR(Entry(), full00, 1e-12 * std::fabs(full00));

  // The run's initial state: mass only, then the integration with the same
  // weight takes the stiffness again.
  sim::SimulationStarting = true;
  b.Body.ComputeSystemMatrix();
  EXPECT_NEAR(Entry(), mass00, 1e-12 * std::fabs(mass00));
  sim::SimulationStarting = false;
  b.Body.ComputeSystemMatrix();
  EXPECT_NEAR(Entry(), full00, 1e-12 * std::fabs(full00));
}

// ---------------------------------------------------------------------------
// Linear analysis
// ---------------------------------------------------------------------------

// A subsystem over the test's coordinate and velocity vectors, starting at
// SizeShift in the tree, with a linear-analysis solver that perturbs one
// coordinate.
struct TLASubsystem : sim::TSimSubsystem {
  struct TLink : sim::TLASolverLink {
    int Index = -1;
    int PerturbedCoordinateIndex() const override { return Index; }
  } Link;
  TDoubleArray X, V;
  explicit TLASubsystem(int n, int Shift) : X(size_t(n), 0.0), V(size_t(n), 0.0) {
    ShiftSizes(n);
    SizeShift = Shift;
    xss[1] = numerics::VectRPtr(X.data());
    xss[2] = numerics::VectRPtr(V.data());
    SLASolver = &Link;
  }
  ~TLASubsystem() override {
    xss[1] = numerics::VectRPtr();
    xss[2] = numerics::VectRPtr();
    SLASolver = nullptr;
  }
};

// The finite-difference stiffness of the generalised forces, column by
// column: with OptimalLA only the perturbed node and its elements are
// recomputed and the restore gives the elements their kept forces; without
// it everything is recomputed. Both give the same matrix, and after each
// restore the forces are those of the unperturbed state again (up to the
// tolerance of the elements' frame iteration, which starts from the last
// frame during a linear analysis).
TEST(ANCFBodyForces, OptimalLinearisationGivesTheFullStiffness) {
  TGravityRun run;
  TMeshBody b(2, 2, 1.0, 0.6);
  b.Body.UseGravity = true;
  const int n = b.Size(), shift = 12;
  TLASubsystem ss(n, shift);
  b.Host.Subsystem = &ss;
  b.PlaceFlat(TVector3(0.0));
  // A deformed state: the centre node lifted and turned.
  b.Node(1, 1).X[2] += 0.02;
  b.Node(1, 1).X[3] += 0.05;
  b.Node(2, 0).X[1] -= 0.01;
  ss.X = b.Body.bX;
  ss.V = b.Body.bV;
  sim::LinearizationMode = 1;
  // Both paths take the same difference quotient; a larger step keeps the
  // frame iteration's noise out of it.
  const double h = 1e-4;
  auto Column = [&](bool optimal, int k, std::vector<double>& Restored) {
    b.Host.OptimalLA = optimal;
    ss.Link.Index = -1;
    b.Body.ComputeKinematics(false);
    const std::vector<double> q0 = GForces(b.Body, n);
    b.Body.ANCFLAEvent(sim::laeStore);
    ss.Link.Index = optimal ? shift + k : -1;
    b.Body.bX[size_t(k - 1)] += h;
    b.Body.ComputeKinematics(false);
    const std::vector<double> q1 = GForces(b.Body, n);
    // Undo the step.
    b.Body.bX[size_t(k - 1)] = ss.X[size_t(k - 1)];
    ss.Link.Index = shift + k;
    if (optimal) {
      b.Body.ANCFLAEvent(sim::laeRestore);
    } else {
      ss.Link.Index = -1;
      b.Body.ComputeKinematics(false);
    }
    Restored = GForces(b.Body, n);
    std::vector<double> c(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) c[size_t(i)] = (q1[size_t(i)] - q0[size_t(i)]) / h;
    double big = 0, off = 0;
    for (int i = 0; i < n; ++i) {
      big = std::max(big, std::fabs(q0[size_t(i)]));
      off = std::max(off, std::fabs(Restored[size_t(i)] - q0[size_t(i)]));
    }
    EXPECT_LE(off, 1e-10 * big) << "coordinate " << k << (optimal ? " optimal" : " full");
    return c;
  };
  double scale = 0, worst = 0;
  for (int k : {1, 3, 5, 19, 27, 28, 29, 30, 33, 54}) {
    std::vector<double> r1, r2;
    const std::vector<double> full = Column(false, k, r1);
    const std::vector<double> fast = Column(true, k, r2);
    for (int i = 0; i < n; ++i) {
      scale = std::max(scale, std::fabs(full[size_t(i)]));
      worst = std::max(worst, std::fabs(full[size_t(i)] - fast[size_t(i)]));
    }
  }
  ASSERT_GT(scale, 0);
  EXPECT_LT(worst, 1e-9 * scale);
}

// Without OptimalLA or without a solver the events do nothing.
TEST(ANCFBodyForces, LinearAnalysisEventsNeedOptimalLAAndASolver) {
  TGravityRun run;
  TMeshBody b(1, 1, 1.0, 0.6);
  TLASubsystem ss(b.Size(), 0);
  b.Host.Subsystem = &ss;
  b.PlaceFlat(TVector3(0.0));
  ss.X = b.Body.bX;
  ss.X[0] += 0.5;
  ss.Link.Index = 1;
  b.Body.ANCFLAEvent(sim::laeRestore);
  EXPECT_NE(b.Body.bX[0], ss.X[0]);
  b.Host.OptimalLA = true;
  ss.SLASolver = nullptr;
  b.Body.ANCFLAEvent(sim::laeRestore);
  EXPECT_NE(b.Body.bX[0], ss.X[0]);
  ss.SLASolver = &ss.Link;
  b.Body.ANCFLAEvent(sim::laeRestore);
  EXPECT_EQ(b.Body.bX[0], ss.X[0]);
  EXPECT_EQ(b.Body.Nodes[0].Position._[1], ss.X[0]);
  // A coordinate of no node: nothing.
  ss.Link.Index = b.Size() + 1;
  b.Body.ANCFLAEvent(sim::laeRestore);
}

}  // namespace

// ---------------------------------------------------------------------------
// The iteration matrix against the forces it linearises
// ---------------------------------------------------------------------------

namespace {

// A first tree whose step weights the test sets, removed again at the end.
struct TWeightedTree {
  sim::TTreeInfo* Tree = new sim::TTreeInfo;
  TWeightedTree(double a, double a2) {
    if (!sim::TreeList) sim::TreeList = std::make_unique<sim::TTreeList>();
    sim::TreeList->Insert(0, Tree);
    Tree->Set_GAlpha(a);
    Tree->Set_GAlpha2(a2);
  }
  ~TWeightedTree() { sim::TreeList->Remove(Tree); }
};

}  // namespace

// The implicit step solves with the iteration matrix M + a D + a2 K, which
// must be the derivative of the generalised forces: M with respect to the
// node accelerations, D to the velocities and K to the coordinates, the
// fixations' springs and dampers included. At a slightly bent state at rest
// (the matrix leaves out the geometric terms of large deformations) the
// matrix the body assembles is compared, column by column, with central
// differences of GetGForces; each of the three parts is taken on its own by
// choosing the weights (a, a2) = (0, 0), (1, 0) and (0, 1) less the mass.
// The weights change between the builds without a step in between: the
// templates must follow them. One end is fixed, the other simply supported
// along it (the supports' matrix leaves out what vanishes where they hold).
TEST(ANCFBodyForces, TheIterationMatrixIsTheDerivativeOfTheForces) {
  TGravityRun run;
  TMeshBody b(3, 1, 1.2, 0.3);
  b.Body.UseGravity = true;
  SetGeneralOption(b.Body, "beta", 1e-3);
  SetGeneralOption(b.Body, "dratio", 2);
  b.PlaceFlat(TVector3(0.0));
  for (int i = 0; i < b.Body.NBodyNodes(); ++i) {
    TANCFNode& nd = b.Body.Nodes[size_t(i)];
    nd.X[2] += 4e-5 * std::sin(1.0 + i);
    nd.X[3] += 3e-5 * std::cos(2.0 + i);
    nd.X[4] += 5e-5 * std::sin(0.5 * i);
    nd.X[5] += 2e-5 * std::cos(0.7 * i);
  }
  const int n = b.Size();
  // One end held by the locking springs and dampers of the fixations.
  b.Body.ComputeKinematics(false);
  b.Body.AddFixation(0, nullptr);
  b.Body.AddFixation(4, nullptr);
  b.Body.AddSupport(3, TVector3(0, 1, 0));
  b.Body.AddSupport(7, TVector3(0, 1, 0));
  const TDoubleArray X0 = b.Body.bX;
  auto Forces = [&]() {
    b.Body.ComputeKinematics(false);
    return GForces(b.Body, n);
  };
  // The matrix of weights (a, a2), as a dense symmetric one.
  auto Matrix = [&](double a, double a2) {
    TWeightedTree tree(a, a2);
    b.Body.bX = X0;
    std::fill(b.Body.bV.begin(), b.Body.bV.end(), 0.0);
    std::fill(b.Body.bA.begin(), b.Body.bA.end(), 0.0);
    b.Body.ComputeKinematics(false);
    TRowMatrix M(n);
    b.Body.GetMassMatrix(M.Ptr());
    TDense D(n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) D(i, j) = M.Sym(i, j);
    return D;
  };
  const TDense Mass = Matrix(0, 0), Damp1 = Matrix(1, 0), Stiff1 = Matrix(0, 1);
  // The derivative of the forces by the entries of one of bX, bV, bA.
  auto Derivative = [&](TDoubleArray& Var, double h) {
    TDense J(n);
    for (int k = 1; k <= n; ++k) {
      b.Body.bX = X0;
      std::fill(b.Body.bV.begin(), b.Body.bV.end(), 0.0);
      std::fill(b.Body.bA.begin(), b.Body.bA.end(), 0.0);
      const double v = Var[size_t(k - 1)];
      Var[size_t(k - 1)] = v + h;
      const std::vector<double> qp = Forces();
      Var[size_t(k - 1)] = v - h;
      const std::vector<double> qm = Forces();
      Var[size_t(k - 1)] = v;
      for (int i = 1; i <= n; ++i) J(i, k) = (qp[size_t(i - 1)] - qm[size_t(i - 1)]) / (2 * h);
    }
    return J;
  };
  struct TPart {
    const char* what;
    TDense Expected, Got;
  };
  TDense K(n), C(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      K(i, j) = Stiff1(i, j) - Mass(i, j);
      C(i, j) = Damp1(i, j) - Mass(i, j);
    }
  TPart parts[] = {{"mass", Mass, Derivative(b.Body.bA, 1e-2)},
                   {"damping", C, Derivative(b.Body.bV, 1e-5)},
                   {"stiffness", K, Derivative(b.Body.bX, 1e-7)}};
  for (const TPart& p : parts) {
    const double scale = p.Expected.MaxAbs();
    ASSERT_GT(scale, 0) << p.what;
    double worst = 0;
    int wi = 0, wj = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const double d = std::fabs(p.Expected(i, j) - p.Got(i, j));
        if (d > worst) worst = d, wi = i, wj = j;
      }
    EXPECT_LT(worst, 1e-4 * scale) << p.what << ": worst at (" << wi << ", " << wj << "): matrix "
                                    << p.Expected(wi, wj) << ", derivative " << p.Got(wi, wj) << ", scale " << scale;
  }
}

// ---------------------------------------------------------------------------
// Energy
// ---------------------------------------------------------------------------

// The energies the run's summary counts for a flexible body: a rigid
// translation at v holds m v^2 / 2 and no strain; the weight of a flat plate
// at height z holds m g z; a small deformation at rest holds the strain
// energy q.dx / 2 of the elastic forces q it raises (a linear spring); a
// fixation moved by d holds K d^2 / 2 on a translation and KA a^2 / 2 on an
// angle.
TEST(ANCFBodyForces, TheBodysEnergies) {
  TGravityRun run;
  const TMaterial mat;
  const double A = 1.2, B = 0.3;
  const double m = mat.rho * mat.h * A * B;
  TMeshBody b(3, 1, A, B, mat);
  const double z = 0.7;
  b.PlaceFlat(TVector3(0, 0, z));
  EXPECT_NEAR(b.Body.GravityEnergy(TVector3(0, 0, -1)), m * g * z, 1e-9 * m * g * z);
  EXPECT_NEAR(b.Body.GravityEnergy(TVector3(0, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(b.Body.ElasticEnergy(), 0.0, 1e-12);
  EXPECT_NEAR(b.Body.KineticEnergy(), 0.0, 1e-12);

  const TVector3 v(0.3, -1.2, 2.0);
  for (TANCFNode& nd : b.Body.Nodes)
    for (int k = 0; k < 3; ++k) nd.V[k] = v._[k + 1];
  b.Body.ComputeKinematics(false);
  EXPECT_NEAR(b.Body.KineticEnergy(), 0.5 * m * v.mul(v), 1e-9 * m * v.mul(v));
  EXPECT_NEAR(b.Body.ElasticEnergy(), 0.0, 1e-12);

  // A small bend at rest, without gravity.
  b.Body.UseGravity = false;
  b.PlaceFlat(TVector3(0.0));
  const int n = b.Size();
  const std::vector<double> q0 = GForces(b.Body, n);
  std::vector<double> dx(size_t(n), 0.0);
  for (int i = 0; i < b.Body.NBodyNodes(); ++i) {
    const size_t c = size_t(6 * i);
    dx[c + 2] = 2e-5 * std::sin(1.0 + i);
    dx[c + 4] = 3e-5 * std::cos(0.5 * i);
    dx[c + 5] = 1e-5 * std::sin(2.0 * i);
  }
  for (int k = 0; k < n; ++k) b.Body.bX[size_t(k)] += dx[size_t(k)];
  b.Body.ComputeKinematics(false);
  const std::vector<double> q = GForces(b.Body, n);
  double work = 0;
  for (int k = 0; k < n; ++k) work += 0.5 * (q[size_t(k)] - q0[size_t(k)]) * dx[size_t(k)];
  ASSERT_GT(work, 0);
  EXPECT_NEAR(b.Body.ElasticEnergy(), work, 1e-3 * work);

  // Two fixations of one node, moved.
  b.PlaceFlat(TVector3(0.0));
  b.Body.AddFixation(0, nullptr);
  b.Body.AddFixation(0, nullptr);
  double K, KA, D, DA;
  b.Body.LockingFactors(K, KA, D, DA);
  b.Body.Nodes[0].X[1] += 1e-4;
  b.Body.Nodes[0].X[4] -= 2e-3;
  EXPECT_NEAR(b.Body.FixationEnergy(), 2 * (0.5 * K * 1e-8 + 0.5 * KA * 4e-6), 1e-9 * K * 1e-8);
}

// A simple support holds its node's place and every rotation of the node
// but the one about its edge: the node turned about the edge keeps no
// energy and feels no moment, turned by t about an axis u it keeps
// KA (1 - e.R e) = KA (1 - cos t)(1 - (u.e)^2) (the edge's direction e held
// by KA |R e - e|^2 / 2), and the support's generalised forces are that
// energy's derivatives by the node's coordinates; its damper takes the
// angular velocity across the edge alone.
TEST(ANCFBodyForces, ASupportLeavesTheRotationAboutItsEdgeFree) {
  TGravityRun run;
  TMeshBody b(1, 1, 1.0, 1.0);
  b.Body.UseGravity = false;
  const int n = b.Size();
  const TVector3 edge(1, 0, 0);
  double K, KA, D, DA;
  b.Body.LockingFactors(K, KA, D, DA);
  ASSERT_GT(KA, 0);
  ASSERT_GT(DA, 0);
  TANCFNode& nd = b.Node(0, 0);
  // The support's share of the generalised forces at the state set.
  auto SupportForces = [&] {
    b.Body.ComputeKinematics(false);
    b.Body.FreeFixation();
    const std::vector<double> without = GForces(b.Body, n);
    b.Body.AddSupport(0, edge);
    std::vector<double> with = GForces(b.Body, n);
    for (int k = 0; k < n; ++k) with[size_t(k)] -= without[size_t(k)];
    return with;
  };
  const struct {
    TVector3 Axis;
    double Angle;
  } cases[] = {{TVector3(1, 0, 0), 0.3},  {TVector3(0, 1, 0), 0.3},  {TVector3(0, 0, 1), -0.2},
               {TVector3(1, 1, 0), 0.25}, {TVector3(-1, 0, 2), 0.4}, {TVector3(1, 0, 0), -1.0}};
  for (const auto& c : cases) {
    const TVector3 u = c.Axis.Normalized();
    SCOPED_TRACE(c.Angle);
    SCOPED_TRACE(u._[1]);
    b.PlaceFlat(TVector3(0.0));
    b.Body.FreeFixation();
    b.Body.AddSupport(0, edge);
    const TVector3 a = TMatrix3::rot(u, c.Angle).GetAnglesVector(nd.AnglesType);
    for (int k = 0; k < 3; ++k) nd.X[k + 3] = a._[k + 1];
    b.Body.ComputeKinematics(false);
    const double ue = u.mul(edge);
    const double expected = KA * (1 - std::cos(c.Angle)) * (1 - ue * ue);
    EXPECT_NEAR(b.Body.FixationEnergy(), expected, 1e-12 * KA);
    const std::vector<double> q = SupportForces();
    const TDoubleArray X0 = b.Body.bX;
    for (int k = 0; k < n; ++k) {
      const int local = k - nd.CoordIndex;
      if (local < 0 || local >= 6) {
        EXPECT_EQ(q[size_t(k)], 0) << k;
        continue;
      }
      const double h = 1e-6;
      b.Body.bX[size_t(k)] = X0[size_t(k)] + h;
      b.Body.ComputeKinematics(false);
      const double ep = b.Body.FixationEnergy();
      b.Body.bX[size_t(k)] = X0[size_t(k)] - h;
      b.Body.ComputeKinematics(false);
      const double em = b.Body.FixationEnergy();
      b.Body.bX = X0;
      const double scale = local < 3 ? K * h : KA * std::max(std::fabs(std::sin(c.Angle)), 1e-3);
      EXPECT_NEAR(q[size_t(k)], (ep - em) / (2 * h), 1e-6 * scale) << local;
    }
    if (ue * ue == 1) {
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(q[size_t(nd.CoordIndex + k)], 0, 1e-9 * KA) << k;
    }
  }
  // The damper, at rest in place: an angular velocity w gives the angles
  // B DA (w - (w.e) e).
  for (const TVector3 w : {TVector3(2, 0, 0), TVector3(0, 1.5, 0), TVector3(0.5, -1, 2)}) {
    b.PlaceFlat(TVector3(0.0));
    double r[3];
    nd.GetAngleRates(w, r[0], r[1], r[2]);
    for (int k = 0; k < 3; ++k) nd.V[k + 3] = r[k];
    const std::vector<double> q = SupportForces();
    const TVector3 across = (w - edge * w.mul(edge)) * DA;
    const TVector3 expected = nd.B * across;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(q[size_t(nd.CoordIndex + k)], 0, 1e-9 * DA);
      EXPECT_NEAR(q[size_t(nd.CoordIndex + 3 + k)], expected._[k + 1], 1e-9 * DA) << k;
    }
  }
}

// ---------------------------------------------------------------------------
// Jacobians of force elements on the nodes
// ---------------------------------------------------------------------------

namespace {

// A force element whose Jacobian the test sets: that of a spring of
// stiffness k between the global points P1 (on body 1) and P2 (on body 2),
// about the global origin, as the spring elements build it.
struct TSpringJacobian : sim::TSimAppliedForce {
  void Compute() override {}
  void SetSpring(const TVector3& P1, const TVector3& P2, double k) {
    const TVector3 e = (P2 - P1).Normalized();
    const TVector3 pe = P1.x(e);
    TMatrix3 ee, pee, epe, pepe;
    ee.is_v_vT(e, e * k);
    pee.is_v_vT(pe, e * k);
    epe.is_v_vT(e, pe * k);
    pepe.is_v_vT(pe, pe * k);
    J11[1][1] = ee;
    J11[2][1] = pee;
    J11[1][2] = epe;
    J11[2][2] = pepe;
    GlobalPoints[1] = P1;
    GlobalPoints[2] = P2;
  }
};

// Two subsystems: the first holds a rigid body of three coordinates (a
// translation along x, one along z and a rotation about y through the
// origin), the second a flexible plate of one element at R.
struct TRigidAndFlexible {
  TGravityRun Run;
  sim::TSimSubsystem RigidSubsystem, FlexSubsystem;
  sim::TSimRigidBody Rigid;
  TMeshBody Plate{1, 1, 1.0, 0.8};
  std::vector<sim::TSimSubsystem*> Saved = sim::SimSubsystems;
  TRigidAndFlexible() {
    RigidSubsystem.SizeShift = 0;
    RigidSubsystem.SJointMatrix = {numerics::TVector6(TVector3(1, 0, 0), TVector3(0.0)),
                                   numerics::TVector6(TVector3(0, 0, 1), TVector3(0.0)),
                                   numerics::TVector6(TVector3(0.0), TVector3(0, 1, 0))};
    FlexSubsystem.SizeShift = 3;
    sim::SimSubsystems = {nullptr, &RigidSubsystem, &FlexSubsystem};
    Rigid.subsIndex = 1;
    Rigid.bodyIndex = 1;
    Rigid.CoordArray = {1, 2, 3};
    Plate.Body.subsIndex = 2;
    Plate.Body.bodyIndex = 1;
    Plate.PlaceFlat(TVector3(0.3, -0.2, 0.5));
  }
  ~TRigidAndFlexible() { sim::SimSubsystems = Saved; }
  // The velocity of the global point P under rigid coordinate j (1..3).
  TVector3 RigidPointVelocity(int j, const TVector3& P) const {
    const numerics::TVector6& s = RigidSubsystem.SJointMatrix[size_t(j - 1)];
    return s.t + s.r.x(P);
  }
};

}  // namespace

// A spring of stiffness k between a point P1 of a rigid body and a node of
// a flexible plate stores V = k/2 (e.(u2 - u1))^2 along its direction e:
// its Hessian gives the node's translations k e e^T, nothing for the node's
// angles (the force acts at the node), and the coupling of the node's
// translations with rigid coordinate j, -k e (e.v_j(P1)), v_j(P1) the
// velocity of P1 under that coordinate. The iteration matrix takes exactly
// these in its lower triangle, in the tree's numbering (the plate's
// subsystem after the rigid one's three coordinates), and nothing else.
TEST(ANCFBodyForces, ASpringFromARigidBodyToANodeAddsTheJacobianOfItsEnergy) {
  TRigidAndFlexible m;
  const int node = 3;
  const TANCFNode& nd = m.Plate.Node(1, 1);
  ASSERT_EQ(nd.Index, node);
  const TVector3 P1(-0.4, 0.7, 1.9), P2 = nd.Position;
  const double k = 2.5e4;
  TSpringJacobian f;
  f.SimBody1 = &m.Rigid;
  f.ibody1 = 1;
  f.SimBody2 = &m.Plate.Body;
  f.ibody2 = 1;
  f.IndexPoints[1] = -1;
  f.IndexPoints[2] = node;
  f.SetSpring(P1, P2, k);
  const int n = 3 + m.Plate.Size();
  TRowMatrix M(n);
  TCustomANCFBody::AddJacobian(f, M.Ptr());

  const TVector3 e = (P2 - P1).Normalized();
  const int row0 = 3 + nd.CoordIndex;
  std::vector<double> expected(size_t(n) * size_t(n), 0.0);
  auto at = [&](int i, int j) -> double& { return expected[size_t(i - 1) * size_t(n) + size_t(j - 1)]; };
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= a; ++b) at(row0 + a, row0 + b) = k * e._[a] * e._[b];
  for (int a = 1; a <= 3; ++a)
    for (int j = 1; j <= 3; ++j) at(row0 + a, j) = -k * e._[a] * e.mul(m.RigidPointVelocity(j, P1));
  double largest = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(M(i, j), at(i, j), 1e-9 * k) << "entry " << i << ", " << j;
      largest = std::max(largest, std::fabs(M(i, j)));
    }
  EXPECT_GT(largest, 0.1 * k);
}

// The same spring between two nodes of the plate: each node's translations
// take k e e^T, the coupling of the later node's rows with the earlier
// node's columns -k e e^T; the angles take nothing.
TEST(ANCFBodyForces, ASpringBetweenTwoNodesAddsTheJacobianOfItsEnergy) {
  TRigidAndFlexible m;
  const TANCFNode& n1 = m.Plate.Node(0, 0);
  const TANCFNode& n2 = m.Plate.Node(1, 1);
  const double k = 3e3;
  TSpringJacobian f;
  f.SimBody1 = &m.Plate.Body;
  f.ibody1 = 1;
  f.SimBody2 = &m.Plate.Body;
  f.ibody2 = 1;
  f.IndexPoints[1] = n1.Index;
  f.IndexPoints[2] = n2.Index;
  f.SetSpring(n1.Position, n2.Position, k);
  const int n = 3 + m.Plate.Size();
  TRowMatrix M(n);
  TCustomANCFBody::AddJacobian(f, M.Ptr());
  const TVector3 e = (n2.Position - n1.Position).Normalized();
  auto expected = [&](int i, int j) {
    const int r1 = 3 + n1.CoordIndex, r2 = 3 + n2.CoordIndex;
    auto in = [](int x, int r0) { return x > r0 && x <= r0 + 3; };
    if (i < j) return 0.0;
    const bool i1 = in(i, r1), i2 = in(i, r2), j1 = in(j, r1), j2 = in(j, r2);
    // Components of e only for rows and columns of a node's translations.
    auto ke = [&] { return k * e._[(i - 1 - 3) % 6 + 1] * e._[(j - 1 - 3) % 6 + 1]; };
    if ((i1 && j1) || (i2 && j2)) return ke();
    if ((i2 && j1) || (i1 && j2)) return -ke();
    return 0.0;
  };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) EXPECT_NEAR(M(i, j), expected(i, j), 1e-9 * k) << "entry " << i << ", " << j;
}

// Force elements keep the Jacobian blocks of flexible bodies out of the
// bodies' rigid entries: the flexible body answers for its nodes.
TEST(ANCFBodyForces, ForceElementsPutNoRigidBlockOnAFlexibleBody) {
  auto saved = sim::SimBodyLoads;
  InitANCFSimulationUnit();
  TRigidAndFlexible m;
  ASSERT_TRUE(sim::SimBodyLoads.IsFlexibleBody);
  EXPECT_TRUE(sim::SimBodyLoads.IsFlexibleBody(m.Plate.Body));
  EXPECT_FALSE(sim::SimBodyLoads.IsFlexibleBody(m.Rigid));
  std::vector<const sim::TSimCustomBody*> blocks;
  sim::SimBodyLoads.SetBodyJacobianBlock = [&](sim::TSimCustomBody& b, int, int, const sim::TJacobiBlock&) {
    blocks.push_back(&b);
  };
  TSpringJacobian f;
  f.SimBody1 = &m.Rigid;
  f.ibody1 = 1;
  f.SimBody2 = &m.Plate.Body;
  f.ibody2 = 1;
  f.SetSpring(TVector3(0, 0, 2), m.Plate.Node(0, 0).Position, 100);
  f.StdAddJM2Bodies();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], &m.Rigid);
  sim::SimBodyLoads = saved;
}

// A force element puts its load on a flexible body's node, not on the
// body's rigid entry: the node's generalised forces lose it (the vector
// holds elements' forces minus loads), the rigid body at the other end
// takes the opposite load as before.
TEST(ANCFBodyForces, ForceElementsPutTheirLoadsOnTheNodes) {
  auto saved = sim::SimBodyLoads;
  InitANCFSimulationUnit();
  TRigidAndFlexible m;
  std::vector<std::pair<const sim::TSimCustomBody*, TVector3>> loads;
  sim::SimBodyLoads.AddLoad = [&](sim::TSimCustomBody& b, const TVector3& F, const TVector3&, bool, bool) {
    loads.emplace_back(&b, F);
  };
  const TANCFNode& nd = m.Plate.Node(1, 0);
  const int n = m.Plate.Size();
  const std::vector<double> before = GForces(m.Plate.Body, n);
  TSpringJacobian f;
  f.SimBody1 = &m.Rigid;
  f.ibody1 = 1;
  f.SimBody2 = &m.Plate.Body;
  f.ibody2 = 1;
  f.IndexPoints[2] = -1;
  const TVector3 F(3, -4, 12);
  f.AddForce(F, TVector3(0.0), TVector3(0.0), TVector3(0, 0, 1), nd.LocalPosition, false);
  EXPECT_EQ(f.IndexPoints[2], nd.Index);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].first, &m.Rigid);
  EXPECT_LT(MaxAbsDiff(loads[0].second, F * -1.0), 1e-15);
  const std::vector<double> after = GForces(m.Plate.Body, n);
  for (int c = 0; c < n; ++c) {
    const int k = c - nd.CoordIndex;
    const double load = k >= 0 && k < 3 ? F._[k + 1] : 0.0;
    EXPECT_NEAR(after[size_t(c)], before[size_t(c)] - load, 1e-12) << "coordinate " << c + 1;
  }
  // A point that is no node takes nothing.
  m.Plate.Body.ComputeKinematics(false);
  f.IndexPoints[2] = -1;
  f.AddForce(F, TVector3(0.0), TVector3(0.0), TVector3(0, 0, 1), TVector3(0.123, 0.0, 0.0), false);
  EXPECT_EQ(f.IndexPoints[2], -2);
  const std::vector<double> none = GForces(m.Plate.Body, n);
  for (int c = 0; c < n; ++c) EXPECT_NEAR(none[size_t(c)], before[size_t(c)], 1e-12);
  sim::SimBodyLoads = saved;
}

// The stiffness in the iteration matrix follows the element's present
// shape. A strip whose nodes turn against their elements by up to 0.3 rad
// (bent along its length and twisted): the stiffness part of the matrix
// against central differences of the forces in the coordinates. The
// differences also hold the change of the map from the nodes to the
// element's forms, of the order of the forms' forces, which the matrix
// leaves out, within 2e-3 of the largest entry; the stiffness of the
// reference shape, turned with the frame only, put the stiff forms'
// stiffness (the drilling form's thousands of hertz) on the wrong
// combinations of the nodes' angles and missed by 7e-3 at 0.1 rad and 2e-2
// at 0.3 rad.
TEST(ANCFBodyForces, TheIterationMatrixsStiffnessFollowsTheBentShape) {
  TGravityRun run;
  for (const double Bend : {0.1, 0.3}) {
    SCOPED_TRACE(::testing::Message() << "bent by " << Bend << " rad");
    TMeshBody b(3, 1, 1.2, 0.3);
    SetGeneralOption(b.Body, "beta", 0);
    b.PlaceFlat(TVector3(0.0));
    for (int k = 0; k <= 3; ++k)
      for (int j = 0; j <= 1; ++j) {
        TANCFNode& nd = b.Node(k, j);
        const double s = (k - 1.5) / 1.5;
        nd.X[3] += 0.3 * Bend * s * (j == 0 ? 1 : -1);
        nd.X[4] += 0.5 * Bend * (j == 0 ? -1 : 1) * s;
        nd.X[5] += Bend * s;
      }
    const int n = b.Size();
    const TDoubleArray X0 = b.Body.bX;
    auto Matrix = [&](double a2) {
      TWeightedTree tree(0, a2);
      b.Body.bX = X0;
      b.Body.ComputeKinematics(false);
      TRowMatrix M(n);
      b.Body.GetMassMatrix(M.Ptr());
      std::vector<double> D(size_t(n) * size_t(n));
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) D[size_t(i - 1) * size_t(n) + size_t(j - 1)] = M.Sym(i, j);
      return D;
    };
    const std::vector<double> Mass = Matrix(0), Full = Matrix(1);
    double scale = 0, worst = 0;
    int wi = 0, wj = 0;
    const double h = 1e-7;
    for (int k = 1; k <= n; ++k) {
      b.Body.bX = X0;
      b.Body.bX[size_t(k - 1)] += h;
      b.Body.ComputeKinematics(false);
      const std::vector<double> qp = GForces(b.Body, n);
      b.Body.bX[size_t(k - 1)] -= 2 * h;
      b.Body.ComputeKinematics(false);
      const std::vector<double> qm = GForces(b.Body, n);
      for (int i = 1; i <= n; ++i) {
        const size_t at = size_t(i - 1) * size_t(n) + size_t(k - 1);
        const double K = Full[at] - Mass[at], d = (qp[size_t(i - 1)] - qm[size_t(i - 1)]) / (2 * h);
        scale = std::max(scale, std::fabs(d));
        if (std::fabs(K - d) > worst) worst = std::fabs(K - d), wi = i, wj = k;
      }
    }
    ASSERT_GT(scale, 0);
    std::printf("bent by %g rad: stiffness error %.3g of the largest derivative %.3g, at (%d, %d)\n", Bend, worst, scale,
                wi, wj);
    EXPECT_LT(worst, 2e-3 * scale);
  }
}
