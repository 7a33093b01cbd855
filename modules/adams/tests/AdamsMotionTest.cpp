// Every public Adams dataset converted by zqrun --adams and run with ABM at
// 1e-10 for 5 s: the centres of mass of its parts against an answer of the
// test's own (ReferenceMotion.h: the dataset's equations integrated apart
// from the program, and the closed forms where the motion has one), within
// 1e-6 of the size of the motion; the distance constraints keep their
// radius and the Hooke joints their cross at right angles; the conversion
// log names every statement that was not converted.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "modules/adams/tests/ReferenceMotion.h"

namespace zq::modules::adams {
namespace {

namespace fs = std::filesystem;
namespace rf = reference;
using rf::M3;
using rf::V3;
using rf::operator+;
using rf::operator-;
using rf::operator*;

std::string DatasetFile(const std::string& Name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/chrono/test_" + Name + ".adm";
}
std::string ZqRunProgram() {
  return (fs::path(ZQ_LIBRARY_DIR).parent_path().parent_path() / "bin" / "zqrun").string();
}

// ---------------------------------------------------------------- the run's placements

// The converted model as its text gives it: the chain of each joint, the
// bodies' centres and free joints; and the frames of the run.
class TRunModel {
 public:
  struct TET {
    std::string Type;
    V3<double> Vector{0, 0, 0};
    double Coord0 = 0;  // degrees for rotations
  };
  struct TJoint {
    std::string Body1, Body2, Type;
    std::vector<TET> Chain;
  };
  struct TBody {
    std::string Name;
    V3<double> Centre{0, 0, 0};
    const TJoint* Joint = nullptr;  // the joint that places it, or null (free)
    int FirstCoordinate = 0;
  };

  TRunModel(const fs::path& Folder, const std::string& Name) {
    std::ifstream in(Folder / "input.dat");
    std::string line;
    TJoint* joint = nullptr;
    TBody* body = nullptr;
    while (std::getline(in, line)) {
      if (line.rfind("with ", 0) == 0) {
        // The joint force of a chain link is written at the line's start.
        if (line.rfind("with scalarforce", 0) == 0) continue;
        joint = nullptr;
        body = nullptr;
        if (line.rfind("with body", 0) == 0) {
          Bodies.push_back({Value(line, "name"), {0, 0, 0}, nullptr, 0});
          body = &Bodies.back();
        } else if (line.rfind("with joint", 0) == 0) {
          Joints.push_back({Value(line, "bd1"), Value(line, "bd2"), Value(line, "type"), {}});
          joint = &Joints.back();
        }
        continue;
      }
      if (body && line.find("rcx=") != std::string::npos)
        body->Centre = {Number(Value(line, "rcx")), Number(Value(line, "rcy")), Number(Value(line, "rcz"))};
      if (line.find("with et;") != std::string::npos && !Joints.empty() && joint) {
        TET et;
        et.Type = Value(line, "type");
        et.Vector = {Number(Value(line, "ex")), Number(Value(line, "ey")), Number(Value(line, "ez"))};
        et.Coord0 = Number(Value(line, "coord0"));
        joint->Chain.push_back(et);
      }
    }
    // Coordinates in body order: the variables of the joint that places a
    // body (in chain order), else the six of its free joint.
    int n = 0;
    for (TBody& b : Bodies) {
      for (const TJoint& j : Joints)
        if (j.Body2 == b.Name && j.Type == "comm") b.Joint = &j;
      b.FirstCoordinate = n;
      if (b.Joint) {
        for (const TET& et : b.Joint->Chain) n += et.Type == "rv" || et.Type == "tv";
      } else {
        n += 6;
      }
    }
    Coordinates = n;
    ReadFrames(Folder / (Name + ".xva"));
  }

  // The placement of body Name at frame F: origin and axes.
  void Placement(size_t F, const std::string& Name, V3<double>& R, M3<double>& A) const {
    R = {0, 0, 0};
    A = rf::Identity();
    if (Name == "Base0") return;
    const TBody& b = BodyNamed(Name);
    const std::vector<double>& q = Frames[F];
    if (!b.Joint) {
      const int k = 1 + b.FirstCoordinate;
      R = {q[size_t(k)], q[size_t(k + 1)], q[size_t(k + 2)]};
      A = rf::Mul(rf::Mul(rf::AxisRotation({1, 0, 0}, q[size_t(k + 3)]), rf::AxisRotation({0, 1, 0}, q[size_t(k + 4)])),
                  rf::AxisRotation({0, 0, 1}, q[size_t(k + 5)]));
      return;
    }
    Placement(F, b.Joint->Body1, R, A);
    int k = 1 + b.FirstCoordinate;
    for (const TET& et : b.Joint->Chain) {
      const double n = rf::Norm(et.Vector);
      const V3<double> e = n > 0 ? et.Vector * (1 / n) : V3<double>{1, 0, 0};
      if (et.Type == "tc") R = R + rf::Mul(A, et.Vector);
      else if (et.Type == "rc") A = rf::Mul(A, rf::AxisRotation(e, et.Coord0 * M_PI / 180));
      else if (et.Type == "rv") A = rf::Mul(A, rf::AxisRotation(e, q[size_t(k++)]));
      else if (et.Type == "tv") R = R + rf::Mul(A, e * q[size_t(k++)]);
      else ADD_FAILURE() << "a chain link the test does not read: " << et.Type;
    }
  }
  V3<double> Point(size_t F, const std::string& Body, const V3<double>& Local) const {
    V3<double> r;
    M3<double> a;
    Placement(F, Body, r, a);
    return r + rf::Mul(a, Local);
  }
  V3<double> Centre(size_t F, const std::string& Body) const { return Point(F, Body, BodyNamed(Body).Centre); }
  double Time(size_t F) const { return Frames[F][0]; }

  std::vector<TBody> Bodies;
  std::vector<TJoint> Joints;
  int Coordinates = 0;
  // Time and coordinates of each frame.
  std::vector<std::vector<double>> Frames;

 private:
  const TBody& BodyNamed(const std::string& Name) const {
    for (const TBody& b : Bodies)
      if (b.Name == Name) return b;
    throw std::runtime_error("no body " + Name);
  }
  static std::string Value(const std::string& Line, const std::string& Key) {
    size_t at = 0;
    for (;;) {
      at = Line.find(Key + "=", at);
      if (at == std::string::npos) return std::string();
      if (at == 0 || Line[at - 1] == ' ' || Line[at - 1] == ';') break;
      ++at;
    }
    std::string v = Line.substr(at + Key.size() + 1);
    v = v.substr(0, v.find(';'));
    const size_t b = v.find_first_not_of(" \""), e = v.find_last_not_of(" \"");
    return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
  }
  static double Number(const std::string& T) { return T.empty() ? 0 : std::stod(T); }
  // The frame length is found from the times (a frame may carry reactions
  // after the coordinates, rates and accelerations).
  void ReadFrames(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 16 || bytes[3] != 'd') return;
    std::vector<double> v((bytes.size() - 8) / 8);
    std::memcpy(v.data(), bytes.data() + 8, v.size() * 8);
    for (size_t length = size_t(1 + 3 * Coordinates); length < size_t(1 + 3 * Coordinates) + 64; ++length) {
      if (v.size() < 3 * length || v.size() % length || v[0] != 0) continue;
      bool increasing = true;
      for (size_t f = length; f < v.size() && increasing; f += length)
        increasing = v[f] > v[f - length] && v[f] < v[f - length] + 1;
      if (!increasing) continue;
      for (size_t f = 0; f + length <= v.size(); f += length)
        Frames.emplace_back(v.begin() + long(f), v.begin() + long(f) + 1 + Coordinates);
      return;
    }
  }
};

// ---------------------------------------------------------------- the reference runs

// The reference bodies' centres and axes at the frame times of the run.
struct TReferencePath {
  std::vector<std::vector<V3<double>>> Centres;  // [frame][body]
  std::vector<std::vector<M3<double>>> Axes;
};

TReferencePath Integrate(rf::TSystem System, const std::vector<double>& Times, double H) {
  TReferencePath p;
  double t = 0;
  System.Project(System.State);
  for (double target : Times) {
    // Steps of H, the last one shortened to end at the frame's time.
    while (target - t > 1e-12) {
      const double h = std::min(H, target - t);
      System.Step(t, h);
      t = target - t <= H ? target : t + H;
    }
    std::vector<V3<double>> c;
    std::vector<M3<double>> a;
    for (const rf::TBodyState& s : System.State) {
      c.push_back(s.r);
      a.push_back(rf::QuaternionMatrix(s.q));
    }
    p.Centres.push_back(c);
    p.Axes.push_back(a);
  }
  return p;
}

// The loads of the spring datasets' SFORCE statements, as their functions
// read: a torque -RTOD AZ(I,J) - 0.05 RTOD WZ(I,J,J) on I about z of J, and
// a force -100 (DM(I,J) - 2) - VR(I,J) pushing I and J apart.
void AddSpringLoads(const rf::TDataset& D, rf::TDatasetSystem& S) {
  for (const rf::TStatement& f : D.Forces) {
    const rf::TAttachment I = S.At(D, std::stoi(f.Values.at("I")[0])), J = S.At(D, std::stoi(f.Values.at("J")[0]));
    const bool rotational = !f.Words.empty() && f.Words[0] == "ROTATIONAL";
    std::string function;
    for (const std::string& piece : f.Values.at("FUNCTION")) function += (function.empty() ? "" : ",") + piece;
    auto previous = S.System.Loads;
    if (rotational) {
      ASSERT_EQ(function, "-1.0*RTOD*(AZ(207,208)-0.0*DTOR),-5.0E-002*RTOD*WZ(207,208,208),+0.0");
      S.System.Loads = [previous, I, J](const std::vector<rf::TBodyState>& St, double t,
                                        std::vector<V3<double>>& F, std::vector<V3<double>>& T) {
        if (previous) previous(St, t, F, T);
        auto axes = [&](const rf::TAttachment& A) {
          return A.Body < 0 ? A.Axes : rf::Mul(rf::QuaternionMatrix(St[size_t(A.Body)].q), A.Axes);
        };
        auto spin = [&](const rf::TAttachment& A) {
          return A.Body < 0 ? V3<double>{0, 0, 0} : St[size_t(A.Body)].w;
        };
        const M3<double> ai = axes(I), aj = axes(J);
        const double az = std::atan2(rf::Dot(rf::Column(ai, 0), rf::Column(aj, 1)),
                                     rf::Dot(rf::Column(ai, 0), rf::Column(aj, 0)));
        const double wz = rf::Dot(spin(I) - spin(J), rf::Column(aj, 2));
        const double rtod = 180 / M_PI;
        const double torque = -rtod * az - 0.05 * rtod * wz;
        const V3<double> z = rf::Column(aj, 2);
        if (I.Body >= 0) T[size_t(I.Body)] = T[size_t(I.Body)] + z * torque;
        if (J.Body >= 0) T[size_t(J.Body)] = T[size_t(J.Body)] - z * torque;
      };
    } else {
      ASSERT_EQ(function, "-100.0*(DM(204,205)-2.0),-1.0*VR(204,205),+0.0");
      S.System.Loads = [previous, I, J](const std::vector<rf::TBodyState>& St, double t,
                                        std::vector<V3<double>>& F, std::vector<V3<double>>& T) {
        if (previous) previous(St, t, F, T);
        auto velocity = [&](const rf::TAttachment& A, const V3<double>& P) {
          if (A.Body < 0) return V3<double>{0, 0, 0};
          const rf::TBodyState& b = St[size_t(A.Body)];
          return b.v + rf::Cross(b.w, P - b.r);
        };
        const V3<double> pi = rf::TSystem::PointNow(I, St), pj = rf::TSystem::PointNow(J, St);
        const V3<double> d = pi - pj;
        const double dm = rf::Norm(d);
        const double vr = rf::Dot(d, velocity(I, pi) - velocity(J, pj)) / dm;
        const double force = -100.0 * (dm - 2.0) - 1.0 * vr;
        const V3<double> onI = d * (force / dm);
        auto apply = [&](const rf::TAttachment& A, const V3<double>& P, const V3<double>& Load) {
          if (A.Body < 0) return;
          F[size_t(A.Body)] = F[size_t(A.Body)] + Load;
          T[size_t(A.Body)] = T[size_t(A.Body)] + rf::Cross(P - St[size_t(A.Body)].r, Load);
        };
        apply(I, pi, onI);
        apply(J, pj, onI * -1.0);
      };
    }
  }
}

// ---------------------------------------------------------------- the test

class AdamsMotion : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_adams_motion_" + std::to_string(rd()));
    fs::create_directories(Root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  int Run(const std::string& Arguments) {
    const fs::path log = Root / "log.txt";
    const std::string cmd = "'" + ZqRunProgram() + "' " + Arguments + " > '" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    Output = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path Root;
  std::string Output;
};

constexpr double kEnd = 5;

TEST_P(AdamsMotion, CentresFollowTheDatasetsOwnEquations) {
  const std::string name = GetParam();
  const rf::TDataset data(DatasetFile(name));
  for (const auto& [id, p] : data.Parts)
    ASSERT_TRUE(p.Position == (V3<double>{0, 0, 0}) && p.Orientation == rf::Identity())
        << "the body axes are the global ones at the start";
  ASSERT_EQ(Run("--adams='" + DatasetFile(name) + "' --out='" + (Root / name).string() +
                "' /b --method=abm --tol=1e-10 --end=" + std::to_string(kEnd) + " --step=0.01 --double"),
            0)
      << Output;

  // ---- the log names every statement that was not converted: every
  // statement of a kind that is no model element (the title line and END
  // aside) by its kind and id, and every VARIABLE that is not a variable of
  // the model by its line
  {
    std::ifstream in(DatasetFile(name));
    std::string line;
    int number = 0, listed = 0, variables = 0, variablesNamed = 0;
    while (std::getline(in, line)) {
      ++number;
      if (number == 1 || line.empty() || !std::isalpha(static_cast<unsigned char>(line[0]))) continue;
      std::string statement = line.substr(0, line.find(','));
      statement = statement.substr(0, statement.find_last_not_of(" \t\r") + 1);
      std::string kind = statement.substr(0, statement.find('/'));
      for (char& c : kind) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (kind == "END") continue;
      if (kind == "VARIABLE") {
        ++variables;
        const std::string at = DatasetFile(name) + ":" + std::to_string(number) + ": statement 'variable/";
        variablesNamed += Output.find(at) != std::string::npos;
        continue;
      }
      if (kind == "UNITS" || kind == "PART" || kind == "MARKER" || kind == "JOINT" || kind == "GCON" ||
          kind == "ACCGRAV" || kind == "SFORCE")
        continue;
      EXPECT_NE(Output.find(" " + statement), std::string::npos) << statement << "\n" << Output;
      ++listed;
    }
    EXPECT_GT(listed, 0);
    // The variables not named are in the model.
    std::ifstream model(Root / name / "input.dat");
    int inModel = 0;
    while (std::getline(model, line)) inModel += line.rfind("with var;", 0) == 0;
    EXPECT_EQ(inModel + variablesNamed, variables) << Output;
  }

  const TRunModel run(Root / name, name);
  ASSERT_GE(run.Frames.size(), 501u) << Output;
  std::vector<double> times;
  for (size_t f = 0; f < run.Frames.size(); ++f) times.push_back(run.Time(f));
  // A frame at the first step end at or past each output point.
  ASSERT_GE(times.back(), kEnd - 1e-9);
  ASSERT_LT(times.back(), kEnd + 0.01);

  // ---- the reference: the dataset's equations integrated here, checked
  // against themselves at half the step
  rf::TDatasetSystem reference(data);
  AddSpringLoads(data, reference);
  const bool rack = !data.Joints.empty() && data.Joints.back().Type == "RACKPIN";
  TReferencePath path, coarse;
  if (!rack) {
    path = Integrate(reference.System, times, 1e-4);
    coarse = Integrate(reference.System, times, 2e-4);
  }
  // The step error of the fine path is (fine - coarse) / 15 (fourth order);
  // taking it off leaves the error of a higher order.
  double stepError = 0;
  for (size_t f = 0; f < path.Centres.size(); ++f)
    for (size_t b = 0; b < path.Centres[f].size(); ++b) {
      const V3<double> d = path.Centres[f][b] - coarse.Centres[f][b];
      stepError = std::max(stepError, rf::Norm(d) / 15);
      path.Centres[f][b] = path.Centres[f][b] + d * (1.0 / 15);
    }

  // The converted bodies follow the parts in their order, the ground first.
  std::vector<std::string> bodyName;
  ASSERT_EQ(run.Bodies.size(), data.Parts.size());
  {
    size_t k = 0;
    for (const auto& [id, p] : data.Parts) {
      if (!p.Ground) bodyName.push_back(run.Bodies[k].Name);
      ++k;
    }
  }

  // ---- closed forms
  const V3<double> g = data.Gravity;
  std::function<V3<double>(size_t Body, double t)> closed;
  if (!data.Joints.empty() && data.Parts.size() == 2 && data.Forces.empty()) {
    const rf::TJointStatement& j = data.Joints[0];
    const int part = reference.PartOfBody[0];
    const rf::TPart& p = data.Parts.at(part);
    const V3<double> c0 = data.GlobalPoint(p.CM), pivot = data.GlobalPoint(j.I);
    const V3<double> axis = rf::Column(data.GlobalFrame(j.I), 2);
    const M3<double> I = data.GlobalInertia(part);
    if (j.Type == "REVOLUTE" || j.Type == "CYLINDRICAL") {
      const rf::TCompoundPendulum swing(pivot, axis, c0, I, p.Mass, g);
      const double fall = j.Type == "CYLINDRICAL" ? rf::Dot(g, swing.N) : 0;
      closed = [swing, fall](size_t, double t) { return swing.Centre(t) + swing.N * (fall * t * t / 2); };
    } else if (j.Type == "TRANSLATIONAL") {
      const double a = rf::Dot(g, axis);
      closed = [c0, axis, a](size_t, double t) { return c0 + axis * (a * t * t / 2); };
    } else if (j.Type == "SPHERICAL") {
      // Let go from rest with a principal axis across the plane of the
      // weight and the arm: the swing stays in that plane.
      const V3<double> n = rf::Cross(c0 - pivot, g);
      const V3<double> In = rf::Mul(I, n * (1 / rf::Norm(n)));
      ASSERT_LT(rf::Norm(rf::Cross(In, n)), 1e-12 * rf::Norm(n));
      const rf::TCompoundPendulum swing(pivot, n, c0, I, p.Mass, g);
      closed = [swing](size_t, double t) { return swing.Centre(t); };
    } else if (j.Type == "HOOKE") {
      // Let go from rest with one cross axis (the I marker's x on the
      // ground, the J marker's y on the part) across the plane of the weight
      // and the arm, a principal axis of the part: the part swings about it
      // alone, the other cross axis stays where it is.
      const V3<double> n = rf::Cross(c0 - pivot, g);
      const V3<double> e = n * (1 / rf::Norm(n));
      const V3<double> Ie = rf::Mul(I, e);
      for (const V3<double>& cross : {rf::Column(data.GlobalFrame(j.I), 0), rf::Column(data.GlobalFrame(j.J), 1)})
        if (rf::Norm(rf::Cross(cross, e)) < 1e-12 && rf::Norm(rf::Cross(Ie, e)) < 1e-12 * rf::Norm(Ie)) {
          const rf::TCompoundPendulum swing(pivot, e, c0, I, p.Mass, g);
          closed = [swing](size_t, double t) { return swing.Centre(t); };
        }
    }
  }
  if (!data.GCons.empty()) {
    // A rod to the centre of mass: the centre swings as a point on its rod.
    const int part = reference.PartOfBody[0];
    const rf::TPart& p = data.Parts.at(part);
    int a = 0, b = 0;
    double L = 0;
    ASSERT_EQ(std::sscanf(data.GCons[0].Function.c_str(), "DM(%d,%d)-%lf", &a, &b, &L), 3);
    const V3<double> c0 = data.GlobalPoint(p.CM), anchor = data.GlobalPoint(b), end = data.GlobalPoint(a);
    if (rf::Norm(end - c0) < 1e-12) {
      const rf::TCompoundPendulum swing(anchor, rf::Cross(c0 - anchor, g), c0, M3<double>{}, p.Mass, g);
      closed = [swing](size_t, double t) { return swing.Centre(t); };
    }
  }
  if (rack) {
    // The rack slides along its joint's axis u; the pinion, turning about
    // its centre, takes (PD/2)^-2 J of the rack's mass: the rack falls by
    // m g.u / (m + J (2/PD)^2) t^2 / 2, the pinion's centre stays.
    const rf::TJointStatement& rp = data.Joints.back();
    const int pinionPart = data.Markers.at(rp.I).Part, rackPart = data.Markers.at(rp.J).Part;
    const V3<double> a = rf::Column(data.GlobalFrame(rp.I), 2), u = rf::Column(data.GlobalFrame(rp.J), 2);
    const double r = rp.PD / 2;
    const double J = rf::Dot(a, rf::Mul(data.GlobalInertia(pinionPart), a));
    const double m = data.Parts.at(rackPart).Mass;
    const double acc = m * rf::Dot(g, u) / (m + J / (r * r));
    EXPECT_NEAR(acc, 9.80665 / 41, 1e-12);  // 1 kg, 0.1 kg m^2, radius 0.05 m, u downward
    const V3<double> pinion0 = data.GlobalPoint(data.Parts.at(pinionPart).CM);
    const V3<double> rack0 = data.GlobalPoint(data.Parts.at(rackPart).CM);
    const size_t rackBody = size_t(reference.BodyOfPart.at(rackPart));
    closed = [=](size_t Body, double t) { return Body == rackBody ? rack0 + u * (acc * t * t / 2) : pinion0; };
  }
  ASSERT_TRUE(closed || !path.Centres.empty());
  // The motions without a closed form: a part on a rod that is not held at
  // its centre, the springs, and the Hooke joint whose cross axes both lie
  // askew to the swing.
  const bool noClosedForm = name == "Distance_Case02" || name == "Distance_Case03" || name == "RotSpring_Case01" ||
                            name == "TransSpring_Case01" || name == "Universal_Case03";
  EXPECT_EQ(bool(closed), !noClosedForm) << name;

  // ---- the comparison
  double size = 0;
  for (size_t f = 0; f < times.size(); ++f)
    for (size_t b = 0; b < bodyName.size(); ++b)
      size = std::max(size, rf::Norm(run.Centre(f, bodyName[b]) - run.Centre(0, bodyName[b])));
  // A part that does not move is held to a millionth of a metre.
  const double tolerance = 1e-6 * std::max(size, 1.0);
  double worst = 0, worstClosed = 0, closedToPath = 0;
  for (size_t f = 0; f < times.size(); ++f)
    for (size_t b = 0; b < bodyName.size(); ++b) {
      const V3<double> c = run.Centre(f, bodyName[b]);
      if (!path.Centres.empty()) {
        worst = std::max(worst, rf::Norm(c - path.Centres[f][b]));
      }
      if (closed) {
        worstClosed = std::max(worstClosed, rf::Norm(c - closed(b, times[f])));
        if (!path.Centres.empty())
          closedToPath = std::max(closedToPath, rf::Norm(closed(b, times[f]) - path.Centres[f][b]));
      }
    }
  EXPECT_LT(stepError, 1e-8 * std::max(size, 1.0)) << "the reference's own step error";
  // The integration meets the closed form (NaN fails as well).
  EXPECT_TRUE(closedToPath < 1e-9 * std::max(size, 1.0)) << closedToPath;
  EXPECT_LT(worst, tolerance) << name << ": motion " << size;
  EXPECT_LT(worstClosed, tolerance) << name << ": motion " << size;
  std::string said = name + ": motion " + std::to_string(size) + " m; largest difference";
  char number[32];
  if (!path.Centres.empty()) {
    std::snprintf(number, sizeof number, "%.3g", worst);
    said += std::string(" ") + number + " m from the integration";
  }
  if (closed) {
    std::snprintf(number, sizeof number, "%.3g", worstClosed);
    said += std::string(path.Centres.empty() ? " " : ", ") + number + " m from the closed form";
  }
  std::printf("%s\n", said.c_str());

  // ---- what the constraints keep
  if (rack) {
    // The pinion turns about z of the I marker by the rack's travel along z
    // of the J marker over half the pitch diameter, its pitch point on the
    // side z_J x z_I of its centre. Compared as travel on the pitch circle.
    const rf::TJointStatement& rp = data.Joints.back();
    const int pinionPart = data.Markers.at(rp.I).Part, rackPart = data.Markers.at(rp.J).Part;
    const V3<double> a = rf::Column(data.GlobalFrame(rp.I), 2), u = rf::Column(data.GlobalFrame(rp.J), 2);
    const V3<double> across = rf::Cross(u, a);
    const std::string pinion = bodyName[size_t(reference.BodyOfPart.at(pinionPart))];
    const std::string rackBody = bodyName[size_t(reference.BodyOfPart.at(rackPart))];
    const V3<double> rack0 = run.Centre(0, rackBody);
    double turn = 0, last = 0, worstTurn = 0;
    for (size_t f = 0; f < times.size(); ++f) {
      V3<double> r;
      M3<double> A;
      run.Placement(f, pinion, r, A);
      const V3<double> p = rf::Mul(A, across);
      const double angle = std::atan2(rf::Dot(a, rf::Cross(across, p)), rf::Dot(across, p));
      turn += std::remainder(angle - last, 2 * M_PI);
      last = angle;
      const double travel = rf::Dot(run.Centre(f, rackBody) - rack0, u);
      worstTurn = std::max(worstTurn, std::fabs(turn * rp.PD / 2 - travel));
    }
    EXPECT_GT(std::fabs(turn), 50.0);
    EXPECT_LT(worstTurn, tolerance) << "the pinion's turn against the rack's travel";
    std::printf("%s: the pinion's pitch circle follows the rack to %.3g m over %.1f turns\n", name.c_str(), worstTurn,
                std::fabs(turn) / (2 * M_PI));
  }
  for (const rf::TGCon& gc : data.GCons) {
    int a = 0, b = 0;
    double L = 0;
    ASSERT_EQ(std::sscanf(gc.Function.c_str(), "DM(%d,%d)-%lf", &a, &b, &L), 3);
    const rf::TMarker& ma = data.Markers.at(a);
    ASSERT_EQ(data.Markers.at(b).Part, 1);  // on the ground
    double off = 0;
    for (size_t f = 0; f < times.size(); ++f) {
      const V3<double> pa = run.Point(f, bodyName[size_t(reference.BodyOfPart.at(ma.Part))], ma.Point);
      off = std::max(off, std::fabs(rf::Norm(pa - data.GlobalPoint(b)) - L));
    }
    EXPECT_LT(off, 1e-8) << "the distance of marker " << a << " from marker " << b;
    std::printf("%s: marker %d keeps %g m from marker %d to %.3g m\n", name.c_str(), a, L, b, off);
  }
  for (const rf::TJointStatement& j : data.Joints) {
    if (j.Type != "HOOKE") continue;
    // The I marker's x axis (on the ground) and the J marker's y axis (on
    // the part) stay at right angles: the part cannot turn about the axis
    // across the two.
    const V3<double> xi = rf::Column(data.GlobalFrame(j.I), 0);
    const rf::TMarker& mj = data.Markers.at(j.J);
    double worstCos = 0;
    for (size_t f = 0; f < times.size(); ++f) {
      V3<double> r;
      M3<double> a;
      run.Placement(f, bodyName[size_t(reference.BodyOfPart.at(mj.Part))], r, a);
      worstCos = std::max(worstCos, std::fabs(rf::Dot(xi, rf::Column(rf::Mul(a, mj.Frame), 1))));
    }
    EXPECT_LT(worstCos, 1e-9);
    std::printf("%s: the cross axes stay at right angles to a cosine of %.3g\n", name.c_str(), worstCos);
  }
}

INSTANTIATE_TEST_SUITE_P(PublicDatasets, AdamsMotion,
                         ::testing::Values("Cylindrical_Case01", "Cylindrical_Case02", "Cylindrical_Case03",
                                           "Distance_Case01", "Distance_Case02", "Distance_Case03",
                                           "Prismatic_Case01", "Prismatic_Case02", "Prismatic_Case03",
                                           "RackPinion_Case01", "Revolute_Case01", "Revolute_Case02",
                                           "RotSpring_Case01", "Spherical_Case01", "Spherical_Case02",
                                           "TransSpring_Case01", "Universal_Case01", "Universal_Case02",
                                           "Universal_Case03"));

}  // namespace
}  // namespace zq::modules::adams
