// The flexible body of a run: coordinates, frames, relative state, point
// queries, texts and records.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/subsystem/LASolverLink.h"
#include "sim/core/subsystem/SimSubsystem.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// Tests a flexible body through the state it exposes: node coordinates in bX and bV, the body
// frame R0Frame and A0Frame, the relative vectors QRel and VQRel, and queries at nodes. A typical
// test places a body of one element, runs the kinematics or a conversion, and compares the result
// with values worked out from the placement. The run error code and its text are shared by the
// whole process, so tests hold a TCleanRun that clears the code on entry and both on exit. The
// user variables and the subsystem are reached through plain pointers, which a test must detach
// before its own storage ends.
struct TCleanRun {
  TCleanRun() { sim::SimulationErrorCode = 0; }
  ~TCleanRun() {
    sim::SimulationErrorCode = 0;
    (void)sim::TakeRunErrorText();
  }
};

// A plate body whose node AttachIndex (if any) is attached to a rigid body,
// as a concrete body does in AssignNodeRigidBodies.
struct TAttachBody : TPlateBody {
  using TPlateBody::TPlateBody;
  // The range test in the hook makes -1, or an index beyond the present node count, attach
  // nothing.
  int AttachIndex = -1;
  // The attached node keeps only this object's address, so it lives in the body itself.
  sim::TSimRigidBody Rigid;
  void AssignNodeRigidBodies() override {
    if (AttachIndex >= 0 && AttachIndex < NBodyNodes()) Nodes[size_t(AttachIndex)].RigidBody = &Rigid;
  }
};

// The body starts with no nodes; each test sets its own count. Host comes first because Body is
// constructed with its address.
struct TThreeNodes {
  TANCFBodyHost Host;
  TAttachBody Body{&Host};
};

// Attached nodes have no coordinates of their own, so the free nodes behind them close up, while
// the size of the vectors still follows the total node count.
TEST(ANCFSimBody, CoordinateLayoutAndNodeLookUp) {
  TCleanRun run;
  TMessages texts;
  struct TCase {
    std::string Name;
    int Nodes;
    int Attached;  // index of an attached node, -1 none
    // Six per node, attached or not, and never below six: no nodes give 6, three nodes give 18
    // although only two are free.
    int VarCount;
  };
  const TCase cases[] = {{"no nodes", 0, -1, 6}, {"two free nodes", 2, -1, 12}, {"three nodes, one attached", 3, 1, 18}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TThreeNodes b;
    b.Body.AttachIndex = c.Attached;
    b.Body.SetNBodyNodes(c.Nodes);
    EXPECT_EQ(b.Body.VarCount(), c.VarCount);
    EXPECT_EQ(int(b.Body.bX.size()), c.VarCount);
    // Counts the free nodes passed so far. With node 1 of three attached, node 0 starts at
    // coordinate 0 and node 2 at 6, not 12.
    int free = 0;
    for (const TANCFNode& n : b.Body.Nodes) {
      EXPECT_EQ(n.AnglesType, 4);
      if (n.RigidBody) {
        EXPECT_EQ(n.CoordIndex, -1);
        EXPECT_EQ(n.X, nullptr);
      } else {
        EXPECT_EQ(n.CoordIndex, 6 * free);
        // X points straight into bX, so anything that reallocates bX must set these pointers
        // again.
        EXPECT_EQ(n.X, b.Body.bX.data() + 6 * free);
        ++free;
      }
    }
    // Coordinate comments: six for each free node, none for attached ones.
    TStringList comments;
    b.Body.GetCoordComments(comments);
    EXPECT_EQ(comments.Count(), 6 * free);
    // NodeByCoord: 1-based coordinates, nil at 0 and past the last node.
    EXPECT_EQ(b.Body.NodeByCoord(0), nullptr);
    // With no nodes this asks for coordinate 1, which has no node even though VarCount is 6.
    EXPECT_EQ(b.Body.NodeByCoord(6 * c.Nodes + 1), nullptr);
    if (c.Nodes > 0) {
      EXPECT_EQ(b.Body.NodeByCoord(1), &b.Body.Nodes[0]);
      // The look-up counts six coordinates for every node, attached ones included: 18 leads to
      // node 2, whose own CoordIndex is 6 in the attached case.
      EXPECT_EQ(b.Body.NodeByCoord(6 * c.Nodes), &b.Body.Nodes[size_t(c.Nodes - 1)]);
    }
    EXPECT_EQ(b.Body.GetBodyNode(-1), nullptr);
    EXPECT_EQ(b.Body.GetBodyNode(c.Nodes), nullptr);
  }
}

TEST(ANCFSimBody, CoordinateCommentsNameNodeAndCoordinate) {
  TMessages texts;
  TThreeNodes b;
  b.Body.SetNBodyNodes(2);
  TStringList comments;
  b.Body.GetCoordComments(comments);
  ASSERT_EQ(comments.Count(), 12);
  const std::string text = base::LocalisedStrings(4035);
  EXPECT_EQ(comments[0], Format(text, {1, "X"}));
  EXPECT_EQ(comments[5], Format(text, {1, "aZ"}));
  // Comment 9 is 6 * 1 + 3, the fourth coordinate of the second node; the text numbers nodes from
  // 1.
  EXPECT_EQ(comments[9], Format(text, {2, "aX"}));
}

// The relative state and the body frame together must be enough to rebuild every node, so the
// absolute state is wiped between the two conversions.
TEST(ANCFSimBody, RelativeStateRoundTrip) {
  TCleanRun run;
  TOneElementBody b;
  const TVector3 d[4] = {TVector3(1e-3, 0, 2e-3), TVector3(0.0), TVector3(0, -1e-3, 0), TVector3(0, 0, 3e-3)};
  const TVector3 dr[4] = {TVector3(0.01, 0, 0), TVector3(0, 0.02, 0), TVector3(0, 0, -0.01), TVector3(0.0)};
  b.Place(TVector3(1, 2, 3), AxisRotation(TVector3(1, -2, 0.5), 2.2), d, dr);
  b.SetRigidVelocities(TVector3(1, 2, 3), TVector3(0.2, -0.1, 0.4), TVector3(0.7, 1.1, -0.3));
  // A little velocity of its own for one node.
  b.Body.Nodes[2].V[1] += 0.05;
  b.Body.Nodes[2].V[4] -= 0.2;
  // Node velocities are derived from the coordinates, so they are brought up to date before the
  // reference copy is taken.
  b.Kinematics();
  std::vector<TANCFNode> before = b.Body.Nodes;
  const TDoubleArray x = b.Body.bX, v = b.Body.bV;
  b.Body.AbsoluteToRelative(false);
  // Forget the absolute state.
  for (TANCFNode& n : b.Body.Nodes) {
    n.Position = n.Velocity = n.AngularVelocity = TVector3(0.0);
    n.Orientation = TMatrix3(1.0);
  }
  std::fill(b.Body.bX.begin(), b.Body.bX.end(), 0.0);
  std::fill(b.Body.bV.begin(), b.Body.bV.end(), 0.0);
  b.Body.RelativeToAbsolute();
  for (int i = 0; i < 4; ++i) {
    const TANCFNode& n = b.Body.Nodes[size_t(i)];
    EXPECT_LT(MaxAbsDiff(n.Position, before[size_t(i)].Position), 1e-12) << i;
    EXPECT_LT(MaxAbsDiff(n.Orientation, before[size_t(i)].Orientation), 1e-12) << i;
    EXPECT_LT(MaxAbsDiff(n.Velocity, before[size_t(i)].Velocity), 1e-12) << i;
    EXPECT_LT(MaxAbsDiff(n.AngularVelocity, before[size_t(i)].AngularVelocity), 1e-12) << i;
  }
  // The coordinates written back give the same kinematics again.
  b.Kinematics();
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(MaxAbsDiff(b.Body.Nodes[size_t(i)].Velocity, before[size_t(i)].Velocity), 1e-12) << i;
    EXPECT_LT(MaxAbsDiff(b.Body.Nodes[size_t(i)].AngularVelocity, before[size_t(i)].AngularVelocity), 1e-12) << i;
  }
}

// All four nodes get the same rigid motion, so their mean must be exactly the motion they were
// placed with.
TEST(ANCFSimBody, TheBodyFrameIsTheNodesMeanMotion) {
  TCleanRun run;
  TOneElementBody b;
  const TMatrix3 R = AxisRotation(TVector3(0.2, 1, -0.4), 0.9);
  const TVector3 R0(-1, 0.5, 2), v(0.1, 0.2, 0.3), w(-0.4, 0.6, 0.2);
  b.Place(R0, R);
  b.SetRigidVelocities(R0, v, w);
  b.Body.KinematicsToFrameCoordinates();
  EXPECT_LT(MaxAbsDiff(b.Body.R0Frame, R0), 1e-14);
  EXPECT_LT(MaxAbsDiff(b.Body.A0Frame, R), 1e-14);
  EXPECT_LT(MaxAbsDiff(b.Body.V0Frame, v), 1e-14);
  EXPECT_LT(MaxAbsDiff(b.Body.OmFrame, w), 1e-14);
  // The frame angles are those of sequence 4 (3-1-2).
  TMatrix3 F;
  // XFrame holds the origin in entries 0 to 2 and the three angles in 3 to 5.
  F.is_rot3(4, b.Body.XFrame[3], b.Body.XFrame[4], b.Body.XFrame[5]);
  EXPECT_LT(MaxAbsDiff(F, R), 1e-14);
  // A rigidly moved body has no relative motion.
  b.Body.AbsoluteToRelative(false);
  for (double q : b.Body.QRel) EXPECT_NEAR(q, 0, 1e-14);
  for (double q : b.Body.VQRel) EXPECT_NEAR(q, 0, 1e-14);
}

TEST(ANCFSimBody, PointQueriesByNodeIndex) {
  TCleanRun run;
  TOneElementBody b;
  const TMatrix3 R = AxisRotation(TVector3(0, 0, 1), 0.4);
  b.Place(TVector3(1, 1, 0), R);
  b.SetRigidVelocities(TVector3(1, 1, 0), TVector3(0.5, 0, 0), TVector3(0, 0, 2));
  const TANCFNode& n2 = b.Body.Nodes[2];
  struct TCase {
    std::string Name;
    TVector3 Local;
    // A value of -1 asks for a search by local position, and an index from 0 up is used as it is,
    // with Local ignored. A failed search writes -2, so it is not taken for a new request; other
    // negative codes come back untouched.
    int Index;     // given
    int Resolved;  // written back
  };
  const TCase cases[] = {{"a node found from its local position", n2.LocalPosition, -1, 2},
                         {"within 1e-8 of the node", n2.LocalPosition + TVector3(3e-9, 0, 0), -1, 2},
                         {"no node there", n2.LocalPosition + TVector3(1e-6, 0, 0), -1, -2},
                         {"an index already known", TVector3(9.0), 2, 2},
                         {"a code of another body", TVector3(0.0), -5, -5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool found = c.Resolved >= 0;
    int i = c.Index;
    TVector3 r, v, w, a, e;
    b.Body.GetBodyPoint(c.Local, r, i, false);
    EXPECT_EQ(i, c.Resolved);
    // The previous query may have replaced -1 by its answer, so each query gets the original index
    // again.
    i = c.Index;
    b.Body.GetBodyVeloc(c.Local, v, i, false);
    EXPECT_EQ(i, c.Resolved);
    i = c.Index;
    b.Body.GetBodyAngVel(c.Local, w, i);
    EXPECT_EQ(i, c.Resolved);
    TMatrix3 A;
    b.Body.GetBodyOrientation(c.Local, A, c.Index, false);
    b.Body.GetBodyAccel(c.Local, a, false);
    b.Body.GetBodyAngAcc(c.Local, e);
    EXPECT_EQ(r, found ? n2.Position : TVector3(0.0));
    EXPECT_EQ(v, found ? n2.Velocity : TVector3(0.0));
    EXPECT_EQ(w, found ? n2.AngularVelocity : TVector3(0.0));
    // Orientation turns node axes into global ones; the query returns the transpose, which turns
    // global components into the node's.
    EXPECT_EQ(A, found ? n2.Orientation.T() : TMatrix3(1.0));
    // Accelerations are expected to be zero in every case, also where the node is found.
    EXPECT_EQ(a, TVector3(0.0));
    EXPECT_EQ(e, TVector3(0.0));
  }
  // Through the simulation body's interface a constant index is resolved
  // but not written back.
  const sim::TSimCustomBody& body = b.Body;
  TVector3 r;
  body.GetBodyPoint(n2.LocalPosition, r, -1, false);
  EXPECT_EQ(r, n2.Position);
}

TEST(ANCFSimBody, VelocityScrewsOfNodeCoordinates) {
  TOneElementBody b;
  b.Place(TVector3(1, 2, 3), AxisRotation(TVector3(1, 0, 1), 0.7));
  const TANCFNode& n = b.Body.Nodes[1];
  for (int k = 1; k <= 6; ++k) {
    numerics::TVector6 s;
    b.Body.GetSStar_i(s, k, 1);
    if (k <= 3) {
      TVector3 e;
      e.is_unit(k);
      EXPECT_EQ(s.t, e);
      EXPECT_EQ(s.r, TVector3(0.0));
    } else {
      const TVector3 row(n.B._[k - 3][1], n.B._[k - 3][2], n.B._[k - 3][3]);
      EXPECT_EQ(s.r, row);
      // Turning about the node leaves the node at rest, so the velocity carried to the global
      // origin is w x (0 - p) = p x w.
      EXPECT_LT(MaxAbsDiff(s.t, n.Position.x(row)), 1e-15);
    }
  }
}

// The density, sides and thickness give 7800 * 1 * 0.5 * 0.01 = 39 for the mass, and the element
// sits 2 along x, so the shift of the tensor is 4 m.
TEST(ANCFSimBody, MassDataAndStatistics) {
  TCleanRun run;
  TOneElementBody b(1.0, 0.5, 0.0);
  b.Place(TVector3(2, 0, 0), TMatrix3(1.0));
  b.E->AbsoluteToCB(true);
  b.Body.RefreshExpressions(false);
  const double m = b.T->Mass;
  EXPECT_NEAR(m, 7800 * 1.0 * 0.5 * 0.01, 1e-9);
  EXPECT_DOUBLE_EQ(b.Body.FMass, m);
  EXPECT_DOUBLE_EQ(b.Body.GetTotalMass(), m);
  // The tensor about the global origin: the element's own plus m*|Rf|^2
  // about the axes across Rf.
  EXPECT_NEAR(b.Body.FInertiaTensor._[2][2], b.T->ITensor._[2][2] + m * 4, 1e-9);
  // The first axis runs along Rf, so moving the origin adds nothing here.
  EXPECT_NEAR(b.Body.FInertiaTensor._[1][1], b.T->ITensor._[1][1], 1e-9);
  // The iteration counts land in the user variables 110 to 115.
  sim::TMainObject::TUserVariables vars;
  sim::DllConnection.UVarsPtr = &vars;
  double* u = vars.Values;
  // Marks the slots, so that a value never written shows up as -1.
  for (int k = 110; k <= 115; ++k) u[k] = -1;
  b.E->nCountX = 3;
  b.E->nCountV = 2;
  b.Body.ComputeKinematics(false);
  // Compared with the counters as they stand after the call, since the kinematics may change the 3
  // and 2 set above.
  EXPECT_EQ(u[110], b.E->nCountX);
  EXPECT_EQ(u[111], b.E->nCountV);
  EXPECT_EQ(u[112], b.E->nCountX);
  EXPECT_EQ(u[114], b.E->nCountX);
  EXPECT_EQ(u[115], b.E->nCountV);
  // vars is local to this test, so the global pointer must not outlive it.
  sim::DllConnection.UVarsPtr = nullptr;
}

// A subsystem with coordinate and velocity vectors of its own and a
// linear-analysis solver that perturbs one coordinate.
struct TTestSubsystem : sim::TSimSubsystem {
  struct TLink : sim::TLASolverLink {
    int Index = -1;
    int PerturbedCoordinateIndex() const override { return Index; }
  } Link;
  TDoubleArray X, V;
  // xss keeps the addresses of X and V, so neither may be resized after construction.
  explicit TTestSubsystem(int n) : X(size_t(n), 0.0), V(size_t(n), 0.0) {
    ShiftSizes(n);
    xss[1] = numerics::VectRPtr(X.data());
    xss[2] = numerics::VectRPtr(V.data());
    SLASolver = &Link;
  }
  // The vectors are the test's: the subsystem must not free them.
  ~TTestSubsystem() override {
    xss[1] = numerics::VectRPtr();
    xss[2] = numerics::VectRPtr();
    // Link is destroyed before the base destructor runs, which must not find a pointer to it.
    SLASolver = nullptr;
  }
};

TEST(ANCFSimBody, ARunStartsFromAndEndsInTheRelativeState) {
  TCleanRun run;
  TOneElementBody b;
  // Four nodes of six coordinates fill the 24 entries.
  TTestSubsystem ss(24);
  b.Host.Subsystem = &ss;
  b.Place(TVector3(1, 0, 0), AxisRotation(TVector3(0, 1, 0), 0.3));
  b.Body.AbsoluteToRelative(false);
  // The start puts the state into the subsystem's vectors and draws.
  b.Body.SimulationStarts(true);
  EXPECT_EQ(b.Body.Drawn, 1);
  for (int k = 0; k < 24; ++k) EXPECT_NEAR(ss.X[size_t(k)], b.Body.bX[size_t(k)], 1e-15) << k;
  EXPECT_EQ(b.Body.Nodes[0].Elements->size(), 1u);
  // The integrator moves node 2 up by 0.1; the end takes it back into the
  // relative state.
  ss.X[14] += 0.1;
  b.Body.SimulationStarts(false);
  EXPECT_NEAR(b.Body.Nodes[2].Position._[3], b.Body.bX[14], 1e-15);
  // The node orientations did not change, so neither did the frame's; its
  // origin rose by 0.025: node 2 stands out by 0.075 along global z, the
  // others by -0.025.
  const TMatrix3 A = AxisRotation(TVector3(0, 1, 0), 0.3);
  EXPECT_LT(MaxAbsDiff(b.Body.A0Frame, A), 1e-14);
  for (int i = 0; i < 4; ++i) {
    const TVector3 q(b.Body.QRel[size_t(6 * i)], b.Body.QRel[size_t(6 * i + 1)], b.Body.QRel[size_t(6 * i + 2)]);
    // QRel is measured in the body's axes, hence the global offset is turned by the transpose of
    // A.
    EXPECT_LT(MaxAbsDiff(q, A.T_mul(TVector3(0, 0, i == 2 ? 0.075 : -0.025))), 1e-14) << i;
  }
}

TEST(ANCFSimBody, ALinearAnalysisRecomputesOnlyThePerturbedNode) {
  TCleanRun run;
  TOneElementBody b;
  TTestSubsystem ss(24);
  // Places the body's coordinates behind ten others in the tree: number 17 is 10 + 6 * 1 + 1,
  // counted from 1.
  ss.SizeShift = 10;
  b.Host.Subsystem = &ss;
  b.Host.OptimalLA = true;
  b.Place(TVector3(0.0), TMatrix3(1.0));
  // Both nodes get new coordinates, but only node 1 is reported as perturbed, so node 0 must keep
  // its old position.
  b.Body.Nodes[0].X[0] += 0.01;
  b.Body.Nodes[1].X[0] += 0.01;
  const TVector3 p0 = b.Body.Nodes[0].Position;
  // Coordinate 7 of the body (its tree number 17) is node 1's x.
  ss.Link.Index = 17;
  b.Body.ComputeKinematics(false);
  EXPECT_EQ(b.Body.Nodes[0].Position, p0);
  EXPECT_EQ(b.Body.Nodes[1].Position._[1], b.Body.Nodes[1].X[0]);
  // A coordinate of no node recomputes nothing; none perturbed, everything.
  b.Body.Nodes[1].X[0] += 0.01;
  // Coordinate 25 lies just past the body's 24.
  ss.Link.Index = 10 + 25;
  b.Body.ComputeKinematics(false);
  EXPECT_NE(b.Body.Nodes[1].Position._[1], b.Body.Nodes[1].X[0]);
  ss.Link.Index = -1;
  b.Body.ComputeKinematics(false);
  EXPECT_EQ(b.Body.Nodes[0].Position._[1], b.Body.Nodes[0].X[0]);
  EXPECT_EQ(b.Body.Nodes[1].Position._[1], b.Body.Nodes[1].X[0]);
}

TEST(ANCFSimBody, DefaultNodePositionsFollowTheBodyFrame) {
  TCleanRun run;
  TOneElementBody b;
  b.Host.MustSetDeault = true;
  const TMatrix3 A = AxisRotation(TVector3(1, 0, 0), 0.5);
  b.Body.A0Frame = A;
  b.Body.R0Frame = TVector3(0, 0, 2);
  b.Body.SetDefaultNodePositions();
  EXPECT_FALSE(b.Host.MustSetDeault);
  for (const TANCFNode& n : b.Body.Nodes) {
    EXPECT_LT(MaxAbsDiff(n.Position, TVector3(0, 0, 2) + A * n.LocalPosition), 1e-14);
    EXPECT_LT(MaxAbsDiff(n.Orientation, A), 1e-14);
  }
  // The flat element's normal is the frame's third axis.
  EXPECT_LT(MaxAbsDiff(b.E->ePressureBase, TVector3(0, 0, 1)), 1e-14);
  EXPECT_LT(MaxAbsDiff(b.E->A0f, A), 1e-14);
}

TEST(ANCFSimBody, WithoutNodesOrElementsTheMeansAndStatisticsAreSkipped) {
  TCleanRun run;
  TThreeNodes b;
  b.Body.R0Frame = TVector3(1, 2, 3);
  b.Body.A0Frame = AxisRotation(TVector3(0, 0, 1), 0.5);
  // With no nodes there is no mean to take: the frame stays as set, yet XFrame is still filled
  // from it.
  b.Body.KinematicsToFrameCoordinates();
  EXPECT_EQ(b.Body.R0Frame, TVector3(1, 2, 3));
  EXPECT_EQ(b.Body.XFrame[0], 1);
  EXPECT_NEAR(b.Body.XFrame[3], 0.5, 1e-15);  // sequence 3-1-2: the z turn first
  sim::TMainObject::TUserVariables vars;
  sim::DllConnection.UVarsPtr = &vars;
  // Any write by the statistics would replace this mark; two nodes without an element must leave
  // it.
  vars.Values[112] = -7;
  b.Body.SetNBodyNodes(2);
  b.Body.ComputeKinematics(false);
  EXPECT_EQ(vars.Values[112], -7);
  sim::DllConnection.UVarsPtr = nullptr;
}

TEST(ANCFSimBody, RecordLinesAndPicture) {
  TMessages texts;
  model::TZQMBSObject model(nullptr);
  auto* inp = new TANCFBody(&model);
  inp->SetName("  Plate1 ");
  TANCFBodyHost host;
  host.InpANCFBody = inp;
  {
    // The inner scope destroys the body before inp, which it reaches through the host, is deleted.
    TPlateBody body(&host);
    TStringList lines;
    body.Save(lines);
    ASSERT_GE(lines.Count(), 2);
    EXPECT_EQ(lines[0], "with ancf_p;");
    EXPECT_EQ(lines[1], "  name=\"" + LowerCase(Trim(inp->FullName())) + "\";");
    ASSERT_NE(body.GO, nullptr);
    body.CreateGE();
    ASSERT_EQ(body.GO->GEList.Count(), 1);
    EXPECT_EQ(body.ANCFBodyGE->GrElementType(), 13);
    EXPECT_EQ(body.ANCFBodyGE->Material.Diffuse, graphics::ColorToGLColor(12632256));
    EXPECT_EQ(body.ANCFBodyGE->Material.Specular, graphics::ColorToGLColor(8421504));
  }
  delete inp;
}

TEST(ANCFSimBody, EdgeConditionsAndShellShape) {
  struct TFixCount : TPlateBody {
    using TPlateBody::TPlateBody;
    void RefreshFixation() override { ++Refreshed; }
    // One refresh is expected from three calls: the repeated condition changes nothing, and edge 5
    // is outside 1 to 4.
    int Refreshed = 0;
  };
  TFixCount b(nullptr);
  for (int e = 1; e <= 4; ++e) EXPECT_EQ(b.GetEdgeCondition(e), ecFree);
  b.SetEdgeCondition(2, ecFixed);
  b.SetEdgeCondition(2, ecFixed);
  b.SetEdgeCondition(5, ecFixed);
  EXPECT_EQ(b.GetEdgeCondition(2), ecFixed);
  EXPECT_EQ(b.Refreshed, 1);
  // The trapezoid shell makes rectangle elements and templates.
  EXPECT_EQ(b.ElementShape(), sesTrapezoid);
  ASSERT_TRUE(b.ElementRef);
  EXPECT_NE(dynamic_cast<TRectangleANCFElement*>(b.ElementRef(&b).get()), nullptr);
  b.SetCanChangeFEShape(false);
  // With changes of shape locked the request is ignored, and both the shape and ElementType stay
  // as they were.
  b.SetElementShape(sesTriangle);
  EXPECT_EQ(b.ElementShape(), sesTrapezoid);
  EXPECT_EQ(b.ElementType, 0);
}

}  // namespace
