// The "with ge;" record of a graphic element: reading its statements and
// writing them back in their fixed layout.

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "base/QuotedText.h"
#include "base/ReadUtil.h"
#include "expr/ParameterReaders.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphics/RecordText.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {

// Reads the statements of a graphic element record into the element and writes them back.
// ReadClassParameters wraps the base class read; ReadParameter handles a key common to the kinds
// and passes the rest to ReadKindParameter, which goes by the alternative held in inpelem.
// ReadPolygonBlock takes the lines of a block straight from the reader that lReadPtr points to
// during the read. SaveEx writes the common settings and calls SaveKindLines for those of the
// kind. Both directions share the word tables, so a change on one side needs its match on the
// other. Errors leave through Err or the global GEReadError.
TGEReadError GEReadError;
// Turns on the text form in SaveEx for every save, even when the caller passes TextASC as false.
bool SaveASCAsText = false;
bool ExternalNormalDisplay = false;

// The position of a word is the kind number: ReadParameter passes the index to SetGrElementType
// and SaveEx looks the word up by fGrElementType. Moving a word would give records a different
// kind.
const char* const GrElementWords[14] = {"POLYGON",  "ELLIPSE",       "BAR",      "SPRING", "ELLIPSOID",
                                        "CYLINDER", "PARAMETRICAL",  "PROFILED", "ZPARAMETRICAL",
                                        "SPRING3D", "LINK",          "PLATE",    "GO",     "ASC"};

// Pads only the exponent of the number, so a text without an 'E' comes back unchanged. With
// ExpDigits 10, "1E-5" has one exponent digit and becomes "1E-0005"; with ExpDigits 0 nothing is
// added.
std::string GeneralText(double Value, int Precision, int ExpDigits) {
  std::string s = FloatToStrGeneral(Value, Precision);
  const size_t e = s.find('E');
  if (e == std::string::npos) return s;
  size_t d = e + 1;
  // Steps over the sign, so that the zeros go between it and the first digit.
  if (d < s.size() && (s[d] == '-' || s[d] == '+')) ++d;
  const int digits = int(s.size() - d);
  // Four exponent digits are the most that is asked for, so the 10 passed for the angles means 4.
  const int want = std::min(ExpDigits, 4);
  if (digits < want) s.insert(d, size_t(want - digits), '0');
  return s;
}

// Splits at commas and trims the pieces. KeepBad puts 0 in place of a piece that is no integer, so
// later numbers keep their positions: "1,2,x,4" gives 1, 2, 0, 4, but 1, 2, 4 without it. An empty
// piece after the last comma is dropped in both modes, so "1," gives just 1.
std::vector<int32_t> CommaIntegers(const std::string& Text, bool KeepBad) {
  std::vector<int32_t> out;
  size_t b = 0;
  for (;;) {
    const size_t c = Text.find(',', b);
    const std::string piece = Trim(Text.substr(b, c == std::string::npos ? std::string::npos : c - b));
    int32_t v;
    if (TryStrToInt(piece, v))
      out.push_back(v);
    else if (KeepBad && (!piece.empty() || c != std::string::npos))
      out.push_back(0);
    if (c == std::string::npos) break;
    b = c + 1;
  }
  return out;
}

namespace {

// A text written between double quotes: a double quote of its own would end
// it early and cut the record there, so it is written as '.
std::string QuotedText(const std::string& Text) { return StringReplaceAll(Text, "\"", "'"); }

// In this and the next four tables the index is the enum value: the reader casts the index to the
// enum and the writer casts the enum back to an index. The upper bounds in the range checks and
// clamps follow the table lengths and must change with them.
const char* const kSideWords[] = {"vsBoth", "vsFront", "vsBack"};
const char* const kSolidWords[] = {"Solid", "Caved", "Wired"};
const char* const kClosingWords[] = {"None", "Sector", "Segment"};
const char* const kProfileWords[] = {"ptTube", "ptUser2D", "ptUser3D", "ptParametric"};
const char* const kAxisWords[] = {"atLine", "atCircle", "atUser", "atParametric", "atCurve3D", "at3DPoints"};

// The index of a case-insensitive match in Words, else the text as an
// integer, else -1.
template <size_t N>
int IndexOfNameOrNumber(const std::string& Text, const char* const (&Words)[N]) {
  const std::string t = LowerCase(Trim(Text));
  for (size_t i = 0; i < N; ++i)
    if (t == LowerCase(Words[i])) return int(i);
  // A number comes back as it stands, even one outside the table, so callers check the range
  // before casting it to an enum.
  int32_t v;
  return TryStrToInt(t, v) ? v : -1;
}

std::string RealToStr14(double Value) { return FloatToStrGeneral(Value, 14); }

// Pads on the left to four characters. A longer number is not cut: 12 gets two spaces in front and
// 12345 stays whole.
std::string Int4(int32_t Value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4d", Value);
  return buf;
}

// Four decimals, right-aligned in twelve characters: 1.5 becomes "1.5000" behind six spaces. A
// longer text is not cut.
std::string F12(double Value) {
  std::string s = FloatToStrFixed(Value, 4);
  if (s.size() < 12) s.insert(0, 12 - s.size(), ' ');
  return s;
}

// The comparison is exact, so callers pass the lower-cased value. Anything but the two words reads
// as false and sets Err to 12; otherwise Err is left alone, so an earlier error is not wiped out.
bool YesNo(const std::string& Value, int32_t& Err) {
  if (Value == "yes") return true;
  if (Value != "no") Err = 12;
  return false;
}

int32_t AbsInt(const std::string& Value, int32_t& Err) { return std::abs(base::ReadIntegerValue(Value, Err)); }

}  // namespace

// Clears what an earlier read left, lets the base class read the record, then settles what needs
// the whole record: the edges and the look of an old reference. The result of the base read is
// returned unchanged.
int TGraphicElement::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  if (ElementPosition) {
    // ReadParameter puts a turn after those geAxesCount() reports, so turns from before must go
    // first, or new ones would be added behind them or find no room among the three.
    for (int i = 1; i <= 3; ++i) {
      ElementPosition->Axes[i] = 0;
      ElementPosition->Angles[i] = "0";
    }
  }
  // ReadPolygonBlock takes lines through this pointer. The reader belongs to the caller, so the
  // pointer is set for the base call alone and goes back to null after it.
  lReadPtr = &Reader;
  fReadEdges.Clear();
  const int cmd = model::TBasicElement::ReadClassParameters(Reader, S);
  lReadPtr = nullptr;
  // The edge records read become the element's edges; a NURBS edge without
  // knots keeps no geometry.
  for (T3DCurve* edge : fReadEdges) {
    // The vector is made when the first edge arrives, so a null gEdges stays null without edges,
    // which SaveEx tests. Edges are added behind those the element already has.
    if (!gEdges) gEdges = std::make_unique<std::vector<TEdgeCurve>>();
    TEdgeCurve c = edge->Curve;
    if (c.CurveType == 4 && c.Knots.empty()) c.CurveType = -1;
    gEdges->push_back(std::move(c));
  }
  fReadEdges.Clear();
  // A reference written before the element styles existed shows the
  // material and wire setting of the single element it includes.
  if (const auto* r = std::get_if<IGORec>(&inpelem); r && OldGEStyle)
    if (model::TZQCustomObject* owner = GetElOwner())
      if (auto* go = dynamic_cast<TGraphicObject*>(owner->GOList.GetItem(r->Index)); go && go->GECount() == 1) {
        // This waits until the whole record is read, because the index and the gestyle statement
        // both decide it. An object with several elements has no single look to take over, so the
        // element then keeps its own.
        Material = go->GetGE(0)->Material;
        SetGWired(go->GetGE(0)->fWired);
      }
  return cmd;
}

// Returns true for a key it knows, even when the value is bad: that is reported through Err or
// GEReadError, or the setting just stays. An unknown word for type is the exception and gives
// false. The tests run in order and the first match wins, so a key handled here hides the same key
// in ReadKindParameter.
bool TGraphicElement::ReadParameter(const std::string& Key, const std::string& RawValue, int32_t& Err) {
  if (model::TBasicElement::ReadParameter(Key, RawValue, Err)) return true;
  // Words and numbers are matched in lower case. Texts whose case matters, such as part and file
  // names, are taken from RawValue instead.
  const std::string Value = LowerCase(RawValue);
  TObject* owner = GetElOwner();
  auto expr = [&](std::string& Target) { Target = expr::CheckComponentExpression(Value, owner); };
  // With position 0, rfind can match at the start of the key and nowhere else, which makes this a
  // prefix test.
  auto starts = [&](const char* Prefix) { return Key.rfind(Prefix, 0) == 0; };

  if (Key == "type") {
    for (int k = 0; k < 14; ++k)
      if (Value == LowerCase(GrElementWords[k])) {
        // ReadKindParameter goes by what inpelem holds, so the statements of a kind take effect
        // only once the element is of that kind. SaveEx therefore writes the type first.
        SetGrElementType(k);
        return true;
      }
    return false;
  }
  if (Key == "gestyle") {
    // SaveEx writes this statement for references, so that ReadClassParameters does not replace
    // the material just read by that of the included element.
    OldGEStyle = false;
    return true;
  }
  if (Key == "part") {
    PartName = base::UnquoteValue(RawValue);
    return true;
  }
  if (Key == "hide") {
    Hide = RawValue == "true";
    return true;
  }
  // These keys are accepted without storing anything; returning false would pass them on as
  // unknown.
  if (starts("color") || Key == "enhancedmaterialindex" || Key == "rendermode" || Key == "uniqgeid") return true;
  if (Key == "visibleside") {
    const int v = IndexOfNameOrNumber(Value, kSideWords);
    // A value that names no side keeps the current one. A mesh (ASC)
    // element shows both sides unless its record names a side: a side
    // written for it is read back, so that a saved mesh keeps it.
    if (v >= 0 && v <= 2) fGLVisibleSide = TGLVisibleSide(v);
    return true;
  }
  if (starts("material")) {
    std::string rest = Value;
    // Cuts off the piece before the next comma. Once the list has run out it yields empty pieces,
    // which go to the number readers as they are.
    auto next = [&]() {
      const size_t c = rest.find(',');
      std::string piece = rest.substr(0, c);
      rest = c == std::string::npos ? std::string() : rest.substr(c + 1);
      return piece;
    };
    // The order is fixed and matches SaveEx: four colours, shininess, then transparency from all
    // that is left. "255,0,0,0,30,0.5" gives shininess 30 and transparency 0.5.
    Material.Diffuse = ColorToGLColor(uint32_t(base::ReadIntegerValue(next(), Err)));
    Material.Specular = ColorToGLColor(uint32_t(base::ReadIntegerValue(next(), Err)));
    Material.Emission = ColorToGLColor(uint32_t(base::ReadIntegerValue(next(), Err)));
    Material.Ambient = ColorToGLColor(uint32_t(base::ReadIntegerValue(next(), Err)));
    Material.Shininess = base::ReadIntegerValue(next(), Err);
    Material.Transparency = base::ReadRealValue(rest, Err);
    return true;
  }
  // Switches that the value "true" turns on and any other value off.
  const std::pair<const char*, bool*> switches[] = {
      {"textured", &fTextured}, {"cannotstretch", &CannotStretch}, {"ontop", &OnTop},
      {"wired", &fWired},       {"inversenormal", &NegNormal},     {"usecontactmaterial", &fUseContactMaterial}};
  for (const auto& [word, flag] : switches)
    if (Key == word) {
      *flag = Value == "true";
      return true;
    }
  if (Key == "texturefilename") {
    // File names keep their case.
    TextureFileName = RawValue;
    return true;
  }
  if (Key == "width") {
    // A width that is no integer is a reading error; the width stays.
    int32_t v;
    if (TryStrToInt(Trim(Value), v))
      LineWidth = v;
    else
      Err = 1;
    return true;
  }
  if (Key == "contactmaterial") {
    fContactMaterial = base::UnquoteValue(RawValue);
    return true;
  }
  if (ElementPosition) {
    if (Key == "shift" || Key == "shift2") {
      // The key shift fills ro1; shift2 and the single-component keys below fill ro2. Both are
      // indexed from 1.
      auto& v = Key == "shift" ? ElementPosition->ro1 : ElementPosition->ro2;
      expr::ReadVectorExpressions(Value, owner, v[1], v[2], v[3]);
      return true;
    }
    if (Key == "shiftx" || Key == "shifty" || Key == "shiftz") {
      // The last letter picks the component: 'y' - 'x' + 1 is 2, so shifty sets ro2[2] and leaves
      // the other two alone.
      expr(ElementPosition->ro2[Key[5] - 'x' + 1]);
      return true;
    }
    if (starts("rot")) {
      std::string rest;
      if (starts("rotation")) {
        rest = Key.substr(8);
      } else {
        // The short form, such as rotx, also clears NewPosType; the long form, such as rotationx,
        // leaves it as it is.
        rest = Key.substr(3);
        NewPosType = false;
      }
      const int k = geAxesCount();
      // An empty rest is kept out because find would report it at 0, which would make it a turn
      // about x.
      const size_t at = rest.empty() ? std::string::npos : std::string("xyz").find(rest);
      if (at != std::string::npos && k < 3) {
        // Turns keep the order of their statements, as each goes behind the k already there. With
        // none yet, roty=30 sets Axes[1] to 2 and Angles[1] to "30". A fourth turn is accepted but
        // not stored.
        ElementPosition->Axes[k + 1] = int32_t(at) + 1;
        ElementPosition->Angles[k + 1] = GeneralText(base::ReadRealValue(Value, Err), 10, 10);
      }
      return true;
    }
  }
  if (Key == "solidtype") {
    const int v = IndexOfNameOrNumber(Value, kSolidWords);
    // An unknown word (-1) or a number past 2 keeps the current type and reports no error.
    if (v >= 0 && v <= 2) SolidType = TSolidType(v);
    return true;
  }
  if (Key == "density") {
    Density = base::ReadRealValue(Value, Err);
    return true;
  }
  if (Key == "surfacewidth") {
    SurfaceWidth = base::ReadRealValue(Value, Err);
    return true;
  }
  if (Key == "wiresection") {
    WireSection = base::ReadRealValue(Value, Err);
    return true;
  }
  // The position sees the key before the kind does, so a key it claims does not reach
  // ReadKindParameter.
  if (ElementPosition && ElementPosition->ReadParameter(Key, RawValue, Err)) return true;
  return ReadKindParameter(Key, RawValue, Value, Err);
}

// Tries the keys of the kind that inpelem holds and no others; a key of another kind ends at the
// final false. The small lambdas return true so that a branch can store the value and report the
// key as known in one return.
bool TGraphicElement::ReadKindParameter(const std::string& Key, const std::string& RawValue,
                                        const std::string& Value, int32_t& Err) {
  TObject* owner = GetElOwner();
  auto expr = [&](std::string& Target) {
    Target = expr::CheckComponentExpression(Value, owner);
    return true;
  };
  auto real = [&](double& Target) {
    Target = base::ReadRealValue(Value, Err);
    return true;
  };
  auto absint = [&](int32_t& Target) {
    Target = AbsInt(Value, Err);
    return true;
  };
  auto yesno = [&](bool& Target) {
    Target = YesNo(Value, Err);
    return true;
  };
  auto starts = [&](const char* Prefix) { return Key.rfind(Prefix, 0) == 0; };
  // The parameter ranges and counts of the surfaces given over two
  // parameters.
  auto gridKey = [&](auto& r) {
    // Pairing keys with field addresses lets IParRec and IZParRec share this code. A false result
    // tells the caller to go on with its own keys.
    const std::pair<const char*, double*> reals[] = {
        {"p1min", &r.p1min}, {"p1max", &r.p1max}, {"p2min", &r.p2min}, {"p2max", &r.p2max}};
    for (const auto& [word, field] : reals)
      if (Key == word) return real(*field);
    if (Key == "np1") return absint(r.np1);
    if (Key == "np2") return absint(r.np2);
    return false;
  };

  if (auto* r = std::get_if<IEllRec>(&inpelem)) {
    if (Key == "a") return expr(r->a);
    if (Key == "b") return expr(r->b);
    if (Key == "fill") {
      r->fill = YesNo(Value, Err) ? 1 : 0;
      return true;
    }
    if (Key == "n") return absint(r->n);
    if (Key == "f1") return real(r->f1);
    if (Key == "f2") return real(r->f2);
  } else if (auto* r = std::get_if<IBarRec>(&inpelem)) {
    if (Key == "box") {
      expr::ReadVectorExpressions(Value, owner, r->box[0], r->box[1], r->box[2]);
      return true;
    }
    if (Key == "discret") {
      r->discret = uint8_t(AbsInt(Value, Err));
      return true;
    }
  } else if (auto* r = std::get_if<ISprRec>(&inpelem)) {
    if (Key == "h") return expr(r->h);
    if (Key == "r") return expr(r->r);
    if (Key == "n") return absint(r->n);
    if (Key == "np") return absint(r->np);
  } else if (auto* r = std::get_if<IEldRec>(&inpelem)) {
    if (Key == "abc") {
      expr::ReadVectorExpressions(Value, owner, r->abc[0], r->abc[1], r->abc[2]);
      return true;
    }
    if (Key == "nm") return absint(r->nm);
    if (Key == "nl") return absint(r->nl);
  } else if (auto* r = std::get_if<ICylRec>(&inpelem)) {
    if (Key == "h") return expr(r->h);
    if (Key == "r1") return expr(r->r1);
    if (Key == "r2") return expr(r->r2);
    if (Key == "f1") return real(r->f1);
    if (Key == "f2") return real(r->f2);
    if (Key == "npc") return absint(r->npc);
    if (Key == "npl") return absint(r->npl);
    if (Key == "closing") {
      const int v = IndexOfNameOrNumber(Value, kClosingWords);
      if (v >= 0 && v <= 2) r->Closing = TCylinderClosingStyle(v);
      return true;
    }
  } else if (auto* r = std::get_if<IParRec>(&inpelem)) {
    if (Key == "x" || Key == "y" || Key == "z") {
      // The letter of the key is the index: 'z' - 'x' is 2.
      r->r[Key[0] - 'x'] = base::UnquoteValue(Value);
      return true;
    }
    if (gridKey(*r)) return true;
    if (Key == "triangl") {
      r->triangl = YesNo(Value, Err) ? 1 : 0;
      return true;
    }
    if (Key == "lidsp2") return yesno(r->LidsAreP2const);
    if (Key == "lid1") return yesno(r->ShowLid1);
    if (Key == "lid2") return yesno(r->ShowLid2);
    if (Key == "bottom") return yesno(r->ShowBottom);
    if (Key == "npt1" || Key == "npt2") return true;
  } else if (auto* r = std::get_if<IprfRec>(&inpelem)) {
    if (Key == "proftype") {
      const int v = IndexOfNameOrNumber(Value, kProfileWords);
      // A number past the last type is reported through GEReadError, while an unknown word (-1)
      // passes without a report. In both cases the current type stays.
      if (v > 3)
        GEReadError.Code = 1;
      else if (v >= 0)
        r->ProfileType = TProfileType(v);
      return true;
    }
    if (Key == "axistype") {
      const int v = IndexOfNameOrNumber(Value, kAxisWords);
      if (v > 5)
        GEReadError.Code = 1;
      else if (v >= 0)
        r->AxisType = TAxisType(v);
      return true;
    }
    if (Key == "pscalex") return real(r->ProfileScaleX);
    if (Key == "pscaley") return real(r->ProfileScaleY);
    if (Key == "ascalex") return real(r->AxisScaleX);
    if (Key == "ascaley") return real(r->AxisScaleY);
    if (Key == "nptprof") {
      // The sign is dropped before the cap, so -900 gives 800. The count for the axis, nptaxis,
      // has no such cap.
      r->ProfileDiscret = std::min(AbsInt(Value, Err), 800);
      return true;
    }
    if (Key == "nptaxis") return absint(r->AxisDiscret);
    if (Key == "lids") {
      r->Lids = AbsInt(Value, Err) != 0;
      return true;
    }
    if (Key == "parprofx" || Key == "parprofy") {
      // Position 7 is the last letter of the key, so parprofy goes to ParamProfile[1]. The axis
      // keys below have the same length and work the same way.
      r->ParamProfile[Key[7] - 'x'] = base::UnquoteWhole(Value);
      return true;
    }
    if (Key == "parprofpmin") return real(r->ParProfPmin);
    if (Key == "parprofpmax") return real(r->ParProfPmax);
    if (Key == "paraxisx" || Key == "paraxisy" || Key == "paraxisz") {
      r->ParamAxis[Key[7] - 'x'] = base::UnquoteWhole(Value);
      return true;
    }
    if (Key == "paraxispmin") return real(r->ParAxisPmin);
    if (Key == "paraxispmax") return real(r->ParAxisPmax);
    if (Key == "profplot") {
      // Made when the first contour text is read, so a profile without one can keep a null Plot,
      // and SaveKindLines then writes no profplot.
      if (!r->Plot) r->Plot = std::make_shared<curves::TContinuumList>();
      r->Plot->ReadFromString(Value);
      return true;
    }
    if (Key == "axisplot") {
      if (!r->AxisPlot) r->AxisPlot = std::make_shared<curves::TCustomContinuum>();
      r->AxisPlot->ReadFromString(Value);
      return true;
    }
    if (Key == "curve") {
      // The model's curve of that name; none when the model has no such
      // curve. A name written with ' for its double quotes finds its curve
      // too.
      model::TZQCustomObject* model = GetElOwner();
      const std::string name = base::UnquoteValue(RawValue);
      r->Curve = model ? dynamic_cast<model::TBasicElement*>(model->GetElementByFullName(numerics::etCurve, name))
                       : nullptr;
      // Runs after the exact lookup, so a curve whose name really holds ' wins. A curve named P"1
      // is saved as P'1; passing its name through QuotedText gives that same text, and so it is
      // found. Among several such curves the first in CurveList is taken.
      if (model && !r->Curve && name.find('\'') != std::string::npos)
        for (model::TZQCurve* c : model->CurveList)
          if (c && QuotedText(c->Name()) == name) {
            r->Curve = c;
            break;
          }
      return true;
    }
    if (Key == "reverse") return yesno(r->Reverse);
    if (Key == "donotrotate") return yesno(r->DoNotRotateAboutTangent);
  } else if (auto* r = std::get_if<IZParRec>(&inpelem)) {
    if (Key == "functionname") {
      r->FunctionName = Value;
      return true;
    }
    if (gridKey(*r)) return true;
  } else if (auto* r = std::get_if<ISpr3DRec>(&inpelem)) {
    if (Key == "h") return expr(r->h);
    if (Key == "r") return expr(r->r);
    if (Key == "d") return expr(r->d);
    if (Key == "n") return absint(r->ncoil);
    if (Key == "n1") return absint(r->n1);
    if (Key == "n2") return absint(r->n2);
    if (Key == "right") {
      r->right = Value == "true";
      return true;
    }
  } else if (auto* r = std::get_if<ILinkRec>(&inpelem)) {
    // The order of the keys is the order of Points, so y2 is entry 4. SaveKindLines writes the
    // entries by the same positions.
    static const char* const keys[] = {"x1", "y1", "z1", "x2", "y2", "z2"};
    for (int i = 0; i < 6; ++i)
      if (Key == keys[i]) return expr(r->Points[i]);
    if (Key == "r") return expr(r->Radius);
    if (Key == "w") return expr(r->GeWidth);
    if (Key == "plane") {
      r->LocationPlane = base::ReadIntegerValue(Value, Err);
      return true;
    }
  } else if (auto* r = std::get_if<IPlateRec>(&inpelem)) {
    static const char* const keys[] = {"x1", "y1", "z1", "x2", "y2", "z2", "x3", "y3", "z3"};
    for (int i = 0; i < 9; ++i)
      if (Key == keys[i]) return expr(r->Points[i]);
    if (Key == "r") return expr(r->Radius);
    if (Key == "w") return expr(r->GeWidth);
  } else if (auto* r = std::get_if<IGORec>(&inpelem)) {
    if (Key == "igo") {
      r->Index = base::ReadIntegerValue(Value, Err);
      return true;
    }
  } else if (auto* r = std::get_if<IPolyRec>(&inpelem)) {
    if (starts("vertices")) {
      // The key merely opens the block. Its rows stand on lines of their own, which
      // ReadPolygonBlock takes from the reader itself.
      ReadPolygonBlock(*r, false, Err);
      return true;
    }
    if (starts("faces")) {
      ReadPolygonBlock(*r, true, Err);
      return true;
    }
    if (starts("xyz")) {
      const std::string rest = Key.substr(3);
      for (char c : rest)
        if (c < '0' || c > '9') {
          // The digits after xyz are checked but not used: a point gets its number from the order
          // of reading.
          GEReadError.Code = 7;
          return true;
        }
      TPolyPoint p;
      expr::ReadVectorExpressions(RawValue, owner, p.X[0], p.X[1], p.X[2]);
      r->PointList.push_back(p);
      return true;
    }
    if (starts("poly")) {
      const std::string rest = Key.substr(4);
      if (!(rest.empty() || rest == "0" || rest == "1" || rest == "2")) {
        GEReadError.Code = 11;
        return true;
      }
      TPolyFace f;
      // The digit after poly is the side: poly2 gives 2 and plain poly gives 0.
      f.Side = uint8_t(rest.empty() ? 0 : rest[0] - '0');
      size_t b = 0;
      for (;;) {
        const size_t c = Value.find(',', b);
        const int32_t i = AbsInt(Value.substr(b, c == std::string::npos ? std::string::npos : c - b), Err);
        // Indices count from 1 and must name points already read, so the points have to come
        // before the faces. With four points, "1,2,9,3" sets Err to 3 and stops at the 9; the face
        // is still added, with points 1 and 2.
        if (i < 1 || i > int32_t(r->PointList.size())) {
          Err = 3;
          break;
        }
        f.Indices.push_back(i);
        if (c == std::string::npos) break;
        b = c + 1;
      }
      r->FaceList.push_back(std::move(f));
      return true;
    }
  } else if (std::holds_alternative<IASCRec>(inpelem)) {
    return ReadASCParameter(Key, RawValue, Value, Err);
  }
  return false;
}

// Takes rows from reader->index on, until a line with '}', a row that lacks a separator, or the
// end of the lines. Points are added to those already there, while a faces block replaces FaceList
// as a whole. Without a reader nothing changes, so this has an effect only while
// ReadClassParameters is running.
void TGraphicElement::ReadPolygonBlock(IPolyRec& Rec, bool Faces, int32_t& Err) {
  base::TReadUtil* reader = lReadPtr;
  if (!reader || !reader->Lines) return;
  std::vector<TPolyFace> faces;
  auto& lines = *reader->Lines;
  while (reader->index >= 0 && reader->index < lines.Count()) {
    std::string text(lines.View(reader->index));
    // A line taken here is blanked so that it is not met again as a statement. The text is a copy
    // made before that. On a break the index stays at the line just blanked.
    lines[reader->index].clear();
    if (text.find('}') != std::string::npos) break;
    if (Faces) {
      for (char& c : text)
        if (c == '\t') c = ' ';
      const size_t semi = text.find(';');
      if (semi == std::string::npos) break;
      // KeepBad matters here: a bad number becomes 0 and fails the range check below, instead of
      // vanishing and leaving the face one corner short without a report.
      const std::vector<int32_t> n = CommaIntegers(text.substr(0, semi), true);
      TPolyFace f;
      // The first number is the side, the rest are point numbers: "1,1,2,3;" is side 1 with points
      // 1, 2 and 3.
      if (!n.empty()) f.Side = uint8_t(n[0]);
      f.Indices.assign(n.begin() + (n.empty() ? 0 : 1), n.end());
      // A face naming a point that is not there is kept as read and reported;
      // the mesh builders skip such entries.
      for (int32_t i : f.Indices)
        if (i < 1 || i > int32_t(Rec.PointList.size())) Err = 3;
      faces.push_back(std::move(f));
    } else {
      // Each search starts behind the last separator, and a missing one carries npos down to semi,
      // which ends the block. In "0,a+1,2.5;" they stand at 1, 5 and 9, so the cuts below give
      // "0", "a+1" and "2.5".
      const size_t c1 = text.find(',');
      const size_t c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
      const size_t semi = c2 == std::string::npos ? c2 : text.find(';', c2 + 1);
      if (semi == std::string::npos) break;
      TPolyPoint p;
      p.X[0] = expr::ReadComponentExpression(Trim(text.substr(0, c1)), GetElOwner());
      p.X[1] = expr::ReadComponentExpression(Trim(text.substr(c1 + 1, c2 - c1 - 1)), GetElOwner());
      p.X[2] = expr::ReadComponentExpression(Trim(text.substr(c2 + 1, semi - c2 - 1)), GetElOwner());
      Rec.PointList.push_back(p);
    }
    ++reader->index;
  }
  // The rows are gathered aside and put in place at the end, so a block without rows empties
  // FaceList.
  if (Faces) Rec.FaceList = std::move(faces);
}

void TGraphicElement::Save(TStringList& Lines) { SaveEx(Lines, false); }

// Either TextASC or SaveASCAsText asks for the text form, which also brings the edges into the
// record. The kind's own lines come after the common ones, and edges and faces follow them.
void TGraphicElement::SaveEx(TStringList& Lines, bool TextASC) {
  const bool hasInput = !std::holds_alternative<std::monostate>(inpelem);
  if (hasInput && fGrElementType >= 0 && fGrElementType <= 13)
    Lines.Add(std::string("  with ge; type=") + GrElementWords[fGrElementType] + ";");
  if (fGrElementType == TGrElementKind::GO) Lines.Add("  gestyle=new;");
  if (!PartName.empty()) Lines.Add("  part=\"" + QuotedText(PartName) + "\";");
  if (CannotStretch) Lines.Add(std::string("  cannotstretch = true; ") + (OnTop ? " ontop = true; " : ""));
  // Each switch on its own, so that none is lost on a save and read.
  if (OnTop && !CannotStretch) Lines.Add("  ontop = true;");
  if (Hide) Lines.Add("  hide=true;");
  if (hasInput) {
    // The clamp keeps the index inside the table whatever the field holds. The material values go
    // out in the order in which ReadParameter takes them.
    Lines.Add(std::string("  VisibleSide=") + kSideWords[std::clamp(int(fGLVisibleSide), 0, 2)] + ";" +
              "  material=" + IntToStr(GLColorToColor(Material.Diffuse)) + "," +
              IntToStr(GLColorToColor(Material.Specular)) + "," + IntToStr(GLColorToColor(Material.Emission)) +
              "," + IntToStr(GLColorToColor(Material.Ambient)) + "," + IntToStr(Material.Shininess) + "," +
              FloatToStrGeneral(Material.Transparency, 15) + ";");
    if (fTextured) {
      Lines.Add("  textured=true;");
      if (!TextureFileName.empty()) Lines.Add("  texturefilename=" + TextureFileName + ";");
    }
    TakeOldTurnOrder();
    if (ElementPosition) ElementPosition->Save(Lines);
    if (fWired) Lines.Add("  wired=true;");
    if (NegNormal) Lines.Add("  inversenormal=true;");
    Lines.Add("  width=" + IntToStr(LineWidth) + ";");
    std::string s = " ";
    if (SolidType != stSolid) s += std::string(" SolidType=") + kSolidWords[std::clamp(int(SolidType), 0, 2)] + ";";
    s += " Density=" + RealToStr14(Density) + ";";
    // A width or section of 0 is written too: left out, it would read back
    // as the default of 5.
    s += " SurfaceWidth=" + RealToStr14(SurfaceWidth) + ";";
    s += " WireSection=" + RealToStr14(WireSection) + ";";
    Lines.Add(s);
    if (fUseContactMaterial) Lines.Add("  UseContactMaterial=true; ContactMaterial=" + fContactMaterial + ";");
    SaveKindLines(Lines, TextASC || SaveASCAsText);
  }
  if ((TextASC || SaveASCAsText) && gEdges) {
    // One record serves as the writer for all edges, its Curve being overwritten for each. It has
    // no part in the element afterwards.
    T3DCurve record(nullptr);
    for (const TEdgeCurve& e : *gEdges) {
      record.Curve = e;
      record.Save(Lines);
    }
  }
  if (gFaces)
    for (TFace* f : *gFaces) f->Save(Lines);
}

// Writes, for the alternative held, the statements that ReadKindParameter knows for it. A
// statement left out here leaves the field at what it was before the read.
void TGraphicElement::SaveKindLines(TStringList& Lines, bool TextASC) {
  auto fLine = [&](double f1, double f2) {
    // Nothing is written when both are 0. Adding absolute values keeps a pair such as -1 and 1
    // from cancelling out and being lost.
    if (std::fabs(f1) + std::fabs(f2) != 0) Lines.Add("  f1=" + F12(f1) + ";" + " f2=" + F12(f2) + ";");
  };
  auto pLine = [&](const char* p, double mn, double mx, int32_t n) {
    // For "p1", 0, 6.2832 and 20 this gives p1min and p1max in twelve characters each, then
    // np1=20. The range ends are rounded to four decimals by F12.
    Lines.Add(std::string("  ") + p + "min=" + F12(mn) + ";" + " " + p + "max=" + F12(mx) + ";" + " n" + p + "=" +
              IntToStr(n) + ";");
  };
  if (auto* r = std::get_if<IPolyRec>(&inpelem)) {
    // The points go first because the reader checks face entries against the points it already
    // has. The line with '}' is what ends a block on reading.
    Lines.Add("  Vertices = {");
    for (const TPolyPoint& p : r->PointList) Lines.Add("  " + p.X[0] + "," + p.X[1] + "," + p.X[2] + ";");
    Lines.Add("  };");
    if (!r->FaceList.empty()) {
      Lines.Add("  Faces = {");
      for (const TPolyFace& f : r->FaceList) {
        std::string s = IntToStr(f.Side) + ",";
        // Commas go between the entries only. A face of side 1 without entries becomes "1,;", and
        // since CommaIntegers drops the empty last piece, it reads back as side 1 with no points.
        for (size_t i = 0; i < f.Indices.size(); ++i) s += (i ? "," : "") + IntToStr(f.Indices[i]);
        Lines.Add(s + ";");
      }
      Lines.Add("  };");
    }
  } else if (auto* r = std::get_if<IEllRec>(&inpelem)) {
    Lines.Add("  a=" + r->a + "; b=" + r->b + ";" + (r->fill != 0 ? " fill=yes;" : " fill=no;") + " n=" + Int4(r->n) +
              ";");
    fLine(r->f1, r->f2);
  } else if (auto* r = std::get_if<IBarRec>(&inpelem)) {
    Lines.Add("  discret=" + IntToStr(r->discret) + ";" + "  box" + "=" + r->box[0] + "," + r->box[1] + "," +
              r->box[2] + ";");
  } else if (auto* r = std::get_if<ISprRec>(&inpelem)) {
    Lines.Add("  h=" + r->h + "; r=" + r->r + ";" + " n=" + IntToStr(r->n) + ";" + " np=" + IntToStr(r->np) + ";");
  } else if (auto* r = std::get_if<IEldRec>(&inpelem)) {
    Lines.Add("  abc=" + r->abc[0] + "," + r->abc[1] + "," + r->abc[2] + ";");
    Lines.Add("  nm=" + IntToStr(r->nm) + ";" + " nl=" + IntToStr(r->nl) + ";");
  } else if (auto* r = std::get_if<ICylRec>(&inpelem)) {
    Lines.Add("  h=" + r->h + "; r1=" + r->r1 + "; r2=" + r->r2 + ";");
    fLine(r->f1, r->f2);
    std::string s = "  npc=" + IntToStr(r->npc) + ";" + " npl=" + IntToStr(r->npl) + ";";
    if (r->Closing != ccsNone) s += std::string(" closing=") + kClosingWords[std::clamp(int(r->Closing), 0, 2)] + ";";
    Lines.Add(s);
  } else if (auto* r = std::get_if<IParRec>(&inpelem)) {
    Lines.Add("  x=\"" + QuotedText(r->r[0]) + "\";");
    Lines.Add("  y=\"" + QuotedText(r->r[1]) + "\";");
    Lines.Add("  z=\"" + QuotedText(r->r[2]) + "\";");
    pLine("p1", r->p1min, r->p1max, r->np1);
    pLine("p2", r->p2min, r->p2max, r->np2);
    if (r->triangl != 0) Lines.Add("  triangl=yes;");
    // Without this test a surface with none of these switches on would get a line holding just a
    // blank.
    if (r->LidsAreP2const || r->ShowLid1 || r->ShowLid2 || r->ShowBottom) {
      std::string s = " ";
      if (r->LidsAreP2const) s += " LidsP2=yes;";
      if (r->ShowLid1) s += " Lid1=yes;";
      if (r->ShowLid2) s += " Lid2=yes;";
      if (r->ShowBottom) s += " Bottom=yes;";
      Lines.Add(s);
    }
  } else if (auto* r = std::get_if<IprfRec>(&inpelem)) {
    // The scales are written with ten digits and no exponent padding. The lids go out as 1 or 0,
    // since the reader takes a number here and not yes or no.
    Lines.Add(std::string("  proftype=") + kProfileWords[std::clamp(int(r->ProfileType), 0, 3)] + ";" +
              " pscalex=" + GeneralText(r->ProfileScaleX, 10, 0) + ";" + " pscaley=" +
              GeneralText(r->ProfileScaleY, 10, 0) + ";" + " nptprof=" + IntToStr(r->ProfileDiscret) + ";" +
              " lids=" + (r->Lids ? "1" : "0") + ";");
    Lines.Add(std::string("  axistype=") + kAxisWords[std::clamp(int(r->AxisType), 0, 5)] + ";" + " ascalex=" +
              GeneralText(r->AxisScaleX, 10, 0) + ";" + " ascaley=" + GeneralText(r->AxisScaleY, 10, 0) + ";" +
              " nptaxis=" + IntToStr(r->AxisDiscret) + ";");
    // Each contour text is one entry of the lines, its nodes on lines of
    // their own.
    if (r->Plot && r->Plot->Count() > 0) {
      TStringStream text;
      r->Plot->WriteToStream(text, 4);
      Lines.Add("  profplot={\r\n" + text.DataString() + "  };");
    }
    if (r->AxisPlot && r->AxisPlot->Count() > 0) {
      TStringStream text;
      r->AxisPlot->WriteToStream(text, 4);
      Lines.Add("  axisplot={\r\n" + text.DataString() + "  };");
    }
    // One text is enough for both to be written together with their range, so an empty partner is
    // written too. The axis below follows the same rule with three texts.
    if (!r->ParamProfile[0].empty() || !r->ParamProfile[1].empty()) {
      Lines.Add("  ParProfX=" + base::QuoteIfCutting(r->ParamProfile[0]) + ";");
      Lines.Add("  ParProfY=" + base::QuoteIfCutting(r->ParamProfile[1]) + ";");
      Lines.Add("  ParProfPmin=" + GeneralText(r->ParProfPmin, 10, 0) + ";");
      Lines.Add("  ParProfPmax=" + GeneralText(r->ParProfPmax, 10, 0) + ";");
    }
    if (!r->ParamAxis[0].empty() || !r->ParamAxis[1].empty() || !r->ParamAxis[2].empty()) {
      Lines.Add("  ParAxisX=" + base::QuoteIfCutting(r->ParamAxis[0]) + ";");
      Lines.Add("  ParAxisY=" + base::QuoteIfCutting(r->ParamAxis[1]) + ";");
      Lines.Add("  ParAxisZ=" + base::QuoteIfCutting(r->ParamAxis[2]) + ";");
      Lines.Add("  ParAxisPmin=" + GeneralText(r->ParAxisPmin, 10, 0) + ";");
      Lines.Add("  ParAxisPmax=" + GeneralText(r->ParAxisPmax, 10, 0) + ";");
    }
    // The curve is saved by name, and only while the axis is of the curve type; a Curve still set
    // under another axis type is not written.
    if (r->Curve && r->AxisType == atCurve3D) Lines.Add("  curve=\"" + QuotedText(r->Curve->Name()) + "\";");
    if (r->Reverse) Lines.Add("  Reverse=yes;");
    if (r->DoNotRotateAboutTangent) Lines.Add("  donotrotate=yes;");
  } else if (auto* r = std::get_if<IZParRec>(&inpelem)) {
    Lines.Add("  functionname=" + r->FunctionName + ";");
    pLine("p1", r->p1min, r->p1max, r->np1);
    pLine("p2", r->p2min, r->p2max, r->np2);
  } else if (auto* r = std::get_if<ISpr3DRec>(&inpelem)) {
    Lines.Add("  h=" + r->h + "; r=" + r->r + "; d=" + r->d + ";" + " n=" + IntToStr(r->ncoil) + ";" + " n1=" +
              IntToStr(r->n1) + ";");
    Lines.Add(" n2=" + IntToStr(r->n2) + ";");
    // Only false is written. A missing statement leaves the flag as it stood before the read.
    if (!r->right) Lines.Add(" right=false;");
  } else if (auto* r = std::get_if<ILinkRec>(&inpelem)) {
    const auto& p = r->Points;
    Lines.Add("  x1=" + p[0] + "; y1=" + p[1] + "; z1=" + p[2] + ";");
    Lines.Add("  x2=" + p[3] + "; y2=" + p[4] + "; z2=" + p[5] + ";");
    Lines.Add("  r=" + r->Radius + "; w=" + r->GeWidth + "; plane = " + IntToStr(r->LocationPlane) + ";");
    Lines.Add("");
  } else if (auto* r = std::get_if<IPlateRec>(&inpelem)) {
    const auto& p = r->Points;
    Lines.Add("  x1=" + p[0] + "; y1=" + p[1] + "; z1=" + p[2] + ";");
    Lines.Add("  x2=" + p[3] + "; y2=" + p[4] + "; z2=" + p[5] + ";");
    Lines.Add("  x3=" + p[6] + "; y3=" + p[7] + "; z3=" + p[8] + ";");
    Lines.Add("  r=" + r->Radius + "; w=" + r->GeWidth + ";");
    Lines.Add("");
  } else if (auto* r = std::get_if<IGORec>(&inpelem)) {
    Lines.Add(" igo=" + IntToStr(r->Index) + ";");
  } else if (std::holds_alternative<IASCRec>(inpelem)) {
    SaveASCLines(Lines, TextASC);
  }
}

}  // namespace zq::graphics
