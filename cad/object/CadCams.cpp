// Cam forces from the cam sketches of the CAD text: each sketch (a closed
// chain of edges on one part) becomes a cam special force on the part's
// body, its profile a closed plane curve in the cam's own plane.

#include <cmath>
#include <memory>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "cad/object/CadObject.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "model/bodies/Body.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The text of a cam sketch that spans no plane.
constexpr int CamWithoutPlaneText = 2481;
// Profiles with more nodes are resampled to this many.
constexpr int CamProfileNodes = 30;

std::vector<TVector3> EdgePoints(const TZQEdge& Edge) {
  std::vector<TVector3> points;
  for (size_t i = 0; i + 2 < Edge.Points.size(); i += 3)
    points.emplace_back(Edge.Points[i], Edge.Points[i + 1], Edge.Points[i + 2]);
  return points;
}

// The normal of the plane the sketch spans about its centre: the cross
// product of the first pair of points (in edge order) that spans a plane
// with it. Points in line with the centre span none; false when no pair
// does.
bool SketchNormal(const std::vector<std::vector<TVector3>>& Edges, const TVector3& Centre, TVector3& Normal) {
  std::vector<TVector3> arms;
  for (const auto& edge : Edges)
    for (const TVector3& p : edge) arms.push_back(p - Centre);
  for (size_t i = 0; i < arms.size(); ++i) {
    const double ai = arms[i].abs();
    if (ai == 0) continue;
    for (size_t j = i + 1; j < arms.size(); ++j) {
      const TVector3 n = arms[i] ^ arms[j];
      if (n.abs() > 1e-9 * ai * arms[j].abs()) {
        Normal = n;
        return true;
      }
    }
  }
  return false;
}

void WarnCamWithoutPlane(const std::string& PartName) {
  base::ShowProgramMessage(Format(base::LocalisedStrings(CamWithoutPlaneText), {PartName}), base::mtWarning,
                           base::TMsgDlgButtons{base::mbOK}, 0, false);
}

}  // namespace

void TZQCADObject::GetCams() {
  for (int s = 0; s < Cams.Count(); ++s) {
    const TCadCam& sketch = *Cams[s];
    if (sketch.EdgeList.empty()) continue;
    const std::string partName = sketch.EdgeList[0]->PartName;
    // The sketch's own points stay as read: the cam works on copies.
    std::vector<std::vector<TVector3>> edges;
    for (const auto& e : sketch.EdgeList) edges.push_back(EdgePoints(*e));

    // Centre: every point of the closed chain once (each edge without its
    // last point, which the next edge starts with).
    TVector3 sum(0.0);
    int count = 0;
    for (const auto& edge : edges)
      for (size_t i = 0; i + 1 < edge.size(); ++i) {
        sum = sum + edge[i];
        ++count;
      }
    TVector3 normal(0.0);
    // Edges of one point each give no centre, and points in line with the
    // centre no plane: such a sketch makes no cam.
    if (count == 0 || !SketchNormal(edges, sum * (1.0 / count), normal)) {
      WarnCamWithoutPlane(partName);
      continue;
    }
    const TVector3 centre = sum * (1.0 / count);
    normal = normal * (1 / normal.abs());

    auto element = std::make_unique<model::TSpecialFrc>(this);
    element->SetElementType(model::sfrcCam);
    auto* cam = dynamic_cast<model::TCamForce*>(element->SFrcData());
    if (!cam) continue;
    cam->CamProfileFromBodyGo = false;
    cam->Normal[1] = normal;
    // The rotation that turns x into the normal (the cam angle 0 builds it
    // from the normal, as a read of the saved cam does).
    cam->SetCamAngle(0);
    element->SetBody1(GetBodyForPart(GetPartByName(partName)));
    for (int c = 1; c <= 3; ++c) element->SetAttachmentPoint(1, c, FloatToStrGeneral(centre[c], 15));

    // Into the cam plane: the profile in the local y-z plane about the centre.
    TMatrix3 toPlane = cam->A01Cam;
    toPlane.Transpose();
    for (auto& edge : edges)
      for (TVector3& p : edge) p = toPlane * (p - centre);

    // Chain the edges: each next one starts where the current one ends.
    const size_t n = edges.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    size_t current = 0;
    for (size_t position = 1; position < n; ++position) {
      if (edges[current].empty()) break;
      const TVector3 end = edges[current].back();
      for (size_t k = 0; k < n; ++k) {
        if (k == current || edges[k].empty() || (edges[k].front() - end).abs() >= 1e-7) continue;
        order[position] = k;
        current = k;
        break;
      }
    }

    // The nodes: the chain's start, then every point of every edge but its
    // first. The last node is the chain's end, the start again: a closed
    // continuum keeps its last node equal to its first, so without the
    // start node the start point would be overwritten by the second.
    curves::TCustomContinuum& profile = *cam->CamProfile;
    profile.Clear();
    if (!edges[order[0]].empty()) profile.Add(new curves::TSpline2(edges[order[0]][0][2], edges[order[0]][0][3]));
    for (size_t position = 0; position < n; ++position) {
      const auto& edge = edges[order[position]];
      for (size_t i = 1; i < edge.size(); ++i) profile.Add(new curves::TSpline2(edge[i][2], edge[i][3]));
    }
    if (profile.Count() > CamProfileNodes) {
      // Evenly spaced along the profile, from its start round to its end
      // (the start again).
      const double length = profile.TotalLength();
      std::vector<std::pair<double, double>> nodes;
      for (int k = 0; k < CamProfileNodes; ++k) {
        double x = 0, y = 0;
        profile.Derivations(0, k * length / (CamProfileNodes - 1), x, y);
        nodes.emplace_back(x, y);
      }
      profile.Clear();
      for (const auto& [x, y] : nodes) profile.Add(new curves::TSpline2(x, y));
    }
    // Closed: the last node is the first. The chain's end is its start
    // within the chaining tolerance; a chain that does not close gets the
    // closing node.
    if (profile.Count() > 1) {
      const double x = profile.GetItem(0)->X(), y = profile.GetItem(0)->Y();
      const curves::TCurve* end = profile.GetItem(profile.Count() - 1);
      if (std::hypot(end->X() - x, end->Y() - y) < 1e-7)
        profile.SetItem(profile.Count() - 1, new curves::TSpline2(x, y));
      else
        profile.Add(new curves::TSpline2(x, y));
    }
    profile.SetClosed(true);
    element->SetName(GetStdName(numerics::etSFrc, "Cam", -1));
    SFrcList.Add(element.release());
  }
}

}  // namespace zq::cad
