#pragma once
// Where a model point of a run's animation window is drawn: its window pixel
// from the frame's own matrices.

#include "numerics/VecMat3D.h"
#include "simshell/ui/IntAnimationWindow.h"
#include "views/ViewMath.h"

namespace zq::simshell::testing {

// The window pixel (x from the left, y from the top) of model point P.
inline bool Project(const TIntAnimationWindow& W, const numerics::TVector3& P, double& X, double& Y) {
  const views::TObjectView& v = *W.GLView;
  const numerics::TVector3 s = views::GLBaseMatrix().mul_v(P.sub(W.CameraTranslation)).mul_r(1 / W.CharactSize());
  double mv[16], pr[16];
  v.ModelviewMatrix(mv);
  v.ProjectionMatrix(pr);
  double e[4], c[4];
  for (int r = 0; r < 4; ++r) e[r] = mv[r] * s[1] + mv[4 + r] * s[2] + mv[8 + r] * s[3] + mv[12 + r];
  for (int r = 0; r < 4; ++r) c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
  if (c[3] == 0) return false;
  X = v.vpLeft + (c[0] / c[3] + 1) / 2 * v.vpWidth;
  Y = W.PaintBox->ClientHeight() - (v.vpBottom + (c[1] / c[3] + 1) / 2 * v.vpHeight);
  return true;
}

}  // namespace zq::simshell::testing
