#pragma once
// The sketches the CAD conversion reads from the host's assembly, as far as
// the model elements use them: a gear sketch is a circle of a CAD part with
// its tooth number. A gear sketch dropped on a gear special force fills the
// gear data from it (model::ICadGearSketch).
//
// A multibody model keeps its gear sketches and writes each as a "with
// cadgear;" record:
//   with cadgear;
//     part="<part name>";
//     point=x,y,z; axis=nx,ny,nz; radius=r; z=<teeth>;
// (" z=" only for a tooth number other than 0). The model reads such records
// into the class InstallCadRecordClasses names.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/elements/BasicElement.h"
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
class TCadSketch : public model::TBasicElement {
  ZQ_RW_CLASS(TCadSketch, model::TBasicElement)
 public:
  // Parent is the model object that holds the sketch (Owner).
  explicit TCadSketch(TObject* Owner = nullptr);
  // "part": the part name (enclosing double quotes removed); no other key.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;

  TObject* Parent = nullptr;
  std::string PartName;
};

// A cam sketch: the edges of one part's cam profile ("with cam;").
class TCadCam : public TCadSketch {
  ZQ_RW_CLASS(TCadCam, TCadSketch)
 public:
  explicit TCadCam(TObject* Owner = nullptr);
  // After "part": "edge", a point list; with more than 5 numbers a new edge
  // of the sketch's part with count div 3 points, with fewer the pair is
  // passed over. Any other key is refused.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;

  std::vector<std::unique_ptr<TZQEdge>> EdgeList;
};

class TCadGear : public TCadSketch, public model::ICadGearSketch {
  ZQ_RW_CLASS(TCadGear, TCadSketch)
 public:
  // The circle holds one point (the origin) to begin with.
  explicit TCadGear(TObject* Owner = nullptr);
  // After "part": "point" and "axis" (exactly three numbers, other counts
  // are passed over), "radius" (a number) and "z" (an integer, the tooth
  // number); any other key is refused.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The record above, without indentation.
  void Save(TStringList& Lines) override;

  TObject* SketchParent() const override { return Parent; }
  std::string SketchPartName() const override { return PartName; }
  numerics::TVector3 GearCentre() const override { return Circle->FirstPoint(); }
  double GearRadius() const override { return Circle->aLength; }
  numerics::TVector3 GearNormal() const override { return Circle->Normal; }
  int32_t GearTeeth() const override { return Circle->Z; }

  std::unique_ptr<TZQGear> Circle;
};

// The numbers of a list value: split at ',' (an enclosing pair of braces,
// parentheses or brackets dropped, tabs taken as blanks); an item that is
// no number is passed over, and a trailing ',' adds no item.
std::vector<double> ReadCadNumberList(const std::string& Value);

// Makes multibody models read "with cadgear;" records into TCadGear
// (program start-up, before models are created).
void InstallCadRecordClasses();

}  // namespace zq::cad
