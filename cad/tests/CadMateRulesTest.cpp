// Every row of the rules that turn one or two mates into a joint: the
// joint's kind and its chain of elementary transformations, and for each
// joint of transformations, moving each free coordinate keeps its mates
// satisfied (the residuals worked out here from the mated geometry).

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <string>
#include <vector>

#include "cad/tests/CadObjectSupport.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::cad;
using Eigen::Matrix3d;
using Eigen::Vector3d;
using model::TJoint;

namespace {

class CadMateRules : public cadtest::TCadObjectFixture {};

// The component of a unit vector halfway between two axes: (0, 1, 1) normalized is (0, s2, s2).
const double s2 = std::sqrt(0.5);

// One side of a mate. P and V are given as the parts stand when assembled, in axes common to both
// parts. V is zero where the kind has no direction, as for a point or a sphere, or where a row
// tests a missing axis.
struct TEnt {
  const char* Kind;  // point, line, plane, cylinder, sphere
  Vector3d P;
  Vector3d V;
  double R = 0;  // radius of a cylinder or sphere
};

struct TMateDef {
  const char* Type;
  TEnt S1, S2;  // side 1 on part A (body 1), side 2 on part B (body 2)
};

// 17 significant digits are enough for a double to come back unchanged from its text, so the
// geometry the rules see is the geometry the residuals are computed from.
std::string Num(double V) { return FloatToStrGeneral(V, 17); }
std::string Nums(const Vector3d& V) { return Num(V[0]) + "," + Num(V[1]) + "," + Num(V[2]); }

// Builds the sixteen numbers of a mate record: point and vector of side 1, the same for side 2,
// then two radii per side with the second one 0. A sphere of radius 0.5 on side 2, with a plane on
// side 1, ends the list with 0,0,0.5,0.
std::string MateText(const TMateDef& M, int Index) {
  return cadtest::Mate("m" + std::to_string(Index), "A", "B", M.Type, M.S1.Kind, M.S2.Kind,
                       Nums(M.S1.P) + "," + Nums(M.S1.V) + "," + Nums(M.S2.P) + "," + Nums(M.S2.V) + "," +
                           Num(M.S1.R) + ",0," + Num(M.S2.R) + ",0");
}

// The placement of body B in body A's axes: x_A = r + M x_B.
struct TFrame {
  Vector3d r = Vector3d::Zero();
  Matrix3d M = Matrix3d::Identity();
};

// The axis is normalized because AngleAxisd needs a unit vector; the table also gives axes such as
// (1, 1, 0).
Matrix3d Turn(const Vector3d& Axis, double Angle) { return Eigen::AngleAxisd(Angle, Axis.normalized()).matrix(); }

// TVector3 counts its components from 1, Eigen from 0.
Vector3d ToEigen(const numerics::TVector3& V) { return Vector3d(V[1], V[2], V[3]); }

// The chain with the free coordinates Q (one per variable transformation,
// radians for turns): translations move along the running axes, turns and
// constant turns (their angle in degrees) turn them.
TFrame Place(const TJoint* J, const std::vector<double>& Q) {
  TFrame f;
  // Moves on only at variable transformations; constant ones take nothing from Q.
  size_t k = 0;
  const auto* g = J->GeneralizedData();
  for (int i = 0; i < g->ETList.Count(); ++i) {
    const model::TET* et = g->ETList[i];
    switch (et->ETType()) {
      case model::etTC: {
        Vector3d v;
        // The constant translation is held as three texts, numbered from 1. A text that is no
        // number counts as 0.
        for (int c = 0; c < 3; ++c) v[c] = StrToFloatDef(Trim(et->Tc()->GetEVector(c + 1)), 0);
        // Multiplying by f.M expresses the step in the axes as turned so far. The same translation
        // placed after a turn therefore moves the body in another direction, so the order of the
        // chain matters.
        f.r += f.M * v;
        break;
      }
      case model::etTV: f.r += f.M * (ToEigen(et->Axis()).normalized() * Q[k++]); break;
      // The new turn is multiplied on the right, which makes it a turn about the already turned
      // axis. The origin r does not move; only later translations feel the turn.
      case model::etRV: f.M = f.M * Turn(ToEigen(et->Axis()), Q[k++]); break;
      // A constant turn carries its own angle, in degrees, while the entries of Q are radians.
      case model::etRC: f.M = f.M * Turn(ToEigen(et->Axis()), et->Coord() * M_PI / 180); break;
      // Reported without stopping, so the rest of the chain is still applied and the failure names
      // the kind.
      default: ADD_FAILURE() << "unexpected kind " << et->ETType();
    }
  }
  return f;
}

// The measures a mate keeps: zero for what it makes coincide, the same
// value for a distance or a tangency.
std::vector<double> Measures(const TMateDef& M, const TFrame& F) {
  const std::string t = M.Type, k1 = M.S1.Kind, k2 = M.S2.Kind;
  const Vector3d P1 = M.S1.P, V1 = M.S1.V.normalized();
  const Vector3d P2 = F.r + F.M * M.S2.P, V2 = (F.M * M.S2.V).normalized();
  const bool axes = (k1 == "line" || k1 == "cylinder") && (k2 == "line" || k2 == "cylinder");
  // Two axes: the first measure is the sine of the angle between them, the second the distance of
  // P2 from the axis of side 1. The sine is 0 for opposite directions too, so a pair given as z
  // and -z passes.
  if (t == "concentric" || (axes && (t == "coincident" || t == "distance" || t == "flush")))
    return {V1.cross(V2).norm(), (P2 - P1).cross(V1).norm()};
  if (t == "parallel") return {V1.cross(V2).norm()};
  // The distance of the sphere's centre from the plane, along the plane's normal. With the centre
  // at (1, 1, 0.5) and the plane z = 0 it is 0.5, or -0.5 for the normal -z, and has to keep that
  // value.
  if (t == "tangent") return {k1 == "plane" ? (P2 - P1).dot(V1) : (P1 - P2).dot(V2)};
  if (k1 == "point") return {(P2 - P1).norm()};
  // Parallel normals and a fixed gap along the normal. For planes at y = 1 and y = 2 the gap is 1,
  // not 0, so callers have to compare with the starting value.
  if (k1 == "plane" && k2 == "plane") return {V1.cross(V2).norm(), (P2 - P1).dot(V1)};
  // A line stays in a plane when its direction is square to the plane's normal and its point keeps
  // its distance from the plane. The last return is the same test with the sides exchanged.
  if (k1 == "line") return {V1.dot(V2), (P1 - P2).dot(V2)};  // line A in plane B
  return {V1.dot(V2), (P2 - P1).dot(V1)};                    // line B in plane A
}

// What a row expects of one transformation. It has the same short name as the model's class, which
// is why that one is written model::TET in this file.
struct TET {
  int Kind;
  Vector3d V;  // the constant translation or the axis; NaN: not checked
};

// Stands for a vector the table leaves open. The test looks for it with isnan, since NaN does not
// compare equal even to itself.
const Vector3d Any(NAN, NAN, NAN);

// One case of the table: the mates to write into the CAD text and the joint expected from them.
// ETs is left empty for mate joints, whose checks end before the chain is looked at.
struct TRow {
  const char* What;
  std::vector<TMateDef> Mates;
  int Kind;              // the joint's element kind; mate joints: one per mate
  std::vector<TET> ETs;  // for a joint of transformations
  // False for the rows without a first axis. There V1 is zero and both axis measures would be 0
  // wherever the body went, so they could not show a wrong joint.
  bool Residuals = true;
};

using model::etRC;
using model::etRV;
using model::etTC;
using model::etTV;

std::vector<TRow> Rows() {
  const Vector3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), o(0, 0, 0);
  const Vector3d d = Vector3d(1, 1, 0).normalized();
  // A line through (1, 2, 3) along (1, 1, 0) in the plane z = 3.
  const TEnt line{"line", Vector3d(1, 2, 3), Vector3d(1, 1, 0)}, plane{"plane", Vector3d(4, -1, 3), z};
  // The chain of a line in a plane: to the line's point, the constant turns
  // into the line's axes, the four free coordinates, the turns and the
  // translation back.
  auto linePlane = [&](const Vector3d& P, std::vector<TET> Free) {
    // Five entries lead in, Free brings four and four lead out, so the chain has thirteen. The
    // constant turns are expected by kind only, as their axes are left open; whether they cancel
    // is found later from the placement at zero coordinates.
    std::vector<TET> c = {{etTC, P}, {etRC, Any}, {etRC, Any}, {etRC, Any}, {etTC, o}};
    c.insert(c.end(), Free.begin(), Free.end());
    for (TET e : {TET{etRC, Any}, TET{etRC, Any}, TET{etRC, Any}, TET{etTC, -P}}) c.push_back(e);
    return c;
  };
  const int G = model::jtGeneral, Mt = model::jtMate;
  // A chain starts at a point of the mated geometry and ends with the opposite translation, so
  // zero coordinates give the assembled placement. With two mates only the motions both allow
  // remain: a slide and turn about z together with a face across z leave the turn, while faces
  // across z and x leave the slide along y. The point comes from the axis where there is one, as
  // (2, 3, 0) in the row whose axis is the second mate, and from the second face where two faces
  // meet. Where no rule fits, mate joints are expected.
  return {
      // ---- one mate
      {"concentric along z: slide and turn about z",
       {{"concentric", {"cylinder", Vector3d(1, 2, 3), z}, {"cylinder", Vector3d(1, 2, 5), -z}}},
       G,
       {{etTC, Vector3d(1, 2, 3)}, {etTV, z}, {etRV, z}, {etTC, Vector3d(-1, -2, -3)}}},
      {"concentric off the axes: cylindrical",
       {{"concentric", {"cylinder", Vector3d(1, 2, 3), Vector3d(1, 1, 0)}, {"cylinder", Vector3d(3, 4, 3), Vector3d(1, 1, 0)}}},
       G,
       {{etTC, Vector3d(1, 2, 3)}, {etRV, d}, {etTV, d}, {etTC, Vector3d(-1, -2, -3)}}},
      {"concentric without a first axis: about the second",
       {{"concentric", {"cylinder", Vector3d(1, 2, 3), o}, {"cylinder", Vector3d(1, 2, 3), Vector3d(0, 1, 1)}}},
       G,
       {{etTC, Vector3d(1, 2, 3)}, {etRV, Vector3d(0, s2, s2)}, {etTV, Vector3d(0, s2, s2)}, {etTC, Vector3d(-1, -2, -3)}},
       false},
      {"concentric without axes: about x",
       {{"concentric", {"cylinder", Vector3d(1, 2, 3), o}, {"cylinder", Vector3d(1, 2, 3), o}}},
       G,
       {{etTC, Vector3d(1, 2, 3)}, {etRV, x}, {etTV, x}, {etTC, Vector3d(-1, -2, -3)}},
       false},
      {"flush lines: cylindrical",
       {{"flush", {"line", Vector3d(0, 1, 2), y}, {"line", Vector3d(0, 4, 2), y}}},
       G,
       {{etTC, Vector3d(0, 1, 2)}, {etRV, y}, {etTV, y}, {etTC, Vector3d(0, -1, -2)}}},
      {"flush planes: slides in the plane",
       {{"flush", {"plane", Vector3d(2, 1, 1), x}, {"plane", Vector3d(2, 5, -1), x}}},
       G,
       {{etTC, Vector3d(2, 1, 1)}, {etTV, -z}, {etTV, -y}, {etTC, Vector3d(-2, -1, -1)}}},
      {"coincident points: spherical",
       {{"coincident", {"point", Vector3d(1, 1, 1), o}, {"point", Vector3d(1, 1, 1), o}}},
       G,
       {{etTC, Vector3d(1, 1, 1)}, {etRV, x}, {etRV, y}, {etRV, z}, {etTC, Vector3d(-1, -1, -1)}}},
      {"coincident planes across x: planar",
       {{"coincident", {"plane", Vector3d(2, 0, 0), x}, {"plane", Vector3d(2, 3, 4), -x}}},
       G,
       {{etTC, Vector3d(2, 0, 0)}, {etTV, y}, {etTV, z}, {etRV, x}, {etTC, Vector3d(-2, 0, 0)}}},
      {"planes at a distance across y: planar",
       {{"distance", {"plane", Vector3d(0, 1, 0), y}, {"plane", Vector3d(3, 2, 1), y}}},
       G,
       {{etTC, Vector3d(0, 1, 0)}, {etTV, x}, {etTV, z}, {etRV, y}, {etTC, Vector3d(0, -1, 0)}}},
      {"coincident planes across z: planar",
       {{"coincident", {"plane", Vector3d(0, 0, 1), z}, {"plane", Vector3d(5, 5, 1), -z}}},
       G,
       {{etTC, Vector3d(0, 0, 1)}, {etTV, x}, {etTV, y}, {etRV, z}, {etTC, Vector3d(0, 0, -1)}}},
      {"coincident planes off the axes: plane joint",
       {{"coincident", {"plane", Vector3d(1, 1, 1), Vector3d(0, 1, 1)}, {"plane", Vector3d(3, 2, 0), Vector3d(0, 1, 1)}}},
       G,
       {{etTC, Vector3d(1, 1, 1)}, {etTV, Vector3d(0, -s2, s2)}, {etTV, -x}, {etRV, Vector3d(0, s2, s2)},
        {etTC, Vector3d(-1, -1, -1)}}},
      {"a line in a plane", {{"coincident", line, plane}}, G, linePlane(line.P, {{etRV, x}, {etRV, z}, {etTV, y}, {etTV, x}})},
      // The frame stands on the line's point: a turn about the line keeps it
      // in the plane.
      {"a plane holding a line", {{"coincident", plane, line}}, G, linePlane(line.P, {{etTV, x}, {etTV, y}, {etRV, z}, {etRV, x}})},
      {"coincident lines: cylindrical",
       {{"coincident", {"line", Vector3d(0, 0, 1), x}, {"line", Vector3d(5, 0, 1), -x}}},
       G,
       {{etTC, Vector3d(0, 0, 1)}, {etRV, x}, {etTV, x}, {etTC, Vector3d(0, 0, -1)}}},
      {"perpendicular planes: no rule", {{"perpendicular", {"plane", o, x}, {"plane", o, y}}}, Mt, {}},
      {"a point on a plane: no rule", {{"coincident", {"point", o, o}, {"plane", o, z}}}, Mt, {}},
      // ---- two mates
      {"an axis and parallel faces: slide along the axis",
       {{"concentric", {"cylinder", Vector3d(0, 1, 0), x}, {"cylinder", Vector3d(2, 1, 0), x}},
        {"parallel", {"plane", o, z}, {"plane", Vector3d(1, 1, 1), z}}},
       G,
       {{etTC, Vector3d(0, 1, 0)}, {etTV, x}, {etTC, Vector3d(0, -1, 0)}}},
      {"an axis and parallel cylinders: no rule",
       {{"concentric", {"cylinder", Vector3d(0, 1, 0), x}, {"cylinder", Vector3d(2, 1, 0), x}},
        {"parallel", {"cylinder", o, z}, {"cylinder", Vector3d(1, 1, 1), z}}},
       Mt,
       {}},
      {"an axis and a plane tangent to a sphere on it: turn",
       {{"concentric", {"cylinder", Vector3d(1, 1, 0), z}, {"cylinder", Vector3d(1, 1, 2), z}},
        {"tangent", {"plane", o, z}, {"sphere", Vector3d(1, 1, 0.5), o, 0.5}}},
       G,
       {{etTC, Vector3d(1, 1, 0)}, {etRV, z}, {etTC, Vector3d(-1, -1, 0)}}},
      {"an axis and a sphere on it tangent to a plane: turn",
       {{"concentric", {"cylinder", Vector3d(1, 1, 0), z}, {"cylinder", Vector3d(1, 1, 2), z}},
        {"tangent", {"sphere", Vector3d(1, 1, 0.5), o, 0.5}, {"plane", o, -z}}},
       G,
       {{etTC, Vector3d(1, 1, 0)}, {etRV, z}, {etTC, Vector3d(-1, -1, 0)}}},
      {"an axis and a plane tangent to a cylinder: no rule",
       {{"concentric", {"cylinder", Vector3d(1, 1, 0), z}, {"cylinder", Vector3d(1, 1, 2), z}},
        {"tangent", {"plane", o, z}, {"cylinder", Vector3d(1, 1, 0.5), x, 0.5}}},
       Mt,
       {}},
      {"an axis and a face across it: turn",
       {{"concentric", {"cylinder", Vector3d(0, 1, 0), z}, {"cylinder", Vector3d(0, 1, 3), z}},
        {"coincident", {"plane", o, z}, {"plane", Vector3d(4, 4, 0), -z}}},
       G,
       {{etTC, Vector3d(0, 1, 0)}, {etRV, z}, {etTC, Vector3d(0, -1, 0)}}},
      {"an axis and a face at a distance across it: turn",
       {{"concentric", {"cylinder", Vector3d(0, 1, 0), z}, {"cylinder", Vector3d(0, 1, 3), z}},
        {"distance", {"plane", o, z}, {"plane", Vector3d(4, 4, 1), z}}},
       G,
       {{etTC, Vector3d(0, 1, 0)}, {etRV, z}, {etTC, Vector3d(0, -1, 0)}}},
      // The face holds the axis: the turn is stopped, the slide along the
      // axis stays.
      {"an axis and a face holding it: slide",
       {{"concentric", {"cylinder", Vector3d(0, 1, 0), x}, {"cylinder", Vector3d(3, 1, 0), x}},
        {"coincident", {"plane", Vector3d(5, 7, 0), z}, {"plane", Vector3d(-1, 2, 0), z}}},
       G,
       {{etTC, Vector3d(0, 1, 0)}, {etTV, x}, {etTC, Vector3d(0, -1, 0)}}},
      {"an axis and an oblique face: no rule",
       {{"concentric", {"cylinder", Vector3d(0, 1, 0), z}, {"cylinder", Vector3d(0, 1, 3), z}},
        {"coincident", {"plane", o, Vector3d(0, 1, 1)}, {"plane", o, Vector3d(0, 1, 1)}}},
       Mt,
       {}},
      {"an axis and a perpendicular mate: no rule",
       {{"concentric", {"cylinder", Vector3d(0, 1, 0), z}, {"cylinder", Vector3d(0, 1, 3), z}},
        {"perpendicular", {"plane", o, x}, {"plane", o, y}}},
       Mt,
       {}},
      {"a face and an axis across it: turn about the axis",
       {{"coincident", {"plane", o, z}, {"plane", Vector3d(1, 1, 0), -z}},
        {"concentric", {"cylinder", Vector3d(2, 3, 0), z}, {"cylinder", Vector3d(2, 3, 1), z}}},
       G,
       {{etTC, Vector3d(2, 3, 0)}, {etRV, z}, {etTC, Vector3d(-2, -3, 0)}}},
      {"a face and an axis in it: slide along the axis",
       {{"coincident", {"plane", o, z}, {"plane", Vector3d(1, 1, 0), z}},
        {"concentric", {"cylinder", Vector3d(0, 1, 0), x}, {"cylinder", Vector3d(4, 1, 0), x}}},
       G,
       {{etTC, Vector3d(0, 1, 0)}, {etTV, x}, {etTC, Vector3d(0, -1, 0)}}},
      {"a face and an oblique axis: no rule",
       {{"coincident", {"plane", o, z}, {"plane", o, z}},
        {"concentric", {"cylinder", o, Vector3d(1, 0, 1)}, {"cylinder", o, Vector3d(1, 0, 1)}}},
       Mt,
       {}},
      {"two faces across z: planar",
       {{"coincident", {"plane", o, z}, {"plane", Vector3d(1, 2, 0), -z}},
        {"distance", {"plane", Vector3d(0, 0, 2), z}, {"plane", Vector3d(3, 1, 3), z}}},
       G,
       {{etTC, Vector3d(0, 0, 2)}, {etTV, x}, {etTV, y}, {etRV, z}, {etTC, Vector3d(0, 0, -2)}}},
      {"two oblique parallel faces: plane joint",
       {{"coincident", {"plane", Vector3d(1, 1, 1), Vector3d(0, 1, 1)}, {"plane", Vector3d(1, 1, 1), Vector3d(0, 1, 1)}},
        {"coincident", {"plane", Vector3d(1, 2, 2), Vector3d(0, 1, 1)}, {"plane", Vector3d(0, 2, 2), Vector3d(0, -1, -1)}}},
       G,
       {{etTC, Vector3d(1, 2, 2)}, {etTV, Vector3d(0, -s2, s2)}, {etTV, -x}, {etRV, Vector3d(0, s2, s2)},
        {etTC, Vector3d(-1, -2, -2)}}},
      {"faces z and x: slide along y",
       {{"coincident", {"plane", o, z}, {"plane", Vector3d(0, 3, 0), z}},
        {"coincident", {"plane", Vector3d(2, 0, 0), x}, {"plane", Vector3d(2, 5, 1), -x}}},
       G,
       {{etTC, Vector3d(2, 0, 0)}, {etTV, y}, {etTC, Vector3d(-2, 0, 0)}}},
      {"a face and a perpendicular mate: no rule",
       {{"coincident", {"plane", o, z}, {"plane", o, z}}, {"perpendicular", {"plane", o, x}, {"plane", o, y}}},
       Mt,
       {}},
      // The plane holds the lines: the turn about them is stopped, the
      // slide along them stays.
      {"coincident lines in a plane: slide along them",
       {{"coincident", {"line", Vector3d(0, 1, 0), x}, {"line", Vector3d(3, 1, 0), x}},
        {"coincident", {"plane", Vector3d(5, 2, 0), z}, {"plane", Vector3d(-1, 0, 0), -z}}},
       G,
       {{etTC, Vector3d(0, 1, 0)}, {etTV, x}, {etTC, Vector3d(0, -1, 0)}}},
      {"coincident lines and a plane beside them: no rule",
       {{"coincident", {"line", Vector3d(0, 1, 0), x}, {"line", Vector3d(3, 1, 0), x}},
        {"coincident", {"plane", Vector3d(5, 2, 1), z}, {"plane", Vector3d(-1, 0, 1), -z}}},
       Mt,
       {}},
      {"two flush mates: no rule",
       {{"flush", {"plane", o, z}, {"plane", o, z}}, {"flush", {"plane", o, x}, {"plane", o, x}}},
       Mt,
       {}},
  };
}

// Reads a CAD text with two parts and the row's mates, compares the resulting joint with the
// table, and then checks the joint independently of the table by moving its coordinates and
// measuring the mates again.
TEST_F(CadMateRules, EveryRowGivesItsJointAndKeepsItsMates) {
  for (const TRow& row : Rows()) {
    SCOPED_TRACE(row.What);
    std::string mates;
    // Mates are numbered from 1, in the order of the row; that order counts, as the table has rows
    // with the same kinds of mate exchanged.
    for (size_t i = 0; i < row.Mates.size(); ++i) mates += MateText(row.Mates[i], int(i + 1));
    TZQCADObject m;
    ASSERT_TRUE(m.ReadZQCadFile("with main;\n  scinertia=global;\n" + cadtest::Part("A", "0,0,0, 1, 0,0,0,0,0,0") +
                                    cadtest::Part("B", "1,0,0, 1, 0,0,0,0,0,0") + mates + "with end;\n",
                                true, false));
    if (row.Kind == model::jtMate) {
      // One mate joint per mate, and the free joint of the pair to the base.
      EXPECT_EQ(cadtest::JointNamed(m, "jA->B"), nullptr);
      for (size_t i = 0; i < row.Mates.size(); ++i) {
        TJoint* j = cadtest::JointNamed(m, "Mate" + std::to_string(i + 1));
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->GetElementType(), model::jtMate);
        EXPECT_EQ(j->Mates.Count(), 1);
      }
      // A mate joint has no chain to compare or to move.
      continue;
    }
    // One joint named after both parts, whether it came from one mate or from two.
    TJoint* j = cadtest::JointNamed(m, "jA->B");
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(j->GetElementType(), row.Kind);
    const auto* g = j->GeneralizedData();
    ASSERT_NE(g, nullptr);
    // Fatal, because the loop below indexes the row's list with the positions of the joint's
    // chain.
    ASSERT_EQ(g->ETList.Count(), int(row.ETs.size()));
    // Counts the variable transformations, which is the number of coordinates Place takes from Q.
    int free = 0;
    for (int i = 0; i < g->ETList.Count(); ++i) {
      const model::TET* et = g->ETList[i];
      EXPECT_EQ(et->ETType(), row.ETs[size_t(i)].Kind) << "ET " << i;
      // Holds the axis for slides and turns; for a constant translation it is replaced by the
      // translation itself, read from its texts as in Place.
      Vector3d v = ToEigen(et->Axis());
      if (et->ETType() == etTC) {
        for (int c = 0; c < 3; ++c) v[c] = StrToFloatDef(Trim(et->Tc()->GetEVector(c + 1)), 0);
      }
      if (!std::isnan(row.ETs[size_t(i)].V[0])) {
        // The sign counts here: the row of flush planes expects slides along -z and -y, and an
        // axis along z or y would miss by 2.
        EXPECT_NEAR((v - row.ETs[size_t(i)].V).norm(), 0, 1e-12) << "ET " << i;
      }
      if (et->ETType() == etTV || et->ETType() == etRV) ++free;
    }
    if (!row.Residuals) continue;
    // The assembled placement is the identity; each free coordinate alone,
    // then all together, keep every mate's measures.
    const TFrame at0 = Place(j, std::vector<double>(size_t(free), 0.0));
    // The constant parts of the chain have to cancel, for example (1, 2, 3) against (-1, -2, -3).
    // If they did not, the measures taken at this placement would be no valid starting values.
    EXPECT_NEAR((at0.M - Matrix3d::Identity()).norm() + at0.r.norm(), 0, 1e-12);
    std::vector<std::vector<double>> moves;
    for (int k = 0; k < free; ++k) {
      std::vector<double> q(size_t(free), 0.0);
      // Different for each coordinate and never zero: 0.37, 0.48, 0.59 and 0.70 for the four of a
      // line in a plane.
      q[size_t(k)] = 0.37 + 0.11 * k;
      moves.push_back(q);
    }
    std::vector<double> all(static_cast<size_t>(free));
    // Gives -0.53, -0.24, 0.05 and 0.34 for four coordinates, so both signs occur. Moving them
    // together finds chains whose coordinates keep the mates one at a time but not in combination,
    // such as a slide whose direction is upset by an earlier turn.
    for (int k = 0; k < free; ++k) all[size_t(k)] = -0.53 + 0.29 * k;
    moves.push_back(all);
    for (const auto& q : moves) {
      const TFrame f = Place(j, q);
      for (const TMateDef& mate : row.Mates) {
        // Compared with the assembled placement and not with 0, since a distance or a tangency
        // keeps a value of its own. With two mates the joint has to satisfy both for the same
        // coordinates.
        const std::vector<double> before = Measures(mate, at0), after = Measures(mate, f);
        for (size_t c = 0; c < before.size(); ++c) EXPECT_NEAR(after[c], before[c], 1e-9) << mate.Type << " measure " << c;
      }
    }
  }
}

}  // namespace
