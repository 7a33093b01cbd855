/*
 * Turns the annulus parameters of an ANCF body into a mesh of flat trapezoidal shells with node
 * positions, edge supports and a picture. RefreshExpressions leads: it reads the record into the
 * fields, rebuilds nodes, elements and templates when their numbers no longer fit, and then redoes
 * sizes and frames. Init places the nodes and joins the elements to them; RefreshFixation ties the
 * enabled edges. They share one numbering, ring * (Nr + 1) + radial index, so a change to it has
 * to be made in Init, EdgeNodes and RefreshFixation together.
 */
#include "modules/ancf/ANCFAnnulus.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "modules/ancf/ANCFBody.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::modules::ancf {

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
constexpr int TextAnnulusRadii = 92440;

const char* const EdgeNames[4] = {"Edge Ri", "Edge Ro", "Edge Phi-", "Edge Phi+"};

// A correction of the input: a warning, which a batch run writes to its log.
void Warn(int Text, const char* Fallback) {
  std::string text = base::LocalisedStrings(Text);
  if (text.empty()) text = Fallback;
  base::ShowProgramMessage(text, base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

}  // namespace

TANCFAnnulus::TANCFAnnulus(TANCFBodyHost* aOwner) : TCustomANCFShell(aOwner) {
  TANCFBody* inp = MBSOwner();
  // Stays null when the body has no record or one of another kind; the refresh then goes on with
  // the values already in the fields.
  ANCFAnnulusParam = inp ? dynamic_cast<TANCFAnnulusParam*>(inp->ANCFBodyParam()) : nullptr;
  // Zero counts make the first RefreshExpressions build the mesh, whatever the record holds.
  Nr = Nphi = 0;
}

double TANCFAnnulus::Parameter(int Index, double Default) const {
  return ANCFAnnulusParam && ANCFAnnulusParam->ParameterList ? ANCFAnnulusParam->Value(Index) : Default;
}

bool TANCFAnnulus::GetEdgeConditionEnabled(int Index) const {
  return Index == 1 || Index == 2 || ((Index == 3 || Index == 4) && !Periodic);
}

std::string TANCFAnnulus::GetEdgeName(int Index) const {
  return Index >= 1 && Index <= 4 ? EdgeNames[Index - 1] : std::string();
}

void TANCFAnnulus::RefreshExpressions(bool ForcesOnly) {
  using P = TANCFAnnulusParam;
  // 1. Geometry.
  const double oR1 = R1, oR2 = R2, oPhi0 = Phi0, oPhi1 = Phi1, oHeight = Height;
  const bool oPeriodic = Periodic;
  R1 = std::fabs(Parameter(P::aapRi, R1));
  R2 = std::fabs(Parameter(P::aapRo, R2));
  Height = std::fabs(Parameter(P::aapL, Height));
  H = std::fabs(Parameter(P::aapH, H));
  // The record holds degrees and the field radians. The fallback is therefore chosen outside the
  // conversion, or each refresh without a record would shrink the angle again.
  Phi0 = ANCFAnnulusParam ? Parameter(P::aapPhi0, 0) * kDegree : Phi0;
  Phi1 = ANCFAnnulusParam ? Parameter(P::aapPhi1, 0) * kDegree : Phi1;
  // Only a span of plus one turn closes the ring: 0 to 360 degrees does, 0 to 359 does not.
  Periodic = std::fabs((Phi1 - Phi0) / kTwoPi - 1) < 1e-8;
  // 4. A flat annulus needs its inner radius below the outer one (equal
  // radii would make elements of no width).
  if (Height == 0 && R1 >= R2) {
    Warn(TextAnnulusRadii, "The internal radius of annulus must be less than the outer one!");
    // A zero outer radius becomes 1 before the halving, so the width is never zero: radii 0 and 0
    // end as 0.5 and 1, radii 5 and 4 as 2 and 4.
    if (R2 == 0) R2 = 1;
    R1 = R2 / 2;
  }
  // Compared after the correction, so the same wrong radii read again do not count as a new
  // geometry. H is not compared, as the templates get it on every refresh.
  GeometryModified = R1 != oR1 || R2 != oR2 || Phi0 != oPhi0 || Phi1 != oPhi1 || Height != oHeight;
  // 2. Counts.
  bool rebuild = false;
  const int nr = ANCFAnnulusParam ? ANCFAnnulusParam->Count(P::aapNr) : Nr;
  const int nphi = ANCFAnnulusParam ? ANCFAnnulusParam->Count(P::aapNphi) : Nphi;
  if (nr != Nr) Nr = nr, rebuild = true;
  if (nphi != Nphi) Nphi = nphi, rebuild = true;
  // A count below 1 becomes 1, which keeps the divisions by Nr and Nphi below off zero.
  if (Nr <= 0) Nr = 1, rebuild = true;
  if (Nphi <= 0) Nphi = 1, rebuild = true;
  // Closing or opening the ring changes the number of nodes even with the same counts: Nr = 2 and
  // Nphi = 8 give 24 nodes closed and 27 open.
  if (Periodic != oPeriodic) rebuild = true;
  // Also tries again after a refresh in which no template could be made.
  if (int(TemplateList.size()) != Nr || int(Elements.size()) != Nr * Nphi) rebuild = true;
  // 3.
  if (rebuild) {
    GeometryModified = true;
    ClearElements();
    SetNBodyNodes((Nr + 1) * RingCount());
    SetNElements(Nr * Nphi);
  }
  // 5.
  const double dphi = (Phi1 - Phi0) / Nphi, dr = (R2 - R1) / Nr;
  // The elements are flat and span chords: at radius r the chord is r * s2 long and its middle
  // lies r * c from the axis.
  const double c = std::cos(dphi / 2), s2 = 2 * std::sin(dphi / 2);
  Theta = std::atan2(Height, (R2 - R1) * c);
  // 6. One trapezoid per radial segment.
  AssignTemplateMaterials();
  for (int i = 0; i < Nr; ++i) {
    if (rebuild) {
      std::unique_ptr<TANCFElementTemplate> t = TemplateRef ? TemplateRef(this) : nullptr;
      if (!t) break;
      TemplateList.push_back(std::move(t));
    }
    auto* t = i < int(TemplateList.size()) ? dynamic_cast<TANCFRectangleTemplate*>(TemplateList[size_t(i)].get())
                                           : nullptr;
    if (!t) continue;
    const double I = (R1 + dr * i) * s2, J = (R1 + dr * (i + 1)) * s2;
    t->A = (I + J) / 2;
    t->B = std::sqrt(dr * c * dr * c + (Height / Nr) * (Height / Nr));
    t->Epsilon = t->A != 0 ? (J - t->A) / 2 * 4 / t->A : 0;
    for (int k = 1; k <= t->NNodes(); ++k) t->SetTh(k, H);
    t->cbStyle = fcbElementStyle;
  }
  // The templates made in the loop did not exist at the first call.
  if (rebuild) AssignTemplateMaterials();
  // 7. Element frames: sequence 3-1-2 of the section's middle angle and the
  // cone angle.
  for (int i = 0; i < Nphi; ++i) {
    TMatrix3 R;
    // Taking off a quarter turn points the element's x against the growing angle and its y
    // outwards along the radius; Theta then tilts y up the cone.
    R.is_rot3(4, TVector3(Phi0 + dphi * (i + 0.5) - kTwoPi / 4, Theta, 0));
    for (int j = 0; j < Nr; ++j) {
      TCustomANCFElement* e = GetElement(i * Nr + j);
      if (!e) continue;
      if (j < int(TemplateList.size())) e->SetETemplate(TemplateList[size_t(j)].get());
      for (auto& a : e->AifNodes) a = R;
      e->LocalNormal = TVector3(R._[1][3], R._[2][3], R._[3][3]);
    }
  }
  // 8., 9.
  if (Owner) Owner->MustSetDeault = GeometryModified;
  if (rebuild) {
    CreateGE();
    if (Owner && Owner->OnMeshChanged) Owner->OnMeshChanged();
  }
  // 10.
  TCustomANCFShell::RefreshExpressions(ForcesOnly);
  if (rebuild) InitNodeTopology();
  // Taken into a variable first: inside the condition, || would skip the call whenever the
  // geometry had changed.
  const bool edgesChanged = TakeRecordEdgeConditions();
  if (GeometryModified || edgesChanged) RefreshFixation();
}

void TANCFAnnulus::Init() {
  if (Nr > 0 && Nphi > 0 && NBodyNodes() == (Nr + 1) * RingCount()) {
    const double dphi = (Phi1 - Phi0) / Nphi, dr = (R2 - R1) / Nr;
    for (int i = 0; i < RingCount(); ++i) {
      const double phi = Phi0 + i * dphi;
      for (int j = 0; j <= Nr; ++j) {
        const double r = R1 + j * dr;
        if (TANCFNode* n = GetBodyNode(i * (Nr + 1) + j))
          n->LocalPosition = TVector3(r * std::cos(phi), r * std::sin(phi), Height * j / Nr);
      }
    }
    // Ring Nphi of a closed annulus wraps to ring 0: with Nr = 2 and Nphi = 4, node(4, 1) is node
    // 1, not 13.
    auto node = [&](int i, int j) { return GetBodyNode((Periodic && i == Nphi ? 0 : i) * (Nr + 1) + j); };
    for (int i = 0; i < Nphi; ++i)
      for (int j = 0; j < Nr; ++j) {
        TCustomANCFElement* e = GetElement(i * Nr + j);
        if (!e) continue;
        e->ENodes = {node(i + 1, j), node(i + 1, j + 1), node(i, j + 1), node(i, j)};
        e->Init();
      }
  }
  TCustomANCFShell::Init();
}

// With Nr = 2 and an open Nphi = 3, edge 1 gives 0, 3, 6, 9, edge 2 gives 2, 5, 8, 11, edge 3
// gives 0, 1, 2 and edge 4 gives 9, 10, 11.
std::vector<int> TANCFAnnulus::EdgeNodes(int Index) const {
  std::vector<int> r;
  if (!GetEdgeConditionEnabled(Index) || Nr < 1) return r;
  switch (Index) {
    case 1:
    case 2:
      for (int i = 0; i < RingCount(); ++i) r.push_back(i * (Nr + 1) + (Index == 1 ? 0 : Nr));
      break;
    default:
      for (int j = 0; j <= Nr; ++j) r.push_back((Index == 3 ? 0 : Nphi) * (Nr + 1) + j);
  }
  return r;
}

void TANCFAnnulus::RefreshFixation() {
  FreeFixation();
  // The circles Ri and Ro run round the axis at every node; the sides
  // Phi- and Phi+ along the ring's generatrix, from Ri up to Ro.
  const double dphi = Nphi > 0 ? (Phi1 - Phi0) / Nphi : 0;
  const auto circle = [this, dphi](int Node) {
    // The integer division drops the radial index and leaves the ring: with Nr = 2, node 7 lies on
    // ring 2.
    const double phi = Phi0 + (Node / (Nr + 1)) * dphi;
    return TVector3(-std::sin(phi), std::cos(phi), 0);
  };
  const auto side = [this, dphi](int Node) {
    const double phi = Phi0 + (Node / (Nr + 1)) * dphi;
    return TVector3((R2 - R1) * std::cos(phi), (R2 - R1) * std::sin(phi), Height);
  };
  // The two lambdas differ in type, so one is wrapped in std::function for the conditional to have
  // a common type.
  for (int e = 1; e <= 4; ++e)
    if (GetEdgeConditionEnabled(e))
      FixEdge(EdgeNodes(e), GetEdgeCondition(e), e <= 2 ? std::function<TVector3(int)>(circle) : side);
}

void TANCFAnnulus::CreateGE() {
  TCustomANCFShell::CreateGE();
  CreateGridPicture(Nr, Nphi);
}

// An element's x runs against the picture's rows here.
void TANCFAnnulus::ComputeGO() { ComputeGridPicture(Nr, Nphi, -1); }

}  // namespace zq::modules::ancf
