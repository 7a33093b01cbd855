#pragma once
// An answer of its own to the motion of a small Adams dataset, written from
// the dataset's statements and the equations of rigid bodies, apart from
// the program's model and simulation: a reader of the statements a dataset
// of parts, markers, joints and general constraints needs; rigid bodies in
// absolute coordinates (centre of mass, unit quaternion, velocity, angular
// velocity in global axes) held by the constraints of the joints through
// Lagrange multipliers, stepped by the classical Runge-Kutta rule with the
// positions and velocities put back on the constraints after every step;
// and the closed forms of the compound pendulum (the exact solution by
// Jacobi's elliptic functions) and of the fall along a fixed axis.
//
// Constraint Jacobians and the acceleration terms come from hyper-dual
// numbers (a + b e1 + c e2 + d e1 e2, e1^2 = e2^2 = 0): exact first and
// second derivatives of the constraint functions along a motion.

#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zq::modules::adams::reference {

// ---------------------------------------------------------------- numbers

struct HD {
  double a = 0, b = 0, c = 0, d = 0;
  HD() = default;
  HD(double A) : a(A) {}  // NOLINT: a plain number is a hyper-dual one
  HD(double A, double B, double C, double D) : a(A), b(B), c(C), d(D) {}
};
inline HD operator+(HD x, HD y) { return {x.a + y.a, x.b + y.b, x.c + y.c, x.d + y.d}; }
inline HD operator-(HD x, HD y) { return {x.a - y.a, x.b - y.b, x.c - y.c, x.d - y.d}; }
inline HD operator-(HD x) { return {-x.a, -x.b, -x.c, -x.d}; }
inline HD operator*(HD x, HD y) {
  return {x.a * y.a, x.a * y.b + x.b * y.a, x.a * y.c + x.c * y.a, x.a * y.d + x.b * y.c + x.c * y.b + x.d * y.a};
}
// f(x) from f(a), f'(a), f''(a).
inline HD Apply(HD x, double f, double f1, double f2) { return {f, f1 * x.b, f1 * x.c, f1 * x.d + f2 * x.b * x.c}; }
inline HD sqrt(HD x) {
  const double s = std::sqrt(x.a);
  return Apply(x, s, 0.5 / s, -0.25 / (s * x.a));
}

template <class T>
using V3 = std::array<T, 3>;
template <class T>
using M3 = std::array<std::array<T, 3>, 3>;  // [row][column]

template <class T>
V3<T> operator+(const V3<T>& x, const V3<T>& y) {
  return {x[0] + y[0], x[1] + y[1], x[2] + y[2]};
}
template <class T>
V3<T> operator-(const V3<T>& x, const V3<T>& y) {
  return {x[0] - y[0], x[1] - y[1], x[2] - y[2]};
}
template <class T>
V3<T> operator*(const V3<T>& x, T s) {
  return {x[0] * s, x[1] * s, x[2] * s};
}
template <class T>
T Dot(const V3<T>& x, const V3<T>& y) {
  return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}
template <class T>
V3<T> Cross(const V3<T>& x, const V3<T>& y) {
  return {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}
template <class T>
V3<T> Mul(const M3<T>& m, const V3<T>& v) {
  V3<T> r{};
  for (int i = 0; i < 3; ++i) r[size_t(i)] = m[size_t(i)][0] * v[0] + m[size_t(i)][1] * v[1] + m[size_t(i)][2] * v[2];
  return r;
}
template <class T>
M3<T> Mul(const M3<T>& x, const M3<T>& y) {
  M3<T> r{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j];
  return r;
}
template <class T>
M3<T> Transposed(const M3<T>& m) {
  M3<T> r{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) r[i][j] = m[j][i];
  return r;
}
template <class T>
V3<T> Column(const M3<T>& m, int k) {
  return {m[0][size_t(k)], m[1][size_t(k)], m[2][size_t(k)]};
}
inline M3<double> Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
inline M3<double> Skew(const V3<double>& w) { return {{{0, -w[2], w[1]}, {w[2], 0, -w[0]}, {-w[1], w[0], 0}}}; }
inline double Norm(const V3<double>& v) { return std::sqrt(Dot(v, v)); }
// Rotation by Angle (radians) about the unit axis E.
inline M3<double> AxisRotation(const V3<double>& E, double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle), t = 1 - c;
  return {{{t * E[0] * E[0] + c, t * E[0] * E[1] - s * E[2], t * E[0] * E[2] + s * E[1]},
           {t * E[0] * E[1] + s * E[2], t * E[1] * E[1] + c, t * E[1] * E[2] - s * E[0]},
           {t * E[0] * E[2] - s * E[1], t * E[1] * E[2] + s * E[0], t * E[2] * E[2] + c}}};
}
// Body-fixed 3-1-3 Euler angles (radians): Rz(a) Rx(b) Rz(c).
inline M3<double> Euler313(double A, double B, double C) {
  const V3<double> z{0, 0, 1}, x{1, 0, 0};
  return Mul(Mul(AxisRotation(z, A), AxisRotation(x, B)), AxisRotation(z, C));
}
template <class T>
M3<T> Lift(const M3<double>& m) {
  M3<T> r{};
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) r[i][j] = T(m[i][j]);
  return r;
}
template <class T>
V3<T> Lift(const V3<double>& v) {
  return {T(v[0]), T(v[1]), T(v[2])};
}

// ---------------------------------------------------------------- the dataset

struct TMarker {
  int Part = 0;
  V3<double> Point{0, 0, 0};      // in the part's axes
  M3<double> Frame = Identity();  // in the part's axes
};
struct TPart {
  bool Ground = false;
  double Mass = 0;
  int CM = 0;
  std::vector<double> IP;
  V3<double> Position{0, 0, 0};
  M3<double> Orientation = Identity();
};
struct TJointStatement {
  int Id = 0;
  std::string Type;
  int I = 0, J = 0;
  double PD = 0;
};
struct TGCon {
  int Id = 0;
  std::string Function;  // upper case, blanks removed
};

// The statements as arguments: names in upper case, each value with the
// bare values that follow it.
struct TStatement {
  std::string Name;
  int Id = 0;
  std::vector<std::string> Words;                          // bare words before any named argument
  std::map<std::string, std::vector<std::string>> Values;  // named arguments with their lists
  std::string Text;
};

inline double AdamsNumber(std::string S, bool Angle) {
  bool degrees = false;
  if (!S.empty() && (S.back() == 'D' || S.back() == 'd')) {
    S.pop_back();
    degrees = true;
  }
  size_t used = 0;
  const double v = std::stod(S, &used);
  if (used != S.size()) throw std::runtime_error("not a number: " + S);
  return Angle && degrees ? v * M_PI / 180 : v;
}

class TDataset {
 public:
  explicit TDataset(const std::string& File) {
    std::ifstream in(File);
    if (!in) throw std::runtime_error("cannot read " + File);
    std::string line, current;
    std::vector<std::string> statements;
    bool first = true;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string t;
      for (char c : line)
        if (c != ' ' && c != '\t') t += char(std::toupper(static_cast<unsigned char>(c)));
      if (first) {  // the title
        first = false;
        continue;
      }
      if (t.empty() || t[0] == '!') continue;
      if (t[0] == ',') {
        current += t;
      } else {
        if (!current.empty()) statements.push_back(current);
        current = t;
      }
    }
    if (!current.empty()) statements.push_back(current);
    for (const std::string& s : statements) Read(Parse(s));
  }

  std::map<int, TPart> Parts;
  std::map<int, TMarker> Markers;
  std::vector<TJointStatement> Joints;
  std::vector<TGCon> GCons;
  std::vector<TStatement> Forces;  // SFORCE statements as read
  V3<double> Gravity{0, 0, 0};

  // A marker's point and frame in global axes as the dataset places them.
  V3<double> GlobalPoint(int Id) const {
    const TMarker& m = Markers.at(Id);
    const TPart& p = Parts.at(m.Part);
    return p.Position + Mul(p.Orientation, m.Point);
  }
  M3<double> GlobalFrame(int Id) const {
    const TMarker& m = Markers.at(Id);
    return Mul(Parts.at(m.Part).Orientation, m.Frame);
  }
  // The inertia tensor of a part about its centre of mass in global axes.
  M3<double> GlobalInertia(int Part) const {
    const TPart& p = Parts.at(Part);
    M3<double> I{};
    const std::vector<double>& v = p.IP;
    if (v.size() >= 3) I = {{{v[0], 0, 0}, {0, v[1], 0}, {0, 0, v[2]}}};
    if (v.size() == 6) {
      I[0][1] = I[1][0] = v[3];
      I[0][2] = I[2][0] = v[4];
      I[1][2] = I[2][1] = v[5];
    }
    const M3<double> R = GlobalFrame(p.CM);
    return Mul(Mul(R, I), Transposed(R));
  }

 private:
  static TStatement Parse(const std::string& S) {
    TStatement st;
    st.Text = S;
    std::vector<std::string> items;
    std::string item;
    int depth = 0;
    for (char c : S) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ',' && depth == 0) {
        items.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
    items.push_back(item);
    const size_t slash = items[0].find('/');
    st.Name = items[0].substr(0, slash);
    const std::string id = slash == std::string::npos ? std::string() : items[0].substr(slash + 1);
    if (!id.empty() && id.find('=') == std::string::npos) st.Id = std::stoi(id);
    std::string key;
    for (size_t i = 1; i < items.size(); ++i) {
      const std::string& it = items[i];
      if (it.empty()) continue;
      const size_t eq = it.find('=');
      if (eq != std::string::npos) {
        key = it.substr(0, eq);
        st.Values[key].push_back(it.substr(eq + 1));
      } else if (!key.empty()) {
        st.Values[key].push_back(it);
      } else {
        st.Words.push_back(it);
      }
    }
    if (slash != std::string::npos && id.find('=') != std::string::npos) {
      const std::string rest = id;
      const size_t eq = rest.find('=');
      st.Values[rest.substr(0, eq)].insert(st.Values[rest.substr(0, eq)].begin(), rest.substr(eq + 1));
    }
    return st;
  }
  static V3<double> Three(const std::vector<std::string>& V, bool Angle) {
    if (V.size() != 3) throw std::runtime_error("three numbers wanted");
    return {AdamsNumber(V[0], Angle), AdamsNumber(V[1], Angle), AdamsNumber(V[2], Angle)};
  }
  void Read(const TStatement& S) {
    auto has = [&](const char* K) { return S.Values.count(K) > 0; };
    if (S.Name == "UNITS") {
      for (const auto& [k, v] : S.Values) {
        const std::string u = v.at(0);
        const bool si = (k == "FORCE" && u == "NEWTON") || (k == "MASS" && u == "KILOGRAM") ||
                        (k == "LENGTH" && u == "METER") || (k == "TIME" && u == "SECOND");
        if (!si) throw std::runtime_error("the reference reads SI units only: " + k + "=" + u);
      }
    } else if (S.Name == "PART") {
      TPart p;
      for (const std::string& w : S.Words) p.Ground = p.Ground || w == "GROUND";
      if (has("MASS")) p.Mass = AdamsNumber(S.Values.at("MASS")[0], false);
      if (has("CM")) p.CM = std::stoi(S.Values.at("CM")[0]);
      if (has("IP"))
        for (const std::string& v : S.Values.at("IP")) p.IP.push_back(AdamsNumber(v, false));
      if (has("QG")) p.Position = Three(S.Values.at("QG"), false);
      if (has("REULER")) {
        const V3<double> a = Three(S.Values.at("REULER"), true);
        p.Orientation = Euler313(a[0], a[1], a[2]);
      }
      Parts[S.Id] = p;
    } else if (S.Name == "MARKER") {
      TMarker m;
      m.Part = std::stoi(S.Values.at("PART")[0]);
      if (has("QP")) m.Point = Three(S.Values.at("QP"), false);
      if (has("REULER")) {
        const V3<double> a = Three(S.Values.at("REULER"), true);
        m.Frame = Euler313(a[0], a[1], a[2]);
      }
      Markers[S.Id] = m;
    } else if (S.Name == "JOINT") {
      TJointStatement j;
      j.Id = S.Id;
      j.Type = S.Words.empty() ? std::string() : S.Words[0];
      j.I = std::stoi(S.Values.at("I")[0]);
      j.J = std::stoi(S.Values.at("J")[0]);
      if (has("PD")) j.PD = AdamsNumber(S.Values.at("PD")[0], false);
      Joints.push_back(j);
    } else if (S.Name == "GCON") {
      const std::string& t = S.Text;
      GCons.push_back({S.Id, t.substr(t.find("FUNCTION=") + 9)});
    } else if (S.Name == "ACCGRAV") {
      if (has("IGRAV")) Gravity[0] = AdamsNumber(S.Values.at("IGRAV")[0], false);
      if (has("JGRAV")) Gravity[1] = AdamsNumber(S.Values.at("JGRAV")[0], false);
      if (has("KGRAV")) Gravity[2] = AdamsNumber(S.Values.at("KGRAV")[0], false);
    } else if (S.Name == "SFORCE") {
      Forces.push_back(S);
    }
  }
};

// ---------------------------------------------------------------- rigid bodies with constraints

struct TBodyState {
  V3<double> r{0, 0, 0};                     // centre of mass
  std::array<double, 4> q{1, 0, 0, 0};      // w, x, y, z: body axes into global
  V3<double> v{0, 0, 0}, w{0, 0, 0};        // velocity, angular velocity (global)
};

inline M3<double> QuaternionMatrix(const std::array<double, 4>& q) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
           {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
           {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}
inline std::array<double, 4> MatrixQuaternion(const M3<double>& m) {
  std::array<double, 4> q{};
  const double tr = m[0][0] + m[1][1] + m[2][2];
  if (tr > 0) {
    const double s = std::sqrt(tr + 1) * 2;
    q = {s / 4, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
    q = {(m[2][1] - m[1][2]) / s, s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
    q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s};
  } else {
    const double s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
    q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4};
  }
  return q;
}

// A point and frame fixed on a body (or on the ground: Body -1), given by
// its offset from the centre of mass and its axes in the body's axes.
struct TAttachment {
  int Body = -1;
  V3<double> Offset{0, 0, 0};
  M3<double> Axes = Identity();
  V3<double> GroundPoint{0, 0, 0};  // ground: the global point and axes
};

// The placement of the bodies with a hyper-dual motion along (v, w): the
// centre r + v t, the axes exp(t [w]) R, up to t^2, t = e1 + e2 (or e1 alone
// for a first derivative).
struct TPlacement {
  std::vector<V3<HD>> r;
  std::vector<M3<HD>> R;
};

class TSystem {
 public:
  struct TBody {
    double Mass = 0;
    M3<double> InertiaBody{};  // about the centre of mass, body axes
  };
  std::vector<TBody> Bodies;
  std::vector<TBodyState> State;
  V3<double> Gravity{0, 0, 0};
  // Constraint functions of the placement, appended to the vector.
  std::vector<std::function<void(const TPlacement&, std::vector<HD>&)>> Constraints;
  // Applied loads beyond gravity: adds forces and torques (global, about
  // the centres) for the state at time t.
  std::function<void(const std::vector<TBodyState>&, double t, std::vector<V3<double>>& F,
                     std::vector<V3<double>>& T)>
      Loads;

  template <class T>
  static V3<T> PointOf(const TAttachment& A, const TPlacement& P) {
    if (A.Body < 0) return Lift<T>(A.GroundPoint);
    return P.r[size_t(A.Body)] + Mul(P.R[size_t(A.Body)], Lift<HD>(A.Offset));
  }
  // Axis K (0 x, 1 y, 2 z) of the attachment.
  static V3<HD> AxisOf(const TAttachment& A, int K, const TPlacement& P) {
    const V3<double> a = Column(A.Axes, K);
    if (A.Body < 0) return Lift<HD>(a);
    return Mul(P.R[size_t(A.Body)], Lift<HD>(a));
  }
  static V3<double> PointNow(const TAttachment& A, const std::vector<TBodyState>& S) {
    if (A.Body < 0) return A.GroundPoint;
    const TBodyState& b = S[size_t(A.Body)];
    return b.r + Mul(QuaternionMatrix(b.q), A.Offset);
  }

  // ---- constraints over attachments
  void SamePoint(TAttachment I, TAttachment J) {
    Constraints.push_back([I, J](const TPlacement& P, std::vector<HD>& C) {
      const V3<HD> d = PointOf<HD>(I, P) - PointOf<HD>(J, P);
      C.insert(C.end(), d.begin(), d.end());
    });
  }
  // Axis a of I at right angles to axis b of J (0 x, 1 y, 2 z).
  void RightAngle(TAttachment I, int A, TAttachment J, int B) {
    Constraints.push_back([I, A, J, B](const TPlacement& P, std::vector<HD>& C) {
      C.push_back(Dot(AxisOf(I, A, P), AxisOf(J, B, P)));
    });
  }
  // The point of I off that of J only at right angles to axis b of J.
  void InPlane(TAttachment I, TAttachment J, int B) {
    Constraints.push_back([I, J, B](const TPlacement& P, std::vector<HD>& C) {
      C.push_back(Dot(PointOf<HD>(I, P) - PointOf<HD>(J, P), AxisOf(J, B, P)));
    });
  }
  void Distance(TAttachment I, TAttachment J, double L) {
    Constraints.push_back([I, J, L](const TPlacement& P, std::vector<HD>& C) {
      const V3<HD> d = PointOf<HD>(I, P) - PointOf<HD>(J, P);
      C.push_back(sqrt(Dot(d, d)) - HD(L));
    });
  }

  // ---- the equations
  // The constraints at the state with the motion (v, w) of every body scaled
  // by E1 and E2 (see TPlacement).
  std::vector<HD> Evaluate(const std::vector<TBodyState>& S, const std::vector<V3<double>>& V,
                           const std::vector<V3<double>>& W, bool Second) const {
    TPlacement p;
    for (size_t b = 0; b < S.size(); ++b) {
      const M3<double> R = QuaternionMatrix(S[b].q);
      const M3<double> O = Skew(W[b]);
      const M3<double> O2 = Mul(O, O);
      const M3<double> R1 = Mul(O, R), R2 = Mul(O2, R);
      V3<HD> r;
      M3<HD> m;
      for (size_t i = 0; i < 3; ++i) {
        r[i] = HD(S[b].r[i], V[b][i], Second ? V[b][i] : 0, 0);
        for (size_t j = 0; j < 3; ++j) m[i][j] = HD(R[i][j], R1[i][j], Second ? R1[i][j] : 0, Second ? R2[i][j] : 0);
      }
      p.r.push_back(r);
      p.R.push_back(m);
    }
    std::vector<HD> c;
    for (const auto& f : Constraints) f(p, c);
    return c;
  }
  // Phi, its Jacobian G over (v, w) of each body, and gamma (the second
  // derivative at zero accelerations).
  void Constraint(const std::vector<TBodyState>& S, std::vector<double>& Phi, std::vector<std::vector<double>>& G,
                  std::vector<double>* Gamma) const {
    const size_t nb = S.size();
    std::vector<V3<double>> V(nb, V3<double>{0, 0, 0}), W(nb, V3<double>{0, 0, 0});
    std::vector<HD> c = Evaluate(S, V, W, false);
    Phi.assign(c.size(), 0);
    for (size_t i = 0; i < c.size(); ++i) Phi[i] = c[i].a;
    G.assign(c.size(), std::vector<double>(6 * nb, 0));
    for (size_t b = 0; b < nb; ++b)
      for (size_t k = 0; k < 6; ++k) {
        V.assign(nb, V3<double>{0, 0, 0});
        W.assign(nb, V3<double>{0, 0, 0});
        (k < 3 ? V[b] : W[b])[k % 3] = 1;
        c = Evaluate(S, V, W, false);
        for (size_t i = 0; i < c.size(); ++i) G[i][6 * b + k] = c[i].b;
      }
    if (Gamma) {
      for (size_t b = 0; b < nb; ++b) V[b] = S[b].v, W[b] = S[b].w;
      c = Evaluate(S, V, W, true);
      Gamma->assign(c.size(), 0);
      for (size_t i = 0; i < c.size(); ++i) (*Gamma)[i] = c[i].d;
    }
  }

  static std::vector<double> Solve(std::vector<std::vector<double>> A, std::vector<double> b) {
    const size_t n = b.size();
    for (size_t k = 0; k < n; ++k) {
      size_t p = k;
      for (size_t i = k + 1; i < n; ++i)
        if (std::fabs(A[i][k]) > std::fabs(A[p][k])) p = i;
      std::swap(A[k], A[p]);
      std::swap(b[k], b[p]);
      if (std::fabs(A[k][k]) < 1e-300) throw std::runtime_error("singular system");
      for (size_t i = k + 1; i < n; ++i) {
        const double f = A[i][k] / A[k][k];
        for (size_t j = k; j < n; ++j) A[i][j] -= f * A[k][j];
        b[i] -= f * b[k];
      }
    }
    std::vector<double> x(n);
    for (size_t k = n; k-- > 0;) {
      double s = b[k];
      for (size_t j = k + 1; j < n; ++j) s -= A[k][j] * x[j];
      x[k] = s / A[k][k];
    }
    return x;
  }

  // The inverse mass matrix of body b in global axes: 1/m and I^-1.
  M3<double> InverseInertia(size_t b, const TBodyState& S) const {
    const M3<double> R = QuaternionMatrix(S.q);
    const M3<double> Iw = Mul(Mul(R, Bodies[b].InertiaBody), Transposed(R));
    // Inverse of a symmetric 3 x 3 by cofactors.
    const auto& a = Iw;
    M3<double> c{};
    c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    c[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    c[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    c[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    c[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    c[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    c[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double det = a[0][0] * c[0][0] + a[0][1] * c[1][0] + a[0][2] * c[2][0];
    for (auto& row : c)
      for (double& x : row) x /= det;
    return c;
  }

  // Accelerations (a, alpha) of every body at the state and time.
  void Accelerations(const std::vector<TBodyState>& S, double t, std::vector<V3<double>>& A,
                     std::vector<V3<double>>& Alpha) const {
    const size_t nb = S.size();
    std::vector<V3<double>> F(nb), T(nb, V3<double>{0, 0, 0});
    for (size_t b = 0; b < nb; ++b) F[b] = Gravity * Bodies[b].Mass;
    if (Loads) Loads(S, t, F, T);
    std::vector<double> phi, gamma;
    std::vector<std::vector<double>> G;
    Constraint(S, phi, G, &gamma);
    const size_t nc = phi.size(), n = 6 * nb;
    // [M -G^T; G 0] [acc; lambda] = [f; -gamma]
    std::vector<std::vector<double>> K(n + nc, std::vector<double>(n + nc, 0));
    std::vector<double> rhs(n + nc, 0);
    for (size_t b = 0; b < nb; ++b) {
      const M3<double> R = QuaternionMatrix(S[b].q);
      const M3<double> Iw = Mul(Mul(R, Bodies[b].InertiaBody), Transposed(R));
      const V3<double> gyro = Cross(S[b].w, Mul(Iw, S[b].w));
      for (size_t i = 0; i < 3; ++i) {
        K[6 * b + i][6 * b + i] = Bodies[b].Mass;
        for (size_t j = 0; j < 3; ++j) K[6 * b + 3 + i][6 * b + 3 + j] = Iw[i][j];
        rhs[6 * b + i] = F[b][i];
        rhs[6 * b + 3 + i] = T[b][i] - gyro[i];
      }
    }
    for (size_t i = 0; i < nc; ++i) {
      for (size_t j = 0; j < n; ++j) {
        K[n + i][j] = G[i][j];
        K[j][n + i] = -G[i][j];
      }
      rhs[n + i] = -gamma[i];
    }
    const std::vector<double> x = Solve(K, rhs);
    A.assign(nb, V3<double>{});
    Alpha.assign(nb, V3<double>{});
    for (size_t b = 0; b < nb; ++b)
      for (size_t i = 0; i < 3; ++i) A[b][i] = x[6 * b + i], Alpha[b][i] = x[6 * b + 3 + i];
  }

  // Puts the positions, then the velocities, back on the constraints by the
  // smallest mass-weighted change.
  void Project(std::vector<TBodyState>& S) const {
    const size_t nb = S.size();
    auto weighted = [&](const std::vector<std::vector<double>>& G, const std::vector<double>& r) {
      // dx = W G^T (G W G^T)^-1 r
      const size_t nc = r.size();
      std::vector<std::vector<double>> WG(6 * nb, std::vector<double>(nc, 0));
      for (size_t b = 0; b < nb; ++b) {
        const M3<double> Ii = InverseInertia(b, S[b]);
        for (size_t i = 0; i < nc; ++i)
          for (size_t k = 0; k < 3; ++k) {
            WG[6 * b + k][i] = G[i][6 * b + k] / Bodies[b].Mass;
            double s = 0;
            for (size_t j = 0; j < 3; ++j) s += Ii[k][j] * G[i][6 * b + 3 + j];
            WG[6 * b + 3 + k][i] = s;
          }
      }
      std::vector<std::vector<double>> GWG(nc, std::vector<double>(nc, 0));
      for (size_t i = 0; i < nc; ++i)
        for (size_t j = 0; j < nc; ++j)
          for (size_t k = 0; k < 6 * nb; ++k) GWG[i][j] += G[i][k] * WG[k][j];
      const std::vector<double> mu = Solve(GWG, r);
      std::vector<double> dx(6 * nb, 0);
      for (size_t k = 0; k < 6 * nb; ++k)
        for (size_t i = 0; i < nc; ++i) dx[k] += WG[k][i] * mu[i];
      return dx;
    };
    std::vector<double> phi;
    std::vector<std::vector<double>> G;
    for (int it = 0; it < 6; ++it) {
      Constraint(S, phi, G, nullptr);
      double worst = 0;
      for (double p : phi) worst = std::max(worst, std::fabs(p));
      if (phi.empty() || worst < 1e-15) break;
      const std::vector<double> dx = weighted(G, phi);
      for (size_t b = 0; b < nb; ++b) {
        for (size_t i = 0; i < 3; ++i) S[b].r[i] -= dx[6 * b + i];
        const V3<double> th{-dx[6 * b + 3], -dx[6 * b + 4], -dx[6 * b + 5]};
        const double a = Norm(th);
        if (a > 0) {
          const M3<double> R = Mul(AxisRotation(th * (1 / a), a), QuaternionMatrix(S[b].q));
          S[b].q = MatrixQuaternion(R);
        }
      }
    }
    if (phi.empty()) return;
    Constraint(S, phi, G, nullptr);
    std::vector<double> gv(phi.size(), 0);
    for (size_t i = 0; i < phi.size(); ++i)
      for (size_t b = 0; b < nb; ++b)
        for (size_t k = 0; k < 3; ++k) gv[i] += G[i][6 * b + k] * S[b].v[k] + G[i][6 * b + 3 + k] * S[b].w[k];
    const std::vector<double> dv = weighted(G, gv);
    for (size_t b = 0; b < nb; ++b)
      for (size_t k = 0; k < 3; ++k) S[b].v[k] -= dv[6 * b + k], S[b].w[k] -= dv[6 * b + 3 + k];
  }

  // One classical Runge-Kutta step of length h from time t.
  void Step(double t, double h) {
    const size_t nb = State.size();
    struct TRate {
      std::vector<V3<double>> dr, dv, dw;
      std::vector<std::array<double, 4>> dq;
    };
    auto rate = [&](const std::vector<TBodyState>& S, double T) {
      TRate k;
      std::vector<V3<double>> a, al;
      Accelerations(S, T, a, al);
      for (size_t b = 0; b < nb; ++b) {
        k.dr.push_back(S[b].v);
        k.dv.push_back(a[b]);
        k.dw.push_back(al[b]);
        const auto& q = S[b].q;
        const V3<double>& w = S[b].w;
        // q' = (0, w) q / 2 with w global
        k.dq.push_back({0.5 * (-w[0] * q[1] - w[1] * q[2] - w[2] * q[3]), 0.5 * (w[0] * q[0] + w[1] * q[3] - w[2] * q[2]),
                        0.5 * (-w[0] * q[3] + w[1] * q[0] + w[2] * q[1]), 0.5 * (w[0] * q[2] - w[1] * q[1] + w[2] * q[0])});
      }
      return k;
    };
    auto advance = [&](const TRate& k, double f) {
      std::vector<TBodyState> s = State;
      for (size_t b = 0; b < nb; ++b) {
        s[b].r = s[b].r + k.dr[b] * f;
        s[b].v = s[b].v + k.dv[b] * f;
        s[b].w = s[b].w + k.dw[b] * f;
        for (size_t i = 0; i < 4; ++i) s[b].q[i] += k.dq[b][i] * f;
      }
      return s;
    };
    const TRate k1 = rate(State, t);
    const TRate k2 = rate(advance(k1, h / 2), t + h / 2);
    const TRate k3 = rate(advance(k2, h / 2), t + h / 2);
    const TRate k4 = rate(advance(k3, h), t + h);
    for (size_t b = 0; b < nb; ++b) {
      auto& s = State[b];
      for (size_t i = 0; i < 3; ++i) {
        s.r[i] += h / 6 * (k1.dr[b][i] + 2 * k2.dr[b][i] + 2 * k3.dr[b][i] + k4.dr[b][i]);
        s.v[i] += h / 6 * (k1.dv[b][i] + 2 * k2.dv[b][i] + 2 * k3.dv[b][i] + k4.dv[b][i]);
        s.w[i] += h / 6 * (k1.dw[b][i] + 2 * k2.dw[b][i] + 2 * k3.dw[b][i] + k4.dw[b][i]);
      }
      double n = 0;
      for (size_t i = 0; i < 4; ++i) {
        s.q[i] += h / 6 * (k1.dq[b][i] + 2 * k2.dq[b][i] + 2 * k3.dq[b][i] + k4.dq[b][i]);
        n += s.q[i] * s.q[i];
      }
      for (double& x : s.q) x /= std::sqrt(n);
    }
    Project(State);
  }
};

// ---------------------------------------------------------------- the dataset as a system

// The moving parts of a dataset as bodies (in the order of their ids), its
// joints and distance constraints as constraints, its gravity.
struct TDatasetSystem {
  TSystem System;
  std::vector<int> PartOfBody;  // the part id of each body
  bool HasRackAndPinion = false;
  std::map<int, int> BodyOfPart;

  TAttachment At(const TDataset& D, int MarkerId) const {
    TAttachment a;
    const TMarker& m = D.Markers.at(MarkerId);
    const M3<double> frame = D.GlobalFrame(MarkerId);
    const V3<double> point = D.GlobalPoint(MarkerId);
    auto it = BodyOfPart.find(m.Part);
    if (it == BodyOfPart.end()) {
      a.Body = -1;
      a.GroundPoint = point;
      a.Axes = frame;
      return a;
    }
    // Body axes are the global axes at the start.
    a.Body = it->second;
    const TPart& p = D.Parts.at(m.Part);
    a.Offset = point - D.GlobalPoint(p.CM);
    a.Axes = frame;
    return a;
  }

  explicit TDatasetSystem(const TDataset& D) {
    for (const auto& [id, p] : D.Parts) {
      if (p.Ground) continue;
      BodyOfPart[id] = int(PartOfBody.size());
      PartOfBody.push_back(id);
      TSystem::TBody b;
      b.Mass = p.Mass;
      b.InertiaBody = D.GlobalInertia(id);
      System.Bodies.push_back(b);
      TBodyState s;
      s.r = D.GlobalPoint(p.CM);
      System.State.push_back(s);
    }
    System.Gravity = D.Gravity;
    for (const TJointStatement& j : D.Joints) {
      const TAttachment I = At(D, j.I), J = At(D, j.J);
      if (j.Type == "REVOLUTE") {
        System.SamePoint(I, J);
        System.RightAngle(I, 2, J, 0);
        System.RightAngle(I, 2, J, 1);
      } else if (j.Type == "SPHERICAL") {
        System.SamePoint(I, J);
      } else if (j.Type == "TRANSLATIONAL") {
        System.RightAngle(I, 2, J, 0);
        System.RightAngle(I, 2, J, 1);
        System.RightAngle(I, 0, J, 1);
        System.InPlane(I, J, 0);
        System.InPlane(I, J, 1);
      } else if (j.Type == "CYLINDRICAL") {
        System.RightAngle(I, 2, J, 0);
        System.RightAngle(I, 2, J, 1);
        System.InPlane(I, J, 0);
        System.InPlane(I, J, 1);
      } else if (j.Type == "HOOKE") {
        System.SamePoint(I, J);
        System.RightAngle(I, 0, J, 1);
      } else if (j.Type == "UNIVERSAL") {
        System.SamePoint(I, J);
        System.RightAngle(I, 2, J, 2);
      } else if (j.Type == "RACKPIN") {
        HasRackAndPinion = true;  // its turn and travel are not held here
      } else {
        throw std::runtime_error("the reference does not hold the joint " + j.Type);
      }
    }
    for (const TGCon& g : D.GCons) {
      // DM(a,b)-L
      int a = 0, b = 0;
      double L = 0;
      if (std::sscanf(g.Function.c_str(), "DM(%d,%d)-%lf", &a, &b, &L) != 3)
        throw std::runtime_error("the reference reads DM(a,b)-L only: " + g.Function);
      System.Distance(At(D, a), At(D, b), L);
    }
  }
};

// ---------------------------------------------------------------- closed forms

// Jacobi's amplitude am(u, k): F(am, k) = u.
inline double Amplitude(double U, double K) {
  const double Kc = std::comp_ellint_1(K);
  const double n = std::round(U / (2 * Kc));
  const double u = U - 2 * Kc * n;
  double phi = u * M_PI / 2 / Kc;
  for (int i = 0; i < 60; ++i) {
    const double f = std::ellint_1(K, phi) - u;
    const double d = 1 / std::sqrt(1 - K * K * std::sin(phi) * std::sin(phi));
    const double step = f / d;
    phi -= step;
    if (std::fabs(step) < 1e-16) break;
  }
  return phi + n * M_PI;
}

// A body turning about the fixed axis N through P, under the gravity G, let
// go from rest: its centre starts at C0; I is its inertia tensor about the
// centre (global), M its mass. The centre at time t: the swing is the exact
// solution theta(t) = 2 asin(k sn(K - w t, k)), k = sin(theta0 / 2), of the
// pendulum theta'' = -w^2 sin(theta), theta measured from the lowest place.
struct TCompoundPendulum {
  V3<double> P, N, C0, Rho0, Down{0, 0, 0};
  double Theta0 = 0, K = 0, Omega = 0, Along = 0;
  TCompoundPendulum(V3<double> Pivot, V3<double> Axis, V3<double> Centre, const M3<double>& I, double M,
                    V3<double> G)
      : P(Pivot), N(Axis * (1 / Norm(Axis))), C0(Centre) {
    const V3<double> d = C0 - P;
    Along = Dot(d, N);
    Rho0 = d - N * Along;
    const double r = Norm(Rho0);
    const V3<double> gp = G - N * Dot(G, N);
    const double g = Norm(gp);
    if (g < 1e-12 * Norm(G) || r == 0) return;  // an axis along the weight: no swing
    Down = gp * (1 / g);
    Theta0 = std::atan2(Dot(Cross(Down, Rho0), N), Dot(Down, Rho0));
    const double In = Dot(N, Mul(I, N)) + M * r * r;
    Omega = std::sqrt(M * g * r / In);
    K = std::sin(Theta0 / 2);
  }
  double Theta(double t) const {
    if (K == 0) return 0;
    const double kc = std::fabs(K);
    const double u = std::comp_ellint_1(kc) - Omega * t;
    const double sn = std::sin(Amplitude(u, kc));
    return 2 * std::asin(K * sn);
  }
  // The turn from the start and the centre at time t.
  M3<double> Turn(double t) const { return AxisRotation(N, Theta(t) - Theta0); }
  V3<double> Centre(double t) const { return P + N * Along + Mul(Turn(t), Rho0); }
};

}  // namespace zq::modules::adams::reference
