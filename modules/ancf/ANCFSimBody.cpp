/*
 * Runs the numerics of a flexible body built from ANCF finite elements: it owns nodes, elements
 * and templates and ties them to the solver's subsystem. Nodes must be created before the element
 * topology is built, and both before forces are asked for. In a step, ComputeKinematics refreshes
 * nodes and then element forces, GetGForces gathers them, and GetMassMatrix assembles the
 * iteration matrix. Between runs the state is held as motion relative to a mean body frame, and
 * AbsoluteToRelative and RelativeToAbsolute convert between the two. The shell class at the end
 * picks the element shape and draws the surface as a triangle grid.
 */
#include "modules/ancf/ANCFSimBody.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFPressureSeams.h"
#include "modules/ancf/ANCFRectangleTemplate.h"
#include "modules/ancf/triangle/TriangleTemplate.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/RunSettings.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/core/subsystem/EquationsLibrary.h"
#include "sim/core/subsystem/LASolverLink.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::modules::ancf {

namespace {

constexpr int TextCoordComment = 4035;
// An absolute distance in the body's local coordinates: a point has to coincide with a node this
// closely, since no interpolation inside elements is done.
constexpr double NodeSearchTolerance = 1e-8;
// The statistics of the frame iterations in the user-variable block:
// sum, mean and maximum of the position and velocity iteration counts.
constexpr int StatSumX = 110, StatSumV = 111, StatMeanX = 112, StatMeanV = 113, StatMaxX = 114, StatMaxV = 115;

const char* const CoordNames[6] = {"X", "Y", "Z", "aX", "aY", "aZ"};

// The vector part of the Euler parameters of rotation R.
TVector3 EulerVector(const TMatrix3& R) {
  double q0, q1, q2, q3;
  R.GetQuaternion(q0, q1, q2, q3);
  return TVector3(q1, q2, q3);
}

// Turns a vector part back into a rotation by taking the scalar part as the non-negative root: p =
// (0, 0, 0.6) gives sqrt(1 - 0.36) = 0.8. The max keeps rounding from putting a negative number
// under the root when p has length one.
TMatrix3 EulerRotation(const TVector3& p) {
  TMatrix3 M;
  M.InitFromQuaternion(std::sqrt(std::max(0.0, 1 - p.mul(p))), p._[1], p._[2], p._[3]);
  return M;
}

// Matrix and vector entries are counted from 1, so j runs from 1 to 3.
TVector3 Column(const TMatrix3& M, int j) { return TVector3(M._[1][j], M._[2][j], M._[3][j]); }

// Null when nothing is attached to the connection, so callers have to test the result.
double* UserVariables() {
  auto* u = static_cast<sim::TMainObject::TUserVariables*>(sim::DllConnection.UVarsPtr);
  return u ? u->Values : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TCustomANCFBody::TCustomANCFBody(TANCFBodyHost* aOwner) : Owner(aOwner) {
  TANCFBody* inp = aOwner ? aOwner->InpANCFBody : nullptr;
  // 1.
  if (inp) {
    R0Frame = inp->basePosition;
    A0Frame = inp->baseOrientation;
  }
  V0Frame = OmFrame = TVector3(0.0);
  // 2.
  XFrame.assign(6, 0.0);
  VFrame.assign(6, 0.0);
  iFrameNode = 0;
  FrameAngleType = 4;
  // 3.
  if (inp) {
    // The picture exists only with an input element; CreateGE tests GO for that reason.
    GO = new graphics::TGraphicObject(inp->ElOwner());
    GO->SetName(inp->Name());
    inp->GOList.Add(GO);
  }
  dColor = 12632256;
  sColor = 8421504;
  fNBodyNodes = fNElements = 0;
  // 4. The rigid-body part takes the input element's first body.
  if (inp && inp->BodyList.Count() > 0) {
    ParentBody = inp->BodyList.Get(0);
    Parent = ParentBody;
  }
  // 5.
  fEdgeCondition.fill(ecFree);
  fPressureModelType = pmtFloatingFrame;
  // The record of the body's kind.
  if (inp && inp->ANCFBodyType() == ancfTire)
    fSimANCFParam = std::make_unique<TTireANCFParam>(this);
  else if (inp && inp->ANCFBodyType() == ancfSR)
    fSimANCFParam = std::make_unique<TShellRevANCFParam>(this);
  else
    fSimANCFParam = std::make_unique<TPlateANCFParam>(this);
  UseGravity = true;
}

TCustomANCFBody::~TCustomANCFBody() {
  // Elements refer to templates through ETemplate(), so they are released first.
  Elements.clear();
  TemplateList.clear();
}

std::string TCustomANCFBody::Name() const {
  TANCFBody* inp = MBSOwner();
  return inp ? inp->Name() : std::string();
}

TANCFBody* TCustomANCFBody::MBSOwner() const { return Owner ? Owner->InpANCFBody : nullptr; }

bool TCustomANCFBody::IsProfiledShell() const {
  TANCFBody* inp = MBSOwner();
  return inp && (inp->ANCFBodyType() == ancfSR || inp->ANCFBodyType() == ancfTire);
}

// In ComputeSystemMatrix and AddFixationsMassMatrix this weighs the damping, while GAlpha2 weighs
// the stiffness. Both are zero when there is no tree.
double TCustomANCFBody::GAlpha() const {
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  return t ? t->_GAlpha() : 0.0;
}

double TCustomANCFBody::GAlpha2() const {
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  return t ? t->_GAlpha2() : 0.0;
}

// ---------------------------------------------------------------------------
// Nodes, elements, coordinates
// ---------------------------------------------------------------------------

int TCustomANCFBody::GetVarCount() const { return fNBodyNodes > 0 ? 6 * fNBodyNodes : 6; }

// Discards all nodes and their state and lays the coordinates out anew. Anything that still points
// to an old node, such as the ENodes of existing elements, has to be set up again afterwards.
void TCustomANCFBody::SetNBodyNodes(int N) {
  if (N < 0) N = 0;
  // 1.
  fNBodyNodes = N;
  Nodes.assign(size_t(N), TANCFNode{});
  ElementsForNodes.assign(size_t(N), {});
  NodeIndexInElement.assign(size_t(N), {});
  const size_t n = size_t(GetVarCount());
  for (TDoubleArray* a : {&bX, &bV, &bA, &QRel, &VQRel}) a->assign(n, 0.0);
  // 2.
  AssignNodeRigidBodies();
  CoorNodes.clear();
  // 3.
  int c = 0;
  for (int i = 0; i < N; ++i) {
    TANCFNode& nd = Nodes[size_t(i)];
    nd.SetActive(true);
    // The test relies on AssignNodeRigidBodies having run just before. A node carried by a rigid
    // body takes no coordinates, so the counter moves on for free nodes only: with the second of
    // three nodes rigid, CoordIndex becomes 0, -1 and 6. The arrays are still sized for six values
    // per node.
    if (nd.RigidBody) {
      nd.CoordIndex = -1;
      nd.X = nd.V = nd.A = nullptr;
    } else {
      nd.X = bX.data() + c;
      nd.V = bV.data() + c;
      nd.A = bA.data() + c;
      nd.CoordIndex = c;
      c += 6;
    }
    nd.SetAnglesType(4);
    nd.Orientation = TMatrix3(1.0);
    nd.Index = i;
    // The node points into the body's own lists, which InitNodeTopology fills later; until then
    // they are empty.
    nd.Elements = &ElementsForNodes[size_t(i)];
    nd.IndexInElement = &NodeIndexInElement[size_t(i)];
    CoorNodes.push_back(&nd);
  }
}

// Resizing can move the arrays' storage, which would leave the nodes' X, V and A pointing at
// released memory, so they are set again from CoordIndex. Unlike SetNBodyNodes this keeps the
// values and the nodes.
void TCustomANCFBody::AssignNodeCoordinatePointers() {
  const size_t n = size_t(GetVarCount());
  for (TDoubleArray* a : {&bX, &bV, &bA, &QRel, &VQRel}) a->resize(n, 0.0);
  for (TANCFNode& nd : Nodes) {
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0) continue;
    nd.X = bX.data() + nd.CoordIndex;
    nd.V = bV.data() + nd.CoordIndex;
    nd.A = bA.data() + nd.CoordIndex;
  }
}

// Appends N new elements from the ElementRef factory and continues the numbering; elements already
// present stay. Without a factory none are made, so the element shape has to be chosen before.
void TCustomANCFBody::SetNElements(int N) {
  if (N < 0) N = 0;
  fNElements = N;
  for (int i = 0; i < N; ++i) {
    if (!ElementRef) break;
    std::unique_ptr<TCustomANCFElement> e = ElementRef(this);
    e->ElementIndex = int(Elements.size());
    Elements.push_back(std::move(e));
  }
}

void TCustomANCFBody::ClearElements() {
  // ComputeSystemMatrix works with modes 0 and 1, so -1 matches neither and forces the templates'
  // matrices to be built at the next request.
  fSystemMatrixMode = -1;
  Elements.clear();
  TemplateList.clear();
}

TCustomANCFElement* TCustomANCFBody::GetElement(int Index) const {
  return Index >= 0 && Index < int(Elements.size()) ? Elements[size_t(Index)].get() : nullptr;
}

TANCFNode* TCustomANCFBody::GetBodyNode(int Index) {
  return Index >= 0 && Index < fNBodyNodes ? &Nodes[size_t(Index)] : nullptr;
}

// Coordinates are counted from 1 with six to an entry of CoorNodes: 1 to 6 lead to entry 0, and 7
// to entry 1. Numbers outside the list give null, which callers use to recognise a coordinate that
// is not theirs.
TANCFNode* TCustomANCFBody::NodeByCoord(int AIndex) {
  if (AIndex <= 0 || (AIndex - 1) / 6 >= int(CoorNodes.size())) return nullptr;
  return CoorNodes[size_t((AIndex - 1) / 6)];
}

std::vector<TCustomANCFElement*>* TCustomANCFBody::ElementsByCoord(int AIndex) {
  // The argument is a number in the whole tree; taking off the subsystem's start gives the body's
  // own number.
  const int shift = Owner && Owner->Subsystem ? Owner->Subsystem->SizeShift : 0;
  TANCFNode* nd = NodeByCoord(AIndex - shift);
  return nd ? nd->Elements : nullptr;
}

// Builds the reverse of the elements' node lists: for each node the elements around it and, at the
// same place in the second list, its position in that element's ENodes. With e0 = {n0, n1} and e1
// = {n1, n2}, node n1 gets {e0, e1} and {1, 0}. It must be repeated whenever elements or nodes are
// replaced, because the lists hold plain pointers.
void TCustomANCFBody::InitNodeTopology() {
  for (auto& l : ElementsForNodes) l.clear();
  for (auto& a : NodeIndexInElement) a.clear();
  for (const auto& e : Elements)
    for (TANCFNode* nd : e->ENodes)
      if (nd && nd->Index >= 0 && nd->Index < fNBodyNodes) ElementsForNodes[size_t(nd->Index)].push_back(e.get());
  for (int i = 0; i < fNBodyNodes; ++i) {
    TANCFNode& nd = Nodes[size_t(i)];
    auto& list = ElementsForNodes[size_t(i)];
    auto& where = NodeIndexInElement[size_t(i)];
    nd.Elements = &list;
    nd.IndexInElement = &where;
    where.assign(list.size(), 0);
    for (size_t k = 0; k < list.size(); ++k) {
      const auto& en = list[k]->ENodes;
      where[k] = int(std::find(en.begin(), en.end(), &nd) - en.begin());
    }
  }
}

void TCustomANCFBody::SetcbElementStyle(bool Value) {
  fcbElementStyle = Value;
  for (auto& t : TemplateList) t->cbStyle = Value;
}

TEdgeCondition TCustomANCFBody::GetEdgeCondition(int Index) const {
  return Index >= 1 && Index <= 4 ? fEdgeCondition[size_t(Index - 1)] : ecFree;
}

void TCustomANCFBody::SetEdgeCondition(int Index, TEdgeCondition Value) {
  // Edges are counted from 1 to 4. An unchanged value returns early, so RefreshFixation is not run
  // for nothing.
  if (Index < 1 || Index > 4 || fEdgeCondition[size_t(Index - 1)] == Value) return;
  fEdgeCondition[size_t(Index - 1)] = Value;
  // The record keeps the conditions for the configuration text.
  fSimANCFParam->SetEdgeCondition(Index, int(Value));
  RefreshFixation();
}

// The opposite way to SetEdgeCondition: the record's values overwrite the body's. It does not
// refresh the fixations itself but reports whether a condition changed, so that the caller can.
bool TCustomANCFBody::TakeRecordEdgeConditions() {
  bool changed = false;
  for (int e = 1; e <= 4; ++e) {
    const auto c = TEdgeCondition(fSimANCFParam->EdgeCondition(e));
    if (c != fEdgeCondition[size_t(e - 1)]) {
      fEdgeCondition[size_t(e - 1)] = c;
      changed = true;
    }
  }
  return changed;
}

// Elements can share a template, so its mass counts once for each element that uses it.
double TCustomANCFBody::GetTotalMass() const {
  double m = 0;
  for (const auto& e : Elements)
    if (e->ETemplate()) m += e->ETemplate()->Mass;
  return m;
}

void TCustomANCFBody::Init() {
  // Matrices and pressure seams derived from the old templates are dropped before the templates
  // are initialised again. A failing template does not stop the loop: the others are still
  // initialised, and InitError keeps the first message only.
  fSystemMatrixMode = -1;
  fPressureSeams.reset();
  InitError.clear();
  for (size_t i = 0; i < TemplateList.size(); ++i) {
    TemplateList[i]->NumFile = int(i);
    if (TemplateList[i]->Init())
      TemplateList[i]->ShownError.clear();
    else if (InitError.empty())
      InitError = TemplateList[i]->LastError;
  }
}

// ---------------------------------------------------------------------------
// Kinematics and frames
// ---------------------------------------------------------------------------

void TCustomANCFBody::ComputeKinematics(bool Predict) {
  (void)Predict;
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  // 1. Only the perturbed node during a linear analysis.
  if (Owner && Owner->OptimalLA && ss && ss->SLASolver) {
    // A negative index means that no coordinate is being perturbed, and the full evaluation below
    // runs. Otherwise only the node owning the coordinate and the elements around it are computed,
    // since the rest of the body has not moved. A coordinate belonging to another body finds no
    // node here and changes nothing. This path leaves the iteration statistics alone.
    const int k = ss->SLASolver->PerturbedCoordinateIndex();
    if (k >= 0) {
      if (TANCFNode* nd = NodeByCoord(k - ss->SizeShift)) {
        nd->ComputeKinematics();
        if (nd->Elements) {
          for (TCustomANCFElement* e : *nd->Elements) e->ComputeInternalForces();
          AddPressureSeamForces(nd->Elements);
        }
      }
      return;
    }
  }
  // 2.
  for (TANCFNode& nd : Nodes) nd.ComputeKinematics();
  // The nodes are brought up to date first because the elements' forces depend on their nodes'
  // positions and velocities.
  for (auto& e : Elements) e->ComputeInternalForces();
  AddPressureSeamForces();
  // 3.
  ComputeIterationStatistics();
}

void TCustomANCFBody::ComputeIterationStatistics() {
  // Skipped without elements.
  double* u = UserVariables();
  if (!u || Elements.empty()) return;
  // The loop relies on the six statistics having consecutive numbers, and the block must reach at
  // least index StatMaxV. Two elements with position counts 2 and 4 end up with sum 6, mean 3 and
  // maximum 4.
  for (int k = StatSumX; k <= StatMaxV; ++k) u[k] = 0;
  for (const auto& e : Elements) {
    u[StatSumX] += e->nCountX;
    u[StatSumV] += e->nCountV;
    u[StatMaxX] = std::max(u[StatMaxX], double(e->nCountX));
    u[StatMaxV] = std::max(u[StatMaxV], double(e->nCountV));
  }
  u[StatMeanX] = u[StatSumX] / double(Elements.size());
  u[StatMeanV] = u[StatSumV] / double(Elements.size());
}

// Takes over position and velocities only. The angles in XFrame[3] to XFrame[5] are not turned
// into a matrix here; A0Frame keeps the orientation it already holds.
void TCustomANCFBody::FrameCoordinatesToKinematics() {
  R0Frame = TVector3(XFrame[0], XFrame[1], XFrame[2]);
  V0Frame = TVector3(VFrame[0], VFrame[1], VFrame[2]);
  OmFrame = TVector3(VFrame[3], VFrame[4], VFrame[5]);
}

void TCustomANCFBody::KinematicsToFrameCoordinates() {
  // Without nodes the frame keeps its place.
  if (fNBodyNodes > 0) {
    // The frame's place and velocities are plain means over the nodes, rigid ones included.
    const double f = 1.0 / fNBodyNodes;
    R0Frame = V0Frame = OmFrame = TVector3(0.0);
    for (const TANCFNode& nd : Nodes) {
      R0Frame += nd.Position * f;
      V0Frame += nd.Velocity * f;
      OmFrame += nd.AngularVelocity * f;
    }
    // Rotations cannot be averaged as matrices, so the vector parts of the Euler parameters are
    // averaged relative to one reference node. That node would add zero and is skipped, yet it
    // counts in f. With two nodes, the second turned by 60 degrees, the vector part is 0.5 and its
    // mean 0.25, which stands for about 29 degrees.
    const TMatrix3& A0 = Nodes[size_t(iFrameNode)].Orientation;
    TVector3 p(0.0);
    for (int i = 0; i < fNBodyNodes; ++i)
      if (i != iFrameNode) p += EulerVector(A0.T_mul(Nodes[size_t(i)].Orientation)) * f;
    A0Frame = A0 * EulerRotation(p);
  }
  const TVector3 a = A0Frame.GetAnglesVector(FrameAngleType);
  for (int k = 0; k < 3; ++k) {
    XFrame[size_t(k)] = R0Frame._[k + 1];
    XFrame[size_t(k + 3)] = a._[k + 1];
    VFrame[size_t(k)] = V0Frame._[k + 1];
    VFrame[size_t(k + 3)] = OmFrame._[k + 1];
  }
}

// The subsystem's arrays are counted from 1, with positions in xss[1] and velocities in xss[2].
// The pointer returned addresses entry 1, so callers can count from 0 as in bX.
double* TCustomANCFBody::SubsystemX() const {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  return ss && ss->xss[1] ? &ss->xss[1][1] : nullptr;
}

double* TCustomANCFBody::SubsystemV() const {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  return ss && ss->xss[2] ? &ss->xss[2][1] : nullptr;
}

// Splits the motion into that of the mean frame and small motions relative to it. With SendArray
// the solver's state is fetched first and the nodes recomputed; without it the nodes' present
// positions and velocities are used as they stand, which is what callers need that have just set
// them by hand.
void TCustomANCFBody::AbsoluteToRelative(bool SendArray) {
  // 1.
  if (SendArray) {
    sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
    const double* x = SubsystemX();
    const double* v = SubsystemV();
    if (ss && x && v) {
      const size_t n = std::min(bX.size(), size_t(std::max(ss->VarCount(), 0)));
      std::copy(x, x + n, bX.begin());
      std::copy(v, v + n, bV.begin());
    }
    ComputeKinematics(false);
  }
  // 2.
  KinematicsToFrameCoordinates();
  // 3.
  for (const TANCFNode& nd : Nodes) {
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0) continue;
    const size_t c = size_t(nd.CoordIndex);
    // The displacement from the undeformed place, in the frame's axes. With the frame at (1, 0, 0)
    // unrotated, a node with local position (2, 0, 0) standing at (3.1, 0, 0) gives (0.1, 0, 0).
    const TVector3 p = A0Frame.T_mul(nd.Position - (R0Frame + A0Frame * nd.LocalPosition));
    // Angle type 1 is used whatever the node's own AnglesType is; RelativeToAbsolute reads these
    // angles with the same type, so the two have to be changed together.
    const TVector3 a = A0Frame.T_mul(nd.Orientation).GetAnglesVector(1);
    const TVector3 v = A0Frame.T_mul(nd.Velocity - (V0Frame + OmFrame.x(nd.Position - R0Frame)));
    // The difference stays in global axes, and RelativeToAbsolute adds it back without a rotation.
    const TVector3 w = nd.AngularVelocity - OmFrame;
    for (int k = 0; k < 3; ++k) {
      QRel[c + size_t(k)] = p._[k + 1];
      QRel[c + size_t(k + 3)] = a._[k + 1];
      VQRel[c + size_t(k)] = v._[k + 1];
      VQRel[c + size_t(k + 3)] = w._[k + 1];
    }
  }
}

// The reverse of AbsoluteToRelative: rebuilds the nodes' absolute coordinates and rates from the
// frame and the relative values, then hands them to the solver's arrays.
void TCustomANCFBody::RelativeToAbsolute() {
  // 1.
  FrameCoordinatesToKinematics();
  // 2.
  for (TANCFNode& nd : Nodes) {
    // Nodes without coordinates of their own have nothing to rebuild and only refresh their
    // kinematics.
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0 || !nd.X) {
      nd.ComputeKinematics();
      continue;
    }
    const size_t c = size_t(nd.CoordIndex);
    const TVector3 q(QRel[c], QRel[c + 1], QRel[c + 2]), a(QRel[c + 3], QRel[c + 4], QRel[c + 5]);
    const TVector3 vq(VQRel[c], VQRel[c + 1], VQRel[c + 2]), wq(VQRel[c + 3], VQRel[c + 4], VQRel[c + 5]);
    nd.Position = R0Frame + A0Frame * (nd.LocalPosition + q);
    TMatrix3 R;
    R.is_rot3(1, a);
    nd.Orientation = A0Frame * R;
    const TVector3 angles = nd.Orientation.GetAnglesVector(nd.AnglesType);
    for (int k = 0; k < 3; ++k) {
      nd.X[k] = nd.Position._[k + 1];
      nd.X[k + 3] = angles._[k + 1];
    }
    // Run after the new angles are stored, so that B below belongs to them. Velocity and angular
    // velocity are set afterwards because V still holds the old rates at this point.
    nd.ComputeKinematics();
    nd.Velocity = V0Frame + OmFrame.x(nd.Position - R0Frame) + A0Frame * vq;
    nd.AngularVelocity = OmFrame + wq;
    // The angular velocity is B^T times the angle rates, as the screws in GetSStar_i show, so the
    // rates follow from the inverse. This needs angles away from the singular position of the
    // angle set, where B cannot be inverted.
    const TVector3 rates = (1.0 / nd.B.T()) * nd.AngularVelocity;
    for (int k = 0; k < 3; ++k) {
      nd.V[k] = nd.Velocity._[k + 1];
      nd.V[k + 3] = rates._[k + 1];
    }
  }
  // 3.
  double* x = SubsystemX();
  double* v = SubsystemV();
  // Without the solver's arrays the nodes are still up to date, but the picture is not recomputed.
  // The arrays must have room for the whole of bX and bV.
  if (!x || !v) return;
  std::copy(bX.begin(), bX.end(), x);
  std::copy(bV.begin(), bV.end(), v);
  ComputeGO();
}

void TCustomANCFBody::SetDefaultFramePosition() {
  TANCFBody* inp = MBSOwner();
  if (!inp) return;
  R0Frame = inp->basePosition;
  A0Frame = inp->baseOrientation;
}

// Places the undeformed body at the input element's position, moving as a rigid body with the
// frame. AbsoluteToRelative must not fetch the solver's state here, or it would overwrite these
// nodes. It also moves the frame to the nodes' mean: with nodes at local x = 0 and 2 and the base
// at 0, R0Frame becomes 1 and both relative displacements -1, which RelativeToAbsolute turns back
// into 0 and 2.
void TCustomANCFBody::SetDefaultNodePositions() {
  // 1.
  SetDefaultFramePosition();
  // 2.
  for (TANCFNode& nd : Nodes) {
    nd.Position = R0Frame + A0Frame * nd.LocalPosition;
    nd.Orientation = A0Frame;
    nd.Velocity = V0Frame + OmFrame.x(A0Frame * nd.LocalPosition);
    nd.AngularVelocity = OmFrame;
  }
  // 3.
  AbsoluteToRelative(false);
  if (fcbElementStyle)
    for (auto& e : Elements) e->GetFloatingFrame();
  RelativeToAbsolute();
  // 4.
  for (auto& e : Elements) e->ePressureBase = A0Frame.T_mul(Column(e->A0f, 3));
  // 5.
  if (Owner) Owner->MustSetDeault = false;
}

// Gives the coordinates of the undeformed body without disturbing the present state. The default
// frame can only be had by setting it, so the current one is saved and put back before X is
// filled. Entries that belong to no free node are not written.
void TCustomANCFBody::ReferenceCoordinates(TDoubleArray& X) {
  const TVector3 r0 = R0Frame;
  const TMatrix3 a0 = A0Frame;
  SetDefaultFramePosition();
  const TVector3 R = R0Frame;
  const TMatrix3 A = A0Frame;
  R0Frame = r0;
  A0Frame = a0;
  X.resize(bX.size(), 0.0);
  for (const TANCFNode& nd : Nodes) {
    if (nd.RigidBody || nd.CoordIndex < 0 || size_t(nd.CoordIndex) + 6 > X.size()) continue;
    const TVector3 p = R + A * nd.LocalPosition;
    const TVector3 a = A.GetAnglesVector(nd.AnglesType);
    for (int k = 0; k < 3; ++k) {
      X[size_t(nd.CoordIndex + k)] = p._[k + 1];
      X[size_t(nd.CoordIndex + 3 + k)] = a._[k + 1];
    }
  }
}

void TCustomANCFBody::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  Init();
  // The default state is set only on request; SetDefaultNodePositions clears the flag. The graphic
  // element is marked as modified just while its geometry is recomputed.
  if (Owner && Owner->MustSetDeault) {
    SetDefaultNodePositions();
    if (ANCFBodyGE) ANCFBodyGE->SetModified(true);
    ComputeGO();
    if (ANCFBodyGE) ANCFBodyGE->SetModified(false);
  }
  AbsoluteToRelative(false);
  FMass = 0;
  FInertiaTensor = TMatrix3(0.0);
  for (const auto& e : Elements) {
    const TANCFElementTemplate* t = e->ETemplate();
    if (!t) continue;
    FMass += t->Mass;
    TMatrix3 Rt;
    Rt.is_tilda(e->Rf);
    // The element's inertia is turned into the outer axes and shifted by the parallel-axis rule;
    // the square of the skew matrix is negative, hence the minus. A mass of 2 at Rf = (3, 0, 0)
    // adds 18 about y and z and nothing about x.
    FInertiaTensor += e->A0f * t->ITensor * e->A0f.T() - t->Mass * (Rt * Rt);
  }
}

void TCustomANCFBody::SimulationStarts(bool Start) {
  if (Start) {
    // The relative state goes to the nodes and the solver first, and the topology is rebuilt
    // before the elements are started. At the end of a run the solver's last state is fetched back
    // into the relative form.
    RelativeToAbsolute();
    InitNodeTopology();
    for (auto& e : Elements) e->SimulationStart();
    for (TANCFNode& nd : Nodes) nd.MassMatrix = Owner ? Owner->MassMatrix : nullptr;
  } else {
    AbsoluteToRelative(true);
    for (auto& e : Elements) e->SimulationEnd();
  }
}

void TCustomANCFBody::ComputeFCoordinatesOnly() {
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  // True at time zero and also without a tree; the test is exact.
  const bool atStart = (t ? t->Time() : 0.0) == 0;
  for (auto& e : Elements) {
    if (fcbElementStyle) {
      e->AbsoluteToCB(atStart);
    } else {
      e->GetFloatingFrame();
      e->GetFlexibleCoordinates(false);
    }
  }
}

void TCustomANCFBody::CBTest() {
  for (auto& e : Elements) e->AbsoluteToCB(true);
}

// ---------------------------------------------------------------------------
// Point queries
// ---------------------------------------------------------------------------

int TCustomANCFBody::NodeIndexByPoint(const TVector3& P) const {
  for (int i = 0; i < fNBodyNodes; ++i)
    if ((Nodes[size_t(i)].LocalPosition - P).abs() < NodeSearchTolerance) return i;
  // Differs from -1, which PointNode and AddForce read as not searched yet. The failure is thus
  // remembered in the caller's index and the search is not repeated.
  return -2;
}

// Finds the node once and stores its index in the caller's variable, so repeated queries for a
// point skip the linear search. The queries below answer zero, or the unit matrix, when there is
// no node.
const TANCFNode* TCustomANCFBody::PointNode(const TVector3& rho, int& IndexPoint) const {
  if (IndexPoint == -1) IndexPoint = NodeIndexByPoint(rho);
  return IndexPoint >= 0 && IndexPoint < fNBodyNodes ? &Nodes[size_t(IndexPoint)] : nullptr;
}

void TCustomANCFBody::GetBodyPoint(const TVector3& rho, TVector3& r, int& IndexPoint, bool) const {
  const TANCFNode* nd = PointNode(rho, IndexPoint);
  r = nd ? nd->Position : TVector3(0.0);
}

void TCustomANCFBody::GetBodyVeloc(const TVector3& rho, TVector3& v, int& IndexPoint, bool) const {
  const TANCFNode* nd = PointNode(rho, IndexPoint);
  v = nd ? nd->Velocity : TVector3(0.0);
}

void TCustomANCFBody::GetBodyAngVel(const TVector3& rho, TVector3& Value, int& IndexPoint) const {
  const TANCFNode* nd = PointNode(rho, IndexPoint);
  Value = nd ? nd->AngularVelocity : TVector3(0.0);
}

// The index is taken by value here, so a node that was found is not remembered. The result is the
// transpose of the node's orientation.
void TCustomANCFBody::GetBodyOrientation(const TVector3& rho, TMatrix3& Value, int index, bool) const {
  const TANCFNode* nd = PointNode(rho, index);
  Value = nd ? nd->Orientation.T() : TMatrix3(1.0);
}

void TCustomANCFBody::GetBodyAccel(const TVector3&, TVector3& a, bool) const { a = TVector3(0.0); }

void TCustomANCFBody::GetBodyAngAcc(const TVector3&, TVector3& Value) const { Value = TVector3(0.0); }

// The unit motion of coordinate k as a screw about the global origin: the angular part is row k -
// 3 of B, and the translation is the velocity of the point at the origin. A node at (2, 0, 0)
// turning about (0, 0, 1) gives the translation (0, -2, 0). Translations have no angular part and
// do not need the node.
void TCustomANCFBody::GetSStar_i(numerics::TVector6& Result, int k, int Node) const {
  Result = numerics::TVector6(0.0);
  if (k >= 1 && k <= 3) {
    Result.t._[k] = 1;
  } else if (k >= 4 && k <= 6 && Node >= 0 && Node < fNBodyNodes) {
    const TANCFNode& nd = Nodes[size_t(Node)];
    const TVector3 r(nd.B._[k - 3][1], nd.B._[k - 3][2], nd.B._[k - 3][3]);
    Result = numerics::TVector6(nd.Position.x(r), r);
  }
}

double TCustomANCFBody::KineticEnergy() {
  // Like the elastic and gravity energies, only the elements in force: a
  // switched-off element keeps the frame of its last evaluation.
  double t = 0;
  for (auto& e : Elements)
    if (e->Enabled()) t += e->KineticEnergy();
  return t;
}

void TCustomANCFBody::Momentum(TVector3& P, TVector3& H) {
  P = H = TVector3(0.0);
  for (auto& e : Elements)
    if (e->Enabled()) {
      TVector3 p, h;
      e->Momentum(p, h);
      P += p;
      H += h;
    }
}

double TCustomANCFBody::ElasticEnergy() const {
  double e = 0;
  for (const auto& el : Elements) e += el->ElasticEnergy();
  return e;
}

double TCustomANCFBody::GravityEnergy(const TVector3& G) const {
  double e = 0;
  for (const auto& el : Elements) e += el->GravityEnergy(G);
  return e;
}

double TCustomANCFBody::FixationEnergy() const {
  if (Fixations.empty()) return 0;
  double K, KA, D, DA;
  LockingFactors(K, KA, D, DA);
  double e = 0;
  for (const TFixation& f : Fixations) {
    const TANCFNode& nd = Nodes[size_t(f.Node)];
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0 || !nd.X) continue;
    for (int k = 0; k < 3; ++k) {
      const double d = nd.X[k] - f.R0._[k + 1], a = nd.X[k + 3] - f.A0._[k + 1];
      e += 0.5 * (K * d * d + (f.Supported ? 0 : KA * a * a));
    }
    // A support stores energy only for tilting the edge's direction, not for turning about it. The
    // difference of two unit vectors at 90 degrees has the square 2, so that tilt costs KA.
    if (f.Supported) {
      const TVector3 d = nd.Orientation * f.Axis - f.Axis0;
      e += 0.5 * KA * d.mul(d);
    }
  }
  return e;
}

// ---------------------------------------------------------------------------
// Forces and the iteration matrix
// ---------------------------------------------------------------------------

void TCustomANCFBody::GetGForces(numerics::VectRPtr BVect) {
  // Vector entries are counted from 1 while CoordIndex starts at 0, hence c + 1 + k below. The
  // fixation terms have the sign of the displacement, matching the positive stiffness that
  // AddFixationsMassMatrix puts into the matrix; the two have to be changed together.
  for (const TANCFNode& nd : Nodes)
    if (!nd.RigidBody) nd.AddGForces(BVect);
  // The fixations pull their nodes back to where they were fixed.
  if (Fixations.empty()) return;
  double K, KA, D, DA;
  LockingFactors(K, KA, D, DA);
  for (const TFixation& f : Fixations) {
    const TANCFNode& nd = Nodes[size_t(f.Node)];
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0 || !nd.X || !nd.V) continue;
    const int c = nd.CoordIndex;
    for (int k = 0; k < 3; ++k) BVect[c + 1 + k] += K * (nd.X[k] - f.R0._[k + 1]) + D * nd.V[k];
    if (!f.Supported) {
      for (int k = 0; k < 3; ++k) BVect[c + 4 + k] += KA * (nd.X[k + 3] - f.A0._[k + 1]) + DA * nd.V[k + 3];
      continue;
    }
    // The moment that turns the edge's direction t back to t0 (the
    // gradient of KA |t - t0|^2 / 2 by a small rotation of the node), and
    // the damping of the angular velocity across t, on the angles as B
    // turns moments into them.
    const TVector3 t = nd.Orientation * f.Axis;
    const TVector3 w = nd.AngularVelocity;
    // With t0 = (1, 0, 0) and t = (0, 1, 0) the first term is KA (0, 0, 1), along the turn that
    // led from t0 to t, so it has the same sign convention as the translations. The part of w
    // along t is removed, which leaves turning about the edge undamped.
    const TVector3 m = t.x(t - f.Axis0) * KA + (w - t * w.mul(t)) * DA;
    const TVector3 q = nd.B * m;
    for (int k = 0; k < 3; ++k) BVect[c + 4 + k] += q._[k + 1];
  }
}

// Only a plate's record has these factors; for other records they stay zero and the fixations have
// no effect.
void TCustomANCFBody::LockingFactors(double& K, double& KA, double& D, double& DA) const {
  K = KA = D = DA = 0;
  if (const auto* p = dynamic_cast<const TPlateANCFParam*>(fSimANCFParam.get())) {
    K = p->KLocking();
    KA = p->KALocking();
    D = p->DLocking();
    DA = p->DALocking();
  }
}

// AddForce accumulates, so the loads have to be cleared before they are gathered anew.
void TCustomANCFBody::ClearNodeLoads() {
  for (TANCFNode& nd : Nodes) nd.Force = nd.Torque = TVector3(0.0);
}

void TCustomANCFBody::AddForce(const TVector3& Force, const TVector3& Torque, const TVector3& Point,
                               int& IndexPoint) {
  // A point that is no node drops the load without a message. The index is remembered as in
  // PointNode.
  if (IndexPoint == -1) IndexPoint = NodeIndexByPoint(Point);
  if (IndexPoint < 0 || IndexPoint >= fNBodyNodes) return;
  TANCFNode& nd = Nodes[size_t(IndexPoint)];
  nd.Force += Force;
  nd.Torque += GetAi0Body().T_mul(Torque);
}

// A node fixed twice gets two entries, and their stiffnesses add up in force, energy and matrix.
// An invalid index adds nothing, which AddSupport detects by the list's length.
void TCustomANCFBody::AddFixation(int NodeIndex, sim::TSimCustomBody* Body) {
  (void)Body;
  if (NodeIndex < 0 || NodeIndex >= fNBodyNodes || size_t(NodeIndex) >= Nodes.size()) return;
  FixationNodes.push_back(NodeIndex);
  const TANCFNode& nd = Nodes[size_t(NodeIndex)];
  TFixation f;
  f.Node = NodeIndex;
  // The node's place in the undeformed body at the element's placement:
  // what the body's default state gives, whatever state the coordinates
  // hold when the fixation is made. Without an element, where it stands.
  if (const TANCFBody* inp = MBSOwner()) {
    f.R0 = inp->basePosition + inp->baseOrientation * nd.LocalPosition;
    f.A0 = inp->baseOrientation.GetAnglesVector(nd.AnglesType);
  } else {
    f.R0 = nd.Position;
    f.A0 = nd.Orientation.GetAnglesVector(nd.AnglesType);
  }
  Fixations.push_back(f);
}

void TCustomANCFBody::AddSupport(int NodeIndex, const TVector3& EdgeAxis) {
  const size_t before = Fixations.size();
  AddFixation(NodeIndex, nullptr);
  const double l = EdgeAxis.abs();
  // Written as !(l > 0) so that a length that is not a number is caught as well. With a zero axis
  // the entry stays as AddFixation made it and holds all the angles.
  if (Fixations.size() == before || !(l > 0)) return;
  TFixation& f = Fixations.back();
  const TANCFNode& nd = Nodes[size_t(NodeIndex)];
  // The node's frame in the undeformed body, and the body's own.
  const TANCFBody* inp = MBSOwner();
  const TMatrix3 nodeFrame = inp ? inp->baseOrientation : nd.Orientation;
  const TMatrix3 bodyFrame = inp ? inp->baseOrientation : A0Frame;
  f.Supported = true;
  // Axis0 is the edge's unit direction in global axes and Axis the same direction in the node's
  // frame. In the undeformed body Orientation * Axis therefore equals Axis0, and the support
  // starts without a moment.
  f.Axis0 = bodyFrame * (EdgeAxis * (1 / l));
  f.Axis = nodeFrame.T_mul(f.Axis0);
}

void TCustomANCFBody::FixEdge(const std::vector<int>& EdgeNodes, TEdgeCondition Condition,
                              const std::function<TVector3(int)>& Tangent) {
  for (int n : EdgeNodes) {
    if (Condition == ecFixed) AddFixation(n, nullptr);
    if (Condition == ecSimplySupported) AddSupport(n, Tangent(n));
  }
}

void TCustomANCFBody::ComputeSystemMatrix() {
  const bool la = sim::LinearizationMode != 0;
  // Mode 0 asks the templates for the mass alone, in a linear analysis and while a run is
  // starting; mode 1 includes the weighted stiffness and damping.
  const int mode = la || sim::SimulationStarting ? 0 : 1;
  // The matrices are compared with the weights they were built with, not
  // with the tree's previous weight: a weight set twice, or changed while
  // no matrix was asked for, would otherwise leave the matrices of an older
  // step in place. The weight of the stiffness counts as well as that of
  // the damping (the start of a run changes only the one).
  const double a = GAlpha(), a2 = GAlpha2();
  // The tolerance for the stiffness weight grows with the weight once it exceeds 1, because large
  // values cannot be compared to a fixed 1e-12.
  const bool sameWeight = std::fabs(a - fBuiltGAlpha) < 1e-12 && std::fabs(a2 - fBuiltGAlpha2) < 1e-12 * std::max(1.0, a2);
  // The weights alone would keep a mass-only matrix from the run's initial
  // state into the integration (both use the weight 1): the mode counts too.
  if (!la && sameWeight && mode == fSystemMatrixMode) return;
  for (auto& tp : TemplateList) tp->ComputeSystemMatrixLocal(mode == 1);
  // After a linear analysis -1 is stored, so the next request builds the matrices again even with
  // equal weights. AddFixationsMassMatrix then also leaves the fixations out.
  fSystemMatrixMode = la ? -1 : mode;
  fBuiltGAlpha = a;
  fBuiltGAlpha2 = a2;
}

void TCustomANCFBody::GetMassMatrix(numerics::MatrRPtr M) {
  // The order matters: the templates' local matrices come first, the elements derive theirs, and
  // then the nodes add to M. The fixations come last because they read the mode set by
  // ComputeSystemMatrix.
  ComputeSystemMatrix();
  for (auto& e : Elements) e->ComputeSystemMatrix0();
  for (const TANCFNode& nd : Nodes)
    if (!nd.RigidBody) nd.AddMassMatrix(M);
  AddFixationsMassMatrix(M);
}

void TCustomANCFBody::AddFixationsMassMatrix(numerics::MatrRPtr M) {
  // The fixations' stiffness and damping, weighted as the templates weigh
  // theirs; not in a mass-only matrix.
  if (Fixations.empty() || fSystemMatrixMode != 1) return;
  double K, KA, D, DA;
  LockingFactors(K, KA, D, DA);
  const double a = GAlpha(), a2 = GAlpha2();
  for (const TFixation& f : Fixations) {
    const TANCFNode& nd = Nodes[size_t(f.Node)];
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0) continue;
    const int c = nd.CoordIndex;
    for (int k = 1; k <= 3; ++k) M[c + k][c + k] += a2 * K + a * D;
    if (!f.Supported) {
      for (int k = 1; k <= 3; ++k) M[c + 3 + k][c + 3 + k] += a2 * KA + a * DA;
      continue;
    }
    // B (I - t t^T) B^T: the stiffness and damping across the edge's
    // direction on the angles (the moment's change with the angles' own
    // axes left out: it vanishes where the support holds).
    const TVector3 t = nd.Orientation * f.Axis;
    const double s = a2 * KA + a * DA;
    for (int r = 1; r <= 3; ++r) {
      const TVector3 br(nd.B._[r][1], nd.B._[r][2], nd.B._[r][3]);
      // Only the lower triangle is filled. With B the unit matrix and t = (1, 0, 0) the block is s
      // on the second and third diagonal entries and zero elsewhere.
      for (int q = 1; q <= r; ++q) {
        const TVector3 bq(nd.B._[q][1], nd.B._[q][2], nd.B._[q][3]);
        M[c + 3 + r][c + 3 + q] += s * (br.mul(bq) - br.mul(t) * bq.mul(t));
      }
    }
  }
}

namespace {

// sigma_a^T J sigma_b for the screws a and b (translation t, rotation r).
double ScrewJacobian(const sim::TJacobiBlock& J, const numerics::TVector6& a, const numerics::TVector6& b) {
  const TVector3 f = J[1][1] * b.t + J[1][2] * b.r;
  const TVector3 m = J[2][1] * b.t + J[2][2] * b.r;
  return a.t.mul(f) + a.r.mul(m);
}

int SubsystemStart(const sim::TSimCustomBody& Body) {
  const sim::TSimSubsystem* ss = sim::GetSimSubsystem(Body.subsIndex);
  return ss ? ss->SizeShift : 0;
}

// A side of a force on a flexible body: its node, free, with its six
// screws and its first row in the tree.
struct TNodeSide {
  const TCustomANCFBody* Body = nullptr;
  const TANCFNode* Node = nullptr;
  // The side's six rows are Row + 1 to Row + 6.
  int Row = 0;
  // Used from 1 to 6, like the coordinates; entry 0 stays empty.
  numerics::TVector6 Screw[7];
  // WithScrews false finds the node and its row only.
  bool Resolve(sim::TSimCustomBody* b, int index, bool WithScrews = true) {
    Body = dynamic_cast<const TCustomANCFBody*>(b);
    // A rigid part of the body with coordinates of its own (a tire's rim).
    int first = -1;
    if (Body && Body->RigidPartScrews(index, first, Screw)) {
      // For a rigid part Node stays null although the side is resolved; OwnForceCouplingGroup
      // tells the two cases apart by that.
      Row = SubsystemStart(*Body) + first;
      return true;
    }
    if (!Body || index < 0 || index >= Body->NBodyNodes()) return false;
    Node = &Body->Nodes[size_t(index)];
    if (Node->RigidBody || !Node->Active || Node->CoordIndex < 0) return false;
    Row = SubsystemStart(*Body) + Node->CoordIndex;
    if (WithScrews)
      for (int k = 1; k <= 6; ++k) Body->GetSStar_i(Screw[k], k, index);
    return true;
  }
};

// The rigid body a force joins to the node of side k (the other side), when
// it is a rigid body of a positive number; its subsystem's start in Shift.
sim::TSimRigidBody* RigidOtherSide(const sim::TSimAppliedForce& aForce, int k, int& Shift) {
  sim::TSimCustomBody* other = k == 1 ? aForce.SimBody2 : aForce.SimBody1;
  const int otherIndex = k == 1 ? aForce.ibody2 : aForce.ibody1;
  auto* rigid = dynamic_cast<sim::TSimRigidBody*>(other);
  // The second cast keeps flexible bodies out even where their class would pass the first one.
  if (!rigid || dynamic_cast<TCustomANCFBody*>(other) || otherIndex <= 0) return nullptr;
  Shift = SubsystemStart(*rigid);
  return rigid;
}

// Subtracts x from the lower-triangle entry of rows/columns i and j.
void SubtractLower(numerics::MatrRPtr M, int i, int j, double x) {
  if (i >= j)
    M[i][j] -= x;
  else
    M[j][i] -= x;
}

}  // namespace

// Adds a force's linearisation to the matrix: positive blocks on each flexible side and negative
// ones between the sides, as the force acts on them in opposite directions. A spring of stiffness
// k along one axis gives k, -k and k in the lower triangle. Next to a rigid body only the coupling
// is added here, not the rigid body's own block.
void TCustomANCFBody::AddJacobian(sim::TSimAppliedForce& aForce, numerics::MatrRPtr M) {
  if (!M) return;
  const sim::TJacobiBlock& J = aForce.J11;
  // The screws of a node's coordinates are taken about the global origin,
  // as the Jacobian is: they hold the node's own point, so that no shift
  // of the Jacobian's point is needed.
  TNodeSide side[3];
  bool flexible[3] = {false, false, false};
  flexible[1] = side[1].Resolve(aForce.SimBody1, aForce.IndexPoints[1]);
  flexible[2] = side[2].Resolve(aForce.SimBody2, aForce.IndexPoints[2]);
  // The block of each node.
  for (int k = 1; k <= 2; ++k) {
    if (!flexible[k]) continue;
    const TNodeSide& s = side[k];
    for (int a = 1; a <= 6; ++a)
      for (int b = 1; b <= a; ++b) M[s.Row + a][s.Row + b] += ScrewJacobian(J, s.Screw[a], s.Screw[b]);
  }
  if (flexible[1] && flexible[2]) {
    // The coupling of the two nodes (none when both sides are one node).
    if (side[1].Row == side[2].Row) return;
    for (int a = 1; a <= 6; ++a)
      for (int b = 1; b <= 6; ++b)
        SubtractLower(M, side[2].Row + a, side[1].Row + b, ScrewJacobian(J, side[2].Screw[a], side[1].Screw[b]));
    return;
  }
  // The coupling of a node with a rigid body's coordinates: the rows of the
  // tree matrix reach back to them (JacobianCouplings).
  const int k = flexible[1] ? 1 : flexible[2] ? 2 : 0;
  if (k == 0) return;
  int shift = 0;
  sim::TSimRigidBody* rigid = RigidOtherSide(aForce, k, shift);
  if (!rigid) return;
  // A row of the tree matrix that does not reach them (made by another
  // road) is an internal error, never a write outside the row.
  const sim::TSimSubsystem* ownSubsystem = sim::GetSimSubsystem(side[k].Body->subsIndex);
  const sim::TTreeInfo* tree = ownSubsystem ? ownSubsystem->ssTreeInfo : nullptr;
  // The check applies only when M is the tree's own matrix and its rows are stored from their
  // first used column. The smaller index is the column and the larger the row, as in
  // SubtractLower.
  if (tree && tree->MassRowsProfileOnly() && tree->GMassMatrix.data() == M.data())
    for (int c : rigid->CoordArray)
      for (int a = 1; a <= 6; ++a)
        if (std::min(side[k].Row + a, shift + c) < tree->MassRowStart(std::max(side[k].Row + a, shift + c)))
          throw EFatalError("Internal error: a flexible body's coupling lies outside the tree matrix's rows");
  for (size_t j = 0; j < rigid->CoordArray.size(); ++j) {
    const numerics::TVector6 sj = rigid->GetSStar_i(int(j), 0);
    const int g = shift + rigid->CoordArray[j];
    for (int a = 1; a <= 6; ++a) SubtractLower(M, side[k].Row + a, g, ScrewJacobian(J, sj, side[k].Screw[a]));
  }
}

// Lists the entries AddJacobian writes, so that the matrix rows can be laid out for them. Both
// methods have to choose the same sides and blocks; a coupling left out here would make
// AddJacobian throw. The screws are not needed and not computed. Row can be smaller than Col
// between bodies, so the callback must accept either order.
void TCustomANCFBody::JacobianCouplings(const sim::TSimAppliedForce& aForce,
                                        const std::function<void(int Row, int Col)>& Couple) {
  TNodeSide side[3];
  bool flexible[3] = {false, false, false};
  flexible[1] = side[1].Resolve(aForce.SimBody1, aForce.IndexPoints[1], false);
  flexible[2] = side[2].Resolve(aForce.SimBody2, aForce.IndexPoints[2], false);
  for (int k = 1; k <= 2; ++k)
    if (flexible[k])
      for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= a; ++b) Couple(side[k].Row + a, side[k].Row + b);
  if (flexible[1] && flexible[2]) {
    if (side[1].Row == side[2].Row) return;
    for (int a = 1; a <= 6; ++a)
      for (int b = 1; b <= 6; ++b) Couple(side[2].Row + a, side[1].Row + b);
    return;
  }
  const int k = flexible[1] ? 1 : flexible[2] ? 2 : 0;
  if (k == 0) return;
  int shift = 0;
  const sim::TSimRigidBody* rigid = RigidOtherSide(aForce, k, shift);
  if (!rigid) return;
  for (int c : rigid->CoordArray)
    for (int a = 1; a <= 6; ++a) Couple(side[k].Row + a, shift + c);
}

// Tells whether the force ties together nothing but free nodes of this body, apart from fixed
// ground, and collects their coordinates in the body's own numbering from 1. Group is meaningful
// only when the result is true, since a refusal at the second side can leave the first side's
// numbers in it.
bool TCustomANCFBody::OwnForceCouplingGroup(const sim::TSimAppliedForce& aForce, std::vector<int>& Group) const {
  Group.clear();
  sim::TSimCustomBody* const bodies[3] = {nullptr, aForce.SimBody1, aForce.SimBody2};
  const int indices[3] = {0, aForce.IndexPoints[1], aForce.IndexPoints[2]};
  const int start = SubsystemStart(*this);
  for (int k = 1; k <= 2; ++k) {
    TNodeSide side;
    if (side.Resolve(bodies[k], indices[k], false)) {
      // A rigid part's coordinates, or a node of another flexible body.
      if (!side.Node || side.Body != this) return false;
      // Removing the subsystem's start leaves CoordIndex + a: a node with CoordIndex 12 adds 13 to
      // 18. A force with both ends on one node lists its numbers twice.
      for (int a = 1; a <= 6; ++a) Group.push_back(side.Row - start + a);
      continue;
    }
    if (dynamic_cast<TCustomANCFBody*>(bodies[k])) {
      // This body or another without a node there: the run refuses such a
      // point; another flexible body reaches outside.
      if (bodies[k] != this) return false;
      continue;
    }
    int shift = 0;
    // RigidOtherSide looks at the side opposite to its argument, so passing the other number tests
    // side k itself.
    if (RigidOtherSide(aForce, k == 1 ? 2 : 1, shift)) return false;
  }
  return true;
}

// For each row of the lower triangle this gives the first column that can be filled, in the
// subsystem's own numbering. Rows not tied to a free node keep just their diagonal.
void TCustomANCFBody::SetMassIndexHorizon(numerics::VectIPtr Horizon) {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  const int n = ss ? ss->SizeCount() : GetVarCount();
  // 1.
  for (int i = 1; i <= n; ++i) Horizon[i] = i;
  // 2.
  if (fNBodyNodes > 0 && (!Nodes[0].Elements || Nodes[0].Elements->empty())) InitNodeTopology();
  // 3.
  for (const TANCFNode& nd : Nodes) {
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0 || !nd.Elements) continue;
    const int a = nd.CoordIndex;
    for (const TCustomANCFElement* e : *nd.Elements) {
      if (!e->Enabled()) continue;
      for (const TANCFNode* q : e->ENodes) {
        if (!q || q->RigidBody || q->CoordIndex < a) continue;
        const int d = q->CoordIndex;
        // Entries are only ever lowered. Equality is let through so that a node's own rows get its
        // first column: for a = 0 rows 1 to 6 all start at 1. If the nodes at 0 and 12 share an
        // element in force, rows 13 to 18 start at 1 as well.
        if (Horizon[d + 1] >= a + 1)
          for (int k = 1; k <= 6; ++k) Horizon[d + k] = a + 1;
      }
    }
  }
}

void TCustomANCFBody::ANCFLAEvent(int ALAEvent) {
  sim::TSimSubsystem* ss = Owner ? Owner->Subsystem : nullptr;
  if (!Owner || !Owner->OptimalLA || !ss || !ss->SLASolver) return;
  if (ALAEvent == sim::laeStore) {
    for (auto& e : Elements)
      if (e->Enabled()) e->StoreLAState();
  } else if (ALAEvent == sim::laeRestore) {
    // Undoes one perturbation and mirrors the short path of ComputeKinematics: only this node and
    // the elements around it were changed, so only they are put back. The coordinate is counted
    // from 1 in the solver's arrays and from 0 in bX and bV.
    const int k = ss->SLASolver->PerturbedCoordinateIndex() - ss->SizeShift;
    TANCFNode* nd = NodeByCoord(k);
    if (!nd || k > int(bX.size()) || !ss->xss[1] || !ss->xss[2]) return;
    bX[size_t(k - 1)] = ss->xss[1][k];
    bV[size_t(k - 1)] = ss->xss[2][k];
    nd->ComputeKinematics();
    if (nd->Elements)
      for (TCustomANCFElement* e : *nd->Elements) e->RestoreLAState();
  }
}

// ---------------------------------------------------------------------------
// Texts and drawing
// ---------------------------------------------------------------------------

void TCustomANCFBody::GetCoordComments(TStringList& List) const {
  const std::string text = base::LocalisedStrings(TextCoordComment);
  for (const TANCFNode& nd : Nodes) {
    if (nd.RigidBody || nd.CoordIndex < 0) continue;
    // Six lines per free node, in the order of its coordinates, with nodes numbered from 1 for the
    // reader.
    for (const char* name : CoordNames) List.Add(Format(text, {nd.Index + 1, name}));
  }
}

void TCustomANCFBody::Save(TStringList& Lines) const {
  Lines.Add("with ancf_p;");
  TANCFBody* inp = MBSOwner();
  const std::string name = inp ? LowerCase(Trim(inp->FullName())) : std::string();
  Lines.Add("  name=\"" + name + "\";");
  fSimANCFParam->Save(Lines);
}

void TCustomANCFBody::CreateGE() {
  if (!GO) return;
  // The old graphic elements are removed first, and ANCFBodyGE is replaced at once so that it does
  // not refer to one of them.
  GO->GEList.Clear();
  ANCFBodyGE = new graphics::TGraphicElement(GO->ElOwner());
  GO->GEList.Add(ANCFBodyGE);
  ANCFBodyGE->SetGrElementType(13);
  ANCFBodyGE->Material.Diffuse = graphics::ColorToGLColor(dColor);
  ANCFBodyGE->Material.Specular = graphics::ColorToGLColor(sColor);
}

void TCustomANCFBody::CreateGEAndComputeGO() {
  CreateGE();
  ComputeGO();
}

// Copies the record's material into the shell templates; others are skipped.
// TemplateMaterialsDiffer compares the same seven values, so a property added here belongs there
// too.
void TCustomANCFBody::AssignTemplateMaterials() {
  const TCustomANCFParam& p = *fSimANCFParam;
  for (auto& t : TemplateList) {
    auto* shell = dynamic_cast<TANCFShellTemplate*>(t.get());
    if (!shell) continue;
    shell->E1 = p.EModulus();
    shell->E2 = p.EModulus2();
    shell->mu1 = p.PoissonRatio();
    shell->mu2 = p.PoissonRatio2();
    shell->G12 = p.SModulus12();
    shell->G23 = p.SModulus1z();
    shell->Density = p.Density();
  }
}

bool TCustomANCFBody::TemplateMaterialsDiffer() const {
  const TCustomANCFParam& p = *fSimANCFParam;
  for (const auto& t : TemplateList) {
    const auto* shell = dynamic_cast<const TANCFShellTemplate*>(t.get());
    if (!shell) continue;
    // Exact comparison is enough because the values are copied, not computed.
    if (shell->E1 != p.EModulus() || shell->E2 != p.EModulus2() || shell->mu1 != p.PoissonRatio() ||
        shell->mu2 != p.PoissonRatio2() || shell->G12 != p.SModulus12() || shell->G23 != p.SModulus1z() ||
        shell->Density != p.Density())
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TCustomANCFShell
// ---------------------------------------------------------------------------

TCustomANCFShell::TCustomANCFShell(TANCFBodyHost* aOwner) : TCustomANCFBody(aOwner) {
  // Must be set before the call below, which otherwise returns without installing the factories.
  fCanChangeFEShape = true;
  SetElementShape(sesTrapezoid);
}

// Installs the matching pair of element and template factories. It affects only what is created
// afterwards, so existing elements have to be rebuilt by the caller. A value other than
// sesTrapezoid gives triangles.
void TCustomANCFShell::SetElementShape(TShellElementShape Value) {
  if (!fCanChangeFEShape) return;
  fElementShape = Value;
  ElementType = TemplateType = int(Value);
  if (Value == sesTrapezoid) {
    ElementRef = [](TCustomANCFBody* b) { return std::make_unique<TRectangleANCFElement>(b); };
    TemplateRef = [](IANCFTemplateOwner* o) { return std::make_unique<TANCFRectangleTemplate>(o); };
  } else {
    ElementRef = [](TCustomANCFBody* b) { return std::make_unique<TTriangleANCFElement>(b); };
    TemplateRef = [](IANCFTemplateOwner* o) { return std::make_unique<TANCFTriangleTemplate>(o); };
  }
}

namespace {

// Null also when the graphic element holds another kind of input, in which case the grid methods
// leave it alone.
graphics::IASCRec* GridAscInput(graphics::TGraphicElement* E) {
  return E ? std::get_if<graphics::IASCRec>(&E->inpelem) : nullptr;
}

}  // namespace

void TCustomANCFShell::CreateGridPicture(int Cols, int Rows) {
  graphics::IASCRec* asc = GridAscInput(ANCFBodyGE);
  if (!asc || Cols < 1 || Rows < 1) return;
  // Each element is cut into n1 parts per direction, and neighbours share their border vertices.
  // With a step of 1, two columns and one row, n1 is 2 and the grid has 5 by 3 = 15 vertices and
  // 16 triangles.
  const int n1 = GetNGOStep() + 1;
  const int W = n1 * Cols + 1, rows = n1 * Rows + 1;
  asc->VertexArray.assign(size_t(W) * size_t(rows), TVector3(0.0));
  asc->AscVertexCount = W * rows;
  asc->TriangleArray.clear();
  for (int r = 0; r < n1 * Rows; ++r)
    for (int c = 0; c < n1 * Cols; ++c) {
      const int d = c + r * W;
      // Vertex numbers count from 1. With W = 5 the first cell gives (1, 2, 6) and (2, 7, 6), both
      // turning the same way so that their normals agree.
      asc->TriangleArray.push_back({d + 1, d + 2, d + 1 + W});
      asc->TriangleArray.push_back({d + 2, d + 2 + W, d + 1 + W});
    }
  asc->AscFaceCount = int(asc->TriangleArray.size());
}

void TCustomANCFShell::ComputeGridPicture(int Cols, int Rows, double XSign) {
  // During a run the element frames follow the nodes already.
  const sim::TTreeInfo* ti = sim::GetTreeInfo(1);
  if (std::fabs(ti ? ti->Time() : 0.0) <= 1e-12) ComputeFCoordinatesOnly();
  graphics::IASCRec* asc = GridAscInput(ANCFBodyGE);
  if (asc && Cols > 0 && Rows > 0) {
    const int n1 = GetNGOStep() + 1;
    graphics::DsplRec* d = ANCFBodyGE->datelem.get();
    size_t p = 0;
    for (int r = 0; r <= n1 * Rows; ++r)
      for (int c = 0; c <= n1 * Cols; ++c, ++p) {
        // The last grid line would lead to an element beyond the end, so it is assigned to the
        // last one. With n1 = 2 and three rows, r = 6 gives 3, cut to 2, and the offset r - n1 *
        // er = 2 reaches the element's far edge.
        const int er = std::min(r / n1, Rows - 1), ec = std::min(c / n1, Cols - 1);
        const TCustomANCFElement* e = GetElement(ec + er * Cols);
        // Templates are taken by column: elements of different rows in a column use the same one.
        const auto* t = ec < int(TemplateList.size())
                            ? dynamic_cast<const TANCFRectangleTemplate*>(TemplateList[size_t(ec)].get())
                            : nullptr;
        // Skipped vertices keep their former place. The counter p still advances in the loop
        // header, so the numbering stays in step with CreateGridPicture.
        if (!e || !t || t->B == 0) continue;
        const double x = XSign * (-t->A / 2 + t->A / n1 * (r - n1 * er));
        const double y = -t->B / 2 + t->B / n1 * (c - n1 * ec);
        // Epsilon widens the element linearly across its width: with 0.2 the factor on x runs from
        // 0.9 at -B / 2 to 1.1 at B / 2. The point is then expressed in the body frame.
        const TVector3 local = A0Frame.T_mul(e->GetPoint0(x * (t->Epsilon * y / t->B + 1), y) - R0Frame);
        if (p < asc->VertexArray.size()) asc->VertexArray[p] = local;
        if (d && p < d->apnt.size()) d->apnt[p] = local;
      }
  }
  if (ANCFBodyGE) ANCFBodyGE->SetModified(true);
  if (GO) GO->Refresh();
}

}  // namespace zq::modules::ancf
