#pragma once
// Small meshes for the tests: vertices given as (x, y, z) triples and faces as
// lists of 1-based vertex indices.

#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/GraphicElement.h"

namespace zq::graphics::testing {

inline std::unique_ptr<DsplRec> MakeMesh(std::initializer_list<numerics::TVector3> Vertices,
                                         std::initializer_list<std::vector<int>> Faces) {
  auto M = std::make_unique<DsplRec>();
  M->apnt.assign(Vertices.begin(), Vertices.end());
  M->npnt = int(M->apnt.size());
  for (const auto& f : Faces) {
    DpolyRec p;
    p.seite = 1;
    p.d_apntp.assign(f.begin(), f.end());
    p.d_npntp = int(f.size());
    M->apoly.push_back(p);
  }
  M->npoly = int(M->apoly.size());
  return M;
}

// The same from vectors, for meshes made in a loop.
inline std::unique_ptr<DsplRec> MakeMeshOf(const std::vector<numerics::TVector3>& Vertices,
                                           const std::vector<std::vector<int>>& Faces) {
  auto M = std::make_unique<DsplRec>();
  M->apnt = Vertices;
  M->npnt = int(M->apnt.size());
  for (const auto& f : Faces) {
    DpolyRec p;
    p.seite = 1;
    p.d_apntp.assign(f.begin(), f.end());
    p.d_npntp = int(f.size());
    M->apoly.push_back(p);
  }
  M->npoly = int(M->apoly.size());
  return M;
}

inline void SetMesh(TGraphicElement& E, int Kind, std::unique_ptr<DsplRec> Mesh) {
  E.fGrElementType = Kind;
  E.datelem = std::move(Mesh);
}

}  // namespace zq::graphics::testing
