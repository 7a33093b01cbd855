// The "with edge" and "with face" records that an imported mesh carries
// inside its graphic element record, and how the element takes them.

#include <cmath>
#include <string>
#include <vector>

#include "graphics/GraphicElement.h"
#include "graphics/RecordText.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {

using numerics::TVector3;

namespace {

// A word's position is its kind number, the same number TEdgeCurve::CurveType holds and the binary
// edge record stores. Reordering the words would change the meaning of stored records. A new word
// also needs the limit 7 raised in TypeName, TypeByName and TEdgeCurve::LoadFromBinaryFile.
const char* const kCurveWords[] = {"straight", "arc", "circle", "ellipse", "nurbs", "cspline", "pointset", "proespline"};
// Position is again the kind number. Kinds 0 to 4 are described by one flat number list, while
// kind 5 is built from rows; TFace's tests for 0 to 4 depend on this order.
const char* const kSurfaceWords[] = {"plane", "sphere", "cone", "cylinder", "torus", "nurbssurface"};

// These must agree with the positions in kCurveWords.
constexpr int32_t kNurbs = 4, kCSpline = 5, kPointSet = 6, kProeSpline = 7;

// The numbers of a list value: an enclosing pair of braces, parentheses or
// brackets is dropped, tabs count as blanks, and an item that is no number
// is passed over.
std::vector<double> NumberList(std::string Text) {
  for (char& c : Text)
    if (c == '\t') c = ' ';
  Text = Trim(Text);
  // The size test also keeps front() and back() off an empty text. Only one outer pair goes, and
  // only when both ends match: "{1,2}" becomes "1,2".
  if (Text.size() >= 2) {
    const char a = Text.front(), b = Text.back();
    if ((a == '{' && b == '}') || (a == '(' && b == ')') || (a == '[' && b == ']')) Text = Text.substr(1, Text.size() - 2);
  }
  std::vector<double> out;
  size_t from = 0;
  for (;;) {
    // The text after the last comma is an item as well. ListText ends its lists with a comma, so
    // reading them back relies on the empty last item being refused as a number. Refused items
    // leave no gap: "1,x,3" gives the two values 1 and 3.
    const size_t c = Text.find(',', from);
    double v;
    if (TryTextToFloat(Trim(Text.substr(from, c == std::string::npos ? std::string::npos : c - from)), v))
      out.push_back(v);
    if (c == std::string::npos) break;
    from = c + 1;
  }
  return out;
}

// Only whole triples become points; one or two numbers left over are dropped, so 7 numbers give 2
// points.
std::vector<TVector3> PointList(const std::vector<double>& V) {
  std::vector<TVector3> p(V.size() / 3);
  for (size_t i = 0; i < p.size(); ++i) p[i] = TVector3(V[3 * i], V[3 * i + 1], V[3 * i + 2]);
  return p;
}

std::string G15(double v) { return GeneralText(v, 15, 0); }
std::string G12(double v) { return GeneralText(v, 12, 0); }

// Each value followed by ",".
std::string ListText(const std::vector<double>& V, std::string (*Format)(double)) {
  std::string s;
  for (double v : V) s += Format(v) + ",";
  return s;
}

// Writes the points as one flat list, which NumberList and PointList turn back into triples:
// (1,2,3) and (4,5,6) become "1,2,3,4,5,6,".
std::string PointsText(const std::vector<TVector3>& P) {
  std::string s;
  for (const TVector3& p : P) s += G15(p[1]) + "," + G15(p[2]) + "," + G15(p[3]) + ",";
  return s;
}

// Err is set on failure but not cleared on success, so an error from an earlier statement is not
// wiped out by a good value after it.
bool IntValue(const std::string& Value, int32_t& Out, int32_t& Err) {
  if (TryStrToInt(Trim(Value), Out)) return true;
  Err = 1;
  return false;
}

bool RealValue(const std::string& Value, double& Out, int32_t& Err) {
  if (TryTextToFloat(Trim(Value), Out)) return true;
  Err = 1;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- edges

T3DCurve::T3DCurve(TObject* Owner) : base::TReadWriteElement(Owner) { Curve.CurveType = 0; }

std::string T3DCurve::TypeName(int32_t Kind) { return Kind >= 0 && Kind <= 7 ? kCurveWords[Kind] : "unknown"; }

// The match is exact, including case. The -1 for an unknown word is stored as the kind by
// SetCurveType.
int32_t T3DCurve::TypeByName(const std::string& Word) {
  for (int32_t k = 0; k <= 7; ++k)
    if (Word == kCurveWords[k]) return k;
  return -1;
}

void T3DCurve::SetCurveType(int32_t Kind) {
  // A new kind starts with new, empty parameters.
  TEdgeCurve fresh;
  fresh.CurveType = Kind;
  fresh.VerticesOnly = Kind == kPointSet;
  // Range and visibility are carried over, so they may be read before the type. Everything else,
  // such as points, knots and mirror, is dropped, so those statements have to follow the type.
  fresh.TMin = Curve.TMin;
  fresh.TMax = Curve.TMax;
  fresh.Visible = Curve.Visible;
  Curve = std::move(fresh);
}

bool T3DCurve::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  TEdgeCurve& c = Curve;
  // An edge of no known kind has no parameters and takes nothing.
  if (!c.HasParameters()) return false;
  if (Key == "type") {
    // An unknown word leaves the edge with kind -1, and the test at the top then refuses its later
    // keys. SetCurveType assigns into Curve in place, so the reference c stays valid.
    SetCurveType(TypeByName(Value));
    return true;
  }
  if (Key == "tmin" || Key == "tmax") {
    // The key counts as taken even when its value is no number; the failure is reported through
    // Err alone.
    RealValue(Value, Key == "tmin" ? c.TMin : c.TMax, Err);
    return true;
  }
  if (Key == "visible") {
    c.Visible = Value == "true";
    return true;
  }
  if (Key == "mirror") {
    IntValue(Value, c.Mirror, Err);
    return true;
  }
  if (Key == "param") {
    // The kind known at this moment decides whether the numbers become points or plain data, which
    // is why the type must be read first.
    const std::vector<double> v = NumberList(Value);
    if (c.CurveType == kCSpline || c.CurveType == kPointSet)
      c.Points = PointList(v);
    else
      c.Data = v;
    return true;
  }
  if (c.CurveType == kNurbs) {
    if (Key == "closed" || Key == "periodic" || Key == "sldworkstype") {
      (Key == "closed" ? c.Closed : Key == "periodic" ? c.Periodic : c.SldWorksType) = Value == "true";
      return true;
    }
    if (Key == "degree") {
      int32_t order = 0;
      // Capped at 6, as in the binary loader: "degree=9" is stored as 6. A value that is no
      // integer leaves the order as it was.
      if (IntValue(Value, order, Err)) c.Order = std::min(order, int32_t(6));
      return true;
    }
    if (Key == "knots") {
      c.Knots = NumberList(Value);
      return true;
    }
  }
  if (c.CurveType == kProeSpline) {
    if (Key == "knots") {
      // For this kind "knots" means the points the spline passes, not a knot vector. They are kept
      // apart from the "param" numbers in Data, and TEdgeCurve::Parameters brings the two
      // together.
      c.Points = PointList(NumberList(Value));
      return true;
    }
    if (Key == "tangs") {
      c.Tangents = PointList(NumberList(Value));
      return true;
    }
  }
  // Keys that an edge of a known kind does not know are passed over.
  return true;
}

void T3DCurve::Save(TStringList& Lines) {
  const TEdgeCurve& c = Curve;
  if (!c.HasParameters()) return;
  // The type goes out first because reading it resets the parameters that the following lines fill
  // in.
  Lines.Add("  with edge; type=" + TypeName(c.CurveType) + ";" + " tmin=" + G15(c.TMin) + ";" + " tmax=" +
            G15(c.TMax) + ";");
  if (!c.Visible) Lines.Add("    visible=false;");
  if (c.CurveType == kCSpline || c.CurveType == kPointSet) {
    std::vector<double> v;
    for (const TVector3& p : c.Points) v.insert(v.end(), {p[1], p[2], p[3]});
    Lines.Add("  param=" + ListText(v, G12) + ";");
  } else {
    Lines.Add("  param=" + ListText(c.Data, G12) + ";");
  }
  if (c.Mirror != -1) Lines.Add("  mirror=" + IntToStr(c.Mirror) + ";");
  if (c.CurveType == kNurbs) {
    std::string s = "  ";
    if (c.Closed) s += "closed=true;";
    if (c.Periodic) s += " periodic=true;";
    if (c.SldWorksType) s += " sldworkstype=true;";
    if (c.Order > 0) s += "degree=" + IntToStr(c.Order) + "; ";
    Lines.Add(s);
    if (!c.Knots.empty()) Lines.Add("  knots=" + ListText(c.Knots, G15) + ";");
  }
  if (c.CurveType == kProeSpline) {
    if (!c.Points.empty()) Lines.Add("  knots=" + PointsText(c.Points) + ";");
    if (!c.Tangents.empty()) Lines.Add("  tangs=" + PointsText(c.Tangents) + ";");
  }
}

// ---------------------------------------------------------------- faces

TFace::TFace(TObject* Owner) : base::TReadWriteElement(Owner) {}

// Replaces only the kind and the surface object. SurfaceParams still holds the old list, so a
// caller changing the type has to clear it. Surface may be null, hence the tests before its use.
void TFace::SetSurfaceType(int32_t Kind) {
  fSurfaceType = Kind;
  Surface = curves::NewSurface(Kind, this);
}

int TFace::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  const int cmd = base::TReadWriteElement::ReadClassParameters(Reader, S);
  // Init waits until the base class has finished reading, because the surface's values arrive
  // spread over several statements.
  if (Surface) Surface->Init();
  return cmd;
}

namespace {

// The keys of a NURBS surface: a row curve per "param", the flags, orders,
// knots and ranges. False for any other key.
bool ReadNurbsSurfaceKey(curves::TNurbsSurface& N, const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "param") {
    // Each "param" statement adds a row instead of replacing the previous one, so the order of the
    // statements matters.
    N.AddRow(NumberList(Value));
  } else if (Key == "closedu" || Key == "closedv" || Key == "periodicu" || Key == "periodicv") {
    (Key == "closedu" ? N.ClosedU : Key == "closedv" ? N.ClosedV : Key == "periodicu" ? N.PeriodicU : N.PeriodicV) =
        Value == "true";
  } else if (Key == "knotsu" || Key == "knotsv") {
    (Key == "knotsu" ? N.KnotVectorU : N.KnotVectorV) = NumberList(Value);
  } else if (Key == "degreeu" || Key == "degreev") {
    int32_t order = 0;
    if (IntValue(Value, order, Err)) (Key == "degreeu" ? N.DegreeU : N.DegreeV) = order;
  } else if (Key == "umin" || Key == "umax" || Key == "vmin" || Key == "vmax") {
    RealValue(Value, Key == "umin" ? N.UMin : Key == "umax" ? N.UMax : Key == "vmin" ? N.VMin : N.VMax, Err);
  } else {
    // Hands the key back to TFace::ReadParameter, which tries the keys common to faces, such as
    // "type" and "material".
    return false;
  }
  return true;
}

std::string G6(double v) { return GeneralText(v, 6, 0); }
std::string G8(double v) { return GeneralText(v, 8, 0); }

void SaveNurbsSurface(const curves::TNurbsSurface& N, TStringList& Lines) {
  std::string s = "  ";
  if (N.ClosedU) s += "closedu=true;";
  if (N.ClosedV) s += " closedv=true;";
  if (N.PeriodicU) s += " periodicu=true;";
  if (N.PeriodicV) s += " periodicv=true;";
  Lines.Add(s + "degreeu=" + IntToStr(N.DegreeU) + "; " + "degreev=" + IntToStr(N.DegreeV) + ";");
  Lines.Add("  knotsu=" + ListText(N.KnotVectorU, G6) + ";");
  Lines.Add("  knotsv=" + ListText(N.KnotVectorV, G6) + ";");
  Lines.Add("  umin=" + G8(N.UMin) + ";");
  Lines.Add("  umax=" + G8(N.UMax) + ";");
  Lines.Add("  vmin=" + G8(N.VMin) + ";");
  Lines.Add("  vmax=" + G8(N.VMax) + ";");
  // Each row as a NURBS curve writes its parameters.
  for (const auto& row : N.Curves) {
    Lines.Add("  param=" + ListText(row->DataList(), G12) + ";");
    if (row->Mirror != -1) Lines.Add("  mirror=" + IntToStr(row->Mirror) + ";");
    std::string r = "  ";
    if (row->Closed) r += "closed=true;";
    if (row->Periodic) r += " periodic=true;";
    if (row->SldWorksType) r += " sldworkstype=true;";
    if (row->fDegree > 0) r += "degree=" + IntToStr(row->fDegree) + "; ";
    Lines.Add(r);
    if (!row->KnotVector.empty()) Lines.Add("  knots=" + ListText(row->KnotVector, G15) + ";");
  }
}

}  // namespace

std::string TFace::TypeName(int32_t Kind) { return Kind >= 0 && Kind <= 5 ? kSurfaceWords[Kind] : ""; }

int32_t TFace::TypeByName(const std::string& Word) {
  for (int32_t k = 0; k <= 5; ++k)
    if (Word == kSurfaceWords[k]) return k;
  return -1;
}

bool TFace::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The surface takes its own keys first.
  if (auto* n = dynamic_cast<curves::TNurbsSurface*>(Surface.get()); n && ReadNurbsSurfaceKey(*n, Key, Value, Err))
    return true;
  if (Key == "type") {
    SetSurfaceType(TypeByName(Value));
    SurfaceParams.clear();
  } else if (Key == "startindex") {
    IntValue(Value, TriStartIndex, Err);
  } else if (Key == "endindex") {
    IntValue(Value, TriEndIndex, Err);
  } else if (Key == "material") {
    const std::vector<double> v = NumberList(Value);
    // A shorter list is ignored without an error. Shininess is stored as a fraction of 256: a
    // fifth value of 64 is kept as 0.25, and Save multiplies it back to 64.
    if (v.size() >= 5) {
      LocalColor = true;
      fDiffuse = std::round(v[0]);
      fSpecular = std::round(v[1]);
      fAmbient = std::round(v[2]);
      fEmissive = std::round(v[3]);
      fShininess = v[4] / 256;
      // A colour that the element shows anyway is no colour of its own.
      if (auto* e = dynamic_cast<TGraphicElement*>(OwnerPointer); e && double(e->GetDiffuseColor()) == fDiffuse)
        LocalColor = false;
    }
  } else if (Key == "param") {
    if (fSurfaceType >= 0 && fSurfaceType <= 4) {
      SurfaceParams = NumberList(Value);
      // A list of the wrong length is still kept in SurfaceParams but does not reach the surface.
      // Save repeats this count test to choose which of the two lists to write.
      if (Surface && int64_t(SurfaceParams.size()) == Surface->GetDataCount()) Surface->SetDataList(SurfaceParams);
    }
  } else if (Key == "edges") {
    // A new statement replaces the earlier list. The conversion cuts off fractions, so the bounds
    // lie one beyond the 32-bit limits: 2147483647.5 still fits as 2147483647.
    Edges.clear();
    // An index no 32-bit number can hold is passed over, as an item that
    // is no number is.
    for (double v : NumberList(Value))
      if (v > -2147483649.0 && v < 2147483648.0) Edges.push_back(int32_t(v));
  }
  // A face takes every statement.
  return true;
}

void TFace::Save(TStringList& Lines) {
  Lines.Add("with face; type=" + TypeName(fSurfaceType) + ";");
  if (fSurfaceType >= 0 && fSurfaceType <= 4 && !SurfaceParams.empty()) {
    // The surface's own list when the one read fitted it.
    const bool fitted = Surface && int64_t(SurfaceParams.size()) == Surface->GetDataCount();
    Lines.Add("  param=" + ListText(fitted ? Surface->DataList() : SurfaceParams, G12) + ";");
  }
  if (auto* n = dynamic_cast<const curves::TNurbsSurface*>(Surface.get())) SaveNurbsSurface(*n, Lines);
  // A negative start index means the face has no triangle range; its end index and material are
  // then left out too.
  if (TriStartIndex >= 0) {
    Lines.Add("  startindex=" + IntToStr(TriStartIndex) + ";");
    Lines.Add("  endindex=" + IntToStr(TriEndIndex) + ";");
    if (LocalColor) {
      auto i = [](double v) { return IntToStr(int64_t(std::llround(v))); };
      Lines.Add("  material=" + i(fDiffuse) + "," + i(fSpecular) + "," + i(fAmbient) + "," + i(fEmissive) + "," +
                i(fShininess * 256) + ";");
    }
  }
  if (!Edges.empty()) {
    std::string s = "  edges=";
    for (int32_t e : Edges) s += IntToStr(e) + ",";
    Lines.Add(s + ";");
  }
}

// ---------------------------------------------------------------- the element's side

void TGraphicElement::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* face = dynamic_cast<TFace*>(Element)) {
    // The list is made with the first face, so gFaces stays null for an element without any.
    if (!gFaces) gFaces = std::make_unique<numerics::TOOListOf<TFace>>();
    gFaces->Add(face);
    return;
  }
  if (auto* edge = dynamic_cast<T3DCurve*>(Element)) {
    // Edges read from text are collected here as T3DCurve objects, whereas the binary loader fills
    // gEdges directly.
    fReadEdges.Add(edge);
    // Edges that come with the mesh are not computed again unless asked.
    if (auto* a = std::get_if<IASCRec>(&inpelem)) a->CanComputeEdges = false;
    return;
  }
  model::TBasicElement::AddClassVariable(Element);
}

}  // namespace zq::graphics
