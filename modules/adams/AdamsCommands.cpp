// The command-file pass of the Adams import: the Adams/View commands that
// give the converted bodies their pictures (shapes on the parts' markers,
// their colours and visibility), the model its name and the spring and
// damper elements the curves of their property files.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "expr/ExpressionText.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/PointLaws.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"
#include "modules/adams/AdamsText.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {

using graphics::TGraphicElement;
using graphics::TGrElementKind;
using model::TBody;
using model::TZQ3dOrientedPoint;

namespace {

// When S is shorter than P, compare sees only what S has and reports a difference, so a short text
// gives false instead of reading past its end.
bool StartsWith(const std::string& S, std::string_view P) { return S.compare(0, P.size(), P) == 0; }

// Value in the general format with Digits significant digits, '.' always.
std::string General(double Value, int Digits) {
  char buf[64];
  // to_chars ignores the locale, which keeps '.' as the decimal point. The callers here ask for 6
  // to 15 digits, so sign, digits, point and exponent fit well inside the buffer.
  auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, Digits);
  std::string s(buf, r.ptr);
  // to_chars writes "1e-05"; the program's texts write exponents as "1E-5".
  const size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string exp = s.substr(e + 1);
    const bool neg = !exp.empty() && exp[0] == '-';
    // The sign is remembered above and cut off here, then the leading zeros go while at least one
    // digit stays. "1e-05" becomes "1E-5" and "1e+20" becomes "1E20".
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = s.substr(0, e) + "E" + (neg ? "-" : "") + exp;
  }
  return s;
}

// A number of the command file; the number reader's error otherwise.
double Number(const std::string& Text) { return StrToFloat(Text); }

// The sides of a cylinder's or frustum's picture: a polygon has three at
// least; a thousand draw a smooth outline at any size on a screen.
constexpr int kMinCylinderSides = 3;
constexpr int kMaxCylinderSides = 1000;

// The colours of the attributes command as 0x00BBGGRR.
bool ColourByName(const std::string& Name, uint32_t& Colour) {
  struct TEntry {
    const char* Name;
    uint32_t R, G, B;
  };
  static const TEntry table[] = {
      {"magenta", 128, 0, 128}, {"violet", 128, 0, 128},   {"maize", 255, 255, 0},     {"yellow", 255, 255, 0},
      {"red", 255, 0, 0},       {"white", 255, 255, 255}, {"black", 0, 0, 0},         {"green", 0, 128, 0},
      {"gray", 128, 128, 128},  {"dark_gray", 128, 128, 128}, {"maroon", 128, 0, 0},  {"navy", 0, 0, 128},
      {"silver", 192, 192, 192}, {"blue", 0, 0, 255},     {"blue_gray", 0, 0, 255}};
  for (const auto& e : table)
    if (Name == e.Name) {
      // Red goes to the lowest byte: maroon (128, 0, 0) gives 0x00000080 and navy (0, 0, 128)
      // gives 0x00800000. For a name outside the table Colour keeps its old value and the result
      // is false.
      Colour = e.R | (e.G << 8) | (e.B << 16);
      return true;
    }
  return false;
}

// Ok tells only whether the file could be opened, so an empty file gives no lines but Ok true. The
// file is opened in binary mode, so a '\r' before the line end is removed by hand and files with
// either kind of line end give the same lines.
std::vector<std::string> LoadLines(const std::string& Path, bool& Ok) {
  std::vector<std::string> lines;
  std::ifstream in(Path, std::ios::binary);
  Ok = bool(in);
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The path's '/' or '\' as this system's separator.
std::string NativePath(std::string Path) {
  for (char& c : Path)
    if (c == '\\') c = '/';
  return Path;
}

}  // namespace

// Only stores the lines; ReadCommandFile interprets them. The old lines are replaced even on
// failure, which leaves CMDFile empty.
bool TAdamsModelConversion::LoadCommandFile(const std::string& Path) {
  bool ok = false;
  CMDFile = LoadLines(Path, ok);
  return ok;
}

// Takes the command lines from a text in memory and splits them as LoadLines does, so
// ReadCommandFile sees no difference between the two sources.
void TAdamsModelConversion::SetCommandLines(const std::string& Text) {
  CMDFile.clear();
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    CMDFile.push_back(line);
  }
}

// Index is the last line already consumed: reading begins at Index + 1, and on return Index stands
// on the last line of the command. An empty result means that no command is left, which
// ReadCommandFile takes as the end.
std::string TAdamsModelConversion::ReadCommand(int& Index) const {
  const int count = int(CMDFile.size());
  auto line = [&](int i) -> const std::string& { return CMDFile[size_t(i)]; };
  auto blank = [&](int i) { return Trim(line(i)).empty(); };
  std::string command;
  // Comment lines, and empty lines, where a command may begin.
  while (Index + 1 < count && (blank(Index + 1) || line(Index + 1)[0] == '!')) ++Index;
  if (Index + 1 >= count) return command;
  command = line(++Index);
  // Index is zero-based and has just moved to the command's first line, so this is the one-based
  // line number shown in error messages, even when the command runs over several lines.
  CommandLine = Index + 1;
  // Continuation lines follow a line ending in '&'; an empty line ends the
  // command, so it never joins two commands.
  while (Index + 1 < count && !TrimRight(command).empty() && TrimRight(command).back() == '&' && !blank(Index + 1))
    command += line(++Index);
  return command;
}

// Reads the stored lines command by command. State passes between commands through members: a
// geometry command sets CurrentElement for the attributes that follow, and a variable command sets
// ElementPath for the force look-ups. These and the property units are reset here, so a second run
// starts without leftovers.
void TAdamsModelConversion::ReadCommandFile() {
  CMDIndex = 0;
  CurrentElement = nullptr;
  ElementPath.clear();
  PropertyUnits = PropertyFileUnits();
  const int count = int(CMDFile.size());
  if (Progress) Progress(0);
  while (CMDIndex + 1 < count) {
    std::string command = ReadCommand(CMDIndex);
    if (command.empty()) break;
    // The whole command is put in lower case, values included. The look-ups therefore lower the
    // model's own names before comparing, and file names taken from a command arrive in lower case
    // too.
    command = LowerCase(command);
    zq::expr::RemoveWhiteSpace(command);
    // The '&' of a continued line becomes a parameter separator. "part attributes &" followed by
    // "color=red" ends up as "partattributes,color=red".
    SubstituteChar(command, '&', ',');
    try {
      // White space is gone by now, so the command words are matched as one run of letters.
      // Commands with other beginnings are passed over, and a model name is taken only while none
      // is known.
      if (StartsWith(command, "geometrycreate")) ReadGeometryCreate(command);
      else if (StartsWith(command, "partattributes") || StartsWith(command, "geometryattributes"))
        ReadAttributes(command);
      else if (StartsWith(command, "variablemodify")) ReadVariableModify(command);
      else if (StartsWith(command, "modelcreate") && ModelName.empty()) ReadModelCreate(command);
    } catch (const EAdamsConversionError&) {
      // A conversion error passes through unchanged. It is caught ahead of the general handler so
      // that its message does not get a second prefix.
      throw;
    } catch (const std::exception& e) {
      // Other errors, such as a value that is no number, get the file, line and start of the
      // command in front of their text, as in "command file:12: command 'geometrycreate...". Long
      // commands are cut at 60 characters.
      std::string where = CommandFileName.empty() ? std::string("command file") : CommandFileName;
      where += ":" + std::to_string(CommandLine) + ": command '" +
               (command.size() > 60 ? command.substr(0, 60) + "..." : command) + "': ";
      throw EAdamsConversionError(where + e.what());
    }
    if (Progress && count > 0) Progress(int(std::lround(double(CMDIndex) / double(count) * 100.0)));
  }
}

// Hands the collected pictures to the model and ties each body to its picture by list index. The
// index has to be taken straight after Add, while the new picture is the last entry. Clearing the
// list afterwards means BodyPicture no longer finds these pictures, so this belongs after the
// command file has been read.
void TAdamsModelConversion::MovePicturesToModel() {
  for (auto& [body, go] : fBodyPictures) {
    ZQObject->GOList.Add(go);
    body->SetGOIndex(ZQObject->GOList.Count() - 1);
  }
  fBodyPictures.clear();
}

// A linear search over the pictures collected so far. nullptr means that the body has no shape
// yet, and ReadGeometryCreate then makes its picture.
graphics::TGraphicObject* TAdamsModelConversion::BodyPicture(TBody* Body) const {
  for (const auto& [body, go] : fBodyPictures)
    if (body == Body) return go;
  return nullptr;
}

// ---------------------------------------------------------------- look-ups

TZQ3dOrientedPoint* TAdamsModelConversion::FindMarkerByName(const std::string& Name) const {
  // The command file names a marker ".model.part.marker"; the model part of
  // the name is not compared, so a dataset without a model name still
  // matches.
  std::string wanted = Name;
  if (!wanted.empty() && wanted[0] == '.') wanted.erase(0, 1);
  const size_t dot = wanted.find('.');
  // For ".model.part.marker" wanted is "model.part.marker" and tail is "part.marker". For a name
  // without a model, "part.marker", wanted itself is the match and tail is just "marker".
  const std::string tail = dot == std::string::npos ? wanted : wanted.substr(dot + 1);
  for (int b = 0; b < ZQObject->BodyList.Count(); ++b) {
    TBody* body = ZQObject->BodyList[b];
    for (int m = 0; m < body->OrientedPoints.Count(); ++m) {
      auto* p = body->OrientedPoints[m];
      const std::string own = LowerCase(body->Name() + "." + p->Name());
      // Both forms are tried because the text alone does not show whether a model name was given.
      // The first match in body and marker order wins.
      if (SameAdamsName(tail, own) || SameAdamsName(wanted, own)) return p;
    }
  }
  return nullptr;
}

// Looks up a force by the path in ElementPath, with the same two forms of the name as
// FindMarkerByName. Only the lists for etBFrc and etSFrc are searched; other types give nullptr,
// as does a name that is not found, and the callers then leave the model alone.
model::TBasicElement* TAdamsModelConversion::FindForceByName(numerics::TElementType Type,
                                                              const std::string& Name) const {
  std::string wanted = Name;
  if (!wanted.empty() && wanted[0] == '.') wanted.erase(0, 1);
  const size_t dot = wanted.find('.');
  const std::string tail = dot == std::string::npos ? wanted : wanted.substr(dot + 1);
  auto match = [&](model::TBasicElement* e) {
    const std::string own = LowerCase(e->Name());
    // The last two comparisons also let a dotted path meet a name written with underscores: tail
    // "part.spring" matches an element called "part_spring".
    return SameAdamsName(tail, own) || SameAdamsName(wanted, own) ||
           SameAdamsName(tail, DotsToUnderscores(own)) || SameAdamsName(DotsToUnderscores(tail), own);
  };
  if (Type == numerics::etBFrc) {
    for (int i = 0; i < ZQObject->BFrcList.Count(); ++i)
      if (match(ZQObject->BFrcList[i])) return ZQObject->BFrcList[i];
  } else if (Type == numerics::etSFrc) {
    for (int i = 0; i < ZQObject->SFrcList.Count(); ++i)
      if (match(ZQObject->SFrcList[i])) return ZQObject->SFrcList[i];
  }
  return nullptr;
}

// ---------------------------------------------------------------- commands

void TAdamsModelConversion::ReadAttributes(const std::string& Command) {
  // The attributes go to the element of the latest geometry command; the part or geometry named in
  // this command is not looked at. Without such an element there is nothing to change.
  if (!CurrentElement) return;
  std::string_view rest = Command;
  // Skips the command words up to the first comma. Without a comma find returns npos, the minimum
  // becomes the full length and rest ends up empty, so the loop does not run.
  rest.remove_prefix(std::min(rest.size(), rest.find(',')));
  std::string key, value;
  while (!rest.empty()) {
    rest = NextParameter(rest, key, value, true);
    if (key == "visibility") {
      // Only "off" hides the element; other values show it.
      CurrentElement->Hide = value == "off";
    } else if (key == "color") {
      uint32_t colour = 0;
      if (ColourByName(value, colour)) CurrentElement->Material.Diffuse = graphics::ColorToGLColor(colour);
    }
  }
}

void TAdamsModelConversion::ReadModelCreate(const std::string& Command) {
  std::string_view rest = Command;
  // 11 is the length of "modelcreate". The minimum keeps remove_prefix within the text, since
  // cutting more than the view holds is undefined.
  rest.remove_prefix(std::min<size_t>(rest.size(), 11));
  std::string key, value;
  while (!rest.empty()) {
    rest = NextParameter(rest, key, value, true);
    if (key == "model_name") ModelName = value;
  }
}

// ---------------------------------------------------------------- shapes

void TAdamsModelConversion::ReadGeometryCreate(const std::string& Command) {
  std::string_view rest = Command;
  // Both prefixes are 19 characters long, so one cut serves for either and leaves the kind at the
  // front.
  if (StartsWith(Command, "geometrycreateshape") || StartsWith(Command, "geometrycreatecurve")) rest.remove_prefix(19);
  std::string key, kind;
  rest = NextParameter(rest, key, kind, false);
  // Cleared before the kind is known: after a shape that no branch handles, the following
  // attributes command finds no element and does not recolour the shape before it.
  CurrentElement = nullptr;
  TZQ3dOrientedPoint* marker = nullptr;
  TBody* body = nullptr;
  auto markerOf = [&](const std::string& Name) {
    TZQ3dOrientedPoint* m = FindMarkerByName(Name);
    // The first marker found on a body decides which body gets the picture. Later markers of the
    // same command still supply their points, even when they sit on another body.
    if (m && !body) body = dynamic_cast<TBody*>(m->Parent());
    return m;
  };
  const std::string L = General(GUnit.LengthFactor, 10);
  // The factor is read back from its ten-digit text, so that values computed here and expressions
  // that carry L as text use exactly the same factor.
  const double lf = std::stod(L);
  auto make = [&](int Kind) {
    auto* e = new TGraphicElement(ZQObject.get());
    e->SetElOwner(ZQObject.get());
    e->SetGrElementType(Kind);
    CurrentElement = e;
    // fElements owns the element from the start, so an exception while the parameters are read
    // does not lose it. Ownership is given up at the end of the method, once a body is known.
    fElements.emplace_back(e);
    return e;
  };
  // Places an element on its marker: the marker's axes and point.
  auto placeOnMarker = [&](TGraphicElement* e) {
    // Without a marker the element keeps the position it was created with.
    if (!marker) return;
    e->ElementPosition->SetOrientation(marker->Orientation);
    for (int i = 1; i <= 3; ++i) e->ElementPosition->ro1[i] = marker->GetPoint(i);
  };
  // Walks through the remaining parameters. Commas separate both parameters and the items of a
  // list, so Apply also gets rest by reference: a callback that expects a list reads the further
  // items itself and moves rest past them, and the loop goes on behind the list.
  auto forEach = [&](const std::function<void(const std::string&, const std::string&, std::string_view&)>& Apply) {
    std::string k, v;
    while (!rest.empty()) {
      rest = NextParameter(rest, k, v, true);
      Apply(k, v, rest);
    }
  };
  TGraphicElement* e = nullptr;
  if (kind == "block") {
    e = make(TGrElementKind::BAR);
    numerics::TVector3 corner{0.0}, offset{0.0};
    double height = 0;
    forEach([&](const std::string& k, const std::string& v, std::string_view& r) {
      if (k == "corner_marker") {
        marker = markerOf(v);
        if (marker) corner = marker->Value();
      } else if (k == "diag_corner_coords") {
        std::vector<double> d;
        r = ReadNumberList(r, d, v, false);
        // A list that does not hold exactly three numbers leaves the box, the offset and the
        // height as they were.
        if (d.size() == 3) {
          auto* rec = std::get_if<graphics::IBarRec>(&e->inpelem);
          for (int i = 0; i < 3; ++i) rec->box[size_t(i)] = General(d[size_t(i)] * lf, 10);
          // The marker sits at a corner, while the element is placed at the middle of its base, so
          // half the diagonal is added in x and y and nothing in z. With coordinates 200, 100, 50
          // and factor 0.001 the box is 0.2 by 0.1 by 0.05 and the offset is (0.1, 0.05, 0).
          offset = numerics::TVector3{d[0] * lf / 2, d[1] * lf / 2, 0.0};
          height = d[2] * lf;
        }
      }
    });
    if (marker) {
      // The offset was measured along the marker's axes. It must be turned by the marker's
      // orientation before it is added to the corner below.
      offset = marker->Orientation * offset;
      e->ElementPosition->SetOrientation(marker->Orientation);
    }
    e->SetPosition(corner + offset);
    for (int i = 1; i <= 3; ++i) e->ElementPosition->ro1[i] = General((corner + offset)[i], 12);
    // A negative height is also entered as the third component of ro2: -50 with factor 0.001 gives
    // -0.05. For other heights ro2 is left alone.
    if (height < 0) e->ElementPosition->ro2[3] = General(height, 12);
  } else if (kind == "cylinder" || kind == "frustum") {
    e = make(TGrElementKind::CYLINDER);
    auto* rec = std::get_if<graphics::ICylRec>(&e->inpelem);
    double length = 0;
    forEach([&](const std::string& k, const std::string& v, std::string_view&) {
      if (k == "length") {
        length = Number(v) * lf;
        // The record keeps the value as an expression, "(200)*0.001" for a length of 200. The
        // number itself is needed only to learn its sign after the loop.
        rec->h = "(" + v + ")*" + L;
      } else if (k == "radius") {
        rec->r1 = rec->r2 = "(" + v + ")*" + L;
      } else if (k == "bottom_radius") {
        rec->r1 = "(" + v + ")*" + L;
      } else if (k == "top_radius") {
        rec->r2 = "(" + v + ")*" + L;
      } else if (k == "side_count_for_body") {
        // The sides of the picture's polygon: a count past the bound would
        // build a mesh of that many faces (and a wrapped count more).
        const double sides = Number(v);
        // The range test is written as a negation so that NaN, for which both comparisons are
        // false, is refused as well. A count of 2.5 passes the range but fails the comparison with
        // its floor. ReadCommandFile adds the place to the message thrown here.
        if (!(sides >= kMinCylinderSides && sides <= kMaxCylinderSides) || sides != std::floor(sides))
          throw std::invalid_argument("key side_count_for_body: " + v + " is no whole number of sides from " +
                                      std::to_string(kMinCylinderSides) + " to " + std::to_string(kMaxCylinderSides));
        rec->npc = int32_t(sides);
      } else if (k == "center_marker") {
        marker = markerOf(v);
      }
    });
    placeOnMarker(e);
    if (marker && length < 0) e->ElementPosition->ro2[3] = General(length, 12);
  } else if (kind == "circle") {
    e = make(TGrElementKind::ELLIPSE);
    auto* rec = std::get_if<graphics::IEllRec>(&e->inpelem);
    forEach([&](const std::string& k, const std::string& v, std::string_view&) {
      if (k == "radius") {
        rec->a = rec->b = "(" + v + ")*" + L;
        rec->fill = 0;
      } else if (k == "center_marker") {
        marker = markerOf(v);
      }
    });
    placeOnMarker(e);
  } else if (kind == "ellipsoid") {
    e = make(TGrElementKind::ELLIPSOID);
    auto* rec = std::get_if<graphics::IEldRec>(&e->inpelem);
    forEach([&](const std::string& k, const std::string& v, std::string_view&) {
      // The scale factors are full axis lengths and the record takes half of them: 100 with factor
      // 0.001 becomes "(100)/2*0.001", which is 0.05.
      if (k == "x_scale_factor") rec->abc[0] = "(" + v + ")/2*" + L;
      else if (k == "y_scale_factor") rec->abc[1] = "(" + v + ")/2*" + L;
      else if (k == "z_scale_factor") rec->abc[2] = "(" + v + ")/2*" + L;
      else if (k == "center_marker") marker = markerOf(v);
    });
    placeOnMarker(e);
  } else if (kind == "plate") {
    e = make(TGrElementKind::PLATE);
    auto* rec = std::get_if<graphics::IPlateRec>(&e->inpelem);
    forEach([&](const std::string& k, const std::string& v, std::string_view& r) {
      if (k == "marker_name") {
        std::vector<std::string> names;
        r = ReadNameList(r, names, v);
        // A plate needs exactly three markers; with another number of names its corner points stay
        // unset by this command.
        if (names.size() != 3) return;
        for (size_t i = 0; i < 3; ++i)
          if (TZQ3dOrientedPoint* m = markerOf(names[i]))
            for (int c = 1; c <= 3; ++c) rec->Points[i * 3 + size_t(c - 1)] = m->GetPoint(c);
      } else if (k == "width") {
        rec->GeWidth = v + "*" + L;
      } else if (k == "radius") {
        rec->Radius = v + "*" + L;
      }
    });
  } else if (kind == "link") {
    e = make(TGrElementKind::LINK);
    auto* rec = std::get_if<graphics::ILinkRec>(&e->inpelem);
    if (AdditionalLinkRotation) rec->LocationPlane = 3;
    forEach([&](const std::string& k, const std::string& v, std::string_view&) {
      if (k == "i_marker" || k == "j_marker") {
        // The first three places of Points take the i marker and the next three the j marker. The
        // two end points locate the link, so it is not placed on a marker as the cylinder is.
        if (TZQ3dOrientedPoint* m = markerOf(v))
          for (int c = 1; c <= 3; ++c) rec->Points[(k == "i_marker" ? 0 : 3) + size_t(c - 1)] = m->GetPoint(c);
      } else if (k == "width") {
        // The width becomes the diameter of the ends: a width of 40 with factor 0.001 gives the
        // radius "40/2*0.001", which is 0.02.
        rec->Radius = v + "/2*" + L;
      } else if (k == "depth") {
        rec->GeWidth = v + "*" + L;
      }
    });
  } else if (kind == "extrusion" || kind == "revolution") {
    // A user-drawn profile swept along a straight axis (extrusion) or
    // turned about the marker's z axis (revolution: the axis is a circle
    // of negligible radius in the element's x-z plane).
    const bool revolution = kind == "revolution";
    e = make(TGrElementKind::PROFILED);
    auto* rec = std::get_if<graphics::IprfRec>(&e->inpelem);
    rec->ProfileType = graphics::ptUser2D;
    if (revolution) {
      rec->AxisType = graphics::atParametric;
      rec->ParamAxis[0] = "1.0e-10*cos(p)";
      rec->ParamAxis[2] = "1.0e-10*sin(p)";
    }
    numerics::TVector3 reference{0.0};
    double shift = 0;
    forEach([&](const std::string& k, const std::string& v, std::string_view& r) {
      if (k == "reference_marker") {
        marker = markerOf(v);
        if (marker) reference = marker->Value();
      } else if (k == "points_for_profile") {
        std::vector<double> d;
        r = ReadNumberList(r, d, v, false);
        // Three numbers make a point; an incomplete triple at the end of the list is ignored.
        const size_t n = d.size() / 3;
        // Which coordinate the points of a revolution profile share: x (1),
        // else y (2), else z (3).
        int plane = 3;
        if (revolution) {
          double sx = 0, sy = 0;
          for (size_t i = 0; i < n; ++i) sx += std::fabs(d[3 * i]), sy += std::fabs(d[3 * i + 1]);
          // A coordinate counts as shared when its absolute values add up to practically zero. The
          // points (10, 0, 0) and (10, 0, 50) have sx = 20 and sy = 0, so plane is 2 and, before
          // scaling, they become (0, -10) and (-50, -10) in the contour. Planes 1 and 3 both use
          // (-z, y).
          plane = sx < 1e-12 ? 1 : sy < 1e-12 ? 2 : 3;
        }
        auto* contour = new curves::TCustomContinuum;
        for (size_t i = 0; i < n; ++i) {
          const double x = d[3 * i] * lf, y = d[3 * i + 1] * lf, z = d[3 * i + 2] * lf;
          if (!revolution) contour->Add(new curves::TLine(x, y));
          else if (plane == 2) contour->Add(new curves::TLine(-z, -x));
          else contour->Add(new curves::TLine(-z, y));
        }
        rec->Plot->Add(contour);
        // The profile's own height comes from its first point. This assigns shift while the length
        // adds to it, so the profile points have to precede the length in the command.
        if (!revolution && d.size() >= 3) shift = d[2] * lf;
      } else if (k == "length_along_z_axis" && !revolution) {
        rec->AxisScaleX = Number(v) * lf;
        // The element is placed at the middle of the sweep. A profile at z = 10 with length 40 and
        // factor 0.001 gives a shift of 0.01 + 0.02 = 0.03.
        shift += rec->AxisScaleX / 2;
      } else if (k == "angle_extent" && revolution) {
        rec->ParAxisPmax = Number(v) * std::numbers::pi / 180;
      } else if (k == "number_of_sides" && revolution) {
        // Twice the sides, held within what a count can be (the mesh
        // builder refuses counts past its own limit).
        const double sides = 2 * std::round(Number(v));
        // 12 sides give 24. Values that are not finite give 0, and the clamp keeps the others
        // inside the range of int32_t, outside which the conversion would be undefined.
        rec->AxisDiscret = std::isfinite(sides) ? int32_t(std::clamp(sides, -1e9, 1e9)) : 0;
      }
    });
    if (marker) {
      numerics::TMatrix3 r0;
      r0.is_rot3(1, -std::numbers::pi / 2, 0, revolution ? 0 : -std::numbers::pi / 2);
      const numerics::TMatrix3 turn = marker->Orientation * r0;
      e->ElementPosition->SetOrientation(turn);
      // The sweep runs along the element's x axis, so the shift is set on x and turned with the
      // element. This needs the combined turn of marker and element; the marker's orientation
      // alone would move it along another axis.
      if (!revolution) reference = reference + turn * numerics::TVector3{shift, 0.0, 0.0};
    }
    e->SetPosition(reference);
    for (int i = 1; i <= 3; ++i) e->ElementPosition->ro1[i] = General(reference[i], 12);
  } else if (kind == "outline") {
    e = make(TGrElementKind::POLYGON);
    auto* rec = std::get_if<graphics::IPolyRec>(&e->inpelem);
    std::vector<numerics::TVector3> collected;
    bool inNames = false;
    // The collected marker points become the outline's vertices.
    auto flush = [&]() {
      for (const auto& p : collected) {
        graphics::TPolyPoint point;
        for (int c = 1; c <= 3; ++c) point.X[size_t(c - 1)] = General(p[c], 12);
        rec->PointList.push_back(point);
      }
      collected.clear();
    };
    forEach([&](const std::string& k, const std::string& v, std::string_view&) {
      // Only the first name of a list carries the key; the others arrive with an empty one. In
      // "marker_name=a,b,c,close=yes" a, b and c are collected, and "close" ends the list and
      // writes them out.
      if (k == "marker_name" || (k.empty() && inNames)) {
        inNames = true;
        if (TZQ3dOrientedPoint* m = markerOf(v)) collected.push_back(m->Value());
      } else {
        inNames = false;
        flush();
      }
    });
    // Writes out a list that ran to the end of the command, where no further key came to end it.
    flush();
  } else if (kind == "shell") {
    e = make(TGrElementKind::ASC);
    numerics::TVector3 reference{0.0};
    forEach([&](const std::string& k, const std::string& v, std::string_view&) {
      if (k == "reference_marker") {
        marker = markerOf(v);
        if (marker) reference = marker->Value();
      } else if (k == "file_name") {
        const std::string name = NativePath(base::UnquoteValue(v));
        std::error_code ec;
        // The path is tried as written first and then by its bare file name in the search folders.
        // The error_code overload reports a bad path as false instead of throwing. If neither
        // finds the file, the shell stays without a mesh.
        const std::string path = std::filesystem::is_regular_file(name, ec) ? name : FindSideFile(name);
        if (!path.empty()) ReadShellFile(path, *e);
      }
    });
    if (marker) e->ElementPosition->SetOrientation(marker->Orientation);
    e->SetPosition(reference);
    for (int i = 1; i <= 3; ++i) e->ElementPosition->ro1[i] = General(reference[i], 12);
  }
  if (!e) return;
  e->SetModified(true);
  // Without a marker that leads to a body the element joins no picture and remains with fElements.
  if (body) {
    graphics::TGraphicObject* go = BodyPicture(body);
    if (!go) {
      go = new graphics::TGraphicObject(ZQObject.get());
      go->SetElOwner(ZQObject.get());
      go->SetName(body->Name());
      fBodyPictures.emplace_back(body, go);
    }
    // The element now belongs to the body's picture.
    for (auto& owned : fElements)
      if (owned.get() == e) owned.release();
    // fElements has let go of the element just before, so it does not have two owners.
    // CurrentElement still points to it, which lets a following attributes command colour or hide
    // it.
    go->GEList.Add(e);
  }
}

// The numbers of a line separated by blanks; false when one is no number.
bool NumbersOfLine(const std::string& Line, std::vector<double>& Values) {
  // A blank line gives true with no values, and after a false result Values may hold the numbers
  // before the bad word. The callers therefore check the count as well as the result.
  Values.clear();
  std::istringstream in(Line);
  std::string word;
  double x = 0;
  while (in >> word) {
    if (!TryTextToFloat(word, x)) return false;
    Values.push_back(x);
  }
  return true;
}

// A file that cannot be opened leaves the element unchanged and raises no error.
void TAdamsModelConversion::ReadShellFile(const std::string& Path, graphics::TGraphicElement& Element) {
  bool ok = false;
  const std::vector<std::string> lines = LoadLines(Path, ok);
  if (ok) ReadShellLines(lines, std::filesystem::path(Path).filename().string(), Element);
}

// Expects an optional version line, a header, one line per vertex and then one line per face.
// Without a usable header the record is left untouched; damaged vertex or face lines further on
// cost only themselves.
void TAdamsModelConversion::ReadShellLines(const std::vector<std::string>& lines, const std::string& file,
                                           graphics::TGraphicElement& Element) {
  auto* rec = std::get_if<graphics::IASCRec>(&Element.inpelem);
  if (!rec) return;
  size_t at = !lines.empty() && lines[0].find("Version") != std::string::npos ? 1 : 0;
  std::vector<double> header;
  if (at >= lines.size() || !NumbersOfLine(lines[at], header) || (header.size() != 3 && header.size() != 4)) return;
  ++at;
  const double vertexCount = std::round(header[0]), faceCount = std::round(header[1]);
  // The header has three or four numbers: vertex count, face count and, in the last place of
  // either form, the scale applied to the vertices.
  const double scale = header.back();
  // Checked while the counts are still doubles, so the conversion to int cannot overflow, and
  // neither can the sum nv + nf, which stays at 200 million or less.
  if (vertexCount < 0 || faceCount < 0 || vertexCount > 1e8 || faceCount > 1e8) {
    Message(file + ": the shell's header announces " + General(header[0], 15) + " vertices and " +
            General(header[1], 15) + " faces; the shell is not read");
    return;
  }
  const int nv = int(vertexCount), nf = int(faceCount);
  // A file shorter than its header: what is there is read.
  const int present = int(lines.size() - at);
  if (present < nv + nf)
    Message(file + ": the shell file ends " + std::to_string(nv + nf - present) +
            " lines before the vertices and faces its header announces");
  // All vertices exist from the start, at the origin. A missing or unreadable vertex line leaves
  // its point there but still uses up its number, so the faces go on naming the right vertices.
  rec->VertexArray.assign(size_t(nv), numerics::TVector3{0.0});
  std::vector<double> v;
  for (int i = 0; i < nv && at < lines.size(); ++i, ++at)
    if (NumbersOfLine(lines[at], v) && v.size() == 3)
      rec->VertexArray[size_t(i)] = numerics::TVector3{v[0] * scale, v[1] * scale, v[2] * scale};
  rec->TriangleArray.clear();
  int dropped = 0;
  for (int f = 0; f < nf && at < lines.size(); ++f, ++at) {
    if (!NumbersOfLine(lines[at], v) || v.size() <= 3) continue;
    std::vector<int32_t> ids;
    bool whole = true;
    for (double x : v) {
      whole = whole && x == std::floor(x) && std::fabs(x) < 2e9;
      // The conversion happens only while the numbers seen so far are whole and within the range
      // of int32_t. Once whole is false it stays false and the face is skipped below.
      ids.push_back(whole ? int32_t(x) : 0);
    }
    // The first number of a face line must equal the number of vertex indices after it, and be at
    // least three: "4 1 2 3 4" has five numbers and announces four.
    if (!whole || ids[0] != int(ids.size()) - 1 || ids[0] < 3) continue;
    // A face naming a vertex the file does not have is left out.
    bool inside = true;
    // Vertex numbers count from 1, so 0 is outside and nv is the last valid one.
    for (size_t k = 1; k < ids.size(); ++k) inside = inside && ids[k] >= 1 && ids[k] <= nv;
    if (!inside) {
      ++dropped;
      continue;
    }
    // Cuts the polygon into a fan around its first vertex. "4 1 2 3 4" gives the triangles 1 2 3
    // and 1 3 4; n vertices give n - 2 triangles. The indices stay one-based.
    for (size_t k = 2; k + 1 < ids.size(); ++k) rec->TriangleArray.push_back({ids[1], ids[k], ids[k + 1]});
  }
  if (dropped > 0)
    Message(file + ": " + std::to_string(dropped) + " faces name vertices outside 1.." + std::to_string(nv) +
            " and are left out");
  // The face count is the number of triangles made, which differs from the header's count when
  // faces have more than three corners or were left out.
  rec->AscVertexCount = nv;
  rec->AscFaceCount = int32_t(rec->TriangleArray.size());
}

// ---------------------------------------------------------------- property files

std::string TAdamsModelConversion::ReadPropertyBlock(const std::vector<std::string>& Lines, int& Index,
                                                     std::string& BlockName) {
  std::string result;
  BlockName.clear();
  bool begun = false;
  for (; Index < int(Lines.size()); ++Index) {
    const std::string line = Trim(Lines[size_t(Index)]);
    if (line.empty() || line[0] == '$' || line[0] == '{') continue;
    if (line[0] == '[') {
      // Index stays on the next block's header, so the next call starts there.
      if (begun) break;
      begun = true;
      std::string name = LowerCase(line);
      name[0] = ' ';
      const size_t close = name.find(']');
      if (close != std::string::npos) name[close] = ' ';
      BlockName = Trim(name);
      continue;
    }
    begun = true;
    result += LowerCase(line) + ",";
  }
  SubstituteChar(result, '\'', ' ');
  return result;
}

// Reads the comma-separated points of a block, each an x and a y divided by blanks, and scales
// them. Items with a key or with another count of numbers are skipped. The curve is cleared first,
// so an empty block leaves an empty curve.
void TAdamsModelConversion::ReadCurveBlock(const std::string& Text, curves::TCustomContinuum& Curve,
                                           double XFactor, double YFactor) {
  Curve.Clear();
  std::string_view rest = Text;
  std::string key, value;
  // The nodes join the curve together: a block of many points reads in
  // linear time.
  std::vector<curves::TCurve*> nodes;
  try {
    while (!rest.empty()) {
      rest = NextParameter(rest, key, value, true);
      if (!key.empty()) continue;
      std::vector<double> v;
      std::istringstream in(value);
      std::string word;
      while (in >> word) v.push_back(StrToFloat(word));
      if (v.size() == 2) nodes.push_back(new curves::TLine(v[0] * XFactor, v[1] * YFactor));
    }
  } catch (const std::exception&) {
    // An error ends the reading; what was read stays.
  }
  Curve.AddNodes(nodes);
}

std::string TAdamsModelConversion::FindSideFile(const std::string& Name) const {
  const std::string native = NativePath(Name);
  // Only the bare file name is searched for; the folders written in the command are dropped. The
  // separators have to be converted first, because where '\' is an ordinary character the whole
  // path would count as the file name.
  const std::string file = std::filesystem::path(native).filename().string();
  return FindFileInFolders(SearchFolders, file);
}

// Turns the force at ElementPath into a point curve read from a spring file, over length, or a
// damper file, over velocity. The force's type is not changed until the file has been found and
// opened.
void TAdamsModelConversion::ReadPointsForceFile(const std::string& FileName, bool IsSpring) {
  auto* element = dynamic_cast<model::TBFrc*>(FindForceByName(numerics::etBFrc, ElementPath));
  if (!element) return;
  const std::string path = FindSideFile(FileName);
  if (path.empty()) return;
  bool ok = false;
  const std::vector<std::string> lines = LoadLines(path, ok);
  if (!ok) return;
  element->BipolarForce->SetForceType(model::sftPoints);
  // The law is fetched after the type has been set, because the force's data must be of the points
  // kind for the cast to succeed.
  auto* law = dynamic_cast<model::TBFrcPoints*>(element->BFrcData());
  if (!law) return;
  try {
    int index = 0;
    for (;;) {
      std::string name;
      const std::string text = ReadPropertyBlock(lines, index, name);
      // Past the last block the text is empty, and that ends the loop. An empty block named
      // "curve" does not end it, so blocks after it are still read.
      if (text.empty() && name != "curve") break;
      if (name == "units") {
        // The factors below are taken when a curve is read, so a units block acts only on the
        // curves that follow it.
        ReadUnits(text, PropertyUnits);
      } else if (name == "curve") {
        law->CompressionPositive = true;
        law->ForceDescriptionType = IsSpring ? model::bfdtX : model::bfdtV;
        // The damper's x is a velocity. With length factor 0.001 and time factor 0.001,
        // millimetres per millisecond, the factor is 1.
        const double xf = IsSpring ? PropertyUnits.LengthFactor : PropertyUnits.LengthFactor / PropertyUnits.TimeFactor;
        curves::TCustomContinuum read;
        ReadCurveBlock(text, read, xf, PropertyUnits.ForceFactor);
        // Reversed and mirrored: the file's compression is the law's
        // positive side.
        std::vector<curves::TCurve*> nodes;
        nodes.reserve(size_t(read.Count()));
        for (int i = read.Count() - 1; i >= 0; --i) {
          const auto* node = read.GetItem(i);
          // With factors of 1 the points (-10, -200), (0, 0), (5, 80) become (-5, -80), (0, 0),
          // (10, 200). Negating alone would make x descend; walking backwards keeps it ascending.
          nodes.push_back(new curves::TLine(-node->X(), -node->Y()));
        }
        law->Curve->AddNodes(nodes);
      }
      if (index >= int(lines.size())) break;
    }
  } catch (const std::exception&) {
    // A value that is not a number ends the reading of the file.
  }
}

void TAdamsModelConversion::ReadImpactFile(const std::string& FileName, bool IsBumpStop) {
  auto* element = dynamic_cast<model::TBFrc*>(FindForceByName(numerics::etBFrc, ElementPath));
  if (!element) return;
  // A file that is not found changes nothing.
  const std::string path = FindSideFile(FileName);
  if (path.empty()) return;
  element->BipolarForce->SetForceType(model::sftImpact);
  auto* law = dynamic_cast<model::TBFrcImpact*>(element->BFrcData());
  if (!law) return;
  law->BumpStop = IsBumpStop;
  // The starting length is the element's present length. SetImpactDistanceType later adds the
  // clearance to this text or replaces it.
  law->L0 = General(element->NumericLength(), 10);
  law->cDiss.clear();
  element->Comments = std::filesystem::path(NativePath(FileName)).filename().string();
  bool ok = false;
  const std::vector<std::string> lines = LoadLines(path, ok);
  // A file that was found but cannot be opened stops the import, unlike one that is not found.
  if (!ok) throw EAdamsConversionError(path + ": the property file cannot be read");
  int index = 0;
  for (;;) {
    std::string name;
    const std::string text = ReadPropertyBlock(lines, index, name);
    if (text.empty() && name != "curve") break;
    if (name == "units") {
      ReadUnits(text, PropertyUnits);
    } else if (name == "curve") {
      curves::TCustomContinuum read;
      ReadCurveBlock(text, read, PropertyUnits.LengthFactor, PropertyUnits.ForceFactor);
      const int n = read.Count();
      // The stiffness is the slope from the first point to the last; points between them have no
      // influence. (0, 0) and (0.01, 5000) give 500000. With equal x at both ends there is no
      // slope, and cStiff keeps its value.
      if (n >= 2 && read.GetItem(n - 1)->X() != read.GetItem(0)->X())
        law->cStiff = General((read.GetItem(n - 1)->Y() - read.GetItem(0)->Y()) /
                                  (read.GetItem(n - 1)->X() - read.GetItem(0)->X()),
                              6);
    }
    if (index >= int(lines.size())) break;
  }
}

// Fills an existing bushing from its property file. Here the element must already be a bushing,
// whereas the spring, damper and impact readers set the force type themselves.
void TAdamsModelConversion::ReadBushingFile(const std::string& FileName) {
  auto* element = dynamic_cast<model::TSpecialFrc*>(FindForceByName(numerics::etSFrc, ElementPath));
  if (!element || element->ElementType() != model::sfrcBushing) return;
  auto* bushing = dynamic_cast<model::TBushingForce*>(element->SFrcData());
  if (!bushing) return;
  const std::string path = FindSideFile(FileName);
  if (path.empty()) return;
  bushing->SetBushingType(model::btPoints);
  bool ok = false;
  const std::vector<std::string> lines = LoadLines(path, ok);
  if (!ok) throw EAdamsConversionError(path + ": the property file cannot be read");
  static const char* const curveNames[6] = {"fx_curve", "fy_curve", "fz_curve", "tx_curve", "ty_curve", "tz_curve"};
  static const char* const dampingKeys[6] = {"fx_damping", "fy_damping", "fz_damping",
                                             "tx_damping", "ty_damping", "tz_damping"};
  int index = 0;
  for (;;) {
    std::string name;
    const std::string text = ReadPropertyBlock(lines, index, name);
    if (text.empty()) break;
    // A reference, so the damping and curve blocks see the factors of a units block read before
    // them.
    const TUnit& u = PropertyUnits;
    if (name == "units") {
      ReadUnits(text, PropertyUnits);
    } else if (name == "damping") {
      double values[6] = {0, 0, 0, 0, 0, 0};
      std::string_view rest = text;
      std::string key, value;
      try {
        while (!rest.empty()) {
          rest = NextParameter(rest, key, value, true);
          for (int k = 0; k < 6; ++k)
            if (key == dampingKeys[k]) values[k] = StrToFloat(value);
        }
      } catch (const std::exception&) {
        // An error ends the reading; what was read stays.
      }
      // All six damping places, 6 to 11, are written, and a key missing from the block gives 0.
      // The first three are translational and the last three rotational, hence the two factors.
      for (int k = 0; k < 6; ++k)
        bushing->BushingParameters[size_t(6 + k)] =
            General(values[k] * (k < 3 ? DampingFactor(u) : AngularDampingFactor(u)), 12);
    } else {
      for (int k = 0; k < 6; ++k)
        if (name == curveNames[k]) {
          if (!bushing->StiffnessCurves[size_t(k)])
            bushing->StiffnessCurves[size_t(k)] = std::make_unique<curves::TCustomContinuum>();
          // The first three curves are force over displacement, the last three torque over angle,
          // and each pair of axes has its own factors.
          if (k < 3) ReadCurveBlock(text, *bushing->StiffnessCurves[size_t(k)], u.LengthFactor, u.ForceFactor);
          else ReadCurveBlock(text, *bushing->StiffnessCurves[size_t(k)], u.AngleFactor, TorqueFactor(u));
        }
    }
    if (index >= int(lines.size())) break;
  }
}

// Keeps the clearance as written; SetImpactDistanceType applies the length factor. Without impact
// data on the force nothing is stored, so the property file has to be read first.
void TAdamsModelConversion::SetImpactClearance(const std::string& Value) {
  auto* element = dynamic_cast<model::TBFrc*>(FindForceByName(numerics::etBFrc, ElementPath));
  if (!element) return;
  if (auto* law = dynamic_cast<model::TBFrcImpact*>(element->BFrcData())) law->Clearance = Value;
}

void TAdamsModelConversion::SetImpactDistanceType(const std::string& Value) {
  auto* element = dynamic_cast<model::TBFrc*>(FindForceByName(numerics::etBFrc, ElementPath));
  if (!element) return;
  auto* law = dynamic_cast<model::TBFrcImpact*>(element->BFrcData());
  if (!law) return;
  const std::string l8 = General(GUnit.LengthFactor, 8);
  // Works on text and needs the property file and the clearance read before it. With L0 "0.3",
  // clearance "20" and factor 0.001 a bump stop gets "0.3-20*0.001" and the other kind
  // "0.3+20*0.001". For other values of the distance type the number is the length itself,
  // "20*0.001".
  if (Value == "clearance") law->L0 = law->L0 + (law->BumpStop ? "-" : "+") + law->Clearance + "*" + l8;
  else law->L0 = law->Clearance + "*" + l8;
}

void TAdamsModelConversion::ReadVariableModify(const std::string& Command) {
  std::string_view rest = Command;
  rest.remove_prefix(std::min<size_t>(rest.size(), 14));
  std::string attribute;
  std::string key, value;
  while (!rest.empty()) {
    rest = NextParameter(rest, key, value, true);
    if (key == "variable_name") {
      // ".model.spring_1.property_file" splits into the attribute "property_file" and the element
      // path ".model.spring_1". The name must therefore come before the value in the command,
      // since the branches below rely on both.
      TextAfterLastDot(value, attribute);
      TextBeforeLastDot(value, ElementPath);
    } else if (key == "real_value") {
      if (attribute == "user_distance") SetImpactClearance(value);
      else if (attribute == "user_value") SetPointsOrigin(value);
    } else if (key == "string_value") {
      const std::string v = base::UnquoteValue(value);
      if (attribute == "distance_type") SetImpactDistanceType(v);
      if (attribute != "property_file") continue;
      // The extension selects the reader. Lower case is enough for the comparison because
      // ReadCommandFile has already lowered the whole command.
      const std::string ext = std::filesystem::path(NativePath(v)).extension().string();
      if (ext == ".spr") ReadPointsForceFile(v, true);
      else if (ext == ".dpr") ReadPointsForceFile(v, false);
      else if (ext == ".bus") ReadBushingFile(v);
      else if (ext == ".bum") ReadImpactFile(v, true);
      else if (ext == ".reb") ReadImpactFile(v, false);
    }
  }
}

void TAdamsModelConversion::SetPointsOrigin(const std::string& Value) {
  auto* element = dynamic_cast<model::TBFrc*>(FindForceByName(numerics::etBFrc, ElementPath));
  if (!element) return;
  // The origin is stored as an expression, "-5*0.001" for -5 with factor 0.001. It takes effect
  // only on a force that already has a point curve, so the property file has to come first.
  if (auto* law = dynamic_cast<model::TBFrcPoints*>(element->BFrcData()))
    law->OriginXValue = Value + "*" + General(GUnit.LengthFactor, 8);
}

}  // namespace zq::modules::adams
