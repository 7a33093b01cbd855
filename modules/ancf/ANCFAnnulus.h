#pragma once
// The flexible annulus: a flat or conical ring sector about the body's z
// axis, radii R1 (inner) to R2 (outer), angles Phi0 to Phi1, the outer edge
// Height above the inner one, meshed into Nr radial x Nphi angular
// trapezoidal shell elements (one template per radial segment).
//
// Ring i = 0..Nphi (ring Nphi is ring 0 over a full turn) lies at angle
// Phi0 + i*(Phi1 - Phi0)/Nphi, radial node j = 0..Nr at R1 + j*(R2 - R1)/Nr;
// node (i, j) is number i*(Nr + 1) + j. Element (i, j) is number i*Nr + j
// with template j and the nodes (i+1, j), (i+1, j+1), (i, j+1), (i, j).
// Edges: 1 "Edge Ri", 2 "Edge Ro" (always), 3 "Edge Phi-" (ring 0) and
// 4 "Edge Phi+" (ring Nphi), the last two only for an open sector.

#include <string>
#include <vector>

#include "modules/ancf/ANCFBodyParam.h"
#include "modules/ancf/ANCFSimBody.h"

namespace zq::modules::ancf {

class TANCFAnnulus : public TCustomANCFShell {
 public:
  explicit TANCFAnnulus(TANCFBodyHost* aOwner);

  TANCFAnnulusParam* ANCFAnnulusParam = nullptr;
  double R2 = 0, R1 = 0, H = 0, Phi0 = 0, Phi1 = 0, Height = 0;
  int Nr = 0, Nphi = 0;
  bool Periodic = false;
  // The cone angle of the last refresh.
  double Theta = 0;

  bool GetEdgeConditionEnabled(int Index) const override;
  std::string GetEdgeName(int Index) const override;
  // Reads the parameters, rebuilds the mesh when a count or the
  // periodicity changed, corrects a flat annulus whose inner radius is not
  // below the outer one (with a warning), sizes the templates from the
  // chords and the cone angle and sets the element frames.
  void RefreshExpressions(bool ForcesOnly) override;
  void Init() override;
  void RefreshFixation() override;
  void CreateGE() override;
  void ComputeGO() override;

  // The nodes of edge Index (1..4) in order along it; empty outside or for
  // an edge that is not enabled.
  std::vector<int> EdgeNodes(int Index) const;
  int RingCount() const { return Periodic ? Nphi : Nphi + 1; }

 private:
  double Parameter(int Index, double Default) const;
};

}  // namespace zq::modules::ancf
