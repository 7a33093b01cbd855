/*
 * Turns the input records of profiled elements, links, plates and ASC meshes into numbers and
 * outlines that can be drawn. Record texts are evaluated through Value with the identifiers of the
 * element's owner, while a parametric axis compiles its texts in the shared global parser.
 * GetAxisData answers for the axis types, and the end frame is built from three calls of it:
 * point, tangent and normal. Links and plates become a closed plane outline swept along a straight
 * axis; for a plate, RefreshPlateValues must fill the values before GeneratePlateProfile draws
 * from them.
 */
#include "graphics/PrimitiveRecords.h"

#include <cmath>

#include "curves/CurveKinds.h"
#include "expr/Parser.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

constexpr double Pi = 3.141592653589793;

model::TZQCustomObject* OwnerOf(const TGraphicElement* aGE) { return aGE ? aGE->ElOwner() : nullptr; }

double Value(const TGraphicElement* aGE, const std::string& Text) {
  model::TZQCustomObject* owner = OwnerOf(aGE);
  return model::GetExpressionValue(owner ? owner->IdentifierList.get() : nullptr, Text);
}

void SetColumn(TMatrix3& M, int Column, const TVector3& v) {
  for (int i = 1; i <= 3; ++i) M[i][Column] = v[i];
}

// The three axis expressions of a parametric axis compiled in "p" with the
// owner's identifiers and model variables; the shared parser is cleared
// when the evaluation leaves.
class TParametricAxis {
 public:
  TParametricAxis(const IprfRec& Rec, const TGraphicElement* aGE) {
    if (!expr::GlobalParser) expr::CreateGlobalParser();
    expr::GlobalParser->Clear();
    if (model::TZQCustomObject* owner = OwnerOf(aGE)) {
      if (owner->IdentifierList)
        expr::GlobalParser->OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
      expr::GlobalParser->OnGetVariableReference = owner->VariableReferenceHandler();
    }
    // The parser gets the address of fP, not its value: At writes a new parameter there and
    // evaluates the same compiled formulas again. The object must therefore stay in place while
    // they are in use.
    expr::GlobalParser->AddVariable("p", &fP);
    for (const std::string& text : Rec.ParamAxis) {
      try {
        fList.AddFormula(text);
      } catch (const Exception&) {
        // an axis expression that does not compile gives 0
      }
    }
  }
  // Without this the shared parser would be left with the address of fP after the object is gone.
  ~TParametricAxis() { expr::GlobalParser->Clear(); }
  TVector3 At(double p) {
    fP = p;
    return TVector3(fList.GetEvaluate(0), fList.GetEvaluate(1), fList.GetEvaluate(2));
  }

 private:
  double fP = 0;
  expr::TEvaluatorList fList;
};

}  // namespace

// ---------------------------------------------------------------- mesh records

double GetTexCoordXByIndex(const DpolyRec& F, int aIndex) {
  switch (aIndex) {
    case 1: return F.TexCoordX1;
    case 2: return F.TexCoordX2;
    case 3: return F.TexCoordX3;
    case 4: return F.TexCoordX4;
    default: return 0;
  }
}

double GetTexCoordYByIndex(const DpolyRec& F, int aIndex) {
  switch (aIndex) {
    case 1: return F.TexCoordY1;
    case 2: return F.TexCoordY2;
    case 3: return F.TexCoordY3;
    case 4: return F.TexCoordY4;
    default: return 0;
  }
}

bool PointInFaceXY(double x, double y, const DsplRec& Mesh, int Face, double Scale) {
  return PointInFaceProjection(x, y, Mesh, Face, Scale);
}

// ---------------------------------------------------------------- axis of a profiled element

void GetAxisData(const IprfRec& Rec, int aDerivativeIndex, double S, double& x, double& y, double& z,
                 const TGraphicElement* aGE, int index, const TAxisCurves& Curves) {
  // y is set before any exit, x and z are not: a missing curve or a point index out of range also
  // returns with those two untouched, so a caller has to preset them.
  y = 0;
  if (aDerivativeIndex < 0 || aDerivativeIndex > 2) return;
  switch (Rec.AxisType) {
    case atLine:
      // The parameter runs from 0 to 2 pi as on the circle and is mapped to a line centred on the
      // origin: with AxisScaleX 10, S = 0 gives -5, S = pi gives 0 and S = 2 pi gives 5.
      x = aDerivativeIndex == 0 ? (S / Pi - 1) * Rec.AxisScaleX / 2 : aDerivativeIndex == 1 ? 1 : 0;
      z = 0;
      break;
    case atCircle:
      if (aDerivativeIndex == 0) {
        x = Rec.AxisScaleX * std::cos(S);
        z = Rec.AxisScaleY * std::sin(S);
      } else if (aDerivativeIndex == 1) {
        x = -std::sin(S);
        z = std::cos(S);
      } else {
        x = -std::cos(S);
        z = -std::sin(S);
      }
      break;
    case atUser:
      if (!Curves.AxisPlot) return;
      Curves.AxisPlot->Derivations(aDerivativeIndex, S, x, z);
      x *= Rec.AxisScaleX;
      z *= Rec.AxisScaleY;
      break;
    case atParametric: {
      TParametricAxis axis(Rec, aGE);
      TVector3 v;
      if (aDerivativeIndex == 0) {
        v = axis.At(S);
      } else {
        // The step grows with S, and the fixed 0.001 at S = 0 avoids a division by zero below. For
        // S = 2 the step is 0.002, so the axis is evaluated at 2.002 and 1.998. A negative S gives
        // a negative step, which cancels out in both quotients.
        const double h = S == 0 ? 0.001 : 0.001 * S;
        const TVector3 plus = axis.At(S + h), minus = axis.At(S - h);
        // Central differences: (plus - minus) / 2h for the first derivative, (plus - 2 * middle +
        // minus) / h^2 for the second. The axis scales are applied afterwards, to x and z but not
        // to y.
        v = aDerivativeIndex == 1 ? plus.sub(minus).mul_r(1 / (2 * h))
                                  : plus.sub(axis.At(S).mul_r(2)).add(minus).mul_r(1 / (h * h));
      }
      x = v[1] * Rec.AxisScaleX;
      y = v[2];
      z = v[3] * Rec.AxisScaleY;
      break;
    }
    case atCurve3D: {
      if (!Curves.Curve) return;
      TVector3 p, d1, d2;
      Curves.Curve(S, p, d1, d2);
      // Both derivatives are reduced to unit length, so they carry direction but no speed or
      // curvature; the point is passed on as it is.
      const TVector3 v = aDerivativeIndex == 0 ? p : (aDerivativeIndex == 1 ? d1 : d2).Normalized();
      x = v[1], y = v[2], z = v[3];
      break;
    }
    case at3DPoints: {
      const int n = int(Rec.Points.size());
      // Answered before the index is checked, because GetEndPositionOrientation asks for the
      // second derivative with index -1.
      if (aDerivativeIndex == 2) {
        x = 0, y = 1, z = 0;
        break;
      }
      if (index < 0 || index >= n) return;
      TVector3 v = Rec.Points[size_t(index)];
      if (aDerivativeIndex == 1) {
        if (n < 2) return;
        // The tangent points to the next point; the last point has none and takes the direction of
        // the segment that ends in it.
        v = index + 1 < n ? Rec.Points[size_t(index + 1)].sub(Rec.Points[size_t(index)])
                          : Rec.Points[size_t(index)].sub(Rec.Points[size_t(index - 1)]);
        v.Normalize();
        // Dropping z shortens the unit vector, hence the second normalization: the segment (3, 0,
        // 4) gives (0.6, 0, 0.8) and then (1, 0, 0).
        if (Rec.IgnoreVz) {
          v[3] = 0;
          v.Normalize();
        }
      }
      x = v[1], y = v[2], z = v[3];
      break;
    }
  }
}

double GetAxisMinParam(const IprfRec& Rec, const TAxisCurves&) {
  return Rec.AxisType == atParametric || Rec.AxisType == at3DPoints ? Rec.ParAxisPmin : 0;
}

double GetAxisMaxParam(const IprfRec& Rec, const TAxisCurves& Curves) {
  switch (Rec.AxisType) {
    case atLine:
    case atCircle: return 2 * Pi;
    case atUser: return Curves.AxisPlot ? Curves.AxisPlot->GetParamLength() : 0;
    case atParametric:
    case at3DPoints: return Rec.ParAxisPmax;
    case atCurve3D: return Curves.Curve ? Curves.CurveLength : 0;
  }
  return 0;
}

void GetEndPositionOrientation(const IprfRec& Rec, double S, TVector3& aPosition, TMatrix3& aOrientation,
                               const TGraphicElement* aGE, const TAxisCurves& Curves) {
  double x = 0, y = 0, z = 0;
  // Point index 0 is passed for position and tangent, so an at3DPoints axis yields its first point
  // and first segment whatever S is.
  GetAxisData(Rec, 0, S, x, y, z, aGE, 0, Curves);
  aPosition = TVector3(x, y, z);
  // Cleared before each query, since GetAxisData may return without writing x and z and would
  // otherwise leave the previous result in them.
  x = y = z = 0;
  GetAxisData(Rec, 1, S, x, y, z, aGE, 0, Curves);
  const TVector3 t = TVector3(x, y, z).Normalized();
  x = y = z = 0;
  GetAxisData(Rec, 2, S, x, y, z, aGE, -1, Curves);
  TVector3 n(x, y, z);
  // A straight axis has second derivative 0 and ends up here: with t = (1, 0, 0) and n = (0, 1,
  // 0), b is (0, 0, 1) and the frame is the identity.
  if (n.abs() < 0.01)
    n = TVector3(0, 1, 0);
  else
    n = n.extract(t).Normalized();
  const TVector3 b = t.x(n);
  SetColumn(aOrientation, 1, t);
  SetColumn(aOrientation, 2, n);
  SetColumn(aOrientation, 3, b);
}

// ---------------------------------------------------------------- links and plates

namespace {

// A profiled record as links and plates are drawn: a user profile swept
// along a straight axis as long as the width, with lids.
std::unique_ptr<TGeneratedProfile> ProfileRecord(double Width) {
  auto p = std::make_unique<TGeneratedProfile>();
  p->Rec.ProfileType = ptUser2D;
  p->Rec.AxisType = atLine;
  p->Rec.ProfileScaleX = p->Rec.ProfileScaleY = 1;
  // As the length of an atLine axis, the width is laid out from -Width / 2 to Width / 2, so the
  // outline's plane lies in the middle of the body.
  p->Rec.AxisScaleX = Width;
  p->Rec.AxisScaleY = 1;
  p->Rec.ProfileDiscret = 40;
  p->Rec.AxisDiscret = 2;
  p->Rec.Lids = true;
  p->Plot = std::make_unique<curves::TCustomContinuum>();
  return p;
}

// A closed plot through the nodes; the segments ending at the listed nodes
// (counted from 0) are circular arcs, the others straight.
void FillPlot(curves::TCustomContinuum& Plot, const std::vector<std::pair<double, double>>& Nodes,
              const std::vector<int>& Arcs) {
  for (const auto& [x, y] : Nodes) Plot.Add(new curves::TLine(x, y));
  for (int k : Arcs) Plot.GetItem(k)->ChangeType(curves::TCircle::StaticClass());
  Plot.SetClosed(true);
}

}  // namespace

TVector3 LinkPoint(const ILinkRec& Rec, const TGraphicElement* aGE, int aPointIndex) {
  // Points holds six texts, x, y, z of the first end and then of the second; an index other than 2
  // reads the first end.
  const size_t base = aPointIndex == 2 ? 3 : 0;
  return TVector3(Value(aGE, Rec.Points[base]), Value(aGE, Rec.Points[base + 1]), Value(aGE, Rec.Points[base + 2]));
}

TVector3 LinkDirection(const ILinkRec& Rec, const TGraphicElement* aGE) {
  return LinkPoint(Rec, aGE, 2).sub(LinkPoint(Rec, aGE, 1));
}

TMatrix3 LinkA01Matrix(const ILinkRec& Rec, const TGraphicElement* aGE) {
  const TVector3 d = LinkDirection(Rec, aGE).Normalized();
  TVector3 e = TVector3(1, 0, 0).x(d);
  // The length of x^ x d is the sine of the angle between the link and the x axis, so a link
  // within about 6 degrees of that axis takes y^ as its reference instead.
  if (e.abs() < 0.1) e = d.x(TVector3(0, 1, 0));
  e.Normalize();
  TMatrix3 A;
  // Since (d x e) x d = e, the columns form a right-handed frame. A link along y gives the
  // identity.
  SetColumn(A, 1, d.x(e));
  SetColumn(A, 2, d);
  SetColumn(A, 3, e);
  if (Rec.LocationPlane == 3) {
    // A right angle about the second axis (sequence 1-2-3 with 0, pi/2, 0).
    TMatrix3 R(1.0);
    numerics::ElementaryRotation(R, 2, Pi / 2);
    // Multiplied on the right, the turn is about the link's own second axis: column 2 stays d, and
    // the other two change places up to sign.
    A = A.mul(R);
  }
  return A;
}

std::unique_ptr<TGeneratedProfile> GenerateLinkProfile(double L, double W, double R) {
  auto p = ProfileRecord(W);
  // The first end lies at the origin and the second at (L, 0). The far end is rounded by two arcs
  // meeting at (L + R, 0), the near end by one arc from (0, R) back to the start. For L = 2 and R
  // = 0.5 the tip is (2.5, 0).
  FillPlot(*p->Plot, {{0, -R}, {L, -R}, {L + R, 0}, {L, R}, {0, R}, {0, -R}}, {2, 3, 5});
  return p;
}

std::unique_ptr<TGeneratedProfile> GenerateLinkProfile(const ILinkRec& Rec, const TGraphicElement* aGE) {
  return GenerateLinkProfile(LinkDirection(Rec, aGE).abs(), Value(aGE, Rec.GeWidth), Value(aGE, Rec.Radius));
}

void RefreshPlateValues(const IPlateRec& Rec, const TGraphicElement* aGE, TPlateValues& V) {
  for (size_t k = 0; k < 3; ++k)
    V.NumPoints[k] =
        TVector3(Value(aGE, Rec.Points[3 * k]), Value(aGE, Rec.Points[3 * k + 1]), Value(aGE, Rec.Points[3 * k + 2]));
  V.NumRadius = Value(aGE, Rec.Radius);
  V.NumWidth = Value(aGE, Rec.GeWidth);
  V.Num_dR1 = V.NumPoints[1].sub(V.NumPoints[0]);
  const TVector3 dR2 = V.NumPoints[2].sub(V.NumPoints[0]);
  V.Num_dR3 = dR2.sub(V.Num_dR1);
  const TVector3 normal = V.Num_dR1.x(dR2);
  const double l1 = V.Num_dR1.abs(), l2 = dR2.abs(), l3 = V.Num_dR3.abs();
  // The comparison is negated so that NaN values leave here too. Points, radius, width, Num_dR1
  // and Num_dR3 are already new at this point. l3 needs no test: if corners 2 and 3 coincided, the
  // normal would be 0.
  if (!(l1 > 1e-10 && l2 > 1e-10 && normal.abs() > 1e-12)) return;
  // Alpha is the angle at corner 1 and Beta the one at corner 2; the clamp keeps a cosine that
  // rounding pushed past 1 from giving NaN. Corners (0, 0, 0), (4, 0, 0), (0, 3, 0) give Alpha =
  // pi / 2 and Beta = acos(16 / 20), about 0.6435.
  V.Alpha = std::acos(std::clamp(V.Num_dR1.mul(dR2) / (l1 * l2), -1.0, 1.0));
  V.Beta = std::acos(std::clamp(-V.Num_dR1.mul(V.Num_dR3) / (l1 * l3), -1.0, 1.0));
  const TVector3 n = normal.Normalized(), e1 = V.Num_dR1.Normalized();
  SetColumn(V.A01, 1, n);
  SetColumn(V.A01, 2, e1);
  SetColumn(V.A01, 3, n.x(e1));
  // Unlike Num_dR1 and Num_dR3, this side is kept in the plate frame: component 1 along the normal
  // is 0 up to rounding, and 2 and 3 are the plane coordinates of corner 3. The corners above give
  // (0, 0, 3).
  V.Num_dR2 = V.A01.T_mul(dR2);
}

std::unique_ptr<TGeneratedProfile> GeneratePlateProfile(const TPlateValues& V) {
  const double R = V.NumRadius, L1 = V.Num_dR1.abs(), y2 = V.Num_dR2[2], z2 = V.Num_dR2[3];
  const double a = V.Alpha, b = V.Beta;
  // h and g place the middle nodes of the arcs at corners 2 and 3, halfway between the outward
  // normals of the two sides meeting there.
  const double h = Pi / 2 - b / 2, g = (a - b + Pi) / 2;
  auto p = ProfileRecord(V.NumWidth);
  // The outline runs outside the triangle at distance R: (sin b, cos b) is the outward normal of
  // side 2-3 and (-sin a, cos a) that of side 1-3. Corners 2 and 3 take two arcs each, corner 1
  // the single arc that ends at node 8. With the corners above and R = 1, nodes 3 and 4 are (4.6,
  // 0.8) and (0.6, 3.8).
  FillPlot(*p->Plot,
           {{0, -R},
            {L1, -R},
            {L1 + R * std::sin(h), -R * std::cos(h)},
            {L1 + R * std::sin(b), R * std::cos(b)},
            {y2 + R * std::sin(b), z2 + R * std::cos(b)},
            {y2 + R * std::cos(g), z2 + R * std::sin(g)},
            {y2 - R * std::sin(a), z2 + R * std::cos(a)},
            {-R * std::sin(a), R * std::cos(a)},
            {0, -R}},
           {2, 3, 5, 6, 8});
  return p;
}

// ---------------------------------------------------------------- ASC meshes

TVector3 GetASCMeshExtent(const IASCRec& Rec, double& Radius) {
  Radius = 0;
  if (Rec.VertexArray.empty()) return TVector3(0.0);
  TVector3 lo = Rec.VertexArray[0], hi = lo;
  for (const TVector3& v : Rec.VertexArray) {
    for (int k = 1; k <= 3; ++k) {
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
    Radius = std::max(Radius, std::sqrt(v[1] * v[1] + v[2] * v[2]));
  }
  return hi.sub(lo);
}

void SetASCMeshExtent(IASCRec& Rec, int Index, double Value) {
  double radius = 0;
  const TVector3 extent = GetASCMeshExtent(Rec, radius);
  if (Index >= 0 && Index <= 2) {
    if (extent[Index + 1] == 0) return;
    const double k = Value / extent[Index + 1];
    // Scaling is about the origin, not the middle of the mesh, so an off-centre mesh also moves: x
    // from 1 to 3 with Value 4 becomes 2 to 6.
    for (TVector3& v : Rec.VertexArray) v[Index + 1] *= k;
  } else if (Index == 3) {
    if (radius == 0) return;
    // One factor for x and y keeps the cross-section's shape, and z stays as it is.
    const double k = Value / radius;
    for (TVector3& v : Rec.VertexArray) {
      v[1] *= k;
      v[2] *= k;
    }
  }
}

}  // namespace zq::graphics
