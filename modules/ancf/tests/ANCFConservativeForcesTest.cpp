// The elastic forces of the flexible bodies are the gradient of their
// elastic energy: for each family of elements (the rectangular plate, the
// ring sector's trapezoids, the torus, whose mesh the tire reuses, and the
// triangular plate) the body's generalised forces of a deformed state,
// turned and moved as a whole by large rotations, against the central
// difference of the elements' elastic energy. The element's floating frame
// moves with the nodes; forces that left that motion out balanced moments
// about the nodes' reference places and differed from the gradient by
// about 0.6 times the element's relative rotations, so the energy a body
// held was not the energy of its state. Then the weight: forces with
// gravity against the gradient of elastic plus gravitational energy.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFAnnulus.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFPlate.h"
#include "modules/ancf/ANCFShellOfRevolution.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/triangle/TriangleANCFPlate.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/ScalarLaws.h"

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


// A flexible body of the given kind made from an input element with the
// parameters given as texts; a soft material so that the elastic forces of
// centimetre deformations stay of order one.
struct TBodyFixture {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TCustomANCFBody> Body;

  template <class TBody>
  static std::unique_ptr<TBodyFixture> Make(TANCFBodyType Kind, const std::vector<std::string>& Params) {
    auto f = std::make_unique<TBodyFixture>();
    f->Inp = new TANCFBody(&f->Model);
    f->Inp->SetName("Shell");
    f->Inp->SetANCFBodyType(Kind);
    model::TParameterList& p = *f->Inp->ANCFBodyParam()->ParameterList;
    for (size_t i = 0; i < Params.size(); ++i) p.SetParameterEx(int(i), Params[i]);
    f->Host.InpANCFBody = f->Inp;
    f->Body = std::make_unique<TBody>(&f->Host);
    TCustomANCFBody& B = *f->Body;
    B.UseGravity = false;
    B.SetcbElementStyle(true);
    SetGeneralOption(B, "dratio", 0);
    SetGeneralOption(B, "i_error", 1e-13);
    B.RefreshExpressions(false);
    return f;
  }
  ~TBodyFixture() {
    Body.reset();
    delete Inp;
  }
};

// The body's coordinates, generalised forces and elastic energy at a state.
struct TProbe {
  TCustomANCFBody& B;
  int Nodes() const { return B.NBodyNodes(); }
  void Set(const std::vector<double>& x) {
    for (int i = 0; i < Nodes(); ++i)
      for (int k = 0; k < 6; ++k) B.Nodes[size_t(i)].X[k] = x[size_t(6 * i + k)];
    for (TANCFNode& n : B.Nodes)
      for (int k = 0; k < 6; ++k) n.V[k] = n.A[k] = 0;
    // Outside a run every force evaluation finds the frames afresh.
    B.ComputeKinematics(false);
  }
  std::vector<double> Forces(const std::vector<double>& x) {
    Set(x);
    std::vector<double> q(size_t(6 * Nodes()), 0.0);
    B.GetGForces(numerics::VectRPtr(q.data()));
    return q;
  }
  double Energy(const std::vector<double>& x, const TVector3& G) {
    Set(x);
    return B.ElasticEnergy() + B.GravityEnergy(G);
  }
  std::vector<double> Current() const {
    std::vector<double> x(size_t(6 * Nodes()), 0.0);
    for (int i = 0; i < Nodes(); ++i)
      for (int k = 0; k < 6; ++k) x[size_t(6 * i + k)] = B.Nodes[size_t(i)].X[k];
    return x;
  }
};

// The reference state turned by R about the origin, moved by S, and deformed:
// node i displaced by Eps*L*d_i and turned by Eps*w_i (a fixed, uneven field
// over the nodes), before the turn.
std::vector<double> DeformedState(TCustomANCFBody& B, const std::vector<double>& Ref, double Eps, double L,
                                  const TMatrix3& R, const TVector3& S) {
  TProbe P{B};
  P.Set(Ref);
  std::vector<double> x = Ref;
  for (int i = 0; i < P.Nodes(); ++i) {
    const TANCFNode& n = B.Nodes[size_t(i)];
    const double s = double(i);
    const TVector3 d(std::sin(1.3 * s + 0.2), std::cos(2.1 * s + 0.5), std::sin(0.7 * s + 1.1));
    const TVector3 w(std::cos(1.7 * s + 0.3), std::sin(0.9 * s + 0.8), std::cos(2.9 * s + 1.4));
    const TVector3 p = S + R * (n.Position + d * (Eps * L));
    const TMatrix3 A = R * AxisRotation(w, Eps * w.abs()) * n.Orientation;
    const TVector3 a = A.GetAnglesVector(n.AnglesType);
    for (int k = 0; k < 3; ++k) {
      x[size_t(6 * i + k)] = p._[k + 1];
      x[size_t(6 * i + 3 + k)] = a._[k + 1];
    }
  }
  return x;
}

// The largest difference between the forces and the central difference of
// the energy at x, relative to the largest force.
double GradientError(TCustomANCFBody& B, const std::vector<double>& x, const TVector3& G, double* Scale = nullptr) {
  TProbe P{B};
  const std::vector<double> f = P.Forces(x);
  double scale = 0;
  for (double v : f) scale = std::max(scale, std::fabs(v));
  const double h = 1e-5;
  double err = 0;
  std::vector<double> y = x;
  for (size_t j = 0; j < x.size(); ++j) {
    y[j] = x[j] + h;
    const double ep = P.Energy(y, G);
    y[j] = x[j] - h;
    const double em = P.Energy(y, G);
    y[j] = x[j];
    err = std::max(err, std::fabs(f[j] - (ep - em) / (2 * h)));
  }
  if (Scale) *Scale = scale;
  return scale > 0 ? err / scale : err;
}

struct TFamily {
  std::string Name;
  std::function<std::unique_ptr<TBodyFixture>()> Make;
  // A length of the elements, the size of the deformation field.
  double L;
};

std::vector<TFamily> Families() {
  // A soft strip of 2 x 1 rectangular elements (length, width, thickness,
  // then the counts, as the plate's parameters).
  return {
      {"rectangular plate",
       [] {
         return TBodyFixture::Make<TRectangleANCFPlate>(ancfPlate, {"1", "0.2", "0.01", "2", "1"});
       },
       0.5},
      // A flat ring sector of trapezoids (Ri, Ro, L, H, Phi0, Phi1, Nr, Nphi).
      {"ring sector",
       [] {
         return TBodyFixture::Make<TANCFAnnulus>(ancfCone, {"0.4", "0.6", "0", "0.01", "0", "90", "1", "2"});
       },
       0.3},
      // A quarter of a torus (RPhi, RAlpha, H, Phi0, Phi1, Alpha0, Alpha1,
      // NPhi, NAlpha): the tire's mesh.
      {"torus",
       [] {
         return TBodyFixture::Make<TANCFTorus>(ancfTorus,
                                               {"0.2", "0.6", "0.01", "0", "360", "0", "90", "4", "2"});
       },
       0.25},
      // A spatial triangle in four elements (corners, thicknesses, N).
      {"triangular plate",
       [] {
         return TBodyFixture::Make<TTriangleANCFPlate>(
             ancfTriPlate, {"1", "0", "0", "0.2", "0.8", "0.3", "0", "0", "0", "0.01", "0.012", "0.008", "2"});
       },
       0.5},
  };
}

}  // namespace

TEST(ANCFConservativeForces, ElasticForcesAreTheGradientOfTheElasticEnergyUnderLargeRotations) {
  TRunValues run;
  const TMatrix3 Turn = AxisRotation(TVector3(1, 2, -1), 2.0);
  struct TCase {
    double Eps;
    bool Turned;
  };
  const TCase cases[] = {{1e-3, false}, {1e-2, true}, {5e-2, false}, {5e-2, true}, {0.1, true}};
  for (const TFamily& fam : Families()) {
    SCOPED_TRACE(fam.Name);
    auto f = fam.Make();
    TCustomANCFBody& B = *f->Body;
    ASSERT_GT(B.NBodyNodes(), 0);
    ASSERT_GT(B.NElements(), 0);
    TProbe P{B};
    const std::vector<double> ref = P.Current();
    // The reference state holds no energy.
    P.Set(ref);
    ASSERT_LT(B.ElasticEnergy(), 1e-20);
    for (const TCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << "deformation " << c.Eps << (c.Turned ? ", turned by 2 rad" : ""));
      const std::vector<double> x = DeformedState(B, ref, c.Eps, fam.L, c.Turned ? Turn : TMatrix3(1.0),
                                                  c.Turned ? TVector3(0.3, -1.2, 2) : TVector3(0.0));
      double scale = 0;
      const double e = GradientError(B, x, TVector3(0.0), &scale);
      ASSERT_GT(scale, 0);
      EXPECT_LT(e, 1e-6) << "forces up to " << scale;
      EXPECT_EQ(sim::SimulationErrorCode, 0);
      TRunValues::Reset();
      std::printf("[ %s ] deformation %g%s: gradient error %.3g of the forces (%.3g)\n", fam.Name.c_str(), c.Eps,
                  c.Turned ? " turned" : "", e, scale);
    }
  }
}

TEST(ANCFConservativeForces, WithGravityTheForcesAreTheGradientOfElasticAndGravitationalEnergy) {
  TRunValues run;
  // Gravity along -z through a first simulation subsystem.
  const TVector3 G(0, 0, -1);
  sim::TSimSubsystem Subsystem;
  Subsystem.IGravitation = G;
  const std::vector<sim::TSimSubsystem*> Saved = sim::SimSubsystems;
  sim::SimSubsystems = {nullptr, &Subsystem};
  struct TRestore {
    const std::vector<sim::TSimSubsystem*>& List;
    ~TRestore() { sim::SimSubsystems = List; }
  } restore{Saved};
  for (const TFamily& fam : Families()) {
    SCOPED_TRACE(fam.Name);
    auto f = fam.Make();
    TCustomANCFBody& B = *f->Body;
    B.UseGravity = true;
    TProbe P{B};
    const std::vector<double> ref = P.Current();
    const std::vector<double> x =
        DeformedState(B, ref, 5e-2, fam.L, AxisRotation(TVector3(0.2, 1, 0.4), 1.2), TVector3(0.0));
    EXPECT_LT(GradientError(B, x, G), 1e-6);
  }
}

namespace {

// A moving state of a body: coordinates, their rates and accelerations.
struct TMotion {
  std::vector<double> x, v, a;
};

// The body's kinetic energy and generalised forces at a moving state.
struct TMovingProbe {
  TCustomANCFBody& B;
  int Size() const { return 6 * B.NBodyNodes(); }
  void Set(const std::vector<double>& x, const std::vector<double>& v, const std::vector<double>& a) {
    for (int i = 0; i < B.NBodyNodes(); ++i)
      for (int k = 0; k < 6; ++k) {
        TANCFNode& n = B.Nodes[size_t(i)];
        n.X[k] = x[size_t(6 * i + k)];
        n.V[k] = v[size_t(6 * i + k)];
        n.A[k] = a[size_t(6 * i + k)];
      }
    B.ComputeKinematics(false);
  }
  double T(const std::vector<double>& x, const std::vector<double>& v) {
    Set(x, v, std::vector<double>(v.size(), 0.0));
    return B.KineticEnergy();
  }
  std::vector<double> Forces(const std::vector<double>& x, const std::vector<double>& v,
                             const std::vector<double>& a) {
    Set(x, v, a);
    std::vector<double> q(size_t(Size()), 0.0);
    B.GetGForces(numerics::VectRPtr(q.data()));
    return q;
  }
  // dT/dv: T is quadratic in the rates, so the central difference is exact
  // but for rounding whatever its step.
  std::vector<double> Momentum(const std::vector<double>& x, const std::vector<double>& v, double h) {
    std::vector<double> p(v.size()), w = v;
    for (size_t j = 0; j < v.size(); ++j) {
      w[j] = v[j] + h;
      const double tp = T(x, w);
      w[j] = v[j] - h;
      const double tm = T(x, w);
      w[j] = v[j];
      p[j] = (tp - tm) / (2 * h);
    }
    return p;
  }
};

// The state DeformedState gives, set moving: the body spins at Spin rad/s
// about an oblique axis through S and drifts at (0.3, -0.2, 0.5) m/s, each
// node with its own rates of deformation of size Rate (per second, on the
// positions times L) and accelerations of size Spin^2 about it.
TMotion MovingState(TCustomANCFBody& B, const std::vector<double>& x, double Spin, double Rate, double L,
                    const TVector3& S) {
  TMotion m{x, std::vector<double>(x.size(), 0.0), std::vector<double>(x.size(), 0.0)};
  TMovingProbe P{B};
  P.Set(x, m.v, m.a);
  const TVector3 Om = TVector3(0.3, -0.5, 0.8) * (Spin / TVector3(0.3, -0.5, 0.8).abs());
  for (int i = 0; i < B.NBodyNodes(); ++i) {
    const TANCFNode& n = B.Nodes[size_t(i)];
    const double s = double(i);
    const TVector3 dv(std::cos(0.8 * s + 0.1), std::sin(1.9 * s + 0.4), std::cos(1.1 * s + 2.0));
    const TVector3 dw(std::sin(2.3 * s + 0.6), std::cos(0.5 * s + 1.3), std::sin(1.4 * s + 0.2));
    const TVector3 vel = TVector3(0.3, -0.2, 0.5) + Om.x(n.Position - S) + dv * (Rate * L);
    const TVector3 w = Om + dw * Rate;
    double r1, r2, r3;
    n.GetAngleRates(w, r1, r2, r3);
    const double rates[6] = {vel._[1], vel._[2], vel._[3], r1, r2, r3};
    for (int k = 0; k < 6; ++k) {
      m.v[size_t(6 * i + k)] = rates[k];
      m.a[size_t(6 * i + k)] = Spin * Spin * (k < 3 ? L : 1.0) * std::sin(1.7 * s + 0.9 * k + 0.3);
    }
  }
  return m;
}

// Lagrange's equations of the reported kinetic energy T against the body's
// inertia forces (its forces at the moving state less those of the same
// place at rest), and the mass matrix d2T/dv2 against the forces' derivative
// by the accelerations. Both errors relative to the largest entry.
// Power: d/dt(T + U) = d(T + U)/dx . v + dT/dv . a at the accelerations a
// that the body's own equations give (its mass matrix times them balancing
// its forces at the state), relative to the sum of the terms' sizes.
struct TLagrangeCheck {
  double Inertia = 0, InertiaScale = 0, Mass = 0, MassScale = 0, Power = 0, PowerScale = 0;
};

// x := A^-1 b by Gaussian elimination with partial pivoting (A n x n,
// row-major, overwritten).
std::vector<double> Solve(std::vector<double> A, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t r = k + 1; r < n; ++r)
      if (std::fabs(A[r * n + k]) > std::fabs(A[p * n + k])) p = r;
    if (p != k) {
      for (size_t c = 0; c < n; ++c) std::swap(A[k * n + c], A[p * n + c]);
      std::swap(b[k], b[p]);
    }
    for (size_t r = k + 1; r < n; ++r) {
      const double f = A[r * n + k] / A[k * n + k];
      if (f == 0) continue;
      for (size_t c = k; c < n; ++c) A[r * n + c] -= f * A[k * n + c];
      b[r] -= f * b[k];
    }
  }
  for (size_t k = n; k-- > 0;) {
    double t = b[k];
    for (size_t c = k + 1; c < n; ++c) t -= A[k * n + c] * b[c];
    b[k] = t / A[k * n + k];
  }
  return b;
}

TLagrangeCheck CheckLagrange(TCustomANCFBody& B, const TMotion& m) {
  TMovingProbe P{B};
  const size_t n = m.x.size();
  const std::vector<double> zero(n, 0.0);
  const std::vector<double> f = P.Forces(m.x, m.v, m.a), f0 = P.Forces(m.x, zero, zero);
  // d/dt dT/dv along the motion, by central differences in time of steps
  // dt and dt/2, extrapolated (Richardson) so that a body turning and
  // deforming at a hundred radians a second is measured to 1e-8.
  double vmax = 0;
  for (double v : m.v) vmax = std::max(vmax, std::fabs(v));
  const double hv = std::max(1e-3, 0.1 * vmax), dt = 1e-5, hx = 1e-6;
  auto At = [](const std::vector<double>& x0, const std::vector<double>& v0, const std::vector<double>& a0, double t,
               std::vector<double>& x, std::vector<double>& v) {
    for (size_t j = 0; j < x0.size(); ++j) {
      x[j] = x0[j] + v0[j] * t + 0.5 * a0[j] * t * t;
      v[j] = v0[j] + a0[j] * t;
    }
  };
  // The time derivative at t = 0 of a vector function of the state along
  // the motion (x0, v0, a0).
  auto Rate = [&](const std::vector<double>& a0, const std::function<std::vector<double>(
                                                     const std::vector<double>&, const std::vector<double>&)>& F) {
    std::vector<double> xp(n), vp(n), xm(n), vm(n);
    auto Diff = [&](double h) {
      At(m.x, m.v, a0, h, xp, vp);
      At(m.x, m.v, a0, -h, xm, vm);
      const std::vector<double> fp = F(xp, vp), fm = F(xm, vm);
      std::vector<double> d(fp.size());
      for (size_t j = 0; j < d.size(); ++j) d[j] = (fp[j] - fm[j]) / (2 * h);
      return d;
    };
    const std::vector<double> d1 = Diff(dt), d2 = Diff(dt / 2);
    std::vector<double> d(d1.size());
    for (size_t j = 0; j < d.size(); ++j) d[j] = (4 * d2[j] - d1[j]) / 3;
    return d;
  };
  const std::vector<double> dp =
      Rate(m.a, [&](const std::vector<double>& x, const std::vector<double>& v) { return P.Momentum(x, v, hv); });
  TLagrangeCheck c;
  std::vector<double> y = m.x, dE(n);
  for (size_t j = 0; j < n; ++j) {
    y[j] = m.x[j] + hx;
    const double tp = P.T(y, m.v), up = B.ElasticEnergy();
    y[j] = m.x[j] - hx;
    const double tm = P.T(y, m.v), um = B.ElasticEnergy();
    y[j] = m.x[j];
    dE[j] = (tp + up - tm - um) / (2 * hx);
    const double lagrange = dp[j] - (tp - tm) / (2 * hx);
    const double inertia = f[j] - f0[j];
    c.InertiaScale = std::max(c.InertiaScale, std::fabs(lagrange));
    c.Inertia = std::max(c.Inertia, std::fabs(inertia - lagrange));
  }
  // The mass matrix: column j of d2T/dv2 against the forces' change under
  // a unit acceleration of coordinate j.
  std::vector<double> e = zero, M(n * n);
  for (size_t j = 0; j < n; ++j) {
    e[j] = 1;
    const std::vector<double> fa = P.Forces(m.x, zero, e);
    e[j] = 0;
    std::vector<double> w = zero;
    w[j] = hv;
    const std::vector<double> p1 = P.Momentum(m.x, w, hv);
    for (size_t i = 0; i < n; ++i) {
      const double mij = p1[i] / hv;
      M[i * n + j] = fa[i] - f0[i];
      c.MassScale = std::max(c.MassScale, std::fabs(mij));
      c.Mass = std::max(c.Mass, std::fabs(fa[i] - f0[i] - mij));
    }
  }
  // The power balance: the accelerations a with M a + f(x, v, 0) = 0, and
  // T + U along x + v t + a t^2 / 2.
  const std::vector<double> fv = P.Forces(m.x, m.v, zero);
  std::vector<double> rhs(n);
  for (size_t j = 0; j < n; ++j) rhs[j] = -fv[j];
  const std::vector<double> a = Solve(M, rhs), p = P.Momentum(m.x, m.v, hv);
  double power = 0;
  c.PowerScale = 0;
  for (size_t j = 0; j < n; ++j) {
    power += dE[j] * m.v[j] + p[j] * a[j];
    c.PowerScale += std::fabs(dE[j] * m.v[j]) + std::fabs(p[j] * a[j]);
  }
  c.Power = std::fabs(power);
  c.Inertia /= std::max(c.InertiaScale, 1e-300);
  c.Mass /= std::max(c.MassScale, 1e-300);
  c.Power /= std::max(c.PowerScale, 1e-300);
  return c;
}

}  // namespace

// The inertia forces are Lagrange's equations of the kinetic energy the
// body reports, d/dt(dT/dv) - dT/dx, and its mass matrix is d2T/dv2, for a
// deformed body turned by a large rotation that spins, drifts and deforms:
// otherwise the equations make or take energy whatever the tolerance. So
// the body's own equations keep T + U: along the accelerations its mass
// matrix and forces give, d/dt(T + U) vanishes. The nodes turn against
// their elements by up to 0.35 rad (deformation 0.2), the body spins at
// up to 100 rad/s and its nodes deform at up to 100 rad/s, as near the
// fold of a soft strip swinging on a hinge.
TEST(ANCFConservativeForces, InertiaForcesAreLagrangesEquationsOfTheKineticEnergy) {
  TRunValues run;
  const TMatrix3 Turn = AxisRotation(TVector3(1, 2, -1), 2.0);
  struct TCase {
    double Eps, Spin, Rate;
  };
  const TCase cases[] = {{0.0, 3.0, 0.0},    {1e-2, 3.0, 0.5},    {5e-2, 5.0, 2.0},      {0.1, 2.0, 1.0},
                         {0.2, 5.0, 2.0},    {0.1, 100.0, 20.0},  {0.2, 100.0, 0.0},     {0.2, 100.0, 20.0},
                         {0.2, 100.0, 100.0}, {0.05, 100.0, 100.0}};
  for (const TFamily& fam : Families()) {
    SCOPED_TRACE(fam.Name);
    auto f = fam.Make();
    TCustomANCFBody& B = *f->Body;
    TProbe P{B};
    const std::vector<double> ref = P.Current();
    for (const TCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << "deformation " << c.Eps << ", spin " << c.Spin << ", rate " << c.Rate);
      const TVector3 S(0.3, -1.2, 2);
      const std::vector<double> x = DeformedState(B, ref, c.Eps, fam.L, Turn, S);
      const TMotion m = MovingState(B, x, c.Spin, c.Rate, fam.L, S);
      const TLagrangeCheck k = CheckLagrange(B, m);
      std::printf(
          "[ %s ] deformation %g spin %g rate %g: inertia error %.3g of %.3g, mass error %.3g of %.3g, "
          "d(T+U)/dt %.3g of %.3g\n",
          fam.Name.c_str(), c.Eps, c.Spin, c.Rate, k.Inertia, k.InertiaScale, k.Mass, k.MassScale, k.Power,
          k.PowerScale);
      EXPECT_LT(k.Inertia, 1e-6);
      EXPECT_LT(k.Mass, 1e-6);
      // Undeformed, the power is the spinning body's alone (a few watts),
      // and the finite differences of the stiff forms' energy about its
      // minimum (the frame found to 1e-13 m) leave some milliwatts of
      // noise.
      EXPECT_LT(k.Power, c.Eps > 0 ? 1e-6 : 1e-3);
      EXPECT_EQ(sim::SimulationErrorCode, 0);
      TRunValues::Reset();
    }
  }
}

// The momentum a body reports is the one its kinetic energy T defines: a
// common velocity u added to every node changes T at the rate P.u, and a
// common turn rate d added to the whole motion (every node's velocity by
// d x r, its angular velocity by d) at the rate H.d, H about the global
// origin; for a deformed body turned by a large rotation that spins, drifts
// and deforms. T is quadratic in the rates: the central differences are
// exact but for rounding. A body moving as a whole at u without turning has
// P = m u, m the body's mass.
TEST(ANCFConservativeForces, TheMomentaAreTheKineticEnergysRatesUnderACommonDriftAndTurn) {
  TRunValues run;
  const TMatrix3 Turn = AxisRotation(TVector3(1, 2, -1), 2.0);
  struct TCase {
    double Eps, Spin, Rate;
  };
  const TCase cases[] = {{0.0, 3.0, 0.0}, {5e-2, 5.0, 2.0}, {0.1, 2.0, 1.0}};
  for (const TFamily& fam : Families()) {
    SCOPED_TRACE(fam.Name);
    auto f = fam.Make();
    TCustomANCFBody& B = *f->Body;
    TProbe P0{B};
    TMovingProbe P{B};
    const std::vector<double> ref = P0.Current();
    const size_t n = ref.size();
    const std::vector<double> zero(n, 0.0);
    {
      // Drifting as a whole.
      const TVector3 u(0.7, -1.1, 0.4);
      std::vector<double> v = zero;
      for (int i = 0; i < B.NBodyNodes(); ++i)
        for (int k = 0; k < 3; ++k) v[size_t(6 * i + k)] = u._[k + 1];
      P.Set(ref, v, zero);
      TVector3 p, h;
      B.Momentum(p, h);
      const double m = B.GetTotalMass();
      EXPECT_GT(m, 0);
      EXPECT_LT((p - u * m).abs(), 1e-12 * m * u.abs());
    }
    for (const TCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << "deformation " << c.Eps << ", spin " << c.Spin << ", rate " << c.Rate);
      const TVector3 S(0.3, -1.2, 2);
      const std::vector<double> x = DeformedState(B, ref, c.Eps, fam.L, Turn, S);
      const TMotion mo = MovingState(B, x, c.Spin, c.Rate, fam.L, S);
      P.Set(mo.x, mo.v, zero);
      TVector3 p, h;
      B.Momentum(p, h);
      // The positions of the state (set above) and each node's angle rates
      // of a unit turn rate about each axis.
      std::vector<TVector3> r(size_t(B.NBodyNodes()));
      std::vector<std::array<double, 9>> turnRates(size_t(B.NBodyNodes()));
      for (int i = 0; i < B.NBodyNodes(); ++i) {
        const TANCFNode& nd = B.Nodes[size_t(i)];
        r[size_t(i)] = nd.Position;
        for (int a = 1; a <= 3; ++a) {
          TVector3 e(0.0);
          e._[a] = 1;
          double* t = &turnRates[size_t(i)][size_t(3 * (a - 1))];
          nd.GetAngleRates(e, t[0], t[1], t[2]);
        }
      }
      const double scaleP = std::max(p.abs(), 1e-300), scaleH = std::max(h.abs(), 1e-300);
      const double eps = 1e-3 * std::max(1.0, c.Spin);
      for (int a = 1; a <= 3; ++a) {
        TVector3 e(0.0);
        e._[a] = 1;
        auto drifted = [&](double s) {
          std::vector<double> v = mo.v;
          for (int i = 0; i < B.NBodyNodes(); ++i)
            for (int k = 0; k < 3; ++k) v[size_t(6 * i + k)] += s * e._[k + 1];
          return P.T(mo.x, v);
        };
        auto turned = [&](double s) {
          std::vector<double> v = mo.v;
          for (int i = 0; i < B.NBodyNodes(); ++i) {
            const TVector3 dv = e.x(r[size_t(i)]) * s;
            for (int k = 0; k < 3; ++k) {
              v[size_t(6 * i + k)] += dv._[k + 1];
              v[size_t(6 * i + 3 + k)] += s * turnRates[size_t(i)][size_t(3 * (a - 1) + k)];
            }
          }
          return P.T(mo.x, v);
        };
        const double dP = (drifted(eps) - drifted(-eps)) / (2 * eps);
        const double dH = (turned(eps) - turned(-eps)) / (2 * eps);
        EXPECT_NEAR(p._[a], dP, 1e-9 * scaleP) << "axis " << a;
        EXPECT_NEAR(h._[a], dH, 1e-9 * scaleH) << "axis " << a;
      }
      EXPECT_EQ(sim::SimulationErrorCode, 0);
      TRunValues::Reset();
    }
  }
}
