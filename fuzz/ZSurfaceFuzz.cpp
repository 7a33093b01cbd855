// Arbitrary bytes as the zsurface.dat file of a model, read into the cell
// trees of two graphic objects as the model does: whatever the bytes, an
// object either takes a whole tree whose pairs name its own faces or keeps
// the tree it had, reading stops at the first object that fails, and the
// queries of every tree taken stay within its faces.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphics/NonRegularZSurface.h"
#include "model/object/ZSurfaceFile.h"

using namespace zq;
using namespace zq::graphics;
using numerics::TVector3;

namespace {

// Two faces over [0, 2] x [0, 1]: a triangle at z = 1 and one at z = 3.
void AddFaces(TGraphicObject& GO) {
  auto M = std::make_unique<DsplRec>();
  M->apnt = {TVector3(0, 0, 1), TVector3(2, 0, 1), TVector3(0, 1, 1),
             TVector3(2, 1, 3), TVector3(1, 1, 3), TVector3(2, 0.5, 3)};
  M->npnt = 6;
  for (const auto& f : {std::vector<int>{1, 2, 3}, std::vector<int>{4, 5, 6}}) {
    DpolyRec p;
    p.seite = 1;
    p.d_apntp.assign(f.begin(), f.end());
    p.d_npntp = 3;
    const TVector3 a = M->apnt[size_t(f[0] - 1)], b = M->apnt[size_t(f[1] - 1)], c = M->apnt[size_t(f[2] - 1)];
    p.normvect = ((b - a) ^ (c - a)).Normalized();
    p.geocentr = (a + b + c) / 3.0;
    M->apoly.push_back(p);
  }
  M->npoly = 2;
  auto* E = new TGraphicElement();
  E->fGrElementType = TGrElementKind::POLYGON;
  E->datelem = std::move(M);
  GO.GEList.Add(E);
}

std::string Bytes(const TGraphicObject& GO) {
  TStringStream s;
  GO.ContNonRegularZSurfaceData()->SaveRegularZToFile(s);
  return s.DataString();
}

void CheckTaken(const TGraphicObject& GO) {
  const TContNonRegularZSurfaceData& D = *GO.ContNonRegularZSurfaceData();
  std::function<void(const TContNRZSCell*)> walk = [&](const TContNRZSCell* c) {
    if (!c) return;
    for (int j = 0; j < c->FaceCount(); ++j)
      if (!c->GetFace(j)) abort();
    if (c->UsesSubCells() && c->FaceCount() != 0) abort();
    for (int i = 0; i < c->SubCellCount(); ++i)
      for (int k = 0; k < c->SubCellCount(); ++k) walk(c->GetCell(i, k));
  };
  walk(D.Root());
  double pen, z, gx, gy;
  TVector3 n;
  std::string m;
  for (const double x : {-0.05, 0.0, 0.7, 1.5, 2.0, 2.05})
    for (const double y : {-0.05, 0.0, 0.5, 1.0}) {
      D.GetPenetration(TVector3(x, y, 0.99), pen, n, true, m, 0.1);
      D.GetZandGradientByXY(x, y, z, gx, gy);
      D.GetZByXY(TVector3(x, y, 0), m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TGraphicObject A, B;
  AddFaces(A);
  AddFaces(B);
  // Both start with a tree of their own.
  A.CalculateRegularZSurfaceData();
  B.CalculateRegularZSurfaceData();
  const std::string before = Bytes(A);
  TListOf<model::TModelGraphicObject> list;
  list.Add(&A);
  list.Add(&B);
  TStringStream in(std::string(reinterpret_cast<const char*>(Data), Size));
  const int read = model::ReadZSurfaceTrees(list, in);
  if (read < 0 || read > 2) abort();
  TGraphicObject* objects[2] = {&A, &B};
  for (int i = 0; i < 2; ++i) {
    if (i >= read && Bytes(*objects[i]) != before) abort();  // a failed or unread object keeps its tree
    CheckTaken(*objects[i]);
  }
  return 0;
}
