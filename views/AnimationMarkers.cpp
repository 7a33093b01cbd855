// The small drawing operations of the animation window: grid and axes,
// point markers and icons, lines, polygons and boxes, the mark under the
// mouse and the centre-beam test.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "views/AnimationWindow.h"
#include "views/ScopeExit.h"

#ifndef CALLBACK
#define CALLBACK
#endif

namespace zq::views {

namespace {

// Starts from the default material and replaces its diffuse and emission colours. The specular
// colour turns black but keeps its fourth component. A marker that must show its own colour
// whatever the light gets that colour as emission too; DrawPoint and DrawPoints pass black there.
TMaterial PlainMaterial(TColor Diffuse, TColor Emission) {
  TMaterial m;
  InitDefMaterial(m);
  ColorToGLColor(m.Diffuse, Diffuse);
  ColorToGLColor(m.Emission, Emission);
  SetGLColor(m.Specular, 0, 0, 0, m.Specular[3]);
  return m;
}

// TVector3 counts its components from 1, so p[0] must not be used here.
void Vertex(const TVector3& p) { glVertex3d(p[1], p[2], p[3]); }

// Switches the depth test off for the scope when asked, and on again at the
// end when it was switched off.
class TDepthOff {
 public:
  // The destructor turns the test on without asking what it was before, so the scope must be
  // entered with the test on. With Off false the object does nothing at either end.
  explicit TDepthOff(bool Off) : fOff(Off) {
    if (fOff) glDisable(GL_DEPTH_TEST);
  }
  ~TDepthOff() {
    if (fOff) glEnable(GL_DEPTH_TEST);
  }
  // A copy would turn the depth test on again when the first of the two ends, while the other
  // scope is still drawing.
  TDepthOff(const TDepthOff&) = delete;
  TDepthOff& operator=(const TDepthOff&) = delete;

 private:
  bool fOff;
};

// The tessellator of DrawNonConvexPoly calls these three for each primitive it produces. Data is
// the pointer given as the last argument of gluTessVertex, so it must still point at three
// doubles.
void CALLBACK PolyBegin(GLenum Mode) { glBegin(Mode); }
void CALLBACK PolyVertex(void* Data) { glVertex3dv(static_cast<const GLdouble*>(Data)); }
void CALLBACK PolyEnd() { glEnd(); }

// A point of the given size under a picture, in the default material made
// fully transparent, so that the picture has a primitive for picking.
void PickablePoint(const TVector3& p, float Size) {
  // The size is left set on return; each caller puts it back to 1 in its own scope exit.
  glPointSize(Size);
  TMaterial m;
  InitDefMaterial(m);
  m.Transparency = 0;
  ApplyMaterial(m);
  glBegin(GL_POINTS);
  Vertex(p);
  glEnd();
}

// A text drawn over the frame with its top left corner at (X, Y) (overlay
// pixels, y upwards): an 8-point bold text in Colour, its background left
// out.
void OverlayText(double X, double Y, const std::string& Text, TColor Colour) {
  QFont f("DejaVu Sans");
  f.setPointSize(8);
  f.setBold(true);
  // Without smoothing a text pixel is either fully there or not there, which lets the alpha test
  // below cut the background off cleanly.
  f.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics m(f);
  const QString text = QString::fromStdString(Text);
  // At least one pixel each way, so that an empty text still gives a valid image to paint on.
  const int w = std::max(1, m.horizontalAdvance(text)), h = std::max(1, m.height());
  QImage img(w, h, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setFont(f);
  // TColor holds red in its lowest byte: 0x0000FF is red and 0xFF0000 is blue.
  p.setPen(QColor(int(Colour & 0xFF), int((Colour >> 8) & 0xFF), int((Colour >> 16) & 0xFF)));
  p.drawText(0, m.ascent(), text);
  p.end();
  const QImage up = img.mirrored(false, true);  // rows from the bottom
  // The raster position at the origin, moved by a bitmap's advance: a
  // position outside the viewport would drop the whole text.
  glRasterPos2d(0, 0);
  // A bitmap of no size draws nothing and only moves the raster position. The picture grows
  // upwards from there, so the height is taken off: Y = 50 with h = 14 puts the bottom row at 36.
  glBitmap(0, 0, 0, 0, GLfloat(X), GLfloat(Y - h), nullptr);
  // Keeps pixels with alpha above one half and drops the rest. DrawOverlay has saved the enable
  // flags and the alpha function, and brings them back.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.constBits());
  glDisable(GL_ALPHA_TEST);
}

}  // namespace

// ---------------------------------------------------------------------------
// Grid and axes

void TAnimationWindow::DrawAxes() {
  // Grid and axes are given in scene units, in which a model length is divided by fCharactSize.
  // Without simple drawing or an OpenGL context nothing is done.
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  glPushMatrix();
  // Runs on each way out of the method, so the matrix stack stays balanced and the next lines
  // start with width 1.
  const TScopeExit pop([] {
    glPopMatrix();
    glLineWidth(1);
  });
  GLView->EmitPickName(nullptr);
  // From here the coordinates are those of the model axes. The point and line methods below
  // multiply each point by the base matrix themselves instead.
  GLView->Transform(GLBaseMatrix(), TVector3(0.0));
  glLineWidth(1);
  if (FGridType != 0) {
    // A matrix level of its own, because the turn of the grid plane must not reach the axes drawn
    // after it.
    glPushMatrix();
    const TScopeExit popGrid([] { glPopMatrix(); });
    // The step is a divisor below, so one of zero or less is replaced by half the characteristic
    // size.
    if (FGridStep <= 0) SetGridStep(fCharactSize / 2);
    double a[3];
    // Rounds each half extent to whole grid steps, so that a line runs through the origin. With
    // length 3.2, size 1 and step 0.5, 6.4 steps become 6 and the extent is 3.
    for (int k = 0; k < 3; ++k) a[k] = std::nearbyint(FAxeLength[size_t(k)] * fCharactSize / FGridStep) * FGridStep / fCharactSize;
    double t = a[0], o = a[1];
    // The lines are always made in the local XY plane, which is the grid for type 1. For type 2
    // the turn about Y lays local x along minus Z, giving the YZ plane; for type 3 the turn about
    // X lays local y along Z, giving XZ. The extents t and o are chosen to match.
    if (FGridType == 2) {
      glRotated(90, 0, 1, 0);
      t = a[2];
      o = a[1];
    } else if (FGridType == 3) {
      glRotated(90, 1, 0, 0);
      t = a[0];
      o = a[2];
    }
    const double s = FGridStep / fCharactSize;
    // Lines on both sides of the origin and one through it: an extent of 3 with a step of 0.5
    // gives 12 + 1 = 13. The next line keeps the number odd.
    int c1 = int(std::nearbyint(2 * t / s)) + 1;
    if (c1 % 2 == 0) ++c1;
    const int c2 = int(std::nearbyint(2 * o / s)) + 1;
    ApplyMaterial(GridMaterial);
    glBegin(GL_LINES);
    for (int i = 0; i < c1; ++i) {
      const double x = -t + i * s;
      glVertex3d(x, -o, 0);
      // With the axes shown, the line through the origin stops there, so that the grid does not
      // run over the positive half of the axis.
      glVertex3d(x, std::fabs(x) < 1e-7 && fAxesVisible ? 0 : o, 0);
    }
    for (int i = 0; i < c2; ++i) {
      const double y = -o + i * s;
      const bool cut = std::fabs(y) < s / 100 && fAxesVisible;
      // Type 2 runs from t towards -t because local x points along minus Z: cutting the line at 0
      // then frees the positive Z half, as the other branch frees positive X.
      if (FGridType == 2) {
        glVertex3d(t, y, 0);
        glVertex3d(cut ? 0 : -t, y, 0);
      } else {
        glVertex3d(-t, y, 0);
        glVertex3d(cut ? 0 : t, y, 0);
      }
    }
    glEnd();
  }
  if (fAxesVisible) {
    // Saturation is a percentage. At 100 the other two components are 0 and the axes are pure red,
    // green and blue; at 40 they are 0.6 and the axes turn pale.
    const float f = 1 - FAxeSaturation / 100;
    TMaterial m = AxeMaterial;
    m.Shininess = 0;
    glLineWidth(3);
    for (int k = 0; k < 3; ++k) {
      SetGLColor(m.Emission, k == 0 ? 1 : f, k == 1 ? 1 : f, k == 2 ? 1 : f, 1);
      ApplyMaterial(m);
      // Axes are numbered from 1. The name goes out before glBegin, since OpenGL accepts only a
      // few commands between glBegin and glEnd.
      GLView->EmitAxisPickName(k + 1);
      // A tenth longer than the set length, so that the axis sticks out of the grid.
      const double l = 1.1 * FAxeLength[size_t(k)];
      glBegin(GL_LINES);
      glVertex3d(0, 0, 0);
      glVertex3d(k == 0 ? l : 0, k == 1 ? l : 0, k == 2 ? l : 0);
      glEnd();
    }
  }
}

// ---------------------------------------------------------------------------
// Points

void TAnimationWindow::DrawSinglePoint(TVector3& r, TObject* Point, int ImageIndex, bool DepthTest, TColor Color) {
  // The point is handed back in scene units, and this happens before the checks, so the caller
  // gets the converted point even when nothing is drawn. It must not be converted again: with
  // fCharactSize = 2, a coordinate of 4 would become 2 and then 1.
  r = GLBaseMatrix().mul_v(r.mul_r(1 / fCharactSize));
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  const TDepthOff depth(!DepthTest);
  const TScopeExit sizeBack([] { glPointSize(1); });
  if (NeverShowIcons) return;
  // A TSinglePoint is picked together with its Index; another object goes out alone.
  if (auto* single = dynamic_cast<TSinglePoint*>(Point))
    GLView->EmitPickName(single, single->Index);
  else
    GLView->EmitPickName(Point);
  // An index outside the icon list means a round dot in place of a picture. The value -2 asks for
  // the tiny one, of size 1 with a rim of 3; the others get 5 and 7.
  if (ImageIndex < 0 || size_t(ImageIndex) >= IconsArray.size()) {
    ApplyMaterial(PlainMaterial(Color, Color));
    glEnable(GL_POINT_SMOOTH);
    const bool dot = ImageIndex == -2;
    auto point = [&](float Size) {
      glPointSize(Size);
      glBegin(GL_POINTS);
      Vertex(r);
      glEnd();
    };
    point(dot ? 1 : 5);
    // In feedback mode the single point above is enough for picking. On the screen a larger black
    // point follows and the coloured one is drawn again on it, which leaves a dark rim about one
    // pixel wide.
    if (!GLView->FeedBackMode) {
      ApplyMaterial(PlainMaterial(0, 0));
      point(dot ? 3 : 7);
      ApplyMaterial(PlainMaterial(Color, Color));
      point(dot ? 1 : 5);
    }
    glDisable(GL_POINT_SMOOTH);
    // Reads and so clears a pending OpenGL error, which a later check would otherwise meet.
    glGetError();
    return;
  }
  // An icon that belongs to an object is drawn over whatever is in front of it; one without an
  // object follows DepthTest.
  const bool front = Point != nullptr;
  if (front) glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // OpenGL drops the picture as a whole when this position is clipped away.
  glRasterPos3d(r[1], r[2], r[3]);
  const std::vector<uint8_t>& icon = IconsArray[size_t(ImageIndex)];
  // A shorter buffer would be read past its end. GL_BYTE is signed, so 127 is full intensity,
  // which is the range IconImageBytes writes.
  if (icon.size() >= 16 * 16 * 4) glDrawPixels(16, 16, GL_RGBA, GL_BYTE, icon.data());
  PickablePoint(r, 3);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  if (front) glEnable(GL_DEPTH_TEST);
}

// Draws the icon, if one is asked for, and then a rimmed dot of the given colours on the same
// place. Like DrawSinglePoint it hands r back in scene units.
void TAnimationWindow::DrawColorSinglePoint(TVector3& r, TObject* Point, int ImageIndex, bool DepthTest,
                                            TColor ColorIn, TColor ColorOut, int PointSize) {
  // DrawSinglePoint has already converted r when it was called, and this flag keeps the conversion
  // from being applied twice.
  bool converted = false;
  if (ImageIndex >= 0) {
    DrawSinglePoint(r, Point, ImageIndex, DepthTest, 0x00FFFF);
    converted = true;
  }
  if (!converted) r = GLBaseMatrix().mul_v(r.mul_r(1 / fCharactSize));
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext() || NeverShowIcons) return;
  const TDepthOff depth(!DepthTest);
  const TScopeExit sizeBack([] {
    glPointSize(1);
    glDisable(GL_POINT_SMOOTH);
  });
  if (auto* single = dynamic_cast<TSinglePoint*>(Point))
    GLView->EmitPickName(single, single->Index);
  else
    GLView->EmitPickName(Point);
  glEnable(GL_POINT_SMOOTH);
  auto point = [&](int Size, TColor C) {
    ApplyMaterial(PlainMaterial(C, C));
    glPointSize(GLfloat(std::max(Size, 1)));
    glBegin(GL_POINTS);
    Vertex(r);
    glEnd();
  };
  // Same order as in DrawSinglePoint: the dot, then a rim two pixels larger, then the dot again
  // over it. A PointSize of 5 gives a rim point of 7.
  point(PointSize, ColorIn);
  if (!GLView->FeedBackMode) {
    point(PointSize + 2, ColorOut);
    point(PointSize, ColorIn);
  }
  glGetError();
}

// Draws the point and then short axes turned by A at the same place. The caller's r stays as it
// was, because the conversion works on a copy.
void TAnimationWindow::DrawSingleOrientedPoint(const TVector3& r, const TMatrix3& A, TObject* Point, int ImageIndex,
                                               bool DepthTest) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  const TDepthOff depth(!DepthTest);
  TVector3 p = r;
  // Passing true keeps the guard inside the call idle, as the guard here already governs the depth
  // test. On return p is in scene units, as the axes need it.
  DrawSinglePoint(p, Point, ImageIndex, true, 0x00FFFF);
  DrawShortAxes(p, A, -1, false, 1);
}

// Shows one vector through the routine for short axes, as the only filled column of a zero matrix.
// AxIndex chooses that column and is checked to be 1 to 3 because it is used as an index.
void TAnimationWindow::DrawSingleVector(const TVector3& r, const TVector3& Vector, TObject* Point, bool DepthTest,
                                        bool ShowPoint, int AxIndex) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext() || AxIndex < 1 || AxIndex > 3) return;
  const TDepthOff depth(!DepthTest);
  TVector3 p = r;
  // Both branches must convert p: DrawSinglePoint does it as part of its drawing, the other branch
  // by hand.
  if (ShowPoint)
    DrawSinglePoint(p, Point, -1, true, 0x00FFFF);
  else
    p = GLBaseMatrix().mul_v(p.mul_r(1 / fCharactSize));
  TMatrix3 A(0.0);
  // With AxIndex = 2 and the vector (0, 0, 5), only A[3][2] becomes 5.
  for (int i = 1; i <= 3; ++i) A[i][AxIndex] = Vector[i];
  DrawShortAxes(p, A, AxIndex, false, 1);
}

// Converts r in place for the caller, before the checks, as DrawSinglePoint does.
void TAnimationWindow::DrawPoint(TVector3& r, int pSize, TColor Color) {
  r = GLBaseMatrix().mul_v(r.mul_r(1 / fCharactSize));
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  ApplyMaterial(PlainMaterial(Color, 0));
  // OpenGL refuses a point size of zero or less, so the smallest is 1.
  glPointSize(GLfloat(std::max(pSize, 1)));
  glBegin(GL_POINTS);
  Vertex(r);
  glEnd();
  glPointSize(1);
}

// Draws the whole list in one primitive with one material and one size. The points passed in stay
// in model units.
void TAnimationWindow::DrawPoints(const std::vector<TVector3>& Points, int pSize, TColor Color) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  ApplyMaterial(PlainMaterial(Color, 0));
  glPointSize(GLfloat(std::max(pSize, 1)));
  glBegin(GL_POINTS);
  for (const TVector3& p : Points) Vertex(GLBaseMatrix().mul_v(p.mul_r(1 / fCharactSize)));
  glEnd();
  glPointSize(1);
}

// An active element's point is two pixels larger, for instance 6 where 4 is given. The colour goes
// into the emission with black diffuse, and Position is the place drawn.
void TAnimationWindow::DrawElementPoint(const TVector3& /*Point*/, bool Active, TObject* Element, TColor Color,
                                        const TVector3& Position, int PtWidth) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  if (dynamic_cast<model::TBasicElement*>(Element)) GLView->EmitPickName(Element);
  ApplyMaterial(PlainMaterial(0, Color));
  glPointSize(GLfloat(std::max(Active ? PtWidth + 2 : PtWidth, 1)));
  glBegin(GL_POINTS);
  Vertex(GLBaseMatrix().mul_v(Position.mul_r(1 / fCharactSize)));
  glEnd();
  glLineWidth(1);
}

// Sets neither material nor size: the caller prepares both, which saves the changes when many
// points follow each other.
void TAnimationWindow::DrawElementPointSimple(const TVector3& /*Point*/, TObject* Element, const TVector3& Position) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  GLView->EmitPickName(dynamic_cast<model::TBasicElement*>(Element) ? Element : nullptr);
  glBegin(GL_POINTS);
  Vertex(GLBaseMatrix().mul_v(Position.mul_r(1 / fCharactSize)));
  glEnd();
}

// Draws an icon of any size, moved by (dx, dy) pixels from the projected point, with a pickable
// point beneath it. An index outside the list draws nothing.
void TAnimationWindow::DrawSensibleIcon(const TVector3& r, int IconIndex, int szx, int szy, int dx, int dy,
                                        bool PutToFront, TObject* Element) {
  if (NeverShowIcons || IconIndex < 0 || size_t(IconIndex) >= IconsArray.size()) return;
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  if (Element) GLView->EmitPickName(Element);
  const TVector3 p = GLBaseMatrix().mul_v(r.mul_r(1 / fCharactSize));
  // Taken before the test is changed below, so that the scope exit can bring back either state.
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  const TScopeExit back([depth] {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glPointSize(1);
    depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  });
  PutToFront ? glDisable(GL_DEPTH_TEST) : glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glRasterPos3d(p[1], p[2], p[3]);
  // Moves the picture on the screen without changing the depth. A raster position that was valid
  // stays valid after such a move, even outside the viewport.
  glBitmap(0, 0, 0, 0, GLfloat(dx), GLfloat(dy), nullptr);
  const std::vector<uint8_t>& icon = IconsArray[size_t(IconIndex)];
  // Four bytes a pixel: a 32 by 32 icon needs 4096 bytes, and with fewer the picture is skipped
  // while the pickable point is still drawn.
  if (szx > 0 && szy > 0 && icon.size() >= size_t(szx) * size_t(szy) * 4)
    glDrawPixels(szx, szy, GL_RGBA, GL_BYTE, icon.data());
  PickablePoint(p, GLfloat(std::max(szx, 1)));
}

// The picture lies over the scene, as the depth test is off while it is drawn. The scope exit
// turns the test on whatever it was before.
void TAnimationWindow::DrawBitMap(const TVector3& r, const ui::TBitmap& BitMap) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  GLView->EmitPickName(nullptr);
  // Must live until glDrawPixels has read it.
  const std::vector<uint8_t> bytes = IconImageBytes(BitMap);
  const TScopeExit back([] {
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glPointSize(1);
    glEnable(GL_DEPTH_TEST);
  });
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // The picture at the position it is given.
  const TVector3 p = GLBaseMatrix().mul_v(r.mul_r(1 / fCharactSize));
  glRasterPos3d(p[1], p[2], p[3]);
  if (BitMap.Width() > 0 && BitMap.Height() > 0)
    glDrawPixels(BitMap.Width(), BitMap.Height(), GL_RGBA, GL_BYTE, bytes.data());
  PickablePoint(p, 25);
}

// ---------------------------------------------------------------------------
// Lines and polygons

void TAnimationWindow::DrawLine(const TVector3& r1, const TVector3& r2, TColor Color, int lWidth) {
  // Model units become scene units here; DrawSingleLine expects points that are already converted.
  const double s = 1 / fCharactSize;
  DrawSingleLine(GLBaseMatrix().mul_v(r1.mul_r(s)), GLBaseMatrix().mul_v(r2.mul_r(s)), Color, lWidth);
}

// Takes both ends in scene units and applies no base matrix, which lets DrawLine and
// DrawElementLine share it.
void TAnimationWindow::DrawSingleLine(const TVector3& r1, const TVector3& r2, TColor Color, int lWidth) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  glLineWidth(GLfloat(std::max(lWidth, 1)));
  ApplyMaterial(ColouredMaterial(Color));
  glBegin(GL_LINES);
  Vertex(r1);
  Vertex(r2);
  glEnd();
  glLineWidth(1);
}

// The check is repeated here although DrawSingleLine has its own, because the pick name goes out
// first. An active line is two pixels wider.
void TAnimationWindow::DrawElementLine(const TVector3& r1, const TVector3& r2, TColor Color, int Width, bool Active,
                                       TObject* Element) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  if (dynamic_cast<model::TBasicElement*>(Element)) GLView->EmitPickName(Element);
  const double s = 1 / fCharactSize;
  DrawSingleLine(GLBaseMatrix().mul_v(r1.mul_r(s)), GLBaseMatrix().mul_v(r2.mul_r(s)), Color,
                 Active ? Width + 2 : Width);
}

// LineType is the mode handed to glBegin. Wired chooses between outlines and filled faces for the
// modes that make faces.
void TAnimationWindow::DrawPoly(unsigned LineType, const std::vector<TVector3>& Points, TColor Color, int lWidth,
                                bool Wired) {
  if (Points.size() < 2 || fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  const TPolygonModeKeeper keep;
  glLineWidth(GLfloat(std::max(lWidth, 1)));
  ApplyMaterial(ColouredMaterial(Color));
  glPolygonMode(GL_FRONT_AND_BACK, Wired ? GL_LINE : GL_FILL);
  const double s = 1 / fCharactSize;
  glBegin(GLenum(LineType));
  for (const TVector3& p : Points) Vertex(GLBaseMatrix().mul_v(p.mul_r(s)));
  // The last point goes out twice. In a line strip this adds a piece of no length and does not
  // lead back to the first point, so a closed outline needs its first point repeated at the end of
  // Points.
  Vertex(GLBaseMatrix().mul_v(Points.back().mul_r(s)));
  glEnd();
}

// Each inner list is a strip of its own, with no line between lists. A list of fewer than two
// points is passed over by DrawPoly.
void TAnimationWindow::DrawArrayOfPoints(const std::vector<std::vector<TVector3>>& Arrays, TColor Color) {
  for (const auto& points : Arrays) DrawPoly(GL_LINE_STRIP, points, Color, 1, true);
}

// OpenGL fills only convex polygons correctly, so the outline is cut into primitives by the GLU
// tessellator. It takes at least three points.
void TAnimationWindow::DrawNonConvexPoly(const std::vector<TVector3>& Points, TColor Color) {
  if (Points.size() < 3 || fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  const TPolygonModeKeeper keep;
  const TScopeExit clearError([] { glGetError(); });
  ApplyMaterial(ColouredMaterial(Color));
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The points in scene units, alive until the tessellation ends; the plane
  // normal by Newell's method.
  std::vector<std::array<GLdouble, 3>> scene;
  TVector3 n(0.0);
  for (size_t i = 0; i < Points.size(); ++i) {
    const TVector3 p = GLBaseMatrix().mul_v(Points[i].mul_r(1 / fCharactSize));
    scene.push_back({p[1], p[2], p[3]});
  }
  for (size_t i = 0; i < scene.size(); ++i) {
    const auto& a = scene[i];
    // The last point is paired with the first to close the outline. For the unit square (0,0),
    // (1,0), (1,1), (0,1) in the XY plane the sums give n = (0, 0, 2), twice the area, pointing to
    // the side from which the points run anticlockwise.
    const auto& b = scene[(i + 1) % scene.size()];
    n[1] += (a[1] - b[1]) * (a[2] + b[2]);
    n[2] += (a[2] - b[2]) * (a[0] + b[0]);
    n[3] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const double len = std::sqrt(n.mul(n));
  // Points on one line give a zero normal; the current normal is then kept instead of dividing by
  // zero.
  if (len > 0) glNormal3d(n[1] / len, n[2] / len, n[3] / len);
  GLUtesselator* tess = gluNewTess();
  if (!tess) return;
  const TScopeExit free([tess] { gluDeleteTess(tess); });
  // GLU takes callbacks of one general type, hence the casts; it still calls each with the
  // arguments its kind requires.
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(CALLBACK*)()>(&PolyBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(CALLBACK*)()>(&PolyVertex));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(CALLBACK*)()>(&PolyEnd));
  gluTessBeginPolygon(tess, nullptr);
  gluTessBeginContour(tess);
  // GLU keeps these pointers until the polygon ends, so scene must not grow or move from here on.
  for (auto& p : scene) gluTessVertex(tess, p.data(), p.data());
  gluTessEndContour(tess);
  // The tessellation is carried out in this call, which runs the three callbacks and so does the
  // drawing.
  gluTessEndPolygon(tess);
}

// Corners 0 to 3 go round one face and 4 to 7 round the opposite one in the same order, so that
// corner i is joined to i + 4.
void TAnimationWindow::DrawBox(const std::array<TVector3, 8>& Corners, TColor Color, int lWidth) {
  if (fDrawMode != dmSimpleDraw || !GLView || !GLView->HasContext()) return;
  std::array<TVector3, 8> c;
  for (size_t i = 0; i < 8; ++i) c[i] = GLBaseMatrix().mul_v(Corners[i].mul_r(1 / fCharactSize));
  glLineWidth(GLfloat(std::max(lWidth, 1)));
  ApplyMaterial(ColouredMaterial(Color));
  // Four edges of the first face, the four that join the faces, and four of the second.
  static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                   {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
  glBegin(GL_LINES);
  for (const auto& e : edges) {
    Vertex(c[size_t(e[0])]);
    Vertex(c[size_t(e[1])]);
  }
  glEnd();
  glLineWidth(1);
}

// ---------------------------------------------------------------------------
// The mark under the mouse and the centre beam

void TAnimationWindow::DrawSelection(int X, int Y, int SelectionImage) {
  // The mark is drawn over each frame from this state: a mark shown before
  // is simply replaced.
  Selection.X = X;
  Selection.Y = Y;
  Selection.Image = SelectionImage;
  // DrawOverlay reads this state at the next frame and knows only images 0 and 1; another value
  // shows no mark.
  Selection.Shown = true;
}

// Projects the corners to pixels measured from the viewport's centre and tests whether that centre
// lies inside the triangle. The view's current matrices are used, so they must belong to the
// picture in question.
bool TAnimationWindow::BeamInTriangle(const TVector3& a, const TVector3& b, const TVector3& c) const {
  if (!GLView || GLView->vpWidth <= 0 || GLView->vpHeight <= 0) return false;
  double mv[16], pr[16];
  GLView->ModelviewMatrix(mv);
  GLView->ProjectionMatrix(pr);
  auto project = [&](const TVector3& p, double& x, double& y) {
    const TVector3 q = GLBaseMatrix().mul_v(p.mul_r(1 / fCharactSize));
    double e[4], clip[4];
    // OpenGL stores matrices by columns: mv[4 + i] is row i of the second column.
    for (int i = 0; i < 4; ++i) e[i] = mv[i] * q[1] + mv[4 + i] * q[2] + mv[8 + i] * q[3] + mv[12 + i];
    for (int i = 0; i < 4; ++i) clip[i] = pr[i] * e[0] + pr[4 + i] * e[1] + pr[8 + i] * e[2] + pr[12 + i] * e[3];
    // Avoids a division by zero.
    const double w = clip[3] != 0 ? clip[3] : 1;
    // The quotient is -1 to 1 across the viewport: 0.5 in a width of 800 is 200 pixels right of
    // the centre.
    x = clip[0] / w * GLView->vpWidth / 2;
    y = clip[1] / w * GLView->vpHeight / 2;
  };
  double ax, ay, bx, by, cx, cy;
  project(a, ax, ay);
  project(b, bx, by);
  project(c, cx, cy);
  // Each value tells on which side of an edge the centre lies. For (-1,-1), (1,-1), (0,1) they are
  // 2, 1 and 1, so it is inside; the opposite order of corners gives three negatives. A centre
  // exactly on an edge gives a zero and counts as outside.
  const double s1 = ax * by - ay * bx, s2 = bx * cy - by * cx, s3 = cx * ay - cy * ax;
  return (s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0);
}

}  // namespace zq::views

namespace zq::views {

// Only stores the direction. DrawOverlay shows it with the axes triad, and a zero vector hides it.
void TAnimationWindow::DrawStdAxes(const TVector3& G) { StdAxesDirection = G; }

// The marks over the frame, in the viewport's pixels from its lower left
// corner: the axes triad and the mark under the mouse.
void TAnimationWindow::DrawOverlay() {
  // In feedback mode the marks stay out, so that they cannot be picked as part of the scene.
  if (!GLView || !GLView->HasContext() || GLView->FeedBackMode) return;
  const bool triad = DrawSmallAxes;
  const bool mark = Selection.Shown && (Selection.Image == 0 || Selection.Image == 1);
  const bool band = fRectDrawMode;
  if (!triad && !mark && !band) return;
  const int w = GLView->vpWidth, h = GLView->vpHeight;
  if (w <= 0 || h <= 0) return;
  // The colour buffer group holds the alpha function and the logic operation, which the text and
  // the inverted marks change.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_POINT_BIT | GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel, counted from the lower left corner, and pixel centres lie at halves.
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The modelview matrix is chosen last, so that it is the current one again for the code that
  // follows.
  const TScopeExit back([] {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
  });
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glLineWidth(1);
  auto colour = [](TColor C) { glColor3ub(uint8_t(C & 0xFF), uint8_t((C >> 8) & 0xFF), uint8_t((C >> 16) & 0xFF)); };
  if (triad) {
    const TMatrix3& O = GLView->fOrientation;
    // The origin is the centre of pixel 25, so an axis of 25 pixels just fits between the corner
    // and the triad's centre.
    const double ox = 25.5, oy = 25.5, L = 25;
    // X, Y and Z take rows 3, 1 and 2 of the orientation. Only the first two components count, as
    // the third is the depth.
    const double dirs[3][2] = {{O[3][1], O[3][2]}, {O[1][1], O[1][2]}, {O[2][1], O[2][2]}};
    const TColor colours[3] = {0x0000FF, 0x00FE01, 0xFF0000};
    static const char* const labels[3] = {" X", " Y", " Z"};
    glLineWidth(GLfloat(std::max(AxisPen.Width, 1)));
    for (int k = 0; k < 3; ++k) {
      colour(colours[k]);
      glBegin(GL_LINES);
      glVertex2d(ox, oy);
      // Rounding the offset keeps the end on a pixel centre.
      glVertex2d(ox + std::nearbyint(L * dirs[k][0]), oy + std::nearbyint(L * dirs[k][1]));
      glEnd();
      // The label stands at 1.2 times the axis length, 30 pixels for an axis lying in the screen
      // plane.
      OverlayText(ox - 0.5 + std::nearbyint(1.2 * L * dirs[k][0]), oy - 0.5 + std::nearbyint(1.2 * L * dirs[k][1]),
                  labels[k], colours[k]);
    }
    const TVector3& G = StdAxesDirection;
    // A zero direction cannot be brought to unit length and draws nothing.
    if (G.mul(G) > 0) {
      // The line starts on the diagonal between the three axes, 25 pixels from the origin in
      // space, and goes on for as many pixels along the direction. A small grey point marks its
      // start and a larger yellow one its end.
      const TVector3 u = O.mul_v(TVector3(1, 1, 1).mul_r(1 / std::sqrt(3.0)), true);
      TVector3 g = O.mul_v(GLBaseMatrix().mul_v(G), true);
      // Only the direction counts; the length of the stored vector has no effect.
      g = g.mul_r(1 / std::sqrt(g.mul(g)));
      const double px = ox + std::nearbyint(L * u[1]), py = oy + std::nearbyint(L * u[2]);
      const double qx = ox + std::nearbyint(L * (u[1] + g[1])), qy = oy + std::nearbyint(L * (u[2] + g[2]));
      glLineWidth(1);
      colour(0x808080);
      glBegin(GL_LINES);
      glVertex2d(px, py);
      glVertex2d(qx, qy);
      glEnd();
      glPointSize(4);
      glBegin(GL_POINTS);
      glVertex2d(px, py);
      glEnd();
      colour(0x00FFFF);
      glPointSize(8);
      glBegin(GL_POINTS);
      glVertex2d(qx, qy);
      glEnd();
    }
  }
  if (mark) {
    // The mark in the inverse of what lies under it.
    glEnable(GL_COLOR_LOGIC_OP);
    // White under XOR flips each colour bit, so the mark stands out from a light as well as a dark
    // background.
    glLogicOp(GL_XOR);
    glColor3ub(255, 255, 255);
    // Selection.Y counts from the top: with h = 600, row 0 lies at 599.5.
    const double x = Selection.X + 0.5, y = h - Selection.Y - 0.5;
    glBegin(GL_LINES);
    // The vertical stroke leaves out the crossing pixel, which the
    // horizontal one has inverted already.
    const double reach = Selection.Image == 0 ? 6 : 1e5;
    // OpenGL leaves out the last pixel of a line, hence the + 1. For X = 100 and a reach of 6 the
    // stroke covers pixels 94 to 106. The large reach is cut at the viewport's edges and gives a
    // full cross.
    glVertex2d(std::max(x - reach, 0.0), y);
    glVertex2d(std::min(x + reach + 1, double(w)), y);
    glVertex2d(x, std::max(y - reach, 0.0));
    glVertex2d(x, y - 0.5);
    glVertex2d(x, y + 1);
    glVertex2d(x, std::min(y + reach + 1, double(h)));
    glEnd();
    glDisable(GL_COLOR_LOGIC_OP);
  }
  if (band) {
    // The rubber band between the press and the pointer, in the inverse of
    // what lies under it.
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glColor3ub(255, 255, 255);
    // Four strips one pixel wide that meet without overlapping, so that no
    // pixel is inverted twice.
    const int xa = std::min(ActX, PrevX), xb = std::max(ActX, PrevX);
    const int ya = std::min(ActY, PrevY), yb = std::max(ActY, PrevY);
    // Turns rows counted from the top into OpenGL's: with h = 600, row 10 becomes the rectangle
    // from 589 to 590. An empty range draws nothing.
    auto strip = [h](int x1, int y1, int x2, int y2) {  // pixels x1..x2-1, rows y1..y2-1 from the top
      if (x2 > x1 && y2 > y1) glRecti(x1, h - y2, x2, h - y1);
    };
    strip(xa, ya, xb + 1, ya + 1);
    // A band one row high has the same top and bottom row, and a second inversion would wipe it
    // out.
    if (yb > ya) strip(xa, yb, xb + 1, yb + 1);
    // The sides leave out the corner rows. Between (10, 5) and (20, 9) they cover rows 6 to 8.
    strip(xa, ya + 1, xa + 1, yb);
    if (xb > xa) strip(xb, ya + 1, xb + 1, yb);
    glDisable(GL_COLOR_LOGIC_OP);
  }
}

}  // namespace zq::views
