/*
 * Computes cameras as plain numbers from an orientation matrix and a TViewGeometry; the callers
 * repaint. KeyToCameraStep turns a key into a step code, which ApplyCameraStep carries out, and
 * TCameraUndoList keeps the cameras its caller stores. Orthographic views zoom through clipLeft,
 * perspective ones through the eye distance FDistance + TargetPnt[3]. Vectors and matrices are
 * indexed from 1, and angles are in radians, except FViewField in degrees.
 */
#include "views/CameraControl.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zq::views {

namespace {

constexpr double StepAngle = 5 * M_PI / 180;

// R(t, a): the transposed rotation by t about the normalised axis a.
TMatrix3 TransposedAxisTurn(double Angle, const TVector3& Axis) {
  return numerics::AxisAngleMatrix(Axis, Angle).T();
}

double Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

TMatrix3 ElementaryMatrix(int Axis, double Angle) {
  TMatrix3 r = TMatrix3::_1();
  numerics::ElementaryRotation(r, Axis, Angle);
  return r;
}

TCameraStepResult ApplyCameraStep(int Code, bool Fine, bool Screen, int PercentMove, TMatrix3& AViewR,
                                  TViewGeometry& View) {
  TCameraStepResult res;
  const double f = Fine ? 0.1 : 1;
  const bool ortho = View.fTProjectionType == ptOrtho;
  // Perspective steps are a share of the eye distance and shrink as the camera nears: with
  // distance 10 and PercentMove 5, b is 0.5 and a zoom in moves the target by -1.5. The
  // orthographic step is a tenth of clipLeft.
  const double b =
      ortho ? f * 0.1 * View.clipLeft : f * PercentMove / 100.0 * (View.FDistance + View.TargetPnt[3]);
  const double alpha = f * StepAngle;
  auto turn = [&](int axis, double angle) {
    const TMatrix3 e = ElementaryMatrix(axis, angle);
    AViewR = Screen ? e.mul(AViewR) : AViewR.mul(e);
    res.Changed = true;
  };
  auto shift = [&](double x, double y, double z) {
    View.TargetPnt = View.TargetPnt + TVector3(x, y, z);
    res.Changed = true;
  };
  switch (Code) {
    case csTargetXPlus: shift(b, 0, 0); break;
    case csTargetXMinus: shift(-b, 0, 0); break;
    case csTargetYMinus: shift(0, -b, 0); break;
    case csTargetYPlus: shift(0, b, 0); break;
    case csZoomIn:
    case csZoomOut: {
      const bool in = Code == csZoomIn;
      if (ortho) {
        View.clipLeft *= in ? (Fine ? 0.98 : 0.9) : (Fine ? 1.02 : 1.1);
        res.NeedInitScene = res.Changed = true;
      } else {
        shift(0, 0, in ? -3 * b : 3 * b);
      }
      break;
    }
    // The axis numbers do not follow the names: X steps turn about matrix axis 3, Y about 1 and Z
    // about 2.
    case csTurnXPlus: turn(3, alpha); break;
    case csTurnXMinus: turn(3, -alpha); break;
    case csTurnYPlus: turn(1, alpha); break;
    case csTurnYMinus: turn(1, -alpha); break;
    case csTurnZPlus: turn(2, alpha); break;
    case csTurnZMinus: turn(2, -alpha); break;
    case csReset:
      AViewR = TMatrix3::_1();
      View.TargetPnt = TVector3(0.0);
      res.Changed = res.Reset = true;
      break;
    default: break;
  }
  return res;
}

// fIndex is the place written next and may reach 20. A full list drops its oldest entry and moves
// the rest down, so the write stays within places 0 to 19.
void TCameraUndoList::Store(const TMatrix3& Orientation, const TVector3& Target) {
  if (fIndex >= Capacity) {
    for (int k = 1; k < Capacity; ++k) fEntries[size_t(k - 1)] = fEntries[size_t(k)];
    --fIndex;
  }
  fEntries[size_t(fIndex)] = {Orientation, Target};
  ++fIndex;
  fIndexMax = std::max(fIndexMax, fIndex);
}

bool TCameraUndoList::Undo(TMatrix3& Orientation, TVector3& Target) {
  if (fIndex <= 0) return false;
  --fIndex;
  Orientation = fEntries[size_t(fIndex)].Orientation;
  Target = fEntries[size_t(fIndex)].Target;
  return true;
}

bool TCameraUndoList::Redo(TMatrix3& Orientation, TVector3& Target) {
  // The last entry to reach is fIndexMax - 1. After two stores, two undos give entries 1 and 0,
  // and a redo gives entry 1 again.
  if (fIndex >= fIndexMax - 1) return false;
  ++fIndex;
  Orientation = fEntries[size_t(fIndex)].Orientation;
  Target = fEntries[size_t(fIndex)].Target;
  return true;
}

TMatrix3 StandardViewMatrix(int Tag) {
  const auto E = ElementaryMatrix;
  const auto R = TransposedAxisTurn;
  const double q = M_PI / 4;
  TMatrix3 m = TMatrix3::_1();
  switch (Tag) {
    case 2: m = E(2, M_PI).mul(m); break;
    case 3: m = E(2, M_PI / 2).mul(m); break;
    case 4: m = E(2, -M_PI / 2).mul(m); break;
    case 5: m = E(1, M_PI / 2).mul(m); break;
    case 6: m = E(1, -M_PI / 2).mul(m); break;
    case 7: m = m.mul(E(1, M_PI / 2)).mul(E(2, M_PI / 2)).mul(E(1, -q)).mul(R(-q, TVector3(0, -0.707, 0.707))); break;
    case 8: m = m.mul(E(2, -q)).mul(R(-q, TVector3(0.707, 0, -0.707))); break;
    case 9: m = m.mul(E(3, -M_PI / 2)).mul(E(2, -M_PI / 2)).mul(E(3, -q)).mul(R(-q, TVector3(-0.707, 0.707, 0))); break;
    case 10: {
      const double a80 = 80 * M_PI / 180;
      m = m.mul(E(2, -a80)).mul(R(-18 * M_PI / 180, TVector3(std::cos(a80), 0, -std::sin(a80))));
      break;
    }
    default: break;
  }
  // The branches build the turn the other way round; the transpose inverts it, so tag 3, built as
  // a quarter turn about axis 2, comes back as the opposite quarter turn.
  return m.T();
}

// The pitch by dy is multiplied on the right, while the dx turn stands on the left for styles 0 to
// 2. With WithSign, AViewR[3][3] = -0.4 reverses the dx turn of style 0.
TMatrix3 DragTurn(int Style, const TMatrix3& AViewR, double dx, double dy, double s, bool WithSign) {
  const TMatrix3 pitch = ElementaryMatrix(1, dy * s);
  auto sigma = [&](int i, int j) { return WithSign ? Sign(AViewR[i][j]) : 1.0; };
  switch (Style) {
    case 0: return ElementaryMatrix(3, sigma(3, 3) * dx * s).mul(AViewR).mul(pitch);
    case 1: return ElementaryMatrix(1, sigma(1, 2) * dx * s).mul(AViewR).mul(pitch);
    case 2: return ElementaryMatrix(2, sigma(2, 2) * dx * s).mul(AViewR).mul(pitch);
    default: return AViewR.mul(pitch).mul(ElementaryMatrix(2, dx * s));
  }
}

bool FitExtents(const TVector3& vMin, const TVector3& vMax, TViewGeometry& View) {
  const TVector3 zero(0.0);
  if (vMin == zero && vMax == zero) return false;
  const double w = vMax[1] - vMin[1], h = vMax[2] - vMin[2];
  if (!(w * h > 0) || View.vpWidth <= 0 || View.vpHeight <= 0) return false;
  const TVector3 c = (vMin + vMax).mul_r(0.5);
  View.TargetPnt[1] = c[1];
  View.TargetPnt[2] = c[2];
  const double t = std::tan(View.FViewField * M_PI / 360);
  const bool ortho = View.fTProjectionType == ptOrtho;
  // The side that is relatively longer decides. A scene 8 by 2 in a viewport of 800 by 600 has 4
  // against 1.33, so the width counts: clipLeft becomes 4 / 0.8 = 5.
  if (w / h > double(View.vpWidth) / View.vpHeight) {
    if (ortho) {
      View.clipLeft = (c[1] - vMin[1]) / 0.8;
    } else {
      View.FDistance = 10;
      View.TargetPnt[3] = (c[1] - vMin[1]) / (t * View.AspectR) - View.FDistance + vMax[3];
    }
  } else if (ortho) {
    View.clipTop = vMax[2] - c[2];
    View.clipLeft = View.clipTop / View.vpHeight * View.vpWidth / 0.8;
  } else {
    View.FDistance = 10;
    // Puts the eye (half height) / t in front of vMax[3]: half height 2, t 0.5 and vMax[3] 1 give
    // 4 - 10 + 1 = -5, an eye distance of 5.
    View.TargetPnt[3] = (vMax[2] - c[2]) / t - View.FDistance + vMax[3];
  }
  // Brings a negative eye distance back to a tenth of FDistance.
  if (View.TargetPnt[3] + View.FDistance < 0) View.TargetPnt[3] = -0.9 * View.FDistance;
  return true;
}

bool ZoomToRectangle(int x1, int y1, int x2, int y2, TViewGeometry& View) {
  if (x1 == x2 || y1 == y2 || View.vpWidth <= 0 || View.vpHeight <= 0) return false;
  int xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
  const double W = View.vpWidth, H = View.vpHeight;
  // The relatively shorter side grows from the upper left corner: a band of 200 by 50 in 800 by
  // 600 becomes 200 by 150.
  if (double(xb - xa) / (yb - ya) > W / H)
    yb = ya + int(std::lround((xb - xa) * H / W));
  else
    xb = xa + int(std::lround((yb - ya) * W / H));
  TVector3 e, r1, r2;
  View.GlScreenVector(xb, yb, e, r1);
  View.GlScreenVector(xa, ya, e, r2);
  if (View.fTProjectionType != ptOrtho) {
    // The screen vector stops short of the target plane by the near
    // distance; measured there the band would come out a few per cent too
    // small and off centre. Take the band's corners on the target plane.
    const double depth = View.FDistance + View.TargetPnt[3];
    const double z = r1[3];
    if (z != 0) {
      r1 = r1.mul_r(depth / z);
      r2 = r2.mul_r(depth / z);
    }
  }
  // In perspective the scaled r1[3] equals depth, so the sum reduces to (half band height) / tan -
  // FDistance, and the new eye distance is the one at which the band fills the field.
  if (View.fTProjectionType == ptOrtho)
    View.clipLeft = (r1[1] - r2[1]) / 2;
  else
    View.TargetPnt[3] = View.TargetPnt[3] - r1[3] + ((r2[2] - r1[2]) / 2) / std::tan(View.FViewField * M_PI / 360);
  View.TargetPnt[1] += (r1[1] + r2[1]) / 2;
  View.TargetPnt[2] += (r1[2] + r2[2]) / 2;
  return true;
}

TPointZoom PointZoomGoal(int X, int Y, const TViewGeometry& View) {
  TPointZoom z;
  if (View.fTProjectionType == ptOrtho) {
    TVector3 o, d;
    View.GetEyeBeam(X + View.vpLeft, Y, o, d);
    z.Goal = TVector3(o[1], o[2], View.TargetPnt[3]);
    return z;
  }
  const double yUp = View.vpHeight - Y;
  const TVector3 w = TVector3((X - View.vpWidth / 2.0) * View.muv, (yUp - View.vpHeight / 2.0) * View.muv, -1)
                         .mul_r(View.FDistance + View.TargetPnt[3]);
  const double len = w.abs();
  if (len == 0) {
    z.Goal = View.TargetPnt;
    return z;
  }
  const TVector3 d = w.mul_r(1 / len);
  // The cross product of two unit vectors gives the turn's axis, and its length is the sine of the
  // angle. A point in the middle has length 0 and keeps the default axis with no turn; std::min
  // stops rounding from taking asin out of its range.
  const TVector3 c = TVector3(0, 0, -1).x(d);
  const double s = c.abs();
  if (s > 0) z.Axis = c.mul_r(1 / s);
  z.Angle = std::asin(std::min(s, 1.0));
  const TVector3 onPlane(View.TargetPnt[1] + w[1], View.TargetPnt[2] + w[2], 0);
  z.Goal = numerics::AxisAngleMatrix(z.Axis, z.Angle).mul_v(onPlane);
  return z;
}

TMatrix3 PointZoomStepOrientation(const TMatrix3& Orientation, const TPointZoom& Zoom, int Steps) {
  // The axis is the same in all steps, so ten multiplications add up to the whole angle: 20
  // degrees go in turns of 2.
  return Orientation.mul(numerics::AxisAngleMatrix(Zoom.Axis, Zoom.Angle / Steps));
}

int CameraCursorForKeys(bool Shift, bool Ctrl, bool Alt, bool Middle, int Current, bool CanRotate) {
  if (Shift && (Middle || Current == ccMove)) return ccMove;
  if (Ctrl && Shift && CanRotate) return ccRotate;
  if (Alt && Shift) return ccZoomPoint;
  if (Ctrl) return ccMove;
  if (Shift) return ccZoom;
  return CanRotate ? ccRotate : ccMove;
}

int CameraCursorAfterKeyUp(bool Shift, bool Ctrl, bool CanRotate) {
  if (Ctrl || Shift) return Ctrl ? ccMove : ccZoom;
  return CanRotate ? ccRotate : ccMove;
}

bool IsCameraDragCursor(int Cursor) { return Cursor == ccMove || Cursor == ccRotate || Cursor == ccZoom; }

int KeyToCameraStep(uint16_t Key, bool Shift, bool Ctrl, bool Alt) {
  const bool onlyShift = Shift && !Ctrl && !Alt;
  switch (Key) {
    case 8: return Shift ? csRedo : csUndo;  // Backspace
    // The arrows shift the scene their own way: the target is the point in the middle, so raising
    // its x moves the scene left.
    case 37: return csTargetXPlus;                 // Left
    case 38: return csTargetYMinus;                  // Up
    case 39: return csTargetXMinus;                  // Right
    case 40: return csTargetYPlus;                    // Down
    case 'R': return csReset;
    case 'X': return onlyShift ? csTurnXMinus : csTurnXPlus;
    case 'Y': return onlyShift ? csTurnYMinus : csTurnYPlus;
    case 'Z': return Ctrl ? csNone : (onlyShift ? csTurnZMinus : csTurnZPlus);
    case 107: return csZoomIn;   // numeric-pad plus
    case 109: return csZoomOut;  // numeric-pad minus
    default: return csNone;
  }
}

}  // namespace zq::views
