#include "graphics/OldGraphicText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {

namespace {

using numerics::TVector3;

const char* const kSideWords[] = {"vsBoth", "vsFront", "vsBack"};
const char* const kSolidWords[] = {"Solid", "Caved", "Wired"};
const char* const kClosingWords[] = {"None", "Sector", "Segment"};
const char* const kProfileWords[] = {"ptTube", "ptUser2D", "ptUser3D", "ptParametric"};
const char* const kAxisWords[] = {"atLine", "atCircle", "atUser", "atParametric", "atCurve3D", "at3DPoints"};

// The element headers and their kinds.
struct TKindWord {
  const char* Word;
  int Kind;
};
const TKindWord kKindWords[] = {
    {"polygon", TGrElementKind::POLYGON},       {"ellipse", TGrElementKind::ELLIPSE},
    {"bar", TGrElementKind::BAR},               {"spring", TGrElementKind::SPRING},
    {"ellipsoid", TGrElementKind::ELLIPSOID},   {"cylinder", TGrElementKind::CYLINDER},
    {"parametrical", TGrElementKind::PARAMETRICAL}, {"profiled", TGrElementKind::PROFILED},
    {"zparametrical", TGrElementKind::ZPARAMETRICAL}, {"go", TGrElementKind::GO},
    {"asc", TGrElementKind::ASC}};

// Blanks removed and Latin capitals lowered: how keys and headers compare.
std::string Normalised(std::string_view Text) { return LowerCase(base::RemoveBlanks(Text)); }

bool StartsWith(const std::string& Text, std::string_view Prefix) { return Text.rfind(Prefix, 0) == 0; }

bool IsBlankText(std::string_view Text) {
  for (char c : Text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// A field of a face line read from its start: blanks, an optional sign and
// decimal digits (hexadecimal after "$", "x" or "0x"); reading stops at the
// first other character and what was read counts (0 when nothing was).
int32_t LeadingInteger(std::string_view Field) {
  size_t i = 0;
  while (i < Field.size() && (Field[i] == ' ' || Field[i] == '\t')) ++i;
  bool negative = false;
  if (i < Field.size() && (Field[i] == '-' || Field[i] == '+')) negative = Field[i++] == '-';
  int base = 10;
  if (i < Field.size() && (Field[i] == '$' || Field[i] == 'x' || Field[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < Field.size() && Field[i] == '0' && (Field[i + 1] == 'x' || Field[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  int64_t v = 0;
  for (; i < Field.size(); ++i) {
    const char c = Field[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    // Beyond the integer range the value stays at its bound.
    v = std::min<int64_t>(v * base + d, int64_t(std::numeric_limits<int32_t>::max()) + 1);
  }
  if (negative) v = -v;
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The integers of a face line: the fields before its first ';', separated
// by ','; false when the line holds no ';'.
bool FaceLine(const std::string& Text, std::vector<int32_t>& Numbers) {
  const size_t semi = Text.find(';');
  if (semi == std::string::npos) return false;
  Numbers.clear();
  const std::string_view body = std::string_view(Text).substr(0, semi);
  size_t b = 0;
  for (;;) {
    const size_t c = body.find(',', b);
    Numbers.push_back(LeadingInteger(body.substr(b, c == std::string_view::npos ? std::string_view::npos : c - b)));
    if (c == std::string_view::npos) break;
    b = c + 1;
  }
  return true;
}

// The three fields of a vertex line "x, y, z;" (trimmed); false when the
// line lacks a separator.
bool VertexLine(const std::string& Text, std::string (&Fields)[3]) {
  const size_t c1 = Text.find(',');
  const size_t c2 = c1 == std::string::npos ? c1 : Text.find(',', c1 + 1);
  const size_t semi = c2 == std::string::npos ? c2 : Text.find(';', c2 + 1);
  if (semi == std::string::npos) return false;
  Fields[0] = Trim(std::string_view(Text).substr(0, c1));
  Fields[1] = Trim(std::string_view(Text).substr(c1 + 1, c2 - c1 - 1));
  Fields[2] = Trim(std::string_view(Text).substr(c2 + 1, semi - c2 - 1));
  return true;
}

// The position of a case-insensitive match in Words, else the text as an
// integer; false when it is neither.
template <size_t N>
bool NameOrNumber(const std::string& Value, const char* const (&Words)[N], int32_t& Result) {
  const std::string t = LowerCase(Trim(Value));
  for (size_t i = 0; i < N; ++i)
    if (t == LowerCase(Words[i])) {
      Result = int32_t(i);
      return true;
    }
  return TryStrToInt(t, Result);
}

class TOldTextReader {
 public:
  TOldTextReader(model::TZQCustomObject* Owner, model::TGrObList& List, base::TTextLines& Lines, int& LineIndex,
                 int32_t NameBase)
      : fOwner(Owner), fList(List), fLines(Lines), fLineIndex(LineIndex), fNameBase(NameBase) {}

  int32_t Run();

 private:
  // ---- statements
  void EmptyLine(int Index) { fLines.Narrow(Index, fLines.View(Index).substr(0, 0)); }
  // The next line that is neither empty nor a comment, emptied in Lines;
  // false when the lines ran out.
  bool TakeLine();
  // The next statement, trimmed; Block tells that it opened a data block.
  // False when the lines ran out before anything was read.
  bool ReadStatement(std::string& S, bool& Block);
  // From after a '{' to the matching '}': its text goes to S.
  void ReadBraced(std::string& S);
  // The next data line of the open block, emptied in Lines; false at the
  // line holding '}' (consumed) or at the end of the lines.
  bool NextDataLine(std::string& Text);
  // Passes over the rest of a block that no key handler read.
  void SkipBlock();

  // ---- handlers
  void Header(const std::string& Word);
  void Key(const std::string& Key, const std::string& Value);
  bool ObjectKey(const std::string& Key, const std::string& Value);
  bool ElementKey(const std::string& Key, const std::string& Value);
  bool KindKey(const std::string& Key, const std::string& Value);
  void PolygonBlock(IPolyRec& Rec, bool Faces);
  void ASCBlock(IASCRec& Rec, bool Faces);

  // ---- value forms (each sets the error code and gives false on failure)
  bool Real(const std::string& Value, double& Result);
  bool Integer(const std::string& Value, int32_t& Result);
  bool Count(const std::string& Value, int32_t& Result);
  bool YesNo(const std::string& Value, bool& Result);
  bool Vector(const std::string& Value, std::string& X, std::string& Y, std::string& Z);
  // A rotation key's rest: the next slot of Position (while fewer than three
  // are filled) gets the axis and the angle with Digits significant digits.
  void Turn(model::TSymbolicPosition& Position, int& Filled, const std::string& Rest, const std::string& Value,
            int Digits);

  model::TZQCustomObject* fOwner;
  model::TGrObList& fList;
  base::TTextLines& fLines;
  int& fLineIndex;
  int32_t fNameBase;

  int32_t fErr = 0;
  bool fEnd = false;
  TGraphicObject* fObject = nullptr;
  TGraphicElement* fElement = nullptr;
  // The kind whose own keys are read; -1 after an object header and after
  // "empty" (such keys are then passed over).
  int fKind = -1;
  int fObjectTurns = 0, fElementTurns = 0;
  // The unread rest of the current line, and the line it came from.
  std::string fRest;
  size_t fPos = 0;
  int fRestLine = -1;
  // The last statement opened a data block that its handler has not read.
  bool fBlockOpen = false;
};

// ---------------------------------------------------------------- statements

bool TOldTextReader::TakeLine() {
  while (fLineIndex >= 0 && fLineIndex < fLines.Count()) {
    const int at = fLineIndex++;
    const std::string_view view = fLines.View(at);
    size_t b = 0;
    while (b < view.size() && static_cast<unsigned char>(view[b]) <= ' ') ++b;
    if (b == view.size() || view[b] == '$') {
      EmptyLine(at);
      continue;
    }
    fRest.assign(view);
    fPos = 0;
    fRestLine = at;
    EmptyLine(at);
    return true;
  }
  return false;
}

bool TOldTextReader::ReadStatement(std::string& S, bool& Block) {
  S.clear();
  Block = false;
  for (;;) {
    if (fPos >= fRest.size()) {
      if (!TakeLine()) {
        // The end of the lines ends an open statement; after it, "end".
        fRest.clear();
        fPos = 0;
        S = Trim(S);
        return !S.empty();
      }
      continue;
    }
    const char c = fRest[fPos++];
    if (c == ';') break;
    if (c == '{') {
      const std::string lower = LowerCase(S);
      if (lower.find("vertices") != std::string::npos || lower.find("faces") != std::string::npos) {
        // The data lines follow the line of the brace; a blank line right
        // after it is dropped.
        fRest.clear();
        fPos = 0;
        if (fLineIndex >= 0 && fLineIndex < fLines.Count() && IsBlankText(fLines.View(fLineIndex)))
          EmptyLine(fLineIndex++);
        Block = true;
        break;
      }
      ReadBraced(S);
      continue;
    }
    S += c;
  }
  S = Trim(S);
  return true;
}

void TOldTextReader::ReadBraced(std::string& S) {
  S += ' ';
  int depth = 1;
  bool further = false;
  for (;;) {
    while (fPos < fRest.size()) {
      const char c = fRest[fPos++];
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        S += ' ';
        return;
      }
      S += c;
    }
    // Each further line ends with a line feed. Lines within braces are
    // taken as they stand, comments and empty lines included.
    if (further) S += '\n';
    if (fLineIndex < 0 || fLineIndex >= fLines.Count()) return;
    const int at = fLineIndex++;
    fRest.assign(fLines.View(at));
    fPos = 0;
    fRestLine = at;
    EmptyLine(at);
    further = true;
  }
}

bool TOldTextReader::NextDataLine(std::string& Text) {
  if (fLineIndex < 0 || fLineIndex >= fLines.Count()) return false;
  const int at = fLineIndex++;
  Text.assign(fLines.View(at));
  EmptyLine(at);
  return Text.find('}') == std::string::npos;
}

void TOldTextReader::SkipBlock() {
  std::string text;
  while (NextDataLine(text)) {
  }
  fBlockOpen = false;
}

// ---------------------------------------------------------------- value forms

bool TOldTextReader::Real(const std::string& Value, double& Result) {
  if (TryTextToFloat(Trim(Value), Result)) return true;
  fErr = ogBadReal;
  return false;
}

bool TOldTextReader::Integer(const std::string& Value, int32_t& Result) {
  if (TryStrToInt(Trim(Value), Result)) return true;
  fErr = ogBadInteger;
  return false;
}

bool TOldTextReader::Count(const std::string& Value, int32_t& Result) {
  if (TryStrToInt(Trim(Value), Result) && Result >= 0) return true;
  fErr = ogBadCount;
  return false;
}

bool TOldTextReader::YesNo(const std::string& Value, bool& Result) {
  const std::string v = Normalised(Value);
  if (v == "yes" || v == "no") {
    Result = v == "yes";
    return true;
  }
  fErr = ogBadInteger;
  return false;
}

bool TOldTextReader::Vector(const std::string& Value, std::string& X, std::string& Y, std::string& Z) {
  const std::string v = Normalised(Value);
  const size_t c1 = v.find(',');
  const size_t c2 = c1 == std::string::npos ? c1 : v.find(',', c1 + 1);
  if (c2 == std::string::npos || v.find(',', c2 + 1) != std::string::npos) {
    fErr = ogBadVector;
    return false;
  }
  X = v.substr(0, c1);
  Y = v.substr(c1 + 1, c2 - c1 - 1);
  Z = v.substr(c2 + 1);
  return true;
}

void TOldTextReader::Turn(model::TSymbolicPosition& Position, int& Filled, const std::string& Rest,
                          const std::string& Value, int Digits) {
  double angle = 0;
  if (!Real(Value, angle)) return;
  const size_t axis = Rest.empty() ? std::string::npos : std::string("xyz").find(Rest);
  if (axis == std::string::npos || Filled >= 3) return;
  ++Filled;
  Position.Axes[Filled] = int32_t(axis) + 1;
  Position.Angles[Filled] = FloatToStrGeneral(angle, Digits);
}

// ---------------------------------------------------------------- headers

void TOldTextReader::Header(const std::string& Word) {
  if (Word.find("object") != std::string::npos) {
    auto* go = new TGraphicObject(fOwner);
    // An object of a list that is no model's own list has no index there.
    go->IndexInList = fOwner && &fList == &fOwner->GOList ? fList.Count() : -1;
    fList.Add(go);
    go->SetName(IntToStr(int64_t(fNameBase) + fList.Count()));
    fObject = go;
    fObjectTurns = 0;
    fKind = -1;
    return;
  }
  if (Word == "end") {
    fEnd = true;
    return;
  }
  if (Word == "empty") {
    fKind = -1;
    return;
  }
  for (const TKindWord& k : kKindWords) {
    if (Word != k.Word) continue;
    // An element needs an object to belong to.
    if (!fObject) break;
    auto* ge = new TGraphicElement(fOwner);
    ge->SetGrElementType(k.Kind);
    fObject->GEList.Add(ge);
    ge->SetName("GE" + IntToStr(fObject->GEList.Count()));
    fElement = ge;
    fKind = k.Kind;
    fElementTurns = 0;
    return;
  }
  fErr = ogBadHeader;
}

// ---------------------------------------------------------------- keys

void TOldTextReader::Key(const std::string& Key, const std::string& Value) {
  if (ObjectKey(Key, Value)) return;
  if (ElementKey(Key, Value)) return;
  // After an object header and after "empty" the keys of a kind are
  // passed over.
  if (fKind < 0) return;
  if (!KindKey(Key, Value) && fErr == 0) fErr = ogBadKey;
}

bool TOldTextReader::ObjectKey(const std::string& Key, const std::string& Value) {
  const bool turn = StartsWith(Key, "gorot");
  if (!(Key == "goshift1" || Key == "goshift2" || Key == "name" || turn)) return false;
  if (!fObject) {
    fErr = ogBadKey;
    return true;
  }
  model::TSymbolicPosition& p = *fObject->sPosition;
  if (Key == "goshift1" || Key == "goshift2") {
    auto& v = Key == "goshift1" ? p.ro1 : p.ro2;
    Vector(Value, v[1], v[2], v[3]);
  } else if (Key == "name") {
    fObject->SetName(base::UnquoteValue(Trim(Value)));
  } else if (StartsWith(Key, "gorotation")) {
    Turn(p, fObjectTurns, Key.substr(10), Value, 10);
  } else {
    Turn(p, fObjectTurns, Key.substr(5), Value, 10);
    fObject->goNewPosType = false;
  }
  return true;
}

bool TOldTextReader::ElementKey(const std::string& Key, const std::string& Value) {
  static const char* const kWords[] = {"visibleside", "width",    "wired",     "shift",      "shift2",
                                       "shiftx",      "shifty",   "shiftz",    "solidtype",  "density",
                                       "surfacewidth", "wiresection"};
  const bool common = StartsWith(Key, "color") || StartsWith(Key, "material") || StartsWith(Key, "rot") ||
                      std::find_if(std::begin(kWords), std::end(kWords),
                                   [&](const char* w) { return Key == w; }) != std::end(kWords);
  if (!common) return false;
  if (!fElement) {
    fErr = ogBadKey;
    return true;
  }
  TGraphicElement& e = *fElement;
  model::TSymbolicPosition& p = *e.ElementPosition;
  if (StartsWith(Key, "color")) return true;
  if (StartsWith(Key, "material")) {
    // Diffuse, specular, emissive and ambient colour, shininess (integers)
    // and transparency (a real).
    std::vector<std::string> items;
    size_t b = 0;
    for (;;) {
      const size_t c = Value.find(',', b);
      items.push_back(Value.substr(b, c == std::string::npos ? std::string::npos : c - b));
      if (c == std::string::npos) break;
      b = c + 1;
    }
    if (items.size() != 6) {
      fErr = ogBadInteger;
      return true;
    }
    int32_t n[5];
    double transparency = 0;
    for (int i = 0; i < 5; ++i)
      if (!Integer(items[size_t(i)], n[i])) return true;
    if (!Real(items[5], transparency)) return true;
    e.Material.Diffuse = ColorToGLColor(uint32_t(n[0]));
    e.Material.Specular = ColorToGLColor(uint32_t(n[1]));
    e.Material.Emission = ColorToGLColor(uint32_t(n[2]));
    e.Material.Ambient = ColorToGLColor(uint32_t(n[3]));
    e.Material.Shininess = n[4];
    e.Material.Transparency = transparency;
    return true;
  }
  if (Key == "visibleside" || Key == "solidtype") {
    int32_t v = -1;
    if (Key == "visibleside" ? !NameOrNumber(Value, kSideWords, v) : !NameOrNumber(Value, kSolidWords, v)) v = -1;
    // A value that names nothing is refused.
    if (v < 0 || v > 2) {
      fErr = ogBadInteger;
      return true;
    }
    if (Key == "visibleside")
      e.fGLVisibleSide = TGLVisibleSide(v);
    else
      e.SolidType = TSolidType(v);
    return true;
  }
  if (Key == "width") {
    int32_t v = 0;
    if (Integer(Value, v)) e.LineWidth = v;
    return true;
  }
  if (Key == "wired") {
    e.SetGWired(LowerCase(Trim(Value)) == "true");
    return true;
  }
  if (Key == "shift" || Key == "shift2") {
    auto& v = Key == "shift" ? p.ro1 : p.ro2;
    Vector(Value, v[1], v[2], v[3]);
    return true;
  }
  if (Key == "shiftx" || Key == "shifty" || Key == "shiftz") {
    p.ro2[Key[5] - 'x' + 1] = Trim(Value);
    return true;
  }
  if (StartsWith(Key, "rotation")) {
    Turn(p, fElementTurns, Key.substr(8), Value, 8);
    return true;
  }
  if (StartsWith(Key, "rot")) {
    Turn(p, fElementTurns, Key.substr(3), Value, 8);
    e.NewPosType = false;
    return true;
  }
  if (Key == "density") return Real(Value, e.Density), true;
  if (Key == "surfacewidth") return Real(Value, e.SurfaceWidth), true;
  if (Key == "wiresection") return Real(Value, e.WireSection), true;
  return false;
}

bool TOldTextReader::KindKey(const std::string& Key, const std::string& Value) {
  TGraphicElement& e = *fElement;
  const std::string text = Trim(Value);
  auto real = [&](double& Target) {
    Real(Value, Target);
    return true;
  };
  auto count = [&](int32_t& Target) {
    Count(Value, Target);
    return true;
  };
  auto yesno = [&](bool& Target) {
    YesNo(Value, Target);
    return true;
  };
  auto grid = [&](auto& r) {
    if (Key == "p1min") return real(r.p1min);
    if (Key == "p1max") return real(r.p1max);
    if (Key == "p2min") return real(r.p2min);
    if (Key == "p2max") return real(r.p2max);
    if (Key == "np1") return count(r.np1);
    if (Key == "np2") return count(r.np2);
    return false;
  };

  if (auto* r = std::get_if<IPolyRec>(&e.inpelem)) {
    if (StartsWith(Key, "vertices")) {
      PolygonBlock(*r, false);
      return true;
    }
    if (StartsWith(Key, "faces")) {
      PolygonBlock(*r, true);
      return true;
    }
    if (StartsWith(Key, "xyz")) {
      // An optional vertex number may follow; the point is appended.
      int32_t number = 0;
      if (Key.size() > 3 && !TryStrToInt(Key.substr(3), number)) {
        fErr = ogBadKey;
        return true;
      }
      TPolyPoint point;
      if (Vector(Value, point.X[0], point.X[1], point.X[2])) r->PointList.push_back(point);
      return true;
    }
    if (StartsWith(Key, "poly")) {
      const std::string rest = Key.substr(4);
      int32_t side = 0;
      if (!rest.empty() && !(TryStrToInt(rest, side) && side >= 0 && side <= 2)) {
        fErr = ogBadFaceKind;
        return true;
      }
      TPolyFace face;
      face.Side = uint8_t(side);
      size_t b = 0;
      for (;;) {
        const size_t c = Value.find(',', b);
        int32_t i = 0;
        if (!Count(Value.substr(b, c == std::string::npos ? std::string::npos : c - b), i)) return true;
        if (i < 1 || i > int32_t(r->PointList.size())) {
          fErr = ogBadIndex;
          return true;
        }
        face.Indices.push_back(i);
        if (c == std::string::npos) break;
        b = c + 1;
      }
      r->FaceList.push_back(std::move(face));
      return true;
    }
  } else if (auto* r = std::get_if<IEllRec>(&e.inpelem)) {
    if (Key == "a") return r->a = text, true;
    if (Key == "b") return r->b = text, true;
    if (Key == "fill") {
      bool fill = false;
      if (YesNo(Value, fill)) r->fill = fill ? 1 : 0;
      return true;
    }
    if (Key == "n") return count(r->n);
    if (Key == "f1") return real(r->f1);
    if (Key == "f2") return real(r->f2);
  } else if (auto* r = std::get_if<IBarRec>(&e.inpelem)) {
    if (Key == "box") return Vector(Value, r->box[0], r->box[1], r->box[2]), true;
    if (Key == "discret") {
      int32_t n = 0;
      if (Count(Value, n)) r->discret = uint8_t(std::min(n, 255));
      return true;
    }
  } else if (auto* r = std::get_if<ISprRec>(&e.inpelem)) {
    if (Key == "h") return r->h = text, true;
    if (Key == "r") return r->r = text, true;
    if (Key == "n") return count(r->n);
    if (Key == "np") return count(r->np);
  } else if (auto* r = std::get_if<IEldRec>(&e.inpelem)) {
    if (Key == "abc") return Vector(Value, r->abc[0], r->abc[1], r->abc[2]), true;
    if (Key == "nm") return count(r->nm);
    if (Key == "nl") return count(r->nl);
  } else if (auto* r = std::get_if<ICylRec>(&e.inpelem)) {
    if (Key == "h") return r->h = text, true;
    if (Key == "r1") return r->r1 = text, true;
    if (Key == "r2") return r->r2 = text, true;
    if (Key == "f1") return real(r->f1);
    if (Key == "f2") return real(r->f2);
    if (Key == "npc") return count(r->npc);
    if (Key == "npl") return count(r->npl);
    if (Key == "closing") {
      int32_t v = -1;
      if (!NameOrNumber(Value, kClosingWords, v) || v < 0 || v > 2)
        fErr = ogBadInteger;
      else
        r->Closing = TCylinderClosingStyle(v);
      return true;
    }
  } else if (auto* r = std::get_if<IParRec>(&e.inpelem)) {
    if (Key == "x" || Key == "y" || Key == "z") return r->r[size_t(Key[0] - 'x')] = text, true;
    if (grid(*r)) return true;
    if (Key == "triangl") {
      bool v = false;
      if (YesNo(Value, v)) r->triangl = v ? 1 : 0;
      return true;
    }
    if (Key == "lidsp2") return yesno(r->LidsAreP2const);
    if (Key == "lid1") return yesno(r->ShowLid1);
    if (Key == "lid2") return yesno(r->ShowLid2);
    if (Key == "bottom") return yesno(r->ShowBottom);
    if (Key == "npt1" || Key == "npt2") return true;
  } else if (auto* r = std::get_if<IprfRec>(&e.inpelem)) {
    if (Key == "proftype" || Key == "axistype") {
      int32_t v = -1;
      const bool profile = Key == "proftype";
      const bool named = profile ? NameOrNumber(Value, kProfileWords, v) : NameOrNumber(Value, kAxisWords, v);
      if (!named)
        fErr = ogBadInteger;
      else if (v < 0 || v > (profile ? 3 : 5))
        fErr = ogBadIndex;
      else if (profile)
        r->ProfileType = TProfileType(v);
      else
        r->AxisType = TAxisType(v);
      return true;
    }
    if (Key == "pscalex") return real(r->ProfileScaleX);
    if (Key == "pscaley") return real(r->ProfileScaleY);
    if (Key == "ascalex") return real(r->AxisScaleX);
    if (Key == "ascaley") return real(r->AxisScaleY);
    if (Key == "nptprof") return count(r->ProfileDiscret);
    if (Key == "nptaxis") return count(r->AxisDiscret);
    if (Key == "lids") {
      int32_t n = 0;
      if (Count(Value, n)) r->Lids = n != 0;
      return true;
    }
    if (Key == "profplot") {
      if (!r->Plot) r->Plot = std::make_shared<curves::TContinuumList>();
      r->Plot->ReadFromString(text);
      return true;
    }
    if (Key == "axisplot") {
      if (!r->AxisPlot) r->AxisPlot = std::make_shared<curves::TCustomContinuum>();
      r->AxisPlot->ReadFromString(text);
      return true;
    }
    if (Key == "parprofx" || Key == "parprofy") return r->ParamProfile[size_t(Key[7] - 'x')] = text, true;
    if (Key == "parprofpmin") return real(r->ParProfPmin);
    if (Key == "parprofpmax") return real(r->ParProfPmax);
    if (Key == "paraxisx" || Key == "paraxisy" || Key == "paraxisz")
      return r->ParamAxis[size_t(Key[7] - 'x')] = text, true;
    if (Key == "paraxispmin") return real(r->ParAxisPmin);
    if (Key == "paraxispmax") return real(r->ParAxisPmax);
  } else if (auto* r = std::get_if<IZParRec>(&e.inpelem)) {
    if (Key == "functionname") return r->FunctionName = text, true;
    if (grid(*r)) return true;
  } else if (auto* r = std::get_if<IGORec>(&e.inpelem)) {
    if (Key == "igo") return Integer(Value, r->Index), true;
  } else if (auto* r = std::get_if<IASCRec>(&e.inpelem)) {
    if (StartsWith(Key, "smoothing")) {
      int32_t err = 0;
      const double v = base::ReadRealValue(text, err);
      if (err != 0)
        fErr = ogBadIndex;
      else
        r->Smoothing = std::fabs(v);
      return true;
    }
    if (StartsWith(Key, "vertices")) {
      ASCBlock(*r, false);
      return true;
    }
    if (StartsWith(Key, "faces")) {
      ASCBlock(*r, true);
      return true;
    }
  }
  return false;
}

void TOldTextReader::PolygonBlock(IPolyRec& Rec, bool Faces) {
  // Without a brace the key has no data lines.
  if (!fBlockOpen) return;
  fBlockOpen = false;
  std::string text;
  std::string fields[3];
  std::vector<int32_t> numbers;
  while (NextDataLine(text)) {
    if (Faces) {
      if (!FaceLine(text, numbers)) break;
      // Vertex numbers are kept as read; the mesh passes over those that
      // name no vertex.
      TPolyFace face;
      face.Side = uint8_t(numbers[0]);
      face.Indices.assign(numbers.begin() + 1, numbers.end());
      Rec.FaceList.push_back(std::move(face));
    } else {
      if (!VertexLine(text, fields)) break;
      TPolyPoint point;
      for (int k = 0; k < 3; ++k) point.X[size_t(k)] = fields[k];
      Rec.PointList.push_back(std::move(point));
    }
  }
}

void TOldTextReader::ASCBlock(IASCRec& Rec, bool Faces) {
  if (!fBlockOpen) return;
  fBlockOpen = false;
  // Room for 1000 entries to begin with; the arrays double when full.
  if (Faces && Rec.TriangleArray.capacity() < 1000) Rec.TriangleArray.reserve(1000);
  if (!Faces && Rec.VertexArray.capacity() < 1000) Rec.VertexArray.reserve(1000);
  std::string text;
  std::string fields[3];
  std::vector<int32_t> numbers;
  while (NextDataLine(text)) {
    if (Faces) {
      if (!FaceLine(text, numbers)) break;
      numbers.resize(std::max<size_t>(numbers.size(), 3), 0);
      Rec.TriangleArray.push_back({numbers[0], numbers[1], numbers[2]});
      Rec.AscFaceCount = int32_t(Rec.TriangleArray.size());
    } else {
      if (!VertexLine(text, fields)) break;
      TVector3 v{};
      for (int k = 0; k < 3; ++k)
        if (!TryTextToFloat(fields[k], v[k + 1])) {
          // A coordinate that is no number ends the reading.
          fErr = ogBadReal;
          return;
        }
      Rec.VertexArray.push_back(v);
      Rec.AscVertexCount = int32_t(Rec.VertexArray.size());
    }
  }
  if (Faces) {
    Rec.VertexArray.shrink_to_fit();
    Rec.TriangleArray.shrink_to_fit();
  }
}

// ---------------------------------------------------------------- the loop

int32_t TOldTextReader::Run() {
  std::string s;
  bool block = false;
  while (!fEnd && fErr == 0) {
    if (!ReadStatement(s, block)) break;
    fBlockOpen = block;
    const size_t eq = s.find('=');
    if (eq != std::string::npos) {
      const std::string key = Normalised(std::string_view(s).substr(0, eq));
      if (key.empty())
        fErr = ogEmptyKey;
      else
        Key(key, s.substr(eq + 1));
    } else if (!s.empty()) {
      Header(Normalised(s));
    }
    // A block that no key read (its key passed over) is passed over too.
    if (fErr == 0 && fBlockOpen) SkipBlock();
  }
  if (fErr != 0) {
    fList.Clear();
    return fErr;
  }
  // What follows "end;" on its line is no part of the pictures: it stays
  // for the text's own reader.
  if (fPos < fRest.size() && fRestLine >= 0 && fRestLine < fLines.Count() &&
      !IsBlankText(std::string_view(fRest).substr(fPos))) {
    fLines[fRestLine] = fRest.substr(fPos);
    fLineIndex = fRestLine;
  }
  return 0;
}

}  // namespace

int32_t ReadGraphicElementsFromText(model::TZQCustomObject* Owner, model::TGrObList& List, base::TTextLines& Lines,
                                    int& LineIndex, int32_t NameBase) {
  if (LineIndex < 0) LineIndex = 0;
  TOldTextReader reader(Owner, List, Lines, LineIndex, NameBase);
  return reader.Run();
}

}  // namespace zq::graphics
