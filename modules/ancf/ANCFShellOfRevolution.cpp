/*
 * Turns a meridian curve and a range of angles into a grid of flat trapezoidal shell elements, and
 * fixes the nodes of its edges. A refresh starts in TANCFTorus or TANCFSR, which clears
 * GeometryModified, reads the geometry and then calls TANCFCustomSR::RefreshExpressions. That
 * shared step settles the counts NS and NAlpha, rebuilds the mesh when they no longer fit, and
 * updates the templates and element frames. GetProfilePoint is the link between the two levels:
 * templates, frames, node places and edge directions are all computed from it. Init then places
 * the nodes and connects the elements, so it relies on the counts and sizes the last refresh left.
 */
#include "modules/ancf/ANCFShellOfRevolution.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <variant>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "modules/ancf/ANCFBody.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::modules::ancf {

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
constexpr int TextTorusRadii = 92441;

const char* const SREdgeNames[4] = {"Edge R1", "Edge R2", "Edge Phi-", "Edge Phi+"};

// True for one positive turn within a relative 1e-8, which absorbs the rounding of degrees to
// radians. A range of -360 or 720 degrees gives -1 or 2 turns and counts as open.
bool FullTurn(double a0, double a1) { return std::fabs((a1 - a0) / kTwoPi - 1) < 1e-8; }

}  // namespace

// ---------------------------------------------------------------------------
// TANCFCustomSR
// ---------------------------------------------------------------------------

TANCFCustomSR::TANCFCustomSR(TANCFBodyHost* aOwner) : TCustomANCFShell(aOwner) {
  ShouldRefreshGeometry = false;
  NAlpha = NS = 0;
}

void TANCFCustomSR::GetShellProperties(double, double, double& Th, double& E1, double& mu1, double& E2, double& G12,
                                       double& G1z, double& Density) const {
  const TCustomANCFParam& p = *fSimANCFParam;
  Th = H;
  E1 = p.EModulus();
  mu1 = p.PoissonRatio();
  E2 = p.EModulus2();
  G12 = p.SModulus12();
  G1z = p.SModulus1z();
  Density = p.Density();
}

double TANCFCustomSR::LineS(int j) const {
  if (fMeshType == mtPoint) return j == 0 ? s0 : GetMeshPointS(j);
  return s0 + j * (NS > 0 ? (s1 - s0) / NS : 0);
}

void TANCFCustomSR::RefreshExpressions(bool ForcesOnly) {
  // 1.
  const bool oPeriodicS = PeriodicS, oPeriodicAlpha = PeriodicAlpha;
  // The flags come first because RingNodes() and Rings(), which size the node list below, depend
  // on them.
  PeriodicAlpha = FullTurn(Alpha0, Alpha1);
  PeriodicS = GetPeriodicS();
  // 2.
  bool rebuild = ShouldRefreshGeometry;
  const int ns = GetNSFromParameters(), nalpha = GetNAlphaFromParameters();
  if (ns != NS) NS = ns, rebuild = true;
  if (nalpha != NAlpha) NAlpha = nalpha, rebuild = true;
  // At least one segment and one row, so that the division by NAlpha below is valid.
  if (NS < 1) NS = 1, rebuild = true;
  if (NAlpha < 1) NAlpha = 1, rebuild = true;
  if (PeriodicS != oPeriodicS || PeriodicAlpha != oPeriodicAlpha) rebuild = true;
  // SetMeshType may have changed NS since the last refresh, in which case the comparison with ns
  // above sees no difference. The list sizes still show that the mesh is out of date.
  if (int(TemplateList.size()) != NS || int(Elements.size()) != NS * NAlpha) rebuild = true;
  if (rebuild) GeometryModified = true;
  // 3.
  if (rebuild) {
    ClearElements();
    SetNBodyNodes(RingNodes() * Rings());
    SetNElements(NAlpha * NS);
  }
  // 4. One trapezoid per meridian segment, from its first row.
  const double g = (Alpha1 - Alpha0) / NAlpha;
  // Runs before the loop, so the templates created in it are not covered; those take their
  // material constants from the record in the fresh branch.
  AssignTemplateMaterials();
  const bool fresh = rebuild;
  const TCustomANCFParam& prm = *fSimANCFParam;
  for (int i = 0; i < NS; ++i) {
    if (rebuild) {
      std::unique_ptr<TANCFElementTemplate> t = TemplateRef ? TemplateRef(this) : nullptr;
      if (!t) break;
      t->cbStyle = fcbElementStyle;
      TemplateList.push_back(std::move(t));
    }
    auto* t = i < int(TemplateList.size()) ? dynamic_cast<TANCFRectangleTemplate*>(TemplateList[size_t(i)].get())
                                           : nullptr;
    if (!t) continue;
    if (fresh) {
      t->E1 = prm.EModulus(), t->E2 = prm.EModulus2(), t->mu1 = prm.PoissonRatio(), t->mu2 = prm.PoissonRatio2();
      t->G12 = prm.SModulus12(), t->G23 = prm.SModulus1z();
    }
    const double e = LineS(i), e1 = LineS(i + 1);
    // Angles 0 and g serve for every row: turning about the axis does not change the trapezoid, so
    // one template fits all elements of a segment.
    const TVector3 P1 = GetProfilePoint(e, 0), P2 = GetProfilePoint(e1, 0), P3 = GetProfilePoint(e1, g),
                   P4 = GetProfilePoint(e, g);
    const double a1 = (P4 - P1).abs(), a2 = (P3 - P2).abs(), d = (P2 - P1).abs();
    t->A = (a1 + a2) / 2;
    // tt is a quarter of the difference of the parallel edges, and each slanted side d spans 2*tt
    // along them, which leaves B as the height. With a1 = 1, a2 = 3 and d = 2: A = 2, tt = 0.5, B
    // = sqrt(4 - 1) = 1.732 and Epsilon = 1, and the template's edges A*(1 -/+ Epsilon/2) are 1
    // and 3 again. The max keeps rounding from giving a negative root.
    const double tt = (a2 - t->A) / 2;
    t->B = std::sqrt(std::max(0.0, d * d - 4 * tt * tt));
    t->Epsilon = t->A != 0 ? 4 * tt / t->A : 0;
    t->Density = prm.Density();
    if (t->UseProfileData()) {
      // The corners follow the template's node order 1 to 4. Thickness is kept per node, while the
      // material is one mean per template: E1 of 200 on line e and 210 on line e1 gives 205.
      const double cs[4][2] = {{e, 0}, {e1, 0}, {e1, g}, {e, g}};
      double sE1 = 0, sE2 = 0, smu = 0, sG12 = 0, sG1z = 0, sRho = 0;
      for (int k = 0; k < 4; ++k) {
        double th, E1, mu1, E2, G12, G1z, rho;
        GetShellProperties(cs[k][0], cs[k][1], th, E1, mu1, E2, G12, G1z, rho);
        t->SetTh(k + 1, th);
        sE1 += E1, sE2 += E2, smu += mu1, sG12 += G12, sG1z += G1z, sRho += rho;
      }
      t->E1 = sE1 / 4, t->E2 = sE2 / 4, t->mu1 = smu / 4, t->G12 = sG12 / 4, t->G23 = sG1z / 4;
      t->Density = sRho / 4;
    } else {
      for (int k = 1; k <= t->NNodes(); ++k) t->SetTh(k, H);
    }
    t->cbStyle = fcbElementStyle;
  }
  // 5. Element frames.
  for (int i = 0; i < NAlpha; ++i) {
    const double a = Alpha0 + i * g;
    for (int j = 0; j < NS; ++j) {
      TCustomANCFElement* el = GetElement(i * NS + j);
      if (!el) continue;
      const double l = LineS(j), l1 = LineS(j + 1);
      const TVector3 P1 = GetProfilePoint(l, a), P2 = GetProfilePoint(l1, a), P3 = GetProfilePoint(l1, a + g),
                     P4 = GetProfilePoint(l, a + g);
      // x runs along the chord round the axis, z is normal to the element, and y completes the
      // right-handed frame towards the next meridian line. This matches the template's axes, whose
      // parallel edges lie along x.
      const TVector3 ex = (P4 - P1).Normalized();
      const TVector3 ez = ex.x(P2 - P1).Normalized();
      const TVector3 ey = ez.x(ex).Normalized();
      TMatrix3 R;
      // The columns of R are the element axes in the body frame; all nodes of the element share
      // this one matrix.
      for (int r = 1; r <= 3; ++r) R._[r][1] = ex._[r], R._[r][2] = ey._[r], R._[r][3] = ez._[r];
      for (auto& m : el->AifNodes) m = R;
      if (j < int(TemplateList.size())) el->SetETemplate(TemplateList[size_t(j)].get());
      el->LocalNormal = ez;
      el->LocalCenter = (P1 + P2 + P3 + P4) * 0.25;
    }
  }
  // 6., 7.
  if (rebuild) {
    CreateGE();
    if (Owner && Owner->OnMeshChanged) Owner->OnMeshChanged();
  }
  if (Owner) Owner->MustSetDeault = GeometryModified;
  TCustomANCFShell::RefreshExpressions(ForcesOnly);
  if (rebuild) InitNodeTopology();
  ShouldRefreshGeometry = false;
  // Kept in a local so that the call is made on every refresh; written inside the || below it
  // would be skipped whenever GeometryModified is set.
  const bool edgesChanged = TakeRecordEdgeConditions();
  if (GeometryModified || edgesChanged) RefreshFixation();
}

void TANCFCustomSR::Init() {
  // Nodes are placed and connected only if the node list matches the present counts; the base Init
  // runs in either case.
  if (NS > 0 && NAlpha > 0 && NBodyNodes() == RingNodes() * Rings()) {
    const double g = (Alpha1 - Alpha0) / NAlpha;
    const int ns = RingNodes();
    for (int i = 0; i < Rings(); ++i)
      for (int j = 0; j < ns; ++j)
        if (TANCFNode* n = GetBodyNode(i * ns + j)) n->LocalPosition = GetProfilePoint(LineS(j), Alpha0 + i * g);
    // Wraps the line after the last one back to the first in a periodic direction. With NAlpha = 3
    // on a full turn and NS = 2 on an open meridian, ns is 3, and element (2, 1) gets nodes 7, 8,
    // 2 and 1.
    auto node = [&](int i, int j) {
      if (PeriodicAlpha && i == NAlpha) i = 0;
      if (PeriodicS && j == NS) j = 0;
      return GetBodyNode(i * ns + j);
    };
    for (int i = 0; i < NAlpha; ++i)
      for (int j = 0; j < NS; ++j) {
        TCustomANCFElement* e = GetElement(i * NS + j);
        if (!e) continue;
        // The nodes are assigned before the element's Init, in the corner order used for the
        // templates and frames.
        e->ENodes = {node(i, j), node(i, j + 1), node(i + 1, j + 1), node(i + 1, j)};
        e->Init();
      }
  }
  TCustomANCFShell::Init();
}

// Empty for a disabled edge, an empty mesh, an unknown Index or a direction that closes on itself.
// After the periodic checks the far line, NS or NAlpha, is a real node position.
std::vector<int> TANCFCustomSR::EdgeNodes(int Index) const {
  std::vector<int> r;
  if (!GetEdgeConditionEnabled(Index) || NS < 1 || NAlpha < 1) return r;
  const int ns = RingNodes();
  if (Index == 1 || Index == 2) {
    if (PeriodicS) return r;
    for (int i = 0; i < Rings(); ++i) r.push_back(i * ns + (Index == 1 ? 0 : NS));
  } else if (Index == 3 || Index == 4) {
    if (PeriodicAlpha) return r;
    for (int j = 0; j < ns; ++j) r.push_back((Index == 3 ? 0 : NAlpha) * ns + j);
  }
  return r;
}

void TANCFCustomSR::RefreshFixation() {
  // The old fixations are released first, since the edges are set again from scratch. A corner
  // node can belong to two edges and is then passed to FixEdge once for each, with a different
  // direction.
  FreeFixation();
  if (NS < 1 || NAlpha < 1) return;
  const int ns = RingNodes();
  const double g = (Alpha1 - Alpha0) / NAlpha;
  // Round the axis at the node's place on the meridian; along the meridian
  // at the node's angle (central differences inside the profile's range).
  const auto round = [this, ns, g](int Node) {
    const double s = LineS(Node % ns), a = Alpha0 + (Node / ns) * g, h = 1e-4 * std::fabs(g);
    return GetProfilePoint(s, a + h) - GetProfilePoint(s, a - h);
  };
  // Clamping to s0..s1 makes the difference one-sided at the two ends of the meridian. The result
  // is not normalised; its length depends on h.
  const auto along = [this, ns, g](int Node) {
    const double s = LineS(Node % ns), a = Alpha0 + (Node / ns) * g, h = 1e-4 * std::fabs(s1 - s0);
    return GetProfilePoint(std::min(s + h, s1), a) - GetProfilePoint(std::max(s - h, s0), a);
  };
  // Edges 1 and 2 run round the axis, 3 and 4 along the meridian. The explicit std::function gives
  // the two lambdas a common type, which the conditional operator needs.
  for (int e = 1; e <= 4; ++e)
    if (GetEdgeConditionEnabled(e))
      FixEdge(EdgeNodes(e), GetEdgeCondition(e), e <= 2 ? std::function<TVector3(int)>(round) : along);
}

void TANCFCustomSR::CreateGE() {
  TCustomANCFShell::CreateGE();
  CreateGridPicture(NS, NAlpha);
}

void TANCFCustomSR::ComputeGO() { ComputeGridPicture(NS, NAlpha, 1); }

// ---------------------------------------------------------------------------
// TANCFTorus
// ---------------------------------------------------------------------------

TANCFTorus::TANCFTorus(TANCFBodyHost* aOwner) : TANCFCustomSR(aOwner) {
  TANCFBody* inp = MBSOwner();
  // Null when the body has another kind of parameter set; the counts then keep their present
  // values and ReadGeometryParameters does nothing.
  ANCFTorusParam = inp ? dynamic_cast<TANCFTorusParam*>(inp->ANCFBodyParam()) : nullptr;
}

// s is the angle round the tube and alpha the angle about the y axis, with alpha = 0 on the -z
// side. RAlpha = 2, RPhi = 0.5, s = 0 and alpha = 90 degrees give (2.5, 0, 0).
TVector3 TANCFTorus::GetProfilePoint(double s, double alpha) const {
  const double r = RAlpha + RPhi * std::cos(s);
  return TVector3(r * std::sin(alpha), RPhi * std::sin(s), -r * std::cos(alpha));
}

bool TANCFTorus::GetPeriodicS() const { return FullTurn(s0, s1); }

int TANCFTorus::GetNSFromParameters() const {
  return ANCFTorusParam ? ANCFTorusParam->Count(TANCFTorusParam::atpNPhi) : NS;
}

int TANCFTorus::GetNAlphaFromParameters() const {
  return ANCFTorusParam ? ANCFTorusParam->Count(TANCFTorusParam::atpNAlpha) : NAlpha;
}

void TANCFTorus::ReadGeometryParameters() {
  if (!ANCFTorusParam || !ANCFTorusParam->ParameterList) return;
  using P = TANCFTorusParam;
  const TANCFTorusParam& p = *ANCFTorusParam;
  const double v[7] = {std::fabs(p.Value(P::atpRPhi)),       std::fabs(p.Value(P::atpRAlpha)),
                       std::fabs(p.Value(P::atpH)),          p.Value(P::atpPhi0) * kDegree,
                       p.Value(P::atpPhi1) * kDegree,        p.Value(P::atpAlpha0) * kDegree,
                       p.Value(P::atpAlpha1) * kDegree};
  // Same order as v. Entry 2 is the thickness H, which moves no mesh point and so does not raise
  // GeometryModified.
  double* f[7] = {&RPhi, &RAlpha, &H, &s0, &s1, &Alpha0, &Alpha1};
  for (int i = 0; i < 7; ++i) {
    if (i != 2 && *f[i] != v[i]) GeometryModified = true;
    *f[i] = v[i];
  }
}

void TANCFTorus::RefreshExpressions(bool ForcesOnly) {
  GeometryModified = false;
  const double oRPhi = RPhi, oRAlpha = RAlpha;
  ReadGeometryParameters();
  // A tube wider than its centre circle would cross the axis (equal radii
  // pinch the tube on it).
  if (RPhi >= RAlpha) {
    std::string text = base::LocalisedStrings(TextTorusRadii);
    if (text.empty()) text = "Radius RPhi of torus must be less than RAlpha!";
    base::ShowProgramMessage(text, base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
    if (RAlpha == 0) RAlpha = 0.5;
    RPhi = RAlpha / 2;
    GeometryModified = RPhi != oRPhi || RAlpha != oRAlpha || GeometryModified;
  }
  TANCFCustomSR::RefreshExpressions(ForcesOnly);
}

// ---------------------------------------------------------------------------
// TANCFSR
// ---------------------------------------------------------------------------

TANCFSR::TANCFSR(TANCFBodyHost* aOwner) : TANCFCustomSR(aOwner) {
  Alpha0 = Alpha1 = 0;
  TANCFBody* inp = MBSOwner();
  ANCFSRParam = inp ? dynamic_cast<TANCFSRParam*>(inp->ANCFBodyParam()) : nullptr;
  fSRProfile = ANCFSRParam ? &ANCFSRParam->Profile() : nullptr;
  // A shell profile without points is seeded with a copy of the meridian and one point for each
  // entry of that copy, not of the parameter set's own curve.
  if (TShellProfile* sp = ShellProfile(); sp && fSRProfile && sp->Count() == 0) {
    sp->SRProfile().Assign(*fSRProfile);
    for (int i = 0; i < sp->SRProfile().Count(); ++i) sp->AddPoint(sp->SRProfile().Get(i));
  }
  SetMeshType(mtEqual);
}

TShellProfile* TANCFSR::ShellProfile() const {
  auto* p = dynamic_cast<TShellRevANCFParam*>(fSimANCFParam.get());
  return p ? p->Profile() : nullptr;
}

double TANCFSR::GetProfileRadius(double s) const {
  if (!fSRProfile || fSRProfile->Count() < 2) return 0;
  double x, y, dx, dy, ddx, ddy;
  fSRProfile->DerivationsEx(s, x, y, dx, dy, ddx, ddy);
  return std::fabs(y);
}

// The curve's x lies along the axis and its y is the distance from it, so alpha = 0 gives (0, x,
// y). Unlike the torus, a positive radius starts on the +z side.
TVector3 TANCFSR::GetProfilePoint(double s, double alpha) const {
  if (!fSRProfile || fSRProfile->Count() < 2) return TVector3(0.0);
  double x, y, dx, dy, ddx, ddy;
  fSRProfile->DerivationsEx(s, x, y, dx, dy, ddx, ddy);
  return TVector3(-y * std::sin(alpha), x, y * std::cos(alpha));
}

bool TANCFSR::GetPeriodicS() const { return fSRProfile && fSRProfile->Closed(); }

int TANCFSR::GetNSFromParameters() const {
  // Count entries bound Count - 1 segments, so 5 entries give 4; the number in the parameter set
  // is not used on an mtPoint mesh.
  if (fMeshType == mtPoint && fSRProfile) return std::max(1, fSRProfile->Count() - 1);
  return ANCFSRParam ? ANCFSRParam->Count(TANCFSRParam::asrpNp) : NS;
}

int TANCFSR::GetNAlphaFromParameters() const {
  return ANCFSRParam ? ANCFSRParam->Count(TANCFSRParam::asrpNAlpha) : NAlpha;
}

void TANCFSR::GetShellProperties(double s, double alpha, double& Th, double& E1, double& mu1, double& E2,
                                 double& G12, double& G1z, double& Density) const {
  TShellProfile* sp = ShellProfile();
  // The uniform values are filled in first and stand when there is no shell profile.
  TANCFCustomSR::GetShellProperties(s, alpha, Th, E1, mu1, E2, G12, G1z, Density);
  if (sp) sp->GetPropertiesBySCoord(s, Th, E1, mu1, E2, G12, G1z, Density);
}

// Reads no s range: s0 and s1 come from the length of the profile in RefreshExpressions.
void TANCFSR::ReadGeometryParameters() {
  if (!ANCFSRParam || !ANCFSRParam->ParameterList) return;
  using P = TANCFSRParam;
  H = std::fabs(ANCFSRParam->Value(P::asrpH));
  const double a0 = ANCFSRParam->Value(P::asrpAlpha0) * kDegree, a1 = ANCFSRParam->Value(P::asrpAlpha1) * kDegree;
  if (a0 != Alpha0 || a1 != Alpha1) GeometryModified = true;
  Alpha0 = a0;
  Alpha1 = a1;
}

double TANCFSR::GetMeshPointS(int i) const {
  if (!fSRProfile || fSRProfile->Count() < 2) return 0;
  // Brings the curve up to date before SEnd is read.
  fSRProfile->Refresh();
  const int last = fSRProfile->Count() - 1;
  return fSRProfile->Get(std::clamp(i, 0, last))->SEnd;
}

void TANCFSR::SetMeshType(TMeshType Value) {
  fMeshType = Value;
  if (Value == mtPoint && fSRProfile) NS = std::max(1, fSRProfile->Count() - 1);
}

bool TANCFSR::GetEdgeConditionEnabled(int Index) const {
  // Edges 1 and 2 stay enabled on a closed meridian too; EdgeNodes then returns no nodes for them.
  return Index == 1 || Index == 2 || ((Index == 3 || Index == 4) && !PeriodicAlpha);
}

std::string TANCFSR::GetEdgeName(int Index) const {
  return Index >= 1 && Index <= 4 ? SREdgeNames[Index - 1] : TANCFCustomSR::GetEdgeName(Index);
}

void TANCFSR::RefreshExpressions(bool ForcesOnly) {
  GeometryModified = false;
  bool usable = fSRProfile && fSRProfile->Count() >= 2;
  double L = 0;
  if (usable) {
    // Node coordinates given as expressions take the model's identifiers,
    // those the body's parameters are evaluated with.
    model::TZQCustomObject* owner =
        ANCFSRParam && ANCFSRParam->ParameterList ? ANCFSRParam->ParameterList->ElOwner() : nullptr;
    if (owner) model::ComputeSymbolicContinuum(owner->IdentifierList.get(), *fSRProfile);
    // Marked as modified after the node coordinates were evaluated, so that Refresh works from the
    // new values before the length is taken.
    fSRProfile->SetModified(true);
    fSRProfile->Refresh();
    L = fSRProfile->TotalLength();
    usable = std::isfinite(L) && L > 0;
    for (int i = 0; usable && i < fSRProfile->Count(); ++i)
      usable = std::isfinite(fSRProfile->Get(i)->X()) && std::isfinite(fSRProfile->Get(i)->Y());
  }
  // Returning here skips the shared refresh, so the counts, LProfile and the s range stay as they
  // were, and a pending ShouldRefreshGeometry waits for the next usable profile.
  if (!usable) {
    // The previous mesh stays.
    std::string text = "The profile of the shell of revolution " + Name() + " cannot be evaluated; the mesh is kept.";
    base::ShowProgramMessage(text, base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
    return;
  }
  if (L != LProfile) GeometryModified = true;
  LProfile = L;
  // Set before the shared refresh, which reads the range through LineS.
  s0 = 0;
  s1 = LProfile;
  ReadGeometryParameters();
  TANCFCustomSR::RefreshExpressions(ForcesOnly);
}

}  // namespace zq::modules::ancf
