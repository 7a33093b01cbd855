// Picking of the animation window: the object and point under the mouse,
// the grid plane under it, and model points projected to the screen.
#include "views/Picking.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ParameterLists.h"
#include "platform/ui/InputQueue.h"
#include "views/AnimationWindow.h"
#include "views/ScopeExit.h"

namespace zq::views {

// Kept between picks, so a size that proved large enough is tried first the next time.
int PickBufferSize = PickBufferStart;
// Milliseconds that the reading of one stream may take.
double PickReadingDeadline = 1000;
// Feedback renderings of the latest pick, counting repeats after an overflow and the second pass
// for the normal.
int PickRenderCount = 0;

// ---------------------------------------------------------------------------
// The stream

void TFeedbackWalk::Run(const float* Buffer, int Count) {
  // The mouse lies at the centre of the pick window, so each primitive is tested against that
  // point. A pass-through token sets the current object c, which owns the primitives that follow
  // until the next such token.
  const double xp = PickWindowSize / 2.0, yp = PickWindowSize / 2.0;
  double nearest = std::numeric_limits<double>::infinity();
  double nearestDrag = nearest;
  TObject* c = nullptr;
  int pendingVertex = -1;
  TObject* pendingSource = nullptr;
  std::vector<TFeedbackVertex> v;
  // The k vertices from At on, y turned over when asked.
  auto vertices = [&](int At, int k) {
    // Works on a copy, so turning y over leaves the stream intact. The copy is reused: a returned
    // pointer holds only until the next call.
    v.assign(reinterpret_cast<const TFeedbackVertex*>(Buffer + At),
             reinterpret_cast<const TFeedbackVertex*>(Buffer + At) + k);
    if (FlipY)
      for (TFeedbackVertex& x : v) x.y = float(PickWindowSize) - x.y;
    return v.data();
  };
  const auto start = std::chrono::steady_clock::now();
  auto take = [&](double Distance, const TVector3& q) {
    // Equal distances pass, so of hits at 5, 3 and 3 the last one wins, while a NaN distance is
    // refused. A line or polygon without an object can win too, with a null Result, and then hides
    // what lies behind it.
    if (!(Distance <= nearest)) return false;
    nearest = Distance;
    Result = c;
    Point = q;
    if (c && c == VertexPoint) {
      VertexIndex = pendingVertex;
      VertexSource = pendingSource;
    }
    return true;
  };
  int i = 0;
  for (int read = 0; i < Count; ++read) {
    // The clock is read once in 256 records to keep its cost low. Running out of time is no error:
    // the best hit so far stands.
    if ((read & 255) == 255 &&
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() > DeadlineMs)
      break;
    const float token = Buffer[i];
    if (token != std::nearbyint(token)) {
      Message = "Non-integer feedback token!";
      break;
    }
    // The size of the token's record; a record cut off by the stream's end
    // ends the reading.
    int size = 0;
    switch (int(token)) {
      case GL_PASS_THROUGH_TOKEN: size = 2; break;
      case GL_POINT_TOKEN:
      case GL_DRAW_PIXEL_TOKEN:
      case GL_BITMAP_TOKEN: size = 1 + PickFloatsPerVertex; break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN: size = 1 + 2 * PickFloatsPerVertex; break;
      case GL_POLYGON_TOKEN: {
        const float k = i + 1 < Count ? Buffer[i + 1] : -1;
        // A corner count that is negative, NaN or larger than the stream gives a size of Count +
        // 1, which the check after the switch rejects before anything is read. Four corners give 2
        // + 4 * PickFloatsPerVertex.
        size = k >= 0 && k <= float(Count) ? 2 + int(k) * PickFloatsPerVertex : Count + 1;
        break;
      }
      default: Message = "Unknown TOKEN " + std::to_string(int(token)); break;
    }
    if (!Message.empty() || i + size > Count) break;
    const int at = i;
    // Advanced before the record is evaluated, so that the continue statements below move on to
    // the next record.
    i += size;
    if (int(token) == GL_PASS_THROUGH_TOKEN) {
      const float value = Buffer[at + 1];
      if (std::isnan(value)) continue;
      const TPickTarget t = Decode ? Decode(value) : TPickTarget{};
      c = t.Object;
      // All vertex points share the one object VertexPoint, so index and source are remembered
      // here and stored only if a primitive of that point wins.
      if (c && c == VertexPoint) {
        pendingVertex = t.Vertex;
        pendingSource = t.VertexSource;
      }
      continue;
    }
    // Placed after the pass-through handling, because the current object must be tracked through
    // skipped records too.
    if (OnlyObject && c != OnlyObject) continue;
    TVector3 q;
    switch (int(token)) {
      case GL_POINT_TOKEN: {
        if (!View->PointNearPoint(xp, yp, vertices(at + 1, 1), q, Eye, c != VertexPoint)) break;
        const double d = (q - Eye).abs();
        // Draggable points compete only among themselves, so a 3D point behind a nearer face can
        // still be the drag result.
        if (CompDragMode && dynamic_cast<model::TZQ3DPoint*>(c) && d <= nearestDrag) {
          nearestDrag = d;
          DragResult = c;
          DragPoint = q;
        }
        if (c) take(d, q);
        break;
      }
      case GL_DRAW_PIXEL_TOKEN:
        if (View->PointNearPoint(xp, yp, vertices(at + 1, 1), q, Eye, false) && c) take((q - Eye).abs(), q);
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        if (!View->PointNearLine(xp, yp, vertices(at + 1, 2), q)) break;
        // The first matching line in stream order is kept, not the nearest one.
        if (NearAllClass && !LineObject && c && c->InheritsFrom(NearAllClass)) LineObject = c;
        take((q - Eye).abs(), q);
        break;
      case GL_POLYGON_TOKEN: {
        const int k = int(Buffer[at + 1]);
        const TFeedbackVertex* poly = vertices(at + 2, k);
        // PointInPolygon fills q before take measures it; the corners are kept only when the
        // polygon becomes the nearest hit, for PolygonNormal to use later.
        if (View->PointInPolygon(xp, yp, k, poly, q) && take((q - Eye).abs(), q)) Polygon = v;
        break;
      }
      default: break;  // a bitmap
    }
  }
}

TVector3 PolygonNormal(const TViewGeometry& View, const TFeedbackVertex* Poly, int Count) {
  // Without three corners there is no plane, and the zero vector tells the caller so.
  if (Count < 3) return TVector3(0.0);
  // The corners of the largest triangle on the screen: clipping can leave
  // corners very close to each other.
  int best[3] = {0, 1, 2};
  double area = -1;
  for (int a = 0; a < Count; ++a)
    for (int b = a + 1; b < Count; ++b)
      for (int c = b + 1; c < Count; ++c) {
        // Twice the triangle's area in window coordinates: (0,0), (4,0), (4,3) gives 12. Since a <
        // b < c, the chosen corners keep the polygon's order and with it the side its normal
        // points to.
        const double s = std::fabs((Poly[b].x - Poly[a].x) * (Poly[c].y - Poly[a].y) -
                                   (Poly[c].x - Poly[a].x) * (Poly[b].y - Poly[a].y));
        if (s > area) area = s, best[0] = a, best[1] = b, best[2] = c;
      }
  const TFeedbackVertex tri[3] = {Poly[best[0]], Poly[best[1]], Poly[best[2]]};
  return View.ComputeNormal(tri);
}

// ---------------------------------------------------------------------------
// The window's picking

namespace {

// The view state a pick narrows and puts back.
struct TSavedView {
  TVector3 TargetPnt, ShiftVector;
  TMatrix3 Orientation;
  double ViewField, Distance, clipLeft, clipTop, clipNear, clipFar;
  int vpLeft, vpBottom, vpWidth, vpHeight;
  explicit TSavedView(const TObjectView& V)
      : TargetPnt(V.TargetPnt),
        ShiftVector(V.ShiftVector),
        Orientation(V.Orientation()),
        ViewField(V.FViewField),
        Distance(V.FDistance),
        clipLeft(V.clipLeft),
        clipTop(V.clipTop),
        clipNear(V.clipNear),
        clipFar(V.clipFar),
        vpLeft(V.vpLeft),
        vpBottom(V.vpBottom),
        vpWidth(V.vpWidth),
        vpHeight(V.vpHeight) {}
  // Fields are written directly so that no setter rebuilds the projection half way; SetViewPort
  // then does so once from the restored values. ShiftVector comes last, so the saved value stands
  // whatever that rebuild did.
  void Restore(TObjectView& V) const {
    V.TargetPnt = TargetPnt;
    V.SetOrientation(Orientation);
    V.FViewField = ViewField;
    V.FDistance = Distance;
    V.clipLeft = clipLeft;
    V.clipTop = clipTop;
    V.clipNear = clipNear;
    V.clipFar = clipFar;
    V.SetViewPort(vpLeft, vpBottom, vpWidth, vpHeight);
    V.ShiftVector = ShiftVector;
  }
};

// The rotation that turns the unit vector a onto the unit vector b.
TMatrix3 RotationOnto(const TVector3& a, const TVector3& b) {
  const TVector3 axis = a.x(b);
  // Parallel vectors have no usable cross product. Opposite ones get a half turn about the x axis,
  // which is right only if a is perpendicular to x, as the caller's (0, 0, -1) is.
  if (axis.abs() < 1e-15) return a * b > 0 ? TMatrix3::_1() : TMatrix3{1, 0, 0, 0, -1, 0, 0, 0, -1};
  // For unit vectors the cross product's length is the sine and the dot product the cosine, so
  // atan2 gives the angle over the whole range from 0 to pi.
  return AxisAngleMatrix(axis, std::atan2(axis.abs(), a * b));
}

}  // namespace

void TAnimationWindow::CalcGridPoint(int X, int Y, model::TGrid* Grid) {
  if (!GLView) return;
  TVector3 o, d;
  GLView->GetEyeBeam(X + GLView->vpLeft, Y, o, d);
  d.Normalize();
  if (!Grid) return;
  const double t = Grid->Normal * d;
  // The beam runs almost along the grid plane, where the division by t would throw the point far
  // away; GridPoint keeps its old value.
  if (std::fabs(t) < 0.01) {
    Grid->Intersect = false;
    return;
  }
  Grid->Intersect = true;
  // In an orthographic view the beam's origin is turned back by the transpose of As0 before it
  // meets the grid's plane.
  if (GLView->ProjectionType() == ptOrtho) o = GLView->As0.mul_v(o, true);
  o = o * fCharactSize;
  // Beam and plane intersection: with normal (0, 0, 1), a plane through the origin, o = (0, 0, 10)
  // and d = (0, 0, -1), t is -1 and the factor -10 / -1 = 10, which lands on (0, 0, 0).
  Grid->GridPoint = o + d * ((Grid->Normal * (Grid->Point - o)) / t);
}

void TAnimationWindow::GetGridNearestPoint(TVector3& Point) const {
  const model::TGrid* g = CurrentGrid();
  // In each of these cases Point stays as the caller passed it.
  if (!g || !g->Intersect || !(FGridStep > 0) || GrigDiscretization == 0) return;
  const double step = FGridStep / GrigDiscretization;
  // Rounds to whole steps: a grid step of 10 divided by 5 gives 2, so 7.3 becomes 4 * 2 = 8.
  for (int k = 1; k <= 3; ++k) Point[k] = std::nearbyint(g->GridPoint[k] / step) * step;
}

namespace {

// The pixel offset of a model point from the viewport's centre; false, the
// outputs unchanged, for a point in the plane of the eye (perspective).
bool ViewPortOffset(const TObjectView& v, double CharactSize, const TVector3& r, int& X, int& Y) {
  // The point in scene units, turned into the view's axes and taken relative to the camera's
  // target.
  const TVector3 p = v.As0.mul_v(r / CharactSize) - v.TargetPnt;
  if (v.ProjectionType() == ptOrtho) {
    if (v.clipLeft == 0 || v.clipTop == 0) return false;
    // clipLeft is half the visible width and maps to half the pixels: with 800 pixels, clipLeft 2
    // and p[1] = 1 the offset is 200.
    X = int(std::nearbyint(v.vpWidth / 2.0 * p[1] / v.clipLeft));
    Y = int(std::nearbyint(v.vpHeight / 2.0 * p[2] / v.clipTop));
    return true;
  }
  // The eye sits at FDistance on the view's z axis, so this is the distance in front of it. muv is
  // the size of a pixel at depth 1: p[1] = 1 at depth 10 with muv 0.001 gives 100 pixels.
  const double depth = v.FDistance - p[3];
  if (std::fabs(depth) < 1e-4 || v.muv == 0) return false;
  X = int(std::nearbyint(p[1] / depth / v.muv));
  Y = int(std::nearbyint(p[2] / depth / v.muv));
  return true;
}

}  // namespace

void TAnimationWindow::PointToViewPort(const TVector3& r, int& X, int& Y) const {
  if (GLView) ViewPortOffset(*GLView, fCharactSize, r, X, Y);
}

void TAnimationWindow::PointToMouse(const TVector3& r, int& X, int& Y) const {
  int dx = 0, dy = 0;
  if (!GLView || !ViewPortOffset(*GLView, fCharactSize, r, dx, dy)) return;
  X = GLView->vpWidth / 2 + dx;
  // Offsets count upwards from the centre but mouse coordinates downwards from the top: in a
  // height of 600, an offset of 50 becomes 250.
  Y = GLView->vpHeight / 2 - dy;
}

TObject* TAnimationWindow::GetNearestObject(int X, int Y, TVector3& P, TVector3& N, model::TGrid* Grid,
                                            bool NeedNormal) {
  if (!CanDraw || !fMousePickMode) return nullptr;
  N = TVector3(0.0);
  if (!GLView || GLView->FeedBackMode || !FAutoMouseDetection || !GLView->HasContext()) return nullptr;
  TObjectView& view = *GLView;
  // Set before the view is saved below, so the restore at the end returns to AViewR. The grid
  // point is also found first, while the full viewport still applies.
  view.SetOrientation(AViewR);
  glFlush();
  if (Grid) CalcGridPoint(X, Y, Grid);

  // The reference point of the distances (model units).
  TVector3 o, d;
  view.GetEyeBeam(X, Y, o, d);
  TVector3 eye = o;

  // ---- the pick window around the mouse
  std::vector<float> buffer;
  // The guard that follows refers to this copy, so it must be declared before it to outlive it.
  const TSavedView saved(view);
  const TScopeExit restore([&] {
    // Leaves feedback mode first (a drawing that threw left it on): the
    // buffer must outlive it.
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER) glRenderMode(GL_RENDER);
    view.FeedBackMode = false;
    saved.Restore(view);
    ui::FlushMouseMoveMessages();
  });
  const int vpW = view.vpWidth, vpH = view.vpHeight;
  // Returns before the divisions by the viewport's size; the guard still puts the view back.
  if (vpW <= 0 || vpH <= 0) return nullptr;
  if (view.ProjectionType() == ptOrtho) {
    view.GetEyeBeam(X + view.vpLeft, Y, o, d);
    // The camera is aimed at the beam, which brings the mouse to the centre of the pick window.
    // The eye is then moved to 1000 along the view axis, so nearer hits get smaller distances.
    view.TargetPnt = TVector3(o[1], o[2], 0);
    o[3] = 1000;
    eye = view.As0.mul_v(o, true);
    // One pixel of the pick window is one pixel of the view.
    view.clipLeft = saved.clipLeft * PickWindowSize / vpW;
    view.clipTop = saved.clipTop * PickWindowSize / vpH;
  } else {
    const double yUp = vpH - Y;
    // Direction through the pixel at depth 1: in a width of 800, X = 600 with muv 0.001 gives 0.2
    // to the right. y is turned over first, since the mouse counts downwards.
    TVector3 w((X - vpW / 2.0) * view.muv, (yUp - vpH / 2.0) * view.muv, -1);
    w.Normalize();
    // The camera turned about its eye so that its axis runs along the beam.
    const TMatrix3 R = RotationOnto(TVector3(0, 0, -1), w);
    view.SetOrientation(saved.Orientation.mul(R));
    // The eye stays: R^T (T + (0, 0, D)) - (0, 0, D), where R^T w D = (0, 0, -D).
    view.TargetPnt = R.mul_v(saved.TargetPnt + TVector3(0, 0, saved.Distance) + w * saved.Distance, true);
    // The angle shrinks with the window's share of the height: were PickWindowSize 10, a field of
    // 45 degrees on 900 pixels would become 0.5.
    view.FViewField = saved.ViewField * PickWindowSize / vpH;
  }
  // Brought to model units, the units in which the walk measures its hits.
  eye = eye * fCharactSize;
  // Its InitScene call is what loads the narrowed projection, so it must follow the changes above.
  view.SetViewPort(0, 0, PickWindowSize, PickWindowSize);

  // ---- feedback rendering
  PickRenderCount = 0;
  auto render = [&]() -> int {
    int count = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (PickBufferSize > PickBufferLimit) {
        // Above the limit the pick is given up as empty, and the size falls back so that later
        // picks do not start from the failed one.
        PickBufferSize = PickBufferFallback;
        return 0;
      }
      buffer.assign(size_t(PickBufferSize), 0.0f);
      // OpenGL requires the feedback buffer to be set before feedback mode is entered.
      glFeedbackBuffer(GLsizei(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
      glRenderMode(GL_FEEDBACK);
      view.FeedBackMode = true;
      ++PickRenderCount;
      view.ViewClear();
      SingleAWindDraw();
      const bool switchedOff = !view.FeedBackMode;
      // Leaving feedback mode returns the number of floats written, or a negative number when the
      // buffer was too small.
      count = glRenderMode(GL_RENDER);
      view.FeedBackMode = false;
      // An empty stream is no overflow: nothing lies under the mouse.
      if (switchedOff || count >= 0) break;
      // Doubling stops at the limit itself: from the fall-back size the
      // doublings pass 640 000 and would skip every stream up to the limit.
      PickBufferSize = PickBufferSize >= PickBufferLimit ? PickBufferLimit + 1
                                                         : std::min(2 * PickBufferSize, PickBufferLimit);
    }
    return count;
  };
  auto decode = [&](float Value) {
    TPickTarget t;
    const TPickEntry* e = view.DecodePickToken(Value);
    if (!e) return t;
    // Tested first because a vertex entry also carries an object, its source, which would
    // otherwise be returned itself.
    if (e->Vertex >= 0) {
      t.Object = PickedVertexPoint;
      t.Vertex = e->Vertex;
      t.VertexSource = e->Object;
    } else if (!e->Object && e->Name >= AxisPickNameX && e->Name < AxisPickNameX + 3) {
      t.Object = model::PickMarkers[size_t(e->Name - AxisPickNameX)];
    } else if (e->Object) {
      t.Object = e->Object;
    } else if (e->Name != 0) {
      void* found = fGetElementByGLHandle ? fGetElementByGLHandle(e->Name) : nullptr;
      t.Object = found ? static_cast<TObject*>(found) : GetWindowObjectByGLHandle(e->Name);
    }
    return t;
  };

  const bool ortho = view.ProjectionType() == ptOrtho;
  auto walkFrom = [&](const TVector3& Eye) {
    TFeedbackWalk w;
    w.View = &view;
    w.Eye = Eye;
    w.Decode = decode;
    w.VertexPoint = PickedVertexPoint;
    w.DeadlineMs = PickReadingDeadline;
    w.FlipY = ortho;
    return w;
  };
  TFeedbackWalk walk = walkFrom(eye);
  walk.CompDragMode = FCompDragMode;
  walk.NearAllClass = NearAllClass;
  const int count = render();
  if (count > 0) walk.Run(buffer.data(), count);
  // Shown only after the walk, with feedback mode already left; hits found before the faulty
  // record are still used.
  if (!walk.Message.empty()) base::ShowProgramMessage(walk.Message, base::mtCustom, {base::mbOK}, 0, false);

  TObject* result = walk.Result;
  P = walk.Point;
  if (result && result == PickedVertexPoint) {
    // The picked vertex point is one shared object: each such pick overwrites its index, so a
    // caller that needs it longer must copy it.
    PickedVertexPoint->Index = walk.VertexIndex;
    if (auto* source = dynamic_cast<TSinglePoint*>(walk.VertexSource); source && source != PickedVertexPoint)
      PickedVertexPoint->SimulationElement = source->SimulationElement;
  }

  if (NeedNormal && walk.Polygon.size() >= 3) {
    N = PolygonNormal(view, walk.Polygon.data(), int(walk.Polygon.size()));
    // The stream's window depths are floats over the whole depth range: the
    // object is drawn once more with the depth range narrowed around the
    // hit, where the face through the hit gives its plane to float
    // precision.
    const TVector3 v = view.As0.mul_v(P / fCharactSize) - view.TargetPnt;
    const double depth = view.FDistance - v[3];
    // Half the pick window's size at the hit. The field is in degrees, so pi / 360 gives half the
    // angle in radians: depth 10 and 0.5 degrees give about 0.044.
    const double halfWindow = ortho ? view.clipLeft : depth * std::tan(view.FViewField * M_PI / 360);
    const double slab = 4 * halfWindow + 1e-9 * std::fabs(depth);
    if (std::isfinite(depth) && slab > 0 && (ortho || depth > 0)) {
      // The near plane of a perspective view must stay in front of the eye, so it comes no closer
      // than half the depth.
      view.clipNear = ortho ? depth - slab : std::max(depth - slab, depth / 2);
      view.clipFar = depth + slab;
      view.InitScene();
      // Distances are now measured from the first hit instead of the eye, so the face closest to
      // that hit wins, and only records of the same object count when there is one.
      TFeedbackWalk face = walkFrom(P);
      face.OnlyObject = result;
      const int again = render();
      if (again > 0) face.Run(buffer.data(), again);
      // If the second pass finds no polygon, the normal of the first one stands.
      if (face.Polygon.size() >= 3) N = PolygonNormal(view, face.Polygon.data(), int(face.Polygon.size()));
    }
  }

  // Done before the change to body axes below, so that the point is converted for the object
  // actually returned.
  if (FCompDragMode && walk.DragResult) {
    result = walk.DragResult;
    P = walk.DragPoint;
  }
  if (auto* body = dynamic_cast<model::TBody*>(result)) {
    // Into the body's own axes: for an unrotated body at (5, 0, 0) the point (7, 0, 0) becomes (2,
    // 0, 0). The normal is a direction, so it is turned but not shifted.
    P = body->Orientation.mul_v(P - body->Position, true);
    if (NeedNormal) N = body->Orientation.mul_v(N, true);
  }
  // Replaces only the object; P and N stay those of the hit found above.
  if (NearAllClass && walk.LineObject) result = walk.LineObject;
  return result;
}

}  // namespace zq::views
