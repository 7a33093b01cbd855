#pragma once
// Profiled bodies: plane profiles swept along an axis curve. At each
// station of the axis a moving frame (tangent T, normal N, binormal B) places
// a ring of profile points; consecutive rings are joined by quadrilaterals,
// the contours may be closed by seams and both ends covered by tessellated
// lids. Links and plates are drawn as profiled bodies generated from their
// records, placed at their first point and turned into their plane.
//
// The builders fill slots PROFILED, LINK and PLATE of MeshBuilders(). They
// use the process's single expression parser and the shared profile
// argument of model variables, so they must not run concurrently.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/PrimitiveRecords.h"

namespace zq::graphics {

// The largest number of vertices a profiled body may have (stations times
// ring points, summed over the contours). A body that would have more is
// not built; the first such body of the process is reported.
constexpr int64_t MaxProfiledVertices = 16'000'000;

// Reports a body over the limit: its element name and vertex count. The
// default shows a warning; tests may replace it.
extern std::function<void(const std::string& ElementName, int64_t Vertices)> ProfiledLimitReport;
// Lets the next body over the limit be reported again.
void ResetProfiledLimitReport();

// The point (Order 0) or the first derivative (Order 1) of the profile at
// profile parameter t: the tube's scaled ellipse, the user contour Contour
// of Rec.Plot (scaled), or the two compiled formulas of a parametric
// profile (Formulas, with *Argument as "p"; points at 0 without them).
struct TProfileFormulas {
  expr::TEvaluatorList* List = nullptr;
  double* Argument = nullptr;
};
void ProfilePoint(const IprfRec& Rec, int Order, double t, int Contour, double& x, double& y,
                  const TProfileFormulas& Formulas = {});

// The profiled body of Rec for element E (its owner's identifiers, its
// name in reports) into Mesh and Local (element axes). Always true: bad
// input leaves the mesh empty.
bool BuildProfiledRecord(TGraphicElement& E, IprfRec& Rec, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);

bool BuildProfiled(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildLink(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);
bool BuildPlate(TGraphicElement& E, DsplRec& Mesh, std::vector<numerics::TVector3>& Local);

}  // namespace zq::graphics
