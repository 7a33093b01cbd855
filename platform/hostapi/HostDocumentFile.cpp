/*
 * Reads the text form of a host document into a model of parts, features, bodies and mates, and
 * writes changed component file names back into that text. The text is cut into statements: a
 * "with" statement opens a record and "key=value" statements fill it. Nested components and
 * patterns lie on a stack of scopes, and a record is completed when the next one opens, as only
 * then its keys are all known. Names in mates and patterns are resolved after the last statement,
 * so they may refer to components further down. Byte ranges kept while parsing allow the file
 * statements to be replaced in place.
 */
#include "platform/hostapi/HostDocumentFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/rtl/Numbers.h"

namespace zq::platform {

// The line goes into the message as well as the field, so a caller that only prints what() still
// shows it.
EHostDocumentError::EHostDocumentError(int L, const std::string& What)
    : std::runtime_error("line " + std::to_string(L) + ": " + What), Line(L) {}

namespace {

constexpr double Pi = 3.14159265358979323846;
// The base of the polynomial hash of component paths (the 64-bit FNV prime).
constexpr uint64_t PathHashBase = 0x100000001b3;

// The most triangles the primitives of one document may make: a sphere of
// 512 segments makes 261 632 (the host's command 2 then takes 1.5 s and
// 420 MB), one of 1024 four times as many.
constexpr size_t MaxPrimitiveTriangles = size_t(1) << 18;
// The deepest nesting of components and patterns. What the host's model is
// made into names each component by its path, so the work after the
// reading grows with the components times their depth (2000 levels made a
// CAD model file of 12 MB; 20 000 levels overflowed the stack of the
// export).
constexpr size_t MaxNesting = 256;

// Text is trimmed, lacks the ';' and has blanks for line ends, so its length says nothing about
// the range; Begin and End refer to the untouched input.
struct TStatement {
  std::string Text;
  int Line = 0;
  // The statement's bytes in the text: from its first character to its ';'
  // (included).
  size_t Begin = 0, End = 0;
};

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Walks the text with three states: inside quotes, at the start of a line, inside a comment. A ';'
// within quotes ends nothing, so name="a;b"; is one statement. The whole text is cut before any
// statement is read, so an open quote or a missing ';' fails even behind "with end;".
std::vector<TStatement> Statements(const std::string& Text) {
  std::vector<TStatement> out;
  std::string current;
  int line = 1, startLine = 0, quoteLine = 0;
  size_t begin = 0;
  bool quoted = false, lineStart = true, comment = false;
  for (size_t at = 0; at < Text.size(); ++at) {
    const char c = Text[at];
    if (c == '\n') {
      ++line;
      lineStart = true;
      comment = false;
      // A line end within a statement counts as a blank, also inside quotes, so that words on two
      // lines do not run together.
      if (!current.empty()) current += ' ';
      continue;
    }
    if (comment) continue;
    if (lineStart && !quoted && (c == ' ' || c == '\t' || c == '\r')) continue;
    // (startLine is set at the statement's first character that is no blank.)
    if (lineStart && !quoted && c == '$' && startLine == 0) {
      // A '$' opens a comment only at the start of a line and between statements; on the second
      // line of a long value it is an ordinary character.
      comment = true;
      continue;
    }
    lineStart = false;
    if (c == '"') {
      quoted = !quoted;
      // Also set at a closing quote, but a text left open ends on an opening one, so the error
      // names the line where that text began.
      quoteLine = line;
    }
    if (c == ';' && !quoted) {
      const std::string s = Trimmed(current);
      // A lone ';' makes no statement. The range ends behind the ';', so replacing it takes the
      // terminator along.
      if (!s.empty()) out.push_back({s, startLine, begin, at + 1});
      current.clear();
      startLine = 0;
      continue;
    }
    if (startLine == 0 && !std::isspace(static_cast<unsigned char>(c))) {
      startLine = line;
      begin = at;
    }
    current += c;
  }
  if (quoted) throw EHostDocumentError(quoteLine, "a text in double quotes is not closed");
  if (startLine != 0) throw EHostDocumentError(startLine, "a statement has no closing ';'");
  return out;
}

struct TVec {
  double x = 0, y = 0, z = 0;
  TVec operator+(const TVec& b) const { return {x + b.x, y + b.y, z + b.z}; }
  TVec operator-(const TVec& b) const { return {x - b.x, y - b.y, z - b.z}; }
  TVec operator*(double s) const { return {x * s, y * s, z * s}; }
};
double Dot(const TVec& a, const TVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVec Cross(const TVec& a, const TVec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back unchanged instead of being divided by zero, so the caller can still
// detect it, as Cylinder does with its axis.
TVec Unit(const TVec& a) {
  const double n = std::sqrt(Dot(a, a));
  return n > 0 ? a * (1 / n) : a;
}
TVec3d D(const TVec& v) { return {v.x, v.y, v.z}; }

// Mass, centre and tensor about the centre of pieces, combined.
struct TMassSum {
  struct TPiece {
    double m;
    TVec c;
    double J[3][3];
  };
  std::vector<TPiece> Pieces;
  void Add(double m, const TVec& c, const double J[3][3]) {
    TPiece p{m, c, {}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) p.J[i][j] = J[i][j];
    Pieces.push_back(p);
  }
  // Takes two passes because the parallel axis shift needs the common centre first. Two pieces of
  // 1 kg at x = 0 and x = 2 have their centre at x = 1, and each adds 1 * 1 to Jyy and Jzz on top
  // of its own tensor. A sum of mass that is not positive gives the default result, which also
  // avoids the division.
  THostMassInertia Total() const {
    THostMassInertia r;
    double m = 0;
    TVec c;
    for (const TPiece& p : Pieces) {
      m += p.m;
      c = c + p.c * p.m;
    }
    if (m <= 0) return r;
    c = c * (1 / m);
    double J[3][3] = {};
    for (const TPiece& p : Pieces) {
      const TVec d = p.c - c;
      const double dd[3] = {d.x, d.y, d.z};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) J[i][j] += p.J[i][j] + p.m * ((i == j ? Dot(d, d) : 0) - dd[i] * dd[j]);
    }
    r.Mass = m;
    r.Centre[0] = c.x;
    r.Centre[1] = c.y;
    r.Centre[2] = c.z;
    r.Jxx = J[0][0];
    r.Jyy = J[1][1];
    r.Jzz = J[2][2];
    // The products are elements of the tensor and so carry the minus sign, -m * dx * dy for a
    // shifted piece. MeshMassProperties returns them the same way, which FinishBody relies on when
    // it adds both kinds.
    r.Jxy = J[0][1];
    r.Jxz = J[0][2];
    r.Jyz = J[1][2];
    return r;
  }
};

// The tensor of a body symmetric about axis a: Ia about it, Ip across.
void AxialTensor(const TVec& a, double Ia, double Ip, double J[3][3]) {
  // The axis has to be of unit length: v[i] * v[j] picks the part along it, and the rest of the
  // identity is the part across. For a = (0, 0, 1) the diagonal becomes Ip, Ip, Ia and the other
  // elements are zero.
  const double v[3] = {a.x, a.y, a.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) J[i][j] = Ip * ((i == j ? 1 : 0) - v[i] * v[j]) + Ia * v[i] * v[j];
}

// Builds the document in one pass and serves one text only, as Run moves Doc out at the end.
// Record decides which keys are accepted, and the pointers beside it name the object those keys
// fill.
class TParser {
 public:
  TParser(const std::string& FileName) : Doc(std::make_unique<THostModelDocument>()) {
    Doc->FileName = FileName;
    Doc->Top->FileName = FileName;
  }

  std::unique_ptr<THostModelDocument> Run(const std::string& Text) {
    // The document's own scope is never popped, so Scopes.back() is valid throughout, and a size
    // above 1 at the end means that something was left open.
    Scopes.push_back({Doc->Top->Feature, Doc->Top, 1.0});
    bool sawDocument = false;
    for (const TStatement& s : Statements(Text)) {
      Line = s.Line;
      // Points into the list this loop holds, so it is valid only while the loop runs. Open and
      // Key take the byte ranges for file names from it.
      Current = &s;
      std::string lower = Lower(s.Text);
      // A blank or the end must follow the word, so that a key which merely begins with "with"
      // stays a key.
      if (lower.rfind("with", 0) == 0 && (lower.size() == 4 || std::isspace(static_cast<unsigned char>(lower[4])))) {
        const std::string tag = Trimmed(lower.substr(4));
        if (!sawDocument && tag != "document") Fail("the document must begin with \"with document;\"");
        sawDocument = true;
        if (tag == "end") {
          Ended = true;
          break;
        }
        Open(tag);
        continue;
      }
      // The first '=' divides the statement, so the value may hold more of them. The key loses its
      // blanks and its case: "X Axis = 1,0,0" gives the key xaxis.
      const size_t eq = s.Text.find('=');
      if (eq == std::string::npos) Fail("a statement without '=': " + s.Text);
      std::string key;
      for (char c : s.Text.substr(0, eq))
        if (!std::isspace(static_cast<unsigned char>(c))) key += char(std::tolower(static_cast<unsigned char>(c)));
      Key(key, Trimmed(s.Text.substr(eq + 1)));
    }
    if (!sawDocument) Fail("the document must begin with \"with document;\"");
    // No further record comes to close the last one. The record goes before the body because
    // closing a face checks the triangle indices that FinishBody then uses unchecked; Open keeps
    // the same order.
    CloseRecord();
    if (Body) FinishBody();
    if (Scopes.size() > 1) Fail("a component has no \"with componentend;\"");
    ResolveMates();
    return std::move(Doc);
  }

 private:
  // Where new features, bodies and points go at this depth. A pattern takes over the part, the
  // scale and the path of the scope around it; only the feature is its own.
  struct TScope {
    THostModelFeature* Feature;
    THostModelPart* Part;
    double Scale;  // metres per host unit
    // The component whose path prefixes the paths of the components inside
    // (an index into Paths; -1 none). A pattern adds nothing to the paths.
    int PathNode = -1;
    bool Pattern = false;
  };
  // The path of a component (its name after the path of the component it is
  // in, joined by '.') as the index of that component's path and the name:
  // each component's costs the length of its name, however deep it lies.
  struct TPathNode {
    THostModelPart* Part;
    int Parent;
    uint64_t Hash;  // of the whole path
  };
  enum TRecord { rNone, rDocument, rComponent, rBody, rFace, rEdge, rPoint, rSketch, rPattern, rMate, rMateGroup };

  std::unique_ptr<THostModelDocument> Doc;
  std::vector<TScope> Scopes;
  int Line = 0;
  const TStatement* Current = nullptr;
  bool Ended = false;
  // Back at rNone behind the end tags, where no key is accepted until another record opens.
  TRecord Record = rNone;
  THostModelPart* Component = nullptr;
  THostModelBody* Body = nullptr;
  double BodyScale = 1;
  double Density = 0;
  bool MassGiven = false;
  // Masses of the primitives in SI units; faces given by their vertices join them only in
  // FinishBody.
  TMassSum Pieces;
  std::vector<THostModelFace*> MeshFaces;  // faces given by their vertices
  // The "triangles" statements of the open face record: the first
  // triangle each added, and its line.
  std::vector<std::pair<size_t, int>> TriangleLines;
  THostModelFace* Face = nullptr;
  THostModelFeature* Sketch = nullptr;
  THostModelCurve* Curve = nullptr;
  bool CurveInSketch = false;
  THostModelPoint* Point = nullptr;
  THostModelFeature* PointFeature = nullptr;
  THostModelPattern* Pattern = nullptr;
  THostModelMate* Mate = nullptr;
  THostModelMates* Group = nullptr;
  THostModelFeature* GroupFeature = nullptr;
  std::string MateSides[2];
  struct TMateSides {
    THostModelMate* Mate;
    std::array<std::string, 2> Sides;
    int Line;
  };
  // In reading order; the mate being read is the last, which is where Key puts its side names.
  std::vector<TMateSides> Mates;
  // This list and the next three share an index: entry i of each belongs to pattern i. Open
  // extends them together and ResolveMates walks them together.
  std::vector<std::vector<std::string>> PatternSources;
  std::vector<int> PatternLines;
  std::vector<THostModelPattern*> Patterns;
  std::vector<TScope> PatternScopes;  // the scope each pattern is in
  std::vector<TPathNode> Paths;        // one a component, in the order read
  std::unordered_map<uint64_t, std::vector<int>> PathsByHash;
  // Filled with emplace, which leaves the existing entry alone when a name comes again.
  std::unordered_map<std::string, THostModelPart*> FirstByName;
  bool DottedNames = false;
  size_t PrimitiveTriangles = 0;  // made by the primitives so far

  [[noreturn]] void Fail(const std::string& What) const { throw EHostDocumentError(Line, What); }
  static std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::string Text(const std::string& v) const {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
  }
  // Splits at commas outside quotes; the quotes stay in each piece until Text takes them off, so
  // "Bolt, long",Nut gives the two texts Bolt, long and Nut. An empty item is dropped, but an
  // empty pair of quotes is kept as an empty text.
  std::vector<std::string> Texts(const std::string& v) const {
    std::vector<std::string> r;
    std::string cur;
    bool q = false;
    for (char c : v) {
      if (c == '"') q = !q;
      if (c == ',' && !q) {
        if (!Trimmed(cur).empty()) r.push_back(Text(Trimmed(cur)));
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!Trimmed(cur).empty()) r.push_back(Text(Trimmed(cur)));
    return r;
  }
  double Number(const std::string& v) const {
    // A '.' decimal mark whatever the process's locale (a window toolkit may
    // set the user's).
    const std::string t = Trimmed(v);
    double d = 0;
    if (!TryTextToFloat(t, d) || !std::isfinite(d)) Fail("not a number: " + v);
    return d;
  }
  // Count asks for an exact number of values, Multiple for whole groups; 0 and 1 ask for nothing.
  // An empty list passes the test for groups, so a caller that indexes the result must ask for a
  // Count or test the size itself.
  std::vector<double> Numbers(const std::string& v, size_t Count = 0, size_t Multiple = 1) const {
    std::vector<double> r;
    std::string cur;
    // The added comma closes the last value like the others. Empty items are skipped: "1,,2" gives
    // two numbers.
    for (char c : v + ",") {
      if (c == ',') {
        if (!Trimmed(cur).empty()) r.push_back(Number(cur));
        cur.clear();
      } else {
        cur += c;
      }
    }
    if ((Count && r.size() != Count) || (Multiple > 1 && r.size() % Multiple != 0))
      Fail("a list of " + std::to_string(r.size()) + " numbers where " +
           (Count ? std::to_string(Count) : "a multiple of " + std::to_string(Multiple)) + " are needed: " + v);
    return r;
  }
  TVec Vec(const std::string& v) const {
    const auto n = Numbers(v, 3);
    return {n[0], n[1], n[2]};
  }
  // A direction of a placement: its length is neither zero nor beyond the
  // range of numbers (where it could not be made a unit vector).
  TVec Axis(const std::string& v) const {
    const TVec a = Vec(v);
    const double l2 = Dot(a, a);
    if (!(l2 > 0)) Fail("an axis of zero length: " + v);
    if (!std::isfinite(l2)) Fail("an axis too long to be measured: " + v);
    return a;
  }
  // The limit of 1e9 keeps the value within int, so the cast cannot overflow.
  int Integer(const std::string& v) const {
    const double d = Number(v);
    if (d != std::floor(d) || std::fabs(d) > 1e9) Fail("not a whole number: " + v);
    return int(d);
  }

  // Closes the previous record, ends whatever the new tag cannot belong to, then makes the new
  // object. CloseRecord has to come first: it gives an open component its path and scale, which
  // records inside it read from the scope.
  void Open(const std::string& Tag) {
    CloseRecord();
    // A body takes its faces and their edges; a sketch its edges.
    if (Body && Tag != "face" && Tag != "edge") FinishBody();
    if (Tag != "edge" && Tag != "face") Face = nullptr;
    if (Tag != "edge") {
      Sketch = nullptr;
      CurveInSketch = false;
    }
    // The document's scope counts in the size: at size 256 the 256th level may still open, at 257
    // the next is refused.
    if ((Tag == "component" || Tag == "pattern") && Scopes.size() > MaxNesting)
      Fail("components and patterns nested more than " + std::to_string(MaxNesting) + " deep");
    // Not to be used after a push to Scopes, which may move the elements. The pattern branch reads
    // it to build the new entry before the stack grows.
    TScope& scope = Scopes.back();
    if (Tag == "document") {
      Record = rDocument;
    } else if (Tag == "component") {
      // A component with components inside is an assembly and no longer a detail.
      if (scope.Part && scope.Part != Doc->Top) scope.Part->Detail = false;
      Component = Doc->NewComponent("", scope.Feature, true);
      Component->Feature->Name.clear();
      // Without a file statement a new one goes behind "with component;".
      Component->FileSource.Begin = Component->FileSource.End = Current->End;
      Record = rComponent;
      // The scale of 1 holds only until CloseRecord, as the units are among the keys still to
      // come.
      Scopes.push_back({Component->Feature, Component, 1.0});
    } else if (Tag == "componentend") {
      if (Scopes.size() < 2 || Scopes.back().Part == Doc->Top || !Scopes.back().Part)
        Fail("\"with componentend;\" without a component");
      Scopes.pop_back();
    } else if (Tag == "body") {
      Body = Doc->Make<THostModelBody>();
      if (scope.Part && (scope.Part != Doc->Top || Doc->PartDocument)) {
        scope.Part->Bodies.push_back(Body);
      } else {
        // A body of the assembly itself, outside every component.
        THostModelEntity* e = Doc->NewEntity(0, scope.Feature, nullptr, "Body");
        e->Bodies.push_back(Body);
      }
      BodyScale = scope.Scale;
      // Mass data is gathered for one body at a time, so nothing of the body before may remain.
      Density = 0;
      MassGiven = false;
      Pieces = TMassSum();
      MeshFaces.clear();
      Record = rBody;
    } else if (Tag == "face") {
      if (!Body) Fail("\"with face;\" outside a body");
      Face = Doc->Make<THostModelFace>();
      Body->Faces.push_back(Face);
      // Faces of primitives do not enter this list: their mass already goes through Pieces and
      // would count twice.
      MeshFaces.push_back(Face);
      Record = rFace;
      CurveInSketch = false;
    } else if (Tag == "edge") {
      Curve = Doc->Make<THostModelCurve>();
      Curve->TMax = -1;  // set from the kind unless given
      // After a sketch, edges belong to it until some other tag comes. Opening a face clears the
      // flag, so edges behind it fall to the second branch.
      if (CurveInSketch && Sketch) {
        auto* def = Doc->Make<THostModelCurveDefinition>();
        def->Curve = Curve;
        THostModelEntity* e = Doc->Make<THostModelEntity>();
        e->Kind = heCurve;
        e->Definition = def;
        e->Part = scope.Part;
        Sketch->Entities[heCurve].push_back(e);
      } else if (Face) {
        auto* edge = Doc->Make<THostModelEdge>();
        edge->Curve = Curve;
        Face->Edges.push_back(edge);
      } else {
        Fail("\"with edge;\" outside a face or a sketch");
      }
      Record = rEdge;
    } else if (Tag == "point") {
      Point = Doc->Make<THostModelPoint>();
      THostModelEntity* e = Doc->NewEntity(hePoint, scope.Feature, Point);
      e->Part = scope.Part;
      // NewEntity puts the feature it makes last below the scope's feature, so it is picked up
      // from there for the name key.
      PointFeature = scope.Feature->Subs.back();
      Record = rPoint;
    } else if (Tag == "sketch") {
      Sketch = Doc->NewFeature("Sketch", 5, scope.Feature, nullptr);
      Sketch->Entities[heCurve];
      CurveInSketch = true;
      Face = nullptr;
      Record = rSketch;
    } else if (Tag == "pattern") {
      Pattern = Doc->Make<THostModelPattern>();
      THostModelEntity* e = Doc->NewEntity(heComponentPattern, scope.Feature, Pattern, "Pattern");
      THostModelFeature* f = scope.Feature->Subs.back();
      e->ParentFeature = scope.Feature;
      Patterns.push_back(Pattern);
      PatternSources.emplace_back();
      // A copy, because this scope may be gone from the stack by the time the sources are looked
      // up.
      PatternScopes.push_back(scope);
      PatternLines.push_back(Line);
      Scopes.push_back({f, scope.Part, scope.Scale, scope.PathNode, true});
      Record = rPattern;
    } else if (Tag == "patternend") {
      if (Scopes.size() < 2 || !Scopes.back().Pattern) Fail("\"with patternend;\" without a pattern");
      Scopes.pop_back();
    } else if (Tag == "mate") {
      // Group stays set from one mate to the next until "with mategroupend;" and is null outside a
      // group.
      Mate = Doc->NewMate("", 0, Group);
      Mates.push_back({Mate, {}, Line});
      Record = rMate;
    } else if (Tag == "mategroup") {
      Group = Doc->Make<THostModelMates>();
      GroupFeature = Doc->NewFeature("Mates", hfMateGroup, scope.Feature, Group);
      Record = rMateGroup;
    } else if (Tag == "mategroupend") {
      if (!Group) Fail("\"with mategroupend;\" without a mate group");
      Group = nullptr;
    } else {
      Fail("an unknown record \"with " + Tag + ";\"");
    }
  }

  // Does what needs the complete record: the index check of a face, the parameter range of an
  // edge, the path and scale of a component. The other kinds of record are finished by their keys
  // alone.
  void CloseRecord() {
    if (Record == rFace && Face) {
      // The indices of the triangles against the vertices of the whole
      // record (vertices may follow the triangles).
      const size_t count = Face->Mesh.Vertices.size();
      const auto& t = Face->Mesh.Triangles;
      for (size_t s = 0; s < TriangleLines.size(); ++s) {
        // The triangles of a statement run up to the first one of the next statement. With first
        // triangles 0 and 2 and five triangles in all, the first statement owns 0 and 1 and the
        // second 2 to 4, so the error can name the right line.
        const size_t end = s + 1 < TriangleLines.size() ? TriangleLines[s + 1].first : t.size();
        for (size_t i = TriangleLines[s].first; i < end; ++i)
          for (int k : t[i])
            if (size_t(k) >= count)
              throw EHostDocumentError(TriangleLines[s].second, "a triangle index " + std::to_string(k) + " beyond the " +
                                                                    std::to_string(count) + " vertices of the face");
      }
    }
    TriangleLines.clear();
    // The range depends on the kind and the angle, which may come in any order, so it is derived
    // only now. An arc of 90 degrees ends at TMin + 1.5708, a circle at TMin + 6.2832.
    if (Record == rEdge && Curve && Curve->TMax < Curve->TMin) {
      switch (Curve->Kind) {
        case THostCurveKind::Line: Curve->TMin = 0, Curve->TMax = 1; break;
        case THostCurveKind::Arc: Curve->TMax = Curve->TMin + Curve->Angle * Pi / 180; break;
        case THostCurveKind::Circle:
        case THostCurveKind::Ellipse: Curve->TMax = Curve->TMin + 2 * Pi; break;
        case THostCurveKind::Nurbs: {
          const auto& n = Curve->Nurbs;
          const size_t count = n.Points.size() / 3;
          // Degree is used as the order: 5 points of order 4 need 9 knots, and the curve runs from
          // Knots[3] to Knots[5]. The test also makes both indices below valid.
          if (n.Degree < 1 || n.Knots.size() != count + size_t(n.Degree)) Fail("a NURBS edge needs points + order knots");
          Curve->TMin = n.Knots[size_t(n.Degree - 1)];
          Curve->TMax = n.Knots[count];
          break;
        }
      }
    }
    if (Record == rComponent && Component) {
      // The component's own scope has been on top since Open, so the one it lies in is the next
      // below.
      const TScope& parent = Scopes[Scopes.size() - 2];
      if (Component->Name.empty()) Fail("a component needs a name");
      Component->Feature->Name = Component->Name;
      if (Component->FileName.empty()) Component->FileName = Component->Name + ".m3d";
      // Taken after the default name is filled in, so that a default alone does not count as a
      // change when the text is written back.
      Component->FileSource.Read = Component->FileName;
      const int node = int(Paths.size());
      Paths.push_back({Component, parent.PathNode, PathHash(parent.PathNode, Component->Name)});
      PathsByHash[Paths.back().Hash].push_back(node);
      FirstByName.emplace(Component->Name, Component);
      DottedNames = DottedNames || Component->Name.find('.') != std::string::npos;
      // From here on components inside build their paths on this one, and bodies inside take its
      // scale, 0.001 for millimetres.
      Scopes.back().PathNode = node;
      Scopes.back().Scale = 1.0 / UnitsPerMetre(Component->Units);
    }
    Record = rNone;
  }

  static double UnitsPerMetre(int Units) {
    switch (Units) {
      case huCentimetre: return 100;
      case huMillimetre: return 1000;
      case huDecimetre: return 10;
      default: return 1;
    }
  }

  // Works out the mass from the density unless the text gave mass data itself. The faces given by
  // vertices are joined into one mesh, because only together they enclose a volume; each face's
  // indices are shifted by the vertices before it, so behind a face of 4 vertices index 0 becomes
  // 4. The primitives are then combined with that mesh.
  void FinishBody() {
    if (!MassGiven && Density > 0) {
      TMassSum all = Pieces;
      std::vector<TVec3d> v;
      std::vector<std::array<int, 3>> t;
      for (THostModelFace* f : MeshFaces) {
        const int base = int(v.size());
        // Scaled to metres before the sums, so that the result fits the primitives' pieces.
        for (const auto& p : f->Mesh.Vertices) v.push_back({p[0] * BodyScale, p[1] * BodyScale, p[2] * BodyScale});
        for (const auto& tri : f->Mesh.Triangles) t.push_back({tri[0] + base, tri[1] + base, tri[2] + base});
      }
      if (!t.empty()) {
        const THostMassInertia m = MeshMassProperties(v, t, Density);
        const double J[3][3] = {{m.Jxx, m.Jxy, m.Jxz}, {m.Jxy, m.Jyy, m.Jyz}, {m.Jxz, m.Jyz, m.Jzz}};
        all.Add(m.Mass, {m.Centre[0], m.Centre[1], m.Centre[2]}, J);
      }
      const double volume = Body->Mass.Further;
      Body->Mass = all.Total();
      // Total leaves Further alone, so the volume is taken from the mass; the test above keeps the
      // density from being zero.
      Body->Mass.Further = Body->Mass.Mass / Density;
      (void)volume;
    }
    Body = nullptr;
    Face = nullptr;
  }

  // Faces of primitives: vertices in host units, mass in SI.
  THostModelFace* NewFace() {
    THostModelFace* f = Doc->Make<THostModelFace>();
    Body->Faces.push_back(f);
    return f;
  }
  THostModelEdge* LineEdge(const TVec& a, const TVec& b) {
    auto* c = Doc->Make<THostModelCurve>();
    c->Kind = THostCurveKind::Line;
    c->Start = D(a);
    c->End = D(b);
    auto* e = Doc->Make<THostModelEdge>();
    e->Curve = c;
    return e;
  }
  THostModelEdge* CircleEdge(const TVec& o, const TVec& u, const TVec& v, double R) {
    auto* c = Doc->Make<THostModelCurve>();
    c->Kind = THostCurveKind::Circle;
    c->Placement.Origin = D(o);
    c->Placement.XAxis = D(u);
    c->Placement.YAxis = D(v);
    c->Radius = R;
    c->TMin = 0;
    c->TMax = 2 * Pi;
    auto* e = Doc->Make<THostModelEdge>();
    e->Curve = c;
    return e;
  }
  static std::array<float, 3> F(const TVec& p) { return {float(p.x), float(p.y), float(p.z)}; }

  // Takes two opposite corners in either order. Bits 0, 1 and 2 of a corner number choose the high
  // x, y and z, so corner 5 is (hi.x, lo.y, hi.z). Each of the six faces has four vertices of its
  // own and is cut into two triangles, 12 in all.
  void Box(const std::vector<double>& n) {
    const TVec lo{std::fmin(n[0], n[3]), std::fmin(n[1], n[4]), std::fmin(n[2], n[5])};
    const TVec hi{std::fmax(n[0], n[3]), std::fmax(n[1], n[4]), std::fmax(n[2], n[5])};
    Spend(12);
    auto corner = [&](int i) { return TVec{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}; };
    // Corners of each face counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : faces) {
      THostModelFace* f = NewFace();
      for (int i : q) f->Mesh.Vertices.push_back(F(corner(i)));
      f->Mesh.Triangles = {{0, 1, 2}, {0, 2, 3}};
      for (int i = 0; i < 4; ++i) f->Edges.push_back(LineEdge(corner(q[i]), corner(q[(i + 1) % 4])));
    }
    // The mass is worked out as the primitive is read, so the density has to stand before it. A
    // cube of 1000 mm with density 1000 gives 1000 kg and 1000 * 2 / 12 = 166.7 for each moment.
    if (Density > 0) {
      const TVec s = (hi - lo) * BodyScale;
      const double m = Density * s.x * s.y * s.z;
      const double J[3][3] = {{m * (s.y * s.y + s.z * s.z) / 12, 0, 0},
                              {0, m * (s.x * s.x + s.z * s.z) / 12, 0},
                              {0, 0, m * (s.x * s.x + s.y * s.y) / 12}};
      Pieces.Add(m, (lo + hi) * (0.5 * BodyScale), J);
    }
  }

  // Segments of a round primitive: 3 to 4096.
  int Segments(double n) const {
    if (n != std::floor(n) || n < 3 || n > 4096) Fail("segments are a whole number from 3 to 4096");
    return int(n);
  }

  // The triangles a primitive adds, against what the document's primitives
  // may make in all: the host and every step after it work on each.
  void Spend(size_t Triangles) {
    // The subtraction cannot wrap, as the count so far never passes the maximum. The primitives
    // call this before they make a face, so a refused one adds nothing to the body.
    if (Triangles > MaxPrimitiveTriangles - PrimitiveTriangles)
      Fail("the primitives of the document make more than " + std::to_string(MaxPrimitiveTriangles) +
           " triangles (fewer segments make fewer)");
    PrimitiveTriangles += Triangles;
  }

  // Places two rings of k points around the axis. The side takes two triangles a segment and each
  // cap one, 4 * k in all, 128 for the default of 32 segments. The caps repeat the ring points as
  // vertices of their own.
  void Cylinder(const std::vector<double>& n) {
    const TVec c{n[0], n[1], n[2]};
    const TVec a = Unit({n[3], n[4], n[5]});
    const double R = n[6], L = n[7];
    const int k = n.size() > 8 ? Segments(n[8]) : 32;
    if (R <= 0 || L <= 0 || k < 3 || Dot(a, a) == 0) Fail("a cylinder needs an axis, a radius, a length and 3 segments or more");
    Spend(4 * size_t(k));
    // Any direction across the axis will do for u, but a cross product with a nearly parallel
    // vector shrinks towards zero, so the y axis replaces the x axis once |a.x| reaches 0.9.
    const TVec u = Unit(std::fabs(a.x) < 0.9 ? Cross({1, 0, 0}, a) : Cross({0, 1, 0}, a));
    // Both factors are perpendicular unit vectors, so v needs no scaling, and the ring runs
    // counter-clockwise seen from the top.
    const TVec v = Cross(a, u);
    const TVec top = c + a * L;
    auto ring = [&](const TVec& o, int i) {
      const double t = 2 * Pi * i / k;
      return o + u * (R * std::cos(t)) + v * (R * std::sin(t));
    };
    THostModelFace* side = NewFace();
    // Vertices 0 to k - 1 form the base ring and k to 2 * k - 1 the top ring, so k + i lies
    // straight above i; in the triangles j leads the last segment back to 0.
    for (int i = 0; i < k; ++i) side->Mesh.Vertices.push_back(F(ring(c, i)));
    for (int i = 0; i < k; ++i) side->Mesh.Vertices.push_back(F(ring(top, i)));
    for (int i = 0; i < k; ++i) {
      const int j = (i + 1) % k;
      side->Mesh.Triangles.push_back({i, j, k + j});
      side->Mesh.Triangles.push_back({i, k + j, k + i});
    }
    THostModelEdge* bottomCircle = CircleEdge(c, u, v, R);
    THostModelEdge* topCircle = CircleEdge(top, u, v, R);
    // The side and the caps refer to the same two edge objects, so a change to one shows in both
    // faces.
    side->Edges = {bottomCircle, topCircle};
    for (int end = 0; end < 2; ++end) {
      THostModelFace* cap = NewFace();
      const TVec o = end ? top : c;
      cap->Mesh.Vertices.push_back(F(o));
      for (int i = 0; i < k; ++i) cap->Mesh.Vertices.push_back(F(ring(o, i)));
      for (int i = 0; i < k; ++i) {
        const int a1 = 1 + i, a2 = 1 + (i + 1) % k;
        // The bottom cap runs the other way round so that both caps face outwards.
        cap->Mesh.Triangles.push_back(end ? std::array<int, 3>{0, a1, a2} : std::array<int, 3>{0, a2, a1});
      }
      cap->Edges = {end ? topCircle : bottomCircle};
    }
    if (Density > 0) {
      const double r = R * BodyScale, l = L * BodyScale;
      // The mass is that of the true cylinder and not of its facets, so the number of segments
      // does not change it.
      const double m = Density * Pi * r * r * l;
      double J[3][3];
      AxialTensor(a, m * r * r / 2, m * (3 * r * r + l * l) / 12, J);
      Pieces.Add(m, (c + a * (L / 2)) * BodyScale, J);
    }
  }

  // Each pole is one vertex, with rings - 1 circles of k points between them: 32 segments give 15
  // circles, 482 vertices and 2 * 32 * 15 = 960 triangles. With 512 segments it is 261 120, just
  // within the limit of 262 144. Fewer than 4 segments would leave no circle between the poles.
  void Sphere(const std::vector<double>& n) {
    const TVec c{n[0], n[1], n[2]};
    const double R = n[3];
    const int k = n.size() > 4 ? Segments(n[4]) : 32;
    if (R <= 0 || k < 4) Fail("a sphere needs a radius and 4 segments or more");
    const int rings = k / 2;
    Spend(2 * size_t(k) * size_t(rings - 1));
    THostModelFace* f = NewFace();
    f->Mesh.Vertices.push_back(F(c + TVec{0, 0, -R}));
    for (int j = 1; j < rings; ++j) {
      // The latitude of the circle; with 8 segments there are 4 rings and the circles lie at -45,
      // 0 and 45 degrees.
      const double phi = -Pi / 2 + Pi * j / rings;
      for (int i = 0; i < k; ++i) {
        const double t = 2 * Pi * i / k;
        f->Mesh.Vertices.push_back(F(c + TVec{R * std::cos(phi) * std::cos(t), R * std::cos(phi) * std::sin(t), R * std::sin(phi)}));
      }
    }
    f->Mesh.Vertices.push_back(F(c + TVec{0, 0, R}));
    const int northPole = int(f->Mesh.Vertices.size()) - 1;
    // Circles count from 1 behind the south pole at vertex 0, and i wraps: with k = 32, at(1, 32)
    // is 1 again and at(2, 0) is 33.
    auto at = [&](int j, int i) { return 1 + (j - 1) * k + (i % k); };
    for (int i = 0; i < k; ++i) f->Mesh.Triangles.push_back({0, at(1, i + 1), at(1, i)});
    // With 4 or 5 segments there is one circle only, so this loop makes nothing and the fans of
    // the two poles meet there.
    for (int j = 1; j + 1 < rings; ++j)
      for (int i = 0; i < k; ++i) {
        f->Mesh.Triangles.push_back({at(j, i), at(j, i + 1), at(j + 1, i + 1)});
        f->Mesh.Triangles.push_back({at(j, i), at(j + 1, i + 1), at(j + 1, i)});
      }
    for (int i = 0; i < k; ++i) f->Mesh.Triangles.push_back({northPole, at(rings - 1, i), at(rings - 1, i + 1)});
    if (Density > 0) {
      const double r = R * BodyScale;
      const double m = Density * 4.0 / 3.0 * Pi * r * r * r;
      double J[3][3];
      // The moments along and across are equal, so the choice of axis has no effect.
      AxialTensor({0, 0, 1}, 0.4 * m * r * r, 0.4 * m * r * r, J);
      Pieces.Add(m, c * BodyScale, J);
    }
  }

  // Stores a value in the object of the open record. A known key returns; break leads to the
  // common failure at the end, which also catches keys outside a record. A repeated key replaces
  // the earlier value, while vertices, triangles, primitives and the points of a sketch add up.
  void Key(const std::string& K, const std::string& V) {
    switch (Record) {
      case rDocument:
        if (K == "kind") {
          const std::string kind = Lower(Text(V));
          if (kind != "assembly" && kind != "part") Fail("the document kind is assembly or part: " + V);
          // Decides where Open puts bodies outside every component: into the top part itself for a
          // part, below an entity of their own for an assembly.
          Doc->PartDocument = kind == "part";
          Doc->HasPartCollection = !Doc->PartDocument;
          Doc->Top->Detail = Doc->PartDocument;
        } else if (K == "name") {
          Doc->Top->Name = Text(V);
          Doc->Top->Feature->Name = Text(V);
        } else if (K == "units") {
          Doc->Top->Units = Integer(V);
          // The document's scope lies at the front and is set at once, since a body copies its
          // scale on opening.
          Scopes.front().Scale = 1.0 / UnitsPerMetre(Doc->Top->Units);
        } else {
          break;
        }
        return;
      case rComponent: {
        THostModelPart* p = Component;
        if (K == "name") p->Name = Text(V);
        else if (K == "file") {
          p->FileName = Text(V);
          // The range now covers the statement itself, so a new name replaces it instead of being
          // inserted.
          p->FileSource.Begin = Current->Begin;
          p->FileSource.End = Current->End;
        }
        else if (K == "origin") p->Placement.Origin = D(Vec(V));
        else if (K == "xaxis") p->Placement.XAxis = D(Axis(V));
        else if (K == "yaxis") p->Placement.YAxis = D(Axis(V));
        else if (K == "units") {
          p->Units = Integer(V);
          if (p->Units < 0 || p->Units > 3) Fail("a unit code is 0, 1, 2 or 3: " + V);
        } else if (K == "fixed") p->Fixed = Integer(V);
        else if (K == "excluded") p->Excluded = Integer(V);
        else if (K == "colour") {
          // Read as a double because Integer stops at 1e9, while 32 bits reach 4294967295; a
          // double holds each such whole number exactly.
          const double c = Number(V);
          if (c < 0 || c > 4294967295.0 || c != std::floor(c)) Fail("a colour is a whole number of 32 bits: " + V);
          p->Colour = uint32_t(c);
        }
        else if (K == "factors") {
          const auto f = Numbers(V, 6);
          for (int i = 0; i < 6; ++i) p->Factors[i] = f[size_t(i)];
        } else break;
        return;
      }
      case rBody:
        if (K == "density") {
          Density = Number(V);
          if (Density < 0) Fail("a density is not negative: " + V);
        }
        else if (K == "mass") {
          Body->Mass.Mass = Number(V);
          if (Body->Mass.Mass < 0) Fail("a mass is not negative: " + V);
          // Mass, centre or inertia, one of them is enough to turn off the calculation in
          // FinishBody, which would overwrite all three.
          MassGiven = true;
        }
        else if (K == "centre") {
          const auto c = Numbers(V, 3);
          for (int i = 0; i < 3; ++i) Body->Mass.Centre[i] = c[size_t(i)];
          MassGiven = true;
        } else if (K == "inertia") {
          const auto j = Numbers(V, 6);
          Body->Mass.Jxx = j[0], Body->Mass.Jyy = j[1], Body->Mass.Jzz = j[2];
          Body->Mass.Jxy = j[3], Body->Mass.Jxz = j[4], Body->Mass.Jyz = j[5];
          MassGiven = true;
        } else if (K == "box") Box(Numbers(V, 6));
        else if (K == "cylinder") {
          const auto n = Numbers(V);
          if (n.size() != 8 && n.size() != 9) Fail("a cylinder is base, axis, radius, length and segments: " + V);
          Cylinder(n);
        } else if (K == "sphere") {
          const auto n = Numbers(V);
          if (n.size() != 4 && n.size() != 5) Fail("a sphere is centre, radius and segments: " + V);
          Sphere(n);
        } else break;
        return;
      case rFace:
        if (K == "vertices") {
          const auto n = Numbers(V, 0, 3);
          for (size_t i = 0; i < n.size(); i += 3) Face->Mesh.Vertices.push_back({float(n[i]), float(n[i + 1]), float(n[i + 2])});
        } else if (K == "triangles") {
          const auto n = Numbers(V, 0, 3);
          // Noted before the triangles are added, so the size is the index of this statement's
          // first one.
          TriangleLines.push_back({Face->Mesh.Triangles.size(), Line});
          for (size_t i = 0; i < n.size(); i += 3) {
            for (size_t j = i; j < i + 3; ++j) {
              // Tested before the cast to int, which would drop a fraction and cannot hold every
              // double.
              if (n[j] != std::floor(n[j]) || std::fabs(n[j]) > 1e9) Fail("a triangle index is a whole number: " + V);
              if (n[j] < 0) Fail("a triangle index is negative: " + V);
            }
            Face->Mesh.Triangles.push_back({int(n[i]), int(n[i + 1]), int(n[i + 2])});
          }
        } else if (K == "fails") Face->Throws = Integer(V) != 0;
        else break;
        return;
      case rEdge: {
        THostModelCurve* c = Curve;
        if (K == "type") {
          const std::string t = Lower(Text(V));
          if (t == "line") c->Kind = THostCurveKind::Line;
          else if (t == "arc") c->Kind = THostCurveKind::Arc;
          else if (t == "circle") c->Kind = THostCurveKind::Circle;
          else if (t == "ellipse") c->Kind = THostCurveKind::Ellipse;
          else if (t == "nurbs") c->Kind = THostCurveKind::Nurbs;
          else Fail("an unknown curve: " + V);
        } else if (K == "start") c->Start = D(Vec(V));
        else if (K == "end") c->End = D(Vec(V));
        else if (K == "origin") c->Placement.Origin = D(Vec(V));
        else if (K == "xaxis") c->Placement.XAxis = D(Unit(Axis(V)));
        else if (K == "yaxis") c->Placement.YAxis = D(Unit(Axis(V)));
        else if (K == "radius") c->Radius = Number(V);
        else if (K == "radius2") c->Radius2 = Number(V);
        else if (K == "angle") c->Angle = Number(V);
        else if (K == "degree") c->Nurbs.Degree = Integer(V);
        else if (K == "closed") c->Nurbs.Closed = Integer(V) != 0;
        else if (K == "periodic") c->Nurbs.Periodic = Integer(V) != 0;
        else if (K == "points") c->Nurbs.Points = Numbers(V, 0, 3);
        else if (K == "weights") c->Nurbs.Weights = Numbers(V);
        else if (K == "knots") c->Nurbs.Knots = Numbers(V);
        else if (K == "tmin") c->TMin = Number(V);
        else if (K == "tmax") c->TMax = Number(V);
        else if (K == "skipped") c->Skipped = Integer(V);
        else break;
        return;
      }
      case rPoint:
        if (K == "name") PointFeature->Name = Text(V);
        else if (K == "at") Point->At = D(Vec(V));
        else break;
        return;
      case rSketch:
        if (K == "name") Sketch->Name = Text(V);
        else if (K == "attribute") {
          const auto n = Texts(V);
          if (n.empty()) Fail("an attribute needs a type name");
          // The second item is optional and counts as 0 when left out.
          Doc->AddAttribute(Sketch, n[0], n.size() > 1 ? Integer(n[1]) : 0);
        } else if (K == "points") {
          const auto n = Numbers(V, 0, 3);
          auto& list = Sketch->Entities[hePoint];
          for (size_t i = 0; i < n.size(); i += 3) {
            auto* p = Doc->Make<THostModelPoint>();
            p->At = {n[i], n[i + 1], n[i + 2]};
            auto* e = Doc->Make<THostModelEntity>();
            e->Kind = hePoint;
            e->Definition = p;
            list.push_back(e);
          }
        } else break;
        return;
      case rPattern:
        // The pattern's scope stays on top while its record is open, so its feature is found
        // there.
        if (K == "name") Scopes.back().Feature->Name = Text(V);
        else if (K == "sources") PatternSources.back() = Texts(V);
        else break;
        return;
      case rMate:
        if (K == "name") Mate->Feature->Name = Text(V);
        else if (K == "kind") Mate->Kind = Integer(V);
        else if (K == "align") Mate->Alignment = Integer(V);
        else if (K == "distance") Mate->Distance = Number(V);
        else if (K == "excluded") Mate->Feature->Excluded = Integer(V);
        else if (K == "side1" || K == "side2") Mates.back().Sides[K == "side1" ? 0 : 1] = Text(V);
        else if (K.size() > 1 && (K.back() == '1' || K.back() == '2')) {
          // The last digit chooses the side. The keys side1 and side2 are handled above, as they
          // hold component names that are resolved only after reading.
          THostMateSide& side = Mate->Side[K.back() == '1' ? 0 : 1];
          const std::string what = K.substr(0, K.size() - 1);
          // Slots 0 to 2 hold the point, 3 to 5 the direction, 6 and 7 the radii. Resizing keeps
          // what was read before, so the keys may come in any order: direction2=0,0,1 puts the 1
          // into slot 5 of the second side.
          side.Values.resize(8, 0.0);
          if (what == "geometry") side.GeometryKind = Integer(V);
          else if (what == "point" || what == "direction") {
            const TVec p = Vec(V);
            const size_t at = what == "point" ? 0 : 3;
            side.Values[at] = p.x, side.Values[at + 1] = p.y, side.Values[at + 2] = p.z;
          } else if (what == "radii") {
            const auto r = Numbers(V, 2);
            side.Values[6] = r[0], side.Values[7] = r[1];
          } else if (what == "nogeometry") side.HasGeometry = Integer(V) == 0;
          else break;
        } else break;
        return;
      case rMateGroup:
        if (K != "name") break;
        GroupFeature->Name = Text(V);
        return;
      default:
        break;
    }
    Fail("an unknown key \"" + K + "\"");
  }

  // The hash of the path of node Prefix (none: -1) followed by Tail.
  uint64_t PathHash(int Prefix, const std::string& Tail) const {
    // Going on from the prefix's hash gives the same value as hashing the joined text from its
    // start: B inside A gives the hash of "A.B". So a full dotted name can be looked up without a
    // prefix. The products wrap modulo 2 to the power 64, which is defined for unsigned numbers.
    uint64_t h = Prefix < 0 ? 0 : Paths[size_t(Prefix)].Hash * PathHashBase + '.';
    for (char c : Tail) h = h * PathHashBase + static_cast<unsigned char>(c);
    return h;
  }
  // The characters of a path from its end: those of Tail, then a '.' and
  // those of the path of node Prefix.
  class TPathChars {
   public:
    // Holds a reference to the nodes and views of the names, so it may live only while neither
    // changes.
    TPathChars(const std::vector<TPathNode>& P, int Prefix, std::string_view Tail) : Paths(P), Node(Prefix), Rest(Tail) {}
    bool Next(char& c) {
      if (Rest.empty()) {
        if (Node < 0) return false;
        // The name at hand is used up: the dot is given out now, and the parent's name waits for
        // the next call.
        const TPathNode& n = Paths[size_t(Node)];
        Rest = n.Part->Name;
        Node = n.Parent;
        c = '.';
        return true;
      }
      c = Rest.back();
      Rest.remove_suffix(1);
      return true;
    }

   private:
    const std::vector<TPathNode>& Paths;
    int Node;
    std::string_view Rest;
  };
  // Compares without building either text. Names may hold dots themselves, so the nodes cannot be
  // matched one by one: B.C inside A and A.B.C from the top are the same path.
  bool SamePath(int NodeA, int PrefixB, const std::string& TailB) const {
    const TPathNode& a = Paths[size_t(NodeA)];
    TPathChars x(Paths, a.Parent, a.Part->Name), y(Paths, PrefixB, TailB);
    for (;;) {
      char c, d;
      const bool more = x.Next(c);
      // When only one path has ended, c or d is not set, so this test must come before the
      // characters are compared.
      if (more != y.Next(d)) return false;
      if (!more) return true;
      if (c != d) return false;
    }
  }
  // The component of the path of node Prefix (none: -1) followed by Tail:
  // the last read with that path, else the first with Tail as its name.
  THostModelPart* FindPath(int Prefix, const std::string& Tail) const {
    // The hash only finds candidates and SamePath decides, so different paths with equal hashes
    // are not mixed up.
    const auto it = PathsByHash.find(PathHash(Prefix, Tail));
    if (it != PathsByHash.end())
      for (size_t i = it->second.size(); i-- > 0;)
        if (SamePath(it->second[i], Prefix, Tail)) return Paths[size_t(it->second[i])].Part;
    std::string name = Tail;
    if (Prefix >= 0) {
      // The whole path may be a component's own name only when some name
      // holds a '.'.
      if (!DottedNames) return nullptr;
      // The characters come from the end, so the text is collected backwards and then turned
      // round.
      name.clear();
      TPathChars p(Paths, Prefix, Tail);
      for (char c; p.Next(c);) name += c;
      std::reverse(name.begin(), name.end());
    }
    const auto n = FirstByName.find(name);
    return n == FirstByName.end() ? nullptr : n->second;
  }

  // Runs when all components have their paths, so a name may refer to one read later. Errors take
  // the line stored with the pattern or mate, as Line has moved on by then.
  void ResolveMates() {
    for (size_t i = 0; i < Patterns.size(); ++i)
      for (const std::string& name : PatternSources[i]) {
        // The name inside the pattern's component, else anywhere.
        const TScope& in = PatternScopes[i];
        // For a source Bolt in a component Frame this looks for Frame.Bolt; the search below then
        // tries the path Bolt and the first component of that name. A pattern directly inside a
        // pattern uses only the second search.
        THostModelPart* part = in.Pattern ? nullptr : FindPath(in.PathNode, name);
        if (!part) part = FindPath(-1, name);
        if (!part) throw EHostDocumentError(PatternLines[i], "a pattern source that is no component: " + name);
        Patterns[i]->Sources.push_back(part);
      }
    for (TMateSides& m : Mates)
      for (int s = 0; s < 2; ++s) {
        THostModelMate* mate = m.Mate;
        const std::string& side = m.Sides[size_t(s)];
        if (side.empty()) continue;
        THostModelPart* part = FindPath(-1, side);
        if (!part) throw EHostDocumentError(m.Line, "a mate names no component: " + side);
        auto* e = Doc->Make<THostModelEntity>();
        e->Part = part;
        mate->Side[s].Object = e;
      }
  }
};

}  // namespace

// FileName is only recorded in the document; nothing is read from disk here.
std::unique_ptr<THostModelDocument> ParseHostDocument(const std::string& Text, const std::string& FileName) {
  TParser p(FileName);
  return p.Run(Text);
}

namespace {
// The components below F, each feature before the features below it (a
// stack of its own: trees may be deeper than the thread's stack allows).
void CollectComponents(THostModelFeature* F, std::vector<THostModelPart*>& Out) {
  if (!F) return;
  // A part met through several features is listed once, at its first place.
  std::unordered_set<THostModelPart*> seen;
  std::vector<std::pair<THostModelFeature*, size_t>> stack{{F, 0}};
  while (!stack.empty()) {
    THostModelFeature* f = stack.back().first;
    // The counter is stepped in the entry itself before the push below, which may move the stack's
    // storage.
    const size_t i = stack.back().second++;
    if (i == f->Subs.size()) {
      stack.pop_back();
      continue;
    }
    THostModelFeature* sub = f->Subs[i];
    // F itself is not tested, so only what lies below it is listed. A feature whose object is no
    // part gives null, but its children are still visited.
    if (auto* part = dynamic_cast<THostModelPart*>(sub->Object))
      if (seen.insert(part).second) Out.push_back(part);
    stack.push_back({sub, 0});
  }
}
}  // namespace

std::vector<THostModelPart*> DocumentComponents(THostModelDocument& Doc) {
  std::vector<THostModelPart*> parts;
  if (Doc.Top) CollectComponents(Doc.Top->Feature, parts);
  return parts;
}

// Text has to be the one Doc was parsed from, as the ranges count its bytes. Everything but the
// changed file statements is copied as it stands, comments and layout included. On false, Out is
// left alone. The ranges in Doc are not updated, so they go on fitting Text and not Out.
bool HostDocumentTextWithFileNames(const std::string& Text, THostModelDocument& Doc, std::string& Out) {
  const std::vector<THostModelPart*> parts = DocumentComponents(Doc);
  std::vector<THostModelPart*> changed;
  for (THostModelPart* p : parts) {
    if (p->FileName == p->FileSource.Read || p->FileSource.Begin > p->FileSource.End ||
        p->FileSource.End > Text.size())
      continue;
    // A quote would end the text early and a newline would be read back as a blank, so such a name
    // could not be restored.
    if (p->FileName.find_first_of("\"\r\n") != std::string::npos) return false;
    changed.push_back(p);
  }
  // From the end of the text to its start, so that earlier ranges stay put.
  std::sort(changed.begin(), changed.end(),
            [](THostModelPart* a, THostModelPart* b) { return a->FileSource.Begin > b->FileSource.Begin; });
  Out = Text;
  for (THostModelPart* p : changed) {
    // An empty range lies just behind "with component;", so the text there becomes: with
    // component; file="b.m3d"; with the new name. A range with content is replaced together with
    // its ';'.
    const bool insert = p->FileSource.Begin == p->FileSource.End;
    const std::string statement = (insert ? " file=\"" : "file=\"") + p->FileName + "\";";
    Out.replace(p->FileSource.Begin, p->FileSource.End - p->FileSource.Begin, statement);
  }
  return true;
}

// Adds up the tetrahedra between the origin and each triangle, with a sign. For a closed surface
// whose triangles run counter-clockwise seen from outside, the parts beyond the body cancel,
// wherever the origin lies. The indices are used unchecked and must fit V.
THostMassInertia MeshMassProperties(const std::vector<TVec3d>& V, const std::vector<std::array<int, 3>>& T,
                                    double Density) {
  double vol = 0, m1[3] = {0, 0, 0}, S[3][3] = {};
  for (const auto& t : T) {
    const TVec3d &a = V[size_t(t[0])], &b = V[size_t(t[1])], &c = V[size_t(t[2])];
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
    // A sixth of the triple product. For (1,0,0), (0,1,0), (0,0,1) it is 1/6, and the centre comes
    // out at 0.25 on each axis, since the fourth corner is the origin.
    const double v = (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
    vol += v;
    for (int i = 0; i < 3; ++i) m1[i] += v * (pa[i] + pb[i] + pc[i]) / 4;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double s = pa[i] + pb[i] + pc[i], sj = pa[j] + pb[j] + pc[j];
        // The second moment of a tetrahedron with a corner at the origin; for the one above
        // S[0][0] is (1/6) / 20 * (1 + 1) = 1/60.
        S[i][j] += v / 20 * (pa[i] * pa[j] + pb[i] * pb[j] + pc[i] * pc[j] + s * sj);
      }
  }
  THostMassInertia r;
  // An empty or flat mesh has no volume to divide by.
  if (vol == 0) return r;
  const double m = Density * vol;
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = m1[i] / vol;
  // Moves the second moments from the origin to the centre of mass.
  double Sc[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Sc[i][j] = Density * S[i][j] - m * c[i] * c[j];
  // The moment about an axis is the sum of the two other second moments, so tr - Sc[0][0] is
  // Sc[1][1] + Sc[2][2].
  const double tr = Sc[0][0] + Sc[1][1] + Sc[2][2];
  r.Mass = m;
  r.Further = vol;
  for (int i = 0; i < 3; ++i) r.Centre[i] = c[i];
  r.Jxx = tr - Sc[0][0];
  r.Jyy = tr - Sc[1][1];
  r.Jzz = tr - Sc[2][2];
  r.Jxy = -Sc[0][1];
  r.Jxz = -Sc[0][2];
  r.Jyz = -Sc[1][2];
  return r;
}

}  // namespace zq::platform
