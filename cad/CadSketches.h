#pragma once
// The sketches the CAD conversion reads from the host's assembly, as far as
// the model elements use them: a gear sketch is a circle of a CAD part with
// its tooth number. A gear sketch dropped on a gear special force fills the
// gear data from it (model::ICadGearSketch).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/forces/SpecialForce.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Object.h"

namespace zq::cad {

// An edge of a CAD part: its points (x, y, z of each point in turn, the
// first three values the first point), its kind, its length (the radius
// of a gear circle) and its axis direction.
class TZQEdge : public TObject {
 public:
  std::string PartName;
  std::vector<double> Points;
  int32_t EdgeType = 0;
  double aLength = 0;
  numerics::TVector3 Normal{0.0};
  // The first point; zero while fewer than three values are there.
  numerics::TVector3 FirstPoint() const;
};

// A gear circle: the edge and the number of teeth.
class TZQGear : public TZQEdge {
 public:
  int32_t Z = 0;
};

// A sketch of a CAD part held by a model object.
class TCadSketch : public TObject {
 public:
  TObject* Parent = nullptr;  // the model object that holds the sketch
  std::string PartName;
};

class TCadGear : public TCadSketch, public model::ICadGearSketch {
 public:
  TCadGear();
  TObject* SketchParent() const override { return Parent; }
  std::string SketchPartName() const override { return PartName; }
  numerics::TVector3 GearCentre() const override { return Circle->FirstPoint(); }
  double GearRadius() const override { return Circle->aLength; }
  numerics::TVector3 GearNormal() const override { return Circle->Normal; }
  int32_t GearTeeth() const override { return Circle->Z; }

  std::unique_ptr<TZQGear> Circle;
};

}  // namespace zq::cad
