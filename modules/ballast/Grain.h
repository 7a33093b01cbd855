#pragma once
// The plane shapes of the ballast's collision bodies: circles and polygons
// fixed to a body and lying in the ballast plane. A grain keeps its outline
// in the body frame and caches it in the global frame once per detection
// pass; it gives area, polar moment, the two size measures of a particle and
// the area inside a clipping window.

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/ballast/Features.h"
#include "numerics/VecMat3D.h"

namespace zq::sim {
class TSimCustomBody;
}

namespace zq::modules::ballast {

using numerics::TMatrix3;
using numerics::TVector3;

// The plane of the layer.
enum TBallastPlane : int32_t { bpXY = 0, bpYZ = 1, bpXZ = 2 };

// The 1-based components of a plane: x horizontal, y vertical, z normal.
struct TPlaneAxes {
  int x = 2, y = 3, z = 1;
};
TPlaneAxes PlaneAxes(TBallastPlane Plane);

enum TGrainType : int32_t { gtUnknown = 0, gtPolygon = 1, gtCircle = 2 };

// The sides of a clipping window; ctNone asks for no cut at all.
enum TCutSide : uint8_t { ctLeft = 1, ctRight = 2, ctUp = 4, ctBottom = 8, ctNone = 16 };
using TCutType = uint8_t;

// Vertex k of a polygon together with the edge from it to the next vertex.
struct TBallastOriVertex {
  int32_t iBody = 0;
  TVector3 rl{0.0};   // body frame
  TVector3 rg{0.0};   // global frame (z component 0)
  double Len = 0;     // edge length
  double Depth = 0;   // contacts deeper than this are not recognised
  TVector3 t{0.0};    // unit edge direction (global in-plane after Update)
  double Dist = 0;    // scratch of the vertex-edge test
  TVector3 Bis{0.0};  // bisector at the vertex
  bool Convex = true;
  TBallastOriVertex* Prev = nullptr;
  TBallastOriVertex* Next = nullptr;
};
using PBallastOriVertex = TBallastOriVertex*;

class TGrain {
 public:
  TGrain(int32_t iB, TPlaneAxes Axes);
  virtual ~TGrain() = default;
  TGrain(const TGrain&) = delete;
  TGrain& operator=(const TGrain&) = delete;

  float MinD() const { return fMinD; }
  float MaxD() const { return fMaxD; }
  TGrainType gType() const { return fType; }

  // Where the grain is: the owner body's position and orientation matrix
  // (global to body axes) when an owner is set, else Position/Orientation.
  const sim::TSimCustomBody* bOwner = nullptr;
  TVector3 Position{0.0};
  TMatrix3 Orientation = TMatrix3(1.0);
  void GetPose(TVector3& R, TMatrix3& A) const;

  virtual void CalcDiameters();
  virtual void Update() = 0;
  void Outdate() {
    Updated = false;
    InFarContact = false;
  }
  virtual void CalcSquare() = 0;
  virtual void CalcPolarMoment() = 0;
  // The area inside the window of the cut sides (x against v, y against h).
  virtual double GetSquare(TCutType CutType, double v, double h) = 0;

  double Mass = 0;
  int32_t iBody = 0;
  bool Updated = false;
  bool Convex = true;
  double PolarMoment = 0;
  double Square = 0;
  double Density = 0;
  bool InFarContact = false;
  double Rad = 0;
  double max_rad = 0;
  TVector3 C{0.0};
  bool Empty = false;
  TPlaneAxes Axes;

 protected:
  float fMinD = 0, fMaxD = 0;
  TGrainType fType = gtUnknown;
};

class TCircle : public TGrain {
 public:
  TCircle(int32_t iB, TPlaneAxes Axes);
  // Radius and the adhesion range that widens its broad-phase interval;
  // then area and moment.
  void InitDataStructure(double Radius, double AdhesionDelta);
  void Update() override;
  void CalcSquare() override;
  void CalcPolarMoment() override;
  double GetSquare(TCutType, double, double) override { return 0; }
};

class TPolygon : public TGrain {
 public:
  TPolygon(int32_t iB, TPlaneAxes Axes);
  int N() const { return int(OriVertices.size()); }
  // The outline from points in the body frame (only their in-plane
  // components count) and 1-based indices into them, counter-clockwise;
  // then area, moment and diameters. No points: an empty grain.
  void InitDataStructure(const std::vector<TVector3>& Points, const std::vector<int32_t>& Indices);
  void InitDataStructure(const std::vector<TVector3>& Points);
  void Update() override;
  void CalcSquare() override;
  void CalcPolarMoment() override;
  void CalcDiameters() override;
  double GetSquare(TCutType CutType, double v, double h) override;

  std::vector<TBallastOriVertex> OriVertices;

  // The features: N edges, then N vertices (vertex i between edges i and
  // i + 1); the closest-feature test starts from CurrentFeature. They are
  // made from the outline at first use, so that detection, which never
  // needs them, keeps its grains small.
  int FeatureCount() { return int(Features().size()); }
  TFeature& Items(int i) { return *Features().at(size_t(i)); }
  TEdge& Edges(int i) { return static_cast<TEdge&>(*Features().at(size_t(i))); }
  TVertex& Vertexes(int i) { return static_cast<TVertex&>(*Features().at(size_t(N() + i))); }
  // The global start point and the stored direction of edge i's start
  // region.
  const TVector3& Points(int i) { return Edges(i).VLeft->r1; }
  const TVector3& Normals(int i) { return Edges(i).VLeft->fA; }
  // Places every region by the body's pose.
  void UpdateFeatures();
  // The closest pair of features of the two polygons, found by mutual
  // Voronoi regions (both polygons' CurrentFeature get it); false when no
  // pair qualifies. Refreshes the features of both.
  bool CheckCollision(TPolygon& p);
  TFeature* CurrentFeature = nullptr;

 private:
  std::vector<std::unique_ptr<TFeature>>& Features();
  std::vector<std::unique_ptr<TFeature>> fItems;
};

}  // namespace zq::modules::ballast
